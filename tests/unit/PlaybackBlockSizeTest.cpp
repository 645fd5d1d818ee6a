// The pattern plays the same whatever blocks the host sends: for one pattern,
// tempo, rate and transport script, every note starts and stops on the same
// absolute sample (within one sample of truncation) under any partition into
// blocks as under the reference partition of one sample per block. Blocks
// longer than the whole loop are among them: short loops at low rates and
// fast tempos.
//
// Two rules make events depend on where blocks start, and the property
// states them instead of hiding them. First, a note that lasts to within 0.1
// beat of the loop end (or beyond) is stopped in the first block that begins
// within that 0.1 beat, or at the start of an earlier block that wraps past
// the loop end. Its note-off therefore lies anywhere from the start of the
// block holding the position "loop end - 0.1 beat" up to the loop end; the
// reference stops it at that position itself. When the pitch starts again
// right at the loop end, a partition that stops it at the loop end only
// restarts it there. Second, notes of one pitch: when a block holds the end
// of one and the next start of its pitch, the note-ons come first and the
// later start takes over the pitch, so the first note sounds on until that
// start (one block at most) where smaller blocks stop it at its end. The
// patterns here hold one note per pitch (the soak covers several), yet a long
// block can hold a note's end and its start in the next pass, or a note's
// end passed by a jump forward and its next start; such a stop may be
// missing when the block that holds it also holds that next start. For both
// rules a block longer than the loop counts as its passes: it plays pass by
// pass, as if it were cut at every loop end.
//
// The scripts keep clear of one place where block starts decide by design,
// and so it is not compared: a jump back by more than one beat is detected
// only when it lands more than a beat before the previous block's start
// (jumps here are either at most one beat or longer than one beat plus any
// block).

#include "support/Seeds.h"
#include "support/TransportScript.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

