// Renders every knob style, both switch kinds, the buttons and both meters side by side into a
// PNG: with the artwork, with none (the vector fallbacks), and with the artwork but no filmstrip
// (the photographed caps with their pointer lines).
//
//     vesk-contact-sheet <output.png> [--scale=2] [--crop=x,y,width,height]
//
// The crop is given in sheet units (before scaling), for a close look at a few cells.

#include "editor/Artwork.h"
#include "editor/DrawingHelpers.h"
#include "editor/Fonts.h"
#include "editor/HardwareLookAndFeel.h"
#include "editor/MeterDisplay.h"
#include "editor/Palette.h"
#include "editor/VintageVuMeter.h"
#include "ProductVersion.h"

#include <JuceHeader.h>

#include <iostream>

namespace
{
using namespace vesk::editor;

// The knob sweep runs 260 degrees, from 140 to 400, so its end is past a full turn. The switch
// sweep below it runs 240 degrees.
constexpr float knobStartAngle = 2.4434609f; // 140 degrees
constexpr float knobEndAngle = 6.981317f;    // 400 degrees
constexpr float switchStartAngle = 2.6179938f; // 150 degrees
constexpr float switchEndAngle = 6.806784f;    // 390 degrees

// Sheet units, before any --scale. The image is one sheet wide and three panels tall, one panel
// for each artwork case.
constexpr int sheetWidth = 1880;
constexpr int panelHeight = 1060;
constexpr int margin = 20;

// Lays out cells left to right in rows, each with a caption below it.
class Sheet
{
public:
    // Keeps references only, so the Graphics and the look-and-feel must outlive the Sheet.
    Sheet (juce::Graphics& graphics, VeskLookAndFeel& lf) : g (graphics), lookAndFeel (lf) {}

    // Rows are placed at an absolute top rather than stacked, so callers choose every row's
    // position. Each row starts back at the margin with the default gap.
    void newRow (int top, int height)
    {
        x = margin;
        rowTop = top;
        rowHeight = height;
        gap = 18;
    }

    // Centres the cell vertically in the row and moves x past it and the gap. For example, a
    // 102-high cell in a 130-high row starts 14 below the row top.
    juce::Rectangle<int> nextCell (int width, int height)
    {
        const juce::Rectangle<int> cell (x, rowTop + (rowHeight - height) / 2, width, height);
        x += width + gap;
        return cell;
    }

    // The caption sits 2 below the row's bottom, not below the cell, so all captions in a row line
    // up. It is 10 wider on each side than the cell and uses no ellipsis.
    void caption (juce::Rectangle<int> cell, const juce::String& text, juce::Colour colour)
    {
        g.setFont (makeFont (11.0f, juce::Font::plain));
        g.setColour (colour);
        g.drawText (text, juce::Rectangle<int> (cell.getX() - 10, rowTop + rowHeight + 2, cell.getWidth() + 20, 14),
                    juce::Justification::centred, false);
    }

    // paintEntireComponent draws in the component's own coordinates, so the origin moves to the
    // cell. The saved state puts the origin back afterwards. The bounds are set first so that the
    // component is drawn at the cell's size.
    void paintComponent (juce::Component& component, juce::Rectangle<int> cell)
    {
        component.setBounds (cell);
        const juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (cell.getPosition());
        component.paintEntireComponent (g, false);
    }

    // The style string becomes the slider's name, and that name is the only thing that tells one
    // style from another here. The slider lives only for this call.
    void rotary (const juce::String& style, int size, double value, double maximum, float start, float end,
                 juce::Colour captionColour, const juce::String& captionText)
    {
        juce::Slider slider (style);
        slider.setLookAndFeel (&lookAndFeel);
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider.setRotaryParameters (start, end, true);
        // A maximum above 1 gets an interval of 1, so the 0..4 oversampling switch holds whole
        // steps. The 0..1 knobs get no interval and stay continuous.
        slider.setRange (0.0, maximum, maximum > 1.0 ? 1.0 : 0.0);
        slider.setValue (value, juce::dontSendNotification);
        slider.setColour (juce::Slider::thumbColourId, juce::Colour (0xFFE0D097));

        const auto cell = nextCell (size, size);
        paintComponent (slider, cell);
        caption (cell, captionText, captionColour);
        // The look-and-feel is detached before the slider is destroyed, so no component is left
        // referring to it.
        slider.setLookAndFeel (nullptr);
    }

