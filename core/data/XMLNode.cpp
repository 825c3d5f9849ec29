/*
 * Holds the ownership and lookup side of the tree node. A node owns raw pointers to its children,
 * text items and attributes, and clear() deletes them for the destructor and both assignments.
 * Copying rebuilds the whole subtree, while moving and appendContentOf() hand the pointers over
 * and empty the source, so that two nodes do not delete the same object. Lookups scan in insertion
 * order and return pointers the node still owns.
 */
#include "core/data/XMLNode.h"

#include <utility>

namespace Ostrel {

XMLNode::XMLNode(const XMLNode& other) {
    copyFrom(other);
}

XMLNode::XMLNode(XMLNode&& other) noexcept
    : m_name(std::move(other.m_name)), m_attributes(std::move(other.m_attributes)),
      m_properties(std::move(other.m_properties)), m_children(std::move(other.m_children)) {
    // The pointers now belong to this node; any left in the source would be deleted a second time
    // by its destructor.
    other.m_attributes.clear();
    other.m_properties.clear();
    other.m_children.clear();
}

XMLNode& XMLNode::operator=(const XMLNode& other) {
    // Without this test clear() would destroy the content about to be copied.
    if (this == &other)
        return *this;
    clear();
    copyFrom(other);
    return *this;
}

XMLNode& XMLNode::operator=(XMLNode&& other) noexcept {
    if (this == &other)
        return *this;
    clear();
    m_name = std::move(other.m_name);
    // clear() has left these vectors empty, so each swap also empties the source.
    m_attributes.swap(other.m_attributes);
    m_properties.swap(other.m_properties);
    m_children.swap(other.m_children);
    other.m_name.clear();
    return *this;
}

XMLNode::~XMLNode() {
    clear();
}

void XMLNode::clear() {
    // Deleting a child runs its own clear(), so the recursion goes as deep as the tree.
    for (XMLNode* child : m_children)
        delete child;
    m_children.clear();
    for (XMLProperty* item : m_properties)
        delete item;
    m_properties.clear();
    for (XMLAttribute* attribute : m_attributes)
        delete attribute;
    m_attributes.clear();
    m_name.clear();
}

// Appends deep copies, so the vectors must be empty on entry: new in the copy constructor, cleared
// in the assignment.
void XMLNode::copyFrom(const XMLNode& other) {
    m_name = other.m_name;
    m_children.reserve(other.m_children.size());
    for (const XMLNode* child : other.m_children)
        m_children.push_back(new XMLNode(*child));
    m_properties.reserve(other.m_properties.size());
    for (const XMLProperty* item : other.m_properties)
        m_properties.push_back(new XMLProperty(item->getValue()));
    m_attributes.reserve(other.m_attributes.size());
    for (const XMLAttribute* attribute : other.m_attributes)
        m_attributes.push_back(new XMLAttribute(attribute->getName(), attribute->getValue()));
}

// Existing items stay in front, so after a second load() into the same node findAttribute() still
// returns the older of two equal names.
void XMLNode::appendContentOf(XMLNode& other) {
    m_name = other.m_name;
    m_attributes.insert(m_attributes.end(), other.m_attributes.begin(), other.m_attributes.end());
    m_properties.insert(m_properties.end(), other.m_properties.begin(), other.m_properties.end());
    m_children.insert(m_children.end(), other.m_children.begin(), other.m_children.end());
    other.m_attributes.clear();
    other.m_properties.clear();
    other.m_children.clear();
}

XMLAttribute* XMLNode::addAttribute(XMLAttribute* attribute) {
    if (attribute)
        m_attributes.push_back(attribute);
    return attribute;
}

XMLProperty* XMLNode::addProperty(XMLProperty* item) {
    if (item)
        m_properties.push_back(item);
    return item;
}

XMLNode* XMLNode::addChild(XMLNode* child) {
    if (child)
        m_children.push_back(child);
    return child;
}

XMLAttribute* XMLNode::findAttribute(const std::wstring& name) const {
    for (XMLAttribute* attribute : m_attributes)
        if (attribute->getName() == name)
            return attribute;
    return nullptr;
}

XMLNode* XMLNode::findChild(const std::wstring& name, int32_t occurrence) const {
    if (name.empty()) {
        // With an empty name the occurrence is a plain position among all children.
        if (m_children.empty())
            return nullptr;
        if (occurrence <= 0)
            return m_children.front();
        return static_cast<size_t>(occurrence) < m_children.size() ? m_children[occurrence] : nullptr;
    }
    int64_t count = 0;
    for (XMLNode* child : m_children) {
        if (child->m_name != name)
            continue;
        // Occurrence 0 stops at the first match (1 > 0), occurrence 2 at the third (3 > 2); a
        // negative one also gives the first.
        if (++count > occurrence)
            return child;
    }
    return nullptr;
}

uint32_t XMLNode::countChildren(const std::wstring& name) const {
    if (name.empty())
        return getChildCount();
    uint32_t count = 0;
    for (const XMLNode* child : m_children)
        if (child->m_name == name)
            ++count;
    return count;
}

XMLProperty* XMLNode::getProperty(uint32_t index) const {
    return index < m_properties.size() ? m_properties[index] : nullptr;
}

XMLAttribute* XMLNode::getAttribute(uint32_t index) const {
    return index < m_attributes.size() ? m_attributes[index] : nullptr;
}

XMLNode* XMLNode::getChild(uint32_t index) const {
    return index < m_children.size() ? m_children[index] : nullptr;
}

bool XMLNode::isEmpty() const {
    return m_children.empty() && m_properties.empty() && m_attributes.empty();
}

} // namespace Ostrel
