// MIDI files dropped onto the step grid of an open editor: the drag and drop
// reaches the grid through the window's peer as the operating system's drops
// do, the grid lights its outline while a MIDI file is over it, a drop
// replaces the pattern as one undo step and refreshes the controls, and a bad
// file changes nothing and is explained over the grid for a few seconds.

#include "EditorTestSupport.h"
#include "support/SmfBuilder.h"

using namespace editor_test;

namespace
{
const juce::Colour dropOutline { 0xFF00FF7F };

bool isNear (juce::Colour a, juce::Colour b, int tolerance = 8)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

class MidiFileDrop : public EditorFixture
{
protected:
    void SetUp() override
    {
        auto& e = openEditor();
        setPattern (*processor, { makeNote (40, 0, 2), makeNote (50, 40, 4), makeNote (20, 60, 1) });
        processor->setTotalSteps (64);
        e.loopLengthField.setValue (64, juce::sendNotification);

        // As in a host: the editor in a window on the desktop, so that drops
        // arrive through the window's peer.
        putOnDesktop (hostWindow, e);
        dispatchPendingMessages();
        ASSERT_NE (hostWindow.getPeer(), nullptr);

        // The first paint places the version label; from then on no control moves.
        e.createComponentSnapshot (e.getLocalBounds());
    }

    void TearDown() override
    {
        takeOffDesktop (hostWindow, editor.get());
        EditorFixture::TearDown();
    }

    juce::String writeFile (const char* name, const smf::Bytes& bytes)
    {
        const auto file = temp.folder.getChildFile (name);
        EXPECT_TRUE (smf::writeTo (file, bytes));
        return file.getFullPathName();
    }

    // A point in the middle of the grid's visible part, in window coordinates.
    juce::Point<int> overTheGrid() const { return editor->gridViewport.getBounds().getCentre(); }

    static juce::ComponentPeer::DragInfo drag (juce::StringArray files, juce::Point<int> position)
    {
        juce::ComponentPeer::DragInfo info;
        info.files = std::move (files);
        info.position = position;
        return info;
    }

    bool moveOver (const juce::StringArray& files, juce::Point<int> position)
    {
        const auto taken = hostWindow.getPeer()->handleDragMove (drag (files, position));
        dispatchPendingMessages();
        return taken;
    }

    bool drop (const juce::StringArray& files)
    {
        const auto position = overTheGrid();
        hostWindow.getPeer()->handleDragMove (drag (files, position));
        const auto taken = hostWindow.getPeer()->handleDragDrop (drag (files, position));
        dispatchPendingMessages();
        return taken;
    }

    // The grid's visible part as the grid paints it.
    juce::Image gridOnScreen() const
    {
        return editor->sequencer.createComponentSnapshot (editor->gridViewport.getViewArea(), true);
    }

    std::vector<juce::Rectangle<int>> controlBounds() const
    {
        std::vector<juce::Rectangle<int>> bounds;
        for (auto* child : editor->getChildren())
            bounds.push_back (child->getBounds());
        return bounds;
    }

    TemporaryFolder temp;
    juce::Component hostWindow;
};

// A four-bar riff: one note in bar 1 and one in bar 3, so the loop becomes 48 steps.
smf::Bytes riff()
{
    return smf::file (1, 480, { smf::Track().tempo (0, 500000).endOfTrack(),
                                smf::Track().note (0, 240, 60, 100).note (480 * 8 + 120 * 3, 360, 67, 90).endOfTrack() });
}

const std::vector<Note> riffNotes { makeNote (60, 0, 2), { 67, 35, 3, 90.0f } };
}

TEST_F (MidiFileDrop, OnlyMidiFilesAreTaken)
{
    const auto mid = writeFile ("riff.mid", riff());
    const auto upper = writeFile ("RIFF.MIDI", riff());
    const auto smfName = writeFile ("riff.smf", riff());
    const auto wav = temp.folder.getChildFile ("take.wav").getFullPathName();
    const auto text = temp.folder.getChildFile ("notes.txt").getFullPathName();

    const std::pair<juce::StringArray, bool> cases[] = {
        { { mid }, true },
        { { upper }, true },
        { { smfName }, true },
        { { wav }, false },
        { { wav, text }, false },
        { { text, mid }, true },
    };

    for (const auto& [files, taken] : cases)
    {
        EXPECT_EQ (editor->sequencer.isInterestedInFileDrag (files), taken) << files.joinIntoString (", ");
        EXPECT_EQ (moveOver (files, overTheGrid()), taken) << files.joinIntoString (", ");
        EXPECT_EQ (editor->sequencer.isFileDragOver(), taken) << files.joinIntoString (", ");
        hostWindow.getPeer()->handleDragExit (drag (files, overTheGrid()));
        EXPECT_FALSE (editor->sequencer.isFileDragOver());
    }

    // Over the controls beside the grid nothing takes a file.
    EXPECT_FALSE (moveOver ({ mid }, editor->newButton.getBounds().getCentre()));
    EXPECT_FALSE (editor->sequencer.isFileDragOver());
}

