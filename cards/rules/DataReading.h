#pragma once
// Small readers for the attributes of game-definition nodes: a key present
// overwrites its field, a key absent leaves it; unreadable numbers read 0.
// Words outside their table take the table's fallback and leave a log line.

#include "cards/rules/RuleKeywords.h"
#include "core/data/XMLNode.h"
#include "platform/math/D3DXMath.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Solitaire::data {

using Ostrel::XMLNode;

const Ostrel::XMLAttribute* attr(const XMLNode& node, const wchar_t* key);
bool readBool(const XMLNode& node, const wchar_t* key, bool& out);
bool readInt(const XMLNode& node, const wchar_t* key, int32_t& out);
bool readInt16(const XMLNode& node, const wchar_t* key, int16_t& out);
bool readUInt(const XMLNode& node, const wchar_t* key, uint32_t& out);
bool readFloat(const XMLNode& node, const wchar_t* key, float& out);
bool readText(const XMLNode& node, const wchar_t* key, std::wstring& out);
// The blank-separated items of an attribute (empty items dropped); empty when absent.
std::vector<std::wstring> readWords(const XMLNode& node, const wchar_t* key, bool* present = nullptr);
std::vector<float> readFloats(const XMLNode& node, const wchar_t* key, bool* present = nullptr);
// Appends the text items of the first child of that name.
void appendNames(const XMLNode& node, const wchar_t* child, std::vector<std::wstring>& out);

// Keyword attributes; `where` names the node in the log line.
bool readColour(const XMLNode& node, const wchar_t* key, int32_t& out, const std::wstring& where);
bool readValue(const XMLNode& node, const wchar_t* key, int32_t& out, const std::wstring& where);
bool readPileType(const XMLNode& node, const wchar_t* key, int32_t& out, const std::wstring& where);
int32_t colourWord(const std::wstring& word, const wchar_t* key, const std::wstring& where);
int32_t valueWord(const std::wstring& word, const wchar_t* key, const std::wstring& where);
int32_t wrapWord(const std::wstring& word, const wchar_t* key, const std::wstring& where);
// Flag lists: unknown items are named in the log.
bool readFlags(const XMLNode& node, const wchar_t* key, uint32_t& out, uint32_t (*parse)(const std::wstring&),
               const std::wstring& where);

// Logs every attribute of `node` not in `known` (a typo in the data would
// otherwise silently keep a default).
void warnUnknownAttributes(const XMLNode& node, const std::vector<const wchar_t*>& known,
                           const std::wstring& where);

} // namespace Solitaire::data
