/*
 * Keeps a cue handle's paused and stopped flags in step with its engine cue and emits the matching
 * signal after a change.
 */
#include "engine/sound/SoundCue.h"

#include "engine/sound/SoundBanks.h"
#include "engine/sound/SoundInterface.h"

namespace Ostrel {

PlayingSoundCue::PlayingSoundCue(Soundbank* bank) : m_bank(bank) {
    setName(L"PlayingSoundCue_" + std::to_wstring(getId()));
    if (bank && bank->getOwner())
        m_dspSettings = bank->getOwner()->getDspTemplate();
}

PlayingSoundCue::~PlayingSoundCue() {
    if (m_xactCue) {
        // The context is cleared only while it is this handle; left in place, a later cue-stop
        // notification would reach a deleted object.
        if (m_xactCue->GetUserContext() == this)
            m_xactCue->SetUserContext(nullptr);
        m_xactCue->Release();
        m_xactCue = nullptr;
    }
}

void PlayingSoundCue::setPaused(bool pause) {
    if (pause == m_paused || m_stopped || !m_xactCue)
        return;
    m_xactCue->Pause(pause ? TRUE : FALSE);
    m_paused = pause;
    if (pause)
        sigPaused.emit(*this);
    else
        sigResumed.emit(*this);
}

void PlayingSoundCue::stop() {
    if (!m_xactCue || m_stopped)
        return;
    // Set before the engine call and the signal, so a cue-stop notification or a slot calling back
    // finds the cue stopped and sigStopped is not emitted twice.
    m_stopped = true;
    m_xactCue->Stop(XACT_FLAG_STOP_RELEASE);
    sigStopped.emit(*this);
}

void PlayingSoundCue::markEnded() {
    if (m_stopped || !m_xactCue)
        return;
    m_paused = true;
    m_stopped = true;
    sigStopped.emit(*this);
}

Playing3DSoundCue::Playing3DSoundCue(Soundbank* bank) : PlayingSoundCue(bank) {
    if (bank && bank->getOwner())
        m_emitter = bank->getOwner()->getEmitterTemplate();
}

} // namespace Ostrel
