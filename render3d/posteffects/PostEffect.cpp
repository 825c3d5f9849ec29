/*
 * Reads a post effect from an XML node and serves its parameters by text name or by index. The
 * constructor fills defaults, then numbered parameters, then text mappings; the by-name setters
 * and getters resolve a text through the mapping table to a kind and an array index, and the kind
 * decides which field is touched. Extra passes live in a table owned by the renderer and are
 * shared by name: registering adds users, unregistering takes them away, and enable or skip
 * changes in between move the active counts. Those changes reach the table only while the effect
 * is registered, and the destructor unregisters if that is still due.
 */
#include "render3d/posteffects/PostEffect.h"

#include "core/Logger.h"
#include "core/Utilities.h"
#include "core/data/FormatNames.h"
#include "core/data/XMLNode.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/Effect.h"
#include "graphics2d/EffectManager.h"
#include "render3d/RenderManager.h"
#include "render3d/passes/RenderPass.h"
#include "render3d/posteffects/PostEffectRenderer.h"
#include "render3d/posteffects/StaticPostEffectTexture.h"

namespace Ostrel {

namespace {

// The kinds are the numeric values of PostEffectMappingKind, so renumbering that enum means
// renumbering the table rows too.
struct MappingWord {
    const wchar_t* word;
    int32_t kind;
};

// In the order the words are tried. No word gives scale y alone (7), its
// reciprocal (10) or row 2, column 3 (19).
constexpr MappingWord kMappingWords[] = {
    {L"FLOAT", 0},        {L"VECTOR", 1},        {L"VECTOR_X", 2},      {L"VECTOR_Y", 3},
    {L"VECTOR_Z", 4},     {L"VECTOR_W", 5},      {L"SCALE_X", 6},       {L"SCALE_XY", 8},
    {L"INV_SCALE_X", 9},  {L"INV_SCALE_XY", 11}, {L"ENABLE", 29},       {L"MATRIX", 12},
    {L"M_11", 13},        {L"M_12", 14},         {L"M_13", 15},         {L"M_14", 16},
    {L"M_21", 17},        {L"M_22", 18},         {L"M_24", 20},         {L"M_31", 21},
    {L"M_32", 22},        {L"M_33", 23},         {L"M_34", 24},         {L"M_41", 25},
    {L"M_42", 26},        {L"M_43", 27},         {L"M_44", 28},
};

D3DXMATRIX identityMatrix() {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
}

// Builds the result that both matrix getters return when they find nothing.
D3DXMATRIX filledMatrix(float v) {
    D3DXMATRIX m;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            m.m[r][c] = v;
        }
    }
    return m;
}

// Floats of a blank-separated value; empty items dropped.
std::vector<float> splitFloats(XMLProperty& value) {
    std::vector<float> out;
    XMLSplitList list = value.split(L" ");
    for (uint32_t i = 0; i < list.getCount(); ++i) {
        out.push_back(list.get(i)->asFloat());
    }
    return out;
}

// Fills row by row: f[6] lands in m[1][2]. With fewer than 16 floats it returns false and leaves
// out untouched, so the caller keeps its old matrix; floats past the sixteenth are ignored.
bool matrixFromFloats(const std::vector<float>& f, D3DXMATRIX& out) {
    if (f.size() < 16) {
        return false;
    }
    for (int i = 0; i < 16; ++i) {
        out.m[i / 4][i % 4] = f[size_t(i)];
    }
    return true;
}

uint32_t formatFromWord(const std::wstring& word) {
    return uint32_t(formatFromName(word));
}

} // namespace

// Compares the whole word, case included, so M_12 gives 14 and m_12 gives -1. The constructor
// drops a mapping whose word gives -1.
int32_t postEffectMappingKind(const std::wstring& word) {
    for (const MappingWord& w : kMappingWords) {
        if (word == w.word) {
            return w.kind;
        }
    }
    return -1;
}