    void button (const juce::String& name, const juce::String& text, bool on, bool pressed, juce::Colour captionColour)
    {
        // The preset display is recognised by its name alone. It gets its own colours and a 178 by
        // 18 cell; the other buttons get 40 by 34.
        const auto isDisplay = name == "preset-display-button";
        juce::TextButton b (name);
        b.setButtonText (text);
        b.setLookAndFeel (&lookAndFeel);
        b.setColour (juce::TextButton::buttonColourId, juce::Colour (isDisplay ? 0xFF080908 : 0xD642454A));
        b.setColour (juce::TextButton::buttonOnColourId, juce::Colour (isDisplay ? 0xFF4E442C : 0xEE5C6066));
        b.setColour (juce::TextButton::textColourOffId, juce::Colour (isDisplay ? 0xFFE0C67E : 0xE6E0E2E5));
        b.setColour (juce::TextButton::textColourOnId, isDisplay ? juce::Colour (0xFFE0C67E) : withAlphaByte (juce::Colours::white, 0xF5));
        b.setToggleState (on, juce::dontSendNotification);

        const auto cell = nextCell (isDisplay ? 178 : 40, isDisplay ? 18 : 34);
        b.setBounds (cell);
        {
            // The button is drawn through the look-and-feel's two calls instead of
            // paintEntireComponent. This lets the pressed state be shown with no mouse, with
            // mouse-over always false.
            const juce::Graphics::ScopedSaveState state (g);
            g.setOrigin (cell.getPosition());
            lookAndFeel.drawButtonBackground (g, b, {}, false, pressed);
            lookAndFeel.drawButtonText (g, b, false, pressed);
        }
        // The caption comes from the flags, for example "on, pressed" when both are set.
        caption (cell, juce::String (on ? "on" : "off") + (pressed ? ", pressed" : ""), captionColour);
        b.setLookAndFeel (nullptr);
    }

