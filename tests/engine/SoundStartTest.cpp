// Starting the sound: the start parameters' section, the game's settings
// hook, init, and the program's sound service on the engine's signals.
#include "SoundTestUtil.h"

#include "core/files/File.h"
#include "core/Logger.h"
#include "engine/EngineParams.h"
#include "engine/OstrelEngine.h"
#include "engine/sound/SoundGameSettings.h"

#include <cstring>

using namespace Ostrel;
using namespace soundtest;

// Covers the way from stored start parameters to a running sound service. The parameters are
// written to and read from an XML section, adjusted by the game's hook, which attaches the
// settings file, and passed to init, which starts the engine once. The last test uses the
// program-wide service and reaches it through the engine's activation signal and the static
// notification callback. Wherever an engine is started, the renderer is set to none first, so that
// sound is mixed only on request.
TEST(SoundStart, SectionIsWrittenAndReadBack) {
    SoundInitParams p;
    EXPECT_EQ(p.creationFlags, 0u);
    EXPECT_TRUE(p.init3D);
    EXPECT_EQ(p.runtimeParameters.lookAheadTime, 0u);

    XMLNode node(L"SOUNDINITPARAMS");
    ASSERT_TRUE(p.write(node));
    ASSERT_NE(node.findAttribute(L"INIT_3D"), nullptr);
    EXPECT_EQ(node.findAttribute(L"INIT_3D")->getValue(), L"1");
    ASSERT_NE(node.findChild(L"CREATION_FLAGS"), nullptr);
    // The element is written even when it has nothing to say; only its attributes depend on the
    // flags.
    EXPECT_EQ(node.findChild(L"CREATION_FLAGS")->getAttributeCount(), 0u); // flags only when set
    ASSERT_NE(node.findChild(L"RUNTIME_PARAMS"), nullptr);
    EXPECT_EQ(node.findChild(L"RUNTIME_PARAMS")->findAttribute(L"LOOK_AHEAD_TIME")->getValue(), L"0");

    p.creationFlags = XACT_FLAG_API_AUDITION_MODE | XACT_FLAG_API_DEBUG_MODE;
    p.init3D = false;
    p.runtimeParameters.lookAheadTime = 100;
    XMLNode all(L"SOUNDINITPARAMS");
    p.write(all);
    // Starts from the defaults 0, true and 0. All three differ from what was written, so each
    // check below proves that a value was really read.
    SoundInitParams q;
    ASSERT_TRUE(q.read(all));
    // Audition mode is 1 and debug mode is 2, so both together give 3.
    EXPECT_EQ(q.creationFlags, 3u);
    EXPECT_FALSE(q.init3D);
    EXPECT_EQ(q.runtimeParameters.lookAheadTime, 100u);
    EXPECT_EQ(all.findChild(L"CREATION_FLAGS")->findAttribute(L"DEBUG_MODE")->getValue(), L"1");

    // 250 is not written, and reading then leaves the value alone.
    p.runtimeParameters.lookAheadTime = 250;
    XMLNode quiet(L"SOUNDINITPARAMS");
    p.write(quiet);
    EXPECT_EQ(quiet.findChild(L"RUNTIME_PARAMS")->findAttribute(L"LOOK_AHEAD_TIME"), nullptr);
    SoundInitParams fresh;
    fresh.read(quiet);
    EXPECT_EQ(fresh.runtimeParameters.lookAheadTime, 0u);
}