// A missing attribute leaves the default from the class declaration in place. The order of the
// blocks matters: numbered parameters are read before the mappings, so an INITIAL_ value of a
// mapping overrides the numbered parameter it points at.
PostEffect::PostEffect(XMLNode& node, PostEffectRenderer* renderer, DeferredRenderer* deferred)
    : NamedObject(node), m_device(D3DInterface::getInstance()), m_renderer(renderer),
      m_deferredRenderer(deferred) {
    // Must come before the MATRIX_PARAM_ nodes are read, since a matrix without a usable value
    // there stays as set here.
    m_matrices.fill(identityMatrix());
    if (XMLAttribute* a = node.findAttribute(L"EFFECT")) {
        m_effectName = a->getValue();
    }
    if (XMLAttribute* a = node.findAttribute(L"MAKE_ORIGINAL")) {
        m_makeOriginal = a->asBool();
    }
    if (XMLAttribute* a = node.findAttribute(L"CLEAR_COLOR")) {
        m_clearColor = uint32_t(a->asHex());
    }
    if (XMLAttribute* a = node.findAttribute(L"CLEAR_TARGET")) {
        m_clearTarget = a->asBool();
    }
    if (XMLAttribute* a = node.findAttribute(L"ENABLE")) {
        m_enabled = a->asBool();
    }
    if (XMLAttribute* a = node.findAttribute(L"SKIP_PRIORITY")) {
        // A negative number wraps to a large unsigned one: -1 becomes 0xFFFFFFFF, the default,
        // which no skip level can exceed, so such an effect is never skipped.
        m_skipPriority = uint32_t(a->asInt());
    }
    // The value is a base and an optional offset, split at blanks. "HIGH 20" gives 2500 + 20 =
    // 2520; an empty list keeps the default.
    if (XMLAttribute* a = node.findAttribute(L"PRIORITY")) {
        XMLSplitList words = a->split(L" ");
        if (words.getCount() > 0) {
            const std::wstring& first = words.get(0)->getValue();
            if (first == L"HIGH") {
                m_priority = 2500;
            } else if (first == L"MED") {
                m_priority = 1500;
            } else if (first == L"LOW") {
                m_priority = 500;
            } else {
                // A number in first place counts from the MED level: "-200" gives 1300, and "100
                // 5" gives 1600 + 5 = 1605.
                m_priority = words.get(0)->asInt() + 1500;
            }
            if (words.getCount() > 1) {
                m_priority += words.get(1)->asInt();
            }
        }
    }
    if (XMLAttribute* a = node.findAttribute(L"SETMATRICES")) {
        m_setMatrices = a->asBool();
    }
    if (XMLNode* scaling = node.findChild(L"SCALING")) {
        if (XMLAttribute* a = scaling->findAttribute(L"X")) {
            m_scaleX = a->asFloat();
        }
        if (XMLAttribute* a = scaling->findAttribute(L"Y")) {
            m_scaleY = a->asFloat();
        }
    }
    for (XMLNode* child : node.getChildren()) {
        if (child->getName() != L"CONSTANT_FLOATS") {
            continue;
        }
        PostEffectConstantFloats block;
        // A FILL child node takes precedence over a FILL attribute. Its properties are taken for
        // their values alone, whatever they are called, so one block can fill several shader
        // constants; the attribute form gives just one.
        if (XMLNode* fill = child->findChild(L"FILL")) {
            for (XMLProperty* p : fill->getProperties()) {
                block.fillNames.push_back(wideToAnsi(p->getValue()));
            }
        } else if (XMLAttribute* a = child->findAttribute(L"FILL")) {
            block.fillNames.push_back(wideToAnsi(a->getValue()));
        }
        if (XMLAttribute* a = child->findAttribute(L"SET_ALWAYS")) {
            block.setAlways = a->asBool();
        }
        for (XMLNode* param : child->getChildren()) {
            if (param->getName() != L"PARAM") {
                continue;
            }
            // Components that the PARAM node leaves out stay 0. The vector is stored with four
            // components whatever the block's type is.
            D3DXVECTOR4 v(0, 0, 0, 0);
            if (XMLAttribute* a = param->findAttribute(L"X")) {
                v.x = a->asFloat();
            }
            if (XMLAttribute* a = param->findAttribute(L"Y")) {
                v.y = a->asFloat();
            }
            if (XMLAttribute* a = param->findAttribute(L"Z")) {
                v.z = a->asFloat();
            }
            if (XMLAttribute* a = param->findAttribute(L"W")) {
                v.w = a->asFloat();
            }
            block.values.push_back(v);
        }
        if (XMLAttribute* a = child->findAttribute(L"TYPE")) {
            const std::wstring& t = a->getValue();
            // An unknown word falls back to Float, the same type a block has without a TYPE
            // attribute.
            block.type = t == L"FLOAT2"         ? PostEffectConstantFloats::Float2
                         : t == L"FLOAT2_TEXEL" ? PostEffectConstantFloats::Float2Texel
                         : t == L"FLOAT3"       ? PostEffectConstantFloats::Float3
                         : t == L"FLOAT4"       ? PostEffectConstantFloats::Float4
                                                : PostEffectConstantFloats::Float;
        }
        // Indexed by the Type enum, so the order must match it: Float 4, Float2 and Float2Texel 8,
        // Float3 12, Float4 16 bytes. A new type needs an entry here, or the lookup reads past the
        // end.
        static constexpr uint32_t kBytes[] = {4, 8, 8, 12, 16};
        block.bytesPerItem = kBytes[block.type];
        m_constantFloats.push_back(std::move(block));
    }
    for (XMLNode* child : node.getChildren()) {
        if (child->getName() != L"EXTRA_PASS") {
            continue;
        }
        PostEffectExtraPass pass;
        if (XMLAttribute* a = child->findAttribute(L"NAME")) {
            pass.name = a->getValue();
        }
        if (XMLAttribute* a = child->findAttribute(L"CLEAR_COLOR")) {
            pass.clearColor = uint32_t(a->asHex());
        }
        if (XMLAttribute* a = child->findAttribute(L"SPECIAL_FORMAT")) {
            pass.format = formatFromWord(a->getValue());
        }
        if (XMLAttribute* a = child->findAttribute(L"HANDLE_NAME")) {
            pass.handleName = wideToAnsi(a->getValue());
        }
        if (XMLAttribute* a = child->findAttribute(L"USE_TYPE")) {
            const std::wstring& t = a->getValue();
            // The result is a bit mask that the user counters take apart with & 1 and >> 1. An
            // unknown word sets both bits, like the default; NEVER sets none, so the pass is
            // entered in the table without adding a user.
            pass.useType = t == L"NEVER"      ? 0
                           : t == L"FORWARD"  ? 1
                           : t == L"DEFERRED" ? 2
                                              : 3;
        }
        m_extraPasses.push_back(std::move(pass));
    }
    // Node names count from 1 and the arrays from 0, so VEC4_PARAM_1 fills m_vectors[0]. PARAM_NR
    // in the mappings below counts from 0 instead: PARAM_NR 0 addresses that same vector.
    for (uint32_t n = 1; n <= kParams; ++n) {
        const std::wstring number = std::to_wstring(n);
        if (XMLNode* v = node.findChild(L"VEC4_PARAM_" + number)) {
            D3DXVECTOR4& p = m_vectors[n - 1];
            if (XMLAttribute* a = v->findAttribute(L"X")) {
                p.x = a->asFloat();
            }
            if (XMLAttribute* a = v->findAttribute(L"Y")) {
                p.y = a->asFloat();
            }
            if (XMLAttribute* a = v->findAttribute(L"Z")) {
                p.z = a->asFloat();
            }
            if (XMLAttribute* a = v->findAttribute(L"W")) {
                p.w = a->asFloat();
            }
        }
        if (XMLNode* f = node.findChild(L"FLOAT_PARAM_" + number)) {
            if (XMLAttribute* a = f->findAttribute(L"VALUE")) {
                m_floats[n - 1] = a->asFloat();
            }
        }
        if (XMLNode* m = node.findChild(L"MATRIX_PARAM_" + number)) {
            if (XMLAttribute* a = m->findAttribute(L"VALUE")) {
                // A complete matrix switches m_setMatrices on even if SETMATRICES said no. A list
                // that is too short changes neither the matrix nor the flag.
                if (matrixFromFloats(splitFloats(*a), m_matrices[n - 1])) {
                    m_setMatrices = true;
                }
            }
        }
    }
    for (XMLNode* child : node.getChildren()) {
        if (child->getName() != L"STRING_MAPPING") {
            continue;
        }
        XMLAttribute* text = child->findAttribute(L"STRING");
        XMLAttribute* mapping = child->findAttribute(L"MAPPING");
        XMLAttribute* number = child->findAttribute(L"PARAM_NR");
        // All three attributes are required; a node lacking one is dropped without a log entry.
        if (!text || !mapping || !number) {
            continue;
        }
        const int32_t kind = postEffectMappingKind(mapping->getValue());
        if (kind < 0) {
            continue;
        }
        // The parameter arrays hold five entries: another index would write past them.
        const int32_t index = number->asInt();
        if (index < 0 || index >= int32_t(kParams)) {
            logWarning(L"Posteffekt " + getName() + L": PARAM_NR " + number->getValue() +
                       L" liegt nicht zwischen 0 und 4, Zuordnung " + text->getValue() + L" übergangen");
            continue;
        }
        // emplace leaves an existing entry alone, and the skip also passes over the INITIAL_
        // attributes of the duplicate, so it cannot overwrite the value of the first mapping. The
        // cast to unsigned relies on the range check above.
        if (!m_mappings.emplace(text->getValue(), std::make_pair(kind, uint32_t(index))).second) {
            continue; // the first mapping of a text wins
        }
        if (XMLAttribute* a = child->findAttribute(L"INITIAL_VALUE")) {
            // The entry has to be in m_mappings by now, because the setter looks the text up
            // there. With an ENABLE mapping this reaches setEnabled, which changes no counter yet
            // as nothing is registered during construction.
            baseSetParamFloat(text->getValue(), a->asFloat());
        }
        if (XMLAttribute* a = child->findAttribute(L"INITIAL_VECTOR")) {
            const std::vector<float> f = splitFloats(*a);
            // Fewer than four floats leave the vector as it was; further ones are ignored.
            if (f.size() >= 4) {
                baseSetParamVector(text->getValue(), D3DXVECTOR4(f[0], f[1], f[2], f[3]));
            }
        }
        if (XMLAttribute* a = child->findAttribute(L"INITIAL_MATRIX")) {
            D3DXMATRIX m;
            if (matrixFromFloats(splitFloats(*a), m)) {
                baseSetParamMatrix(text->getValue(), m);
            }
        }
    }
    for (XMLNode* child : node.getChildren()) {
        if (child->getName() == L"STATIC_TEXTURE") {
            // No addRef here: the list takes over the new object, and clearStaticTextures releases
            // it.
            m_staticTextures.push_back(new StaticPostEffectTexture(*child));
        }
    }
}

