#include "PatternHandOver.h"

PatternSnapshot::PatternSnapshot (std::vector<Note> notesToPlay, int loopLengthInSteps)
    : notes (std::move (notesToPlay)),
      totalSteps (juce::jmax (0, loopLengthInSteps))
{
    // Counting sort of the note indices by start step; indices stay ascending
    // within a step, so notes of one step keep their list order.
    stepOffsets.assign ((size_t) totalSteps + 1, 0);

    for (const auto& note : notes)
        if (note.startStep >= 0 && note.startStep < totalSteps)
            ++stepOffsets[(size_t) note.startStep + 1];

    for (size_t step = 1; step < stepOffsets.size(); ++step)
        stepOffsets[step] += stepOffsets[step - 1];

    notesByStep.resize ((size_t) stepOffsets.back());
    auto nextSlot = stepOffsets;

    for (int index = 0; index < (int) notes.size(); ++index)
    {
        const auto start = notes[(size_t) index].startStep;
        if (start >= 0 && start < totalSteps)
            notesByStep[(size_t) nextSlot[(size_t) start]++] = index;
    }
}

PatternHandOver::~PatternHandOver()
{
    freeRetiredSnapshots();
    delete pending.exchange (nullptr);
    delete current;
}

void PatternHandOver::publish (std::unique_ptr<PatternSnapshot> snapshot)
{
    freeRetiredSnapshots();

    // A snapshot still pending was never taken by the audio thread, so it is
    // ours to free.
    delete pending.exchange (snapshot.release(), std::memory_order_acq_rel);
}

const PatternSnapshot* PatternHandOver::acquireLatest() noexcept
{
    // Only take a new snapshot when the old one can be handed back.
    if (retiredFifo.getFreeSpace() > 0)
    {
        if (auto* newest = pending.exchange (nullptr, std::memory_order_acq_rel))
        {
            if (current != nullptr)
            {
                const auto scope = retiredFifo.write (1);
                (scope.blockSize1 > 0 ? retired[(size_t) scope.startIndex1]
                                      : retired[(size_t) scope.startIndex2]) = current;
            }
            current = newest;
        }
    }

    return current;
}

void PatternHandOver::freeRetiredSnapshots()
{
    const auto scope = retiredFifo.read (retiredFifo.getNumReady());
    scope.forEach ([this] (int index)
    {
        delete retired[(size_t) index];
        retired[(size_t) index] = nullptr;
    });
}
