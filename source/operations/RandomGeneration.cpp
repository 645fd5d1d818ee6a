// Random main notes ("New", "Add", a new instance's first notes) and the
// bass-line generators.

#include "operations/SeededOperations.h"
#include "operations/StepRange.h"
#include "processor/RandomDraw.h"

#include <array>

namespace
{
using BassTemplate = VelmarinoAudioProcessor::BassTemplate;

// The velocity every generated note gets.
constexpr float newNoteVelocity = 100.0f;
// Sentinel for the length argument: draw a length of 1..maxRandomLength instead of using a fixed
// one.
constexpr int randomLength = -1;
constexpr int maxRandomLength = 4;
// Bass rhythms repeat every bassBlockSteps steps, aligned to multiples of it counted from step 0.
constexpr int bassBlockSteps = 16;

struct TemplateHit
{
    int offset;
    int length;
};

// Only the first numHits entries of hits are used. Their offsets ascend, and generateBassLine
// relies on that to stop early.
struct RhythmTemplate
{
    std::array<TemplateHit, 5> hits;
    int numHits;
};

// Note positions inside every 16-step block, for "var1" .. "var4".
constexpr std::array<RhythmTemplate, 4> bassTemplates { {
    { { { { 0, 2 }, { 4, 2 }, { 6, 4 }, { 10, 2 }, { 14, 2 } } }, 5 },
    { { { { 0, 4 }, { 6, 4 }, { 12, 4 } } }, 3 },
    { { { { 0, 2 }, { 4, 2 }, { 8, 2 }, { 12, 2 } } }, 4 },
    { { { { 0, 2 }, { 6, 2 } } }, 2 },
} };

// var1 and bassNote both map to the first template; generateBassLine handles bassNote before it
// asks for a rhythm.
const RhythmTemplate& rhythmFor (BassTemplate bassTemplate) noexcept
{
    switch (bassTemplate)
    {
        case BassTemplate::var2: return bassTemplates[1];
        case BassTemplate::var3: return bassTemplates[2];
        case BassTemplate::var4: return bassTemplates[3];
        case BassTemplate::var1:
        case BassTemplate::bassNote:
        default: break;
    }
    return bassTemplates[0];
}

void addNote (std::vector<Note>& pattern, int pitch, int start, int length)
{
    pattern.push_back ({ pitch, start, length, newNoteVelocity });
}

// Shared body of New and Add. It records undo, optionally clears the upper main notes in the
// selection, places notes drawn from randomMainPitch, then republishes.
void fillWithRandomNotes (VelmarinoAudioProcessor& processor, juce::Random& random,
                          int a, int b, int count, int length, bool mono, bool replaceMainNotes)
{
    processor.pushUndo();

    auto& pattern = processor.notes;

    if (replaceMainNotes)
    {
        // Uses covers, so with no selection every upper main note is removed, even one lying
        // beyond the loop.
        const auto cleared = velmarino::StepRange::fromSelection (a, b, processor.totalSteps);
        pattern.erase (std::remove_if (pattern.begin(), pattern.end(), [&] (const Note& n)
                       {
                           return isUpperMainPitch (n.midiNote) && cleared.covers (n);
                       }),
                       pattern.end());
    }

    auto noteLength = length;
    // In mono mode this single draw fixes the length of the whole line; the scattered branch draws
    // again for each note.
    if (length == randomLength)
        noteLength = randomInt (random, maxRandomLength) + 1;
    // The length is at least one step, so the mono division below never divides by zero.
    noteLength = juce::jmax (noteLength, 1);

    const auto range = velmarino::StepRange::fromSelection (a, b, processor.totalSteps);
    const auto s = range.first;
    const auto e = range.last;

    if (! range.isEmpty())
    {
        if (mono)
        {
            // One gapless line from the range start; a remainder stays empty.
            const auto numNotes = range.numSteps() / noteLength;
            // Example: range 0..15 with length 3 gives 5 notes at 0, 3, 6, 9 and 12; step 15 stays
            // empty.
            for (int i = 0; i < numNotes; ++i)
                addNote (pattern, processor.randomMainPitch (random), s + i * noteLength, noteLength);
        }
        else
        {
            // A count below 1 still places one note.
            const auto numNotes = juce::jmax (count, 1);
            for (int i = 0; i < numNotes; ++i)
            {
                const auto pitch = processor.randomMainPitch (random);
                // The start is drawn within s..e.
                const auto start = s + randomInt (random, juce::jmax (s, e + 1) - s);
                auto len = length == randomLength ? randomInt (random, maxRandomLength) + 1 : noteLength;

                // Clip so the note ends on e at the latest; the 64-bit sum cannot overflow.
                // Example: e = 15, start 14, length 4 gives length 2.
                if (static_cast<juce::int64> (start) + len - 1 > e)
                    len = e - start + 1;

                addNote (pattern, pitch, start, len);
            }
        }
    }

    processor.publishPattern();
}
} // namespace

