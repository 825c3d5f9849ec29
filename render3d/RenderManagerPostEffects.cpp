// The render manager's control of its post effects: the active list in
// priority order, the skip level, the frame time and the string mappings.

#include "core/data/XMLNode.h"
#include "render3d/RenderManager.h"

#include <algorithm>

namespace Ostrel {

// Lower values sort to the front. Both pointers are dereferenced unchecked, so the active list
// must hold no null; activatePostEffect turns null away before it can get in.
bool comparePostEffectPriority(PostEffect* a, PostEffect* b) {
    return a->getPriority() < b->getPriority();
}

void RenderManager::sortActivePostEffects() {
    auto& active = getActivePostEffects();
    // The stable sort leaves effects of equal priority in the order they were activated: with A at
    // 5 and B at 1 active, adding C at 5 gives B, A, C.
    std::stable_sort(active.begin(), active.end(), comparePostEffectPriority);
}

void RenderManager::activatePostEffect(PostEffect* effect) {
    auto& active = getActivePostEffects();
    // An effect that is already active is left alone, so it stands in the list once and its extra
    // passes are not registered a second time from here.
    if (!effect || std::find(active.begin(), active.end(), effect) != active.end()) {
        return;
    }
    effect->bindEffect();
    // Extra targets are built only for an effect that reports passes of its own, and after those
    // passes are registered.
    if (effect->registerExtraPasses()) {
        m_postEffectRenderer.createExtraTargets();
    }
    active.push_back(effect);
    effect->setDeferred(m_deferredRenderer.isActive());
    sortActivePostEffects();
    // Hands the current level to the newcomer by way of the whole list. The level equals the
    // stored one, so no change signal goes out.
    setSkipPostEffects(m_skipPostEffects);
}

void RenderManager::deactivatePostEffect(PostEffect* effect) {
    if (!effect) {
        return;
    }
    // Runs even for an effect that is not in the list; the erase below then simply finds nothing
    // to remove.
    effect->unregisterExtraPasses();
    auto& active = getActivePostEffects();
    active.erase(std::remove(active.begin(), active.end(), effect), active.end());
    sortActivePostEffects();
    effect->setDeferred(m_deferredRenderer.isActive());
}

void RenderManager::setSkipPostEffects(const uint32_t& level) {
    // Copied before the store because level may refer to m_skipPostEffects itself, as it does when
    // activatePostEffect calls.
    const uint32_t old = m_skipPostEffects;
    m_skipPostEffects = level;
    // The effects get the level even when it has not changed, which activatePostEffect relies on
    // to bring a new effect into line.
    for (PostEffect* e : getActivePostEffects()) {
        e->setSkipLevel(level);
    }
    // Listeners hear of real changes only, and by then the member and the active effects already
    // carry the new level.
    if (old != level) {
        sigSkipPostEffectsChanged(level);
    }
}

void RenderManager::advancePostEffects(const double& dt) {
    for (PostEffect* e : getActivePostEffects()) {
        e->advanceTime(dt);
    }
}

namespace {

// Sets one value on every parameter a mapping names; false when the mapping is
// unknown or any parameter refused it.
template <typename Mappings, typename Set>
bool setEveryMappedParam(const Mappings& mappings, const std::wstring& mapping, Set set) {
    auto it = mappings.find(mapping);
    if (it == mappings.end()) {
        return false;
    }
    // A mapping that is known but has no parameters counts as success.
    bool ok = true;
    for (const PostEffectParamMapping& m : it->second) {
        // The setter stands left of && so that it still runs after an earlier refusal. If the
        // first of two parameters refuses and the second accepts, both were tried and the result
        // is false.
        ok = set(*m.effect, m.paramName) && ok;
    }
    return ok;
}

} // namespace

bool RenderManager::setMappedFloat(const std::wstring& mapping, const float& value) {
    return setEveryMappedParam(m_stringMappings, mapping,
                               [&](PostEffect& e, const std::wstring& p) { return e.setParamFloat(p, value); });
}

bool RenderManager::setMappedVector(const std::wstring& mapping, const D3DXVECTOR4& value) {
    return setEveryMappedParam(m_stringMappings, mapping,
                               [&](PostEffect& e, const std::wstring& p) { return e.setParamVector(p, value); });
}

bool RenderManager::setMappedMatrix(const std::wstring& mapping, const D3DXMATRIX& value) {
    return setEveryMappedParam(m_stringMappings, mapping,
                               [&](PostEffect& e, const std::wstring& p) { return e.setParamMatrix(p, value); });
}

// Each mapped parameter overwrites the output, so with several the one added last is returned. A
// null output turns the call into a test of whether the mapping exists; for an unknown mapping the
// output stays untouched.
bool RenderManager::getMappedFloat(const std::wstring& mapping, float* out) {
    auto it = m_stringMappings.find(mapping);
    if (it == m_stringMappings.end()) {
        return false;
    }
    for (const PostEffectParamMapping& m : it->second) {
        if (out) {
            *out = m.effect->getParamFloat(m.paramName);
        }
    }
    return true;
}

// Follows getMappedFloat: the last parameter wins, and a null output only asks whether the mapping
// is known.
bool RenderManager::getMappedVector(const std::wstring& mapping, D3DXVECTOR4* out) {
    auto it = m_stringMappings.find(mapping);
    if (it == m_stringMappings.end()) {
        return false;
    }
    for (const PostEffectParamMapping& m : it->second) {
        if (out) {
            *out = m.effect->getParamVector(m.paramName);
        }
    }
    return true;
}

// Joins each mapped pair with the entries its effect lists under the same parameter name. A
// parameter reached by two strings appears twice, once under each.
std::vector<PostEffectParamInfo> RenderManager::getMappedParamList() {
    std::vector<PostEffectParamInfo> out;
    for (const auto& [text, pairs] : m_stringMappings) {
        for (const PostEffectParamMapping& m : pairs) {
            // Taken by value, so the string is written into a copy that belongs to this result.
            for (PostEffectParamInfo info : m.effect->listStringMappings()) {
                if (info.paramName == m.paramName) {
                    info.mappingString = text;
                    out.push_back(info);
                }
            }
        }
    }
    return out;
}

namespace {

// Turns a space-separated attribute into numbers in their written order; callers check the count
// before they index.
std::vector<float> floatsOf(XMLAttribute& a) {
    std::vector<float> out;
    XMLSplitList list = a.split(L" ");
    for (uint32_t i = 0; i < list.getCount(); ++i) {
        out.push_back(list.get(i)->asFloat());
    }
    return out;
}

} // namespace

// Values go through the mapping's setters, so they reach the parameters registered under that
// string at the time of the call, not ones added later. The three attributes are independent and
// may stand together on one node.
void RenderManager::applyInitialValues(const std::wstring& mapping, XMLNode& node) {
    if (XMLAttribute* a = node.findAttribute(L"INITIAL_VALUE")) {
        setMappedFloat(mapping, a->asFloat());
    }
    if (XMLAttribute* a = node.findAttribute(L"INITIAL_VECTOR")) {
        const std::vector<float> f = floatsOf(*a);
        // A list that is too short is ignored as a whole, and numbers past the fourth are dropped.
        if (f.size() >= 4) {
            setMappedVector(mapping, D3DXVECTOR4(f[0], f[1], f[2], f[3]));
        }
    }
    if (XMLAttribute* a = node.findAttribute(L"INITIAL_MATRIX")) {
        const std::vector<float> f = floatsOf(*a);
        if (f.size() >= 16) {
            D3DXMATRIX m;
            for (int i = 0; i < 16; ++i) {
                // The numbers fill the matrix row by row: index 6 lands in row 1, column 2.
                m.m[i / 4][i % 4] = f[size_t(i)];
            }
            setMappedMatrix(mapping, m);
        }
    }
}

// Works in two passes over the same children: the first builds the mappings, the second applies
// INITIALIZE nodes. An INITIALIZE node may therefore stand before the mapping it names and still
// reach all of that mapping's parameters.
void RenderManager::loadStringMappings(XMLNode& node) {
    for (XMLNode* child : node.getChildren()) {
        if (child->getName() != L"STRING_MAPPING") {
            continue;
        }
        XMLAttribute* effectName = child->findAttribute(L"POSTEFFECT_NAME");
        XMLAttribute* text = child->findAttribute(L"STRING");
        XMLAttribute* param = child->findAttribute(L"PARAM_TO_CHANGE");
        if (!effectName || !text || !param) {
            continue;
        }
        PostEffect* effect = findPostEffect(effectName->getValue());
        if (!effect) {
            continue;
        }
        // Creates an empty list the first time a string is seen; later nodes with the same string
        // add to it.
        std::vector<PostEffectParamMapping>& pairs = m_stringMappings[text->getValue()];
        // Loading the same pair again adds no duplicate, yet its initial values are still applied
        // below.
        const bool known = std::any_of(pairs.begin(), pairs.end(), [&](const PostEffectParamMapping& m) {
            return m.effect == effect && m.paramName == param->getValue();
        });
        if (!known) {
            pairs.push_back({effect, param->getValue()});
        }
        applyInitialValues(text->getValue(), *child);
    }
    for (XMLNode* child : node.getChildren()) {
        if (child->getName() != L"INITIALIZE") {
            continue;
        }
        // A string without a mapping has no effect here, since the setters return false for it.
        if (XMLAttribute* text = child->findAttribute(L"STRING")) {
            applyInitialValues(text->getValue(), *child);
        }
    }
}

} // namespace Ostrel
