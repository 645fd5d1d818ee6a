// The state reader's XML subset: what it accepts reads into the same tree as
// the framework's parser gives, and everything outside the subset is refused.

#include "processor/PluginProcessor.h"
#include "processor/StateDocument.h"
#include "support/StateBlocks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// Passes the bytes with their length, so the reader sees exactly the string's contents, NUL bytes
// included, and needs no terminator.
std::unique_ptr<juce::XmlElement> parse (const std::string& text)
{
    return stateDocument::parse (text.data(), text.size());
}

std::string repeat (const std::string& piece, int count)
{
    std::string result;
    for (int i = 0; i < count; ++i)
        result += piece;
    return result;
}

// Wraps a Note in depth levels of <a>. Inside the test's <S> root, a depth of maxDepth − 1 is
// accepted and maxDepth is refused.
std::string nested (int depth)
{
    return repeat ("<a>", depth) + "<Note/>" + repeat ("</a>", depth);
}

// A start tag using `count` different attribute names besides the tag's own.
std::string manyNames (int count)
{
    // The tag name counts as one name, so count attributes make count + 1 names: manyNames (2) is
    // <S n0="0" n1="1"/>, which has three names.
    std::string tag = "<S";
    for (int i = 0; i < count; ++i)
        tag += " n" + std::to_string (i) + "=\"" + std::to_string (i) + "\"";
    return tag + "/>";
}

// The text a real processor saves, with slots 2 and 6 marked as holding data and slot 6 given two
// notes. This checks the reader against what the plugin itself writes.
std::string savedStateText()
{
    VelmarinoAudioProcessor processor;
    processor.presets[2].hasData = true;
    processor.presets[6].hasData = true;
    processor.presets[6].notes = { { 30, 1, 2, 100.0f }, { 70, 5, 1, 64.5f } };
    return documentTextOf (savedState (processor));
}

struct TextCase
{
    const char* name;
    std::string text;
};

// GoogleTest prints parameters through PrintTo, so failures show the case name instead of a
// possibly very long text.
void PrintTo (const TextCase& c, std::ostream* os) { *os << c.name; }

// Gives one line without the XML header, or "(none)" when parsing produced nothing, for use in
// failure messages.
std::string describe (const juce::XmlElement* xml)
{
    return xml == nullptr ? "(none)" : xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()).toStdString();
}
} // namespace

//==============================================================================
class StateDocumentAccepted : public ::testing::TestWithParam<TextCase> {};

TEST_P (StateDocumentAccepted, GivesTheFrameworksTree)
{
    const auto& text = GetParam().text;
    const auto ours = parse (text);
    // JUCE's parser is the reference. The length is passed so that the text is converted in full.
    const auto theirs = juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));

    // Both parsers must produce a tree, and the trees must match with attribute order taken into
    // account, since passing false does not ignore it.
    ASSERT_NE (ours, nullptr);
    ASSERT_NE (theirs, nullptr);
    EXPECT_TRUE (ours->isEquivalentTo (theirs.get(), false)) << describe (ours.get()) << "\nvs\n" << describe (theirs.get());
}

// These cases are built during static initialisation, savedStateText included, so a processor is
// constructed before any test runs. They cover declarations, comments, CDATA, entities in any
// case, line ends, non-ASCII text, and the depth and name limits reached but not passed.
static const TextCase acceptedCases[] = {
    { "SavedStateWithSlots", savedStateText() },
    { "NoDeclaration", "<S a=\"1\"><Notes><Note midiNote=\"60\"/></Notes></S>" },
    { "DeclarationWithSingleQuotesAndSpaceAround", "  <?xml version='1.0' encoding='UTF-8' ?>\n\n<S/>\n" },
    { "CommentsEverywhere", "<?xml version=\"1.0\"?><!-- a --> <!----><S><!-- <Note/> --><Notes/><!--x--></S><!-- end --> " },
    { "CdataAndTextRuns", "<S>one<![CDATA[<x>&amp;]]>two<!-- gap -->three <![CDATA[]]><Notes/>  \t </S>" },
    { "TextWithEntitiesInAnyCase", "<S>&lt;&GT;&Amp;&quot;&apos;<N/>   &amp;   </S>" },
    { "LineEndsInText", "<S>a\r\nb\rc\n<N/>\r\n</S>" },
    { "WhitespaceOnlyTextIsDropped", "<S> \t\r\n <N/>\n</S>" },
    { "NonAsciiText", "<S>M\xc3\xbcnchen \xe2\x99\xaa \xf0\x9f\x8e\xb5<N/>\xc2\xa0</S>" },
    { "AttributesWithEntitiesQuotesAndSpacing", "<S a = '1\"' b=\"x&amp;y&LT;\"\n\tc=\"\xe2\x99\xaa\t\r\n\"  ><N d=\"\"/></S>" },
    { "EmptyElementsBothWays", "<S><Notes></Notes><Presets /><X></X ></S>" },
    { "NamesWithAllNameCharacters", "<_a:b-c.9 x_y:z-1.2=\"v\"></_a:b-c.9>" },
    { "UnknownElementsAtDepthLimit", "<S>" + nested (stateDocument::maxDepth - 1) + "</S>" },
    { "AsManyNamesAsAllowed", manyNames (stateDocument::maxNames - 1) },
    { "ManySiblingsKeepTheirOrder", "<S><Notes>" + repeat ("<Note a=\"1\"/><Note b=\"2\"/>x", 500) + "</Notes></S>" },
};

