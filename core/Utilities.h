#pragma once
// Small helpers shared across the engine.

#include "core/FlagSet.h"
#include "core/NamedObject.h"
#include "core/Sigslot.h"

#include "platform/math/D3DXMath.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

struct FRECT;

namespace Ostrel {

// The overlap of two rectangles whose ranges may be given in either order.
// Touching rectangles overlap (with zero width). False, and `out` untouched,
// when they are apart; the result is always normalised.
bool intersectRects(FRECT& out, const FRECT& a, const FRECT& b);

// Releases the object and nulls the pointer; a null pointer is left alone.
template <class T> void releaseNamedObject(T*& object) {
    static_assert(std::is_base_of_v<NamedObject, T>, "releaseNamedObject needs a named object");
    if (object) {
        object->release();
        object = nullptr;
    }
}

// The first element whose name equals `name` exactly; null when none does.
// Elements must not be null.
template <class List> typename List::value_type findNamedObject(const List& list, const std::wstring& name) {
    for (const auto& element : list) {
        if (element->getName() == name)
            return element;
    }
    return nullptr;
}

// Conversions in the system code page (Windows-1252). Characters it cannot
// hold become a blank; the text ends at the first null character.
std::string wideToAnsi(const std::wstring& text);
std::wstring ansiToWide(const std::string& text);

// A path the program keeps in its own form ("C:\\folder\\file", "data\\x")
// as the player's system writes it, for messages and the log: the file's real
// place where it can be found, else the path with "/" between its parts.
std::wstring shownPath(const std::wstring& path);

// Walks the integer points of a line (Bresenham), emitting itself with each
// point's x and y. A slot ends the walk by clearing m_running.
class LineWalker : public sigslot::signal2<const int32_t&, const int32_t&> {
public:
    // Both points are truncated toward zero.
    LineWalker(const D3DXVECTOR2& from, const D3DXVECTOR2& to);

    void run();

    int32_t m_startX, m_startY;
    int32_t m_endX, m_endY;
    int32_t m_currentX = 0, m_currentY = 0;
    bool m_running = false;
};

// Holds objects that depend on the network library and shuts the library
// down at exit, after releasing them.
class NetLibraryGuard {
public:
    static NetLibraryGuard& getInstance();
    ~NetLibraryGuard();
    NetLibraryGuard(const NetLibraryGuard&) = delete;
    NetLibraryGuard& operator=(const NetLibraryGuard&) = delete;

private:
    NetLibraryGuard() = default;
    std::vector<NamedObject*> m_objects;
    bool m_started = false;
};

// A process-wide table of plain values under a lock.
class InstanceRegistry {
public:
    static InstanceRegistry& getInstance();
    ~InstanceRegistry();
    InstanceRegistry(const InstanceRegistry&) = delete;
    InstanceRegistry& operator=(const InstanceRegistry&) = delete;

    bool isShuttingDown() const { return m_shuttingDown; }

private:
    InstanceRegistry() = default;
    std::unordered_map<uint32_t, uintptr_t> m_values;
    std::recursive_mutex m_lock;
    bool m_shuttingDown = false;
};

} // namespace Ostrel
