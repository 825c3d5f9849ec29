// Reading and writing the tagged text format.
//
// The reader is tolerant: it never reports a syntax error, malformed input
// just loses the pieces it spoils. It only refuses a text without any element
// (and trees nested deeper than kXMLMaxDepth), with a log line.
//
// Escapes. Written as plain text, some values would not read back: in a text
// item a bar followed by another character loses the bar and "|\"" ends the
// item; in an attribute value a double quote ends the value and ">" the tag;
// anywhere, "<!--" and "<?xml" start a section the reader removes. Player text
// (a profile name) can hold any of these, so the writer escapes exactly what
// would not survive, and everything else is written unchanged:
// - in text items, every run of bars that is followed by another character
//   gets one bar more (the reader's own quoting); a run at the end stays;
// - a double quote directly after a bar (text items) or anywhere (attribute
//   values) becomes &quot;, ">" in attribute values becomes &gt;, a "<" that
//   starts "<!--" or "<?xml" becomes &lt;, and an "&" that starts one of these
//   four references becomes &amp;.
// The reader turns exactly these four references back in every value; any
// other "&" is plain text, so ordinary data reads as before.

#include "core/Utilities.h"
#include "core/files/AtomicWrite.h"
#include "core/files/File.h"
#include "core/Logger.h"
#include "core/data/XMLNode.h"
#include "core/data/XMLReader.h"
#include "platform/crt/Utf16.h"
#include "platform/win32/CodePage.h"

#include <ostream>
#include <string_view>
#include <utility>