//==============================================================================
namespace velmarino::seeded
{
// Builds notes without touching a processor, so nothing here pushes undo or publishes.
std::vector<Note> initialPattern (juce::Random& random, int totalSteps)
{
    constexpr int initialNoteCount = 5;
    constexpr int lowestInitialPitch = 36;
    constexpr int initialPitchCount = 49;   // up to 84, the grid's top row

    std::vector<Note> initial;
    initial.reserve (initialNoteCount);

    for (int i = 0; i < initialNoteCount; ++i)
    {
        Note note;
        note.midiNote = randomInt (random, initialPitchCount) + lowestInitialPitch;
        // jmax keeps the draw span non-negative for a loop of zero steps.
        note.startStep = randomInt (random, juce::jmax (totalSteps - 1, 0));
        note.durationSteps = randomInt (random, 3) + 1;
        note.velocity = newNoteVelocity;
        initial.push_back (note);
    }

    return initial;
}

void generateRandomNotes (VelmarinoAudioProcessor& processor, juce::Random& random,
                          int a, int b, int count, int length, bool mono)
{
    fillWithRandomNotes (processor, random, a, b, count, length, mono, true);
}

void addRandomNotes (VelmarinoAudioProcessor& processor, juce::Random& random,
                     int a, int b, int count, int length, bool mono)
{
    fillWithRandomNotes (processor, random, a, b, count, length, mono, false);
}

void generateBassLine (VelmarinoAudioProcessor& processor, juce::Random& random,
                       VelmarinoAudioProcessor::BassTemplate bassTemplate, int a, int b)
{
    // Undo is recorded before the removal, so one undo restores the old bass line.
    processor.pushUndo();

    auto& pattern = processor.notes;
    const auto range = StepRange::fromSelection (a, b, processor.totalSteps);
    const auto s = range.first;
    const auto end = range.end();

    // Uses overlaps, not covers: only bass notes touching the range are removed. An empty range
    // therefore removes nothing, and notes beyond the loop stay.
    pattern.erase (std::remove_if (pattern.begin(), pattern.end(), [&] (const Note& n)
                   {
                       return isBassPitch (n.midiNote) && range.overlaps (n);
                   }),
                   pattern.end());

    if (! range.isEmpty())
    {
        // Start of the 16-step block containing s; for example, s = 20 gives 16.
        const auto firstBlock = s - s % bassBlockSteps;

        // Each block note's length is clipped to the range end: end 24 with block 16 gives 8
        // steps.
        if (bassTemplate == BassTemplate::bassNote)
        {
            // One note per block, from the block start even when that lies
            // before the range start.
            for (auto block = firstBlock; block < end; block += bassBlockSteps)
                addNote (pattern, processor.randomBassPitch (random), block, juce::jmin (bassBlockSteps, end - block));
        }
        else
        {
            const auto& rhythm = rhythmFor (bassTemplate);

            for (auto block = firstBlock; block < end; block += bassBlockSteps)
            {
                for (int i = 0; i < rhythm.numHits; ++i)
                {
                    const auto& hit = rhythm.hits[(size_t) i];
                    const auto start = block + hit.offset;
                    // Offsets ascend, so every later hit of this block also lies past the end.
                    if (start >= end)
                        break;

                    const auto len = juce::jmin (hit.length, end - start);
                    // Hits of the first block that fall before s are skipped. Example: var1 with s
                    // = 20 gives block 16 hits at 16, 20, 22, 26 and 30, and 16 is dropped.
                    if (start < s || len <= 0)
                        continue;

                    addNote (pattern, processor.randomBassPitch (random), start, len);
                }
            }
        }
    }

    processor.publishPattern();
}
} // namespace velmarino::seeded

//==============================================================================
void VelmarinoAudioProcessor::generateRandomNotes (int a, int b, int count, int length, bool mono)
{
    juce::Random random;
    velmarino::seeded::generateRandomNotes (*this, random, a, b, count, length, mono);
}

void VelmarinoAudioProcessor::addRandomNotes (int a, int b, int count, int length, bool mono)
{
    juce::Random random;
    velmarino::seeded::addRandomNotes (*this, random, a, b, count, length, mono);
}

void VelmarinoAudioProcessor::generateBassLine (BassTemplate bassTemplate, int a, int b)
{
    juce::Random random;
    velmarino::seeded::generateBassLine (*this, random, bassTemplate, a, b);
}
