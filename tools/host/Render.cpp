// The render command: a scripted transport drives the plug-in block by block;
// the audio goes into a WAV file, and optionally a list of the blocks and a log
// of the note events the plug-in played.

#include "Render.h"

#include <algorithm>
#include <iostream>
#include <cmath>
#include <map>
#include <set>

namespace host
{
namespace
{
// Host notes go out on MIDI channel 1 in the framework's 1-based numbering; cc events carry their
// own channel.
constexpr int hostMidiChannel = 1;

// The whole render is held in memory: at most 20 minutes at 48 kHz.
constexpr juce::int64 maxRenderSamples = 60000000;

// Its answer is whatever position runScript stored last, and runScript stores the block's position
// before each processBlock, so the plug-in sees the start of the block it is processing.
class ScriptedPlayHead final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return position; }

    PositionInfo position;
};

// At 120 bpm and 48000 Hz this gives 60 / 120 * 48000 = 24000 samples per beat.
double samplesPerBeat (double bpm, double sampleRate) { return 60.0 / bpm * sampleRate; }

// A loop whose end is not after its start is treated as no loop when blocks are cut, though its
// points still go to the play head.
bool hasUsableLoop (const RenderScript& script)
{
    return script.loop.hasValue() && script.loop->ppqEnd > script.loop->ppqStart;
}

// Only transport kinds change anything; note and controller kinds are ignored because runScript
// sends them to the MIDI list. ppq is passed in and out so that a jump replaces the position
// computed at the event's sample.
void applyTransportEvent (const ScriptEvent& event, bool& playing, juce::Optional<double>& bpm, double& ppq)
{
    switch (event.kind)
    {
        case ScriptEvent::Kind::stop:  playing = false; break;
        case ScriptEvent::Kind::start: playing = true; break;
        case ScriptEvent::Kind::jump:  ppq = event.value; break;
        // tempo=none clears the tempo, so the transport stops advancing until a later tempo event
        // gives it one again.
        case ScriptEvent::Kind::tempo: bpm = event.hasValue ? juce::Optional<double> (event.value) : juce::Optional<double>(); break;
        case ScriptEvent::Kind::noteOn:
        case ScriptEvent::Kind::noteOff:
        case ScriptEvent::Kind::controller: break;
    }
}
} // namespace

