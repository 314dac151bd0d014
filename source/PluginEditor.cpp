/*
 * Builds the editor's controls over the processor's parameter state and keeps them in step with
 * it. The constructor sets up the knobs, the size buttons, the preset display and the invisible
 * power and logo buttons, then attaches knobs to parameters by matching positions in
 * parameterKnobs() and presetParameterIds; the oversampling switch instead writes its parameter
 * through its own callbacks. A timer then does all the following of the processor: after a set
 * number of ticks it arms size saving, moves the oversampling switch when the host changes that
 * parameter, refreshes the preset name and meters, and repaints. resized places every child by
 * mapping its design rectangle onto the current size and, once armed, clamps that size and stores
 * it.
 */
#include "PluginEditor.h"

#include "editor/Artwork.h"
#include "editor/ControlGeometry.h"
#include "editor/EditorLayout.h"
#include "editor/Fonts.h"
#include "editor/Palette.h"
#include "editor/PreviewRendering.h"

#include <cmath>

namespace
{
using namespace vesk::editor;

// The maker's site, opened from the logo; the tooltip names its bare domain.
const juce::URL makerWebsite { VESK_COMPANY_WEBSITE };

// One radio group for the three size buttons, so switching one on switches the other two off; the
// value only has to differ from any other radio group in the editor.
constexpr int sizeButtonRadioGroup = 0x5153;

int nearestIndex (float value)
{
    return static_cast<int> (std::nearbyint (value));
}
} // namespace

VeskSchematicPluginAudioProcessorEditor::InvisibleLinkButton::InvisibleLinkButton()
    : juce::Button ("website-logo-link")
{
}

VeskSchematicPluginAudioProcessorEditor::InvisibleLinkButton::~InvisibleLinkButton() = default;

void VeskSchematicPluginAudioProcessorEditor::InvisibleLinkButton::paintButton (juce::Graphics&, bool, bool)
{
    // The logo printed on the faceplate is the link; the button itself draws nothing.
}

