// The exported MIDI files, byte by byte, written to real files on disk.

#include "processor/PluginProcessor.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{
using Bytes = std::vector<int>;

// The header chunk: "MThd", a body length of 6, format 1, one track and a division of 0x03C0,
// which is 960 ticks per quarter note and so 240 ticks per sixteenth step.
const Bytes header { 0x4D, 0x54, 0x68, 0x64, 0, 0, 0, 6, 0, 1, 0, 1, 0x03, 0xC0 };

// A delta time as the file writes it: seven bits a byte, most significant
// first, every byte but the last with its top bit set.
Bytes variableLength (int value)
{
    // The lowest seven bits go last, and each higher group is put in front with its top bit set:
    // 720 is 5 * 128 + 80, giving 0x85 then 0x50.
    Bytes bytes { value & 0x7f };
    for (value >>= 7; value > 0; value >>= 7)
        bytes.insert (bytes.begin(), (value & 0x7f) | 0x80);
    return bytes;
}

// The whole file: header, one track holding `events`, then the end of track
// `endOfTrackDelta` ticks after the last event (at the loop's end).
Bytes midiFile (const Bytes& events, int endOfTrackDelta)
{
    // The end-of-track meta event is its delta followed by FF 2F 00.
    auto trackEnd = variableLength (endOfTrackDelta);
    for (int b : { 0xFF, 0x2F, 0x00 })
        trackEnd.push_back (b);

    auto result = header;
    // The track length counts the events and the end-of-track event but not the chunk's own
    // eight-byte header.
    const auto length = (int) (events.size() + trackEnd.size());
    // The track chunk's kind "MTrk", then that length as four big-endian bytes.
    for (int b : { 0x4D, 0x54, 0x72, 0x6B, (length >> 24) & 0xff, (length >> 16) & 0xff, (length >> 8) & 0xff, length & 0xff })
        result.push_back (b);
    result.insert (result.end(), events.begin(), events.end());
    result.insert (result.end(), trackEnd.begin(), trackEnd.end());
    return result;
}

// The default loop of 32 steps ends at tick 7680.
constexpr int loopEnd32 = 32 * 240;

class MidiFileWriter : public ::testing::Test
{
protected:
    // Every test writes into this folder, so a test without it stops at once.
    void SetUp() override { ASSERT_TRUE (folder.isDirectory()); }

    // Writes the notes in the given mode and reads the file back; writeMidiFile must return the
    // path it was given, and each byte becomes an int so the result compares directly with the
    // hand-built lists.
    Bytes exportBytes (const std::vector<Note>& notes, MidiExportMode mode, const juce::String& name = "out.mid")
    {
        processor.notes = notes;
        const auto path = folder.getChildFile (name).getFullPathName();
        EXPECT_EQ (processor.writeMidiFile (path, mode), path);

        juce::MemoryBlock data;
        EXPECT_TRUE (juce::File (path).loadFileAsData (data));
        const auto* bytes = static_cast<const juce::uint8*> (data.getData());
        return Bytes (bytes, bytes + data.getSize());
    }

    // Left at its defaults except where a test sets totalSteps; the default loop is 32 steps.
    VelmarinoAudioProcessor processor;
    TemporaryFolder temporary;
    // A reference into temporary, declared after it so that it binds to a folder already
    // constructed.
    const juce::File& folder = temporary.folder;
};
} // namespace

TEST_F (MidiFileWriter, DeltaOf720IsWrittenAs8550AndRunningStatusDropsRepeatedStatusBytes)
{
    // Note on at tick 720 and off at 1200; a second note at the same start
    // comes right after the first note-on and shares its status byte.
    const auto bytes = exportBytes ({ { 60, 3, 2, 100.0f }, { 64, 3, 1, 100.7f } }, MidiExportMode::mainNotes);

    // The first delta is 720 ticks; pitch 64 ends one step before pitch 60, so its note-off comes
    // first, and the second note-off repeats status 0x80 and drops it. The velocity 100.7 is
    // written as 100.
    EXPECT_EQ (bytes, midiFile ({ 0x85, 0x50, 0x90, 60, 100,      // tick 720: note on 60
                                  0x00, 64, 100,                  // tick 720: note on 64, running status
                                  0x81, 0x70, 0x80, 64, 0,        // tick 960: note off 64
                                  0x81, 0x70, 60, 0 },            // tick 1200: note off 60, running status
                                loopEnd32 - 1200));
}

