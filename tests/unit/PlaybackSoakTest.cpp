// No pattern note is left sounding, whatever the host does: random patterns,
// tempos, rates, block sizes and transport scripts (host loops, jumps, stops
// and starts, tempo changes, no tempo, restored states, slot loads and new
// patterns between blocks).
//
// The invariant: a pattern note-on is followed by a note-off of its pitch (or
// a new start of it, which the synthesiser plays on the same voice) no later
// than one block after the host's transport passes the note's end, or the
// loop end for a note that reaches it, or by a transport stop or a slot load;
// after a stop nothing sounds. Every note-on must belong to a pattern note
// starting at that position.
//
// The suite runs a few thousand scripts. For a longer soak by hand set
// VELMARINO_SOAK_SCRIPTS (and VELMARINO_SOAK_FIRST_SEED to move the range):
//   VELMARINO_SOAK_SCRIPTS=1000000 build/tests/velmarino_tests --gtest_filter='PlaybackSoak.*'
// VELMARINO_SOAK_TRACE prints every script's changes and blocks (use it with
// VELMARINO_SOAK_SCRIPTS=1 on a failing script).

#include "support/Seeds.h"
#include "support/TransportScript.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace
{
juce::int64 environmentNumber (const char* name, juce::int64 fallback)
{
    if (const auto* text = std::getenv (name))
        return juce::String (text).getLargeIntValue();
    return fallback;
}

std::vector<Note> randomPattern (juce::Random& random, int totalSteps)
{
    std::vector<Note> notes;
    const int count = 1 + random.nextInt (random.nextBool() ? 300 : 12);
    const bool fewPitches = random.nextBool();

    for (int i = 0; i < count; ++i)
    {
        const int pitch = fewPitches ? 60 + random.nextInt (3) : 24 + random.nextInt (80);
        // Now and then a note at or beyond the loop end, which never starts.
        const int start = random.nextInt (20) == 0 ? totalSteps + random.nextInt (8) : random.nextInt (totalSteps);
        const int length = random.nextInt (3) == 0 ? 1 + random.nextInt (128) : 1 + random.nextInt (6);
        notes.push_back ({ pitch, start, length, 100.0f });
    }
    return notes;
}

int randomLoopLength (juce::Random& random) { return 16 + random.nextInt (113); }

double randomTempo (juce::Random& random)
{
    // Round tempos too: with them blocks often end exactly on a step or on the loop end.
    static constexpr double round[] = { 60.0, 90.0, 120.0, 150.0, 180.0, 240.0 };
    return random.nextBool() ? round[random.nextInt (6)] : 20.0 + random.nextDouble() * 380.0;
}

// What the listener's side knows about one pitch.
struct Sounding
{
    bool sounding = false;
    double dueAt = 0.0;       // host position by which it must have stopped
    double startedAt = 0.0;   // host position of its start
    double fullLength = 0.0;  // its length without the loop-end cut
};

struct Soak
{
    explicit Soak (juce::int64 seedToUse) : seed (seedToUse), random (seedToUse) {}

    std::string run();

    juce::int64 seed;
    juce::Random random;
    std::ostringstream failure;
};

std::string Soak::run()
{
    const auto sampleRate = random.nextBool() ? std::array<double, 4> { 22050.0, 44100.0, 48000.0, 192000.0 }[(size_t) random.nextInt (4)]
                                              : 22050.0 + random.nextDouble() * (192000.0 - 22050.0);
    const int maxBlock = 16384;

    ProcessorHarness h { sampleRate, maxBlock };
    // Only one script in eight renders sound; the rest check the events alone.
    const bool audible = random.nextInt (8) == 0;
    h.processor.isMuted = ! audible;

    const int firstLength = randomLoopLength (random);
    h.setPattern (randomPattern (random, firstLength), firstLength);

    // Slots 0..2 hold other patterns for the scripted slot loads.
    std::vector<std::pair<std::vector<Note>, int>> saved;
    const auto current = std::make_pair (h.processor.notes, (int) h.processor.totalSteps);
    for (int slot = 0; slot < 3; ++slot)
    {
        const int length = randomLoopLength (random);
        h.processor.notes = randomPattern (random, length);
        h.processor.totalSteps = length;
        h.processor.storePreset (slot);
    }
    h.processor.notes = current.first;
    h.processor.totalSteps = current.second;

    // The blocks: one size, or a new size for every block.
    const bool fixed = random.nextBool();
    const auto drawSize = [this] { return juce::jlimit (1, maxBlock, (int) std::exp (random.nextDouble() * std::log (maxBlock + 1.0))); };
    const int fixedSize = random.nextInt (4) == 0 ? std::array<int, 4> { 512, 4096, 8192, 16384 }[(size_t) random.nextInt (4)] : drawSize();
    const auto meanSize = fixed ? (double) fixedSize : maxBlock / std::log (maxBlock + 1.0);

    TransportScript script;
    script.sampleRate = sampleRate;
    script.bpm = randomTempo (random);
    script.playing = random.nextInt (6) != 0;
    const auto loopBeats = firstLength * 0.25;
    const auto spb = 60.0 / script.bpm * sampleRate;
    script.startBeat = random.nextInt (4) == 0 ? -random.nextDouble() * 4.0 : random.nextDouble() * 3.0 * loopBeats;
    const auto wanted = (0.5 + random.nextDouble() * 2.5) * loopBeats * spb;
    script.lengthSamples = (juce::int64) juce::jlimit (1.0, 300.0 * meanSize, wanted);

    using Kind = TransportScript::Change::Kind;
    const int numChanges = random.nextInt (9);
    for (int i = 0; i < numChanges; ++i)
    {
        TransportScript::Change change;
        change.sample = (juce::int64) (random.nextDouble() * (double) script.lengthSamples);
        switch (random.nextInt (9))
        {
            case 0: change.kind = Kind::stop; break;
            case 1: change.kind = Kind::start; break;
            case 2:
                change.kind = Kind::jump;
                change.value = random.nextDouble() * 4.0 * loopBeats - loopBeats;
                break;
            case 3:
                // Just past a loop start, where step-0 notes are caught up.
                change.kind = Kind::jump;
                change.value = random.nextInt (4) * loopBeats + random.nextDouble() * 0.12;
                break;
            case 4:
                change.kind = Kind::tempo;
                change.value = random.nextInt (5) == 0 ? 0.0 : randomTempo (random);
                break;
            case 5:
            {
                change.kind = Kind::loopPoints;
                change.value = std::floor (random.nextDouble() * 2.0 * loopBeats * 4.0) / 4.0;
                const auto length = random.nextInt (4) == 0 ? 0.0 : 0.25 + random.nextDouble() * 2.0 * loopBeats;
                change.loopEnd = change.value + length;
                break;
            }
            default:
                change.kind = Kind::action;
                change.index = random.nextInt (3);
                break;
        }
        script.changes.push_back (change);
    }
    std::stable_sort (script.changes.begin(), script.changes.end(),
                      [] (const auto& a, const auto& b) { return a.sample < b.sample; });

    std::array<Sounding, 128> pitches {};
    std::vector<Note> pattern = h.processor.notes;
    int totalSteps = h.processor.totalSteps;

    const auto patternChanged = [&]
    {
        pattern = h.processor.notes;
        totalSteps = h.processor.totalSteps;
        // The loop length may have grown under a note that reached the old
        // loop end: it may now sound its whole length.
        for (auto& p : pitches)
            if (p.sounding)
                p.dueAt = juce::jmax (p.dueAt, p.startedAt + p.fullLength);
    };

    const auto onAction = [&] (int index)
    {
        if (index == 0)
        {
            // A saved state of another pattern, restored between blocks.
            VelmarinoAudioProcessor other;
            const int length = randomLoopLength (random);
            other.notes = randomPattern (random, length);
            other.totalSteps = length;
            juce::MemoryBlock state;
            other.getStateInformation (state);
            h.processor.setStateInformation (state.getData(), (int) state.getSize());
        }
        else if (index == 1)
        {
            h.processor.loadPreset (random.nextInt (3));
            for (auto& p : pitches)
                p.sounding = false;   // the slot load silences every voice
        }
        else
        {
            const int length = random.nextBool() ? totalSteps : randomLoopLength (random);
            h.setPattern (randomPattern (random, length), length);
        }
        patternChanged();
    };

    bool failed = false;
    int blockIndex = 0;

    const auto afterBlock = [&] (const PlayedBlock& block, const std::vector<PlacedEvent>& events)
    {
        if (failed)
            return;

        const auto fail = [&] (const std::string& what)
        {
            failed = true;
            failure << what << " (block " << blockIndex << " at sample " << block.start << ", " << block.numSamples
                    << " samples, ppq " << block.ppq << ", bpm " << block.bpm << ", " << sampleRate << " Hz, "
                    << totalSteps << " steps)";
        };

        if (std::getenv ("VELMARINO_SOAK_TRACE") != nullptr)
        {
            std::cout << "block " << blockIndex << " @" << block.start << " n " << block.numSamples << " ppq " << block.ppq << " playing " << block.playing << " loop " << block.looping << " " << block.loopStart << " steps " << totalSteps << ":";
            for (const auto& e : events)
                std::cout << " " << (e.isNoteOn ? "on" : "off") << e.note << "@" << e.sample - block.start;
            std::cout << "\n";
        }

        const auto blockSpb = block.bpm > 0.0 ? 60.0 / block.bpm * sampleRate : 0.0;
        const auto length = totalSteps * 0.25;

        for (const auto& e : events)
        {
            if (e.sample < block.start || e.sample > block.start + block.numSamples)
                return fail ("event outside its block");

            auto& p = pitches[(size_t) e.note];
            if (! e.isNoteOn)
            {
                p.sounding = false;
                continue;
            }

            if (! block.playing)
                return fail ("note-on while stopped");

            // The pattern note that starts here.
            const auto hostPosition = block.ppq + (double) (e.sample - block.start) / blockSpb;
            auto position = std::fmod (hostPosition - (block.looping ? block.loopStart : 0.0), length);
            if (position < 0.0)
                position += length;
            const auto tolerance = 2.0 / blockSpb + 1.0e-9;

            double longest = -1.0, longestFull = 0.0;
            for (const auto& note : pattern)
            {
                if (note.midiNote != e.note || note.startStep < 0 || note.startStep >= totalSteps)
                    continue;
                const auto start = note.startStep * 0.25;
                auto distance = std::abs (position - start);
                distance = juce::jmin (distance, length - distance);
                const bool caughtUp = note.startStep == 0 && position < 0.1 + tolerance;
                if (distance <= tolerance || caughtUp)
                {
                    const auto full = note.durationSteps * 0.25;
                    const auto heard = juce::jmin (full, length - start);
                    if (heard > longest)
                    {
                        longest = heard;
                        longestFull = full;
                    }
                }
            }
            if (longest < 0.0)
                return fail ("note-on of pitch " + std::to_string (e.note) + " where no pattern note of it starts");

            p = { true, hostPosition + longest + tolerance, hostPosition, longestFull };
        }

        if (! block.playing)
        {
            for (int note = 0; note < 128; ++note)
                if (pitches[(size_t) note].sounding)
                    return fail ("pitch " + std::to_string (note) + " still sounds while stopped");
            if (! h.processor.activeNotes.empty())
                return fail ("sounding notes remembered while stopped");
            if (audible && h.activeVoiceCount() != 0)
                return fail ("a voice sounds while stopped");
        }
        else
        {
            for (int note = 0; note < 128; ++note)
            {
                const auto& p = pitches[(size_t) note];
                if (p.sounding && block.ppq >= p.dueAt)
                {
                    std::ostringstream what;
                    what << "pitch " << note << " started at ppq " << p.startedAt << " still sounds, due by ppq " << p.dueAt;
                    return fail (what.str());
                }
            }
        }
        ++blockIndex;
    };

    if (std::getenv ("VELMARINO_SOAK_TRACE") != nullptr)
        for (const auto& c : script.changes)
            std::cout << "change @" << c.sample << " kind " << (int) c.kind << " value " << c.value << " end " << c.loopEnd << " index " << c.index << "\n";

    auto sizeOfNextBlock = [&] { return fixed ? fixedSize : drawSize(); };
    playScript (script, h.playHead, h.processor, sizeOfNextBlock, onAction, afterBlock);

    // The host stops at the end.
    if (! failed)
    {
        h.playHead.setStopped (0.0);
        for (const auto& e : h.runBlock (64))
            if (! e.isNoteOn)
                pitches[(size_t) e.note].sounding = false;
        for (int note = 0; note < 128; ++note)
            if (pitches[(size_t) note].sounding)
            {
                failure << "pitch " << note << " not stopped by the final transport stop";
                failed = true;
                break;
            }
    }

    return failed ? failure.str() : std::string();
}
} // namespace

TEST (PlaybackSoak, NoPatternNoteOutlivesItsEndUnderRandomHostScripts)
{
    const auto numScripts = environmentNumber ("VELMARINO_SOAK_SCRIPTS", 2000);
    const auto firstSeed = environmentNumber ("VELMARINO_SOAK_FIRST_SEED", 0);
    int failures = 0;

    for (juce::int64 index = firstSeed; index < firstSeed + numScripts; ++index)
    {
        const auto seed = seedFor (index);
        Soak soak (seed);
        const auto problem = soak.run();
        if (! problem.empty())
        {
            ADD_FAILURE() << "script " << index << " (seed " << seed << "): " << problem;
            if (++failures >= 10)
                break;
        }
    }

    std::cout << "soak: " << numScripts << " scripts from " << firstSeed << ", " << failures << " failing" << std::endl;
}
