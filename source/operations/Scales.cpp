// The scale table, scale membership, pitch <-> scale degree conversions, key
// and scale changes, the pitch-range setters and the two pitch draws.

#include "processor/PluginProcessor.h"
#include "processor/RandomDraw.h"
#include "processor/SettingRanges.h"

#include <array>
#include <cstdlib>
#include <limits>

namespace
{
// One scale: its display name and its first `length` intervals. Entries after those are zero and
// unused.
struct ScaleRow
{
    const char* name;
    std::array<int, 12> intervals;
    int length;
};

// Intervals in semitones above the key, ascending.
constexpr std::array<ScaleRow, VelmarinoAudioProcessor::numScales> scaleTable { {
    { "Chromatic",        { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }, 12 },
    { "Major",            { 0, 2, 4, 5, 7, 9, 11 },                  7 },
    { "Natural Minor",    { 0, 2, 3, 5, 7, 8, 10 },                  7 },
    { "Pentatonic Major", { 0, 2, 4, 7, 9 },                         5 },
    { "Pentatonic Minor", { 0, 3, 5, 7, 10 },                        5 },
    { "Harmonic Major",   { 0, 2, 4, 5, 7, 8, 11 },                  7 },
    { "Melodic Major",    { 0, 2, 4, 5, 7, 9, 11 },                  7 },
    { "Harmonic Minor",   { 0, 2, 3, 5, 7, 8, 11 },                  7 },
    { "Melodic Minor",    { 0, 2, 3, 5, 7, 9, 11 },                  7 },
    { "Dorian",           { 0, 2, 3, 5, 7, 9, 10 },                  7 },
    { "Phrygian",         { 0, 1, 3, 5, 7, 8, 10 },                  7 },
    { "Lydian",           { 0, 2, 4, 6, 7, 9, 11 },                  7 },
    { "Mixolydian",       { 0, 2, 4, 5, 7, 9, 10 },                  7 },
    { "Locrian",          { 0, 1, 3, 5, 6, 8, 10 },                  7 },
    { "Blues",            { 0, 3, 5, 6, 7, 10 },                     6 },
    { "Whole Tone",       { 0, 2, 4, 6, 8, 10 },                     6 },
    { "Diminished",       { 0, 2, 3, 5, 6, 8, 9, 11 },               8 },
    { "Augmented",        { 0, 3, 4, 7, 8, 11 },                     6 },
} };

constexpr int chromaticIndex = 0;
constexpr int majorIndex = 1;

// Number of pitches in the bass register, used for the uniform chromatic bass draw.
constexpr int numBassPitches = highestBassPitch - lowestBassPitch + 1;

constexpr bool isKnownScale (int index) noexcept { return index >= 0 && index < VelmarinoAudioProcessor::numScales; }

// The row used to list and draw pitches: an unknown index behaves as Major.
const ScaleRow& rowFor (int index) noexcept
{
    return scaleTable[(size_t) (isKnownScale (index) ? index : majorIndex)];
}

// Bit i is set when pitch class i above the key is in the scale. Major sets bits 0, 2, 4, 5, 7, 9
// and 11: 1 + 4 + 16 + 32 + 128 + 512 + 2048 = 0xAB5.
constexpr int scaleMask (const ScaleRow& row) noexcept
{
    int mask = 0;
    for (int i = 0; i < row.length; ++i)
        mask |= 1 << row.intervals[(size_t) i];
    return mask;
}

static_assert (scaleMask (scaleTable[1]) == 0xAB5, "Major is 0xAB5");

// x mod 12 in 0..11.
constexpr int pitchClassOf (juce::int64 x) noexcept
{
    // The second modulo lifts negative remainders: -1 gives 11, and -13 gives 11.
    return static_cast<int> (((x % 12) + 12) % 12);
}

// floor (x / 12).
constexpr juce::int64 octaveOf (juce::int64 x) noexcept
{
    // Rounds toward minus infinity, unlike plain division: -1 gives -1, -12 gives -1, -13 gives
    // -2.
    return x >= 0 ? x / 12 : -((-x + 11) / 12);
}

int clampToInt (juce::int64 x) noexcept
{
    // Saturates a 64-bit sum into int range rather than wrapping it.
    return static_cast<int> (juce::jlimit<juce::int64> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), x));
}

