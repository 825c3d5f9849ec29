// The game's music: the file player's states and results, the turn order of
// music files, the cue mode's cross-fades heard in the mixer's output, and
// the story's requests in both modes.

#include "engine/sound/SoundBanks.h"
#include "engine/sound/SoundCue.h"
#include "engine/sound/SoundInterface.h"
#include "engine/sound/SoundVariables.h"
#include "game/GameMusic.h"
#include "game/MediaPlayer.h"
#include "game/MyGlobals.h"
#include "platform/crt/TickCount.h"
#include "platform/media/AudioGraph.h"
#include "progress/story/StoryManager.h"
#include "tests/platform/AudioTestUtil.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ShippedArchive.h"
#include "core/files/File.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace Solitaire;

std::string fixtureBytes(const std::string& name) {
    std::ifstream f(std::string(OSTREL_FIXTURES_DIR) + "/audio/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Plays a file to its end on the test clock: far past any length the short
// fixture can have.
void playOut(crt::TestClock& clock) {
    clock.advanceMs(60000);
}

TEST(MusicPlayer, StatesAndResults) {
    testsupport::ScratchFolder dir("musicplayer");
    ASSERT_TRUE(dir.write("chime.ogg", fixtureBytes("chime.ogg")));
    crt::TestClock clock(1000000);

    MediaPlayer p;
    // Nothing loaded: every step is refused with its own code.
    EXPECT_EQ(p.getState(), MediaPlayer::kNone);
    EXPECT_EQ(p.play(), MediaPlayer::kPlayWrongState);
    EXPECT_EQ(p.pause(), MediaPlayer::kPauseWrongState);
    EXPECT_EQ(p.stop(), MediaPlayer::kStopWrongState);
    EXPECT_EQ(p.setVolume(-500), MediaPlayer::kVolumeWithoutFile);
    EXPECT_FALSE(p.isFinished());

    // A file that is not there, and one with a very long name: refused, nothing kept.
    for (const std::wstring& missing : {dir.name("nichts.mp3"), dir.name(std::wstring(300, L'x') + L".mp3")}) {
        EXPECT_TRUE(FAILED(p.open(missing)));
        EXPECT_EQ(p.getState(), MediaPlayer::kNone);
        EXPECT_TRUE(p.getFileName().empty());
        EXPECT_EQ(p.play(), MediaPlayer::kPlayWrongState);
        EXPECT_FALSE(p.isFinished());
    }
    // A file that holds no sound.
    ASSERT_TRUE(dir.write("kaputt.mp3", std::string(4000, '\x55')));
    EXPECT_TRUE(FAILED(p.open(dir.name("kaputt.mp3"))));
    EXPECT_EQ(p.getState(), MediaPlayer::kNone);

    ASSERT_EQ(p.open(dir.name("chime.ogg")), S_OK);
    EXPECT_EQ(p.getState(), MediaPlayer::kStopped);
    EXPECT_EQ(p.getFileName(), dir.name("chime.ogg"));
    EXPECT_EQ(p.pause(), S_OK); // stopped -> paused
    EXPECT_EQ(p.getState(), MediaPlayer::kPaused);
    EXPECT_EQ(p.pause(), MediaPlayer::kPauseWrongState);
    EXPECT_EQ(p.play(), S_OK);
    EXPECT_EQ(p.getState(), MediaPlayer::kRunning);
    EXPECT_EQ(p.play(), MediaPlayer::kPlayWrongState);
    EXPECT_EQ(p.getState(), MediaPlayer::kRunning);

    // Volumes beyond the range are brought into it.
    const struct {
        int32_t asked;
        long set;
    } volumes[] = {{250, 0}, {-20000, -10000}, {-1234, -1234}};
    for (const auto& v : volumes) {
        EXPECT_EQ(p.setVolume(v.asked), S_OK);
        long set = 1;
        p.getGraph()->getVolume(set);
        EXPECT_EQ(set, v.set) << v.asked;
    }

    // The end of the file is seen on the clock; pausing holds it back.
    EXPECT_FALSE(p.isFinished());
    EXPECT_EQ(p.pause(), S_OK);
    playOut(clock);
    EXPECT_FALSE(p.isFinished());
    EXPECT_EQ(p.play(), S_OK);
    EXPECT_FALSE(p.isFinished());
    playOut(clock);
    EXPECT_TRUE(p.isFinished());
    EXPECT_TRUE(p.isFinished());

    EXPECT_EQ(p.stop(), S_OK);
    EXPECT_EQ(p.getState(), MediaPlayer::kStopped);
    EXPECT_EQ(p.stop(), MediaPlayer::kStopWrongState);
    EXPECT_FALSE(p.isFinished());
    p.release();
    EXPECT_EQ(p.getState(), MediaPlayer::kNone);
    EXPECT_TRUE(p.getFileName().empty());
}

// File mode: the tracks of a music folder, on the test clock.
class FileModeMusic : public ::testing::Test {
protected:
    void addTracks(const std::vector<std::string>& names) {
        const std::string bytes = fixtureBytes("chime.ogg");
        for (const std::string& n : names)
            ASSERT_TRUE(dir.write(n, bytes));
    }
    std::wstring playing() const {
        MediaPlayer* p = music.getPlayer();
        if (!p)
            return L"-";
        const std::wstring& name = p->getFileName();
        return name.substr(name.rfind(L'\\') + 1);
    }

    crt::TestClock clock{1000000};
    testsupport::ScratchFolder dir{"musik"};
    MyGlobals settings;
    GameMusic music{nullptr, &settings, dir.name()};
};

TEST_F(FileModeMusic, TracksTakeTurnsOnScreenChangesAndAtTheirEnd) {
    struct Case {
        const char* what;
        std::vector<std::string> files;
        std::vector<std::wstring> order; // after start, screen change, end, end, screen change
    };
    const Case cases[] = {
        {"one file restarts", {"eins.mp3"}, {L"eins.mp3", L"eins.mp3", L"eins.mp3", L"eins.mp3", L"eins.mp3"}},
        {"three files in turn, mp3 before Ogg",
         {"b.ogg", "a.mp3", "c.mp3"},
         {L"a.mp3", L"c.mp3", L"b.ogg", L"a.mp3", L"c.mp3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::ScratchFolder folder("musik_" + std::to_string(c.files.size()));
        GameMusic m(nullptr, &settings, folder.name());
        const std::string bytes = fixtureBytes("chime.ogg");
        for (const std::string& n : c.files)
            ASSERT_TRUE(folder.write(n, bytes));
        m.start();
        EXPECT_FALSE(m.isCueMode());
        std::vector<std::wstring> order;
        const auto track = [&] {
            const std::wstring& name = m.getPlayer()->getFileName();
            order.push_back(name.substr(name.rfind(L'\\') + 1));
            EXPECT_EQ(m.getPlayer()->getState(), MediaPlayer::kRunning);
        };
        m.updateMusic(true);
        track();
        m.setKind(GameMusic::kIngameMusic);
        m.updateMusic(false); // file mode moves on whatever the flag says
        track();
        for (int end = 0; end < 2; ++end) {
            m.checkMusicEnd(0.016f);
            EXPECT_EQ(order.size(), size_t(2 + end)); // still playing: no change
            playOut(clock);
            m.checkMusicEnd(0.016f);
            track();
        }
        m.setKind(GameMusic::kMenuMusic);
        m.updateMusic(true);
        track();
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(m.getTrackCounter(), 5u);
    }
}

TEST_F(FileModeMusic, StoryAndWindowPauseTheTrackAndTheSettingsSetItsVolume) {
    addTracks({"a.mp3", "b.mp3"});
    music.start();
    settings.setMusicVolume(40.0f);
    music.updateMusic(true);
    MediaPlayer* player = music.getPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(settings.getMusicPlayer(), player);
    // A new track starts at the stored music volume, and follows the slider.
    long volume = 1;
    player->getGraph()->getVolume(volume);
    EXPECT_EQ(volume, MyGlobals::musicPlayerVolume(40.0f));
    settings.setMusicVolume(0.0f);
    player->getGraph()->getVolume(volume);
    EXPECT_EQ(volume, -10000);

    // A scene silences the screen music: the track pauses and waits.
    music.onStoryStopStdMusic();
    EXPECT_EQ(player->getState(), MediaPlayer::kPaused);
    // Coming back to the window keeps the scene's silence.
    music.onWindowActivated(false);
    music.onWindowActivated(true);
    EXPECT_EQ(player->getState(), MediaPlayer::kPaused);
    music.onStoryStartStdMusic();
    EXPECT_EQ(music.getPlayer(), player);
    EXPECT_EQ(player->getState(), MediaPlayer::kRunning);
    EXPECT_EQ(playing(), L"a.mp3");
    music.onWindowActivated(false);
    EXPECT_EQ(player->getState(), MediaPlayer::kPaused);
    music.onWindowActivated(true);
    EXPECT_EQ(player->getState(), MediaPlayer::kRunning);

    // While the screen music is off, a screen change starts nothing.
    music.onStoryStopStdMusic();
    music.setKind(GameMusic::kIngameMusic);
    music.updateMusic(true);
    EXPECT_EQ(music.getPlayer(), nullptr);
    EXPECT_EQ(settings.getMusicPlayer(), nullptr);
    // Switched back on, the next track plays.
    music.onStoryStartStdMusic();
    EXPECT_EQ(playing(), L"b.mp3");
    music.stopMusic();
    EXPECT_EQ(music.getPlayer(), nullptr);
    EXPECT_EQ(settings.getMusicPlayer(), nullptr);
}

TEST_F(FileModeMusic, BrokenAndMissingFilesGiveSilence) {
    // Without files and without a music bank there is no music at all.
    music.start();
    music.updateMusic(true);
    EXPECT_EQ(playing(), L"-");
    EXPECT_EQ(music.getFileModeCue(), nullptr);

    // A file that cannot be played waits for the next change of screen.
    ASSERT_TRUE(dir.write("a_kaputt.mp3", std::string(4000, '\x55')));
    addTracks({"gut.mp3"});
    music.updateMusic(true);
    EXPECT_EQ(music.getPlayer()->getState(), MediaPlayer::kNone);
    playOut(clock);
    music.checkMusicEnd(0.016f);
    EXPECT_EQ(music.getPlayer()->getState(), MediaPlayer::kNone);
    music.updateMusic(true);
    EXPECT_EQ(playing(), L"gut.mp3");
}

// Cue mode: a sound service whose mixer is read back. The screen cues hold
// steady levels 1, 3 and 9, the story cue 27, so each mix tells who plays.
constexpr const char* kMusicSettings = R"(ostrel-sound-settings 1
global MusicVolume min=0 max=100 default=100
global MenuMusikVolume min=0 max=100 default=100
global AuswahlMusikVolume min=0 max=100 default=100
global IngameMusikVolume min=0 max=100 default=100
global STDMusikVolume min=0 max=100 default=100
global StoryMusikVolume min=0 max=100 default=100
category Music
  rpc volume MusicVolume 0:0 100:1
category Screen parent=Music
  rpc volume STDMusikVolume 0:0 100:1
category Story parent=Music
  rpc volume StoryMusikVolume 0:0 100:1
)";

constexpr const char* kMusicBank = R"(ostrel-soundbank 1
cue MENU category=Screen loop=infinite
  rpc volume MenuMusikVolume 0:0 100:1
  wave Music one
cue AUSWAHL category=Screen loop=infinite
  rpc volume AuswahlMusikVolume 0:0 100:1
  wave Music three
cue INGAME category=Screen loop=infinite
  rpc volume IngameMusikVolume 0:0 100:1
  wave Music nine
cue STORY category=Story loop=infinite
  wave Music twentyseven
)";

std::vector<uint8_t> levelWave(int16_t level) {
    xact::data::Wave w;
    w.sampleRate = 44100;
    w.channels = 1;
    w.samples.assign(4410, level);
    return xact::data::encodeWav(w);
}

class CueModeMusic : public ::testing::Test {
protected:
    // screenVariables: whether the sound definition names the four screen
    // variables (which makes cue mode).
    void startSound(bool screenVariables = true) {
        ASSERT_TRUE(dir.write("music.xwb", xact::data::writeWaveBank("Music", {{"one", levelWave(1000)},
                                                                              {"three", levelWave(3000)},
                                                                              {"nine", levelWave(9000)},
                                                                              {"twentyseven", levelWave(27000)}})));
        ASSERT_TRUE(dir.write("music.xsb", std::string(kMusicBank)));
        runtime.pGlobalSettingsBuffer = settingsBytes.data();
        runtime.globalSettingsBufferSize = DWORD(settingsBytes.size());
        runtime.pRendererID = XACT_RENDERER_NONE;
        ASSERT_TRUE(sound.start(0, runtime, false));
        std::wstring definition = L"<SOUNDS><WAVE_BANK NAME=\"Music\"><FILE FILENAME=\"" + dir.name("music.xwb") +
                                   L"\"/></WAVE_BANK><SOUND_BANK NAME=\"Soundbank_Music\" UPDATE_TICKS=\"0\">"
                                   L"<FILE FILENAME=\"" +
                                   dir.name("music.xsb") + L"\"/></SOUND_BANK>";
        for (const wchar_t* v : {L"MusicVolume", L"MenuMusikVolume", L"AuswahlMusikVolume", L"IngameMusikVolume",
                                 L"STDMusikVolume", L"StoryMusikVolume"})
            if (screenVariables || v == std::wstring(L"MusicVolume") || v == std::wstring(L"StoryMusikVolume"))
                definition += L"<GLOBAL_VARIABLE NAME=\"" + std::wstring(v) + L"\" VAR_NAME=\"" + v + L"\"/>";
        definition += L"</SOUNDS>";
        Ostrel::XMLNode root;
        ASSERT_TRUE(root.load(definition, 1));
        sound.load(root);
        ASSERT_NE(sound.findSoundbank(L"Soundbank_Music"), nullptr);
    }
    // The mix once the engine has settled, in units of the menu cue's full level.
    float mix() {
        std::vector<float> out(4096 * 2);
        EXPECT_EQ(sound.getEngine()->Render(out.data(), 4096), S_OK);
        return out.back() / (1000.0f / 32768.0f);
    }
    float value(const wchar_t* name) const { return sound.findGlobalVariable(name)->getValue(); }
    // Frames of the real clock, 0.1 s each.
    void frames(GameMusic& m, int n) {
        for (int i = 0; i < n; ++i)
            m.checkMusicEnd(0.1f);
    }

    testsupport::ScratchFolder dir{"cuemusic"};
    std::vector<uint8_t> settingsBytes = audiotest::bytesOf(kMusicSettings);
    XACT_RUNTIME_PARAMETERS runtime;
    Ostrel::SoundInterface sound;
};

TEST_F(CueModeMusic, ScreenChangesCrossFadeInOneSecond) {
    startSound();
    GameMusic music(&sound, nullptr);
    music.start();
    ASSERT_TRUE(music.isCueMode());
    // All three screen cues run from the start, silent.
    for (uint32_t kind : {GameMusic::kMenuMusic, GameMusic::kSelectionMusic, GameMusic::kIngameMusic}) {
        ASSERT_NE(music.getScreenCue(kind), nullptr);
        EXPECT_FALSE(music.getScreenCue(kind)->isStopped());
    }
    EXPECT_EQ(value(L"MenuMusikVolume"), 0.0f);
    EXPECT_EQ(value(L"StoryMusikVolume"), 0.0f);
    EXPECT_NEAR(mix(), 0.0f, 0.01f);

    music.updateMusic(true);
    frames(music, 5);
    EXPECT_NEAR(value(L"MenuMusikVolume"), 50.0f, 0.01f);
    EXPECT_NEAR(value(L"STDMusikVolume"), 50.0f, 0.01f);
    frames(music, 6);
    EXPECT_EQ(value(L"MenuMusikVolume"), 100.0f);
    const float menuOnly = mix();
    EXPECT_NEAR(menuOnly, 1.0f, 0.1f);

    // To the game: half a second in, both play at half; after a second only the game's.
    Ostrel::PlayingSoundCue* ingame = music.getScreenCue(GameMusic::kIngameMusic);
    music.setKind(GameMusic::kIngameMusic);
    music.updateMusic(false);
    frames(music, 5);
    EXPECT_NEAR(value(L"MenuMusikVolume"), 50.0f, 0.01f);
    EXPECT_NEAR(value(L"IngameMusikVolume"), 50.0f, 0.01f);
    EXPECT_NEAR(mix(), 0.5f * menuOnly + 0.5f * 9.0f * menuOnly, 0.1f);
    frames(music, 6);
    EXPECT_EQ(value(L"MenuMusikVolume"), 0.0f);
    EXPECT_EQ(value(L"AuswahlMusikVolume"), 0.0f);
    EXPECT_NEAR(mix(), 9.0f * menuOnly, 0.1f);
    EXPECT_EQ(music.getScreenCue(GameMusic::kIngameMusic), ingame); // kept playing, not restarted
}

TEST_F(CueModeMusic, StoryScenesSilenceTheScreenMusicAndPlayTheirOwn) {
    startSound();
    GameMusic music(&sound, nullptr);
    StoryManager story;
    music.connectStory(story);
    music.start();
    music.setKind(GameMusic::kSelectionMusic);
    music.updateMusic(true);
    frames(music, 11);
    const float selection = mix();
    EXPECT_NEAR(selection, 3.0f, 0.3f);

    // What a scene's first step asks: screen music off, its own cue on.
    story.sigStdMusicOff.emit();
    story.sigStartMusic.emit(L"STORY");
    ASSERT_NE(music.getStoryCue(), nullptr);
    EXPECT_FALSE(music.isStdMusicOn());
    frames(music, 11);
    EXPECT_EQ(value(L"STDMusikVolume"), 0.0f);
    EXPECT_EQ(value(L"StoryMusikVolume"), 100.0f);
    // The screen cue plays on, silent.
    EXPECT_FALSE(music.getScreenCue(GameMusic::kSelectionMusic)->isStopped());
    EXPECT_NEAR(mix(), 27.0f * selection / 3.0f, 0.3f);

    // The scene's end: story music stopped, the screen cue started anew and faded in.
    Ostrel::PlayingSoundCue* before = music.getScreenCue(GameMusic::kSelectionMusic);
    before->addRef();
    story.sigStopMusic.emit();
    story.sigStdMusicOn.emit();
    EXPECT_EQ(music.getStoryCue(), nullptr);
    EXPECT_TRUE(before->isStopped());
    before->release();
    EXPECT_FALSE(music.getScreenCue(GameMusic::kSelectionMusic)->isStopped());
    frames(music, 11);
    EXPECT_EQ(value(L"STDMusikVolume"), 100.0f);
    EXPECT_EQ(value(L"StoryMusikVolume"), 0.0f);
    EXPECT_NEAR(mix(), selection, 0.3f);

    // A story cue the bank lacks still fades the story variable; nothing plays.
    story.sigStartMusic.emit(L"NO_SUCH_CUE");
    EXPECT_EQ(music.getStoryCue(), nullptr);
    frames(music, 11);
    EXPECT_EQ(value(L"StoryMusikVolume"), 100.0f);
}

TEST_F(CueModeMusic, FileModeWithoutFilesPlaysTheBankCueOfTheScreen) {
    // Without the four screen variables the game is in file mode; with no
    // music files the bank's cue for the screen kind plays instead.
    startSound(false);
    testsupport::ScratchFolder empty("keine_musik");
    GameMusic music(&sound, nullptr, empty.name());
    music.start();
    EXPECT_FALSE(music.isCueMode());
    EXPECT_EQ(music.getScreenCue(GameMusic::kMenuMusic), nullptr);
    music.updateMusic(true);
    ASSERT_NE(music.getFileModeCue(), nullptr);
    EXPECT_EQ(music.getPlayer(), nullptr);
    EXPECT_NEAR(mix(), 1.0f, 0.1f);
    music.setKind(GameMusic::kIngameMusic);
    music.updateMusic(true);
    EXPECT_NEAR(mix(), 9.0f, 0.5f);

    // A scene pauses the cue and resumes it.
    music.onStoryStopStdMusic();
    EXPECT_TRUE(music.getFileModeCue()->isPaused());
    EXPECT_NEAR(mix(), 0.0f, 0.01f);
    music.onStoryStartStdMusic();
    EXPECT_FALSE(music.getFileModeCue()->isPaused());
    EXPECT_NEAR(mix(), 9.0f, 0.5f);
    music.stopMusic();
    EXPECT_EQ(music.getFileModeCue(), nullptr);
    EXPECT_NEAR(mix(), 0.0f, 0.01f);
}

// The game's own music: cue mode, every piece audible and none clipping.
TEST(ShippedMusic, PlaysInCueModeWithEveryPieceAudible) {
    testsupport::ShippedArchive shipped;
    ASSERT_TRUE(shipped.ok());
    Ostrel::File settingsFile(L"settings");
    std::vector<uint8_t> settings;
    ASSERT_TRUE(settingsFile.open(L"data\\Sounds\\solitaire.xgs", Ostrel::GOBManager::instance()->getDefaultOrder()));
    ASSERT_TRUE(settingsFile.readBytes(settings));
    XACT_RUNTIME_PARAMETERS runtime;
    runtime.pGlobalSettingsBuffer = settings.data();
    runtime.globalSettingsBufferSize = DWORD(settings.size());
    runtime.pRendererID = XACT_RENDERER_NONE;
    Ostrel::SoundInterface sound;
    ASSERT_TRUE(sound.start(0, runtime, false));
    Ostrel::XMLNode root;
    ASSERT_TRUE(root.load(L"data\\Sounds\\sounds.snd"));
    sound.load(root);

    GameMusic music(&sound, nullptr);
    music.start();
    ASSERT_TRUE(music.isCueMode());
    const auto peak = [&] {
        std::vector<float> out(44100 / 5 * 2);
        EXPECT_EQ(sound.getEngine()->Render(out.data(), uint32_t(out.size() / 2)), S_OK);
        float p = 0.0f;
        for (float v : out)
            p = std::max(p, std::fabs(v));
        return p;
    };
    EXPECT_LT(peak(), 0.001f); // silent until the first screen asks
    for (uint32_t kind : {GameMusic::kMenuMusic, GameMusic::kSelectionMusic, GameMusic::kIngameMusic}) {
        SCOPED_TRACE(kind);
        ASSERT_NE(music.getScreenCue(kind), nullptr);
        music.setKind(kind);
        music.updateMusic(true);
        for (int i = 0; i < 11; ++i)
            music.checkMusicEnd(0.1f);
        const float p = peak();
        EXPECT_GT(p, 0.05f);
        EXPECT_LT(p, 1.0f);
    }
    // The story's piece, with the screen music switched off.
    music.onStoryStopStdMusic();
    music.onStoryStartMusic(L"STORY_MUSIK");
    ASSERT_NE(music.getStoryCue(), nullptr);
    for (int i = 0; i < 11; ++i)
        music.checkMusicEnd(0.1f);
    const float p = peak();
    EXPECT_GT(p, 0.05f);
    EXPECT_LT(p, 1.0f);
}

} // namespace
