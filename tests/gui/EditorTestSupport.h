#pragma once

// Shared pieces of the editor's GUI tests: a message loop that can be pumped,
// framework-driven clicks and selections, a desktop seam that records the
// export actions' drags and reveals, and a temporary application-data folder.

#include "support/TemporaryFolder.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace editor_test
{
// Dispatches every message that is already queued (clicks posted by
// triggerClick, combo-box change notifications, slider updates).
inline void dispatchPendingMessages()
{
    auto* mm = juce::MessageManager::getInstance();
    auto done = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([done] { *done = true; });

    for (int i = 0; i < 2000 && ! *done; ++i)
        mm->runDispatchLoopUntil (1);

    ASSERT_TRUE (*done) << "the message queue did not drain";
}

// A click as the framework delivers it: triggerClick posts a message to the
// button, which runs its click handling when the message is dispatched.
inline void click (juce::Button& button)
{
    button.triggerClick();
    dispatchPendingMessages();
}

// A user's choice in a combo box (the change notification is asynchronous).
inline void choose (juce::ComboBox& box, int itemId)
{
    box.setSelectedId (itemId, juce::sendNotification);
    dispatchPendingMessages();
}

// Records what the export actions ask of the desktop and points the exports
// at a folder of the test's choosing.
struct RecordingDesktop : ExportDesktop
{
    juce::File applicationDataFolder;
    std::vector<juce::StringArray> drags;
    std::vector<juce::Component*> dragSources;
    std::vector<juce::File> revealed;

    juce::File getApplicationDataFolder() const override { return applicationDataFolder; }

    void performExternalFileDrag (const juce::StringArray& files, juce::Component* source) override
    {
        drags.push_back (files);
        dragSources.push_back (source);
    }

    void revealToUser (const juce::File& target) override { revealed.push_back (target); }
};

inline std::vector<Note> mainNotesOf (const std::vector<Note>& notes)
{
    std::vector<Note> result;
    for (const auto& n : notes)
        if (! isBassPitch (n.midiNote))
            result.push_back (n);
    return result;
}

inline std::vector<Note> bassNotesOf (const std::vector<Note>& notes)
{
    std::vector<Note> result;
    for (const auto& n : notes)
        if (isBassPitch (n.midiNote))
            result.push_back (n);
    return result;
}

// A test-name suffix from a case's description.
inline std::string caseName (size_t index, const char* what)
{
    return std::to_string (index) + "_"
         + juce::String (what).retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")
               .toStdString();
}

inline Note makeNote (int pitch, int start, int length) { return { pitch, start, length, 100.0f }; }

// Replaces the pattern the way an operation would (hand-over included) and
// forgets the history, so each case starts from a known state.
inline void setPattern (VelmarinoAudioProcessor& p, std::vector<Note> notes)
{
    p.notes = std::move (notes);
    p.undoStack.clear();
    p.redoStack.clear();
    p.publishPattern();
}

// As in a host: the editor inside a window component on the desktop, so that
// keys, drops, mouse presses and accessibility reach it through the window's
// peer. Take it out again with takeOffDesktop before either is deleted.
inline void putOnDesktop (juce::Component& hostWindow, juce::Component& editor)
{
    hostWindow.setSize (editor.getWidth(), editor.getHeight());
    hostWindow.addAndMakeVisible (editor);
    hostWindow.addToDesktop (0);
    hostWindow.setVisible (true);
}

inline void takeOffDesktop (juce::Component& hostWindow, juce::Component* editor)
{
    hostWindow.removeFromDesktop();
    if (editor != nullptr)
        hostWindow.removeChildComponent (editor);
}

// The rows of the given notes that the grid's viewport does not show in full,
// as a failure naming them; notes the grid has no row for are not counted.
inline ::testing::AssertionResult rowsAreInView (const VelmarinoAudioProcessorEditor& e, const std::vector<Note>& notes)
{
    const auto view = e.gridViewport.getViewArea();
    const auto rowHeight = e.sequencer.getRowHeight();
    juce::StringArray hidden;

    for (const auto& note : notes)
    {
        if (note.midiNote < SequencerComponent::bottomPitch || note.midiNote > SequencerComponent::topPitch)
            continue;

        const auto top = (int) ((float) (SequencerComponent::topPitch - note.midiNote) * rowHeight);
        const auto bottom = top + (int) rowHeight - 1;
        if (top < view.getY() || bottom > view.getBottom())
            hidden.add (juce::String (note.midiNote) + " at y " + juce::String (top));
    }

    if (hidden.isEmpty())
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "view " << view.toString() << " hides rows " << hidden.joinIntoString (", ");
}

// Deletes an editor the way a plug-in wrapper does: the processor is told
// first, so that it stops handing the editor out. Since JUCE 8 the processor
// keeps a plain pointer to its editor and relies on this call.
inline void deleteEditor (juce::AudioProcessor& processor, std::unique_ptr<juce::AudioProcessorEditor> editor)
{
    processor.editorBeingDeleted (editor.get());
    editor.reset();
}

// The GUI framework for a test suite, plus one processor and its editor built
// through the host-facing createEditor.
class EditorFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    static void TearDownTestSuite() { gui.reset(); }

    void TearDown() override
    {
        closeEditor();
        processor.reset();
        dispatchPendingMessages();
    }

    VelmarinoAudioProcessorEditor& openEditor()
    {
        closeEditor();
        std::unique_ptr<juce::AudioProcessorEditor> created (processor->createEditorIfNeeded());
        auto* typed = dynamic_cast<VelmarinoAudioProcessorEditor*> (created.get());
        EXPECT_NE (typed, nullptr);
        created.release();
        editor.reset (typed);
        return *editor;
    }

    void closeEditor()
    {
        if (editor != nullptr)
            deleteEditor (*processor, std::unique_ptr<juce::AudioProcessorEditor> (editor.release()));
    }

    static inline std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;

    std::unique_ptr<VelmarinoAudioProcessor> processor = std::make_unique<VelmarinoAudioProcessor>();
    std::unique_ptr<VelmarinoAudioProcessorEditor> editor;
};
} // namespace editor_test
