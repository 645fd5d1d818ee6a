#include "StateDocument.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace stateDocument
{
bool isStrictUtf8 (const char* text, size_t numBytes)
{
    const auto* p = reinterpret_cast<const unsigned char*> (text);
    const auto* const end = p + numBytes;

    while (p < end)
    {
        const auto lead = *p++;
        if (lead < 0x80)
            continue;

        // The allowed range of the first continuation byte excludes overlong
        // forms, surrogates and code points above U+10FFFF.
        int extra = 0;
        unsigned char low = 0x80, high = 0xbf;

        if (lead >= 0xc2 && lead <= 0xdf)       extra = 1;
        else if (lead == 0xe0)                  { extra = 2; low = 0xa0; }
        else if (lead == 0xed)                  { extra = 2; high = 0x9f; }
        else if (lead >= 0xe1 && lead <= 0xef)  extra = 2;
        else if (lead == 0xf0)                  { extra = 3; low = 0x90; }
        else if (lead >= 0xf1 && lead <= 0xf3)  extra = 3;
        else if (lead == 0xf4)                  { extra = 3; high = 0x8f; }
        else                                    return false;

        if (end - p < extra || *p < low || *p > high)
            return false;

        for (int i = 1; i < extra; ++i)
            if ((p[i] & 0xc0) != 0x80)
                return false;

        p += extra;
    }

    return true;
}

namespace
{
bool isTagSpace (char c)    { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isNameStart (char c)   { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':'; }
bool isNameChar (char c)    { return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

bool equalsIgnoringAsciiCase (const char* text, const char* lowerCase, size_t length)
{
    for (size_t i = 0; i < length; ++i)
    {
        auto c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = (char) (c - 'A' + 'a');
        if (c != lowerCase[i])
            return false;
    }

    return true;
}

// The code point at p in valid UTF-8, advancing p past it.
juce::juce_wchar nextCodePoint (const char*& p)
{
    const auto lead = (unsigned char) *p++;
    if (lead < 0x80)
        return lead;

    const int extra = lead >= 0xf0 ? 3 : (lead >= 0xe0 ? 2 : 1);
    auto value = (juce::uint32) (lead & (0x3f >> extra));
    for (int i = 0; i < extra; ++i)
        value = (value << 6) | ((juce::uint32) (unsigned char) *p++ & 0x3f);
    return (juce::juce_wchar) value;
}

// A single pass over the text with an explicit stack of open elements: no
// recursion, no backtracking, every byte looked at a bounded number of times.
class Parser
{
public:
    Parser (const char* text, size_t numBytes) : p (text), end (text + numBytes) {}

    std::unique_ptr<juce::XmlElement> document()
    {
        skipTagSpace();

        if (startsWith ("<?xml") && p + 5 < end && isTagSpace (p[5]))
            if (! skipPast ("?>"))
                return {};

        if (! skipSpaceAndComments() || ! atStartTag())
            return {};

        auto root = readRootElement();

        if (root == nullptr || ! skipSpaceAndComments() || p != end)
            return {};

        return root;
    }

private:
    struct OpenElement
    {
        std::unique_ptr<juce::XmlElement> element;
        int nameIndex;
        std::vector<std::unique_ptr<juce::XmlElement>> children;
    };

    struct Name
    {
        std::string text;
        juce::Identifier identifier;
    };

    const char* p;
    const char* const end;
    std::vector<Name> names;
    std::vector<OpenElement> open;

    // Character data since the last markup (comments left out), and whether
    // it holds more than whitespace: only then does it become a text element.
    std::string pendingText;
    bool pendingTextUsed = false;

    bool startsWith (const char* prefix) const
    {
        const auto length = std::strlen (prefix);
        return (size_t) (end - p) >= length && std::memcmp (p, prefix, length) == 0;
    }

    bool atStartTag() const     { return end - p >= 2 && p[0] == '<' && isNameStart (p[1]); }

    void skipTagSpace()
    {
        while (p < end && isTagSpace (*p))
            ++p;
    }

    // Moves p past the next occurrence of the terminator; false if there is none.
    bool skipPast (const char* terminator)
    {
        const auto length = std::strlen (terminator);

        for (; (size_t) (end - p) >= length; ++p)
        {
            if (std::memcmp (p, terminator, length) == 0)
            {
                p += length;
                return true;
            }
        }

        return false;
    }

    bool skipSpaceAndComments()
    {
        for (;;)
        {
            skipTagSpace();

            if (! startsWith ("<!--"))
                return true;

            p += 4;
            if (! skipPast ("-->"))
                return false;
        }
    }

    // One of the five named entities (in any letter case, as the framework
    // reads them) at p, which points at the '&'; 0 for anything else.
    char readEntity()
    {
        static constexpr struct { const char* name; char value; } entities[] = {
            { "&amp;", '&' }, { "&quot;", '"' }, { "&apos;", '\'' }, { "&lt;", '<' }, { "&gt;", '>' }
        };

        for (const auto& entity : entities)
        {
            const auto length = (int) std::strlen (entity.name);

            if (end - p >= length && equalsIgnoringAsciiCase (p, entity.name, (size_t) length))
            {
                p += length;
                return entity.value;
            }
        }

        return 0;
    }

    // A tag or attribute name at p, as the index of its entry in `names`;
    // -1 when there is no name or one name too many.
    int readName()
    {
        if (p == end || ! isNameStart (*p))
            return -1;

        const auto* start = p;
        while (p < end && isNameChar (*p))
            ++p;

        const auto length = (size_t) (p - start);

        for (size_t i = 0; i < names.size(); ++i)
            if (names[i].text.size() == length && std::memcmp (names[i].text.data(), start, length) == 0)
                return (int) i;

        if ((int) names.size() >= maxNames)
            return -1;

        const std::string text (start, length);
        names.push_back ({ text, juce::Identifier (juce::String::fromUTF8 (text.data(), (int) length)) });
        return (int) names.size() - 1;
    }

    // The attributes of a start tag, up to (not including) its '>' or "/>".
    bool readAttributes (juce::XmlElement& element)
    {
        std::uint64_t seen = 0;
        std::string value;

        for (;;)
        {
            if (p == end || ! isTagSpace (*p))
                return true;

            skipTagSpace();
            if (p == end || ! isNameStart (*p))
                return true;

            const auto nameIndex = readName();
            if (nameIndex < 0 || (seen & (std::uint64_t (1) << nameIndex)) != 0)
                return false;
            seen |= std::uint64_t (1) << nameIndex;

            skipTagSpace();
            if (p == end || *p != '=')
                return false;
            ++p;
            skipTagSpace();

            if (p == end || (*p != '"' && *p != '\''))
                return false;
            const auto quote = *p++;

            value.clear();
            for (;;)
            {
                if (p == end || *p == '<')
                    return false;

                if (*p == quote)
                    break;

                if (*p == '&')
                {
                    const auto c = readEntity();
                    if (c == 0)
                        return false;
                    value += c;
                }
                else
                {
                    value += *p++;
                }
            }
            ++p;

            element.setAttribute (names[(size_t) nameIndex].identifier, juce::String::fromUTF8 (value.data(), (int) value.size()));
        }
    }

    // Character data or an entity at p (which is not at a '<'), into pendingText.
    bool readCharacterData()
    {
        if (*p == '&')
        {
            const auto c = readEntity();
            if (c == 0)
                return false;
            pendingText += c;
            pendingTextUsed = true;
            return true;
        }

        // Line ends become '\n', as the framework's parser has them.
        if (*p == '\r')
        {
            ++p;
            if (p == end || *p != '\n')
                pendingText += '\n';
            return true;
        }

        const auto* start = p;
        const auto c = nextCodePoint (p);
        pendingText.append (start, (size_t) (p - start));
        pendingTextUsed = pendingTextUsed || ! juce::CharacterFunctions::isWhitespace (c);
        return true;
    }

    void addChild (std::unique_ptr<juce::XmlElement> child)
    {
        open.back().children.push_back (std::move (child));
    }

    void flushPendingText()
    {
        if (pendingTextUsed)
            addChild (std::unique_ptr<juce::XmlElement> (juce::XmlElement::createTextElement (
                juce::String::fromUTF8 (pendingText.data(), (int) pendingText.size()))));

        pendingText.clear();
        pendingTextUsed = false;
    }

    // The innermost open element with its children attached. Children are
    // inserted at the front, last first, because appending walks the list.
    std::unique_ptr<juce::XmlElement> closeInnermost()
    {
        auto closed = std::move (open.back());
        open.pop_back();

        for (auto child = closed.children.rbegin(); child != closed.children.rend(); ++child)
            closed.element->insertChildElement (child->release(), 0);

        return std::move (closed.element);
    }

    // The root element and everything inside it; p is at its start tag.
    std::unique_ptr<juce::XmlElement> readRootElement()
    {
        for (;;)
        {
            // A start tag.
            ++p;
            const auto nameIndex = readName();
            if (nameIndex < 0)
                return {};

            auto element = std::make_unique<juce::XmlElement> (names[(size_t) nameIndex].identifier);
            if (! readAttributes (*element))
                return {};

            if (startsWith ("/>"))
            {
                p += 2;
                if (open.empty())
                    return element;
                addChild (std::move (element));
            }
            else if (startsWith (">"))
            {
                ++p;
                if ((int) open.size() >= maxDepth)
                    return {};
                open.push_back ({ std::move (element), nameIndex, {} });
            }
            else
            {
                return {};
            }

            // The content up to the next start tag.
            for (;;)
            {
                if (p == end)
                    return {};

                if (*p != '<')
                {
                    if (! readCharacterData())
                        return {};
                    continue;
                }

                if (startsWith ("<!--"))
                {
                    p += 4;
                    if (! skipPast ("-->"))
                        return {};
                    continue;
                }

                flushPendingText();

                if (startsWith ("<![CDATA["))
                {
                    p += 9;
                    const auto* start = p;
                    if (! skipPast ("]]>"))
                        return {};
                    addChild (std::unique_ptr<juce::XmlElement> (juce::XmlElement::createTextElement (
                        juce::String::fromUTF8 (start, (int) (p - 3 - start)))));
                    continue;
                }

                if (startsWith ("</"))
                {
                    p += 2;
                    if (readName() != open.back().nameIndex)
                        return {};
                    skipTagSpace();
                    if (p == end || *p != '>')
                        return {};
                    ++p;

                    auto closed = closeInnermost();
                    if (open.empty())
                        return closed;
                    addChild (std::move (closed));
                    continue;
                }

                if (atStartTag())
                    break;

                return {};
            }
        }
    }
};
} // namespace

std::unique_ptr<juce::XmlElement> parse (const char* text, size_t numBytes)
{
    if (! isStrictUtf8 (text, numBytes))
        return {};

    return Parser (text, numBytes).document();
}
} // namespace stateDocument
