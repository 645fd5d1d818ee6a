// The voice's output against the waveform formulas evaluated exactly: over
// minutes of a note, at the highest and lowest pitches, after sample-rate and
// pitch-shift changes, whatever blocks the voice is rendered in.

#include "processor/SineWaveVoice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
constexpr long double exactTwoPi = 6.283185307179586476925286766559005768L;
constexpr long double exactPi = exactTwoPi / 2.0L;

// The waveform formulas for a phase in [0, 2π), in long double: sine,
// triangle, square and sawtooth, any other type a sine.
long double exactWaveform (int type, long double phase)
{
    const auto p = phase / exactTwoPi;
    switch (type)
    {
        case SineWaveVoice::triangle: return p < 0.5L ? 4.0L * p - 1.0L : 3.0L - 4.0L * p;
        case SineWaveVoice::square:   return std::sin (phase) > 0.0L ? 1.0L : -1.0L;
        case SineWaveVoice::sawtooth: return p * 2.0L - 1.0L;
        default:                      return std::sin (phase);
    }
}

// The exact phase of sample n of a note: n phase steps, without the rounding
// of summing them one by one, taken modulo 2π.
long double exactPhase (juce::int64 n, double phaseDelta)
{
    return std::fmod (static_cast<long double> (n) * static_cast<long double> (phaseDelta), exactTwoPi);
}

// How far the phase lies from the nearest jump of the waveform (the square's
// edges at 0 and π, the sawtooth's at 0), in radians; other waveforms have none.
long double distanceToJump (int type, long double phase)
{
    if (type == SineWaveVoice::square)
        return std::min ({ phase, std::abs (phase - exactPi), exactTwoPi - phase });
    if (type == SineWaveVoice::sawtooth)
        return std::min (phase, exactTwoPi - phase);
    return exactTwoPi;
}

// The voice's phase gathers rounding of far less than 1e-7 rad over minutes of
// a note. Where the exact phase lies closer than this to a jump of the square
// or the sawtooth, the sample may take the value from the other side of the
// jump: that edge moves by one sample.
constexpr long double jumpTolerance = 1.0e-7L;
constexpr double sampleTolerance = 1.0e-6;

// A voice with a flat envelope at full level, so each sample is the waveform
// value narrowed to a float.
struct FlatVoice
{
    FlatVoice()
    {
        voice.attackTime = 0.0f;
        voice.decayTime = 0.0f;
        voice.sustainLevel = 1.0f;
        voice.volumeLevel = 1.0f;
    }

    SineWaveSound sound;
    SineWaveVoice voice;
};

struct LongNote
{
    int waveform;
    double sampleRate;
    int midiNote;
    int pitchShift;
    double seconds;
};

// Blocks of changing sizes, so runs begin and end anywhere in a cycle.
constexpr int blockSizes[] = { 512, 1, 64, 333, 4096, 7 };
} // namespace

TEST (SineWaveVoiceAccuracy, PolynomialSineIsWithinATenMillionthOfTheSineOverTheWholeCycle)
{
    constexpr int steps = 1 << 21;
    double worst = 0.0;
    for (int i = 0; i < steps; ++i)
    {
        const auto phase = VoiceWaveform::twoPi * i / steps;
        worst = std::max (worst, static_cast<double> (std::abs (VoiceWaveform::sine (phase) - std::sin (static_cast<long double> (phase)))));
    }
    // The largest phase below 2π, and the quarter points.
    for (const auto phase : { std::nextafter (VoiceWaveform::twoPi, 0.0), VoiceWaveform::pi, VoiceWaveform::pi / 2.0, 1.5 * VoiceWaveform::pi })
        worst = std::max (worst, static_cast<double> (std::abs (VoiceWaveform::sine (phase) - std::sin (static_cast<long double> (phase)))));

    EXPECT_LE (worst, 1.0e-7);
    EXPECT_EQ (VoiceWaveform::sine (0.0), 0.0);
}

TEST (SineWaveVoiceAccuracy, SquareFollowsTheSignOfTheLibrarySine)
{
    // The square tests the phase in cycles, which rounding may move by a few
    // 1e-16 rad. So at a phase that close to a zero crossing it may disagree
    // with sin (phase) > 0, and nowhere else: |sin (phase)| < 1e-14 there.
    // The doubles on either side of 0, π and 2π, then a grid over three cycles.
    std::vector<double> phases;
    for (const auto centre : { 0.0, VoiceWaveform::pi, VoiceWaveform::twoPi })
    {
        auto below = centre, above = centre;
        phases.push_back (centre);
        for (int i = 0; i < 1000; ++i)
        {
            below = std::nextafter (below, -1.0);
            above = std::nextafter (above, 10.0);
            if (below >= 0.0)
                phases.push_back (below);
            phases.push_back (above);
        }
    }
    for (int i = 0; i < 300000; ++i)
        phases.push_back (3.0 * VoiceWaveform::twoPi * i / 300000.0);

    int disagreements = 0;
    for (const auto phase : phases)
    {
        const auto sine = std::sin (phase);
        if (VoiceWaveform::square (phase) != (sine > 0.0 ? 1.0 : -1.0))
        {
            ++disagreements;
            ASSERT_LT (std::abs (sine), 1.0e-14) << std::hexfloat << phase;
        }
    }
    EXPECT_LT (disagreements, 20);
}

