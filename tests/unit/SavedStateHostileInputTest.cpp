// Pathological saved states of up to 1 MB: each is refused whole (the
// instance stays untouched) or read with the usual fallbacks, and none of them
// may keep setStateInformation busy (CTest's timeout fails a hang).

#include "processor/PluginProcessor.h"
#include "support/StateBlocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>

namespace
{
// 1 MiB, that is 1,048,576 bytes; every case text must stay at or under it, as asserted before
// loading.
constexpr size_t megabyte = 1 << 20;

// Repeats `piece` between `before` and `after` until the whole is about 1 MB.
std::string padToMegabyte (const std::string& before, const std::string& piece, const std::string& after = {})
{
    std::string text = before;
    // Reserved once, so the many appends of short pieces do not reallocate.
    text.reserve (megabyte + piece.size());
    // Appends piece only while before, the pieces and after still fit, so the result stays within
    // megabyte unless before and after alone exceed it; a before already over the limit comes back
    // with after and no pieces.
    while (text.size() + piece.size() + after.size() <= megabyte)
        text += piece;
    return text + after;
}

std::string repeat (const std::string& piece, int count)
{
    std::string result;
    // A count of zero or below gives an empty string.
    for (int i = 0; i < count; ++i)
        result += piece;
    return result;
}

// The trailing space keeps repeated copies apart.
const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";

// The text of a real saved state with a slot filled.
std::string savedText()
{
    VelmarinoAudioProcessor processor;
    // A filled slot puts a Preset element into the text, so its tags receive the insert too.
    processor.presets[1].hasData = true;
    return documentTextOf (savedState (processor));
}

// A saved state's text with `insert` after every '>'.
std::string afterEveryTag (const std::string& insert)
{
    std::string result;
    // Every '>' counts, including those that end the declaration and the closing tags.
    for (const auto c : savedText())
    {
        result += c;
        if (c == '>')
            result += insert;
    }
    return result;
}

// text is built only when a test runs, so the large strings are not all created during static
// initialisation.
struct HostileCase
{
    const char* name;
    std::function<std::string()> text;
    // Null: the state is refused and the instance untouched.
    std::function<void (const VelmarinoAudioProcessor&)> check;
};

// Prints a case by its name, since gtest cannot print the std::function members.
void PrintTo (const HostileCase& c, std::ostream* os) { *os << c.name; }

// Settings unlike the values the cases write (rootNote 61, note pitch 70, attackTime 0.5), so a
// refused load can be told from one that was read.
void prepare (VelmarinoAudioProcessor& processor)
{
    processor.notes = { { 50, 1, 2, 100.0f } };
    processor.totalSteps = 48;
    processor.rootNote = 65;
    processor.attackTime = 0.25f;
    processor.presets[3].hasData = true;
    processor.presets[3].rootNote = 70;
    // The changed notes are published before the state is saved, as in the other state tests.
    processor.publishPattern();
}

} // namespace

class SavedStateHostileInput : public ::testing::TestWithParam<HostileCase> {};

TEST_P (SavedStateHostileInput, IsRefusedOrReadWithFallbacks)
{
    const auto text = GetParam().text();
    // Fails the case early if its text ever grows past 1 MB.
    ASSERT_LE (text.size(), megabyte);

    VelmarinoAudioProcessor processor;
    prepare (processor);
    // The saved bytes before the load; comparing whole saved states checks every saved field at
    // once.
    const auto before = savedState (processor);

    // Wraps the text in the saved-state block layout, so that loading reaches the XML reading.
    const auto block = wrapDocument (text);
    processor.setStateInformation (block.getData(), (int) block.getSize());

    if (GetParam().check == nullptr)
        EXPECT_EQ (savedState (processor), before);
    else
        GetParam().check (processor);
}

