// What the open window shows when it is repainted only where its components
// ask: the editor in a desktop window, driven tick by tick through a script of
// play positions, edits, selections, zooms and scrolls. After every tick the
// picture that a window keeps (painted only inside the regions requested
// since the last tick) must equal a full paint of the same state, and the
// requested regions must be no larger than the change calls for.

#include "EditorTestSupport.h"

#include "support/MouseEvents.h"

#include <functional>

using namespace editor_test;

namespace
{
// Collects the regions of the window that its components ask to have
// repainted, as the window's peer would.
class RepaintRecorder : public juce::CachedComponentImage
{
public:
    explicit RepaintRecorder (juce::Component& windowToWatch) : window (windowToWatch) {}

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { requested.add (window.getLocalBounds()); return true; }
    bool invalidate (const juce::Rectangle<int>& area) override { requested.add (area); return true; }
    void releaseResources() override {}

    juce::Component& window;
    juce::RectangleList<int> requested;
};

enum class Repaint
{
    nothing,      // not one pixel
    cursorOnly,   // at most the two columns of the cursor strips
    wholeGrid     // at least everything the viewport shows of the grid
};

const char* describe (Repaint r)
{
    switch (r)
    {
        case Repaint::nothing: return "nothing";
        case Repaint::cursorOnly: return "the cursor strips";
        case Repaint::wholeGrid: return "the whole visible grid";
    }
    return "";
}

struct ScriptStep
{
    const char* what;
    std::function<void()> action;
    Repaint expected;
};
} // namespace

class WindowRepaint : public EditorFixture
{
protected:
    void SetUp() override
    {
        processor->currentStepPosition = 0.0;
        auto& e = openEditor();

        // Ticks are the test's: the grid's own timer is stopped and its
        // cursor smoothing runs on the test's clock.
        e.sequencer.stopTimer();
        e.sequencer.clock = [this] { return now; };

        e.setTopLeftPosition (0, 0);
        e.addToDesktop (0);
        e.setVisible (true);
        dispatchPendingMessages();

        recorder = new RepaintRecorder (e);
        e.setCachedComponentImage (recorder);   // owned by the editor
        shown = fullPaint();
        recorder->requested.clear();
    }

    juce::Image fullPaint()
    {
        juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
        juce::Graphics g (image);
        editor->paintEntireComponent (g, false);
        return image;
    }

    // One tick of both timers after the step's action, 33 ms after the last.
    void tick()
    {
        now += 33.0;
        editor->sequencer.timerCallback();
        editor->timerCallback();
    }

    // What the window does with the requests: paints the editor again inside
    // exactly those regions, over what it showed before.
    void present()
    {
        if (! recorder->requested.isEmpty())
        {
            juce::Graphics g (shown);
            g.reduceClipRegion (recorder->requested);
            editor->paintEntireComponent (g, false);
        }

        recorder->requested.clear();
    }

    // The grid's visible part in the window's coordinates.
    juce::Rectangle<int> visibleGrid()
    {
        const auto inGrid = editor->gridViewport.getViewArea().getIntersection (grid().getLocalBounds());
        return editor->getLocalArea (&grid(), inGrid);
    }

    static juce::String differences (const juce::Image& a, const juce::Image& b)
    {
        int count = 0;
        juce::Rectangle<int> where;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                {
                    where = count++ == 0 ? juce::Rectangle<int> (x, y, 1, 1) : where.getUnion ({ x, y, 1, 1 });
                }

        return count == 0 ? juce::String() : juce::String (count) + " pixels differ within " + where.toString();
    }

    void expectRequested (Repaint expected)
    {
        const auto& requested = recorder->requested;
        const auto gridArea = visibleGrid();

        switch (expected)
        {
            case Repaint::nothing:
                EXPECT_TRUE (requested.isEmpty()) << "requested " << requested.getBounds().toString();
                break;

            case Repaint::cursorOnly:
            {
                EXPECT_FALSE (requested.isEmpty());
                long area = 0;
                for (const auto& r : requested)
                {
                    EXPECT_LE (r.getWidth(), 12) << r.toString();
                    area += (long) r.getWidth() * r.getHeight();
                }
                EXPECT_LE (area, 12L * gridArea.getHeight());
                break;
            }

            case Repaint::wholeGrid:
                EXPECT_TRUE (requested.containsRectangle (gridArea))
                    << "requested " << requested.getBounds().toString() << ", grid shows " << gridArea.toString();
                break;
        }
    }

