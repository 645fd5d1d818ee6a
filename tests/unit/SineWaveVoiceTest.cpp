/*
 * Tests of the synth voice alone and inside the processor: which sound it plays, pitch from note
 * plus shift clamped to the MIDI range, the linear envelope's stage lengths and levels, the
 * waveform at a chosen phase, output added onto the buffer, and voice stealing. The fixture
 * renders one sample at a time so that each envelope step can be read back from envelopeLevel.
 * Tests set the voice's public fields directly, some before startNote and some after it. The
 * processor tests send MIDI through ProcessorHarness and read its output buffer or its voices.
 */
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The fixture, frequencyOf and the harness tests all use this rate, so sample counts such as 479
// and 4800 and the conversion to Hz all assume 48 kHz.
constexpr double rate = 48000.0;

// A lone voice at 48 kHz with the default envelope.
struct VoiceFixture : public ::testing::Test
{
    // The rate is set before any startNote because the pitch step and the stage sample counts are
    // worked out from it. Clearing gives the one-sample buffer a known start, since AudioBuffer
    // does not zero its data on construction.
    VoiceFixture()
    {
        voice.setCurrentPlaybackSampleRate (rate);
        buffer.clear();
    }

    // Renders one sample and returns the envelope level it was written with.
    double renderSample()
    {
        // Each call adds onto whatever the buffer holds and the buffer is never cleared here, so
        // its contents grow meaningless; only the envelope level is read.
        voice.renderNextBlock (buffer, 0, 1);
        return voice.envelopeLevel;
    }

    SineWaveSound sound;
    SineWaveVoice voice;
    juce::AudioBuffer<float> buffer { 1, 1 };
};

// Inverts the phase step: a phaseDelta of 2π·440/48000 gives back 440 Hz.
double frequencyOf (const SineWaveVoice& voice) { return voice.phaseDelta * rate / juce::MathConstants<double>::twoPi; }

// Equal temperament with note 69 at 440 Hz, so note 57 gives 220 Hz and note 81 gives 880 Hz.
double midiFrequency (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }
} // namespace

TEST_F (VoiceFixture, PlaysOnlyItsOwnSound)
{
    // Accepts every note and channel, so canPlaySound can refuse it only for not being a
    // SineWaveSound.
    struct OtherSound : juce::SynthesiserSound
    {
        bool appliesToNote (int) override { return true; }
        bool appliesToChannel (int) override { return true; }
    } other;
    EXPECT_TRUE (voice.canPlaySound (&sound));
    EXPECT_FALSE (voice.canPlaySound (&other));
    EXPECT_TRUE (sound.appliesToNote (0));
    EXPECT_TRUE (sound.appliesToChannel (16));
}

TEST_F (VoiceFixture, PitchIsNotePlusShiftClampedToMidiRange)
{
    // The shifted note is clamped, not wrapped: 120 + 24 = 144 sounds as 127, and 10 − 24 = −14
    // sounds as 0.
    const std::tuple<int, int, int> cases[] = { // note, shift, sounding MIDI note
        { 69, 0, 69 }, { 45, 24, 69 }, { 120, 24, 127 }, { 10, -24, 0 }, { 0, 48, 48 }
    };
    for (const auto& [note, shift, sounding] : cases)
    {
        voice.pitchShiftSemitones = shift;
        // The shift is read at each startNote, here on the same voice without stopping it in
        // between.
        voice.startNote (note, 1.0f, &sound, 8192);
        EXPECT_NEAR (frequencyOf (voice), midiFrequency (sounding), 1.0e-9) << note << " + " << shift;
    }
}

TEST (SineWaveVoiceInProcessor, Note45WithTheDefaultShiftSounds440Hz)
{
    // Count upward zero crossings of the rendered output over one second.
    ProcessorHarness h { rate, 48000 };
    h.playHead.setStopped (0.0);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 45, 1.0f), 0);
    h.runBlock (48000, midi);

    int crossings = 0;
    // Starting at sample 1000 skips the first cycles of the attack. Over the remaining 47000
    // samples, 440 Hz gives about 430.8 upward crossings, and the count may be off by two.
    for (int i = 1000; i < 48000; ++i)
        if (h.buffer.getSample (0, i - 1) <= 0.0f && h.buffer.getSample (0, i) > 0.0f)
            ++crossings;
    EXPECT_NEAR (crossings, 440.0 * 47000.0 / 48000.0, 2.0);
    // The voice writes the same sample to both channels.
    EXPECT_EQ (h.buffer.getSample (0, 1234), h.buffer.getSample (1, 1234));
}

