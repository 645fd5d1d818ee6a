#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// One note of the pattern, on the step grid (a step is a sixteenth note).
struct Note
{
    juce::int32 midiNote = 60;
    juce::int32 startStep = 0;
    juce::int32 durationSteps = 1;
    float velocity = 100.0f;

    bool operator== (const Note& other) const noexcept
    {
        return midiNote == other.midiNote && startStep == other.startStep
            && durationSteps == other.durationSteps && velocity == other.velocity;
    }
    bool operator!= (const Note& other) const noexcept { return ! operator== (other); }
};

// Pitches 12..31 are the bass register; every other pitch is a main note.
constexpr int lowestBassPitch = 12;
constexpr int highestBassPitch = 31;
constexpr bool isBassPitch (int midiNote) noexcept { return midiNote >= lowestBassPitch && midiNote <= highestBassPitch; }

// The random generators and "Randomize Pitches" only count pitches from 32 up
// as main notes.
constexpr bool isUpperMainPitch (int midiNote) noexcept { return midiNote >= 32; }

// The main-notes MIDI export starts two semitones lower, so that bass notes 30
// and 31 land in both exported files.
constexpr bool isMainExportPitch (int midiNote) noexcept { return midiNote >= 30; }

// A stored pattern with the settings it was made with (one preset slot).
struct Preset
{
    std::vector<Note> notes;
    juce::int32 currentScale = 1;
    juce::int32 rootNote = 60;
    juce::int32 totalSteps = 32;
    juce::int32 waveformType = 0;
    float attackTime = 0.01f;
    float decayTime = 0.1f;
    float sustainLevel = 0.7f;
    float releaseTime = 0.2f;
    juce::int32 pitchShiftSemitones = 24;
    float volumeLevel = 0.4f;
    bool isMuted = false;
    juce::int32 minMidiNote = 36;
    juce::int32 maxMidiNote = 54;
    bool hasData = false;
};

enum class MidiExportMode
{
    mainNotes,
    bassUpTwoOctaves
};
