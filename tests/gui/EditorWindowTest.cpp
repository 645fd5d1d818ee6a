// The editor as built on a real processor: window sizes, children and their
// order, texts and names, initial values, and every control's place at both
// window sizes.

#include "EditorTestSupport.h"

#include "JuceCompat.h"

#include <cmath>

using namespace editor_test;

namespace
{
// One row of the texts table: a description used in failure messages, the component, the text
// textOf should return, and the component name, which is compared only for labels and group
// components.
struct TextCase
{
    const char* what;
    juce::Component* component;
    juce::String text;
    juce::String name;
};

// Tries Label, then Button, then GroupComponent, and returns that kind's own text. Any other
// component yields "<no text>", which no row of the table expects.
juce::String textOf (juce::Component* c)
{
    if (auto* label = dynamic_cast<juce::Label*> (c))
        return label->getText();
    if (auto* button = dynamic_cast<juce::Button*> (c))
        return button->getButtonText();
    if (auto* group = dynamic_cast<juce::GroupComponent*> (c))
        return group->getText();
    return "<no text>";
}

// Collects the item texts in order and also expects each item's ID to be its position plus one, so
// a selected ID maps straight to a position; in the length box, for example, "1/8" is the third
// item and has ID 3.
std::vector<juce::String> itemTexts (const juce::ComboBox& box)
{
    std::vector<juce::String> items;
    for (int i = 0; i < box.getNumItems(); ++i)
    {
        EXPECT_EQ (box.getItemId (i), i + 1) << box.getItemText (i);
        items.push_back (box.getItemText (i));
    }
    return items;
}
} // namespace

// An empty subclass, so these tests are grouped under their own suite name while using the
// fixture's processor, openEditor and TearDown.
class EditorWindow : public EditorFixture
{
};

// The editor opens at 700 x 500 and the size button switches the width between 700 and 839, while
// the height stays at 500. The button shows the size it will switch to: "L" while compact and "S"
// while large. The second click checks that the switch returns to the compact width.
TEST_F (EditorWindow, OpensCompactWithLargeSizeOffered)
{
    auto& e = openEditor();

    EXPECT_EQ (e.getWidth(), 700);
    EXPECT_EQ (e.getHeight(), 500);
    EXPECT_TRUE (e.compactSize);
    EXPECT_FALSE (e.applyingSize);
    EXPECT_TRUE (e.initialScrollDone);
    EXPECT_EQ (e.sizeButton.getButtonText(), "L");
    // The window is not resizable, so the size button is the only way these tests change its size.
    EXPECT_FALSE (e.isResizable());

    click (e.sizeButton);
    EXPECT_EQ (e.getWidth(), 839);
    EXPECT_EQ (e.getHeight(), 500);
    EXPECT_FALSE (e.compactSize);
    EXPECT_EQ (e.sizeButton.getButtonText(), "S");

    click (e.sizeButton);
    EXPECT_EQ (e.getWidth(), 700);
    EXPECT_EQ (e.sizeButton.getButtonText(), "L");
}

