#pragma once
// The device's record of GL state. Every GL state change of the platform
// layer goes through this object, so it knows what GL holds and sets only
// what differs. Resource code (textures, buffers, effects) uses it too:
// bind for uploads through bindTexture/bindBuffer with the scratch unit,
// use programs through useProgram, and never call glEnable, glBlendFunc and
// the like directly.

#include <epoxy/gl.h>

#include <array>
#include <cstdint>

namespace d3d9 {

// Vertex attribute locations shared by the fixed-function programs and the
// effect programs: a declaration usage and index always land here.
namespace attrib {
constexpr GLuint POSITION = 0;
constexpr GLuint NORMAL = 1;
constexpr GLuint COLOR0 = 2;
constexpr GLuint COLOR1 = 3;
constexpr GLuint TEXCOORD0 = 4; // .. TEXCOORD0 + 7
constexpr GLuint PSIZE = 12;
constexpr GLuint BLENDWEIGHT = 13;
constexpr GLuint BLENDINDICES = 14;
constexpr GLuint TANGENT = 15;
constexpr GLuint COUNT = 16;
} // namespace attrib

// Texture units: stage/sampler i uses unit i; uploads use the scratch unit.
constexpr GLuint kScratchTextureUnit = 31;
constexpr int kMaxTextureUnits = 32;

class GLState {
public:
    GLState();

    // Forget what is known (after code outside this object touched GL).
    void invalidate();

    void enable(GLenum cap, bool on);
    void blendFunc(GLenum srcRGB, GLenum dstRGB, GLenum srcAlpha, GLenum dstAlpha);
    void blendEquation(GLenum rgb, GLenum alpha);
    void blendColor(const std::array<float, 4>& rgba);
    void colorMask(GLuint buffer, uint32_t rgbaBits); // bit 0 red .. bit 3 alpha
    void depthFunc(GLenum func);
    void depthMask(bool write);
    void stencilFunc(GLenum face, GLenum func, GLint ref, GLuint mask);
    void stencilOp(GLenum face, GLenum fail, GLenum zfail, GLenum zpass);
    void stencilMask(GLenum face, GLuint mask);
    void cullFace(GLenum face);
    void frontFace(GLenum dir);
    void polygonMode(GLenum mode);
    void polygonOffset(float factor, float units);
    void viewport(GLint x, GLint y, GLsizei w, GLsizei h);
    void depthRange(float n, float f);
    void scissor(GLint x, GLint y, GLsizei w, GLsizei h);
    void pointSize(float size);
    void useProgram(GLuint program);
    void bindVertexArray(GLuint vao);
    void bindBuffer(GLenum target, GLuint buffer);
    void bindFramebuffer(GLenum target, GLuint fbo); // GL_DRAW_FRAMEBUFFER or GL_READ_FRAMEBUFFER
    void activeTexture(GLuint unit);
    void bindTexture(GLuint unit, GLenum target, GLuint texture);
    void bindSampler(GLuint unit, GLuint sampler);
    void pixelStore(GLenum name, GLint value);
    // Tells the record that a texture or buffer is gone (GL unbinds it itself).
    void forgetTexture(GLuint texture);
    void forgetBuffer(GLuint buffer);
    void forgetFramebuffer(GLuint fbo);

    GLuint program() const { return m_program; }
    GLuint drawFramebuffer() const { return m_drawFbo; }
    GLuint readFramebuffer() const { return m_readFbo; }

private:
    static constexpr int kCaps = 13;
    int capIndex(GLenum cap) const;

    std::array<int8_t, kCaps> m_caps{}; // -1 unknown
    std::array<GLenum, 4> m_blendFunc{};
    std::array<GLenum, 2> m_blendEq{};
    std::array<float, 4> m_blendColor{};
    std::array<uint32_t, 4> m_colorMask{};
    GLenum m_depthFunc = 0;
    int m_depthMask = -1;
    struct StencilFace {
        GLenum func = 0;
        GLint ref = -1;
        GLuint mask = 0;
        GLenum fail = 0, zfail = 0, zpass = 0;
        GLuint writeMask = 0;
        bool known = false;
    };
    std::array<StencilFace, 2> m_stencil{}; // front, back
    GLenum m_cullFace = 0;
    GLenum m_frontFace = 0;
    GLenum m_polygonMode = 0;
    float m_offsetFactor = -1e30f, m_offsetUnits = -1e30f;
    std::array<GLint, 4> m_viewport{};
    std::array<float, 2> m_depthRange{};
    std::array<GLint, 4> m_scissor{};
    float m_pointSize = -1.f;
    GLuint m_program = ~0u;
    GLuint m_vao = ~0u;
    GLuint m_arrayBuffer = ~0u;
    GLuint m_pixelPackBuffer = ~0u;
    GLuint m_pixelUnpackBuffer = ~0u;
    GLuint m_copyReadBuffer = ~0u;
    GLuint m_copyWriteBuffer = ~0u;
    GLuint m_uniformBuffer = ~0u;
    GLuint m_drawFbo = ~0u;
    GLuint m_readFbo = ~0u;
    GLuint m_activeUnit = ~0u;
    struct Unit {
        GLuint tex2D = ~0u, texCube = ~0u, tex3D = ~0u, texOther = ~0u;
        GLenum otherTarget = 0;
        GLuint sampler = ~0u;
    };
    std::array<Unit, kMaxTextureUnits> m_units{};
    std::array<GLint, 4> m_pixelStore{}; // pack align, unpack align, pack row length, unpack row length
    bool m_pixelStoreKnown = false;
};

} // namespace d3d9
