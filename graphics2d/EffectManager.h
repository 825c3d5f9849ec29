#pragma once
// The one registry of effects, effect bundles and effect pools: reads effect
// files, finds by name, rebuilds effects, and the "FX_" console commands.

#include "core/ConsoleCommand.h"
#include "core/NamedObject.h"
#include "core/data/XMLNode.h"
#include "graphics2d/Effect.h"

#include <map>
#include <string>
#include <vector>

namespace Ostrel {

// A permutation's macros and its effect (one reference held).
struct EffectPermutation {
    EffectMacroList m_macros;
    Effect* m_effect = nullptr;
};

// Named variants of effect templates, each compiled with its own macros.
class EffectBundle : public NamedObject {
public:
    EffectBundle() = default;
    ~EffectBundle() override;
    EffectBundle(const EffectBundle&) = delete;
    EffectBundle& operator=(const EffectBundle&) = delete;

    // True when the bundle holds at least one permutation afterwards.
    bool load(const XMLNode& entry);
    // False (current effect unchanged) for a name the bundle does not hold.
    bool selectPermutation(const std::wstring& name);
    Effect* getCurrentEffect() const { return m_current; }
    // Slot of sigCompiling of every effect the bundle creates.
    void onEffectCompiling(Effect* effect);

    std::map<std::wstring, EffectPermutation> m_permutations;
    Effect* m_current = nullptr;
    EffectMacroList m_pendingMacros;
};

class EffectManager : public ConsoleCommandReceiver {
public:
    static EffectManager* instance();
    // The manager whose loadEffectFile is running, else the program's one:
    // effects and bundles look their pools, bundles and list up there.
    static EffectManager* current();

    // Instances besides the program's one are for tests.
    EffectManager();
    ~EffectManager() override;
    EffectManager(const EffectManager&) = delete;
    EffectManager& operator=(const EffectManager&) = delete;

    // Pools first, then bundles, then effects, each in file order; names
    // already held are skipped.
    void loadEffectFile(const XMLNode& root);
    Effect* findEffect(const std::wstring& name) const;
    EffectBundle* findBundle(const std::wstring& name) const;
    EffectPool* findPool(const std::wstring& name) const;
    // Reloads every effect; false when any of them failed.
    bool reloadAllEffects();
    void deleteCacheFiles();
    // Deletes one cache file; failures are ignored.
    static void deleteCacheFile(const std::wstring& path);

    void handleCommand(ConsoleCommand& command, TypedConsoleCommand& line) override;
    void completeArguments(const TypedConsoleCommand& line, std::vector<std::wstring>& texts) override;

    // Effects of bundles are added here too.
    void addEffect(Effect* effect);

    const std::vector<Effect*>& getEffects() const { return m_effects; }
    const std::vector<EffectBundle*>& getBundles() const { return m_bundles; }
    const std::vector<EffectPool*>& getPools() const { return m_pools; }

    std::vector<Effect*> m_effects;
    std::vector<EffectBundle*> m_bundles;
    std::vector<EffectPool*> m_pools;
};

} // namespace Ostrel
