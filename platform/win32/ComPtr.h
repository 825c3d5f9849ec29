#pragma once
// A pointer that holds one reference of a COM-style object (AddRef/Release)
// and gives it back when it goes. Adopting takes over a reference the caller
// already owns (a Create call's result); retaining adds one of its own.

#include <cstddef>
#include <utility>

namespace win32 {

template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    ComPtr(const ComPtr& other) : m_p(other.m_p) {
        if (m_p)
            m_p->AddRef();
    }
    ComPtr(ComPtr&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    ~ComPtr() { reset(); }

    ComPtr& operator=(const ComPtr& other) {
        ComPtr copy(other);
        swap(copy);
        return *this;
    }
    ComPtr& operator=(ComPtr&& other) noexcept {
        ComPtr moved(std::move(other));
        swap(moved);
        return *this;
    }
    ComPtr& operator=(std::nullptr_t) {
        reset();
        return *this;
    }

    // Takes over a reference the caller owns.
    static ComPtr adopt(T* p) {
        ComPtr out;
        out.m_p = p;
        return out;
    }
    // Adds a reference of its own.
    static ComPtr retain(T* p) {
        if (p)
            p->AddRef();
        return adopt(p);
    }

    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }

    // Gives back the reference held, then offers the slot to a call that
    // hands out a new one (CreateTexture(..., ptr.put(), ...)).
    T** put() {
        reset();
        return &m_p;
    }
    void reset() {
        if (T* p = std::exchange(m_p, nullptr))
            p->Release();
    }
    // The caller owns the reference from now on.
    [[nodiscard]] T* detach() { return std::exchange(m_p, nullptr); }
    void swap(ComPtr& other) noexcept { std::swap(m_p, other.m_p); }

    friend bool operator==(const ComPtr& a, const ComPtr& b) { return a.m_p == b.m_p; }
    friend bool operator==(const ComPtr& a, std::nullptr_t) { return a.m_p == nullptr; }

private:
    T* m_p = nullptr;
};

} // namespace win32
