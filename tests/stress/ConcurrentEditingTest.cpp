// One thread renders blocks of a playing transport while this thread edits
// the pattern and the settings as fast as it can. Under ThreadSanitizer the
// run must be free of races; under RealtimeSanitizer the audio thread must
// never allocate, free or block (beyond the synthesiser's own lock).

#include "support/ScriptedPlayHead.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
// Seconds each run lasts; long enough for many thousands of blocks.
double runSeconds()
{
    // The variable VELMARINO_STRESS_SECONDS overrides the length of the run; text that std::atof
    // cannot read gives 0.0, which leaves the edit loop almost no time.
    if (const auto* value = std::getenv ("VELMARINO_STRESS_SECONDS"))
        return std::atof (value);
    return 2.0;
}

// Each note gets a pitch 12..111, a start step 0..steps-1, a length of 1..8 steps and velocity
// 100; nothing stops two notes sharing a pitch and start.
std::vector<Note> bigPattern (juce::Random& random, int count, int steps)
{
    std::vector<Note> pattern;
    for (int i = 0; i < count; ++i)
        pattern.push_back ({ 12 + random.nextInt (100), random.nextInt (steps), 1 + random.nextInt (8), 100.0f });
    return pattern;
}
} // namespace

TEST (ConcurrentEditing, AudioThreadRendersWhileTheMessageThreadEdits)
{
    VelmarinoAudioProcessor processor;
    ScriptedPlayHead playHead;
    playHead.setPlaying (0.0, 174.0);
    processor.setPlayHead (&playHead);
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);

    // A fixed seed gives the same random values in the same order on every run, though how many
    // are drawn depends on how long the run lasts.
    juce::Random random (42);
    processor.notes = bigPattern (random, 1000, 32);
    processor.publishPattern();

    // A state the message thread restores now and then, as a host would.
    juce::MemoryBlock savedState;
    processor.getStateInformation (savedState);

    std::atomic<bool> running { true };
    std::atomic<long> blocksRendered { 0 };

    std::thread audioThread ([&]
    {
        // Allocated once at the largest block size; setSize with avoidReallocating set later
        // shrinks it within that allocation, so the audio thread does not allocate for it.
        juce::AudioBuffer<float> buffer (2, 4096);
        juce::MidiBuffer midi;
        // Space is reserved up front so that the events processBlock adds need not grow the buffer
        // on the audio thread.
        midi.ensureSize (65536);
        // Sizes cycle through one sample, the 4096 maximum and an empty block of 0 samples.
        const int sizes[] = { 512, 64, 1, 4096, 333, 0 };
        double ppq = 0.0;
        long block = 0;

        while (running.load())
        {
            const int size = sizes[block % 6];
            buffer.setSize (2, size, false, false, true);
            midi.clear();

            // Every 97th block the position jumps to block % 13, somewhere in 0..12 beats: block
            // 97 jumps to 6, block 194 to 12.
            if (block % 97 == 0)
                ppq = (double) (block % 13);   // jumps back and forth
            playHead.setPlaying (ppq, 174.0);
            // Every 211th block reports a stopped transport; the next block sets it playing again.
            if (block % 211 == 0)
                playHead.setStopped (ppq);

            processor.processBlock (buffer, midi);
            // Advances by the block's length in beats: at 174 bpm and 48 kHz a beat is about
            // 16551.7 samples, so a 512-sample block moves about 0.031 beats.
            ppq += size / (60.0 / 174.0 * 48000.0);
            ++block;
            blocksRendered.store (block);
        }
    });

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double> (runSeconds());
    long edits = 0;
    while (std::chrono::steady_clock::now() < deadline)
    {
        // Fifteen kinds of edit come in turn, one per pass; cases 8 and 14 act only on some of
        // their passes.
        switch (edits % 15)
        {
            case 0: processor.toggleNote (12 + random.nextInt (100), random.nextInt (32)); break;
            // The index may be one past the last note, so edits naming no existing note are made
            // as well.
            case 1: processor.moveNote (random.nextInt ((int) processor.notes.size() + 1), random.nextInt (32), 30 + random.nextInt (60)); break;
            case 2: processor.setNoteLength (random.nextInt ((int) processor.notes.size() + 1), random.nextInt (10)); break;
            case 3: processor.setVolumeLevel (random.nextFloat() * 2.0f); processor.setWaveformType (random.nextInt (4)); break;
            case 4: processor.setAttackTime (random.nextFloat() * 0.05f); processor.setReleaseTime (random.nextFloat() * 0.3f); break;
            case 5: processor.isMuted = (edits / 9) % 4 == 0; break;
            case 6: processor.requestSilence(); break;
            case 7: processor.undo(); break;
            case 8:
                // Since edits is also 8 modulo 15 here, this holds every 420th edit (8, 428, 848
                // and so on).
                if (edits % 140 == 8)
                {
                    processor.notes = bigPattern (random, 1000, 32);
                    processor.publishPattern();
                }
                break;
            case 9: processor.storePreset (random.nextInt (8)); break;
            case 10: processor.loadPreset (random.nextInt (8)); break;
            case 11: processor.generateRandomNotes (-1, -1, 12, -1, false); processor.randomizeTiming (4, 20); break;
            case 12: processor.setTotalSteps (16 + random.nextInt (113)); processor.doubleLoop(); break;
            case 13: processor.shiftNotes (1); processor.generateBassLine (VelmarinoAudioProcessor::BassTemplate::var1, -1, -1); break;
            case 14:
                // As 150 is a multiple of 15, the state is restored on every 150th edit: 14, 164,
                // 314 and so on.
                if (edits % 150 == 14)
                    processor.setStateInformation (savedState.getData(), (int) savedState.getSize());
                break;
            default: break;
        }
        ++edits;
    }

    // The audio thread is joined before the play head is detached, so no block runs while the play
    // head is taken away.
    running.store (false);
    audioThread.join();
    processor.setPlayHead (nullptr);

    EXPECT_GT (blocksRendered.load(), 1000);
    EXPECT_GT (edits, 1000);
    std::printf ("rendered %ld blocks during %ld edits\n", blocksRendered.load(), edits);
}
