#pragma once
// The fixed-function pipeline as generated GLSL programs: one program per
// combination of vertex inputs and texture-stage, alpha-test and lighting
// settings, built on first use and kept.

#include "platform/d3d9/DeviceState.h"
#include "platform/d3d9/GLState.h"

#include <map>
#include <string>
#include <vector>

namespace d3d9 {

// What a vertex carries (from an FVF code or a declaration).
struct VertexInputs {
    bool pretransformed = false; // XYZRHW / POSITIONT
    bool normal = false;
    bool color0 = false;
    bool color1 = false;
    uint8_t texCoordCount = 0;
    std::array<uint8_t, 8> texCoordSize{}; // components per set
};

// Uniform locations of a program, -1 when absent.
struct ProgramUniforms {
    GLint viewport = -1;
    GLint depthRange = -1;
    GLint worldViewProj = -1;
    GLint worldView = -1;
    GLint normalMatrix = -1;
    GLint textureFactor = -1;
    GLint alphaRef = -1;
    GLint stageConstant = -1;
    GLint texMatrix = -1;
    GLint materialDiffuse = -1, materialAmbient = -1, materialSpecular = -1, materialEmissive = -1,
          materialPower = -1;
    GLint globalAmbient = -1;
    GLint lightCount = -1;
    GLint lightType = -1, lightDiffuse = -1, lightSpecular = -1, lightAmbient = -1, lightPosition = -1,
          lightDirection = -1, lightAttenuation = -1, lightSpot = -1;
    GLint pointSize = -1;
    GLint clipPlanes = -1; // the program measures vertices against user clip planes
    mutable std::array<float, 24> lastClipPlanes{}; // the planes the program holds (GL starts at zero)
};

class FixedFunction {
public:
    FixedFunction() = default;
    ~FixedFunction();
    FixedFunction(const FixedFunction&) = delete;
    FixedFunction& operator=(const FixedFunction&) = delete;

    // The program for the current state (writing its colour as sRGB when
    // asked); 0 when it cannot be built (logged once).
    GLuint program(const DeviceState& state, const VertexInputs& inputs,
                   const std::array<GLenum, 8>& stageTargets, bool srgbWrite, GLState& gl,
                   const ProgramUniforms** uniforms);
    // Uniform locations of any program (effects included), cached.
    const ProgramUniforms& uniformsOf(GLuint program);
    // Drops the cached locations of a program that is being deleted (GL reuses names).
    void forgetUniforms(GLuint program);
    size_t programCount() const { return m_programs.size(); }
    void release();

private:
    std::map<std::vector<uint32_t>, GLuint> m_programs;
    std::map<GLuint, ProgramUniforms> m_uniforms;
    std::vector<std::vector<uint32_t>> m_failed;
};

// Compiles and links a vertex and fragment shader with the attribute
// locations of GLState.h bound; 0 and a log line on failure.
GLuint linkProgram(const std::string& vertexSource, const std::string& fragmentSource,
                   std::string* log = nullptr);

} // namespace d3d9
