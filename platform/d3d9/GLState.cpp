/*
 * Shadows the GL context's state so that a call which would change nothing is dropped. The setters
 * compare the request with the recorded value, call GL when they differ, and then store what was
 * sent. The record holds only while GL is changed through this object: after outside changes
 * invalidate must run, and after an object is deleted the matching forget method must. Buffer,
 * framebuffer and texture bindings are kept per target, textures also per unit, and stencil
 * settings per face.
 */
#include "platform/d3d9/GLState.h"

namespace d3d9 {
namespace {
// The position in this list is the index into m_caps, and capIndex reads kCaps entries, so the
// list and kCaps must change together.
constexpr GLenum kCapList[] = {
    GL_BLEND,        GL_DEPTH_TEST,          GL_STENCIL_TEST,     GL_CULL_FACE,
    GL_SCISSOR_TEST, GL_POLYGON_OFFSET_FILL, GL_FRAMEBUFFER_SRGB, GL_CLIP_DISTANCE0,
    GL_CLIP_DISTANCE1, GL_CLIP_DISTANCE2, GL_CLIP_DISTANCE3, GL_CLIP_DISTANCE4, GL_CLIP_DISTANCE5};
} // namespace

GLState::GLState() {
    invalidate();
}

// Puts values in the record that a real request should not equal, so that the next one reaches GL.
// The blend factors get ~0u rather than 0 because 0 is GL_ZERO, a valid factor; the colour masks
// get ~0u because colorMask compares four-bit values; a viewport or scissor of -1 has a size GL
// would reject.
void GLState::invalidate() {
    m_caps.fill(-1);
    m_blendFunc.fill(~0u);
    m_blendEq.fill(0);
    m_blendColor.fill(-1.f);
    m_colorMask.fill(~0u);
    m_depthFunc = 0;
    m_depthMask = -1;
    m_stencil = {};
    m_cullFace = 0;
    m_frontFace = 0;
    m_polygonMode = 0;
    m_offsetFactor = m_offsetUnits = -1e30f;
    m_viewport.fill(-1);
    m_depthRange.fill(-1.f);
    m_scissor.fill(-1);
    m_pointSize = -1.f;
    m_program = ~0u;
    m_vao = ~0u;
    m_arrayBuffer = m_pixelPackBuffer = m_pixelUnpackBuffer = ~0u;
    m_copyReadBuffer = m_copyWriteBuffer = m_uniformBuffer = ~0u;
    m_drawFbo = m_readFbo = ~0u;
    m_activeUnit = ~0u;
    m_units.fill(Unit{});
    m_pixelStoreKnown = false;
}

int GLState::capIndex(GLenum cap) const {
    for (int i = 0; i < kCaps; ++i) {
        if (kCapList[i] == cap) {
            return i;
        }
    }
    return -1;
}

// A capability outside kCapList has index -1: it is passed to GL each time and not recorded.
void GLState::enable(GLenum cap, bool on) {
    const int i = capIndex(cap);
    if (i >= 0 && m_caps[size_t(i)] == int8_t(on ? 1 : 0)) {
        return;
    }
    if (on) {
        glEnable(cap);
    } else {
        glDisable(cap);
    }
    if (i >= 0) {
        m_caps[size_t(i)] = on ? 1 : 0;
    }
}

void GLState::blendFunc(GLenum srcRGB, GLenum dstRGB, GLenum srcAlpha, GLenum dstAlpha) {
    const std::array<GLenum, 4> v{srcRGB, dstRGB, srcAlpha, dstAlpha};
    if (v != m_blendFunc) {
        glBlendFuncSeparate(srcRGB, dstRGB, srcAlpha, dstAlpha);
        m_blendFunc = v;
    }
}

void GLState::blendEquation(GLenum rgb, GLenum alpha) {
    const std::array<GLenum, 2> v{rgb, alpha};
    if (v != m_blendEq) {
        glBlendEquationSeparate(rgb, alpha);
        m_blendEq = v;
    }
}

void GLState::blendColor(const std::array<float, 4>& c) {
    if (c != m_blendColor) {
        glBlendColor(c[0], c[1], c[2], c[3]);
        m_blendColor = c;
    }
}

void GLState::colorMask(GLuint buffer, uint32_t bits) {
    if (buffer >= m_colorMask.size()) {
        return;
    }
    // Drops the higher bits before comparing, so equal masks match whatever else the caller left
    // set. With bits 0x7 red, green and blue are written and alpha is kept.
    bits &= 0xF;
    if (m_colorMask[buffer] != bits) {
        glColorMaski(buffer, (bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0);
        m_colorMask[buffer] = bits;
    }
}

void GLState::depthFunc(GLenum func) {
    if (func != m_depthFunc) {
        glDepthFunc(func);
        m_depthFunc = func;
    }
}

void GLState::depthMask(bool write) {
    if (m_depthMask != int(write)) {
        glDepthMask(write ? GL_TRUE : GL_FALSE);
        m_depthMask = int(write);
    }
}

// GL_FRONT_AND_BACK is handled as two separate faces, each with its own comparison. If the front
// already has the requested values and the back does not, only the back is sent to GL.
void GLState::stencilFunc(GLenum face, GLenum func, GLint ref, GLuint mask) {
    for (int i = 0; i < 2; ++i) {
        const GLenum f = i == 0 ? GL_FRONT : GL_BACK;
        if (face != GL_FRONT_AND_BACK && face != f) {
            continue;
        }
        StencilFace& s = m_stencil[size_t(i)];
        if (s.func != func || s.ref != ref || s.mask != mask) {
            glStencilFuncSeparate(f, func, ref, mask);
            s.func = func;
            s.ref = ref;
            s.mask = mask;
        }
    }
}

void GLState::stencilOp(GLenum face, GLenum fail, GLenum zfail, GLenum zpass) {
    for (int i = 0; i < 2; ++i) {
        const GLenum f = i == 0 ? GL_FRONT : GL_BACK;
        if (face != GL_FRONT_AND_BACK && face != f) {
            continue;
        }
        StencilFace& s = m_stencil[size_t(i)];
        if (s.fail != fail || s.zfail != zfail || s.zpass != zpass) {
            glStencilOpSeparate(f, fail, zfail, zpass);
            s.fail = fail;
            s.zfail = zfail;
            s.zpass = zpass;
        }
    }
}

void GLState::stencilMask(GLenum face, GLuint mask) {
    for (int i = 0; i < 2; ++i) {
        const GLenum f = i == 0 ? GL_FRONT : GL_BACK;
        if (face != GL_FRONT_AND_BACK && face != f) {
            continue;
        }
        StencilFace& s = m_stencil[size_t(i)];
        // Any 32-bit value is a legal write mask, so no number can stand for unknown; the known
        // flag does that instead.
        if (!s.known || s.writeMask != mask) {
            glStencilMaskSeparate(f, mask);
            s.writeMask = mask;
            s.known = true;
        }
    }
}

void GLState::cullFace(GLenum face) {
    if (face != m_cullFace) {
        glCullFace(face);
        m_cullFace = face;
    }
}

void GLState::frontFace(GLenum dir) {
    if (dir != m_frontFace) {
        glFrontFace(dir);
        m_frontFace = dir;
    }
}

void GLState::polygonMode(GLenum mode) {
    if (mode != m_polygonMode) {
        glPolygonMode(GL_FRONT_AND_BACK, mode);
        m_polygonMode = mode;
    }
}

void GLState::polygonOffset(float factor, float units) {
    if (factor != m_offsetFactor || units != m_offsetUnits) {
        glPolygonOffset(factor, units);
        m_offsetFactor = factor;
        m_offsetUnits = units;
    }
}

void GLState::viewport(GLint x, GLint y, GLsizei w, GLsizei h) {
    const std::array<GLint, 4> v{x, y, w, h};
    if (v != m_viewport) {
        glViewport(x, y, w, h);
        m_viewport = v;
    }
}

void GLState::depthRange(float n, float f) {
    const std::array<float, 2> v{n, f};
    if (v != m_depthRange) {
        glDepthRangef(n, f);
        m_depthRange = v;
    }
}

void GLState::scissor(GLint x, GLint y, GLsizei w, GLsizei h) {
    const std::array<GLint, 4> v{x, y, w, h};
    if (v != m_scissor) {
        glScissor(x, y, w, h);
        m_scissor = v;
    }
}

void GLState::pointSize(float size) {
    if (size != m_pointSize) {
        glPointSize(size);
        m_pointSize = size;
    }
}

void GLState::useProgram(GLuint program) {
    if (program != m_program) {
        glUseProgram(program);
        m_program = program;
    }
}

void GLState::bindVertexArray(GLuint vao) {
    if (vao != m_vao) {
        glBindVertexArray(vao);
        m_vao = vao;
    }
}

// A target without a slot here goes straight to GL on each call, because slot stays null and
// nothing is compared or stored.
void GLState::bindBuffer(GLenum target, GLuint buffer) {
    GLuint* slot = nullptr;
    switch (target) {
    case GL_ARRAY_BUFFER:
        slot = &m_arrayBuffer;
        break;
    case GL_PIXEL_PACK_BUFFER:
        slot = &m_pixelPackBuffer;
        break;
    case GL_PIXEL_UNPACK_BUFFER:
        slot = &m_pixelUnpackBuffer;
        break;
    case GL_COPY_READ_BUFFER:
        slot = &m_copyReadBuffer;
        break;
    case GL_COPY_WRITE_BUFFER:
        slot = &m_copyWriteBuffer;
        break;
    case GL_UNIFORM_BUFFER:
        slot = &m_uniformBuffer;
        break;
    default:
        break; // GL_ELEMENT_ARRAY_BUFFER belongs to the vertex array: always bound
    }
    if (slot && *slot == buffer) {
        return;
    }
    glBindBuffer(target, buffer);
    if (slot) {
        *slot = buffer;
    }
}

void GLState::bindFramebuffer(GLenum target, GLuint fbo) {
    // GL_FRAMEBUFFER sets both bindings in GL, so it is split in two and each half is compared
    // with its own record.
    if (target == GL_FRAMEBUFFER) {
        bindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
        bindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
        return;
    }
    GLuint& slot = target == GL_READ_FRAMEBUFFER ? m_readFbo : m_drawFbo;
    if (slot != fbo) {
        glBindFramebuffer(target, fbo);
        slot = fbo;
    }
}

void GLState::activeTexture(GLuint unit) {
    if (unit != m_activeUnit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        m_activeUnit = unit;
    }
}

// When the texture is already recorded as bound, this returns without touching the active unit.
// Code that goes on to edit the texture through its target therefore has to call activeTexture
// itself.
void GLState::bindTexture(GLuint unit, GLenum target, GLuint texture) {
    if (unit >= GLuint(kMaxTextureUnits)) {
        return;
    }
    Unit& u = m_units[unit];
    GLuint* slot = nullptr;
    switch (target) {
    case GL_TEXTURE_2D:
        slot = &u.tex2D;
        break;
    case GL_TEXTURE_CUBE_MAP:
        slot = &u.texCube;
        break;
    case GL_TEXTURE_3D:
        slot = &u.tex3D;
        break;
    default:
        // The remaining targets share one slot per unit, so the target has to match as well as the
        // name. Alternating between two such targets on a unit binds again each time.
        if (u.otherTarget == target && u.texOther == texture) {
            return;
        }
        activeTexture(unit);
        glBindTexture(target, texture);
        u.otherTarget = target;
        u.texOther = texture;
        return;
    }
    if (*slot == texture) {
        return;
    }
    // glBindTexture acts on the active unit, so the unit must be selected first.
    activeTexture(unit);
    glBindTexture(target, texture);
    *slot = texture;
}

void GLState::bindSampler(GLuint unit, GLuint sampler) {
    if (unit >= GLuint(kMaxTextureUnits)) {
        return;
    }
    if (m_units[unit].sampler != sampler) {
        // Samplers are bound by unit number directly, so the active unit plays no part.
        glBindSampler(unit, sampler);
        m_units[unit].sampler = sampler;
    }
}

void GLState::pixelStore(GLenum name, GLint value) {
    int i = -1;
    switch (name) {
    case GL_PACK_ALIGNMENT:
        i = 0;
        break;
    case GL_UNPACK_ALIGNMENT:
        i = 1;
        break;
    case GL_PACK_ROW_LENGTH:
        i = 2;
        break;
    case GL_UNPACK_ROW_LENGTH:
        i = 3;
        break;
    default:
        glPixelStorei(name, value);
        return;
    }
    // The first call after invalidate fills the record with -1, which is neither a valid alignment
    // nor a valid row length, so each of the four settings is sent once before any is skipped.
    if (!m_pixelStoreKnown) {
        m_pixelStore = {-1, -1, -1, -1};
        m_pixelStoreKnown = true;
    }
    if (m_pixelStore[size_t(i)] != value) {
        glPixelStorei(name, value);
        m_pixelStore[size_t(i)] = value;
    }
}

// Deleting a bound texture makes GL bind 0 in its place, and GL may hand the same name out again.
// With the old name left in the record, binding the new texture would look redundant and be
// skipped.
void GLState::forgetTexture(GLuint texture) {
    for (Unit& u : m_units) {
        if (u.tex2D == texture) {
            u.tex2D = 0;
        }
        if (u.texCube == texture) {
            u.texCube = 0;
        }
        if (u.tex3D == texture) {
            u.tex3D = 0;
        }
        if (u.texOther == texture) {
            u.texOther = 0;
        }
    }
}

// Works as forgetTexture does, over the six buffer targets that bindBuffer records.
void GLState::forgetBuffer(GLuint buffer) {
    for (GLuint* b : {&m_arrayBuffer, &m_pixelPackBuffer, &m_pixelUnpackBuffer, &m_copyReadBuffer,
                      &m_copyWriteBuffer, &m_uniformBuffer}) {
        if (*b == buffer) {
            *b = 0;
        }
    }
}

// One framebuffer can be bound for both drawing and reading, so both records are checked; GL falls
// back to framebuffer 0, the default one, for each.
void GLState::forgetFramebuffer(GLuint fbo) {
    if (m_drawFbo == fbo) {
        m_drawFbo = 0;
    }
    if (m_readFbo == fbo) {
        m_readFbo = 0;
    }
}

} // namespace d3d9
