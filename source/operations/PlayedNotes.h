#pragma once

#include "processor/Note.h"

#include <vector>

// The pattern's notes as the synthesiser sounds them, so that whatever leaves
// or enters the plug-in as notes (a MIDI file) holds what a listener hears.
//
// Playback starts notes in time order and, on one step, in list order; a
// note-on of a pitch that already sounds takes the pitch over. Therefore, for
// every pitch:
// - a note that starts while an earlier note of its pitch still sounds ends
//   that earlier note at its own start (the earlier note's end is lost);
// - of notes of one pitch that start on the same step, only the last in list
//   order sounds, with its own length.
// The result keeps the list order of the notes that sound, with their lengths
// shortened where a later note cuts them; no two notes of one pitch overlap.
// Notes with a length below one step are kept as they are.
std::vector<Note> notesAsPlayed (const std::vector<Note>& notes);

// For every note of the list, at its own index: how many steps of it sound
// under the rules above. 0 for a note that never sounds; a note that sounds
// in full (or has a length below one step) keeps its own length.
std::vector<juce::int32> soundingLengths (const std::vector<Note>& notes);