RenderResult runScript (juce::AudioPluginInstance& instance, const RenderScript& script, bool sendHostMidi)
{
    // Reads the largest entry, so blockSizes must hold at least one size; parseBlockSizes refuses
    // an empty list.
    const auto maxBlock = *std::max_element (script.blockSizes.begin(), script.blockSizes.end());

    if (script.outputChannels != instance.getMainBusNumOutputChannels())
    {
        auto layout = instance.getBusesLayout();
        // The layout changes only when the requested count differs from the current main output;
        // canonicalChannelSet turns 1 into mono and 2 into stereo.
        layout.getChannelSet (false, 0) = juce::AudioChannelSet::canonicalChannelSet (script.outputChannels);
        if (! instance.setBusesLayout (layout))
            fail ("the plug-in refuses " + juce::String (script.outputChannels) + " output channel(s)");
    }

    instance.setNonRealtime (false);
    // Prepared after any layout change, so the plug-in is prepared for the final buses, with the
    // largest block it will receive.
    instance.prepareToPlay (script.sampleRate, maxBlock);

    ScriptedPlayHead playHead;
    // With --no-playhead the plug-in gets a null play head; the position built for each block is
    // then filled in but never read.
    instance.setPlayHead (script.withPlayHead ? &playHead : nullptr);

    // processBlock uses one buffer for inputs and outputs, so it is as wide as the wider side, and
    // at least one channel wide.
    const auto numChannels = juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels(), 1);
    const auto numOutputs = instance.getTotalNumOutputChannels();

    RenderResult result;
    // The result holds only the outputs, with at least one channel, so a plug-in without outputs
    // still gives a silent file that can be written.
    result.audio.setSize (juce::jmax (1, numOutputs), (int) script.lengthSamples);
    result.audio.clear();

    juce::AudioBuffer<float> buffer (numChannels, maxBlock);
    juce::MidiBuffer midi;

    // The transport position is counted from the latest anchor (start, jump,
    // tempo change, loop restart) rather than summed block by block, so that
    // it carries no rounding drift: with a whole number of samples per step
    // every step boundary falls exactly on a sample.
    bool playing = script.playing;
    auto bpm = script.bpm;
    auto anchorPpq = script.startBeat;
    juce::int64 anchorSample = 0;

    // The transport advances only while playing with a positive tempo; otherwise ppq stays at the
    // anchor.
    const auto isAdvancing = [&] { return playing && bpm.hasValue() && *bpm > 0.0; };
    const auto ppqAt = [&] (juce::int64 sample)
    {
        // With the anchor at sample 0 and beat 0, 120 bpm and 48 kHz, sample 36000 gives 36000 /
        // 24000 = 1.5 beats.
        return isAdvancing() ? anchorPpq + (double) (sample - anchorSample) / samplesPerBeat (*bpm, script.sampleRate)
                             : anchorPpq;
    };
    const auto reanchor = [&] (juce::int64 sample, double ppq)
    {
        anchorPpq = ppq;
        anchorSample = sample;
    };

    // The events were stable-sorted by sample before this call, so each list stays in time order
    // and events at the same sample keep their command-line order.
    std::vector<ScriptEvent> transportEvents, midiEvents;
    for (const auto& event : script.events)
        (event.isTransportEvent() ? transportEvents : midiEvents).push_back (event);

    size_t nextTransportEvent = 0, nextMidiEvent = 0;
    size_t sizeIndex = 0;
    juce::int64 position = 0;

    // Each pass sends one block: apply the transport events that are due, choose the block's
    // length, publish its position, gather its MIDI, process it and copy the output out.
    while (position < script.lengthSamples)
    {
        // Transport events take effect at the start of a block; blocks are cut
        // so that each one begins exactly at its event.
        while (nextTransportEvent < transportEvents.size() && transportEvents[nextTransportEvent].sample <= position)
        {
            // The position is taken at this sample before the event, so a stop freezes it where it
            // is and a tempo change keeps the beat reached so far; the new anchor then starts
            // here.
            auto ppq = ppqAt (position);
            applyTransportEvent (transportEvents[nextTransportEvent++], playing, bpm, ppq);
            reanchor (position, ppq);
        }

        const auto ppq = ppqAt (position);

        // Sizes are used in turn and wrap round, so with 512,100 the blocks are 512, 100, 512, 100
        // and so on; a block cut short does not restart the cycle.
        auto numSamples = (juce::int64) script.blockSizes[sizeIndex++ % script.blockSizes.size()];
        numSamples = juce::jmin (numSamples, script.lengthSamples - position);

        // Events at or before position were applied above, so this difference is always at least
        // 1.
        if (nextTransportEvent < transportEvents.size())
            numSamples = juce::jmin (numSamples, transportEvents[nextTransportEvent].sample - position);

        const bool advancing = isAdvancing();
        // Looping applies only while ppq is before the loop end; a transport already past the end
        // plays on without wrapping.
        const bool looping = advancing && hasUsableLoop (script) && ppq < script.loop->ppqEnd;

        // A looping transport ends a block at the loop end and starts the next
        // one at the loop start.
        if (looping)
        {
            // ceil makes the block reach or just pass the loop end instead of stopping a sample
            // short, and the minimum of 1 keeps it moving. For example, ppq 3.9, end 4 and 24000
            // samples per beat give 0.1 * 24000 = 2400 samples.
            const auto toLoopEnd = std::ceil ((script.loop->ppqEnd - ppq) * samplesPerBeat (*bpm, script.sampleRate));
            numSamples = juce::jmin (numSamples, (juce::int64) juce::jmax (1.0, toLoopEnd));
        }

        const auto blockLength = (int) numSamples;

        juce::AudioPlayHead::PositionInfo info;
        info.setTimeInSamples (position);
        info.setTimeInSeconds ((double) position / script.sampleRate);
        info.setBpm (bpm);
        // The time signature is always 4/4, and the last bar start is the nearest multiple of four
        // beats at or below ppq, so ppq 9.5 gives 8.
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
        info.setPpqPosition (ppq);
        info.setPpqPositionOfLastBarStart (std::floor (ppq / 4.0) * 4.0);
        info.setIsPlaying (playing);
        // Loop points are sent whenever a loop was given, even one that is not used for cutting
        // blocks.
        if (script.loop.hasValue())
        {
            info.setLoopPoints (*script.loop);
            info.setIsLooping (true);
        }
        playHead.position = info;

        midi.clear();
        // Takes every MIDI event that falls before the block's end; the index only moves forward,
        // so each event is handled once, at an offset from this block's start.
        for (; nextMidiEvent < midiEvents.size() && midiEvents[nextMidiEvent].sample < position + blockLength; ++nextMidiEvent)
        {
            const auto& event = midiEvents[nextMidiEvent];
            const auto offset = (int) (event.sample - position);

            // Events are used up either way; sendHostMidi decides only whether they reach the
            // plug-in.
            if (sendHostMidi)
            {
                // A note-on carries the script's velocity; a note-off is always sent with velocity
                // 0.
                if (event.kind == ScriptEvent::Kind::noteOn)
                    midi.addEvent (juce::MidiMessage::noteOn (hostMidiChannel, event.note, (juce::uint8) event.velocity), offset);
                else if (event.kind == ScriptEvent::Kind::noteOff)
                    midi.addEvent (juce::MidiMessage::noteOff (hostMidiChannel, event.note, (juce::uint8) 0), offset);
                else if (event.kind == ScriptEvent::Kind::controller)
                    midi.addEvent (juce::MidiMessage::controllerEvent (event.channel, event.controller, event.controllerValue), offset);
            }
        }

        // With avoidReallocating the buffer keeps its maxBlock storage, so shorter blocks allocate
        // nothing; clearing gives the plug-in silent input.
        buffer.setSize (numChannels, blockLength, false, false, true);
        buffer.clear();
        instance.processBlock (buffer, midi);

        // The outputs are the first numOutputs channels of the shared buffer.
        for (int channel = 0; channel < numOutputs; ++channel)
            result.audio.copyFrom (channel, (int) position, buffer, channel, 0, blockLength);

        // Each block is recorded as it was sent: start, length, playing flag, tempo and its
        // starting ppq.
        result.blocks.push_back ({ position, blockLength, playing, bpm, ppq });

        position += blockLength;

        // After a looping block that reached the loop end (within 1e-9 beats, to absorb rounding),
        // the transport re-anchors at the loop start plus any overshoot; with loop 0:4, reaching
        // 4.01 continues from 0.01.
        if (looping)
            if (const auto next = ppqAt (position); next >= script.loop->ppqEnd - 1.0e-9)
                reanchor (position, script.loop->ppqStart + juce::jmax (0.0, next - script.loop->ppqEnd));
    }

    // playHead is a local object, so it is detached here, before it goes away.
    instance.releaseResources();
    instance.setPlayHead (nullptr);
    return result;
}

