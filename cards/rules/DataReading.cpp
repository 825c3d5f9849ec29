/*
 * Turns the attributes of XML nodes into typed values for the game definition. The typed readers
 * find their key through attr, write to their out argument only if it exists and return whether it
 * did, so a caller can set defaults first and then call them in a row. Keywords pass through the
 * word functions or a flag parser, and text that these do not recognise is logged, not rejected.
 * warnUnknownAttributes does the same for the keys themselves.
 */
#include "cards/rules/DataReading.h"

#include "core/Logger.h"

#include <algorithm>
#include <cwchar>

namespace Solitaire::data {

const Ostrel::XMLAttribute* attr(const XMLNode& node, const wchar_t* key) {
    return node.findAttribute(key);
}

bool readBool(const XMLNode& node, const wchar_t* key, bool& out) {
    if (const auto* a = attr(node, key)) {
        out = a->asBool();
        return true;
    }
    return false;
}

bool readInt(const XMLNode& node, const wchar_t* key, int32_t& out) {
    if (const auto* a = attr(node, key)) {
        out = a->asInt();
        return true;
    }
    return false;
}

bool readInt16(const XMLNode& node, const wchar_t* key, int16_t& out) {
    if (const auto* a = attr(node, key)) {
        // Keeps the low 16 bits instead of clamping, so a number out of range wraps: 70000 gives
        // 4464 and 65535 gives -1.
        out = int16_t(uint16_t(uint32_t(a->asInt()) & 0xFFFFu));
        return true;
    }
    return false;
}

bool readUInt(const XMLNode& node, const wchar_t* key, uint32_t& out) {
    if (const auto* a = attr(node, key)) {
        out = uint32_t(a->asLong());
        return true;
    }
    return false;
}

bool readFloat(const XMLNode& node, const wchar_t* key, float& out) {
    if (const auto* a = attr(node, key)) {
        out = a->asFloat();
        return true;
    }
    return false;
}

bool readText(const XMLNode& node, const wchar_t* key, std::wstring& out) {
    if (const auto* a = attr(node, key)) {
        out = a->getValue();
        return true;
    }
    return false;
}

// Only the space character separates words, so a tab stays inside its word. Through present a
// caller can tell a missing key from one without words, as both return an empty list.
std::vector<std::wstring> readWords(const XMLNode& node, const wchar_t* key, bool* present) {
    std::vector<std::wstring> words;
    const auto* a = attr(node, key);
    if (present)
        *present = a != nullptr;
    if (!a)
        return words;
    std::wstring item;
    for (wchar_t c : a->getValue()) {
        if (c == L' ') {
            if (!item.empty())
                words.push_back(item);
            item.clear();
        } else {
            item.push_back(c);
        }
    }
    if (!item.empty())
        words.push_back(item);
    return words;
}

std::vector<float> readFloats(const XMLNode& node, const wchar_t* key, bool* present) {
    std::vector<float> values;
    // Each word yields exactly one number, so positions hold: an unreadable word leaves a 0 in its
    // place.
    for (const std::wstring& w : readWords(node, key, present))
        values.push_back(Ostrel::XMLProperty(w).asFloat());
    return values;
}

// Entries already in out stay, and a missing child adds nothing.
void appendNames(const XMLNode& node, const wchar_t* child, std::vector<std::wstring>& out) {
    if (const XMLNode* c = node.findChild(child))
        for (const Ostrel::XMLProperty* p : c->getProperties())
            out.push_back(p->getValue());
}

namespace {
// The fallback is only printed here; the value itself has already been chosen by the caller.
void logUnknown(const std::wstring& word, const wchar_t* key, const std::wstring& where,
                const wchar_t* fallback) {
    Ostrel::logWarning(L"Game definition: " + where + L": " + key + L"=\"" + word +
                       L"\" is no known word; read as " + fallback);
}
} // namespace

int32_t colourWord(const std::wstring& word, const wchar_t* key, const std::wstring& where) {
    const int32_t code = colourRuleFromText(word);
    // NICHTS is both a real word and the result for an unknown one, so the code alone cannot tell
    // them apart and the text is compared too.
    if (code == COLOUR_NICHTS && word != L"NICHTS")
        logUnknown(word, key, where, L"NICHTS");
    return code;
}

int32_t valueWord(const std::wstring& word, const wchar_t* key, const std::wstring& where) {
    const int32_t code = valueRuleFromText(word);
    if (code == VALUE_NICHTS && word != L"NICHTS")
        logUnknown(word, key, where, L"NICHTS");
    return code;
}

int32_t wrapWord(const std::wstring& word, const wchar_t* key, const std::wstring& where) {
    const int32_t code = wrapModeFromText(word);
    // WRAP_UNKNOWN is a code of its own, so no text check is needed. It is returned as it stands;
    // the 13 appears only in the log text.
    if (code == WRAP_UNKNOWN)
        logUnknown(word, key, where, L"13");
    return code;
}

bool readColour(const XMLNode& node, const wchar_t* key, int32_t& out, const std::wstring& where) {
    if (const auto* a = attr(node, key)) {
        out = colourWord(a->getValue(), key, where);
        return true;
    }
    return false;
}

bool readValue(const XMLNode& node, const wchar_t* key, int32_t& out, const std::wstring& where) {
    if (const auto* a = attr(node, key)) {
        out = valueWord(a->getValue(), key, where);
        return true;
    }
    return false;
}

bool readPileType(const XMLNode& node, const wchar_t* key, int32_t& out, const std::wstring& where) {
    if (const auto* a = attr(node, key)) {
        out = pileTypeFromText(a->getValue());
        // BASIS is also the fallback, so its three accepted spellings are ruled out before
        // logging.
        if (out == PILE_BASIS && a->getValue() != L"BASIS" && a->getValue() != L"2" &&
            a->getValue() != L"FOUNDATION")
            logUnknown(a->getValue(), key, where, L"BASIS");
        return true;
    }
    return false;
}

bool readFlags(const XMLNode& node, const wchar_t* key, uint32_t& out, uint32_t (*parse)(const std::wstring&),
               const std::wstring& where) {
    bool present = false;
    const std::vector<std::wstring> words = readWords(node, key, &present);
    if (!present)
        return false;
    // The whole value is parsed for the result; the words are then parsed one by one just to find
    // those that yield no flag. NONE is exempt, as its zero is meant.
    out = parse(attr(node, key)->getValue());
    for (const std::wstring& w : words)
        if (w != L"NONE" && parse(w) == 0)
            logUnknown(w, key, where, L"nothing");
    return true;
}

void warnUnknownAttributes(const XMLNode& node, const std::vector<const wchar_t*>& known,
                           const std::wstring& where) {
    // Only logs and leaves the node alone. A key that a caller starts to read must also join its
    // known list, or it is reported as ignored although it is used.
    for (const Ostrel::XMLAttribute* a : node.getAttributes()) {
        const bool isKnown =
            std::any_of(known.begin(), known.end(), [&](const wchar_t* k) { return a->getName() == k; });
        if (!isKnown)
            Ostrel::logWarning(L"Game definition: " + where + L": unknown key " + a->getName() + L" ignored");
    }
}

} // namespace Solitaire::data
