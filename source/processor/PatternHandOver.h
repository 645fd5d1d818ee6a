#pragma once

#include "Note.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

// An immutable copy of the pattern as the audio thread plays it: the notes in
// list order, the loop length, and an index of the notes by their start step
// so that a block only looks at the notes it can start.
struct PatternSnapshot
{
    PatternSnapshot (std::vector<Note> notesToPlay, int loopLengthInSteps);

    std::vector<Note> notes;
    int totalSteps = 0;

    // Note indices (ascending) of the notes starting on each step 0..totalSteps-1,
    // stored back to back: step s owns [stepOffsets[s], stepOffsets[s + 1]).
    std::vector<int> stepOffsets;
    std::vector<int> notesByStep;
};

// Hands pattern snapshots from the message thread to the audio thread without
// locks and without the audio thread ever allocating or freeing memory.
//
// The message thread publishes a new snapshot into a single pending slot. The
// audio thread takes ownership of it with an exchange at the start of a block
// and passes the snapshot it played before back through a small FIFO; the
// message thread frees those at its next publish. A pending snapshot that the
// audio thread never took is freed by the message thread when it replaces it.
class PatternHandOver
{
public:
    PatternHandOver() = default;
    ~PatternHandOver();

    // Message thread.
    void publish (std::unique_ptr<PatternSnapshot> snapshot);

    // Audio thread: the newest published snapshot (or the one in use when
    // nothing new arrived). Null only before the first publish.
    const PatternSnapshot* acquireLatest() noexcept;

private:
    void freeRetiredSnapshots();

    static constexpr int retireCapacity = 8;

    std::atomic<PatternSnapshot*> pending { nullptr };
    PatternSnapshot* current = nullptr;   // owned by the audio thread

    juce::AbstractFifo retiredFifo { retireCapacity };
    std::array<PatternSnapshot*, retireCapacity> retired {};

    JUCE_DECLARE_NON_COPYABLE (PatternHandOver)
};