    // Each step: its action (the window paints what the action asked for,
    // as it would before the next tick), then one tick, whose requests are
    // checked against what the step calls for, painted, and compared.
    void runScript (const std::vector<ScriptStep>& script)
    {
        for (size_t i = 0; i < script.size(); ++i)
        {
            const auto& step = script[i];
            SCOPED_TRACE (caseName (i, step.what) + " (expects " + describe (step.expected) + ")");

            const auto before = shown.createCopy();
            step.action();
            present();

            tick();
            expectRequested (step.expected);

            const auto full = fullPaint();

            // A step that is to repaint something changes the picture, so a
            // region it missed would show in the comparison below.
            if (step.expected != Repaint::nothing)
                EXPECT_FALSE (differences (before, full).isEmpty()) << "the step changed nothing on screen";

            present();
            const auto mismatch = differences (shown, full);
            EXPECT_TRUE (mismatch.isEmpty()) << mismatch;
        }
    }

    SequencerComponent& grid() { return editor->sequencer; }

    // The centre of a cell of the grid: a step, and a row counted from the
    // first row the viewport shows.
    juce::Point<int> visibleCell (int step, int row)
    {
        const auto firstRow = (int) std::ceil ((float) editor->gridViewport.getViewPositionY() / grid().getRowHeight());
        return { SequencerComponent::keyboardWidth + (int) (((float) step + 0.5f) * grid().getStepWidth()),
                 (int) (((float) (firstRow + row) + 0.5f) * grid().getRowHeight()) };
    }

    void publish (double position) { processor->currentStepPosition = position; }

    double now = 10000.0;
    RepaintRecorder* recorder = nullptr;
    juce::Image shown;
};

