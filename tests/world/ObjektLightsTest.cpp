// Lights and sounds of world objects: light attach points switched by time
// windows, by the scene graph and by hand, with a deferred renderer's light
// list of their own; sound entries and ambient sounds on a sound service
// whose engine mixes on request.

#include "tests/engine/SoundTestUtil.h"
#include "tests/world/WorldDoubles.h"

#include "core/time/PerfTimer.h"
#include "platform/crt/Random.h"
#include "platform/crt/TickCount.h"
#include "render3d/deferred/DeferredLight.h"
#include "render3d/deferred/DeferredRenderer.h"
#include "world/OstrelObjekt/MeshObjekt.h"
#include "world/OstrelObjekt/WorldClock.h"
#include "world/scene/SceneGraph.h"
#include "world/scene/WorldSceneSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <string>

using namespace Ostrel;
using worldtest::Held;
using worldtest::makeBox;

namespace {

// The deal generator's state one step back: x' = x * 214013 + 2531011 (mod 2^32).
uint32_t stateBefore(uint32_t state) {
    uint32_t inverse = 214013; // Newton's iteration for the inverse modulo 2^32
    for (int i = 0; i < 5; ++i)
        inverse *= 2u - 214013u * inverse;
    return (state - 2531011u) * inverse;
}

// Sets the deal generator so that its next draw (bits 16..30 of the new state) is r.
void nextDrawIs(uint32_t r) { crt::setRandState(stateBefore(r << 16)); }

class ObjektLights : public worldtest::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        WorldObjekt::setDeferredRenderer(&renderer);
        auto* lantern = new DeferredLight(L"Laterne", DLT_POINT);
        ASSERT_TRUE(renderer.addLightTemplate(lantern, false));
        lantern->release();
        // A second template of a known name is refused unless it replaces.
        auto* other = new DeferredLight(L"Laterne", DLT_SPOT);
        EXPECT_FALSE(renderer.addLightTemplate(other, false));
        other->release();
        graph.setObjektManager(nullptr);
    }
    void TearDown() override {
        WorldObjekt::setDeferredRenderer(nullptr);
        WorldTest::TearDown();
    }
    // An object with one light of the template, its times as given.
    Held lamp(const std::wstring& on, const std::wstring& off, const std::wstring& light = L"Laterne") {
        return Held(makeBox(L"lampe", L"<BASE_DATA><LIGHT_PARAMS><LIGHT_ATTACH NAME=\"p\" LIGHT_NAME=\"" + light +
                                          L"\" LIGHT_ON=\"" + on + L"\" LIGHT_OFF=\"" + off +
                                          L"\"><POSITION X=\"0\" Y=\"2\" Z=\"0\"/></LIGHT_ATTACH></LIGHT_PARAMS>"
                                          L"</BASE_DATA>"));
    }
    bool burns(WorldObjekt& o) {
        const auto& lights = renderer.getActiveLights();
        DeferredLight* l = o.getLightAttachPoints()[0]->getLight();
        return l && std::find(lights.begin(), lights.end(), l) != lights.end();
    }
    DeferredRenderer renderer{nullptr};
    WorldSceneGraph graph;
};

} // namespace

