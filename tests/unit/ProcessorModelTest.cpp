/*
 * Tests of the processor's model: the state of a new instance, its randomly drawn first pattern,
 * how it presents itself to a host, and which bus layouts it accepts. Further tests cover setters
 * and updateVoices, which clamp values and copy them into each SineWaveVoice. Note edits (move,
 * length, toggle) are checked against a fixed four-note pattern. Most tests run a table of cases,
 * and each case names itself in the failure message.
 */
#include "processor/PluginProcessor.h"
#include "processor/SineWaveVoice.h"

#include <gtest/gtest.h>

#include <functional>

// Each first note lies at pitch 36 to 84, starts on step 0 to 30, lasts 1 to 3 steps and has
// velocity 100. The model starts with no history, no stored presets and no transport seen yet.
TEST (ProcessorModel, FreshInstanceHasTheDefaultSettingsAndFiveRandomNotes)
{
    VelmarinoAudioProcessor p;

    ASSERT_EQ (p.notes.size(), 5u);
    for (const auto& note : p.notes)
    {
        EXPECT_GE (note.midiNote, 36);
        EXPECT_LE (note.midiNote, 84);   // the grid's top row
        EXPECT_GE (note.startStep, 0);
        EXPECT_LE (note.startStep, 30);
        EXPECT_GE (note.durationSteps, 1);
        EXPECT_LE (note.durationSteps, 3);
        EXPECT_EQ (note.velocity, 100.0f);
    }

    EXPECT_EQ (p.totalSteps, 32);
    EXPECT_EQ (p.currentScale, 1);
    EXPECT_EQ (p.rootNote, 60);
    EXPECT_EQ (p.minMidiNote, 36);
    EXPECT_EQ (p.maxMidiNote, 54);
    EXPECT_EQ (p.waveformType, 0);
    EXPECT_EQ (p.attackTime, 0.01f);
    EXPECT_EQ (p.decayTime, 0.1f);
    EXPECT_EQ (p.sustainLevel, 0.7f);
    EXPECT_EQ (p.releaseTime, 0.2f);
    EXPECT_EQ (p.pitchShiftSemitones, 24);
    EXPECT_EQ (p.volumeLevel, 0.4f);
    EXPECT_FALSE (p.isMuted);
    EXPECT_TRUE (p.undoStack.empty());
    EXPECT_TRUE (p.redoStack.empty());
    for (const auto& slot : p.presets)
        EXPECT_FALSE (slot.hasData);
    EXPECT_EQ (p.lastPpqPosition, -1.0);
    EXPECT_FALSE (p.wasPlaying);
}

TEST (ProcessorModel, EveryInitialNoteLiesOnTheGridsRows)
{
    // Seeded from the clock: many instances, so that a pitch above the grid's
    // top row (84) could not slip through by chance.
    for (int instance = 0; instance < 200; ++instance)
    {
        VelmarinoAudioProcessor p;
        for (const auto& note : p.notes)
        {
            ASSERT_GE (note.midiNote, 36);
            ASSERT_LE (note.midiNote, 84);
        }
    }
}

// The loop stops at the first instance whose notes differ from those of the first. Each temporary
// processor is built, compared and destroyed within one pass.
TEST (ProcessorModel, InitialPatternsDifferBetweenInstances)
{
    // Seeded at random: ten instances do not all draw the same pattern.
    VelmarinoAudioProcessor first;
    bool anyDifferent = false;
    for (int i = 0; i < 10 && ! anyDifferent; ++i)
        anyDifferent = VelmarinoAudioProcessor().notes != first.notes;
    EXPECT_TRUE (anyDifferent);
}

// An instrument with MIDI in and none out, one program named "Default" and no host parameters. It
// has a disabled input bus and a stereo output bus.
TEST (ProcessorModel, PresentsItselfAsAnInstrumentWithOneNamedProgram)
{
    VelmarinoAudioProcessor p;
    EXPECT_EQ (p.getName(), "Velmarino");
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "Default");
    EXPECT_TRUE (p.getParameters().isEmpty());

    ASSERT_EQ (p.getBusCount (true), 1);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_FALSE (p.getBus (true, 0)->isEnabled());
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
}

// One input and output pair, and whether the processor accepts it.
struct LayoutCase
{
    juce::AudioChannelSet input, output;
    bool supported;
};