TEST_F (MidiFileWriter, FileWithNoQualifyingNotesHoldsOnlyTheEndOfTrack)
{
    // Bass mode keeps neither 60 nor 32, main mode neither 29 nor 12, and an empty pattern gives
    // the same file: only an end-of-track 7680 ticks after tick 0, at the loop end.
    EXPECT_EQ (exportBytes ({ { 60, 0, 1, 100.0f }, { 32, 4, 2, 100.0f } }, MidiExportMode::bassUpTwoOctaves), midiFile ({}, loopEnd32));
    EXPECT_EQ (exportBytes ({ { 29, 0, 1, 100.0f }, { 12, 4, 2, 100.0f } }, MidiExportMode::mainNotes), midiFile ({}, loopEnd32));
    EXPECT_EQ (exportBytes ({}, MidiExportMode::mainNotes), midiFile ({}, loopEnd32));
}

TEST_F (MidiFileWriter, NotesAreSelectedAndKeyedPerMode)
{
    // 11 and 32 are not bass; 31 and 30 land in both files; 29 and 12 only in the bass file.
    const std::vector<Note> notes { { 31, 0, 1, 100.0f }, { 29, 1, 1, 100.0f }, { 11, 2, 1, 100.0f },
                                    { 30, 3, 1, 100.0f }, { 32, 4, 1, 100.0f }, { 12, 5, 1, 100.0f } };

    // Main mode keeps 31, 30 and 32 at their own keys, in time order; step 3 is tick 720, a delta
    // of 0x83 0x60 after the note-off at 240.
    EXPECT_EQ (exportBytes (notes, MidiExportMode::mainNotes),
               midiFile ({ 0x00, 0x90, 31, 100,   0x81, 0x70, 0x80, 31, 0,     // ticks 0 and 240
                           0x83, 0x60, 0x90, 30, 100,   0x81, 0x70, 0x80, 30, 0,   // 720 and 960
                           0x00, 0x90, 32, 100,   0x81, 0x70, 0x80, 32, 0 },       // 960 and 1200
                         loopEnd32 - 1200));

    // Bass mode keeps 31, 29, 30 and 12 and raises each by two octaves; 29 starts on step 1, the
    // tick its predecessor ends, so its delta is 0.
    EXPECT_EQ (exportBytes (notes, MidiExportMode::bassUpTwoOctaves),
               midiFile ({ 0x00, 0x90, 55, 100,   0x81, 0x70, 0x80, 55, 0,     // 31 + 24
                           0x00, 0x90, 53, 100,   0x81, 0x70, 0x80, 53, 0,     // 29 + 24
                           0x81, 0x70, 0x90, 54, 100,   0x81, 0x70, 0x80, 54, 0,
                           0x81, 0x70, 0x90, 36, 100,   0x81, 0x70, 0x80, 36, 0 },   // ends at 1440
                         loopEnd32 - 1440));
}

TEST_F (MidiFileWriter, VelocityByteIsTruncatedTakenAsAByteAndLimitedTo127)
{
    // The velocity byte comes from truncating toward zero, keeping the low eight bits and then
    // limiting to 127: 300 gives 44, 256 gives 0, and -1 gives 255 and so 127.
    const struct { float velocity; int expected; } cases[] = {
        { 100.0f, 100 }, { 100.99f, 100 }, { 0.0f, 0 }, { 0.9f, 0 }, { 1.0f, 1 }, { 127.0f, 127 }, { 127.9f, 127 },
        { 128.0f, 127 }, { 200.0f, 127 }, { 255.0f, 127 }, { 256.0f, 0 }, { 300.0f, 44 }, { -1.0f, 127 },
        { -0.5f, 0 }, { -256.0f, 0 }, { 1.0e30f, 127 }, { -1.0e30f, 0 },
        { std::numeric_limits<float>::quiet_NaN(), 0 },
    };

    for (const auto& c : cases)
    {
        // Labels a failure with the velocity tried.
        SCOPED_TRACE (c.velocity);
        EXPECT_EQ (exportBytes ({ { 60, 0, 1, c.velocity } }, MidiExportMode::mainNotes),
                   midiFile ({ 0x00, 0x90, 60, c.expected, 0x81, 0x70, 0x80, 60, 0 }, loopEnd32 - 240));
    }
}