TEST_F (MidiFileDrop, TheGridLightsItsVisibleOutlineWhileAMidiFileIsOverIt)
{
    const auto mid = writeFile ("riff.mid", riff());
    const auto edge = [this]
    {
        const auto image = gridOnScreen();
        return image.getPixelAt (image.getWidth() / 2, 1);
    };

    EXPECT_FALSE (isNear (edge(), dropOutline)) << edge().toDisplayString (true);

    ASSERT_TRUE (moveOver ({ mid }, overTheGrid()));
    EXPECT_TRUE (isNear (edge(), dropOutline)) << edge().toDisplayString (true);

    // Moving out of the grid (onto the controls) puts it out again.
    EXPECT_FALSE (moveOver ({ mid }, editor->undoButton.getBounds().getCentre()));
    EXPECT_FALSE (editor->sequencer.isFileDragOver());
    EXPECT_FALSE (isNear (edge(), dropOutline)) << edge().toDisplayString (true);
}

TEST_F (MidiFileDrop, ADropReplacesThePatternAsOneUndoStepAndRefreshesTheControls)
{
    auto& e = *editor;
    auto& p = *processor;
    const auto before = p.notes;
    e.sequencer.selectionStart = 2;
    e.sequencer.selectionEnd = 9;
    const auto scale = p.currentScale;
    const auto attack = p.attackTime;

    ASSERT_TRUE (drop ({ temp.folder.getChildFile ("readme.txt").getFullPathName(),
                         writeFile ("first.mid", riff()),
                         writeFile ("second.mid", smf::file (0, 96, { smf::Track().note (0, 24, 72).endOfTrack() })) }));

    EXPECT_EQ (p.notes, riffNotes);
    EXPECT_EQ (p.totalSteps, 48);
    EXPECT_EQ (p.undoStack.size(), 1u);
    EXPECT_EQ (p.currentScale, scale);
    EXPECT_EQ (p.attackTime, attack);

    EXPECT_FALSE (e.sequencer.isFileDragOver());
    EXPECT_EQ (e.sequencer.selectionStart, -1);
    EXPECT_EQ (e.sequencer.selectionEnd, -1);
    EXPECT_TRUE (e.sequencer.getDropMessage().isEmpty());

    // The loop-length field and the grid's width follow the new loop.
    EXPECT_EQ (e.loopLengthField.getValue(), 48.0);
    EXPECT_EQ (e.sequencer.getWidth(), e.sequencer.getRequiredWidth());

    click (e.undoButton);
    EXPECT_EQ (p.notes, before);
    click (e.redoButton);
    EXPECT_EQ (p.notes, riffNotes);
}

TEST_F (MidiFileDrop, ABadFileChangesNothingAndTheGridSaysWhyForAFewSeconds)
{
    auto& e = *editor;
    auto& p = *processor;
    double now = 1000.0;
    e.sequencer.clock = [&now] { return now; };

    const auto before = p.notes;
    const auto bounds = controlBounds();
    const auto gridBefore = gridOnScreen();

    ASSERT_TRUE (drop ({ writeFile ("broken.mid", { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1 }) }));

    EXPECT_EQ (p.notes, before);
    EXPECT_EQ (p.totalSteps, 64);
    EXPECT_TRUE (p.undoStack.empty());
    EXPECT_EQ (e.loopLengthField.getValue(), 64.0);
    EXPECT_EQ (controlBounds(), bounds);
    EXPECT_EQ (e.sequencer.getDropMessage(), midiImport::describe (midiImport::Problem::notAMidiFile));

    // The message is painted near the top of the visible grid, in a dark box.
    const auto withMessage = gridOnScreen();
    const auto centre = juce::Point<int> (withMessage.getWidth() / 2 + 25, 32);
    const auto shown = withMessage.getPixelAt (centre.x, centre.y - 12);
    EXPECT_LT (shown.getBrightness(), 0.15f) << shown.toDisplayString (true);
    int differing = 0;
    for (int y = 12; y < 52; ++y)
        for (int x = 60; x < withMessage.getWidth() - 12; ++x)
            differing += withMessage.getPixelAt (x, y) != gridBefore.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (differing, 1000);

    // Still there just before the time is up, gone after it.
    now += SequencerComponent::dropMessageDurationMs - 1.0;
    e.sequencer.timerCallback();
    EXPECT_FALSE (e.sequencer.getDropMessage().isEmpty());
    now += 2.0;
    e.sequencer.timerCallback();
    EXPECT_TRUE (e.sequencer.getDropMessage().isEmpty());

    const auto after = gridOnScreen();
    EXPECT_EQ (after.getPixelAt (centre.x, centre.y - 12), gridBefore.getPixelAt (centre.x, centre.y - 12));
}

