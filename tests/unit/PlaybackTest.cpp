#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

// At 120 bpm and 48 kHz a beat is 24 000 samples; with 32 steps the pattern
// is 8 beats long.
namespace
{
constexpr double rate = 48000.0;

MidiEvent on (int note, int sample) { return { true, note, sample, 127 }; }
MidiEvent off (int note, int sample) { return { false, note, sample, 0 }; }

using Events = std::vector<MidiEvent>;
} // namespace

class PlaybackTest : public ::testing::Test
{
protected:
    ProcessorHarness h { rate };
};

TEST_F (PlaybackTest, NoteOnStepFourLandsOnFirstSampleOfBlockAtBeatOne)
{
    h.setPattern ({ { 60, 4, 1, 100.0f } });
    EXPECT_EQ (h.playBlock (1.0, 512), (Events { on (60, 0) }));
}

TEST_F (PlaybackTest, NoteOnAndOffOffsetsArePositionsInsideTheBlock)
{
    // Step 5 starts at beat 1.25 and ends at 1.5; the block covers 1.125..1.375.
    h.setPattern ({ { 62, 5, 1, 100.0f } });
    EXPECT_EQ (h.playBlock (1.125, 6000), (Events { on (62, 3000) }));
    // Next block 1.375..1.625: the end at 1.5 is half way.
    EXPECT_EQ (h.playBlock (1.375, 6000), (Events { off (62, 3000) }));
    EXPECT_TRUE (h.processor.activeNotes.empty());
}

TEST_F (PlaybackTest, BlockCrossingTheLoopEndPlaysNotesBeforeAndAfterTheWrapPoint)
{
    // Block 7.5..8.5 beats: the wrap point lies half way, at sample 12 000.
    // Step 0's note ends at 0.5 after the restart, the block's last position.
    h.setPattern ({ { 64, 0, 2, 100.0f }, { 67, 31, 1, 100.0f } });
    EXPECT_EQ (h.playBlock (7.5, 24000), (Events { on (67, 6000), on (64, 12000), off (67, 12000), off (64, 24000) }));
}

TEST_F (PlaybackTest, NotesInOneBlockAreAddedInListOrder)
{
    h.setPattern ({ { 70, 1, 1, 100.0f }, { 50, 0, 1, 100.0f }, { 60, 1, 1, 100.0f } });
    // Block 0..0.5 beats (12 000 samples): step 0 at 0, step 1 at 6000.
    // The one-step notes also end inside the block; note-offs follow in note order.
    EXPECT_EQ (h.playBlock (0.0, 12000), (Events { on (50, 0), on (70, 6000), on (60, 6000),
                                                   off (50, 6000), off (60, 12000), off (70, 12000) }));
}

TEST_F (PlaybackTest, SecondNoteOfTheSamePitchOverwritesTheFirstEntry)
{
    h.setPattern ({ { 60, 0, 4, 100.0f }, { 60, 1, 1, 100.0f } });
    EXPECT_EQ (h.playBlock (0.0, 12000), (Events { on (60, 0), on (60, 6000), off (60, 12000) }));
    // The first note's end (beat 1.0) passes without a second note-off.
    EXPECT_EQ (h.playBlock (0.5, 24000), Events {});
}

TEST_F (PlaybackTest, JumpBackOfMoreThanOneBeatStopsSoundingNotesAtSampleZero)
{
    h.setPattern ({ { 72, 16, 8, 100.0f }, { 48, 17, 8, 100.0f } });
    h.playBlock (4.0, 6000);   // starts 72
    h.playBlock (4.25, 6000);  // starts 48
    EXPECT_EQ (h.playBlock (2.0, 512), (Events { off (48, 0), off (72, 0) }));
    EXPECT_TRUE (h.processor.activeNotes.empty());
}

TEST_F (PlaybackTest, JumpBackOfOneBeatOrLessIsNotDetected)
{
    h.setPattern ({ { 72, 16, 16, 100.0f } });
    h.playBlock (4.0, 512);
    EXPECT_EQ (h.playBlock (3.0, 512), Events {});
    EXPECT_TRUE (h.processor.activeNotes.contains (72));
}