    juce::Graphics& g;
    VeskLookAndFeel& lookAndFeel;
    // The fields are public because paintPanel moves x and widens gap directly, to lay a control
    // over a scale already drawn in the cell before it.
    int x = margin, rowTop = 0, rowHeight = 0, gap = 18;
};

// The flat fills come first so that the artwork, when there is any, is drawn over them.
void paintBackdrop (juce::Graphics& g, juce::Rectangle<float> plate, juce::Rectangle<float> rail)
{
    const auto& art = artwork();

    // Without artwork, flat plate and rail colours stand in.
    g.setColour (juce::Colour (0xFF8E9398));
    g.fillRect (plate);
    g.setColour (juce::Colour (0xFF2A2D2B));
    g.fillRect (rail);
    drawRealisticAsset (g, art.realisticFaceplateTop, plate, 1.0f);
    drawRealisticAsset (g, art.realisticBottomPanel, rail, 1.0f);
}

// Everything is placed relative to top, so the same layout repeats for each of the three panels.
// The plate spans top+30 to top+590, and the rail spans top+596 to top+1050.
void paintPanel (juce::Graphics& g, int top, const juce::String& title)
{
    VeskLookAndFeel lookAndFeel;
    Sheet sheet (g, lookAndFeel);

    const auto ink = withAlphaByte (hardwareInk, 0xE0);
    const auto cream = withAlphaByte (railTextColour, 0xE0);

    // Faceplate for the knobs and switches, the rail for the trims, buttons and meters, as on the unit.
    paintBackdrop (g, { 0.0f, (float) top + 30.0f, (float) sheetWidth, 560.0f },
                   { 0.0f, (float) top + 596.0f, (float) sheetWidth, (float) panelHeight - 606.0f });

    g.setColour (juce::Colours::white);
    g.setFont (makeFont (18.0f, "Bold"));
    g.drawText (title, margin, top + 4, 900, 22, juce::Justification::centredLeft);

    // The knob row holds six 130 cells and six 102 cells. With 18 gaps it ends at 20 + 6×148 +
    // 6×120 − 18 = 1610, inside the 1880 width.
    sheet.newRow (top + 50, 130);
    for (const auto* style : { "primary-large-knob", "large-knob" })
        for (auto position : { 0.0, 0.5, 1.0 })
            sheet.rotary (style, 130, position, 1.0, knobStartAngle, knobEndAngle, ink, juce::String (style) + " " + juce::String (position));
    for (const auto* style : { "small-knob", "plain-knob" })
        for (auto position : { 0.0, 0.5, 1.0 })
            sheet.rotary (style, 102, position, 1.0, knobStartAngle, knobEndAngle, ink, juce::String (style) + " " + juce::String (position));

    // Frequency steps are mapped onto 0..1, as 0, 0.25, 0.5, 0.75 and 1. The oversampling switch
    // instead takes the raw step against a maximum of 4.
    sheet.newRow (top + 214, 112);
    for (int step = 0; step < 5; ++step)
        sheet.rotary ("frequency-switch", 112, step / 4.0, 1.0, knobStartAngle, knobEndAngle, ink, "frequency " + juce::String (step));
    for (int step = 0; step < 5; ++step)
        sheet.rotary ("oversampling-switch", 90, step, 4.0, switchStartAngle, switchEndAngle, ink, "oversampling " + juce::String (step));

    // The printed scales around the controls, as the faceplate puts them.
    sheet.newRow (top + 372, 170);
    {
        // The tick scale is drawn into a cell first. Then x steps back by 148, the 130 width plus
        // the 18 gap, so the knob lands on the same cell over its ticks. The extra 40 separates
        // the next group.
        const auto knob = sheet.nextCell (130, 130).toFloat();
        drawKnobTicks (g, knob);
        // The label sits 47 above the knob's top and is 23 high, so it ends 24 above the knob.
        drawEngravedText (g, "LOW CELL", knob.withY (knob.getY() - 47.0f).withHeight (23.0f), 16.0f, juce::Justification::centred);
        sheet.x -= 148;
        sheet.rotary ("primary-large-knob", 130, 0.7, 1.0, knobStartAngle, knobEndAngle, ink, "with its scale");
        sheet.x += 40;

        const auto switchBounds = sheet.nextCell (112, 112).toFloat();
        drawSelectorLegend (g, switchBounds, { "3", "4", "5", "6", "7" });
        // This steps back by 130, the 112 width plus the 18 gap, so the switch is drawn over its
        // legend.
        sheet.x -= 130;
        sheet.rotary ("frequency-switch", 112, 0.5, 1.0, knobStartAngle, knobEndAngle, ink, "with its legend");
        sheet.x += 40;

        // A 500 by 36 cell in a 170-high row starts 67 below the row top. The logo is placed 60
        // above it, and the wordmark lines are placed 50 and 62 below it.
        const auto titleArea = sheet.nextCell (500, 36).toFloat();
        drawHardwareGroupTitle (g, titleArea, "TONE CELLS");
        drawTrackedText (g, "VESK", titleArea.translated (0.0f, 50.0f).withWidth (205.0f).withHeight (46.0f), 34.0f,
                         juce::Justification::centredLeft, withAlphaByte (hardwareInk, 0xE6), 15.0f);
        drawTrackedText (g, "OPTICAL SATURATOR", titleArea.translated (220.0f, 62.0f).withWidth (320.0f).withHeight (24.0f), 15.5f,
                         juce::Justification::centredLeft, withAlphaByte (hardwareInk, 0xDB), 4.8f);
        drawRealisticAssetFitted (g, artwork().realisticLogo, titleArea.translated (0.0f, -60.0f).withSize (52.0f, 52.0f), 1.0f);
    }

    // Rail: the trims with their dot scales, the buttons, and the meters.
    sheet.newRow (top + 640, 130);
    sheet.x += 40; // clear of the rail's screw hole
    for (auto position : { 0.0, 0.5, 1.0 })
    {
        // Each trim takes two cells: the scale is drawn, x steps back by 120 (102 plus 18) for the
        // knob, and 20 more is added. The net advance is 140 a trim.
        const auto cell = sheet.nextCell (102, 102);
        drawGainTrimScale (g, cell.toFloat());
        sheet.x -= 120;
        sheet.rotary ("primary-large-knob", 102, position, 1.0, knobStartAngle, knobEndAngle, cream, "trim " + juce::String (position));
        sheet.x += 20;
    }
    // The small buttons show off, on, and on while pressed. The two preset displays show a short
    // name and one far too long for the 178 width.
    sheet.button ("S", "S", false, false, cream);
    sheet.button ("M", "M", true, false, cream);
    sheet.button ("L", "L", true, true, cream);
    sheet.button ("preset-display-button", "WARM BUS", false, false, cream);
    sheet.button ("preset-display-button", "A VERY LONG USER PRESET NAME THAT DOES NOT FIT", true, false, cream);

    // Any level above 1 is labelled OUTPUT, so the 1.25 meter shows a level past full scale.
    sheet.newRow (top + 830, 164);
    for (auto level : { 0.0f, 0.5f, 1.25f })
    {
        VintageVuMeter meter (level > 1.0f ? "OUTPUT" : "INPUT");
        meter.setLevel (level);
        const auto cell = sheet.nextCell (258, 164);
        sheet.paintComponent (meter, cell);
        sheet.caption (cell, meter.getLabel() + " level " + juce::String (level), cream);
    }

    // This 340-high row spans top+634 to top+974, beside the trim, button and meter rows rather
    // than below them. The rows before it end near x = 1028.
    sheet.newRow (top + 594 + 40, 340);
    sheet.gap = 30;
    // The start is 1880 − 3×156 − 20 = 1392, so the three 126 cells end at 1830. The trailing 30
    // gap then reaches 1860, which is the right margin.
    sheet.x = sheetWidth - 3 * (126 + 30) - margin;
    for (auto value : { 0.0f, 12.0f, 24.0f })
    {
        MeterDisplay meter ("GR", 24.0f, 12.0f);
        meter.setValue (value);
        const auto cell = sheet.nextCell (126, 340);
        // The gain-reduction bar sits on the faceplate in the editor; give it a plate behind it.
        g.setColour (juce::Colour (0xFF8E9398));
        g.fillRect (cell.expanded (8));
        // The middle piece drops a third of the plate's width on each side and a quarter of its
        // height at the top and bottom. When the artwork is overridden and the plate is invalid,
        // only the flat fill above remains.
        const auto& plate = artwork().realisticFaceplateTop;
        if (plate.isValid()) // a piece from the middle of the plate, clear of its screw holes
            drawRealisticAsset (g, plate.getClippedImage (plate.getBounds().reduced (plate.getWidth() / 3, plate.getHeight() / 4)),
                                cell.toFloat().expanded (8.0f), 1.0f);
        sheet.paintComponent (meter, cell);
        sheet.caption (cell.translated (0, 0), "GR " + juce::String (value) + " dB", cream);
    }
}
} // namespace