// The registered flag is not carried over and starts false. A clone therefore holds no users in
// the renderer's table until it registers itself, and its destructor takes none away that it never
// added.
PostEffect::PostEffect(const PostEffect& other)
    : NamedObject(other), m_device(other.m_device), m_renderer(other.m_renderer),
      m_extraPasses(other.m_extraPasses), m_mappings(other.m_mappings), m_time(other.m_time),
      m_enabled(other.m_enabled), m_setMatrices(other.m_setMatrices), m_priority(other.m_priority),
      m_skipPriority(other.m_skipPriority), m_skipLevel(other.m_skipLevel),
      m_deferredRenderer(other.m_deferredRenderer), m_clearColor(other.m_clearColor),
      m_clearTarget(other.m_clearTarget) {
    m_matrices.fill(identityMatrix());
    // Makes separate texture objects instead of sharing the pointers, so both effects can release
    // their own lists independently.
    for (StaticPostEffectTexture* t : other.m_staticTextures) {
        m_staticTextures.push_back(new StaticPostEffectTexture(*t));
    }
    for (const PostEffectConstantFloats& block : other.m_constantFloats) {
        // The upload data and its item count stay at their defaults, since they are prepared per
        // effect when it binds; only what came from the XML is carried over.
        PostEffectConstantFloats copy;
        copy.type = block.type;
        copy.bytesPerItem = block.bytesPerItem;
        copy.fillNames = block.fillNames;
        copy.setAlways = block.setAlways;
        copy.values = block.values;
        m_constantFloats.push_back(std::move(copy));
    }
}