TEST_F (PlaybackTest, JumpBackIntoTheFirstTenthOfABeatCatchesUpStepZeroNotes)
{
    h.setPattern ({ { 60, 0, 1, 100.0f } });
    h.playBlock (5.0, 512);
    EXPECT_EQ (h.playBlock (0.05, 512), (Events { on (60, 0) }));

    // Without a jump the same position does not start it.
    ProcessorHarness fresh { rate };
    fresh.setPattern ({ { 60, 0, 1, 100.0f } });
    EXPECT_EQ (fresh.playBlock (0.05, 512), Events {});
}

TEST_F (PlaybackTest, HostLoopPointsAlignThePatternToTheLoopStart)
{
    h.setPattern ({ { 60, 0, 1, 100.0f } });
    h.playHead.setPlaying (3.0);
    h.playHead.info.setLoopPoints (juce::AudioPlayHead::LoopPoints { 3.0, 7.0 });
    EXPECT_EQ (h.runBlock (512), (Events { on (60, 0) }));
}

TEST_F (PlaybackTest, LoopPointsWithNonPositiveEndAreIgnored)
{
    h.setPattern ({ { 60, 0, 1, 100.0f } });
    h.playHead.setPlaying (3.0);
    h.playHead.info.setLoopPoints (juce::AudioPlayHead::LoopPoints { 3.0, 0.0 });
    EXPECT_EQ (h.runBlock (512), Events {});
}

TEST_F (PlaybackTest, StoppingSendsNoteOffsAndSilencesEveryVoiceAtOnce)
{
    h.setPattern ({ { 72, 0, 16, 100.0f }, { 48, 0, 16, 100.0f } });
    h.playBlock (0.0, 512);
    juce::MidiBuffer hostMidi;
    hostMidi.addEvent (juce::MidiMessage::noteOn (1, 90, 1.0f), 0);
    h.playBlock (0.1, 512);
    h.runBlock (512, hostMidi);   // still playing: host note starts too
    EXPECT_EQ (h.activeVoiceCount(), 3);

    h.playHead.setStopped (0.3);
    EXPECT_EQ (h.runBlock (512), (Events { off (48, 0), off (72, 0) }));
    EXPECT_EQ (h.activeVoiceCount(), 0);
    EXPECT_EQ (h.peak(), 0.0f);
}

TEST_F (PlaybackTest, StoppedTransportPlaysNoPatternButHostMidiSoundsAndCursorFollows)
{
    h.setPattern ({ { 60, 0, 1, 100.0f } });
    h.playHead.setStopped (2.5);
    juce::MidiBuffer hostMidi;
    hostMidi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
    EXPECT_EQ (h.runBlock (2048, hostMidi), (Events { on (60, 0) }));   // only the host's note
    EXPECT_GT (h.peak(), 0.01f);
    EXPECT_DOUBLE_EQ (h.processor.currentStepPosition.load(), 10.0);
}

TEST_F (PlaybackTest, CursorWrapsNegativePositionsIntoThePattern)
{
    h.playHead.setStopped (-1.0);
    h.runBlock (64);
    EXPECT_DOUBLE_EQ (h.processor.currentStepPosition.load(), 28.0);
}

struct TransportCase
{
    const char* name;
    bool hasPosition;
    bool hasBpm;
    double bpm;
};

class TransportWithoutTempoTest : public ::testing::TestWithParam<TransportCase> {};

TEST_P (TransportWithoutTempoTest, NeverPlaysThePattern)
{
    const auto& param = GetParam();
    ProcessorHarness h { rate };
    h.setPattern ({ { 60, 0, 1, 100.0f }, { 62, 1, 1, 100.0f } });
    h.playHead.hasPosition = param.hasPosition;
    h.playHead.info = {};
    h.playHead.info.setIsPlaying (true);
    h.playHead.info.setPpqPosition (0.0);
    if (param.hasBpm)
        h.playHead.info.setBpm (param.bpm);

    EXPECT_EQ (h.runBlock (48000), Events {});
    EXPECT_EQ (h.peak(), 0.0f);
    if (! param.hasPosition)
        EXPECT_EQ (h.processor.currentStepPosition.load(), 0.0);
}