// Children must appear in the exact order they were added, which is also their stacking order.
// Every one must be visible and enabled, and none may carry a tooltip.
TEST_F (EditorWindow, ChildrenAreAddedInTheirStackingOrder)
{
    auto& e = openEditor();

    std::vector<juce::Component*> expected {
        &e.gridViewport, &e.zoomInButton, &e.zoomOutButton, &e.shiftLeftButton, &e.shiftRightButton,
        &e.randomNotesLabel, &e.noteLengthBox, &e.newButton, &e.addButton, &e.thinButton, &e.timingButton,
        &e.noteCountField, &e.randomizePitchesButton, &e.bassPitchButton, &e.bassTimingButton,
        &e.clearBassButton, &e.duplicateButton, &e.bassNoteButton, &e.var1Button, &e.var2Button,
        &e.var3Button, &e.var4Button, &e.doubleLoopButton, &e.clearMainButton, &e.undoButton,
        &e.redoButton, &e.keepButton
    };
    // The eight slot buttons come after Keep and before the loop-length field, in array order.
    for (auto& slot : e.slotButtons)
        expected.push_back (&slot);
    // Each pointer is cast to juce::Component* so that the braced list has a single element type;
    // without the casts the list's type could not be deduced from the mixed pointer types.
    for (juce::Component* c : { (juce::Component*) &e.loopLengthField, (juce::Component*) &e.loopLengthLabel,
                                (juce::Component*) &e.viewSizeLabel, (juce::Component*) &e.scaleKeyLabel,
                                (juce::Component*) &e.synthGroup, (juce::Component*) &e.rowHeightField,
                                (juce::Component*) &e.scaleBox, (juce::Component*) &e.keyBox,
                                (juce::Component*) &e.maxLabel, (juce::Component*) &e.maxNoteField,
                                (juce::Component*) &e.octaveUpButton, (juce::Component*) &e.octaveDownButton,
                                (juce::Component*) &e.minLabel, (juce::Component*) &e.minNoteField,
                                (juce::Component*) &e.waveformBox,
                                (juce::Component*) &e.attackLabel, (juce::Component*) &e.attackField,
                                (juce::Component*) &e.attackSlider, (juce::Component*) &e.decayLabel,
                                (juce::Component*) &e.decayField, (juce::Component*) &e.decaySlider,
                                (juce::Component*) &e.sustainLabel, (juce::Component*) &e.sustainField,
                                (juce::Component*) &e.sustainSlider, (juce::Component*) &e.releaseLabel,
                                (juce::Component*) &e.releaseField, (juce::Component*) &e.releaseSlider,
                                (juce::Component*) &e.pitchShiftLabel, (juce::Component*) &e.pitchShiftField,
                                (juce::Component*) &e.volumeLabel, (juce::Component*) &e.volumeField,
                                (juce::Component*) &e.muteLabel, (juce::Component*) &e.muteToggle,
                                (juce::Component*) &e.mainMidiButton, (juce::Component*) &e.bassMidiButton,
                                (juce::Component*) &e.openFolderButton, (juce::Component*) &e.sizeButton,
                                (juce::Component*) &e.versionLabel })
        expected.push_back (c);

    // Asserted, so a count mismatch stops the test before the indexed loop compares children
    // against the wrong expected entries.
    ASSERT_EQ (e.getNumChildComponents(), (int) expected.size());
    for (int i = 0; i < (int) expected.size(); ++i)
    {
        EXPECT_EQ (e.getChildComponent (i), expected[(size_t) i]) << "child " << i;
        EXPECT_TRUE (expected[(size_t) i]->isVisible()) << "child " << i;
        EXPECT_TRUE (expected[(size_t) i]->isEnabled()) << "child " << i;
        // Only children that derive from SettableTooltipClient have their tooltip checked; the
        // others are skipped.
        if (auto* tooltipClient = dynamic_cast<juce::SettableTooltipClient*> (expected[(size_t) i]))
            EXPECT_TRUE (tooltipClient->getTooltip().isEmpty()) << "child " << i;
    }

    // The grid lives in the viewport, not in the editor or the group.
    EXPECT_EQ (e.gridViewport.getViewedComponent(), &e.sequencer);
    // The synth controls are children of the editor that are placed over the group's area (see the
    // layout table), not children of the group itself.
    EXPECT_EQ (e.synthGroup.getNumChildComponents(), 0);
}