TEST_F(ObjektLights, TimeWindowsSwitchTheLights) {
    struct Case {
        const wchar_t* on;
        const wchar_t* off;
        bool startsOn;
        double time;
        bool on_after;
    };
    const Case cases[] = {
        // The window wraps around midnight: on above 18 and below 6.
        {L"18", L"6", false, 20, true},
        {L"18", L"6", false, 3, true},
        {L"18", L"6", false, 12, false},
        {L"18", L"6", true, 12, false},
        {L"18", L"6", true, 20, true},
        {L"18", L"6", false, 18, false}, // the switch times themselves change nothing
        {L"18", L"6", true, 18, true},
        {L"18", L"6", true, 6, true},
        // A window within the day: on between 6 and 18.
        {L"6", L"18", false, 12, true},
        {L"6", L"18", false, 20, false},
        {L"6", L"18", true, 20, false},
        {L"6", L"18", true, 3, false},
        // Equal times: never on; off at every other time.
        {L"5", L"5", false, 7, false},
        {L"5", L"5", true, 7, false},
        {L"5", L"5", true, 5, true},
        // The defaults (on 3.5, off 1.5): burning above 3.5 and below 1.5.
        {L"", L"", false, 4, true},
        {L"", L"", false, 1, true},
        {L"", L"", true, 2, false},
        // A spread leaves the effective time at the base for the object read.
        {L"18 3", L"6 1", false, 17, false},
    };
    for (const Case& c : cases) {
        Held o = lamp(c.on, c.off);
        graph.addObject(o.get(), true);
        WorldObjekt::LightAttachPoint& p = *o->getLightAttachPoints()[0];
        if (c.startsOn)
            p.switchOn();
        o->updateLightsByTime(c.time);
        EXPECT_EQ(p.isOn(), c.on_after) << c.on << "/" << c.off << " at " << c.time;
        EXPECT_EQ(burns(*o), c.on_after) << c.on << "/" << c.off << " at " << c.time;
        graph.removeObject(o.get(), true);
    }
}

// The scene graph hands the sun's time of day (hours since midnight) to its
// objects whenever the time changes, by command or by the sun's reader; the
// game clock alone moves no light, as the sun's day does not run by itself.
TEST_F(ObjektLights, TheSunsTimeOfDaySwitchesTheLightsOfTheSceneGraph) {
    Held night = lamp(L"18", L"6"); // across midnight
    Held day = lamp(L"6", L"18");
    Held late = lamp(L"22", L"2"); // across midnight, short
    Held outside = lamp(L"18", L"6"); // never enters the scene graph
    // A static mesh's emissive glow follows the lights the time switches.
    XMLNode signNode = testsupport::parse(
        L"<OBJEKT NAME=\"schild\"><BASE_DATA><LIGHT_PARAMS><LIGHT_ATTACH LIGHT_NAME=\"Laterne\" LIGHT_ON=\"18\" "
        L"LIGHT_OFF=\"6\"/></LIGHT_PARAMS></BASE_DATA><MESH_DATA SWITCH_EMISSIVE_OFF=\"1\" EMISSIVE_AMOUNT=\"2\"/>"
        L"</OBJEKT>");
    Held sign(new MeshObjekt(signNode, nullptr));
    for (WorldObjekt* o : {night.get(), day.get(), late.get(), sign.get()})
        graph.addObject(o, true);

    crt::TestClock clock;
    PerfTimer timer;
    setWorldClock(&timer);
    LookAtCamera* camera = worldtest::makeCamera(L"Blick", D3DXVECTOR3(0, 2, -5), D3DXVECTOR3(0, 0, 0));

    struct Step {
        const wchar_t* line; // a console line, or null: ten hours of the game clock in frames
        double hour;         // the time of day after it
        bool night, day, late;
    };
    const Step steps[] = {
        {L"SUN_SetTime 20 0 0", 20, true, false, false},
        {L"SUN_SetTime 23 30 0", 23.5, true, false, true},
        {L"SUN_SetTime 1 0 0", 1, true, false, true}, // past midnight
        {L"SUN_SetTime 3 0 0", 3, true, false, false},
        {nullptr, 3, true, false, false},
        {L"SUN_SetTime 12 0 0", 12, false, true, false},
        {L"SUN_SetTime 18 0 0", 18, false, true, false}, // a switch time itself changes nothing
        {L"SUN_SetDayDuration 120", 18, false, true, false},
        {L"SUN_SetTime 18 0 36", 18.01, true, false, false},
        {L"SUN_SetTime -1 0 0", 23, true, false, true},
        {L"SUN_SetTime 6 30 0", 6.5, false, true, false},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.line ? std::string(st.line, st.line + std::wcslen(st.line)) : std::string("game clock"));
        if (st.line) {
            TypedConsoleCommand typed(st.line);
            ConsoleCommandBus::getInstance().execute(typed);
        } else {
            for (int frame = 0; frame < 600; ++frame) {
                clock.advanceMs(60000);
                timer.update();
                for (WorldObjekt* o : {night.get(), day.get(), late.get(), sign.get()})
                    o->update(*camera, 60.0);
            }
            EXPECT_GT(worldGameDelta(), 0.0);
        }
        EXPECT_NEAR(graph.getTimeOfDay(), st.hour, 1e-9);
        EXPECT_EQ(night->getLightAttachPoints()[0]->isOn(), st.night);
        EXPECT_EQ(burns(*night), st.night);
        EXPECT_EQ(day->getLightAttachPoints()[0]->isOn(), st.day);
        EXPECT_EQ(burns(*day), st.day);
        EXPECT_EQ(late->getLightAttachPoints()[0]->isOn(), st.late);
        EXPECT_EQ(sign->getLightAttachPoints()[0]->isOn(), st.night);
        EXPECT_EQ(static_cast<MeshObjekt*>(sign.get())->getEmissive(), st.night ? 2.0f : 0.0f);
        EXPECT_FALSE(outside->getLightAttachPoints()[0]->isOn());
    }
    camera->release();
    setWorldClock(nullptr);

    // The sun's reader sets the time as the command does.
    XMLNode evening = testsupport::parse(L"<SUN_LIGHT><UHRZEIT STUNDE=\"21\"/></SUN_LIGHT>");
    graph.getSunLight().load(evening);
    EXPECT_TRUE(burns(*night));
    EXPECT_FALSE(burns(*day));
    for (WorldObjekt* o : {night.get(), day.get(), late.get(), sign.get()})
        graph.removeObject(o, true);
}

