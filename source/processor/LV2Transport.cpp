/*
 * Keeps the host's latest reported position and, for blocks with no report while playing, moves it
 * on by the previous block's length; call follow once per block, in order, so that length stays
 * right.
 */
#include "LV2Transport.h"

#include <cmath>

namespace
{
bool isUsableTempo (const juce::Optional<double>& bpm) noexcept
{
    return bpm.hasValue() && std::isfinite (*bpm) && *bpm > 0.0;
}
} // namespace

juce::Optional<LV2Transport::PositionInfo> LV2Transport::follow (const juce::Optional<PositionInfo>& reported,
                                                               int numSamples, double sampleRate) noexcept
{
    // Uses latest's tempo, so after the assignment below it sees the new report's tempo; 0 when
    // tempo or sample rate is unusable, skipping beat conversions. At 120 bpm and 48000 Hz: 24000.
    const auto samplesPerBeat = [&]
    {
        return latest.hasValue() && isUsableTempo (latest->getBpm()) && sampleRate > 0.0
                   ? 60.0 / *latest->getBpm() * sampleRate
                   : 0.0;
    };

    if (reported.hasValue())
    {
        latest = reported;

        if (! latest->getPpqPosition().hasValue() && latest->getTimeInSamples().hasValue() && samplesPerBeat() > 0.0)
            latest->setPpqPosition ((double) *latest->getTimeInSamples() / samplesPerBeat());
    }
    else if (latest.hasValue() && latest->getIsPlaying())
    {
        // This block starts where the previous ended: after 512 samples, time 1000 becomes 1512.
        const auto elapsed = (juce::int64) previousBlockLength;

        if (const auto samples = latest->getTimeInSamples())
        {
            latest->setTimeInSamples (*samples + elapsed);
            if (sampleRate > 0.0)
                latest->setTimeInSeconds ((double) (*samples + elapsed) / sampleRate);
        }

        if (const auto ppq = latest->getPpqPosition(); ppq.hasValue() && samplesPerBeat() > 0.0)
            latest->setPpqPosition (*ppq + (double) elapsed / samplesPerBeat());
    }

    previousBlockLength = numSamples;
    return latest;
}

void LV2Transport::reset() noexcept
{
    latest = {};
    previousBlockLength = 0;
}
