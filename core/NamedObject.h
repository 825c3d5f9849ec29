#pragma once
// Common base of the engine's data objects: a name for look-ups, an id that
// is unique for the life of the process, a reference count and a few user
// pointers. Persistent classes read and write their node through load/save.

#include "core/Sigslot.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Ostrel {

class XMLNode;

class NamedObject : public sigslot::has_slots {
public:
    // Named by its id in decimal.
    NamedObject();
    explicit NamedObject(const std::wstring& name);
    // Named by the node's attribute "NAME", else by its id.
    explicit NamedObject(XMLNode& node);
    // Copies name and user pointers; takes a fresh id, a count of 1 and no connections.
    NamedObject(const NamedObject& other);
    ~NamedObject() override;

    // Copies only the name.
    NamedObject& operator=(const NamedObject& other);

    void addRef();
    // Deletes the object when the count reaches 0; only for objects made with new.
    void release();
    uint32_t getRefCount() const { return m_refCount; }

    const std::wstring& getName() const { return m_name; }
    // Emits sigRenamed on every call, also when the name does not change.
    void setName(const std::wstring& name);
    const uint32_t& getId() const { return m_id; }

    void setUserData(void* value, const uint32_t& index);
    void* getUserData(const uint32_t& index) const;

    virtual void load(XMLNode& node);
    virtual void save(XMLNode& node);

    // Ordinal order of the names, for sorting lists of object pointers.
    static bool lessByName(const NamedObject* a, const NamedObject* b);

    // Emitted at the very start of destruction; the pointer is only a key then.
    sigslot::signal1<NamedObject*> sigDestroyed;
    // Object, new name, old name.
    sigslot::signal3<NamedObject*, const std::wstring&, const std::wstring&> sigRenamed;

    std::vector<void*> m_userData;

    static uint32_t s_nextId;

private:
    std::wstring m_name;
    uint32_t m_id;
    uint32_t m_refCount = 1;
};

} // namespace Ostrel
