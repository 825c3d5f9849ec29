/*
 * Turns XML properties and attributes from tokens into values and back into short text. A parse
 * call looks at the single token at the given index and reports by its result whether the type
 * fits.
 */
#include "core/XMLNode.h"

namespace Ostrel {

bool XMLProperty::parse(const XMLTokenList& tokens, uint32_t index) {
    // The bounds test comes first, so the token is not touched when the index is past the end; on
    // failure the old value stays.
    if (index >= tokens.size() || tokens[index].type != XMLToken::TextItem)
        return false;
    m_value = tokens[index].text;
    return true;
}

bool XMLAttribute::parse(const XMLTokenList& tokens, uint32_t index) {
    if (index >= tokens.size() || tokens[index].type != XMLToken::Attribute)
        return false;
    return true;
}

bool XMLProperty::write(std::ostream&) const {
    return true;
}
bool XMLProperty::writeWide(std::ostream&) const {
    return true;
}
std::wstring XMLProperty::toString() const {
    // The bars inside the quotes set a property apart from an attribute value: abc becomes
    // "|abc|".
    return L"\"|" + m_value + L"|\"";
}
bool XMLAttribute::write(std::ostream&) const {
    return true;
}
bool XMLAttribute::writeWide(std::ostream&) const {
    return true;
}
std::wstring XMLAttribute::toString() const {
    return m_name + L"=\"" + m_value + L"\"";
}

bool XMLNode::load(const std::wstring&, int32_t) {
    return false;
}
bool XMLNode::save(const std::wstring&, bool) const {
    return false;
}
bool XMLNode::writeWide(std::ostream&, uint32_t) const {
    return true;
}
bool XMLNode::write(std::ostream&, uint32_t) const {
    return true;
}
bool XMLNode::buildFromTokens(const XMLTokenList&, uint32_t&) {
    return false;
}

} // namespace Ostrel