TEST (ProcessorModel, AcceptsDisabledOrMonoInputWithMonoOrStereoOutput)
{
    using Set = juce::AudioChannelSet;
    const LayoutCase cases[] = {
        { Set::disabled(), Set::stereo(), true },
        { Set::disabled(), Set::mono(), true },
        { Set::mono(), Set::stereo(), true },
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), false },
        { Set::disabled(), Set::create5point1(), false },
        { Set::disabled(), Set::disabled(), false },
    };

    VelmarinoAudioProcessor p;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.supported)
            << c.input.getDescription() << " -> " << c.output.getDescription();
    }
}

// set calls one setter, stored reads the processor's field, and voiceCopy reads the same field
// from a voice. The two reads must both equal expected. Doubles let int and float fields share one
// table.
struct SetterCase
{
    const char* name;
    std::function<void (VelmarinoAudioProcessor&)> set;
    std::function<double (const VelmarinoAudioProcessor&)> stored;
    std::function<double (const SineWaveVoice&)> voiceCopy;
    double expected;
};

// The ranges the table pins down: volume 0 to 2, pitch shift -24 to 48, sustain 0 to 1, attack at
// most 5, and decay at least 0. Release 1.25 lies inside its range and passes through, and
// waveform 9 is stored unchecked. Each case uses a new processor, so no case sees another's
// setting.
TEST (ProcessorModel, SettersClampStoreAndReachEveryVoice)
{
    const SetterCase cases[] = {
        { "volume above range", [] (auto& p) { p.setVolumeLevel (3.0f); }, [] (auto& p) { return p.volumeLevel; }, [] (auto& v) { return (double) v.volumeLevel; }, 2.0 },
        { "volume below range", [] (auto& p) { p.setVolumeLevel (-1.0f); }, [] (auto& p) { return p.volumeLevel; }, [] (auto& v) { return (double) v.volumeLevel; }, 0.0 },
        { "pitch shift above", [] (auto& p) { p.setPitchShiftSemitones (60); }, [] (auto& p) { return p.pitchShiftSemitones; }, [] (auto& v) { return (double) v.pitchShiftSemitones; }, 48 },
        { "pitch shift below", [] (auto& p) { p.setPitchShiftSemitones (-30); }, [] (auto& p) { return p.pitchShiftSemitones; }, [] (auto& v) { return (double) v.pitchShiftSemitones; }, -24 },
        { "sustain below", [] (auto& p) { p.setSustainLevel (-1.0f); }, [] (auto& p) { return p.sustainLevel; }, [] (auto& v) { return (double) v.sustainLevel; }, 0.0 },
        { "sustain above", [] (auto& p) { p.setSustainLevel (1.5f); }, [] (auto& p) { return p.sustainLevel; }, [] (auto& v) { return (double) v.sustainLevel; }, 1.0 },
        { "attack above", [] (auto& p) { p.setAttackTime (9.0f); }, [] (auto& p) { return p.attackTime; }, [] (auto& v) { return (double) v.attackTime; }, 5.0 },
        { "decay below", [] (auto& p) { p.setDecayTime (-0.5f); }, [] (auto& p) { return p.decayTime; }, [] (auto& v) { return (double) v.decayTime; }, 0.0 },
        { "release inside", [] (auto& p) { p.setReleaseTime (1.25f); }, [] (auto& p) { return p.releaseTime; }, [] (auto& v) { return (double) v.releaseTime; }, 1.25 },
        { "waveform unchecked", [] (auto& p) { p.setWaveformType (9); }, [] (auto& p) { return p.waveformType; }, [] (auto& v) { return (double) v.waveformType; }, 9 },
    };

    for (const auto& c : cases)
    {
        VelmarinoAudioProcessor p;
        c.set (p);
        EXPECT_DOUBLE_EQ (c.stored (p), c.expected) << c.name;
        for (int i = 0; i < p.synth.getNumVoices(); ++i)
            EXPECT_DOUBLE_EQ (c.voiceCopy (*dynamic_cast<SineWaveVoice*> (p.synth.getVoice (i))), c.expected) << c.name;
    }
}