// A world loaded for a scene node starts with its lights at the node's time.
TEST_F(ObjektLights, ALoadedWorldStartsAtItsTimeOfDay) {
    for (int hour : {20, 12}) {
        XMLNode node = testsupport::parse(
            L"<SCENE><SUN_LIGHT><UHRZEIT STUNDE=\"" + std::to_wstring(hour) + L"\"/></SUN_LIGHT>"
            L"<OBJEKT NAME=\"laterne\" TYPE=\"MESH\"><BASE_DATA><LIGHT_PARAMS><LIGHT_ATTACH LIGHT_NAME=\"Laterne\" "
            L"LIGHT_ON=\"18\" LIGHT_OFF=\"6\"/></LIGHT_PARAMS></BASE_DATA></OBJEKT></SCENE>");
        std::unique_ptr<LoadedWorldScene> scene = makeWorldScene(node);
        WorldObjekt* o = scene->getObjektManager().getObjekt(L"laterne");
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(burns(*o), hour == 20) << hour;
    }
}

TEST_F(ObjektLights, SwitchingByHandByTheSceneGraphAndWithoutATemplate) {
    Held o = lamp(L"18", L"6");
    WorldObjekt::LightAttachPoint& p = *o->getLightAttachPoints()[0];

    // Outside the scene graph, or without automatic switching, the time does nothing.
    o->updateLightsByTime(20.0);
    EXPECT_FALSE(p.isOn());
    graph.addObject(o.get(), true);
    o->setLightsOn(false, false);
    XMLNode manual = testsupport::parse(L"<OBJEKT NAME=\"m\"><BASE_DATA><LIGHT_PARAMS AUTO_SWITCH_LIGHTS=\"0\">"
                                        L"<LIGHT_ATTACH LIGHT_NAME=\"Laterne\"/></LIGHT_PARAMS></BASE_DATA></OBJEKT>");
    Held hand(new worldtest::BoxObjekt(manual, nullptr));
    graph.addObject(hand.get(), true);
    hand->updateLightsByTime(20.0);
    EXPECT_FALSE(hand->getLightAttachPoints()[0]->isOn());

    // Twice on adds the light once; off and on again brings back the same light.
    p.switchOn();
    p.switchOn();
    DeferredLight* light = p.getLight();
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->getName(), L"Laterne");
    EXPECT_EQ(renderer.getActiveLights().size(), 1u);
    EXPECT_EQ(light->getAttachPoint(), &p);
    p.switchOff();
    EXPECT_TRUE(renderer.getActiveLights().empty());
    p.switchOn();
    EXPECT_EQ(p.getLight(), light);
    EXPECT_EQ(renderer.getActiveLights().size(), 1u);

    // The light follows the object: its point lies 2 above the object's origin.
    o->setPosition(D3DXVECTOR3(4.0f, 1.0f, -3.0f));
    const D3DXVECTOR3& at = light->getAttachPoint()->getWorldPosition();
    EXPECT_FLOAT_EQ(at.x, 4.0f);
    EXPECT_FLOAT_EQ(at.y, 3.0f);
    EXPECT_FLOAT_EQ(at.z, -3.0f);
    const D3DXVECTOR3 lit = light->getWorldPosition();
    EXPECT_FLOAT_EQ(lit.x, 4.0f);
    EXPECT_FLOAT_EQ(lit.y, 3.0f);
    EXPECT_FLOAT_EQ(lit.z, -3.0f);

    // Leaving the scene graph switches the lights off; entering with LIGHTS_ON switches them on.
    graph.removeObject(o.get(), true);
    EXPECT_FALSE(p.isOn());
    EXPECT_TRUE(renderer.getActiveLights().empty());
    o->setLightsOn(true, false);
    EXPECT_FALSE(p.isOn()) << "automatic lights wait for the scene graph";
    graph.addObject(o.get(), true);
    EXPECT_TRUE(p.isOn());
    graph.removeObject(o.get(), true);

    // Without automatic switching, on means on at once.
    XMLNode plain = testsupport::parse(L"<OBJEKT NAME=\"h\"><BASE_DATA><LIGHT_PARAMS AUTO_SWITCH_LIGHTS=\"0\">"
                                       L"<LIGHT_ATTACH LIGHT_NAME=\"Laterne\"/></LIGHT_PARAMS></BASE_DATA></OBJEKT>");
    Held direct(new worldtest::BoxObjekt(plain, nullptr));
    direct->setLightsOn(true, false);
    EXPECT_TRUE(direct->getLightAttachPoints()[0]->isOn());
    direct->setLightsOn(false, true);
    EXPECT_FALSE(direct->getLightAttachPoints()[0]->isOn());
    EXPECT_TRUE(direct->getAutoSwitchLights()) << "automatic set switches it on";

    // A name without template: marked on without a light, then marked off.
    Held dark = lamp(L"18", L"6", L"Fehlt");
    WorldObjekt::LightAttachPoint& q = *dark->getLightAttachPoints()[0];
    q.switchOn();
    EXPECT_TRUE(q.isOn());
    EXPECT_EQ(q.getLight(), nullptr);
    q.switchOff();
    EXPECT_FALSE(q.isOn());

    // A light that burns leaves the renderer when its object dies.
    graph.addObject(direct.get(), true);
    direct->setLightsOn(true, false);
    const size_t burning = renderer.getActiveLights().size();
    ASSERT_GT(burning, 0u);
    direct.reset();
    EXPECT_EQ(renderer.getActiveLights().size(), burning - 1);
}

