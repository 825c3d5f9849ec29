// The compiled form of an effect: the parsed description written field by
// field (32-bit little-endian numbers, strings and lists with their length).

#include "platform/d3dx9/EffectFormat.h"

#include <cstring>

namespace d3dx::fx {

namespace {

// These four bytes open the block without a length in front of them. serialize writes them,
// isCompiledForm recognises a compiled effect by them, and deserialize starts reading right behind
// them.
constexpr char kMagic[4] = {'O', 'F', 'X', '2'};

// Writer and Reader mirror each other. The bytes carry no tags or field names, so a field added,
// dropped or moved in a Writer method needs the same change in the Reader method of that name.
// variable and variables call each other to write nested lists.
class Writer {
public:
    // Shifting makes the byte order independent of the machine: 0x12345678 is stored as 78 56 34
    // 12.
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            m_out.push_back(uint8_t(v >> (8 * i)));
        }
    }
    void str(const std::string& s) {
        u32(uint32_t(s.size()));
        m_out.insert(m_out.end(), s.begin(), s.end());
    }
    void state(const StateAssignment& a) {
        u32(a.kind);
        u32(a.state);
        u32(a.value);
        str(a.ref);
        u32(a.line);
    }
    void variable(const Variable& v) {
        str(v.name);
        str(v.semantic);
        u32(v.cls);
        u32(v.type);
        u32(v.rows);
        u32(v.columns);
        u32(v.elements);
        u32(v.shared ? 1 : 0);
        u32(uint32_t(v.data.size()));
        for (uint32_t w : v.data) {
            u32(w);
        }
        str(v.text);
        variables(v.annotations);
        u32(uint32_t(v.samplerStates.size()));
        for (const StateAssignment& a : v.samplerStates) {
            state(a);
        }
        // A stage of -1 goes out as 0xFFFFFFFF, and Reader casts it back to int32_t before
        // checking its range.
        u32(uint32_t(v.stage));
        str(v.typeName);
        variables(v.members);
    }
    void variables(const std::vector<Variable>& list) {
        u32(uint32_t(list.size()));
        for (const Variable& v : list) {
            variable(v);
        }
    }
    std::vector<uint8_t> m_out;
};

// A cursor over bytes it does not own. The first failed read moves m_p to the end, so later reads,
// which need at least four bytes for a number or a length, fail as well instead of going on from
// the middle of a broken field.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : m_p(data), m_end(data + size) {}

    bool u32(uint32_t& v) {
        if (m_end - m_p < 4) {
            return fail();
        }
        v = uint32_t(m_p[0]) | (uint32_t(m_p[1]) << 8) | (uint32_t(m_p[2]) << 16) | (uint32_t(m_p[3]) << 24);
        m_p += 4;
        return true;
    }
    bool str(std::string& s) {
        uint32_t n = 0;
        if (!u32(n) || size_t(m_end - m_p) < n) {
            return fail();
        }
        s.assign(reinterpret_cast<const char*>(m_p), n);
        m_p += n;
        return true;
    }
    // A list length that the remaining bytes can hold (each item takes at least minBytes).
    bool count(uint32_t& n, size_t minBytes) {
        // Dividing the remaining bytes avoids the overflow that n * minBytes could have. With 100
        // bytes left and minBytes 20, a length of 5 passes and 6 fails, before the caller resizes
        // a vector to it.
        return u32(n) && (size_t(m_end - m_p) / minBytes >= n || fail());
    }
    bool state(StateAssignment& a) {
        return u32(a.kind) && a.kind <= StateAssignment::SamplerTexture && u32(a.state) && u32(a.value) &&
               str(a.ref) && u32(a.line);
    }
    bool variable(Variable& v, int depth) {
        uint32_t cls = 0, type = 0, shared = 0, n = 0;
        if (!str(v.name) || !str(v.semantic) || !u32(cls) || !u32(type) || !u32(v.rows) || !u32(v.columns) ||
            !u32(v.elements) || !u32(shared) || !count(n, 4)) {
            return fail();
        }
        // With rows and columns at most 4 and elements at most 1024, the word count of a plain
        // parameter stays at or below 16384. A structure must have type VOID so that isStruct and
        // isNumeric cannot both hold.
        if (cls > D3DXPC_STRUCT || type > D3DXPT_SAMPLERCUBE || v.rows < 1 || v.rows > 4 || v.columns < 1 ||
            v.columns > 4 || v.elements > 1024 || (cls == D3DXPC_STRUCT && type != D3DXPT_VOID)) {
            return fail();
        }
        v.cls = D3DXPARAMETER_CLASS(cls);
        v.type = D3DXPARAMETER_TYPE(type);
        v.shared = shared != 0;
        // The words are checked against the members once those are read.
        const uint32_t words = n;
        // A float4x4 array of 3 must bring 48 words, while strings, textures and samplers must
        // bring none. The count is kept in words because n is reused for the sampler states below.
        if (!v.isStruct() && (v.isNumeric() ? n != size_t(v.componentsPerElement()) * v.count() : n != 0)) {
            return fail();
        }
        v.data.resize(n);
        for (uint32_t& w : v.data) {
            if (!u32(w)) {
                return false;
            }
        }
        // Depth 0 is a top-level entry, depth 1 an annotation or a member. Those may hold empty
        // lists of their own, but an entry at depth 2 is refused, which bounds the recursion.
        // Twenty bytes are a state's five four-byte fields with an empty ref.
        if (!str(v.text) || depth > 1 || !variables(v.annotations, depth + 1) || !count(n, 20)) {
            return fail();
        }
        v.samplerStates.resize(n);
        for (StateAssignment& a : v.samplerStates) {
            if (!state(a)) {
                return fail();
            }
        }
        uint32_t stage = 0;
        if (!u32(stage)) {
            return fail();
        }
        v.stage = int32_t(stage);
        if (v.stage < -1 || v.stage >= int32_t(D3D_MAX_SAMPLERS) || (v.stage >= 0 && !v.isSampler())) {
            return fail();
        }
        // Only a top-level structure has members, and they are numbers.
        if (!str(v.typeName) || !variables(v.members, depth + 1)) {
            return fail();
        }
        // A structure must have members and everything else must have none, because
        // componentsPerElement takes a structure's size from its members.
        if (v.isStruct() != !v.members.empty() || (!v.members.empty() && depth > 0)) {
            return fail();
        }
        for (const Variable& m : v.members) {
            if (!m.isNumeric() || m.elements > 1024) {
                return fail();
            }
        }
        if (v.isStruct() && size_t(words) != size_t(v.componentsPerElement()) * v.count()) {
            return fail();
        }
        return true;
    }
    bool variables(std::vector<Variable>& list, int depth) {
        uint32_t n = 0;
        // 48 is a lower bound: the fifteen four-byte fields of an entry already take 60 bytes when
        // its strings and lists are empty.
        if (!count(n, 48)) {
            return false;
        }
        list.resize(n);
        for (Variable& v : list) {
            if (!variable(v, depth)) {
                return false;
            }
        }
        return true;
    }
    bool atEnd() const { return m_p == m_end; }
    bool fail() {
        m_p = m_end;
        m_failed = true;
        return false;
    }
    bool failed() const { return m_failed; }

