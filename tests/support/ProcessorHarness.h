#pragma once

#include "processor/PluginProcessor.h"
#include "processor/SineWaveVoice.h"
#include "support/ScriptedPlayHead.h"

#include <vector>

// A processor prepared at a known rate with a scripted transport, and helpers
// to run blocks and read back the note events the processor added.
struct MidiEvent
{
    bool isNoteOn;
    int note;
    int sample;
    int velocity;

    bool operator== (const MidiEvent& other) const
    {
        return isNoteOn == other.isNoteOn && note == other.note && sample == other.sample && velocity == other.velocity;
    }
};

inline std::ostream& operator<< (std::ostream& os, const MidiEvent& e)
{
    return os << (e.isNoteOn ? "on " : "off ") << e.note << " @" << e.sample << " v" << e.velocity;
}

struct ProcessorHarness
{
    explicit ProcessorHarness (double sampleRate = 48000.0, int maxBlock = 4096)
    {
        processor.setPlayHead (&playHead);
        // As a host does: the rate first, then the preparation.
        processor.setRateAndBufferSizeDetails (sampleRate, maxBlock);
        processor.prepareToPlay (sampleRate, maxBlock);
    }

    ~ProcessorHarness() { processor.setPlayHead (nullptr); }

    void setPattern (std::vector<Note> pattern, int steps = 32)
    {
        processor.notes = std::move (pattern);
        processor.totalSteps = steps;
        processor.publishPattern();
    }

    // Runs one block and returns every note event left in its MIDI buffer:
    // the host's (`incoming`) and the ones the processor added.
    std::vector<MidiEvent> runBlock (int numSamples, const juce::MidiBuffer& incoming = {})
    {
        buffer.setSize (2, numSamples, false, false, true);
        juce::MidiBuffer midi (incoming);
        processor.processBlock (buffer, midi);

        std::vector<MidiEvent> events;
        for (const auto metadata : midi)
        {
            const auto message = metadata.getMessage();
            if (message.isNoteOn())
                events.push_back ({ true, message.getNoteNumber(), metadata.samplePosition, message.getVelocity() });
            else if (message.isNoteOff())
                events.push_back ({ false, message.getNoteNumber(), metadata.samplePosition, message.getVelocity() });
        }
        return events;
    }

    std::vector<MidiEvent> playBlock (double ppq, int numSamples, double bpm = 120.0)
    {
        playHead.setPlaying (ppq, bpm);
        return runBlock (numSamples);
    }

    int activeVoiceCount()
    {
        int count = 0;
        for (int i = 0; i < processor.synth.getNumVoices(); ++i)
            if (processor.synth.getVoice (i)->isVoiceActive())
                ++count;
        return count;
    }

    float peak() const { return buffer.getMagnitude (0, buffer.getNumSamples()); }

    ScriptedPlayHead playHead;
    VelmarinoAudioProcessor processor;
    juce::AudioBuffer<float> buffer;
};