TEST(SoundStart, ReadingClearsFlagsTheSectionDoesNotSet) {
    // The number is the flag value expected after reading. \"7\" counts as set because it is not
    // zero, while \"true\" is not a number and leaves the flag off.
    const std::pair<const wchar_t*, uint32_t> cases[] = {
        {L"<SOUNDINITPARAMS/>", 0},
        {L"<SOUNDINITPARAMS><CREATION_FLAGS AUDITION_MODE=\"1\"/></SOUNDINITPARAMS>", 1},
        {L"<SOUNDINITPARAMS><CREATION_FLAGS DEBUG_MODE=\"7\" AUDITION_MODE=\"0\"/></SOUNDINITPARAMS>", 2},
        {L"<SOUNDINITPARAMS><CREATION_FLAGS DEBUG_MODE=\"true\"/></SOUNDINITPARAMS>", 0},
    };
    for (const auto& [text, flags] : cases) {
        SoundInitParams p;
        // Both flags start out set and the time is 42, which separates what reading replaces from
        // what it leaves: the flags are rebuilt from the section, but an absent time stays 42.
        p.creationFlags = 3;
        p.runtimeParameters.lookAheadTime = 42;
        ASSERT_TRUE(p.read(*parse(text)));
        EXPECT_EQ(p.creationFlags, flags) << text;
        EXPECT_TRUE(p.init3D) << text; // absent: unchanged
        EXPECT_EQ(p.runtimeParameters.lookAheadTime, 42u) << text;
    }
    SoundInitParams p;
    p.read(*parse(
        L"<SOUNDINITPARAMS INIT_3D=\"0\"><RUNTIME_PARAMS LOOK_AHEAD_TIME=\"300\"/></SOUNDINITPARAMS>"));
    EXPECT_FALSE(p.init3D);
    EXPECT_EQ(p.runtimeParameters.lookAheadTime, 300u);
}

// The value goes out as it came in: a start, an exit, a second start and a
// second exit write the same text, whatever the player typed.
TEST(SoundStart, LookAheadTimeDoesNotDriftAcrossSaves) {
    // \"-1\" and \"4294967295\" are two spellings of the same 32-bit value. 2147483648 is the
    // first number that no longer fits a signed 32-bit integer.
    const std::pair<const wchar_t*, uint32_t> cases[] = {
        {L"-1", 4294967295u}, {L"4294967295", 4294967295u}, {L"2147483648", 2147483648u}, {L"17", 17u}};
    for (const auto& [text, value] : cases) {
        SCOPED_TRACE(testing::Message() << std::wstring(text).size() << " chars");
        std::wstring file = std::wstring(L"<SOUNDINITPARAMS><RUNTIME_PARAMS LOOK_AHEAD_TIME=\"") + text +
                            L"\"/></SOUNDINITPARAMS>";
        std::wstring written;
        // Each round reads the text the previous one wrote, as successive program starts would.
        for (int round = 0; round < 3; ++round) {
            SoundInitParams p;
            ASSERT_TRUE(p.read(*parse(file)));
            EXPECT_EQ(p.runtimeParameters.lookAheadTime, value);
            XMLNode out(L"SOUNDINITPARAMS");
            p.write(out);
            const std::wstring now =
                out.findChild(L"RUNTIME_PARAMS")->findAttribute(L"LOOK_AHEAD_TIME")->getValue();
            // Round 0 has no earlier output to compare with, and its text may be spelled
            // differently from what the player typed. From round 1 on the text must stay the same.
            if (round > 0) {
                EXPECT_EQ(now, written);
            }
            written = now;
            file = L"<SOUNDINITPARAMS><RUNTIME_PARAMS LOOK_AHEAD_TIME=\"" + now + L"\"/></SOUNDINITPARAMS>";
        }
    }
}

TEST(SoundStart, InitStartsOnceAndNeedsParameters) {
    SoundInterface sound;
    // Null is refused and leaves no engine behind, so the same service can still be started below.
    EXPECT_FALSE(sound.init(nullptr));
    EXPECT_EQ(sound.getEngine(), nullptr);

    SoundInitParams p;
    p.init3D = false;
    p.runtimeParameters.pRendererID = XACT_RENDERER_NONE;
    ASSERT_TRUE(sound.init(&p));
    IXACT3Engine* engine = sound.getEngine();
    ASSERT_NE(engine, nullptr);
    EXPECT_FALSE(sound.isReady3D());
    // init enters the callback into the caller's own parameters, so p is changed by the call.
    EXPECT_EQ(p.runtimeParameters.fnNotificationCallback, &SoundInterface::onNotification);
    // A repeated call reports success and keeps the running engine; whatever has changed in p
    // since then has no effect.
    EXPECT_TRUE(sound.init(&p)); // the engine is never restarted
    EXPECT_EQ(sound.getEngine(), engine);

    // A second service with its own engine, alive beside the first. init3D keeps its default of
    // true here, which is what fills the listener and the templates.
    SoundInterface withThreeD;
    SoundInitParams q;
    q.runtimeParameters.pRendererID = XACT_RENDERER_NONE;
    ASSERT_TRUE(withThreeD.init(&q));
    EXPECT_TRUE(withThreeD.isReady3D());
    EXPECT_EQ(withThreeD.getListener().OrientFront.z, 1.0f);
    EXPECT_EQ(withThreeD.getEmitterTemplate().ChannelCount, 2u);
    EXPECT_EQ(withThreeD.getDspTemplate().SrcChannelCount, 2u);
}