TEST (SineWaveVoiceAccuracy, LongNotesFollowTheExactFormula)
{
    // One voice plays the notes in turn, each started over the last while it
    // still sounds, with the sample rate and pitch shift changed in between.
    const LongNote notes[] = {
        { SineWaveVoice::sine,     48000.0,  120, 24,  180.0 },   // highest pitch (127) for three minutes
        { SineWaveVoice::sine,     192000.0, 0,   -24, 60.0 },    // lowest pitch (0), many samples a second
        { SineWaveVoice::sine,     44100.0,  100, 48,  120.0 },   // highest again, after a rate change
        { SineWaveVoice::triangle, 48000.0,  127, 0,   180.0 },
        { SineWaveVoice::triangle, 22050.0,  20,  -24, 120.0 },
        { SineWaveVoice::square,   48000.0,  127, 0,   180.0 },
        { SineWaveVoice::square,   96000.0,  0,   0,   60.0 },
        { SineWaveVoice::sawtooth, 48000.0,  127, 0,   180.0 },
        { SineWaveVoice::sawtooth, 44100.0,  10,  -12, 120.0 },
        { 9,                       48000.0,  81,  5,   60.0 },    // an unknown type plays a sine
    };

    FlatVoice flat;
    auto& voice = flat.voice;
    juce::AudioBuffer<float> buffer (1, 4096);

    for (const auto& note : notes)
    {
        SCOPED_TRACE (testing::Message() << "waveform " << note.waveform << ", " << note.sampleRate << " Hz, note "
                                         << note.midiNote << " shifted " << note.pitchShift);
        voice.setCurrentPlaybackSampleRate (note.sampleRate);
        voice.pitchShiftSemitones = note.pitchShift;
        voice.waveformType = note.waveform;
        voice.startNote (note.midiNote, 1.0f, &flat.sound, 8192);

        const auto total = static_cast<juce::int64> (note.seconds * note.sampleRate);
        // Every sample of the last second, and every 97th before it (the
        // exact formula costs far more than the voice).
        const auto checkAllFrom = total - static_cast<juce::int64> (note.sampleRate);
        double worst = 0.0;
        int jumpsMoved = 0;
        juce::int64 n = 0;

        for (size_t block = 0; n < total; ++block)
        {
            const auto size = static_cast<int> (std::min<juce::int64> (blockSizes[block % std::size (blockSizes)], total - n));
            buffer.clear();
            voice.renderNextBlock (buffer, 0, size);

            for (int i = 0; i < size; ++i)
            {
                const auto sampleIndex = n + i;
                if (sampleIndex < checkAllFrom && sampleIndex % 97 != 0)
                    continue;

                const auto phase = exactPhase (sampleIndex, voice.phaseDelta);
                const auto expected = static_cast<float> (exactWaveform (note.waveform, phase));
                const auto error = std::abs (static_cast<double> (buffer.getSample (0, i)) - expected);

                if (error > sampleTolerance && distanceToJump (note.waveform, phase) < jumpTolerance)
                    ++jumpsMoved;
                else
                    worst = std::max (worst, error);
            }
            n += size;
        }

        EXPECT_LE (worst, sampleTolerance);
        EXPECT_LE (jumpsMoved, 2);
        EXPECT_GE (voice.phase, 0.0);
        EXPECT_LT (voice.phase, VoiceWaveform::twoPi);
    }
}

TEST (SineWaveVoiceAccuracy, BlockSizesDoNotChangeASingleSample)
{
    // A note through its whole envelope, released while it decays, rendered
    // in different blocks: every partition gives the same samples, to the bit.
    constexpr int length = 30000, releaseAt = 3000;

    const auto render = [&] (int waveform, const std::function<int()>& nextBlockSize)
    {
        SineWaveSound sound;
        SineWaveVoice voice;
        voice.setCurrentPlaybackSampleRate (44100.0);
        voice.waveformType = waveform;
        voice.volumeLevel = 1.3f;
        voice.startNote (93, 1.0f, &sound, 8192);

        juce::AudioBuffer<float> out (2, length);
        out.clear();
        for (int start = 0; start < length;)
        {
            // Blocks end at the release, as the synthesiser splits them at a note-off.
            auto size = std::min (nextBlockSize(), length - start);
            if (start < releaseAt)
                size = std::min (size, releaseAt - start);
            voice.renderNextBlock (out, start, size);
            start += size;
            if (start == releaseAt)
                voice.stopNote (0.0f, true);
        }
        EXPECT_EQ (voice.envelopeStage, SineWaveVoice::idle);
        return std::vector<float> (out.getReadPointer (1), out.getReadPointer (1) + length);
    };

    for (const int waveform : { 0, 1, 2, 3 })
    {
        const auto reference = render (waveform, [] { return 1; });
        ASSERT_NE (reference[releaseAt + 100], 0.0f);

        juce::Random random (waveform);
        const std::pair<const char*, std::function<int()>> partitions[] = {
            { "127", [] { return 127; } },
            { "128", [] { return 128; } },
            { "129", [] { return 129; } },
            { "4096", [] { return 4096; } },
            { "random", [&random] { return 1 + random.nextInt (700); } },
        };
        for (const auto& [name, next] : partitions)
        {
            const auto samples = render (waveform, next);
            const auto firstDifference = std::mismatch (samples.begin(), samples.end(), reference.begin()).first - samples.begin();
            EXPECT_EQ (firstDifference, length) << "waveform " << waveform << ", blocks of " << name;
        }
    }
}

