#include "editor/EmbeddedTypeface.h"

#include "EmbeddedFonts.h"

#include <memory>

namespace vesk::editor
{
namespace
{
    juce::Typeface::Ptr loadTypeface (const char* data, int size)
    {
        return juce::Typeface::createSystemTypefaceFor (data, static_cast<size_t> (size));
    }

    // Read once per process: every editor, and every cache of the framework, then holds the
    // same two faces, however often editors open and close.
    juce::Typeface::Ptr embeddedFace (bool bold)
    {
        static const juce::Typeface::Ptr book = loadTypeface (EmbeddedFonts::DejaVuSans_ttf, EmbeddedFonts::DejaVuSans_ttfSize);
        static const juce::Typeface::Ptr boldFace = loadTypeface (EmbeddedFonts::DejaVuSansBold_ttf, EmbeddedFonts::DejaVuSansBold_ttfSize);
        return bold ? boldFace : book;
    }

    // The framework's own default look, with the embedded face for the default sans-serif:
    // Bold for a bold style, Book for any other. Fonts that name a typeface keep it.
    class EmbeddedTypefaceLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override
        {
            if (font.getTypefaceName() == juce::Font::getDefaultSansSerifFontName())
                if (auto typeface = embeddedFace (font.isBold()))
                    return typeface;
            return juce::LookAndFeel_V4::getTypefaceForFont (font);
        }
    };

    struct SharedLook
    {
        std::unique_ptr<EmbeddedTypefaceLookAndFeel> lookAndFeel;
        int users = 0;
    };

    SharedLook& sharedLook()
    {
        static SharedLook look;
        return look;
    }
} // namespace

EmbeddedLettering::EmbeddedLettering()
{
    auto& look = sharedLook();
    if (look.users++ > 0)
        return;

    look.lookAndFeel = std::make_unique<EmbeddedTypefaceLookAndFeel>();
    juce::LookAndFeel::setDefaultLookAndFeel (look.lookAndFeel.get());
    // Faces already resolved through the framework's default would otherwise stay in use.
    juce::Typeface::clearTypefaceCache();
}

EmbeddedLettering::~EmbeddedLettering()
{
    auto& look = sharedLook();
    if (--look.users > 0)
        return;

    if (&juce::LookAndFeel::getDefaultLookAndFeel() == look.lookAndFeel.get())
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    juce::Typeface::clearTypefaceCache();
    look.lookAndFeel.reset();
}
} // namespace vesk::editor
