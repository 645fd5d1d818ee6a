// The saved state: its byte layout, a round trip between two instances, and
// how reading treats missing, malformed, out-of-range and hostile data.

#include "processor/PluginProcessor.h"
#include "support/StateBlocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <regex>
#include <string>

namespace
{
void loadState (VelmarinoAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

bool sameBits (float a, float b)
{
    // Compares bit patterns, so -0 differs from 0 and a NaN equals the same NaN, which EXPECT_EQ
    // on floats would not allow; a round trip must keep every bit.
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

// Everything a restore may change, to compare two instances or one instance
// before and after a load.
struct Snapshot
{
    // Copies of the processor's fields; presets holds all eight slots.
    std::vector<Note> notes;
    int totalSteps, currentScale, rootNote, minMidiNote, maxMidiNote, waveformType, pitchShiftSemitones;
    float attackTime, decayTime, sustainLevel, releaseTime, volumeLevel;
    bool isMuted;
    std::array<Preset, 8> presets;

    explicit Snapshot (const VelmarinoAudioProcessor& p)
        : notes (p.notes), totalSteps (p.totalSteps), currentScale (p.currentScale), rootNote (p.rootNote),
          minMidiNote (p.minMidiNote), maxMidiNote (p.maxMidiNote), waveformType (p.waveformType),
          pitchShiftSemitones (p.pitchShiftSemitones), attackTime (p.attackTime), decayTime (p.decayTime),
          sustainLevel (p.sustainLevel), releaseTime (p.releaseTime), volumeLevel (p.volumeLevel),
          isMuted (p.isMuted), presets (p.presets)
    {
    }
};

void expectSamePreset (const Preset& a, const Preset& b, int slot)
{
    // The slot number appears in any failure message.
    SCOPED_TRACE ("slot " + std::to_string (slot));
    EXPECT_EQ (a.hasData, b.hasData);
    EXPECT_EQ (a.notes, b.notes);
    EXPECT_EQ (a.currentScale, b.currentScale);
    EXPECT_EQ (a.rootNote, b.rootNote);
    EXPECT_EQ (a.totalSteps, b.totalSteps);
    EXPECT_EQ (a.waveformType, b.waveformType);
    EXPECT_TRUE (sameBits (a.attackTime, b.attackTime));
    EXPECT_TRUE (sameBits (a.decayTime, b.decayTime));
    EXPECT_TRUE (sameBits (a.sustainLevel, b.sustainLevel));
    EXPECT_TRUE (sameBits (a.releaseTime, b.releaseTime));
    EXPECT_EQ (a.pitchShiftSemitones, b.pitchShiftSemitones);
    EXPECT_TRUE (sameBits (a.volumeLevel, b.volumeLevel));
    EXPECT_EQ (a.isMuted, b.isMuted);
    EXPECT_EQ (a.minMidiNote, b.minMidiNote);
    EXPECT_EQ (a.maxMidiNote, b.maxMidiNote);
}

void expectSame (const Snapshot& a, const Snapshot& b)
{
    EXPECT_EQ (a.notes, b.notes);
    EXPECT_EQ (a.totalSteps, b.totalSteps);
    EXPECT_EQ (a.currentScale, b.currentScale);
    EXPECT_EQ (a.rootNote, b.rootNote);
    EXPECT_EQ (a.minMidiNote, b.minMidiNote);
    EXPECT_EQ (a.maxMidiNote, b.maxMidiNote);
    EXPECT_EQ (a.waveformType, b.waveformType);
    EXPECT_EQ (a.pitchShiftSemitones, b.pitchShiftSemitones);
    EXPECT_TRUE (sameBits (a.attackTime, b.attackTime)) << a.attackTime << " vs " << b.attackTime;
    EXPECT_TRUE (sameBits (a.decayTime, b.decayTime)) << a.decayTime << " vs " << b.decayTime;
    EXPECT_TRUE (sameBits (a.sustainLevel, b.sustainLevel)) << a.sustainLevel << " vs " << b.sustainLevel;
    EXPECT_TRUE (sameBits (a.releaseTime, b.releaseTime)) << a.releaseTime << " vs " << b.releaseTime;
    EXPECT_TRUE (sameBits (a.volumeLevel, b.volumeLevel)) << a.volumeLevel << " vs " << b.volumeLevel;
    EXPECT_EQ (a.isMuted, b.isMuted);
    // All eight slots are compared.
    for (int slot = 0; slot < 8; ++slot)
        expectSamePreset (a.presets[(size_t) slot], b.presets[(size_t) slot], slot);
}

// A processor whose every setting differs from the defaults and from what the
// small documents below write, so that "unchanged" can be told apart.
void setDistinctSettings (VelmarinoAudioProcessor& p)
{
    // Each value differs from the defaults and from the small documents below, which use values
    // such as totalSteps 20 and rootNote 61 or 62.
    p.totalSteps = 48;
    p.currentScale = 5;
    p.rootNote = 65;
    p.minMidiNote = 40;
    p.maxMidiNote = 70;
    p.waveformType = 2;
    p.attackTime = 0.123f;
    p.decayTime = 0.456f;
    p.sustainLevel = 0.333f;
    p.releaseTime = 1.25f;
    p.pitchShiftSemitones = -7;
    p.volumeLevel = 1.5f;
    p.isMuted = true;
    // Two notes, one below pitch 32 and one with velocity 90, so both kinds of note are in the
    // snapshot.
    p.notes = { { 50, 1, 2, 100.0f }, { 20, 4, 1, 90.0f } };
    // Notes changed directly are published, as after every such change in these tests.
    p.publishPattern();
}

// A host transport for driving processBlock.
struct PlayingHead : juce::AudioPlayHead
{
    // Quarter-note position of the next block; a test advances it by hand.
    double ppq = 0.0;
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        // Always playing at 120 bpm, so one quarter note lasts 0.5 s, which is 24,000 samples at
        // 48 kHz.
        info.setIsPlaying (true);
        info.setBpm (120.0);
        info.setPpqPosition (ppq);
        return info;
    }
};
} // namespace

//==============================================================================
TEST (SavedStateLayout, FreshInstanceIsWrappedSingleLineXmlWithRootAttributesInOrder)
{
    VelmarinoAudioProcessor processor;
    const auto block = savedState (processor);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());