//==============================================================================
// The note-event log.
//
// A VST3 instrument's note events never come back to the host: the plug-in has
// no event output bus, so JUCE's VST3 hosting hands back an empty MIDI buffer
// after every block. The log is therefore observed in the audio. For every
// pitch of the pattern the host renders the same script again in a fresh
// instance whose state holds only that pitch's notes, with a sound chosen so
// that the voice's output shows each event on the sample it takes effect:
// a square wave (every sounding sample is +-level), a short linear attack (a
// (re)started note begins at the bottom of a rising ramp), full sustain without
// decay, and no release (a note-off silences the voice on its sample). The
// timing of one pitch's events does not depend on the other pitches' notes, so
// the union of these renders is the plug-in's event stream. Host MIDI is left
// out of these renders: the log lists what the plug-in itself played.
namespace
{
// detectEvents treats a sounding level that holds steady below this value as a restarted attack
// ramp.
constexpr float probeVolume = 0.5f;

// One transition seen in a probe render: the sample it shows on, whether the pitch started or
// stopped, and the pitch.
struct ObservedEvent
{
    juce::int64 sample;
    bool isNoteOn;
    int note;
};

// The pitch a Note element plays when the plug-in reads it (60 when missing).
int pitchOf (const juce::XmlElement& note)
{
    // getIntValue gives 0 for text that is not a number, so such a note counts as pitch 0.
    return note.hasAttribute ("midiNote") ? note.getStringAttribute ("midiNote").getIntValue() : 60;
}

// Copies the whole state, overwrites the sound settings with the probe sound described above, and
// keeps only the notes of one pitch.
std::unique_ptr<juce::XmlElement> probeStateFor (const juce::XmlElement& state, int pitch)
{
    auto probe = std::make_unique<juce::XmlElement> (state);

    probe->setAttribute ("waveformType", 2);
    probe->setAttribute ("attackTime", 0.002);
    probe->setAttribute ("decayTime", 0.0);
    probe->setAttribute ("sustainLevel", 1.0);
    probe->setAttribute ("releaseTime", 0.0);
    probe->setAttribute ("pitchShiftSemitones", 0);
    probe->setAttribute ("volumeLevel", (double) probeVolume);
    probe->setAttribute ("isMuted", 0);

    if (auto* notes = probe->getChildByName ("Notes"))
    {
        // Walks backwards so that removing a child does not shift the indices still to be visited.
        for (int i = notes->getNumChildElements(); --i >= 0;)
            if (pitchOf (*notes->getChildElement (i)) != pitch)
                notes->removeChildElement (notes->getChildElement (i), true);
    }

    if (auto* presets = probe->getChildByName ("Presets"))
        probe->removeChildElement (presets, true);

    return probe;
}

// A state machine over one channel: silence to non-zero is a note-on, non-zero to zero a note-off,
// and while sounding, a level that falls, or holds steady below probeVolume, is another note-on.
// The levels 0, 0.1, 0.2, 0.5, 0.5, 0.05 give note-ons at indices 1 and 5.
void detectEvents (const float* samples, juce::int64 length, int note, std::vector<ObservedEvent>& events)
{
    bool sounding = false;
    float previous = 0.0f;

    for (juce::int64 i = 0; i < length; ++i)
    {
        // abs makes both halves of the square wave read as the same level.
        const auto level = std::abs (samples[i]);

        if (! sounding)
        {
            if (level != 0.0f)
            {
                events.push_back ({ i, true, note });
                sounding = true;
            }
        }
        else if (level == 0.0f)
        {
            events.push_back ({ i, false, note });
            sounding = false;
        }
        else if (level < previous || (level == previous && previous < probeVolume))
        {
            // The ramp started again: a new note-on of a sounding pitch.
            events.push_back ({ i, true, note });
        }

        previous = level;
    }
}

std::vector<ObservedEvent> observeNoteEvents (LoadedPlugin& plugin, const RenderScript& script, const juce::XmlElement& state)
{
    // Each distinct pitch in the Notes element is rendered once; pitches outside 0..127 are
    // skipped.
    std::set<int> pitches;
    if (const auto* notes = state.getChildByName ("Notes"))
        for (const auto* note : notes->getChildIterator())
            if (const auto pitch = pitchOf (*note); pitch >= 0 && pitch <= 127)
                pitches.insert (pitch);

    std::vector<ObservedEvent> events;

    for (const auto pitch : pitches)
    {
        // A fresh instance for each pitch, so no voice or state carries over from another pitch's
        // render.
        auto instance = plugin.createInstance (script.sampleRate, script.blockSizes.front());

        juce::MemoryBlock probeState;
        juce::AudioProcessor::copyXmlToBinary (*probeStateFor (state, pitch), probeState);
        setComponentState (*instance, probeState);

        // Host MIDI is off for these renders, and only channel 0 of each result is read.
        const auto rendered = runScript (*instance, script, false);
        detectEvents (rendered.audio.getReadPointer (0), script.lengthSamples, pitch, events);
    }

    // Sorted by sample, then pitch, with a note-off before a note-on at the same sample and pitch,
    // so a restart reads as an end followed by a start.
    std::sort (events.begin(), events.end(), [] (const ObservedEvent& a, const ObservedEvent& b)
    {
        if (a.sample != b.sample) return a.sample < b.sample;
        if (a.note != b.note) return a.note < b.note;
        return ! a.isNoteOn && b.isNoteOn;
    });

    return events;
}

// %.17g prints enough digits for the double to be read back exactly.
juce::String formatNumber (double value) { return juce::String::formatted ("%.17g", value); }

void writeEventLog (juce::OutputStream& out, const std::vector<ObservedEvent>& events, const std::vector<BlockRecord>& blocks)
{
    out << "# note events of the plug-in, observed in the audio of one render per pitch\n"
        << "# block offset sample event note velocity (velocity is not observable: '-')\n";

    size_t block = 0;
    for (const auto& event : events)
    {
        // The events are sorted, so the block index only moves forward. With blocks starting at 0
        // and 512, an event at sample 600 gets block 1 and offset 88.
        while (block + 1 < blocks.size() && blocks[block + 1].start <= event.sample)
            ++block;

        out << juce::String (block) << ' ' << juce::String (event.sample - blocks[block].start) << ' '
            << juce::String (event.sample) << ' ' << (event.isNoteOn ? "note-on" : "note-off") << ' '
            << juce::String (event.note) << " -\n";
    }
}

void writeBlockList (juce::OutputStream& out, const std::vector<BlockRecord>& blocks)
{
    out << "# block start samples playing bpm ppq\n";
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        const auto& b = blocks[i];
        out << juce::String (i) << ' ' << juce::String (b.start) << ' ' << juce::String (b.numSamples) << ' '
            << (b.playing ? "1" : "0") << ' ' << (b.bpm.hasValue() ? formatNumber (*b.bpm) : juce::String ("none")) << ' '
            << formatNumber (b.ppq) << '\n';
    }
}