// The renderer must still exist here if the passes are registered. The call runs this class's
// unregisterExtraPasses even for a derived object, because the derived part is already gone.
PostEffect::~PostEffect() {
    if (m_extraPassesRegistered) {
        unregisterExtraPasses();
    }
    clearStaticTextures();
}

// The caller receives a new object. The call is virtual, so cloning through a base pointer can
// yield the derived type.
PostEffect* PostEffect::clone() {
    return new PostEffect(*this);
}

// The sign is multiplied with the two use bits, so only matching counters move: useType 2 with
// sign -1 changes forward by 0 and deferred by -1. Callers must call it only on a real change of
// running state, or the counts drift.
void PostEffect::changeActiveUsers(int32_t sign) {
    // Only a registered effect counts in the table; an enable change while
    // skipped (or a skip change while disabled) changes nothing that runs.
    if (!m_renderer || !m_extraPassesRegistered) {
        return;
    }
    auto& table = m_renderer->getExtraTargets();
    for (const PostEffectExtraPass& pass : m_extraPasses) {
        auto it = table.find(pass.name);
        if (it != table.end()) {
            it->second.forwardActiveUsers += sign * int32_t(pass.useType & 1);
            it->second.deferredActiveUsers += sign * int32_t((pass.useType >> 1) & 1);
        }
    }
}

