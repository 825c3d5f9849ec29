#pragma once
// The effect compiler on arbitrary source text: preprocessor (with an include
// that may include itself), parser, and the compiled form, which must read
// back to the same bytes; then the reader of the compiled form on the raw input.

#include "platform/d3dx9/EffectFormat.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace ostrelfuzz {

class FuzzInclude : public ID3DXInclude {
public:
    explicit FuzzInclude(const std::string& self) : m_self(self) {}
    HRESULT Open(D3DXINCLUDE_TYPE, const char* name, const void*, const void** data, UINT* bytes) override {
        static const std::string common = "#define COMMON 1\nfloat4 g_Common;\n";
        const std::string& text = std::strcmp(name, "self.fxh") == 0 ? m_self : common;
        if (std::strcmp(name, "missing.fxh") == 0) {
            return E_FAIL;
        }
        *data = text.data();
        *bytes = UINT(text.size());
        return S_OK;
    }
    HRESULT Close(const void*) override { return S_OK; }

private:
    const std::string& m_self;
};

inline int effectCompiler(const uint8_t* data, size_t size) {
    const std::string source = d3dx::fx::sourceText(data, size);
    FuzzInclude include(source);
    const D3DXMACRO defines[] = {{"SHADOW", "1"}, {"QUALITY", "QUALITY + 1"}, {nullptr, nullptr}};
    d3dx::fx::EffectDescription d;
    std::string errors;
    if (d3dx::fx::compileSource(source, "fuzz.fx", defines, &include, d, errors)) {
        const std::vector<uint8_t> bytes = d3dx::fx::serialize(d);
        d3dx::fx::EffectDescription back;
        if (!d3dx::fx::deserialize(bytes.data(), bytes.size(), back) || d3dx::fx::serialize(back) != bytes) {
            std::abort(); // the compiled form must round-trip
        }
    }
    d3dx::fx::EffectDescription raw;
    d3dx::fx::deserialize(data, size, raw);
    return 0;
}

} // namespace ostrelfuzz
