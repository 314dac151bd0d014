/*
 * Paints the editor's fixed faceplate, chassis, plate, rail, lettering, scales and control
 * shadows, in fixed design coordinates mapped onto the editor through designTransform.
 * faceplateGeometry sizes the plate and rail from the artwork's aspect ratios, with fixed
 * fallbacks when an image is missing. FaceplatePainter keeps a bitmap of this static layer when a
 * software renderer's device transform lets it land on exact pixels, and rebuilds it only when
 * size, scale or artwork pixels change; otherwise it paints directly on every call. The pilot lamp
 * is drawn over the static layer afterwards on both paths, so its opacity can change without a
 * rebuild. The editor's paint loads the assets first and derives the lamp's opacity from the
 * processor.
 */
#include "editor/Faceplate.h"

#include "PluginEditor.h"
#include "editor/Artwork.h"
#include "editor/DrawingHelpers.h"
#include "editor/EditorLayout.h"
#include "editor/Palette.h"

#include <array>
#include <cmath>
#include <optional>

namespace vesk::editor
{
namespace
{
// The chassis colour, also the letterbox bands when the editor's shape differs from the canvas.
const juce::Colour chassisBlack { 0xFF030404 };

// Each helper takes an alpha byte 0..255 that replaces the colour's alpha.
juce::Colour black (juce::uint8 alpha) { return juce::Colours::black.withAlpha (alpha); }
juce::Colour white (juce::uint8 alpha) { return juce::Colours::white.withAlpha (alpha); }
juce::Colour ink (juce::uint8 alpha) { return hardwareInk.withAlpha (alpha); }
juce::Colour railText (juce::uint8 alpha) { return railTextColour.withAlpha (alpha); }

void outline (juce::Graphics& g, juce::Rectangle<float> r, float corner, float thickness)
{
    g.drawRoundedRectangle (r, corner, thickness);
}

// The gradient runs from p1 to p2 and fills only area; beyond its ends the end colours are held.
void fillLinear (juce::Graphics& g, juce::Colour from, juce::Point<float> p1, juce::Colour to,
                 juce::Point<float> p2, juce::Rectangle<float> area)
{
    g.setGradientFill (juce::ColourGradient (from, p1, to, p2, false));
    g.fillRect (area);
}

// Lettering on the dark rail: a black drop shadow, then the cream text.
void drawRailText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, float fontHeight,
                   float tracking, juce::uint8 shadowAlpha, float shadowDrop, juce::uint8 textAlpha)
{
    // The shadow copy is shifted down by shadowDrop before the cream text is drawn over it.
    drawTrackedText (g, text, box.translated (0.0f, shadowDrop), fontHeight, juce::Justification::centred,
                     black (shadowAlpha), tracking);
    drawTrackedText (g, text, box, fontHeight, juce::Justification::centred, railText (textAlpha), tracking);
}

// The five large knobs that share the 0-to-10 scale and the same soft shadow.
const std::array<juce::Rectangle<float>, 5> largeKnobs { designLayout::lowKnob, designLayout::presenceKnob,
                                                         designLayout::airKnob, designLayout::optoKnob,
                                                         designLayout::mixKnob };

struct ControlName
{
    const char* name;
    juce::Rectangle<float> nameBox;
    const char* unit;
    juce::Rectangle<float> unitBox;
};

// Names are engraved above their controls and units below at y 373; an entry with a null unit gets
// no unit line.
const ControlName controlNames[] = {
    { "LOW CELL", { 131, 186, 130, 23 }, "dB", { 131, 373, 130, 23 } },
    { "LAMP DRIVE", { 984, 353, 112, 23 }, nullptr, {} },
    { "MID CELL", { 331, 186, 130, 23 }, "dB", { 331, 373, 130, 23 } },
    { "HF CELL", { 531, 186, 130, 23 }, "dB", { 531, 373, 130, 23 } },
    { "LDR DEPTH", { 771, 186, 130, 23 }, "%", { 771, 373, 130, 23 } },
    { "THERMAL", { 984, 186, 112, 23 }, nullptr, {} },
    { "MIX", { 1182, 186, 130, 23 }, "%", { 1182, 373, 130, 23 } },
};

struct RailLabel
{
    const char* text;
    juce::Rectangle<float> box;
    float fontHeight, tracking;
};

// All rail labels share shadow and text alphas; only box, font height and tracking vary.
const RailLabel railLabels[] = {
    { "INPUT", { 102, 576, 110, 22 }, 16.5f, 5.0f },
    { "INPUT", { 456, 570, 86, 18 }, 11.5f, 4.0f },
    { "OUTPUT", { 995, 570, 92, 18 }, 11.5f, 4.0f },
    { "OUTPUT", { 1320, 576, 110, 22 }, 16.5f, 5.0f },
    { "OVERSAMPLING", { 675, 594, 186, 22 }, 16.0f, 5.0f },
};

void drawOversamplingLegend (juce::Graphics& g)
{
    const char* labels[] = { "1x", "2x", "4x", "8x", "16x" };
    const juce::Point<float> centre { 768.0f, 670.0f };

    for (int k = 0; k < 5; ++k)
    {
        // Five labels at 60-degree steps from 150: k = 2 lands at 270 degrees, 42 units straight
        // above the centre (768, 670).
        const auto theta = juce::degreesToRadians (150.0f + 60.0f * (float) k);
        const juce::String label (labels[k]);
        // Labels over two characters ("16x") get 38 units, "1x" 26, the other two-character ones
        // 30.
        const float width = label.length() > 2 ? 38.0f : (k == 0 ? 26.0f : 30.0f);
        const auto box = juce::Rectangle<float> (width, 16.0f)
                             .withCentre ({ centre.x + 42.0f * std::cos (theta), centre.y + 42.0f * std::sin (theta) });

        drawTrackedText (g, label, box.translated (0.0f, 1.0f), 12.5f, juce::Justification::centred, black (0xC7), 1.0f);
        drawTrackedText (g, label, box, 12.5f, juce::Justification::centred, railText (0xE0), 1.0f);
    }
}

void drawLogo (juce::Graphics& g, const juce::Image& logo)
{
    // Valid artwork is fitted into the 52-unit square and the drawn emblem is skipped.
    if (logo.isValid())
    {
        drawRealisticAssetFitted (g, logo, { 110, 72, 52, 52 }, 1.0f);
        return;
    }

    // A drawn emblem in place of the missing artwork: a ring around a diamond.
    g.setColour (juce::Colour (0xF5463527));
    g.drawEllipse ({ 109.5f, 71.5f, 53.0f, 53.0f }, 2.464f);

    juce::Path diamond;
    diamond.startNewSubPath (136.0f, 82.63f);
    diamond.lineTo (151.37f, 98.0f);
    diamond.lineTo (136.0f, 113.37f);
    diamond.lineTo (120.63f, 98.0f);
    diamond.closeSubPath();
    g.strokePath (diamond, juce::PathStrokeType (2.464f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace

FaceplateGeometry faceplateGeometry (const juce::Image& faceplateTop, const juce::Image& bottomPanel)
{
    FaceplateGeometry geometry {};

    // The rail keeps the bottom panel's aspect ratio at a width of 1510: a 3020 by 410 image gives
    // 205, the same as the fallback.
    const float railHeight = bottomPanel.isValid()
                                 ? (float) bottomPanel.getHeight() / (float) bottomPanel.getWidth() * 1510.0f
                                 : 205.0f;

    if (faceplateTop.isValid())
    {
        // A 3020 by 1040 top image gives a plate 520 high, the rail at 44 + 520 + 4 = 568 when the
        // bottom panel is valid, and the strip at 568 + 205 + 2 = 775.
        const float plateHeight = (float) faceplateTop.getHeight() / (float) faceplateTop.getWidth() * 1510.0f;
        geometry.plate = { 13.0f, 44.0f, 1510.0f, plateHeight };
        geometry.shadowHeight = plateHeight;
        // Without a bottom panel the rail stays at 570 whatever the plate's height.
        geometry.railY = bottomPanel.isValid() ? 44.0f + plateHeight + 4.0f : 570.0f;
    }
    else
    {
        // The fallback plate sits inside the shadow's fixed span from 13 to 1523.
        geometry.plate = { 22.0f, 53.0f, 1492.0f, 632.0f };
        geometry.shadowHeight = 650.0f;
        geometry.railY = 570.0f;
    }

    geometry.railHeight = railHeight;
    geometry.stripY = geometry.railY + railHeight + 2.0f;
    return geometry;
}

float pilotLampOpacity (const std::atomic<float>* power, float lampLevel)
{
    // A null power pointer skips the check and the lamp follows lampLevel alone; power below 0.5
    // dims it to 0.1.
    if (power != nullptr && power->load() < 0.5f)
        return 0.1f;

    // Lamp level 0 gives 0.42, 0.5 gives 0.71, 1 gives 1.0.
    return 0.42f + 0.58f * lampLevel;
}

juce::uint8 alphaFromStrength (float strength)
{
    if (strength <= 0.0f)
        return 0;
    if (strength >= 1.0f)
        return 255;
    // Both ends are handled before the cast so it cannot wrap: 0.5 gives roundToInt (127.5) = 128.
    return (juce::uint8) juce::roundToInt (strength * 255.0f);
}

void drawSoftShadow (juce::Graphics& g, juce::Rectangle<float> r, float strength,
                     float offsetX, float offsetY, float spreadX, float spreadY)
{
    const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
    // The core ellipse covers 88 % of the width and 86 % of the height, inset by 6 % and 7 % and
    // then moved by the offset.
    const float innerW = juce::jmax (0.0f, w - 0.12f * w);
    const float innerH = juce::jmax (0.0f, h - 0.14f * h);
    const float baseX = x + 0.06f * w + offsetX;
    const float baseY = y + 0.07f * h + offsetY;

    // Widest and faintest first.
    for (int n = 7; n >= 0; --n)
    {
        // n = 7 gives t = 1, the largest ellipse at 26 % of strength; n = 0 is the core at full
        // strength, and the stacked layers darken towards the middle. Strength 0.098 gives alphas
        // from 6 up to 25.
        const float t = (float) n / 7.0f;
        g.setColour (black (alphaFromStrength ((1.0f - 0.74f * t) * strength)));
        // Larger layers also move further, by 32 % and 28 % of the offset, so the shadow spreads
        // in the offset's direction.
        g.fillEllipse (baseX - spreadX * t + 0.32f * t * offsetX,
                       baseY - spreadY * t + 0.28f * t * offsetY,
                       juce::jmax (0.0f, innerW + 2.0f * spreadX * t),
                       juce::jmax (0.0f, innerH + 2.0f * spreadY * t));
    }

    // A flat ellipse across the lower part of the rectangle at 85 % of strength, the densest part
    // of the shadow.
    g.setColour (black (alphaFromStrength (0.85f * strength)));
    g.fillEllipse (x + 0.16f * w + 0.7f * offsetX, y + 0.67f * h + 0.45f * offsetY,
                   juce::jmax (0.0f, 0.68f * w), juce::jmax (0.0f, 0.26f * h));
}

void paintStaticFaceplate (juce::Graphics& g)
{
    // Everything below is in design units; callers supply the mapping, directly or while building
    // the cache.
    const auto& art = artwork();
    const auto geometry = faceplateGeometry (art.realisticFaceplateTop, art.realisticBottomPanel);
    const auto plate = geometry.plate;

    // Chassis.
    const juce::Rectangle<float> chassis { 7.0f, 7.0f, 1522.0f, 786.0f };
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF2A2D2B), 768.0f, 7.0f,
                                             juce::Colour (0xFF050606), 768.0f, 793.0f, false));
    g.fillRoundedRectangle (chassis, 10.0f);
    g.setColour (black (0xEB));
    outline (g, chassis, 10.0f, 3.0f);
    g.setColour (white (0x14));
    outline (g, { 12.0f, 12.0f, 1512.0f, 776.0f }, 8.0f, 1.2f);

    // Plate shadow, keeping the artwork's x and width even when the plate falls back.
    g.setColour (black (0x8C));
    // The copy 5 units lower goes first, then a darker one at the plate's own top, both under the
    // artwork.
    g.fillRoundedRectangle ({ 13.0f, 49.0f, 1510.0f, geometry.shadowHeight }, 9.0f);
    g.setColour (black (0xB2));
    g.fillRoundedRectangle ({ 13.0f, 44.0f, 1510.0f, geometry.shadowHeight }, 9.0f);

    // Drawn after the shadows and before the outline and edge shading, which lie over it.
    drawRealisticAsset (g, art.realisticFaceplateTop, plate, 1.0f);

    g.setColour (ink (0x75));
    outline (g, plate, 7.0f, 1.5f);
    g.setColour (white (0x26));
    g.drawLine (plate.getX() + 8.0f, plate.getY() + 4.0f, plate.getRight() - 8.0f, plate.getY() + 4.0f, 1.0f);

    // Plate shading towards the edges.
    const auto centre = plate.getCentre();
    const auto clear = juce::Colours::transparentBlack;
    // Four gradients, 125 units at the sides and 95 at top and bottom, darken the plate towards
    // its edges.
    fillLinear (g, black (0x38), { plate.getX(), centre.y }, clear, { plate.getX() + 120.0f, centre.y },
                { plate.getX(), plate.getY(), 125.0f, plate.getHeight() });
    fillLinear (g, clear, { plate.getRight() - 125.0f, centre.y }, black (0x38), { plate.getRight(), centre.y },
                { plate.getRight() - 125.0f, plate.getY(), 125.0f, plate.getHeight() });
    fillLinear (g, black (0x2E), { centre.x, plate.getY() }, clear, { centre.x, plate.getY() + 95.0f },
                { plate.getX(), plate.getY(), plate.getWidth(), 95.0f });
    fillLinear (g, clear, { centre.x, plate.getBottom() - 95.0f }, black (0x33), { centre.x, plate.getBottom() },
                { plate.getX(), plate.getBottom() - 95.0f, plate.getWidth(), 95.0f });

    // Rail.
    const juce::Rectangle<float> rail { 13.0f, geometry.railY, 1510.0f, geometry.railHeight };
    // Without a bottom panel image nothing is drawn here, but the outline and highlight still mark
    // the rail.
    drawRealisticAsset (g, art.realisticBottomPanel, rail, 1.0f);
    g.setColour (black (0xC7));
    outline (g, rail, 4.0f, 1.7f);
    g.setColour (white (0x0D));
    g.drawLine (18.0f, geometry.railY + 6.0f, 1518.0f, geometry.railY + 6.0f, 1.0f);

    // Base strip.
    g.setColour (juce::Colour (0xFF090B0A));
    g.fillRoundedRectangle ({ 13.0f, geometry.stripY, 1510.0f, 14.0f }, 4.0f);
    g.setColour (white (0x0F));
    g.drawLine (21.0f, geometry.stripY, 1515.0f, geometry.stripY, 1.0f);

    drawLogo (g, art.realisticLogo);

    // Name plate.
    drawTrackedText (g, "VESK", { 188, 64, 205, 46 }, 34.0f, juce::Justification::left, ink (0xE6), 15.0f);
    drawTrackedText (g, "Q84D", { 188, 110, 78, 24 }, 15.5f, juce::Justification::left, ink (0xDB), 6.4f);
    drawTrackedText (g, "OPTICAL SATURATOR", { 274, 110, 320, 24 }, 15.5f, juce::Justification::left, ink (0xDB), 4.8f);

    drawHardwareGroupTitle (g, { 158, 136, 500, 36 }, "TONE CELLS");
    drawHardwareGroupTitle (g, { 718, 136, 622, 36 }, "OPTICAL STAGE");

    g.setColour (ink (0x57));
    g.fillRect (juce::Rectangle<float> { 710, 151, 1, 410 });
    g.fillRect (juce::Rectangle<float> { 1340, 151, 1, 410 });

    // Shadows under the controls.
    for (const auto& knob : largeKnobs)
        drawSoftShadow (g, knob, 0.098f, 4.6f, 6.8f, 6.8f, 5.4f);
    for (const auto& trim : { designLayout::inputKnob, designLayout::outputKnob })
        drawSoftShadow (g, trim, 0.16f, 5.5f, 8.0f, 8.0f, 6.0f);
    // This small shadow falls inside the pilot lamp's area that paintPilotLamp draws later.
    drawSoftShadow (g, { 274, 659, 24, 31 }, 0.11f, 2.5f, 4.0f, 3.5f, 3.0f);

    // Scales.
    for (const auto& knob : largeKnobs)
        drawKnobTicks (g, knob);
    drawGainTrimScale (g, designLayout::inputKnob);
    drawGainTrimScale (g, designLayout::outputKnob);

    for (const auto& control : controlNames)
    {
        drawEngravedText (g, control.name, control.nameBox, 16.0f, juce::Justification::centred);
        if (control.unit != nullptr)
            drawEngravedText (g, control.unit, control.unitBox, 16.0f, juce::Justification::centred);
    }

    const std::array<const char*, 5> switchLabels { "3", "4", "5", "6", "7" };
    // Both selector switches carry the same five position labels.
    drawSelectorLegend (g, designLayout::driveKnob, switchLabels);
    drawSelectorLegend (g, designLayout::speedKnob, switchLabels);

    for (const auto& label : railLabels)
        drawRailText (g, label.text, label.box, label.fontHeight, label.tracking, 0xD1, 1.2f, 0xD1);

    // "ON" beside the pilot lamp, in the same rail lettering.
    drawRailText (g, "ON", { 266.0f, 696.5f, 40.0f, 18.0f }, 15.0f, 3.0f, 0xD1, 1.2f, 0xD1);

    drawOversamplingLegend (g);

    // Its box follows stripY, so the strip lettering moves with the rail's height.
    drawTrackedText (g, "VESK AUDIO   <>   HANDCRAFTED ANALOG CHARACTER", { 500.0f, geometry.stripY, 540.0f, 14.0f },
                     11.0f, juce::Justification::centred, railText (0xC7), 6.1f);
}
void paintPilotLamp (juce::Graphics& g, float opacity)
{
    // Under the transparent power toggle: the lamp is the power switch as the user sees it.
    drawRealisticAsset (g, artwork().realisticPilotLight, { 267.0f, 655.5f, 38.0f, 38.0f }, opacity);
}

namespace
{
// Which pixels an image shares; JUCE 7 hands out a raw pointer here, JUCE 8 a counted one.
const void* pixelIdentity (const juce::Image& image)
{
    // nullptr for an invalid image, so a cache built while artwork was missing is rebuilt once it
    // appears.
    return image.isValid() ? static_cast<const void*> (&*image.getPixelData()) : nullptr;
}

juce::AffineTransform designTransform (int width, int height)
{
    const auto mapping = designMapping (width, height);
    // Scale first, then offset: a design x maps to x * scale + offsetX.
    return juce::AffineTransform::scale (mapping.scale).translated (mapping.offsetX, mapping.offsetY);
}
} // namespace

namespace
{
// The device transform of a software renderer, read from its state: the only context whose
// pixels the cache is known to reproduce. Empty for any other (a native renderer draws the
// plate directly, with nothing converted on the way).
std::optional<juce::AffineTransform> softwareDeviceTransform (juce::Graphics& g)
{
    // A derived type may form a pointer to the protected member stack; applied with .* to a base
    // renderer it reads the current saved state without casting the renderer itself, and that
    // state's transform is the full device transform.
    struct StateAccess : juce::LowLevelGraphicsSoftwareRenderer
    {
        static juce::AffineTransform transformOf (juce::LowLevelGraphicsSoftwareRenderer& renderer)
        {
            return (renderer.*(&StateAccess::stack))->transform.getTransform();
        }
    };

    // dynamic_cast yields null for any other context type, which then paints without the cache.
    if (auto* renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext()))
        return StateAccess::transformOf (*renderer);
    return std::nullopt;
}

// The 0.001 tolerance absorbs float error: 768 × 1.5 = 1152 passes, 767 × 1.5 = 1150.5 does not.
bool isWhole (float value) { return std::abs (value - std::round (value)) < 1.0e-3f; }
} // namespace

