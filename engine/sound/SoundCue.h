#pragma once
// The handle of a prepared or playing cue. A play operation hands it out with
// one reference for the caller: release it at once to let the sound play out,
// or keep it to pause, resume and stop the sound.

#include "core/NamedObject.h"
#include "platform/audio/X3DAudio.h"

namespace Ostrel {

class Soundbank;

class PlayingSoundCue : public NamedObject {
public:
    // Named "PlayingSoundCue_" and its id; paused and stopped until played.
    explicit PlayingSoundCue(Soundbank* bank);
    // Lets go of the engine cue: a sound still playing plays to its end.
    ~PlayingSoundCue() override;

    bool isStopped() const { return m_stopped; }
    bool isPaused() const { return m_paused; }
    // Pauses or resumes when that changes the state of a cue that plays.
    void setPaused(bool pause);
    // Stops once (the sound plays its short release) and emits sigStopped.
    void stop();

    IXACT3Cue* getXactCue() const { return m_xactCue; }
    Soundbank* getBank() const { return m_bank; }
    X3DAUDIO_DSP_SETTINGS& getDspSettings() { return m_dspSettings; }

    sigslot::signal1<PlayingSoundCue&> sigStopped;
    sigslot::signal1<PlayingSoundCue&> sigPaused;
    sigslot::signal1<PlayingSoundCue&> sigResumed;

private:
    friend class Soundbank;
    friend class SoundInterface;
    // The engine told us the sound has ended by itself.
    void markEnded();

    IXACT3Cue* m_xactCue = nullptr; // one reference of the engine cue
    X3DAUDIO_DSP_SETTINGS m_dspSettings;
    Soundbank* m_bank;
    bool m_paused = true;
    bool m_stopped = true;
};

// A cue placed in the world: its emitter may be moved at any time; the bank
// recalculates the sound from it at its refresh rate.
class Playing3DSoundCue : public PlayingSoundCue {
public:
    explicit Playing3DSoundCue(Soundbank* bank);

    X3DAUDIO_EMITTER& getEmitter() { return m_emitter; }
    void setPosition(const X3DAUDIO_VECTOR& position) { m_emitter.Position = position; }

private:
    X3DAUDIO_EMITTER m_emitter;
};

} // namespace Ostrel