// Returns true only if at least one new table entry was created, not merely because users were
// added. A repeated call returns false and counts nothing twice.
bool PostEffect::registerExtraPasses() {
    if (m_extraPassesRegistered || !m_renderer) {
        return false;
    }
    auto& table = m_renderer->getExtraTargets();
    // The user counters include effects that are disabled or skipped; the active ones include only
    // those that run. An effect registered while disabled adds 0 here, and setEnabled adds its 1
    // later.
    const int32_t running = runs() ? 1 : 0;
    bool created = false;
    for (const PostEffectExtraPass& pass : m_extraPasses) {
        const int32_t fwd = int32_t(pass.useType & 1);
        const int32_t def = int32_t((pass.useType >> 1) & 1);
        auto it = table.find(pass.name);
        // Effects naming the same pass share one entry. The format and clear colour come from
        // whichever registered first; later ones only add to the counters.
        if (it != table.end()) {
            it->second.forwardUsers += fwd;
            it->second.deferredUsers += def;
            it->second.forwardActiveUsers += fwd * running;
            it->second.deferredActiveUsers += def * running;
        } else {
            ExtraPassTarget t;
            t.format = pass.format;
            t.clearColor = pass.clearColor;
            t.forwardUsers = fwd;
            t.deferredUsers = def;
            t.forwardActiveUsers = fwd * running;
            t.deferredActiveUsers = def * running;
            table.emplace(pass.name, t);
            created = true;
        }
    }
    m_extraPassesRegistered = true;
    return created;
}

// Returns true only if an entry lost its last user and was removed. Passes still used by another
// effect stay in the table.
bool PostEffect::unregisterExtraPasses() {
    if (!m_extraPassesRegistered || !m_renderer) {
        return false;
    }
    auto& table = m_renderer->getExtraTargets();
    bool removed = false;
    for (const PostEffectExtraPass& pass : m_extraPasses) {
        auto it = table.find(pass.name);
        if (it == table.end()) {
            continue;
        }
        ExtraPassTarget& t = it->second;
        t.forwardUsers -= int32_t(pass.useType & 1);
        t.deferredUsers -= int32_t((pass.useType >> 1) & 1);
        // Both counts must be used up, because a pass may still serve the deferred path after its
        // last forward user has left.
        if (t.forwardUsers <= 0 && t.deferredUsers <= 0) {
            PostEffectRenderer::releaseExtraTarget(t);
            // Only a render pass marked as activated in the entry is switched off, and only if the
            // manager still finds it under that name.
            if (t.passActivated && m_renderer->getManager()) {
                if (RenderPass* p = m_renderer->getManager()->findRenderPass(pass.name)) {
                    p->deactivate();
                }
            }
            // The renderer keeps a plain pointer to the entry, which would dangle after the erase
            // below.
            if (m_renderer->getCurrentExtraTarget() == &t) {
                m_renderer->setCurrentExtraTarget(nullptr);
            }
            // t refers into the table and is invalid from here on, so whatever reads it has to
            // come before this line.
            table.erase(it);
            removed = true;
        }
    }
    // Clearing the flag allows a later registration and keeps the destructor from subtracting the
    // users a second time.
    m_extraPassesRegistered = false;
    return removed;
}

void PostEffect::advanceTime(const double& dt) {
    m_time += float(dt);
}

PostEffect* PostEffect::findByName(const std::wstring& name) {
    return getName() == name ? this : nullptr;
}

// The virtual setters only forward. The constructor calls the base versions directly, so initial
// values do not depend on an override.
bool PostEffect::setParamFloat(const std::wstring& name, const float& value) {
    return baseSetParamFloat(name, value);
}

bool PostEffect::setParamVector(const std::wstring& name, const D3DXVECTOR4& value) {
    return baseSetParamVector(name, value);
}

bool PostEffect::setParamMatrix(const std::wstring& name, const D3DXMATRIX& value) {
    return baseSetParamMatrix(name, value);
}

