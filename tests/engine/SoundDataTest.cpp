// The game's own sound data, as the build packs it into vexar.gob.
#include "SoundTestUtil.h"

#include "core/files/File.h"
#include "core/Logger.h"
#include "platform/win32/CodePage.h"
#include "tests/support/ShippedArchive.h"

#include <cmath>
#include <cwchar>
#include <fstream>
#include <iterator>

using namespace Ostrel;

namespace {

// Plays the game's real sound bank on an engine without an output device and checks that its cues
// are audible and that the names the game asks for exist. The fixture starts the sound service
// with the game's settings, loads the sound definition into it and pulls mixed samples on request.
// The list of cues to play is parsed separately from the bank in the source tree, while the
// playing goes through the service. Nothing sounds until a test renders, so each measurement
// covers exactly the frames it asks for.
class SoundDataTest : public ::testing::Test {
protected:
    // The order matters: the settings must be in memory before the engine starts, and the
    // definition is loaded last because a service without an engine ignores it.
    void SetUp() override {
        ASSERT_TRUE(m_shipped.ok());

        // What the game's settings hook hands to the engine.
        File settings(L"settings");
        ASSERT_TRUE(settings.open(L"data\\Sounds\\solitaire.xgs", GOBManager::instance()->getDefaultOrder()));
        ASSERT_TRUE(settings.readBytes(m_settings));
        // This points into the vector and makes no copy, so m_settings must not be resized or
        // cleared once it is set.
        m_runtime.pGlobalSettingsBuffer = m_settings.data();
        m_runtime.globalSettingsBufferSize = DWORD(m_settings.size());
        m_runtime.pRendererID = XACT_RENDERER_NONE;
        ASSERT_TRUE(m_sound.start(0, m_runtime, false));
        XMLNode root;
        ASSERT_TRUE(root.load(L"data\\Sounds\\sounds.snd"));
        m_sound.load(root);
    }
    // Samples are interleaved stereo, two floats for a frame: 4410 frames give 8820 values.
    std::vector<float> render(size_t frames) {
        std::vector<float> out(frames * 2);
        EXPECT_EQ(m_sound.getEngine()->Render(out.data(), uint32_t(frames)), S_OK);
        return out;
    }
    // Takes the largest absolute sample over both channels, so negative swings count too. Silence
    // or an empty buffer gives 0.
    static float peak(const std::vector<float>& v) {
        float p = 0;
        for (float x : v)
            p = std::max(p, std::fabs(x));
        return p;
    }

    testsupport::ShippedArchive m_shipped;
    // Declared before m_sound and so destroyed after it, which keeps the settings bytes alive as
    // long as the service.
    std::vector<uint8_t> m_settings;
    XACT_RUNTIME_PARAMETERS m_runtime;
    SoundInterface m_sound;
};

// A file that cannot be opened yields no bytes, and a parse error is recorded without stopping, so
// the list may come back empty. The caller has to check its size.
std::vector<std::string> cueNames() {
    std::ifstream f(OSTREL_SOURCE_DIR "/data/Sounds/default.xsb", std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), {});
    xact::data::SoundBankDef def;
    std::string error;
    EXPECT_TRUE(xact::data::parseSoundBank(bytes.data(), bytes.size(), def, error)) << error;
    std::vector<std::string> names;
    for (const auto& c : def.cues)
        names.push_back(c.name);
    return names;
}

} // namespace

TEST_F(SoundDataTest, EveryCueOfTheDefaultBankSounds) {
    LogCapture log;
    Soundbank* bank = m_sound.getDefaultSoundbank();
    ASSERT_NE(bank, nullptr);
    ASSERT_NE(bank->getXactSoundBank(), nullptr);
    const auto names = cueNames();
    // Without this check an empty list would skip the loop and the test would pass with nothing
    // played.
    ASSERT_GT(names.size(), 40u);
    for (const auto& name : names) {
        PlayingSoundCue* cue = bank->playCue(win32::hostToWide(name), true);
        ASSERT_NE(cue, nullptr) << name;
        // 4410 frames, a tenth of a second at 44100 frames per second, taken from the very start
        // of the cue.
        const float p = peak(render(44100 / 10));
        EXPECT_GT(p, 0.05f) << name << " is (nearly) silent";
        EXPECT_LT(p, 1.0f) << name << " clips";
        cue->stop();
        cue->release();
        // Rendering lets the engine carry out the stop and the update collects its report, so that
        // one cue's tail does not add to the next cue's peak.
        render(1000);
        m_sound.update();
    }
    EXPECT_EQ(log.text(), L"");
}

TEST_F(SoundDataTest, TheGamesCueNamesAndVolumeVariablesExist) {
    Soundbank* bank = m_sound.getDefaultSoundbank();
    ASSERT_NE(bank, nullptr);
    // Played by name by the GUI, the rule engine (default game style), the
    // evaluation, the shop and the achievements.
    const wchar_t* used[] = {L"KLICK",
                             L"KLICK2",
                             L"OverButton",
                             L"ERROR_MOVE",
                             L"MOVE_START",
                             L"MOVE",
                             L"WIN",
                             L"END",
                             L"UNDO",
                             L"TIPP",
                             L"MIX",
                             L"TO_ZIEL",
                             L"LOSE",
                             L"BRONZE",
                             L"SILBER",
                             L"GOLD",
                             L"PERFEKT",
                             L"COMBO_START",
                             L"COMBO_END",
                             L"COMBO",
                             L"BONI_SHUFFLE",
                             L"BONI_MAKE_VISIBLE",
                             L"BONI_REMOVE",
                             L"EXTRACARD",
                             L"UNLOCK",
                             L"UNLOCK1",
                             L"UNLOCK2",
                             L"UNLOCK3",
                             L"UNLOCK4",
                             L"WILDCARD_FOUND",
                             L"JOKER_FOUND",
                             L"KARTEN_FLY_START",
                             L"UNKEY",
                             L"UNKEY1",
                             L"UNKEY2",
                             L"UNKEY3",
                             L"UNKEY4",
                             L"COUNT_POINTS",
                             L"BUY_WILDCARDS",
                             L"BUY_JOKER",
                             L"ACHIVEMENT_UNLOCKED"};
    // Looks the names up without playing them, and uses EXPECT so that one run reports every
    // missing name.
    for (const wchar_t* name : used)
        EXPECT_NE(bank->getCueIndex(name), XACTINDEX_INVALID) << win32::wideToUtf8(name, std::wcslen(name));

    GlobalSoundVariable* sound = m_sound.findGlobalVariable(L"SoundVolume");
    ASSERT_NE(sound, nullptr);
    ASSERT_NE(m_sound.findGlobalVariable(L"MusicVolume"), nullptr);
    EXPECT_EQ(sound->getValue(), 100.0f);
    PlayingSoundCue* full = bank->playCue(L"MOVE", true);
    const float loud = peak(render(5000));
    full->release();
    // Going from 100 to 50 must halve the peak of the same cue over the same 5000 frames.
    sound->setValue(50.0f);
    PlayingSoundCue* half = bank->playCue(L"MOVE", true);
    EXPECT_NEAR(peak(render(5000)), loud * 0.5f, 1e-4f);
    half->release();

    // Deactivation mutes the short sounds.
    m_sound.onActivation(false);
    PlayingSoundCue* muted = bank->playCue(L"MOVE", true);
    EXPECT_EQ(peak(render(5000)), 0.0f);
    muted->release();
    m_sound.onActivation(true);
    // The value from before the deactivation returns, the 50 set above and not the initial 100.
    EXPECT_EQ(sound->getValue(), 50.0f);
}
