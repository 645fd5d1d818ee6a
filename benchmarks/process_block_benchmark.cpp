// Cost of processBlock at 48 kHz with four voices sounding, for patterns of
// 10 to 10 000 notes. "cpu_per_audio_second" is the CPU time spent per second
// of rendered audio (0.01 = 1 % of real time).

#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
class RunningTransport : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};

void processBlockCost (benchmark::State& state)
{
    const auto blockSize = static_cast<int> (state.range (0));
    const auto numNotes = static_cast<int> (state.range (1));
    constexpr double sampleRate = 48000.0, bpm = 120.0;

    VelmarinoAudioProcessor processor;
    RunningTransport transport;
    transport.info.setIsPlaying (true);
    transport.info.setBpm (bpm);
    processor.setPlayHead (&transport);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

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

    for (auto _ : state)
    {
        transport.info.setPpqPosition (ppq);
        midi.clear();
        processor.processBlock (buffer, midi);
        ppq += beatsPerBlock;
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    int sounding = 0;
    for (int i = 0; i < processor.synth.getNumVoices(); ++i)
        sounding += processor.synth.getVoice (i)->isVoiceActive() ? 1 : 0;

    state.counters["voices_sounding"] = sounding;
    state.counters["cpu_per_audio_second"] = benchmark::Counter (blockSize / sampleRate,
                                                                 benchmark::Counter::kIsIterationInvariantRate
                                                                     | benchmark::Counter::kInvert);
    processor.setPlayHead (nullptr);
}
} // namespace

BENCHMARK (processBlockCost)
    ->ArgNames ({ "block", "notes" })
    ->ArgsProduct ({ { 64, 512 }, { 10, 100, 1000, 10000 } })
    ->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
