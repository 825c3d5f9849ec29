#pragma once
// The game's music. One of two modes, chosen once at start-up:
// - cue mode, when the sound data define the four screen-music variables:
//   the screen cues "MENU", "AUSWAHL" and "INGAME" of the bank
//   "Soundbank_Music" play all the time and screen changes cross-fade their
//   variables within a second;
// - file mode otherwise: the files of the music folder ("musik\*.mp3", then
//   "*.ogg") play one after the other, the next one at every change of
//   screen kind and at the end of a track; without files, the bank's cue for
//   the screen kind plays.
// Story scenes switch the screen music off and on and play story cues of
// their own through the story manager's signals.
//
// The game object owns one, builds it after the sound data are loaded and
// calls it: start() once, setKind() and updateMusic() from its menu
// reactions, checkMusicEnd() every frame with the real frame time,
// onWindowActivated() from its activation slot, and connectStory() with the
// story manager.

#include "core/Interpolation.h"
#include "core/Sigslot.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Ostrel {
class GlobalSoundVariable;
class PlayingSoundCue;
class Soundbank;
class SoundInterface;
} // namespace Ostrel

namespace Solitaire {

class MediaPlayer;
class MyGlobals;
class StoryManager;

class GameMusic : public sigslot::has_slots {
public:
    // Screen kinds.
    static constexpr uint32_t kMenuMusic = 0;
    static constexpr uint32_t kSelectionMusic = 1;
    static constexpr uint32_t kIngameMusic = 2;

    // sound: the sound service (null: no music but from files); settings:
    // the music volume, and where the file player is kept (null: neither);
    // musicFolder: the data path of the music files.
    GameMusic(Ostrel::SoundInterface* sound, MyGlobals* settings, std::wstring musicFolder = L"musik");
    ~GameMusic() override;
    GameMusic(const GameMusic&) = delete;
    GameMusic& operator=(const GameMusic&) = delete;

    // Once the sound data are loaded: picks the mode, silences the music
    // variables and starts the screen cues of cue mode. The game then calls
    // updateMusic(true) at the end of its start-up.
    void start();
    // The four music requests of story scenes.
    void connectStory(StoryManager& story);

    void setKind(uint32_t kind) { m_musicKind = kind; }
    uint32_t getKind() const { return m_musicKind; }
    // What the menu reactions pass to updateMusic; a campaign level start sets it.
    void setRestart(bool restart) { m_musicRestart = restart; }
    bool getRestart() const { return m_musicRestart; }

    // Chooses the music for the current screen kind.
    void updateMusic(const bool& restart);
    // Every frame, with the real frame time in seconds.
    void checkMusicEnd(const float& dt);
    // Silences the screen music.
    void stopMusic();
    void onWindowActivated(const bool& active);

    void onStoryStartMusic(const std::wstring& cue);
    void onStoryStopMusic();
    void onStoryStartStdMusic();
    void onStoryStopStdMusic();

    bool isCueMode() const { return m_xactMusic; }
    bool isStdMusicOn() const { return m_stdMusicOn; }
    uint32_t getTrackCounter() const { return m_mp3Index; }
    MediaPlayer* getPlayer() const { return m_player.get(); }
    Ostrel::PlayingSoundCue* getFileModeCue() const { return m_musicCue; }
    Ostrel::PlayingSoundCue* getStoryCue() const { return m_storyMusicCue; }
    // Cue mode: the screen cue of a kind.
    Ostrel::PlayingSoundCue* getScreenCue(uint32_t kind) const;
    // The music files in play order.
    std::vector<std::wstring> listMusicFiles() const;

private:
    using Fade = Ostrel::Interpolation<float, double>;

    Ostrel::Soundbank* musicBank() const;
    Ostrel::GlobalSoundVariable* variable(const wchar_t* name) const;
    Ostrel::PlayingSoundCue*& screenCue(uint32_t kind);
    static const wchar_t* cueName(uint32_t kind);
    static void fadeTo(Fade& fade, float target);
    static void stopCue(Ostrel::PlayingSoundCue*& cue);
    void dropPlayer();

    Ostrel::SoundInterface* m_sound;
    MyGlobals* m_settings;
    std::wstring m_musicFolder;

    uint32_t m_musicKind = kMenuMusic;
    uint32_t m_mp3Index = 0;
    Ostrel::PlayingSoundCue* m_musicCue = nullptr;
    bool m_stdMusicOn = true;
    bool m_musicRestart = true;
    bool m_xactMusic = false;
    Ostrel::PlayingSoundCue* m_ingameMusicCue = nullptr;
    Ostrel::PlayingSoundCue* m_menuMusicCue = nullptr;
    Ostrel::PlayingSoundCue* m_selectionMusicCue = nullptr;
    Ostrel::GlobalSoundVariable* m_ingameMusicVolume = nullptr;
    Ostrel::GlobalSoundVariable* m_selectionMusicVolume = nullptr;
    Ostrel::GlobalSoundVariable* m_menuMusicVolume = nullptr;
    Ostrel::GlobalSoundVariable* m_stdMusicVolume = nullptr;
    Ostrel::GlobalSoundVariable* m_storyMusicVolume = nullptr;
    Fade m_ingameMusicFade;
    Fade m_selectionMusicFade;
    Fade m_menuMusicFade;
    Fade m_stdMusicFade;
    Fade m_storyMusicFade;
    Ostrel::PlayingSoundCue* m_storyMusicCue = nullptr;
    std::unique_ptr<MediaPlayer> m_player;
};

} // namespace Solitaire