TEST_F (MidiFileWriter, NotePastTheLoopEndKeepsItsFullLength)
{
    // A 16-step loop ends at tick 3840; the note starts on step 15 (tick 3600, bytes 0x9C 0x10)
    // and its note-off comes three steps later at 4320, past the loop end, so the end of track
    // follows it with delta 0.
    processor.totalSteps = 16;
    EXPECT_EQ (exportBytes ({ { 40, 15, 3, 100.0f } }, MidiExportMode::mainNotes),
               midiFile ({ 0x9C, 0x10, 0x90, 40, 100,   0x85, 0x50, 0x80, 40, 0 }, 0));   // deltas 3600 and 720
}

TEST_F (MidiFileWriter, ExistingFileIsReplacedByACompleteNewFile)
{
    std::vector<Note> many;
    // Fifty notes over pitches 40..59 on steps 0..49, making a file much longer than the one-note
    // file written over it next.
    for (int i = 0; i < 50; ++i)
        many.push_back ({ 40 + i % 20, i, 1, 100.0f });

    const auto longFile = exportBytes (many, MidiExportMode::mainNotes, "same.mid");
    const auto shortFile = exportBytes ({ { 60, 0, 1, 100.0f } }, MidiExportMode::mainNotes, "same.mid");
    // The shorter export leaves no tail of the longer one behind: the file holds exactly the new
    // bytes.
    EXPECT_GT (longFile.size(), shortFile.size());
    EXPECT_EQ (shortFile, midiFile ({ 0x00, 0x90, 60, 100, 0x81, 0x70, 0x80, 60, 0 }, loopEnd32 - 240));

    // A foreign file of the same name goes too.
    ASSERT_TRUE (folder.getChildFile ("other.mid").replaceWithText (juce::String::repeatedString ("x", 5000)));
    EXPECT_EQ (exportBytes ({}, MidiExportMode::mainNotes, "other.mid"), midiFile ({}, loopEnd32));
}

TEST_F (MidiFileWriter, TargetThatCannotBeOpenedGivesEmptyStringAndNoFile)
{
    const auto missingFolder = folder.getChildFile ("missing").getChildFile ("out.mid");
    // A target inside a folder that does not exist gives an empty string and creates neither the
    // folder nor the file.
    EXPECT_EQ (processor.writeMidiFile (missingFolder.getFullPathName(), MidiExportMode::mainNotes), juce::String());
    EXPECT_FALSE (missingFolder.exists());

    // A folder where the file should be.
    const auto folderInTheWay = folder.getChildFile ("taken.mid");
    ASSERT_TRUE (folderInTheWay.createDirectory());
    // A folder at the target path gives an empty string and is left as a folder.
    EXPECT_EQ (processor.writeMidiFile (folderInTheWay.getFullPathName(), MidiExportMode::mainNotes), juce::String());
    EXPECT_TRUE (folderInTheWay.isDirectory());

    // A relative path gives an empty string too.
    EXPECT_EQ (processor.writeMidiFile ("relative.mid", MidiExportMode::mainNotes), juce::String());
}

