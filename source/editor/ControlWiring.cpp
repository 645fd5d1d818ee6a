/*
 * Connects the editor's controls to the processor and keeps the two in step. Each wire method
 * gives its fields, boxes and sliders their ranges, defaults and first values without
 * notifications, then installs callbacks that call processor setters and repaint the sequencer
 * grid. refreshControlsFromProcessor goes the other way, pushing processor state into the controls
 * silently so nothing is written back. The keep button and the slot buttons share the keepArmed
 * flag: arming keep makes the next slot click store the pattern instead of loading it. Each
 * envelope slider and its number field update each other, and each update sets the other control
 * without notification so no loop starts.
 */
#include "editor/PluginEditor.h"

#include "JuceCompat.h"
#include "processor/SettingRanges.h"

#include <cmath>

namespace
{
const juce::Colour transparent { 0x00000000 };
const juce::Colour white { 0xFFFFFFFF };
const juce::Colour black { 0xFF000000 };
const juce::Colour keepArmedColour { 0xB2FFA500 };

// Zooming in is the inverse of zooming out (4/3 × 0.75 = 1), so one click of each returns to about
// the same zoom unless the sequencer clamps it.
constexpr float zoomInFactor = 1.3333334f;
constexpr float zoomOutFactor = 0.75f;

int roundHalfAwayFromZero (double value)
{
    // std::lround rounds halves away from zero, so 60.5 gives 61 and -2.5 gives -3.
    return (int) std::lround (value);
}

// Combo-box ids of a setting whose valid values are 0..lastValid (0 and every
// value outside the range show the first item).
int itemIdFor (int setting, int lastValid)
{
    // With lastValid 3, setting 2 gives id 3, while setting 0, 4 or -1 all give id 1.
    return (setting >= 1 && setting <= lastValid) ? setting + 1 : 1;
}

// What a screen reader calls slot 0..7 (the buttons show "1".."8").
juce::String presetSlotName (int slot)
{
    // Slot 0 becomes "Preset slot 1", matching the button that shows "1".
    return "Preset slot " + juce::String (slot + 1);
}

int keyItemIdFor (int rootNote)
{
    // The double modulo keeps negative notes in 0..11: rootNote 60 gives id 1 ("C"), and -1 gives
    // ((-1 % 12) + 12) % 12 = 11, so id 12 ("B").
    return ((rootNote % 12) + 12) % 12 + 1;
}

void configureField (DraggableNumberLabel& field, double minimum, double maximum, double step,
                     double defaultValue, double value)
{
    field.setText ({}, juce::dontSendNotification);
    field.setCaption ({});
    field.setFontHeight (12.0f);
    field.setRange (minimum, maximum, step);
    field.setDefaultValue (defaultValue);
    // The value is set last and without notification, so configuring a field never fires its
    // onValueChange.
    field.setValue (value, juce::dontSendNotification);
}

// The slider has no text box because a separate number field shows its value, and a double-click
// returns it to doubleClickValue.
void configureEnvelopeSlider (juce::Slider& slider, double maximum, double value, double doubleClickValue)
{
    slider.setRange (0.0, maximum, 0.01);
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setValue (value, juce::dontSendNotification);
    slider.setDoubleClickReturnValue (true, doubleClickValue);
}
} // namespace

//==============================================================================
bool VelmarinoAudioProcessorEditor::hasSelection() const noexcept
{
    // -1 in either end means nothing is selected.
    return sequencer.selectionStart >= 0 && sequencer.selectionEnd >= 0;
}

int VelmarinoAudioProcessorEditor::selectionA() const noexcept
{
    // The processor is given -1 for both ends when there is no selection.
    return hasSelection() ? sequencer.selectionStart : -1;
}

int VelmarinoAudioProcessorEditor::selectionB() const noexcept
{
    return hasSelection() ? sequencer.selectionEnd : -1;
}