VeskSchematicPluginAudioProcessorEditor::VeskSchematicPluginAudioProcessorEditor (VeskSchematicPluginAudioProcessor& p)
    : juce::AudioProcessorEditor (&p)
    , processorRef (p)
{
    websiteLink.setName ("website-logo-link");
    websiteLink.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    websiteLink.setTooltip ("Open " + makerWebsite.getDomain());

    ensureAssetsLoaded();

    setResizable (true, true);
    setResizeLimits (smallWidth, smallHeight, largeWidth, largeHeight);
    // The constrainer can be null; only then is the aspect ratio left unset.
    if (auto* sizeConstrainer = getConstrainer())
        sizeConstrainer->setFixedAspectRatio (fixedAspectRatio);

    for (auto* button : { &sizeSmallButton, &sizeMediumButton, &sizeLargeButton })
    {
        button->setName (button->getButtonText());
        configureSizeButton (*button);
        addAndMakeVisible (*button);
    }

    // The host frame is captured before the resize and made to follow it afterwards. setSize calls
    // resized only when the size actually changes, so the explicit updateSizeButtons keeps the
    // toggles right even when the chosen size is already the current one.
    const auto selectSize = [this] (int width, int height)
    {
        hostWindow.captureHostFrame();
        setSize (width, height);
        hostWindow.followEditorSize();
        updateSizeButtons();
    };
    sizeSmallButton.onClick = [selectSize] { selectSize (smallWidth, smallHeight); };
    sizeMediumButton.onClick = [selectSize] { selectSize (mediumWidth, mediumHeight); };
    sizeLargeButton.onClick = [selectSize] { selectSize (largeWidth, largeHeight); };

    sizeLabel.setText ("SIZE", juce::dontSendNotification);
    sizeLabel.setJustificationType (juce::Justification::centred);
    sizeLabel.setColour (juce::Label::textColourId, hardwareInk.withAlpha ((juce::uint8) 0xD1));
    addAndMakeVisible (sizeLabel);

    presetButton.setName (styleNames::presetDisplayButton);
    presetButton.setLookAndFeel (&lookAndFeel);
    presetButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xFF080908));
    presetButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xFF4E442C));
    presetButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xFFE0C67E));
    presetButton.setColour (juce::TextButton::textColourOnId, juce::Colour (0xFFE0C67E));
    presetButton.setTooltip ("Factory and user presets");
    // The button's text comes from updatePresetDisplay, called here once and then on every timer
    // tick.
    presetButton.onClick = [this] { showPresetMenu(); };
    addAndMakeVisible (presetButton);
    updatePresetDisplay();

    addAndMakeVisible (websiteLink);
    websiteLink.onClick = [] { makerWebsite.launchInDefaultBrowser(); };

    configureHardwareKnob (inputKnob, styleNames::primaryLargeKnob);
    configureHardwareKnob (driveKnob, styleNames::frequencySwitch);
    configureHardwareKnob (lowKnob, styleNames::primaryLargeKnob);
    configureHardwareKnob (presenceKnob, styleNames::primaryLargeKnob);
    configureHardwareKnob (airKnob, styleNames::largeKnob);
    configureHardwareKnob (optoKnob, styleNames::primaryLargeKnob);
    configureHardwareKnob (speedKnob, styleNames::frequencySwitch);
    configureHardwareKnob (mixKnob, styleNames::primaryLargeKnob);
    configureHardwareKnob (outputKnob, styleNames::primaryLargeKnob);
    configureHardwareKnob (oversamplingSwitch, styleNames::oversamplingSwitch);

    // The oversampling switch sweeps 150 to 390 degrees, symmetric about straight up.
    oversamplingSwitch.setRange (0.0, 4.0, 1.0);
    oversamplingSwitch.setRotaryParameters (2.6179938f, 6.806784f, true);

    addAndMakeVisible (inputMeter);
    addAndMakeVisible (outputMeter);
    addAndMakeVisible (gainReductionMeter);

    // The painted pilot lamp is the power switch: this transparent toggle lies over it.
    powerButton.setClickingTogglesState (true);
    // Alpha zero hides it while it still takes clicks, so the lamp drawn beneath shows through.
    powerButton.setAlpha (0.0f);
    // Unlike a mouse click, the keyboard reaches it only through the focus: Return switches power.
    powerButton.setWantsKeyboardFocus (true);
    powerButton.setTooltip ("Power");
    addAndMakeVisible (powerButton);

    auto& state = processorRef.apvts;
    const auto knobs = parameterKnobs();
    // Pairs by position: knob i is attached to presetParameterIds[i], so parameterKnobs() and that
    // list must stay in the same order. A parameter the state lacks leaves its knob unattached and
    // its slot null.
    for (size_t i = 0; i < sliderAttachments.size(); ++i)
    {
        const auto& id = presetParameterIds[(int) i];
        if (state.getParameter (id) != nullptr)
            sliderAttachments[i] = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, id, *knobs[i]);
    }

    if (state.getParameter (parameterIds::power) != nullptr)
        powerAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, parameterIds::power, powerButton);

    // The switch has its own link to the parameter: it sends the choice's normalised value
    // inside the drag's gesture, and follows the host from the timer without echoing back.
    oversamplingParameter = state.getParameter (parameterIds::oversampling);
    if (oversamplingParameter != nullptr)
    {
        // Recording the starting index keeps the first timer tick from seeing a change that is not
        // there.
        lastOversamplingIndex = nearestIndex (state.getRawParameterValue (parameterIds::oversampling)->load());
        oversamplingSwitch.setValue (lastOversamplingIndex, juce::dontSendNotification);
    }

    // Drag start and end bracket the value changes, so the host records them as one gesture.
    oversamplingSwitch.onDragStart = [this]
    {
        if (oversamplingParameter != nullptr)
            oversamplingParameter->beginChangeGesture();
    };
    oversamplingSwitch.onDragEnd = [this]
    {
        if (oversamplingParameter != nullptr)
            oversamplingParameter->endChangeGesture();
    };
    oversamplingSwitch.onValueChange = [this]
    {
        // Skips while the timer is moving the switch to the host's value, and when there is no
        // such parameter.
        if (updatingOversamplingSwitch || oversamplingParameter == nullptr)
            return;

        const int index = nearestIndex ((float) oversamplingSwitch.getValue());
        // The parameter's own range converts the index to a normalised value: with a range of 0 to
        // 4, index 3 becomes 0.75.
        oversamplingParameter->setValueNotifyingHost (oversamplingParameter->convertTo0to1 ((float) index));
        lastOversamplingIndex = index;
    };

    describeControlsForAccessibility();

    hostWindowOpening.open (processorRef.storedEditorWidth, processorRef.storedEditorHeight, smallWidth, smallHeight);

    maybeRenderStandalonePreview (*this);

    // Started last, once everything the callback reads is set up.
    startTimer (timerIntervalMs);
}