private:
    const uint8_t* m_p;
    const uint8_t* m_end;
    bool m_failed = false;
};

} // namespace

// A null pointer or fewer than four bytes gives false, so deserialize can subtract 4 from size
// without wrapping.
bool isCompiledForm(const void* data, size_t size) {
    return data && size >= 4 && std::memcmp(data, kMagic, 4) == 0;
}

std::vector<uint8_t> serialize(const EffectDescription& d) {
    Writer w;
    for (size_t i = 0; i < 4; ++i)
        w.m_out.push_back(uint8_t(kMagic[i]));
    w.variables(d.structs);
    w.variables(d.parameters);
    w.u32(uint32_t(d.techniques.size()));
    for (const Technique& t : d.techniques) {
        w.str(t.name);
        w.variables(t.annotations);
        w.u32(uint32_t(t.passes.size()));
        for (const Pass& p : t.passes) {
            w.str(p.name);
            w.variables(p.annotations);
            w.u32(uint32_t(p.states.size()));
            for (const StateAssignment& a : p.states) {
                w.state(a);
            }
            w.str(p.vertexShader);
            w.str(p.pixelShader);
        }
    }
    w.u32(uint32_t(d.shaders.size()));
    for (const Shader& s : d.shaders) {
        w.str(s.name);
        w.u32(s.stage);
        w.str(s.code);
        w.u32(s.line);
    }
    w.str(d.commonCode);
    w.u32(d.commonLine);
    // The vector is a member of w, not a local variable, so without std::move the return would
    // copy it.
    return std::move(w.m_out);
}

// Reads into a local description and moves it to out at the very end, so a refused block leaves
// out empty rather than half filled.
bool deserialize(const void* data, size_t size, EffectDescription& out) {
    out = EffectDescription();
    if (!isCompiledForm(data, size)) {
        return false;
    }
    Reader r(static_cast<const uint8_t*>(data) + 4, size - 4);
    EffectDescription d;
    uint32_t n = 0;
    if (!r.variables(d.structs, 0) || !r.variables(d.parameters, 0) || !r.count(n, 12)) {
        return false;
    }
    d.techniques.resize(n);
    for (Technique& t : d.techniques) {
        uint32_t passes = 0;
        if (!r.str(t.name) || !r.variables(t.annotations, 1) || !r.count(passes, 16)) {
            return false;
        }
        t.passes.resize(passes);
        for (Pass& p : t.passes) {
            uint32_t states = 0;
            if (!r.str(p.name) || !r.variables(p.annotations, 1) || !r.count(states, 20)) {
                return false;
            }
            p.states.resize(states);
            for (StateAssignment& a : p.states) {
                if (!r.state(a)) {
                    return false;
                }
            }
            if (!r.str(p.vertexShader) || !r.str(p.pixelShader)) {
                return false;
            }
        }
    }
    if (!r.count(n, 16)) {
        return false;
    }
    d.shaders.resize(n);
    for (Shader& s : d.shaders) {
        if (!r.str(s.name) || !r.u32(s.stage) || s.stage > Shader::Pixel || !r.str(s.code) ||
            !r.u32(s.line)) {
            return false;
        }
    }
    // Bytes left over after the last field are refused. A failed Reader also stands at its end,
    // which is why failed() is asked in addition to atEnd().
    if (!r.str(d.commonCode) || !r.u32(d.commonLine) || !r.atEnd() || r.failed()) {
        return false;
    }
    out = std::move(d);
    return true;
}

} // namespace d3dx::fx