// Assigning the fields directly skips the setters. updateVoices still clamps what it copies, so
// sustain 3 reaches the voice as 1 and volume -2 as 0. The default pitch shift of 24 is copied
// unchanged.
TEST (ProcessorModel, UpdateVoicesClampsOutOfRangeFieldsInTheVoiceCopies)
{
    VelmarinoAudioProcessor p;
    p.sustainLevel = 3.0f;
    p.volumeLevel = -2.0f;
    p.updateVoices();
    auto& voice = *dynamic_cast<SineWaveVoice*> (p.synth.getVoice (0));
    EXPECT_EQ (voice.sustainLevel.load(), 1.0f);
    EXPECT_EQ (voice.volumeLevel.load(), 0.0f);
    EXPECT_EQ (voice.pitchShiftSemitones.load(), 24);
}

// Two notes at pitch 60 start on step 0 with lengths 4 and 1, so toggling can show which match it
// removes. The pitch-20 note is the one the move cases call a bass note.
class NoteEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        p.notes = { { 60, 0, 4, 100.0f }, { 20, 8, 2, 100.0f }, { 40, 12, 1, 100.0f }, { 60, 0, 1, 100.0f } };
    }

    VelmarinoAudioProcessor p;
};

struct MoveCase
{
    const char* name;
    int index, start, pitch;
    Note expected;
};

// Moving the four-step note to step 31 puts it at 28, so it ends at step 32. Main notes clamp to
// 36 to 54. The pitch-20 note clamps to 12 to 31, so 40 becomes 31 and 0 becomes 12. A negative
// start becomes 0, and a move adds no undo entry.
TEST_F (NoteEditTest, MoveNoteKeepsNotesInsideTheLoopAndTheirRegister)
{
    const MoveCase cases[] = {
        { "four-step note to last step", 0, 31, 50, { 50, 28, 4, 100.0f } },
        { "main note below range", 0, 3, 10, { 36, 3, 4, 100.0f } },
        { "main note above range", 0, 3, 90, { 54, 3, 4, 100.0f } },
        { "negative start", 2, -5, 40, { 40, 0, 1, 100.0f } },
        { "bass note raised", 1, 4, 40, { 31, 4, 2, 100.0f } },
        { "bass note lowered", 1, 4, 0, { 12, 4, 2, 100.0f } },
    };

    for (const auto& c : cases)
    {
        // Each case edits the pattern, so SetUp is called again to restore the four notes first.
        SetUp();
        p.moveNote (c.index, c.start, c.pitch);
        EXPECT_EQ (p.notes[(size_t) c.index], c.expected) << c.name;
        EXPECT_TRUE (p.undoStack.empty()) << c.name;
    }
}

// Index 4 is one past the last of the four notes, and -1 and 99 are also out of range. None of
// these edits changes the pattern.
TEST_F (NoteEditTest, EditsOfMissingNotesDoNothing)
{
    const auto before = p.notes;
    p.moveNote (-1, 3, 50);
    p.moveNote (4, 3, 50);
    p.setNoteLength (-1, 3);
    p.setNoteLength (99, 3);
    EXPECT_EQ (p.notes, before);
}

TEST_F (NoteEditTest, SetNoteLengthIsAtLeastOneAndStopsAtTheLoopEnd)
{
    // The note starts on step 12 of 32, so its length may be at most 20 (12 + 20 = 32). Requests
    // of 0 and -3 become 1, and 40 becomes 20. Each result depends only on the request, not on the
    // previous pass.
    const std::pair<int, int> cases[] = { { 0, 1 }, { -3, 1 }, { 5, 5 }, { 20, 20 }, { 40, 20 } };
    for (const auto& [requested, expected] : cases)
    {
        p.setNoteLength (2, requested);   // the note at step 12
        EXPECT_EQ (p.notes[2].durationSteps, expected) << requested;
    }
}

TEST_F (NoteEditTest, ToggleNoteRemovesTheFirstMatchOrAddsAOneStepNote)
{
    // The first match (length 4) is removed, so the one-step note at 60 is now last. An empty spot
    // gets a new one-step note at velocity 100 appended. Each toggle adds an undo entry, and undo
    // takes back the last one.
    p.toggleNote (60, 0);
    ASSERT_EQ (p.notes.size(), 3u);
    EXPECT_EQ (p.notes.back(), (Note { 60, 0, 1, 100.0f }));   // the second match survives
    EXPECT_EQ (p.undoStack.size(), 1u);

    p.toggleNote (72, 5);
    ASSERT_EQ (p.notes.size(), 4u);
    EXPECT_EQ (p.notes.back(), (Note { 72, 5, 1, 100.0f }));
    EXPECT_EQ (p.undoStack.size(), 2u);

    p.undo();
    EXPECT_EQ (p.notes.size(), 3u);
}
