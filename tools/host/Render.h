#pragma once

#include "HostCommon.h"

#include <vector>

namespace host
{
// Something that happens at a given sample of the render.
struct ScriptEvent
{
    enum class Kind
    {
        stop,       // transport stops
        start,      // transport starts
        jump,       // transport moves to `value` beats
        tempo,      // tempo becomes `value` bpm, or none when `hasValue` is false
        noteOn,     // host MIDI note-on (`note`, `velocity`) on channel 1
        noteOff,    // host MIDI note-off (`note`) on channel 1
        controller  // host MIDI controller `controller` set to `controllerValue` on `channel`
    };

    juce::int64 sample = 0;
    Kind kind = Kind::stop;
    double value = 0.0;
    bool hasValue = true;
    int note = 0;
    int velocity = 100;
    int controller = 0;
    int controllerValue = 0;
    int channel = 1;

    bool isTransportEvent() const noexcept { return kind == Kind::stop || kind == Kind::start || kind == Kind::jump || kind == Kind::tempo; }
};

// The scripted host: sample rate, block sizes, transport and timed events.
struct RenderScript
{
    double sampleRate = 48000.0;
    std::vector<int> blockSizes { 512 };            // used in turn, repeating
    juce::Optional<double> bpm { 120.0 };           // none: the host reports no tempo
    bool playing = true;
    double startBeat = 0.0;
    juce::Optional<juce::AudioPlayHead::LoopPoints> loop;
    bool withPlayHead = true;                       // false: the host gives no position at all
    int outputChannels = 2;
    juce::int64 lengthSamples = 0;
    std::vector<ScriptEvent> events;                // kept sorted by sample (stable)
};

// One processBlock call as the host made it.
struct BlockRecord
{
    juce::int64 start = 0;
    int numSamples = 0;
    bool playing = false;
    juce::Optional<double> bpm;
    double ppq = 0.0;
};

struct RenderResult
{
    juce::AudioBuffer<float> audio;
    std::vector<BlockRecord> blocks;
};

// Prepares the instance for the script and runs every block of it. Host MIDI
// events are sent only when `sendHostMidi` is set.
RenderResult runScript (juce::AudioPluginInstance& instance, const RenderScript& script, bool sendHostMidi);

// `render PLUGIN.vst3 OUT.wav [options]`; returns the exit code.
int runRenderCommand (const juce::StringArray& args);

// The render command's part of the usage text.
juce::String renderUsage();
} // namespace host