// Each case's name becomes the suffix of the test name, so the names must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P (Texts, StateDocumentAccepted, ::testing::ValuesIn (acceptedCases),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
class StateDocumentRefused : public ::testing::TestWithParam<TextCase> {};

TEST_P (StateDocumentRefused, GivesNoTree)
{
    // The second parse only feeds the failure message with whatever tree was wrongly produced.
    EXPECT_EQ (parse (GetParam().text), nullptr) << describe (parse (GetParam().text).get());
}

// The texts cover documents with no root, a byte-order mark, a declaration not at the very start,
// processing instructions, DOCTYPE and markup declarations, character references and unknown
// entities, broken or mismatched tags and attributes, unterminated constructs, content after the
// root, invalid UTF-8, and the depth and name limits each passed by one.
static const TextCase refusedCases[] = {
    { "Empty", "" },
    { "OnlyWhitespace", " \n\t " },
    { "OnlyDeclaration", "<?xml version=\"1.0\"?>" },
    { "TextBeforeRoot", "x<S/>" },
    { "ByteOrderMark", "\xef\xbb\xbf<S/>" },
    { "UnterminatedDeclaration", "<?xml version=\"1.0\" <S/>" },
    { "SecondDeclaration", "<?xml version=\"1.0\"?><?xml version=\"1.0\"?><S/>" },
    { "DeclarationAfterComment", "<!-- x --><?xml version=\"1.0\"?><S/>" },
    { "ProcessingInstructionBeforeRoot", "<?xml version=\"1.0\"?><?pi x?><S/>" },
    { "DeclarationInsideTextThenText", "<S><Notes>e<?xml version=\"1.0\"?>lobity=\"1\"/></Notes></S>" },
    { "ProcessingInstructionBetweenElements", "<S><N/><?pi?><N/></S>" },
    { "ProcessingInstructionAfterRoot", "<S/><?pi?>" },
    { "Doctype", "<!DOCTYPE S><S/>" },
    { "MarkupDeclarationInContent", "<S><!ELEMENT S ANY></S>" },
    { "NumericCharacterReference", "<S a=\"&#50;\"/>" },
    { "HexCharacterReferenceInText", "<S>&#x3C;</S>" },
    { "UnknownEntity", "<S a=\"&nbsp;\"/>" },
    { "EntityWithoutSemicolon", "<S>&amp</S>" },
    { "BareAmpersand", "<S a=\"x & y\"/>" },
    { "MismatchedClosingTag", "<S><Notes></Note></S>" },
    { "ClosingTagOfAnotherName", "<SineSynthState></SineSyntetth>" },
    { "ClosingTagWithAttributes", "<S></S a=\"1\">" },
    { "ClosingTagWithSpaceBeforeName", "<S></ S>" },
    { "ClosingTagNeverEnds", "<S></S" },
    { "RootNeverClosed", "<S><Notes/>" },
    { "ChildNeverClosed", "<S totalSteps=\"20\"><Notes></S>" },
    { "StrayClosingTag", "<S></N></S>" },
    { "TextAfterRoot", "<S/>x" },
    { "SecondRoot", "<S/><S/>" },
    { "TagLeftOpen", "<S a=\"1\"" },
    { "SpaceBeforeTagName", "< S/>" },
    { "NameStartingWithDigit", "<S><9a/></S>" },
    { "NonAsciiName", "<S><N\xc3\xa9/></S>" },
    { "VerticalTabInTag", "<S\va=\"1\"/>" },
    { "AttributeWithoutValue", "<S a/>" },
    { "AttributeWithoutQuotes", "<S a=1/>" },
    { "AttributesWithoutSpaceBetween", "<S a=\"1\"b=\"2\"/>" },
    { "DuplicateAttribute", "<S a=\"1\" a=\"2\"/>" },
    { "LessThanInAttribute", "<S a=\"<\"/>" },
    { "UnterminatedAttribute", "<S a=\"1/><Notes/></S>" },
    { "UnterminatedComment", "<S><!-- </S>" },
    { "UnterminatedCdata", "<S><![CDATA[ </S>" },
    { "CommentInsideTag", "<S <!-- x --> a=\"1\"/>" },
    { "TooDeep", "<S>" + nested (stateDocument::maxDepth) + "</S>" },
    { "TooManyNames", manyNames (stateDocument::maxNames) },
    { "InvalidUtf8InText", "<S>\xe2\x82</S>" },
    { "InvalidUtf8InAttribute", "<S a=\"\xe2\xe2\xe2\"/>" },
    { "InvalidUtf8InComment", "<S><!--\xf0\x9f--></S>" },
    { "TruncatedCharacterAtTheEnd", "<S/>\xe2" },
};

