#pragma once
// One D3DX effect built from an "EFFECT" entry of an effect file: its source
// read through the archive layer, compiled with the entry's macros and an
// include handler that reads through the archive layer too (or taken from the
// compiled-effect cache), its techniques and top-level parameters registered
// under user names, and rebuilt from a copy of the entry on request.

#include "core/NamedObject.h"
#include "core/Sigslot.h"
#include "core/data/XMLNode.h"
#include "platform/d3dx9/Effect.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Ostrel {

// Switches of the compiled-effect cache; the program entry turns the cache
// off before any effect loads.
extern bool useCompiledEffectCache;
extern bool writeCompiledEffectCache;
extern std::wstring compiledEffectCacheFolder;

struct EffectParameterEntry {
    std::wstring m_userName;
    D3DXHANDLE m_handle = nullptr;
};

struct EffectTechniqueEntry {
    std::wstring m_userName;
    D3DXHANDLE m_handle = nullptr;
};

// Name and definition in the system's code page.
struct EffectMacro {
    std::string m_name;
    std::string m_definition;
};

class EffectMacroList {
public:
    EffectMacroList() = default;
    // The defines array is not copied; the copy builds its own on request.
    EffectMacroList(const EffectMacroList& other) : m_macros(other.m_macros) {}
    EffectMacroList& operator=(const EffectMacroList& other);

    // One name/definition pair per macro and a final pair of nulls, pointing
    // into the list; valid until the list changes or the array is rebuilt.
    const D3DXMACRO* getDefines();
    // "X_1_Y_0" with '_' for both separators.
    std::wstring toText(wchar_t betweenMacros, wchar_t betweenNameAndDefinition) const;

    std::vector<EffectMacro> m_macros;

private:
    std::vector<D3DXMACRO> m_defines;
};

// Every "MACRO" child with both "NAME" and "DEFINITION", in order.
EffectMacroList readEffectMacros(const XMLNode& macros);

// Reads include files relative to the folder of the effect source, through
// the search order "DEFAULT".
class EffectInclude : public ID3DXInclude {
public:
    explicit EffectInclude(const std::wstring& directory) : m_directory(directory) {}
    virtual ~EffectInclude();
    EffectInclude(const EffectInclude&) = delete;
    EffectInclude& operator=(const EffectInclude&) = delete;

    HRESULT Open(D3DXINCLUDE_TYPE type, const char* fileName, const void* parentData, const void** data,
                 UINT* bytes) override;
    HRESULT Close(const void* data) override;

    std::wstring m_directory;

private:
    std::vector<std::vector<uint8_t>*> m_open;
};

// A D3DX effect pool: parameters declared "shared" have one value in all its effects.
class EffectPool : public NamedObject {
public:
    EffectPool();
    explicit EffectPool(const std::wstring& name);
    ~EffectPool() override;
    EffectPool(const EffectPool&) = delete;
    EffectPool& operator=(const EffectPool&) = delete;

    ID3DXEffectPool* m_pool = nullptr;
};

class Effect : public NamedObject {
public:
    explicit Effect(const bool& shaderDebugging);
    ~Effect() override;
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    // Builds the effect from an "EFFECT" entry; false leaves it unloaded.
    bool load(const XMLNode& entry);
    void unload();
    // Rebuilds a loaded effect from the copy of its last entry; false (and
    // nothing emitted) for an unloaded effect or a failed rebuild.
    bool reload();
    // Appends, then keeps only the last macro of each name.
    void addMacros(const EffectMacroList& macros);

    ID3DXEffect*& getD3DXEffect() { return m_effect; }
    D3DXHANDLE getParameterByUserName(const std::wstring& userName) const;
    // Technique at that position of the enumeration; null past the end.
    D3DXHANDLE getTechnique(const uint32_t& index) const;
    bool renameParameterUserName(const std::wstring& oldName, const std::wstring& newName);
    bool renameTechniqueUserName(const std::wstring& oldName, const std::wstring& newName);

    void onBeforeReset();
    void onAfterReset();

    std::wstring computeCachePath(const std::wstring& sourceFileName);

    bool isLoaded() const { return m_loaded; }
    bool getShaderDebugging() const { return m_shaderDebugging; }
    void setShaderDebugging(const bool& on) { m_shaderDebugging = on; }
    const EffectMacroList& getMacros() const { return m_macros; }
    const std::wstring& getCachePath() const { return m_cachePath; }
    const std::vector<EffectParameterEntry*>& getParameters() const { return m_parameters; }
    const std::vector<EffectTechniqueEntry*>& getTechniques() const { return m_techniques; }
    const XMLNode& getDescription() const { return m_description; }

    sigslot::signal1<Effect*> sigReloaded;
    // After the source is open, before the flags and the cache path are
    // settled: a bundle adds its permutation's macros here.
    sigslot::signal1<Effect*> sigCompiling;

    ID3DXEffect* m_effect = nullptr;
    bool m_preCompile = true;
    std::map<std::wstring, EffectParameterEntry*> m_parameterByUserName;
    std::vector<EffectParameterEntry*> m_parameters;
    std::map<std::wstring, EffectTechniqueEntry*> m_techniqueByUserName;
    std::vector<EffectTechniqueEntry*> m_techniques;
    XMLNode m_description;
    bool m_loaded = false;
    bool m_shaderDebugging = false;
    EffectMacroList m_macros;
    std::wstring m_cachePath;

private:
    bool loadFrom(const XMLNode& entry);
    void compileFailed(const std::wstring& fileName, const wchar_t* call, ID3DXBuffer* errors);
};

} // namespace Ostrel