int clampToMidi (juce::int64 x) noexcept
{
    return static_cast<int> (juce::jlimit<juce::int64> (0, 127, x));
}

// Index of pitch class c in the row, or -1.
int degreeOfClass (const ScaleRow& row, int pitchClass) noexcept
{
    for (int i = 0; i < row.length; ++i)
        if (row.intervals[(size_t) i] == pitchClass)
            return i;
    return -1;
}

// The nearest pitch q in 0..127 with |q - p| <= 12 that passes `accepts`; on
// equal distance the lower pitch wins. Returns false when there is none.
template <typename Accepts>
bool findNearestPitch (juce::int64 p, Accepts&& accepts, juce::int64& result)
{
    // The search window is one octave either side, clipped to the MIDI range.
    const auto from = juce::jmax<juce::int64> (p - 12, 0);
    const auto to = juce::jmin<juce::int64> (p + 12, 127);
    bool found = false;
    juce::int64 bestDistance = 0;

    for (auto q = from; q <= to; ++q)
    {
        if (! accepts (q))
            continue;

        const auto distance = std::abs (q - p);
        // The strict comparison, with q rising, keeps the lower of two equally distant pitches.
        if (! found || distance < bestDistance)
        {
            found = true;
            bestDistance = distance;
            result = q;
        }
    }

    return found;
}
} // namespace

//==============================================================================
const char* VelmarinoAudioProcessor::getScaleName (int scaleIndex)
{
    return isKnownScale (scaleIndex) ? scaleTable[(size_t) scaleIndex].name : "";
}

bool VelmarinoAudioProcessor::isNoteInScale (int midiNote) const
{
    // Chromatic and unknown indices accept every pitch.
    if (currentScale == chromaticIndex || ! isKnownScale (currentScale))
        return true;

    // Pitch class relative to the key: note 61 with key 60 gives 1, and note 59 gives 11.
    const auto pitchClass = pitchClassOf (static_cast<juce::int64> (midiNote) - rootNote);
    return (scaleMask (scaleTable[(size_t) currentScale]) & (1 << pitchClass)) != 0;
}

std::vector<int> VelmarinoAudioProcessor::getScaleIntervals() const
{
    const auto& row = rowFor (currentScale);
    // Returns only the used intervals; an unknown scale yields Major's.
    return { row.intervals.begin(), row.intervals.begin() + row.length };
}

int VelmarinoAudioProcessor::snapToScale (int midiNote) const
{
    if (currentScale == chromaticIndex || isNoteInScale (midiNote))
        return midiNote;

    juce::int64 nearest = 0;
    // Takes the nearest in-scale pitch within an octave, the lower one on a tie. The note is
    // returned unchanged when none lies in the window.
    if (findNearestPitch (midiNote, [this] (juce::int64 q) { return isNoteInScale (static_cast<int> (q)); }, nearest))
        return static_cast<int> (nearest);

    return midiNote;
}

// Returns the degree index and writes octave as the floor octave of the distance from baseNote.
// Example in Major with base 60: 64 gives degree 2, octave 0; 59 gives distance -1, octave -1,
// class 11, degree 6.
int VelmarinoAudioProcessor::noteToScaleDegree (int midiNote, int baseNote, int& octave) const
{
    const auto distance = static_cast<juce::int64> (midiNote) - baseNote;
    octave = static_cast<int> (octaveOf (distance));
    const auto pitchClass = pitchClassOf (distance);

    // In Chromatic the pitch class is the degree.
    if (currentScale == chromaticIndex)
        return pitchClass;

    const auto& row = rowFor (currentScale);
    if (const auto degree = degreeOfClass (row, pitchClass); degree >= 0)
        return degree;

    // Off the scale: take the degree of the nearest scale pitch.
    juce::int64 nearest = midiNote;
    // nearest starts at midiNote, so when no scale pitch lies in the window, degreeOfClass below
    // returns -1.
    findNearestPitch (midiNote, [&] (juce::int64 q) { return degreeOfClass (row, pitchClassOf (q - baseNote)) >= 0; }, nearest);

    const auto nearestDistance = nearest - baseNote;
    // The octave is recomputed from the snapped pitch, which can cross an octave. Example:
    // Pentatonic Major with base 60 and note 71 snaps to 72, giving octave 1 and degree 0.
    octave = static_cast<int> (octaveOf (nearestDistance));
    return degreeOfClass (row, pitchClassOf (nearestDistance));
}