VeskSchematicPluginAudioProcessorEditor::~VeskSchematicPluginAudioProcessorEditor()
{
    // Clears every look-and-feel pointer set in the constructor, so no child still refers to the
    // editor's look and feel while the members are being destroyed.
    for (auto* slider : parameterKnobs())
        slider->setLookAndFeel (nullptr);

    for (juce::TextButton* button : { &sizeSmallButton, &sizeMediumButton, &sizeLargeButton, static_cast<juce::TextButton*> (&presetButton) })
        button->setLookAndFeel (nullptr);
}

// In presetParameterIds order: the constructor and describeControlsForAccessibility both pair
// these by index.
std::array<vesk::editor::ParameterKnob*, 10> VeskSchematicPluginAudioProcessorEditor::parameterKnobs()
{
    return { &inputKnob, &driveKnob, &lowKnob, &presenceKnob, &airKnob,
             &optoKnob, &speedKnob, &mixKnob, &outputKnob, &oversamplingSwitch };
}

void VeskSchematicPluginAudioProcessorEditor::describeControlsForAccessibility()
{
    // Screen readers announce every control by the parameter's name and the host's value
    // text; the unlabelled buttons by what they do.
    const auto knobs = parameterKnobs();
    for (size_t i = 0; i < knobs.size(); ++i)
        if (auto* parameter = processorRef.apvts.getParameter (presetParameterIds[(int) i]))
            knobs[i]->announceParameter (*parameter);

    if (auto* power = processorRef.apvts.getParameter (parameterIds::power))
        powerButton.setTitle (power->getName (64));

    const auto describeSize = [] (juce::Button& button, const juce::String& name, int width, int height)
    {
        button.setTitle (name + " editor size");
        button.setDescription (juce::String (width) + " by " + juce::String (height) + " pixels");
    };
    describeSize (sizeSmallButton, "Small", smallWidth, smallHeight);
    describeSize (sizeMediumButton, "Medium", mediumWidth, mediumHeight);
    describeSize (sizeLargeButton, "Large", largeWidth, largeHeight);

    // The tooltip already reads "Open" followed by the domain, so the title matches it.
    websiteLink.setTitle (websiteLink.getTooltip());
}

// Clicking switches the button on and, through the radio group, the others off; updateSizeButtons
// later sets all three from the actual size.
void VeskSchematicPluginAudioProcessorEditor::configureSizeButton (juce::TextButton& button)
{
    button.setLookAndFeel (&lookAndFeel);
    button.setClickingTogglesState (true);
    button.setRadioGroupId (sizeButtonRadioGroup);
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xD642454A));
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xEE5C6066));
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (0xE6E0E2E5));
    button.setColour (juce::TextButton::textColourOnId, juce::Colours::white.withAlpha ((juce::uint8) 0xF5));
}

void VeskSchematicPluginAudioProcessorEditor::configureHardwareKnob (juce::Slider& slider, const juce::String& styleName)
{
    slider.setLookAndFeel (&lookAndFeel);
    slider.setName (styleName);
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // 140 to 400 degrees: symmetric about straight up.
    slider.setRotaryParameters (2.4434609f, 6.981317f, true);
    slider.setScrollWheelEnabled (true);
    slider.setSliderSnapsToMousePosition (false);
    slider.setColour (juce::Slider::thumbColourId, juce::Colour (0xFFE0D097));
    slider.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xFFE0D097));
    slider.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0xFF0A0A09));
    addAndMakeVisible (slider);
}

// Exact matches only: a size dragged to with the corner that equals none of the three leaves all
// three off.
void VeskSchematicPluginAudioProcessorEditor::updateSizeButtons()
{
    const int w = getWidth(), h = getHeight();
    sizeSmallButton.setToggleState (w == smallWidth && h == smallHeight, juce::dontSendNotification);
    sizeMediumButton.setToggleState (w == mediumWidth && h == mediumHeight, juce::dontSendNotification);
    sizeLargeButton.setToggleState (w == largeWidth && h == largeHeight, juce::dontSendNotification);
}

// Clamped before storing, so neither the processor's fields, which the next editor opens with, nor
// the size file ever hold a size outside the editor's bounds.
void VeskSchematicPluginAudioProcessorEditor::storeEditorSize()
{
    const int width = editorSize::clampWidth (getWidth());
    const int height = editorSize::clampHeight (getHeight());
    processorRef.storedEditorWidth = width;
    processorRef.storedEditorHeight = height;
    editorSize::writeSizeFile (processorRef.getEditorSizeFile(), width, height);
}