INSTANTIATE_TEST_SUITE_P (Transports, TransportWithoutTempoTest,
                          ::testing::Values (TransportCase { "noPosition", false, true, 120.0 },
                                             TransportCase { "noBpm", true, false, 0.0 },
                                             TransportCase { "zeroBpm", true, true, 0.0 },
                                             TransportCase { "negativeBpm", true, true, -120.0 },
                                             TransportCase { "nanBpm", true, true, std::numeric_limits<double>::quiet_NaN() },
                                             TransportCase { "infiniteBpm", true, true, std::numeric_limits<double>::infinity() }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST_F (PlaybackTest, NoPlayHeadShowsCursorAtZero)
{
    h.processor.setPlayHead (nullptr);
    h.setPattern ({ { 60, 0, 1, 100.0f } });
    EXPECT_EQ (h.runBlock (512), Events {});
    EXPECT_EQ (h.processor.currentStepPosition.load(), 0.0);
}

TEST_F (PlaybackTest, MutedProcessorKeepsVoicesUntouchedAndOutputSilent)
{
    h.setPattern ({ { 60, 0, 4, 100.0f } });
    h.processor.isMuted = true;
    EXPECT_EQ (h.playBlock (0.0, 4800), (Events { on (60, 0) }));
    EXPECT_EQ (h.peak(), 0.0f);
    EXPECT_EQ (h.activeVoiceCount(), 0);

    h.processor.isMuted = false;
    h.playBlock (0.2, 4800);
    EXPECT_EQ (h.activeVoiceCount(), 0);   // the note-on never reached a voice
}

TEST_F (PlaybackTest, NotesStartingAtOrBeyondTheLoopEndNeverStart)
{
    h.setPattern ({ { 60, 32, 1, 100.0f }, { 61, 40, 1, 100.0f } });
    for (double ppq = 0.0; ppq < 16.0; ppq += 0.5)
        EXPECT_EQ (h.playBlock (ppq, 12000), Events {}) << ppq;
}

TEST_F (PlaybackTest, NoteReachingPastTheLoopEndStopsInTheLoopEndWindow)
{
    // Step 30, four steps long: it would end at beat 8.5.
    h.setPattern ({ { 60, 30, 4, 100.0f } });
    // Blocks of 1/16 beat (1500 samples).
    EXPECT_EQ (h.playBlock (7.5, 1500), (Events { on (60, 0) }));
    for (double ppq = 7.5625; ppq < 7.9; ppq += 0.0625)
        EXPECT_EQ (h.playBlock (ppq, 1500), Events {}) << ppq;
    // 7.9375 lies within 0.1 beat of the loop end: stopped at the pattern end,
    // which is the block's end (sample 1500, clamped to 1499).
    EXPECT_EQ (h.playBlock (7.9375, 1500), (Events { off (60, 1499) }));
}

TEST_F (PlaybackTest, ChangedPatternIsPlayedFromTheNextBlock)
{
    h.setPattern ({ { 60, 0, 1, 100.0f } });
    h.processor.notes = { { 65, 0, 1, 100.0f } };
    h.processor.publishPattern();
    EXPECT_EQ (h.playBlock (0.0, 512), (Events { on (65, 0) }));
}

TEST_F (PlaybackTest, SilenceRequestClearsSoundingNotesAtTheNextBlock)
{
    h.setPattern ({ { 60, 0, 16, 100.0f } });
    h.playBlock (0.0, 512);
    EXPECT_EQ (h.activeVoiceCount(), 1);
    h.processor.requestSilence();
    EXPECT_EQ (h.playBlock (0.2, 512), Events {});
    EXPECT_TRUE (h.processor.activeNotes.empty());
    EXPECT_EQ (h.activeVoiceCount(), 0);
}

TEST_F (PlaybackTest, PitchesOutsideMidiRangeAreSkipped)
{
    h.setPattern ({ { 128, 0, 1, 100.0f }, { -1, 0, 1, 100.0f }, { 60, 0, 1, 100.0f } });
    EXPECT_EQ (h.playBlock (0.0, 512), (Events { on (60, 0) }));
}

TEST (PlaybackOddHosts, UnpreparedProcessorRendersSilence)
{
    ScriptedPlayHead playHead;
    VelmarinoAudioProcessor processor;
    processor.setPlayHead (&playHead);
    playHead.setPlaying (0.0);
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.applyGain (0.0f);
    buffer.setSample (0, 0, 0.5f);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
    processor.processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, 512), 0.0f);
    processor.setPlayHead (nullptr);
}