static const HostileCase hostileCases[] = {
    // Declarations and processing instructions anywhere but at the start.
    { "DeclarationsBetweenTextInsideNotes",
      [] { return padToMegabyte (declaration + "<SineSynthState rootNote=\"61\"><Notes>",
                        "e" + declaration + "x=\"1\"/>", "</Notes></SineSynthState>"); } },
    { "ProcessingInstructionAfterEveryTag", [] { return afterEveryTag ("<?pi x?>"); } },
    { "DeclarationAfterEveryTag", [] { return afterEveryTag (declaration); } },
    { "ManyDeclarationsBeforeTheRoot", [] { return padToMegabyte ({}, declaration, "<S rootNote=\"61\"/>"); } },

    // Markup that never ends.
    { "UnterminatedDeclaration", [] { return padToMegabyte ("<?xml version=\"1.0\" ", "?x> "); } },
    { "UnterminatedComment", [] { return padToMegabyte (declaration + "<S rootNote=\"61\"><!--", "- -> --!>"); } },
    { "UnterminatedCdata", [] { return padToMegabyte (declaration + "<S rootNote=\"61\"><![CDATA[", "]] ]>"); } },
    { "UnterminatedAttributeValue", [] { return padToMegabyte (declaration + "<S rootNote=\"61\" a=\"", "x/>"); } },
    { "UnterminatedStartTagName", [] { return padToMegabyte ("<", "S"); } },
    { "UnclosedElementsAtTheDepthLimit", [] { return padToMegabyte (declaration + "<S rootNote=\"61\">" + repeat ("<a>", 63), "<a/>"); } },
    { "RootNeverClosedAfterManyNotes", [] { return padToMegabyte (declaration + "<S rootNote=\"61\"><Notes>", "<Note/>", "</Notes>"); } },

    // Structure the framework's parser recurses or loops on.
    { "DeepNesting", [] { return padToMegabyte (declaration + "<S rootNote=\"61\">", "<a>"); } },
    { "DeepNestingClosed", [] {
          // 100,000 closed levels take 700,000 bytes (3 per opening tag, 4 per closing one) plus
          // the root, within 1 MB without padding.
          return declaration + "<S rootNote=\"61\">" + repeat ("<a>", 100000) + repeat ("</a>", 100000) + "</S>"; } },
    { "ManyClosingTags", [] { return padToMegabyte (declaration + "<S rootNote=\"61\">", "</S>"); } },
    { "ManyOpeningBrackets", [] { return padToMegabyte (declaration + "<S rootNote=\"61\">", "<"); } },
    { "DoctypeWithNestedBrackets", [] { return padToMegabyte ("<!DOCTYPE S [", "<!ENTITY a \"<\">"); } },
    { "ManyDistinctAttributeNames", [] {
          std::string text = "<S rootNote=\"61\"";
          // The names a0, a1, ... keep every attribute distinct; stopping 20 bytes short leaves
          // room for the last attribute and the closing '/>'.
          for (int i = 0; text.size() < megabyte - 20; ++i)
              text += " a" + std::to_string (i) + "=\"\"";
          return text + "/>"; } },
    { "OneAttributeManyTimes", [] { return padToMegabyte ("<S rootNote=\"61\"", " a=\"1\"", "/>"); } },
    { "UnknownEntities", [] { return padToMegabyte ("<S rootNote=\"61\" a=\"", "&x", "\"/>"); } },
    { "CharacterReferences", [] { return padToMegabyte ("<S rootNote=\"61\"><Notes>", "&#60;", "</Notes></S>"); } },
    { "InvalidUtf8", [] { return padToMegabyte ("<S rootNote=\"61\">", "\xe2", "</S>"); } },

    // Large but well-formed: read with the usual fallbacks.
    { "LongAttributeValues",
      [] { return declaration + "<S rootNote=\"" + std::string (400000, '0') + "61\" attackTime=\"0.5" + std::string (400000, '0')
                  + "\"><Notes/></S>"; },
      [] (const VelmarinoAudioProcessor& p)
      {
          // The 400,000 leading zeros still read as 61, and the trailing zeros still read as 0.5.
          EXPECT_EQ (p.rootNote, 61);
          EXPECT_EQ (p.attackTime, 0.5f);
          // An empty Notes element replaces the prepared pattern with none.
          EXPECT_TRUE (p.notes.empty());
      } },
    { "LongAttributeAndTagNames",
      [] { return declaration + "<S rootNote=\"61\" " + std::string (400000, 'a') + "=\"1\"><Notes><" + std::string (400000, 'N')
                  + " midiNote=\"70\"/></Notes></S>"; },
      [] (const VelmarinoAudioProcessor& p)
      {
          // The unknown long attribute is ignored, and the long-named child of Notes is read as a
          // note with start 0, length 1 and velocity 100.
          EXPECT_EQ (p.rootNote, 61);
          EXPECT_EQ (p.notes, (std::vector<Note> { { 70, 0, 1, 100.0f } }));
      } },
    { "HugeCommentCdataAndText",
      [] { return declaration + "<S rootNote=\"61\"><!--" + std::string (300000, '-') + "-->" + "<![CDATA[" + std::string (300000, ']')
                  + "]]>" + padToMegabyte ({}, "text &amp; &LT;more ").substr (0, 300000) + "<Notes><Note midiNote=\"70\"/></Notes></S>"; },
      [] (const VelmarinoAudioProcessor& p)
      {
          // The 20-byte text piece divides 300,000 exactly, so the cut falls between pieces; the
          // comment, CDATA and text are skipped and only the one note is read.
          EXPECT_EQ (p.rootNote, 61);
          EXPECT_EQ (p.notes, (std::vector<Note> { { 70, 0, 1, 100.0f } }));
      } },
    { "HugeNumberOfNotes",
      [] { return padToMegabyte (declaration + "<S rootNote=\"61\"><Notes>", "<Note midiNote=\"70\" startStep=\"3\"/>", "</Notes></S>"); },
      [] (const VelmarinoAudioProcessor& p)
      {
          EXPECT_EQ (p.rootNote, 61);
          // Each 35-byte Note piece yields one note, about 29,900 of them within 1 MB, hence more
          // than 25,000.
          EXPECT_GT (p.notes.size(), 25000u);
          // Every note must be the same, with durationSteps and velocity taking their fallbacks of
          // 1 and 100.
          EXPECT_EQ (std::count (p.notes.begin(), p.notes.end(), Note { 70, 3, 1, 100.0f }), (std::ptrdiff_t) p.notes.size());
      } },
    { "HugeNumberOfEmptyElementsAndComments",
      [] { return padToMegabyte ("<S rootNote=\"61\"><Notes>", "<a/><!---->", "</Notes></S>"); },
      [] (const VelmarinoAudioProcessor& p)
      {
          // Each 11-byte piece holds one empty element, read as a note with every fallback, and
          // one empty comment, which is skipped: about 95,000 notes.
          EXPECT_GT (p.notes.size(), 90000u);
          EXPECT_EQ (std::count (p.notes.begin(), p.notes.end(), Note { 60, 0, 1, 100.0f }), (std::ptrdiff_t) p.notes.size());
      } },
    { "HugeNumberOfPresetsForOneSlot",
      [] { return padToMegabyte ("<S><Presets>", "<Preset index=\"3\" rootNote=\"61\"><Notes><Note/></Notes></Preset>",
                        "<Preset index=\"3\" rootNote=\"62\"/></Presets></S>"); },
      [] (const VelmarinoAudioProcessor& p)
      {
          // The last Preset for slot 3 wins: it has rootNote 62 and no Notes element, which leaves
          // the slot with an empty pattern.
          EXPECT_EQ (p.presets[3].rootNote, 62);
          EXPECT_TRUE (p.presets[3].notes.empty());
          // The root has no Notes element, so the pattern is emptied.
          EXPECT_TRUE (p.notes.empty());
      } },
    { "WhitespaceAroundTheRoot",
      [] { return std::string (400000, ' ') + "<S rootNote=\"61\"/>" + std::string (400000, '\n'); },
      [] (const VelmarinoAudioProcessor& p) { EXPECT_EQ (p.rootNote, 61); } },
};

// Names each instance after its case.
INSTANTIATE_TEST_SUITE_P (Cases, SavedStateHostileInput, ::testing::ValuesIn (hostileCases),
                          [] (const auto& info) { return std::string (info.param.name); });
