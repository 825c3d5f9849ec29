// ID3DXEffect over the device: parameter values, handles, techniques and
// passes, and the GL programs the passes draw with.

#include "platform/d3d9/DeviceState.h"
#include "platform/d3d9/FixedFunction.h"
#include "platform/d3d9/GLState.h"
#include "platform/d3d9/ShaderProgram.h"
#include "platform/d3dx9/EffectFormat.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>

namespace d3dx::fx {

namespace {

// Serials start at 1, so 0 is left to mean "nothing uploaded yet" in LinkedProgram::uploaded. One
// counter serves all value stores, so a new serial differs from any given before, whichever effect
// or pool the value belongs to.
uint64_t nextSerial() {
    static uint64_t serial = 0;
    return ++serial;
}

// Comparing the lengths first means a prefix never matches and the loop can index b without
// running past its end. The casts to unsigned char are needed because std::tolower is undefined
// for negative char values.
bool sameNoCase(const char* a, const std::string& b) {
    const size_t n = std::strlen(a);
    if (n != b.size()) {
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// Tells which states carry the bits of a float in their 32-bit value rather than an integer.
// stateValue uses it to decide how a parameter's number is converted. The kind is tested first
// because sampler states and render states are numbered separately, so the same number can mean
// different states.
bool isFloatState(const StateAssignment& a) {
    if (a.kind == StateAssignment::SamplerState) {
        return a.state == D3DSAMP_MIPMAPLODBIAS;
    }
    switch (a.state) {
    case D3DRS_FOGSTART:
    case D3DRS_FOGEND:
    case D3DRS_FOGDENSITY:
    case D3DRS_POINTSIZE:
    case D3DRS_SLOPESCALEDEPTHBIAS:
    case D3DRS_DEPTHBIAS:
        return true;
    default:
        return false;
    }
}

// Reinterprets the bits without converting the number, so 0x3F800000 gives 1.0. memcpy is the way
// to do this that does not break the aliasing rules. floatAsWord is the exact inverse.
float wordAsFloat(uint32_t w) {
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}
uint32_t floatAsWord(float f) {
    uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}

// Where a vertex shader reads each declaration usage and usage index;
// -1 where it reads none.
using InputTable = std::array<int8_t, size_t(14) * 16>;
// Each usage owns a row of sixteen slots, so TEXCOORD9 (usage 5, index 9) is slot 5 * 16 + 9 = 89.
// Nothing is checked here; the caller keeps usage below 14 and usageIndex below 16.
size_t inputSlot(BYTE usage, BYTE usageIndex) {
    return size_t(usage) * 16 + usageIndex;
}

// The vertex inputs a vertex shader names (OSTREL_<USAGE>[<index>], as
// OSTREL_BINORMAL or OSTREL_TEXCOORD9) get attribute locations: the fixed
// ones of the device where they have one, the locations this shader leaves
// free for the others. Gives the #define lines; false when more than the
// sixteen locations are asked for, or an index past 15.
bool placeVertexInputs(const std::string& code, InputTable& table, std::string& defines, std::string& error) {
    // The order is that of the D3DDECLUSAGE values, because the position in this list is used as
    // the usage number below. Reordering it would give inputs the wrong slots.
    static const char* const kUsages[14] = {"POSITION",  "BLENDWEIGHT", "BLENDINDICES", "NORMAL",   "PSIZE",
                                            "TEXCOORD",  "TANGENT",     "BINORMAL",     "TESSFACTOR",
                                            "POSITIONT", "COLOR",       "FOG",          "DEPTH",    "SAMPLE"};
    struct Input {
        std::string name;
        BYTE usage;
        BYTE index;
    };
    std::vector<Input> inputs;
    const std::string prefix = "OSTREL_";
    // This is a plain text search without a preprocessor, so a name that stands only in a comment
    // or in a disabled #if branch is counted as an input and takes a location too.
    for (size_t at = code.find(prefix); at != std::string::npos; at = code.find(prefix, at + 1)) {
        // A match inside a longer identifier, as in MY_OSTREL_COLOR, is not an input name.
        if (at > 0 && (std::isalnum(static_cast<unsigned char>(code[at - 1])) || code[at - 1] == '_')) {
            continue;
        }
        size_t end = at + prefix.size();
        while (end < code.size() && (std::isalnum(static_cast<unsigned char>(code[end])) || code[end] == '_')) {
            ++end;
        }
        const std::string name = code.substr(at, end - at);
        // Splits the trailing digits off the name. OSTREL_TEXCOORD9 is 16 characters long and
        // digits stops at 15, which gives the base TEXCOORD and the index 9. A name without digits
        // has index 0.
        size_t digits = name.size();
        while (digits > prefix.size() && std::isdigit(static_cast<unsigned char>(name[digits - 1]))) {
            --digits;
        }
        const std::string base = name.substr(prefix.size(), digits - prefix.size());
        // A name whose base is in no entry, such as OSTREL_VERTEX_SHADER, falls through the loop
        // and is ignored without an error.
        for (BYTE u = 0; u < 14; ++u) {
            if (base != kUsages[u]) {
                continue;
            }
            const unsigned long index = digits < name.size() ? std::stoul(name.substr(digits)) : 0;
            // An index past 15 would land in the next usage's row of the table.
            if (index > 15) {
                error += "vertex input " + name + " has an index past 15\n";
                return false;
            }
            // Pretransformed positions are read where positions are.
            const BYTE usage = u == D3DDECLUSAGE_POSITIONT ? BYTE(D3DDECLUSAGE_POSITION) : u;
            // Duplicates are told apart by the full name, not by the slot. OSTREL_TEXCOORD and
            // OSTREL_TEXCOORD0 are therefore two entries with one slot; they end up with the same
            // location, and each gets its own #define.
            if (std::none_of(inputs.begin(), inputs.end(), [&](const Input& i) { return i.name == name; })) {
                inputs.push_back(Input{name, usage, BYTE(index)});
            }
            break;
        }
    }
    table.fill(-1);
    uint32_t taken = 0;
    // All fixed locations are handed out before any free one. In a single pass, an input without a
    // fixed place could take a location that a later input must have.
    for (const Input& in : inputs) {
        const int fixed = d3d9::fixedAttributeLocation(in.usage, in.index);
        if (fixed >= 0) {
            table[inputSlot(in.usage, in.index)] = int8_t(fixed);
            taken |= 1u << fixed;
        }
    }
    for (const Input& in : inputs) {
        int8_t& slot = table[inputSlot(in.usage, in.index)];
        // Already placed, either at a fixed location or through another name for the same slot.
        if (slot >= 0) {
            continue;
        }
        // Takes the lowest location whose bit in taken is clear. With locations 0, 1 and 3 taken,
        // the next input gets 2.
        int free = 0;
        while (free < int(d3d9::attrib::COUNT) && (taken & (1u << free))) {
            ++free;
        }
        if (free == int(d3d9::attrib::COUNT)) {
            error += "a vertex shader reads more than " + std::to_string(d3d9::attrib::COUNT) + " inputs\n";
            return false;
        }
        slot = int8_t(free);
        taken |= 1u << free;
    }
    // Positions were recorded under POSITION even when the shader names POSITIONT. Copying the row
    // lets a vertex declaration that uses either of the two usages find the same location.
    for (BYTE i = 0; i < 16; ++i) {
        table[inputSlot(D3DDECLUSAGE_POSITIONT, i)] = table[inputSlot(D3DDECLUSAGE_POSITION, i)];
    }
    // Each name turns into its bare location number in the shader text; an input placed at 6 gives
    // a line such as "#define OSTREL_TANGENT 6".
    for (const Input& in : inputs) {
        defines += "#define " + in.name + " " + std::to_string(table[inputSlot(in.usage, in.index)]) + "\n";
    }
    return true;
}

} // namespace

// One parameter's value; shared parameters of a pool share one.
struct ValueStore {
    ValueStore() = default;
    // The store holds a counted reference to its texture. A member-wise copy would share that one
    // reference and release it twice.
    ValueStore(const ValueStore&) = delete;
    ValueStore& operator=(const ValueStore&) = delete;
    ~ValueStore() { setTexture(nullptr); }

    // The new texture is referenced before the old one is released, so setting the same texture
    // again cannot drop its last reference in between. The serial is left alone here; callers that
    // need the change noticed renew it themselves.
    void setTexture(IDirect3DBaseTexture9* t) {
        if (t) {
            t->AddRef();
        }
        if (texture) {
            texture->Release();
        }
        texture = t;
    }

    // One 32-bit word per component, with floats kept as their bits. Array elements follow one
    // another, and a structure's members lie at their memberOffset within each element. The size
    // is fixed by the declaration, and setters write within it.
    std::vector<uint32_t> words;
    std::string text;
    IDirect3DBaseTexture9* texture = nullptr;
    // Renewed on each write through the effect. A linked program compares it with the serial it
    // last uploaded, so sharing a store between effects needs no list of who must be told.
    uint64_t serial = nextSerial();
    // What the shared value was declared as, so another effect can check it matches.
    D3DXPARAMETER_TYPE type = D3DXPT_VOID;
    uint32_t rows = 0, columns = 0, elements = 0;
};

// Shared values by parameter name. The map holds its own reference to each store, so a value
// outlives the effect that first declared it for as long as the pool exists. buildValues fills and
// reads this map.
struct PoolStore {
    std::map<std::string, std::shared_ptr<ValueStore>> values;
};

struct EffectRuntime;

// One linked GL program of a pass and where its uniforms are.
struct LinkedProgram {
    // Zero means not linked, either because no draw has needed this variant yet or because linking
    // it failed.
    GLuint program = 0;
    std::vector<GLint> locations; // per parameter, -1 when the program does not use it
    // Per structure parameter: one location per element and member.
    std::vector<std::vector<GLint>> memberLocations;
    // Filled with 0 by link. As no store has serial 0, the first draw with a fresh program uploads
    // each value the program uses.
    std::vector<uint64_t> uploaded; // serial of the value last uploaded, per parameter
    GLint alphaFunc = -1;
    GLint alphaRef = -1;
    // The compare function and reference value last sent, packed into one number by onDraw. Packed
    // keys are never negative, so -1 makes the first draw send them.
    int64_t lastAlpha = -1;
};

// A pass's shaders, linked in variants: the plain one, and those for draws
// where the alpha test can drop a pixel or colours go out as sRGB. A pixel
// shader that may discard costs a software rasteriser far more per pixel
// than one that cannot, so only draws that need the test pay for it; each
// variant is linked at the first draw that needs it.
class PassProgram : public d3d9::ShaderProgram {
public:
    // Variant keys: the alpha test, and bit i of the targets written as sRGB.
    static constexpr int kTested = 16;
    // Covers the keys 0 to 31, that is kTested plus four target bits. A draw with the alpha test
    // and sRGB writes to targets 0 and 2 uses variant 16 + 1 + 4 = 21.
    static constexpr int kVariants = 32;

    PassProgram(EffectRuntime& owner, std::string vsText, std::string psText)
        : m_owner(owner), m_vsText(std::move(vsText)), m_psText(std::move(psText)) {}
    // The plain variant, which buildPrograms has linked before the effect is handed out. The
    // choice by device state is made in glProgramFor.
    uint32_t glProgram() override { return m_variants[0].program; }
    uint32_t glProgramFor(IDirect3DDevice9& device) override;
    void onDraw(IDirect3DDevice9& device) override;
    // Answers from the table placeVertexInputs filled. The range test keeps inputSlot within the
    // table, and -1 tells the device that the shader does not read this input.
    int attributeLocation(BYTE usage, BYTE usageIndex) const override {
        return usage < 14 && usageIndex < 16 ? m_inputs[inputSlot(usage, usageIndex)] : -1;
    }
    // The pixel shader's main of a variant.
    static std::string mainOf(int variant) {
        // The shader's own main was renamed to ostrel_PixelMain by a #define in buildPrograms, so
        // this one is the real entry point and runs after the shader has written its colours. For
        // variant 17 it calls the shader, discards on a failed alpha test, then converts COLOR0.
        std::string m = "void main() {\n    ostrel_PixelMain();\n";
        if (variant & kTested) {
            m += "    if (!ostrelAlphaPasses(COLOR0.a)) discard;\n";
        }
        // Only rgb is converted; alpha goes out as the shader wrote it. Bit i stands for COLORi,
        // which is bound to output location i.
        for (int i = 0; i < 4; ++i) {
            if (variant & (1 << i)) {
                const std::string c = "COLOR" + std::to_string(i);
                m += "    " + c + ".rgb = ostrelToSrgb(" + c + ".rgb);\n";
            }
        }
        return m + "}\n";
    }

    // The runtime owns this object through its programs list, so the reference stays valid for the
    // object's whole life. It is needed to link variants late and to reach the parameter values at
    // each draw.
    EffectRuntime& m_owner;
    // The shaders' text; the pixel shader's ends in the alpha test's
    // function, and each variant adds its own main.
    std::string m_vsText, m_psText;
    std::array<LinkedProgram, kVariants> m_variants; // [0] linked with the effect, the others program 0 until needed
    // Remembers a failed link so that it is not tried again, and its message not printed again, at
    // each draw that wants the variant.
    std::array<bool, kVariants> m_failed{};
    // Set by glProgramFor and read by onDraw, so the two must run in that order for a draw. It
    // points into this object's own array, which is why the object lives behind a unique_ptr and
    // must not be copied or moved.
    LinkedProgram* m_current = &m_variants[0];
    InputTable m_inputs{};
};

// What one handle stands for. The position of an entry in EffectRuntime::handles is the number
// behind the handle, and which of a, b and c count depends on the kind.
struct HandleTarget {
    enum Kind { Parameter, Element, Annotation, Technique, Pass, Member };
    static constexpr uint32_t kNoElement = 0xFFFFFFFFu;
    Kind kind = Parameter;
    uint32_t a = 0; // parameter, technique
    uint32_t b = 0; // element (kNoElement for a member of a structure that is no array), pass
    uint32_t c = 0; // member
    // Set for annotations only; the other kinds are reached through their indices.
    const Variable* variable = nullptr;
};

// A value seen through a handle: a parameter, an element of one, or an annotation (read-only).
struct ValueRef {
    const Variable* variable = nullptr;
    // Null for an annotation. The setters refuse a null store, which is what makes annotations
    // read-only.
    ValueStore* store = nullptr;
    uint32_t first = 0; // first word
    uint32_t count = 0; // words
    // Array length of what is seen; 0 for a value that is no array, for a single element and for
    // an annotation.
    uint32_t elements = 0;
    // True when the handle or name picked one element of an array. It tells an element apart from
    // the whole array, since variable is the same for both.
    bool element = false;

    // Reads go through here so that annotations, whose data lies in the description, and
    // parameters, whose data lies in a store, are treated alike. The caller must stay below count.
    const uint32_t* words() const {
        return store ? store->words.data() + first : variable->data.data() + first;
    }
};

// The state behind one effect. Creation fills desc first, then runs buildValues, buildHandles and
// buildPrograms. From then on desc must not change, because handles and value references hold
// pointers to its variables and turn them back into indices by pointer subtraction. The vectors
// marked "per parameter" all run parallel to desc.parameters.
struct EffectRuntime {
    // A counted reference taken at creation and released last in the destructor.
    IDirect3DDevice9* device = nullptr;
    ID3DXEffectPool* pool = nullptr;
    EffectDescription desc;
    std::vector<std::shared_ptr<ValueStore>> values; // per parameter
    std::vector<int> samplerUnit;                    // per parameter; -1 for others
    std::vector<HandleTarget> handles;
    // One byte per handle, whose contents are never used. Only the addresses matter: they are
    // unique to this effect and can be told apart from the address of a name string.
    std::unique_ptr<char[]> handleBase;
    std::vector<uint32_t> paramHandle;   // per parameter
    std::vector<uint32_t> elementHandle; // per parameter: handle of element 0
    std::vector<uint32_t> memberHandle;  // per parameter: handle of element 0's first member
    std::map<const Variable*, uint32_t> annotationHandle;
    std::vector<uint32_t> techniqueHandle;
    std::vector<std::vector<uint32_t>> passHandle;
    std::vector<std::unique_ptr<PassProgram>> programs;
    std::vector<std::vector<PassProgram*>> passPrograms; // [technique][pass], null: fixed function
    // Eight slots for each technique, at technique * 8 + parts, where parts is the ApplyParts mask
    // the block was recorded with. OnLostDevice empties the slots and Begin fills them again.
    std::vector<IDirect3DStateBlock9*> savedStates;      // per technique and saved parts, made on first use
    int technique = -1;
    // True from Begin to End. While it is set, the technique cannot be changed.
    bool begun = false;
    bool saving = false;
    size_t savedBlock = 0; // which of savedStates Begin captured
    // The pass between BeginPass and EndPass, or -1. BeginPass refuses to start while it is set,
    // so passes do not nest.
    int activePass = -1;

    // Also runs for an effect whose creation failed half way, so it copes with empty lists. The
    // device is released last because the steps before it need the device or hold objects made
    // from it.
    ~EffectRuntime() {
        for (IDirect3DStateBlock9*& b : savedStates) {
            if (b) {
                b->Release();
                b = nullptr;
            }
        }
        if (device) {
            // Deleting GL programs acts on the current context, so the device's context has to be
            // made current first.
            device->makeCurrent();
            for (auto& p : programs) {
                // The device holds a plain pointer to the program of the last pass applied. It
                // must be cleared before programs.clear() destroys the object.
                if (device->shaderProgram() == p.get()) {
                    device->setShaderProgram(nullptr);
                }
                for (const LinkedProgram& linked : p->m_variants) {
                    if (linked.program) {
                        // The device is told before the deletion because GL may give the same
                        // number to a program made later.
                        device->forgetProgram(linked.program);
                        glDeleteProgram(linked.program);
                    }
                }
            }
        }
        programs.clear();
        // Drops the textures this effect holds while the device is still referenced. A value
        // shared with a pool survives through the pool's own reference.
        values.clear();
        if (pool) {
            pool->Release();
        }
        if (device) {
            device->Release();
        }
    }

    // A handle is an address within handleBase, so it is valid only for this effect and only after
    // buildHandles has run.
    D3DXHANDLE handle(uint32_t index) const { return handleBase.get() + index; }
    // Gives the index back, or -1 for null and for a pointer outside the block, which callers then
    // read as a name. With the block at 0x1000 and 40 handles, 0x1005 is handle 5 and 0x1028 is
    // already outside. The comparison is on integers because ordering pointers to unrelated
    // objects has no defined result.
    int handleIndex(D3DXHANDLE h) const {
        const auto p = reinterpret_cast<uintptr_t>(h);
        const auto base = reinterpret_cast<uintptr_t>(handleBase.get());
        if (h && p >= base && p < base + handles.size()) {
            return int(p - base);
        }
        return -1;
    }
    // An exact, case-sensitive search in declaration order, where the first match wins. It also
    // runs each time a state that refers to a parameter is applied.
    int findParameter(const std::string& name) const {
        for (size_t i = 0; i < desc.parameters.size(); ++i) {
            if (desc.parameters[i].name == name) {
                return int(i);
            }
        }
        return -1;
    }
    int findTechnique(const char* name) const {
        for (size_t i = 0; i < desc.techniques.size(); ++i) {
            if (desc.techniques[i].name == name) {
                return int(i);
            }
        }
        return -1;
    }

    // The handle (or name) of a parameter, an element ("name[i]") or an annotation.
    bool resolveValue(D3DXHANDLE h, ValueRef& out) const {
        // Fills out and returns true when the handle or name leads to a value. The branch for a
        // whole parameter does not reset out.element, so out must come in freshly constructed.
        if (!h) {
            return false;
        }
        const int index = handleIndex(h);
        int param = -1;
        int element = -1;
        if (index >= 0) {
            const HandleTarget& t = handles[size_t(index)];
            if (t.kind == HandleTarget::Annotation) {
                out.variable = t.variable;
                out.store = nullptr;
                out.first = 0;
                out.count = uint32_t(t.variable->data.size());
                // A null store and no elements; the whole annotation is seen as one run of words.
                out.elements = 0;
                return true;
            }
            if (t.kind == HandleTarget::Member) {
                return resolveMember(t.a, t.b, t.c, out);
            }
            if (t.kind == HandleTarget::Parameter) {
                param = int(t.a);
            } else if (t.kind == HandleTarget::Element) {
                param = int(t.a);
                element = int(t.b);
            } else {
                // Technique and pass handles carry no value.
                return false;
            }
        } else {
            // A pointer that is none of this effect's handles is read as a zero-terminated name,
            // so callers may pass nothing but this effect's handles or real strings.
            std::string name = h;
            const size_t dot = name.find('.');
            if (dot != std::string::npos) {
                // "structure.member" or "structure[i].member".
                ValueRef whole;
                const std::string left = name.substr(0, dot);
                // The left side has no dot, so this recursion goes one level deep. It must name a
                // single structure: for an array lights, "lights.color" fails and
                // "lights[2].color" works.
                if (!resolveValue(left.c_str(), whole) || !whole.variable->isStruct() || !whole.store ||
                    (whole.variable->elements && !whole.element)) {
                    return false;
                }
                const int m = findMember(*whole.variable, name.substr(dot + 1));
                if (m < 0) {
                    return false;
                }
                // whole.variable lies in desc.parameters here, so the pointer difference is the
                // parameter's index.
                const auto p = uint32_t(whole.variable - desc.parameters.data());
                // An element's first word is its index times the words per element, so the
                // division gives the index back. With 12 words per element, first = 24 is element
                // 2.
                const uint32_t e = whole.element ? whole.first / whole.variable->componentsPerElement()
                                                 : HandleTarget::kNoElement;
                return resolveMember(p, e, uint32_t(m), out);
            }
            const size_t bracket = name.find('[');
            if (bracket != std::string::npos && name.back() == ']') {
                // For "bones[12]" the bracket is at 5 and the length is 9, which leaves 9 - 5 - 2
                // = 2 characters, "12".
                const std::string number = name.substr(bracket + 1, name.size() - bracket - 2);
                // At most six digits are accepted, so std::stoi below cannot overflow. Signs and
                // spaces are refused along with other characters that are not digits.
                if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos ||
                    number.size() > 6) {
                    return false;
                }
                element = std::stoi(number);
                name = name.substr(0, bracket);
            }
            param = findParameter(name);
            if (param < 0) {
                return false;
            }
        }
        const Variable& v = desc.parameters[size_t(param)];
        out.variable = &v;
        out.store = values[size_t(param)].get();
        if (element >= 0) {
            // A parameter that is no array has elements 0, so any index on it fails here.
            if (uint32_t(element) >= v.elements) {
                return false;
            }
            out.first = uint32_t(element) * v.componentsPerElement();
            // Elements of texture, sampler and string arrays have no words, and a count of 0 keeps
            // numeric reads and writes off them.
            out.count = v.isNumeric() || v.isStruct() ? v.componentsPerElement() : 0;
            out.elements = 0;
            out.element = true;
        } else {
            out.first = 0;
            out.count = uint32_t(out.store->words.size());
            out.elements = v.elements;
        }
        return true;
    }

    // Compares whole member names. The rest of a path after the first dot arrives here as it is,
    // so a further dot or an index in it matches no member.
    static int findMember(const Variable& v, const std::string& name) {
        for (size_t i = 0; i < v.members.size(); ++i) {
            if (v.members[i].name == name) {
                return int(i);
            }
        }
        return -1;
    }

    // Shows one member as a value of its own. The words belong to the parameter's store, so a
    // write through the result renews the serial of the whole structure, while out.variable is the
    // member and not the parameter.
    bool resolveMember(uint32_t param, uint32_t element, uint32_t member, ValueRef& out) const {
        const Variable& v = desc.parameters[param];
        if (member >= v.members.size()) {
            return false;
        }
        const Variable& m = v.members[member];
        out.variable = &m;
        out.store = values[param].get();
        // Element offset plus member offset: with 8 words per element and a member at offset 4,
        // the member of element 2 starts at word 2 * 8 + 4 = 20.
        out.first = (element == HandleTarget::kNoElement ? 0 : element * v.componentsPerElement()) +
                    v.memberOffset(member);
        // A member that is itself an array is seen whole, with all its elements.
        out.count = m.componentsPerElement() * m.count();
        out.elements = m.elements;
        out.element = false;
        return true;
    }

    // The handle of a member, or -1.
    int memberHandleOf(uint32_t param, uint32_t element, uint32_t member) const {
        // For an array of structures an element in range is required; for a single structure the
        // element must be kNoElement. Other combinations give -1.
        const Variable& v = desc.parameters[param];
        if (!v.isStruct() || member >= v.members.size() ||
            (v.elements ? element >= v.elements : element != HandleTarget::kNoElement)) {
            return -1;
        }
        const uint32_t e = v.elements ? element : 0;
        // buildHandles adds members element by element. With the first member at handle 10 and
        // three members, member 1 of element 2 is 10 + 2 * 3 + 1 = 17.
        return int(memberHandle[param] + e * uint32_t(v.members.size()) + member);
    }

    // A parameter, technique or pass (for annotations): its annotation list.
    const std::vector<Variable>* annotationsOf(D3DXHANDLE h) const {
        // Elements, members and annotations have no annotation list of their own. For a name,
        // parameters are searched before techniques, so a parameter hides a technique of the same
        // name. A pass can be given by handle only.
        const int index = handleIndex(h);
        if (index >= 0) {
            const HandleTarget& t = handles[size_t(index)];
            switch (t.kind) {
            case HandleTarget::Parameter:
                return &desc.parameters[t.a].annotations;
            case HandleTarget::Technique:
                return &desc.techniques[t.a].annotations;
            case HandleTarget::Pass:
                return &desc.techniques[t.a].passes[t.b].annotations;
            default:
                return nullptr;
            }
        }
        if (!h) {
            return nullptr;
        }
        const int p = findParameter(h);
        if (p >= 0) {
            return &desc.parameters[size_t(p)].annotations;
        }
        const int t = findTechnique(h);
        return t >= 0 ? &desc.techniques[size_t(t)].annotations : nullptr;
    }

    // Gives the technique's index, or -1 for null, for a handle of another kind and for an unknown
    // name.
    int resolveTechnique(D3DXHANDLE h) const {
        const int index = handleIndex(h);
        if (index >= 0) {
            const HandleTarget& t = handles[size_t(index)];
            return t.kind == HandleTarget::Technique ? int(t.a) : -1;
        }
        return h ? findTechnique(h) : -1;
    }

    // Passes are found by handle only, since a pass name alone does not say which technique is
    // meant.
    bool resolvePass(D3DXHANDLE h, uint32_t& technique, uint32_t& pass) const {
        const int index = handleIndex(h);
        if (index < 0 || handles[size_t(index)].kind != HandleTarget::Pass) {
            return false;
        }
        technique = handles[size_t(index)].a;
        pass = handles[size_t(index)].b;
        return true;
    }

    // The value a state takes now: its literal or the first component of its parameter.
    uint32_t stateValue(const StateAssignment& a) const {
        if (a.ref.empty()) {
            return a.value;
        }
        const int p = findParameter(a.ref);
        // buildValues has already refused effects whose states name no suitable parameter, so this
        // only falls back to the literal.
        if (p < 0) {
            return a.value;
        }
        const Variable& v = desc.parameters[size_t(p)];
        const ValueStore& s = *values[size_t(p)];
        if (s.words.empty()) {
            return 0;
        }
        const uint32_t w = s.words[0];
        // Converts between the parameter's type and what the state expects. A float parameter of
        // 2.7 gives 2 for an integer state and its bits unchanged for a float state; an integer
        // parameter of 3 gives 3 or, for a float state, the bits of 3.0, 0x40400000.
        if (v.type == D3DXPT_FLOAT) {
            return isFloatState(a) ? w : uint32_t(int32_t(wordAsFloat(w)));
        }
        return isFloatState(a) ? floatAsWord(float(int32_t(w))) : w;
    }

    // A texture named in the sampler's own states wins over one set directly on the sampler with
    // SetTexture. The texture parameter is looked up at each call, so a new texture is seen at the
    // next applyPass.
    IDirect3DBaseTexture9* samplerTexture(size_t param) const {
        for (const StateAssignment& a : desc.parameters[param].samplerStates) {
            if (a.kind == StateAssignment::SamplerTexture) {
                const int t = findParameter(a.ref);
                return t >= 0 ? values[size_t(t)]->texture : nullptr;
            }
        }
        return values[param]->texture;
    }

    // Whether the effect gives a sampler its texture; one bound to a stage
    // without a texture of its own leaves that stage's texture alone.
    bool setsSamplerTexture(size_t param) const {
        const Variable& v = desc.parameters[param];
        // A sampler without a declared stage sits on a unit chosen by buildValues. Its texture is
        // set even when it is null, so that nothing left on the unit by others is sampled.
        if (v.stage < 0 || values[param]->texture) {
            return true;
        }
        for (const StateAssignment& a : v.samplerStates) {
            if (a.kind == StateAssignment::SamplerTexture) {
                return true;
            }
        }
        return false;
    }

    // Bits of the part mask. Begin also uses the mask, 0 to 7, as the index within a technique's
    // eight state blocks, so another bit would need more slots in savedStates.
    enum ApplyParts : unsigned { ApplyRenderStates = 1, ApplyProgram = 2, ApplySamplers = 4, ApplyAll = 7 };

    // Sends a pass's states to the device. Begin calls this while a state block is recording and
    // BeginPass calls it to draw, so what is saved and what is changed come from the same code and
    // cannot drift apart.
    void applyPass(uint32_t t, uint32_t p, unsigned parts = ApplyAll) {
        const Pass& pass = desc.techniques[t].passes[p];
        if (parts & ApplyRenderStates) {
            for (const StateAssignment& a : pass.states) {
                device->SetRenderState(D3DRENDERSTATETYPE(a.state), stateValue(a));
            }
        }
        // Null for a pass without shaders. Setting null brings back the fixed function, and such a
        // pass binds none of the effect's samplers.
        PassProgram* program = passPrograms[t][p];
        if (parts & ApplyProgram) {
            device->setShaderProgram(program);
        }
        if (!program || !(parts & ApplySamplers)) {
            return;
        }
        // Goes through all samplers of the effect, not just those this pass's shader reads.
        // IsParameterUsed relies on this when it counts samplers as used.
        for (size_t i = 0; i < desc.parameters.size(); ++i) {
            const int unit = samplerUnit[i];
            if (unit < 0) {
                continue;
            }
            if (setsSamplerTexture(i)) {
                device->SetTexture(DWORD(unit), samplerTexture(i));
            }
            for (const StateAssignment& a : desc.parameters[i].samplerStates) {
                if (a.kind == StateAssignment::SamplerState) {
                    device->SetSamplerState(DWORD(unit), D3DSAMPLERSTATETYPE(a.state), stateValue(a));
                }
            }
        }
    }

    // Sends the values that changed since this program last saw them. glUniform calls write to the
    // program in use, so pp must be current. Each variant keeps its own serials, because uniform
    // values belong to one GL program and are not shared between variants.
    void upload(LinkedProgram& pp) {
        for (size_t i = 0; i < desc.parameters.size(); ++i) {
            const GLint loc = pp.locations[i];
            const ValueStore& s = *values[i];
            const Variable& v = desc.parameters[i];
            const bool structure = v.isStruct() && !pp.memberLocations[i].empty();
            // Samplers keep location -1 and are skipped here, as their units were set once in
            // link. A structure has no location of its own and counts as used when memberLocations
            // is not empty.
            if ((loc < 0 && !structure) || pp.uploaded[i] == s.serial) {
                continue;
            }
            pp.uploaded[i] = s.serial;
            if (!structure) {
                uploadNumbers(loc, v, s.words.data());
                continue;
            }
            const std::vector<GLint>& locs = pp.memberLocations[i];
            const size_t members = v.members.size();
            for (uint32_t e = 0; e < v.count(); ++e) {
                for (size_t m = 0; m < members; ++m) {
                    // The same order as link filled it: all members of element 0, then those of
                    // element 1. With three members, member 1 of element 2 is entry 7.
                    const GLint ml = locs[e * members + m];
                    if (ml >= 0) {
                        uploadNumbers(ml, v.members[m],
                                      s.words.data() + e * v.componentsPerElement() + v.memberOffset(m));
                    }
                }
            }
        }
    }

    // One numeric uniform (all its elements) from its words.
    static void uploadNumbers(GLint loc, const Variable& v, const uint32_t* w) {
        {
            // count() covers plain values as well as arrays, so one call uploads the whole
            // uniform.
            const GLsizei n = GLsizei(v.count());
            const uint32_t rows = v.rows, cols = v.columns;
            if (v.type == D3DXPT_FLOAT) {
                const auto* f = reinterpret_cast<const GLfloat*>(w);
                // The words lie row by row while GL reads matrices column by column, hence GL_TRUE
                // to transpose. A value of 3 rows and 4 columns takes fns[1][2],
                // glUniformMatrix4x3fv. With a single row or column the value is a vector and goes
                // to the branch below.
                if (v.cls == D3DXPC_MATRIX_ROWS && rows > 1 && cols > 1) {
                    using Fn = void (*)(GLint, GLsizei, GLboolean, const GLfloat*);
                    // [rows][cols]; GL names matrices columns x rows.
                    static const Fn fns[3][3] = {
                        {glUniformMatrix2fv, glUniformMatrix3x2fv, glUniformMatrix4x2fv},
                        {glUniformMatrix2x3fv, glUniformMatrix3fv, glUniformMatrix4x3fv},
                        {glUniformMatrix2x4fv, glUniformMatrix3x4fv, glUniformMatrix4fv}};
                    fns[rows - 2][cols - 2](loc, n, GL_TRUE, f);
                } else {
                    switch (rows * cols) {
                    case 1:
                        glUniform1fv(loc, n, f);
                        break;
                    case 2:
                        glUniform2fv(loc, n, f);
                        break;
                    case 3:
                        glUniform3fv(loc, n, f);
                        break;
                    default:
                        glUniform4fv(loc, n, f);
                        break;
                    }
                }
            } else {
                // Integers and booleans share these calls. GL accepts integer uploads for bool
                // uniforms and takes any non-zero value as true.
                const auto* iv = reinterpret_cast<const GLint*>(w);
                switch (rows * cols) {
                case 1:
                    glUniform1iv(loc, n, iv);
                    break;
                case 2:
                    glUniform2iv(loc, n, iv);
                    break;
                case 3:
                    glUniform3iv(loc, n, iv);
                    break;
                default:
                    glUniform4iv(loc, n, iv);
                    break;
                }
            }
        }
    }

    // GLSL names matrices by columns and then rows, so 3 rows and 4 columns give "mat4x3". This
    // must agree with the table in uploadNumbers, or GL refuses the upload.
    static std::string glslNumberType(const Variable& v) {
        const uint32_t n = v.rows * v.columns;
        if (v.type == D3DXPT_FLOAT && v.cls == D3DXPC_MATRIX_ROWS && v.rows > 1 && v.columns > 1) {
            return v.rows == v.columns ? "mat" + std::to_string(v.rows)
                                       : "mat" + std::to_string(v.columns) + "x" + std::to_string(v.rows);
        }
        const char* scalar = v.type == D3DXPT_FLOAT ? "float" : v.type == D3DXPT_INT ? "int" : "bool";
        const char* vec = v.type == D3DXPT_FLOAT ? "vec" : v.type == D3DXPT_INT ? "ivec" : "bvec";
        return n == 1 ? std::string(scalar) : vec + std::to_string(n);
    }

    // The same text goes into the vertex and the pixel shader, so a uniform that both stages use
    // is declared alike, as linking requires. The structures come first because the uniforms after
    // them use their names.
    std::string uniformDeclarations() const {
        std::string out;
        for (const Variable& t : desc.structs) {
            out += "struct " + t.name + " {\n";
            for (const Variable& m : t.members) {
                out += "    " + glslNumberType(m) + " " + m.name +
                       (m.elements ? "[" + std::to_string(m.elements) + "]" : std::string()) + ";\n";
            }
            out += "};\n";
        }
        for (size_t i = 0; i < desc.parameters.size(); ++i) {
            const Variable& v = desc.parameters[i];
            std::string type;
            if (v.isStruct()) {
                type = v.typeName;
            } else if (v.isSampler()) {
                type = v.type == D3DXPT_SAMPLER3D     ? "sampler3D"
                       : v.type == D3DXPT_SAMPLERCUBE ? "samplerCube"
                                                      : "sampler2D";
            } else if (v.isNumeric()) {
                const uint32_t n = v.rows * v.columns;
                if (v.type == D3DXPT_FLOAT && v.cls == D3DXPC_MATRIX_ROWS && v.rows > 1 && v.columns > 1) {
                    type = v.rows == v.columns
                               ? "mat" + std::to_string(v.rows)
                               : "mat" + std::to_string(v.columns) + "x" + std::to_string(v.rows);
                } else {
                    const char* scalar = v.type == D3DXPT_FLOAT ? "float"
                                         : v.type == D3DXPT_INT ? "int"
                                                                : "bool";
                    const char* vec = v.type == D3DXPT_FLOAT ? "vec" : v.type == D3DXPT_INT ? "ivec" : "bvec";
                    type = n == 1 ? std::string(scalar) : vec + std::to_string(n);
                }
            } else {
                // Textures and strings have no uniform. A shader reaches a texture through a
                // sampler that names it.
                continue;
            }
            out += "uniform " + type + " " + v.name;
            if (v.elements) {
                out += "[" + std::to_string(v.elements) + "]";
            }
            out += ";\n";
        }
        return out;
    }

    // Links one variant of a pass and finds its uniforms; false with the log.
    bool link(LinkedProgram& out, const std::string& vsText, const std::string& psText, std::string& log) {
        // On failure out keeps program 0, so the caller can tell that this variant is not there.
        const GLuint program = d3d9::linkProgram(vsText, psText, &log);
        if (!program) {
            return false;
        }
        out.program = program;
        // The glUniform1i calls below write to the program in use, so the new one has to be made
        // current first.
        device->gl().useProgram(program);
        out.locations.assign(desc.parameters.size(), -1);
        out.memberLocations.assign(desc.parameters.size(), {});
        out.uploaded.assign(desc.parameters.size(), 0);
        for (size_t i = 0; i < desc.parameters.size(); ++i) {
            const Variable& v = desc.parameters[i];
            if (v.isStruct()) {
                bool used = false;
                for (uint32_t e = 0; e < v.count(); ++e) {
                    // GL knows structure members by their full path only, such as
                    // "lights[1].color" or "sun.color", so each is looked up on its own.
                    const std::string base =
                        v.name + (v.elements ? "[" + std::to_string(e) + "]" : std::string()) + ".";
                    for (const Variable& m : v.members) {
                        const GLint ml = glGetUniformLocation(program, (base + m.name).c_str());
                        out.memberLocations[i].push_back(ml);
                        used = used || ml >= 0;
                    }
                }
                // An empty list is how upload recognises a structure that this program does not
                // read.
                if (!used) {
                    out.memberLocations[i].clear();
                }
                continue;
            }
            if (!v.isNumeric() && !v.isSampler()) {
                continue;
            }
            const GLint loc = glGetUniformLocation(program, v.name.c_str());
            if (v.isSampler()) {
                // A sampler's unit does not change after buildValues, so it is set once here and
                // never uploaded again.
                if (loc >= 0) {
                    glUniform1i(loc, samplerUnit[i]);
                }
            } else {
                out.locations[i] = loc;
            }
        }
        // GL reports -1 for uniforms the linked program does not use. A variant without the alpha
        // test never calls ostrelAlphaPasses, and onDraw returns early when both locations are -1.
        out.alphaFunc = glGetUniformLocation(program, "ostrel_AlphaFunc");
        out.alphaRef = glGetUniformLocation(program, "ostrel_AlphaRef");
        return true;
    }

    // Builds the GL programs of every pass; false with the messages.
    bool buildPrograms(std::string& errors) {
        // Needs buildValues to have run, since link reads samplerUnit. The first shader that fails
        // ends the work; programs made up to then are freed by the destructor.
        const std::string uniforms = uniformDeclarations();
        // Passes that name the same two shaders share one program object, across techniques too,
        // so its values are uploaded once for all of them. The plain pointers stay valid because
        // programs owns the objects.
        std::map<std::pair<std::string, std::string>, PassProgram*> built;
        passPrograms.resize(desc.techniques.size());
        device->makeCurrent();
        for (size_t t = 0; t < desc.techniques.size(); ++t) {
            const Technique& tech = desc.techniques[t];
            for (const Pass& pass : tech.passes) {
                if (pass.vertexShader.empty() && pass.pixelShader.empty()) {
                    // Keeps passPrograms in step with the technique's passes; null stands for the
                    // fixed function.
                    passPrograms[t].push_back(nullptr);
                    continue;
                }
                const auto key = std::make_pair(pass.vertexShader, pass.pixelShader);
                auto it = built.find(key);
                if (it != built.end()) {
                    passPrograms[t].push_back(it->second);
                    continue;
                }
                const Shader* vs = desc.findShader(pass.vertexShader);
                const Shader* ps = desc.findShader(pass.pixelShader);
                // Both shaders must be found and must be of the right stage.
                if (!vs || !ps || vs->stage != Shader::Vertex || ps->stage != Shader::Pixel) {
                    errors +=
                        "pass '" + pass.name + "' of technique '" + tech.name + "' names no such shader\n";
                    return false;
                }
                InputTable inputs{};
                std::string inputDefines;
                std::string inputError;
                // The common code is searched as well, because a name used there needs its
                // location just as one in the shader does.
                if (!placeVertexInputs(desc.commonCode + "\n" + vs->code, inputs, inputDefines, inputError)) {
                    errors += "shader '" + vs->name + "' of technique '" + tech.name + "': " + inputError;
                    return false;
                }
                // #version must come before anything else in GLSL. The input #defines precede the
                // code that uses the names, and #line makes compiler messages count in the lines
                // of the effect's source.
                std::string vsText = "#version 330 core\n#define OSTREL_VERTEX_SHADER 1\n";
                vsText += d3d9::glslVertexPrelude();
                vsText += inputDefines;
                vsText +=
                    uniforms + desc.commonCode + "#line " + std::to_string(vs->line) + "\n" + vs->code + "\n";
                // The four outputs stand on locations 0 to 3, so a shader writes COLOR0 to COLOR3
                // without declaring them. The alpha uniforms are declared for each variant,
                // whether its main uses them or not.
                std::string psText =
                    "#version 330 core\n#define OSTREL_PIXEL_SHADER 1\n"
                    "layout(location = 0) out vec4 COLOR0;\nlayout(location = 1) out vec4 COLOR1;\n"
                    "layout(location = 2) out vec4 COLOR2;\nlayout(location = 3) out vec4 COLOR3;\n"
                    "uniform int ostrel_AlphaFunc;\nuniform float ostrel_AlphaRef;\n";
                psText += d3d9::glslPixelPrelude();
                // main is renamed only around the shader's own code, so the main that mainOf adds
                // keeps its name. ostrelAlphaPasses compares in steps of 0 to 255, as the
                // reference value is given: an alpha of 0.5 becomes floor(127.5 + 0.5) = 128. The
                // case numbers are the D3DCMP values, and the default lets the pixel through.
                psText += uniforms + desc.commonCode + "#define main ostrel_PixelMain\n#line " +
                          std::to_string(ps->line) + "\n" + ps->code +
                          "\n#undef main\n"
                          "bool ostrelAlphaPasses(float a) {\n"
                          "    float v = floor(clamp(a, 0.0, 1.0) * 255.0 + 0.5);\n"
                          "    switch (ostrel_AlphaFunc) {\n"
                          "    case 1: return false;\n"
                          "    case 2: return v < ostrel_AlphaRef;\n"
                          "    case 3: return v == ostrel_AlphaRef;\n"
                          "    case 4: return v <= ostrel_AlphaRef;\n"
                          "    case 5: return v > ostrel_AlphaRef;\n"
                          "    case 6: return v != ostrel_AlphaRef;\n"
                          "    case 7: return v >= ostrel_AlphaRef;\n"
                          "    default: return true;\n"
                          "    }\n"
                          "}\n";
                auto pp = std::make_unique<PassProgram>(*this, std::move(vsText), std::move(psText));
                pp->m_inputs = inputs;
                std::string log;
                // Linking the plain variant now reports shader errors when the effect is created
                // instead of at the first draw.
                if (!link(pp->m_variants[0], pp->m_vsText, pp->m_psText + PassProgram::mainOf(0), log)) {
                    errors += "shaders '" + vs->name + "' and '" + ps->name + "' of technique '" + tech.name +
                              "' do not compile:\n" + log + "\n";
                    return false;
                }
                built.emplace(key, pp.get());
                passPrograms[t].push_back(pp.get());
                programs.push_back(std::move(pp));
            }
        }
        return true;
    }

    // Numbers everything a handle can stand for. Each parameter is followed by its elements, its
    // members and its annotations, so those of one kind lie together and can be reached by adding
    // to the first. An array of 3 with one annotation takes handle 0 for itself, 1 to 3 for the
    // elements and 4 for the annotation.
    void buildHandles() {
        auto add = [&](HandleTarget t) {
            handles.push_back(t);
            return uint32_t(handles.size() - 1);
        };
        auto addAnnotations = [&](const std::vector<Variable>& list) {
            for (const Variable& a : list) {
                HandleTarget t;
                t.kind = HandleTarget::Annotation;
                // The address of the annotation in desc is also the key of annotationHandle, so
                // the annotation lists must not be moved or resized after this.
                t.variable = &a;
                annotationHandle[&a] = add(t);
            }
        };
        for (size_t i = 0; i < desc.parameters.size(); ++i) {
            HandleTarget t;
            t.kind = HandleTarget::Parameter;
            t.a = uint32_t(i);
            paramHandle.push_back(add(t));
            // Recorded for each parameter to keep the list parallel. For one that is no array it
            // is simply the number of the next handle, so users must check the element count
            // before adding to it.
            elementHandle.push_back(uint32_t(handles.size()));
            for (uint32_t e = 0; e < desc.parameters[i].elements; ++e) {
                HandleTarget el;
                el.kind = HandleTarget::Element;
                el.a = uint32_t(i);
                el.b = e;
                add(el);
            }
            memberHandle.push_back(uint32_t(handles.size()));
            const Variable& v = desc.parameters[i];
            for (uint32_t e = 0; v.isStruct() && e < v.count(); ++e) {
                for (uint32_t m = 0; m < v.members.size(); ++m) {
                    HandleTarget mh;
                    mh.kind = HandleTarget::Member;
                    mh.a = uint32_t(i);
                    // A single structure is marked with kNoElement rather than element 0, which is
                    // what memberHandleOf and resolveMember expect.
                    mh.b = v.elements ? e : HandleTarget::kNoElement;
                    mh.c = m;
                    add(mh);
                }
            }
            addAnnotations(desc.parameters[i].annotations);
        }
        passHandle.resize(desc.techniques.size());
        for (size_t t = 0; t < desc.techniques.size(); ++t) {
            HandleTarget th;
            th.kind = HandleTarget::Technique;
            th.a = uint32_t(t);
            techniqueHandle.push_back(add(th));
            addAnnotations(desc.techniques[t].annotations);
            for (size_t p = 0; p < desc.techniques[t].passes.size(); ++p) {
                HandleTarget ph;
                ph.kind = HandleTarget::Pass;
                ph.a = uint32_t(t);
                ph.b = uint32_t(p);
                passHandle[t].push_back(add(ph));
                addAnnotations(desc.techniques[t].passes[p].annotations);
            }
        }
        // Made last, when the number of handles is known; handle() gives nothing usable before
        // this. One byte is the minimum, so that the block exists even for an effect without
        // handles.
        handleBase = std::make_unique<char[]>(std::max<size_t>(1, handles.size()));
    }

    // Values (own or from the pool) and sampler units; false with the messages.
    bool buildValues(std::string& errors) {
        // Units bound to stages first; the other samplers take the units left.
        std::vector<bool> taken(D3D_MAX_SAMPLERS, false);
        // Declared stages are reserved before any unit is given out, so a sampler without a stage
        // cannot take one that a later declaration asks for.
        for (const Variable& v : desc.parameters) {
            if (v.isSampler() && v.stage >= 0 && v.stage < int(D3D_MAX_SAMPLERS)) {
                taken[size_t(v.stage)] = true;
            }
        }
        int units = 0;
        for (const Variable& v : desc.parameters) {
            std::shared_ptr<ValueStore> store;
            // Sharing needs both the shared mark and a pool. Without a pool, a shared parameter
            // gets a value of its own like any other.
            if (v.shared && pool) {
                // Looking the name up creates an empty slot when the pool does not know it yet;
                // the else branch below fills it.
                auto& slot = pool->store().values[v.name];
                if (slot) {
                    // Stores are indexed with the sizes of each effect's own declaration, so
                    // differing shapes under one name would read or write past the words.
                    if (slot->type != v.type || slot->rows != v.rows || slot->columns != v.columns ||
                        slot->elements != v.elements) {
                        errors += "shared parameter '" + v.name + "' is declared differently in the pool\n";
                        return false;
                    }
                    // The value already in the pool is kept, and this effect's initial value is
                    // not used.
                    store = slot;
                } else {
                    slot = std::make_shared<ValueStore>();
                    store = slot;
                    store->words = v.data;
                    store->text = v.text;
                }
            } else {
                store = std::make_shared<ValueStore>();
                store->words = v.data;
                store->text = v.text;
            }
            store->type = v.type;
            store->rows = v.rows;
            store->columns = v.columns;
            store->elements = v.elements;
            values.push_back(store);
            if (v.isSampler() && v.stage >= 0) {
                samplerUnit.push_back(v.stage);
            } else if (v.isSampler()) {
                // Skips the reserved units. With stages 0 and 2 declared, the samplers without a
                // stage get 1, 3, 4 and so on.
                while (units < int(D3D_MAX_SAMPLERS) && taken[size_t(units)]) {
                    ++units;
                }
                if (units >= int(D3D_MAX_SAMPLERS)) {
                    errors += "more than " + std::to_string(D3D_MAX_SAMPLERS) + " samplers\n";
                    return false;
                }
                samplerUnit.push_back(units++);
            } else {
                // Keeps samplerUnit parallel to the parameters; -1 marks one that is no sampler.
                samplerUnit.push_back(-1);
            }
        }
        // References of states must name parameters of the right kind.
        auto check = [&](const StateAssignment& a, bool texture) {
            // A state with a literal value refers to nothing and has nothing to check.
            if (a.ref.empty()) {
                return true;
            }
            const int p = findParameter(a.ref);
            // A texture state must name a texture and any other state a number. stateValue and
            // samplerTexture can then use the parameter without checking its type again.
            if (p < 0 || (texture ? !desc.parameters[size_t(p)].isTexture()
                                  : !desc.parameters[size_t(p)].isNumeric())) {
                errors += "a state refers to no suitable parameter '" + a.ref + "'\n";
                return false;
            }
            return true;
        };
        for (const Variable& v : desc.parameters) {
            for (const StateAssignment& a : v.samplerStates) {
                if (!check(a, a.kind == StateAssignment::SamplerTexture)) {
                    return false;
                }
            }
        }
        for (const Technique& t : desc.techniques) {
            for (const Pass& p : t.passes) {
                for (const StateAssignment& a : p.states) {
                    // applyPass hands each state of a pass to SetRenderState, so another kind of
                    // state there would be taken for a render state with the same number.
                    if (a.kind != StateAssignment::RenderState || !check(a, false)) {
                        if (a.kind != StateAssignment::RenderState) {
                            errors += "a pass holds a sampler state\n";
                        }
                        return false;
                    }
                }
            }
        }
        return true;
    }

    // To be called after each write to a store. Without the new serial, programs that have already
    // uploaded the value would go on drawing with the old one.
    void changed(ValueRef& r) {
        if (r.store) {
            r.store->serial = nextSerial();
        }
    }
};

uint32_t PassProgram::glProgramFor(IDirect3DDevice9& device) {
    // Bit 4 is the alpha test and the low four bits are the targets written as sRGB, so the test
    // with sRGB on target 0 gives 17.
    const int variant = (device.alphaTestMatters() ? kTested : 0) | (device.srgbWriteMask() & 15);
    // The plain variant is the fallback for whatever fails below.
    m_current = &m_variants[0];
    if (variant == 0) {
        return m_current->program;
    }
    LinkedProgram& linked = m_variants[size_t(variant)];
    // Reached by the first draw that needs the variant. After that either the program is there or
    // m_failed is set, so linking is tried once. Linking makes the new program current in GL, and
    // the returned number is the one the draw has to use.
    if (!linked.program && !m_failed[size_t(variant)]) {
        std::string log;
        if (!m_owner.link(linked, m_vsText, m_psText + mainOf(variant), log)) {
            m_failed[size_t(variant)] = true;
            std::fprintf(stderr,
                         "ERROR an effect's pass does not link with the alpha test or sRGB writes; it draws "
                         "without:\n%s\n",
                         log.c_str());
        }
    }
    // After a failed link the draw still happens, with the plain variant.
    if (linked.program) {
        m_current = &linked;
    }
    return m_current->program;
}

void PassProgram::onDraw(IDirect3DDevice9& device) {
    // The variant glProgramFor chose for this draw. Its program must be in use by now, because the
    // uploads below go to the current program.
    LinkedProgram& p = *m_current;
    m_owner.upload(p);
    if (p.alphaFunc < 0 && p.alphaRef < 0) {
        return;
    }
    const auto& rs = device.currentState().renderStates;
    // With the test disabled the function is 0, which the shader's default case lets through.
    const uint32_t func = rs[D3DRS_ALPHATESTENABLE] ? rs[D3DRS_ALPHAFUNC] : 0;
    // The shader compares in steps of 0 to 255, so only the low eight bits count.
    const uint32_t ref = rs[D3DRS_ALPHAREF] & 0xFF;
    // The reference takes the low eight bits and the function the bits above: function 5 with
    // reference 128 gives 5 * 256 + 128 = 1408. Distinct settings therefore have distinct keys,
    // and the uniforms are sent only when one of the two changes.
    const int64_t key = int64_t(func) << 8 | ref;
    if (key != p.lastAlpha) {
        p.lastAlpha = key;
        if (p.alphaFunc >= 0) {
            glUniform1i(p.alphaFunc, GLint(func == D3DCMP_ALWAYS ? 0 : func));
        }
        if (p.alphaRef >= 0) {
            glUniform1f(p.alphaRef, float(ref));
        }
    }
}

} // namespace d3dx::fx

using d3dx::fx::EffectRuntime;
using d3dx::fx::HandleTarget;
using d3dx::fx::ValueRef;
using d3dx::fx::Variable;

namespace {

// One byte more than the text, so that the terminating zero is copied too and the caller can read
// the buffer as a C string.
ID3DXBuffer* textBuffer(const std::string& text) {
    ID3DXBuffer* b = nullptr;
    D3DXCreateBuffer(DWORD(text.size() + 1), &b);
    if (b) {
        std::memcpy(b->GetBufferPointer(), text.c_str(), text.size() + 1);
    }
    return b;
}

// The caller may pass null when it does not want messages. An empty text gives a null buffer
// rather than an empty one.
void giveErrors(ID3DXBuffer** errors, const std::string& text) {
    if (errors) {
        *errors = text.empty() ? nullptr : textBuffer(text);
    }
}

// Conversions between the stored words and the caller's numbers.
float readFloat(const Variable& v, uint32_t w) {
    // The stored word is read by the parameter's declared type. Anything that is neither float nor
    // integer is treated as a boolean and gives exactly 0 or 1.
    if (v.type == D3DXPT_FLOAT) {
        return d3dx::fx::wordAsFloat(w);
    }
    if (v.type == D3DXPT_INT) {
        return float(int32_t(w));
    }
    return w ? 1.f : 0.f;
}
// Floats outside the int range are clamped and NaN, the one value for which f == f is false, gives
// 0, because casting such values is undefined in C++. 2147483647.f is really 2^31 after rounding,
// so the comparison with >= catches the first float that does not fit. In-range values are cut
// towards zero: 2.7 gives 2.
int32_t readInt(const Variable& v, uint32_t w) {
    if (v.type == D3DXPT_FLOAT) {
        const float f = d3dx::fx::wordAsFloat(w);
        return f >= 2147483647.f ? INT32_MAX : f <= -2147483648.f ? INT32_MIN : f == f ? int32_t(f) : 0;
    }
    if (v.type == D3DXPT_INT) {
        return int32_t(w);
    }
    return w ? 1 : 0;
}
// Writes with the same clamping as readInt. For a boolean, any value other than zero counts as
// true, so 0.5 stores 1.
uint32_t fromFloat(const Variable& v, float f) {
    if (v.type == D3DXPT_FLOAT) {
        return d3dx::fx::floatAsWord(f);
    }
    if (v.type == D3DXPT_INT) {
        return uint32_t(f >= 2147483647.f    ? INT32_MAX
                        : f <= -2147483648.f ? INT32_MIN
                        : f == f             ? int32_t(f)
                                             : 0);
    }
    return f != 0.f ? 1u : 0u;
}
// Integers are converted, not copied bit by bit: 3 written to a float parameter stores the bits of
// 3.0.
uint32_t fromInt(const Variable& v, int32_t i) {
    if (v.type == D3DXPT_FLOAT) {
        return d3dx::fx::floatAsWord(float(i));
    }
    if (v.type == D3DXPT_INT) {
        return uint32_t(i);
    }
    return i != 0 ? 1u : 0u;
}

// Refuses annotations, which have no store, and also structures, textures, samplers and strings. A
// structure is written through SetValue or member by member.
bool writable(const ValueRef& r) {
    return r.store && r.variable->isNumeric();
}

// Element k of a matrix-like value: rows × columns words from `first`.
uint32_t elementWords(const ValueRef& r) {
    return r.variable->componentsPerElement();
}

} // namespace

// ---------------------------------------------------------------------------
// Buffers and pools

ID3DXBuffer::ID3DXBuffer(DWORD size)
    : m_data(std::make_unique<uint8_t[]>(std::max<DWORD>(1, size))), m_size(size) {
    // A size of zero still allocates one byte, so the pointer is valid, while m_size keeps the
    // size that was asked for.
    std::memset(m_data.get(), 0, std::max<DWORD>(1, size));
}

HRESULT D3DXCreateBuffer(DWORD size, ID3DXBuffer** buffer) {
    if (!buffer) {
        return D3DERR_INVALIDCALL;
    }
    *buffer = new ID3DXBuffer(size);
    return D3D_OK;
}

// The pool starts empty. Effects created with it add their shared parameters by name in
// buildValues.
ID3DXEffectPool::ID3DXEffectPool() : m_store(std::make_unique<d3dx::fx::PoolStore>()) {}
// Defined here, where PoolStore is a complete type, because deleting it through the unique_ptr
// needs its destructor.
ID3DXEffectPool::~ID3DXEffectPool() = default;

HRESULT D3DXCreateEffectPool(ID3DXEffectPool** pool) {
    if (!pool) {
        return D3DERR_INVALIDCALL;
    }
    *pool = new ID3DXEffectPool();
    return D3D_OK;
}

// ---------------------------------------------------------------------------
// Compiler

ID3DXEffectCompiler::ID3DXEffectCompiler() : m_description(std::make_unique<d3dx::fx::EffectDescription>()) {}
ID3DXEffectCompiler::~ID3DXEffectCompiler() = default;

// Parses the effect into a description without needing a device. The GLSL is not compiled here, so
// errors in shader code show up only when D3DXCreateEffect links the programs.
HRESULT D3DXCreateEffectCompiler(const char* source, UINT sourceLength, const D3DXMACRO* defines,
                                 ID3DXInclude* include, DWORD, ID3DXEffectCompiler** compiler,
                                 ID3DXBuffer** errors) {
    if (errors) {
        *errors = nullptr;
    }
    if (!compiler || !source) {
        return D3DERR_INVALIDCALL;
    }
    *compiler = nullptr;
    auto* c = new ID3DXEffectCompiler();
    std::string messages;
    if (!d3dx::fx::compileSource(d3dx::fx::sourceText(source, sourceLength), "effect", defines, include,
                                 *c->m_description, messages)) {
        // The output pointer is still null at this point, so the caller gets no object with a
        // failure. There is always a message to go with it, even when the parser gave none.
        c->Release();
        giveErrors(errors, messages.empty() ? std::string("error: the effect does not compile\n") : messages);
        return D3DXERR_INVALIDDATA;
    }
    *compiler = c;
    return D3D_OK;
}

// Writes the parsed description as bytes that D3DXCreateEffect recognises with isCompiledForm.
// Defines and includes were dealt with when the compiler was created and are not needed again when
// the bytes are loaded.
HRESULT ID3DXEffectCompiler::CompileEffect(DWORD, ID3DXBuffer** effect, ID3DXBuffer** errors) {
    if (errors) {
        *errors = nullptr;
    }
    if (!effect) {
        return D3DERR_INVALIDCALL;
    }
    const std::vector<uint8_t> bytes = d3dx::fx::serialize(*m_description);
    ID3DXBuffer* b = nullptr;
    D3DXCreateBuffer(DWORD(bytes.size()), &b);
    std::memcpy(b->GetBufferPointer(), bytes.data(), bytes.size());
    *effect = b;
    return D3D_OK;
}

HRESULT ID3DXEffectCompiler::GetDesc(D3DXEFFECT_DESC* desc) {
    if (!desc) {
        return D3DERR_INVALIDCALL;
    }
    desc->Creator = "Ostrel effect compiler";
    desc->Parameters = UINT(m_description->parameters.size());
    desc->Techniques = UINT(m_description->techniques.size());
    desc->Functions = UINT(m_description->shaders.size());
    return D3D_OK;
}

// ---------------------------------------------------------------------------
// Creation

ID3DXEffect::ID3DXEffect() : m_runtime(std::make_unique<EffectRuntime>()) {}
// EffectRuntime's destructor does the real work here: state blocks, GL programs, values, then the
// references to the pool and the device.
ID3DXEffect::~ID3DXEffect() = default;

HRESULT D3DXCreateEffect(IDirect3DDevice9* device, const void* data, UINT dataLength,
                         const D3DXMACRO* defines, ID3DXInclude* include, DWORD, ID3DXEffectPool* pool,
                         ID3DXEffect** effect, ID3DXBuffer** errors) {
    if (errors) {
        *errors = nullptr;
    }
    if (!device || !data || !effect) {
        return D3DERR_INVALIDCALL;
    }
    *effect = nullptr;
    auto* e = new ID3DXEffect();
    EffectRuntime& r = *e->m_runtime;
    r.device = device;
    // Both references are taken before anything can fail. The failure path then just releases the
    // effect, and the runtime's destructor gives back exactly what was taken.
    device->AddRef();
    if (pool) {
        r.pool = pool;
        pool->AddRef();
    }
    std::string messages;
    bool ok = true;
    // data may be the bytes from CompileEffect or effect source text. Defines and includes matter
    // for source text only.
    if (d3dx::fx::isCompiledForm(data, dataLength)) {
        ok = d3dx::fx::deserialize(data, dataLength, r.desc);
        if (!ok) {
            messages = "error: the compiled effect is damaged\n";
        }
    } else {
        ok = d3dx::fx::compileSource(d3dx::fx::sourceText(data, dataLength), "effect", defines, include,
                                     r.desc, messages);
    }
    // Each step runs only if those before it succeeded. Values come before programs because
    // linking needs the sampler units.
    ok = ok && r.buildValues(messages);
    if (ok) {
        r.buildHandles();
        ok = r.buildPrograms(messages);
    }
    if (!ok) {
        e->Release();
        giveErrors(errors,
                   messages.empty() ? std::string("error: the effect cannot be created\n") : messages);
        return E_FAIL;
    }
    // One slot for each technique and each combination of the three ApplyParts bits, 2^3 = 8.
    // Technique 1 owns the slots 8 to 15.
    r.savedStates.assign(r.desc.techniques.size() * 8, nullptr);
    // The first technique is current until SetTechnique is called. An effect without techniques
    // has -1, which makes Begin fail.
    r.technique = r.desc.techniques.empty() ? -1 : 0;
    *effect = e;
    return D3D_OK;
}

// ---------------------------------------------------------------------------
// Descriptions and look-ups

HRESULT ID3DXEffect::GetDesc(D3DXEFFECT_DESC* desc) {
    if (!desc) {
        return D3DERR_INVALIDCALL;
    }
    desc->Creator = "Ostrel effect compiler";
    desc->Parameters = UINT(m_runtime->desc.parameters.size());
    desc->Techniques = UINT(m_runtime->desc.techniques.size());
    desc->Functions = UINT(m_runtime->desc.shaders.size());
    return D3D_OK;
}

// The strings given out point into the effect's description, so they live as long as the effect
// and must not be freed by the caller.
HRESULT ID3DXEffect::GetParameterDesc(D3DXHANDLE parameter, D3DXPARAMETER_DESC* desc) {
    ValueRef r;
    if (!desc || !m_runtime->resolveValue(parameter, r)) {
        return D3DERR_INVALIDCALL;
    }
    const Variable& v = *r.variable;
    desc->Name = v.name.c_str();
    desc->Semantic = v.semantic.empty() ? nullptr : v.semantic.c_str();
    desc->Class = v.cls;
    desc->Type = v.type;
    desc->Rows = v.rows;
    desc->Columns = v.columns;
    // A single element is described as a plain value, with no elements and no annotations of its
    // own.
    desc->Elements = r.element ? 0 : v.elements;
    desc->Annotations = r.element ? 0 : UINT(v.annotations.size());
    // An array of structures reports no members, because a member can be reached only after an
    // element has been picked.
    desc->StructMembers = v.isStruct() && (r.element || !v.elements) ? UINT(v.members.size()) : 0;
    // A value without a store is an annotation.
    desc->Flags = (v.shared ? D3DX_PARAMETER_SHARED : 0) | (r.store ? 0 : D3DX_PARAMETER_ANNOTATION);
    // Four bytes for each word seen through the handle, so a 4x4 matrix is 64 bytes and an element
    // of an array counts alone. Textures and samplers have the size of a pointer, which is what
    // SetValue and GetValue exchange for them.
    desc->Bytes = v.isNumeric() || v.isStruct()    ? r.count * 4
                  : v.isTexture() || v.isSampler() ? UINT(sizeof(void*))
                                                   : 0;
    return D3D_OK;
}

HRESULT ID3DXEffect::GetTechniqueDesc(D3DXHANDLE technique, D3DXTECHNIQUE_DESC* desc) {
    const int t = m_runtime->resolveTechnique(technique);
    if (!desc || t < 0) {
        return D3DERR_INVALIDCALL;
    }
    const auto& tech = m_runtime->desc.techniques[size_t(t)];
    desc->Name = tech.name.c_str();
    desc->Passes = UINT(tech.passes.size());
    desc->Annotations = UINT(tech.annotations.size());
    return D3D_OK;
}

HRESULT ID3DXEffect::GetPassDesc(D3DXHANDLE pass, D3DXPASS_DESC* desc) {
    uint32_t t = 0, p = 0;
    if (!desc || !m_runtime->resolvePass(pass, t, p)) {
        return D3DERR_INVALIDCALL;
    }
    const auto& ps = m_runtime->desc.techniques[t].passes[p];
    desc->Name = ps.name.c_str();
    desc->Annotations = UINT(ps.annotations.size());
    // Passes draw with programs built from GLSL text, so there is no Direct3D bytecode to point
    // to.
    desc->pVertexShaderFunction = nullptr;
    desc->pPixelShaderFunction = nullptr;
    return D3D_OK;
}

namespace {

// The structure parameter and element a handle stands for, when it is one
// whose members can be asked for (a structure, or an element of an array of them).
bool structureOf(EffectRuntime& r, D3DXHANDLE h, uint32_t& param, uint32_t& element) {
    ValueRef v;
    if (!r.resolveValue(h, v) || !v.store || !v.variable->isStruct() ||
        (v.variable->elements && !v.element)) {
        return false;
    }
    // The pointer difference is an index only if the variable lies in desc.parameters, hence the
    // range test after it.
    param = uint32_t(v.variable - r.desc.parameters.data());
    if (param >= r.desc.parameters.size()) {
        return false;
    }
    // kNoElement for a single structure, the form memberHandleOf asks for.
    element = v.element ? v.first / v.variable->componentsPerElement() : HandleTarget::kNoElement;
    return true;
}

} // namespace

// The meaning of index depends on the parent: a top-level parameter for null, a member for a
// structure or an element of an array of structures, and otherwise an array element.
D3DXHANDLE ID3DXEffect::GetParameter(D3DXHANDLE parent, UINT index) {
    EffectRuntime& r = *m_runtime;
    if (!parent) {
        return index < r.desc.parameters.size() ? r.handle(r.paramHandle[index]) : nullptr;
    }
    uint32_t param = 0, element = 0;
    if (structureOf(r, parent, param, element)) {
        const int h = r.memberHandleOf(param, element, index);
        return h >= 0 ? r.handle(uint32_t(h)) : nullptr;
    }
    return GetParameterElement(parent, index);
}

D3DXHANDLE ID3DXEffect::GetParameterByName(D3DXHANDLE parent, const char* name) {
    EffectRuntime& r = *m_runtime;
    if (!name) {
        return nullptr;
    }
    uint32_t param = 0, element = 0;
    if (parent) {
        // With a parent, name is a member of it, so the parent has to be a single structure.
        if (!structureOf(r, parent, param, element)) {
            return nullptr;
        }
        const int m = EffectRuntime::findMember(r.desc.parameters[param], name);
        const int h = m >= 0 ? r.memberHandleOf(param, element, uint32_t(m)) : -1;
        return h >= 0 ? r.handle(uint32_t(h)) : nullptr;
    }
    // Without a parent a path is accepted too. For "lights[1].color", left is "lights[1]" and the
    // rest is looked up as a member.
    if (const char* dot = std::strchr(name, '.')) {
        const std::string left(name, dot);
        if (!structureOf(r, left.c_str(), param, element)) {
            return nullptr;
        }
        const int m = EffectRuntime::findMember(r.desc.parameters[param], dot + 1);
        const int h = m >= 0 ? r.memberHandleOf(param, element, uint32_t(m)) : -1;
        return h >= 0 ? r.handle(uint32_t(h)) : nullptr;
    }
    ValueRef v;
    if (!r.resolveValue(name, v) || !v.store) {
        return nullptr;
    }
    const size_t p = size_t(v.variable - r.desc.parameters.data());
    // "name[i]" was resolved to an element. Its handle is the first element's plus the index
    // recovered from the first word.
    if (v.element) {
        return r.handle(r.elementHandle[p] + v.first / v.variable->componentsPerElement());
    }
    return r.handle(r.paramHandle[p]);
}

// Semantics are compared without regard to case and the first match is returned. Looking within a
// parent is not supported and gives null.
D3DXHANDLE ID3DXEffect::GetParameterBySemantic(D3DXHANDLE parent, const char* semantic) {
    EffectRuntime& r = *m_runtime;
    if (!semantic || parent) {
        return nullptr;
    }
    for (size_t i = 0; i < r.desc.parameters.size(); ++i) {
        if (d3dx::fx::sameNoCase(semantic, r.desc.parameters[i].semantic)) {
            return r.handle(r.paramHandle[i]);
        }
    }
    return nullptr;
}

// Gives null for a parameter that is no array, since elements is then 0, and for something that is
// itself an element.
D3DXHANDLE ID3DXEffect::GetParameterElement(D3DXHANDLE parameter, UINT index) {
    EffectRuntime& r = *m_runtime;
    ValueRef v;
    if (!r.resolveValue(parameter, v) || !v.store || v.element || index >= v.variable->elements) {
        return nullptr;
    }
    const size_t p = size_t(v.variable - r.desc.parameters.data());
    return r.handle(r.elementHandle[p] + index);
}

D3DXHANDLE ID3DXEffect::GetTechnique(UINT index) {
    EffectRuntime& r = *m_runtime;
    return index < r.techniqueHandle.size() ? r.handle(r.techniqueHandle[index]) : nullptr;
}

D3DXHANDLE ID3DXEffect::GetTechniqueByName(const char* name) {
    EffectRuntime& r = *m_runtime;
    const int t = name ? r.findTechnique(name) : -1;
    return t >= 0 ? r.handle(r.techniqueHandle[size_t(t)]) : nullptr;
}

D3DXHANDLE ID3DXEffect::GetPass(D3DXHANDLE technique, UINT index) {
    EffectRuntime& r = *m_runtime;
    const int t = r.resolveTechnique(technique);
    if (t < 0 || index >= r.passHandle[size_t(t)].size()) {
        return nullptr;
    }
    return r.handle(r.passHandle[size_t(t)][index]);
}

D3DXHANDLE ID3DXEffect::GetPassByName(D3DXHANDLE technique, const char* name) {
    EffectRuntime& r = *m_runtime;
    const int t = r.resolveTechnique(technique);
    if (t < 0 || !name) {
        return nullptr;
    }
    const auto& passes = r.desc.techniques[size_t(t)].passes;
    for (size_t p = 0; p < passes.size(); ++p) {
        if (passes[p].name == name) {
            return r.handle(r.passHandle[size_t(t)][p]);
        }
    }
    return nullptr;
}

// The pointer into the annotation list is the key buildHandles stored, so the map always has the
// entry asked for here.
D3DXHANDLE ID3DXEffect::GetAnnotation(D3DXHANDLE object, UINT index) {
    EffectRuntime& r = *m_runtime;
    const auto* list = r.annotationsOf(object);
    if (!list || index >= list->size()) {
        return nullptr;
    }
    return r.handle(r.annotationHandle[&(*list)[index]]);
}

D3DXHANDLE ID3DXEffect::GetAnnotationByName(D3DXHANDLE object, const char* name) {
    EffectRuntime& r = *m_runtime;
    const auto* list = r.annotationsOf(object);
    if (!list || !name) {
        return nullptr;
    }
    for (const Variable& a : *list) {
        if (a.name == name) {
            return r.handle(r.annotationHandle[&a]);
        }
    }
    return nullptr;
}

// A parameter counts as used in any pass of the technique if a render state refers to it, if the
// linked program has a uniform for it, or if it takes part in sampling. Null, unknown names and
// annotations give FALSE.
BOOL ID3DXEffect::IsParameterUsed(D3DXHANDLE parameter, D3DXHANDLE technique) {
    EffectRuntime& r = *m_runtime;
    ValueRef v;
    const int t = r.resolveTechnique(technique);
    if (!r.resolveValue(parameter, v) || !v.store || t < 0) {
        return FALSE;
    }
    const size_t p = size_t(v.variable - r.desc.parameters.data());
    const std::string& name = v.variable->name;
    const auto& tech = r.desc.techniques[size_t(t)];
    for (size_t i = 0; i < tech.passes.size(); ++i) {
        for (const auto& a : tech.passes[i].states) {
            if (a.ref == name) {
                return TRUE;
            }
        }
        const d3dx::fx::PassProgram* pp = r.passPrograms[size_t(t)][i];
        if (!pp) {
            continue;
        }
        // The plain variant speaks for all of them, as the others add only the alpha test and the
        // sRGB conversion to the same shader text.
        if (pp->m_variants[0].locations[p] >= 0) {
            return TRUE;
        }
        // Samplers are always bound; a texture is used through the samplers that name it.
        if (v.variable->isSampler()) {
            return TRUE;
        }
        // A texture has no uniform, so it counts as used when any sampler of the effect names it,
        // because applyPass binds all samplers for a pass with a program.
        for (const Variable& s : r.desc.parameters) {
            for (const auto& a : s.samplerStates) {
                if (a.ref == name) {
                    return TRUE;
                }
            }
        }
    }
    return FALSE;
}

// ---------------------------------------------------------------------------
// Values

HRESULT ID3DXEffect::SetValue(D3DXHANDLE parameter, const void* data, UINT bytes) {
    ValueRef r;
    if (!data || !m_runtime->resolveValue(parameter, r) || !r.store) {
        return D3DERR_INVALIDCALL;
    }
    const Variable& v = *r.variable;
    // For textures and samplers, data holds a pointer to the texture; for strings it is the
    // characters themselves. Both go on to the setter that handles ownership and the serial.
    if (v.isTexture() || v.isSampler()) {
        if (bytes < sizeof(IDirect3DBaseTexture9*)) {
            return D3DERR_INVALIDCALL;
        }
        IDirect3DBaseTexture9* t = nullptr;
        std::memcpy(&t, data, sizeof t);
        return SetTexture(parameter, t);
    }
    if (v.type == D3DXPT_STRING) {
        return SetString(parameter, static_cast<const char*>(data));
    }
    // Raw words are copied without conversion, so data must already have the parameter's type. The
    // size is cut to what the parameter holds; a shorter one changes the front only, so 12 bytes
    // written to a float4 leave w as it was.
    const size_t n = std::min<size_t>(bytes, size_t(r.count) * 4);
    std::memcpy(r.store->words.data() + r.first, data, n);
    m_runtime->changed(r);
    return D3D_OK;
}

HRESULT ID3DXEffect::GetValue(D3DXHANDLE parameter, void* data, UINT bytes) {
    ValueRef r;
    if (!data || !m_runtime->resolveValue(parameter, r)) {
        return D3DERR_INVALIDCALL;
    }
    const Variable& v = *r.variable;
    if (v.isTexture() || v.isSampler()) {
        if (bytes < sizeof(IDirect3DBaseTexture9*) || !r.store) {
            return D3DERR_INVALIDCALL;
        }
        IDirect3DBaseTexture9* t = r.store->texture;
        // The caller gets a reference of its own and must release it.
        if (t) {
            t->AddRef();
        }
        std::memcpy(data, &t, sizeof t);
        return D3D_OK;
    }
    if (v.type == D3DXPT_STRING) {
        if (bytes < sizeof(const char*)) {
            return D3DERR_INVALIDCALL;
        }
        // The pointer given out leads to the text held by the effect. It stays valid until the
        // string is set again or its store goes away.
        const char* s = r.store ? r.store->text.c_str() : v.text.c_str();
        std::memcpy(data, &s, sizeof s);
        return D3D_OK;
    }
    // A buffer that is too large is accepted, and the bytes past the value are left untouched.
    const size_t n = std::min<size_t>(bytes, size_t(r.count) * 4);
    std::memcpy(data, r.words(), n);
    return D3D_OK;
}

// BOOL is an integer type, so booleans take the integer path and are converted to the parameter's
// type there. TRUE on a float parameter stores 1.0.
HRESULT ID3DXEffect::SetBool(D3DXHANDLE parameter, BOOL value) {
    return SetIntArray(parameter, &value, 1);
}

HRESULT ID3DXEffect::GetBool(D3DXHANDLE parameter, BOOL* value) {
    INT i = 0;
    const HRESULT hr = GetIntArray(parameter, &i, 1);
    // The value is read into a local first, so value is written only on success.
    if (hr == D3D_OK && value) {
        *value = i != 0;
    }
    return hr;
}

HRESULT ID3DXEffect::SetBoolArray(D3DXHANDLE parameter, const BOOL* values, UINT count) {
    return SetIntArray(parameter, values, count);
}

HRESULT ID3DXEffect::GetBoolArray(D3DXHANDLE parameter, BOOL* values, UINT count) {
    const HRESULT hr = GetIntArray(parameter, values, count);
    if (hr == D3D_OK) {
        for (UINT i = 0; i < count; ++i) {
            // GetIntArray may give any integer; callers of the boolean form get exactly 0 or 1, so
            // a stored 5 becomes 1.
            values[i] = values[i] != 0;
        }
    }
    return hr;
}

HRESULT ID3DXEffect::SetInt(D3DXHANDLE parameter, INT value) {
    return SetIntArray(parameter, &value, 1);
}

HRESULT ID3DXEffect::GetInt(D3DXHANDLE parameter, INT* value) {
    return GetIntArray(parameter, value, 1);
}

HRESULT ID3DXEffect::SetIntArray(D3DXHANDLE parameter, const INT* values, UINT count) {
    ValueRef r;
    if (!values || !m_runtime->resolveValue(parameter, r) || !writable(r)) {
        return D3DERR_INVALIDCALL;
    }
    uint32_t* w = r.store->words.data() + r.first;
    // Values beyond the parameter's size are ignored, and a smaller count leaves the remaining
    // components as they were.
    for (UINT i = 0; i < std::min<UINT>(count, r.count); ++i) {
        w[i] = fromInt(*r.variable, values[i]);
    }
    m_runtime->changed(r);
    return D3D_OK;
}

HRESULT ID3DXEffect::GetIntArray(D3DXHANDLE parameter, INT* values, UINT count) {
    ValueRef r;
    // Unlike the setter, which cuts the count down, reading more than the parameter holds is an
    // error, so the caller never mistakes unfilled entries for values.
    if (!values || !m_runtime->resolveValue(parameter, r) || !r.variable->isNumeric() || count > r.count) {
        return D3DERR_INVALIDCALL;
    }
    for (UINT i = 0; i < count; ++i) {
        values[i] = readInt(*r.variable, r.words()[i]);
    }
    return D3D_OK;
}

HRESULT ID3DXEffect::SetFloat(D3DXHANDLE parameter, FLOAT value) {
    return SetFloatArray(parameter, &value, 1);
}

HRESULT ID3DXEffect::GetFloat(D3DXHANDLE parameter, FLOAT* value) {
    return GetFloatArray(parameter, value, 1);
}

HRESULT ID3DXEffect::SetFloatArray(D3DXHANDLE parameter, const FLOAT* values, UINT count) {
    ValueRef r;
    if (!values || !m_runtime->resolveValue(parameter, r) || !writable(r)) {
        return D3DERR_INVALIDCALL;
    }
    uint32_t* w = r.store->words.data() + r.first;
    // Cut to the parameter's size as in SetIntArray. Each number is converted to the declared
    // type, so 2.7 written to an integer parameter stores 2.
    for (UINT i = 0; i < std::min<UINT>(count, r.count); ++i) {
        w[i] = fromFloat(*r.variable, values[i]);
    }
    m_runtime->changed(r);
    return D3D_OK;
}

HRESULT ID3DXEffect::GetFloatArray(D3DXHANDLE parameter, FLOAT* values, UINT count) {
    ValueRef r;
    // Asking for more than the parameter holds fails without writing anything. Annotations can be
    // read here, since no store is required.
    if (!values || !m_runtime->resolveValue(parameter, r) || !r.variable->isNumeric() || count > r.count) {
        return D3DERR_INVALIDCALL;
    }
    for (UINT i = 0; i < count; ++i) {
        values[i] = readFloat(*r.variable, r.words()[i]);
    }
    return D3D_OK;
}

HRESULT ID3DXEffect::SetVector(D3DXHANDLE parameter, const D3DXVECTOR4* vector) {
    if (!vector) {
        return D3DERR_INVALIDCALL;
    }
    const float f[4] = {vector->x, vector->y, vector->z, vector->w};
    ValueRef r;
    if (!m_runtime->resolveValue(parameter, r) || !writable(r)) {
        return D3DERR_INVALIDCALL;
    }
    // The count is limited to one element, so a vector set on an array changes element 0 and does
    // not spill into the next. A float3 takes x, y and z.
    return SetFloatArray(parameter, f, std::min<UINT>(4, elementWords(r)));
}

HRESULT ID3DXEffect::GetVector(D3DXHANDLE parameter, D3DXVECTOR4* vector) {
    ValueRef r;
    if (!vector || !m_runtime->resolveValue(parameter, r) || !r.variable->isNumeric()) {
        return D3DERR_INVALIDCALL;
    }
    // Components the parameter does not have are returned as 0; a float2 gives (x, y, 0, 0).
    float f[4] = {0, 0, 0, 0};
    for (uint32_t i = 0; i < std::min<uint32_t>(4, elementWords(r)); ++i) {
        f[i] = readFloat(*r.variable, r.words()[i]);
    }
    *vector = D3DXVECTOR4(f[0], f[1], f[2], f[3]);
    return D3D_OK;
}

HRESULT ID3DXEffect::SetVectorArray(D3DXHANDLE parameter, const D3DXVECTOR4* vectors, UINT count) {
    ValueRef r;
    if (!vectors || !m_runtime->resolveValue(parameter, r) || !writable(r)) {
        return D3DERR_INVALIDCALL;
    }
    const uint32_t per = elementWords(r);
    uint32_t* w = r.store->words.data() + r.first;
    // Stops at the last element that fits whole. For an array of three float3 values, r.count is 9
    // and per is 3, so five vectors passed in write elements 0 to 2 and the rest are ignored.
    for (UINT e = 0; e < count && (e + 1) * per <= r.count; ++e) {
        const float f[4] = {vectors[e].x, vectors[e].y, vectors[e].z, vectors[e].w};
        for (uint32_t i = 0; i < std::min<uint32_t>(4, per); ++i) {
            // The elements are packed by their own size and not by four. In a float3 array, vector
            // 1 goes to words 3 to 5 and its w is dropped.
            w[e * per + i] = fromFloat(*r.variable, f[i]);
        }
    }
    m_runtime->changed(r);
    return D3D_OK;
}

HRESULT ID3DXEffect::GetVectorArray(D3DXHANDLE parameter, D3DXVECTOR4* vectors, UINT count) {
    ValueRef r;
    if (!vectors || !m_runtime->resolveValue(parameter, r) || !r.variable->isNumeric()) {
        return D3DERR_INVALIDCALL;
    }
    const uint32_t per = elementWords(r);
    // Reading past the end is an error, while SetVectorArray simply stops there.
    if (count * per > r.count) {
        return D3DERR_INVALIDCALL;
    }
    for (UINT e = 0; e < count; ++e) {
        float f[4] = {0, 0, 0, 0};
        for (uint32_t i = 0; i < std::min<uint32_t>(4, per); ++i) {
            f[i] = readFloat(*r.variable, r.words()[e * per + i]);
        }
        vectors[e] = D3DXVECTOR4(f[0], f[1], f[2], f[3]);
    }
    return D3D_OK;
}

namespace {

// Writes matrices into consecutive elements: element [r][c] from m[r][c] (or m[c][r]).
HRESULT setMatrices(EffectRuntime& rt, D3DXHANDLE parameter, const D3DXMATRIX* matrices, UINT count,
                    bool transpose) {
    ValueRef r;
    if (!matrices || !rt.resolveValue(parameter, r) || !writable(r)) {
        return D3DERR_INVALIDCALL;
    }
    const Variable& v = *r.variable;
    const uint32_t per = elementWords(r);
    uint32_t* w = r.store->words.data() + r.first;
    // Surplus matrices are ignored, as with vectors; only elements that fit whole are written.
    for (UINT e = 0; e < count && (e + 1) * per <= r.count; ++e) {
        const D3DXMATRIX& m = matrices[e];
        for (uint32_t row = 0; row < v.rows; ++row) {
            for (uint32_t col = 0; col < v.columns; ++col) {
                // The stored words are row by row in both cases; transpose swaps only the side of
                // the caller's matrix. A parameter smaller than 4x4 takes the top left part.
                const float f = transpose ? m.m[col][row] : m.m[row][col];
                // For a parameter of 4 rows and 3 columns, per is 12, so row 2, column 1 of
                // element 1 is word 12 + 2 * 3 + 1 = 19.
                w[e * per + row * v.columns + col] = fromFloat(v, f);
            }
        }
    }
    rt.changed(r);
    return D3D_OK;
}

HRESULT getMatrices(EffectRuntime& rt, D3DXHANDLE parameter, D3DXMATRIX* matrices, UINT count,
                    bool transpose) {
    ValueRef r;
    if (!matrices || !rt.resolveValue(parameter, r) || !r.variable->isNumeric()) {
        return D3DERR_INVALIDCALL;
    }
    const Variable& v = *r.variable;
    const uint32_t per = elementWords(r);
    if (count * per > r.count) {
        return D3DERR_INVALIDCALL;
    }
    for (UINT e = 0; e < count; ++e) {
        D3DXMATRIX& m = matrices[e];
        // Entries outside the parameter's rows and columns keep what a default D3DXMATRIX holds,
        // since the loops below fill only the part the parameter has.
        m = D3DXMATRIX();
        for (uint32_t row = 0; row < v.rows; ++row) {
            for (uint32_t col = 0; col < v.columns; ++col) {
                const float f = readFloat(v, r.words()[e * per + row * v.columns + col]);
                (transpose ? m.m[col][row] : m.m[row][col]) = f;
            }
        }
    }
    return D3D_OK;
}

} // namespace

HRESULT ID3DXEffect::SetMatrix(D3DXHANDLE parameter, const D3DXMATRIX* matrix) {
    return setMatrices(*m_runtime, parameter, matrix, 1, false);
}

HRESULT ID3DXEffect::GetMatrix(D3DXHANDLE parameter, D3DXMATRIX* matrix) {
    return getMatrices(*m_runtime, parameter, matrix, 1, false);
}

HRESULT ID3DXEffect::SetMatrixArray(D3DXHANDLE parameter, const D3DXMATRIX* matrices, UINT count) {
    return setMatrices(*m_runtime, parameter, matrices, count, false);
}

HRESULT ID3DXEffect::GetMatrixArray(D3DXHANDLE parameter, D3DXMATRIX* matrices, UINT count) {
    return getMatrices(*m_runtime, parameter, matrices, count, false);
}

HRESULT ID3DXEffect::SetMatrixTranspose(D3DXHANDLE parameter, const D3DXMATRIX* matrix) {
    return setMatrices(*m_runtime, parameter, matrix, 1, true);
}

HRESULT ID3DXEffect::GetMatrixTranspose(D3DXHANDLE parameter, D3DXMATRIX* matrix) {
    return getMatrices(*m_runtime, parameter, matrix, 1, true);
}

HRESULT ID3DXEffect::SetString(D3DXHANDLE parameter, const char* text) {
    ValueRef r;
    if (!text || !m_runtime->resolveValue(parameter, r) || !r.store || r.variable->type != D3DXPT_STRING) {
        return D3DERR_INVALIDCALL;
    }
    // The text is copied into the store, so the caller may free its own at once. Pointers given
    // out earlier by GetString are no longer valid after this.
    r.store->text = text;
    m_runtime->changed(r);
    return D3D_OK;
}

HRESULT ID3DXEffect::GetString(D3DXHANDLE parameter, const char** text) {
    ValueRef r;
    if (!text || !m_runtime->resolveValue(parameter, r) || r.variable->type != D3DXPT_STRING) {
        return D3DERR_INVALIDCALL;
    }
    *text = r.store ? r.store->text.c_str() : r.variable->text.c_str();
    return D3D_OK;
}

HRESULT ID3DXEffect::SetTexture(D3DXHANDLE parameter, IDirect3DBaseTexture9* texture) {
    ValueRef r;
    if (!m_runtime->resolveValue(parameter, r) || !r.store ||
        !(r.variable->isTexture() || r.variable->isSampler())) {
        return D3DERR_INVALIDCALL;
    }
    // The store takes a reference, and null clears the texture. The device does not see the change
    // until applyPass runs again, so within a pass CommitChanges has to follow.
    r.store->setTexture(texture);
    m_runtime->changed(r);
    return D3D_OK;
}

HRESULT ID3DXEffect::GetTexture(D3DXHANDLE parameter, IDirect3DBaseTexture9** texture) {
    ValueRef r;
    if (!texture || !m_runtime->resolveValue(parameter, r) || !r.store ||
        !(r.variable->isTexture() || r.variable->isSampler())) {
        return D3DERR_INVALIDCALL;
    }
    *texture = r.store->texture;
    if (*texture) {
        (*texture)->AddRef();
    }
    return D3D_OK;
}

// ---------------------------------------------------------------------------
// Techniques and passes

HRESULT ID3DXEffect::SetTechnique(D3DXHANDLE technique) {
    EffectRuntime& r = *m_runtime;
    const int t = r.resolveTechnique(technique);
    // Refused between Begin and End, because the active pass number and the saved state block
    // belong to the technique that was begun.
    if (t < 0 || r.begun) {
        return D3DERR_INVALIDCALL;
    }
    r.technique = t;
    return D3D_OK;
}

D3DXHANDLE ID3DXEffect::GetCurrentTechnique() {
    EffectRuntime& r = *m_runtime;
    return r.technique >= 0 ? r.handle(r.techniqueHandle[size_t(r.technique)]) : nullptr;
}

HRESULT ID3DXEffect::ValidateTechnique(D3DXHANDLE technique) {
    // The programs of all techniques were linked when the effect was created, so any technique
    // that exists can be drawn with.
    return m_runtime->resolveTechnique(technique) >= 0 ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT ID3DXEffect::FindNextValidTechnique(D3DXHANDLE after, D3DXHANDLE* next) {
    EffectRuntime& r = *m_runtime;
    if (!next) {
        return D3DERR_INVALIDCALL;
    }
    // With null for after, the search starts at the first technique. Past the last one the result
    // is a null handle with D3D_OK, so callers must test the handle to end their loop.
    int start = 0;
    if (after) {
        const int t = r.resolveTechnique(after);
        if (t < 0) {
            return D3DERR_INVALIDCALL;
        }
        start = t + 1;
    }
    *next = size_t(start) < r.techniqueHandle.size() ? r.handle(r.techniqueHandle[size_t(start)]) : nullptr;
    return D3D_OK;
}

HRESULT ID3DXEffect::Begin(UINT* passes, DWORD flags) {
    EffectRuntime& r = *m_runtime;
    if (r.technique < 0 || r.begun) {
        return D3DERR_INVALIDCALL;
    }
    const auto t = size_t(r.technique);
    if (passes) {
        *passes = UINT(r.desc.techniques[t].passes.size());
    }
    // Cleared first, so that an End after a Begin without saving does not apply an older block.
    r.saving = false;
    r.savedBlock = 0;
    if (!(flags & D3DXFX_DONOTSAVESTATE)) {
        // The block records exactly the states the technique's passes set,
        // less the shader or sampler states the caller keeps itself.
        unsigned parts = EffectRuntime::ApplyAll;
        // With all parts the mask is 7. Leaving out the shader gives 5, leaving out the samplers
        // gives 3, and leaving out both gives 1.
        if (flags & D3DXFX_DONOTSAVESHADERSTATE) {
            parts &= ~unsigned(EffectRuntime::ApplyProgram);
        }
        if (flags & D3DXFX_DONOTSAVESAMPLERSTATE) {
            parts &= ~unsigned(EffectRuntime::ApplySamplers);
        }
        // Technique 1 with mask 5 uses slot 1 * 8 + 5 = 13. A separate block for each mask keeps a
        // block recorded with all parts from restoring something the caller chose to keep.
        const size_t block = t * 8 + parts;
        IDirect3DStateBlock9*& saved = r.savedStates[block];
        // A block is recorded once and then kept. Between BeginStateBlock and EndStateBlock the
        // Set calls go into the block and not to the device, so applying the passes here only
        // lists which states they touch. If recording cannot start, the effect goes on without
        // saving.
        if (!saved && r.device->BeginStateBlock() == D3D_OK) {
            for (uint32_t p = 0; p < r.desc.techniques[t].passes.size(); ++p) {
                r.applyPass(uint32_t(t), p, parts);
            }
            r.device->EndStateBlock(&saved);
        }
        if (saved) {
            // Recording left the passes' own values in the block. Capture replaces them with what
            // the device holds now, which is what End must bring back.
            saved->Capture();
            r.saving = true;
            r.savedBlock = block;
        }
    }
    r.begun = true;
    r.activePass = -1;
    return D3D_OK;
}

HRESULT ID3DXEffect::BeginPass(UINT pass) {
    EffectRuntime& r = *m_runtime;
    // The technique must have been begun and no other pass may be active.
    if (!r.begun || r.activePass >= 0 || pass >= r.desc.techniques[size_t(r.technique)].passes.size()) {
        return D3DERR_INVALIDCALL;
    }
    r.activePass = int(pass);
    // Sets render states, program and samplers. Numeric parameters are not sent here;
    // PassProgram::onDraw uploads those that changed at each draw.
    r.applyPass(uint32_t(r.technique), pass);
    return D3D_OK;
}

HRESULT ID3DXEffect::CommitChanges() {
    EffectRuntime& r = *m_runtime;
    if (!r.begun || r.activePass < 0) {
        return D3DERR_INVALIDCALL;
    }
    // Applies the active pass again, so that render states taken from parameters and new textures
    // reach the device. Changed uniforms would be uploaded at the next draw in any case.
    r.applyPass(uint32_t(r.technique), uint32_t(r.activePass));
    return D3D_OK;
}

HRESULT ID3DXEffect::EndPass() {
    EffectRuntime& r = *m_runtime;
    if (r.activePass < 0) {
        return D3DERR_INVALIDCALL;
    }
    // The device keeps the pass's states; only End restores what Begin saved.
    r.activePass = -1;
    return D3D_OK;
}

HRESULT ID3DXEffect::End() {
    EffectRuntime& r = *m_runtime;
    if (!r.begun) {
        return D3DERR_INVALIDCALL;
    }
    // A pass that is still active is ended too, so End after a missing EndPass leaves the effect
    // ready for the next Begin.
    r.activePass = -1;
    r.begun = false;
    // Puts back the states captured by Begin. OnLostDevice may have dropped the block since then,
    // in which case nothing is restored.
    if (r.saving && r.savedStates[r.savedBlock]) {
        r.savedStates[r.savedBlock]->Apply();
    }
    r.saving = false;
    return D3D_OK;
}

HRESULT ID3DXEffect::GetDevice(IDirect3DDevice9** device) {
    if (!device) {
        return D3DERR_INVALIDCALL;
    }
    *device = m_runtime->device;
    (*device)->AddRef();
    return D3D_OK;
}

HRESULT ID3DXEffect::GetPool(ID3DXEffectPool** pool) {
    if (!pool) {
        return D3DERR_INVALIDCALL;
    }
    *pool = m_runtime->pool;
    // An effect created without a pool gives null and still returns D3D_OK.
    if (*pool) {
        (*pool)->AddRef();
    }
    return D3D_OK;
}

HRESULT ID3DXEffect::OnLostDevice() {
    EffectRuntime& r = *m_runtime;
    // The blocks belong to the device and must not be held across a reset. Emptying the slots
    // makes the next Begin record them anew.
    for (IDirect3DStateBlock9*& b : r.savedStates) {
        if (b) {
            b->Release();
            b = nullptr;
        }
    }
    // Keeps an End that follows from looking for the block that was just released.
    r.saving = false;
    // Default-pool textures must be gone before the device resets.
    for (auto& v : r.values) {
        // Textures of other pools stay set. A value shared through a pool is cleared for all
        // effects that share it, and the application has to set its new textures after the reset.
        if (v->texture && v->texture->pool() == D3DPOOL_DEFAULT) {
            v->setTexture(nullptr);
            // The new serial marks the cleared value as changed, as the setters do through
            // changed().
            v->serial = d3dx::fx::nextSerial();
        }
    }
    return D3D_OK;
}

HRESULT ID3DXEffect::OnResetDevice() {
    // Nothing has to be rebuilt here: Begin records the state blocks again when they are next
    // needed, and OnLostDevice leaves the linked programs in place.
    return D3D_OK;
}
