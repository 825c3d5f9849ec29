/*
 * Loads XACT wave and sound banks from files named in XML and plays cues from the sound banks. A
 * name is turned into a cue index, the engine prepares a cue for it, and the cue object wraps the
 * result. Positioned cues are also kept in a list, which refresh3D walks to update their sound and
 * handleCueStop shortens when the engine reports an end. A recursive mutex guards that list, since
 * slots run under it may call back into the bank.
 */
#include "engine/sound/SoundBanks.h"

#include "core/files/File.h"
#include "core/Logger.h"
#include "core/data/XMLNode.h"
#include "engine/sound/SoundCue.h"
#include "engine/sound/SoundInterface.h"
#include "engine/sound/SoundVariables.h"
#include "platform/crt/TickCount.h"

#include <algorithm>

namespace Ostrel {

namespace {

// Reads the bank file named by the node's child FILE into a new array.
bool readBankFile(XMLNode& node, const wchar_t* kind, const std::wstring& bankName, uint8_t*& data,
                  uint32_t& size) {
    XMLNode* fileNode = node.findChild(L"FILE");
    if (!fileNode) {
        logWarning(std::wstring(kind) + L" \"" + bankName + L"\" names no file; it stays silent.");
        return false;
    }
    File file(*fileNode);
    const XMLAttribute* fileName = fileNode->findAttribute(L"FILENAME");
    const std::wstring shown = fileName ? fileName->getValue() : std::wstring();
    if (!file.isOpen() || !file.readBytes(data, size)) {
        logError(std::wstring(kind) + L" \"" + bankName + L"\": the file \"" + shown +
                 L"\" cannot be read; the bank stays silent.");
        // The banks pass in their members and call delete[] on them in the destructor, so a failed
        // read must leave a null pointer behind.
        data = nullptr;
        size = 0;
        return false;
    }
    return true;
}

} // namespace

Wavebank::Wavebank(XMLNode& node, SoundInterface* owner) : NamedObject(node) {
    if (!readBankFile(node, L"Wave bank", getName(), m_fileData, m_fileSize))
        return;
    if (IXACT3Engine* engine = owner ? owner->getEngine() : nullptr)
        engine->CreateInMemoryWaveBank(m_fileData, m_fileSize, 0, 0, &m_xactWaveBank);
    // The sound engine holds its own copy of the bank; this one would only
    // double the waves in memory.
    delete[] m_fileData;
    m_fileData = nullptr;
}

Wavebank::~Wavebank() {
    delete[] m_fileData;
}

Soundbank::Soundbank(XMLNode& node, SoundInterface* owner) : NamedObject(node), m_owner(owner) {
    // The shortest time between two passes of refresh3D; with 0 each call does the work.
    if (const XMLAttribute* ticks = node.findAttribute(L"UPDATE_TICKS"))
        m_updateTicks = static_cast<uint32_t>(ticks->asInt());
    if (!readBankFile(node, L"Sound bank", getName(), m_fileData, m_fileSize))
        return;
    if (IXACT3Engine* engine = owner ? owner->getEngine() : nullptr)
        engine->CreateSoundBank(m_fileData, m_fileSize, 0, 0, &m_xactSoundBank);
}

Soundbank::~Soundbank() {
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        std::vector<PlayingSoundCue*> cues;
        // Empties the member before releasing, so a release that leads back into this bank finds
        // an empty list and not one being walked.
        cues.swap(m_playingCues);
        for (PlayingSoundCue* c : cues)
            if (c)
                c->release();
    }
    delete[] m_fileData;
}

uint16_t Soundbank::getCueIndex(const std::wstring& name) const {
    if (!m_xactSoundBank)
        return XACTINDEX_INVALID;
    return m_xactSoundBank->GetCueIndex(soundEngineName(name).c_str());
}

// Takes over the caller's reference to cue: when preparing or starting fails, the cue is released
// and null returned, so the caller must not touch it again. The cue is not entered in
// m_playingCues, so refresh3D and handleCueStop pass it by.
PlayingSoundCue* Soundbank::play(const uint16_t& index, PlayingSoundCue* cue, const bool& playNow) {
    if (!m_xactSoundBank)
        return nullptr;
    if (!cue)
        cue = new PlayingSoundCue(this);
    IXACT3Cue* xactCue = nullptr;
    if (FAILED(m_xactSoundBank->Prepare(index, 0, 0, &xactCue))) {
        cue->release();
        return nullptr;
    }
    if (cue->m_xactCue) // a caller's cue used before: it lets go of its old sound
        cue->m_xactCue->Release();
    cue->m_xactCue = xactCue;
    if (xactCue)
        xactCue->SetUserContext(cue);
    // Hands back a cue that is prepared but not started, for the caller to start.
    if (!playNow)
        return cue;
    if (!cue->m_xactCue) {
        cue->release();
        return nullptr;
    }
    const bool failed = FAILED(cue->m_xactCue->Play());
    cue->m_paused = failed;
    cue->m_stopped = failed;
    if (failed) {
        cue->release();
        return nullptr;
    }
    return cue;
}

