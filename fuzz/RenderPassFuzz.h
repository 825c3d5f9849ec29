/*
 * renderPassFile loads one parsed tree twice into a small render manager and then drives it with
 * console lines built from the names found there. Post effects are activated first, the mapped
 * parameters are set and read next, and the effects are removed last. The manager is a local, so
 * each run starts with a new one and ends by destroying it.
 */
#pragma once
// A render-pass file on arbitrary bytes, read into a render manager twice
// (so passes replace passes of the same name across loads), then steered
// through its console commands and mode switches, and destroyed. Runs
// without a device: nothing is drawn.

#include "core/ConsoleCommand.h"
#include "core/data/XMLNode.h"
#include "platform/crt/Utf16.h"
#include "render3d/RenderManager.h"
#include "render3d/passes/RenderPass.h"

#include <string>
#include <vector>

namespace ostrelfuzz {

// Executes the line over the shared command bus, then asks the manager to complete the same line.
// The candidates are dropped, as only the run through the code matters.
inline void renderPassCommand(Ostrel::RenderManager& manager, const std::wstring& text) {
    Ostrel::TypedConsoleCommand line(text);
    Ostrel::ConsoleCommandBus::getInstance().execute(line);
    std::vector<std::wstring> candidates;
    manager.completeArguments(line, candidates);
}

inline int renderPassFile(const uint8_t* data, size_t size) {
    using namespace Ostrel;
    const std::wstring text = crt::decodeTextFile(data, size);
    XMLNode root;
    if (!root.load(text, 1))
        return 0;
    RenderManager manager(64, 48);
    manager.load(root);
    manager.load(root);
    manager.getZBufferPass();
    std::vector<std::wstring> effects;
    for (PostEffect* e : manager.getPostEffects())
        effects.push_back(e->getName());
    // At most 16 effects are driven: with 20 loaded, the last four are never activated here.
    for (size_t i = 0; i < effects.size() && i < 16; ++i) {
        renderPassCommand(manager, L"RP_POST_addActiveEffect " + effects[i]);
        renderPassCommand(manager, L"RP_skipPosteffects " + std::to_wstring(i));
    }
    // The parameter list is fetched after the activations above, so it reflects the manager's
    // state with those commands carried out.
    std::vector<PostEffectParamInfo> params = manager.getMappedParamList();
    for (size_t i = 0; i < params.size() && i < 32; ++i) {
        renderPassCommand(manager, L"RP_POST_setParamFloat " + params[i].mappingString + L" 0.5");
        renderPassCommand(manager, L"RP_POST_setParamVector " + params[i].mappingString + L" 1 2 3 4");
        renderPassCommand(manager, L"RP_POST_getParamFloat " + params[i].mappingString);
        renderPassCommand(manager, L"RP_POST_getParamVector " + params[i].mappingString);
    }
    for (const wchar_t* line : {L"RP_POST_getAllParamListe", L"RP_printActiveRefCnts", L"RP_setShadowQuality high",
                                L"RP_setWaterQuality off", L"RP_DEF 1", L"RP_HDR 7", L"RP_DEF_SaveAll x"})
        renderPassCommand(manager, line);
    manager.getForwardRenderer().setDeferredActive(true);
    manager.getForwardRenderer().setDeferredActive(false);
    for (size_t i = 0; i < effects.size() && i < 16; ++i) {
        // The effect is looked up again by name, and a lookup that finds nothing skips only the
        // cloning; the remove command is still sent.
        if (PostEffect* e = manager.findPostEffect(effects[i])) {
            PostEffect* copy = e->clone();
            // Gives back the reference held on the clone, which would otherwise leak on each run.
            copy->release();
        }
        renderPassCommand(manager, L"RP_POST_removeActiveEffect " + effects[i]);
    }
    return 0;
}

} // namespace ostrelfuzz
