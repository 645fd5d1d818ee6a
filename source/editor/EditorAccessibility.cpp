// The window from the keyboard and for screen readers: the Tab order, the
// name each control gives a screen reader, the focus ring, and the short
// announcements of what an operation did to the pattern.

#include "editor/PluginEditor.h"

namespace
{
// Colour of the ring that paintOverChildren draws round the focused control. The thickness also
// sets how far outside the control's bounds the ring lies.
const juce::Colour focusRingColour { 0xFFFF4DFF };
constexpr int focusRingThickness = 2;

// One entry in describeControls' table: the control together with the title and description passed
// to setTitle and setDescription. An empty description is passed on as it is.
struct ControlName
{
    juce::Component& control;
    const char* title;
    const char* description;
};

// Number fields get a title and a unit instead of a description. An empty unit string is passed on
// unchanged.
struct FieldUnit
{
    DraggableNumberLabel& field;
    const char* title;
    const char* unit;
};
} // namespace

//==============================================================================
std::vector<juce::Component*> VelmarinoAudioProcessorEditor::getFocusOrder()
{
    // The single list that both describeControls and moveKeyboardFocus read, so reordering it
    // changes both the explicit focus order and the Tab walk. It holds hidden and disabled
    // controls too, and moveKeyboardFocus filters those out.
    std::vector<juce::Component*> order {
        &sequencer,
        &zoomInButton, &zoomOutButton, &rowHeightField,
        &shiftLeftButton, &shiftRightButton,
        &sizeButton, &loopLengthField, &doubleLoopButton,
        &scaleBox, &keyBox,
        &maxNoteField, &octaveUpButton, &minNoteField, &octaveDownButton,
        &noteLengthBox, &noteCountField,
        &newButton, &addButton, &thinButton, &timingButton, &randomizePitchesButton, &duplicateButton,
        &clearMainButton, &undoButton, &redoButton, &keepButton,
    };

    // The slot buttons sit between the Keep button and the export buttons, in array order.
    for (auto& slot : slotButtons)
        order.push_back (&slot);

    for (auto* control : std::initializer_list<juce::Component*> {
             &mainMidiButton, &bassMidiButton, &openFolderButton,
             &waveformBox, &muteToggle, &volumeField, &pitchShiftField,
             &attackField, &attackSlider, &decayField, &decaySlider,
             &sustainField, &sustainSlider, &releaseField, &releaseSlider,
             &bassNoteButton, &var1Button, &var2Button, &var3Button, &var4Button,
             &bassPitchButton, &bassTimingButton, &clearBassButton })
        order.push_back (control);

    return order;
}

