/*
 * Keeps reference-counted lists of effect pools, bundles and effects read from effect files, and
 * serves console commands that rebuild the effects. While loadEffectFile runs, its manager sits in
 * a file-wide pointer, so a bundle being loaded registers its effects there and looks up other
 * bundles there. A bundle builds a template for a permutation, or shares an effect of another
 * bundle, and supplies the permutation's macros through the sigCompiling slot, at the first load
 * and again at a reload. Lists and bundles hold separate references to an effect, so either may
 * let go first.
 */
#include "graphics2d/EffectManager.h"

#include "core/Logger.h"
#include "platform/win32/FileSystem.h"

#include <cstdio>

namespace Ostrel {

namespace {

// Null while no loadEffectFile is running; current() then falls back to the program's manager.
EffectManager* g_loading = nullptr;

// Makes a manager the current one while it reads a file.
class LoadingScope {
public:
    // Keeps the previous value, so that a load started inside another one hands back to the outer
    // manager.
    explicit LoadingScope(EffectManager* m) : m_previous(g_loading) { g_loading = m; }
    ~LoadingScope() { g_loading = m_previous; }
    LoadingScope(const LoadingScope&) = delete;
    LoadingScope& operator=(const LoadingScope&) = delete;

private:
    EffectManager* m_previous;
};

// Linear search for the exact name: the first match in list order wins. The pointer returned
// carries no extra reference.
template <class T> T* findEffectByName(const std::vector<T*>& list, const std::wstring& name) {
    for (T* o : list) {
        if (o->getName() == name) {
            return o;
        }
    }
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// Bundles

EffectBundle::~EffectBundle() {
    // Gives back the one reference held per permutation, whether the effect was created here or
    // shared. m_current is borrowed and needs no release.
    for (auto& p : m_permutations) {
        if (p.second.m_effect) {
            p.second.m_effect->release();
            p.second.m_effect = nullptr;
        }
    }
    m_permutations.clear();
}

// Templates are collected first, so a PERMUTATION may stand before the EFFECT it uses. A
// permutation that cannot be built is skipped without failing the others.
bool EffectBundle::load(const XMLNode& entry) {
    EffectManager* manager = EffectManager::current();
    std::vector<const XMLNode*> templates;
    for (const XMLNode* child : entry.getChildren()) {
        if (child->getName() == L"EFFECT") {
            templates.push_back(child);
        }
    }
    // Set before the early return, because loadEffectFile prints the name in its warning.
    if (const XMLAttribute* a = entry.findAttribute(L"NAME")) {
        setName(a->getValue());
    }
    if (templates.empty()) {
        return false;
    }
    for (const XMLNode* child : entry.getChildren()) {
        if (child->getName() != L"PERMUTATION") {
            continue;
        }
        std::wstring name;
        // Without this reset, a permutation lacking MACROS would compile with those of the one
        // before.
        m_pendingMacros = EffectMacroList();
        // The value is a bundle name and a permutation name: "Water Low" looks for Low in the
        // bundle Water. Empty pieces from repeated spaces are dropped. If the lookup fails, the
        // entry is built below from its own NAME and a template.
        if (XMLAttribute* existing = child->findAttribute(L"EXISTING_EFFECT")) {
            std::vector<std::wstring> words;
            {
                XMLAttribute copy(*existing);
                XMLSplitList split = copy.split(L" ");
                for (uint32_t i = 0; i < split.getCount(); ++i) {
                    if (!split.get(i)->getValue().empty()) {
                        words.push_back(split.get(i)->getValue());
                    }
                }
            }
            if (words.size() > 1) {
                name = words[1];
            }
            // loadEffectFile lists a bundle after its load has succeeded, so one from the same
            // file is found here if it stands earlier.
            EffectBundle* other = words.empty() ? nullptr : manager->findBundle(words[0]);
            if (other && words.size() > 1) {
                auto it = other->m_permutations.find(name);
                if (it != other->m_permutations.end() && it->second.m_effect) {
                    if (m_permutations.find(name) == m_permutations.end()) {
                        // This reference is matched by the release in the destructor. The macros
                        // stay empty because the effect's compile signal is connected to the
                        // bundle that created it.
                        it->second.m_effect->addRef();
                        m_permutations.emplace(name,
                                               EffectPermutation{EffectMacroList(), it->second.m_effect});
                    }
                    continue;
                }
            }
        }
        const XMLAttribute* nameAttr = child->findAttribute(L"NAME");
        if (!nameAttr) {
            continue;
        }
        name = nameAttr->getValue();
        if (const XMLNode* macros = child->findChild(L"MACROS")) {
            m_pendingMacros = readEffectMacros(*macros);
        }
        // The first template serves when USE_EFFECT is absent; a USE_EFFECT that matches no
        // template skips the permutation instead of falling back to it.
        const XMLNode* chosen = templates.front();
        if (const XMLAttribute* use = child->findAttribute(L"USE_EFFECT")) {
            chosen = nullptr;
            for (const XMLNode* t : templates) {
                const XMLAttribute* tn = t->findAttribute(L"NAME");
                if (tn && tn->getValue() == use->getValue()) {
                    chosen = t;
                    break;
                }
            }
            if (!chosen) {
                continue;
            }
        }
        auto* effect = new Effect(false);
        // Connected before load, which raises the signal while compiling; later, the first build
        // would miss the macros.
        effect->sigCompiling.connect(this, &EffectBundle::onEffectCompiling);
        effect->setName(name);
        if (!effect->load(*chosen)) {
            effect->release();
            continue;
        }
        if (m_permutations.find(name) == m_permutations.end()) {
            // The map takes over the creation reference; addEffect below takes another for the
            // manager's list.
            m_permutations.emplace(name, EffectPermutation{m_pendingMacros, effect});
        } else {
            // The name is taken: the bundle cannot reach this one, the manager still lists it.
            manager->addEffect(effect);
            effect->release();
            continue;
        }
        manager->addEffect(effect);
    }
    return !m_permutations.empty();
}

// m_current borrows the pointer without a reference, so it is valid as long as the map holds the
// permutation.
bool EffectBundle::selectPermutation(const std::wstring& name) {
    auto it = m_permutations.find(name);
    if (it == m_permutations.end()) {
        return false;
    }
    m_current = it->second.m_effect;
    return true;
}

void EffectBundle::onEffectCompiling(Effect* effect) {
    // Searched by address, since at a reload the pending macros may belong to a different
    // permutation.
    for (auto& p : m_permutations) {
        if (p.second.m_effect == effect) {
            effect->addMacros(p.second.m_macros);
            return;
        }
    }
    // During its first load an effect is not in the map yet, so the macros of the PERMUTATION
    // being read apply.
    effect->addMacros(m_pendingMacros);
}

// ---------------------------------------------------------------------------
// The manager

EffectManager* EffectManager::instance() {
    static EffectManager manager;
    return &manager;
}

EffectManager* EffectManager::current() {
    return g_loading ? g_loading : instance();
}

EffectManager::EffectManager() {
    registerCommand(
        new ConsoleCommand(L"FX_reloadAllEffects", 0, L"FX_reloadAllEffects; lädt alle Effekte neu"));
    registerCommand(new ConsoleCommand(L"FX_reloadEffect", 1, L"FX_reloadEffect eff; lädt Effekt neu"));
    registerCommand(new ConsoleCommand(
        L"FX_enableShaderDebugging", 2,
        L"FX_enableShaderDebugging eff 0/1; kompiliert den Effekt neu mit Shaderdebugging an/aus"));
}

// An effect that a bundle also holds survives the first loop and loses that reference when the
// bundle is destroyed.
EffectManager::~EffectManager() {
    for (Effect* e : m_effects) {
        e->release();
    }
    for (EffectPool* p : m_pools) {
        p->release();
    }
    for (EffectBundle* b : m_bundles) {
        b->release();
    }
    m_effects.clear();
    m_pools.clear();
    m_bundles.clear();
}

// Takes a reference of its own; the caller must still release the one it has. Null is ignored, and
// repeated names or pointers are not checked for.
void EffectManager::addEffect(Effect* effect) {
    if (effect) {
        effect->addRef();
        m_effects.push_back(effect);
    }
}

// Separate passes make the order of kinds in the file irrelevant: a pool at its end exists before
// the first effect compiles.
void EffectManager::loadEffectFile(const XMLNode& root) {
    LoadingScope scope(this);
    for (const XMLNode* child : root.getChildren()) {
        if (child->getName() != L"EFFECT_POOL") {
            continue;
        }
        const XMLAttribute* name = child->findAttribute(L"NAME");
        // An entry without NAME bypasses the duplicate test, here and in the passes below, so
        // loading the same file twice adds it twice.
        if (name && findPool(name->getValue())) {
            continue;
        }
        auto* pool = name ? new EffectPool(name->getValue()) : new EffectPool();
        D3DXCreateEffectPool(&pool->m_pool);
        m_pools.push_back(pool);
    }
    for (const XMLNode* child : root.getChildren()) {
        if (child->getName() != L"EFFECT_BUNDLE") {
            continue;
        }
        const XMLAttribute* name = child->findAttribute(L"NAME");
        if (name && findBundle(name->getValue())) {
            continue;
        }
        auto* bundle = new EffectBundle();
        if (bundle->load(*child)) {
            m_bundles.push_back(bundle);
            bundle->addRef();
        } else {
            logWarning(L"Effekt-Bündel ohne geladene Permutation: " + bundle->getName());
        }
        // Drops the creation reference once the warning has read the name: a listed bundle lives
        // on through the list's reference, a failed one ends here.
        bundle->release();
    }
    for (const XMLNode* child : root.getChildren()) {
        if (child->getName() != L"EFFECT") {
            continue;
        }
        const XMLAttribute* name = child->findAttribute(L"NAME");
        if (name && findEffect(name->getValue())) {
            continue;
        }
        auto* effect = new Effect(false);
        if (effect->load(*child)) {
            addEffect(effect);
        } else {
            logError(L"Effekt konnte nicht geladen werden: " + (name ? name->getValue() : effect->getName()));
        }
        effect->release();
    }
}

Effect* EffectManager::findEffect(const std::wstring& name) const {
    return findEffectByName(m_effects, name);
}

EffectBundle* EffectManager::findBundle(const std::wstring& name) const {
    return findEffectByName(m_bundles, name);
}

EffectPool* EffectManager::findPool(const std::wstring& name) const {
    return findEffectByName(m_pools, name);
}

bool EffectManager::reloadAllEffects() {
    bool all = true;
    for (Effect* e : m_effects) {
        // reload() stands on the left so that it still runs after an earlier failure; the other
        // way round, && would skip the remaining effects.
        all = e->reload() && all;
    }
    return all;
}

void EffectManager::deleteCacheFile(const std::wstring& path) {
    std::string host;
    // std::remove needs a host path, so an empty path or one that resolvePath cannot translate is
    // passed over.
    if (!path.empty() && win32::resolvePath(path, host)) {
        std::remove(host.c_str());
    }
}

void EffectManager::deleteCacheFiles() {
    for (Effect* e : m_effects) {
        deleteCacheFile(e->getCachePath());
    }
}

void EffectManager::handleCommand(ConsoleCommand& command, TypedConsoleCommand& line) {
    if (command.isNamed(L"FX_reloadAllEffects")) {
        // Cache files go before the reload, which could otherwise take the old result from them
        // instead of compiling.
        if (line.getArgCount() >= 2 && line.getArgBool(1)) {
            deleteCacheFiles();
        }
        line.m_reply = reloadAllEffects() ? L"alle Effekte neu geladen"
                                          : L"Effekte neu geladen, nicht alle fehlerfrei (siehe Log)";
    } else if (command.isNamed(L"FX_reloadEffect")) {
        Effect* e = findEffect(line.getArg(0));
        if (!e) {
            line.m_reply = L"Effekt nicht gefunden!";
            return;
        }
        if (line.getArgCount() >= 2 && line.getArgBool(1)) {
            deleteCacheFile(e->getCachePath());
        }
        line.m_reply = e->reload() ? L"Effekt neu geladen!" : L"Effekt konnte nicht neu geladen werden!";
    } else if (command.isNamed(L"FX_enableShaderDebugging")) {
        Effect* e = findEffect(line.getArg(0));
        if (!e) {
            line.m_reply = L"Effekt nicht gefunden!";
            return;
        }
        const bool on = line.getArgBool(1);
        bool ok = true;
        // Setting the flag rebuilds nothing by itself, so a change is followed by reload(). If the
        // flag already has the wanted value, nothing is built and the reply still reports success.
        if (on != e->getShaderDebugging()) {
            e->setShaderDebugging(on);
            ok = e->reload();
        }
        line.m_reply = ok ? L"Effekt neu kompiliert!" : L"Effekt konnte nicht neu kompiliert werden!";
    }
}

void EffectManager::completeArguments(const TypedConsoleCommand& line, std::vector<std::wstring>& texts) {
    if (!line.isNamed(L"FX_reloadEffect") && !line.isNamed(L"FX_enableShaderDebugging")) {
        return;
    }
    const std::wstring typed = line.getArg(0);
    for (const Effect* e : m_effects) {
        // A case-sensitive prefix test: "Wa" offers "Water" but not "water", and empty text offers
        // all effects.
        if (e->getName().compare(0, typed.size(), typed) == 0) {
            texts.push_back(e->getName());
        }
    }
}

} // namespace Ostrel
