// Reading MIDI files into a pattern: the reader and its fitting rules on small
// files made here, the refusals, the import as a processor operation, and the
// round trip through the "main midi" export.

#include "operations/MidiFileReader.h"
#include "operations/PlayedNotes.h"
#include "processor/PluginProcessor.h"
#include "support/ProcessorHarness.h"
#include "support/Seeds.h"
#include "support/SmfBuilder.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>

namespace
{
using midiImport::Problem;
using smf::Track;

// Reduces a case description to ASCII letters and digits, since a parameterised test name may hold
// only those and underscores; "type 0, division 96" becomes "type0division96".
std::string caseName (const char* what)
{
    return juce::String (what).retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")
        .toStdString();
}

// Prints each note as {pitch @start xlength vvelocity} so that a failed comparison shows the whole
// list the reader returned, in its order.
std::string describe (const std::vector<Note>& notes)
{
    std::string text;
    for (const auto& n : notes)
        text += "{" + std::to_string (n.midiNote) + " @" + std::to_string (n.startStep) + " x"
              + std::to_string (n.durationSteps) + " v" + std::to_string (n.velocity) + "} ";
    return text;
}

// Passes a built byte buffer to the in-memory overload of the reader, which the table-driven cases
// use; the file-path overload is called by the tests further down.
midiImport::ReadPattern read (const smf::Bytes& bytes)
{
    return midiImport::readPattern (bytes.data(), bytes.size());
}

// Velocity defaults to 100 because the cases that give the builder no velocity expect 100 back.
Note note (int pitch, int start, int length, float velocity = 100.0f) { return { pitch, start, length, velocity }; }

// A file with an extra chunk of an unknown kind between the header and the track.
smf::Bytes withUnknownChunkAfterHeader (smf::Bytes file)
{
    // A chunk of a kind the reader does not handle, with a five-byte body, so the reader has to
    // step over it by its length.
    const auto unknown = smf::chunk ("XFIH", { 1, 2, 3, 4, 5 });
    // Offset 14 is the end of the header chunk (four kind bytes, four length bytes, six data
    // bytes), so the unknown chunk comes before the first track chunk.
    file.insert (file.begin() + 14, unknown.begin(), unknown.end());
    return file;
}

//==============================================================================
struct ReadCase
{
    // Shown in failure output and, reduced by caseName, in the test name.
    const char* what;
    smf::Bytes file;
    // Compared with == against the reader's list, so order counts as much as content.
    std::vector<Note> expected;   // in list order
    // The totalSteps the reader should pick: the smallest multiple of 16 steps that holds the last
    // kept start, so a start on step 16 needs 32.
    int loopLength;
};

// One step is a sixteenth, a quarter of the division's ticks per quarter note: 24 ticks at
// division 96, 120 at 480, 240 at 960 and 256 at 1024.
std::vector<ReadCase> readCases()
{
    // Starts and lengths round to the nearest step, halves upward, and a length never falls below
    // one step: at division 960, 360 ticks is 1.5 steps and becomes 2, 1799 is just under 7.5 and
    // becomes 7, and 100 ticks is 0.42 of a step yet gives length 1. Pitches fold by octaves into
    // 12..84, so 127 becomes 79 and 0 becomes 12; a start rounding to step 128 or later is
    // dropped, as 127 * 24 + 13 ticks is.
    return {
        { "type 0, division 96",
          smf::file (0, 96, { Track().note (0, 24, 60, 90).note (48, 72, 64).endOfTrack() }),
          { note (60, 0, 1, 90.0f), note (64, 2, 3) }, 16 },

        { "type 1, division 480, with a tempo track, a start on step 16 makes 32 steps",
          smf::file (1, 480, { Track().tempo (0, 500000).endOfTrack(),
                               Track().note (480, 960, 67, 80).note (1920, 120, 62, 70).endOfTrack() }),
          { note (67, 4, 8, 80.0f), note (62, 16, 1, 70.0f) }, 32 },

        { "division 960, starts and lengths between steps round to the nearest",
          smf::file (0, 960, { Track().note (119, 100, 60).note (360, 360, 62).note (1799, 600, 64).endOfTrack() }),
          { note (60, 0, 1), note (62, 2, 2), note (64, 7, 3) }, 16 },

        { "division 1024, a step of 256 ticks",
          smf::file (0, 1024, { Track().note (384, 640, 65).note (1152, 100, 67).endOfTrack() }),
          { note (65, 2, 3), note (67, 5, 1) }, 16 },

        { "note-on with velocity 0 ends a note, with running status",
          smf::file (0, 96, { Track().noteOn (0, 60, 100).at (48, { 60, 0 }).at (72, { 62, 90 }).at (96, { 62, 0 }).endOfTrack() }),
          { note (60, 0, 2), note (62, 3, 1, 90.0f) }, 16 },

        { "several channels and tracks, in file order",
          smf::file (1, 96, { Track().note (0, 24, 60, 100, 1).note (48, 24, 48, 100, 10).endOfTrack(),
                              Track().note (24, 24, 72, 90, 2).endOfTrack() }),
          { note (60, 0, 1), note (48, 2, 1), note (72, 1, 1, 90.0f) }, 16 },

        { "notes from step 128 on are left out",
          smf::file (0, 96, { Track().note (127 * 24, 12, 60).note (127 * 24 + 13, 12, 62).note (200 * 24, 24, 64).endOfTrack() }),
          { note (60, 127, 1) }, 128 },

        { "pitches outside 12..84 move by octaves into it",
          smf::file (0, 96, { Track().note (0, 24, 127).note (24, 24, 85).note (48, 24, 84).note (72, 24, 12)
                                     .note (96, 24, 11).note (120, 24, 0).endOfTrack() }),
          { note (79, 0, 1), note (73, 1, 1), note (84, 2, 1), note (12, 3, 1), note (23, 4, 1), note (12, 5, 1) }, 16 },

        { "a later start of one pitch on another channel ends the earlier note",
          smf::file (1, 96, { Track().note (0, 96, 60, 100, 1).endOfTrack(),
                              Track().note (48, 96, 60, 90, 2).endOfTrack() }),
          { note (60, 0, 2), note (60, 2, 4, 90.0f) }, 16 },

        { "a key struck again on its channel ends its sounding note",
          smf::file (0, 96, { Track().noteOn (0, 60, 100).noteOn (48, 60, 80).noteOff (96, 60).noteOff (144, 60).endOfTrack() }),
          { note (60, 0, 2), note (60, 2, 2, 80.0f) }, 16 },

        { "of two notes of one pitch on one step the last in the file sounds",
          smf::file (1, 96, { Track().note (0, 48, 60, 100).endOfTrack(),
                              Track().note (0, 96, 60, 70).endOfTrack() }),
          { note (60, 0, 4, 70.0f) }, 16 },

        { "notes that round onto one step: the last sounds",
          smf::file (0, 96, { Track().note (0, 10, 60, 100).note (11, 30, 60, 50).endOfTrack() }),
          { note (60, 0, 1, 50.0f) }, 16 },

        { "pitches folded onto one row overlap and are resolved too",
          smf::file (1, 96, { Track().note (0, 96, 84).endOfTrack(), Track().note (24, 24, 96, 64).endOfTrack() }),
          { note (84, 0, 1), note (84, 1, 1, 64.0f) }, 16 },

        { "system exclusive, tempo and unknown chunks are skipped",
          withUnknownChunkAfterHeader (smf::file (0, 96, { Track().at (0, { 0xf0, 0x03, 0x7e, 0x01, 0xf7 })
                                                                  .tempo (0, 400000).at (0, { 0xb0, 7, 100 })
                                                                  .note (24, 24, 60).endOfTrack() })),
          { note (60, 1, 1) }, 16 },

        { "a note without its note-off ends with its track",
          smf::file (0, 96, { Track().noteOn (0, 60, 100).endOfTrack (96) }),
          { note (60, 0, 4) }, 16 },

        { "a track without an end-of-track event",
          smf::file (0, 96, { Track().note (0, 48, 60) }),
          { note (60, 0, 2) }, 16 },
    };
}

// Each ReadCase becomes one instance of the test below.
class ReadsNotes : public ::testing::TestWithParam<ReadCase> {};

TEST_P (ReadsNotes, IntoThePattern)
{
    const auto& c = GetParam();
    const auto result = read (c.file);

    // ASSERT so that a refused file stops the case before the note comparison; the message names
    // the problem the reader reported.
    ASSERT_TRUE (result.succeeded()) << midiImport::describe (result.problem);
    EXPECT_EQ (result.notes, c.expected) << "got " << describe (result.notes);
    EXPECT_EQ (result.totalSteps, c.loopLength);
}

// Names join the case's index and its reduced description; the index keeps them unique even if two
// descriptions reduce to the same characters.
INSTANTIATE_TEST_SUITE_P (MidiFileReader, ReadsNotes, ::testing::ValuesIn (readCases()),
                          [] (const auto& info) { return std::to_string (info.index) + "_" + caseName (info.param.what); });

//==============================================================================
struct RefusalCase
{
    const char* what;
    smf::Bytes file;
    // The one reason expected; every case here also expects an empty note list.
    Problem problem;
};

// Drops the last bytes; removing 3 from the one-note file leaves its track chunk announcing more
// bytes than remain.
smf::Bytes truncated (smf::Bytes file, size_t bytesToRemove)
{
    file.resize (file.size() - bytesToRemove);
    return file;
}

// One note per track, so that the file holds `count` notes within 128 steps.
smf::Bytes fileWithNotes (int count)
{
    // One empty Track per note; each gets exactly one note and an end-of-track.
    std::vector<Track> tracks ((size_t) count);
    // Step i % 128 at 24 ticks per step keeps every start below step 128; the pitch rises by one
    // for each 128 notes and wraps after 73 rises, so it stays within 12..84 and nothing is
    // folded.
    for (int i = 0; i < count; ++i)
        tracks[(size_t) i].note ((std::uint32_t) (i % 128) * 24, 24, 12 + (i / 128) % 73).endOfTrack();
    return smf::file (1, 96, tracks);
}

std::vector<RefusalCase> refusalCases()
{
    // The base for the header variants: one type-0 track with a single note, so any refusal comes
    // from the bytes that are changed.
    const auto oneNote = smf::file (0, 96, { Track().note (0, 24, 60).endOfTrack() });

    // Overwrites the header's three big-endian 16-bit fields in place: format at bytes 8 and 9,
    // track count at 10 and 11, division at 12 and 13. The file keeps its single track chunk, so a
    // count of 2 announces a track that is not there.
    auto withHeader = [&oneNote] (int format, int tracks, int division)
    {
        auto bytes = oneNote;
        bytes[8] = 0; bytes[9] = (std::uint8_t) format;
        bytes[10] = (std::uint8_t) (tracks >> 8); bytes[11] = (std::uint8_t) tracks;
        bytes[12] = (std::uint8_t) (division >> 8); bytes[13] = (std::uint8_t) division;
        return bytes;
    };

    // Every broken structure, including an empty file and a delta longer than four bytes, gives
    // notAMidiFile; separate reasons go to type 2, a time-code division (top bit set, high byte
    // 0xe7 read as -25 frames per second, 40 ticks per frame), a file with no sounding note, one
    // whose notes all start past step 127 and one of more than 10,000 notes.
    return {
        { "empty file", {}, Problem::notAMidiFile },
        { "not a MIDI file", { 'R', 'I', 'F', 'F', 0, 0, 0, 4, 'W', 'A', 'V', 'E' }, Problem::notAMidiFile },
        { "header cut short", truncated (oneNote, oneNote.size() - 10), Problem::notAMidiFile },
        { "track chunk longer than the file", truncated (oneNote, 3), Problem::notAMidiFile },
        { "header announces a missing second track", withHeader (1, 2, 96), Problem::notAMidiFile },
        { "type 0 with two tracks", withHeader (0, 2, 96), Problem::notAMidiFile },
        { "format 3", withHeader (3, 1, 96), Problem::notAMidiFile },
        { "division 0", withHeader (0, 1, 0), Problem::notAMidiFile },
        { "event cut off at the track end", smf::file (0, 96, { Track().at (0, { 0x90, 60 }) }), Problem::notAMidiFile },
        { "data byte without a status", smf::file (0, 96, { Track().at (0, { 60, 100 }) }), Problem::notAMidiFile },
        { "data byte with its top bit set", smf::file (0, 96, { Track().at (0, { 0x90, 0x90, 100 }) }), Problem::notAMidiFile },
        { "delta of five bytes", smf::file (0, 96, { Track { { 0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 100 } } }), Problem::notAMidiFile },
        { "system common message in a track", smf::file (0, 96, { Track().at (0, { 0xf2, 0, 0 }) }), Problem::notAMidiFile },
        { "meta event longer than its track", smf::file (0, 96, { Track().at (0, { 0xff, 0x01, 0x7f, 'a' }) }), Problem::notAMidiFile },
        { "type 2", withHeader (2, 1, 96), Problem::unsupportedType },
        { "time-code division (25 fps)", withHeader (0, 1, 0xe728), Problem::timeCodeDivision },
        { "no notes", smf::file (0, 96, { Track().tempo (0, 500000).at (10, { 0xc0, 5 }).endOfTrack() }), Problem::noNotes },
        { "only note-offs", smf::file (0, 96, { Track().noteOff (0, 60).noteOn (24, 62, 0).endOfTrack() }), Problem::noNotes },
        { "every note from step 128 on", smf::file (0, 96, { Track().note (128 * 24, 24, 60).endOfTrack() }), Problem::notesPastLoop },
        { "10,001 notes", fileWithNotes (10001), Problem::tooManyNotes },
    };
}

class RefusesFile : public ::testing::TestWithParam<RefusalCase> {};

TEST_P (RefusesFile, WithItsReason)
{
    const auto& c = GetParam();
    const auto result = read (c.file);

    EXPECT_EQ (result.problem, c.problem) << midiImport::describe (result.problem);
    // A refused file hands back no notes at all, whatever the reason.
    EXPECT_TRUE (result.notes.empty());
    // Each Problem in the table must have non-empty text from describe.
    EXPECT_FALSE (midiImport::describe (c.problem).isEmpty());
}

INSTANTIATE_TEST_SUITE_P (MidiFileReader, RefusesFile, ::testing::ValuesIn (refusalCases()),
                          [] (const auto& info) { return std::to_string (info.index) + "_" + caseName (info.param.what); });

// 10,000 notes is accepted while 10,001 is refused as tooManyNotes above; the starts reach step
// 127, so the loop is the full 128 steps.
TEST (MidiFileReader, TakesTenThousandNotes)
{
    const auto result = read (fileWithNotes (10000));
    ASSERT_TRUE (result.succeeded()) << midiImport::describe (result.problem);
    EXPECT_EQ (result.totalSteps, 128);
}

TEST (MidiFileReader, RefusesMoreThanFourMegabytesBeforeReadingThem)
{
    TemporaryFolder temp;
    // maxFileBytes is the largest size accepted: a file of exactly that size reads, one byte more
    // does not.
    const auto limit = (size_t) midiImport::maxFileBytes;

    // A one-note file padded to exactly 4 MB with a chunk that is never read.
    auto bytes = smf::file (0, 96, { Track().note (0, 24, 60).endOfTrack() });
    // A chunk puts eight bytes of kind and length before its body, so a body of limit - size - 8
    // bytes brings the file to exactly the limit.
    const auto padding = smf::chunk ("XPAD", smf::Bytes (limit - bytes.size() - 8, 0));
    bytes.insert (bytes.end(), padding.begin(), padding.end());
    ASSERT_EQ (bytes.size(), limit);

    const auto file = temp.folder.getChildFile ("big.mid");
    ASSERT_TRUE (smf::writeTo (file, bytes));
    // At the limit the file opens and its one note reads; the padding chunk is stepped over as an
    // unknown kind.
    EXPECT_TRUE (midiImport::readPattern (file).succeeded());

    // One byte past the limit both the file-path and the in-memory overload report tooLarge, not a
    // structural problem for the stray trailing byte.
    bytes.push_back (0);
    ASSERT_TRUE (smf::writeTo (file, bytes));
    EXPECT_EQ (midiImport::readPattern (file).problem, Problem::tooLarge);
    EXPECT_EQ (read (bytes).problem, Problem::tooLarge);
}

TEST (MidiFileReader, AMissingFileCannotBeOpened)
{
    TemporaryFolder temp;
    // A path that does not exist and a path naming a folder both give cannotOpen.
    EXPECT_EQ (midiImport::readPattern (temp.folder.getChildFile ("gone.mid")).problem, Problem::cannotOpen);
    EXPECT_EQ (midiImport::readPattern (temp.folder).problem, Problem::cannotOpen);
}

TEST (MidiFileReader, TakesMidiFileNamesOnly)
{
    // Matching ignores case, looks only at the last extension (as in a.b.Mid) and accepts .mid,
    // .midi and .smf.
    for (const auto* name : { "riff.mid", "RIFF.MID", "riff.midi", "riff.smf", "a.b.Mid" })
        EXPECT_TRUE (midiImport::hasMidiFileExtension (juce::File ("/tmp").getChildFile (name))) << name;

    // A .mid followed by another extension, a bare name "mid", no extension at all and .kar are
    // all refused.
    for (const auto* name : { "riff.wav", "riff.mid.txt", "mid", "riff", "riff.kar" })
        EXPECT_FALSE (midiImport::hasMidiFileExtension (juce::File ("/tmp").getChildFile (name))) << name;
}

//==============================================================================
class MidiImportOperation : public ::testing::Test
{
protected:
    // Writes the bytes into the fixture's temporary folder; a failed write is recorded, but the
    // file is still returned so the test goes on.
    juce::File writeFile (const char* name, const smf::Bytes& bytes)
    {
        const auto file = temp.folder.getChildFile (name);
        EXPECT_TRUE (smf::writeTo (file, bytes));
        return file;
    }