TEST_F(ObjektLights, CopiesDrawTheirSwitchTimesWithinTheSpread) {
    Held o = lamp(L"18 2", L"6 1");
    struct Draw {
        uint32_t r;
        float on;
    };
    // effective = base + spread - 2 u spread, u = r / 32767; one draw for on, then one for off.
    const Draw draws[] = {{0, 20.0f}, {32767, 16.0f}};
    for (const Draw& d : draws) {
        // The first draw is r; the second follows from it.
        nextDrawIs(d.r);
        const uint32_t start = crt::randState();
        crt::rand();
        const float u2 = static_cast<float>(crt::rand()) / 32767.0f;
        crt::setRandState(start);
        Held copy(o->clone());
        const WorldObjekt::LightAttachPoint& p = *copy->getLightAttachPoints()[0];
        EXPECT_FLOAT_EQ(p.getOnTime(), d.on) << d.r;
        EXPECT_FLOAT_EQ(p.getOffTime(), 6.0f + 1.0f - 2.0f * u2 * 1.0f) << d.r;
        EXPECT_FALSE(p.isOn());
        EXPECT_EQ(p.getLight(), nullptr);
        EXPECT_EQ(p.getLightName(), L"Laterne");
    }
    // The object read keeps the bases.
    EXPECT_EQ(o->getLightAttachPoints()[0]->getOnTime(), 18.0f);
    EXPECT_EQ(o->getLightAttachPoints()[0]->getOffTime(), 6.0f);
}

