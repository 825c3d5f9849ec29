#pragma once
// Vertex and index buffers over a CPU copy: locks write into the copy and the
// written range goes to the GL buffer at the next draw.

#include <cstdlib>
#include <memory>

#include "platform/d3d9/d3d9.h"

namespace d3d9 {

class BufferStore {
public:
    // The copy starts zeroed, from the system's zeroed pages: a large buffer
    // (the sprite renderers' rings) costs no memory until it is written.
    BufferStore(IDirect3DDevice9* device, UINT size)
        : m_device(device), m_data(static_cast<uint8_t*>(std::calloc(size, 1))), m_size(m_data ? size : 0) {}
    ~BufferStore();

    HRESULT lock(UINT offset, UINT size, void** data, DWORD flags);
    HRESULT unlock();
    uint32_t prepare();
    UINT size() const { return m_size; }
    bool locked() const { return m_locked; }

private:
    struct Free {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    IDirect3DDevice9* m_device;
    std::unique_ptr<uint8_t[], Free> m_data;
    UINT m_size;
    uint32_t m_glName = 0;
    bool m_locked = false;
    bool m_lockWrites = false;
    UINT m_lockBegin = 0;
    UINT m_lockEnd = 0;
    // Byte range written since the last upload (empty when begin >= end).
    UINT m_dirtyBegin = 0;
    UINT m_dirtyEnd = 0;
    bool m_allocated = false;
};

class VertexBuffer final : public IDirect3DVertexBuffer9 {
public:
    VertexBuffer(IDirect3DDevice9* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
        : IDirect3DVertexBuffer9(device, pool), m_store(device, length), m_usage(usage), m_fvf(fvf) {}

    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override {
        return m_store.lock(offset, size, data, flags);
    }
    HRESULT Unlock() override { return m_store.unlock(); }
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;
    uint32_t prepareForDraw() override { return m_store.prepare(); }
    UINT size() const { return m_store.size(); }

private:
    BufferStore m_store;
    DWORD m_usage;
    DWORD m_fvf;
};

class IndexBuffer final : public IDirect3DIndexBuffer9 {
public:
    IndexBuffer(IDirect3DDevice9* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool)
        : IDirect3DIndexBuffer9(device, pool), m_store(device, length), m_usage(usage), m_format(format) {}

    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override {
        return m_store.lock(offset, size, data, flags);
    }
    HRESULT Unlock() override { return m_store.unlock(); }
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;
    uint32_t prepareForDraw() override { return m_store.prepare(); }
    D3DFORMAT indexFormat() const override { return m_format; }
    UINT size() const { return m_store.size(); }

private:
    BufferStore m_store;
    DWORD m_usage;
    D3DFORMAT m_format;
};

} // namespace d3d9