int main (int argc, char* argv[])
{
    // --version is answered before JUCE is initialised, and only when it is the sole argument.
    if (argc == 2 && juce::String (argv[1]) == "--version")
    {
        std::cout << "vesk-contact-sheet " << productVersion() << "\n";
        return 0;
    }

    // The initialiser stays alive to the end of main, so fonts and image drawing work for every
    // panel.
    const juce::ScopedJuceInitialiser_GUI juce;

    if (argc < 2)
    {
        std::cerr << "usage: vesk-contact-sheet <output.png> [--scale=N] [--crop=x,y,width,height] | --version\n";
        return 2;
    }

    // A relative path is taken from the working directory. getChildFile returns an absolute path
    // unchanged.
    const auto output = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    auto scale = 1.0f;
    juce::Rectangle<int> crop;
    // Options after the file name are read with no error for unknown ones. A scale that is not a
    // number reads as 0 and is clamped to 0.25. A crop without exactly four parts is ignored,
    // which leaves the whole sheet.
    for (int i = 2; i < argc; ++i)
    {
        const juce::String option (argv[i]);
        const auto value = option.fromFirstOccurrenceOf ("=", false, false);
        if (option.startsWith ("--scale="))
            scale = juce::jlimit (0.25f, 4.0f, value.getFloatValue());
        else if (option.startsWith ("--crop="))
            if (const auto parts = juce::StringArray::fromTokens (value, ",", ""); parts.size() == 4)
                crop = { parts[0].getIntValue(), parts[1].getIntValue(), parts[2].getIntValue(), parts[3].getIntValue() };
    }

    ensureAssetsLoaded();

    // At --scale=2 the image is 3760 by 6360. The true argument clears it before drawing.
    juce::Image sheet (juce::Image::ARGB, juce::roundToInt (sheetWidth * scale), juce::roundToInt (3 * panelHeight * scale), true);
    {
        juce::Graphics g (sheet);
        g.fillAll (juce::Colour (0xFF030404));
        // The background is filled before the scale is added, so it covers the whole image
        // whatever the scale. Each panel is then drawn in sheet units.
        g.addTransform (juce::AffineTransform::scale (scale));

        paintPanel (g, 0, "WITH ARTWORK");
        {
            // The empty override lasts only for this block, so the third panel starts again from
            // the real artwork.
            const ScopedArtworkOverride noArtwork ({});
            paintPanel (g, panelHeight, "WITHOUT ARTWORK: VECTOR FALLBACKS");
        }
        {
            // The knob and switch caps only show when the filmstrip is missing.
            auto withoutFilmstrip = artwork();
            withoutFilmstrip.littlePhattyFilmstrip = {};
            const ScopedArtworkOverride caps (withoutFilmstrip);
            paintPanel (g, 2 * panelHeight, "WITHOUT THE FILMSTRIP: KNOB AND SWITCH CAPS WITH POINTER LINES");
        }
    }

    // The crop is scaled, rounded outward and cut to the image. For example, 10,10,100,50 at scale
    // 2 becomes 20,20,200,100.
    if (! crop.isEmpty())
        sheet = sheet.getClippedImage ((crop.toFloat() * scale).getSmallestIntegerContainer().getIntersection (sheet.getBounds()));

    // juce::FileOutputStream appends to an existing file, so any old sheet is deleted first.
    output.deleteFile();
    juce::FileOutputStream stream (output);
    if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (sheet, stream))
    {
        std::cerr << "cannot write " << output.getFullPathName() << "\n";
        return 1;
    }

    std::cout << output.getFullPathName() << "\n";
    return 0;
}
