/*
 * Records draw calls instead of drawing them. A current State (transform, fill, opacity, font,
 * clip) is kept, with a stack for save and restore. Each fill, image or glyph call goes through
 * record, which snapshots that state into a DrawnItem whose bounds are in context coordinates. The
 * clip is tracked as one float rectangle in context coordinates, built only from intersections of
 * bounding boxes, and it starts as a huge square meaning "unclipped".
 */
#include "RecordingGraphicsContext.h"

namespace vesk::test
{
namespace
{
    // Big enough to contain any component under test, so the first intersection yields the real
    // clip.
    const juce::Rectangle<float> unclipped { -100000.0f, -100000.0f, 200000.0f, 200000.0f };
}

RecordingGraphicsContext::RecordingGraphicsContext()
{
    state.clip = unclipped;
}

std::vector<DrawnItem> RecordingGraphicsContext::itemsOfKind (DrawnItem::Kind kind) const
{
    std::vector<DrawnItem> matching;
    for (const auto& item : items)
        if (item.kind == kind)
            matching.push_back (item);
    return matching;
}

void RecordingGraphicsContext::setOrigin (juce::Point<int> origin)
{
    addTransform (juce::AffineTransform::translation ((float) origin.x, (float) origin.y));
}

void RecordingGraphicsContext::addTransform (const juce::AffineTransform& transform)
{
    // The new transform is applied first and the existing one after, so a transform added later
    // nests inside the outer ones.
    state.transform = transform.followedBy (state.transform);
}

bool RecordingGraphicsContext::clipToRectangle (const juce::Rectangle<int>& area)
{
    // The clip lives in context coordinates, so the area is transformed before intersecting; under
    // a rotation only its bounding box is kept. Returning false once the clip is empty tells
    // Graphics that nothing more will show.
    state.clip = state.clip.getIntersection (area.toFloat().transformedBy (state.transform));
    return ! state.clip.isEmpty();
}

bool RecordingGraphicsContext::clipToRectangleList (const juce::RectangleList<int>& list)
{
    // Reduced to its bounding box; gaps between the rectangles are ignored.
    return clipToRectangle (list.getBounds());
}

void RecordingGraphicsContext::clipToPath (const juce::Path& path, const juce::AffineTransform& transform)
{
    state.clip = state.clip.getIntersection (path.getBoundsTransformed (transform.followedBy (state.transform)));
}

juce::Rectangle<int> RecordingGraphicsContext::getClipBounds() const
{
    // Maps the context-space clip back into the caller's coordinates, rounding outward to whole
    // pixels.
    return state.clip.transformedBy (state.transform.inverted()).getSmallestIntegerContainer();
}

void RecordingGraphicsContext::saveState()
{
    savedStates.push_back (state);
}

void RecordingGraphicsContext::restoreState()
{
    // An unmatched restore leaves the state as it is.
    if (! savedStates.empty())
    {
        state = savedStates.back();
        savedStates.pop_back();
    }
}

void RecordingGraphicsContext::fillRectList (const juce::RectangleList<float>& list)
{
    for (const auto& r : list)
        record (DrawnItem::Kind::rectangle, r);
}

void RecordingGraphicsContext::fillPath (const juce::Path& path, const juce::AffineTransform& transform)
{
    record (DrawnItem::Kind::path, path.getBoundsTransformed (transform));
}

void RecordingGraphicsContext::drawImage (const juce::Image& image, const juce::AffineTransform& transform)
{
    // The bounds take only this call's transform here; record then applies the state transform.
    // item.transform keeps the full mapping.
    auto& item = record (DrawnItem::Kind::image, image.getBounds().toFloat().transformedBy (transform));
    item.image = image;
    item.transform = transform.followedBy (state.transform);
}

void RecordingGraphicsContext::drawLine (const juce::Line<float>& line)
{
    // Recorded as the rectangle spanned by the endpoints, with no thickness.
    record (DrawnItem::Kind::path, juce::Rectangle<float> (line.getStart(), line.getEnd()));
}

#if VESK_JUCE_AT_LEAST(8, 0, 0)
void RecordingGraphicsContext::drawGlyphs (juce::Span<const uint16_t> glyphs, juce::Span<const juce::Point<float>> positions,
                                           const juce::AffineTransform& transform)
{
    // Unlike JUCE 7, JUCE 8 hands the spaces of a text to the context; they leave no ink.
    const auto space = spaceGlyph();
    for (size_t i = 0; i < glyphs.size(); ++i)
        if ((int) glyphs[i] != space)
            recordGlyph ((int) glyphs[i], juce::AffineTransform::translation (positions[i]).followedBy (transform));
}

int RecordingGraphicsContext::spaceGlyph() const
{
    juce::GlyphArrangement arrangement;
    arrangement.addLineOfText (state.font, " ", 0.0f, 0.0f);
    // -1 when the font does not give exactly one glyph for a space; no glyph number is -1, so then
    // nothing is skipped.
    return arrangement.getNumGlyphs() == 1 ? arrangement.getGlyph (0).getGlyphIndex() : -1;
}
#else
void RecordingGraphicsContext::drawGlyph (int glyphNumber, const juce::AffineTransform& transform)
{
    recordGlyph (glyphNumber, transform);
}
#endif

void RecordingGraphicsContext::recordGlyph (int glyphNumber, const juce::AffineTransform& transform)
{
    // The glyph's position is where its transform sends (0, 0), stored as a zero-sized rectangle.
    const auto origin = juce::Point<float>().transformedBy (transform);
    auto& item = record (DrawnItem::Kind::glyph, { origin.x, origin.y, 0.0f, 0.0f });
    item.glyphNumber = glyphNumber;
    item.transform = transform.followedBy (state.transform);
}

DrawnItem& RecordingGraphicsContext::record (DrawnItem::Kind kind, juce::Rectangle<float> userBounds)
{
    // The fields follow DrawnItem's declaration order. Only the bounds go through the state
    // transform; a gradient is copied as given, in the caller's coordinates.
    DrawnItem item { kind, userBounds.transformedBy (state.transform), {}, false, {}, state.opacity, {}, {}, -1, state.font, state.clip };

    if (state.fill.isGradient())
    {
        item.isGradient = true;
        item.gradient = *state.fill.gradient;
    }
    else
    {
        item.colour = state.fill.colour;
    }

    items.push_back (item);
    // The reference lets callers fill in the image or glyph fields. It stays valid only until the
    // next push_back.
    return items.back();
}
} // namespace vesk::test
