// What the device offers effect programs besides setShaderProgram.

#include "platform/d3d9/FixedFunction.h"
#include "platform/d3d9/GLState.h"

namespace d3d9 {

void FixedFunction::forgetUniforms(GLuint program) {
    m_uniforms.erase(program);
}

} // namespace d3d9

void IDirect3DDevice9::forgetProgram(uint32_t program) {
    makeCurrent();
    if (m_gl->program() == program) {
        m_gl->useProgram(0);
    }
    m_fixedFunction->forgetUniforms(program);
}
