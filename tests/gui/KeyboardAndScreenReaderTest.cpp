// The window without a mouse: what the framework's accessibility tree says of
// each control, the Tab order, the number fields' keys and values, the grid's
// keyboard model with the announcements it makes, the export buttons from the
// keyboard, and the focus ring that only the keyboard shows. Keys go through
// the window's peer as a host's key events do.

#include "EditorTestSupport.h"
#include "support/MouseEvents.h"

#include <map>

using namespace editor_test;

namespace
{
// Modifier flags that the key presses below combine with key codes.
const auto ctrl = juce::ModifierKeys::ctrlModifier;
const auto shift = juce::ModifierKeys::shiftModifier;

// A key given by code alone, with no text character.
juce::KeyPress keyCode (int code, juce::ModifierKeys mods = {}) { return juce::KeyPress (code, mods, 0); }
// A typed character, used as both key code and text, which is how the grid's bracket keys arrive.
juce::KeyPress character (juce::juce_wchar c) { return juce::KeyPress (c, {}, c); }

class KeyboardAndScreenReader : public EditorFixture
{
protected:
    void SetUp() override
    {
        // Note 20 lies below the lowest note set on the next lines.
        setPattern (*processor, { makeNote (60, 0, 4), makeNote (62, 8, 2), makeNote (20, 4, 4) });
        processor->minMidiNote = 36;
        processor->maxMidiNote = 84;

        auto& e = openEditor();
        // Every announcement the editor makes is collected in order, so tests can read the newest
        // or count them.
        e.onAnnouncement = [this] (const juce::String& text) { announcements.add (text); };

        // As in a host: the editor in a window on the desktop, holding the focus.
        putOnDesktop (hostWindow, e);
        // The editor holds the focus, so key presses sent through the peer reach it.
        e.grabKeyboardFocus();
        dispatchPendingMessages();
        ASSERT_NE (hostWindow.getPeer(), nullptr);
    }

    void TearDown() override
    {
        // The editor is taken out of the window before the base fixture's teardown runs.
        takeOffDesktop (hostWindow, editor.get());
        EditorFixture::TearDown();
    }

    bool press (const juce::KeyPress& key)
    {
        // Sends the key as the window system would. The returned flag says whether some component
        // used it. Pending messages are then dispatched so that anything the key posted has run
        // before the test looks.
        const auto used = hostWindow.getPeer()->handleKeyPress (key);
        dispatchPendingMessages();
        return used;
    }

    // Returns an empty string when nothing has been announced.
    juce::String lastAnnouncement() const { return announcements.isEmpty() ? juce::String() : announcements.strings.getLast(); }

    static juce::String focusedTitle()
    {
        // Names the focused control by its accessible title. Placeholder texts tell "no focus"
        // apart from "a control without a handler".
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        if (focused == nullptr)
            return "(nothing)";
        auto* handler = focused->getAccessibilityHandler();
        return handler != nullptr ? handler->getTitle() : "(no handler)";
    }

    // A snapshot of the whole editor, compared below to see whether the focus ring is drawn.
    juce::Image paintWindow() { return editor->createComponentSnapshot (editor->getLocalBounds(), true); }

    static int differingPixels (const juce::Image& a, const juce::Image& b)
    {
        // Counts the pixels that differ. Both images must be the same size, as snapshots of one
        // editor are.
        int count = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return count;
    }

    juce::Component hostWindow;
    juce::StringArray announcements;
};
} // namespace

