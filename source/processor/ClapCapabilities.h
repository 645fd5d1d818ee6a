#pragma once

// What the processor tells the CLAP bridge (clap-juce-extensions) about
// itself, beyond what the framework's processor says. Builds without the
// bridge get an empty base and no CLAP at all.

#if HAS_CLAP_JUCE_EXTENSIONS
 #include <clap-juce-extensions/clap-juce-extensions.h>

struct ClapCapabilities : public clap_juce_extensions::clap_juce_audio_processor_capabilities
{
    // Host notes may come as CLAP note events as well as MIDI: the bridge
    // hands both to the synthesiser as MIDI.
    bool supportsNoteDialectClap (bool isInput) override { return isInput; }
};

// The bridge makes its processor as an unknown wrapper type; it says so only
// while the processor is being constructed.
inline bool isBeingBuiltForClap() noexcept { return clap_juce_extensions::clap_properties::building_clap; }
#else
struct ClapCapabilities
{
};

inline bool isBeingBuiltForClap() noexcept { return false; }
#endif
