// The lights and sounds of a world object: light attach points with their
// time windows, sound entries with the cues they play, ambient sounds.

#include "core/data/XMLNode.h"
#include "engine/OstrelEngine.h"
#include "engine/sound/SoundBanks.h"
#include "engine/sound/SoundCue.h"
#include "engine/sound/SoundInterface.h"
#include "platform/crt/Random.h"
#include "render3d/RenderManager.h"
#include "render3d/deferred/DeferredLight.h"
#include "render3d/deferred/DeferredRenderer.h"
#include "world/OstrelObjekt/BaseObjekt.h"

#include <cstddef>
#include <cstdint>
#include <cwctype>
#include <string>
#include <vector>

namespace Ostrel {

// While this is set, getDeferredRenderer() returns it and does not ask the engine; null means the
// engine's own render manager decides. s_soundService works the same way for sounds.
DeferredRenderer* WorldObjekt::s_deferredRenderer = nullptr;
SoundInterface* WorldObjekt::s_soundService = nullptr;

namespace {

// "base [spread]": the first number sets the base, the second the spread.
void readTimes(const XMLAttribute* a, float& base, float& spread) {
    // A missing attribute leaves both values as the caller had them, so the defaults of the attach
    // point survive.
    if (!a)
        return;
    const std::wstring& text = a->getValue();
    std::vector<std::wstring> items;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::iswspace(text[i]))
            ++i;
        size_t j = i;
        while (j < text.size() && !std::iswspace(text[j]))
            ++j;
        // Trailing blanks end with j equal to i, so no empty item is stored. "20.5 1" gives base
        // 20.5 and spread 1, while "20.5" alone leaves the spread untouched.
        if (j > i)
            items.push_back(text.substr(i, j - i));
        i = j;
    }
    if (!items.empty())
        base = XMLProperty(items[0]).asFloat();
    if (items.size() >= 2)
        spread = XMLProperty(items[1]).asFloat();
}

// Writes the form that readTimes() reads, so saved times load again as base and spread.
std::wstring timesText(float base, float spread) {
    return XMLProperty(base).getValue() + L" " + XMLProperty(spread).getValue();
}

float dealFraction() { return static_cast<float>(crt::rand()) / static_cast<float>(crt::kRandMax); }

} // namespace

// Every link of the chain may be absent, for example while the engine is not yet up or already
// gone. Callers have to expect null.
DeferredRenderer* WorldObjekt::getDeferredRenderer() {
    if (s_deferredRenderer)
        return s_deferredRenderer;
    OstrelEngine* engine = OstrelEngine::existingInstance();
    RenderManager* manager = engine ? engine->getRenderManager() : nullptr;
    return manager ? manager->getDeferredRenderer() : nullptr;
}

SoundInterface* WorldObjekt::getSoundService() {
    return s_soundService ? s_soundService : SoundInterface::getInstance();
}

// Light attach points.

WorldObjekt::LightAttachPoint::LightAttachPoint(XMLNode& node) : AttachPoint(node) {
    if (const XMLAttribute* a = node.findAttribute(L"LIGHT_NAME"))
        m_lightName = a->getValue();
    readTimes(node.findAttribute(L"LIGHT_ON"), m_onTimeBase, m_onTimeSpread);
    readTimes(node.findAttribute(L"LIGHT_OFF"), m_offTimeBase, m_offTimeSpread);
    // Until drawEffectiveTimes() deals new ones, the times in effect are the plain bases without
    // any spread.
    m_onTime = m_onTimeBase;
    m_offTime = m_offTimeBase;
}

// The light itself and the on state are left out on purpose of ownership: each point holds its own
// reference, and a copy clones its own light at its first switchOn().
WorldObjekt::LightAttachPoint::LightAttachPoint(const LightAttachPoint& other)
    : AttachPoint(other), m_lightName(other.m_lightName), m_offTime(other.m_offTime),
      m_offTimeBase(other.m_offTimeBase), m_offTimeSpread(other.m_offTimeSpread), m_onTime(other.m_onTime),
      m_onTimeBase(other.m_onTimeBase), m_onTimeSpread(other.m_onTimeSpread) {}

// The renderer lets go of the light first, then the back pointer is cleared, then the reference is
// dropped. Anyone else still holding the light would otherwise keep a pointer to a destroyed
// attach point.
WorldObjekt::LightAttachPoint::~LightAttachPoint() {
    if (m_light) {
        if (DeferredRenderer* renderer = getDeferredRenderer())
            renderer->removeLight(m_light);
        m_light->setAttachPoint(nullptr);
        m_light->release();
        m_light = nullptr;
    }
}

// Deals each time evenly between base - spread and base + spread. Base 20, spread 1 and a fraction
// of 0.25 give 20 + 1 - 0.5 = 20.5. The on time takes the first draw, the off time the second.
void WorldObjekt::LightAttachPoint::drawEffectiveTimes() {
    m_onTime = m_onTimeBase + m_onTimeSpread - 2.0f * dealFraction() * m_onTimeSpread;
    m_offTime = m_offTimeBase + m_offTimeSpread - 2.0f * dealFraction() * m_offTimeSpread;
}