//==============================================================================
TEST_F (KeyboardAndScreenReader, EveryControlHasANameTheRightRoleAndItsActions)
{
    auto& e = *editor;
    using Role = juce::AccessibilityRole;
    // The accessible title and role each named control must report. Slot 3 is index 2 and starts
    // empty.
    const std::map<juce::Component*, std::pair<juce::String, Role>> expected {
        { &e.sequencer, { "Step grid", Role::group } },
        { &e.zoomInButton, { "Zoom in", Role::button } },
        { &e.shiftRightButton, { "Shift notes right", Role::button } },
        { &e.doubleLoopButton, { "Double loop", Role::button } },
        { &e.loopLengthField, { "Loop length", Role::slider } },
        { &e.scaleBox, { "Scale", Role::comboBox } },
        { &e.keyBox, { "Key", Role::comboBox } },
        { &e.maxNoteField, { "Highest note", Role::slider } },
        { &e.octaveDownButton, { "Octave down", Role::button } },
        { &e.clearMainButton, { "Clear melody", Role::button } },
        { &e.clearBassButton, { "Clear bass", Role::button } },
        { &e.slotButtons[2], { "Preset slot 3, empty", Role::button } },
        { &e.volumeField, { "Volume", Role::slider } },
        { &e.attackField, { "Attack", Role::slider } },
        { &e.attackSlider, { "Attack slider", Role::slider } },
        { &e.muteToggle, { "Mute", Role::toggleButton } },
        { &e.mainMidiButton, { "main midi", Role::button } },
    };

    for (const auto& [control, nameAndRole] : expected)
    {
        auto* handler = control->getAccessibilityHandler();
        ASSERT_NE (handler, nullptr) << nameAndRole.first;
        EXPECT_EQ (handler->getTitle(), nameAndRole.first);
        EXPECT_EQ (handler->getRole(), nameAndRole.second) << nameAndRole.first;
    }

    // Every control of the Tab order: a handler, a name, an action or a value.
    for (auto* control : e.getFocusOrder())
    {
        auto* handler = control->getAccessibilityHandler();
        ASSERT_NE (handler, nullptr) << control->getName();
        const auto title = handler->getTitle();
        EXPECT_TRUE (title.isNotEmpty()) << "a control without a name: " << control->getName();

        // Buttons must offer a press action; other controls must offer a value or a menu to show.
        const auto isButton = dynamic_cast<juce::Button*> (control) != nullptr;
        if (isButton)
            EXPECT_TRUE (handler->getActions().contains (juce::AccessibilityActionType::press)) << title;
        else
            EXPECT_TRUE (handler->getValueInterface() != nullptr
                         || handler->getActions().contains (juce::AccessibilityActionType::showMenu)) << title;
    }

    // Every child of the window that takes the keyboard focus is in the order.
    const auto order = e.getFocusOrder();
    // Catches a visible focusable control that was left out of the Tab order; typeid names its
    // class in the message.
    for (auto* child : e.getChildren())
        if (child->getWantsKeyboardFocus() && child->isVisible())
            EXPECT_TRUE (std::find (order.begin(), order.end(), child) != order.end())
                << "not in the Tab order: " << typeid (*child).name() << " at " << child->getBounds().toString();

    // A stored slot says so.
    click (e.keepButton);
    // Keep followed by a slot stores the pattern there, which changes the slot's title and is
    // announced.
    click (e.slotButtons[2]);
    EXPECT_EQ (e.slotButtons[2].getAccessibilityHandler()->getTitle(), "Preset slot 3, stored");
    EXPECT_EQ (lastAnnouncement(), "Pattern kept in Preset slot 3");
}

TEST_F (KeyboardAndScreenReader, TabAndShiftTabWalkTheControlsInReadingOrder)
{
    const struct
    {
        juce::KeyPress key;
        const char* focused;
    } steps[] = {
        { keyCode (juce::KeyPress::tabKey), "Step grid" },
        { keyCode (juce::KeyPress::tabKey), "Zoom in" },
        { keyCode (juce::KeyPress::tabKey), "Zoom out" },
        { keyCode (juce::KeyPress::tabKey), "Row height" },
        { keyCode (juce::KeyPress::tabKey), "Shift notes left" },
        { keyCode (juce::KeyPress::tabKey), "Shift notes right" },
        { keyCode (juce::KeyPress::tabKey), "Window size" },
        { keyCode (juce::KeyPress::tabKey), "Loop length" },
        { keyCode (juce::KeyPress::tabKey, shift), "Window size" },
        { keyCode (juce::KeyPress::tabKey, shift), "Shift notes right" },
        { keyCode (juce::KeyPress::tabKey, shift), "Shift notes left" },
        { keyCode (juce::KeyPress::tabKey, shift), "Row height" },
        { keyCode (juce::KeyPress::tabKey, shift), "Zoom out" },
        { keyCode (juce::KeyPress::tabKey, shift), "Zoom in" },
        { keyCode (juce::KeyPress::tabKey, shift), "Step grid" },
        { keyCode (juce::KeyPress::tabKey, shift), "Clear bass" },   // round to the last control
        { keyCode (juce::KeyPress::tabKey), "Step grid" },
    };

    // Each key must be used, and the focus must land on the named control. Shift-Tab from the
    // first control wraps to the last.
    for (const auto& step : steps)
    {
        EXPECT_TRUE (press (step.key));
        EXPECT_EQ (focusedTitle(), juce::String (step.focused));
    }

    // The whole walk forward visits every control once, in the window's order.
    const auto order = editor->getFocusOrder();
    // The steps above end on the grid, which is the order's first control, so each further Tab
    // must reach order[i].
    for (size_t i = 1; i < order.size(); ++i)
    {
        press (keyCode (juce::KeyPress::tabKey));
        EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), order[i]) << i;
    }
}