//==============================================================================
// Option parsing.
std::vector<int> parseBlockSizes (const juce::String& text)
{
    std::vector<int> sizes;
    for (const auto& item : juce::StringArray::fromTokens (text, ",", ""))
    {
        const auto size = parseInteger ("--block-size", item);
        // Each size must lie between 1 and 65536 samples.
        if (size < 1 || size > 65536)
            fail ("bad value for --block-size: " + item + " (1..65536)");
        sizes.push_back ((int) size);
    }
    if (sizes.empty())
        fail ("bad value for --block-size: empty");
    return sizes;
}

juce::Optional<double> parseTempo (const juce::String& option, const juce::String& text)
{
    // 'none', in any letter case, means a host without tempo, and gives an empty optional.
    if (text.trim().equalsIgnoreCase ("none"))
        return {};

    const auto bpm = parseDouble (option, text);
    if (bpm <= 0.0 || bpm > 10000.0)
        fail ("bad value for " + option + ": " + text + " (above 0, at most 10000, or none)");
    return bpm;
}

juce::int64 parseTime (const juce::String& option, const juce::String& text, double sampleRate)
{
    juce::int64 sample;
    // A trailing 's' means seconds rounded to the nearest sample, so '1.5s' at 48000 Hz gives
    // 72000; any other text is a sample count.
    if (text.endsWithIgnoreCase ("s"))
        sample = (juce::int64) std::llround (parseDouble (option, text.dropLastCharacters (1)) * sampleRate);
    else
        sample = parseInteger (option, text);

    if (sample < 0)
        fail ("bad value for " + option + ": " + text + " (a time at or after 0)");
    return sample;
}

