// The mixer, pulled buffer by buffer without a device.
#include "AudioTestUtil.h"

#include "platform/audio/X3DAudio.h"

#include <cmath>

using namespace audiotest;

namespace {

void expectRamp(const std::vector<float>& out, size_t fromFrame, size_t rampStart, size_t count, float gain) {
    for (size_t i = 0; i < count; ++i) {
        const float want = rampSample(rampStart + i) * gain;
        ASSERT_EQ(out[2 * (fromFrame + i)], want) << "frame " << fromFrame + i;
        ASSERT_EQ(out[2 * (fromFrame + i) + 1], want) << "frame " << fromFrame + i;
    }
}

void expectSilent(const std::vector<float>& out, size_t fromFrame, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        ASSERT_EQ(out[2 * (fromFrame + i)], 0.0f) << "frame " << fromFrame + i;
        ASSERT_EQ(out[2 * (fromFrame + i) + 1], 0.0f) << "frame " << fromFrame + i;
    }
}

// Shared by the tests here, since onNote is a plain function with no object to store into; a test
// that counts notifications clears it first.
std::vector<XACT_NOTIFICATION>& notes() {
    static std::vector<XACT_NOTIFICATION> n;
    return n;
}
void onNote(const XACT_NOTIFICATION* n) {
    notes().push_back(*n);
}

} // namespace

TEST(AudioMix, CuePlaysItsSamplesOnBothOutputsThenStops) {
    Rig rig;
    IXACT3Cue* cue = rig.play("ramp");
    EXPECT_EQ(Rig::state(cue), XACT_STATE_PLAYING);
    const auto out = rig.render(kRampFrames + 200);
    expectRamp(out, 0, 0, kRampFrames, 1.0f);
    expectSilent(out, kRampFrames, 200);
    EXPECT_EQ(Rig::state(cue), XACT_STATE_STOPPED);
    cue->Release();
}

TEST(AudioMix, GlobalVolumeVariableScalesThroughCategoryCurve) {
    Rig rig;
    // The curve 0:0 100:1 turns 50 into a gain of 0.5.
    rig.setGlobal("SoundVolume", 50);
    IXACT3Cue* cue = rig.play("ramp");
    expectRamp(rig.render(kRampFrames), 0, 0, kRampFrames, 0.5f);
    cue->Release();

    // Out of range values are clamped to the variable's range.
    rig.setGlobal("SoundVolume", 250);
    float v = 0;
    rig.engine->GetGlobalVariable(rig.engine->GetGlobalVariableIndex("SoundVolume"), &v);
    EXPECT_EQ(v, 100.0f);
    // A variable of another category leaves this one alone.
    rig.setGlobal("MusicVolume", 0);
    cue = rig.play("ramp");
    expectRamp(rig.render(kRampFrames), 0, 0, kRampFrames, 1.0f);
    cue->Release();
}

TEST(AudioMix, VolumeFollowsVariableWhilePlaying) {
    Rig rig;
    IXACT3Cue* cue = rig.play("forever");
    const size_t chunk = 147; // divides the ramp's length
    expectRamp(rig.render(chunk), 0, 0, chunk, 1.0f);
    rig.setGlobal("MusicVolume", 50);
    // One buffer glides to the new volume, never beyond either end ...
    const auto glide = rig.render(chunk);
    for (size_t i = 0; i < chunk; ++i) {
        const float full = rampSample(chunk + i);
        EXPECT_LE(std::fabs(glide[2 * i]), std::fabs(full) + 1e-6f);
        EXPECT_GE(std::fabs(glide[2 * i]), std::fabs(full) * 0.5f - 1e-6f);
    }
    // ... then holds it exactly.
    expectRamp(rig.render(chunk), 0, 2 * chunk, chunk, 0.5f);
    cue->Release();
}

