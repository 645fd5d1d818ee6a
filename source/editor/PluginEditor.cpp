/*
 * Builds the editor. The constructor puts the grid into its scrolling viewport, adds the controls
 * as children, wires them through the wire* helpers, sizes the window, and then names the controls
 * and wraps the pattern buttons' handlers with announcements. Order matters here:
 * announcePatternChanges has to come after the wiring it wraps, and describeControls registers the
 * focus and mouse listeners that the destructor removes. applyWindowSize switches the window
 * between two fixed widths and keeps the grid's zoom across the relayout.
 */
#include "editor/PluginEditor.h"

#include "JuceCompat.h"
#include "VelmarinoResources.h"

namespace
{
const juce::Colour whiteText { 0xFFFFFFFF };

void setUpLabel (juce::Label& label, float fontHeight)
{
    label.setJustificationType (juce::Justification::centredLeft);
    label.setColour (juce::Label::textColourId, whiteText);

    // A height of 0 or less leaves the label's current font as it is.
    if (fontHeight > 0.0f)
        label.setFont (velmarino::compat::makeFont (fontHeight));
}
} // namespace

CustomComboBoxLookAndFeel& VelmarinoAudioProcessorEditor::getComboLookAndFeel()
{
    // A function-local static, so every editor instance shares one look-and-feel. It is created on
    // first use and lasts until static destruction.
    static CustomComboBoxLookAndFeel comboLookAndFeel;
    return comboLookAndFeel;
}

VelmarinoAudioProcessorEditor::VelmarinoAudioProcessorEditor (VelmarinoAudioProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit),
      audioProcessor (processorToEdit),
      sequencer (processorToEdit)
{
    for (size_t i = 0; i < slotButtons.size(); ++i)
        slotButtons[i].setButtonText (juce::String ((int) i + 1));

    // The grid scrolls inside its viewport; the editor's timer only watches
    // for sideways scrolling.
    gridViewport.setViewedComponent (&sequencer, false);
    gridViewport.setScrollBarsShown (true, true, true, true);
    addAndMakeVisible (gridViewport);
    startTimer (timerIntervalMs);
    sequencer.setHorizontalZoom (0.8f);

    addControls();

    // Zoom, shift, the random-note controls and the pattern buttons.
    wirePatternControls();

    // Labels, loop length, row height, scale, key and pitch range.
    setUpLabel (loopLengthLabel, 12.0f);
    setUpLabel (viewSizeLabel, 12.0f);
    setUpLabel (scaleKeyLabel, 12.0f);
    setUpLabel (maxLabel, 0.0f);
    setUpLabel (minLabel, 0.0f);
    setUpLabel (attackLabel, 12.0f);
    setUpLabel (decayLabel, 12.0f);
    setUpLabel (sustainLabel, 12.0f);
    setUpLabel (releaseLabel, 12.0f);
    setUpLabel (pitchShiftLabel, 12.0f);
    setUpLabel (volumeLabel, 12.0f);
    setUpLabel (muteLabel, 10.0f);
    wireViewAndRangeControls();

    // Waveform, envelope sliders, pitch shift, volume, mute.
    wireSynthControls();

    lastExportedFile.clear();
    openFolderButton.setButtonText ("Open Folder");
    wireExportControls();
    wireEnvelopeFields();

    // This must come before describeControls, which sets up the focus order for controls that are
    // already laid out.
    applyWindowSize();
    loadLogo();

    setUpLabel (versionLabel, 10.0f);
    compactSize = true;
    sizeButton.onClick = [this] { toggleWindowSize(); };
    sizeButton.setButtonText ("L");

    describeControls();
    // Runs last, so it wraps the handlers the wire* calls above have already set.
    announcePatternChanges();
}

VelmarinoAudioProcessorEditor::~VelmarinoAudioProcessorEditor()
{
    stopTimer();
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    removeMouseListener (&mousePressWatcher);
}

void VelmarinoAudioProcessorEditor::addControls()
{
    // Declaration order, except that the row-height field lies above the
    // synthesiser group and the version label on top of everything.
    juce::Component* const controls[] = {
        &zoomInButton, &zoomOutButton, &shiftLeftButton, &shiftRightButton,
        &randomNotesLabel, &noteLengthBox,
        &newButton, &addButton, &thinButton, &timingButton, &noteCountField,
        &randomizePitchesButton, &bassPitchButton, &bassTimingButton, &clearBassButton,
        &duplicateButton, &bassNoteButton, &var1Button, &var2Button, &var3Button, &var4Button,
        &doubleLoopButton, &clearMainButton, &undoButton, &redoButton, &keepButton
    };

    for (auto* control : controls)
        addAndMakeVisible (control);

    for (auto& slotButton : slotButtons)
        addAndMakeVisible (slotButton);

    juce::Component* const laterControls[] = {
        &loopLengthField, &loopLengthLabel, &viewSizeLabel, &scaleKeyLabel, &synthGroup, &rowHeightField,
        &scaleBox, &keyBox, &maxLabel, &maxNoteField, &octaveUpButton, &octaveDownButton,
        &minLabel, &minNoteField, &waveformBox,
        &attackLabel, &attackField, &attackSlider, &decayLabel, &decayField, &decaySlider,
        &sustainLabel, &sustainField, &sustainSlider, &releaseLabel, &releaseField, &releaseSlider,
        &pitchShiftLabel, &pitchShiftField, &volumeLabel, &volumeField, &muteLabel, &muteToggle,
        &mainMidiButton, &bassMidiButton, &openFolderButton, &sizeButton, &versionLabel
    };

    for (auto* control : laterControls)
        addAndMakeVisible (control);
}

void VelmarinoAudioProcessorEditor::configureVolumeField()
{
    volumeField.setText ({}, juce::dontSendNotification);
    volumeField.setCaption ({});
    volumeField.setFontHeight (12.0f);
    volumeField.setRange (0.0, 100.0, 1.0);
    volumeField.setDefaultValue (20.0);

    // Opening the window lifts a nearly silent volume (below 0.3) to 0.4.
    auto shown = (double) audioProcessor.volumeLevel * 0.5 * 100.0;

    if (shown < 15.0)
    {
        audioProcessor.setVolumeLevel (0.4f);
        shown = 20.0;
    }

    volumeField.setValue (shown, juce::dontSendNotification);
}

void VelmarinoAudioProcessorEditor::loadLogo()
{
    logoImage = juce::ImageCache::getFromMemory (VelmarinoResources::logo_png, VelmarinoResources::logo_pngSize);
}

void VelmarinoAudioProcessorEditor::applyWindowSize()
{
    const auto horizontalZoom = sequencer.horizontalZoom;
    const auto verticalZoom = sequencer.verticalZoom;
    // The flag stops the fit to width in resized, and the zoom levels read above are put back
    // afterwards.
    applyingSize = true;

    setBounds (getX(), getY(), compactSize ? compactWidth : wideWidth, windowHeight);
    // Called directly because setBounds runs resized only when the size actually changes.
    resized();

    sequencer.setHorizontalZoom (horizontalZoom);
    sequencer.setVerticalZoom (verticalZoom);
    applyingSize = false;
}

void VelmarinoAudioProcessorEditor::toggleWindowSize()
{
    compactSize = ! compactSize;
    applyWindowSize();
    sizeButton.setButtonText (compactSize ? "L" : "S");
}
