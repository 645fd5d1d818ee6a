#pragma once

// Saved-state blocks for the state tests: saved by a processor, or built by hand.

#include <juce_audio_processors/juce_audio_processors.h>

#include <string>

// The binary wrapper around a document text: magic, length, text, zero byte.
inline juce::MemoryBlock wrapDocument (const std::string& text, juce::uint32 magic = 0x21324356)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt ((int) magic);
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    out.flush();
    return block;
}

// The state a processor saves for the host.
inline juce::MemoryBlock savedState (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// The document text inside a wrapped block (without its zero byte).
inline std::string documentTextOf (const juce::MemoryBlock& block)
{
    return std::string (static_cast<const char*> (block.getData()) + 8, block.getSize() - 9);
}