int VelmarinoAudioProcessorEditor::noteLengthCode() const
{
    // Ids 2..6 ("1/16".."1") give 1, 2, 4, 8 and 16, and ids 7..11 give the same lengths plus 100
    // for the mono items. Id 1 ("Random") and any other id give -1.
    switch (noteLengthBox.getSelectedId())
    {
        case 2:  return 1;
        case 3:  return 2;
        case 4:  return 4;
        case 5:  return 8;
        case 6:  return 16;
        case 7:  return 101;
        case 8:  return 102;
        case 9:  return 104;
        case 10: return 108;
        case 11: return 116;
        default: return -1;
    }
}

//==============================================================================
void VelmarinoAudioProcessorEditor::wirePatternControls()
{
    auto& p = audioProcessor;

    // Both axes are scaled by the same factor, so the grid's aspect is kept.
    zoomInButton.onClick = [this]
    {
        sequencer.setHorizontalZoom (sequencer.horizontalZoom * zoomInFactor);
        sequencer.setVerticalZoom (sequencer.verticalZoom * zoomInFactor);
    };
    zoomOutButton.onClick = [this]
    {
        sequencer.setHorizontalZoom (sequencer.horizontalZoom * zoomOutFactor);
        sequencer.setVerticalZoom (sequencer.verticalZoom * zoomOutFactor);
    };
    shiftLeftButton.onClick = [this, &p] { p.shiftNotes (-1); sequencer.repaint(); };
    shiftRightButton.onClick = [this, &p] { p.shiftNotes (1); sequencer.repaint(); };

    noteCountField.setCaption ({});
    noteCountField.setRange (1.0, 100.0, 1.0);
    noteCountField.setDefaultValue (12.0);
    noteCountField.setValue (12.0, juce::dontSendNotification);
    noteCountField.setFontHeight (12.0f);

    randomNotesLabel.setJustificationType (juce::Justification::centredLeft);
    randomNotesLabel.setColour (juce::Label::textColourId, white);
    randomNotesLabel.setFont (velmarino::compat::makeFont (12.0f));

    noteLengthBox.addItemList ({ "Random", "1/16", "1/8", "1/4", "1/2", "1",
                                 "1/16mono", "1/8mono", "1/4mono", "1/2mono", "1mono" }, 1);
    noteLengthBox.setSelectedId (1, juce::dontSendNotification);
    noteLengthBox.setColour (juce::ComboBox::textColourId, white);

    if (&noteLengthBox.getLookAndFeel() != &getComboLookAndFeel())
        noteLengthBox.setLookAndFeel (&getComboLookAndFeel());

    // "New" and "Add" take the count field and the length box as they are now.
    const auto generate = [this, &p] (bool replace)
    {
        const auto code = noteLengthCode();
        // Codes above 99 split into a length and the mono flag: 104 gives length 4 with mono true,
        // while -1 (Random) gives length -1 with mono false.
        const auto length = code < 100 ? code : code - 100;
        const auto mono = code > 99;
        // The count field's range is 1..100 in steps of 1, so the cast only drops a fractional
        // part.
        const auto count = (int) noteCountField.getValue();

        if (replace)
            p.generateRandomNotes (selectionA(), selectionB(), count, length, mono);
        else
            p.addRandomNotes (selectionA(), selectionB(), count, length, mono);

        sequencer.repaint();
    };

    newButton.onClick = [generate] { generate (true); };
    addButton.onClick = [generate] { generate (false); };
    thinButton.onClick = [this, &p] { p.thinNotes (selectionA(), selectionB()); sequencer.repaint(); };
    timingButton.onClick = [this, &p] { p.randomizeTiming (selectionA(), selectionB()); sequencer.repaint(); };
    randomizePitchesButton.onClick = [this, &p] { p.randomizePitches (selectionA(), selectionB()); sequencer.repaint(); };
    bassPitchButton.onClick = [this, &p] { p.randomizeBassPitches (selectionA(), selectionB()); sequencer.repaint(); };
    bassTimingButton.onClick = [this, &p] { p.randomizeBassTiming (selectionA(), selectionB()); sequencer.repaint(); };
    clearBassButton.onClick = [this, &p] { p.clearBassNotes (selectionA(), selectionB()); sequencer.repaint(); };
    duplicateButton.onClick = [this] { duplicateSelectedSteps(); };

    // The table is local, so each callback below captures its template by value rather than
    // referring to this array.
    const std::pair<juce::TextButton*, VelmarinoAudioProcessor::BassTemplate> bassButtons[] = {
        { &bassNoteButton, VelmarinoAudioProcessor::BassTemplate::bassNote },
        { &var1Button, VelmarinoAudioProcessor::BassTemplate::var1 },
        { &var2Button, VelmarinoAudioProcessor::BassTemplate::var2 },
        { &var3Button, VelmarinoAudioProcessor::BassTemplate::var3 },
        { &var4Button, VelmarinoAudioProcessor::BassTemplate::var4 },
    };

    for (const auto& [button, bassTemplate] : bassButtons)
    {
        button->onClick = [this, &p, t = bassTemplate]
        {
            p.generateBassLine (t, selectionA(), selectionB());
            sequencer.repaint();
        };
    }

    doubleLoopButton.setButtonText (juce::CharPointer_UTF8 ("\xc3\x97" "2"));
    doubleLoopButton.onClick = [this] { onDoubleLoopClicked(); };

    clearMainButton.onClick = [this, &p] { p.clearMainNotes (selectionA(), selectionB()); sequencer.repaint(); };
    undoButton.onClick = [this, &p] { p.undo(); sequencer.repaint(); };
    redoButton.onClick = [this, &p] { p.redo(); sequencer.repaint(); };
    keepButton.onClick = [this]
    {
        // While armed, the next slot click stores the pattern (see slotButtonClicked), and
        // clicking keep again disarms it.
        keepArmed = ! keepArmed;
        refreshKeepButton();
        announce (keepArmed ? "Choose a preset slot to keep the pattern in" : "Keep cancelled");
    };

    for (size_t i = 0; i < slotButtons.size(); ++i)
        slotButtons[i].onClick = [this, slot = (int) i] { slotButtonClicked (slot); };

    // The slot and keep colours are set from the processor's current state before any click.
    refreshSlotButtons();
    refreshKeepButton();

    // A MIDI file dropped onto the grid brings its own loop length.
    sequencer.onPatternImported = [this]
    {
        repaint();
        // The imported file can change the loop length and other settings, so every control is
        // re-read from the processor before the grid scrolls to the notes.
        refreshControlsFromProcessor();
        scrollGridToShowNotes();
        announcePatternChange ("MIDI file imported");
    };
}