TEST_F (VoiceFixture, DefaultEnvelopeRampsLinearlyThroughItsStages)
{
    voice.startNote (60, 1.0f, &sound, 8192);
    ASSERT_EQ (voice.envelopeStage, SineWaveVoice::attack);
    // 0.01f × 48000 is 479.99998…, and the count keeps only the whole part.
    ASSERT_EQ (voice.stageSamplesLeft, 479);   // 0.01f lies just below 0.01

    // The first sample already carries one increment.
    for (int i = 1; i < 479; ++i)
        ASSERT_NEAR (renderSample(), i / 479.0, 1.0e-9) << i;
    // The level is exactly 1.0 on the 479th sample, and the decay then counts 4800 samples.
    EXPECT_EQ (renderSample(), 1.0);
    EXPECT_EQ (voice.envelopeStage, SineWaveVoice::decay);
    EXPECT_EQ (voice.stageSamplesLeft, 4800);

    // The level falls by 0.3/4800 per sample toward a sustain of 0.7. The looser tolerance allows
    // for the sustain being held as a float.
    for (int i = 1; i < 4800; ++i)
        ASSERT_NEAR (renderSample(), 1.0 - 0.3 * i / 4800.0, 1.0e-6) << i;
    EXPECT_NEAR (renderSample(), 0.7, 1.0e-6);
    EXPECT_EQ (voice.envelopeStage, SineWaveVoice::sustain);

    for (int i = 0; i < 1000; ++i)
        ASSERT_NEAR (renderSample(), 0.7, 1.0e-6);

    // The release starts from the sustain level and lasts 9600 samples. The loop's bound of 20000
    // stops the test if the voice never reaches idle.
    voice.stopNote (0.0f, true);
    EXPECT_EQ (voice.envelopeStage, SineWaveVoice::release);
    EXPECT_EQ (voice.stageSamplesLeft, 9600);
    int releaseSamples = 0;
    while (voice.envelopeStage != SineWaveVoice::idle && releaseSamples < 20000)
    {
        renderSample();
        ++releaseSamples;
    }
    EXPECT_EQ (releaseSamples, 9600);
    EXPECT_EQ (voice.envelopeStage, SineWaveVoice::idle);
    // Reaching idle also zeroes the pitch step.
    EXPECT_EQ (voice.phaseDelta, 0.0);
}

TEST_F (VoiceFixture, ZeroTimesSkipStages)
{
    voice.attackTime = 0.0f;
    // With no attack, startNote begins the decay at once at full level.
    voice.startNote (60, 1.0f, &sound, 8192);
    EXPECT_EQ (voice.envelopeStage, SineWaveVoice::decay);
    EXPECT_EQ (voice.envelopeLevel, 1.0);

    // With no decay either, the note starts directly in sustain at 0.7.
    voice.decayTime = 0.0f;
    voice.startNote (60, 1.0f, &sound, 8192);
    EXPECT_EQ (voice.envelopeStage, SineWaveVoice::sustain);
    EXPECT_NEAR (voice.envelopeLevel, 0.7, 1.0e-6);

    // A zero release makes stopNote end the note at once, which frees the voice.
    voice.releaseTime = 0.0f;
    voice.stopNote (0.0f, true);
    EXPECT_EQ (voice.envelopeStage, SineWaveVoice::idle);
    EXPECT_EQ (voice.getCurrentlyPlayingNote(), -1);
}

TEST_F (VoiceFixture, StopWhileReleasingDoesNotRestartTheRelease)
{
    voice.attackTime = 0.0f;
    voice.decayTime = 0.0f;
    voice.startNote (60, 1.0f, &sound, 8192);
    voice.stopNote (0.0f, true);
    for (int i = 0; i < 100; ++i)
        renderSample();
    // A second stopNote during the release must leave its remaining count and its level as they
    // were.
    const auto left = voice.stageSamplesLeft;
    const auto level = voice.envelopeLevel;
    voice.stopNote (0.0f, true);
    EXPECT_EQ (voice.stageSamplesLeft, left);
    EXPECT_EQ (voice.envelopeLevel, level);
}