TEST_F (EditorWindow, ControlsCarryTheirTextsAndNames)
{
    auto& e = openEditor();

    // An empty name column expects an empty name, but it only matters for labels and the group.
    // Label names drop the caption's trailing colon, so "Loop Length:" is named "Loop Length".
    const TextCase cases[] = {
        { "zoom in", &e.zoomInButton, "+", {} },
        { "zoom out", &e.zoomOutButton, "-", {} },
        { "shift left", &e.shiftLeftButton, "<", {} },
        { "shift right", &e.shiftRightButton, ">", {} },
        { "random notes", &e.randomNotesLabel, "Random Notes", "Random Notes" },
        { "new", &e.newButton, "New", {} },
        { "add", &e.addButton, "Add", {} },
        { "thin", &e.thinButton, "thin", {} },
        { "timing", &e.timingButton, "timing", {} },
        { "randomize", &e.randomizePitchesButton, "Randomize Pitches", {} },
        { "bass pitch", &e.bassPitchButton, "R-pitch", {} },
        { "bass timing", &e.bassTimingButton, "Timing", {} },
        { "clear bass", &e.clearBassButton, "Clear", {} },
        { "duplicate", &e.duplicateButton, "Duplicate", {} },
        { "bass note", &e.bassNoteButton, "bass note", {} },
        { "var1", &e.var1Button, "var1", {} },
        { "var2", &e.var2Button, "var2", {} },
        { "var3", &e.var3Button, "var3", {} },
        { "var4", &e.var4Button, "var4", {} },
        { "double", &e.doubleLoopButton, juce::String (juce::CharPointer_UTF8 ("\xc3\x97" "2")), {} },
        { "clear main", &e.clearMainButton, "Clear", {} },
        { "undo", &e.undoButton, "Undo", {} },
        { "redo", &e.redoButton, "Redo", {} },
        { "keep", &e.keepButton, "Keep", {} },
        { "loop length", &e.loopLengthLabel, "Loop Length:", "Loop Length" },
        { "view size", &e.viewSizeLabel, "view size / height", "view size / height" },
        { "scale/key", &e.scaleKeyLabel, "scale/key", "scale/key" },
        { "group", &e.synthGroup, "inner synthe", "inner synthe" },
        { "max", &e.maxLabel, "Max:", "Max" },
        { "octave up", &e.octaveUpButton, "^", {} },
        { "octave down", &e.octaveDownButton, "v", {} },
        { "min", &e.minLabel, "Min:", "Min" },
        { "attack", &e.attackLabel, "A:", "A" },
        { "decay", &e.decayLabel, "D:", "D" },
        { "sustain", &e.sustainLabel, "S:", "S" },
        { "release", &e.releaseLabel, "R:", "R" },
        { "pitch shift", &e.pitchShiftLabel, "Pitch Shift:", "Pitch Shift" },
        { "volume", &e.volumeLabel, "Volume:", "Volume" },
        { "mute", &e.muteLabel, "MUTE:", "MUTE" },
        { "mute toggle", &e.muteToggle, {}, {} },
        { "main midi", &e.mainMidiButton, "main midi", "main midi" },
        { "bass midi", &e.bassMidiButton, "bass midi +2oct", "bass midi +2oct" },
        { "open folder", &e.openFolderButton, "Open Folder", {} },
        { "version", &e.versionLabel, "1.2", "1.2" },
        { "size", &e.sizeButton, "L", {} },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (textOf (c.component), c.text) << c.what;
        // Names are compared only for labels and group components, so the name column of button
        // rows (main midi, bass midi) is never checked.
        if (dynamic_cast<juce::Label*> (c.component) != nullptr || dynamic_cast<juce::GroupComponent*> (c.component) != nullptr)
            EXPECT_EQ (c.component->getName(), c.name) << c.what;
    }

    // Slot buttons are numbered 1 to 8 in array order.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (e.slotButtons[(size_t) i].getButtonText(), juce::String (i + 1));

    // "Random" is the first item (ID 1), which is the default selection expected for a default
    // processor.
    EXPECT_EQ (itemTexts (e.noteLengthBox), (std::vector<juce::String> { "Random", "1/16", "1/8", "1/4", "1/2", "1",
                                                                           "1/16mono", "1/8mono", "1/4mono",
                                                                           "1/2mono", "1mono" }));
    // The processor's scale index n is shown as item ID n + 1; the cases below show 5 as "Harmonic
    // Major" and 17 as "Augmented".
    EXPECT_EQ (itemTexts (e.scaleBox),
               (std::vector<juce::String> { "Chromatic", "Major", "Natural Minor", "Pentatonic Major",
                                            "Pentatonic Minor", "Harmonic Major", "Melodic Major",
                                            "Harmonic Minor", "Melodic Minor", "Dorian", "Phrygian", "Lydian",
                                            "Mixolydian", "Locrian", "Blues", "Whole Tone", "Diminished",
                                            "Augmented" }));
    // The root note is shown by its pitch class: 69 mod 12 = 9 gives the tenth item, "A", and 61
    // gives "C#".
    EXPECT_EQ (itemTexts (e.keyBox), (std::vector<juce::String> { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#",
                                                                    "A", "A#", "B" }));
    // Waveform index 2 shows "Square" and 3 shows "Sawtooth"; the out-of-range indexes 7 and -3 in
    // the cases below show "Sine".
    EXPECT_EQ (itemTexts (e.waveformBox), (std::vector<juce::String> { "Sine", "Triangle", "Square", "Sawtooth" }));

    // Label look: white, centred-left; the small fonts where the window uses them.
    const std::pair<juce::Label*, float> labelFonts[] = {
        { &e.randomNotesLabel, 12.0f }, { &e.loopLengthLabel, 12.0f }, { &e.viewSizeLabel, 12.0f },
        { &e.scaleKeyLabel, 12.0f }, { &e.attackLabel, 12.0f }, { &e.decayLabel, 12.0f },
        { &e.sustainLabel, 12.0f }, { &e.releaseLabel, 12.0f }, { &e.pitchShiftLabel, 12.0f },
        { &e.volumeLabel, 12.0f }, { &e.muteLabel, 10.0f }, { &e.versionLabel, 10.0f },
        { &e.maxLabel, juce::Label().getFont().getHeight() }, { &e.minLabel, juce::Label().getFont().getHeight() },
    };

    // The expected heights for Max and Min are read from a freshly built juce::Label, so they
    // follow the framework's default font rather than a fixed number.
    for (const auto& [label, height] : labelFonts)
    {
        EXPECT_EQ (label->getJustificationType(), juce::Justification (juce::Justification::centredLeft)) << label->getText();
        EXPECT_EQ (label->findColour (juce::Label::textColourId), juce::Colour (0xFFFFFFFF)) << label->getText();
        EXPECT_FLOAT_EQ (label->getFont().getHeight(), height) << label->getText();
    }

    // The length box's text colour is set separately from the labels and is white as well.
    EXPECT_EQ (e.noteLengthBox.findColour (juce::ComboBox::textColourId), juce::Colour (0xFFFFFFFF));
}