// The light is cloned from its template only when it is first needed and is kept from then on, so
// later calls just hand the same light back to the renderer.
void WorldObjekt::LightAttachPoint::switchOn() {
    DeferredRenderer* renderer = getDeferredRenderer();
    if (!m_light && renderer) {
        if (DeferredLight* pattern = renderer->findLightTemplate(m_lightName)) {
            m_light = pattern->clone();
            if (m_light)
                m_light->setAttachPoint(this);
        }
    }
    if (m_light && renderer)
        renderer->addLight(m_light);
    // Set even if no renderer or template was found: the flag follows the requested state, and
    // updateLightsByTime() relies on it to act once per change.
    m_on = true;
}

// Only takes the light out of the renderer; the clone stays with the point for the next
// switchOn().
void WorldObjekt::LightAttachPoint::switchOff() {
    if (m_light)
        if (DeferredRenderer* renderer = getDeferredRenderer())
            renderer->removeLight(m_light);
    m_on = false;
}

void WorldObjekt::LightAttachPoint::save(XMLNode& node) {
    AttachPoint::save(node);
    node.addAttribute(new XMLAttribute(L"LIGHT_NAME", m_lightName));
    // Bases and spreads are stored, not the dealt times, so a loaded object can deal afresh.
    node.addAttribute(new XMLAttribute(L"LIGHT_ON", timesText(m_onTimeBase, m_onTimeSpread)));
    node.addAttribute(new XMLAttribute(L"LIGHT_OFF", timesText(m_offTimeBase, m_offTimeSpread)));
}

void WorldObjekt::switchLightsOn() {
    for (LightAttachPoint* p : m_lightAttachPoints)
        p->switchOn();
}

void WorldObjekt::switchLightsOff() {
    for (LightAttachPoint* p : m_lightAttachPoints)
        p->switchOff();
}

void WorldObjekt::updateLightsByTime(const double& timeOfDay) {
    if (!m_autoSwitchLights || !m_sceneGraph)
        return;
    const float time = static_cast<float>(timeOfDay);
    for (LightAttachPoint* p : m_lightAttachPoints) {
        const float on = p->getOnTime(), off = p->getOffTime();
        bool inOn, inOff;
        // The window lies within one day: on 8 and off 18 light the point at 12. The comparisons
        // are strict, so exactly on a bound neither flag is set and the point keeps its state.
        if (on < off) {
            inOn = time > on && time < off;
            inOff = time < on || time > off;
        } else if (on > off) {
            // The window runs over midnight: on 20 and off 6 light the point at 23 and at 3, and
            // 12 is outside.
            inOn = time > on || time < off;
            inOff = time > off && time < on;
        } else {
            // Equal times make an empty window: the point is never switched on here, and one that
            // is on goes off at any other time.
            inOn = false;
            inOff = time != on;
        }
        // Acts only on a change of state, so onLightSwitchedByTime() is called once per switched
        // point and not on each update.
        if (!p->isOn() && inOn) {
            p->switchOn();
            onLightSwitchedByTime(true);
        } else if (p->isOn() && inOff) {
            p->switchOff();
            onLightSwitchedByTime(false);
        }
    }
}

void WorldObjekt::setLightsOn(const bool& on, const bool& automatic) {
    // Passing false does not end automatic switching; this method only ever turns it on. It
    // happens before the early return, so it takes effect even if the lights are already in the
    // wanted state.
    if (automatic)
        m_autoSwitchLights = true;
    const bool old = m_lightsOn;
    m_lightsOn = on;
    if (old == on)
        return;
    if (!on)
        switchLightsOff();
    else if (m_autoSwitchLights && !m_sceneGraph)
        switchLightsOff(); // they wait for the scene graph
    else
        switchLightsOn();
}

// Sound entries.

WorldObjekt::PlayableSound::PlayableSound(XMLNode& node) : NamedObject(node) {
    if (const XMLAttribute* a = node.findAttribute(L"SOUNDBANK"))
        m_soundbank = a->getValue();
    if (const XMLAttribute* a = node.findAttribute(L"CUE_NAME"))
        m_cueName = a->getValue();
}

// Playing cues and their requesters are not copied, since the references and signal connections
// belong to the other entry. The copy starts silent.
WorldObjekt::PlayableSound::PlayableSound(const PlayableSound& other)
    : NamedObject(other), m_soundbank(other.m_soundbank), m_cueName(other.m_cueName) {}

WorldObjekt::PlayableSound::~PlayableSound() { stopAll(); }

void WorldObjekt::PlayableSound::save(XMLNode& node) {
    NamedObject::save(node);
    node.addAttribute(new XMLAttribute(L"SOUNDBANK", m_soundbank));
    node.addAttribute(new XMLAttribute(L"CUE_NAME", m_cueName));
}