int VelmarinoAudioProcessor::scaleDegreeToNote (int degree, int octave, int baseNote) const
{
    // Computed in 64 bits so large octave counts cannot overflow before clamping.
    const auto octaveBase = static_cast<juce::int64> (baseNote) + 12 * static_cast<juce::int64> (octave);

    // Chromatic results are clamped only to int range, not to 0..127.
    if (currentScale == chromaticIndex)
        return clampToInt (octaveBase + degree);

    const auto& row = rowFor (currentScale);
    if (degree >= 0 && degree < row.length)
        return clampToMidi (octaveBase + row.intervals[(size_t) degree]);

    // A degree outside the row gives the key pitch of that octave.
    return clampToInt (octaveBase);
}

//==============================================================================
void VelmarinoAudioProcessor::setRootNote (int note)
{
    const auto newRoot = settingRanges::pitch (note);
    const auto oldRoot = rootNote;

    // With nothing to move, the key changes without an undo entry.
    if (newRoot == oldRoot || notes.empty())
    {
        rootNote = newRoot;
        return;
    }

    pushUndo();

    if (currentScale == chromaticIndex)
    {
        // Plain transposition clamped to 0..127; for example, key 60 to 62 moves 64 to 66.
        const auto shift = static_cast<juce::int64> (newRoot) - oldRoot;
        for (auto& n : notes)
            n.midiNote = clampToMidi (n.midiNote + shift);
    }
    else
    {
        // Every note keeps its scale degree and its octave offset from the key.
        for (auto& n : notes)
        {
            const auto pitch = n.midiNote;
            int octave = 0;
            const auto degree = noteToScaleDegree (pitch, oldRoot, octave);
            int moved;

            // Example: in Major, key 60 to 62, note 64 is degree 2, octave 0, and becomes 62 + 4 =
            // 66 before the range limit. Bass pitches are held inside the bass register; other
            // pitches go through settingRanges::pitch.
            if (degree >= 0)
            {
                moved = scaleDegreeToNote (degree, octave, newRoot);
                moved = isBassPitch (pitch) ? juce::jlimit (lowestBassPitch, highestBassPitch, moved) : settingRanges::pitch (moved);
            }
            else
            {
                // Reached only when no scale pitch was found near the note.
                int newOctave = 0;
                const auto newDegree = noteToScaleDegree (pitch, newRoot, newOctave);
                // snapToScale here still tests against the old key, because rootNote changes only
                // after the loop.
                moved = newDegree >= 0 ? scaleDegreeToNote (newDegree, newOctave, newRoot) : snapToScale (pitch);
                moved = settingRanges::pitch (moved);
            }

            n.midiNote = moved;
        }
    }

    rootNote = newRoot;
    publishPattern();
}

void VelmarinoAudioProcessor::setCurrentScale (int scaleIndex)
{
    const auto oldScale = currentScale;
    // Stored before snapping, which reads currentScale, and stored even when no note moves.
    currentScale = scaleIndex;

    // Switching to Chromatic leaves every note where it is and records no undo.
    if (scaleIndex == oldScale || notes.empty() || scaleIndex == chromaticIndex)
        return;

    pushUndo();

    for (auto& n : notes)
        n.midiNote = snapToScale (n.midiNote);

    publishPattern();
}

