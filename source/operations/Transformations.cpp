// Operations on the notes already in the pattern: new pitches, new timing,
// thinning, shifting, copies, clearing and the loop length.

#include "operations/SeededOperations.h"
#include "operations/StepRange.h"
#include "processor/RandomDraw.h"

#include <array>
#include <cstdlib>
#include <map>
#include <utility>

namespace
{
using velmarino::StepRange;
using juce::int64;

constexpr int barSteps = 32;
constexpr int beatSteps = 4;

// Hits of the two timing templates within a 32-step bar.
constexpr std::array<int, 6> timingTemplate1 { 1, 5, 11, 17, 23, 29 };
constexpr std::array<int, 8> timingTemplate2 { 1, 4, 7, 11, 17, 21, 24, 27 };

// x mod m in 0..m-1.
constexpr int64 wrap (int64 x, int64 m) noexcept
{
    return ((x % m) + m) % m;
}

// The template hit closest to m around the bar; on equal distance the hit
// listed first wins.
template <size_t N>
int nearestHit (const std::array<int, N>& hits, int m) noexcept
{
    int best = hits[0];
    int bestDistance = barSteps + 1;

    for (auto hit : hits)
    {
        const auto d = std::abs (hit - m);
        const auto distance = juce::jmin (d, barSteps - d);
        if (distance < bestDistance)
        {
            best = hit;
            bestDistance = distance;
        }
    }

    return best;
}

// Lays a template, rotated by `rotation`, from the range start and moves each
// selected note to the nearest hit within its own beat, the range and the loop.
template <typename IsOfKind>
void retimeNotes (VelmarinoAudioProcessor& processor, juce::Random& random, int a, int b, IsOfKind&& isOfKind)
{
    processor.pushUndo();

    const bool useFirstTemplate = random.nextBool();
    const auto rotation = randomInt (random, barSteps);

    const auto range = StepRange::fromSelection (a, b, processor.totalSteps);
    const int64 s = range.first;
    const int64 end = range.end();
    const int64 loopSteps = processor.totalSteps;

    for (auto& n : processor.notes)
    {
        if (! isOfKind (n.midiNote) || ! range.overlaps (n))
            continue;

        const int64 start = n.startStep;
        const int64 len = n.durationSteps;

        const auto beatStart = start - wrap (start, beatSteps);
        const auto beatEnd = beatStart + beatSteps - 1;

        const auto rel = start - s;
        const auto pos = static_cast<int> (wrap (rel, barSteps));
        const auto bar = barSteps * (rel / barSteps);
        const auto m = static_cast<int> (wrap (pos - rotation, barSteps));

        const auto hit = useFirstTemplate ? nearestHit (timingTemplate1, m) : nearestHit (timingTemplate2, m);
        auto q = s + wrap (hit + rotation, barSteps) + bar;

        q = q < beatStart ? beatStart : juce::jmin (q, beatEnd);

        q = juce::jmax (q, s);
        if (q + len > end)
            q = juce::jmax (s, end - len);

        // Keep the note in the loop. A note longer than the loop (a loop made
        // shorter under it) starts at 0 rather than before the loop.
        q = juce::jmax<int64> (0, juce::jmin (q, loopSteps - len));

        n.startStep = static_cast<juce::int32> (q);
    }

    velmarino::sortByStartStep (processor.notes);
    processor.publishPattern();
}

template <typename ShouldRemove>
void removeNotes (VelmarinoAudioProcessor& processor, ShouldRemove&& shouldRemove)
{
    processor.pushUndo();
    auto& pattern = processor.notes;
    pattern.erase (std::remove_if (pattern.begin(), pattern.end(), shouldRemove), pattern.end());
    processor.publishPattern();
}
} // namespace

