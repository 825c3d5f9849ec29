/*
 * Keeps the bytes of vertex and index buffers in memory and copies them to GL buffer objects on
 * demand. A write travels from lock, which hands out a pointer, through unlock, which records the
 * range, to prepare, which uploads it and returns the GL name. Both buffer classes delegate to the
 * same store, and the two creation functions refuse bad arguments before they allocate.
 */
#include "platform/d3d9/Buffer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <new>

#include "platform/d3d9/GLState.h"

namespace d3d9 {

namespace {
// Larger buffers than this are refused rather than attempted.
constexpr UINT kMaxBufferBytes = 256u << 20;
} // namespace

// A store that was never prepared has no GL name and needs no context. The name is forgotten
// before it is deleted because GL may hand the same number out again.
BufferStore::~BufferStore() {
    if (!m_glName || !m_device)
        return;
    m_device->makeCurrent();
    m_device->gl().forgetBuffer(m_glName);
    const GLuint name = m_glName;
    glDeleteBuffers(1, &name);
}

HRESULT BufferStore::lock(UINT offset, UINT size, void** data, DWORD flags) {
    if (!data)
        return D3DERR_INVALIDCALL;
    *data = nullptr;
    if (m_locked || offset > m_size)
        return D3DERR_INVALIDCALL;
    // Size 0 locks the rest of the buffer, as Direct3D does.
    const UINT total = m_size;
    const UINT length = size == 0 ? total - offset : size;
    // Comparing with the remainder avoids the wrap that offset + size could give. In a 100-byte
    // buffer, offset 40 admits at most 60 bytes; offset 100 with size 0 yields an empty lock.
    if (length > total - offset)
        return D3DERR_INVALIDCALL;
    // DISCARD and NOOVERWRITE only promise the driver something about the old
    // contents; over a CPU copy both keep the bytes outside the locked range.
    m_locked = true;
    m_lockWrites = !(flags & D3DLOCK_READONLY);
    m_lockBegin = offset;
    m_lockEnd = offset + length;
    *data = m_data.get() + offset;
    return D3D_OK;
}

HRESULT BufferStore::unlock() {
    if (!m_locked)
        return D3DERR_INVALIDCALL;
    m_locked = false;
    if (m_lockWrites && m_lockEnd > m_lockBegin) {
        // One range covers all pending writes: 0-16 and then 64-80 become 0-80. The gap is
        // uploaded too, harmlessly, since the copy holds its current bytes.
        if (m_dirtyBegin >= m_dirtyEnd) {
            m_dirtyBegin = m_lockBegin;
            m_dirtyEnd = m_lockEnd;
        } else {
            m_dirtyBegin = std::min(m_dirtyBegin, m_lockBegin);
            m_dirtyEnd = std::max(m_dirtyEnd, m_lockEnd);
        }
    }
    return D3D_OK;
}

// Expects the device's context to be current already. A range still locked is not yet counted as
// dirty; its unlock adds it for a later call.
uint32_t BufferStore::prepare() {
    if (!m_device)
        return 0;
    GLState& gl = m_device->gl();
    if (!m_glName) {
        GLuint name = 0;
        glGenBuffers(1, &name);
        m_glName = name;
        m_allocated = false;
    }
    // Uploads bind to the array target only; the element target belongs to the
    // vertex array object the device draws with.
    if (!m_allocated) {
        gl.bindBuffer(GL_ARRAY_BUFFER, m_glName);
        // The first upload sends the whole copy, so ranges recorded before it are dropped.
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m_size), m_data.get(), GL_DYNAMIC_DRAW);
        m_allocated = true;
        m_dirtyBegin = m_dirtyEnd = 0;
    } else if (m_dirtyBegin < m_dirtyEnd) {
        gl.bindBuffer(GL_ARRAY_BUFFER, m_glName);
        glBufferSubData(GL_ARRAY_BUFFER, GLintptr(m_dirtyBegin), GLsizeiptr(m_dirtyEnd - m_dirtyBegin),
                        m_data.get() + m_dirtyBegin);
        m_dirtyBegin = m_dirtyEnd = 0;
    }
    return m_glName;
}

HRESULT VertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
    if (!desc)
        return D3DERR_INVALIDCALL;
    desc->Format = D3DFMT_VERTEXDATA;
    desc->Type = D3DRTYPE_VERTEXBUFFER;
    desc->Usage = m_usage;
    desc->Pool = pool();
    desc->Size = m_store.size();
    desc->FVF = m_fvf;
    return D3D_OK;
}

HRESULT IndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc) {
    if (!desc)
        return D3DERR_INVALIDCALL;
    desc->Format = m_format;
    desc->Type = D3DRTYPE_INDEXBUFFER;
    desc->Usage = m_usage;
    desc->Pool = pool();
    desc->Size = m_store.size();
    return D3D_OK;
}

} // namespace d3d9

HRESULT IDirect3DDevice9::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                             IDirect3DVertexBuffer9** buffer, HANDLE*) {
    if (!buffer)
        return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    if (length == 0 || length > d3d9::kMaxBufferBytes || pool == D3DPOOL_SCRATCH)
        return D3DERR_INVALIDCALL;
    auto* b = new (std::nothrow) d3d9::VertexBuffer(this, length, usage, fvf, pool);
    // A failed calloc leaves size() at 0, and length is not 0 here, so a mismatch means the memory
    // was not obtained.
    if (b && b->size() != length) {
        b->Release();
        b = nullptr;
    }
    if (!b)
        return E_OUTOFMEMORY;
    *buffer = b;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                            IDirect3DIndexBuffer9** buffer, HANDLE*) {
    if (!buffer)
        return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    if (length == 0 || length > d3d9::kMaxBufferBytes || pool == D3DPOOL_SCRATCH ||
        (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    auto* b = new (std::nothrow) d3d9::IndexBuffer(this, length, usage, format, pool);
    if (b && b->size() != length) {
        b->Release();
        b = nullptr;
    }
    if (!b)
        return E_OUTOFMEMORY;
    *buffer = b;
    return D3D_OK;
}
