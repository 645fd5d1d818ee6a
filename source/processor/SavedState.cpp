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
#include "SettingRanges.h"
#include "StateDocument.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace
{
// Notes may start or end past the loop (a shortened loop leaves such notes),
// but never absurdly far: this bound keeps every sum of start and length, and
// every step count times the MIDI file's 240 ticks per step, well inside int.
constexpr int maxLoadedStep = 1 << 16;

// The document inside JUCE's binary XML wrapper, read as
// AudioProcessor::getXmlFromBinary reads it (magic number, stored length, the
// shorter of that length and the bytes present), but parsed by our own reader
// of the subset of XML a saved state is written in: the framework's parser
// can loop forever on damaged text.
std::unique_ptr<juce::XmlElement> readDocument (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magicXmlNumber = 0x21324356;

    if (sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magicXmlNumber)
        return {};

    const auto storedLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (storedLength <= 0)
        return {};

    // The text ends at the stored length, the end of the block or a zero byte,
    // whichever comes first.
    const auto* textStart = static_cast<const char*> (data) + 8;
    return stateDocument::parse (textStart, ::strnlen (textStart, (size_t) juce::jmin (sizeInBytes - 8, storedLength)));
}

//==============================================================================
// The leading decimal integer of a text, 0 when there is none: the result of
// juce::String::getIntValue, which wraps modulo 2^32 on overflow. The same
// arithmetic is done here in unsigned numbers, because getIntValue's signed
// negation of "-2147483648" is undefined behaviour.
int leadingInt (const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    const bool negative = *p == '-';
    if (negative)
        ++p;

    juce::uint32 value = 0;
    while (*p >= '0' && *p <= '9')
        value = value * 10u + (juce::uint32) (p.getAndAdvance() - '0');

    const auto result = negative ? 0u - value : value;
    return (int) (juce::int32) result;
}

// JUCE's getDoubleValue accumulates the exponent digits in an int and
// overflows on absurdly long exponents. An exponent of more than four digits
// (beyond the double range either way) is shortened to 9999 first, which reads
// as the same infinity or zero without the overflow.
double leadingDouble (const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    if (*p == '-' || *p == '+')
        ++p;
    while (p.isDigit()) ++p;
    if (*p == '.')
        ++p;
    while (p.isDigit()) ++p;

    if (*p != 'e' && *p != 'E')
        return text.getDoubleValue();

    ++p;
    if (*p == '-' || *p == '+')
        ++p;
    const auto digitsStart = p;
    while (*p == '0') ++p;
    const auto significantStart = p;
    while (p.isDigit()) ++p;

    if (juce::CharPointer_UTF8 (significantStart).lengthUpTo (p) <= 4)
        return text.getDoubleValue();

    return (juce::String (text.getCharPointer(), digitsStart) + "9999" + juce::String (p)).getDoubleValue();
}

std::optional<int> readInt (const juce::XmlElement& element, const char* name)
{
    if (! element.hasAttribute (name))
        return {};

    return leadingInt (element.getStringAttribute (name));
}

// A float attribute; values that are no finite float (nan, inf, or beyond the
// float range) count as missing.
std::optional<float> readFloat (const juce::XmlElement& element, const char* name)
{
    if (! element.hasAttribute (name))
        return {};

    const auto value = leadingDouble (element.getStringAttribute (name));

    if (! std::isfinite (value) || std::abs (value) > (double) std::numeric_limits<float>::max())
        return {};

    return static_cast<float> (value);
}


// The pitch range as the two range setters leave it: both in 0..127 and the
// minimum never above the maximum. setMaxMidiNote drags the minimum down with
// it (so minimums below 29 are reachable, and a slot's missing minimum reads
// as 24); a stored minimum above the stored maximum is treated the same way.
void normalisePitchRange (juce::int32& minNote, juce::int32& maxNote)
{
    maxNote = settingRanges::pitch ((int) maxNote);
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
        note.midiNote = settingRanges::pitch (readInt (*element, "midiNote").value_or (60));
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

    // Each note goes to the front, the last one first: appending walks the
    // whole list every time, which makes saving a long pattern quadratic.
    for (auto note = source.rbegin(); note != source.rend(); ++note)
    {
        auto element = std::make_unique<juce::XmlElement> ("Note");
        element->setAttribute ("midiNote", note->midiNote);
        element->setAttribute ("startStep", note->startStep);
        element->setAttribute ("durationSteps", note->durationSteps);
        element->setAttribute ("velocity", (double) note->velocity);
        list->insertChildElement (element.release(), 0);
    }
}

// One `Preset` element into a slot: every missing value takes the slot's
// fallback (note the minimum pitch of 24).
Preset readPreset (const juce::XmlElement& element)
{
    Preset preset;
    preset.currentScale = readInt (element, "currentScale").value_or (1);
    preset.rootNote = settingRanges::pitch (readInt (element, "rootNote").value_or (60));
    preset.totalSteps = settingRanges::loopLength (readInt (element, "totalSteps").value_or (32));
    preset.waveformType = readInt (element, "waveformType").value_or (0);
    preset.attackTime = settingRanges::envelopeTime (readFloat (element, "attackTime").value_or (0.01f));
    preset.decayTime = settingRanges::envelopeTime (readFloat (element, "decayTime").value_or (0.1f));
    preset.sustainLevel = settingRanges::sustainLevel (readFloat (element, "sustainLevel").value_or (0.7f));
    preset.releaseTime = settingRanges::envelopeTime (readFloat (element, "releaseTime").value_or (0.2f));
    preset.pitchShiftSemitones = settingRanges::pitchShift (readInt (element, "pitchShiftSemitones").value_or (24));
    preset.volumeLevel = settingRanges::volumeLevel (readFloat (element, "volumeLevel").value_or (0.4f));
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

    const auto xml = readDocument (data, sizeInBytes);
    if (xml == nullptr)
        return;

    // Settings: each only when present; the tag name of the root is not checked.
    if (const auto v = readInt (*xml, "totalSteps"))          totalSteps = settingRanges::loopLength (*v);
    if (const auto v = readInt (*xml, "currentScale"))        currentScale = *v;
    if (const auto v = readInt (*xml, "rootNote"))            rootNote = settingRanges::pitch (*v);
    if (const auto v = readInt (*xml, "minMidiNote"))         minMidiNote = *v;
    if (const auto v = readInt (*xml, "maxMidiNote"))         maxMidiNote = *v;
    if (const auto v = readInt (*xml, "waveformType"))        waveformType = *v;
    if (const auto v = readFloat (*xml, "attackTime"))        attackTime = settingRanges::envelopeTime (*v);
    if (const auto v = readFloat (*xml, "decayTime"))         decayTime = settingRanges::envelopeTime (*v);
    if (const auto v = readFloat (*xml, "sustainLevel"))      sustainLevel = settingRanges::sustainLevel (*v);
    if (const auto v = readFloat (*xml, "releaseTime"))       releaseTime = settingRanges::envelopeTime (*v);
    if (const auto v = readInt (*xml, "pitchShiftSemitones")) pitchShiftSemitones = settingRanges::pitchShift (*v);
    if (const auto v = readFloat (*xml, "volumeLevel"))       volumeLevel = settingRanges::volumeLevel (*v);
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

            const auto slot = leadingInt (element->getStringAttribute ("index"));
            if (slot < 0 || slot >= numPresetSlots)
                continue;

            presets[(size_t) slot] = readPreset (*element);
        }
    }

    // The sounding notes, the history and the transport state are left alone.
    publishPattern();
}
