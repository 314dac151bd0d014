#pragma once

#include <array>
#include <optional>
#include <string_view>

// "When rendering": the oversampling factor an offline render runs at. A setting of the
// instance, kept in its state block; not a parameter, since a factor that follows automation
// in a bounce would be no promise about the bounce.
enum class RenderOversampling : int
{
    sameAsPlayback,
    x8,
    x16
};

inline constexpr std::array<RenderOversampling, 3> renderOversamplingSettings { RenderOversampling::sameAsPlayback,
                                                                                RenderOversampling::x8,
                                                                                RenderOversampling::x16 };

// What the editor's menu shows.
constexpr const char* renderOversamplingName (RenderOversampling setting)
{
    switch (setting)
    {
        case RenderOversampling::x8: return "8x";
        case RenderOversampling::x16: return "16x";
        case RenderOversampling::sameAsPlayback: break;
    }
    return "Same as playback";
}

// The word in the state block and on the tools' command lines.
constexpr const char* renderOversamplingWord (RenderOversampling setting)
{
    switch (setting)
    {
        case RenderOversampling::x8: return "8x";
        case RenderOversampling::x16: return "16x";
        case RenderOversampling::sameAsPlayback: break;
    }
    return "same";
}

// The setting a word names, in any letter case; nothing for any other text.
inline std::optional<RenderOversampling> renderOversamplingFromWord (std::string_view word)
{
    const auto equalsIgnoringCase = [] (std::string_view a, std::string_view b)
    {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
        {
            const auto lower = [] (char c) { return c >= 'A' && c <= 'Z' ? static_cast<char> (c - 'A' + 'a') : c; };
            if (lower (a[i]) != lower (b[i]))
                return false;
        }
        return true;
    };

    for (const auto setting : renderOversamplingSettings)
        if (equalsIgnoringCase (word, renderOversamplingWord (setting)))
            return setting;
    return std::nullopt;
}

// The oversampling choice (0..4: 1x .. 16x) the engine runs at. Offline, the render factor
// replaces the playback factor when it is higher; a session played at 16x is never rendered
// at less.
constexpr int oversamplingChoiceFor (int playbackChoice, RenderOversampling setting, bool offline)
{
    if (! offline)
        return playbackChoice;

    const int renderChoice = setting == RenderOversampling::x16 ? 4
                           : setting == RenderOversampling::x8  ? 3
                                                                : playbackChoice;
    return renderChoice > playbackChoice ? renderChoice : playbackChoice;
}
