// Opening and closing the window many times on one processor: no memory is
// left behind and nothing in the processor changes, apart from the volume
// rule applied by the first opening.

#include "EditorTestSupport.h"
#include "support/StateBlocks.h"

#include <atomic>
#include <cstdlib>
#include <new>

// Counts the blocks that are alive through the global allocation functions of
// this test program. Only counting is added; allocation itself is unchanged.
namespace
{
std::atomic<long long> liveBlocks { 0 };

void* countedAllocate (std::size_t size)
{
    if (auto* block = std::malloc (size == 0 ? 1 : size))
    {
        liveBlocks.fetch_add (1, std::memory_order_relaxed);
        return block;
    }

    throw std::bad_alloc();
}

void countedRelease (void* block) noexcept
{
    if (block != nullptr)
    {
        liveBlocks.fetch_sub (1, std::memory_order_relaxed);
        std::free (block);
    }
}
} // namespace

void* operator new (std::size_t size) { return countedAllocate (size); }
void* operator new[] (std::size_t size) { return countedAllocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return countedAllocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return countedAllocate (size); } catch (...) { return nullptr; }
}
void operator delete (void* block) noexcept { countedRelease (block); }
void operator delete[] (void* block) noexcept { countedRelease (block); }
void operator delete (void* block, std::size_t) noexcept { countedRelease (block); }
void operator delete[] (void* block, std::size_t) noexcept { countedRelease (block); }
void operator delete (void* block, const std::nothrow_t&) noexcept { countedRelease (block); }
void operator delete[] (void* block, const std::nothrow_t&) noexcept { countedRelease (block); }

using namespace editor_test;

namespace
{
// Opens the window, uses it a little the way a host does (layout, a paint,
// some timer ticks) without touching a control, and closes it again.
void openUseAndClose (VelmarinoAudioProcessor& p)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (p.getActiveEditor(), editor.get());

    auto& e = dynamic_cast<VelmarinoAudioProcessorEditor&> (*editor);
    e.resized();
    auto image = e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);
    EXPECT_TRUE (image.isValid());
    e.timerCallback();
    dispatchPendingMessages();

    deleteEditor (p, std::move (editor));
    EXPECT_EQ (p.getActiveEditor(), nullptr);
    dispatchPendingMessages();
}
} // namespace

class EditorLifetime : public EditorFixture
{
};

TEST_F (EditorLifetime, FiftyOpeningsLeakNothingAndChangeNothing)
{
    auto& p = *processor;
    p.volumeLevel = 0.2f;
    p.currentScale = 7;
    p.rootNote = 65;
    p.totalSteps = 48;
    p.storePreset (4);
    p.pushUndo();
    const auto notes = p.notes;
    const auto undoDepth = p.undoStack.size();

    // The first opening applies the volume rule (0.2 is raised to 0.4).
    openUseAndClose (p);
    EXPECT_FLOAT_EQ (p.volumeLevel, 0.4f);
    const auto stateAfterFirst = savedState (p);

    // The framework fills its caches (fonts, glyphs, the logo in the image
    // cache, the shared look-and-feel) during the first openings; in this
    // program the count of live blocks stops moving after the 14th, and stays
    // put over 300 more.
    for (int i = 0; i < 20; ++i)
        openUseAndClose (p);

    dispatchPendingMessages();
    const auto blocksBefore = liveBlocks.load();

    for (int i = 0; i < 50; ++i)
        openUseAndClose (p);

    dispatchPendingMessages();
    const auto blocksAfter = liveBlocks.load();

    // One editor left open holds about 500 blocks (see below); 50 openings
    // may not leave even one block each.
    EXPECT_LT (blocksAfter - blocksBefore, 50) << "blocks still alive after 50 more openings";

    EXPECT_EQ (savedState (p), stateAfterFirst);
    EXPECT_EQ (p.notes, notes);
    EXPECT_EQ (p.undoStack.size(), undoDepth);
    EXPECT_TRUE (p.redoStack.empty());
    EXPECT_EQ (p.currentScale, 7);
    EXPECT_EQ (p.rootNote, 65);
    EXPECT_EQ (p.totalSteps, 48);
    EXPECT_FLOAT_EQ (p.volumeLevel, 0.4f);
    EXPECT_TRUE (p.presetHasData (4));
    EXPECT_FALSE (p.presetHasData (0));
}

TEST_F (EditorLifetime, OneLeftOpenEditorWouldBeSeen)
{
    // The threshold above is far below what a single editor holds.
    for (int i = 0; i < 20; ++i)
        openUseAndClose (*processor);
    dispatchPendingMessages();
    const auto before = liveBlocks.load();

    openEditor();
    dispatchPendingMessages();
    EXPECT_GT (liveBlocks.load() - before, 200);

    closeEditor();
    dispatchPendingMessages();
    EXPECT_LT (liveBlocks.load() - before, 50);
}