// Runs once from the constructor, after the controls exist. Besides naming controls, it sets
// keyboard-focus flags, numbers the focus order, routes the grid's announcements, and registers
// the mouse and focus listeners that the destructor removes.
void VelmarinoAudioProcessorEditor::describeControls()
{
    // Titles are the visible labels; controls whose label is a symbol, or
    // that share a label, get a plain name.
    const ControlName names[] = {
        { sequencer, "Step grid", "" },
        { zoomInButton, "Zoom in", "" },
        { zoomOutButton, "Zoom out", "" },
        { shiftLeftButton, "Shift notes left", "Moves every melody note one step earlier" },
        { shiftRightButton, "Shift notes right", "Moves every melody note one step later" },
        { sizeButton, "Window size", "Switches between the compact and the large window" },
        { doubleLoopButton, "Double loop", "Doubles the loop and copies its notes into the new half" },
        { scaleBox, "Scale", "" },
        { keyBox, "Key", "" },
        { octaveUpButton, "Octave up", "Raises the melody range by an octave" },
        { octaveDownButton, "Octave down", "Lowers the melody range by an octave" },
        { noteLengthBox, "Note length", "Length of the notes that New and Add make" },
        { newButton, "New", "Replaces the melody notes of the selection with random notes" },
        { addButton, "Add", "Adds random notes to the selection" },
        { thinButton, "thin", "Removes some of the melody notes of the selection" },
        { timingButton, "timing", "Moves the melody notes of the selection to random steps" },
        { randomizePitchesButton, "Randomize Pitches", "" },
        { duplicateButton, "Duplicate", "Copies the selection right after itself" },
        { clearMainButton, "Clear melody", "Removes the melody notes of the selection" },
        { undoButton, "Undo", "" },
        { redoButton, "Redo", "" },
        { keepButton, "Keep", "Then choose a preset slot to store the pattern in" },
        { mainMidiButton, "main midi", "Writes the melody as a MIDI file into the export folder; drag it onto a track" },
        { bassMidiButton, "bass midi +2oct", "Writes the bass notes two octaves up as a MIDI file; drag it onto a track" },
        { openFolderButton, "Open Folder", "Shows the export folder" },
        { waveformBox, "Waveform", "" },
        { muteToggle, "Mute", "" },
        { attackSlider, "Attack slider", "" },
        { decaySlider, "Decay slider", "" },
        { sustainSlider, "Sustain slider", "" },
        { releaseSlider, "Release slider", "" },
        { bassNoteButton, "bass note", "One long bass note per bar in the selection" },
        { var1Button, "var1", "A bass line of five notes per bar" },
        { var2Button, "var2", "A bass line of three notes per bar" },
        { var3Button, "var3", "A bass line of four notes per bar" },
        { var4Button, "var4", "A bass line of two notes per bar" },
        { bassPitchButton, "R-pitch", "New random pitches for the bass notes of the selection" },
        { bassTimingButton, "Timing", "New random steps for the bass notes of the selection" },
        { clearBassButton, "Clear bass", "Removes the bass notes of the selection" },
    };

    // Each control keeps its title and description for its accessibility handler.
    for (const auto& name : names)
    {
        name.control.setTitle (name.title);
        name.control.setDescription (name.description);
    }

    const FieldUnit fields[] = {
        { rowHeightField, "Row height", "pixels" },
        { loopLengthField, "Loop length", "steps" },
        { maxNoteField, "Highest note", "" },
        { minNoteField, "Lowest note", "" },
        { noteCountField, "Random notes", "notes" },
        { volumeField, "Volume", "percent" },
        { pitchShiftField, "Pitch shift", "semitones" },
        { attackField, "Attack", "seconds" },
        { decayField, "Decay", "seconds" },
        { sustainField, "Sustain", "" },
        { releaseField, "Release", "seconds" },
    };

    // The unit goes to the field's accessibility handler, so a screen reader can read the value
    // with its unit.
    for (const auto& f : fields)
    {
        f.field.setTitle (f.title);
        f.field.setAccessibleUnit (f.unit);
    }

    // Sliders and the grid take the focus too; the order above is the one
    // screen readers walk as well as the one Tab follows.
    for (auto* slider : { &attackSlider, &decaySlider, &sustainSlider, &releaseSlider })
        slider->setWantsKeyboardFocus (true);

    sequencer.setWantsKeyboardFocus (true);

    // The window itself takes the focus when clicked where no control is, so
    // that Tab has a place to start from; the grid's viewport is no stop of
    // its own (the grid scrolls itself into view).
    setWantsKeyboardFocus (true);
    gridViewport.setWantsKeyboardFocus (false);

    // Positions start at 1 because JUCE treats an explicit focus order of 0 as unset. The grid
    // gets 1, the zoom-in button 2, and so on.
    int position = 1;
    for (auto* control : getFocusOrder())
        control->setExplicitFocusOrder (position++);

    // Grid messages go through announce, so an onAnnouncement handler set on the editor receives
    // them too.
    sequencer.onAnnouncement = [this] (const juce::String& text) { announce (text); };

    // true lets the watcher hear mouse events on every nested child as well as on the window
    // itself.
    addMouseListener (&mousePressWatcher, true);
    // Registers for focus changes anywhere on the desktop, which globalFocusChanged uses to move
    // the ring.
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

//==============================================================================
void VelmarinoAudioProcessorEditor::moveKeyboardFocus (bool forward)
{
    // Rebuilt on every call, so controls hidden or disabled since the last call are skipped.
    std::vector<juce::Component*> reachable;

    for (auto* control : getFocusOrder())
        if (control->isShowing() && control->isEnabled())
            reachable.push_back (control);

    if (reachable.empty())
        return;

    const auto* focused = juce::Component::getCurrentlyFocusedComponent();
    const auto current = std::find_if (reachable.begin(), reachable.end(), [focused] (juce::Component* c)
    {
        // Focus held by a child of a listed control counts as being on that control.
        return c == focused || c->isParentOf (focused);
    });

    const auto count = (int) reachable.size();
    int next;

    // With nothing in the list focused, forward starts at the first control and backward at the
    // last. Otherwise the index wraps around: with 5 controls, forward from 4 gives (4 + 1 + 5) %
    // 5 = 0 and backward from 0 gives (0 - 1 + 5) % 5 = 4. Adding count keeps the sum non-negative
    // before the modulo.
    if (current == reachable.end())
        next = forward ? 0 : count - 1;
    else
        next = ((int) (current - reachable.begin()) + (forward ? 1 : -1) + count) % count;

    // The ring is switched on before the grab, so globalFocusChanged already sees it shown and
    // repaints.
    showKeyboardFocus (true);
    reachable[(size_t) next]->grabKeyboardFocus();
}

void VelmarinoAudioProcessorEditor::showKeyboardFocus (bool shouldShow)
{
    // Repaints only when the flag actually changes.
    if (keyboardFocusShown == shouldShow)
        return;

    keyboardFocusShown = shouldShow;
    repaint();
}

void VelmarinoAudioProcessorEditor::globalFocusChanged (juce::Component*)
{
    // The ring follows the focus; with no ring shown nothing changes.
    if (keyboardFocusShown)
        repaint();
}

// Drawn over the children, so the control it frames cannot hide the ring.
void VelmarinoAudioProcessorEditor::paintOverChildren (juce::Graphics& g)
{
    if (! keyboardFocusShown)
        return;

    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    // Nothing is drawn when the focus is on the window itself or outside this editor.
    if (focused == nullptr || focused == this || ! isParentOf (focused))
        return;

    // The grid shows its own cell cursor; the ring goes round its viewport.
    auto* framed = (focused == &sequencer || sequencer.isParentOf (focused)) ? static_cast<juce::Component*> (&gridViewport)
                                                                           : focused;
    // The control's bounds are converted into editor coordinates and grown by the ring width.
    // Because drawRect strokes inside the rectangle, the 2-pixel ring then lies just outside the
    // control.
    const auto area = getLocalArea (framed, framed->getLocalBounds()).expanded (focusRingThickness);

    g.setColour (focusRingColour);
    g.drawRect (area, focusRingThickness);
}

//==============================================================================
void VelmarinoAudioProcessorEditor::announce (const juce::String& text)
{
    // A set onAnnouncement handler replaces the screen-reader announcement instead of adding to
    // it.
    if (onAnnouncement)
        onAnnouncement (text);
    else
        juce::AccessibilityHandler::postAnnouncement (text, juce::AccessibilityHandler::AnnouncementPriority::medium);
}

void VelmarinoAudioProcessorEditor::announcePatternChange (const juce::String& what)
{
    // The text is the operation's name followed by the grid's description, such as "Undo: " plus
    // describePattern()'s text. The valueChanged event then tells a screen reader that the grid's
    // value has changed.
    announce (what + ": " + sequencer.describePattern());

    if (auto* handler = sequencer.getAccessibilityHandler())
        handler->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);
}