std::optional<float> FaceplatePainter::exactCacheScale (const juce::AffineTransform& device, int width, int height)
{
    // A uniform scale without rotation, the origin on a device pixel, and a whole number of
    // device pixels across and down: then the cache, copied at a whole-pixel offset, lands
    // on exactly the pixels a direct paint covers.
    const float scale = device.mat00;
    // Rejects rotation, shear, unequal axes and mirrored or zero scales.
    if (device.mat01 != 0.0f || device.mat10 != 0.0f || device.mat11 != scale || scale <= 0.0f)
        return std::nullopt;

    // Scale 2 at translation (10, 20) with a 768 by 400 editor gives 1536 by 800 device pixels and
    // returns 2; scale 1.5 with width 767 returns nothing.
    if (! isWhole (device.mat02) || ! isWhole (device.mat12) || ! isWhole ((float) width * scale)
        || ! isWhole ((float) height * scale))
        return std::nullopt;

    return scale;
}

void FaceplatePainter::paint (juce::Graphics& g, int width, int height, float pilotOpacity)
{
    const auto device = softwareDeviceTransform (g);
    const auto pixelScale = device.has_value() ? exactCacheScale (*device, width, height) : std::nullopt;
    // paintedFromCache records which path this call took; an empty editor never builds a cache.
    paintedFromCache = pixelScale.has_value() && width > 0 && height > 0;

    if (paintedFromCache)
    {
        updateCache (width, height, *pixelScale);
        // The reciprocal cancels the device scale, so each cache pixel lands on exactly one device
        // pixel.
        g.drawImageTransformed (cache, juce::AffineTransform::scale (1.0f / *pixelScale));
    }
    else
    {
        juce::Graphics::ScopedSaveState state (g);
        // chassisBlack first covers the whole component, including bands outside the mapped
        // canvas; the saved state confines the transform to this branch.
        g.fillAll (chassisBlack);
        g.addTransform (designTransform (width, height));
        paintStaticFaceplate (g);
    }

    // Drawn on both paths after the static layer and never cached, so a new lamp opacity needs no
    // rebuild.
    juce::Graphics::ScopedSaveState state (g);
    g.addTransform (designTransform (width, height));
    paintPilotLamp (g, pilotOpacity);
}

