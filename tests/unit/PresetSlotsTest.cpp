/*
 * Tests of the processor's preset slots. storePreset copies the pattern and the grid and sound
 * settings into a numbered slot, and loadPreset copies them back. A load also adds one undo entry
 * that holds the notes from before the load, and it passes the sound settings on to every synth
 * voice. The fixture sets each field to one of two sets of values that differ field by field, so a
 * load shows which fields came back. The last test runs processBlock under a fake play head to
 * show that a load silences the old pattern at the next block.
 */
#include "processor/PluginProcessor.h"
#include "processor/SineWaveVoice.h"

#include <gtest/gtest.h>

namespace
{
// Each test gets a new processor, so slots, undo history and voices start empty.
class PresetSlotsTest : public ::testing::Test
{
protected:
    // Settings unlike the defaults in every field.
    void setOddSettings()
    {
        // A short note and a sixteen-step note, so the comparison after a load checks both the
        // order and the lengths of the notes.
        processor.notes = { { 70, 3, 2, 100.0f }, { 20, 0, 16, 100.0f } };
        processor.currentScale = 11;
        processor.rootNote = 65;
        processor.totalSteps = 48;
        processor.waveformType = 3;
        processor.attackTime = 1.5f;
        processor.decayTime = 0.75f;
        processor.sustainLevel = 0.25f;
        processor.releaseTime = 2.0f;
        processor.pitchShiftSemitones = -12;
        processor.volumeLevel = 1.25f;
        processor.isMuted = true;
        processor.minMidiNote = 40;
        processor.maxMidiNote = 90;
    }

    // These are the values ProcessorModelTest expects of a new instance.
    void setDefaultSettings()
    {
        processor.notes.clear();
        processor.currentScale = 1;
        processor.rootNote = 60;
        processor.totalSteps = 32;
        processor.waveformType = 0;
        processor.attackTime = 0.01f;
        processor.decayTime = 0.1f;
        processor.sustainLevel = 0.7f;
        processor.releaseTime = 0.2f;
        processor.pitchShiftSemitones = 24;
        processor.volumeLevel = 0.4f;
        processor.isMuted = false;
        processor.minMidiNote = 36;
        processor.maxMidiNote = 54;
        // This pushes the default sound into the voices. Without it, the voice checks after a load
        // could pass on values left over from setOddSettings instead of proving that loadPreset
        // set them.
        processor.updateVoices();
    }

    VelmarinoAudioProcessor processor;
};
} // namespace

TEST_F (PresetSlotsTest, StoreAndLoadCarryThePatternAndEverySetting)
{
    setOddSettings();
    // The copy is taken before storing, so the test can check the loaded notes against it.
    const auto stored = processor.notes;
    processor.storePreset (5);
    EXPECT_TRUE (processor.presetHasData (5));
    EXPECT_TRUE (processor.undoStack.empty()) << "storing makes no history entry";

    setDefaultSettings();
    processor.loadPreset (5);

    EXPECT_EQ (processor.notes, stored);
    EXPECT_EQ (processor.currentScale, 11);
    EXPECT_EQ (processor.rootNote, 65);
    EXPECT_EQ (processor.totalSteps, 48);
    EXPECT_EQ (processor.waveformType, 3);
    EXPECT_EQ (processor.attackTime, 1.5f);
    EXPECT_EQ (processor.decayTime, 0.75f);
    EXPECT_EQ (processor.sustainLevel, 0.25f);
    EXPECT_EQ (processor.releaseTime, 2.0f);
    EXPECT_EQ (processor.pitchShiftSemitones, -12);
    EXPECT_EQ (processor.volumeLevel, 1.25f);
    EXPECT_TRUE (processor.isMuted);
    EXPECT_EQ (processor.minMidiNote, 40);
    EXPECT_EQ (processor.maxMidiNote, 90);

    // Every voice takes the loaded sound.
    for (int i = 0; i < processor.synth.getNumVoices(); ++i)
    {
        // ASSERT_NE ends the test here if a voice is not a SineWaveVoice, before the pointer is
        // dereferenced.
        auto* voice = dynamic_cast<SineWaveVoice*> (processor.synth.getVoice (i));
        ASSERT_NE (voice, nullptr);
        EXPECT_EQ (voice->waveformType, 3);
        EXPECT_EQ (voice->attackTime, 1.5f);
        EXPECT_EQ (voice->releaseTime, 2.0f);
        EXPECT_EQ (voice->pitchShiftSemitones, -12);
        EXPECT_EQ (voice->volumeLevel, 1.25f);
    }
}

// Undo brings back only the notes. The total steps (48), the scale (11) and the waveform (3) stay
// as the load set them.
TEST_F (PresetSlotsTest, LoadingMakesOneEntryAndUndoRestoresNotesOnly)
{
    setOddSettings();
    processor.storePreset (2);
    setDefaultSettings();
    processor.notes = { { 50, 1, 1, 100.0f } };
    const auto before = processor.notes;

    processor.loadPreset (2);
    ASSERT_EQ (processor.undoStack.size(), 1u);
    // The single entry is the pattern as it was just before loadPreset.
    EXPECT_EQ (processor.undoStack.back(), before);

    processor.undo();
    EXPECT_EQ (processor.notes, before);
    EXPECT_EQ (processor.totalSteps, 48);
    EXPECT_EQ (processor.currentScale, 11);
    EXPECT_EQ (processor.waveformType, 3);
}