void VelmarinoAudioProcessorEditor::announcePatternChanges()
{
    // After each button that changes the pattern has done its work, a short
    // sentence of what it did, so that the focus need not move to the grid.
    const std::pair<juce::Button*, const char*> patternButtons[] = {
        { &newButton, "New" }, { &addButton, "Add" }, { &thinButton, "Thinned" }, { &timingButton, "New timing" },
        { &randomizePitchesButton, "New pitches" }, { &duplicateButton, "Duplicated" },
        { &clearMainButton, "Melody cleared" }, { &undoButton, "Undo" }, { &redoButton, "Redo" },
        { &shiftLeftButton, "Shifted left" }, { &shiftRightButton, "Shifted right" },
        { &doubleLoopButton, "Loop doubled" },
        { &bassNoteButton, "Bass notes" }, { &var1Button, "Bass line var1" }, { &var2Button, "Bass line var2" },
        { &var3Button, "Bass line var3" }, { &var4Button, "Bass line var4" },
        { &bassPitchButton, "New bass pitches" }, { &bassTimingButton, "New bass timing" },
        { &clearBassButton, "Bass cleared" },
    };

    for (const auto& [button, what] : patternButtons)
    {
        // The existing handler is moved into the new lambda and runs first, so the announcement
        // describes the pattern after the change. This has to run after the handlers are set, or
        // the button only announces. Calling it twice would wrap twice and announce twice.
        button->onClick = [this, operation = std::move (button->onClick), what = juce::String (what)]
        {
            if (operation)
                operation();

            announcePatternChange (what);
        };
    }
}
