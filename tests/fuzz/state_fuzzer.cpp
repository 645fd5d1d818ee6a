// Fuzz target for the saved state: every input is handed to
// setStateInformation as a host would, then the restored instance plays a few
// blocks with a running transport, runs one pattern operation (chosen by the
// input's trailer, see FuzzInput.h), plays again, and its saved state must
// read back to the same bytes. Whenever the state reader accepts a text, the
// framework's parser must give the same tree for it.

#include "FuzzInput.h"
#include "processor/StateDocument.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace
{
struct FakePlayHead : juce::AudioPlayHead
{
    double ppq = 0.0;
    double bpm = 120.0;
    bool looping = false;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setBpm (bpm);
        info.setPpqPosition (ppq);
        info.setIsLooping (looping);
        if (looping)
            info.setLoopPoints (LoopPoints { 1.0, 5.0 });
        return info;
    }
};

void playBlocks (VelmarinoAudioProcessor& processor, FakePlayHead& head, fuzzInput::Choices& choices, int count)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    for (int i = 0; i < count; ++i)
    {
        midi.clear();
        if (choices.next (0, 7) == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, choices.next (0, 127), (juce::uint8) 100), 0);

        const auto numSamples = choices.next (0, 512);
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, numSamples);
        processor.processBlock (view, midi);

        // Mostly forward, now and then a jump anywhere (also backwards).
        head.ppq = choices.next (0, 5) == 0 ? choices.next (-8, 200) * 0.25
                                            : head.ppq + numSamples / 24000.0;
        head.looping = choices.next (0, 3) == 0;
    }
}

// The text the state reader parses (as setStateInformation cuts it out of
// the block); whenever our reader accepts it, the framework's parser, which is
// safe on that subset, must build the same tree.
void checkSameTreeAsFramework (const std::uint8_t* data, std::size_t size)
{
    if (size <= 8 || std::memcmp (data, "VC2!", 4) != 0)
        return;

    const auto storedLength = (int) juce::ByteOrder::littleEndianInt (data + 4);
    if (storedLength <= 0)
        return;

    const auto* text = reinterpret_cast<const char*> (data) + 8;
    const auto length = ::strnlen (text, (std::size_t) juce::jmin ((int) size - 8, storedLength));

    const auto ours = stateDocument::parse (text, length);
    if (ours == nullptr)
        return;

    const auto theirs = juce::parseXML (juce::String::fromUTF8 (text, (int) length));
    if (theirs == nullptr || ! ours->isEquivalentTo (theirs.get(), false))
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t) std::numeric_limits<int>::max())
        return 0;

    checkSameTreeAsFramework (data, size);

    fuzzInput::Choices choices (data, size);
    fuzzInput::Choices operationChoices (data, size, fuzzInput::trailerOf (data, size));
    FakePlayHead head;
    head.ppq = choices.next (0, 64) * 0.25;

    VelmarinoAudioProcessor processor;
    processor.setPlayHead (&head);
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);

    processor.setStateInformation (data, (int) size);
    playBlocks (processor, head, choices, 4);

    const auto& table = fuzzInput::operations();
    table[(std::size_t) operationChoices.next (0, (int) table.size() - 1)].run (processor, operationChoices);
    playBlocks (processor, head, choices, 2);

    // Saving and restoring settle after one round: a state written by a
    // restored instance reads back to exactly the same bytes.
    juce::MemoryBlock saved, savedAgain, savedThird;
    processor.getStateInformation (saved);
    VelmarinoAudioProcessor second, third;
    second.setStateInformation (saved.getData(), (int) saved.getSize());
    second.getStateInformation (savedAgain);
    third.setStateInformation (savedAgain.getData(), (int) savedAgain.getSize());
    third.getStateInformation (savedThird);
    if (savedAgain != savedThird)
        std::abort();

    return 0;
}
