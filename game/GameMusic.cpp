/*
 * Plays the background music in one of two ways, chosen in start. If the sound engine has all four
 * music volume variables, a cue for each screen kind is started up front and updateMusic only
 * fades their volumes. Otherwise a single source plays at a time: a track from the music folder
 * or, without tracks, a cue from the music bank. checkMusicEnd has to be called regularly, as it
 * moves the fades on and starts the next track. Story music has its own cue, fade and volume
 * beside both ways.
 */
#include "game/GameMusic.h"

#include "core/files/File.h"
#include "engine/sound/SoundBanks.h"
#include "engine/sound/SoundCue.h"
#include "engine/sound/SoundInterface.h"
#include "engine/sound/SoundVariables.h"
#include "game/MediaPlayer.h"
#include "game/MyGlobals.h"
#include "progress/story/StoryManager.h"

namespace Solitaire {

namespace {

const wchar_t* const kMusicBank = L"Soundbank_Music";

} // namespace

GameMusic::GameMusic(Ostrel::SoundInterface* sound, MyGlobals* settings, std::wstring musicFolder)
    : m_sound(sound), m_settings(settings), m_musicFolder(std::move(musicFolder)) {
    for (Fade* fade : {&m_ingameMusicFade, &m_selectionMusicFade, &m_menuMusicFade, &m_stdMusicFade,
                       &m_storyMusicFade}) {
        fade->m_speed = 1.0; // one second from start to end
        fade->m_exponent = 1.0;
    }
}

// stopMusic only starts a fade when the volume variables are in use, so the cues have to be
// stopped one by one here.
GameMusic::~GameMusic() {
    stopMusic();
    stopCue(m_storyMusicCue);
    stopCue(m_ingameMusicCue);
    stopCue(m_menuMusicCue);
    stopCue(m_selectionMusicCue);
    dropPlayer();
}

// Null without a sound interface; the callers test the result and then go without the cue.
Ostrel::Soundbank* GameMusic::musicBank() const {
    return m_sound ? m_sound->findSoundbank(kMusicBank) : nullptr;
}

Ostrel::GlobalSoundVariable* GameMusic::variable(const wchar_t* name) const {
    return m_sound ? m_sound->findGlobalVariable(name) : nullptr;
}

const wchar_t* GameMusic::cueName(uint32_t kind) {
    switch (kind) {
    case kIngameMusic:
        return L"INGAME";
    case kSelectionMusic:
        return L"AUSWAHL";
    default:
        return L"MENU";
    }
}

// Returns a reference to the member itself, so that updateMusic can stop the cue and put a new one
// in its place.
Ostrel::PlayingSoundCue*& GameMusic::screenCue(uint32_t kind) {
    switch (kind) {
    case kIngameMusic:
        return m_ingameMusicCue;
    case kSelectionMusic:
        return m_selectionMusicCue;
    default:
        return m_menuMusicCue;
    }
}

Ostrel::PlayingSoundCue* GameMusic::getScreenCue(uint32_t kind) const {
    return const_cast<GameMusic*>(this)->screenCue(kind);
}

// Starts from the present value, so a fade turned round at 40 goes on from 40 without a jump in
// volume.
void GameMusic::fadeTo(Fade& fade, float target) {
    fade.setBetween(fade.m_value, target, 0.0f);
}

// Clearing the caller's pointer makes a second call do nothing, so the cue is released once only.
void GameMusic::stopCue(Ostrel::PlayingSoundCue*& cue) {
    if (!cue)
        return;
    cue->stop();
    cue->release();
    cue = nullptr;
}

// The settings hold a plain pointer to the player, so it is taken back before the player is
// destroyed.
void GameMusic::dropPlayer() {
    if (m_settings)
        m_settings->setMusicPlayer(nullptr);
    m_player.reset();
}

void GameMusic::start() {
    m_ingameMusicVolume = variable(L"IngameMusikVolume");
    m_selectionMusicVolume = variable(L"AuswahlMusikVolume");
    m_menuMusicVolume = variable(L"MenuMusikVolume");
    m_stdMusicVolume = variable(L"STDMusikVolume");
    // One missing variable is enough to send all normal music down the single-source way.
    m_xactMusic = m_ingameMusicVolume && m_selectionMusicVolume && m_menuMusicVolume && m_stdMusicVolume;
    if (m_xactMusic) {
        // All volumes begin at 0, so the cues started below stay silent until updateMusic raises
        // the fades.
        for (Ostrel::GlobalSoundVariable* v :
             {m_ingameMusicVolume, m_selectionMusicVolume, m_menuMusicVolume, m_stdMusicVolume})
            v->setValue(0.0f);
        for (Fade* fade : {&m_ingameMusicFade, &m_selectionMusicFade, &m_menuMusicFade, &m_stdMusicFade})
            fade->m_active = true;
        if (Ostrel::Soundbank* bank = musicBank()) {
            m_menuMusicCue = bank->playCue(L"MENU", true);
            m_ingameMusicCue = bank->playCue(L"INGAME", true);
            m_selectionMusicCue = bank->playCue(L"AUSWAHL", true);
        }
    }
    // Looked up apart from the other four, so story music can fade even when the normal music uses
    // the single source.
    m_storyMusicVolume = variable(L"StoryMusikVolume");
    if (m_storyMusicVolume) {
        m_storyMusicVolume->setValue(0.0f);
        m_storyMusicFade.m_active = true;
    }
}

void GameMusic::connectStory(StoryManager& story) {
    story.sigStartMusic.connect(this, &GameMusic::onStoryStartMusic);
    story.sigStopMusic.connect(this, &GameMusic::onStoryStopMusic);
    story.sigStdMusicOn.connect(this, &GameMusic::onStoryStartStdMusic);
    story.sigStdMusicOff.connect(this, &GameMusic::onStoryStopStdMusic);
}

std::vector<std::wstring> GameMusic::listMusicFiles() const {
    std::vector<std::wstring> names;
    Ostrel::GOBManager* files = Ostrel::GOBManager::instance();
    const Ostrel::GOBOrder* order = files->findOrder(L"DEFAULT");
    for (const wchar_t* pattern : {L"\\*.mp3", L"\\*.ogg"})
        files->list(m_musicFolder + pattern, names, order);
    return names;
}

void GameMusic::updateMusic(const bool& restart) {
    if (m_xactMusic) {
        fadeTo(m_stdMusicFade, m_stdMusicOn ? 100.0f : 0.0f);
        // Without a restart only the volumes change and the cues run on. A restart replaces just
        // the cue of the current screen kind.
        if (restart) {
            if (Ostrel::Soundbank* bank = musicBank()) {
                Ostrel::PlayingSoundCue*& cue = screenCue(m_musicKind);
                stopCue(cue);
                cue = bank->playCue(cueName(m_musicKind), true);
            }
        }
        fadeTo(m_ingameMusicFade, m_musicKind == kIngameMusic ? 100.0f : 0.0f);
        fadeTo(m_selectionMusicFade, m_musicKind == kSelectionMusic ? 100.0f : 0.0f);
        fadeTo(m_menuMusicFade, m_musicKind == kMenuMusic ? 100.0f : 0.0f);
        return;
    }
    // From here on the restart flag plays no part: every call ends the current source, and with
    // music switched on it starts the next one.
    stopCue(m_musicCue);
    dropPlayer();
    if (!m_stdMusicOn)
        return;
    const std::vector<std::wstring> names = listMusicFiles();
    if (!names.empty()) {
        m_player = std::make_unique<MediaPlayer>();
        if (m_settings)
            m_settings->setMusicPlayer(m_player.get());
        // The index keeps growing and is wrapped only here: with 3 files, index 5 plays names[2].
        // As the folder is listed anew on each call, the remainder also stays in range when files
        // have gone.
        m_player->open(names[m_mp3Index % names.size()]);
        // A new track starts at the player's music volume, not at full.
        if (m_settings)
            m_player->setVolume(MyGlobals::musicPlayerVolume(m_settings->getMusicVolume()));
        m_player->play();
        ++m_mp3Index;
        return;
    }
    if (Ostrel::Soundbank* bank = musicBank())
        m_musicCue = bank->playCue(cueName(m_musicKind), true);
}

// Advances all fades by dt seconds and writes their values to the sound variables. A finished
// track leads to the next one through updateMusic.
void GameMusic::checkMusicEnd(const float& dt) {
    if (m_player && m_player->isFinished())
        updateMusic(true);
    const double step = dt;
    if (m_xactMusic) {
        const std::pair<Fade*, Ostrel::GlobalSoundVariable*> fades[] = {
            {&m_ingameMusicFade, m_ingameMusicVolume},
            {&m_selectionMusicFade, m_selectionMusicVolume},
            {&m_menuMusicFade, m_menuMusicVolume},
            {&m_stdMusicFade, m_stdMusicVolume},
        };
        // The pointers need no test, since m_xactMusic is set only when all four were found.
        for (const auto& [fade, variable] : fades) {
            fade->update(step);
            variable->setValue(fade->m_value);
        }
    }
    m_storyMusicFade.update(step);
    if (m_storyMusicVolume)
        m_storyMusicVolume->setValue(m_storyMusicFade.m_value);
}

void GameMusic::stopMusic() {
    // Only the overall fade goes to 0; the cues keep playing, so the music can be faded in again
    // later.
    if (m_xactMusic) {
        fadeTo(m_stdMusicFade, 0.0f);
        return;
    }
    stopCue(m_musicCue);
    if (m_player) {
        m_player->stop();
        // This is the player's own release, not that of unique_ptr; dropPlayer then destroys the
        // object.
        m_player->release();
        dropPlayer();
    }
}

void GameMusic::onWindowActivated(const bool& active) {
    if (!m_player)
        return;
    if (!active)
        m_player->pause();
    else if (m_stdMusicOn) // a story scene that silenced the music keeps it silent
        m_player->play();
}

// A new story cue replaces the running one. The fade rises from wherever the last one stands, so a
// quick change of cue does not begin at 0.
void GameMusic::onStoryStartMusic(const std::wstring& cue) {
    stopCue(m_storyMusicCue);
    if (Ostrel::Soundbank* bank = musicBank())
        m_storyMusicCue = bank->playCue(cue, true);
    fadeTo(m_storyMusicFade, 100.0f);
}

// The cue is released before the fade starts, so the fade serves to bring the volume variable down
// for the next story cue.
void GameMusic::onStoryStopMusic() {
    stopCue(m_storyMusicCue);
    fadeTo(m_storyMusicFade, 0.0f);
}

void GameMusic::onStoryStartStdMusic() {
    // Set before updateMusic is called, because that method reads the flag and would otherwise
    // start nothing.
    m_stdMusicOn = true;
    if (m_xactMusic) {
        updateMusic(true);
    } else if (m_musicCue) {
        // A paused cue or track is resumed where it stopped; a new source is started only if there
        // is none.
        m_musicCue->setPaused(false);
    } else if (m_player) {
        m_player->play();
    } else {
        updateMusic(true);
    }
}

void GameMusic::onStoryStopStdMusic() {
    // The flag outlasts this call: while it is false, updateMusic starts no single source and a
    // reactivated window does not resume the player.
    m_stdMusicOn = false;
    if (m_xactMusic) {
        stopMusic();
    } else if (m_musicCue) {
        m_musicCue->setPaused(true);
    } else if (m_player) {
        m_player->pause();
    } else {
        stopMusic();
    }
}

} // namespace Solitaire