TEST(AudioMix, CueVariableCurveScalesOnlyThatCue) {
    Rig rig;
    IXACT3Cue* faded = rig.play("faded");
    const XACTVARIABLEINDEX fade = faded->GetVariableIndex("Fade");
    ASSERT_NE(fade, XACTVARIABLEINDEX_INVALID);
    faded->Stop(XACT_FLAG_STOP_IMMEDIATE);
    faded->Release();

    IXACT3Cue* cue = nullptr;
    ASSERT_EQ(rig.soundBank->Prepare(rig.soundBank->GetCueIndex("faded"), 0, 0, &cue), S_OK);
    EXPECT_EQ(Rig::state(cue), XACT_STATE_PREPARED);
    // Set between Prepare and Play, so 0.25 holds from the first frame and no glide blurs the
    // exact comparison.
    ASSERT_EQ(cue->SetVariable(fade, 0.25f), S_OK);
    ASSERT_EQ(cue->Play(), S_OK);
    expectRamp(rig.render(kRampFrames), 0, 0, kRampFrames, 0.25f);
    EXPECT_NE(cue->SetVariable(999, 1.0f), S_OK);
    cue->Release();
}

TEST(AudioMix, StopSilencesAtOnceOrAfterAShortRelease) {
    Rig rig;
    IXACT3Cue* cue = rig.play("forever");
    rig.render(100);
    cue->Stop(XACT_FLAG_STOP_IMMEDIATE);
    EXPECT_EQ(Rig::state(cue), XACT_STATE_STOPPED);
    expectSilent(rig.render(500), 0, 500);
    EXPECT_NE(cue->Play(), S_OK); // a stopped cue never restarts
    cue->Release();

    cue = rig.play("forever");
    rig.render(100);
    cue->Stop(XACT_FLAG_STOP_RELEASE);
    // A release needs mixing to finish, so the cue stays in STOPPING until the next render.
    EXPECT_EQ(Rig::state(cue), XACT_STATE_STOPPING);
    const auto out = rig.render(1000);
    // The release lasts about 5 ms, 220 frames at 44100 Hz. The cue stood at ramp frame 100, so
    // output frame i may be at most as loud as ramp frame 100 + i. Frame 220 is left unchecked.
    for (size_t i = 0; i < 220; ++i)
        EXPECT_LE(std::fabs(out[2 * i]), std::fabs(rampSample((100 + i) % kRampFrames)) + 1e-6f);
    expectSilent(out, 221, 1000 - 221);
    EXPECT_EQ(Rig::state(cue), XACT_STATE_STOPPED);
    cue->Release();
}

TEST(AudioMix, PauseSilencesAndResumeContinuesWhereItLeft) {
    Rig rig;
    IXACT3Cue* cue = rig.play("ramp");
    expectRamp(rig.render(100), 0, 0, 100, 1.0f);
    cue->Pause(TRUE);
    // Paused is an extra bit beside playing, not a state in its place.
    EXPECT_EQ(Rig::state(cue), XACT_STATE_PLAYING | XACT_STATE_PAUSED);
    expectSilent(rig.render(300), 0, 300);
    cue->Pause(FALSE);
    expectRamp(rig.render(100), 0, 100, 100, 1.0f);

    // Pausing a category holds its cues too.
    IXACT3Cue* music = rig.play("forever");
    // This cue still has ramp frames 200 to 440 to play and belongs to Sound, so pausing Music
    // would leave it audible.
    cue->Stop(XACT_FLAG_STOP_IMMEDIATE);
    const XACTCATEGORY cat = rig.engine->GetCategory("Music");
    ASSERT_NE(cat, XACTCATEGORY_INVALID);
    rig.engine->Pause(cat, TRUE);
    expectSilent(rig.render(200), 0, 200);
    rig.engine->Pause(cat, FALSE);
    // Nothing was mixed between playing the music and pausing it, so it still starts at frame 0.
    expectRamp(rig.render(100), 0, 0, 100, 1.0f);
    music->Release();
    cue->Release();
}

TEST(AudioMix, LoopCountRepeatsAndInfiniteNeverEnds) {
    Rig rig;
    IXACT3Cue* three = rig.play("loop3");
    // loop=2 means two repeats after the first play: 3 * 441 = 1323 frames of sound, then silence.
    const auto out = rig.render(3 * kRampFrames + 100);
    for (size_t k = 0; k < 3; ++k)
        expectRamp(out, k * kRampFrames, 0, kRampFrames, 1.0f);
    expectSilent(out, 3 * kRampFrames, 100);
    three->Release();

    IXACT3Cue* forever = rig.play("forever");
    // Twenty whole passes and 5 frames leave the cue at ramp frame 5; the next 436 frames run
    // exactly to the ramp's end, which keeps expectRamp within one pass.
    rig.render(20 * kRampFrames + 5);
    expectRamp(rig.render(kRampFrames - 5), 0, 5, kRampFrames - 5, 1.0f);
    EXPECT_EQ(Rig::state(forever), XACT_STATE_PLAYING);
    forever->Release();
}