// One look-and-feel object, reached through a static getter, is shared by the length box and the
// synth group of every editor. The scale box, the waveform box and the editor itself use their
// own.
TEST_F (EditorWindow, OneSharedComboLookOnTheLengthBoxAndTheGroupOnly)
{
    auto& first = openEditor();
    auto* shared = &VelmarinoAudioProcessorEditor::getComboLookAndFeel();

    EXPECT_EQ (&first.noteLengthBox.getLookAndFeel(), shared);
    EXPECT_EQ (&first.synthGroup.getLookAndFeel(), shared);
    EXPECT_NE (&first.scaleBox.getLookAndFeel(), shared);
    EXPECT_NE (&first.waveformBox.getLookAndFeel(), shared);
    EXPECT_NE (&first.getLookAndFeel(), shared);
    // The shared look gives the length box a combo font of height 10.
    EXPECT_FLOAT_EQ (first.noteLengthBox.getLookAndFeel().getComboBoxFont (first.noteLengthBox).getHeight(), 10.0f);

    // The second editor is made with createEditor rather than createEditorIfNeeded and is owned
    // only by the unique_ptr. It is declared after otherProcessor, so it is destroyed first.
    VelmarinoAudioProcessor otherProcessor;
    std::unique_ptr<juce::AudioProcessorEditor> second (otherProcessor.createEditor());
    auto& secondEditor = dynamic_cast<VelmarinoAudioProcessorEditor&> (*second);
    // The same address in an editor on another processor shows that the look is shared across
    // instances, not made per editor.
    EXPECT_EQ (&secondEditor.noteLengthBox.getLookAndFeel(), shared);
    EXPECT_EQ (&secondEditor.synthGroup.getLookAndFeel(), shared);
}