void VelmarinoAudioProcessorEditor::wireViewAndRangeControls()
{
    auto& p = audioProcessor;

    // Loop length: set before its callback exists, so nothing reaches the
    // processor here.
    loopLengthField.setText ({}, juce::dontSendNotification);
    loopLengthField.setCaption ({});
    loopLengthField.setRange (16.0, 128.0, 1.0);
    loopLengthField.setDefaultValue (32.0);
    loopLengthField.setValue (p.totalSteps, juce::sendNotification);

    rowHeightField.setText ({}, juce::dontSendNotification);
    rowHeightField.setCaption ({});
    rowHeightField.setRange (7.0, 100.0, 1.0);
    // A vertical zoom of 0.35 matches the row-height field's 7, because onRowHeightChanged uses
    // zoom = value / 20 (7 / 20 = 0.35).
    sequencer.setVerticalZoom (0.35f);
    rowHeightField.setDefaultValue (7.0);
    rowHeightField.setValue (7.0, juce::dontSendNotification);

    // The callbacks are assigned only after the initial values are set, so setting those values
    // reaches no handler.
    loopLengthField.onValueChange = [this] (double v) { onLoopLengthChanged (v); };
    rowHeightField.onValueChange = [this] (double v) { onRowHeightChanged (v); };

    for (int i = 0; i < VelmarinoAudioProcessor::numScales; ++i)
        scaleBox.addItem (VelmarinoAudioProcessor::getScaleName (i), i + 1);

    scaleBox.setSelectedId (itemIdFor (p.currentScale, VelmarinoAudioProcessor::numScales - 1),
                            juce::dontSendNotification);
    keyBox.addItemList ({ "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" }, 1);
    keyBox.setSelectedId (keyItemIdFor (p.rootNote), juce::dontSendNotification);

    scaleBox.onChange = [this, &p]
    {
        const auto id = scaleBox.getSelectedId();
        // This is the inverse of itemIdFor: id k gives scale k - 1, and id 1 or an id out of range
        // gives scale 0.
        p.setCurrentScale (id >= 2 && id <= VelmarinoAudioProcessor::numScales ? id - 1 : 0);
    };
    keyBox.onChange = [this, &p]
    {
        const auto id = keyBox.getSelectedId();

        // Id 1..12 sets root note 60..71, so C maps to 60 and back to id 1 through keyItemIdFor.
        // Id 0, meaning no item is selected, changes nothing.
        if (id >= 1 && id <= 12)
            p.setRootNote (id + 59);
    };

    minNoteField.setCaption ({});
    minNoteField.enableNoteNameDisplay();
    minNoteField.setRange (29.0, 127.0, 1.0);
    minNoteField.setDefaultValue (36.0);
    // Both note fields take the processor's current range silently before their callbacks are
    // assigned.
    minNoteField.setValue (p.minMidiNote, juce::dontSendNotification);
    minNoteField.onValueChange = [this] (double v) { onMinNoteChanged (v); };

    maxNoteField.setCaption ({});
    maxNoteField.enableNoteNameDisplay();
    maxNoteField.setRange (0.0, 127.0, 1.0);
    maxNoteField.setDefaultValue (54.0);
    maxNoteField.setValue (p.maxMidiNote, juce::dontSendNotification);
    maxNoteField.onValueChange = [this] (double v) { onMaxNoteChanged (v); };

    // The octave buttons move both ends of the note range by 12 semitones.
    octaveUpButton.onClick = [this] { shiftOctave (12); };
    octaveDownButton.onClick = [this] { shiftOctave (-12); };
}

