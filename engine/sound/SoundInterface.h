#pragma once
// The engine's sound service: starts the sound engine from the start
// parameters, drives it once per update step, reads the sound definition file
// ("data\Sounds\sounds.snd") into banks and variables, and mutes chosen
// variables while the program is inactive.

#include "core/Sigslot.h"
#include "platform/audio/X3DAudio.h"

#include <string>
#include <vector>

namespace Ostrel {

class CueSoundVariable;
class GlobalSoundVariable;
class Soundbank;
class Wavebank;
class XMLNode;
struct SoundInitParams;

// A global variable held at another value while the program is inactive.
struct VolumeOffVariable {
    std::wstring name;
    float volumeOff = 0.0f;
    float savedValue = 0.0f;
    bool muted = false;
};

class SoundInterface : public sigslot::has_slots {
public:
    // The program's sound service, built on first use; building it connects
    // it to the engine's activation signal.
    static SoundInterface* getInstance();

    // A service of its own, connected to nothing (the program has one, from
    // getInstance; tests make more).
    SoundInterface();
    ~SoundInterface() override;
    SoundInterface(const SoundInterface&) = delete;
    SoundInterface& operator=(const SoundInterface&) = delete;

    // Starts the engine once; false when it cannot be created.
    bool init(SoundInitParams* params);
    // init's work on the three values of the start parameters: creation
    // flags, runtime parameters (the notification callback is filled in) and
    // whether to set up positional sound.
    bool start(uint32_t creationFlags, XACT_RUNTIME_PARAMETERS& runtime, bool init3D);
    // Once per update step: refreshes 3D cues, then the engine's work
    // (notifications arrive here, on the main thread).
    void update();
    // Adds the banks and variables of a sound definition file; nothing
    // without an engine. The first entry of a name wins.
    void load(XMLNode& root);
    void onActivation(const bool& active);

    static void onNotification(const XACT_NOTIFICATION* notification);
    void handleNotification(const XACT_NOTIFICATION& notification);

    Soundbank* findSoundbank(const std::wstring& name) const;
    Wavebank* findWavebank(const std::wstring& name) const;
    GlobalSoundVariable* findGlobalVariable(const std::wstring& name) const;
    CueSoundVariable* findCueVariable(const std::wstring& name) const;
    Soundbank* getDefaultSoundbank() const { return m_defaultSoundbank; }

    IXACT3Engine* getEngine() const { return m_engine; }
    IXACT3Engine* const* getEngineRef() const { return &m_engine; }
    bool isReady3D() const { return m_ready3D; }
    const BYTE* getX3DInstance() const { return m_x3dInstance; }
    const X3DAUDIO_LISTENER& getListener() const { return m_listener; }
    const X3DAUDIO_EMITTER& getEmitterTemplate() const { return m_emitterTemplate; }
    const X3DAUDIO_DSP_SETTINGS& getDspTemplate() const { return m_dspTemplate; }
    const std::vector<VolumeOffVariable>& getVolumeOffVariables() const { return m_volumeOffVariables; }

private:
    IXACT3Engine* m_engine = nullptr;
    X3DAUDIO_HANDLE m_x3dInstance = {};
    X3DAUDIO_EMITTER m_emitterTemplate;
    X3DAUDIO_LISTENER m_listener;
    X3DAUDIO_DSP_SETTINGS m_dspTemplate;
    Soundbank* m_defaultSoundbank = nullptr;
    std::vector<Soundbank*> m_soundbanks;
    std::vector<Wavebank*> m_wavebanks;
    std::vector<GlobalSoundVariable*> m_globalVariables;
    std::vector<CueSoundVariable*> m_cueVariables;
    std::vector<VolumeOffVariable> m_volumeOffVariables;
    SoundInitParams* m_params = nullptr;
    bool m_ready3D = false;
    float m_matrixCoefficients[16] = {};
    float m_delayTimes[2] = {};
};

} // namespace Ostrel
