// The host keeps an instance with its project through one XML document (root
// `SineSynthState`) in JUCE's binary XML wrapper: the settings, the pattern and
// every filled preset slot. Undo history, playback state and view state are
// not part of it.
//
// A stored state comes from a file on the user's disk and may be damaged or
// hostile. Reading never fails loudly: a block that is not a document changes
// nothing, missing or malformed values fall back quietly, and every value is
// brought into the range its setter keeps, so that nothing loaded can make
// playback, the grid or an operation misbehave.

#include "PluginProcessor.h"

#include <cmath>
#include <limits>
#include <optional>

namespace
{
// Notes may start or end past the loop (a shortened loop leaves such notes),
// but never absurdly far: this bound keeps every sum of start and length, and
// every step count times the MIDI file's 240 ticks per step, well inside int.
constexpr int maxLoadedStep = 1 << 16;

constexpr int maxPitch = 127;

//==============================================================================
std::optional<int> readInt (const juce::XmlElement& element, const char* name)
{
    if (! element.hasAttribute (name))
        return {};

    return element.getStringAttribute (name).getIntValue();
}

// A float attribute; values that are no finite float (nan, inf, or beyond the
// float range) count as missing.
std::optional<float> readFloat (const juce::XmlElement& element, const char* name)
{
    if (! element.hasAttribute (name))
        return {};

    const auto value = element.getStringAttribute (name).getDoubleValue();

    if (! std::isfinite (value) || std::abs (value) > (double) std::numeric_limits<float>::max())
        return {};

    return static_cast<float> (value);
}

int clampTotalSteps (int steps)        { return juce::jlimit (16, 128, steps); }
int clampRootNote (int note)           { return juce::jlimit (0, maxPitch, note); }
float clampEnvelopeTime (float time)   { return juce::jlimit (0.0f, 5.0f, time); }
float clampSustain (float level)       { return juce::jlimit (0.0f, 1.0f, level); }
int clampPitchShift (int semitones)    { return juce::jlimit (-24, 48, semitones); }
float clampVolume (float level)        { return juce::jlimit (0.0f, 2.0f, level); }

// The pitch range as the two range setters leave it: both in 0..127 and the
// minimum never above the maximum. setMaxMidiNote drags the minimum down with
// it (so minimums below 29 are reachable, and a slot's missing minimum reads
// as 24); a stored minimum above the stored maximum is treated the same way.
void normalisePitchRange (juce::int32& minNote, juce::int32& maxNote)
{
    maxNote = juce::jlimit (0, maxPitch, (int) maxNote);
    minNote = juce::jlimit (0, maxNote, (int) minNote);
}

std::vector<Note> readNotes (const juce::XmlElement* list)
{
    std::vector<Note> result;

    if (list == nullptr)
        return result;

    for (auto* element : list->getChildIterator())
    {
        if (element->isTextElement())
            continue;

        Note note;
        note.midiNote = juce::jlimit (0, maxPitch, readInt (*element, "midiNote").value_or (60));
        note.startStep = juce::jlimit (0, maxLoadedStep, readInt (*element, "startStep").value_or (0));
        note.durationSteps = juce::jlimit (1, maxLoadedStep, readInt (*element, "durationSteps").value_or (1));
        note.velocity = readFloat (*element, "velocity").value_or (100.0f);
        result.push_back (note);
    }

    return result;
}

void writeNotes (juce::XmlElement& parent, const std::vector<Note>& source)
{
    auto* list = parent.createNewChildElement ("Notes");

    for (const auto& note : source)
    {
        auto* element = list->createNewChildElement ("Note");
        element->setAttribute ("midiNote", note.midiNote);
        element->setAttribute ("startStep", note.startStep);
        element->setAttribute ("durationSteps", note.durationSteps);
        element->setAttribute ("velocity", (double) note.velocity);
    }
}

// One `Preset` element into a slot: every missing value takes the slot's
// fallback (note the minimum pitch of 24).
Preset readPreset (const juce::XmlElement& element)
{
    Preset preset;
    preset.currentScale = readInt (element, "currentScale").value_or (1);
    preset.rootNote = clampRootNote (readInt (element, "rootNote").value_or (60));
    preset.totalSteps = clampTotalSteps (readInt (element, "totalSteps").value_or (32));
    preset.waveformType = readInt (element, "waveformType").value_or (0);
    preset.attackTime = clampEnvelopeTime (readFloat (element, "attackTime").value_or (0.01f));
    preset.decayTime = clampEnvelopeTime (readFloat (element, "decayTime").value_or (0.1f));
    preset.sustainLevel = clampSustain (readFloat (element, "sustainLevel").value_or (0.7f));
    preset.releaseTime = clampEnvelopeTime (readFloat (element, "releaseTime").value_or (0.2f));
    preset.pitchShiftSemitones = clampPitchShift (readInt (element, "pitchShiftSemitones").value_or (24));
    preset.volumeLevel = clampVolume (readFloat (element, "volumeLevel").value_or (0.4f));
    preset.isMuted = readInt (element, "isMuted").value_or (0) != 0;
    preset.minMidiNote = readInt (element, "minMidiNote").value_or (24);
    preset.maxMidiNote = readInt (element, "maxMidiNote").value_or (54);
    normalisePitchRange (preset.minMidiNote, preset.maxMidiNote);
    preset.notes = readNotes (element.getChildByName ("Notes"));
    preset.hasData = true;
    return preset;
}

void writePreset (juce::XmlElement& parent, int index, const Preset& preset)
{
    auto* element = parent.createNewChildElement ("Preset");
    element->setAttribute ("index", index);
    element->setAttribute ("currentScale", preset.currentScale);
    element->setAttribute ("rootNote", preset.rootNote);
    element->setAttribute ("totalSteps", preset.totalSteps);
    element->setAttribute ("waveformType", preset.waveformType);
    element->setAttribute ("attackTime", (double) preset.attackTime);
    element->setAttribute ("decayTime", (double) preset.decayTime);
    element->setAttribute ("sustainLevel", (double) preset.sustainLevel);
    element->setAttribute ("releaseTime", (double) preset.releaseTime);
    element->setAttribute ("pitchShiftSemitones", preset.pitchShiftSemitones);
    element->setAttribute ("volumeLevel", (double) preset.volumeLevel);
    element->setAttribute ("isMuted", preset.isMuted ? 1 : 0);
    element->setAttribute ("minMidiNote", preset.minMidiNote);
    element->setAttribute ("maxMidiNote", preset.maxMidiNote);
    writeNotes (*element, preset.notes);
}
} // namespace

