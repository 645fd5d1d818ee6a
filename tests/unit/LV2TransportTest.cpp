// The transport as the plug-in follows it when loaded as LV2: positions come
// only with transport changes and are carried on block by block in between.

#include "processor/LV2Transport.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
using PositionInfo = juce::AudioPlayHead::PositionInfo;

constexpr double sampleRate = 48000.0;

PositionInfo position (bool playing, juce::Optional<double> bpm, juce::Optional<double> ppq, juce::int64 frame)
{
    PositionInfo info;
    info.setIsPlaying (playing);
    info.setBpm (bpm);
    info.setPpqPosition (ppq);
    info.setTimeInSamples (frame);
    return info;
}

// One block: what the host reported for it (or nothing), its length, and the
// beat position and frame the plug-in must see.
struct Block
{
    juce::Optional<PositionInfo> reported;
    int length;
    juce::Optional<double> expectedPpq;
    juce::Optional<juce::int64> expectedFrame;
};

struct Case
{
    const char* name;
    std::vector<Block> blocks;
};

// 120 bpm at 48 kHz: 24000 samples a beat.
const Case cases[] = {
    { "carried on by each block's own length",
      { { position (true, 120.0, 1.0, 24000), 512, 1.0, 24000 },
        { {}, 100, 1.0 + 512.0 / 24000.0, 24512 },
        { {}, 777, 1.0 + 612.0 / 24000.0, 24612 },
        { {}, 512, 1.0 + 1389.0 / 24000.0, 25389 } } },
    { "a new report replaces the carried position (a jump)",
      { { position (true, 120.0, 1.0, 24000), 512, 1.0, 24000 },
        { {}, 512, 1.0 + 512.0 / 24000.0, 24512 },
        { position (true, 120.0, 8.0, 192000), 512, 8.0, 192000 },
        { {}, 512, 8.0 + 512.0 / 24000.0, 192512 } } },
    { "a stopped transport stays where it is",
      { { position (false, 120.0, 3.0, 72000), 512, 3.0, 72000 },
        { {}, 512, 3.0, 72000 },
        { {}, 512, 3.0, 72000 } } },
    { "a stop reported after playing holds the position",
      { { position (true, 120.0, 0.0, 0), 1000, 0.0, 0 },
        { {}, 1000, 1000.0 / 24000.0, 1000 },
        { position (false, 120.0, 0.5, 12000), 1000, 0.5, 12000 },
        { {}, 1000, 0.5, 12000 } } },
    { "a host without a beat position: from the frame at the tempo",
      { { position (true, 90.0, {}, 48000), 256, 48000.0 / 32000.0, 48000 },
        { {}, 256, (48000.0 + 256.0) / 32000.0, 48256 } } },
    { "a tempo change is carried on at the new tempo",
      { { position (true, 120.0, 2.0, 48000), 480, 2.0, 48000 },
        { position (true, 60.0, 2.0 + 480.0 / 24000.0, 48480), 480, 2.0 + 480.0 / 24000.0, 48480 },
        { {}, 480, 2.0 + 480.0 / 24000.0 + 480.0 / 48000.0, 48960 } } },
    { "without a tempo the beat position is not moved",
      { { position (true, {}, 4.0, 96000), 512, 4.0, 96000 },
        { {}, 512, 4.0, 96512 } } },
};

TEST (LV2Transport, FollowsTheHostBetweenItsReports)
{
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.name);
        LV2Transport transport;

        for (size_t i = 0; i < testCase.blocks.size(); ++i)
        {
            SCOPED_TRACE ("block " + std::to_string (i));
            const auto& block = testCase.blocks[i];
            const auto seen = transport.follow (block.reported, block.length, sampleRate);

            ASSERT_TRUE (seen.hasValue());
            ASSERT_TRUE (seen->getPpqPosition().hasValue());
            EXPECT_NEAR (*seen->getPpqPosition(), *block.expectedPpq, 1.0e-12);
            EXPECT_EQ (*seen->getTimeInSamples(), *block.expectedFrame);
        }
    }
}

TEST (LV2Transport, NothingReportedGivesNoPosition)
{
    LV2Transport transport;
    EXPECT_FALSE (transport.follow ({}, 512, sampleRate).hasValue());
    EXPECT_FALSE (transport.follow ({}, 512, sampleRate).hasValue());
}

TEST (LV2Transport, ResetForgetsTheTransport)
{
    LV2Transport transport;
    transport.follow (position (true, 120.0, 1.0, 24000), 512, sampleRate);
    transport.reset();
    EXPECT_FALSE (transport.follow ({}, 512, sampleRate).hasValue());
}
} // namespace

namespace
{
// An LV2 host: it reports the transport once, when it starts, and nothing in
// the blocks after.
class ReportingOnce final : public juce::AudioPlayHead
{
public:
    explicit ReportingOnce (PositionInfo startIn) : start (startIn) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (reported)
            return {};
        reported = true;
        return start;
    }

private:
    PositionInfo start;
    mutable bool reported = false;
};

// The processor as the framework's LV2 client makes it: the transport goes on
// through the blocks the host bypasses (processBlockBypassed) as through the
// ones it plays, so the pattern is where the host is when it plays again.
TEST (LV2Transport, TheProcessorFollowsTheTransportThroughBypassedBlocks)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
    VelmarinoAudioProcessor processor;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    ASSERT_EQ (processor.wrapperType, juce::AudioProcessor::wrapperType_LV2);

    ReportingOnce host (position (true, 120.0, 1.0, 24000));
    processor.setPlayHead (&host);
    processor.setRateAndBufferSizeDetails (sampleRate, 512);
    processor.prepareToPlay (sampleRate, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    processor.processBlockBypassed (buffer, midi);
    processor.processBlockBypassed (buffer, midi);
    processor.processBlock (buffer, midi);

    // Three blocks of 512 samples after beat 1, four steps a beat.
    EXPECT_NEAR (processor.currentStepPosition.load(), (1.0 + 3.0 * 512.0 / 24000.0) * 4.0, 1.0e-9);
    processor.setPlayHead (nullptr);
}
} // namespace
