#pragma once

// Saved-state blocks built by hand for the state tests.

#include <juce_core/juce_core.h>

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