void VelmarinoAudioProcessorEditor::wireSynthControls()
{
    auto& p = audioProcessor;

    if (&synthGroup.getLookAndFeel() != &getComboLookAndFeel())
        synthGroup.setLookAndFeel (&getComboLookAndFeel());

    waveformBox.addItemList ({ "Sine", "Triangle", "Square", "Sawtooth" }, 1);
    // Waveform types 0..3 map to ids 1..4, and the onChange below maps them back.
    waveformBox.setSelectedId (itemIdFor (p.waveformType, 3), juce::dontSendNotification);
    waveformBox.onChange = [this, &p]
    {
        const auto id = waveformBox.getSelectedId();
        p.setWaveformType (id >= 2 && id <= 4 ? id - 1 : 0);
    };

    // The double-click values equal the defaults that wireEnvelopeFields gives the matching
    // fields: 0.01, 0.1, 0.7 and 0.2.
    configureEnvelopeSlider (attackSlider, 2.0, p.attackTime, 0.01);
    configureEnvelopeSlider (decaySlider, 2.0, p.decayTime, 0.1);
    configureEnvelopeSlider (sustainSlider, 1.0, p.sustainLevel, 0.7);
    configureEnvelopeSlider (releaseSlider, 2.0, p.releaseTime, 0.2);

    // A slider stores its (clamped) value and shows it in its field.
    const auto storeFromSlider = [&p] (juce::Slider& slider, DraggableNumberLabel& field,
                                       void (VelmarinoAudioProcessor::*store) (float), float VelmarinoAudioProcessor::*setting)
    {
        slider.onValueChange = [&p, &slider, &field, store, setting]
        {
            (p.*store) ((float) slider.getValue());
            // The field is set without notification, so its own callback does not move the slider
            // back.
            field.setValue (p.*setting, juce::dontSendNotification);
        };
    };
    storeFromSlider (attackSlider, attackField, &VelmarinoAudioProcessor::setAttackTime, &VelmarinoAudioProcessor::attackTime);
    storeFromSlider (decaySlider, decayField, &VelmarinoAudioProcessor::setDecayTime, &VelmarinoAudioProcessor::decayTime);
    storeFromSlider (sustainSlider, sustainField, &VelmarinoAudioProcessor::setSustainLevel, &VelmarinoAudioProcessor::sustainLevel);
    storeFromSlider (releaseSlider, releaseField, &VelmarinoAudioProcessor::setReleaseTime, &VelmarinoAudioProcessor::releaseTime);

    // The pitch shift field runs from -24 to 48 semitones, with 24 as its default.
    configureField (pitchShiftField, -24.0, 48.0, 1.0, 24.0, p.pitchShiftSemitones);
    pitchShiftField.onValueChange = [&p] (double v) { p.setPitchShiftSemitones ((int) v); };

    configureVolumeField();
    // The field value maps to a level of v / 100 × 2, so 50 gives 1.0 and 100 gives 2.0.
    // refreshControlsFromProcessor applies the inverse.
    volumeField.onValueChange = [&p] (double v) { p.setVolumeLevel ((float) (v / 100.0 * 2.0)); };

    muteToggle.setToggleState (p.isMuted, juce::dontSendNotification);
    // Mute is written straight to the processor member, without a setter.
    muteToggle.onClick = [this, &p] { p.isMuted = muteToggle.getToggleState(); };
}