TEST(AudioMix, OtherSampleRatesAreResampled) {
    Rig rig;
    IXACT3Cue* cue = rig.play("slow"); // 22050 Hz: each source frame lasts two output frames
    const auto out = rig.render(2 * kRampFrames + 10);
    // Source frame k lands on output frame 2k, whose left value is out[4k]; the next one, out[4k +
    // 2], is the midpoint between k and k + 1. The last source frame has no successor to average
    // with, so the loop stops one short.
    for (size_t k = 0; k + 1 < kRampFrames; ++k) {
        ASSERT_EQ(out[4 * k], rampSample(k));
        ASSERT_NEAR(out[4 * k + 2], (rampSample(k) + rampSample(k + 1)) / 2, 1e-6f);
    }
    expectSilent(out, 2 * kRampFrames, 10);
    cue->Release();
}

TEST(AudioMix, StereoWavesKeepTheirChannelsAndLoudSumsClamp) {
    Rig rig;
    // Built with the same arguments as the bank's stereo wave, whose two channels differ in every
    // frame, so swapped or merged channels show.
    const auto stereo = rampWave(kRampFrames, 44100, 2);
    IXACT3Cue* cue = rig.play("stereo");
    const auto out = rig.render(kRampFrames);
    for (size_t i = 0; i < kRampFrames; ++i) {
        ASSERT_EQ(out[2 * i], float(stereo.samples[2 * i]) / 32768.0f);
        ASSERT_EQ(out[2 * i + 1], float(stereo.samples[2 * i + 1]) / 32768.0f);
    }
    cue->Release();

    // The ramp's first sample is -7996 / 32768, about -0.244; forty times that is about -9.76, so
    // a peak of exactly 1 shows the clamp.
    rig.engine->SetVolume(rig.engine->GetCategory("Sound"), 40.0f);
    cue = rig.play("ramp");
    const auto loud = rig.render(kRampFrames);
    float peak = 0;
    for (float v : loud)
        peak = std::max(peak, std::fabs(v));
    EXPECT_EQ(peak, 1.0f);
    cue->Release();
}

TEST(AudioMix, OrderedVariationsTakeTurns) {
    Rig rig;
    const float a = 1000.0f / 32768.0f, b = -2000.0f / 32768.0f;
    // The turn outlives the cue instance, since each pass prepares a new one, and wraps from b
    // back to a. Both waves have 100 frames, so render(100) plays them out; after a shorter render
    // the released cue would sound on into the next pass.
    for (float want : {a, b, a}) {
        IXACT3Cue* cue = rig.play("seq");
        EXPECT_EQ(rig.render(100)[0], want);
        cue->Release();
    }
}

TEST(AudioMix, CueStopIsNotifiedOnTheMainThreadInDoWork) {
    notes().clear();
    Rig rig(XACT_RENDERER_NONE, onNote);
    XACT_NOTIFICATION_DESCRIPTION d;
    d.type = XACTNOTIFICATIONTYPE_CUESTOP;
    // With this flag the registration survives its first notification, which the later counts
    // need. No pCue is set, so stops of different cues are reported.
    d.flags = XACT_FLAG_NOTIFICATION_PERSIST;
    d.pvContext = &rig;
    ASSERT_EQ(rig.engine->RegisterNotification(&d), S_OK);

    IXACT3Cue* cue = rig.play("ramp");
    IXACT3Cue* kept = rig.play("forever");
    rig.render(kRampFrames + 10);
    EXPECT_TRUE(notes().empty()); // the mixer only queues
    rig.engine->DoWork();
    ASSERT_EQ(notes().size(), 1u);
    EXPECT_EQ(notes()[0].type, XACTNOTIFICATIONTYPE_CUESTOP);
    EXPECT_EQ(notes()[0].cue.pCue, cue);
    EXPECT_EQ(notes()[0].cue.pSoundBank, rig.soundBank);
    EXPECT_EQ(notes()[0].cue.cueIndex, rig.soundBank->GetCueIndex("ramp"));
    EXPECT_EQ(notes()[0].pvContext, &rig);
    rig.engine->DoWork();
    EXPECT_EQ(notes().size(), 1u);

    // A stop by the program is notified too.
    kept->Stop(XACT_FLAG_STOP_IMMEDIATE);
    rig.engine->DoWork();
    ASSERT_EQ(notes().size(), 2u);
    EXPECT_EQ(notes()[1].cue.pCue, kept);
    cue->Release();
    kept->Release();

    // A cue released while playing sounds to its end and is still notified.
    IXACT3Cue* dropped = rig.play("ramp");
    dropped->Release();
    expectRamp(rig.render(kRampFrames), 0, 0, kRampFrames, 1.0f);
    rig.engine->DoWork();
    EXPECT_EQ(notes().size(), 3u);
}

