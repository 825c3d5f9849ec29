#pragma once
// The steps of reading and writing the tagged text format, open for tests
// and the fuzzer. XMLNode::load and XMLNode::save are the ordinary entry.

#include "core/data/XMLNode.h"

#include <string>

namespace Ostrel {

// Deeper elements make a load fail: the builder, the copy and the destructor
// recurse, and no data file comes near this.
constexpr uint32_t kXMLMaxDepth = 256;

// Step 1: everything from "<?xml" to the next "?>", then from "<!--" to the
// next "-->", is removed wherever it stands; an opener without its closer
// cuts the text there.
std::wstring xmlRemoveSpecialSections(const std::wstring& text);

// Step 2: the tokens of a text that step 1 has cleaned.
void xmlTokenize(const std::wstring& text, XMLTokenList& tokens);

// The escapes of the writer, undone by XMLProperty::parse and
// XMLAttribute::parse (see XMLFormat.cpp).
std::wstring xmlEscapeTextItem(const std::wstring& value);
std::wstring xmlEscapeAttributeValue(const std::wstring& value);
std::wstring xmlUnescape(const std::wstring& value);

} // namespace Ostrel