    TemporaryFolder temp;
};

TEST_F (MidiImportOperation, ReplacesThePatternAsOneUndoStep)
{
    VelmarinoAudioProcessor p;
    const std::vector<Note> before { note (40, 0, 2), note (20, 60, 4) };
    p.notes = before;
    p.totalSteps = 64;
    p.currentScale = 5;
    p.rootNote = 63;
    p.minMidiNote = 40;
    p.maxMidiNote = 70;
    p.setAttackTime (0.5f);
    // The history is emptied so that the size check below counts the import's entry alone.
    p.undoStack.clear();

    // At division 96 the first note is step 0, two steps long, velocity 77; the second starts at
    // 24 * 17 ticks, step 17, with pitch 90.
    const auto file = writeFile ("riff.mid", smf::file (0, 96, { Track().note (0, 48, 62, 77).note (24 * 17, 24, 90).endOfTrack() }));
    ASSERT_EQ (p.importMidiFile (file), Problem::none);

    // Pitch 90 is folded down an octave to 78, and a start on step 17 makes the loop 32 steps,
    // replacing the 64 set above.
    const std::vector<Note> imported { note (62, 0, 2, 77.0f), note (78, 17, 1) };
    EXPECT_EQ (p.notes, imported);
    EXPECT_EQ (p.totalSteps, 32);
    EXPECT_EQ (p.undoStack.size(), 1u);

    // Scale, key, pitch range and sound stay.
    EXPECT_EQ (p.currentScale, 5);
    EXPECT_EQ (p.rootNote, 63);
    EXPECT_EQ (p.minMidiNote, 40);
    EXPECT_EQ (p.maxMidiNote, 70);
    EXPECT_EQ (p.attackTime, 0.5f);

    // Undo brings back the earlier notes in their order, and redo brings back the imported ones.
    p.undo();
    EXPECT_EQ (p.notes, before);
    p.redo();
    EXPECT_EQ (p.notes, imported);
}

TEST_F (MidiImportOperation, ABadFileChangesNothing)
{
    VelmarinoAudioProcessor p;
    // The processor's defaults are the state to keep; its default loop is 32 steps, which the loop
    // below checks.
    const auto before = p.notes;

    // Failures at three stages: bytes that are not a MIDI file, a well-formed file with no notes,
    // and a path with nothing behind it.
    const std::pair<juce::File, Problem> files[] = {
        { writeFile ("text.mid", { 'h', 'e', 'l', 'l', 'o' }), Problem::notAMidiFile },
        { writeFile ("empty.mid", smf::file (0, 96, { Track().endOfTrack() })), Problem::noNotes },
        { temp.folder.getChildFile ("missing.mid"), Problem::cannotOpen },
    };

    for (const auto& [file, problem] : files)
    {
        // Each failure returns its reason while notes, loop length and history stay as they were,
        // so a refused file leaves no undo entry.
        EXPECT_EQ (p.importMidiFile (file), problem) << file.getFileName();
        EXPECT_EQ (p.notes, before);
        EXPECT_EQ (p.totalSteps, 32);
        EXPECT_TRUE (p.undoStack.empty());
    }
}

TEST_F (MidiImportOperation, SilencesTheOldPatternAndPlaysTheNewOne)
{
    ProcessorHarness h;
    // One note of 16 steps from step 0, sounding for four beats.
    h.setPattern ({ note (60, 0, 16) });

    const auto started = h.playBlock (0.0, 512);
    ASSERT_EQ (std::count_if (started.begin(), started.end(), [] (const MidiEvent& e) { return e.isNoteOn; }), 1);
    ASSERT_GT (h.activeVoiceCount(), 0);

    // A one-note riff on step 8 (beat 2).
    const auto file = writeFile ("riff.mid", smf::file (0, 480, { Track().note (960, 120, 72).endOfTrack() }));
    // Division 480 makes a step 120 ticks, so tick 960 is step 8.
    ASSERT_EQ (h.processor.importMidiFile (file), Problem::none);

    // Still inside the old long note: nothing of it sounds any more.
    const auto next = h.playBlock (0.5, 512);
    EXPECT_TRUE (std::none_of (next.begin(), next.end(), [] (const MidiEvent& e) { return e.isNoteOn; }));
    // After the import no note is active and no voice sounds, so the old note was cut off rather
    // than left to run out.
    EXPECT_TRUE (h.processor.activeNotes.empty());
    EXPECT_EQ (h.activeVoiceCount(), 0);

    const auto imported = h.playBlock (2.0, 512);
    ASSERT_FALSE (imported.empty());
    // The first event at the imported note's position is the note-on of pitch 72.
    EXPECT_EQ (imported.front(), (MidiEvent { true, 72, 0, 127 }));
}

//==============================================================================
// Any pattern of notes from pitch 30 up to the grid's top row, as it sounds,
// exported with "main midi" and imported again gives back the same notes and
// the smallest loop of 16-step bars that holds them.
TEST_F (MidiImportOperation, MainMidiExportRoundTrip)
{
    // Sorts a copy by start, pitch, length and velocity, so two lists compare equal whatever order
    // the notes were listed in.
    const auto byTimeAndPitch = [] (std::vector<Note> notes)
    {
        std::sort (notes.begin(), notes.end(), [] (const Note& a, const Note& b)
        {
            return std::tie (a.startStep, a.midiNote, a.durationSteps, a.velocity)
                 < std::tie (b.startStep, b.midiNote, b.durationSteps, b.velocity);
        });
        return notes;
    };

    // 300 trials, each seeded from its number by seedFor so that a failing trial can be repeated.
    for (int trial = 0; trial < 300; ++trial)
    {
        juce::Random random (seedFor (trial));
        VelmarinoAudioProcessor exporter;
        // A loop of 16 to 128 steps, always a whole number of 16-step bars.
        exporter.totalSteps = 16 * (1 + random.nextInt (8));

        std::vector<Note> pattern;
        // Every tenth trial writes up to 200 notes to crowd pitches and steps; the others write up
        // to 24.
        const auto count = 1 + random.nextInt (trial % 10 == 0 ? 200 : 24);
        // Pitches 30..84 are the range the main export keeps and the importer leaves unfolded;
        // lengths are mostly short but sometimes up to 40 steps, so notes may run past the loop;
        // velocities are whole numbers 1..127, so the written byte gives them back exactly.
        for (int i = 0; i < count; ++i)
            pattern.push_back (note (30 + random.nextInt (55), random.nextInt (exporter.totalSteps),
                                     1 + random.nextInt (random.nextBool() ? 4 : 40),
                                     (float) (1 + random.nextInt (127))));

        // As playback sounds it, in time order (the order the file lists it).
        exporter.notes = byTimeAndPitch (notesAsPlayed (pattern));

        const auto file = temp.folder.getChildFile ("trip" + juce::String (trial) + ".mid");
        // writeMidiFile returns the path it wrote on success and an empty string otherwise.
        ASSERT_EQ (exporter.writeMidiFile (file.getFullPathName(), MidiExportMode::mainNotes), file.getFullPathName());

        VelmarinoAudioProcessor importer;
        // A fresh processor imports, so nothing carries over from the exporter or from earlier
        // trials.
        ASSERT_EQ (importer.importMidiFile (file), Problem::none) << "trial " << trial;

        // The loop the importer should pick follows from the latest start alone: a last start of
        // 47 gives 48 steps, one of 48 gives 64.
        int lastStart = 0;
        for (const auto& n : exporter.notes)
            lastStart = std::max (lastStart, (int) n.startStep);

        // Both lists are sorted the same way, since the file lists events in time order, not in
        // pattern order.
        EXPECT_EQ (byTimeAndPitch (importer.notes), exporter.notes) << "trial " << trial;
        EXPECT_EQ (importer.totalSteps, (lastStart / 16 + 1) * 16) << "trial " << trial;
    }
}
} // namespace
