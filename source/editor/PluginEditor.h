#pragma once

#include "processor/PluginProcessor.h"
#include "widgets/CustomComboBoxLookAndFeel.h"
#include "widgets/DraggableExportButton.h"
#include "widgets/DraggableNumberLabel.h"
#include "widgets/ExportActions.h"
#include "widgets/SequencerComponent.h"
#include "widgets/TitledComboBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

// The plug-in's window: the step grid in a scrolling viewport, the column of
// pattern controls on the right, the export buttons and the synthesiser
// controls below the grid.
//
// Construction and window size live in PluginEditor.cpp, the layout in
// EditorLayout.cpp, the control callbacks in ControlWiring.cpp, painting,
// the timer, keys and mouse in EditorPainting.cpp, and the keyboard focus
// order, the names screen readers say and the announcements in
// EditorAccessibility.cpp. Message thread only.
//
// The controls are public so that a host harness or a test can reach the
// window's parts; only the editor itself changes their configuration.
class VelmarinoAudioProcessorEditor : public juce::AudioProcessorEditor,
                                      private juce::Timer,
                                      private juce::FocusChangeListener
{
public:
    explicit VelmarinoAudioProcessorEditor (VelmarinoAudioProcessor& processorToEdit);
    ~VelmarinoAudioProcessorEditor() override;

    //==============================================================================
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    // Repaints the window when the grid has been scrolled sideways.
    void timerCallback() override;

    // Sets the window to 700 x 500 (compact) or 839 x 500 and lays it out
    // again, keeping the grid's zooms.
    void applyWindowSize();

    // Fits the grid's horizontal zoom to the viewport's width.
    void fitGridToWidth();

    // Scrolls the grid to the loop's start and to the rows of the pattern's
    // notes: all of them when they fit the view, else the highest at the top.
    // Called when a MIDI file or a preset slot brings a whole new pattern.
    void scrollGridToShowNotes();

    // Every control in reading order, the order of Tab: the grid, the column
    // on the right from top to bottom, then the panel below the grid.
    std::vector<juce::Component*> getFocusOrder();

    // Moves the keyboard focus to the next (or previous) control that is
    // showing and enabled, and shows where it is.
    void moveKeyboardFocus (bool forward);

    // Says something through the screen reader: onAnnouncement when set
    // (tests), else the framework's accessibility announcement.
    void announce (const juce::String& text);
    std::function<void (const juce::String&)> onAnnouncement;

    // True while the focus ring is drawn: from a Tab until the next mouse press.
    bool isKeyboardFocusShown() const noexcept { return keyboardFocusShown; }

    // The one look shared by every editor of the library (note-length box and
    // synthesiser group); lives until the library unloads.
    static CustomComboBoxLookAndFeel& getComboLookAndFeel();

    // The length code of the note-length box's selection (-1 for random).
    int noteLengthCode() const;

    static constexpr int compactWidth = 700;
    static constexpr int wideWidth = 839;
    static constexpr int windowHeight = 500;
    static constexpr int timerIntervalMs = 50;

    //==============================================================================
    VelmarinoAudioProcessor& audioProcessor;

    juce::Viewport gridViewport;
    SequencerComponent sequencer;
    juce::TextButton zoomInButton { "+" };
    juce::TextButton zoomOutButton { "-" };
    juce::TextButton shiftLeftButton { "<" };
    juce::TextButton shiftRightButton { ">" };
    juce::Label randomNotesLabel { "Random Notes", "Random Notes" };
    TitledComboBox noteLengthBox;
    juce::TextButton newButton { "New" };
    juce::TextButton addButton { "Add" };
    juce::TextButton thinButton { "thin" };
    juce::TextButton timingButton { "timing" };
    DraggableNumberLabel noteCountField;
    juce::TextButton randomizePitchesButton { "Randomize Pitches" };
    juce::TextButton bassPitchButton { "R-pitch" };
    juce::TextButton bassTimingButton { "Timing" };
    juce::TextButton clearBassButton { "Clear" };
    juce::TextButton duplicateButton { "Duplicate" };
    juce::TextButton bassNoteButton { "bass note" };
    juce::TextButton var1Button { "var1" };
    juce::TextButton var2Button { "var2" };
    juce::TextButton var3Button { "var3" };
    juce::TextButton var4Button { "var4" };
    juce::TextButton doubleLoopButton;
    juce::TextButton clearMainButton { "Clear" };
    juce::TextButton undoButton { "Undo" };
    juce::TextButton redoButton { "Redo" };
    juce::TextButton keepButton { "Keep" };
    std::array<juce::TextButton, VelmarinoAudioProcessor::numPresetSlots> slotButtons;
    DraggableNumberLabel loopLengthField;
    juce::Label loopLengthLabel { "Loop Length", "Loop Length:" };
    juce::Label viewSizeLabel { "view size / height", "view size / height" };
    DraggableNumberLabel rowHeightField;
    juce::Label scaleKeyLabel { "scale/key", "scale/key" };
    juce::GroupComponent synthGroup { "inner synthe", "inner synthe" };
    TitledComboBox scaleBox;
    TitledComboBox keyBox;
    juce::Label maxLabel { "Max", "Max:" };
    DraggableNumberLabel maxNoteField;
    juce::TextButton octaveUpButton { "^" };
    juce::TextButton octaveDownButton { "v" };
    juce::Label minLabel { "Min", "Min:" };
    DraggableNumberLabel minNoteField;
    TitledComboBox waveformBox;
    juce::Label attackLabel { "A", "A:" };
    DraggableNumberLabel attackField;
    juce::Slider attackSlider;
    juce::Label decayLabel { "D", "D:" };
    DraggableNumberLabel decayField;
    juce::Slider decaySlider;
    juce::Label sustainLabel { "S", "S:" };
    DraggableNumberLabel sustainField;
    juce::Slider sustainSlider;
    juce::Label releaseLabel { "R", "R:" };
    DraggableNumberLabel releaseField;
    juce::Slider releaseSlider;
    juce::Label pitchShiftLabel { "Pitch Shift", "Pitch Shift:" };
    DraggableNumberLabel pitchShiftField;
    juce::Label volumeLabel { "Volume", "Volume:" };
    DraggableNumberLabel volumeField;
    juce::Label muteLabel { "MUTE", "MUTE:" };
    juce::ToggleButton muteToggle;
    DraggableExportButton mainMidiButton { "main midi" };
    DraggableExportButton bassMidiButton { "bass midi +2oct" };
    juce::TextButton openFolderButton;
    juce::String lastExportedFile;
    bool exportDragFlag = false;
    bool initialScrollDone = false;
    int lastViewX = 0;
    bool keepArmed = false;
    bool manualRowHeight = false;
    juce::Image logoImage;
    juce::Label versionLabel { "1.2", "1.2" };
    juce::TextButton sizeButton { "S" };
    bool compactSize = true;
    bool applyingSize = false;

    // The export, drag-out and "Open Folder" actions of the two export
    // buttons; they keep lastExportedFile and exportDragFlag above.
    ExportActions exportActions { audioProcessor, lastExportedFile, exportDragFlag };

private:
    //==============================================================================
    // Construction steps (PluginEditor.cpp).
    void addControls();
    void configureVolumeField();
    void loadLogo();

    // Callbacks (ControlWiring.cpp).
    void wirePatternControls();
    void wireViewAndRangeControls();
    void wireSynthControls();
    void wireExportControls();
    void wireEnvelopeFields();

    void refreshKeepButton();
    void refreshSlotButtons();
    void slotButtonClicked (int slot);
    void refreshControlsFromProcessor();

    void onLoopLengthChanged (double value);
    void onRowHeightChanged (double value);
    void onMaxNoteChanged (double value);
    void onMinNoteChanged (double value);
    void shiftOctave (int semitones);
    void onDoubleLoopClicked();
    void duplicateSelectedSteps();
    void toggleWindowSize();

    // The grid's selection as (a, b) arguments: both ends as they are when a
    // selection exists, (-1, -1) otherwise.
    int selectionA() const noexcept;
    int selectionB() const noexcept;
    bool hasSelection() const noexcept;

    // Keyboard and screen readers (EditorAccessibility.cpp).
    void describeControls();
    void announcePatternChanges();
    void announcePatternChange (const juce::String& what);
    void showKeyboardFocus (bool shouldShow);
    void globalFocusChanged (juce::Component* focusedComponent) override;

    // Hides the focus ring on any press of the mouse in the window.
    struct MousePressWatcher : juce::MouseListener
    {
        explicit MousePressWatcher (VelmarinoAudioProcessorEditor& e) : editor (e) {}
        void mouseDown (const juce::MouseEvent&) override { editor.showKeyboardFocus (false); }
        VelmarinoAudioProcessorEditor& editor;
    };

    MousePressWatcher mousePressWatcher { *this };
    bool keyboardFocusShown = false;

    // Layout helpers (EditorLayout.cpp).
    void layoutRightColumn (juce::Rectangle<int> column);
    void layoutBottomPanel (int x, int y0, int width);
    void sizeGridToContent();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmarinoAudioProcessorEditor)
};