TEST (SineWaveVoiceAccuracy, EnvelopeStagesLastTheirExactSampleCounts)
{
    struct Envelope
    {
        float attack, decay, sustain, release;
        double rate;
        int attackSamples, decaySamples, releaseSamples;
    };
    const Envelope cases[] = {
        { 0.01f, 0.1f, 0.7f, 0.2f, 48000.0, 479, 4800, 9600 },
        { 0.5f, 1.0f, 0.25f, 2.0f, 44100.0, 22050, 44100, 88200 },
        // A release from silence ends on its first sample.
        { 0.003f, 0.0001f, 0.0f, 0.01f, 192000.0, 576, 19, 1 },
        // A sustain of 1 ends the decay on its first sample, the level being there already.
        { 0.002f, 0.3f, 1.0f, 0.05f, 48000.0, 96, 1, 2400 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.attack << " / " << c.decay << " / " << c.sustain << " / " << c.release
                                         << " at " << c.rate << " Hz");
        SineWaveSound sound;
        SineWaveVoice voice;
        voice.setCurrentPlaybackSampleRate (c.rate);
        voice.attackTime = c.attack;
        voice.decayTime = c.decay;
        voice.sustainLevel = c.sustain;
        voice.releaseTime = c.release;
        voice.waveformType = SineWaveVoice::square;
        voice.volumeLevel = 1.0f;
        voice.startNote (60, 1.0f, &sound, 8192);

        // Rendered in blocks of 100: the stage changes fall inside blocks.
        juce::AudioBuffer<float> out (1, 100);
        int rendered = 0, attackEnd = -1, decayEnd = -1;
        while (voice.envelopeStage != SineWaveVoice::sustain && rendered < 1000000)
        {
            out.clear();
            voice.renderNextBlock (out, 0, 100);
            for (int i = 0; i < 100; ++i)
            {
                const auto level = std::abs (out.getSample (0, i));
                if (attackEnd < 0 && level == 1.0f)
                    attackEnd = rendered + i + 1;
                if (decayEnd < 0 && attackEnd >= 0 && level == c.sustain && (c.sustain < 1.0f || rendered + i + 1 > attackEnd))
                    decayEnd = rendered + i + 1;
            }
            rendered += 100;
        }
        EXPECT_EQ (attackEnd, c.attackSamples);
        EXPECT_EQ (decayEnd - attackEnd, c.decaySamples);

        voice.stopNote (0.0f, true);
        int releaseSamples = 0;
        for (int blocks = 0; voice.envelopeStage != SineWaveVoice::idle && blocks < 10000; ++blocks)
        {
            out.clear();
            voice.renderNextBlock (out, 0, 100);
            for (int i = 0; i < 100; ++i)
                releaseSamples += out.getSample (0, i) != 0.0f ? 1 : 0;
        }
        // The sample that ends the release is silent.
        EXPECT_EQ (releaseSamples + 1, c.releaseSamples);
    }
}

TEST (SineWaveVoiceAccuracy, RaisingTheSustainDuringTheDecayEndsItOnTheNextSample)
{
    SineWaveSound sound;
    SineWaveVoice voice;
    voice.setCurrentPlaybackSampleRate (48000.0);
    voice.attackTime = 0.0f;
    voice.startNote (60, 1.0f, &sound, 8192);
    juce::AudioBuffer<float> out (1, 1000);
    voice.renderNextBlock (out, 0, 1000);
    ASSERT_EQ (voice.envelopeStage, SineWaveVoice::decay);
    ASSERT_GT (voice.envelopeLevel, 0.9);

    voice.sustainLevel = 0.95f;
    voice.renderNextBlock (out, 0, 1);
    EXPECT_EQ (voice.envelopeStage, SineWaveVoice::sustain);
    EXPECT_EQ (voice.envelopeLevel, static_cast<double> (0.95f));
}