TEST(SoundStart, GameHookTurnsThreeDOffAndHandsOverTheSettings) {
    ScratchFolder dir;
    dir.write("game.xgs", audiotest::bytesOf(audiotest::kSettings));
    EngineParams params(nullptr);
    ASSERT_TRUE(prepareGameSound(params, dir.dataName("game.xgs")));
    SoundInitParams& p = params.m_sound;
    EXPECT_FALSE(p.init3D);
    ASSERT_NE(p.runtimeParameters.pGlobalSettingsBuffer, nullptr);
    // The size is that of the text without its terminating zero.
    EXPECT_EQ(p.runtimeParameters.globalSettingsBufferSize, std::strlen(audiotest::kSettings));
    // The flag goes with the copied buffer and tells the engine to free it. Memory owned by
    // someone else must not be passed with it.
    EXPECT_EQ(p.runtimeParameters.globalSettingsFlags, XACT_FLAG_GLOBAL_SETTINGS_MANAGEDATA);

    // The engine takes the copy over (the leak checker sees that it is freed).
    p.runtimeParameters.pRendererID = XACT_RENDERER_NONE;
    SoundInterface sound;
    ASSERT_TRUE(sound.init(&p));
    // init clears the pointer once the engine owns the buffer, so the parameters cannot hand over
    // the same memory twice.
    EXPECT_EQ(p.runtimeParameters.pGlobalSettingsBuffer, nullptr);
    // The variable is defined by the settings, so finding it shows that they reached the engine.
    EXPECT_NE(sound.getEngine()->GetGlobalVariableIndex("SoundVolume"), XACTVARIABLEINDEX_INVALID);

    // A missing file is logged; 3D is off all the same.
    LogCapture log;
    EngineParams other(nullptr);
    // The hook still succeeds, because a missing settings file is not a reason to stop the start.
    EXPECT_TRUE(prepareGameSound(other, L"no\\such\\settings.xgs"));
    EXPECT_FALSE(other.m_sound.init3D);
    EXPECT_EQ(other.m_sound.runtimeParameters.pGlobalSettingsBuffer, nullptr);
    EXPECT_TRUE(log.contains(L"no\\such\\settings.xgs"));
}

TEST(SoundStart, ProgramServiceFollowsTheEnginesActivation) {
    ScratchFolder dir;
    SoundInterface* sound = SoundInterface::getInstance();
    EXPECT_EQ(SoundInterface::getInstance(), sound);
    std::vector<uint8_t> settings = audiotest::bytesOf(audiotest::kSettings);
    SoundInitParams p;
    p.init3D = false;
    p.runtimeParameters.pGlobalSettingsBuffer = settings.data();
    p.runtimeParameters.globalSettingsBufferSize = DWORD(settings.size());
    p.runtimeParameters.pRendererID = XACT_RENDERER_NONE;
    ASSERT_TRUE(sound->init(&p));
    sound->load(*parse(definition(dir)));
    GlobalSoundVariable* v = sound->findGlobalVariable(L"Sound");
    ASSERT_NE(v, nullptr);
    // The test never calls the service's onActivation itself. The change from 100 to 10 and back
    // shows that the service is connected to this signal.
    OstrelEngine::getInstance()->sigActivationChanged.emit(false);
    EXPECT_EQ(v->getValue(), 10.0f);
    OstrelEngine::getInstance()->sigActivationChanged.emit(true);
    EXPECT_EQ(v->getValue(), 100.0f);

    // Notifications reach the program's service through the static callback.
    CueWatcher w;
    PlayingSoundCue* cue = sound->findSoundbank(L"Bank")->playCue(L"ramp", true);
    w.watch(cue);
    std::vector<float> out(2 * 1000);
    // 1000 frames are enough for the ramp to end, so the update has a stop to pass on.
    sound->getEngine()->Render(out.data(), 1000);
    sound->update();
    EXPECT_EQ(w.stopped, 1);
    cue->release();
}