void VelmarinoAudioProcessorEditor::wireExportControls()
{
    const std::pair<DraggableExportButton*, MidiExportMode> exportButtons[] = {
        { &mainMidiButton, MidiExportMode::mainNotes },
        { &bassMidiButton, MidiExportMode::bassUpTwoOctaves },
    };

    for (const auto& [button, exportMode] : exportButtons)
    {
        // The export mode is captured by value because the table is local.
        button->onClick = [this, mode = exportMode]
        {
            // A click that ends a drag export writes nothing more.
            const auto endsADrag = exportDragFlag;
            exportActions.onExportClick (mode);

            if (! endsADrag)
                announce (lastExportedFile.isNotEmpty()
                              ? juce::File (lastExportedFile).getFileName() + " is in the export folder"
                              : juce::String ("The MIDI file could not be written"));
        };
        // The button pointer is captured as the drag source for the export drag.
        button->onDragStart = [this, mode = exportMode, source = button]
        {
            exportActions.onExportDragStart (mode, source);
        };
        button->onMouseRelease = [this] { exportActions.onExportRelease(); };
    }

    openFolderButton.onClick = [this] { exportActions.openExportFolder(); };
}

void VelmarinoAudioProcessorEditor::wireEnvelopeFields()
{
    auto& p = audioProcessor;

    // Defaults match the sliders' double-click values, and sustain alone is limited to 0..1.
    configureField (attackField, 0.0, 2.0, 0.01, 0.01, p.attackTime);
    configureField (decayField, 0.0, 2.0, 0.01, 0.1, p.decayTime);
    configureField (sustainField, 0.0, 1.0, 0.01, 0.7, p.sustainLevel);
    configureField (releaseField, 0.0, 2.0, 0.01, 0.2, p.releaseTime);

    // A field stores its value and moves its slider (the slider clamps).
    const auto storeFromField = [&p] (DraggableNumberLabel& field, juce::Slider& slider, void (VelmarinoAudioProcessor::*store) (float))
    {
        field.onValueChange = [&p, &slider, store] (double v)
        {
            (p.*store) ((float) v);
            slider.setValue (v, juce::dontSendNotification);
        };
    };
    storeFromField (attackField, attackSlider, &VelmarinoAudioProcessor::setAttackTime);
    storeFromField (decayField, decaySlider, &VelmarinoAudioProcessor::setDecayTime);
    storeFromField (sustainField, sustainSlider, &VelmarinoAudioProcessor::setSustainLevel);
    storeFromField (releaseField, releaseSlider, &VelmarinoAudioProcessor::setReleaseTime);
}

//==============================================================================
void VelmarinoAudioProcessorEditor::refreshKeepButton()
{
    // An armed keep button is filled with keepArmedColour, and a disarmed one is transparent. The
    // text stays white in both states.
    keepButton.setColour (juce::TextButton::buttonColourId, keepArmed ? keepArmedColour : transparent);
    keepButton.setColour (juce::TextButton::textColourOffId, white);
    keepButton.repaint();
}