int parseMidiNumber (const juce::String& option, const juce::String& text, int low)
{
    // low lets a note-on velocity require at least 1, while notes and controllers accept 0.
    const auto value = parseInteger (option, text);
    if (value < low || value > 127)
        fail ("bad value for " + option + ": " + text + " (" + juce::String (low) + "..127)");
    return (int) value;
}

// "WHEN:ACTION" with ACTION one of stop, start, jump=BEAT, tempo=BPM|none,
// note-on=NOTE[/VELOCITY], note-off=NOTE, cc=CONTROLLER/VALUE[/CHANNEL].
ScriptEvent parseScriptEvent (const juce::String& text, double sampleRate)
{
    const auto colon = text.indexOfChar (':');
    // colon <= 0 refuses both a missing colon and an empty time in front of it.
    if (colon <= 0)
        fail ("bad value for --at: '" + text + "' (expected TIME:ACTION)");

    ScriptEvent event;
    event.sample = parseTime ("--at", text.substring (0, colon), sampleRate);

    const auto action = text.substring (colon + 1).trim();
    // Without '=', the name is the whole action and the argument is empty; stop and start require
    // exactly that.
    const auto name = action.upToFirstOccurrenceOf ("=", false, false);
    const auto argument = action.fromFirstOccurrenceOf ("=", false, false);

    if (name == "stop" && argument.isEmpty())
        event.kind = ScriptEvent::Kind::stop;
    else if (name == "start" && argument.isEmpty())
        event.kind = ScriptEvent::Kind::start;
    else if (name == "jump")
    {
        event.kind = ScriptEvent::Kind::jump;
        event.value = parseDouble ("--at jump", argument);
    }
    else if (name == "tempo")
    {
        event.kind = ScriptEvent::Kind::tempo;
        const auto bpm = parseTempo ("--at tempo", argument);
        event.hasValue = bpm.hasValue();
        // tempo=none stores 0 with hasValue false; applyTransportEvent reads hasValue, not the
        // value.
        event.value = bpm.orFallback (0.0);
    }
    else if (name == "note-on")
    {
        event.kind = ScriptEvent::Kind::noteOn;
        event.note = parseMidiNumber ("--at note-on", argument.upToFirstOccurrenceOf ("/", false, false), 0);
        // Without '/VELOCITY' the event keeps ScriptEvent's default velocity.
        if (argument.containsChar ('/'))
            event.velocity = parseMidiNumber ("--at note-on velocity", argument.fromFirstOccurrenceOf ("/", false, false), 1);
    }
    else if (name == "note-off")
    {
        event.kind = ScriptEvent::Kind::noteOff;
        event.note = parseMidiNumber ("--at note-off", argument, 0);
    }
    else if (name == "cc")
    {
        // Sent as a MIDI controller message; the framework's VST3 hosting
        // hands it to the plug-in as a change of the parameter that the
        // plug-in's MIDI mapping names for it, as a DAW does.
        const auto fields = juce::StringArray::fromTokens (argument, "/", {});
        if (fields.size() < 2 || fields.size() > 3)
            fail ("bad value for --at cc: '" + argument + "' (expected CONTROLLER/VALUE[/CHANNEL])");
        event.kind = ScriptEvent::Kind::controller;
        event.controller = parseMidiNumber ("--at cc controller", fields[0], 0);
        event.controllerValue = parseMidiNumber ("--at cc value", fields[1], 0);
        // Without a third field the channel stays at ScriptEvent's default.
        if (fields.size() == 3)
        {
            const auto channel = parseInteger ("--at cc channel", fields[2]);
            if (channel < 1 || channel > 16)
                fail ("bad value for --at cc channel: " + fields[2] + " (1..16)");
            event.channel = (int) channel;
        }
    }
    else
        fail ("bad value for --at: unknown action '" + action + "'");

    return event;
}

