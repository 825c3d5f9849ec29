/*
 * Specialised post effects that turn their settings and the camera into the numbered shader
 * parameters which PostEffect::render uploads. Constructors read an extra XML block on top of what
 * the base class reads, and the name-based setters redirect some mapped parameters to fields
 * instead of the shader arrays. PostEffect::render then calls updateFromCamera before uploading,
 * where those fields are combined into m_floats, m_vectors and m_matrices, and afterRender once
 * the draw is done. The combination differs: it has no draw of its own and forwards to a list of
 * child effects.
 */
#include "render3d/posteffects/SpecialPostEffects.h"

#include "core/data/XMLNode.h"
#include "engine/OstrelEngine.h"
#include "engine/display/D3DInterface.h"
#include "platform/d3d9/d3d9.h"
#include "render3d/RenderManager.h"
#include "render3d/SceneInterfaces.h"
#include "render3d/camera/Camera.h"
#include "render3d/posteffects/PostEffectRenderer.h"

#include <cmath>

namespace Ostrel {

namespace {

// Splits at single spaces and keeps the order of the list, which the callers use as phase or axis
// number.
std::vector<float> listedFloats(XMLAttribute& a) {
    std::vector<float> out;
    XMLSplitList list = a.split(L" ");
    for (uint32_t i = 0; i < list.getCount(); ++i) {
        out.push_back(list.get(i)->asFloat());
    }
    return out;
}

// The mapping a name has, when it is a "FLOAT" one: its index.
bool floatMapping(const std::unordered_map<std::wstring, std::pair<int32_t, uint32_t>>& mappings,
                  const std::wstring& name, uint32_t& index) {
    // On false the index is left as it was, so callers look at it only after a true result.
    auto it = mappings.find(name);
    if (it == mappings.end() || it->second.first != PEM_FLOAT) {
        return false;
    }
    index = it->second.second;
    return true;
}

// Sun light of the engine's scene graph, when there is one.
SunLightSystem* sunLight() {
    // Null when the engine, its scene graph or the sun system is absent; callers then keep their
    // last values.
    OstrelEngine* engine = OstrelEngine::getInstance();
    SceneGraph* graph = engine ? engine->getSceneGraph() : nullptr;
    return graph ? graph->getSunLightSystem() : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// Combination

PE_Combiniation::PE_Combiniation(XMLNode& node, PostEffectRenderer* renderer, DeferredRenderer* deferred)
    : PostEffect(node, renderer, deferred) {
    for (XMLNode* child : node.getChildren()) {
        if (child->getName() != L"POSTEFFECT") {
            continue;
        }
        // Children for which no effect could be created are dropped, so the list holds no null and
        // the loops below need no test.
        if (PostEffect* e = RenderManager::createPostEffect(*child, renderer, deferred)) {
            m_children.push_back(e);
        }
    }
    // The group's own skip priority, set up by the base constructor, replaces whatever the
    // children were given, so they are skipped as a unit.
    const uint32_t priority = m_skipPriority;
    for (PostEffect* c : m_children) {
        c->setSkipPriority(priority);
    }
}

// Each child is cloned, because the destructor releases the children of its own group; sharing
// them would release them twice.
PE_Combiniation::PE_Combiniation(const PE_Combiniation& other) : PostEffect(other) {
    for (PostEffect* c : other.m_children) {
        m_children.push_back(c->clone());
    }
}

PE_Combiniation::~PE_Combiniation() {
    for (PostEffect* c : m_children) {
        c->release();
    }
}

PostEffect* PE_Combiniation::clone() {
    return new PE_Combiniation(*this);
}

// Reports whether at least one child registered something.
bool PE_Combiniation::registerExtraPasses() {
    bool any = false;
    for (PostEffect* c : m_children) {
        // The call stands left of the || so that it is made for every child. The other way round,
        // the first true would stop the rest from registering.
        any = c->registerExtraPasses() || any;
    }
    m_extraPassesRegistered = true;
    return any;
}

bool PE_Combiniation::unregisterExtraPasses() {
    bool any = false;
    for (PostEffect* c : m_children) {
        any = c->unregisterExtraPasses() || any;
    }
    m_extraPassesRegistered = false;
    return any;
}

// The group's own runs() gates everything. After that each child checks its own state in its
// render and swaps the targets itself, so the second child reads what the first has drawn.
void PE_Combiniation::render(Camera* camera) {
    if (!runs()) {
        return;
    }
    D3DPERF_BeginEvent(0xFF000080, getName().c_str());
    for (PostEffect* c : m_children) {
        c->render(camera);
    }
    D3DPERF_EndEvent();
}

// Only the children are bound; the base version is not called for the group itself.
void PE_Combiniation::bindEffect() {
    for (PostEffect* c : m_children) {
        c->bindEffect();
    }
}

void PE_Combiniation::advanceTime(const double& dt) {
    for (PostEffect* c : m_children) {
        c->advanceTime(dt);
    }
}

void PE_Combiniation::onRenderSizeChanged() {
    for (PostEffect* c : m_children) {
        c->onRenderSizeChanged();
    }
}

// Depth first, with the group itself ahead of its children, so among equal names the earliest in
// document order wins.
PostEffect* PE_Combiniation::findByName(const std::wstring& name) {
    if (getName() == name) {
        return this;
    }
    for (PostEffect* c : m_children) {
        if (PostEffect* found = c->findByName(name)) {
            return found;
        }
    }
    return nullptr;
}

// The base keeps the value for the group, then it is handed down, which overwrites values set on
// single children.
void PE_Combiniation::setSkipPriority(const uint32_t& priority) {
    PostEffect::setSkipPriority(priority);
    for (PostEffect* c : m_children) {
        c->setSkipPriority(priority);
    }
}

void PE_Combiniation::setSkipLevel(const uint32_t& level) {
    PostEffect::setSkipLevel(level);
    for (PostEffect* c : m_children) {
        c->setSkipLevel(level);
    }
}

void PE_Combiniation::setEnabled(const bool& enabled) {
    PostEffect::setEnabled(enabled);
    for (PostEffect* c : m_children) {
        c->setEnabled(enabled);
    }
}

void PE_Combiniation::setDeferred(const bool& deferred) {
    for (PostEffect* c : m_children) {
        c->setDeferred(deferred);
    }
}

// True only if no child is inactive, and therefore also true for a group without children. The
// group's own flags are not consulted.
bool PE_Combiniation::isActive() {
    for (PostEffect* c : m_children) {
        if (!c->isActive()) {
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Depth of field

PE_DOFCombine::PE_DOFCombine(XMLNode& node, PostEffectRenderer* renderer, DeferredRenderer* deferred)
    : PostEffect(node, renderer, deferred) {
    // An absent FOCAL node or attribute leaves the field at its default.
    if (XMLNode* focal = node.findChild(L"FOCAL")) {
        if (XMLAttribute* a = focal->findAttribute(L"FOCAL_DIST")) {
            m_focalDistance = a->asFloat();
        }
        if (XMLAttribute* a = focal->findAttribute(L"FOCAL_LENGTH")) {
            m_focalLength = a->asFloat();
        }
        if (XMLAttribute* a = focal->findAttribute(L"MAX_BLUR")) {
            m_maxBlur = a->asFloat();
        }
        if (XMLAttribute* a = focal->findAttribute(L"USE_CAMERA_PARAMS")) {
            m_useCameraParams = a->asBool();
        }
    }
}

PE_DOFCombine::PE_DOFCombine(const PE_DOFCombine& other)
    : PostEffect(other), m_focalDistance(other.m_focalDistance), m_focalLength(other.m_focalLength),
      m_maxBlur(other.m_maxBlur) {}

PostEffect* PE_DOFCombine::clone() {
    return new PE_DOFCombine(*this);
}

bool PE_DOFCombine::setParamFloat(const std::wstring& name, const float& value) {
    uint32_t index = 0;
    if (!floatMapping(m_mappings, name, index)) {
        return PostEffect::setParamFloat(name, value);
    }
    // Indices 0 to 2 go to fields instead of m_floats, because updateFromCamera writes the shader
    // values anew from them at each draw. A value written straight to m_floats[0] would be lost
    // there.
    switch (index) {
    case 0:
        m_maxBlur = value;
        break;
    case 1:
        m_focalDistance = value;
        break;
    case 2:
        m_focalLength = value;
        break;
    case 3:
        // A switch passed as a number: 1 turns the camera values on, 0 or a negative number turns
        // them off.
        m_useCameraParams = value > 0.f;
        break;
    default:
        m_floats[index] = value;
        break;
    }
    return true;
}

// Turns the focal settings into ratios of the depth range. With near 1, far 1001, distance 100 and
// focal length 50, the range is 1000, m_floats[0] becomes 0.1 and m_vectors[0].y becomes 20.
void PE_DOFCombine::updateFromCamera(Camera* camera) {
    double zn = 0, zf = 0;
    camera->getNearFar(zn, zf);
    const float range = float(zf - zn);
    // The camera's value is used only if the option is on and the camera computes one. Distance
    // and length are decided separately, so one may come from the camera and the other from the
    // settings.
    const float d = m_useCameraParams && camera->calculatesFocalDistance() ? camera->getFocalDistance()
                                                                            : m_focalDistance;
    const float l = m_useCameraParams && camera->calculatesFocalLength() ? camera->getFocalLength() : m_focalLength;
    // A degenerate camera or focal length keeps the previous values.
    if (range != 0.f) {
        m_floats[0] = d / range;
    }
    m_vectors[0].x = m_maxBlur;
    if (l != 0.f) {
        m_vectors[0].y = range / l;
    }
}

// ---------------------------------------------------------------------------
// God rays

PE_Godrays::PE_Godrays(XMLNode& node, PostEffectRenderer* renderer, DeferredRenderer* deferred)
    : PostEffect(node, renderer, deferred) {
    XMLNode* params = node.findChild(L"GODRAY_PARAMS");
    if (!params) {
        return;
    }
    if (XMLAttribute* a = params->findAttribute(L"USE_INTERPOLATION")) {
        m_useInterpolation = a->asBool();
    }
    const wchar_t* keys[4] = {L"STRENGTH", L"LIN_STRENGTH", L"EXP_STRENGTH", L"LENGTH"};
    for (size_t e = 0; e < 4; ++e) {
        Entry& entry = m_entries[e];
        if (XMLAttribute* a = params->findAttribute(keys[e])) {
            const std::vector<float> f = listedFloats(*a);
            // Number k fills phases k to 4; a short list repeats its last number.
            for (size_t k = 0; k < f.size() && k < 4; ++k) {
                // Filling to the end each time lets later numbers overwrite the tail. The list "1
                // 2" gives 1 1 1 1 after the first number and 1 2 2 2 after the second.
                for (size_t p = k; p < 4; ++p) {
                    entry.phases[p] = f[k];
                }
            }
        }
        if (m_useInterpolation) {
            // With interpolation the value is a factor on the blended phases, so 1 leaves them as
            // listed until setParamFloat changes it.
            entry.value = 1.f;
        }
    }
}

PE_Godrays::PE_Godrays(const PE_Godrays& other)
    : PostEffect(other), m_useInterpolation(other.m_useInterpolation), m_entries(other.m_entries) {}

PostEffect* PE_Godrays::clone() {
    return new PE_Godrays(*this);
}

// The elapsed time is unused: the blend follows the sun system's day phase. Results are stored and
// picked up by updateFromCamera at the next draw.
void PE_Godrays::advanceTime(const double&) {
    SunLightSystem* sun = sunLight();
    if (!sun) {
        return;
    }
    for (Entry& e : m_entries) {
        e.blend = sun->lerpDayPhase(e.phases, false);
    }
    m_blendedColour = sun->lerpDayPhaseVector(m_colourTable.data(), false);
}

bool PE_Godrays::setParamFloat(const std::wstring& name, const float& value) {
    uint32_t index = 0;
    // Float indices 0 to 3 address the entries, not m_floats, which updateFromCamera overwrites at
    // each draw. Higher indices go to the base class.
    if (floatMapping(m_mappings, name, index) && index < 4) {
        m_entries[index].value = value;
        return true;
    }
    return PostEffect::setParamFloat(name, value);
}

float PE_Godrays::getParamFloat(const std::wstring& name) {
    uint32_t index = 0;
    if (floatMapping(m_mappings, name, index) && index < 4) {
        return m_entries[index].value;
    }
    return PostEffect::getParamFloat(name);
}

bool PE_Godrays::setParamVector(const std::wstring& name, const D3DXVECTOR4& value) {
    auto it = m_mappings.find(name);
    // Accepts mappings from PEM_VECTOR up to PEM_VECTOR_W, so it relies on the enum values in
    // between being vector kinds too. Other names give false.
    if (it == m_mappings.end() || it->second.first < PEM_VECTOR || it->second.first > PEM_VECTOR_W) {
        return false;
    }
    setVectorParam(value, it->second.second);
    return true;
}

// For indices 0 to 3 the vector is one strength entry's four day phases, x to w. Index 4 is the
// colour used when interpolation is off.
void PE_Godrays::setVectorParam(const D3DXVECTOR4& value, const uint32_t& index) {
    if (index < 4) {
        m_entries[index].phases[0] = value.x;
        m_entries[index].phases[1] = value.y;
        m_entries[index].phases[2] = value.z;
        m_entries[index].phases[3] = value.w;
    } else if (index == 4) {
        m_plainColour = value;
    } else {
        PostEffect::setVectorParam(value, index);
    }
}

D3DXVECTOR4 PE_Godrays::getVectorParam(const uint32_t& index) {
    if (index < 4) {
        const float* p = m_entries[index].phases;
        return D3DXVECTOR4(p[0], p[1], p[2], p[3]);
    }
    return PostEffect::getVectorParam(index);
}

bool PE_Godrays::setParamMatrix(const std::wstring& name, const D3DXMATRIX& value) {
    auto it = m_mappings.find(name);
    // Matrix 4 is kept out of the shader matrices: it carries the colour table that advanceTime
    // blends.
    if (it != m_mappings.end() && it->second.first == PEM_MATRIX && it->second.second == 4) {
        setMatrixParam(value, 4);
        return true;
    }
    return PostEffect::setParamMatrix(name, value);
}

void PE_Godrays::setMatrixParam(const D3DXMATRIX& value, const uint32_t& index) {
    if (index != 4) {
        PostEffect::setMatrixParam(value, index);
        return;
    }
    // Each row is one day phase's colour, so row 2, column 0 ends up as the x of the third phase.
    for (int r = 0; r < 4; ++r) {
        m_colourTable[size_t(r)] = D3DXVECTOR4(value.m[r][0], value.m[r][1], value.m[r][2], value.m[r][3]);
    }
}

// Computes where the sun lies on screen, the angle between it and the view, and the final
// strengths and colour for this draw.
void PE_Godrays::updateFromCamera(Camera* camera) {
    SunLightSystem* sun = sunLight();
    D3DXVECTOR3 eye, lookAt;
    camera->getEyePosition(eye);
    camera->getLookAt(lookAt);
    D3DXVECTOR3 view = lookAt - eye;
    // Without a sun, or when eye and look-at point coincide, the previous position and angle stay.
    // The strengths and the colour below are updated regardless.
    if (sun && D3DXVec3Length(&view) > 0.f) {
        const D3DXVECTOR3& d = sun->getLightDirection();
        // A point offset from the eye along the light direction projects to where that direction
        // appears on screen.
        const D3DXVECTOR3 p = eye + d;
        D3DXVec3Normalize(&view, &view);
        D3DXVECTOR3 projected;
        D3DXVec3TransformCoord(&projected, &p, &camera->getViewProjectionMatrix());
        // Maps -1..1 to texture coordinates 0..1, with y flipped because v runs downwards: a
        // projected (0, 1) becomes (0.5, 0).
        m_vectors[0] = D3DXVECTOR4(projected.x * 0.5f + 0.5f, 1.f - (projected.y * 0.5f + 0.5f), 0.f, 0.f);
        // The dot product of two unit vectors can land slightly beyond 1 through rounding, and
        // acos would then return NaN, hence the clamp. The factor below converts radians to
        // degrees.
        const float cosine = std::fmax(-1.f, std::fmin(1.f, D3DXVec3Dot(&d, &view)));
        m_floats[4] = std::acos(cosine) * 57.29578f;
    }
    for (size_t e = 0; e < 4; ++e) {
        // With interpolation, a value of 0.5 and a blend of 0.8 give 0.4. Without it the value
        // goes through unchanged and the phases play no part.
        m_floats[e] = m_useInterpolation ? m_entries[e].value * m_entries[e].blend : m_entries[e].value;
    }
    m_vectors[4] = m_useInterpolation ? m_blendedColour : m_plainColour;
    const bool hdrAfterPost = m_renderer && (m_renderer->getHDRFlags() & 4) != 0;
    // Unless the flag of value 4 is set, the colour is scaled to length 1 over all four
    // components, w included: (3, 4, 0, 0) becomes (0.6, 0.8, 0, 0). A zero colour is left alone,
    // as it has no length to divide by.
    if (!hdrAfterPost && D3DXVec4Length(&m_vectors[4]) > 0.f) {
        D3DXVec4Normalize(&m_vectors[4], &m_vectors[4]);
    }
}

// ---------------------------------------------------------------------------
// Mask

PE_Mask::PE_Mask(XMLNode& node, PostEffectRenderer* renderer, DeferredRenderer* deferred)
    : PostEffect(node, renderer, deferred) {
    // Set before the early return, so a mask without MASK_PARAMS also has these values.
    m_vectors[4] = D3DXVECTOR4(-1, -1, -1, -1);
    XMLNode* params = node.findChild(L"MASK_PARAMS");
    if (!params) {
        return;
    }
    const wchar_t* colours[3] = {L"SRC_COLOR", L"DST_COLOR", L"MASK_COLOR"};
    for (size_t i = 0; i < 3; ++i) {
        if (XMLAttribute* a = params->findAttribute(colours[i])) {
            // Alpha is the top byte but goes into w: 0x80FF0000 gives x 1, y 0, z 0 and w 128 /
            // 255, about 0.502.
            const uint32_t c = uint32_t(a->asHex());
            m_vectors[i] = D3DXVECTOR4(float((c >> 16) & 0xFF) / 255.f, float((c >> 8) & 0xFF) / 255.f,
                                       float(c & 0xFF) / 255.f, float(c >> 24) / 255.f);
        }
    }
    const wchar_t* overwrites[3] = {L"SRC_ALPHA_OVERWRITE", L"DST_ALPHA_OVERWRITE", L"MASK_ALPHA_OVERWRITE"};
    for (size_t i = 0; i < 3; ++i) {
        // SRC, DST and MASK write x, y and z in that order, counting on the components lying next
        // to each other in D3DXVECTOR4. An absent attribute keeps the -1 set above.
        if (XMLAttribute* a = params->findAttribute(overwrites[i])) {
            (&m_vectors[4].x)[i] = a->asFloat();
        }
    }
    if (XMLAttribute* a = params->findAttribute(L"USE_ONLY_MASK_ALPHA")) {
        m_vectors[4].w = a->asBool() ? -1.f : 1.f;
    }
    const wchar_t* roles[3] = {L"SRC", L"DST", L"MASK"};
    int32_t* kinds[3] = {&m_sourceKind, &m_destinationKind, &m_maskKind};
    for (size_t i = 0; i < 3; ++i) {
        XMLAttribute* a = params->findAttribute(roles[i]);
        if (!a) {
            continue;
        }
        const std::wstring& w = a->getValue();
        // The position in this chain is the number the shader receives: SRC="ORIGINAL" sets
        // m_floats[0] to 2. An unknown word gives -1, and both the field and the float keep their
        // values.
        const int32_t kind = w == L"COLOR" ? 0 : w == L"EXTRA" ? 1 : w == L"ORIGINAL" ? 2 : w == L"ACTUAL" ? 3 : -1;
        if (kind >= 0) {
            *kinds[i] = kind;
            m_floats[i] = float(kind);
        }
    }
    if (XMLAttribute* a = params->findAttribute(L"MODIFIERS")) {
        // Words apply from left to right and later ones win, so "INV_SRC SRC" ends with the
        // inversion off. Each one sets a member flag and its shader value together, and the two
        // must stay in step. SWAP has no word that undoes it.
        XMLSplitList words = a->split(L" ");
        for (uint32_t i = 0; i < words.getCount(); ++i) {
            const std::wstring& w = words.get(i)->getValue();
            if (w == L"INV_SRC") {
                m_invertSource = true;
                m_vectors[3].x = 1.f;
            } else if (w == L"INV_DST") {
                m_invertDestination = true;
                m_vectors[3].y = 1.f;
            } else if (w == L"INV_MASK") {
                m_invertMask = true;
                m_vectors[3].z = 1.f;
            } else if (w == L"SWAP") {
                m_swap = true;
                m_vectors[3].w = 1.f;
            } else if (w == L"SRC") {
                m_invertSource = false;
                m_vectors[3].x = 0.f;
            } else if (w == L"DST") {
                m_invertDestination = false;
                m_vectors[3].y = 0.f;
            } else if (w == L"MASK") {
                m_invertMask = false;
                m_vectors[3].z = 0.f;
            } else if (w == L"ALPHABLEND") {
                m_alphaBlend = true;
                m_floats[3] = 1.f;
            } else if (w == L"NO_ALPHABLEND") {
                m_alphaBlend = false;
                m_floats[3] = 0.f;
            }
        }
    }
}

PE_Mask::PE_Mask(const PE_Mask& other)
    : PostEffect(other), m_sourceKind(other.m_sourceKind), m_destinationKind(other.m_destinationKind),
      m_maskKind(other.m_maskKind), m_invertSource(other.m_invertSource),
      m_invertDestination(other.m_invertDestination), m_invertMask(other.m_invertMask), m_swap(other.m_swap),
      m_alphaBlend(other.m_alphaBlend) {}

PostEffect* PE_Mask::clone() {
    return new PE_Mask(*this);
}

// ---------------------------------------------------------------------------
// Motion blur

PE_MotionBlur::PE_MotionBlur(XMLNode& node, PostEffectRenderer* renderer, DeferredRenderer* deferred)
    : PostEffect(node, renderer, deferred) {
    // Makes render upload m_matrices, which it otherwise leaves out; the two camera matrices below
    // depend on it.
    m_setMatrices = true;
    // The first two floats come in setting units and are stored in shader units, as setFloatParam
    // does. At a width of 1280 the second is divided by 25600, so 32 becomes 0.00125.
    m_floats[0] /= 20.f;
    m_floats[1] /= widthScale();
}

PE_MotionBlur::PE_MotionBlur(const PE_MotionBlur& other) : PostEffect(other) {}

PostEffect* PE_MotionBlur::clone() {
    return new PE_MotionBlur(*this);
}

float PE_MotionBlur::widthScale() const {
    const uint32_t width = m_device ? m_device->getWidth() : 0;
    // Without a device or with a zero width it counts as 1, which keeps the division by this scale
    // valid.
    return float(width != 0 ? width : 1) * 20.f;
}

// Floats 0 and 1 are scaled on the way in and scaled back in getFloatParam, so callers see setting
// units while m_floats holds what the shader gets.
void PE_MotionBlur::setFloatParam(const float& value, const uint32_t& index) {
    if (index == 0) {
        m_floats[0] = value / 20.f;
    } else if (index == 1) {
        m_floats[1] = value / widthScale();
    } else {
        PostEffect::setFloatParam(value, index);
    }
}

float PE_MotionBlur::getFloatParam(const uint32_t& index) {
    if (index == 0) {
        return m_floats[0] * 20.f;
    }
    if (index == 1) {
        return m_floats[1] * widthScale();
    }
    return PostEffect::getFloatParam(index);
}

bool PE_MotionBlur::setParamFloat(const std::wstring& name, const float& value) {
    uint32_t index = 0;
    // Mapped names go through setFloatParam so that the scaling is applied; getParamFloat mirrors
    // this.
    if (floatMapping(m_mappings, name, index)) {
        setFloatParam(value, index);
        return true;
    }
    return PostEffect::setParamFloat(name, value);
}

float PE_MotionBlur::getParamFloat(const std::wstring& name) {
    uint32_t index = 0;
    if (floatMapping(m_mappings, name, index)) {
        return getFloatParam(index);
    }
    return PostEffect::getParamFloat(name);
}

void PE_MotionBlur::updateFromCamera(Camera* camera) {
    // The current frame's inverse matrix, fetched ahead of the parameter upload.
    m_matrices[0] = camera->getInverseViewProjectionMatrix();
}

void PE_MotionBlur::afterRender(Camera* camera) {
    // Stored after the draw on purpose: the next draw uploads it as the previous frame's matrix
    // beside its own inverse. Moved to updateFromCamera, both would describe the same frame and
    // show no motion.
    m_matrices[1] = camera->getViewProjectionMatrix();
}

// ---------------------------------------------------------------------------
// Weather

PE_Weather::PE_Weather(XMLNode& node, PostEffectRenderer* renderer, DeferredRenderer* deferred)
    : PostEffect(node, renderer, deferred) {
    // The rotation made in updateFromCamera reaches the shader only with this flag set.
    m_setMatrices = true;
    // The starting values are remembered because updateFromCamera overwrites both components at
    // each draw. The limits are what they reach when looking straight up or down: by default twice
    // the stretch and a quarter of the alpha.
    m_baseStretch = m_vectors[2].y;
    m_stretchLimit = 2.f * m_baseStretch;
    m_baseAlpha = m_vectors[0].w;
    m_alphaLimit = 0.25f * m_baseAlpha;
    XMLNode* params = node.findChild(L"WEATHER_PARAMS");
    if (!params) {
        return;
    }
    if (XMLAttribute* a = params->findAttribute(L"POSITION_CHANGE_MULTIPLIKATOR")) {
        const std::vector<float> f = listedFloats(*a);
        // Up to three numbers for x, y and z; a shorter list leaves the remaining axes at their
        // defaults.
        for (size_t i = 0; i < f.size() && i < 3; ++i) {
            (&m_positionMultipliers.x)[i] = f[i];
        }
    }
    if (XMLAttribute* a = params->findAttribute(L"STRETCH_MULTIPLIKATOR")) {
        m_stretchLimit = a->asFloat() * m_vectors[2].y;
    }
    // The attribute is a factor, not an alpha: 0.5 with a starting alpha of 0.8 gives a limit of
    // 0.4.
    if (XMLAttribute* a = params->findAttribute(L"ALPHA_MULTIPLIKATOR")) {
        m_alphaLimit = a->asFloat() * m_vectors[0].w;
    }
}

PE_Weather::PE_Weather(const PE_Weather& other) : PostEffect(other) {}

PostEffect* PE_Weather::clone() {
    return new PE_Weather(*this);
}

// Derives a rotation from the view's heading, stretch and alpha from its tilt, and an offset from
// the eye position.
void PE_Weather::updateFromCamera(Camera* camera) {
    D3DXVECTOR3 eye, lookAt;
    camera->getEyePosition(eye);
    camera->getLookAt(lookAt);
    D3DXVECTOR3 view = lookAt - eye;
    if (D3DXVec3Length(&view) == 0.f) {
        return; // no direction: keep what the last view gave
    }
    D3DXVec3Normalize(&view, &view);
    // The yaw comes from x and z alone, so looking straight up or down divides by nothing.
    const float hx = view.x;
    const float hz = view.z;
    float yaw;
    // The heading is then 90 or 270 degrees by the sign of z. A vertical view has both at 0 and
    // falls under 90 degrees.
    if (hx == 0.f) {
        yaw = hz >= 0.f ? 1.5707964f : 4.712389f;
    } else {
        // atan covers only the half circle where x is positive, so half a turn is added for
        // negative x: the view (-1, 0, 0) gives atan(0) plus pi, which is 180 degrees.
        yaw = std::atan(hz / hx) + (hx < 0.f ? 3.1415927f : 0.f);
    }
    D3DXMATRIX rotation;
    D3DXMatrixRotationY(&rotation, -yaw);
    setMatrixParam(rotation, 0);
    // 0 for a level view, 1 for straight up or down. With a base stretch of 1 and a limit of 2, a
    // tilt of 0.5 gives 1.5.
    const float f = std::fabs(view.y);
    m_vectors[2].y = m_baseStretch + (m_stretchLimit - m_baseStretch) * f;
    m_vectors[0].w = m_baseAlpha + (m_alphaLimit - m_baseAlpha) * f;
    // The scaled eye position lets the effect shift as the camera moves, at a separate rate per
    // axis.
    setVectorParam(D3DXVECTOR4(eye.x * m_positionMultipliers.x, eye.y * m_positionMultipliers.y,
                               eye.z * m_positionMultipliers.z, 0.f),
                   3);
}

} // namespace Ostrel