void WorldObjekt::PlayableSound::stopAll() {
    // Stopping emits sigStopped, which takes the cue off the lists; walk a copy.
    const std::vector<PlayingSoundCue*> cues = m_playingCues;
    for (auto it = cues.rbegin(); it != cues.rend(); ++it)
        if (*it)
            (*it)->stop();
    // Cues still listed here did not report their stop. They are disconnected and released now, so
    // that each reference taken in addCue() is given back exactly once.
    for (PlayingSoundCue* cue : m_playingCues) {
        if (cue) {
            cue->sigStopped.disconnect(this);
            cue->release();
        }
    }
    m_playingCues.clear();
    m_requesters.clear();
}

void WorldObjekt::PlayableSound::onCueStopped(PlayingSoundCue& cue) {
    // Walks backwards so that erasing does not shift the entries still to be visited. Both lists
    // are cut at the same index, because a requester belongs to its cue by position alone.
    for (size_t i = m_playingCues.size(); i-- > 0;) {
        if (m_playingCues[i] == &cue) {
            m_playingCues.erase(m_playingCues.begin() + static_cast<std::ptrdiff_t>(i));
            m_requesters.erase(m_requesters.begin() + static_cast<std::ptrdiff_t>(i));
            cue.sigStopped.disconnect(this);
            cue.release();
        }
    }
}

void WorldObjekt::PlayableSound::addCue(PlayingSoundCue* cue, WorldObjekt** requester) {
    m_playingCues.push_back(cue);
    m_requesters.push_back(requester);
    // The entry's own reference, independent of the one the caller of playSound() receives.
    cue->addRef();
    cue->sigStopped.connect(this, &PlayableSound::onCueStopped);
}

PlayingSoundCue* WorldObjekt::playSound(const std::wstring& name, WorldObjekt** requester) {
    // A requester must point to a pointer to this very object, otherwise nothing is played. Null
    // skips the check.
    if (requester && *requester != this)
        return nullptr;
    PlayableSound* entry = nullptr;
    // Searching from the back lets the last of several entries with the same name win.
    for (auto it = m_sounds.rbegin(); it != m_sounds.rend() && !entry; ++it)
        if ((*it)->getName() == name)
            entry = *it;
    if (!entry)
        return nullptr;
    SoundInterface* sound = getSoundService();
    Soundbank* bank = sound ? sound->findSoundbank(entry->getSoundbank()) : nullptr;
    if (!bank)
        return nullptr;
    const X3DAUDIO_VECTOR at{m_worldPosition.x, m_worldPosition.y, m_worldPosition.z};
    PlayingSoundCue* cue = bank->play3DCue(entry->getCueName(), &at);
    if (!cue)
        return nullptr;
    // The entry keeps its own reference, so the caller may release the returned cue at once, as
    // startAmbientSounds() does.
    entry->addCue(cue, requester);
    return cue;
}

void WorldObjekt::startAmbientSounds() {
    if (m_ambientSoundsStarted)
        return;
    // Set before anything plays, so a start that finds no sounds is not tried again.
    m_ambientSoundsStarted = true;
    const float lo = static_cast<float>(m_ambientSoundsMin), hi = static_cast<float>(m_ambientSoundsMax);
    // Fraction 0 gives the maximum and 1 the minimum, cut to a whole number: with 2 to 5, a
    // fraction of 0.5 gives 3.5 and so 3 sounds.
    const int32_t count = static_cast<int32_t>(hi + dealFraction() * (lo - hi));
    for (int32_t i = 0; i < count; ++i) {
        // Drawn before the test for an empty list, so the generator advances once per round either
        // way.
        const float u = dealFraction();
        const size_t n = m_ambientSounds.size();
        if (n == 0)
            continue;
        const float last = static_cast<float>(n - 1);
        // Runs from the last name at 0 to the first at 1: four names and u = 0.5 give 1.5, so
        // index 1. The same name may come up repeatedly.
        size_t index = static_cast<size_t>(last + u * (0.0f - last));
        if (index >= n)
            index = n - 1;
        if (PlayingSoundCue* cue = playSound(m_ambientSounds[index], nullptr))
            cue->release();
    }
}

void WorldObjekt::updateSoundPositions() {
    for (auto entry = m_sounds.rbegin(); entry != m_sounds.rend(); ++entry) {
        const std::vector<PlayingSoundCue*>& cues = (*entry)->getPlayingCues();
        for (auto it = cues.rbegin(); it != cues.rend(); ++it) {
            PlayingSoundCue* cue = *it;
            if (!cue || cue->isStopped())
                continue;
            // Cues of other kinds have no place in the world and are left alone.
            if (auto* placed = dynamic_cast<Playing3DSoundCue*>(cue))
                placed->setPosition(X3DAUDIO_VECTOR{m_worldPosition.x, m_worldPosition.y, m_worldPosition.z});
        }
    }
}

} // namespace Ostrel