juce::String requireValue (const juce::StringArray& args, int& i)
{
    // Moves i past the value it returns, so the caller's loop skips over it.
    if (i + 1 >= args.size())
        fail ("option " + args[i] + " needs a value");
    return args[++i];
}

// The loop length of the instance's current pattern, in beats.
double patternLengthInBeats (juce::AudioPluginInstance& instance)
{
    const auto state = getComponentState (instance);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());

    if (xml == nullptr || ! xml->hasAttribute ("totalSteps") || xml->getIntAttribute ("totalSteps") < 1)
        fail ("cannot read the loop length from the plug-in's state; give --beats, --seconds or --samples instead");

    // totalSteps is counted in quarter beats here, so 16 steps give 4 beats.
    return xml->getIntAttribute ("totalSteps") * 0.25;
}
} // namespace

juce::String renderUsage()
{
    return "  render PLUGIN.vst3 OUT.wav [options]\n"
           "      --sample-rate HZ          8000..384000 (default 48000)\n"
           "      --block-size N[,N...]     block size, or sizes used in turn (default 512)\n"
           "      --bpm BPM|none            tempo, or none for a host without tempo (default 120)\n"
           "      --playing | --stopped     transport state at the start (default playing)\n"
           "      --start-beat BEAT         transport position at the start (default 0)\n"
           "      --loop START:END          host loop points in beats\n"
           "      --no-playhead             the host gives no position at all\n"
           "      --samples N | --seconds S | --beats B | --loops N   length (default 16 beats, or 8 s without tempo)\n"
           "      --at TIME:ACTION          TIME in samples (or seconds with an 's'); ACTION: stop, start,\n"
           "                                jump=BEAT, tempo=BPM|none, note-on=NOTE[/VELOCITY], note-off=NOTE,\n"
           "                                cc=CONTROLLER/VALUE[/CHANNEL] (notes on channel 1; cc channel 1..16, default 1)\n"
           "                                (transport actions cut the block so that one starts at TIME)\n"
           "      --state FILE              component state restored before rendering\n"
           "      --channels 1|2            output channels (default 2)\n"
           "      --bits 16|24|32           WAV sample format; 32 is float (default 32)\n"
           "      --events FILE             log of the plug-in's note events: block offset sample event note velocity\n"
           "      --blocks FILE             the blocks as sent: block start samples playing bpm ppq\n";
}