    // More than the 8-byte header plus the closing zero byte.
    ASSERT_GT (block.getSize(), 9u);
    // The first four bytes are the magic number.
    EXPECT_EQ (0, std::memcmp (bytes, "VC2!", 4));   // 0x21324356 little-endian

    // The stored length is assembled byte by byte as little-endian, so the check holds whatever
    // the host's byte order.
    const auto storedLength = (juce::uint32) bytes[4] | (juce::uint32) bytes[5] << 8
                            | (juce::uint32) bytes[6] << 16 | (juce::uint32) bytes[7] << 24;
    // It counts the text only: the block is 4 bytes of magic, 4 of length, the text and one zero
    // byte, so a 509-byte block stores 500.
    EXPECT_EQ (storedLength, block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = documentTextOf (block);
    // The text part must hold no zero byte and no line break, so the document is written on one
    // line.
    EXPECT_EQ (text.find ('\0'), std::string::npos);
    EXPECT_EQ (text.find ('\n'), std::string::npos);
    // rfind from position 0 tests that the text starts with the declaration.
    EXPECT_EQ (text.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << text;

    // Root start tag and its attribute names, in order.
    const std::regex rootTag ("<SineSynthState ([^>]*)>");
    std::smatch match;
    // [^>]* ends the match at the first '>', so only the root start tag is taken.
    ASSERT_TRUE (std::regex_search (text, match, rootTag)) << text;
    const std::string attributes = match[1];
    std::vector<std::string> names;
    // Names are letters only, so the captures are exactly the attribute names.
    const std::regex attribute ("([A-Za-z]+)=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator (attributes.begin(), attributes.end(), attribute); it != std::sregex_iterator(); ++it)
        names.push_back ((*it)[1]);

    const std::vector<std::string> expected { "totalSteps", "currentScale", "rootNote", "minMidiNote", "maxMidiNote",
                                              "waveformType", "attackTime", "decayTime", "sustainLevel", "releaseTime",
                                              "pitchShiftSemitones", "volumeLevel", "isMuted" };
    EXPECT_EQ (names, expected);
    // A fresh instance saves a 32-step loop and isMuted as 0.
    EXPECT_NE (attributes.find ("totalSteps=\"32\""), std::string::npos);
    EXPECT_NE (attributes.find ("isMuted=\"0\""), std::string::npos);

    // Notes come first, each with its attributes in order; the empty slots leave Presets empty.
    const auto notesAt = text.find ("<Notes>");
    // With no filled slot, the Presets element is empty.
    const auto presetsAt = text.find ("<Presets/>");
    ASSERT_NE (notesAt, std::string::npos);
    ASSERT_NE (presetsAt, std::string::npos);
    EXPECT_LT (notesAt, presetsAt);

    // Velocity must be written as 100.0; a note written any other way would be left out of the
    // count below and fail it.
    const std::regex noteTag ("<Note midiNote=\"(\\d+)\" startStep=\"(\\d+)\" durationSteps=\"(\\d+)\" velocity=\"100\\.0\"/>");
    size_t count = 0;
    for (auto it = std::sregex_iterator (text.begin(), text.end(), noteTag); it != std::sregex_iterator(); ++it, ++count)
    {
        // at() throws if there are more Note tags than notes.
        const auto& note = processor.notes.at (count);
        EXPECT_EQ (std::stoi ((*it)[1]), note.midiNote);
        EXPECT_EQ (std::stoi ((*it)[2]), note.startStep);
        EXPECT_EQ (std::stoi ((*it)[3]), note.durationSteps);
    }
    EXPECT_EQ (count, processor.notes.size());
}

TEST (SavedStateLayout, SavingReplacesTheBlocksOldContents)
{
    VelmarinoAudioProcessor processor;
    // A block already holding 100,000 zero bytes: the save must replace them, so its size equals
    // that of a save into an empty block.
    juce::MemoryBlock block (100000, true);
    processor.getStateInformation (block);
    EXPECT_EQ (block.getSize(), savedState (processor).getSize());
}

TEST (SavedStateLayout, FilledSlotsAreWrittenInSlotOrderWithTheirOwnAttributeOrder)
{
    VelmarinoAudioProcessor processor;
    // Slots are filled out of order, 6 before 1, to show that they are written by slot number.
    processor.presets[6].hasData = true;
    processor.presets[1].hasData = true;
    processor.presets[1].notes = { { 33, 2, 3, 100.0f } };

    const auto text = documentTextOf (savedState (processor));
    const std::regex presetTag ("<Preset ([^>]*)>");
    std::vector<std::string> tags;
    for (auto it = std::sregex_iterator (text.begin(), text.end(), presetTag); it != std::sregex_iterator(); ++it)
        tags.push_back ((*it)[1]);
    // Exactly the two filled slots are written; empty ones are left out.
    ASSERT_EQ (tags.size(), 2u) << text;

    std::vector<std::string> names;
    const std::regex attribute ("([A-Za-z]+)=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator (tags[0].begin(), tags[0].end(), attribute); it != std::sregex_iterator(); ++it)
        names.push_back ((*it)[1]);
    const std::vector<std::string> expected { "index", "currentScale", "rootNote", "totalSteps", "waveformType", "attackTime",
                                              "decayTime", "sustainLevel", "releaseTime", "pitchShiftSemitones", "volumeLevel",
                                              "isMuted", "minMidiNote", "maxMidiNote" };
    EXPECT_EQ (names, expected);
    // index comes first in each Preset tag.
    EXPECT_EQ (tags[0].rfind ("index=\"1\"", 0), 0u);
    EXPECT_EQ (tags[1].rfind ("index=\"6\"", 0), 0u);

    // Slot 1's tag ends with its default pitch range 36..54 and is followed by its one note.
    EXPECT_NE (text.find ("isMuted=\"0\" minMidiNote=\"36\" maxMidiNote=\"54\"><Notes><Note midiNote=\"33\" startStep=\"2\" "
                          "durationSteps=\"3\" velocity=\"100.0\"/></Notes></Preset>"), std::string::npos) << text;
    // Slot 6 has no notes, so its pattern is an empty Notes element, and it is the last element
    // before the root closes.
    EXPECT_NE (text.find ("<Notes/></Preset></Presets></SineSynthState>"), std::string::npos) << text;
}

//==============================================================================
TEST (SavedStateRoundTrip, SecondInstanceGetsEverySettingNotesAndSlotsBack)
{
    VelmarinoAudioProcessor source;
    setDistinctSettings (source);
    source.attackTime = 0.1f + 1.0e-8f;        // floats whose decimal forms are long
    source.volumeLevel = 1.0f / 3.0f;
    // Extreme pitches and starts, a 200-step note, and velocities with long decimal forms.
    source.notes = { { 0, 0, 1, 100.0f }, { 127, 127, 9, 0.1f }, { 31, 3, 2, 64.5f }, { 60, 40, 200, 1.0f / 7.0f } };

    auto& slot2 = source.presets[2];
    // Reset to a default Preset before every field is set by hand.
    slot2 = Preset {};
    slot2.notes = { { 45, 5, 4, 100.0f } };
    slot2.currentScale = 17;
    slot2.rootNote = 71;
    slot2.totalSteps = 128;
    slot2.waveformType = 3;
    slot2.attackTime = 4.99f;
    slot2.decayTime = 0.0f;
    slot2.sustainLevel = 1.0f;
    slot2.releaseTime = 0.007f;
    slot2.pitchShiftSemitones = 48;
    slot2.volumeLevel = 2.0f;
    slot2.isMuted = true;
    slot2.minMidiNote = 20;       // reachable through setMaxMidiNote, kept as it is
    slot2.maxMidiNote = 127;
    slot2.hasData = true;

    source.presets[7].hasData = true;   // a filled slot with an empty pattern

    VelmarinoAudioProcessor target;
    // pushUndo gives the target one history entry before the load.
    target.pushUndo();
    loadState (target, savedState (source));

    // Every setting, note and slot must come back bit for bit.
    expectSame (Snapshot (source), Snapshot (target));
    EXPECT_EQ (target.undoStack.size(), 1u);   // the history is left alone
}

TEST (SavedStateRoundTrip, FreshInstanceRoundTripsExactly)
{
    VelmarinoAudioProcessor source, target;
    loadState (target, savedState (source));
    expectSame (Snapshot (source), Snapshot (target));
    // The two saves must also be identical byte for byte.
    EXPECT_EQ (savedState (source), savedState (target));
}

TEST (SavedStateRoundTrip, RestoredSettingsReachTheVoicesAndThePatternReachesPlayback)
{
    VelmarinoAudioProcessor source;
    source.notes = { { 72, 0, 4, 100.0f } };
    source.volumeLevel = 0.0f;     // silent voice: nothing may be heard

    VelmarinoAudioProcessor target;
    // The target's published pattern is emptied first, so a note played can only come from the
    // load.
    target.notes.clear();
    target.publishPattern();
    loadState (target, savedState (source));

    PlayingHead head;
    // A playing transport at quarter 0, with 48 kHz and 256-sample blocks, so the note at step 0
    // begins in this first block.
    target.setPlayHead (&head);
    target.setRateAndBufferSizeDetails (48000.0, 256);
    target.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    target.processBlock (buffer, midi);

    bool startedRestoredNote = false;
    for (const auto metadata : midi)
        startedRestoredNote |= metadata.getMessage().isNoteOn() && metadata.getMessage().getNoteNumber() == 72;
    EXPECT_TRUE (startedRestoredNote);
    EXPECT_TRUE (target.activeNotes.contains (72));
    // The restored volume of 0 must reach the voices: the block stays silent although a note is
    // on.
    EXPECT_EQ (buffer.getMagnitude (0, 256), 0.0f);
}

TEST (SavedStateRoundTrip, RestoreLeavesTheSoundingPatternNotesAlone)
{
    VelmarinoAudioProcessor processor;
    // An 8-step note at step 0 is published, and a first block must start it.
    processor.notes = { { 72, 0, 8, 100.0f } };
    processor.publishPattern();

    PlayingHead head;
    processor.setPlayHead (&head);
    processor.setRateAndBufferSizeDetails (48000.0, 256);
    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    ASSERT_TRUE (processor.activeNotes.contains (72));

    VelmarinoAudioProcessor other;
    other.notes = { { 40, 10, 1, 100.0f } };
    // Loading another pattern must not end the note that is already sounding.
    loadState (processor, savedState (other));
    EXPECT_TRUE (processor.activeNotes.contains (72));

    // The next block neither silences nor forgets the note (no silence request).
    head.ppq = 256.0 / 24000.0;
    midi.clear();
    processor.processBlock (buffer, midi);
    EXPECT_TRUE (processor.activeNotes.contains (72));
    // The held note still produces sound.
    EXPECT_GT (buffer.getMagnitude (0, 256), 0.0f);
}

//==============================================================================
// Reading small documents. Each case loads one document into a processor with
// distinct settings and a filled slot 3, then checks the result.
namespace
{
struct ReadCase
{
    const char* name;
    std::string document;
    // Receives the processor after the load and the snapshot taken before it.
    std::function<void (const VelmarinoAudioProcessor& after, const Snapshot& before)> check;
};

// A slot unlike a default one (a note, scale 9, 64 steps), so an unchanged slot 3 can be told from
// a reset one.
Preset distinctSlot()
{
    Preset preset;
    preset.notes = { { 70, 2, 2, 100.0f } };
    preset.currentScale = 9;
    preset.totalSteps = 64;
    preset.hasData = true;
    return preset;
}

std::string doc (const std::string& body)
{
    // Prepends the declaration with no space after it.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + body;
}

void expectUnchanged (const VelmarinoAudioProcessor& after, const Snapshot& before)
{
    expectSame (before, Snapshot (after));
}

void expectSettingsUnchanged (const VelmarinoAudioProcessor& after, const Snapshot& before)
{
    // Copies the loaded notes and slots into the snapshot, so only the other settings are compared
    // with their values before the load.
    auto copy = before;
    copy.notes = after.notes;
    copy.presets = after.presets;
    expectSame (copy, Snapshot (after));
}
} // namespace

class SavedStateReading : public ::testing::TestWithParam<ReadCase> {};

TEST_P (SavedStateReading, Document)
{
    VelmarinoAudioProcessor processor;
    setDistinctSettings (processor);
    processor.presets[3] = distinctSlot();
    const Snapshot before (processor);

    // Wraps the document in the saved-state block layout before loading.
    const auto block = wrapDocument (GetParam().document);
    loadState (processor, block);
    GetParam().check (processor, before);
}

static const ReadCase readCases[] = {
    { "NoNotesEmptiesThePattern",
      doc ("<SineSynthState totalSteps=\"20\"><Presets/></SineSynthState>"),
      [] (const auto& p, const auto& before)
      {
          // With no Notes element the pattern is emptied, while an empty Presets element leaves
          // the filled slot 3 alone.
          EXPECT_TRUE (p.notes.empty());
          EXPECT_EQ (p.totalSteps, 20);
          expectSamePreset (p.presets[3], before.presets[3], 3);
      } },
    { "NoPresetsLeavesSlotsAlone",
      doc ("<SineSynthState><Notes><Note midiNote=\"61\" startStep=\"2\" durationSteps=\"3\" velocity=\"99.5\"/></Notes></SineSynthState>"),
      [] (const auto& p, const auto& before)
      {
          EXPECT_EQ (p.notes, (std::vector<Note> { { 61, 2, 3, 99.5f } }));
          // With no Presets element, every slot keeps its contents.
          for (int slot = 0; slot < 8; ++slot)
              expectSamePreset (p.presets[(size_t) slot], before.presets[(size_t) slot], slot);
      } },
    { "RootWithoutAttributesReplacesOnlyThePattern",
      doc ("<SineSynthState><Notes><Note/></Notes><Presets/></SineSynthState>"),
      [] (const auto& p, const auto& before)
      {
          // Missing root attributes keep the current settings, whereas a Note with no attributes
          // takes the fallbacks 60, 0, 1 and 100.
          expectSettingsUnchanged (p, before);
          EXPECT_EQ (p.notes, (std::vector<Note> { { 60, 0, 1, 100.0f } }));
      } },
    { "RootTagNameIsIgnored",
      doc ("<SomethingElse rootNote=\"62\"><Notes/></SomethingElse>"),
      [] (const auto& p, const auto&) { EXPECT_EQ (p.rootNote, 62); EXPECT_TRUE (p.notes.empty()); } },
    { "EveryChildOfNotesIsANoteWhateverItsTagAndTextIsSkipped",
      doc ("<S><Notes>text<X midiNote=\"40\"/> <Note startStep=\"5\"/><Y durationSteps=\"7\" velocity=\"3\"/></Notes>"
           "<Notes><Note midiNote=\"99\"/></Notes></S>"),
      [] (const auto& p, const auto&)
      {
          // Text is skipped, every element child of the first Notes counts as a note whatever its
          // tag, and the second Notes element is not read.
          EXPECT_EQ (p.notes, (std::vector<Note> { { 40, 0, 1, 100.0f }, { 60, 5, 1, 100.0f }, { 60, 0, 7, 3.0f } }));
      } },
    { "BadAndMissingSlotIndicesAreSkipped",
      doc ("<S><Presets><Preset index=\"8\"/><Preset index=\"-1\"/><Preset rootNote=\"61\"/><Preset index=\"x\" rootNote=\"62\"/></Presets></S>"),
      [] (const auto& p, const auto& before)
      {
          // "x" reads as index 0, like any non-numeric integer.
          EXPECT_TRUE (p.presets[0].hasData);
          // Index 8 and -1 lie outside 0..7, and the Preset without an index is skipped, so only
          // slot 0 is written.
          EXPECT_EQ (p.presets[0].rootNote, 62);
          for (int slot = 1; slot < 8; ++slot)
              expectSamePreset (p.presets[(size_t) slot], before.presets[(size_t) slot], slot);
      } },
    { "DuplicateSlotIndexKeepsTheLaterElement",
      doc ("<S><Presets><Preset index=\"3\" rootNote=\"61\"/><Other index=\"3\" rootNote=\"67\"><Notes><Note midiNote=\"20\"/></Notes></Other></Presets></S>"),
      [] (const auto& p, const auto&)
      {
          // The later element for slot 3 wins, and its tag name does not matter.
          EXPECT_EQ (p.presets[3].rootNote, 67);
          EXPECT_EQ (p.presets[3].notes, (std::vector<Note> { { 20, 0, 1, 100.0f } }));
      } },
    { "SlotWithOnlyAnIndexTakesEveryFallbackIncludingMinimum24",
      doc ("<S><Presets><Preset index=\"3\"/></Presets></S>"),
      [] (const auto& p, const auto&)
      {
          // Every field takes the value of a default Preset, except minMidiNote, which falls back
          // to 24.
          Preset expected;
          expected.minMidiNote = 24;
          expected.hasData = true;
          expectSamePreset (p.presets[3], expected, 3);
      } },
    { "NoteWithoutLengthOrVelocity",
      doc ("<S><Notes><Note midiNote=\"50\" startStep=\"3\"/><Note midiNote=\"51\" durationSteps=\"4\"/></Notes></S>"),
      [] (const auto& p, const auto&)
      {
          // A missing startStep reads as 0, a missing durationSteps as 1 and a missing velocity as
          // 100.
          EXPECT_EQ (p.notes, (std::vector<Note> { { 50, 3, 1, 100.0f }, { 51, 0, 4, 100.0f } }));
      } },
    { "PartlyNumericValuesTakeTheirLeadingNumber",
      doc ("<S totalSteps=\"40abc\" rootNote=\"x\" currentScale=\" 7 \" attackTime=\"0.5s\" isMuted=\"0x1\" waveformType=\"-3.9\">"
           "<Notes><Note midiNote=\"64.9\" velocity=\"12e1z\"/></Notes></S>"),
      [] (const auto& p, const auto&)
      {
          // Each value takes its leading number: '40abc' gives 40, 'x' gives 0 and ' 7 ' gives 7.
          EXPECT_EQ (p.totalSteps, 40);
          EXPECT_EQ (p.rootNote, 0);
          EXPECT_EQ (p.currentScale, 7);
          EXPECT_EQ (p.attackTime, 0.5f);
          // '0x1' reads as 0, so isMuted is false.
          EXPECT_FALSE (p.isMuted);
          // An integer field stops at the decimal point, so '-3.9' gives -3.
          EXPECT_EQ (p.waveformType, -3);
          // '64.9' gives pitch 64, and '12e1z' gives velocity 120.
          EXPECT_EQ (p.notes, (std::vector<Note> { { 64, 0, 1, 120.0f } }));
      } },
    { "IntegersWrapLikeGetIntValueWithoutOverflowing",
      doc ("<S currentScale=\"-2147483648\" waveformType=\"4294967297\" rootNote=\"99999999999\"/>"),
      [] (const auto& p, const auto&)
      {
          // -2147483648 is read exactly.
          EXPECT_EQ (p.currentScale, std::numeric_limits<int>::min());
          // 4294967297 is 2^32 + 1, which wraps to 1.
          EXPECT_EQ (p.waveformType, 1);
          EXPECT_EQ (p.rootNote, 127);     // 99999999999 wraps to 1215752191, then clamps
      } },
    { "AbsurdExponentsReadAsInfinityOrZero",
      doc ("<S attackTime=\"1e99999999999\" decayTime=\"1e-99999999999\" sustainLevel=\"5e-0000000000001\" releaseTime=\"-1e+30800000020\"/>"),
      [] (const auto& p, const auto& before)
      {
          EXPECT_EQ (p.attackTime, before.attackTime);    // infinite: as if missing
          // An exponent far below the float range gives 0, a finite value that is kept.
          EXPECT_EQ (p.decayTime, 0.0f);
          // Leading zeros in the exponent are read: 5e-1 is 0.5.
          EXPECT_EQ (p.sustainLevel, 0.5f);
          // -1e+30800000020 reads as negative infinity, so the field keeps its value.
          EXPECT_EQ (p.releaseTime, before.releaseTime);
      } },
    { "TextThatDoesNotParseChangesNothing",
      doc ("<S totalSteps=\"20\"><Notes></S>"),
      expectUnchanged },
    { "EmptyTextChangesNothing", "", expectUnchanged },

    // Out-of-range values are brought into the setters' ranges.
    { "RootValuesAreClamped",
      doc ("<S totalSteps=\"0\" rootNote=\"200\" attackTime=\"-1\" decayTime=\"9\" sustainLevel=\"1.5\" releaseTime=\"99\" "
           "pitchShiftSemitones=\"-100\" volumeLevel=\"7\" currentScale=\"99\" waveformType=\"12\"/>"),
      [] (const auto& p, const auto&)
      {
          // totalSteps is clamped to 16..128; the next case reaches 128.
          EXPECT_EQ (p.totalSteps, 16);
          // rootNote is clamped to 0..127.
          EXPECT_EQ (p.rootNote, 127);
          // Attack, decay and release are clamped to 0..5, and the sustain level to 0..1.
          EXPECT_EQ (p.attackTime, 0.0f);
          EXPECT_EQ (p.decayTime, 5.0f);
          EXPECT_EQ (p.sustainLevel, 1.0f);
          EXPECT_EQ (p.releaseTime, 5.0f);
          // Pitch shift is clamped to -24..48 and volume to 0..2.
          EXPECT_EQ (p.pitchShiftSemitones, -24);
          EXPECT_EQ (p.volumeLevel, 2.0f);
          EXPECT_EQ (p.currentScale, 99);     // kept as stored
          EXPECT_EQ (p.waveformType, 12);     // kept as stored
      } },
    { "LargeValuesClampTheOtherWay",
      doc ("<S totalSteps=\"100000\" rootNote=\"-5\" pitchShiftSemitones=\"49\" volumeLevel=\"-0.5\"/>"),
      [] (const auto& p, const auto&)
      {
          // The other ends of the same ranges: 100000 steps gives 128, -5 gives 0, 49 gives 48 and
          // -0.5 gives 0.
          EXPECT_EQ (p.totalSteps, 128);
          EXPECT_EQ (p.rootNote, 0);
          EXPECT_EQ (p.pitchShiftSemitones, 48);
          EXPECT_EQ (p.volumeLevel, 0.0f);
      } },
    { "NonFiniteRootFloatsLeaveTheirFieldsUnchanged",
      doc ("<S attackTime=\"nan\" decayTime=\"inf\" sustainLevel=\"-inf\" releaseTime=\"1e400\" volumeLevel=\"1e39\"/>"),
      expectSettingsUnchanged },
    { "PitchRangeStaysOrdered",
      doc ("<S minMidiNote=\"100\" maxMidiNote=\"50\"/>"),
      [] (const auto& p, const auto&) { EXPECT_EQ (p.minMidiNote, 50); EXPECT_EQ (p.maxMidiNote, 50); } },
    { "PitchRangeIsClampedToMidi",
      doc ("<S minMidiNote=\"-20\" maxMidiNote=\"300\"/>"),
      [] (const auto& p, const auto&) { EXPECT_EQ (p.minMidiNote, 0); EXPECT_EQ (p.maxMidiNote, 127); } },
    { "MaximumAloneBelowTheMinimumDragsItDown",
      doc ("<S maxMidiNote=\"20\"/>"),
      [] (const auto& p, const auto&) { EXPECT_EQ (p.minMidiNote, 20); EXPECT_EQ (p.maxMidiNote, 20); } },
    { "NoteValuesAreClamped",
      doc ("<S><Notes><Note midiNote=\"-4\" startStep=\"-9\" durationSteps=\"0\"/><Note midiNote=\"300\" startStep=\"2147483647\" "
           "durationSteps=\"99999999\" velocity=\"nan\"/><Note velocity=\"-inf\"/></Notes></S>"),
      [] (const auto& p, const auto&)
      {
          // Notes are clamped too: pitch to 0..127, start to 0..65536 and length to 1..65536, and
          // a non-finite velocity falls back to 100.
          ASSERT_EQ (p.notes.size(), 3u);
          // The values -4, -9 and 0 become 0, 0 and 1.
          EXPECT_EQ (p.notes[0], (Note { 0, 0, 1, 100.0f }));
          EXPECT_EQ (p.notes[1].midiNote, 127);
          EXPECT_EQ (p.notes[1].startStep, 65536);
          EXPECT_EQ (p.notes[1].durationSteps, 65536);
          EXPECT_EQ (p.notes[1].velocity, 100.0f);
          EXPECT_EQ (p.notes[2].velocity, 100.0f);
      } },
    { "SlotValuesAreClampedAndNonFiniteOnesFallBack",
      doc ("<S><Presets><Preset index=\"5\" totalSteps=\"1\" rootNote=\"128\" attackTime=\"6\" decayTime=\"nan\" sustainLevel=\"-2\" "
           "releaseTime=\"inf\" pitchShiftSemitones=\"100\" volumeLevel=\"3\" minMidiNote=\"90\" maxMidiNote=\"80\" "
           "currentScale=\"-1\" waveformType=\"7\"><Notes><Note midiNote=\"128\" durationSteps=\"-3\"/></Notes></Preset></Presets></S>"),
      [] (const auto& p, const auto&)
      {
          const auto& slot = p.presets[5];
          EXPECT_TRUE (slot.hasData);
          // A slot is read with the same ranges as the root: 1 step becomes 16, pitch 128 becomes
          // 127, 6 becomes 5, -2 becomes 0, 100 becomes 48 and volume 3 becomes 2.
          EXPECT_EQ (slot.totalSteps, 16);
          EXPECT_EQ (slot.rootNote, 127);
          EXPECT_EQ (slot.attackTime, 5.0f);
          // Root floats keep their value when non-finite, but non-finite slot floats fall back:
          // decay to 0.1 and release to 0.2.
          EXPECT_EQ (slot.decayTime, 0.1f);
          EXPECT_EQ (slot.sustainLevel, 0.0f);
          EXPECT_EQ (slot.releaseTime, 0.2f);
          EXPECT_EQ (slot.pitchShiftSemitones, 48);
          EXPECT_EQ (slot.volumeLevel, 2.0f);
          // With 90 above 80, the minimum is pulled down to the maximum, as at the root.
          EXPECT_EQ (slot.minMidiNote, 80);
          EXPECT_EQ (slot.maxMidiNote, 80);
          // Scale and waveform are kept as stored here too.
          EXPECT_EQ (slot.currentScale, -1);
          EXPECT_EQ (slot.waveformType, 7);
          // The note's pitch 128 becomes 127 and its length -3 becomes 1.
          EXPECT_EQ (slot.notes, (std::vector<Note> { { 127, 0, 1, 100.0f } }));
      } },

    // Hostile documents are refused as a whole.
    { "DoctypeWithSelfReferencingEntityIsRefused",
      doc ("<!DOCTYPE S [<!ENTITY a \"&a;\">]><S totalSteps=\"20\"><Notes><Note midiNote=\"&a;\"/></Notes></S>"),
      expectUnchanged },
    { "NumericCharacterReferencesAreRefused",
      doc ("<S totalSteps=\"&#50;0\"><Notes/></S>"),
      expectUnchanged },
    { "NamedEntitiesAreRead",
      doc ("<S totalSteps=\"20&amp;\"><Notes><Note velocity=\"5&lt;\"/></Notes></S>"),
      [] (const auto& p, const auto&) { EXPECT_EQ (p.totalSteps, 20); EXPECT_EQ (p.notes, (std::vector<Note> { { 60, 0, 1, 5.0f } })); } },
    { "CommentsAndCdataAreAllowed",
      doc ("<!-- saved --><S totalSteps=\"24\"><![CDATA[<x>]]><Notes><!-- <Note/> --><Note midiNote=\"70\"/></Notes></S>"),
      [] (const auto& p, const auto&) { EXPECT_EQ (p.totalSteps, 24); EXPECT_EQ (p.notes, (std::vector<Note> { { 70, 0, 1, 100.0f } })); } },
    { "QuotedClosingMarkupDoesNotHideNesting",
      [] {
          // The quoted values hold '/>' and '</', yet each element stays open; 100 of them are
          // never closed before '</S>', so the document must be refused.
          std::string s = "<S totalSteps=\"20\">";
          for (int i = 0; i < 100; ++i)
              s += "<a x=\"/>\" y='</'>";
          return doc (s + "</S>");
      }(),
      expectUnchanged },
};

// Names each instance after its case.
INSTANTIATE_TEST_SUITE_P (Cases, SavedStateReading, ::testing::ValuesIn (readCases),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// Blocks that are not a document change nothing.
TEST (SavedStateBlocks, BlocksThatAreNotADocumentChangeNothing)
{
    const auto good = doc ("<S totalSteps=\"20\"><Notes/></S>");
    // A valid wrapped block from which the bad blocks below are made.
    const auto wrapped = wrapDocument (good);

    struct BlockCase { const char* name; juce::MemoryBlock block; };
    std::vector<BlockCase> cases;
    // A magic number one above the one the layout test reads.
    cases.push_back ({ "wrong magic", wrapDocument (good, 0x21324357) });
    cases.push_back ({ "plain XML without wrapper", juce::MemoryBlock (good.data(), good.size()) });
    // Sizes 0 to 8 hold at most the 8-byte header and no text.
    for (size_t size = 0; size <= 8; ++size)
        cases.push_back ({ "short block", juce::MemoryBlock (wrapped.getData(), size) });

    auto topBit = wrapped;
    // Byte 7 is the top byte of the little-endian length; setting its high bit makes the length at
    // least 2^31.
    static_cast<juce::uint8*> (topBit.getData())[7] |= 0x80;
    cases.push_back ({ "length with top bit set", topBit });

    auto zeroLength = wrapped;
    // All four length bytes are set to zero.
    std::memset (static_cast<char*> (zeroLength.getData()) + 4, 0, 4);
    cases.push_back ({ "zero length", zeroLength });

    // Dropping 12 bytes removes the closing zero byte and the last 11 characters, leaving text
    // that ends in '<' with the root unclosed.
    auto cut = juce::MemoryBlock (wrapped.getData(), wrapped.getSize() - 12);
    cases.push_back ({ "text cut short", cut });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VelmarinoAudioProcessor processor;
        setDistinctSettings (processor);
        const Snapshot before (processor);
        processor.setStateInformation (c.block.getData(), (int) c.block.getSize());
        // Each block must leave every setting, note and slot as it was.
        expectSame (before, Snapshot (processor));
    }

    VelmarinoAudioProcessor processor;
    const Snapshot before (processor);
    // Null data with a non-zero size must change nothing.
    processor.setStateInformation (nullptr, 100);
    expectSame (before, Snapshot (processor));
}

TEST (SavedStateBlocks, TextIsTakenUpToTheShorterOfStoredLengthAndBytesPresent)
{
    // A stored length beyond the block: the bytes present are read.
    auto longer = wrapDocument (doc ("<S totalSteps=\"20\"/>"));
    // Setting byte 5 to 0x10 adds 4,096 to the stored length, far beyond the bytes present.
    static_cast<juce::uint8*> (longer.getData())[5] = 0x10;
    VelmarinoAudioProcessor a;
    loadState (a, longer);
    // The text that is present is read anyway.
    EXPECT_EQ (a.totalSteps, 20);

    // A stored length shorter than the text: the rest is not read.
    auto text = doc ("<S totalSteps=\"20\"/>");
    auto shorter = wrapDocument (text + "<garbage");
    const auto length = (juce::uint32) text.size();
    // The stored length now covers only the valid text, so the trailing '<garbage' and the zero
    // byte are not read.
    std::memcpy (static_cast<char*> (shorter.getData()) + 4, &length, 4);
    VelmarinoAudioProcessor b;
    loadState (b, shorter);
    EXPECT_EQ (b.totalSteps, 20);
}

TEST (SavedStateBlocks, DeeplyNestedDocumentIsRefusedWithoutCrashing)
{
    // JUCE's parser recurses per level; 200000 levels overflow the stack.
    std::string text = "<S totalSteps=\"20\">";
    // 200,000 levels take 1,400,000 bytes, reserved up front with room for the root.
    text.reserve (1600000);
    for (int i = 0; i < 200000; ++i)
        text += "<a>";
    for (int i = 0; i < 200000; ++i)
        text += "</a>";
    text += "</S>";

    VelmarinoAudioProcessor processor;
    setDistinctSettings (processor);
    const Snapshot before (processor);
    // The load must be refused, leaving every setting unchanged.
    loadState (processor, wrapDocument (text));
    expectSame (before, Snapshot (processor));

    // Moderate nesting of unknown elements is fine.
    std::string moderate = "<S totalSteps=\"20\"><Notes><Note midiNote=\"50\"/></Notes>";
    for (int i = 0; i < 50; ++i)
        moderate += "<a>";
    for (int i = 0; i < 50; ++i)
        moderate += "</a>";
    loadState (processor, wrapDocument (moderate + "</S>"));
    // The document is read: totalSteps 20 replaces the distinct 48.
    EXPECT_EQ (processor.totalSteps, 20);
}