TEST_F (KeyboardAndScreenReader, NumberFieldsStepWithTheArrowKeysAndStopAtTheirEnds)
{
    auto& e = *editor;
    const struct
    {
        DraggableNumberLabel& field;
        double start;
        int key;
        double expected;
        const char* spoken;
    } cases[] = {
        { e.loopLengthField, 32.0, juce::KeyPress::upKey, 33.0, "33 steps" },
        { e.loopLengthField, 128.0, juce::KeyPress::upKey, 128.0, "128 steps" },
        { e.loopLengthField, 16.0, juce::KeyPress::downKey, 16.0, "16 steps" },
        { e.attackField, 0.5, juce::KeyPress::upKey, 0.51, "0.51 seconds" },
        { e.attackField, 0.0, juce::KeyPress::downKey, 0.0, "0.00 seconds" },
        { e.maxNoteField, 60.0, juce::KeyPress::upKey, 61.0, "C#3" },
        { e.pitchShiftField, 48.0, juce::KeyPress::upKey, 48.0, "48 semitones" },
        { e.volumeField, 50.0, juce::KeyPress::downKey, 49.0, "49 percent" },
    };

    // Each case sets the field, focuses it and presses one arrow key. At the ends of the range the
    // value stays put: 128 up stays 128, 16 down stays 16, and attack 0 down stays 0. Attack steps
    // by 0.01, and the highest note reads as a name, with 61 being C#3.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.spoken);
        c.field.setValue (c.start, juce::sendNotification);
        c.field.grabKeyboardFocus();
        EXPECT_TRUE (press (keyCode (c.key)));
        EXPECT_NEAR (c.field.getValue(), c.expected, 1e-9);

        auto* value = c.field.getAccessibilityHandler()->getValueInterface();
        ASSERT_NE (value, nullptr);
        EXPECT_EQ (value->getCurrentValueAsString(), c.spoken);
    }

    // A screen reader's setting goes through the same range and reaches the
    // processor, as a drag does.
    auto* loopValue = e.loopLengthField.getAccessibilityHandler()->getValueInterface();
    // The value interface shares the field's range of 16 to 128 in steps of 1.
    const auto range = loopValue->getRange();
    EXPECT_EQ (range.getMinimumValue(), 16.0);
    EXPECT_EQ (range.getMaximumValue(), 128.0);
    EXPECT_EQ (range.getInterval(), 1.0);
    loopValue->setValue (48.0);
    EXPECT_EQ (processor->totalSteps, 48);
    loopValue->setValue (500.0);
    // 500 is clamped to the top of the range, 128, before it reaches the processor.
    EXPECT_EQ (processor->totalSteps, 128);
}

