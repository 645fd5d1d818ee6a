// The exported MIDI file holds what playback sounds: for random patterns at
// every loop length, the file's notes (read in the file's own event order)
// equal the notes the playback engine sounds over one loop of the pattern.

#include "operations/SeededOperations.h"
#include "support/ProcessorHarness.h"
#include "support/Seeds.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace
{
constexpr int ticksPerStep = 240;
// 120 bpm at 48 kHz: a step is 6000 samples. One block per step keeps every
// event of the loop on an exact step.
constexpr double sampleRate = 48000.0;
constexpr int samplesPerStep = 6000;

// A sounding note, in steps.
struct Sounded
{
    int key, start, end;

    auto tied() const { return std::tie (key, start, end); }
    bool operator== (const Sounded& o) const { return tied() == o.tied(); }
    bool operator< (const Sounded& o) const { return tied() < o.tied(); }
};

std::ostream& operator<< (std::ostream& os, const Sounded& n)
{
    return os << n.key << "@" << n.start << "-" << n.end;
}

std::string describe (const std::vector<Note>& notes, int totalSteps)
{
    std::ostringstream text;
    text << totalSteps << " steps:";
    for (const auto& n : notes)
        text << " " << n.midiNote << "@" << n.startStep << "+" << n.durationSteps;
    return text.str();
}

//==============================================================================
// Reads a whole file and decodes its one track event by event, in the file's
// own order (the framework's reader would reorder events of one tick), and
// pairs each key's note-ons with its note-offs as a reader taking the events
// in that order does. Everything that does not pair cleanly is a problem.
struct FileReadBack
{
    std::vector<Sounded> notes;
    std::vector<std::string> problems;
};

FileReadBack readBack (const juce::File& file)
{
    FileReadBack result;
    const auto problem = [&] (const std::string& text) { result.problems.push_back (text); };

    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
    {
        problem ("file cannot be read");
        return result;
    }

    const auto* bytes = static_cast<const juce::uint8*> (data.getData());
    const auto size = data.getSize();
    const juce::uint8 expectedStart[] { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 0x03, 0xC0, 'M', 'T', 'r', 'k' };

    if (size < 22 || ! std::equal (std::begin (expectedStart), std::end (expectedStart), bytes))
    {
        problem ("header is not that of a type 1 file with one track at 960 ticks");
        return result;
    }

    const size_t trackEnd = 22 + (((size_t) bytes[18] << 24) | ((size_t) bytes[19] << 16) | ((size_t) bytes[20] << 8) | bytes[21]);
    if (trackEnd != size)
        problem ("track length does not match the file");

    size_t pos = 22;
    const auto next = [&]() -> int { return pos < juce::jmin (size, trackEnd) ? bytes[pos++] : -1; };
    const auto readQuantity = [&]
    {
        juce::int64 value = 0;
        for (int i = 0; i < 4; ++i)
        {
            const auto b = next();
            if (b < 0)
                return (juce::int64) -1;
            value = (value << 7) | (b & 0x7f);
            if ((b & 0x80) == 0)
                return value;
        }
        return (juce::int64) -1;
    };

    std::map<int, juce::int64> soundingSince;   // key -> tick of its note-on
    juce::int64 tick = 0;
    int runningStatus = -1;
    bool ended = false;

    while (! ended)
    {
        const auto delta = readQuantity();
        auto status = next();
        if (delta < 0 || status < 0)
        {
            problem ("track ends without an end-of-track event");
            break;
        }
        tick += delta;

        if (status == 0xFF)
        {
            const auto type = next();
            const auto length = readQuantity();
            if (type != 0x2F || length != 0)
                problem ("unexpected meta event");
            pos += (size_t) juce::jmax ((juce::int64) 0, length);
            ended = type == 0x2F;
            continue;
        }

        int key;
        if (status < 0x80)
        {
            if (runningStatus < 0)
            {
                problem ("data byte without a status");
                break;
            }
            key = status;
            status = runningStatus;
        }
        else
        {
            key = next();
        }
        runningStatus = status;
        const auto velocity = next();

        if ((status & 0xF0) != 0x80 && (status & 0xF0) != 0x90)
        {
            problem ("unexpected status " + std::to_string (status));
            break;
        }
        if ((status & 0x0F) != 0)
            problem ("event not on channel 1");
        if (tick % ticksPerStep != 0)
            problem ("event at tick " + std::to_string (tick) + ", off the step grid");

        const auto at = " (key " + std::to_string (key) + ", tick " + std::to_string (tick) + ")";
        const auto sounding = soundingSince.find (key);

        if ((status & 0xF0) == 0x90 && velocity > 0)
        {
            if (sounding != soundingSince.end())
            {
                // Also where a note-off of the same tick follows: it belongs first.
                problem ("note-on while the key still sounds" + at);
                continue;
            }
            soundingSince[key] = tick;
        }
        else if (sounding == soundingSince.end())
        {
            problem ("note-off with no note sounding" + at);
        }
        else
        {
            if (tick == sounding->second)
                problem ("note of no length" + at);
            result.notes.push_back ({ key, (int) (sounding->second / ticksPerStep), (int) (tick / ticksPerStep) });
            soundingSince.erase (sounding);
        }
    }

    for (const auto& [key, since] : soundingSince)
        problem ("key " + std::to_string (key) + " never ends");
    if (pos != trackEnd)
        problem ("bytes after the end of track");

    std::sort (result.notes.begin(), result.notes.end());
    return result;
}

// The notes playback sounds over the first loop: one block per step, events
// paired per pitch as the synthesiser plays them (a note-on of a sounding pitch
// ends the note before it).
std::vector<Sounded> notesPlayedOverOneLoop (ProcessorHarness& h)
{
    std::vector<Sounded> played;
    std::map<int, int> soundingSince;   // pitch -> sample of its note-on
    const auto stepOf = [] (int sample)
    {
        EXPECT_EQ (sample % samplesPerStep, 0) << "playback event off the step grid";
        return sample / samplesPerStep;
    };

    for (int step = 0; step < h.processor.totalSteps; ++step)
    {
        for (const auto& event : h.playBlock (step * 0.25, samplesPerStep))
        {
            const auto sample = step * samplesPerStep + event.sample;
            const auto sounding = soundingSince.find (event.note);

            if (sounding != soundingSince.end())
            {
                // A note replaced on the sample it started sounds as nothing.
                if (sample > sounding->second)
                    played.push_back ({ event.note, stepOf (sounding->second), stepOf (sample) });
                soundingSince.erase (sounding);
            }

            if (event.isNoteOn)
                soundingSince[event.note] = sample;
        }
    }

    EXPECT_TRUE (soundingSince.empty()) << "every note stops by the loop end";
    return played;
}

// What the file of `mode` should hold, given what playback sounds.
std::vector<Sounded> expectedInFile (const std::vector<Sounded>& played, MidiExportMode mode)
{
    std::vector<Sounded> expected;
    for (auto note : played)
    {
        if (mode == MidiExportMode::mainNotes && isMainExportPitch (note.key))
            expected.push_back (note);
        else if (mode == MidiExportMode::bassUpTwoOctaves && isBassPitch (note.key))
            expected.push_back ({ note.key + 24, note.start, note.end });
    }
    std::sort (expected.begin(), expected.end());
    return expected;
}

// The file's notes within the loop: the file holds every note of the pattern
// at its full length, while one loop of playback ends at the loop end.
std::vector<Sounded> withinTheLoop (const std::vector<Sounded>& notes, int totalSteps)
{
    std::vector<Sounded> result;
    for (auto note : notes)
        if (note.start < totalSteps)
            result.push_back ({ note.key, note.start, juce::jmin (note.end, totalSteps) });
    std::sort (result.begin(), result.end());
    return result;
}

// Notes of a few pitches (main, bass and the two in both files) on the first
// steps, so that they stack, touch and overlap, in random list order; a few
// start near or past the loop end.
std::vector<Note> crowdedPattern (juce::Random& random, int totalSteps)
{
    const int pitches[] { 30, 31, 43, 50, 20, 12 };
    const auto span = juce::jmin (totalSteps + 3, 6 + random.nextInt (totalSteps));
    std::vector<Note> notes;

    for (int i = 4 + random.nextInt (24); --i >= 0;)
    {
        const auto start = random.nextInt (10) == 0 ? totalSteps - 3 + random.nextInt (6) : random.nextInt (span);
        notes.push_back ({ pitches[random.nextInt (juce::numElementsInArray (pitches))], start,
                           1 + random.nextInt (8), 100.0f });
    }
    return notes;
}

// A pattern as the user makes it: "New" over the loop or a part of it, at times
// more notes added on top, and a bass line.
std::vector<Note> generatedPattern (VelmarinoAudioProcessor& processor, juce::Random& random)
{
    namespace seeded = velmarino::seeded;
    using BassTemplate = VelmarinoAudioProcessor::BassTemplate;

    processor.notes.clear();
    const auto steps = processor.totalSteps;
    const auto a = random.nextBool() ? -1 : random.nextInt (steps);
    const auto b = random.nextInt (steps);
    const auto length = random.nextInt (5) - 1;   // -1: random lengths

    seeded::generateRandomNotes (processor, random, a, b, 4 + random.nextInt (40), length, random.nextInt (4) == 0);
    if (random.nextBool())
        seeded::addRandomNotes (processor, random, -1, -1, 1 + random.nextInt (20), -1, false);
    if (random.nextBool())
        seeded::generateBassLine (processor, random, (BassTemplate) random.nextInt (5), -1, -1);

    return processor.notes;
}

class MidiExportPlayback : public ::testing::Test
{
protected:
    // Writes both files of the pattern and compares each with one loop of playback.
    void check (const std::vector<Note>& pattern, int totalSteps)
    {
        SCOPED_TRACE (describe (pattern, totalSteps));

        ProcessorHarness h (sampleRate, samplesPerStep);
        h.processor.isMuted = true;   // the events are all that counts
        h.setPattern (pattern, totalSteps);
        const auto played = notesPlayedOverOneLoop (h);

        for (const auto mode : { MidiExportMode::mainNotes, MidiExportMode::bassUpTwoOctaves })
        {
            SCOPED_TRACE (mode == MidiExportMode::mainNotes ? "main notes" : "bass notes");
            const auto file = temporary.folder.getChildFile ("export.mid");
            ASSERT_EQ (h.processor.writeMidiFile (file.getFullPathName(), mode), file.getFullPathName());

            const auto read = readBack (file);
            EXPECT_EQ (read.problems, std::vector<std::string>());
            EXPECT_EQ (withinTheLoop (read.notes, totalSteps), expectedInFile (played, mode));
            ++filesChecked;
        }
    }

    TemporaryFolder temporary;
    int filesChecked = 0;
};
} // namespace