namespace
{
// What a listener hears of one pitch: where it starts (or starts again) and
// where it stops. A note-off followed within a sample by a note-on of the
// same pitch is a restart; a note-off of a silent pitch changes nothing.
struct Heard
{
    juce::int64 sample;
    bool starts;
};

std::map<int, std::vector<Heard>> asHeard (const std::vector<PlacedEvent>& events)
{
    std::map<int, std::vector<Heard>> byPitch;
    std::map<int, bool> sounding;

    for (const auto& e : events)
    {
        auto& list = byPitch[e.note];
        auto& isSounding = sounding[e.note];

        if (e.isNoteOn)
        {
            if (! list.empty() && ! list.back().starts && e.sample - list.back().sample <= 1)
                list.back() = { e.sample, true };
            else
                list.push_back ({ e.sample, true });
            isSounding = true;
        }
        else if (isSounding)
        {
            list.push_back ({ e.sample, false });
            isSounding = false;
        }
    }
    return byPitch;
}

struct Render
{
    std::vector<PlacedEvent> events;
    std::vector<PlayedBlock> blocks;
};

Render render (const std::vector<Note>& pattern, int totalSteps, const TransportScript& script,
               const std::function<int()>& nextBlockSize)
{
    ProcessorHarness h { script.sampleRate, 16384 };
    h.processor.isMuted = true;
    h.setPattern (pattern, totalSteps);

    Render result;
    playScript (script, h.playHead, h.processor, nextBlockSize, [] (int) {},
                [&] (const PlayedBlock& block, const std::vector<PlacedEvent>& events)
                {
                    result.blocks.push_back (block);
                    result.events.insert (result.events.end(), events.begin(), events.end());
                });
    return result;
}

struct Case
{
    std::vector<Note> pattern;
    int totalSteps;
    TransportScript script;
    double maxBlockBeats;   // the longest block any partition may send, in beats
    int maxBlockSize;       // the same in samples
};

// A random pattern and a transport script with the loop end in reach. With
// `longBlocks` the loop is short, the rate low and the tempo fast, so that
// the larger blocks hold the whole loop and more.
Case makeCase (juce::Random& random, bool longBlocks)
{
    Case c;
    c.totalSteps = longBlocks ? 16 + random.nextInt (3) : 16 + random.nextInt (113);
    const auto length = c.totalSteps * 0.25;

    // One note per pitch (see above); mostly short notes, some longer than the loop.
    const int numNotes = 1 + random.nextInt (40);
    for (int i = 0; i < numNotes; ++i)
    {
        const int duration = random.nextInt (4) == 0 ? 1 + random.nextInt (128) : 1 + random.nextInt (8);
        c.pattern.push_back ({ 40 + i, random.nextInt (c.totalSteps), duration, 100.0f });
    }

    auto& s = c.script;
    s.sampleRate = longBlocks ? 22050.0
                              : std::array<double, 5> { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 }[(size_t) random.nextInt (5)];
    // Tempos from 20 to 400 bpm, but at most 40 000 samples per beat, so that
    // the reference's few samples still cover some beats. Above 330 bpm a
    // block of 16 384 samples at 22 050 Hz is longer than a 16-step loop.
    const auto slowest = longBlocks ? 330.0 : juce::jmax (20.0, 60.0 * s.sampleRate / 40000.0);
    s.bpm = slowest + random.nextDouble() * (400.0 - slowest);
    const auto secondBpm = slowest + random.nextDouble() * (400.0 - slowest);
    const auto fastest = juce::jmax (s.bpm, secondBpm);
    const auto fewestSamplesPerBeat = 60.0 / fastest * s.sampleRate;

    // The one-sample reference is the cost: about 120 000 samples.
    s.lengthSamples = 60000 + random.nextInt (60000);
    const auto beats = s.lengthSamples / (60.0 / s.bpm * s.sampleRate);

    // Blocks up to 16 384 samples, and with long blocks up to 65 536, which
    // cover several passes of the loop.
    c.maxBlockSize = longBlocks ? 65536 : 16384;
    c.maxBlockBeats = c.maxBlockSize / fewestSamplesPerBeat;

    // Start so that a loop end (or a few) falls inside the render.
    s.startBeat = (1 + random.nextInt (4)) * length - random.nextDouble() * juce::jmin (beats, length) * 0.8;

    using Kind = TransportScript::Change::Kind;
    const auto at = [&] (double fraction) { return (juce::int64) (fraction * (double) s.lengthSamples); };
    const auto farBack = 1.0 + c.maxBlockBeats + 0.01 + random.nextDouble() * length;

    switch (random.nextInt (8))
    {
        case 0: break;
        case 1: s.changes.push_back ({ at (0.4), Kind::tempo, secondBpm }); break;
        case 2:
            s.changes.push_back ({ at (0.3), Kind::stop });
            s.changes.push_back ({ at (0.45), Kind::start });
            break;
        case 3: s.changes.push_back ({ at (0.5), Kind::jump, s.startBeat + beats * 0.5 - farBack }); break;
        case 4: s.changes.push_back ({ at (0.5), Kind::jump, s.startBeat + beats * 0.5 - random.nextDouble() }); break;
        case 5: s.changes.push_back ({ at (0.5), Kind::jump, s.startBeat + beats * 0.5 + random.nextDouble() * length }); break;
        case 6:
        {
            // Back to just after a loop start: the step-0 notes are caught up.
            const auto target = std::floor (s.startBeat / length) * length + 0.01 + random.nextDouble() * 0.08;
            const auto now = s.startBeat + beats * 0.5;
            auto jumpTo = now - target > farBack ? target : target - 2.0 * length;
            while (now - jumpTo <= farBack)
                jumpTo -= length;
            s.changes.push_back ({ at (0.5), Kind::jump, jumpTo });
            break;
        }
        default:
        {
            // A host loop, either too short for its restart to count as a
            // jump back or long enough for every partition to see one.
            const auto loopLength = random.nextBool() ? 0.25 + random.nextDouble() * 0.75
                                                      : farBack + random.nextDouble() * 2.0;
            const auto loopStart = std::floor (s.startBeat) - random.nextInt (3);
            s.changes.push_back ({ 0, Kind::loopPoints, loopStart, loopStart + loopLength });
            s.changes.push_back ({ 0, Kind::jump, loopStart + random.nextDouble() * loopLength });
            break;
        }
    }
    return c;
}

// The position in the pattern at every sample of a one-sample-per-block render.
std::vector<double> patternPositions (const Render& reference, double patternLength)
{
    std::vector<double> positions;
    for (const auto& block : reference.blocks)
    {
        auto ppq = block.ppq - (block.looping ? block.loopStart : 0.0);
        auto position = std::fmod (ppq, patternLength);
        positions.push_back (position < 0.0 ? position + patternLength : position);
    }
    return positions;
}

// The blocks as the pattern plays them: a block longer than the loop is cut
// at every loop end it covers.
std::vector<PlayedBlock> asPlayed (const std::vector<PlayedBlock>& blocks, double patternLength, double sampleRate)
{
    std::vector<PlayedBlock> pieces;
    for (const auto& block : blocks)
    {
        const auto beats = block.playing ? block.numSamples / (60.0 / block.bpm * sampleRate) : 0.0;
        if (! (beats > patternLength))
        {
            pieces.push_back (block);
            continue;
        }

        auto start = std::fmod (block.ppq - (block.looping ? block.loopStart : 0.0), patternLength);
        if (start < 0.0)
            start += patternLength;

        auto piece = block;
        for (auto loopEnd = patternLength; loopEnd < start + beats; loopEnd += patternLength)
        {
            const auto cut = block.start + (juce::int64) ((loopEnd - start) / beats * block.numSamples);
            piece.numSamples = (int) (cut - piece.start);
            pieces.push_back (piece);
            piece.start = cut;
        }
        piece.numSamples = (int) (block.start + block.numSamples - piece.start);
        if (piece.numSamples > 0)
            pieces.push_back (piece);
    }
    return pieces;
}

juce::int64 startOfBlockHolding (const std::vector<PlayedBlock>& blocks, juce::int64 sample)
{
    const auto it = std::upper_bound (blocks.begin(), blocks.end(), sample,
                                      [] (juce::int64 s, const PlayedBlock& b) { return s < b.start; });
    return it == blocks.begin() ? 0 : std::prev (it)->start;
}

juce::int64 endOfBlockHolding (const std::vector<PlayedBlock>& blocks, juce::int64 sample)
{
    const auto it = std::upper_bound (blocks.begin(), blocks.end(), sample,
                                      [] (juce::int64 s, const PlayedBlock& b) { return s < b.start; });
    return it == blocks.begin() ? sample : std::prev (it)->start + std::prev (it)->numSamples;
}

// Compares a render with the reference; returns a description of the first
// difference, or an empty string.
std::string compare (const Case& c, const Render& reference, const Render& candidate)
{
    const auto length = c.totalSteps * 0.25;
    const auto positions = patternPositions (reference, length);
    const auto maxSamplesPerBeat = 60.0 / 20.0 * c.script.sampleRate;
    const auto slowestSpb = [&]
    {
        double spb = 0.0;
        for (const auto& b : reference.blocks)
            if (b.bpm > 0.0)
                spb = juce::jmax (spb, 60.0 / b.bpm * c.script.sampleRate);
        return spb > 0.0 ? spb : maxSamplesPerBeat;
    }();
    const auto windowSamples = (juce::int64) std::ceil (0.1 * slowestSpb) + 2;

    // A reference note-off on the first samples of the last 0.1 beat of the
    // loop is the loop-end rule's: no note ends there by its length.
    const auto isLoopEndStop = [&] (juce::int64 sample)
    {
        if (sample < 0 || sample >= (juce::int64) positions.size())
            return false;
        const auto position = positions[(size_t) sample];
        return position >= length - 0.1 - 1.0e-9 && position < length - 0.1 + 2.0 / (60.0 / reference.blocks[(size_t) sample].bpm * c.script.sampleRate);
    };

    const auto candidateBlocks = asPlayed (candidate.blocks, length, c.script.sampleRate);
    const auto expected = asHeard (reference.events);
    const auto actual = asHeard (candidate.events);

    std::set<int> pitches;
    for (const auto& [pitch, list] : expected) pitches.insert (pitch);
    for (const auto& [pitch, list] : actual) pitches.insert (pitch);

    for (const auto pitch : pitches)
    {
        const auto& want = expected.count (pitch) ? expected.at (pitch) : std::vector<Heard> {};
        const auto& got = actual.count (pitch) ? actual.at (pitch) : std::vector<Heard> {};
        size_t i = 0, j = 0;

        const auto describe = [&] (const char* what)
        {
            std::ostringstream out;
            out << what << ": pitch " << pitch << ", reference event " << i << " of " << want.size();
            if (i < want.size()) out << " (" << (want[i].starts ? "start" : "stop") << " @" << want[i].sample << ")";
            out << ", candidate event " << j << " of " << got.size();
            if (j < got.size()) out << " (" << (got[j].starts ? "start" : "stop") << " @" << got[j].sample << ")";
            return out.str();
        };

        while (i < want.size() && j < got.size())
        {
            const auto& w = want[i];
            const auto& g = got[j];

            // Notes of one pitch: a block that holds this stop and the next
            // start plays only the start, which takes the pitch over.
            if (! w.starts && g.starts && i + 1 < want.size() && want[i + 1].starts
                && std::abs (g.sample - want[i + 1].sample) <= 1
                && startOfBlockHolding (candidateBlocks, w.sample) == startOfBlockHolding (candidateBlocks, g.sample))
            {
                i += 2, ++j;
                continue;
            }

            if (! w.starts && isLoopEndStop (w.sample))
            {
                const auto earliest = startOfBlockHolding (candidateBlocks, w.sample);
                const auto latest = endOfBlockHolding (candidateBlocks, w.sample + windowSamples - 2);

                if (! g.starts && g.sample >= earliest && g.sample <= latest)
                {
                    ++i, ++j;
                    continue;
                }
                // Stopped at the loop end and started there again at once.
                if (g.starts && i + 1 < want.size() && want[i + 1].starts && std::abs (g.sample - want[i + 1].sample) <= 1
                    && g.sample <= latest)
                {
                    i += 2, ++j;
                    continue;
                }
                return describe ("loop-end stop outside its window");
            }

            if (w.starts != g.starts || std::abs (w.sample - g.sample) > 1)
                return describe ("event differs");
            ++i, ++j;
        }

        if (i < want.size() || j < got.size())
            return describe ("event count differs");
    }
    return {};
}
} // namespace