void FaceplatePainter::updateCache (int width, int height, float pixelScale)
{
    const auto& art = artwork();
    const std::array<const void*, 3> artworkInUse { pixelIdentity (art.realisticFaceplateTop),
                                                    pixelIdentity (art.realisticBottomPanel),
                                                    pixelIdentity (art.realisticLogo) };

    // Pixel identities are part of the key, so artwork loaded after the cache was built forces a
    // rebuild even at the same size and scale.
    if (cache.isValid() && width == cachedWidth && height == cachedHeight && pixelScale == cachedPixelScale
        && artworkInUse == cachedArtwork)
        return;

    cachedWidth = width;
    cachedHeight = height;
    cachedPixelScale = pixelScale;
    cachedArtwork = artworkInUse;

    // The software renderer's own image type, so the copy is a plain blit.
    cache = juce::Image (juce::Image::ARGB, juce::roundToInt ((float) width * pixelScale),
                         juce::roundToInt ((float) height * pixelScale), false, juce::SoftwareImageType());
    juce::Graphics cacheGraphics (cache);
    // Same order as the direct path: device scale, chassis fill over the whole image, then the
    // design mapping.
    cacheGraphics.addTransform (juce::AffineTransform::scale (pixelScale));
    cacheGraphics.fillAll (chassisBlack);
    cacheGraphics.addTransform (designTransform (width, height));
    paintStaticFaceplate (cacheGraphics);
}
} // namespace vesk::editor

void VeskSchematicPluginAudioProcessorEditor::paint (juce::Graphics& g)
{
    // Assets are loaded before paint reads them; the lamp's opacity is taken from the processor's
    // power parameter and lamp level at paint time.
    vesk::editor::ensureAssetsLoaded();
    faceplatePainter.paint (g, getWidth(), getHeight(),
                            vesk::editor::pilotLampOpacity (processorRef.powerParam, processorRef.lampLevel.load()));
}