TEST_F (MidiExportPlayback, FilesOfRandomPatternsHoldWhatPlaybackSoundsAtEveryLoopLength)
{
    for (int totalSteps = 16; totalSteps <= 128 && ! HasFailure(); ++totalSteps)
    {
        juce::Random random (seedFor (totalSteps));
        VelmarinoAudioProcessor generator;
        generator.totalSteps = totalSteps;

        check (generatedPattern (generator, random), totalSteps);
        check (crowdedPattern (random, totalSteps), totalSteps);
    }
    EXPECT_EQ (filesChecked, 113 * 2 * 2);
}

TEST_F (MidiExportPlayback, ReportedOverlapCasesHoldWhatPlaybackSounds)
{
    const std::vector<std::vector<Note>> cases {
        { { 50, 13, 3, 100.0f }, { 50, 14, 3, 100.0f } },                        // overlapping
        { { 43, 0, 1, 100.0f }, { 43, 0, 3, 100.0f }, { 43, 0, 2, 100.0f } },    // stacked on one step
        { { 60, 4, 2, 100.0f }, { 60, 0, 4, 100.0f } },                          // touching, later one first
        { { 30, 14, 4, 100.0f }, { 30, 15, 6, 100.0f }, { 30, 0, 1, 100.0f } },  // both files, past the loop end
    };

    for (const auto& pattern : cases)
        check (pattern, 16);
}