TEST (PlaybackBlockSizes, EveryPartitionPlaysTheEventsOfTheOneSampleReference)
{
    // The last cases are the ones with blocks longer than the loop.
    constexpr int numCases = 24, numLongBlockCases = 8;
    int comparedPartitions = 0, longerThanTheLoop = 0, twiceOverTheLoopEnd = 0;

    for (int index = 0; index < numCases + numLongBlockCases; ++index)
    {
        const auto seed = seedFor (index + 1100);
        const bool longBlocks = index >= numCases;
        juce::Random random (seed);
        // A case whose few beats hold no note start is drawn again.
        Case c;
        Render reference;
        for (int attempt = 0; attempt < 10 && reference.events.empty(); ++attempt)
        {
            c = makeCase (random, longBlocks);
            reference = render (c.pattern, c.totalSteps, c.script, [] { return 1; });
        }
        ASSERT_FALSE (reference.events.empty()) << "seed " << seed << " plays nothing";
        const auto maxSize = c.maxBlockSize;

        struct Partition
        {
            std::string name;
            std::function<int()> next;
        };
        std::vector<Partition> partitions;

        for (const int size : { 2, 3, 7, 16, 64, 100, 512, 1000, 2048, 4096, 8192, 16384, 65536 })
            if (size <= maxSize)
                partitions.push_back ({ "fixed " + std::to_string (size), [size] { return size; } });

        const std::vector<int> cycle { 1, 7, 512, 4096, 333, 16384, 2 };
        partitions.push_back ({ "cycle 1,7,512,4096,333,16384,2", [cycle, maxSize, n = size_t { 0 }]() mutable
                                {
                                    return juce::jmin (maxSize, cycle[n++ % cycle.size()]);
                                } });
        partitions.push_back ({ "random sizes", [r = juce::Random (seed ^ 0x5eed), maxSize]() mutable
                                {
                                    // Log-uniform from 1 to the largest size.
                                    return juce::jlimit (1, maxSize, (int) std::exp (r.nextDouble() * std::log ((double) maxSize + 1.0)));
                                } });

        for (auto& partition : partitions)
        {
            const auto candidate = render (c.pattern, c.totalSteps, c.script, partition.next);
            size_t mostPasses = 1;
            for (const auto& block : candidate.blocks)
                mostPasses = std::max (mostPasses, asPlayed ({ block }, c.totalSteps * 0.25, c.script.sampleRate).size());
            longerThanTheLoop += mostPasses > 1 ? 1 : 0;
            twiceOverTheLoopEnd += mostPasses > 2 ? 1 : 0;
            const auto difference = compare (c, reference, candidate);
            EXPECT_EQ (difference, "") << "seed " << seed << ", " << partition.name << ", " << c.script.bpm << " bpm, "
                                       << c.script.sampleRate << " Hz, " << c.totalSteps << " steps";
            ++comparedPartitions;
        }
    }

    EXPECT_GT (comparedPartitions, (numCases + numLongBlockCases) * 8);
    // Partitions with blocks longer than the loop, and with blocks that
    // hold the loop end twice.
    EXPECT_GT (longerThanTheLoop, numLongBlockCases * 3);
    EXPECT_GT (twiceOverTheLoopEnd, numLongBlockCases);
}