//==============================================================================
namespace velmarino::seeded
{
void randomizePitches (VelmarinoAudioProcessor& processor, juce::Random& random, int a, int b)
{
    processor.pushUndo();
    const auto range = StepRange::fromSelection (a, b, processor.totalSteps);

    for (auto& n : processor.notes)
        if (isUpperMainPitch (n.midiNote) && range.covers (n))
            n.midiNote = processor.randomMainPitch (random);

    processor.publishPattern();
}

void randomizeBassPitches (VelmarinoAudioProcessor& processor, juce::Random& random, int a, int b)
{
    processor.pushUndo();
    const auto range = StepRange::fromSelection (a, b, processor.totalSteps);

    for (auto& n : processor.notes)
        if (isBassPitch (n.midiNote) && range.covers (n))
            n.midiNote = processor.randomBassPitch (random);

    processor.publishPattern();
}

void randomizeTiming (VelmarinoAudioProcessor& processor, juce::Random& random, int a, int b)
{
    retimeNotes (processor, random, a, b, isMainPitch);
}

void randomizeBassTiming (VelmarinoAudioProcessor& processor, juce::Random& random, int a, int b)
{
    retimeNotes (processor, random, a, b, isBassPitch);
}

void thinNotes (VelmarinoAudioProcessor& processor, juce::Random& random, int a, int b)
{
    processor.pushUndo();

    auto& pattern = processor.notes;
    const auto range = StepRange::fromSelection (a, b, processor.totalSteps);
    std::vector<bool> marked (pattern.size(), false);

    // Candidates grouped by (start, pitch); indices ascend within each group.
    std::map<std::pair<int, int>, std::vector<size_t>> samePlace;
    for (size_t i = 0; i < pattern.size(); ++i)
        if (isMainPitch (pattern[i].midiNote) && range.overlaps (pattern[i]))
            samePlace[{ pattern[i].startStep, pattern[i].midiNote }].push_back (i);

    // Of the notes with the same start and pitch one, picked at random, stays.
    for (auto& [place, group] : samePlace)
    {
        juce::ignoreUnused (place);

        for (auto j = group.size() - 1; j >= 1; --j)
            std::swap (group[j], group[(size_t) randomInt (random, static_cast<int> (j + 1))]);

        for (size_t k = 1; k < group.size(); ++k)
            marked[group[k]] = true;
    }

    // Then one more note from one of the steps where the most notes start.
    std::map<int, std::vector<size_t>> byStart;
    for (const auto& [place, group] : samePlace)
        for (auto index : group)
            if (! marked[index])
                byStart[place.first].push_back (index);

    size_t largest = 0;
    for (auto& [step, group] : byStart)
    {
        juce::ignoreUnused (step);
        std::sort (group.begin(), group.end());
        largest = juce::jmax (largest, group.size());
    }

    if (largest >= 1)
    {
        std::vector<const std::vector<size_t>*> fullest;
        for (const auto& [step, group] : byStart)
        {
            juce::ignoreUnused (step);
            if (group.size() == largest)
                fullest.push_back (&group);
        }

        const auto& group = *fullest[(size_t) randomInt (random, static_cast<int> (fullest.size()))];
        marked[group[(size_t) randomInt (random, static_cast<int> (group.size()))]] = true;
    }

    for (auto i = pattern.size(); i-- > 0;)
        if (marked[i])
            pattern.erase (pattern.begin() + static_cast<std::ptrdiff_t> (i));

    processor.publishPattern();
}
} // namespace velmarino::seeded

//==============================================================================
void VelmarinoAudioProcessor::randomizePitches (int a, int b)
{
    juce::Random random;
    velmarino::seeded::randomizePitches (*this, random, a, b);
}

void VelmarinoAudioProcessor::randomizeBassPitches (int a, int b)
{
    juce::Random random;
    velmarino::seeded::randomizeBassPitches (*this, random, a, b);
}

void VelmarinoAudioProcessor::randomizeTiming (int a, int b)
{
    juce::Random random;
    velmarino::seeded::randomizeTiming (*this, random, a, b);
}

void VelmarinoAudioProcessor::randomizeBassTiming (int a, int b)
{
    juce::Random random;
    velmarino::seeded::randomizeBassTiming (*this, random, a, b);
}

