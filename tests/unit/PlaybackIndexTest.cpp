// The processor finds the notes a block can start through an index by start
// step. This checks it against a plain walk over every note, block by block,
// on random patterns and transports.

#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace
{
// Note-ons of one block as a walk over the whole list would produce them:
// (note, offset) in list order; a block longer than the loop walks the list
// once for every pass it covers.
std::vector<std::pair<int, int>> referenceNoteOns (const std::vector<Note>& notes, int totalSteps, double ppq,
                                                   bool jumpedBack, double samplesPerBeat, int numSamples)
{
    // The playback's rounding rules: block edges within a thousandth of a
    // sample of a step boundary lie on it, and an event a hair short of a
    // whole sample falls on that sample.
    const auto onStepBoundary = [&] (double beats)
    {
        const auto nearest = std::round (beats * 4.0) * 0.25;
        return std::abs (beats - nearest) <= 1.0e-3 / samplesPerBeat ? nearest : beats;
    };
    const auto sampleOf = [&] (double offset) { return juce::jlimit (0, numSamples - 1, (int) (offset + 1.0e-3)); };

    const auto length = totalSteps * 0.25;
    auto blockStart = std::fmod (onStepBoundary (ppq), length);
    if (blockStart < 0.0)
        blockStart += length;
    const auto blockEnd = onStepBoundary (blockStart + numSamples / samplesPerBeat);

    std::vector<std::pair<int, int>> result;
    if (blockEnd - blockStart > length)
    {
        for (int pass = 0; pass * length < blockEnd; ++pass)
        {
            const auto from = pass == 0 ? blockStart : 0.0;
            const auto to = juce::jmin (length, blockEnd - pass * length);
            for (const auto& note : notes)
            {
                const auto start = note.startStep * 0.25;
                double offset;
                if (from <= start && start < to)
                    offset = (start + pass * length - blockStart) / (blockEnd - blockStart) * numSamples;
                else if (pass == 0 && jumpedBack && note.startStep == 0 && 0.0 < blockStart && blockStart < 0.1)
                    offset = 0.0;
                else
                    continue;
                result.emplace_back (note.midiNote, sampleOf (offset));
            }
        }
        return result;
    }

    const bool wraps = blockEnd > length;
    const auto wrapPoint = (length - blockStart) / (blockEnd - blockStart) * numSamples;

    for (const auto& note : notes)
    {
        const auto start = note.startStep * 0.25;
        double offset;
        if (wraps)
        {
            if (blockStart <= start && start < length)
                offset = (start - blockStart) / (blockEnd - blockStart) * numSamples;
            else if (0.0 <= start && start < blockEnd - length)
                offset = wrapPoint + start / (blockEnd - length) * (numSamples - wrapPoint);
            else
                continue;
        }
        else
        {
            if (blockStart <= start && start < blockEnd)
                offset = (start - blockStart) / (blockEnd - blockStart) * numSamples;
            else if (jumpedBack && note.startStep == 0 && 0.0 < blockStart && blockStart < 0.1)
                offset = 0.0;
            else
                continue;
        }
        result.emplace_back (note.midiNote, sampleOf (offset));
    }
    return result;
}
} // namespace

TEST (PlaybackIndex, NoteOnsMatchAPlainWalkOverEveryNote)
{
    juce::Random random (20261212);

    for (int round = 0; round < 60; ++round)
    {
        ProcessorHarness h { 44100.0 };
        h.processor.isMuted = true;

        const int steps = 16 + random.nextInt (113);
        std::vector<Note> pattern;
        const int numNotes = random.nextInt (400);
        for (int i = 0; i < numNotes; ++i)
            pattern.push_back ({ 20 + random.nextInt (90), random.nextInt (steps + 4), 1 + random.nextInt (6), 100.0f });
        h.setPattern (pattern, steps);

        const double bpm = 40.0 + random.nextInt (260);
        const double samplesPerBeat = 60.0 / bpm * 44100.0;
        double ppq = random.nextDouble() * 40.0;
        double lastPpq = -1.0;

        for (int block = 0; block < 80; ++block)
        {
            const int size = std::array<int, 6> { 1, 7, 64, 512, 4096, 100000 }[(size_t) random.nextInt (6)];
            if (random.nextInt (10) == 0)
                ppq = random.nextDouble() * 40.0;   // jump anywhere
            if (random.nextInt (20) == 0)
                ppq = std::floor (ppq / (steps * 0.25)) * steps * 0.25 + 0.05;   // just past a loop start

            const bool jumpedBack = lastPpq >= 0.0 && ppq < lastPpq - 1.0;
            const auto expected = referenceNoteOns (pattern, steps, ppq, jumpedBack, samplesPerBeat, size);

            // The buffer orders events by sample; compare per offset in list order.
            std::multimap<int, int> expectedByOffset, actualByOffset;
            for (const auto& [note, offset] : expected)
                expectedByOffset.emplace (offset, note);
            for (const auto& e : h.playBlock (ppq, size, bpm))
                if (e.isNoteOn)
                    actualByOffset.emplace (e.sample, e.note);

            ASSERT_EQ (actualByOffset, expectedByOffset) << "round " << round << " block " << block << " ppq " << ppq;
            lastPpq = ppq;
            ppq += size / samplesPerBeat;
        }
    }
}