// This suite shares the Texts prefix with the accepted suite; the suite names keep the two apart.
INSTANTIATE_TEST_SUITE_P (Texts, StateDocumentRefused, ::testing::ValuesIn (refusedCases),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
TEST (StateDocumentUtf8, OnlyWellFormedSequencesPass)
{
    // The bytes are measured up to their first NUL, so no case contains one.
    struct Utf8Case { const char* bytes; bool valid; };
    // The valid cases sit at the ends of each encoded length's range. The invalid ones cover stray
    // and missing continuation bytes, overlong forms, surrogates, values above U+10FFFF, bytes
    // that never start a sequence, and sequences cut short by the end.
    const Utf8Case cases[] = {
        { "plain ascii", true },
        { "\xc2\x80 \xdf\xbf", true },                          // U+0080, U+07FF
        { "\xe0\xa0\x80 \xed\x9f\xbf \xee\x80\x80 \xef\xbf\xbf", true }, // U+0800, U+D7FF, U+E000, U+FFFF
        { "\xf0\x90\x80\x80 \xf4\x8f\xbf\xbf", true },          // U+10000, U+10FFFF
        { "\x80", false },                                      // stray continuation byte
        { "a\xbf" "b", false },
        { "\xc0\x80", false },                                  // overlong NUL
        { "\xc1\xbf", false },                                  // overlong U+007F
        { "\xe0\x9f\xbf", false },                              // overlong U+07FF
        { "\xf0\x8f\xbf\xbf", false },                          // overlong U+FFFF
        { "\xed\xa0\x80", false },                              // surrogate U+D800
        { "\xed\xbf\xbf", false },                              // surrogate U+DFFF
        { "\xf4\x90\x80\x80", false },                          // U+110000
        { "\xf5\x80\x80\x80", false },
        { "\xff", false },
        { "\xc3", false },                                      // truncated at the end
        { "\xe2\x82", false },
        { "\xf0\x9f\x98", false },
        { "\xe2\x28\xa1", false },                              // continuation byte missing
        { "\xf0\x9f\x98\x28", false },
    };

    // On failure the bytes are printed as hex, since many of them are not printable.
    for (const auto& c : cases)
        EXPECT_EQ (stateDocument::isStrictUtf8 (c.bytes, std::strlen (c.bytes)), c.valid) << juce::String::toHexString (c.bytes, (int) std::strlen (c.bytes));

    // The length given is the end: a valid character cut by it is not valid.
    EXPECT_FALSE (stateDocument::isStrictUtf8 ("\xe2\x99\xaa", 2));
    // With all three bytes included, the same character passes.
    EXPECT_TRUE (stateDocument::isStrictUtf8 ("\xe2\x99\xaa", 3));
}
