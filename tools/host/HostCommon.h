#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>
#include <stdexcept>

namespace host
{
// A failure the host reports as one line on stderr before exiting non-zero.
struct HostError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

[[noreturn]] void fail (const juce::String& message);

// Resolves a path given on the command line against the working directory.
juce::File fileFromArgument (const juce::String& path);

// The plug-in as found in one bundle, through the framework's hosting of the
// bundle's format (chosen by its extension: .vst3 or .lv2), or through the
// host's own CLAP hosting (.clap, ClapPluginFormat.h): the description the
// format's scan gives, and fresh instances made from it.
class LoadedPlugin
{
public:
    explicit LoadedPlugin (const juce::String& bundlePath);

    const juce::PluginDescription& getDescription() const noexcept { return description; }

    // A new, unprepared instance. Every call makes an independent instance.
    std::unique_ptr<juce::AudioPluginInstance> createInstance (double sampleRate, int blockSize);

private:
    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::PluginDescription description;
};

// The plug-in's own state bytes, as a host stores them in its project: in
// VST3 what the plug-in writes through IComponent::getState, in LV2 the value
// the plug-in stores through the state interface (the framework's LV2 client
// keeps the same bytes there, base64-encoded), in CLAP what it writes through
// the state extension.
juce::MemoryBlock getComponentState (juce::AudioPluginInstance& instance);

// Hands bytes to the instance as a host does on project load: in VST3 through
// IComponent::setState (and the edit controller's setComponentState), in LV2
// through the state interface's restore, in CLAP through the state extension.
void setComponentState (juce::AudioPluginInstance& instance, const juce::MemoryBlock& state);

// Reads a whole file, with a clear error when it cannot be read.
juce::MemoryBlock readFileOrFail (const juce::String& path, const juce::String& what);

// Opens a file for writing from its start (truncating it), or fails.
std::unique_ptr<juce::FileOutputStream> openOutputOrFail (const juce::String& path, const juce::String& what);

// Parses numbers from option values, failing with a message naming the option.
double parseDouble (const juce::String& option, const juce::String& text);
juce::int64 parseInteger (const juce::String& option, const juce::String& text);
} // namespace host