TEST(AudioMix, OneShotRegistrationFiresOnceAndCueFilterHolds) {
    notes().clear();
    Rig rig(XACT_RENDERER_NONE, onNote);
    IXACT3Cue* watched = nullptr;
    ASSERT_EQ(rig.soundBank->Prepare(rig.soundBank->GetCueIndex("ramp"), 0, 0, &watched), S_OK);
    XACT_NOTIFICATION_DESCRIPTION d;
    d.type = XACTNOTIFICATIONTYPE_CUESTOP;
    d.pCue = watched;
    ASSERT_EQ(rig.engine->RegisterNotification(&d), S_OK);
    IXACT3Cue* other = rig.play("ramp");
    watched->Play();
    // Both cues end in this one buffer, so the single note below shows that the filter drops the
    // other's stop.
    rig.render(kRampFrames + 1);
    rig.engine->DoWork();
    ASSERT_EQ(notes().size(), 1u);
    EXPECT_EQ(notes()[0].cue.pCue, watched);
    other->Release();
    watched->Release();
}

TEST(AudioMix, MissingWaveFailsPrepareWithOneLogLine) {
    // Declared before the rig, so the single line counted below includes whatever set-up would
    // log.
    LogCapture log;
    Rig rig;
    IXACT3Cue* cue = nullptr;
    const XACTINDEX missing = rig.soundBank->GetCueIndex("missing");
    // The sound bank loads although no wave bank Nowhere exists; the error comes at each Prepare,
    // but is logged once.
    EXPECT_EQ(rig.soundBank->Prepare(missing, 0, 0, &cue), XACTENGINE_E_NOWAVEBANK);
    EXPECT_EQ(cue, nullptr);
    EXPECT_EQ(rig.soundBank->Prepare(missing, 0, 0, &cue), XACTENGINE_E_NOWAVEBANK);
    EXPECT_EQ(LogCapture::lines().size(), 1u);
    EXPECT_TRUE(log.contains("missing"));
    EXPECT_EQ(rig.soundBank->GetCueIndex("Ramp"), XACTINDEX_INVALID); // names are exact
    EXPECT_EQ(rig.soundBank->Prepare(999, 0, 0, &cue), XACTENGINE_E_INVALIDCUEINDEX);
}

TEST(AudioMix, CuesHeldPastShutdownAreInert) {
    Rig rig;
    IXACT3Cue* held = rig.play("forever");
    IXACT3Cue* prepared = nullptr;
    rig.soundBank->Prepare(rig.soundBank->GetCueIndex("ramp"), 0, 0, &prepared);
    rig.render(10);
    // The engine goes first while both cues are still held. The pointer is cleared next because
    // ~Rig would otherwise release it a second time.
    rig.engine->Release();
    rig.engine = nullptr;
    EXPECT_EQ(Rig::state(held), XACT_STATE_STOPPED);
    EXPECT_NE(held->Play(), S_OK);
    EXPECT_NE(held->Stop(0), S_OK);
    EXPECT_NE(prepared->Play(), S_OK);
    held->Release();
    prepared->Release();
}

TEST(AudioMix, DestroyingABankStopsItsCues) {
    Rig rig;
    IXACT3Cue* cue = rig.play("forever");
    rig.soundBank->Destroy();
    rig.soundBank = nullptr;
    EXPECT_EQ(Rig::state(cue), XACT_STATE_STOPPED);
    expectSilent(rig.render(100), 0, 100);
    cue->Release();
}