void VeskSchematicPluginAudioProcessorEditor::resized()
{
    // Sizes are remembered only once the editor has settled: not while it opens.
    if (sizePersistenceArmed)
        storeEditorSize();

    updateSizeButtons();

    const int w = getWidth(), h = getHeight();
    // The label's font scales with the layout: a mapping scale of 1.5 gives 12 × 1.5 = 18.
    const auto mapping = designMapping (w, h);
    sizeLabel.setFont (makeFont (12.0f * mapping.scale, juce::Font::bold));

    // Each child's design rectangle is mapped onto the current width and height.
    const auto place = [w, h] (juce::Component& child, juce::Rectangle<float> design)
    {
        child.setBounds (mapDesignRectangle (design, w, h));
    };

    place (sizeLabel, designLayout::sizeLabel);
    place (sizeSmallButton, designLayout::sizeSmallButton);
    place (sizeMediumButton, designLayout::sizeMediumButton);
    place (sizeLargeButton, designLayout::sizeLargeButton);
    place (presetButton, designLayout::presetButton);
    place (websiteLink, designLayout::websiteLink);
    place (lowKnob, designLayout::lowKnob);
    place (presenceKnob, designLayout::presenceKnob);
    place (airKnob, designLayout::airKnob);
    place (optoKnob, designLayout::optoKnob);
    place (speedKnob, designLayout::speedKnob);
    place (driveKnob, designLayout::driveKnob);
    place (mixKnob, designLayout::mixKnob);
    place (gainReductionMeter, designLayout::gainReductionMeter);
    place (powerButton, designLayout::powerButton);
    place (inputKnob, designLayout::inputKnob);
    place (outputKnob, designLayout::outputKnob);
    place (inputMeter, designLayout::inputMeter);
    place (outputMeter, designLayout::outputMeter);
    place (oversamplingSwitch, designLayout::oversamplingSwitch);
}

void VeskSchematicPluginAudioProcessorEditor::timerCallback()
{
    // Counts ticks until armed, then stops counting. With ticksBeforeSizePersistence at 3, the
    // ticks that see timerTicks at 0 and 1 pass, and the third, seeing 2, arms saving.
    if (! sizePersistenceArmed)
    {
        if (timerTicks++ >= ticksBeforeSizePersistence - 1)
            sizePersistenceArmed = true;
    }

    // Follows host changes only when the rounded index differs from the last one, and sets the
    // guard flag around the move so onValueChange does not write the value back.
    if (auto* rawOversampling = processorRef.apvts.getRawParameterValue (parameterIds::oversampling))
    {
        const int index = nearestIndex (rawOversampling->load());
        if (index != lastOversamplingIndex)
        {
            updatingOversamplingSwitch = true;
            oversamplingSwitch.setValue (index, juce::dontSendNotification);
            updatingOversamplingSwitch = false;
            lastOversamplingIndex = index;
        }
    }

    // Polled, since a preset can change from the host or the processor without the editor knowing.
    updatePresetDisplay();

    // Only the left channel's levels are read for the two level meters.
    inputMeter.setLevel (processorRef.inputLevelLeft.load());
    outputMeter.setLevel (processorRef.outputLevelLeft.load());
    gainReductionMeter.setValue (processorRef.gainReductionDb.load());

    repaint();
}

void VeskSchematicPluginAudioProcessorEditor::updatePresetDisplay()
{
    // The user preset's name wins; otherwise the factory preset at currentProgram if that index is
    // in range; otherwise "NO PRESET", for example when currentProgram is -1.
    auto name = processorRef.currentUserPresetName;

    if (name.isEmpty() && juce::isPositiveAndBelow (processorRef.currentProgram, numFactoryPresets))
        name = factoryPresets[(size_t) processorRef.currentProgram].name;

    if (name.isEmpty())
        name = "NO PRESET";

    const auto text = name.toUpperCase();
    // Changes only on new text, so an unchanged name costs no repaint and raises no accessibility
    // event on every tick.
    if (text != presetButton.getButtonText())
    {
        presetButton.setButtonText (text);
        presetButton.repaint();

        if (auto* accessibility = presetButton.getAccessibilityHandler())
            accessibility->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);
    }
}