void VelmarinoAudioProcessor::thinNotes (int a, int b)
{
    juce::Random random;
    velmarino::seeded::thinNotes (*this, random, a, b);
}

void VelmarinoAudioProcessor::shiftNotes (int steps)
{
    if (totalSteps < 1)
        return;

    pushUndo();

    const int64 loopSteps = totalSteps;
    for (auto& n : notes)
        if (velmarino::isMainPitch (n.midiNote))
            n.startStep = static_cast<juce::int32> (wrap (static_cast<int64> (n.startStep) + steps, loopSteps));

    velmarino::sortByStartStep (notes);
    publishPattern();
}

void VelmarinoAudioProcessor::duplicateSelection (int a, int b, int offset)
{
    if (a < 0 || b < 0)
        return;

    auto s = juce::jmin (a, b);
    auto e = juce::jmax (a, b);
    const int64 distance = offset >= 0 ? offset : static_cast<int64> (e) - s + 1;

    if (totalSteps < 1)
        return;

    pushUndo();

    s = juce::jmin (s, totalSteps - 1);
    e = juce::jmin (e, totalSteps - 1);
    const StepRange source { s, e, true };

    std::vector<Note> copies;
    for (const auto& n : notes)
        if (velmarino::isMainPitch (n.midiNote) && source.overlaps (n))
            copies.push_back (n);

    for (const auto& copy : copies)
    {
        // Copies that would land before the loop (only notes starting before
        // it can do that) are left out.
        const auto q = (static_cast<int64> (copy.startStep) + distance) % totalSteps;
        if (q >= 0 && q < totalSteps)
        {
            const auto start = static_cast<juce::int32> (q);
            notes.push_back ({ copy.midiNote, start, juce::jmin (copy.durationSteps, totalSteps - start), copy.velocity });
        }
    }

    publishPattern();
}

void VelmarinoAudioProcessor::doubleLoop()
{
    // A loop without steps (only a damaged saved state holds one) has nothing
    // to double.
    if (totalSteps > settingRanges::maxLoopSteps - 1 || totalSteps < 1)
        return;

    pushUndo();

    const auto oldLength = totalSteps;
    std::vector<Note> copies;
    // Only notes that start inside the loop are copied; a start before the
    // loop (only a damaged saved state holds one) would copy to before the
    // second half.
    for (const auto& n : notes)
        if (n.startStep >= 0 && n.startStep < oldLength)
            copies.push_back (n);

    const auto newLength = juce::jmin (2 * oldLength, settingRanges::maxLoopSteps);
    totalSteps = newLength;

    for (const auto& copy : copies)
    {
        const auto start = static_cast<int64> (oldLength) + copy.startStep;
        auto len = static_cast<int64> (copy.durationSteps);

        if (start + len > newLength)
        {
            len = newLength - start;
            if (len < 1)
                continue;
        }

        notes.push_back ({ copy.midiNote, static_cast<juce::int32> (start), static_cast<juce::int32> (len), copy.velocity });
    }

    publishPattern();
}

void VelmarinoAudioProcessor::clearMainNotes (int a, int b)
{
    const auto range = StepRange::fromSelection (a, b, totalSteps);
    removeNotes (*this, [&] (const Note& n) { return velmarino::isMainPitch (n.midiNote) && range.covers (n); });
}

void VelmarinoAudioProcessor::clearBassNotes (int a, int b)
{
    const auto range = StepRange::fromSelection (a, b, totalSteps);
    removeNotes (*this, [&] (const Note& n) { return isBassPitch (n.midiNote) && range.covers (n); });
}

void VelmarinoAudioProcessor::clearAllNotes()
{
    removeNotes (*this, [] (const Note&) { return true; });
}

void VelmarinoAudioProcessor::setTotalSteps (int steps)
{
    totalSteps = settingRanges::loopLength (steps);

    notes.erase (std::remove_if (notes.begin(), notes.end(), [this] (const Note& n) { return n.startStep >= totalSteps; }),
                 notes.end());

    publishPattern();
}
