// The eight preset slots: whole snapshots of the pattern and its settings.

#include "processor/PluginProcessor.h"

namespace
{
bool isSlot (int slot) noexcept
{
    return slot >= 0 && slot < VelmarinoAudioProcessor::numPresetSlots;
}
} // namespace

void VelmarinoAudioProcessor::storePreset (int slot)
{
    if (! isSlot (slot))
        return;

    auto& preset = presets[(size_t) slot];
    preset.notes = notes;
    preset.currentScale = currentScale;
    preset.rootNote = rootNote;
    preset.totalSteps = totalSteps;
    preset.waveformType = waveformType;
    preset.attackTime = attackTime;
    preset.decayTime = decayTime;
    preset.sustainLevel = sustainLevel;
    preset.releaseTime = releaseTime;
    preset.pitchShiftSemitones = pitchShiftSemitones;
    preset.volumeLevel = volumeLevel;
    preset.isMuted = isMuted;
    preset.minMidiNote = minMidiNote;
    preset.maxMidiNote = maxMidiNote;
    preset.hasData = true;
}

void VelmarinoAudioProcessor::loadPreset (int slot)
{
    if (! presetHasData (slot))
        return;

    pushUndo();

    const auto& preset = presets[(size_t) slot];
    notes = preset.notes;
    currentScale = preset.currentScale;
    rootNote = preset.rootNote;
    totalSteps = preset.totalSteps;
    waveformType = preset.waveformType;
    attackTime = preset.attackTime;
    decayTime = preset.decayTime;
    sustainLevel = preset.sustainLevel;
    releaseTime = preset.releaseTime;
    pitchShiftSemitones = preset.pitchShiftSemitones;
    volumeLevel = preset.volumeLevel;
    isMuted = preset.isMuted;
    minMidiNote = preset.minMidiNote;
    maxMidiNote = preset.maxMidiNote;

    updateVoices();

    // Nothing of the previous pattern may keep sounding: the audio thread
    // forgets its sounding notes and silences every voice at its next block.
    requestSilence();
    publishPattern();
}

bool VelmarinoAudioProcessor::presetHasData (int slot) const
{
    return isSlot (slot) && presets[(size_t) slot].hasData;
}