TEST_F (WindowRepaint, WindowShowsAFullPaintAfterEveryTick)
{
    auto& p = *processor;
    setPattern (p, { makeNote (60, 0, 2), makeNote (57, 5, 3), makeNote (48, 9, 1), makeNote (24, 12, 4) });

    const auto pressAt = [this] (juce::Point<int> at, juce::ModifierKeys mods)
    {
        grid().mouseDown (mouse::at (grid(), at.x, at.y, mods));
    };
    const auto dragTo = [this] (juce::Point<int> at, juce::ModifierKeys mods)
    {
        grid().mouseDrag (mouse::at (grid(), at.x, at.y, mods));
    };
    const auto releaseAt = [this] (juce::Point<int> at)
    {
        grid().mouseUp (mouse::at (grid(), at.x, at.y, juce::ModifierKeys()));
    };
    const auto noteAt = [this] (int step, int row, int length)
    {
        const auto cell = visibleCell (step, row);
        return makeNote (SequencerComponent::topPitch - (int) ((float) cell.y / grid().getRowHeight()), step, length);
    };

    const std::vector<ScriptStep> script {
        { "first tick", [] {}, Repaint::wholeGrid },
        { "nothing changes", [] {}, Repaint::nothing },
        { "transport stopped", [this] { publish (0.0); }, Repaint::nothing },
        { "position moves on", [this] { publish (3.0); }, Repaint::cursorOnly },
        { "cursor glides between blocks", [this] { now -= 20.0; }, Repaint::cursorOnly },
        { "glide ends after 100 ms", [this] { now += 120.0; }, Repaint::cursorOnly },
        { "cursor stands", [] {}, Repaint::nothing },
        { "position near the loop end", [this] { publish (31.6); }, Repaint::cursorOnly },
        { "cursor glides across the loop end", [this] { now -= 25.0; }, Repaint::cursorOnly },
        { "position at the loop start", [this] { publish (0.4); }, Repaint::cursorOnly },
        { "double click adds a note", [&, this] { const auto c = visibleCell (20, 3);
                                                  grid().mouseDoubleClick (mouse::at (grid(), c.x, c.y, mouse::leftButton, 2)); },
          Repaint::wholeGrid },
        { "pattern replaced from outside the grid", [&, this] { setPattern (p, { noteAt (2, 1, 3), noteAt (7, 4, 2), noteAt (11, 2, 1) }); },
          Repaint::wholeGrid },
        { "cursor moves over the new notes", [this] { publish (7.5); }, Repaint::cursorOnly },
        { "note moved by the processor", [&, this] { p.pushUndo(); p.moveNote (0, 4, p.notes[0].midiNote); now += 150.0; },
          Repaint::wholeGrid },
        { "undo", [&] { p.pushUndo(); p.moveNote (1, 9, p.notes[1].midiNote); p.undo(); }, Repaint::nothing },
        { "undo back to an older pattern", [&] { p.undo(); }, Repaint::wholeGrid },
        { "selection dragged", [&, this] { pressAt (visibleCell (3, 6), mouse::shiftLeft);
                                           dragTo (visibleCell (8, 6), mouse::shiftLeft); },
          Repaint::wholeGrid },
        { "selection released", [&, this] { releaseAt (visibleCell (8, 6)); }, Repaint::nothing },
        { "selection set by the editor's state", [this] { grid().selectionStart = 12; grid().selectionEnd = 4; },
          Repaint::wholeGrid },
        { "selection cleared by a click", [&, this] { pressAt (visibleCell (25, 8), mouse::leftButton); },
          Repaint::wholeGrid },
        { "note lengthened by its handle", [&, this] {
              const auto& n = p.notes[0];
              const auto handle = juce::Point<int> (SequencerComponent::keyboardWidth
                                                        + (int) ((float) (n.startStep + n.durationSteps) * grid().getStepWidth()) - 1,
                                                    (int) (((float) (SequencerComponent::topPitch - n.midiNote) + 0.5f) * grid().getRowHeight()));
              pressAt (handle, mouse::leftButton);
              dragTo (handle.translated ((int) (2.0f * grid().getStepWidth()), 0), mouse::leftButton); },
          Repaint::wholeGrid },
        { "length drag ends", [&, this] { releaseAt (visibleCell (0, 0)); }, Repaint::wholeGrid },
        { "horizontal zoom", [this] { grid().setHorizontalZoom (1.7f); }, Repaint::wholeGrid },
        { "cursor moves at that zoom", [this] { publish (9.25); }, Repaint::cursorOnly },
        { "row height set in its field", [this] { editor->rowHeightField.setValue (28.0, juce::sendNotification);
                                                  dispatchPendingMessages(); },
          Repaint::wholeGrid },
        { "scrolled sideways", [this] { editor->gridViewport.setViewPosition (editor->gridViewport.getViewPositionX() + 130,
                                                                              editor->gridViewport.getViewPositionY()); },
          Repaint::wholeGrid },
        { "cursor moves while scrolled", [this] { publish (12.0); }, Repaint::cursorOnly },
        { "cursor leaves the view", [this] { publish (30.0); }, Repaint::cursorOnly },
        { "cursor moves outside the view", [this] { publish (31.0); }, Repaint::nothing },
        { "scale", [&] { p.currentScale = 5; }, Repaint::wholeGrid },
        { "key", [&] { p.rootNote = 63; }, Repaint::wholeGrid },
        { "pitch range", [&] { p.minMidiNote = 40; p.maxMidiNote = 70; }, Repaint::wholeGrid },
        { "loop length", [&] { p.totalSteps = 64; p.publishPattern(); }, Repaint::wholeGrid },
        { "cursor on the longer loop", [this] { publish (2.0); }, Repaint::cursorOnly },
        { "zoomed out to the smallest zoom", [this] { grid().setHorizontalZoom (0.25f); grid().setVerticalZoom (0.25f); },
          Repaint::wholeGrid },
        { "cursor at the smallest zoom", [this] { publish (50.3); }, Repaint::cursorOnly },
        { "cursor stands again", [this] { now += 150.0; }, Repaint::nothing },
    };

    runScript (script);
}