TEST_F (VoiceFixture, ZeroSustainDecaysToSilenceButKeepsTheVoiceBusy)
{
    voice.sustainLevel = 0.0f;
    voice.startNote (60, 1.0f, &sound, 8192);
    // 6000 samples pass the 479 + 4800 of attack and decay, so the voice sits in sustain at 0 but
    // keeps its pitch step.
    for (int i = 0; i < 6000; ++i)
        renderSample();
    EXPECT_EQ (voice.envelopeStage, SineWaveVoice::sustain);
    EXPECT_EQ (voice.envelopeLevel, 0.0);
    EXPECT_NE (voice.phaseDelta, 0.0);   // still holding its note
}

struct WaveCase
{
    int type;
    double phase;
    float expected;
};

TEST_F (VoiceFixture, WaveformsFollowThePhase)
{
    constexpr auto pi = juce::MathConstants<double>::pi;
    // The triangle at 2.5π is read as 0.5π, a quarter cycle, where it crosses 0. The sawtooth at
    // 0.5π is a quarter of the way from −1 to 1, so −0.5.
    const WaveCase cases[] = {
        { SineWaveVoice::sine, pi / 2.0, 1.0f },
        { SineWaveVoice::triangle, 0.0, -1.0f },
        { SineWaveVoice::triangle, pi, 1.0f },
        { SineWaveVoice::triangle, 2.5 * pi, 0.0f },
        { SineWaveVoice::square, 0.5, 1.0f },
        { SineWaveVoice::square, pi + 0.5, -1.0f },
        { SineWaveVoice::sawtooth, pi, 0.0f },
        { SineWaveVoice::sawtooth, 0.5 * pi, -0.5f },
        { 7, pi / 2.0, 1.0f },   // unknown types play a sine
    };

    voice.attackTime = 0.0f;
    voice.decayTime = 0.0f;
    voice.sustainLevel = 1.0f;
    voice.volumeLevel = 1.0f;
    for (const auto& c : cases)
    {
        // startNote runs first and the type and phase are set after it. The expected values are
        // the waveform at that phase, so the first rendered sample uses the phase as set.
        voice.startNote (60, 1.0f, &sound, 8192);
        voice.waveformType = c.type;
        voice.phase = c.phase;
        buffer.clear();
        voice.renderNextBlock (buffer, 0, 1);
        EXPECT_NEAR (buffer.getSample (0, 0), c.expected, 1.0e-6) << c.type << " at " << c.phase;
    }
}

TEST_F (VoiceFixture, OutputAddsToTheBufferWithoutLimiting)
{
    voice.attackTime = 0.0f;
    voice.decayTime = 0.0f;
    voice.sustainLevel = 1.0f;
    voice.volumeLevel = 2.0f;
    voice.waveformType = SineWaveVoice::square;
    voice.startNote (60, 1.0f, &sound, 8192);
    voice.phase = 0.5;
    buffer.setSample (0, 0, 0.25f);
    voice.renderNextBlock (buffer, 0, 1);
    // The buffer already holds 0.25, and the square adds 2.0 × 1: the voice adds onto the buffer
    // and does not clip to 1.
    EXPECT_FLOAT_EQ (buffer.getSample (0, 0), 2.25f);
}

TEST (SineWaveVoiceInProcessor, FifthNoteStealsAVoiceWhichEndsWithoutTail)
{
    ProcessorHarness h { rate };
    h.playHead.setStopped (0.0);
    juce::MidiBuffer midi;
    for (const int note : { 60, 62, 64, 65 })
        midi.addEvent (juce::MidiMessage::noteOn (1, note, 1.0f), 0);
    // The four notes fill the harness's four voices.
    h.runBlock (256, midi);
    ASSERT_EQ (h.activeVoiceCount(), 4);

    juce::MidiBuffer fifth;
    fifth.addEvent (juce::MidiMessage::noteOn (1, 67, 1.0f), 0);
    // A one-sample block, so the stealing voice has rendered only one sample of its attack.
    h.runBlock (1, fifth);

    std::set<int> playing;
    int restarted = 0;
    for (int i = 0; i < 4; ++i)
    {
        auto* voice = dynamic_cast<SineWaveVoice*> (h.processor.synth.getVoice (i));
        playing.insert (voice->getCurrentlyPlayingNote());
        if (voice->getCurrentlyPlayingNote() == 67)
            restarted += voice->envelopeStage == SineWaveVoice::attack && voice->envelopeLevel < 0.01 ? 1 : 0;
    }
    // Four distinct notes with 67 among them means one earlier note was dropped and exactly one
    // voice took the new note.
    EXPECT_EQ (playing.size(), 4u);
    EXPECT_EQ (playing.count (67), 1u);
    EXPECT_EQ (restarted, 1);   // the stolen voice starts over from silence
}
