/*
 * Decodes the bytes after the selector into one XML tree, gathers NAME attributes from it, and
 * hands both to a single reader per run. Keyboard layouts, textures, sounds and effects use a
 * manager local to the call, while animations, styles, particles and splines go through shared
 * instances. Those are cleared before loading and again at the end, so that one input's entries
 * are not carried into the next.
 */
#pragma once
// The small data files the game reads at start, on arbitrary bytes; the first
// byte picks the reader (its value modulo 8):
// 0 keyboard layouts, 1 a texture list, 2 the animation library, 3 the sound
// list, 4 the effect list, 5 the styles with their card sets and
// backgrounds, 6 a particle file, 7 the flight splines.
// Files the input names are read from the repository's data (the fuzzer runs
// in its root); every name of the input is looked up afterwards.

#include "cards/particles/PartikelManager.h"
#include "cards/styles/StyleManager.h"
#include "cards/table/FlySpline.h"
#include "core/data/XMLNode.h"
#include "engine/EngineParams.h"
#include "engine/input/TastaturLayout.h"
#include "engine/sound/SoundInterface.h"
#include "graphics2d/AnimationLibrary.h"
#include "graphics2d/EffectManager.h"
#include "graphics2d/TextureManager.h"
#include "platform/crt/Utf16.h"

#include <string>
#include <vector>

namespace ostrelfuzz {

// Walks the tree depth first, a node's own name before those of its children. Nodes without a NAME
// are still descended into, and duplicates stay in the list.
inline void collectListNames(const Ostrel::XMLNode& node, std::vector<std::wstring>& names) {
    // A call adds at most one name itself, so testing on entry holds the list at 64; once full,
    // further calls return without descending.
    if (names.size() >= 64)
        return;
    if (const Ostrel::XMLAttribute* name = node.findAttribute(L"NAME"))
        names.push_back(name->getValue());
    for (const Ostrel::XMLNode* child : node.getChildren())
        collectListNames(*child, names);
}

inline void keyboardLayouts(Ostrel::XMLNode& root, const std::vector<std::wstring>& names) {
    Ostrel::TastaturLayoutManager layouts;
    layouts.load(root);
    for (const std::wstring& name : names)
        layouts.findLayout(name);
}

inline void textureList(Ostrel::XMLNode& root, const std::vector<std::wstring>& names) {
    Ostrel::TextureManager textures;
    textures.load(root, Ostrel::TextureSizeLimits(0, 4096, true, true));
    for (const std::wstring& name : names)
        textures.getTexture(name);
    textures.releaseAll();
}

inline void animationLibrary(Ostrel::XMLNode& root, const std::vector<std::wstring>& names) {
    Ostrel::AnimationLibrary& library = Ostrel::AnimationLibrary::instance();
    library.clear();
    library.load(root);
    for (const std::wstring& name : names)
        library.findAnimation(name);
    library.clear();
}

inline void soundList(Ostrel::XMLNode& root, const std::vector<std::wstring>& names) {
    Ostrel::SoundInterface sound;
    Ostrel::SoundInitParams params;
    params.init3D = false;
    params.runtimeParameters.pRendererID = XACT_RENDERER_NONE;
    // Loading and lookups need an initialised interface, so a failed init ends the run here.
    if (!sound.init(&params))
        return;
    sound.load(root);
    for (const std::wstring& name : names) {
        sound.findSoundbank(name);
        sound.findWavebank(name);
        sound.findGlobalVariable(name);
        sound.findCueVariable(name);
    }
    sound.update();
}

inline void effectList(Ostrel::XMLNode& root, const std::vector<std::wstring>& names) {
    Ostrel::EffectManager effects;
    effects.loadEffectFile(root);
    // A collected name does not record which element carried it, so it is tried as an effect, a
    // bundle and a pool alike.
    for (const std::wstring& name : names) {
        effects.findEffect(name);
        effects.findBundle(name);
        effects.findPool(name);
    }
}

inline void styles(Ostrel::XMLNode& root, const std::vector<std::wstring>& names) {
    Solitaire::StyleManager& manager = Solitaire::StyleManager::instance();
    manager.clear();
    manager.load(root);
    // Stops after 16 sets, however many the input declares.
    for (int32_t i = 0; i < int32_t(manager.getCardsetSets().size()) && i < 16; ++i)
        manager.setCardsetSetByIndex(i);
    for (const std::wstring& name : names) {
        manager.setKartensetByName(name);
        manager.setStyleByName(name);
        manager.setGameStyleByName(name);
        manager.setBackgroundByName(name);
    }
    Ostrel::XMLNode selection(L"SELECTION");
    // Saves whatever selection the calls above left, then reads it back from the same node while
    // the loaded lists are still there; clearing has to wait until after this.
    manager.saveSelection(selection);
    manager.loadSelection(selection);
    manager.clear();
}

inline void particles(Ostrel::XMLNode& root, const std::vector<std::wstring>& names) {
    Solitaire::PartikelManager& manager = Solitaire::PartikelManager::instance();
    manager.clear();
    manager.load(root);
    for (const std::wstring& name : names) {
        manager.spawn(name, D3DXVECTOR2(10.0f, 20.0f));
        manager.spawnAlongPath(name, D3DXVECTOR2(0.0f, 0.0f), D3DXVECTOR2(300.0f, 40.0f), 0.2f, 3);
    }
    // Runs after the spawns so there is something to advance: first a step of no time, then
    // growing ones, 3.55 in total.
    for (float dt : {0.0f, 0.05f, 0.5f, 3.0f})
        manager.update(dt, 65535);
    manager.clear();
}

inline void flightSplines(Ostrel::XMLNode& root, const std::vector<std::wstring>& names) {
    Solitaire::FlySplineList& list = Solitaire::FlySplineList::instance();
    list.clear();
    list.load(root);
    // The results are dropped; names from unrelated elements are looked up too, so misses are
    // exercised as well as hits.
    for (const std::wstring& name : names)
        list.find(name);
    list.clear();
}

inline int dataLists(const uint8_t* data, size_t size) {
    // Without this, data[0] would be read from an empty input and size - 1 would wrap round to a
    // huge length.
    if (size == 0)
        return 0;
    Ostrel::XMLNode root;
    if (!root.load(crt::decodeTextFile(data + 1, size - 1), 1))
        return 0;
    // Copied out before the reader receives the tree, which it may modify, so the names do not
    // depend on it afterwards.
    std::vector<std::wstring> names;
    collectListNames(root, names);
    // A first byte of 13 gives 13 % 8 = 5, the styles. The byte is unsigned, so the default case
    // is reached by remainder 7 alone.
    switch (data[0] % 8) {
    case 0: keyboardLayouts(root, names); break;
    case 1: textureList(root, names); break;
    case 2: animationLibrary(root, names); break;
    case 3: soundList(root, names); break;
    case 4: effectList(root, names); break;
    case 5: styles(root, names); break;
    case 6: particles(root, names); break;
    default: flightSplines(root, names); break;
    }
    return 0;
}

} // namespace ostrelfuzz