TEST_F (KeyboardAndScreenReader, TheGridsKeyboardModelEditsAndSaysWhatItDid)
{
    auto& p = *processor;
    press (keyCode (juce::KeyPress::tabKey));
    ASSERT_EQ (focusedTitle(), "Step grid");
    // The grid's value sums it up: loop length, note count, then key and scale.
    EXPECT_EQ (editor->sequencer.getAccessibilityHandler()->getValueInterface()->getCurrentValueAsString(),
               "32 steps, 3 notes, C Major");

    const struct
    {
        const char* what;
        juce::KeyPress key;
        const char* said;   // the last announcement after the key
    } steps[] = {
        { "the cursor starts on step 1 of C3, on the first note", keyCode (juce::KeyPress::rightKey), "step 2, C3, note from step 1, 4 steps" },
        { "up a semitone", keyCode (juce::KeyPress::upKey), "step 2, C#3, empty" },
        { "Enter adds a note", keyCode (juce::KeyPress::returnKey), "added C#3 at step 2" },
        { "lengthen it", keyCode (juce::KeyPress::rightKey, shift), "C#3 at step 2, 2 steps" },
        { "move it a step later", keyCode (juce::KeyPress::rightKey, ctrl), "C#3 at step 3, 2 steps" },
        { "and a semitone up", keyCode (juce::KeyPress::upKey, ctrl), "D3 at step 3, 2 steps" },
        { "shorten it", keyCode (juce::KeyPress::leftKey, shift), "D3 at step 3, 1 step" },
        { "start the selection", character ('['), "selection steps 3 to 3" },
        { "End goes to the last step", keyCode (juce::KeyPress::endKey), "step 32, D3, empty" },
        { "end the selection", character (']'), "selection steps 3 to 32" },
        { "Escape clears it", keyCode (juce::KeyPress::escapeKey), "selection cleared" },
        { "Home", keyCode (juce::KeyPress::homeKey), "step 1, D3, empty" },
        { "an octave down", keyCode (juce::KeyPress::pageDownKey), "step 1, D2, empty" },
        { "Space adds too", keyCode (juce::KeyPress::spaceKey), "added D2 at step 1" },
        { "and removes", keyCode (juce::KeyPress::spaceKey), "removed D2 at step 1" },
        { "lengthening nothing", keyCode (juce::KeyPress::rightKey, shift), "step 1, D2, empty: no note to change" },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        EXPECT_TRUE (press (step.key));
        EXPECT_EQ (lastAnnouncement(), step.said);
    }

    // Steps are spoken counting from 1 while the pattern counts from 0. So the note announced as
    // D3 at step 3 for 1 step is stored as makeNote (62, 2, 1); it is the C#3 added at step 2
    // after it was lengthened, moved, raised and shortened. The D2 was added and removed again.
    EXPECT_EQ (p.notes, (std::vector<Note> { makeNote (60, 0, 4), makeNote (62, 8, 2), makeNote (20, 4, 4), makeNote (62, 2, 1) }));
    EXPECT_EQ (editor->sequencer.selectionStart, -1);

    // The window's own keys still work while the grid has the focus.
    EXPECT_TRUE (press (juce::KeyPress ('z', ctrl, 0)));
    EXPECT_TRUE (lastAnnouncement().startsWith ("Undo: ")) << lastAnnouncement();
    // Undo reverses only the last edit, the removal of D2, so the count goes from 4 to 5.
    EXPECT_EQ (p.notes.size(), 5u);   // the removed D2 is back
    EXPECT_TRUE (editor->sequencer.hasKeyboardFocus (false));

    // A note that a later one of its pitch cuts short says so.
    press (keyCode (juce::KeyPress::homeKey));
    // Two pairs of notes of one pitch. The D2 from step 1 for 4 steps is cut when the D2 at step 3
    // starts, so it sounds 2 steps. The two E2 notes start together, and the longer one's second
    // step is described as silent.
    setPattern (p, { makeNote (50, 0, 4), makeNote (50, 2, 1), makeNote (52, 0, 2), makeNote (52, 0, 1) });
    const struct { int step, pitch; const char* said; } cells[] = {
        { 0, 50, "step 1, D2, note, 4 steps, sounds 2 steps" },
        { 3, 50, "step 4, D2, note from step 1, 4 steps, sounds 2 steps" },
        { 2, 50, "step 3, D2, note, 1 step" },
        { 1, 52, "step 2, E2, note from step 1, 2 steps, silent" },
    };
    for (const auto& cell : cells)
    {
        // The cursor is set directly, counting from 0, and described without any key press.
        editor->sequencer.cursorStep = cell.step;
        editor->sequencer.cursorPitch = cell.pitch;
        EXPECT_EQ (editor->sequencer.describeCursor(), cell.said);
    }
}

TEST_F (KeyboardAndScreenReader, OperationsThatChangeThePatternSayWhatChanged)
{
    auto& e = *editor;
    const struct
    {
        juce::Button& button;
        const char* prefix;
    } cases[] = {
        { e.newButton, "New: 32 steps, " },
        { e.addButton, "Add: 32 steps, " },
        { e.undoButton, "Undo: 32 steps, " },
        { e.redoButton, "Redo: 32 steps, " },
        { e.var2Button, "Bass line var2: 32 steps, " },
        { e.doubleLoopButton, "Loop doubled: 64 steps, " },
        { e.clearMainButton, "Melody cleared: 64 steps, " },
    };

    for (const auto& c : cases)
    {
        // Clearing before each click shows that each button makes exactly one announcement. The
        // prefix names the operation and the rest summarises the pattern, with "note" in the
        // singular when there is one. The loop doubled to 64 steps stays that way for the melody
        // clear after it.
        announcements.clear();
        click (c.button);
        ASSERT_EQ (announcements.size(), 1) << c.prefix;
        EXPECT_TRUE (announcements[0].startsWith (c.prefix)) << announcements[0];
        EXPECT_TRUE (announcements[0].endsWith (" notes, C Major") || announcements[0].endsWith (" note, C Major"))
            << announcements[0];
    }

    // Slot 6, index 5, holds nothing, so clicking it only says so.
    click (e.slotButtons[5]);
    EXPECT_EQ (lastAnnouncement(), "Preset slot 6 is empty");
}

