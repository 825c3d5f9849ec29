// The sound service: the definition file, volume variables, muting, cue
// handles and their signals, on an engine that mixes on request.
#include "SoundTestUtil.h"

#include "core/Logger.h"
#include "platform/crt/TickCount.h"

#include <cmath>

using namespace Ostrel;
using namespace soundtest;
using audiotest::kRampFrames;
using audiotest::rampSample;

// Checks the sound service from its definition file down to single mixed samples. Apart from the
// first test, each one starts a service on an engine without a device, loads a definition that
// points at files in a scratch folder and then works with banks, variables or cues. Rendering
// advances the engine, and the service's update afterwards turns the engine's reports into signals
// and state changes on the cue handles. Tests about a cue's end therefore render first and update
// second.
TEST(SoundInterface, LoadWithoutEngineAddsNothing) {
    ScratchFolder dir;
    SoundInterface sound;
    // This definition creates banks and variables in the other tests, so the empty results below
    // come from the missing engine alone.
    sound.load(*parse(definition(dir)));
    EXPECT_EQ(sound.findSoundbank(L"Bank"), nullptr);
    EXPECT_EQ(sound.findWavebank(L"Waves"), nullptr);
    EXPECT_EQ(sound.findGlobalVariable(L"Sound"), nullptr);
    EXPECT_EQ(sound.getDefaultSoundbank(), nullptr);
    EXPECT_TRUE(sound.getVolumeOffVariables().empty());
    sound.update(); // no engine: nothing happens
}

TEST(SoundInterface, DefinitionFileMakesBanksAndVariables) {
    ScratchFolder dir;
    Service s;
    EXPECT_FALSE(s.sound.isReady3D());
    // The extra elements are appended after the usual ones, which makes this \"Bank\" the second
    // of its name. It has no file, so if it won, the lookup of \"ramp\" below would fail.
    s.sound.load(*parse(definition(
        dir, L"<SOUND_BANK NAME=\"Bank\"/><SOUND_BANK/><SOUND_BANK/>"
             L"<GLOBAL_VARIABLE NAME=\"Nothing\" VAR_NAME=\"NoSuchVariable\"/>"
             L"<GLOBAL_VARIABLE NAME=\"Unnamed\" VAR_VALUE=\"7\"/>"
             L"<CUE_VARIABLE NAME=\"Fader\" VAR_NAME=\"Fade\"/><VOLUME_OFF_VARIABLE NAME=\"Absent\"/>")));
    Soundbank* bank = s.bank();
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(s.sound.getDefaultSoundbank(), bank);
    EXPECT_EQ(bank->getUpdateTicks(), 0u);
    EXPECT_NE(bank->getXactSoundBank(), nullptr);
    EXPECT_NE(s.sound.findWavebank(L"Waves")->getXactWaveBank(), nullptr);
    // The first "Bank" wins; banks without NAME are named by their ids, and both exist.
    EXPECT_EQ(bank->getCueIndex(L"ramp"), 0);

    GlobalSoundVariable* sound = s.sound.findGlobalVariable(L"Sound");
    GlobalSoundVariable* music = s.sound.findGlobalVariable(L"Music");
    ASSERT_TRUE(sound && music);
    EXPECT_EQ(sound->getValue(), 100.0f); // read from the engine
    EXPECT_EQ(music->getValue(), 80.0f);  // VAR_VALUE, handed to the engine
    // Asks the engine directly, because the variable object keeps a value of its own that could
    // differ.
    float engineValue = 0;
    s.sound.getEngine()->GetGlobalVariable(music->getIndex(), &engineValue);
    EXPECT_EQ(engineValue, 80.0f);
    GlobalSoundVariable* nothing = s.sound.findGlobalVariable(L"Nothing");
    ASSERT_NE(nothing, nullptr);
    EXPECT_EQ(nothing->getIndex(), XACTVARIABLEINDEX_INVALID);
    // The call fails because there is no engine variable behind the index, yet the object still
    // stores the 3. A caller that needs the engine to follow must check the result.
    EXPECT_TRUE(FAILED(nothing->setValue(3.0f)));
    EXPECT_EQ(nothing->getValue(), 3.0f);
    // Without VAR_NAME no engine variable is touched, not even the first one.
    GlobalSoundVariable* unnamed = s.sound.findGlobalVariable(L"Unnamed");
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(unnamed->getValue(), 7.0f);
    EXPECT_TRUE(FAILED(unnamed->setValue(8.0f)));
    s.sound.getEngine()->GetGlobalVariable(0, &engineValue);
    // Had the unnamed variable fallen back to index 0, its 7 or 8 would show up here.
    EXPECT_EQ(engineValue, 343.5f);
    ASSERT_NE(s.sound.findCueVariable(L"Fader"), nullptr);
    EXPECT_EQ(s.sound.findCueVariable(L"Fader")->getAnsiName(), "Fade");
    // The two entries are \"Sound\" from the usual definition and \"Absent\", which is listed
    // although no variable has that name.
    EXPECT_EQ(s.sound.getVolumeOffVariables().size(), 2u);
    EXPECT_EQ(s.sound.findGlobalVariable(L"sound"), nullptr); // names are exact

    // A second load adds; a known name is skipped, a new default is taken.
    s.sound.load(
        *parse(L"<X DEFAULT_SOUNDBANK=\"Nope\"><GLOBAL_VARIABLE NAME=\"Sound\" VAR_VALUE=\"5\"/></X>"));
    EXPECT_EQ(sound->getValue(), 100.0f);
    // \"Nope\" matches no bank, so there is now no default at all. The service does not fall back
    // to \"Bank\", which still exists.
    EXPECT_EQ(s.sound.getDefaultSoundbank(), nullptr);
}

