/*
 * Owns the sound engine together with the banks and variables that depend on it. A start creates
 * the engine and must come before load, which does nothing without one. Each update refreshes the
 * positioned cues and lets the engine work; cue-stop notifications come back through a static
 * callback, which uses s_engineOwner to find the service and passes them to the banks and the cue
 * handle. Activation changes swap chosen global variables between their normal and their muted
 * values.
 */
#include "engine/sound/SoundInterface.h"

#include "core/Logger.h"
#include "core/data/XMLNode.h"
#include "engine/EngineParams.h"
#include "engine/OstrelEngine.h"
#include "engine/sound/SoundBanks.h"
#include "engine/sound/SoundCue.h"
#include "engine/sound/SoundVariables.h"
#include "platform/crt/Utf16.h"

#include <cstring>

namespace Ostrel {

namespace {

// The service whose start created the engine receives its notifications.
SoundInterface* s_engineOwner = nullptr;

void logFromSoundEngine(bool isError, const char* message) {
    const std::wstring text = crt::utf8ToWide(message);
    if (isError)
        logError(text);
    else
        logWarning(text);
}

// Linear search that returns the first match, or null when no item has the name.
template <class T> T* findByName(const std::vector<T*>& list, const std::wstring& name) {
    for (T* item : list)
        if (item->getName() == name)
            return item;
    return nullptr;
}

} // namespace

SoundInterface* SoundInterface::getInstance() {
    // The engine first: its constructor takes this service, which must not
    // happen while this service's own construction is under way.
    OstrelEngine::getInstance();
    static SoundInterface* instance = [] {
        static SoundInterface service;
        if (OstrelEngine* engine = OstrelEngine::getInstance())
            engine->sigActivationChanged.connect(&service, &SoundInterface::onActivation);
        return &service;
    }();
    return instance;
}

SoundInterface::SoundInterface() {
    xact::setLogHandler(logFromSoundEngine);
}

SoundInterface::~SoundInterface() {
    // The engine goes first, so no bank memory is freed while it still plays.
    if (m_engine) {
        // Shut down while s_engineOwner and the bank lists are still intact, so a notification
        // raised here still finds its service and live banks.
        m_engine->ShutDown();
        m_engine->Release();
        // The variables hold the address of this member, so from here on they see null instead of
        // a released engine.
        m_engine = nullptr;
    }
    if (s_engineOwner == this)
        s_engineOwner = nullptr;
    // The lists hold one reference each; a bank that someone else still references outlives this
    // loop.
    for (Soundbank* b : m_soundbanks)
        b->release();
    m_soundbanks.clear();
    for (Wavebank* b : m_wavebanks)
        b->release();
    m_wavebanks.clear();
    for (GlobalSoundVariable* v : m_globalVariables)
        v->release();
    m_globalVariables.clear();
    for (CueSoundVariable* v : m_cueVariables)
        v->release();
    m_cueVariables.clear();
    m_defaultSoundbank = nullptr;
    m_volumeOffVariables.clear();
    disconnect_all();
}

bool SoundInterface::init(SoundInitParams* params) {
    // A running engine makes this succeed at once, without a look at params, even when it is null.
    if (m_engine)
        return true;
    m_params = params;
    if (!params)
        return false;
    return start(params->creationFlags, params->runtimeParameters, params->init3D);
}

// Expects that no engine exists yet: init checks m_engine, this method does not.
bool SoundInterface::start(uint32_t creationFlags, XACT_RUNTIME_PARAMETERS& runtime, bool init3D) {
    IXACT3Engine* engine = nullptr;
    if (FAILED(XACT3CreateEngine(creationFlags, &engine)) || !engine) {
        logError(L"The sound engine could not be created.");
        return false;
    }
    m_engine = engine;
    s_engineOwner = this;
    // Must be filled in before Initialize, which takes the callback from this structure.
    runtime.fnNotificationCallback = &SoundInterface::onNotification;
    m_engine->Initialize(&runtime);
    // The engine took over a settings buffer handed to it; it is gone now.
    if (runtime.globalSettingsFlags & XACT_FLAG_GLOBAL_SETTINGS_MANAGEDATA) {
        // With the pointer cleared, a later prepareGameSound does not free memory that now belongs
        // to the engine.
        runtime.pGlobalSettingsBuffer = nullptr;
        runtime.globalSettingsBufferSize = 0;
    }

    // Cue ends are reported for every cue, not only positioned ones, so that a
    // sound which ends by itself marks its handle stopped.
    XACT_NOTIFICATION_DESCRIPTION desc;
    desc.type = XACTNOTIFICATIONTYPE_CUESTOP;
    // Without the persist flag the registration would end after the first notification.
    desc.flags = XACT_FLAG_NOTIFICATION_PERSIST;
    desc.cueIndex = XACTINDEX_INVALID;
    desc.waveIndex = 0;
    m_engine->RegisterNotification(&desc);

    if (!init3D)
        return true;
    // A failed 3D set-up fails the whole start; m_engine is null again afterwards, so a later init
    // can try anew.
    if (FAILED(XACT3DInitialize(m_engine, m_x3dInstance))) {
        m_engine->Release();
        m_engine = nullptr;
        s_engineOwner = nullptr;
        return false;
    }
    m_listener = X3DAUDIO_LISTENER{};
    m_listener.OrientFront = {0, 0, 1};
    m_listener.OrientTop = {0, 1, 0};
    m_emitterTemplate = X3DAUDIO_EMITTER{};
    m_emitterTemplate.OrientFront = {0, 0, 1};
    m_emitterTemplate.OrientTop = {0, 1, 0};
    m_emitterTemplate.ChannelCount = 2;
    m_emitterTemplate.ChannelRadius = 1.0f;
    m_emitterTemplate.CurveDistanceScaler = 1.0f;
    m_emitterTemplate.DopplerScaler = 1.0f;
    std::memset(m_matrixCoefficients, 0, sizeof m_matrixCoefficients);
    WAVEFORMATEXTENSIBLE format;
    // Without the mix format the engine still runs and the start counts as a success, but
    // m_ready3D stays false.
    if (FAILED(m_engine->GetFinalMixFormat(&format)))
        return true;
    m_delayTimes[0] = m_delayTimes[1] = 0.0f;
    m_dspTemplate = X3DAUDIO_DSP_SETTINGS{};
    // Cues copy this template, and the copies point at these same two arrays, so one cue's results
    // last only until the next calculation that writes there.
    m_dspTemplate.pMatrixCoefficients = m_matrixCoefficients;
    m_dspTemplate.pDelayTimes = m_delayTimes;
    m_dspTemplate.SrcChannelCount = 2;
    // The matrix needs source times output channels: 2 by 6 takes 12 of the 16 coefficients, and 2
    // by 8 fills them.
    m_dspTemplate.DstChannelCount = format.Format.nChannels;
    m_ready3D = true;
    return true;
}

void SoundInterface::update() {
    if (!m_engine)
        return;
    // Refreshed before DoWork, so the engine works with this step's positions.
    for (auto it = m_soundbanks.rbegin(); it != m_soundbanks.rend(); ++it)
        (*it)->refresh3D();
    m_engine->DoWork();
}

void SoundInterface::load(XMLNode& root) {
    if (!m_engine)
        return;
    auto named = [](XMLNode& n) { return n.findAttribute(L"NAME"); };
    // Each kind has its own pass, so wave banks exist before the sound banks that refer to them,
    // whatever the order in the file.
    for (XMLNode* n : root.getChildren()) {
        if (n->getName() != L"WAVE_BANK")
            continue;
        // Earlier loads count too: a second "ui" is skipped, whichever file it comes from. Entries
        // without a NAME are not checked and are added.
        if (const XMLAttribute* name = named(*n); name && findWavebank(name->getValue()))
            continue;
        m_wavebanks.push_back(new Wavebank(*n, this));
    }
    for (XMLNode* n : root.getChildren()) {
        if (n->getName() != L"SOUND_BANK")
            continue;
        if (const XMLAttribute* name = named(*n); name && findSoundbank(name->getValue()))
            continue;
        m_soundbanks.push_back(new Soundbank(*n, this));
    }
    for (XMLNode* n : root.getChildren()) {
        if (n->getName() != L"GLOBAL_VARIABLE")
            continue;
        if (const XMLAttribute* name = named(*n); name && findGlobalVariable(name->getValue()))
            continue;
        // Takes the address of m_engine, not its value, so the variable notices when the engine
        // goes away.
        m_globalVariables.push_back(new GlobalSoundVariable(*n, &m_engine));
    }
    for (XMLNode* n : root.getChildren()) {
        if (n->getName() != L"CUE_VARIABLE")
            continue;
        if (const XMLAttribute* name = named(*n); name && findCueVariable(name->getValue()))
            continue;
        m_cueVariables.push_back(new CueSoundVariable(*n, &m_engine));
    }
    for (XMLNode* n : root.getChildren()) {
        if (n->getName() != L"VOLUME_OFF_VARIABLE")
            continue;
        VolumeOffVariable r;
        if (const XMLAttribute* name = named(*n))
            r.name = name->getValue();
        if (const XMLAttribute* off = n->findAttribute(L"VOLUME_OFF"))
            r.volumeOff = off->asFloat();
        // Only the name is kept; onActivation looks the variable up each time, so it may also come
        // from a later load.
        m_volumeOffVariables.push_back(r);
    }
    // Resolved last, when this file's banks exist. An unknown name sets the default to null; a
    // file without the attribute leaves the earlier default.
    if (const XMLAttribute* def = root.findAttribute(L"DEFAULT_SOUNDBANK"))
        m_defaultSoundbank = findSoundbank(def->getValue());
}

void SoundInterface::onActivation(const bool& active) {
    // With a value of 0.8 and volumeOff 0, deactivation saves 0.8 and sets 0. The muted flag makes
    // a repeated deactivation do nothing, so the 0 is not saved over the 0.8; activation then
    // restores 0.8. A value set in between is overwritten by that restore.
    for (VolumeOffVariable& r : m_volumeOffVariables) {
        GlobalSoundVariable* g = findGlobalVariable(r.name);
        if (!g)
            continue;
        // setValue stores the value and hands it to the engine when there is one.
        if (!active && !r.muted) {
            r.savedValue = g->getValue();
            r.muted = true;
            g->setValue(r.volumeOff);
        } else if (active && r.muted) {
            g->setValue(r.savedValue);
            r.muted = false;
        }
    }
}

void SoundInterface::onNotification(const XACT_NOTIFICATION* notification) {
    if (!notification)
        return;
    SoundInterface* self = s_engineOwner ? s_engineOwner : getInstance();
    self->handleNotification(*notification);
}

void SoundInterface::handleNotification(const XACT_NOTIFICATION& notification) {
    if (notification.type != XACTNOTIFICATIONTYPE_CUESTOP)
        return;
    IXACT3Cue* engineCue = notification.cue.pCue;
    // The notification is offered to every bank, and their answers are not used.
    for (auto it = m_soundbanks.rbegin(); it != m_soundbanks.rend(); ++it)
        (*it)->handleCueStop(engineCue);
    // A plain cue is on no list: its handle, while it lives, is the engine
    // cue's context (asked afresh: a slot above may have deleted it).
    if (engineCue) {
        // The cast needs the context to have been stored as a PlayingSoundCue pointer. For a
        // handle already marked stopped markEnded does nothing, so a sound ended through stop() is
        // not signalled again.
        if (auto* cue = static_cast<PlayingSoundCue*>(engineCue->GetUserContext()))
            cue->markEnded();
    }
}

Soundbank* SoundInterface::findSoundbank(const std::wstring& name) const {
    return findByName(m_soundbanks, name);
}
Wavebank* SoundInterface::findWavebank(const std::wstring& name) const {
    return findByName(m_wavebanks, name);
}
GlobalSoundVariable* SoundInterface::findGlobalVariable(const std::wstring& name) const {
    return findByName(m_globalVariables, name);
}
CueSoundVariable* SoundInterface::findCueVariable(const std::wstring& name) const {
    return findByName(m_cueVariables, name);
}

} // namespace Ostrel
