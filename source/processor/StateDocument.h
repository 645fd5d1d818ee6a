#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

// Reads the text of a saved state into an XML tree, in time proportional to
// its length whatever it holds.
//
// Only a strict subset of XML is accepted: the subset every saved state is
// written in, plus comments, CDATA sections, text between elements and the
// five named entities. Anything else (processing instructions other than one
// leading declaration, DOCTYPEs, other entities, mismatched or missing closing
// tags, duplicate attributes, bytes that are not UTF-8, ...) gives nullptr, as
// do documents that nest deeper than maxDepth or use more than maxNames
// different tag and attribute names. For the text it accepts, the tree has the
// same elements, attributes and text elements as juce::parseXML gives; but it
// never runs the framework's parser, whose handling of damaged text differs
// between framework versions and can loop forever.
namespace stateDocument
{
// Saved states nest five deep (root, Presets, Preset, Notes, Note).
constexpr int maxDepth = 64;

// Saved states use 23 different names. The bound keeps every attribute
// lookup short and the framework's global pool of names small.
constexpr int maxNames = 64;

std::unique_ptr<juce::XmlElement> parse (const char* text, size_t numBytes);

// True when the bytes are well-formed UTF-8: no stray continuation bytes, no
// truncated sequences, no overlong forms, no surrogates, nothing above
// U+10FFFF.
bool isStrictUtf8 (const char* text, size_t numBytes);
} // namespace stateDocument