TEST(SoundInterface, CuePlaysAndVolumeVariableScalesIt) {
    ScratchFolder dir;
    Service s;
    s.sound.load(*parse(definition(dir)));
    // 50 on a scale where 100 is full volume gives a gain of 0.5, the factor in the comparison
    // below.
    ASSERT_EQ(s.sound.findGlobalVariable(L"Sound")->setValue(50.0f), S_OK);
    PlayingSoundCue* cue = s.bank()->playCue(L"ramp", true);
    ASSERT_NE(cue, nullptr);
    EXPECT_FALSE(cue->isStopped());
    EXPECT_FALSE(cue->isPaused());
    // Released at once, it plays on to its end.
    cue->release();
    const auto out = s.render(kRampFrames);
    // Compares the left channel only, at even positions: frame 1 is out[2]. Halving is exact in
    // floating point, so no tolerance is needed.
    for (size_t i = 0; i < kRampFrames; ++i)
        ASSERT_EQ(out[2 * i], rampSample(i) * 0.5f) << i;
    s.sound.update();

    EXPECT_EQ(s.bank()->playCue(L"NoSuchCue", true), nullptr);
}

// Follows one value through muting: 60 is saved and 10 takes its place, 33 is written over the 10,
// and activation puts the 60 back. Saving again at the second deactivation would have restored 10
// instead.
TEST(SoundInterface, InactiveProgramHoldsVolumeOffValues) {
    ScratchFolder dir;
    Service s;
    s.sound.load(*parse(definition(dir)));
    GlobalSoundVariable* v = s.sound.findGlobalVariable(L"Sound");
    v->setValue(60.0f);
    s.sound.onActivation(false);
    EXPECT_EQ(v->getValue(), 10.0f);
    PlayingSoundCue* cue = s.bank()->playCue(L"ramp", true);
    // 10 of 100 gives a gain of 0.1, which a float cannot hold exactly, hence the small tolerance.
    EXPECT_NEAR(s.render(10)[2], rampSample(1) * 0.1f, 1e-6f);
    cue->release();

    s.sound.onActivation(false); // a second deactivation keeps the first saved value
    v->setValue(33.0f);          // set while muted: overwritten on activation
    s.sound.onActivation(true);
    EXPECT_EQ(v->getValue(), 60.0f);
    float engineValue = 0;
    s.sound.getEngine()->GetGlobalVariable(v->getIndex(), &engineValue);
    EXPECT_EQ(engineValue, 60.0f);
    // Activating a program that is already active has nothing to restore and must leave the value
    // alone.
    s.sound.onActivation(true);
    EXPECT_EQ(v->getValue(), 60.0f);
}

// Signals follow changes of state and not calls, so each repeated call below must leave the
// counters as they are.
TEST(SoundInterface, StopAndPauseSignalOnce) {
    ScratchFolder dir;
    Service s;
    s.sound.load(*parse(definition(dir)));
    CueWatcher w;
    PlayingSoundCue* cue = s.bank()->playCue(L"forever", true);
    w.watch(cue);
    cue->setPaused(true);
    cue->setPaused(true);
    EXPECT_EQ(w.paused, 1);
    EXPECT_TRUE(cue->isPaused());
    for (float v : s.render(100))
        ASSERT_EQ(v, 0.0f);
    cue->setPaused(false);
    EXPECT_EQ(w.resumed, 1);
    EXPECT_NE(s.render(10)[2], 0.0f);
    // The handle counts as stopped and signals within the call itself, before the engine has
    // rendered anything further. The second stop finds it stopped already.
    cue->stop();
    cue->stop();
    EXPECT_EQ(w.stopped, 1);
    EXPECT_TRUE(cue->isStopped());
    cue->setPaused(true); // stopped: nothing
    EXPECT_EQ(w.paused, 1);
    s.render(1000);
    s.sound.update(); // the engine's report of the stop adds no second signal
    EXPECT_EQ(w.stopped, 1);
    // The caller's reference is the last one here, so the object is destroyed during this call.
    cue->release();
    EXPECT_EQ(w.destroyed, 1);

    // Prepared only: stopped, and neither pausable nor stoppable.
    PlayingSoundCue* prepared = s.bank()->playCue(L"ramp", false);
    ASSERT_NE(prepared, nullptr);
    // The same watcher now counts for both cues. The totals of 1 below are left over from the
    // first cue and show that the prepared one added nothing.
    w.watch(prepared);
    EXPECT_TRUE(prepared->isStopped());
    prepared->setPaused(false);
    prepared->stop();
    EXPECT_EQ(w.stopped, 1);
    EXPECT_EQ(w.resumed, 1);
    prepared->release();
}

