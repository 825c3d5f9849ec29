/*
 * Builds D3DX effects from XML entries and keeps them usable across device resets. Loading reads
 * the source file, gathers macros, takes the compiled bytes from a cache file or compiles and
 * stores them, then creates the effect on the device and indexes its techniques and parameters
 * under names the entry may change. The macros, the cache path and the description stay in the
 * object, so a reload can repeat the whole path. Each load unloads first, which ends the life of
 * the handles given out before, so callers must look them up again.
 */
#include "graphics2d/Effect.h"

#include "core/files/AppInfo.h"
#include "core/files/AtomicWrite.h"
#include "core/files/File.h"
#include "core/Logger.h"
#include "core/files/Path.h"
#include "core/Utilities.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/EffectManager.h"
#include "platform/d3dx9/EffectFormat.h"
#include "platform/win32/FileSystem.h"
#include "platform/win32/MessageBox.h"

#include <algorithm>
#include <cstring>

namespace Ostrel {

// Reading the cache needs this switch and the effect's own m_preCompile; writing needs the second
// switch as well.
bool useCompiledEffectCache = true;
bool writeCompiledEffectCache = true;
std::wstring compiledEffectCacheFolder = L"FXCache";

namespace {

constexpr DWORD kCompileFlags = D3DXSHADER_ENABLE_BACKWARDS_COMPATIBILITY;
constexpr DWORD kDebugFlags = D3DXSHADER_DEBUG | D3DXSHADER_SKIPOPTIMIZATION;

std::wstring effectAttribute(const XMLNode& node, const wchar_t* name) {
    const XMLAttribute* a = node.findAttribute(name);
    return a ? a->getValue() : std::wstring();
}

// An entry that names no order searches in the one called DEFAULT.
GOBOrder* orderNamed(const std::wstring& name) {
    return GOBManager::instance()->findOrder(name.empty() ? std::wstring(L"DEFAULT") : name);
}

} // namespace

// ---------------------------------------------------------------------------
// Macros

EffectMacroList& EffectMacroList::operator=(const EffectMacroList& other) {
    if (this != &other) {
        m_macros = other.m_macros;
        // The define table points into the strings just replaced, so it is dropped until
        // getDefines builds it anew.
        m_defines.clear();
    }
    return *this;
}

// D3DX wants an array closed by a null pair, hence the extra element: two macros give three. The
// pointers lead into the strings of m_macros, so the result holds only until the list changes or
// this is called again.
const D3DXMACRO* EffectMacroList::getDefines() {
    m_defines.assign(m_macros.size() + 1, D3DXMACRO{nullptr, nullptr});
    for (size_t i = 0; i < m_macros.size(); ++i) {
        m_defines[i].Name = m_macros[i].m_name.c_str();
        m_defines[i].Definition = m_macros[i].m_definition.c_str();
    }
    return m_defines.data();
}

// Macros A=1 and B=2 with '_' for both separators give A_1_B_2, the form computeCachePath uses to
// keep variants of one source apart.
std::wstring EffectMacroList::toText(wchar_t betweenMacros, wchar_t betweenNameAndDefinition) const {
    std::wstring out;
    for (size_t i = 0; i < m_macros.size(); ++i) {
        if (i > 0) {
            out += betweenMacros;
        }
        out += ansiToWide(m_macros[i].m_name);
        out += betweenNameAndDefinition;
        out += ansiToWide(m_macros[i].m_definition);
    }
    return out;
}

EffectMacroList readEffectMacros(const XMLNode& macros) {
    EffectMacroList list;
    for (const XMLNode* child : macros.getChildren()) {
        if (child->getName() != L"MACRO") {
            continue;
        }
        const XMLAttribute* name = child->findAttribute(L"NAME");
        const XMLAttribute* definition = child->findAttribute(L"DEFINITION");
        // Both attributes must be present, but an empty DEFINITION is kept.
        if (!name || !definition) {
            continue;
        }
        list.m_macros.push_back(
            EffectMacro{wideToAnsi(name->getValue()), wideToAnsi(definition->getValue())});
    }
    return list;
}

// ---------------------------------------------------------------------------
// Include handler

EffectInclude::~EffectInclude() {
    for (std::vector<uint8_t>* b : m_open) {
        delete b;
    }
}

HRESULT EffectInclude::Open(D3DXINCLUDE_TYPE, const char* fileName, const void*, const void** data,
                            UINT* bytes) {
    if (!fileName || !data || !bytes) {
        return E_FAIL;
    }
    // Includes resolve against the directory given at construction, also when one include names
    // another.
    const std::wstring path = collapseBackslashes(combinePath(m_directory, ansiToWide(fileName)));
    File file(path);
    auto* buffer = new std::vector<uint8_t>();
    if (!file.open(path, GOBManager::instance()->getDefaultOrder()) || !file.readBytes(*buffer)) {
        delete buffer;
        logWarning(L"Effekt-Include nicht gefunden: " + path);
        return E_FAIL;
    }
    if (buffer->empty()) {
        buffer->push_back(0); // a valid pointer; the size stays 0
        *bytes = 0;
    } else {
        *bytes = UINT(buffer->size());
    }
    *data = buffer->data();
    // D3DX reads through the returned pointer until it calls Close. Each buffer is a heap object
    // of its own, so growth of m_open does not move its bytes, and the destructor frees those
    // still open.
    m_open.push_back(buffer);
    return S_OK;
}

// Buffers are recognised by the data pointer Open handed out; an unknown pointer is ignored and
// still reports success.
HRESULT EffectInclude::Close(const void* data) {
    for (auto it = m_open.begin(); it != m_open.end(); ++it) {
        if ((*it)->data() == data) {
            delete *it;
            m_open.erase(it);
            return S_OK;
        }
    }
    return S_OK;
}

// ---------------------------------------------------------------------------
// Pools

EffectPool::EffectPool() = default;

EffectPool::EffectPool(const std::wstring& name) : NamedObject(name) {}

EffectPool::~EffectPool() {
    if (m_pool) {
        m_pool->Release();
        m_pool = nullptr;
    }
}

// ---------------------------------------------------------------------------
// Effects

Effect::Effect(const bool& shaderDebugging) : m_shaderDebugging(shaderDebugging) {}

Effect::~Effect() {
    unload();
}

void Effect::unload() {
    if (m_effect) {
        m_effect->Release();
        m_effect = nullptr;
    }
    m_loaded = false;
    // The vectors own the entries and the maps only point at them. Deleting by way of a map would
    // miss an entry that found its new name taken in renameIn.
    for (EffectParameterEntry* e : m_parameters) {
        delete e;
    }
    for (EffectTechniqueEntry* e : m_techniques) {
        delete e;
    }
    m_parameters.clear();
    m_techniques.clear();
    m_parameterByUserName.clear();
    m_techniqueByUserName.clear();
}

bool Effect::load(const XMLNode& entry) {
    unload();
    // The entry may be our own description, which the load replaces.
    const XMLNode copy(entry);
    // A failure at any step unloads again, so no half-built effect or entry stays behind. The
    // name, macros and cache path set on the way do remain.
    if (!loadFrom(copy)) {
        unload();
        return false;
    }
    return m_loaded;
}

// Without an error buffer only the log gets a line; with one the message also goes to a box that
// blocks until it is closed. The buffer stays the caller's to release.
void Effect::compileFailed(const std::wstring& fileName, const wchar_t* call, ID3DXBuffer* errors) {
    if (!errors) {
        logError(fileName + L": " + call + L" schlug fehl");
        return;
    }
    const char* text = static_cast<const char*>(errors->GetBufferPointer());
    // Stops at the terminator or the buffer's end, whichever comes first.
    const std::string message(text, strnlen(text, errors->GetBufferSize()));
    const std::wstring box = fileName + L"\n" + call + L" schlug fehl\n" + ansiToWide(message);
    logError(box);
    MessageBoxW(nullptr, box.c_str(), L"Fehler!", MB_ICONERROR);
}

bool Effect::loadFrom(const XMLNode& entry) {
    if (const XMLAttribute* a = entry.findAttribute(L"NAME")) {
        setName(a->getValue());
    }
    if (const XMLAttribute* a = entry.findAttribute(L"PRE_COMPILE")) {
        m_preCompile = a->asBool();
    }
    // Stays null when no pool is named or found; the effect then shares no parameters with others.
    ID3DXEffectPool* pool = nullptr;
    if (const XMLAttribute* a = entry.findAttribute(L"EFFECT_POOL")) {
        if (EffectPool* p = EffectManager::current()->findPool(a->getValue())) {
            pool = p->m_pool;
        }
    }
    // An entry without MACROS keeps the macros already in the object, such as those from
    // addMacros; one with it replaces them.
    if (const XMLNode* macros = entry.findChild(L"MACROS")) {
        m_macros = readEffectMacros(*macros);
    }
    const XMLNode* fileNode = entry.findChild(L"FILE");
    if (!fileNode) {
        return false;
    }
    const std::wstring fileName = effectAttribute(*fileNode, L"FILENAME");
    File file(fileName);
    if (fileName.empty() || !file.open(fileName, orderNamed(effectAttribute(*fileNode, L"GOBORDER")))) {
        return false;
    }
    std::wstring sourceText = file.readAll();
    // Empty text from a file that has a size means the read failed; a file of zero bytes goes on
    // to the compiler.
    if (sourceText.empty() && file.getSize() != 0) {
        return false;
    }
    // A byte order mark left in place would reach the compiler as part of the source.
    if (!sourceText.empty() && sourceText[0] == 0xFEFF) {
        sourceText.erase(0, 1);
    }

    EffectInclude include(directoryOf(fileName));
    // Emitted after the entry's macros are read and before the cache path and the compile, so
    // macros a listener adds here count in both.
    sigCompiling.emit(this);
    const DWORD flags = kCompileFlags | (m_shaderDebugging ? kDebugFlags : 0);
    computeCachePath(fileName);
    const bool useCache = useCompiledEffectCache && m_preCompile;

    std::vector<uint8_t> compiled;
    bool haveCompiled = false;
    if (useCache && File::exists(m_cachePath, GOBManager::instance()->getDefaultOrder())) {
        File cache(m_cachePath);
        if (!cache.open(m_cachePath, GOBManager::instance()->getDefaultOrder()) ||
            !cache.readBytes(compiled)) {
            return false;
        }
        // Parsed only to judge the bytes: the description is thrown away and D3DXCreateEffect gets
        // the raw data.
        d3dx::fx::EffectDescription check;
        if (d3dx::fx::deserialize(compiled.data(), compiled.size(), check)) {
            haveCompiled = true;
        } else {
            // A damaged cache file would fail this effect for good; the source is still there.
            logWarning(L"Effekt-Cache beschädigt, wird neu kompiliert: " + m_cachePath);
            compiled.clear();
        }
    }
    if (!haveCompiled) {
        const std::string source = wideToAnsi(sourceText);
        ID3DXEffectCompiler* compiler = nullptr;
        ID3DXBuffer* errors = nullptr;
        if (D3DXCreateEffectCompiler(source.c_str(), UINT(source.size()), m_macros.getDefines(), &include,
                                     flags, &compiler, &errors) < 0) {
            compileFailed(fileName, L"D3DXCreateEffectCompiler()", errors);
            if (errors) {
                errors->Release();
            }
            return false;
        }
        ID3DXBuffer* buffer = nullptr;
        if (compiler->CompileEffect(flags, &buffer, &errors) < 0 || !buffer) {
            compileFailed(fileName, L"CompileEffect()", errors);
            if (errors) {
                errors->Release();
            }
            compiler->Release();
            return false;
        }
        // D3DX can return warnings along with a success, so the buffer is released here too.
        if (errors) {
            errors->Release();
        }
        const auto* bytes = static_cast<const uint8_t*>(buffer->GetBufferPointer());
        // Copied before the buffer goes, so cache and compiler both leave their result in the same
        // vector.
        compiled.assign(bytes, bytes + buffer->GetBufferSize());
        buffer->Release();
        compiler->Release();
        if (useCache && writeCompiledEffectCache) {
            win32::createDirectory(AppInfo::getInstance()->getUserDirectory() + L"\\" +
                                   compiledEffectCacheFolder);
            writeFileAtomically(m_cachePath, compiled); // a failed write leaves the effect as it is
        }
    }

    IDirect3DDevice9* device = D3DInterface::getInstance()->getDevice();
    ID3DXBuffer* errors = nullptr;
    // The device is needed only from here on; without one, a fresh compile may already have been
    // written to the cache.
    if (!device) {
        logError(fileName + L": kein Direct3D-Gerät für den Effekt");
        return false;
    }
    if (D3DXCreateEffect(device, compiled.data(), UINT(compiled.size()), m_macros.getDefines(), &include,
                         flags, pool, &m_effect, &errors) < 0) {
        m_effect = nullptr;
        compileFailed(fileName, L"D3DXCreateEffect()", errors);
        if (errors) {
            errors->Release();
        }
        return false;
    }
    if (errors) {
        errors->Release();
    }

    m_loaded = true;
    D3DInterface* d3d = D3DInterface::getInstance();
    // Every reload passes here again: dropping the old connections first means a reset reaches the
    // effect once.
    d3d->sigBeforeReset.disconnect(this);
    d3d->sigAfterReset.disconnect(this);
    d3d->sigBeforeReset.connect(this, &Effect::onBeforeReset);
    d3d->sigAfterReset.connect(this, &Effect::onAfterReset);
    // Kept for reload, and replaced only once the creation has succeeded.
    m_description = entry;

    // Asks for techniques until D3DX has no more. They are stored in that order, so getTechnique
    // takes the effect's own index.
    for (UINT i = 0;; ++i) {
        D3DXHANDLE h = m_effect->GetTechnique(i);
        D3DXTECHNIQUE_DESC desc;
        if (!h || m_effect->GetTechniqueDesc(h, &desc) < 0) {
            break;
        }
        auto* e = new EffectTechniqueEntry{ansiToWide(desc.Name), h};
        m_techniqueByUserName.emplace(e->m_userName, e);
        m_techniques.push_back(e);
    }
    for (UINT i = 0;; ++i) {
        // A null parent asks for top-level parameters, not for members of structures.
        D3DXHANDLE h = m_effect->GetParameter(nullptr, i);
        D3DXPARAMETER_DESC desc;
        if (!h || m_effect->GetParameterDesc(h, &desc) < 0) {
            break;
        }
        auto* e = new EffectParameterEntry{ansiToWide(desc.Name), h};
        m_parameterByUserName.emplace(e->m_userName, e);
        m_parameters.push_back(e);
    }
    // Renames run in document order and look up the current user name: A to B, then B to C, leaves
    // the parameter under C if B was free. Techniques follow the same rule below.
    for (const XMLNode* child : entry.getChildren()) {
        const XMLAttribute* name = child->findAttribute(L"NAME");
        const XMLAttribute* user = child->findAttribute(L"USER_NAME");
        if (child->getName() == L"HANDLE_USERNAME" && name && user) {
            renameParameterUserName(name->getValue(), user->getValue());
        }
    }
    for (const XMLNode* child : entry.getChildren()) {
        const XMLAttribute* name = child->findAttribute(L"NAME");
        const XMLAttribute* user = child->findAttribute(L"USER_NAME");
        if (child->getName() == L"TECHNIQUE_USERNAME" && name && user) {
            renameTechniqueUserName(name->getValue(), user->getValue());
        }
    }
    return m_loaded;
}

// Repeats the load from the stored description and emits sigReloaded only on success, the moment
// to fetch handles again. After a failure the effect is unloaded, and further calls return false
// until load succeeds.
bool Effect::reload() {
    if (!m_loaded) {
        return false;
    }
    if (m_effect) {
        m_effect->Release();
        m_effect = nullptr;
    }
    const XMLNode copy(m_description);
    if (load(copy)) {
        sigReloaded.emit(this);
    }
    return m_loaded;
}

// Appends, then drops each macro whose name occurs again later, so the newest definition wins:
// A=1, B=2 plus A=3 becomes B=2, A=3. The shader sees the change only at the next compile.
void Effect::addMacros(const EffectMacroList& macros) {
    std::vector<EffectMacro>& list = m_macros.m_macros;
    list.insert(list.end(), macros.m_macros.begin(), macros.m_macros.end());
    for (size_t i = 0; i < list.size();) {
        const bool later = std::any_of(list.begin() + ptrdiff_t(i) + 1, list.end(),
                                       [&](const EffectMacro& m) { return m.m_name == list[i].m_name; });
        // After an erase the next macro has moved to position i, so i advances only when nothing
        // was removed.
        if (later) {
            list.erase(list.begin() + ptrdiff_t(i));
        } else {
            ++i;
        }
    }
}

// Null for an unknown name. A renamed parameter no longer answers to its name from the source.
D3DXHANDLE Effect::getParameterByUserName(const std::wstring& userName) const {
    auto it = m_parameterByUserName.find(userName);
    return it == m_parameterByUserName.end() ? nullptr : it->second->m_handle;
}

D3DXHANDLE Effect::getTechnique(const uint32_t& index) const {
    return index < m_techniques.size() ? m_techniques[index]->m_handle : nullptr;
}

namespace {
template <class Entry>
bool renameIn(std::map<std::wstring, Entry*>& map, const std::wstring& oldName, const std::wstring& newName) {
    auto it = map.find(oldName);
    if (it == map.end()) {
        return false;
    }
    Entry* e = it->second;
    // A map key cannot be changed in place, so the entry is taken out and put back; the object and
    // its handle stay the same.
    map.erase(it);
    e->m_userName = newName;
    map.emplace(newName, e); // a name already registered keeps its entry
    return true;
}
} // namespace

bool Effect::renameParameterUserName(const std::wstring& oldName, const std::wstring& newName) {
    return renameIn(m_parameterByUserName, oldName, newName);
}

bool Effect::renameTechniqueUserName(const std::wstring& oldName, const std::wstring& newName) {
    return renameIn(m_techniqueByUserName, oldName, newName);
}

// Direct3D refuses a reset while default-pool resources are alive, so the effect gives up its own
// first and onAfterReset brings them back.
void Effect::onBeforeReset() {
    if (m_effect) {
        m_effect->OnLostDevice();
    }
}

void Effect::onAfterReset() {
    if (m_effect) {
        m_effect->OnResetDevice();
    }
}

std::wstring Effect::computeCachePath(const std::wstring& sourceFileName) {
    std::wstring path = AppInfo::getInstance()->getUserDirectory();
    path += L"\\" + compiledEffectCacheFolder;
    // With an empty folder name the path already ends in a backslash, and a second one would
    // double it.
    if (!compiledEffectCacheFolder.empty()) {
        path += L"\\";
    }
    std::wstring file = getName() + L"_" + fileNameOf(sourceFileName, true);
    if (!m_macros.m_macros.empty()) {
        file += L"_(" + m_macros.toText(L'_', L'_') + L")";
    }
    // Names and macros come from data: they name a file in the cache folder, never a path elsewhere.
    for (wchar_t& c : file) {
        // Only the file part is filtered, so the folder's own separators survive: a:b*c becomes
        // a_b_c.
        if (c == L'\\' || c == L'/' || c == L':' || c == L'*' || c == L'?' || c == L'"' || c == L'<' ||
            c == L'>' || c == L'|' || c < 0x20) {
            c = L'_';
        }
    }
    path += file + L".fxo";
    m_cachePath = path;
    return path;
}

} // namespace Ostrel
