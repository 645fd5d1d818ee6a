// Cost of processBlock at 48 kHz with four voices sounding, for patterns of
// 10 to 10 000 notes and each waveform. "cpu_per_audio_second" is the CPU time
// spent per second of rendered audio (0.01 = 1 % of real time).
//
// The reference is the bare oscillator loop: four phase accumulators adding
// one waveform into a buffer, no envelope and no framework. Each processBlock
// row also times that loop over as many samples, right after its own run, and
// prints its cost as a multiple of it ("x_oscillator"), a figure that the
// load of a shared machine disturbs far less than the times themselves.

#include "processor/PluginProcessor.h"
#include "processor/SineWaveVoice.h"

#include <benchmark/benchmark.h>

#include <ctime>

namespace
{
constexpr double sampleRate = 48000.0;

class RunningTransport : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};

double waveformValue (int waveform, double phase)
{
    switch (waveform)
    {
        case SineWaveVoice::triangle: return VoiceWaveform::triangle (phase);
        case SineWaveVoice::square:   return VoiceWaveform::square (phase);
        case SineWaveVoice::sawtooth: return VoiceWaveform::sawtooth (phase);
        default:                      return VoiceWaveform::sine (phase);
    }
}

// The bare oscillator loop over one block.
template <int waveform>
void addOscillators (std::array<double, 4>& phases, const std::array<double, 4>& deltas, float* buffer, int numSamples)
{
    for (size_t voice = 0; voice < phases.size(); ++voice)
    {
        auto phase = phases[voice];
        for (int i = 0; i < numSamples; ++i)
        {
            buffer[i] += static_cast<float> (waveformValue (waveform, phase));
            phase += deltas[voice];
            if (phase >= VoiceWaveform::twoPi)
                phase -= VoiceWaveform::twoPi;
        }
        phases[voice] = phase;
    }
}

class BareOscillators
{
public:
    explicit BareOscillators (int blockSize) : buffer (static_cast<size_t> (blockSize)) {}

    void renderBlock (int waveform)
    {
        const auto size = static_cast<int> (buffer.size());
        std::fill (buffer.begin(), buffer.end(), 0.0f);
        switch (waveform)
        {
            case SineWaveVoice::triangle: addOscillators<SineWaveVoice::triangle> (phases, deltas, buffer.data(), size); break;
            case SineWaveVoice::square:   addOscillators<SineWaveVoice::square> (phases, deltas, buffer.data(), size); break;
            case SineWaveVoice::sawtooth: addOscillators<SineWaveVoice::sawtooth> (phases, deltas, buffer.data(), size); break;
            default:                      addOscillators<SineWaveVoice::sine> (phases, deltas, buffer.data(), size); break;
        }
        benchmark::DoNotOptimize (buffer.data());
        benchmark::ClobberMemory();
    }

private:
    static double deltaOf (int midiNote) { return 440.0 * std::pow (2.0, (midiNote - 69) / 12.0) / sampleRate * VoiceWaveform::twoPi; }

    std::vector<float> buffer;
    std::array<double, 4> phases {};
    const std::array<double, 4> deltas { deltaOf (72), deltaOf (79), deltaOf (84), deltaOf (91) };
};

double cpuSeconds() { return static_cast<double> (std::clock()) / CLOCKS_PER_SEC; }

void setCostPerAudioSecond (benchmark::State& state, int blockSize)
{
    state.counters["cpu_per_audio_second"] = benchmark::Counter (blockSize / sampleRate,
                                                                 benchmark::Counter::kIsIterationInvariantRate
                                                                     | benchmark::Counter::kInvert);
}

void bareOscillatorCost (benchmark::State& state)
{
    const auto blockSize = static_cast<int> (state.range (0));
    const auto waveform = static_cast<int> (state.range (1));
    BareOscillators oscillators (blockSize);

    for (auto _ : state)
        oscillators.renderBlock (waveform);

    setCostPerAudioSecond (state, blockSize);
}

void processBlockCost (benchmark::State& state)
{
    const auto blockSize = static_cast<int> (state.range (0));
    const auto numNotes = static_cast<int> (state.range (1));
    const auto waveform = static_cast<int> (state.range (2));
    constexpr double bpm = 120.0;

    VelmarinoAudioProcessor processor;
    RunningTransport transport;
    transport.info.setIsPlaying (true);
    transport.info.setBpm (bpm);
    processor.setPlayHead (&transport);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    processor.setWaveformType (waveform);

    // Long notes spread over the loop keep all four voices busy.
    juce::Random random (7);
    processor.notes.clear();
    for (int i = 0; i < numNotes; ++i)
        processor.notes.push_back ({ 36 + random.nextInt (48), random.nextInt (32), 16, 100.0f });
    processor.publishPattern();

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (1 << 20);
    double ppq = 0.0;
    const double beatsPerBlock = blockSize / (60.0 / bpm * sampleRate);

    const auto started = cpuSeconds();
    for (auto _ : state)
    {
        transport.info.setPpqPosition (ppq);
        midi.clear();
        processor.processBlock (buffer, midi);
        ppq += beatsPerBlock;
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    const auto ownSeconds = cpuSeconds() - started;

    // The reference over as many blocks, outside the timed loop.
    BareOscillators oscillators (blockSize);
    const auto referenceStarted = cpuSeconds();
    for (benchmark::IterationCount i = 0; i < state.iterations(); ++i)
        oscillators.renderBlock (waveform);
    const auto referenceSeconds = cpuSeconds() - referenceStarted;

    int sounding = 0;
    for (int i = 0; i < processor.synth.getNumVoices(); ++i)
        sounding += processor.synth.getVoice (i)->isVoiceActive() ? 1 : 0;

    state.counters["voices_sounding"] = sounding;
    setCostPerAudioSecond (state, blockSize);
    state.counters["x_oscillator"] = referenceSeconds > 0.0 ? ownSeconds / referenceSeconds : 0.0;
    processor.setPlayHead (nullptr);
}
} // namespace

BENCHMARK (bareOscillatorCost)
    ->ArgNames ({ "block", "waveform" })
    ->ArgsProduct ({ { 64, 512 }, { 0, 1, 2, 3 } })
    ->Unit (benchmark::kMicrosecond);

BENCHMARK (processBlockCost)
    ->ArgNames ({ "block", "notes", "waveform" })
    ->ArgsProduct ({ { 64, 512 }, { 10, 100, 1000, 10000 }, { 0, 1, 2, 3 } })
    ->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
