#pragma once

#include "processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <tuple>
#include <vector>

// The piano-roll step grid: a keyboard strip on the left, one row per pitch
// from 84 (top) down to 12 (bottom), one column per step of the loop.
// Everything here runs on the message thread; the pattern is changed only
// through the processor's note operations.
//
// A MIDI file dropped onto the grid becomes the pattern. While one is dragged
// over the grid, an outline shows that it will be taken; a file that cannot
// be taken leaves the pattern alone and the grid says why for a few seconds.
//
// From the keyboard (SequencerKeyboard.cpp), a cell cursor moves over steps
// and pitches and edits the note under it; each key says what it did through
// onAnnouncement, for screen readers. The cursor is drawn only while the
// keyboard, not the mouse, is in use.
class SequencerComponent : public juce::Component,
                           public juce::Timer,
                           public juce::FileDragAndDropTarget
{
public:
    explicit SequencerComponent (VelmarinoAudioProcessor& processorToEdit);
    ~SequencerComponent() override;

    //==============================================================================
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    //==============================================================================
    void setHorizontalZoom (float zoom);
    void setVerticalZoom (float zoom);

    float getRowHeight() const;
    float getStepWidth() const;
    int getRequiredWidth() const;
    int getRequiredHeight() const;

    // Index into `notes` of the note under the point, or -1.
    int getNoteAt (int x, int y) const;
    // The step under x (clamped to the loop), or -1 on the keyboard strip.
    int getStepAtX (int x) const;

    //==============================================================================
    static constexpr int keyboardWidth = 50;
    static constexpr int numRows = 73;
    static constexpr int topPitch = 84;
    static constexpr int bottomPitch = 12;
    static constexpr int handleWidth = 5;
    static constexpr int timerIntervalMs = 33;
    static constexpr double cursorGlideLimitMs = 100.0;
    static constexpr double dropMessageDurationMs = 4000.0;
    static constexpr float playCursorThickness = 2.5f;

    VelmarinoAudioProcessor& processor;
    float horizontalZoom = 1.0f;
    float verticalZoom = 1.0f;
    int availableHeight = 0;
    bool isSelecting = false;
    int selectionStart = -1;
    int selectionEnd = -1;
    bool isResizing = false;
    int resizeNoteIndex = -1;
    bool isMoving = false;
    int moveNoteIndex = -1;
    int moveStartX = 0, moveStartY = 0;
    int moveOriginalStart = 0, moveOriginalPitch = 0;
    double lastPlayPosition = 0.0;
    double lastPlayTime = 0.0;
    double playSpeed = 0.0;
    bool playheadInitialised = false;

    // The clock of the play-cursor smoothing, in milliseconds. Tests replace it
    // to drive the glide deterministically.
    std::function<double()> clock = [] { return juce::Time::getMillisecondCounterHiRes(); };

    // The play position (in steps) the cursor shows at this moment; advances
    // the smoothing state. The timer samples it once per tick and painting
    // draws the sample, so every part of the window shows the same cursor.
    double updatePlayCursorPosition();

    // Called after a dropped MIDI file has replaced the pattern (and the loop
    // length), so that the window's controls can show the new values.
    std::function<void()> onPatternImported;

    // Says something to the user through the screen reader (tests capture
    // it); posts an accessibility announcement when not set.
    std::function<void (const juce::String&)> onAnnouncement;

    // The pattern in a few words: "32 steps, 12 notes, A Natural Minor".
    juce::String describePattern() const;

    // Where the cell cursor is and what lies under it: "step 5, C3, empty",
    // "step 5, C3, note, 2 steps". Steps are counted from 1.
    juce::String describeCursor() const;

    // Index into `notes` of the note drawn at the cursor's cell (the last in
    // list order), or -1.
    int getNoteAtCursor() const;

    // The keyboard's cell cursor: a step of the loop and a pitch of the rows.
    int cursorStep = 0;
    int cursorPitch = 60;

    // The cursor is drawn while the grid has keyboard focus that came from
    // the keyboard; a mouse press hides it again.
    bool showsKeyboardCursor = false;

    // A MIDI file is being dragged over the grid (its outline is lit).
    bool isFileDragOver() const noexcept { return fileDragOver; }

    // The message shown over the grid after a refused drop; empty when none.
    const juce::String& getDropMessage() const noexcept { return dropMessage; }

private:
    // Everything a paint reads apart from the play cursor. A tick that finds
    // any of it changed, by whatever path (the grid's own edits, the editor's
    // buttons, undo, a restored state or preset), repaints the whole grid.
    struct DrawnState
    {
        std::vector<Note> notes;
        int totalSteps = 0, currentScale = 0, rootNote = 0, minMidiNote = 0, maxMidiNote = 0;
        int width = 0, height = 0;
        float rowHeight = 0.0f, stepWidth = 0.0f;
        int selectionStart = -1, selectionEnd = -1, lengtheningNote = -1;

        // Everything but the notes, which are compared without a copy.
        auto layout() const
        {
            return std::tie (totalSteps, currentScale, rootNote, minMidiNote, maxMidiNote, width, height,
                             rowHeight, stepWidth, selectionStart, selectionEnd, lengtheningNote);
        }
    };

    DrawnState currentDrawnState (bool withNotes = true) const;
    bool isCurrent (const DrawnState& state) const;

    // The grid without its play cursor, painted once into an image for the
    // part of the grid on screen, so that the cursor's 30 repaints a second
    // only copy pixels instead of drawing every row, line and note under it.
    // It is painted again whenever what it shows changed or a paint reaches
    // beyond it.
    bool backdropShows (juce::Rectangle<int> clip) const;
    void renderBackdrop (juce::Rectangle<int> clip);
    juce::Rectangle<int> getAreaOnScreen() const;
    void paintBackdrop (juce::Graphics& g);
    void drawPlayCursor (juce::Graphics& g);

    // The x of the play cursor's centre line for a shown position, or -1 when
    // the loop has no steps; and the columns its antialiased line can touch.
    int playCursorX (double shownPosition) const;
    juce::Rectangle<int> playCursorStrip (int cursorX) const;

    void samplePlayCursor();

    bool hasSelection() const noexcept { return selectionStart >= 0 && selectionEnd >= 0; }
    bool isValidNoteIndex (int index) const noexcept;

    void announce (const juce::String& text);
    void moveCursorTo (int step, int pitch);
    // The cursor's cell in the grid's coordinates (whole pixels round it).
    juce::Rectangle<int> getCursorCell() const;
    void scrollCursorIntoView();
    void drawKeyboardCursor (juce::Graphics& g);
    bool editNoteAtCursor (const juce::KeyPress& key);
    bool setSelectionFromCursor (const juce::KeyPress& key);

    static juce::StringArray midiFilesAmong (const juce::StringArray& files);
    void importDroppedFile (const juce::File& file);
    void showDropMessage (const juce::String& message);
    void drawDropFeedback (juce::Graphics& g);

    void drawPianoKeys (juce::Graphics& g, juce::Rectangle<int> area);
    void drawGrid (juce::Graphics& g, juce::Rectangle<int> area);
    void drawNotes (juce::Graphics& g, juce::Rectangle<int> area);

    DrawnState drawnState;
    juce::Image backdrop;
    juce::Rectangle<int> backdropArea;
    DrawnState backdropState;
    double shownPlayPosition = 0.0;
    int shownCursorX = -1;
    bool playCursorSampled = false;
    bool fileDragOver = false;
    juce::String dropMessage;
    double dropMessageHideTime = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SequencerComponent)
};