TEST_F (MidiFileWriter, NotesOfOneKeyAreWrittenAsPlaybackSoundsThem)
{
    const struct
    {
        const char* what;
        std::vector<Note> notes;
        Bytes events;
        // The tick of the last event, from which the end-of-track delta to the loop end follows.
        int lastEventTick;
    } cases[] = {
        { "pitch 50 on steps 13-15 and 14-16: the first ends where the second starts",
          { { 50, 13, 3, 100.0f }, { 50, 14, 3, 100.0f } },
          { 0x98, 0x30, 0x90, 50, 100,   0x81, 0x70, 0x80, 50, 0,     // 3120 on, 3360 off
            0x00, 0x90, 50, 100,   0x85, 0x50, 0x80, 50, 0 },         // 3360 on, 4080 off
          4080 },
        { "three notes of pitch 43 on step 0: the last listed sounds, with its length",
          { { 43, 0, 1, 100.0f }, { 43, 0, 3, 100.0f }, { 43, 0, 2, 100.0f } },
          { 0x00, 0x90, 43, 100,   0x83, 0x60, 0x80, 43, 0 }, 480 },
        { "pitch 60 on steps 4-5 and 0-3: the note-off at 960 comes before the note-on",
          { { 60, 4, 2, 100.0f }, { 60, 0, 4, 100.0f } },
          { 0x00, 0x90, 60, 100,   0x87, 0x40, 0x80, 60, 0,   0x00, 0x90, 60, 100,   0x83, 0x60, 0x80, 60, 0 }, 1440 },
        { "only the key's own note-off moves; another key's note-on of that tick keeps its place",
          { { 62, 4, 1, 100.0f }, { 60, 4, 2, 100.0f }, { 60, 0, 4, 100.0f } },
          { 0x00, 0x90, 60, 100,   0x87, 0x40, 62, 100,   0x00, 0x80, 60, 0,   0x00, 0x90, 60, 100,
            0x81, 0x70, 0x80, 62, 0,   0x81, 0x70, 60, 0 }, 1440 },
        { "a note without length sounds as nothing but still ends the note it starts in",
          { { 60, 0, 4, 100.0f }, { 60, 2, 0, 100.0f }, { 64, 1, 0, 100.0f } },
          { 0x00, 0x90, 60, 100,   0x83, 0x60, 0x80, 60, 0 }, 480 },
    };

    // Notes of one key are cut so that at most one sounds at a time: a later start ends the
    // earlier note (3360 rather than 3840), the last listed of several on one step wins, a
    // note-off on the same tick as a note-on of that key goes first (960 is 0x87 0x40), and a
    // zero-length note writes nothing yet ends a sounding note of its key at its start.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (exportBytes (c.notes, MidiExportMode::mainNotes), midiFile (c.events, loopEnd32 - c.lastEventTick));
    }
}

// The first bass note is cut at step 2, tick 480, where the second starts, and the second then
// runs one step to 720, where the loop-end delta is counted from.
TEST_F (MidiFileWriter, BassNotesOfOneKeyAreWrittenAsPlaybackSoundsThem)
{
    // 20 and 20 again two steps later, raised to key 44; the main note 44 is left out.
    EXPECT_EQ (exportBytes ({ { 20, 0, 4, 100.0f }, { 44, 0, 8, 100.0f }, { 20, 2, 1, 100.0f } },
                            MidiExportMode::bassUpTwoOctaves),
               midiFile ({ 0x00, 0x90, 44, 100,   0x83, 0x60, 0x80, 44, 0,   0x00, 0x90, 44, 100,   0x81, 0x70, 0x80, 44, 0 },
                         loopEnd32 - 720));
}

TEST_F (MidiFileWriter, TrackEndsAtTheLoopEndOrAtTheLastNoteOffReachingPastIt)
{
    const struct
    {
        const char* what;
        int totalSteps;
        std::vector<Note> notes;
        MidiExportMode mode;
        Bytes events;
        int endOfTrackDelta;
    } cases[] = {
        { "no notes, 16 steps", 16, {}, MidiExportMode::mainNotes, {}, 16 * 240 },
        { "no bass notes, 128 steps", 128, { { 60, 0, 1, 100.0f } }, MidiExportMode::bassUpTwoOctaves, {}, 128 * 240 },
        { "notes in the first bar of 48 steps", 48, { { 60, 0, 1, 100.0f } }, MidiExportMode::mainNotes,
          { 0x00, 0x90, 60, 100,   0x81, 0x70, 0x80, 60, 0 }, 48 * 240 - 240 },
        { "a note ending exactly at the loop end of 17 steps", 17, { { 60, 15, 2, 100.0f } }, MidiExportMode::mainNotes,
          { 0x9C, 0x10, 0x90, 60, 100,   0x83, 0x60, 0x80, 60, 0 }, 0 },
        { "a bass note reaching 3 steps past 128", 128, { { 20, 127, 4, 100.0f } }, MidiExportMode::bassUpTwoOctaves,
          { 0x81, 0xEE, 0x10, 0x90, 44, 100,   0x87, 0x40, 0x80, 44, 0 }, 0 },
    };

    // The track ends at the loop end or at the last note-off if that is later: 17 steps end at
    // 4080, exactly where the note on step 15 stops, and a bass note on step 127 at tick 30480
    // (0x81 0xEE 0x10) stops at 31440, past 30720.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Set before the export, because the end of track depends on it.
        processor.totalSteps = c.totalSteps;
        EXPECT_EQ (exportBytes (c.notes, c.mode), midiFile (c.events, c.endOfTrackDelta));
    }
}