TEST(AudioMix, RenderIsRefusedWhileADeviceOwnsTheMix) {
    Rig rig(nullptr); // SDL's dummy driver in the test environment
    float buf[64];
    EXPECT_EQ(rig.engine->Render(buf, 32), XACTENGINE_E_NORENDERER);
}

TEST(AudioMix, PositionedCueIsPannedAndAttenuated) {
    Rig rig;
    X3DAUDIO_HANDLE x3d;
    ASSERT_EQ(XACT3DInitialize(rig.engine, x3d), S_OK);
    X3DAUDIO_LISTENER listener;
    listener.OrientFront = {0, 0, 1};
    listener.OrientTop = {0, 1, 0};
    X3DAUDIO_EMITTER emitter;
    emitter.ChannelCount = 1;
    emitter.CurveDistanceScaler = 1.0f;
    emitter.DopplerScaler = 1.0f;
    // One source channel to two outputs: matrix[0] is the left gain, matrix[1] the right. dsp only
    // points at this array, so it must live as long as dsp is used.
    float matrix[2] = {};
    X3DAUDIO_DSP_SETTINGS dsp;
    dsp.pMatrixCoefficients = matrix;
    dsp.SrcChannelCount = 1;
    dsp.DstChannelCount = 2;

    emitter.Position = {4, 0, 0}; // to the right, 4 units away
    ASSERT_EQ(XACT3DCalculate(x3d, &listener, &emitter, &dsp), S_OK);
    EXPECT_NEAR(dsp.EmitterToListenerDistance, 4.0f, 1e-5f);
    EXPECT_NEAR(matrix[0], 0.0f, 1e-5f);
    // Level falls as 1 / distance, here 1/4. Fully to one side the gain is multiplied by sqrt(2),
    // which keeps the sum of squares of a centred sound: 2 + 0 = 1 + 1.
    EXPECT_NEAR(matrix[1], 0.25f * 1.41421356f, 1e-5f);
    EXPECT_NEAR(dsp.DopplerFactor, 1.0f, 1e-6f);

    emitter.Position = {0, 0, 0.5f}; // in front, inside the unit distance: centred, full level
    ASSERT_EQ(XACT3DCalculate(x3d, &listener, &emitter, &dsp), S_OK);
    EXPECT_NEAR(matrix[0], 1.0f, 1e-5f);
    EXPECT_NEAR(matrix[1], 1.0f, 1e-5f);

    emitter.Position = {-2, 0, 0};
    XACT3DCalculate(x3d, &listener, &emitter, &dsp);
    IXACT3Cue* cue = rig.play("ramp");
    ASSERT_EQ(XACT3DApply(&dsp, cue), S_OK);
    float distance = 0;
    // kSettings declares no Distance, yet the cue has it; XACT3DApply fills it from dsp.
    cue->GetVariable(cue->GetVariableIndex("Distance"), &distance);
    EXPECT_NEAR(distance, 2.0f, 1e-5f);
    const auto out = rig.render(50);
    for (size_t i = 1; i < 50; ++i) {
        EXPECT_EQ(out[2 * i + 1], 0.0f);
        EXPECT_NEAR(out[2 * i], rampSample(i) * 0.5f * 1.41421356f, 1e-5f);
    }
    cue->Release();
}

TEST(AudioMix, NamesFromTheCodePageMatchTheUtf8Files) {
    // The literals are split because a hex escape takes in all hex digits that follow: \x96
    // directly before ffnen would swallow both f's.
    Rig rig(XACT_RENDERER_NONE, nullptr, kSettings,
            "ostrel-soundbank 1\ncue \xC3\x96"
            "ffnen\n wave Test ramp\n");
    // The bank text spells the letter in UTF-8 as C3 96, but lookups take its single code page
    // byte D6.
    EXPECT_EQ(rig.soundBank->GetCueIndex("\xD6"
                                         "ffnen"),
              0);
    EXPECT_EQ(rig.soundBank->GetCueIndex("\xC3\x96"
                                         "ffnen"),
              XACTINDEX_INVALID);
}