TEST_F (MidiFileDrop, EachKindOfRefusalHasItsOwnMessage)
{
    const std::pair<smf::Bytes, midiImport::Problem> files[] = {
        { smf::file (0, 96, { smf::Track().tempo (0, 500000).endOfTrack() }), midiImport::Problem::noNotes },
        { smf::file (2, 96, { smf::Track().note (0, 24, 60).endOfTrack() }), midiImport::Problem::unsupportedType },
        { smf::file (0, 0xe728, { smf::Track().note (0, 24, 60).endOfTrack() }), midiImport::Problem::timeCodeDivision },
        { smf::file (0, 96, { smf::Track().note (96 * 40, 24, 60).endOfTrack() }), midiImport::Problem::notesPastLoop },
    };

    juce::StringArray messages;
    for (const auto& [bytes, problem] : files)
    {
        const auto before = processor->notes;
        ASSERT_TRUE (drop ({ writeFile ("refused.mid", bytes) }));
        EXPECT_EQ (processor->notes, before);
        EXPECT_EQ (editor->sequencer.getDropMessage(), midiImport::describe (problem));
        messages.addIfNotAlreadyThere (editor->sequencer.getDropMessage());
    }
    EXPECT_EQ (messages.size(), 4);
}

TEST_F (MidiFileDrop, AfterADropTheImportedNotesAreInViewFromTheLoopStart)
{
    auto& e = *editor;
    // 20-pixel rows: the grid is 1460 pixels tall, far more than the view.
    e.rowHeightField.setValue (20.0, juce::sendNotification);
    const auto viewHeight = e.gridViewport.getViewHeight();
    ASSERT_LT (viewHeight, 61 * 20);

    // The pitches one step after the other, then the first pitch again on
    // `lastStep` (after them), which sets the loop length.
    const auto melody = [] (std::initializer_list<int> pitches, int lastStep)
    {
        smf::Track track;
        int tick = 0;
        for (auto pitch : pitches)
        {
            track.note ((std::uint32_t) tick, 120, pitch, 100);
            tick += 120;
        }
        return smf::file (0, 480, { track.note ((std::uint32_t) lastStep * 120, 120, *pitches.begin(), 100).endOfTrack() });
    };

    const struct
    {
        const char* what;
        smf::Bytes file;
        int expectedViewY;   // -1: any position that shows every note
    } cases[] = {
        { "an eight-note melody of 60..72 over 128 steps", melody ({ 60, 62, 64, 65, 67, 69, 71, 72 }, 120), -1 },
        { "a melody at the top rows", melody ({ 84, 83, 81, 79 }, 8), -1 },
        { "a bass line at the bottom rows", melody ({ 12, 14, 19, 24 }, 8), -1 },
        { "a span taller than the view: the highest at the top", melody ({ 80, 20, 50 }, 8), (84 - 80) * 20 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        e.gridViewport.setViewPosition (5000, 5000);   // scrolled to the far corner
        const auto scrolledTo = e.gridViewport.getViewPosition();
        ASSERT_GT (scrolledTo.y, 0);

        ASSERT_TRUE (drop ({ writeFile ("melody.mid", c.file) }));
        ASSERT_TRUE (e.sequencer.getDropMessage().isEmpty());

        EXPECT_EQ (e.gridViewport.getViewPositionX(), 0);
        if (c.expectedViewY >= 0)
            EXPECT_EQ (e.gridViewport.getViewPositionY(), c.expectedViewY);
        else
            EXPECT_TRUE (rowsAreInView (e, processor->notes));
    }

    // A refused file leaves the view where it was.
    e.gridViewport.setViewPosition (0, 5000);
    const auto before = e.gridViewport.getViewPosition();
    ASSERT_TRUE (drop ({ writeFile ("broken.mid", { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1 }) }));
    ASSERT_FALSE (e.sequencer.getDropMessage().isEmpty());
    EXPECT_EQ (e.gridViewport.getViewPosition(), before);
}