TEST (PlaybackOddHosts, ZeroHugeAndIrregularBlocksNeverCrashAndKeepOffsetsInside)
{
    ProcessorHarness h { rate, 1 << 20 };
    h.setPattern ({ { 60, 0, 1, 100.0f }, { 64, 7, 3, 100.0f }, { 67, 31, 4, 100.0f } }, 32);

    double ppq = 0.0;
    for (const int size : { 0, 1, 7, 512, 4096, 1 << 20, 0, 3 })
    {
        const auto events = h.playBlock (ppq, size);
        for (const auto& e : events)
        {
            EXPECT_GE (e.sample, 0);
            EXPECT_LE (e.sample, juce::jmax (0, size));
        }
        ppq += size / 24000.0;
    }
    // Huge positions and non-finite ones are survivable too.
    h.playBlock (1.0e12, 512);
    h.playBlock (std::numeric_limits<double>::quiet_NaN(), 512);
    h.playBlock (-1.0e12, 512);
}

TEST (PlaybackOddHosts, DegenerateLoopLengthNeverDividesByZero)
{
    ProcessorHarness h { rate };
    h.setPattern ({ { 60, 0, 1, 100.0f } }, 0);
    EXPECT_EQ (h.playBlock (0.0, 512), Events {});
    EXPECT_EQ (h.processor.currentStepPosition.load(), 0.0);
    h.setPattern ({ { 60, 0, 1, 100.0f } }, -5);
    EXPECT_EQ (h.playBlock (0.5, 512), Events {});
}

// A 16-step loop is 4 beats (96 000 samples). A block of 8 beats from beat
// 3.5 covers the loop end twice: the end of one pass, a whole pass and most
// of a third. Sample offsets are (position + 4 × pass − 3.5) × 24 000.
TEST_F (PlaybackTest, BlockLongerThanTheLoopPlaysEveryPassItCovers)
{
    h.setPattern ({ { 60, 0, 1, 100.0f },     // loop start
                    { 62, 14, 1, 100.0f },    // 3.5 .. 3.75
                    { 64, 15, 2, 100.0f },    // reaches past the loop end: cut there
                    { 66, 16, 1, 100.0f } },  // starts on the loop end: never
                  16);

    EXPECT_EQ (h.playBlock (3.5, 192000),
               (Events { on (62, 0), on (64, 6000), off (62, 6000),
                         off (64, 12000), on (60, 12000), off (60, 18000),
                         on (62, 96000), on (64, 102000), off (62, 102000),
                         off (64, 108000), on (60, 108000), off (60, 114000) }));
    EXPECT_TRUE (h.processor.activeNotes.empty());

    // The next block goes on with the third pass's end.
    EXPECT_EQ (h.playBlock (11.5, 12000), (Events { on (62, 0), on (64, 6000), off (62, 6000), off (64, 12000) }));
}

TEST_F (PlaybackTest, BlockLongerThanTheLoopWithOneLoopEndStartsANoteInBothPasses)
{
    // Block 1.0 .. 5.5 beats of a 4-beat loop: step 4 (beat 1.0) lies in
    // both passes, at samples 0 and 96 000; the one-step note stops after each.
    h.setPattern ({ { 60, 4, 1, 100.0f } }, 16);
    EXPECT_EQ (h.playBlock (1.0, 108000), (Events { on (60, 0), off (60, 6000), on (60, 96000), off (60, 102000) }));
}

