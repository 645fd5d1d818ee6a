#pragma once

#include "ClapPluginFormat.h"

#include <map>
#include <vector>

namespace host
{
// The host's side of CLAP events: note and MIDI events built from a block's
// MidiBuffer, in time order, as the plug-in's input event list.
class ClapInputEvents
{
public:
    ClapInputEvents();

    // Notes go in the CLAP dialect (velocity 0..1), everything else as raw MIDI.
    void fillFrom (const juce::MidiBuffer& midi);

    const clap_input_events* get() const noexcept { return &list; }

private:
    union Event
    {
        clap_event_header header;
        clap_event_note note;
        clap_event_midi midi;
    };

    static uint32_t CLAP_ABI size (const clap_input_events*);
    static const clap_event_header* CLAP_ABI get (const clap_input_events*, uint32_t index);

    std::vector<Event> events;
    clap_input_events list {};
};

// A CLAP plug-in as a juce::AudioPluginInstance: the host's commands drive
// it as they drive the framework's VST3 and LV2 instances.
//
// - Buses are the plug-in's audio ports; the ports are fixed, so the only
//   layout accepted is the one they give.
// - prepareToPlay activates, releaseResources deactivates; processing starts
//   with the first block.
// - The play head's position goes to the plug-in as the block's transport
//   (clap_event_transport), the MIDI buffer as note and MIDI events at their
//   sample offsets.
// - The state is the bytes of the state extension, unwrapped.
// - The editor embeds the plug-in's GUI (X11 on Linux, Win32 on Windows); the plug-in's timers
//   and file descriptors run on the host's message loop.
class ClapPluginInstance final : public juce::AudioPluginInstance
{
public:
    // Creates and initialises the plug-in, or fails with a HostError.
    static std::unique_ptr<ClapPluginInstance> create (std::shared_ptr<ClapLibrary> library, const clap_plugin_descriptor& descriptor,
                                                       const juce::PluginDescription& description, double sampleRate, int initialBlockSize);
    ~ClapPluginInstance() override;

    void fillInPluginDescription (juce::PluginDescription& result) const override { result = description; }
    const juce::String getName() const override { return description.name; }

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void reset() override;

    bool isBusesLayoutSupported (const BusesLayout& layout) const override { return layout == portLayout; }

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return countNotePorts (true) > 0; }
    bool producesMidi() const override { return countNotePorts (false) > 0; }

    bool hasEditor() const override;
    juce::AudioProcessorEditor* createEditor() override;

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    // The state extension's bytes, as a CLAP host stores them in a project.
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    const clap_plugin* getPlugin() const noexcept { return plugin; }

    // The editor's side of the GUI extension's host callbacks.
    struct GuiHost
    {
        virtual ~GuiHost() = default;
        virtual bool resizeRequested (uint32_t width, uint32_t height) = 0;
    };
    void setGuiHost (GuiHost* newGuiHost) noexcept;

private:
    class Connection;

    ClapPluginInstance (std::shared_ptr<ClapLibrary>, std::unique_ptr<Connection>, const BusesProperties&,
                        const juce::PluginDescription&, double sampleRate, int blockSize);

    static BusesProperties busesFromPorts (const clap_plugin&);
    uint32_t countNotePorts (bool isInput) const;
    bool fillTransport (clap_event_transport&) const;
    void deactivate();

    std::shared_ptr<ClapLibrary> library;
    std::unique_ptr<Connection> connection;
    const clap_plugin* plugin = nullptr;
    juce::PluginDescription description;
    BusesLayout portLayout;

    bool active = false, processing = false;
    juce::int64 steadyTime = 0;
    ClapInputEvents inputEvents;
    std::vector<float*> outputChannels;
    std::vector<clap_audio_buffer> outputBuffers;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClapPluginInstance)
};
} // namespace host