namespace Ostrel {
namespace {

constexpr std::wstring_view kReferences[] = {L"&quot;", L"&gt;", L"&lt;", L"&amp;"};
constexpr wchar_t kReferenced[] = {L'"', L'>', L'<', L'&'};

bool startsWith(const std::wstring& text, size_t at, std::wstring_view part) {
    return at <= text.size() && text.size() - at >= part.size() &&
           text.compare(at, part.size(), part.data(), part.size()) == 0;
}

bool startsReference(const std::wstring& text, size_t at) {
    for (std::wstring_view reference : kReferences)
        if (startsWith(text, at, reference))
            return true;
    return false;
}

bool startsRemovedSection(const std::wstring& text, size_t at) {
    return startsWith(text, at, L"<!--") || startsWith(text, at, L"<?xml");
}

// Removes every section from `opener` to the next `closer` in one pass. The
// result equals searching the whole text from its start again after each
// removal: the output never holds an opener, so the next one found is the
// leftmost, also when a removal joins the pieces of one.
std::wstring removeSections(const std::wstring& text, std::wstring_view opener, std::wstring_view closer) {
    std::wstring out;
    out.reserve(text.size());
    const size_t n = text.size();
    const size_t openerLength = opener.size();
    const size_t closerLength = closer.size();
    size_t i = 0;
    while (i < n) {
        const wchar_t c = text[i++];
        out.push_back(c);
        if (c != opener.back() || out.size() < openerLength ||
            out.compare(out.size() - openerLength, openerLength, opener) != 0)
            continue;
        // The closer is searched from the opener's first character, so it may
        // overlap the opener ("<!-->" is one whole section).
        bool found = false;
        size_t resume = i;
        for (size_t k = 0; k < openerLength && !found; ++k) {
            bool match = true;
            for (size_t m = 0; m < closerLength && match; ++m) {
                const size_t p = k + m;
                if (p < openerLength)
                    match = opener[p] == closer[m];
                else
                    match = i + (p - openerLength) < n && text[i + (p - openerLength)] == closer[m];
            }
            if (match) {
                found = true;
                resume = k + closerLength > openerLength ? i + (k + closerLength - openerLength) : i;
            }
        }
        if (!found) {
            const size_t at = text.find(closer.data(), i, closerLength);
            if (at != std::wstring::npos) {
                found = true;
                resume = at + closerLength;
            }
        }
        out.resize(out.size() - openerLength);
        if (!found)
            return out; // an opener without its closer cuts the text
        i = resume;
    }
    return out;
}

void finishTag(const std::wstring& tag, XMLTokenList& tokens) {
    const size_t blank = tag.find(L' ');
    XMLToken token;
    token.text = blank == std::wstring::npos ? tag : tag.substr(0, blank);
    token.type = XMLToken::Tag;
    for (size_t k = tag.size(); k > 0; --k) {
        const wchar_t c = tag[k - 1];
        if (c == L' ' || c == L'\t')
            continue;
        if (c == L'/') {
            token.type = XMLToken::SelfClosingTag;
            if (blank == std::wstring::npos && !token.text.empty())
                token.text.pop_back();
        }
        break;
    }
    tokens.push_back(std::move(token));
    if (blank == std::wstring::npos)
        return;
    // The attributes: the rest of the tag from the blank on, one name="value"
    // after another; a piece without its two quotes ends the tag.
    size_t rest = blank;
    size_t sp = blank; // first blank at or after rest; kept so a long tag is scanned once
    while (rest < tag.size()) {
        const size_t eq = tag.find(L'=', rest);
        if (eq == std::wstring::npos)
            break;
        if (sp != std::wstring::npos && sp < rest)
            sp = tag.find(L' ', rest);
        const size_t start = sp < eq ? sp + 1 : rest;
        const size_t q1 = tag.find(L'"', eq + 1);
        if (q1 == std::wstring::npos)
            break;
        const size_t q2 = tag.find(L'"', q1 + 1);
        if (q2 == std::wstring::npos)
            break;
        tokens.push_back(XMLToken{tag.substr(start, q2 - start + 1), XMLToken::Attribute});
        rest = q2 + 1;
    }
}

void appendTabs(std::wstring& out, uint32_t depth) {
    out.append(depth, L'\t');
}

void serialize(const XMLNode& node, std::wstring& out, uint32_t depth) {
    appendTabs(out, depth);
    out += L'<';
    out += node.getName();
    for (const XMLAttribute* attribute : node.getAttributes()) {
        out += L' ';
        out += attribute->getName();
        out += L"=\"";
        out += xmlEscapeAttributeValue(attribute->getValue());
        out += L'"';
    }
    const bool hasChildren = node.getChildCount() > 0;
    const bool hasItems = node.getPropertyCount() > 0;
    if (!hasChildren && !hasItems && node.getAttributeCount() > 0) {
        out += L"/>";
        return;
    }
    out += L'>';
    out += hasChildren ? L'\n' : L' ';
    if (hasItems && hasChildren && depth != 0)
        appendTabs(out, depth);
    const auto& items = node.getProperties();
    for (size_t i = 0; i < items.size(); ++i) {
        out += L"\"|";
        out += xmlEscapeTextItem(items[i]->getValue());
        out += L"|\"";
        out += (i + 1 == items.size() && hasChildren) ? L'\n' : L' ';
    }
    for (const XMLNode* child : node.getChildren()) {
        serialize(*child, out, depth + 1);
        out += L'\n';
    }
    if (hasChildren && depth != 0)
        appendTabs(out, depth);
    out += L"</";
    out += node.getName();
    out += L'>';
}

void writeUtf16(std::ostream& out, const std::wstring& text) {
    const std::string bytes = crt::wideToUtf16Le(text);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void writeUtf8(std::ostream& out, const std::wstring& text) {
    const std::string bytes = win32::wideToUtf8(text.data(), text.size());
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A short quote of the source for log lines: the file name, or the start of a text.
// A damaged file's bytes would go into the log as they are: only plain
// printable characters are shown, each other one as "?".
std::wstring printableHead(const std::wstring& text, size_t length) {
    std::wstring head = text.substr(0, length);
    for (wchar_t& c : head)
        if (c < L' ' || c > L'~')
            c = L'?';
    return head;
}

std::wstring describe(const std::wstring& source, int32_t mode) {
    if (mode == 0)
        return L"\"" + shownPath(source) + L"\"";
    const std::wstring head = printableHead(source, 40);
    return L"text \"" + head + (source.size() > 40 ? L"...\"" : L"\"") + L" (" + std::to_wstring(source.size()) +
           L" characters)";
}

} // namespace

std::wstring xmlRemoveSpecialSections(const std::wstring& text) {
    // Most files hold neither; they are passed through without a copy per pass.
    const bool headers = text.find(L"<?xml") != std::wstring::npos;
    std::wstring cleaned = headers ? removeSections(text, L"<?xml", L"?>") : text;
    if (cleaned.find(L"<!--") == std::wstring::npos)
        return cleaned;
    return removeSections(cleaned, L"<!--", L"-->");
}

void xmlTokenize(const std::wstring& text, XMLTokenList& tokens) {
    int state = 0;
    std::wstring token;
    for (const wchar_t c : text) {
        switch (state) {
        case 0: // outside
            if (c == L'<')
                state = 1;
            else if (c == L'"')
                state = 2;
            break;
        case 1: // in a tag
            if (c == L'>') {
                finishTag(token, tokens);
                token.clear();
                state = 0;
            } else {
                token.push_back(c);
            }
            break;
        case 2: // after a quote: only a bar opens a text item
            state = c == L'|' ? 3 : 0;
            break;
        case 3: // in a text item
            if (c == L'|')
                state = 4;
            else
                token.push_back(c);
            break;
        case 4: // after a bar
            if (c == L'"') {
                tokens.push_back(XMLToken{std::move(token), XMLToken::TextItem});
                token.clear();
                state = 0;
            } else {
                token.push_back(c);
                if (c != L'|')
                    state = 3;
            }
            break;
        }
    }
}

std::wstring xmlEscapeTextItem(const std::wstring& value) {
    std::wstring out;
    out.reserve(value.size() + 8);
    const size_t n = value.size();
    size_t i = 0;
    while (i < n) {
        const wchar_t c = value[i];
        if (c == L'|') {
            size_t end = i;
            while (end < n && value[end] == L'|')
                ++end;
            out.append(end - i, L'|');
            if (end < n)
                out.push_back(L'|');
            i = end;
            continue;
        }
        if (c == L'"' && i > 0 && value[i - 1] == L'|')
            out += L"&quot;";
        else if (c == L'<' && startsRemovedSection(value, i))
            out += L"&lt;";
        else if (c == L'&' && startsReference(value, i))
            out += L"&amp;";
        else
            out.push_back(c);
        ++i;
    }
    return out;
}

std::wstring xmlEscapeAttributeValue(const std::wstring& value) {
    std::wstring out;
    out.reserve(value.size() + 8);
    for (size_t i = 0; i < value.size(); ++i) {
        const wchar_t c = value[i];
        if (c == L'"')
            out += L"&quot;";
        else if (c == L'>')
            out += L"&gt;";
        else if (c == L'<' && startsRemovedSection(value, i))
            out += L"&lt;";
        else if (c == L'&' && startsReference(value, i))
            out += L"&amp;";
        else
            out.push_back(c);
    }
    return out;
}

std::wstring xmlUnescape(const std::wstring& value) {
    if (value.find(L'&') == std::wstring::npos)
        return value;
    std::wstring out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size();) {
        bool replaced = false;
        if (value[i] == L'&') {
            for (size_t r = 0; r < std::size(kReferences); ++r) {
                if (startsWith(value, i, kReferences[r])) {
                    out.push_back(kReferenced[r]);
                    i += kReferences[r].size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            out.push_back(value[i++]);
    }
    return out;
}

bool XMLProperty::parse(const XMLTokenList& tokens, uint32_t index) {
    if (index >= tokens.size() || tokens[index].type != XMLToken::TextItem)
        return false;
    m_value = xmlUnescape(tokens[index].text);
    return true;
}

bool XMLAttribute::parse(const XMLTokenList& tokens, uint32_t index) {
    if (index >= tokens.size() || tokens[index].type != XMLToken::Attribute)
        return false;
    const std::wstring& text = tokens[index].text;
    const size_t eq = text.find(L'=');
    std::wstring name = text.substr(0, eq);
    const size_t first = name.find_first_not_of(L' ');
    const size_t last = name.find_last_not_of(L' ');
    m_name = first == std::wstring::npos ? std::wstring() : name.substr(first, last - first + 1);
    std::wstring value = eq == std::wstring::npos ? std::wstring() : text.substr(eq + 1);
    if (!value.empty() && value.front() == L'"')
        value.erase(0, 1);
    if (!value.empty() && value.back() == L'"')
        value.pop_back();
    m_value = xmlUnescape(value);
    return true;
}

std::wstring XMLProperty::toString() const {
    return L"\"|" + m_value + L"|\"";
}
std::wstring XMLAttribute::toString() const {
    return m_name + L"=\"" + m_value + L"\"";
}

bool XMLProperty::writeWide(std::ostream& out) const {
    writeUtf16(out, L"\"|" + xmlEscapeTextItem(m_value) + L"|\"");
    return true;
}

bool XMLProperty::write(std::ostream& out) const {
    writeUtf8(out, L"\"|" + xmlEscapeTextItem(m_value) + L"|\"");
    return true;
}

bool XMLAttribute::writeWide(std::ostream& out) const {
    writeUtf16(out, m_name + L"=\"" + xmlEscapeAttributeValue(m_value) + L"\"");
    return true;
}

bool XMLAttribute::write(std::ostream& out) const {
    writeUtf8(out, m_name + L"=\"" + xmlEscapeAttributeValue(m_value) + L"\"");
    return true;
}

bool XMLNode::buildFromTokens(const XMLTokenList& tokens, uint32_t& index) {
    bool tooDeep = false;
    return buildFromTokens(tokens, index, 0, tooDeep);
}

bool XMLNode::buildFromTokens(const XMLTokenList& tokens, uint32_t& index, uint32_t depth, bool& tooDeep) {
    if (index >= tokens.size())
        return false;
    const XMLToken& tag = tokens[index];
    if (tag.type != XMLToken::Tag && tag.type != XMLToken::SelfClosingTag)
        return false;
    if (depth >= kXMLMaxDepth) {
        tooDeep = true;
        return false;
    }
    m_name = tag.text;
    const std::wstring closing = L"/" + m_name;
    const bool selfClosing = tag.type == XMLToken::SelfClosingTag;
    ++index;
    bool result = true;
    while (index < tokens.size()) {
        const XMLToken& token = tokens[index];
        if (token.text == closing)
            break;
        if (selfClosing && token.type != XMLToken::Attribute)
            break;
        if (token.type == XMLToken::Tag || token.type == XMLToken::SelfClosingTag) {
            if (!token.text.empty() && token.text[0] != L'/') {
                XMLNode* child = new XMLNode();
                const bool ok = child->buildFromTokens(tokens, index, depth + 1, tooDeep);
                addChild(child);
                if (tooDeep)
                    return false;
                result = result && ok;
            }
        } else if (token.type == XMLToken::TextItem) {
            XMLProperty* item = new XMLProperty();
            result = item->parse(tokens, index) && result;
            addProperty(item);
        } else if (token.type == XMLToken::Attribute) {
            XMLAttribute* attribute = new XMLAttribute(std::wstring());
            result = attribute->parse(tokens, index) && result;
            addAttribute(attribute);
        }
        ++index;
    }
    if (selfClosing)
        --index;
    return result;
}

bool XMLNode::load(const std::wstring& source, int32_t mode) {
    std::wstring text;
    if (mode == 0) {
        File file(L"OstrelXMLNode_" + source);
        if (!file.open(source, GOBManager::instance()->findOrder(L"DEFAULT"))) {
            logWarning(L"XMLNode::load: file not found: \"" + shownPath(source) + L"\"");
            return false;
        }
        text = file.readAll();
    } else if (mode != 1) {
        logError(L"XMLNode::load: unknown mode " + std::to_wstring(mode));
        return false;
    }
    const std::wstring& raw = mode == 0 ? text : source;

    XMLTokenList tokens;
    xmlTokenize(xmlRemoveSpecialSections(raw), tokens);
    if (tokens.empty()) {
        logError(L"XMLNode::load: no element in " + describe(source, mode));
        return false;
    }
    // Built aside, so a refused text leaves this node as it was.
    XMLNode root;
    uint32_t index = 0;
    bool tooDeep = false;
    const bool ok = root.buildFromTokens(tokens, index, 0, tooDeep);
    if (tooDeep) {
        logError(L"XMLNode::load: elements nested deeper than " + std::to_wstring(kXMLMaxDepth) + L" in " +
                 describe(source, mode));
        return false;
    }
    if (!ok) {
        logError(L"XMLNode::load: no element at the start of " + describe(source, mode));
        return false;
    }
    // The root takes everything up to the end when its closing tag never
    // comes: taken as it stands, but a file cut off in the middle is said.
    if (index >= tokens.size() && tokens.front().type != XMLToken::SelfClosingTag)
        logWarning(L"XMLNode::load: the element <" + printableHead(root.getName(), 40) + L"> is not closed; " + describe(source, mode) +
                   L" may be cut off");
    appendContentOf(root);
    return true;
}

bool XMLNode::save(const std::wstring& fileName, bool) const {
    std::wstring text;
    serialize(*this, text, 0);
    std::string bytes = "\xFF\xFE";
    crt::appendUtf16Le(bytes, text);
    return writeFileAtomically(fileName, bytes);
}

bool XMLNode::writeWide(std::ostream& out, uint32_t depth) const {
    std::wstring text;
    serialize(*this, text, depth);
    writeUtf16(out, text);
    return true;
}

bool XMLNode::write(std::ostream& out, uint32_t depth) const {
    std::wstring text;
    serialize(*this, text, depth);
    writeUtf8(out, text);
    return true;
}

} // namespace Ostrel