// The case the block-size report measured: one short note on step 0 of a
// 16-step loop, blocks longer than a step. Every note-on is followed by its
// note-off one step later.
TEST (PlaybackBlockSizes, ShortNoteAfterTheWrapPointStopsInItsOwnBlock)
{
    struct Row { double bpm; int blockSize; };
    for (const auto row : { Row { 174.0, 512 }, Row { 174.0, 8192 }, Row { 140.0, 8192 },
                            Row { 200.0, 4096 }, Row { 174.0, 16384 } })
    {
        TransportScript script;
        script.sampleRate = 48000.0;
        script.bpm = row.bpm;
        const auto spb = 60.0 / row.bpm * script.sampleRate;
        script.lengthSamples = (juce::int64) (8 * 4.0 * spb);

        const auto played = render ({ { 69, 0, 1, 100.0f } }, 16, script, [&] { return row.blockSize; });

        int ons = 0, offs = 0;
        juce::int64 lastOn = -1;
        for (const auto& e : played.events)
        {
            if (e.isNoteOn)
            {
                ++ons;
                lastOn = e.sample;
            }
            else
            {
                ++offs;
                EXPECT_NEAR ((double) (e.sample - lastOn), 0.25 * spb, 1.0) << row.bpm << " bpm, blocks of " << row.blockSize;
            }
        }
        EXPECT_EQ (ons, 8) << row.bpm << " bpm, blocks of " << row.blockSize;
        EXPECT_EQ (offs, 8) << row.bpm << " bpm, blocks of " << row.blockSize;
    }
}