// Returns false for an unknown name and for the kinds VECTOR and MATRIX, which cannot be set from
// a single float. The component branches rely on consecutive enum values.
bool PostEffect::baseSetParamFloat(const std::wstring& name, const float& v) {
    auto it = m_mappings.find(name);
    if (it == m_mappings.end()) {
        return false;
    }
    const auto [kind, i] = it->second;
    if (kind == PEM_FLOAT) {
        m_floats[i] = v;
    } else if (kind >= PEM_VECTOR_X && kind <= PEM_VECTOR_W) {
        (&m_vectors[i].x)[kind - PEM_VECTOR_X] = v;
    } else if (kind == PEM_SCALE_X) {
        m_scaleX = v;
    } else if (kind == PEM_SCALE_Y) {
        m_scaleY = v;
    } else if (kind == PEM_SCALE_XY) {
        m_scaleX = m_scaleY = v;
    } else if (kind == PEM_INV_SCALE_X) {
        // The scale is stored as the reciprocal: v = 4 stores 0.25, and getParamFloat inverts it
        // again and returns 4.
        m_scaleX = 1.f / v;
    } else if (kind == PEM_INV_SCALE_Y) {
        m_scaleY = 1.f / v;
    } else if (kind == PEM_INV_SCALE_XY) {
        m_scaleX = m_scaleY = 1.f / v;
    } else if (kind >= PEM_M_11 && kind <= PEM_M_44) {
        // Turns the kind into a row and a column: M_32 has kind 22, so e = 9, and 9 / 4 = 2 with 9
        // % 4 = 1 gives m[2][1].
        const int32_t e = kind - PEM_M_11;
        m_matrices[i].m[e / 4][e % 4] = v;
    } else if (kind == PEM_ENABLE) {
        // Goes through setEnabled instead of writing the flag, so the active counters of the extra
        // passes follow. Zero and negative values disable.
        setEnabled(v > 0.f);
    } else {
        return false;
    }
    return true;
}

// A mapping to a single component is accepted as well, and then replaces the whole vector, not
// just that component.
bool PostEffect::baseSetParamVector(const std::wstring& name, const D3DXVECTOR4& value) {
    auto it = m_mappings.find(name);
    if (it == m_mappings.end() || it->second.first < PEM_VECTOR || it->second.first > PEM_VECTOR_W) {
        return false;
    }
    m_vectors[it->second.second] = value;
    return true;
}

// As with vectors, a mapping to one element also replaces the whole matrix.
bool PostEffect::baseSetParamMatrix(const std::wstring& name, const D3DXMATRIX& value) {
    auto it = m_mappings.find(name);
    if (it == m_mappings.end() || it->second.first < PEM_MATRIX || it->second.first > PEM_M_44) {
        return false;
    }
    m_matrices[it->second.second] = value;
    return true;
}

void PostEffect::setVectorParam(const D3DXVECTOR4& value, const uint32_t& index) {
    // The index is unsigned, so a converted negative number is huge and fails this one test too.
    if (index < kParams) {
        m_vectors[index] = value;
    }
}

void PostEffect::setFloatParam(const float& value, const uint32_t& index) {
    if (index < kParams) {
        m_floats[index] = value;
    }
}

void PostEffect::setMatrixParam(const D3DXMATRIX& value, const uint32_t& index) {
    if (index < kParams) {
        m_matrices[index] = value;
    }
}

// -1 is also a value a parameter can really hold, so the result alone does not prove that the name
// is unknown.
float PostEffect::getParamFloat(const std::wstring& name) {
    auto it = m_mappings.find(name);
    if (it == m_mappings.end()) {
        return -1.f;
    }
    const auto [kind, i] = it->second;
    if (kind == PEM_FLOAT) {
        return m_floats[i];
    }
    if (kind >= PEM_VECTOR_X && kind <= PEM_VECTOR_W) {
        return (&m_vectors[i].x)[kind - PEM_VECTOR_X];
    }
    // One number has to stand for both axes with SCALE_XY; x is the one reported, and it equals y
    // as long as the two were set together.
    if (kind == PEM_SCALE_X || kind == PEM_SCALE_XY) {
        return m_scaleX;
    }
    if (kind == PEM_SCALE_Y) {
        return m_scaleY;
    }
    if (kind == PEM_INV_SCALE_X || kind == PEM_INV_SCALE_XY) {
        return 1.f / m_scaleX;
    }
    if (kind == PEM_INV_SCALE_Y) {
        return 1.f / m_scaleY;
    }
    if (kind >= PEM_M_11 && kind <= PEM_M_44) {
        const int32_t e = kind - PEM_M_11;
        return m_matrices[i].m[e / 4][e % 4];
    }
    if (kind == PEM_ENABLE) {
        return m_enabled ? 1.f : 0.f;
    }
    return -1.f;
}

