/*
 * Gives engine objects their identity and lifetime. Every constructor takes the next value of one
 * shared counter, and that number in decimal serves as the name until a node or setName() supplies
 * another. Renaming through setName() and destruction are announced by signals, while load() and
 * operator= change the name silently.
 */
#include "core/NamedObject.h"

#include "core/data/XMLNode.h"

#include "core/data/XMLNode.h"

#include <algorithm>
#include <string>

namespace Ostrel {

uint32_t NamedObject::s_nextId = 0;

NamedObject::NamedObject() : m_id(s_nextId++) {
    m_name = std::to_wstring(m_id);
}

NamedObject::NamedObject(const std::wstring& name) : m_name(name), m_id(s_nextId++) {}

NamedObject::NamedObject(XMLNode& node) : m_id(s_nextId++) {
    m_name = std::to_wstring(m_id);
    // The qualified call runs this class's load() alone: the derived part is not constructed yet,
    // so a derived class has to read its own data.
    NamedObject::load(node);
}

NamedObject::NamedObject(const NamedObject& other)
    : sigslot::has_slots(), m_userData(other.m_userData), m_name(other.m_name), m_id(s_nextId++) {}

NamedObject::~NamedObject() {
    sigDestroyed.emit(this);
    m_name.clear();
    m_userData.clear();
}

NamedObject& NamedObject::operator=(const NamedObject& other) {
    if (this != &other)
        m_name = other.m_name;
    return *this;
}

void NamedObject::addRef() {
    ++m_refCount;
}

void NamedObject::release() {
    // Decrementing an unsigned 0 would wrap to 4294967295.
    if (m_refCount == 0)
        return;
    if (--m_refCount == 0)
        delete this;
}

void NamedObject::setName(const std::wstring& name) {
    // Copied before the assignment, since the slots receive both names.
    const std::wstring old = m_name;
    m_name = name;
    sigRenamed.emit(this, m_name, old);
}

void NamedObject::setUserData(void* value, const uint32_t& index) {
    // Index 5 on an empty list grows it to 6 entries, the new ones null.
    if (m_userData.size() <= index)
        m_userData.resize(static_cast<size_t>(index) + 1, nullptr);
    m_userData[index] = value;
}

void* NamedObject::getUserData(const uint32_t& index) const {
    return index < m_userData.size() ? m_userData[index] : nullptr;
}

void NamedObject::load(XMLNode& node) {
    // Loading sets the name quietly: registries file objects after loading them.
    if (const XMLAttribute* name = node.findAttribute(L"NAME"))
        m_name = name->getValue();
}

void NamedObject::save(XMLNode& node) {
    node.addAttribute(new XMLAttribute(L"NAME", m_name));
}

namespace {

// Names order by their UTF-16 code units, so characters beyond U+FFFF sort
// as their surrogates do (below U+E000).
uint32_t utf16SortKey(wchar_t c) {
    const auto u = static_cast<uint32_t>(c);
    if (u < 0x10000)
        return u << 16;
    // U+10000 gives 0xD800DC00, below the 0xE0000000 of U+E000 although its code point is larger.
    const uint32_t v = u - 0x10000;
    return ((0xD800 + (v >> 10)) << 16) | (0xDC00 + (v & 0x3FF));
}

} // namespace

bool NamedObject::lessByName(const NamedObject* a, const NamedObject* b) {
    const std::wstring& x = a->m_name;
    const std::wstring& y = b->m_name;
    const size_t n = std::min(x.size(), y.size());
    for (size_t i = 0; i < n; ++i) {
        if (x[i] != y[i])
            return utf16SortKey(x[i]) < utf16SortKey(y[i]);
    }
    // The shared part is equal, so "Tree" comes before "Tree2"; equal names give false, as a
    // strict ordering needs.
    return x.size() < y.size();
}

} // namespace Ostrel