void VelmarinoAudioProcessorEditor::refreshSlotButtons()
{
    for (size_t i = 0; i < slotButtons.size(); ++i)
    {
        // A stored slot shows white with black text, an empty one transparent with white text. The
        // title gives screen readers text such as "Preset slot 3, stored".
        const auto filled = audioProcessor.presetHasData ((int) i);
        slotButtons[i].setColour (juce::TextButton::buttonColourId, filled ? white : transparent);
        slotButtons[i].setColour (juce::TextButton::textColourOffId, filled ? black : white);
        slotButtons[i].setTitle (presetSlotName ((int) i) + (filled ? ", stored" : ", empty"));
        slotButtons[i].repaint();
    }
}

void VelmarinoAudioProcessorEditor::slotButtonClicked (int slot)
{
    const auto slotName = presetSlotName (slot);

    // While keep is armed, a click stores into the slot, disarms keep and returns without loading
    // anything.
    if (keepArmed)
    {
        audioProcessor.storePreset (slot);
        keepArmed = false;
        refreshKeepButton();
        refreshSlotButtons();
        announce ("Pattern kept in " + slotName);
        return;
    }

    const auto loaded = audioProcessor.presetHasData (slot);

    // An empty slot loads nothing, but the controls are still refreshed from the processor.
    if (loaded)
        audioProcessor.loadPreset (slot);

    repaint();
    refreshControlsFromProcessor();

    if (loaded)
    {
        scrollGridToShowNotes();
        announcePatternChange (slotName + " loaded");
    }
    else
    {
        announce (slotName + " is empty");
    }
}

void VelmarinoAudioProcessorEditor::refreshControlsFromProcessor()
{
    const auto& p = audioProcessor;

    // The loop length is set silently and its callback is then called by hand. This recomputes
    // zoom and grid size through onLoopLengthChanged, which also passes the same step count to
    // setTotalSteps again.
    loopLengthField.setValue (p.totalSteps, juce::dontSendNotification);

    // The check covers a refresh that happens before wireViewAndRangeControls has assigned the
    // callback.
    if (loopLengthField.onValueChange)
        loopLengthField.onValueChange (loopLengthField.getValue());

    scaleBox.setSelectedId (itemIdFor (p.currentScale, VelmarinoAudioProcessor::numScales - 1),
                            juce::dontSendNotification);
    keyBox.setSelectedId (keyItemIdFor (p.rootNote), juce::dontSendNotification);
    minNoteField.setValue (p.minMidiNote, juce::dontSendNotification);
    maxNoteField.setValue (p.maxMidiNote, juce::dontSendNotification);
    waveformBox.setSelectedId (itemIdFor (p.waveformType, 3), juce::dontSendNotification);

    attackField.setValue (p.attackTime, juce::dontSendNotification);
    decayField.setValue (p.decayTime, juce::dontSendNotification);
    releaseField.setValue (p.releaseTime, juce::dontSendNotification);
    sustainField.setValue (p.sustainLevel, juce::dontSendNotification);
    attackSlider.setValue (p.attackTime, juce::dontSendNotification);
    decaySlider.setValue (p.decayTime, juce::dontSendNotification);
    releaseSlider.setValue (p.releaseTime, juce::dontSendNotification);
    sustainSlider.setValue (p.sustainLevel, juce::dontSendNotification);

    // This inverts the volume field's mapping: a level of 1.0 shows 50.
    volumeField.setValue ((double) p.volumeLevel * 0.5 * 100.0, juce::dontSendNotification);
    pitchShiftField.setValue (p.pitchShiftSemitones, juce::dontSendNotification);
    muteToggle.setToggleState (p.isMuted, juce::dontSendNotification);
}

//==============================================================================
void VelmarinoAudioProcessorEditor::onDoubleLoopClicked()
{
    // The field is updated silently, and the grid is refitted directly, so onLoopLengthChanged is
    // not run here.
    audioProcessor.doubleLoop();
    loopLengthField.setValue (audioProcessor.totalSteps, juce::dontSendNotification);
    fitGridToWidth();
    sizeGridToContent();
    sequencer.repaint();
    repaint();
}