// Sounds, on a sound service of the test's own.
class ObjektSounds : public worldtest::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        service.sound.load(*soundtest::parse(soundtest::definition(dir)));
        ASSERT_NE(service.bank(), nullptr);
        WorldObjekt::setSoundService(&service.sound);
    }
    void TearDown() override {
        WorldObjekt::setSoundService(nullptr);
        WorldTest::TearDown();
    }
    static size_t cuesOf(const WorldObjekt& o) {
        size_t n = 0;
        for (const WorldObjekt::PlayableSound* s : o.getSounds())
            n += s->getPlayingCues().size();
        return n;
    }
    crt::TestClock clock{5000000};
    soundtest::ScratchFolder dir;
    soundtest::Service service{true};
};

TEST_F(ObjektSounds, EntriesPlayAtTheObjectAndLeaveWhenTheirCueEnds) {
    Held o(makeBox(L"quelle",
                   L"<BASE_DATA><POSITION X=\"2\" Y=\"0\" Z=\"0\"/></BASE_DATA>"
                   L"<SOUNDS><SOUND NAME=\"ton\" SOUNDBANK=\"Bank\" CUE_NAME=\"ramp\"/>"
                   L"<SOUND NAME=\"ton\" SOUNDBANK=\"Bank\" CUE_NAME=\"forever\"/>"
                   L"<SOUND NAME=\"kurz\" SOUNDBANK=\"Bank\" CUE_NAME=\"ramp\"/>"
                   L"<SOUND NAME=\"ohnebank\" SOUNDBANK=\"Fehlt\" CUE_NAME=\"ramp\"/>"
                   L"<SOUND NAME=\"ohnecue\" SOUNDBANK=\"Bank\" CUE_NAME=\"Fehlt\"/></SOUNDS>"));
    struct Miss {
        const wchar_t* name;
        const char* why;
    };
    for (const Miss& m : {Miss{L"fehlt", "no entry"}, Miss{L"ohnebank", "no bank"}, Miss{L"ohnecue", "no cue"},
                          Miss{L"TON", "names are exact"}})
        EXPECT_EQ(o->playSound(m.name, nullptr), nullptr) << m.why;
    Held other(makeBox(L"andere"));
    WorldObjekt* holder = other.get();
    EXPECT_EQ(o->playSound(L"ton", &holder), nullptr) << "the requester holds another object";

    // Two entries of one name: the later plays.
    WorldObjekt* self = o.get();
    PlayingSoundCue* cue = o->playSound(L"ton", &self);
    ASSERT_NE(cue, nullptr);
    EXPECT_TRUE(o->getSounds()[0]->getPlayingCues().empty());
    ASSERT_EQ(o->getSounds()[1]->getPlayingCues().size(), 1u);
    EXPECT_EQ(cue->getRefCount(), 3u) << "the caller's, the entry's and the bank's";
    auto* placed = dynamic_cast<Playing3DSoundCue*>(cue);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->getEmitter().Position.x, 2.0f);

    // The cue follows the object while it plays.
    o->setPosition(D3DXVECTOR3(-3.0f, 1.0f, 0.5f));
    o->updateSoundPositions();
    EXPECT_EQ(placed->getEmitter().Position.x, -3.0f);
    EXPECT_EQ(placed->getEmitter().Position.y, 1.0f);
    EXPECT_EQ(placed->getEmitter().Position.z, 0.5f);
    cue->release();

    // A short cue ends by itself and leaves its entry.
    PlayingSoundCue* shot = o->playSound(L"kurz", nullptr);
    ASSERT_NE(shot, nullptr);
    shot->release();
    EXPECT_EQ(o->getSounds()[2]->getPlayingCues().size(), 1u);
    service.render(audiotest::kRampFrames + 10);
    service.sound.update();
    EXPECT_TRUE(o->getSounds()[2]->getPlayingCues().empty());
    o->updateSoundPositions(); // the ended cue is no longer touched

    // The object's end stops what still plays.
    soundtest::CueWatcher w;
    w.watch(o->getSounds()[1]->getPlayingCues()[0]);
    o.reset();
    EXPECT_EQ(w.stopped, 1);
    EXPECT_EQ(w.destroyed, 0) << "the bank keeps the stopping cue until the engine reports it";
    service.render(1000);
    service.sound.update();
    EXPECT_EQ(w.destroyed, 1);
}