TEST_F (PlaybackTest, BlockCoveringMorePassesThanTheCapPlaysItsFirstPassesAndLeavesNothingSounding)
{
    // 400 bpm at 48 kHz: 7200 samples per beat, so 2^20 samples cover 145
    // beats, 36 passes of a 16-step loop. A whole-loop note restarts on every
    // pass that plays.
    int noteOns = 0;
    ProcessorHarness huge { rate, 1 << 20 };
    huge.setPattern ({ { 60, 0, 16, 100.0f } }, 16);
    for (const auto& e : huge.playBlock (0.0, 1 << 20, 400.0))
        noteOns += e.isNoteOn ? 1 : 0;
    EXPECT_EQ (noteOns, 32);
    EXPECT_TRUE (huge.processor.activeNotes.empty());
}

// Hosts hand over positions with rounding errors: a CLAP host in fixed-point
// beats (2^-31), others reckoning each block's start afresh, so that one
// block's end and the next one's start may differ in the last bit. A step on
// the boundary between two blocks still starts once, on its own sample: not
// twice a sample apart (a second voice for the same note), and not never.
struct BoundaryCase
{
    const char* name;
    double bpm;
    double sampleRate;
    int blockSize;
    double (*hostPosition) (double exactBeats);
};

double exactly (double beats) { return beats; }
double asClapFixedPoint (double beats) { return (double) std::llround (beats * 2147483648.0) / 2147483648.0; }
double aHairLate (double beats) { return beats + 1.0e-12; }
double aHairEarly (double beats) { return beats - 1.0e-12; }

class StepsOnBlockBoundaries : public ::testing::TestWithParam<BoundaryCase>
{
};

TEST_P (StepsOnBlockBoundaries, StartOnceOnTheirOwnSample)
{
    const auto& c = GetParam();
    ProcessorHarness harness (c.sampleRate);
    const std::vector<Note> pattern { { 60, 0, 1, 100.0f }, { 62, 4, 1, 100.0f }, { 64, 8, 1, 100.0f },
                                      { 65, 16, 1, 100.0f }, { 67, 24, 1, 100.0f }, { 69, 31, 1, 100.0f } };
    harness.setPattern (pattern);

    const auto samplesPerBeat = 60.0 / c.bpm * c.sampleRate;
    const auto loopSamples = 8.0 * samplesPerBeat;
    std::map<int, std::vector<juce::int64>> starts;

    for (juce::int64 blockStart = 0; blockStart < (juce::int64) (2.0 * loopSamples); blockStart += c.blockSize)
        for (const auto& e : harness.playBlock (c.hostPosition ((double) blockStart / samplesPerBeat), c.blockSize, c.bpm))
            if (e.isNoteOn && (double) (blockStart + e.sample) < 2.0 * loopSamples - 1.0)   // the third pass begins
                starts[e.note].push_back (blockStart + e.sample);

    for (const auto& note : pattern)
    {
        SCOPED_TRACE ("note " + std::to_string (note.midiNote));
        ASSERT_EQ (starts[note.midiNote].size(), 2u) << "one start in each of the two passes";
        for (int pass = 0; pass < 2; ++pass)
        {
            const auto exact = (note.startStep * 0.25) * samplesPerBeat + pass * loopSamples;
            const auto expected = (juce::int64) std::floor (exact + 1.0e-3);
            EXPECT_EQ (starts[note.midiNote][(size_t) pass], expected) << "exact start " << exact;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (HostRounding, StepsOnBlockBoundaries, ::testing::Values (
    BoundaryCase { "every_step_on_a_block_edge", 120.0, 48000.0, 1000, exactly },
    BoundaryCase { "clap_fixed_point", 120.0, 48000.0, 512, asClapFixedPoint },
    BoundaryCase { "clap_fixed_point_every_step_on_an_edge", 120.0, 48000.0, 250, asClapFixedPoint },
    BoundaryCase { "clap_fixed_point_44k1", 133.0, 44100.0, 441, asClapFixedPoint },
    BoundaryCase { "a_hair_late", 120.0, 48000.0, 500, aHairLate },
    BoundaryCase { "a_hair_early", 120.0, 48000.0, 500, aHairEarly },
    BoundaryCase { "a_hair_early_at_96k", 90.0, 96000.0, 64, aHairEarly }),
    [] (const auto& info) { return std::string (info.param.name); });