// Stricter than the setter: only a VECTOR mapping is answered, while a component mapping such as
// VECTOR_X gives the -1 vector.
D3DXVECTOR4 PostEffect::getParamVector(const std::wstring& name) {
    auto it = m_mappings.find(name);
    if (it == m_mappings.end() || it->second.first != PEM_VECTOR) {
        return D3DXVECTOR4(-1, -1, -1, -1);
    }
    return m_vectors[it->second.second];
}

// Only a MATRIX mapping is answered; a mapping to a single element gives the matrix of -1 and has
// to be read with getParamFloat.
D3DXMATRIX PostEffect::getParamMatrix(const std::wstring& name) {
    auto it = m_mappings.find(name);
    if (it == m_mappings.end() || it->second.first != PEM_MATRIX) {
        return filledMatrix(-1.f);
    }
    return m_matrices[it->second.second];
}

D3DXVECTOR4 PostEffect::getVectorParam(const uint32_t& index) {
    return index < kParams ? m_vectors[index] : D3DXVECTOR4(-1, -1, -1, -1);
}

float PostEffect::getFloatParam(const uint32_t& index) {
    return index < kParams ? m_floats[index] : -1.f;
}

D3DXMATRIX PostEffect::getMatrixParam(const uint32_t& index) {
    return index < kParams ? m_matrices[index] : filledMatrix(-1.f);
}

// An effect is skipped when its level exceeds its priority. With level 2, raising the priority
// from 1 to 3 turns 2 > 1 into 2 > 3, so the effect runs again and its passes gain an active user.
// A disabled effect changes no counter, as it did not run before either.
void PostEffect::setSkipPriority(const uint32_t& priority) {
    const bool skippedBefore = m_skipLevel > m_skipPriority;
    const bool skippedNow = m_skipLevel > priority;
    if (skippedBefore != skippedNow && m_enabled) {
        changeActiveUsers(skippedNow ? -1 : 1);
    }
    m_skipPriority = priority;
}

// The mirror case of setSkipPriority: the priority stays and the level moves. Both states are
// worked out before the new level is stored, since the old one is needed for the comparison.
void PostEffect::setSkipLevel(const uint32_t& level) {
    const bool skippedBefore = m_skipLevel > m_skipPriority;
    const bool skippedNow = level > m_skipPriority;
    if (skippedBefore != skippedNow && m_enabled) {
        changeActiveUsers(skippedNow ? -1 : 1);
    }
    m_skipLevel = level;
}

// While the effect is skipped, only the flag changes; the counters catch up when the skip ends, as
// the skip setters look at m_enabled. Setting the same value twice counts once.
void PostEffect::setEnabled(const bool& enabled) {
    if (enabled != m_enabled && m_skipLevel <= m_skipPriority) {
        changeActiveUsers(enabled ? 1 : -1);
    }
    m_enabled = enabled;
}

// Readiness matters only here. The active counters follow runs() alone, so an effect that is not
// ready can still count as an active user.
bool PostEffect::isActive() {
    return m_ready && runs();
}

// The order of the result is unspecified, because it follows an unordered map.
std::vector<PostEffectParamInfo> PostEffect::listStringMappings() const {
    std::vector<PostEffectParamInfo> out;
    for (const auto& [text, mapping] : m_mappings) {
        PostEffectParamInfo info;
        info.effectName = getName();
        info.paramName = text;
        info.kind = mapping.first;
        out.push_back(info);
    }
    return out;
}

// Each list entry stands for exactly one reference, whether adopted or taken here. Null is turned
// away because clearStaticTextures calls release on the entries without a check.
void PostEffect::addStaticTexture(StaticPostEffectTexture* texture, const bool& held) {
    if (!texture) {
        return;
    }
    if (!held) {
        texture->addRef();
    }
    m_staticTextures.push_back(texture);
}

void PostEffect::clearStaticTextures() {
    for (StaticPostEffectTexture* t : m_staticTextures) {
        t->release();
    }
    // Dropping the released pointers lets the list be filled again and keeps the destructor from
    // releasing them twice.
    m_staticTextures.clear();
}

} // namespace Ostrel