PlayingSoundCue* Soundbank::playCue(const std::wstring& name, const bool& playNow) {
    if (!m_xactSoundBank)
        return nullptr;
    const uint16_t index = getCueIndex(name);
    if (index == XACTINDEX_INVALID)
        return nullptr;
    return play(index, nullptr, playNow);
}

// Computes the settings from the owner's listener and the cue's emitter, then applies them to the
// engine cue, which therefore must exist already.
void Soundbank::calculate3D(Playing3DSoundCue* cue) {
    X3DAUDIO_DSP_SETTINGS& dsp = cue->getDspSettings();
    XACT3DCalculate(m_owner->getX3DInstance(), &m_owner->getListener(), &cue->getEmitter(), &dsp);
    XACT3DApply(&dsp, cue->getXactCue());
}

Playing3DSoundCue* Soundbank::play3D(const uint16_t& index, const X3DAUDIO_VECTOR* position) {
    // The engine bank is created only through an owner, so this check also covers a null m_owner
    // below.
    if (!m_xactSoundBank)
        return nullptr;
    auto* cue = new Playing3DSoundCue(this);
    if (position)
        cue->setPosition(*position);
    // Without 3D the sound plays unpositioned and stays out of the list.
    if (!m_owner->isReady3D())
        return static_cast<Playing3DSoundCue*>(play(index, cue, true));
    IXACT3Cue* xactCue = nullptr;
    if (FAILED(m_xactSoundBank->Prepare(index, 0, 0, &xactCue)) || !xactCue) {
        cue->release();
        return nullptr;
    }
    cue->m_xactCue = xactCue;
    xactCue->SetUserContext(cue);
    // Done before Play, so the sound is positioned from its first moment.
    calculate3D(cue);
    const bool failed = FAILED(xactCue->Play());
    cue->m_paused = failed;
    cue->m_stopped = failed;
    if (failed) {
        cue->release();
        return nullptr;
    }
    // One reference goes to the caller, this second one belongs to the list.
    cue->addRef();
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_playingCues.push_back(cue);
    return cue;
}

Playing3DSoundCue* Soundbank::play3DCue(const std::wstring& name, const X3DAUDIO_VECTOR* position) {
    if (!m_xactSoundBank)
        return nullptr;
    const uint16_t index = getCueIndex(name);
    if (index == XACTINDEX_INVALID)
        return nullptr;
    return play3D(index, position);
}

void Soundbank::refresh3D() {
    const uint32_t now = crt::getTickCount();
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 gives
    // 32.
    if (now - m_lastRefresh < m_updateTicks)
        return;
    m_lastRefresh = now;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // The cast holds because play3D is what fills this list, with Playing3DSoundCue objects only.
    for (PlayingSoundCue* c : m_playingCues)
        if (c && !c->isStopped())
            calculate3D(static_cast<Playing3DSoundCue*>(c));
}

bool Soundbank::handleCueStop(IXACT3Cue* engineCue) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    PlayingSoundCue* found = nullptr;
    for (auto it = m_playingCues.rbegin(); it != m_playingCues.rend(); ++it) {
        if (*it && (*it)->getXactCue() == engineCue) {
            found = *it;
            break;
        }
    }
    // False tells the caller that this bank does not list the cue.
    if (!found)
        return false;
    found->markEnded(); // its slots run under the lock, which they may take again
    // A slot may have changed the list: find the entry anew before removing it.
    auto it = std::find(m_playingCues.rbegin(), m_playingCues.rend(), found);
    // A reverse iterator's base() points one element further on, so the step with std::next is
    // needed to erase the found entry itself.
    if (it != m_playingCues.rend())
        m_playingCues.erase(std::next(it).base());
    // Drops the list's reference, which kept the cue alive during markEnded. It comes last because
    // the cue may be gone afterwards.
    found->release();
    return true;
}

// Counts listed 3D cues only, not those started through play.
size_t Soundbank::getPlayingCueCount() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_playingCues.size();
}

} // namespace Ostrel