TEST(SoundInterface, CueThatEndsByItselfReportsStopped) {
    ScratchFolder dir;
    Service s;
    s.sound.load(*parse(definition(dir)));
    CueWatcher w;
    PlayingSoundCue* cue = s.bank()->playCue(L"ramp", true);
    w.watch(cue);
    // Ten frames past the end of the ramp, so the engine has finished the cue before the handle is
    // asked.
    s.render(kRampFrames + 10);
    EXPECT_FALSE(cue->isStopped()); // reported on the main thread, in the update
    s.sound.update();
    EXPECT_TRUE(cue->isStopped());
    EXPECT_EQ(w.stopped, 1);
    // The end is reported once; a later update must not repeat it.
    s.sound.update();
    EXPECT_EQ(w.stopped, 1);
    cue->release();
}

TEST(SoundInterface, CueObjectsAreNamedByTheirIds) {
    ScratchFolder dir;
    Service s;
    s.sound.load(*parse(definition(dir)));
    PlayingSoundCue* a = s.bank()->playCue(L"ramp", true);
    PlayingSoundCue* b = s.bank()->playCue(L"ramp", true);
    // The id makes the name unique even for two handles of the same sound: id 7 would give
    // \"PlayingSoundCue_7\".
    EXPECT_EQ(a->getName(), L"PlayingSoundCue_" + std::to_wstring(a->getId()));
    EXPECT_NE(a->getName(), b->getName());
    a->release();
    b->release();
}

TEST(SoundInterface, FailedPrepareReleasesTheCallersCue) {
    ScratchFolder dir;
    Service s;
    s.sound.load(*parse(definition(dir)));
    auto* mine = new PlayingSoundCue(s.bank());
    CueWatcher w;
    w.watch(mine);
    // play takes over the caller's reference. With an index the bank does not know it returns null
    // and has already released the cue, so mine must be neither used nor released after this.
    EXPECT_EQ(s.bank()->play(999, mine, true), nullptr);
    EXPECT_EQ(w.destroyed, 1);
    // A cue whose wave is missing fails the same way.
    EXPECT_EQ(s.bank()->playCue(L"missing", true), nullptr);
}

TEST(SoundInterface, MissingOrBrokenBankFilesLeaveSilentBanks) {
    ScratchFolder dir;
    // This file exists and can be opened, so its failure comes from parsing, unlike the missing
    // file of the other bank.
    dir.write("broken.xsb", audiotest::bytesOf("ostrel-soundbank 1\ncue\n"));
    // Must be in place before the load, which is when the messages are written.
    LogCapture log;
    Service s;
    s.sound.load(*parse(L"<S DEFAULT_SOUNDBANK=\"Gone\">"
                        L"<SOUND_BANK NAME=\"Gone\"><FILE FILENAME=\"no\\such\\bank.xsb\"/></SOUND_BANK>"
                        L"<SOUND_BANK NAME=\"Broken\"><FILE FILENAME=\"" +
                        dir.dataName("broken.xsb") +
                        L"\"/></SOUND_BANK>"
                        L"<WAVE_BANK NAME=\"NoFile\"/></S>"));
    EXPECT_TRUE(log.contains(L"no\\such\\bank.xsb"));
    EXPECT_TRUE(log.contains(L"NoFile"));
    EXPECT_TRUE(log.contains(L"Sound bank rejected"));
    // Both failures leave the same result: a bank object that can be found and called, but answers
    // with an invalid index or null.
    for (const wchar_t* name : {L"Gone", L"Broken"}) {
        Soundbank* bank = s.sound.findSoundbank(name);
        ASSERT_NE(bank, nullptr) << name;
        EXPECT_EQ(bank->getXactSoundBank(), nullptr);
        EXPECT_EQ(bank->getCueIndex(L"ramp"), XACTINDEX_INVALID);
        EXPECT_EQ(bank->playCue(L"ramp", true), nullptr);
        const X3DAUDIO_VECTOR at{};
        EXPECT_EQ(bank->play3DCue(L"ramp", &at), nullptr);
    }
    // The default is found by name whether or not the bank has any content, so a default bank that
    // is not null may still play nothing.
    EXPECT_EQ(s.sound.getDefaultSoundbank(), s.sound.findSoundbank(L"Gone"));
    ASSERT_NE(s.sound.findWavebank(L"NoFile"), nullptr);
    s.sound.update();
}