int runRenderCommand (const juce::StringArray& args)
{
    if (args.size() < 3)
        fail ("render needs PLUGIN.vst3 and OUT.wav");

    const auto bundlePath = args[1];
    const auto outputPath = args[2];

    RenderScript script;
    juce::String statePath, eventsPath, blocksPath;
    juce::StringArray eventTexts;
    int bits = 32;
    juce::Optional<juce::int64> lengthSamples;
    juce::Optional<double> lengthSeconds, lengthBeats, lengthLoops;

    // Options are read in order, and a later option of the same kind overrides an earlier one.
    for (int i = 3; i < args.size(); ++i)
    {
        const auto& option = args[i];

        if (option == "--sample-rate")
        {
            script.sampleRate = parseDouble (option, requireValue (args, i));
            if (script.sampleRate < 8000.0 || script.sampleRate > 384000.0)
                fail ("bad value for --sample-rate: " + args[i] + " (8000..384000)");
        }
        else if (option == "--block-size")   script.blockSizes = parseBlockSizes (requireValue (args, i));
        else if (option == "--bpm")          script.bpm = parseTempo (option, requireValue (args, i));
        else if (option == "--playing")      script.playing = true;
        else if (option == "--stopped")      script.playing = false;
        else if (option == "--start-beat")   script.startBeat = parseDouble (option, requireValue (args, i));
        else if (option == "--no-playhead")  script.withPlayHead = false;
        else if (option == "--loop")
        {
            const auto text = requireValue (args, i);
            if (! text.containsChar (':'))
                fail ("bad value for --loop: '" + text + "' (expected START:END in beats)");
            juce::AudioPlayHead::LoopPoints loop;
            loop.ppqStart = parseDouble (option, text.upToFirstOccurrenceOf (":", false, false));
            loop.ppqEnd = parseDouble (option, text.fromFirstOccurrenceOf (":", false, false));
            script.loop = loop;
        }
        else if (option == "--samples")
        {
            lengthSamples = parseInteger (option, requireValue (args, i));
            if (*lengthSamples < 1 || *lengthSamples > maxRenderSamples)
                fail ("bad value for --samples: " + args[i] + " (1.." + juce::String (maxRenderSamples) + ")");
        }
        else if (option == "--seconds")      lengthSeconds = parseDouble (option, requireValue (args, i));
        else if (option == "--beats")        lengthBeats = parseDouble (option, requireValue (args, i));
        else if (option == "--loops")        lengthLoops = parseDouble (option, requireValue (args, i));
        else if (option == "--at")           eventTexts.add (requireValue (args, i));
        else if (option == "--state")        statePath = requireValue (args, i);
        else if (option == "--events")       eventsPath = requireValue (args, i);
        else if (option == "--blocks")       blocksPath = requireValue (args, i);
        else if (option == "--channels")
        {
            const auto channels = parseInteger (option, requireValue (args, i));
            if (channels != 1 && channels != 2)
                fail ("bad value for --channels: " + args[i] + " (1 or 2)");
            script.outputChannels = (int) channels;
        }
        else if (option == "--bits")
        {
            const auto value = parseInteger (option, requireValue (args, i));
            if (value != 16 && value != 24 && value != 32)
                fail ("bad value for --bits: " + args[i] + " (16, 24 or 32)");
            bits = (int) value;
        }
        else
            fail ("unknown render option " + option);
    }

    // Parsed only after every option has been read, so a time in seconds uses the final
    // --sample-rate, whatever order the options came in.
    for (const auto& text : eventTexts)
        script.events.push_back (parseScriptEvent (text, script.sampleRate));
    // stable_sort keeps events at the same sample in command-line order, which runScript then
    // follows.
    std::stable_sort (script.events.begin(), script.events.end(),
                      [] (const ScriptEvent& a, const ScriptEvent& b) { return a.sample < b.sample; });

    // These lengths must be above 0 here; their upper bound is checked later, once they are turned
    // into samples.
    for (const auto* value : { &lengthSeconds, &lengthBeats, &lengthLoops })
        if (value->hasValue() && ! (**value > 0.0))
            fail ("bad value for the render length: it must be above 0");

    // Everything the user named is checked before the (slow) loading.
    juce::MemoryBlock restoredState;
    if (statePath.isNotEmpty())
        restoredState = readFileOrFail (statePath, "state file");

    auto wavStream = openOutputOrFail (outputPath, "WAV file");
    std::unique_ptr<juce::FileOutputStream> eventsStream, blocksStream;
    if (eventsPath.isNotEmpty()) eventsStream = openOutputOrFail (eventsPath, "event log");
    if (blocksPath.isNotEmpty()) blocksStream = openOutputOrFail (blocksPath, "block list");

    LoadedPlugin plugin (bundlePath);
    // The instance is created with the first block size; runScript prepares it again with the
    // largest one.
    auto instance = plugin.createInstance (script.sampleRate, script.blockSizes.front());

    if (statePath.isNotEmpty())
        setComponentState (*instance, restoredState);

    // Lengths are checked as doubles before they become sample counts.
    const auto toSampleCount = [] (double samples)
    {
        // Written as a negated range test so that NaN fails too; 0.4 samples fails, 1.0 passes.
        if (! (samples >= 1.0 && samples <= (double) maxRenderSamples))
            fail ("bad render length: " + juce::String (samples, 1) + " samples (1.." + juce::String (maxRenderSamples) + ")");
        return (juce::int64) std::llround (samples);
    };

    const auto beatsToSamples = [&] (double beats)
    {
        if (! script.bpm.hasValue())
            fail ("a length in beats or loops needs a tempo (--bpm)");
        return toSampleCount (beats * samplesPerBeat (*script.bpm, script.sampleRate));
    };

    // The first length found in this order wins: samples, seconds, beats, loops; otherwise 16
    // beats at the tempo, or 8 seconds when there is no tempo.
    if (lengthSamples.hasValue())       script.lengthSamples = *lengthSamples;
    else if (lengthSeconds.hasValue())  script.lengthSamples = toSampleCount (*lengthSeconds * script.sampleRate);
    else if (lengthBeats.hasValue())    script.lengthSamples = beatsToSamples (*lengthBeats);
    else if (lengthLoops.hasValue())    script.lengthSamples = beatsToSamples (*lengthLoops * patternLengthInBeats (*instance));
    else                                script.lengthSamples = script.bpm.hasValue() ? beatsToSamples (16.0)
                                                                                     : toSampleCount (8.0 * script.sampleRate);

    // The state the event log isolates pitches from: the one the instance holds now.
    std::unique_ptr<juce::XmlElement> stateForLog;
    if (eventsStream != nullptr)
    {
        // Read before the main render, so the probe renders start from the state as restored.
        const auto state = getComponentState (*instance);
        stateForLog = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        if (stateForLog == nullptr)
            fail ("the event log needs the plug-in's state as a document, and the plug-in gave none");
    }

    const auto rendered = runScript (*instance, script, true);
    // Resets the unique_ptr, destroying the plug-in before the files are written; the rendered
    // audio is already held in rendered.
    instance.reset();

    {
        juce::WavAudioFormat wav;
        // createWriterFor takes ownership of the stream only when it succeeds, which is why the
        // release comes after the null check.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (wavStream.get(), script.sampleRate,
                                                                              (unsigned int) rendered.audio.getNumChannels(),
                                                                              bits, {}, 0));
        if (writer == nullptr)
            fail ("cannot write WAV file " + outputPath);
        wavStream.release();   // owned by the writer now

        // The writer is destroyed at the end of this block, which finishes the file and closes the
        // stream.
        if (! writer->writeFromAudioSampleBuffer (rendered.audio, 0, rendered.audio.getNumSamples()))
            fail ("cannot write WAV file " + outputPath);
    }

    if (blocksStream != nullptr)
    {
        writeBlockList (*blocksStream, rendered.blocks);
        blocksStream->flush();
        if (blocksStream->getStatus().failed())
            fail ("cannot write block list " + blocksPath);
    }

    if (eventsStream != nullptr)
    {
        // The probe renders run only after the WAV and block list are written, each with a fresh
        // instance from the same LoadedPlugin.
        const auto events = observeNoteEvents (plugin, script, *stateForLog);
        // The main render's blocks give each observed event its block number and offset.
        writeEventLog (*eventsStream, events, rendered.blocks);
        eventsStream->flush();
        if (eventsStream->getStatus().failed())
            fail ("cannot write event log " + eventsPath);
    }

    // On success, prints the WAV file's absolute path.
    std::cout << fileFromArgument (outputPath).getFullPathName() << std::endl;
    return 0;
}
} // namespace host