void VelmarinoAudioProcessorEditor::onLoopLengthChanged (double value)
{
    const auto steps = (int) value;
    audioProcessor.setTotalSteps (steps);

    // The zoom fits steps + 1 columns of 20 units into the width minus 50, never below 0.25. A
    // width of 850 with 32 steps gives 800 / 660 ≈ 1.21, and a width of 300 with 128 steps gives
    // 250 / 2580 ≈ 0.097, raised to 0.25. A viewport 50 wide or less keeps the current zoom.
    if (gridViewport.getWidth() > 50)
        sequencer.setHorizontalZoom (juce::jmax (0.25f, (float) (gridViewport.getWidth() - 50)
                                                            / (20.0f * (float) (steps + 1))));

    // Unless the user has set a row height, the rows are fitted to the viewport height.
    // onRowHeightChanged sets manualRowHeight and clears availableHeight.
    if (! manualRowHeight)
        sequencer.availableHeight = gridViewport.getHeight();

    sizeGridToContent();
    sequencer.repaint();
    repaint();
}

void VelmarinoAudioProcessorEditor::onRowHeightChanged (double value)
{
    sequencer.availableHeight = 0;
    manualRowHeight = true;
    // A value of 14 gives a zoom of 0.7. The field then shows 20 × the zoom the sequencer actually
    // kept, never less than 7.
    sequencer.setVerticalZoom ((float) (value / 20.0));
    rowHeightField.setValue (juce::jmax (7.0f, 20.0f * sequencer.verticalZoom), juce::dontSendNotification);
    sizeGridToContent();
    sequencer.repaint();
}

void VelmarinoAudioProcessorEditor::onMaxNoteChanged (double value)
{
    const auto newMax = roundHalfAwayFromZero (value);
    const auto oldMax = audioProcessor.maxMidiNote;
    audioProcessor.setMaxMidiNote (newMax);
    // The minimum is re-read after setMaxMidiNote, in case that setter changed it.
    minNoteField.setValue (audioProcessor.minMidiNote, juce::dontSendNotification);

    // Lowering the maximum, or leaving it unchanged, never scrolls.
    if (newMax <= oldMax)
        return;

    // Raising the maximum scrolls its row into view when it lies near or
    // above the top edge of the visible area.
    const auto rowTop = (float) (SequencerComponent::topPitch - newMax) * sequencer.getRowHeight();
    const auto visibleHeight = (float) gridViewport.getViewHeight();
    const auto viewPosition = gridViewport.getViewPosition();

    // With a row height of 7 and topPitch - newMax = 50, rowTop is 350. With the view at y 400 and
    // 300 visible, the threshold is 460, so the view moves to 350 - 30 = 320, never above 0.
    if (rowTop < (float) viewPosition.y + 0.2f * visibleHeight)
        gridViewport.setViewPosition (viewPosition.x, juce::jmax (0, (int) (rowTop - 0.1f * visibleHeight)));
}

void VelmarinoAudioProcessorEditor::onMinNoteChanged (double value)
{
    audioProcessor.setMinMidiNote (roundHalfAwayFromZero (value));
    maxNoteField.setValue (audioProcessor.maxMidiNote, juce::dontSendNotification);
}

void VelmarinoAudioProcessorEditor::shiftOctave (int semitones)
{
    // Both shifted ends pass through settingRanges::pitch. The minimum is set before the maximum,
    // and the fields show the computed values without calling their callbacks.
    const auto lo = settingRanges::pitch (audioProcessor.minMidiNote + semitones);
    const auto hi = settingRanges::pitch (audioProcessor.maxMidiNote + semitones);
    audioProcessor.setMinMidiNote (lo);
    audioProcessor.setMaxMidiNote (hi);
    minNoteField.setValue (lo, juce::dontSendNotification);
    maxNoteField.setValue (hi, juce::dontSendNotification);
}

void VelmarinoAudioProcessorEditor::duplicateSelectedSteps()
{
    if (! hasSelection())
        return;

    // The ends may be in either order. A selection from 7 back to 4 gives lo 4, hi 7 and a count
    // of 4 as the third argument.
    const auto lo = juce::jmin (sequencer.selectionStart, sequencer.selectionEnd);
    const auto hi = juce::jmax (sequencer.selectionStart, sequencer.selectionEnd);
    audioProcessor.duplicateSelection (lo, hi, hi - lo + 1);
    sequencer.repaint();
}