TEST_F (KeyboardAndScreenReader, AnExportButtonPressedFromTheKeyboardExportsAndSaysWhere)
{
    auto& e = *editor;
    // A temporary folder and recording desktop for this test alone, so the exports land somewhere
    // known and no drag reaches the system.
    TemporaryFolder appData;
    RecordingDesktop desktop;
    desktop.applicationDataFolder = appData.folder;
    e.exportActions.setDesktop (desktop);

    e.mainMidiButton.grabKeyboardFocus();
    // Return and Space each export once, and the two exports get separate files, since both must
    // be found below.
    EXPECT_TRUE (press (keyCode (juce::KeyPress::returnKey)));
    EXPECT_TRUE (press (keyCode (juce::KeyPress::spaceKey)));

    const auto exported = e.exportActions.getExportFolder().findChildFiles (juce::File::findFiles, false, "*.mid");
    ASSERT_EQ (exported.size(), 2);
    EXPECT_EQ (announcements.size(), 2);
    for (const auto& said : announcements)
    {
        EXPECT_TRUE (said.startsWith ("sequencer_export_")) << said;
        EXPECT_TRUE (said.endsWith (".mid is in the export folder")) << said;
    }
    EXPECT_TRUE (desktop.drags.empty());
}

TEST_F (KeyboardAndScreenReader, OnlyTheKeyboardShowsWhereTheFocusIs)
{
    auto& e = *editor;
    const auto untouched = paintWindow();

    // A press of the mouse on the window's own surface, through the window system.
    auto time = juce::Time::currentTimeMillis();
    // Moves onto, presses and releases the left button at (2, 200) of the window through its peer,
    // 20 ms apart, then dispatches pending messages.
    const auto pressOnTheWindow = [&]
    {
        const juce::Point<float> margin (2.0f, 200.0f);
        for (auto mods : { juce::ModifierKeys(), mouse::leftButton, juce::ModifierKeys() })
        {
            hostWindow.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, margin, mods,
                                                    juce::MouseInputSource::defaultPressure,
                                                    juce::MouseInputSource::defaultOrientation, time);
            time += 20;
        }
        dispatchPendingMessages();
    };

    // Each tab count equals the control's place in the Tab order. So every case expects that,
    // after the press on the window, Tab starts again from the first control.
    const struct
    {
        int tabs;
        const char* focused;
    } cases[] = {
        { 1, "Step grid" },        // the ring round the grid and the grid's cell cursor
        { 2, "Zoom in" },
        { 8, "Loop length" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.focused);
        for (int i = 0; i < c.tabs; ++i)
            press (keyCode (juce::KeyPress::tabKey));

        ASSERT_EQ (focusedTitle(), c.focused);
        EXPECT_TRUE (e.isKeyboardFocusShown());
        // More than 40 changed pixels show that a focus ring was drawn.
        EXPECT_GT (differingPixels (untouched, paintWindow()), 40);

        // The mouse puts it away again: the pixels of an untouched window.
        pressOnTheWindow();
        EXPECT_FALSE (e.isKeyboardFocusShown());
        // Exactly zero changed pixels: with the ring hidden, the window paints as it did before
        // any key.
        EXPECT_EQ (differingPixels (untouched, paintWindow()), 0);
    }

    // A key the grid uses shows its cursor again after the mouse hid it.
    e.sequencer.grabKeyboardFocus();
    // Hides the grid's cursor as a mouse press would, so the key press must bring it back.
    e.sequencer.showsKeyboardCursor = false;
    press (keyCode (juce::KeyPress::rightKey));
    EXPECT_TRUE (e.sequencer.showsKeyboardCursor);
}