TEST_F(ObjektSounds, AmbientSoundsStartOnceWithADrawnCount) {
    struct Case {
        const wchar_t* counts;
        const wchar_t* names;
        uint32_t draw;
        size_t want;
    };
    const Case cases[] = {
        {L"ANZ_SOUNDS_MIN=\"1\" ANZ_SOUNDS_MAX=\"3\"", L"\"|a|\" \"|b|\"", 0, 3},
        {L"ANZ_SOUNDS_MIN=\"1\" ANZ_SOUNDS_MAX=\"3\"", L"\"|a|\" \"|b|\"", 32767, 1},
        {L"ANZ_SOUNDS_MIN=\"2\"", L"\"|a|\"", 16000, 2},
        {L"ANZ_SOUNDS_MIN=\"2\"", L"", 0, 0}, // an empty list plays nothing
        {L"ANZ_SOUNDS_MIN=\"1\"", L"\"|fehlt|\"", 0, 0},
    };
    for (const Case& c : cases) {
        Held o(makeBox(L"wald", L"<SOUNDS><SOUND NAME=\"a\" SOUNDBANK=\"Bank\" CUE_NAME=\"forever\"/>"
                                L"<SOUND NAME=\"b\" SOUNDBANK=\"Bank\" CUE_NAME=\"forever\"/></SOUNDS>"
                                L"<AMBIENT_SOUNDS " +
                                    std::wstring(c.counts) + L">" + c.names + L"</AMBIENT_SOUNDS>"));
        nextDrawIs(c.draw);
        o->startAmbientSounds();
        EXPECT_EQ(cuesOf(*o), c.want) << c.counts << " draw " << c.draw;
        EXPECT_TRUE(o->getAmbientSoundsStarted());
        o->startAmbientSounds();
        EXPECT_EQ(cuesOf(*o), c.want) << "a second start plays nothing";
        // A copy starts its own, once.
        Held copy(o->clone());
        nextDrawIs(c.draw);
        copy->startAmbientSounds();
        EXPECT_EQ(cuesOf(*copy), c.want);
    }
    service.render(1000);
    service.sound.update();
}

// A name draw of 0 picks the last name.
TEST_F(ObjektSounds, AmbientNamesAreDrawnFromTheList) {
    Held o(makeBox(L"wald", L"<SOUNDS><SOUND NAME=\"a\" SOUNDBANK=\"Bank\" CUE_NAME=\"forever\"/>"
                            L"<SOUND NAME=\"b\" SOUNDBANK=\"Bank\" CUE_NAME=\"forever\"/></SOUNDS>"
                            L"<AMBIENT_SOUNDS ANZ_SOUNDS_MIN=\"1\"> \"|a|\" \"|b|\" </AMBIENT_SOUNDS>"));
    // One draw for the count (any: min = max = 1), then 0 for the name.
    nextDrawIs(0);
    crt::setRandState(stateBefore(crt::randState()));
    o->startAmbientSounds();
    EXPECT_EQ(o->getSounds()[1]->getPlayingCues().size(), 1u) << "index (n - 1) + 0 = 1";
    EXPECT_TRUE(o->getSounds()[0]->getPlayingCues().empty());
    service.render(100);
    service.sound.update();
}