TEST(SoundInterface, WithoutThreeDPositionedCuesPlayPlainly) {
    ScratchFolder dir;
    Service s(false);
    s.sound.load(*parse(definition(dir)));
    const X3DAUDIO_VECTOR far{100, 0, 0};
    Playing3DSoundCue* cue = s.bank()->play3DCue(L"ramp", &far);
    ASSERT_NE(cue, nullptr);
    // With 3D off the bank does not keep the cue in its list, so the caller holds the only
    // reference.
    EXPECT_EQ(s.bank()->getPlayingCueCount(), 0u);
    EXPECT_EQ(cue->getRefCount(), 1u);
    const auto out = s.render(10);
    EXPECT_EQ(out[2], rampSample(1)); // neither panned nor attenuated
    EXPECT_EQ(out[3], rampSample(1));
    cue->release();
}

TEST(SoundInterface, PositionedCuesFollowTheirEmitterAndLeaveTheListWhenDone) {
    // Fixes the tick count that decides when positions are refreshed, so the result does not
    // depend on the speed of the machine.
    crt::TestClock clock(5000000);
    ScratchFolder dir;
    Service s(true);
    ASSERT_TRUE(s.sound.isReady3D());
    EXPECT_EQ(s.sound.getDspTemplate().DstChannelCount, 2u);
    s.sound.load(*parse(definition(dir)));
    const X3DAUDIO_VECTOR right{2, 0, 0};
    Playing3DSoundCue* cue = s.bank()->play3DCue(L"forever", &right);
    ASSERT_NE(cue, nullptr);
    EXPECT_EQ(cue->getRefCount(), 2u); // the caller's and the bank list's
    EXPECT_EQ(s.bank()->getPlayingCueCount(), 1u);
    auto out = s.render(20);
    // In frame 10 the left sample is out[20] and the right one out[21]. An emitter two units to
    // the right must be heard on the right only.
    EXPECT_NEAR(out[2 * 10], 0.0f, 1e-6f);
    EXPECT_GT(std::fabs(out[2 * 10 + 1]), 0.01f);

    // Moved to the left; UPDATE_TICKS 0 refreshes at every update.
    cue->setPosition({-2, 0, 0});
    clock.advanceMs(1);
    s.sound.update();
    out = s.render(20);
    EXPECT_GT(std::fabs(out[2 * 10]), 0.01f);
    EXPECT_NEAR(out[2 * 10 + 1], 0.0f, 1e-6f);

    // Ended by a stop: one signal, then it leaves the list.
    CueWatcher w;
    w.watch(cue);
    cue->stop();
    // The stop has to be rendered before the update can learn of it and take the cue off the
    // bank's list.
    s.render(1000);
    s.sound.update();
    EXPECT_EQ(w.stopped, 1);
    EXPECT_EQ(s.bank()->getPlayingCueCount(), 0u);
    // The list has dropped its reference by now, so this one is the last and destroys the cue.
    cue->release();
    EXPECT_EQ(w.destroyed, 1);

    // Released by the caller before its sound ends: deleted when the engine reports the end.
    Playing3DSoundCue* shot = s.bank()->play3DCue(L"ramp", &right);
    CueWatcher w2;
    w2.watch(shot);
    // Goes from two references to one. The bank's list keeps the cue alive, but the caller must
    // not touch shot any more, since the update below deletes it.
    shot->release();
    EXPECT_EQ(w2.destroyed, 0);
    s.render(kRampFrames + 10);
    s.sound.update();
    EXPECT_EQ(w2.stopped, 1);
    EXPECT_EQ(w2.destroyed, 1);
    EXPECT_EQ(s.bank()->getPlayingCueCount(), 0u);
}

TEST(SoundInterface, HandlesOutliveTheServiceInertly) {
    ScratchFolder dir;
    // Held by pointer so that the service can be destroyed while a cue is still playing and its
    // handle is still held.
    auto s = std::make_unique<Service>();
    s->sound.load(*parse(definition(dir)));
    PlayingSoundCue* kept = s->bank()->playCue(L"forever", true);
    s.reset();    // the engine first, then banks and variables
    kept->stop(); // its engine cue is inert; the handle still answers
    EXPECT_TRUE(kept->isStopped());
    // The handle belongs to the caller and not to the service, so it still has to be released
    // after the service is gone.
    kept->release();
}