//==============================================================================
void VelmarinoAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::XmlElement root ("SineSynthState");
    root.setAttribute ("totalSteps", totalSteps);
    root.setAttribute ("currentScale", currentScale);
    root.setAttribute ("rootNote", rootNote);
    root.setAttribute ("minMidiNote", minMidiNote);
    root.setAttribute ("maxMidiNote", maxMidiNote);
    root.setAttribute ("waveformType", waveformType);
    root.setAttribute ("attackTime", (double) attackTime);
    root.setAttribute ("decayTime", (double) decayTime);
    root.setAttribute ("sustainLevel", (double) sustainLevel);
    root.setAttribute ("releaseTime", (double) releaseTime);
    root.setAttribute ("pitchShiftSemitones", pitchShiftSemitones);
    root.setAttribute ("volumeLevel", (double) volumeLevel);
    root.setAttribute ("isMuted", isMuted ? 1 : 0);

    writeNotes (root, notes);

    auto* presetList = root.createNewChildElement ("Presets");
    for (int slot = 0; slot < numPresetSlots; ++slot)
        if (presets[(size_t) slot].hasData)
            writePreset (*presetList, slot, presets[(size_t) slot]);

    copyXmlToBinary (root, destData);
}

void VelmarinoAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr)
        return;

    // Settings: each only when present; the tag name of the root is not checked.
    if (const auto v = readInt (*xml, "totalSteps"))          totalSteps = clampTotalSteps (*v);
    if (const auto v = readInt (*xml, "currentScale"))        currentScale = *v;
    if (const auto v = readInt (*xml, "rootNote"))            rootNote = clampRootNote (*v);
    if (const auto v = readInt (*xml, "minMidiNote"))         minMidiNote = *v;
    if (const auto v = readInt (*xml, "maxMidiNote"))         maxMidiNote = *v;
    if (const auto v = readInt (*xml, "waveformType"))        waveformType = *v;
    if (const auto v = readFloat (*xml, "attackTime"))        attackTime = clampEnvelopeTime (*v);
    if (const auto v = readFloat (*xml, "decayTime"))         decayTime = clampEnvelopeTime (*v);
    if (const auto v = readFloat (*xml, "sustainLevel"))      sustainLevel = clampSustain (*v);
    if (const auto v = readFloat (*xml, "releaseTime"))       releaseTime = clampEnvelopeTime (*v);
    if (const auto v = readInt (*xml, "pitchShiftSemitones")) pitchShiftSemitones = clampPitchShift (*v);
    if (const auto v = readFloat (*xml, "volumeLevel"))       volumeLevel = clampVolume (*v);
    if (const auto v = readInt (*xml, "isMuted"))             isMuted = *v != 0;

    normalisePitchRange (minMidiNote, maxMidiNote);

    updateVoices();

    // The pattern is replaced even when the document holds no notes.
    notes = readNotes (xml->getChildByName ("Notes"));

    // Slots named by the document are overwritten; the others keep their contents.
    if (const auto* presetList = xml->getChildByName ("Presets"))
    {
        for (auto* element : presetList->getChildIterator())
        {
            if (element->isTextElement() || ! element->hasAttribute ("index"))
                continue;

            const auto slot = element->getStringAttribute ("index").getIntValue();
            if (slot < 0 || slot >= numPresetSlots)
                continue;

            presets[(size_t) slot] = readPreset (*element);
        }
    }

    // The sounding notes, the history and the transport state are left alone.
    publishPattern();
}
