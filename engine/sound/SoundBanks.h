#pragma once
// Wave banks and sound banks as the sound definition file names them: read
// whole from their files and handed to the sound engine. A bank whose file
// cannot be read still exists under its name and plays nothing.

#include "core/NamedObject.h"
#include "platform/audio/X3DAudio.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace Ostrel {

class PlayingSoundCue;
class Playing3DSoundCue;
class SoundInterface;
class XMLNode;

class Wavebank : public NamedObject {
public:
    // NAME, and the child FILE (a file element) with the bank's data.
    Wavebank(XMLNode& node, SoundInterface* owner);
    ~Wavebank() override;

    IXACT3WaveBank* getXactWaveBank() const { return m_xactWaveBank; }
    uint32_t getFileSize() const { return m_fileSize; }

private:
    uint8_t* m_fileData = nullptr;
    uint32_t m_fileSize = 0;
    IXACT3WaveBank* m_xactWaveBank = nullptr;
};

class Soundbank : public NamedObject {
public:
    // NAME, UPDATE_TICKS (milliseconds between two refreshes of its 3D cues)
    // and the child FILE with the bank's data.
    Soundbank(XMLNode& node, SoundInterface* owner);
    // Releases the 3D cues still on its list.
    ~Soundbank() override;

    // 0xFFFF for a name the bank lacks, and for a bank without data.
    uint16_t getCueIndex(const std::wstring& name) const;
    // Prepares the cue (into the caller's cue object, or a new one) and plays
    // it when playNow is set. Null on failure; a caller's cue is then released.
    PlayingSoundCue* play(const uint16_t& index, PlayingSoundCue* cue, const bool& playNow);
    PlayingSoundCue* playCue(const std::wstring& name, const bool& playNow);
    // A cue at a position; it plays plainly when 3D sound is off.
    Playing3DSoundCue* play3D(const uint16_t& index, const X3DAUDIO_VECTOR* position);
    Playing3DSoundCue* play3DCue(const std::wstring& name, const X3DAUDIO_VECTOR* position);

    // Recalculates the playing 3D cues, at most once per updateTicks.
    void refresh3D();
    // The engine reports that a cue stopped; true when it was one of ours.
    bool handleCueStop(IXACT3Cue* engineCue);

    IXACT3SoundBank* getXactSoundBank() const { return m_xactSoundBank; }
    SoundInterface* getOwner() const { return m_owner; }
    uint32_t getUpdateTicks() const { return m_updateTicks; }
    size_t getPlayingCueCount();

private:
    void calculate3D(Playing3DSoundCue* cue);

    uint8_t* m_fileData = nullptr;
    uint32_t m_fileSize = 0;
    IXACT3SoundBank* m_xactSoundBank = nullptr;
    std::vector<PlayingSoundCue*> m_playingCues; // one reference each
    SoundInterface* m_owner;
    std::recursive_mutex m_lock;
    uint32_t m_lastRefresh = 0;
    uint32_t m_updateTicks = 100;
};

} // namespace Ostrel