// Slots 8 and -1 are refused by storePreset, and the loop from -1 to 8 shows that no slot got
// data. Loading -1, 8 or 1000 (out of range) or 0 or 7 (valid but empty) leaves the notes and
// steps as they were and adds no undo entry.
TEST_F (PresetSlotsTest, EmptyOrInvalidSlotsChangeNothing)
{
    setOddSettings();
    processor.storePreset (8);
    processor.storePreset (-1);
    for (int slot = -1; slot <= 8; ++slot)
        EXPECT_FALSE (processor.presetHasData (slot)) << slot;

    const auto before = processor.notes;
    for (int slot : { -1, 0, 7, 8, 1000 })
        processor.loadPreset (slot);

    EXPECT_EQ (processor.notes, before);
    EXPECT_EQ (processor.totalSteps, 48);
    EXPECT_TRUE (processor.undoStack.empty());
}

// A second store to slot 3 replaces the first, and the neighbouring slot 4 stays empty.
TEST_F (PresetSlotsTest, StoringTwiceKeepsTheSecondVersion)
{
    processor.notes = { { 60, 0, 1, 100.0f } };
    processor.storePreset (3);
    processor.notes = { { 72, 8, 4, 100.0f } };
    processor.totalSteps = 64;
    processor.storePreset (3);

    processor.notes.clear();
    processor.totalSteps = 16;
    processor.loadPreset (3);
    EXPECT_EQ (processor.notes, (std::vector<Note> { { 72, 8, 4, 100.0f } }));
    EXPECT_EQ (processor.totalSteps, 64);
    EXPECT_FALSE (processor.presetHasData (4));
}

namespace
{
// A play head whose position the test sets directly. getPosition returns info on each call, so
// changing info between blocks moves the transport.
struct PlayingHead : public juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};

bool anyVoiceActive (VelmarinoAudioProcessor& processor)
{
    for (int i = 0; i < processor.synth.getNumVoices(); ++i)
        if (processor.synth.getVoice (i)->isVoiceActive())
            return true;
    return false;
}

// Counts only note-on events in the buffer and ignores every other message.
int countNoteOns (const juce::MidiBuffer& midi)
{
    int count = 0;
    for (const auto metadata : midi)
        count += metadata.getMessage().isNoteOn() ? 1 : 0;
    return count;
}
} // namespace

// At 120 bpm, with step 20 on beat 5, a step is a quarter beat. So the long note from step 0 lasts
// 16 steps, up to beat 4.
TEST_F (PresetSlotsTest, LoadingSilencesThePreviousPatternAtTheNextBlock)
{
    PlayingHead head;
    head.info.setIsPlaying (true);
    head.info.setBpm (120.0);
    head.info.setPpqPosition (0.0);
    processor.setPlayHead (&head);
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    // The play head is attached and the rate set before prepareToPlay, so the first processBlock
    // already sees a playing transport at beat 0.
    processor.prepareToPlay (48000.0, 512);

    // Slot 0: one short note late in the loop.
    processor.notes = { { 72, 20, 1, 100.0f } };
    processor.storePreset (0);

    // Now playing: a long note from step 0.
    processor.notes = { { 60, 0, 16, 100.0f } };
    // Assigning the notes directly is followed by publishPattern, so the first block plays the
    // long note rather than the stored short one.
    processor.publishPattern();

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    // The block at beat 0 starts the step-0 note: one note-on, pitch 60 tracked in activeNotes,
    // and a voice sounding.
    ASSERT_EQ (countNoteOns (midi), 1);
    ASSERT_TRUE (processor.activeNotes.contains (60));
    ASSERT_TRUE (anyVoiceActive (processor));

    processor.loadPreset (0);

    // The next block, still inside the old long note, finds nothing sounding.
    head.info.setPpqPosition (0.5);
    midi.clear();
    // Beat 0.5 is step 2, still inside the old note, so any note-on or active voice here would
    // come from the pattern replaced by the load.
    processor.processBlock (buffer, midi);

    EXPECT_TRUE (processor.activeNotes.empty());
    EXPECT_EQ (countNoteOns (midi), 0);
    EXPECT_FALSE (anyVoiceActive (processor));

    // And the loaded pattern plays: its note at step 20 = beat 5.
    head.info.setPpqPosition (5.0);
    midi.clear();
    processor.processBlock (buffer, midi);
    EXPECT_EQ (countNoteOns (midi), 1);
    EXPECT_TRUE (processor.activeNotes.contains (72));

    // The head is a local, so the processor must not keep a pointer to it once the test ends.
    processor.setPlayHead (nullptr);
}