void VelmarinoAudioProcessor::setMinMidiNote (int note)
{
    const auto m = settingRanges::minMidiNote (note);
    // Keeps min <= max by dragging the other bound: with max 50, setting min 60 makes both 60.
    if (maxMidiNote < m)
        maxMidiNote = m;
    minMidiNote = m;
}

void VelmarinoAudioProcessor::setMaxMidiNote (int note)
{
    const auto m = settingRanges::maxMidiNote (note);
    // Mirror of setMinMidiNote: a max below min pulls min down with it.
    if (m < minMidiNote)
        minMidiNote = m;
    maxMidiNote = m;
}

//==============================================================================
int VelmarinoAudioProcessor::randomMainPitch (juce::Random& random) const
{
    // Main pitches never go below 32. The bounds are taken as the range setters
    // keep them, so that a damaged saved state cannot yield pitches outside 0..127.
    const auto lo = juce::jmax (settingRanges::minMidiNote (minMidiNote), 32);
    const auto hi = settingRanges::maxMidiNote (maxMidiNote);
    // Octave numbers of the bounds, where pitch = class + 12 × octave.
    const auto loOct = lo / 12;
    const auto hiOct = hi / 12;

    // In Chromatic the pitch is drawn uniformly over lo..hi.
    if (currentScale == chromaticIndex)
        return lo + randomInt (random, juce::jmax (lo, hi + 1) - lo);

    const auto& row = rowFor (currentScale);
    const auto keyClass = pitchClassOf (rootNote);
    constexpr int maxAttempts = 20;
    int pitch = lo;

    for (int attempt = 0; attempt < maxAttempts; ++attempt)
    {
        // Key class plus interval can pass 11, and the carry lifts the octave. Example: key class
        // 10 and interval 4 give sum 14, class 2, carry 1.
        const auto sum = keyClass + row.intervals[(size_t) randomInt (random, row.length)];
        const auto pitchClass = sum % 12;
        const auto carry = sum / 12;

        // One octave is drawn among loOct..hiOct; nothing is drawn when they are equal.
        const auto octave = loOct == hiOct ? loOct
                                           : loOct + randomInt (random, juce::jmax (loOct, hiOct + 1) - loOct);

        pitch = pitchClass + 12 * (octave + carry);

        // An out-of-bounds pitch gets its class put in the lowest octave, moved by an octave
        // toward the range, and otherwise clamped. Example: lo 36, hi 40, class 5: 41, then 29,
        // then clamped to 36.
        if (pitch < lo || pitch > hi)
        {
            auto folded = pitchClass + 12 * loOct;
            if (folded < lo)
                folded += 12;
            if (folded > hi)
                folded -= 12;
            pitch = folded < lo ? lo : juce::jmin (folded, hi);
        }

        // Clamping can leave the scale, hence the retry. After maxAttempts the last pitch is
        // returned as it is.
        if (isNoteInScale (pitch))
            return pitch;
    }

    return pitch;
}

int VelmarinoAudioProcessor::randomBassPitch (juce::Random& random) const
{
    // In Chromatic the pitch is drawn uniformly across the whole bass register.
    if (currentScale == chromaticIndex)
        return lowestBassPitch + randomInt (random, numBassPitches);

    const auto& row = rowFor (currentScale);
    const auto sum = pitchClassOf (rootNote) + row.intervals[(size_t) randomInt (random, row.length)];
    const auto pitchClass = sum % 12;
    const auto carry = sum / 12;
    // 0 or 1, choosing between two octaves.
    const auto up = randomInt (random, 2);

    // pitchClass + 12 lies in 12..23, always in the bass register.
    auto pitch = pitchClass + 12 * (1 + carry + up);
    // Carry plus up can lift the pitch out of the bass register; it then falls back to the lowest
    // octave. Example: class 2, carry 1, up 1 gives 38 before this check.
    if (! isBassPitch (pitch))
        pitch = pitchClass + 12;

    return pitch;
}