// A default processor fills every field, slider and box; opening also sets the volume to 0.4.
TEST_F (EditorWindow, DefaultProcessorFillsTheControls)
{
    auto& e = openEditor();

    EXPECT_EQ (e.noteLengthBox.getSelectedId(), 1);
    // The note-count field ranges from 1 to 100 with a default of 12, which is also its starting
    // value.
    EXPECT_EQ (e.noteCountField.getValue(), 12.0);
    EXPECT_EQ (e.noteCountField.minValue, 1.0);
    EXPECT_EQ (e.noteCountField.maxValue, 100.0);
    EXPECT_EQ (e.noteCountField.defaultValue, 12.0);
    EXPECT_EQ (e.noteCountField.fontHeight, 12.0f);

    // Reference members make this an aggregate that is filled by brace initialisation and never
    // copied or reassigned.
    struct FieldCase
    {
        const char* what;
        DraggableNumberLabel& field;
        double minimum, maximum, interval, defaultValue, value;
        juce::String text;
        bool noteNames;
    };

    // Fields with step 1 show whole numbers, fields with step 0.01 show two decimals ("0.10"), and
    // note fields show names with middle C in octave 3: 54 gives "F#2" and 36 gives "C1". The
    // volume field's 20 is the level 0.4 times 50.
    const FieldCase fields[] = {
        { "loop length", e.loopLengthField, 16, 128, 1, 32, 32, "32", false },
        { "row height", e.rowHeightField, 7, 100, 1, 7, 7, "7", false },
        { "max", e.maxNoteField, 0, 127, 1, 54, 54, "F#2", true },
        { "min", e.minNoteField, 29, 127, 1, 36, 36, "C1", true },
        { "attack", e.attackField, 0, 2, 0.01, 0.01, 0.01, "0.01", false },
        { "decay", e.decayField, 0, 2, 0.01, 0.1, 0.1, "0.10", false },
        { "sustain", e.sustainField, 0, 1, 0.01, 0.7, 0.7, "0.70", false },
        { "release", e.releaseField, 0, 2, 0.01, 0.2, 0.2, "0.20", false },
        { "pitch shift", e.pitchShiftField, -24, 48, 1, 24, 24, "24", false },
        { "volume", e.volumeField, 0, 100, 1, 20, 20, "20", false },
    };

    // For each field this checks the range, step, default, value and text, and also that the
    // caption is empty and a change handler is installed.
    for (const auto& f : fields)
    {
        EXPECT_DOUBLE_EQ (f.field.minValue, f.minimum) << f.what;
        EXPECT_DOUBLE_EQ (f.field.maxValue, f.maximum) << f.what;
        EXPECT_DOUBLE_EQ (f.field.interval, f.interval) << f.what;
        EXPECT_DOUBLE_EQ (f.field.defaultValue, f.defaultValue) << f.what;
        EXPECT_NEAR (f.field.getValue(), f.value, 1e-6) << f.what;
        EXPECT_EQ (f.field.getText(), f.text) << f.what;
        EXPECT_EQ (f.field.showsNoteName, f.noteNames) << f.what;
        EXPECT_TRUE (f.field.caption.isEmpty()) << f.what;
        // A std::function converts to true only when it holds a target, so this proves the editor
        // wired every field to a handler.
        EXPECT_TRUE (static_cast<bool> (f.field.onValueChange)) << f.what;
    }

    EXPECT_EQ (e.attackField.fontHeight, 12.0f);
    EXPECT_EQ (e.volumeField.fontHeight, 12.0f);

    // Each slider's maximum and starting value match its text field, and a double click returns it
    // to the default.
    struct SliderCase
    {
        juce::Slider& slider;
        double maximum, value, doubleClickValue;
    };

    for (const auto& s : { SliderCase { e.attackSlider, 2.0, 0.01, 0.01 }, SliderCase { e.decaySlider, 2.0, 0.1, 0.1 },
                           SliderCase { e.sustainSlider, 1.0, 0.7, 0.7 }, SliderCase { e.releaseSlider, 2.0, 0.2, 0.2 } })
    {
        // All four sliders start at 0, step by 0.01, and show no text box.
        EXPECT_EQ (s.slider.getMinimum(), 0.0);
        EXPECT_EQ (s.slider.getMaximum(), s.maximum);
        EXPECT_DOUBLE_EQ (s.slider.getInterval(), 0.01);
        EXPECT_EQ (s.slider.getSliderStyle(), juce::Slider::LinearHorizontal);
        EXPECT_EQ (s.slider.getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_NEAR (s.slider.getValue(), s.value, 1e-9);
        EXPECT_TRUE (s.slider.isDoubleClickReturnEnabled());
        EXPECT_DOUBLE_EQ (s.slider.getDoubleClickReturnValue(), s.doubleClickValue);
    }

    EXPECT_EQ (e.scaleBox.getText(), "Major");
    EXPECT_EQ (e.keyBox.getText(), "C");
    EXPECT_EQ (e.waveformBox.getText(), "Sine");
    // The mute toggle is off, no export has been made yet, and Keep, drag and manual row-height
    // states all start cleared.
    EXPECT_FALSE (e.muteToggle.getToggleState());
    EXPECT_TRUE (e.lastExportedFile.isEmpty());
    EXPECT_FALSE (e.exportDragFlag);
    EXPECT_FALSE (e.keepArmed);
    EXPECT_FALSE (e.manualRowHeight);
    EXPECT_FLOAT_EQ (processor->volumeLevel, 0.4f);

    // The grid: zoom fitted neither horizontally (that waits for a later
    // layout) nor vertically beyond the constructor's values.
    EXPECT_FLOAT_EQ (e.sequencer.horizontalZoom, 0.8f);
    // 392 is the viewport's height, the same value the layout tests expect for the viewport
    // bounds.
    EXPECT_FLOAT_EQ (e.sequencer.verticalZoom, 0.35f);
    EXPECT_EQ (e.sequencer.availableHeight, 392);
}

// Processor settings written before opening, the texts the editor should show for them, and the
// volume expected once opening has applied the volume rule.
struct NonDefaultCase
{
    const char* what;
    int scale, root, waveform, minNote, maxNote, steps, shift;
    float attack, decay, sustain, release, volume;
    bool muted;
    const char* scaleText;
    const char* keyText;
    const char* waveformText;
    float volumeAfterOpening;
    const char* volumeText;
};

// GoogleTest finds this overload through argument-dependent lookup and prints only the description
// when a parameter appears in a failure.
inline void PrintTo (const NonDefaultCase& c, std::ostream* os) { *os << c.what; }

// The parameterised fixture; each case gets a fresh processor from EditorFixture.
class EditorInitialValues : public EditorFixture, public ::testing::WithParamInterface<NonDefaultCase>
{
};

// The fields are set directly on the processor before openEditor, so the editor's constructor
// reads them.
TEST_P (EditorInitialValues, ReadFromTheProcessor)
{
    const auto& c = GetParam();
    auto& p = *processor;
    p.currentScale = c.scale;
    p.rootNote = c.root;
    p.waveformType = c.waveform;
    p.minMidiNote = c.minNote;
    p.maxMidiNote = c.maxNote;
    p.totalSteps = c.steps;
    p.pitchShiftSemitones = c.shift;
    p.attackTime = c.attack;
    p.decayTime = c.decay;
    p.sustainLevel = c.sustain;
    p.releaseTime = c.release;
    p.volumeLevel = c.volume;
    p.isMuted = c.muted;
    // The pattern is copied here so the test can later show that opening left the notes untouched.
    const auto notesBefore = p.notes;

    auto& e = openEditor();

    EXPECT_EQ (e.scaleBox.getText(), c.scaleText);
    EXPECT_EQ (e.keyBox.getText(), c.keyText);
    EXPECT_EQ (e.waveformBox.getText(), c.waveformText);
    // getMidiNoteName is called with sharps, with the octave, and with middle C as octave 3; for
    // example 40 gives "E1".
    EXPECT_EQ (e.minNoteField.getText(), juce::MidiMessage::getMidiNoteName (c.minNote, true, true, 3));
    EXPECT_EQ (e.maxNoteField.getText(), juce::MidiMessage::getMidiNoteName (c.maxNote, true, true, 3));
    EXPECT_EQ (e.loopLengthField.getValue(), c.steps);
    EXPECT_EQ (e.pitchShiftField.getValue(), c.shift);
    EXPECT_NEAR (e.attackField.getValue(), c.attack, 1e-6);
    EXPECT_NEAR (e.attackSlider.getValue(), c.attack, 1e-6);
    EXPECT_NEAR (e.decayField.getValue(), c.decay, 1e-6);
    EXPECT_NEAR (e.sustainField.getValue(), c.sustain, 1e-6);
    EXPECT_NEAR (e.releaseSlider.getValue(), c.release, 1e-6);
    EXPECT_EQ (e.muteToggle.getToggleState(), c.muted);
    // The text is the level after opening times 50: 0.3 gives "15", 2.0 gives "100", and levels
    // raised to 0.4 give "20".
    EXPECT_EQ (e.volumeField.getText(), c.volumeText);
    // Levels below 0.3 are raised to 0.4 (0.2 and 0.0 both end at 0.4), while 0.3 and 2.0 are
    // kept.
    EXPECT_FLOAT_EQ (p.volumeLevel, c.volumeAfterOpening);

    // Opening sends nothing back: the settings and the pattern stay.
    EXPECT_EQ (p.currentScale, c.scale);
    // Out-of-range scale and waveform values, such as 25 and -1, stay in the processor as they
    // were even though the boxes fall back to "Chromatic" and "Sine".
    EXPECT_EQ (p.rootNote, c.root);
    EXPECT_EQ (p.waveformType, c.waveform);
    EXPECT_EQ (p.totalSteps, c.steps);
    EXPECT_EQ (p.minMidiNote, c.minNote);
    EXPECT_EQ (p.maxMidiNote, c.maxNote);
    EXPECT_EQ (p.notes, notesBefore);
    // Opening must push no undo entry.
    EXPECT_TRUE (p.undoStack.empty());
}

// Each case is named by caseName as its index followed by the letters and digits of its
// description, for example "0_chromaticquiet".
INSTANTIATE_TEST_SUITE_P (
    NonDefaultProcessors, EditorInitialValues,
    ::testing::Values (
        NonDefaultCase { "chromatic, quiet", 0, 69, 2, 40, 70, 64, -5, 0.05f, 1.5f, 0.25f, 2.0f, 0.2f, true,
                         "Chromatic", "A", "Square", 0.4f, "20" },
        NonDefaultCase { "scale and waveform out of range, volume at the threshold", 25, 71, 7, 29, 127, 16, 48,
                         0.0f, 0.0f, 1.0f, 0.0f, 0.3f, false, "Chromatic", "B", "Sine", 0.3f, "15" },
        NonDefaultCase { "negative scale and waveform, loud", -1, 61, -3, 60, 60, 128, -24, 2.0f, 0.5f, 0.0f, 1.0f,
                         2.0f, false, "Chromatic", "C#", "Sine", 2.0f, "100" },
        NonDefaultCase { "last scale, sawtooth", 17, 60, 3, 36, 54, 32, 0, 0.01f, 0.1f, 0.7f, 0.2f, 0.4f, false,
                         "Augmented", "C", "Sawtooth", 0.4f, "20" },
        NonDefaultCase { "silent volume", 5, 66, 1, 36, 54, 48, 12, 0.3f, 0.3f, 0.3f, 0.3f, 0.0f, false,
                         "Harmonic Major", "F#", "Triangle", 0.4f, "20" }),
    [] (const auto& info) { return caseName (info.index, info.param.what); });

//==============================================================================
namespace
{
// One expected rectangle. Right-column rows are given relative to the column, so the same table
// serves both window sizes.
struct Bounds
{
    const char* what;
    juce::Component* component;
    bool inRightColumn;   // x is relative to the column's left edge
    int x, y, w, h;
};

// Builds the expected bounds for every control. `half` is the width of a bass half-button: "bass
// note" spans two halves plus the 5-pixel gap (2 x 44 + 5 = 93 when compact), and the right half
// starts at 467 + half (511 when compact).
std::vector<Bounds> layoutTable (VelmarinoAudioProcessorEditor& e, int half)
{
    std::vector<Bounds> t {
        { "view size", &e.viewSizeLabel, true, 0, 10, 114, 11 },
        { "+", &e.zoomInButton, true, 0, 22, 34, 24 },
        { "-", &e.zoomOutButton, true, 39, 22, 34, 24 },
        { "row height", &e.rowHeightField, true, 78, 26, 42, 16 },
        { "<", &e.shiftLeftButton, true, 0, 50, 54, 16 },
        { ">", &e.shiftRightButton, true, 59, 50, 55, 16 },
        { "loop label", &e.loopLengthLabel, true, 0, 74, 93, 16 },
        { "size", &e.sizeButton, true, 98, 74, 16, 16 },
        { "loop field", &e.loopLengthField, true, 0, 94, 54, 16 },
        { "x2", &e.doubleLoopButton, true, 59, 94, 55, 16 },
        { "scale/key", &e.scaleKeyLabel, true, 0, 114, 114, 11 },
        { "scale", &e.scaleBox, true, 0, 126, 114, 19 },
        { "key", &e.keyBox, true, 0, 149, 114, 19 },
        { "max label", &e.maxLabel, true, 0, 176, 50, 16 },
        { "max field", &e.maxNoteField, true, 51, 176, 40, 16 },
        { "^", &e.octaveUpButton, true, 94, 176, 20, 16 },
        { "min label", &e.minLabel, true, 0, 196, 50, 16 },
        { "min field", &e.minNoteField, true, 51, 196, 40, 16 },
        { "v", &e.octaveDownButton, true, 94, 196, 20, 16 },
        { "random notes", &e.randomNotesLabel, true, 0, 220, 114, 14 },
        { "length box", &e.noteLengthBox, true, 0, 238, 87, 20 },
        { "count", &e.noteCountField, true, 92, 238, 21, 20 },
        { "New", &e.newButton, true, 0, 262, 54, 24 },
        { "Add", &e.addButton, true, 59, 262, 55, 24 },
        { "thin", &e.thinButton, true, 0, 290, 54, 24 },
        { "timing", &e.timingButton, true, 59, 290, 55, 24 },
        { "Randomize", &e.randomizePitchesButton, true, 0, 318, 114, 24 },
        { "Duplicate", &e.duplicateButton, true, 0, 346, 114, 24 },
        { "Clear main", &e.clearMainButton, true, 71, 378, 43, 16 },
        { "Undo", &e.undoButton, true, 0, 402, 54, 24 },
        { "Redo", &e.redoButton, true, 59, 402, 55, 24 },
        { "Keep", &e.keepButton, true, 0, 430, 114, 21 },

        { "main midi", &e.mainMidiButton, false, 10, 402, 100, 16 },
        { "bass midi", &e.bassMidiButton, false, 10, 422, 100, 16 },
        { "Open Folder", &e.openFolderButton, false, 10, 442, 100, 16 },
        { "group", &e.synthGroup, false, 114, 402, 344, 102 },
        { "waveform", &e.waveformBox, false, 121, 424, 88, 19 },
        { "mute label", &e.muteLabel, false, 213, 425, 50, 16 },
        { "mute", &e.muteToggle, false, 261, 424, 24, 19 },
        { "volume label", &e.volumeLabel, false, 121, 447, 70, 16 },
        { "volume", &e.volumeField, false, 206, 447, 50, 16 },
        { "shift label", &e.pitchShiftLabel, false, 121, 467, 90, 16 },
        { "shift", &e.pitchShiftField, false, 206, 467, 50, 16 },

        { "bass note", &e.bassNoteButton, false, 462, 402, 2 * half + 5, 16 },
        { "var1", &e.var1Button, false, 462, 422, half, 16 },
        { "var2", &e.var2Button, false, 467 + half, 422, half, 16 },
        { "var3", &e.var3Button, false, 462, 442, half, 16 },
        { "var4", &e.var4Button, false, 467 + half, 442, half, 16 },
        { "R-pitch", &e.bassPitchButton, false, 462, 462, half, 16 },
        { "Timing", &e.bassTimingButton, false, 467 + half, 462, half, 16 },
        { "Clear bass", &e.clearBassButton, false, 467 + half, 482, half, 16 },
    };

    // These three arrays line up by index, so k picks the label, field and slider of one envelope
    // row.
    juce::Label* envelopeLabels[] = { &e.attackLabel, &e.decayLabel, &e.sustainLabel, &e.releaseLabel };
    DraggableNumberLabel* envelopeFields[] = { &e.attackField, &e.decayField, &e.sustainField, &e.releaseField };
    juce::Slider* envelopeSliders[] = { &e.attackSlider, &e.decaySlider, &e.sustainSlider, &e.releaseSlider };

    for (int k = 0; k < 4; ++k)
    {
        // The rows are 20 pixels apart: 415, 435, 455 and 475.
        const auto y = 415 + 20 * k;
        t.push_back ({ "envelope label", envelopeLabels[k], false, 297, y, 20, 16 });
        t.push_back ({ "envelope field", envelopeFields[k], false, 322, y, 50, 16 });
        t.push_back ({ "envelope slider", envelopeSliders[k], false, 377, y, 80, 16 });
    }

    // Four slots per row on a 29-pixel pitch, in two rows at y 455 and 474; for example index 5
    // sits at column x + 29, y 474.
    for (int i = 0; i < 8; ++i)
        t.push_back ({ "slot", &e.slotButtons[(size_t) i], true, 29 * (i % 4), 455 + 19 * (i / 4), 26, 16 });

    return t;
}

// The viewport always sits at (5, 5) with height 392. At both sizes columnX is viewportWidth + 15
// (576 = 561 + 15 and 715 = 700 + 15), and columnX is added only to right-column rows.
void expectLayout (VelmarinoAudioProcessorEditor& e, int columnX, int viewportWidth, int half)
{
    EXPECT_EQ (e.gridViewport.getBounds(), juce::Rectangle<int> (5, 5, viewportWidth, 392));

    for (const auto& b : layoutTable (e, half))
    {
        const juce::Rectangle<int> expected (b.inRightColumn ? columnX + b.x : b.x, b.y, b.w, b.h);
        EXPECT_EQ (b.component->getBounds(), expected) << b.what << " at width " << e.getWidth();
    }

    // Justification is checked again after layout, showing that laying out does not reset it.
    for (auto* label : { &e.attackLabel, &e.decayLabel, &e.sustainLabel, &e.releaseLabel, &e.volumeLabel,
                         &e.pitchShiftLabel, &e.muteLabel, &e.maxLabel, &e.minLabel })
        EXPECT_EQ (label->getJustificationType(), juce::Justification (juce::Justification::centredLeft));
}
} // namespace

// The large size widens the viewport by 139 pixels, the same as the window's width change, and
// widens each bass half-button from 44 to 53. Switching back restores the compact layout exactly.
TEST_F (EditorWindow, LayoutAtBothWindowSizes)
{
    auto& e = openEditor();
    expectLayout (e, 576, 561, 44);

    click (e.sizeButton);
    ASSERT_EQ (e.getWidth(), 839);
    expectLayout (e, 715, 700, 53);

    click (e.sizeButton);
    expectLayout (e, 576, 561, 44);
}

TEST_F (EditorWindow, LogoAndVersionLabelArePlacedByPainting)
{
    auto& e = openEditor();

    // The logo is loaded as a 138 x 60 image with alpha; half size makes it 69 x 30.
    ASSERT_TRUE (e.logoImage.isValid());
    EXPECT_EQ (e.logoImage.getWidth(), 138);
    EXPECT_EQ (e.logoImage.getHeight(), 60);
    EXPECT_TRUE (e.logoImage.hasAlphaChannel());
    // The version label has empty bounds until the editor is painted.
    EXPECT_TRUE (e.versionLabel.getBounds().isEmpty());

    // Taking a snapshot paints the editor, and painting is what gives the version label its
    // bounds.
    const auto snapshot = e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (e.versionLabel.getBounds(), juce::Rectangle<int> (87, 469, 50, 15));

    // The background outside every control is the look-and-feel's window colour.
    const auto background = e.getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    // (2, 2) lies in the 5-pixel margin outside the viewport, so it shows the bare background.
    EXPECT_EQ (snapshot.getPixelAt (2, 2), background);

    // The logo, drawn at half size and centred in (7, 461, 100, 30), covers
    // (22, 461, 69, 30): something other than the background shows there, and
    // nothing of it spills left of the box.
    int differing = 0;
    // The scan covers x from 22 to 86 and stops where the version label begins at 87. More than 69
    // x 30 / 4 = 517 pixels (integer division) must differ from the background.
    for (int y = 461; y < 491; ++y)
        for (int x = 22; x < 87; ++x)
            if (snapshot.getPixelAt (x, y) != background)
                ++differing;
    EXPECT_GT (differing, 69 * 30 / 4);

    // Centring 69 pixels in a 100-pixel box leaves about 15 pixels on the left, so columns 7
    // through 20 must still show pure background.
    for (int y = 461; y < 491; ++y)
        for (int x = 7; x < 21; ++x)
            EXPECT_EQ (snapshot.getPixelAt (x, y), background) << x << "," << y;
}

// Changing the window size re-lays out the grid but keeps any zoom the user set, and the grid is
// resized to exactly its required size.
TEST_F (EditorWindow, WindowSizeKeepsTheGridZooms)
{
    auto& e = openEditor();
    e.sequencer.setHorizontalZoom (1.7f);
    e.sequencer.setVerticalZoom (2.2f);

    click (e.sizeButton);
    EXPECT_FLOAT_EQ (e.sequencer.horizontalZoom, 1.7f);
    EXPECT_FLOAT_EQ (e.sequencer.verticalZoom, 2.2f);
    EXPECT_EQ (e.sequencer.getWidth(), e.sequencer.getRequiredWidth());
    EXPECT_EQ (e.sequencer.getHeight(), e.sequencer.getRequiredHeight());
}

TEST_F (EditorWindow, FirstLayoutScrollsToTheLowRowsAndLaterLayoutsFitTheWidth)
{
    auto& e = openEditor();

    // 960 x 0.8 - 392 / 2 = 572, clamped to the bottom of the 511-pixel grid.
    EXPECT_EQ (e.sequencer.getHeight(), 511);
    // The view is scrolled as far down as it can go: the grid height minus the view height.
    EXPECT_EQ (e.gridViewport.getViewPositionY(), 511 - e.gridViewport.getViewHeight());
    EXPECT_EQ (e.gridViewport.getViewPositionX(), 0);
    EXPECT_FLOAT_EQ (e.sequencer.horizontalZoom, 0.8f);

    // A layout outside applyWindowSize fits 32 steps into the 561-pixel viewport.
    e.gridViewport.setViewPosition (0, 0);
    // This layout is called directly with the view reset to the top, so it runs outside the size
    // switch and after the first scroll has been done.
    e.resized();
    // The 561-pixel viewport minus the grid's 50-pixel left part leaves 511. The zoom becomes 511
    // / 660, so the width is 50 + ceil(640 x 511 / 660) = 50 + 496 = 546.
    EXPECT_FLOAT_EQ (e.sequencer.horizontalZoom, 511.0f / 660.0f);
    EXPECT_EQ (e.sequencer.getWidth(), 50 + (int) std::ceil (20.0 * (511.0f / 660.0f) * 32));
    EXPECT_EQ (e.gridViewport.getViewPositionY(), 0) << "only the first layout scrolls";
}
