#pragma once

#include "support/ProcessorHarness.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

// A host transport described in samples, played into a processor through any
// partition into blocks. Positions are worked out per sample from the latest
// anchor (start, jump, tempo change, loop restart), as a sample-counting host
// does, so every partition sees the same position at a shared block start.
// Blocks are cut at every scripted change and at the host loop's end.
struct TransportScript
{
    struct Change
    {
        enum class Kind
        {
            stop,
            start,
            jump,          // to `value` beats
            tempo,         // to `value` bpm; `value` <= 0 means no tempo
            loopPoints,    // host loop `value`..`loopEnd` beats; `loopEnd` <= `value` turns looping off
            action         // message-thread work between blocks (`index` picks it)
        };

        juce::int64 sample = 0;
        Kind kind = Kind::stop;
        double value = 0.0;
        double loopEnd = 0.0;
        int index = 0;
    };

    double sampleRate = 48000.0;
    double bpm = 120.0;
    double startBeat = 0.0;
    bool playing = true;
    juce::int64 lengthSamples = 0;
    std::vector<Change> changes;   // sorted by sample
};

// A pattern event at an absolute sample of the render.
struct PlacedEvent
{
    juce::int64 sample;
    bool isNoteOn;
    int note;
};

struct PlayedBlock
{
    juce::int64 start;
    int numSamples;
    bool playing;
    double bpm;       // 0 without tempo
    double ppq;
    bool looping;
    double loopStart;
};

// Runs `script` through `processor`'s play head `playHead`, with block sizes
// drawn from `nextBlockSize`. `onAction` does the scripted message-thread work;
// `afterBlock` sees every block and the events it added.
inline void playScript (const TransportScript& script, ScriptedPlayHead& playHead, VelmarinoAudioProcessor& processor,
                        const std::function<int()>& nextBlockSize,
                        const std::function<void (int)>& onAction,
                        const std::function<void (const PlayedBlock&, const std::vector<PlacedEvent>&)>& afterBlock)
{
    bool playing = script.playing;
    double bpm = script.bpm;
    double anchorPpq = script.startBeat;
    juce::int64 anchorSample = 0;
    bool looping = false;
    double loopStart = 0.0, loopEnd = 0.0;

    const auto advancing = [&] { return playing && bpm > 0.0; };
    const auto samplesPerBeat = [&] { return 60.0 / bpm * script.sampleRate; };
    const auto ppqAt = [&] (juce::int64 sample)
    {
        return advancing() ? anchorPpq + (double) (sample - anchorSample) / samplesPerBeat() : anchorPpq;
    };

    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    std::vector<PlacedEvent> events;
    size_t nextChange = 0;
    juce::int64 position = 0;

    while (position < script.lengthSamples)
    {
        while (nextChange < script.changes.size() && script.changes[nextChange].sample <= position)
        {
            const auto& change = script.changes[nextChange++];
            auto ppq = ppqAt (position);
            switch (change.kind)
            {
                case TransportScript::Change::Kind::stop:   playing = false; break;
                case TransportScript::Change::Kind::start:  playing = true; break;
                case TransportScript::Change::Kind::jump:   ppq = change.value; break;
                case TransportScript::Change::Kind::tempo:  bpm = change.value; break;
                case TransportScript::Change::Kind::loopPoints:
                    looping = change.loopEnd > change.value;
                    loopStart = change.value;
                    loopEnd = change.loopEnd;
                    break;
                case TransportScript::Change::Kind::action: onAction (change.index); break;
            }
            anchorPpq = ppq;
            anchorSample = position;
        }

        const auto ppq = ppqAt (position);
        auto numSamples = (juce::int64) juce::jmax (1, nextBlockSize());
        numSamples = juce::jmin (numSamples, script.lengthSamples - position);
        if (nextChange < script.changes.size())
            numSamples = juce::jmin (numSamples, script.changes[nextChange].sample - position);

        // The loop restarts on the first sample at or past its end.
        juce::int64 loopRestart = -1;
        if (looping && advancing() && ppq < loopEnd)
        {
            loopRestart = anchorSample + (juce::int64) std::ceil ((loopEnd - anchorPpq) * samplesPerBeat());
            if (loopRestart <= position)
                loopRestart = position + 1;
            numSamples = juce::jmin (numSamples, loopRestart - position);
        }

        playHead.hasPosition = true;
        playHead.info = {};
        playHead.info.setIsPlaying (playing);
        if (bpm > 0.0)
            playHead.info.setBpm (bpm);
        playHead.info.setPpqPosition (ppq);
        if (looping)
            playHead.info.setLoopPoints (juce::AudioPlayHead::LoopPoints { loopStart, loopEnd });

        buffer.setSize (2, (int) numSamples, false, false, true);
        midi.clear();
        processor.processBlock (buffer, midi);

        events.clear();
        for (const auto metadata : midi)
        {
            const auto message = metadata.getMessage();
            if (message.isNoteOnOrOff())
                events.push_back ({ position + metadata.samplePosition, message.isNoteOn(), message.getNoteNumber() });
        }

        afterBlock ({ position, (int) numSamples, playing && bpm > 0.0, bpm, ppq, looping, loopStart }, events);

        position += numSamples;
        if (position == loopRestart)
        {
            anchorPpq = loopStart;
            anchorSample = position;
        }
    }
}
