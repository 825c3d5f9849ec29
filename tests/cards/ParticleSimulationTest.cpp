// Live particles and emitters on a fixed frame step: motion, curves, ageing
// and the end; emission rates, windows, weights, circles, paths; spawning at
// a point, on a table object, over a window and along a path; layers.

#include "ParticleTestUtil.h"

#include "core/Logger.h"
#include "core/Spline.h"

#include <cmath>
#include <map>

using namespace Solitaire;
using namespace parttest;
using Ostrel::LogCapture;

namespace {

using ParticleSimulation = ParticleTest;

constexpr uint16_t kAllLayers = PARTICLE_LAYER_ALL;

// Direction of a vector in degrees, above 0.5 and up to 360.5. atan2 gives -180 to 180, and values
// up to 0.5 are raised by a full turn: -90 becomes 270, and both -0.01 and 0.01 land near 360, so
// rounding around angle 0 does not upset a comparison with 360.
float angleOf(const D3DXVECTOR2& v) {
    float a = std::atan2(v.y, v.x) * 57.29578f;
    return a <= 0.5f ? a + 360.0f : a;
}

} // namespace

TEST_F(ParticleSimulation, AParticleMovesUnderGravityTurnsFadesAndDies) {
    // Times inside the curves are fractions of the life, so DELTA_TIME 1 is reached at 2 s. The
    // scale runs from 1 on both axes to (3, 2).
    load(LR"(<P><PARTIKEL_VORLAGE NAME="dot" LIFETIME="2" SPEED="10" DIRECTION="0" GRAVITATION="0 20"
                 ROTATION="30" ROTATION_SPEED="90" SIZE="8 8">
            <COLOR_AT_LIFE><VALUE_DELTATIME VALUE="FFFFFFFF"/><VALUE_DELTATIME VALUE="00FFFFFF" DELTA_TIME="1"/></COLOR_AT_LIFE>
            <SCALE_AT_LIFE><VALUE_DELTATIME VALUE="1"/><VALUE_DELTATIME VALUE="3 2" DELTA_TIME="1"/></SCALE_AT_LIFE>
        </PARTIKEL_VORLAGE></P>)");
    SolPartikel* p = manager().findTemplate(L"dot")->clone();
    p->start(D3DXVECTOR2(100, 50));
    EXPECT_FLOAT_EQ(p->getCurrentColour().a, 1.0f);
    // The new velocity moves the particle: semi-implicit steps.
    p->update(0.5f);
    // Gravity acts first: velocity y is 0 + 20 x 0.5 = 10, and the new value moves the particle to
    // 50 + 10 x 0.5 = 55. Using the old velocity would leave it at 50.
    EXPECT_FLOAT_EQ(p->getVelocity().x, 10.0f);
    EXPECT_FLOAT_EQ(p->getVelocity().y, 10.0f);
    EXPECT_FLOAT_EQ(p->getPosition().x, 105.0f);
    EXPECT_FLOAT_EQ(p->getPosition().y, 55.0f);
    EXPECT_FLOAT_EQ(p->getRotation(), 75.0f);
    EXPECT_FLOAT_EQ(p->getCurrentColour().a, 0.75f) << "a quarter of the life";
    p->update(0.5f);
    EXPECT_FLOAT_EQ(p->getPosition().y, 65.0f);
    EXPECT_FLOAT_EQ(p->getCurrentColour().a, 0.5f);
    // At half the life the scale is (2, 1.5), which turns 8 x 8 into 16 x 12.
    EXPECT_FLOAT_EQ(p->getCurrentSize().x, 16.0f);
    EXPECT_FLOAT_EQ(p->getCurrentSize().y, 12.0f);
    EXPECT_FALSE(p->isFinished());
    // The age reaches exactly 2 here, as halves add up without rounding; reaching the lifetime is
    // enough to finish.
    p->update(0.5f);
    p->update(0.5f);
    EXPECT_TRUE(p->isFinished());
    EXPECT_FLOAT_EQ(p->getCurrentColour().a, 0.0f);
    const D3DXVECTOR2 last = p->getPosition();
    p->update(0.5f);
    EXPECT_EQ(p->getPosition().x, last.x) << "a finished particle no longer moves";
    p->release();
}

TEST_F(ParticleSimulation, LifetimesEndAtOnceNeverOrWhenTheOverrideSays) {
    load(L"<P><PARTIKEL_VORLAGE NAME=\"none\"/><PARTIKEL_VORLAGE NAME=\"forever\" LIFETIME=\"-1\"/>"
         L"<PARTIKEL_VORLAGE NAME=\"short\" LIFETIME=\"0.5\"/></P>");
    SolPartikel* none = manager().findTemplate(L"none")->clone();
    none->start(D3DXVECTOR2(0, 0));
    none->update(0.01f);
    EXPECT_TRUE(none->isFinished()) << "no LIFETIME ends at the first update";

    SolPartikel* forever = manager().findTemplate(L"forever")->clone();
    forever->start(D3DXVECTOR2(0, 0));
    for (int i = 0; i < 100; ++i)
        forever->update(1.0f);
    EXPECT_FALSE(forever->isFinished());
    // The override takes effect at once, without an update in between.
    forever->setFinishOverride(1);
    EXPECT_TRUE(forever->isFinished());

    SolPartikel* kept = manager().findTemplate(L"short")->clone();
    kept->start(D3DXVECTOR2(0, 0));
    kept->setFinishOverride(-1);
    for (int i = 0; i < 10; ++i)
        kept->update(0.25f);
    EXPECT_FALSE(kept->isFinished()) << "-1 keeps it past its lifetime";
    // 0 hands the decision back to the lifetime of 0.5 s, which has passed after 2.5 s of updates.
    kept->setFinishOverride(0);
    EXPECT_TRUE(kept->isFinished());
    for (SolPartikel* p : {none, forever, kept})
        p->release();
}

TEST_F(ParticleSimulation, AnEmitterAtAPointEmitsAtItsRateAndItsParticlesMoveFadeAndDie) {
    load(LR"(<P>
        <PARTIKEL_VORLAGE NAME="spark" LIFETIME="1" SPEED="40" DIRECTION="-90">
            <COLOR_AT_LIFE><VALUE_DELTATIME VALUE="FFFFFFFF"/><VALUE_DELTATIME VALUE="00FFFFFF" DELTA_TIME="1"/></COLOR_AT_LIFE>
        </PARTIKEL_VORLAGE>
        <EMITTER_VORLAGE NAME="fountain" LIFETIME="1" PPS="10" MAXPARTIKEL="5"><PARTIKEL>"|spark|"</PARTIKEL></EMITTER_VORLAGE>
    </P>)");
    SolPartikelEmitter* e = manager().spawn(L"fountain", D3DXVECTOR2(200, 300));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->getMaximumCount(), 5u);
    // 0.35 s at one emission per 0.1 s makes three and leaves 0.05 s in the accumulator for the
    // next update.
    manager().update(0.35f, kAllLayers);
    ASSERT_EQ(manager().getLiveParticles().size(), 3u);
    EXPECT_NEAR(e->getAccumulator(), 0.05f, 1e-5f);
    // Emitted during this update, the particles also moved with the full frame time.
    for (SolPartikel* p : manager().getLiveParticles()) {
        EXPECT_NEAR(p->getPosition().x, 200.0f, 1e-3f);
        // -90 degrees points up the screen, where y falls: 300 - 14 = 286.
        EXPECT_NEAR(p->getPosition().y, 300.0f - 40.0f * 0.35f, 1e-3f);
        EXPECT_NEAR(p->getCurrentColour().a, 0.65f, 1e-5f);
    }
    // With the carried 0.05 s at least three more would be due, but only two are left up to
    // MAXPARTIKEL.
    manager().update(0.35f, kAllLayers);
    EXPECT_EQ(e->getEmitted(), 5u) << "the maximum count stops it";
    EXPECT_EQ(manager().getLiveParticles().size(), 5u);
    // The emitter and the first three particles are now 1.05 s old, past their lifetime of 1; the
    // later two have reached 0.7 s.
    manager().update(0.35f, kAllLayers);
    EXPECT_TRUE(manager().getLiveEmitters().empty()) << "the emitter ended with its lifetime";
    EXPECT_EQ(manager().getLiveParticles().size(), 2u) << "the first three died; the others live on";
    manager().update(0.35f, kAllLayers);
    EXPECT_TRUE(manager().getLiveParticles().empty());
}

TEST_F(ParticleSimulation, CircleEntriesSpreadTheirParticlesEvenly) {
    load(L"<P><PARTIKEL_VORLAGE NAME=\"dot\" LIFETIME=\"5\" SPEED=\"10\"/>"
         L"<EMITTER_VORLAGE NAME=\"ring\" LIFETIME=\"5\" PPS=\"100\"><VORLAGE NAME=\"dot\" MAX_ANZ=\"4\" "
         L"CIRCLE=\"1\"/></EMITTER_VORLAGE></P>");
    manager().spawn(L"ring", D3DXVECTOR2(0, 0));
    // Ten emissions are due, but the entry's MAX_ANZ allows four. CIRCLE divides the full turn by
    // that number, 360 / 4 = 90 degrees, and the first particle already gets one step.
    manager().update(0.1f, kAllLayers);
    const auto& live = manager().getLiveParticles();
    ASSERT_EQ(live.size(), 4u);
    const float want[] = {90, 180, 270, 360};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(angleOf(live[i]->getVelocity()), want[i], 0.01f) << i;
}

TEST_F(ParticleSimulation, WeightsChooseEntriesInProportion) {
    load(L"<P><PARTIKEL_VORLAGE NAME=\"a\" LIFETIME=\"100\"/><PARTIKEL_VORLAGE NAME=\"b\" LIFETIME=\"100\"/>"
         L"<EMITTER_VORLAGE NAME=\"mix\" LIFETIME=\"100\" PPS=\"1000\">"
         L"<VORLAGE NAME=\"a\" PROP=\"1\"/><VORLAGE NAME=\"b\" PROP=\"3\"/></EMITTER_VORLAGE></P>");
    manager().spawn(L"mix", D3DXVECTOR2(0, 0));
    // Half an interval more than 4 s: 4000.5 emissions are due, which gives rounding in the
    // accumulator room on both sides of the exact count.
    manager().update(4.0005f, kAllLayers);
    std::map<std::wstring, int> counts;
    for (SolPartikel* p : manager().getLiveParticles())
        ++counts[p->getName()];
    EXPECT_EQ(counts[L"a"] + counts[L"b"], 4000);
    // A share of 1 in 1 + 3 means about 1000 of 4000. For independent draws the standard deviation
    // is some 27, so a tolerance of 120 is very rarely exceeded by chance.
    EXPECT_NEAR(counts[L"a"] / 4000.0, 0.25, 0.03);
}

TEST_F(ParticleSimulation, EntryWindowsFollowTheLifeFraction) {
    load(LR"(<P><PARTIKEL_VORLAGE NAME="early" LIFETIME="9"/><PARTIKEL_VORLAGE NAME="late" LIFETIME="9"/>
        <EMITTER_VORLAGE NAME="phases" LIFETIME="1" PPS="10">
            <VORLAGE NAME="early" ENDE="0.5"/><VORLAGE NAME="late" START="0.5"/>
        </EMITTER_VORLAGE>
        <EMITTER_VORLAGE NAME="timeless" LIFETIME="-1" PPS="10"><PARTIKEL>"|early|"</PARTIKEL></EMITTER_VORLAGE>
        <EMITTER_VORLAGE NAME="first" LIFETIME="10" PPS="10">
            <VORLAGE NAME="early" REMOVE_OTHERS="1" MAX_ANZ="2"/><VORLAGE NAME="late"/>
        </EMITTER_VORLAGE>
    </P>)");
    SolPartikelEmitter* e = manager().spawn(L"phases", D3DXVECTOR2(0, 0));
    // Keeps the emitter alive beyond its lifetime of 1 s, so that it is the closed windows and not
    // its end that stop the emission.
    e->setFinishOverride(-1);
    // Emissions need the accumulator to exceed 1 / rate, so 0.1 s steps at 10
    // per second emit every other step or so; the windows decide what.
    size_t atEnd = 0;
    for (int i = 0; i < 16; ++i) {
        manager().update(0.1f, kAllLayers);
        // Age 1 is the end of the last window, so the last count taken here has to be the final
        // one. The particles live 9 s, longer than the 1.6 s run, so none dies and spoils the
        // comparison.
        if (e->getAge() <= 1.0f)
            atEnd = manager().getLiveParticles().size();
    }
    EXPECT_EQ(manager().getLiveParticles().size(), atEnd) << "nothing emits past the end of the windows";
    std::map<std::wstring, int> counts;
    for (SolPartikel* p : manager().getLiveParticles())
        ++counts[p->getName()];
    EXPECT_GE(counts[L"early"], 3);
    EXPECT_GE(counts[L"late"], 3);
    // The live list is read as the order of emission, so comparing neighbours is enough to find a
    // late particle ahead of an early one.
    for (size_t i = 1; i < manager().getLiveParticles().size(); ++i)
        EXPECT_FALSE(manager().getLiveParticles()[i - 1]->getName() == L"late" &&
                     manager().getLiveParticles()[i]->getName() == L"early")
            << "the early entry's window closes before the late one's opens";

    manager().clearLive();
    manager().spawn(L"timeless", D3DXVECTOR2(0, 0));
    // One second at 10 per second would give about ten, but age divided by -1 lies below 0, where
    // no window is open.
    for (int i = 0; i < 10; ++i)
        manager().update(0.1f, kAllLayers);
    EXPECT_TRUE(manager().getLiveParticles().empty()) << "a negative life fraction lies outside 0 to 1";

    // Once an entry with REMOVE_OTHERS has emitted it is the only one, until its maximum.
    manager().clearLive();
    // Entry "early" takes over after its first emission and blocks "late" until its two are used
    // up; from then on "late" supplies the rest.
    SolPartikelEmitter* first = manager().spawn(L"first", D3DXVECTOR2(0, 0));
    for (int i = 0; i < 20; ++i)
        manager().update(0.1f, kAllLayers);
    counts.clear();
    for (SolPartikel* p : manager().getLiveParticles())
        ++counts[p->getName()];
    EXPECT_EQ(counts[L"early"], 2);
    EXPECT_GE(first->getEmitted(), 18u);
}

TEST_F(ParticleSimulation, ALayerUpdateLeavesTheOtherLayersAlone) {
    // PPS 0 keeps the scene to these three emitters, which move and age like particles themselves.
    load(L"<P><EMITTER_VORLAGE NAME=\"table\" LIFETIME=\"5\" SPEED=\"10\" PPS=\"0\"/>"
         L"<EMITTER_VORLAGE NAME=\"overlay\" IGNORE_CAMERA=\"1\" LIFETIME=\"5\" SPEED=\"10\" PPS=\"0\"/>"
         L"<EMITTER_VORLAGE NAME=\"map\" IGNORE_CAMERA=\"2\" LIFETIME=\"5\" SPEED=\"10\" PPS=\"0\"/></P>");
    SolPartikelEmitter* a = manager().spawn(L"table", D3DXVECTOR2(0, 0));
    SolPartikelEmitter* b = manager().spawn(L"overlay", D3DXVECTOR2(0, 0));
    SolPartikelEmitter* c = manager().spawn(L"map", D3DXVECTOR2(0, 0));
    // Selects the layer of IGNORE_CAMERA="2" alone, so "map" ages and travels 10 x 1 s while the
    // other two stand still.
    manager().update(1.0f, 2);
    EXPECT_EQ(a->getAge(), 0.0f);
    EXPECT_EQ(b->getPosition().x, 0.0f);
    EXPECT_EQ(c->getAge(), 1.0f);
    EXPECT_EQ(c->getPosition().x, 10.0f);
    manager().update(1.0f, kAllLayers);
    EXPECT_EQ(a->getAge(), 1.0f);
    EXPECT_EQ(b->getAge(), 1.0f);
    b->setActive(false);
    manager().update(1.0f, kAllLayers);
    EXPECT_EQ(b->getAge(), 1.0f) << "an inactive emitter does not age";
}

TEST_F(ParticleSimulation, SpawningNeedsAnEmitterTemplateName) {
    LogCapture log;
    // "spark" exists but is a plain particle template, and spawn must refuse it just like an
    // unknown name.
    load(L"<P><PARTIKEL_VORLAGE NAME=\"spark\" LIFETIME=\"1\"/></P>");
    EXPECT_EQ(manager().spawn(L"spark", D3DXVECTOR2(0, 0)), nullptr);
    EXPECT_EQ(manager().spawn(L"nothing", D3DXVECTOR2(0, 0)), nullptr);
    EXPECT_EQ(manager().spawnOn(L"nothing", nullptr), nullptr);
    EXPECT_EQ(manager().spawnAlongPath(L"nothing", D3DXVECTOR2(0, 0), D3DXVECTOR2(1, 1), 0.0f, 1), nullptr);
    EXPECT_TRUE(manager().getLiveEmitters().empty());
    EXPECT_TRUE(log.contains(L"no emitter template \"nothing\""));
}

TEST_F(ParticleSimulation, WavePathsRunFromStartToEndAndSwingSideways) {
    const D3DXVECTOR2 a(0, 0), b(100, 0);
    Ostrel::Spline* path = PartikelManager::makeWavePath(a, b, 0.25f, 2);
    // Eight steps per half wave, two half waves, plus the starting point: 8 x 2 + 1 = 17.
    ASSERT_EQ(path->getControlPoints().size(), 17u);
    EXPECT_FLOAT_EQ(path->getControlPoints().front().m_position.x, 0.0f);
    EXPECT_FLOAT_EQ(path->getControlPoints().back().m_position.x, 100.0f);
    // The side is (u.y, -u.x): a path to the right swings up (negative y) first.
    const auto& p2 = path->getControlPoints()[2]; // t = 1/8: sin(pi/4), amplitude 25 x 7/8
    // The amplitude is 0.25 of the length of 100 and shrinks as 1 - t towards the end, which gives
    // about -15.5 here and brings the path back to the straight line at b.
    EXPECT_NEAR(p2.m_position.y, -25.0f * 0.875f * std::sin(3.14159265f / 4.0f), 1e-3f);
    path->release();

    // With no waves there are no steps, and the path is the end point alone.
    Ostrel::Spline* none = PartikelManager::makeWavePath(a, b, 1.0f, 0);
    ASSERT_EQ(none->getControlPoints().size(), 1u);
    EXPECT_FLOAT_EQ(none->getControlPoints()[0].m_position.x, 100.0f);
    none->release();
}

TEST_F(ParticleSimulation, AnEffectAlongAPathTravelsItOnceOverItsLife) {
    load(L"<P><EMITTER_VORLAGE NAME=\"comet\" LIFETIME=\"4\" PPS=\"0\" POSITION=\"0 5\"/></P>");
    // Amplitude 0 makes the path a straight line from x 100 to 300, travelled in the LIFETIME of 4
    // s, so 50 per second.
    SolPartikelEmitter* e =
        manager().spawnAlongPath(L"comet", D3DXVECTOR2(100, 100), D3DXVECTOR2(300, 100), 0.0f, 2);
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->getSpline(), nullptr);
    // Each step places it at the path point of the life fraction before the step.
    const float want[] = {100.0f, 150.0f, 200.0f};
    for (float x : want) {
        manager().update(1.0f, kAllLayers);
        EXPECT_NEAR(e->getPosition().x, x, 0.5f);
        EXPECT_NEAR(e->getPosition().y, 105.0f, 1e-3f) << "the start offset stays";
    }
    manager().update(1.0f, kAllLayers);
    EXPECT_TRUE(manager().getLiveEmitters().empty());

    // Start and end coincide, so the path has length 0 and no direction. A division by that length
    // would yield NaN, which fails EXPECT_NEAR; the effect has to rest at its start plus the
    // offset.
    SolPartikelEmitter* still =
        manager().spawnAlongPath(L"comet", D3DXVECTOR2(40, 40), D3DXVECTOR2(40, 40), 0.25f, 2);
    for (int i = 0; i < 3; ++i) {
        manager().update(0.5f, kAllLayers);
        EXPECT_NEAR(still->getPosition().x, 40.0f, 1e-4f);
        EXPECT_NEAR(still->getPosition().y, 45.0f, 1e-4f);
    }
}

TEST_F(ParticleSimulation, EntryPathsGiveEachParticleItsOwnWave) {
    // The last two numbers of START and END are the place: from (10, 20) to (110, 20). AMP 0 keeps
    // the line straight.
    load(LR"(<P><PARTIKEL_VORLAGE NAME="dot" LIFETIME="1"/>
        <EMITTER_VORLAGE NAME="e" LIFETIME="1" PPS="10" MAXPARTIKEL="1">
            <VORLAGE NAME="dot"><SPLINE START="0 0 10 20" END="0 0 110 20" AMP="0" FREQ="1" MODE="0"/></VORLAGE>
        </EMITTER_VORLAGE></P>)");
    manager().spawn(L"e", D3DXVECTOR2(500, 500));
    // One particle is due after 0.1 s and is aged by the whole step, so it enters the next update
    // at 0.15 of its life.
    manager().update(0.15f, kAllLayers);
    ASSERT_EQ(manager().getLiveParticles().size(), 1u);
    SolPartikel* p = manager().getLiveParticles()[0];
    ASSERT_NE(p->getSpline(), nullptr);
    // Path mode 0 places it: start offset (0) plus the path point, not the emitter's place.
    manager().update(0.5f, kAllLayers);
    // The fraction from before the step counts, 0.15, not the 0.65 reached after it; the emitter's
    // (500, 500) does not appear.
    EXPECT_NEAR(p->getPosition().x, 10.0f + 100.0f * 0.15f, 0.5f);
    EXPECT_NEAR(p->getPosition().y, 20.0f, 1e-3f);
}

TEST_F(ParticleSimulation, OnAnObjectWithoutPictureParticlesStartAtItsPlaceAtRest) {
    load(L"<P><PARTIKEL_VORLAGE NAME=\"dot\" LIFETIME=\"1\" SPEED=\"50\"/>"
         L"<EMITTER_VORLAGE NAME=\"e\" LIFETIME=\"1\" "
         L"PPS=\"10\"><PARTIKEL>\"|dot|\"</PARTIKEL></EMITTER_VORLAGE></P>");
    auto* card = new FakeDrawable();
    card->m_transform = Ostrel::SpriteTransform(D3DXVECTOR2(70, 80), D3DXVECTOR2(88, 128));
    card->m_key = 42.0f;
    SolPartikelEmitter* e = manager().spawnOn(L"e", card);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(card->getRefCount(), 2u) << "the emitter holds the object";
    manager().update(0.15f, kAllLayers);
    ASSERT_EQ(manager().getLiveParticles().size(), 1u);
    SolPartikel* p = manager().getLiveParticles()[0];
    // SPEED 50 does not come through: with no picture to start on, the particle rests at the
    // transform's position.
    EXPECT_FLOAT_EQ(p->getPosition().x, 70.0f);
    EXPECT_FLOAT_EQ(p->getPosition().y, 80.0f);
    EXPECT_FLOAT_EQ(p->getVelocity().x, 0.0f);
    EXPECT_FLOAT_EQ(p->getRenderSortKey(), 43.0f) << "just above the object";
    // 1.15 s in total, past the emitter's lifetime of 1, at which point its reference to the card
    // goes.
    manager().update(1.0f, kAllLayers);
    EXPECT_EQ(card->getRefCount(), 1u) << "the ended emitter let the object go";
    card->release();
}

namespace {
// A table object of the rule model: it knows no placement of its own.
class PlainObject : public RenderObjekt {
public:
    float getSortKey() const override { return 7.0f; }
};

// Placement lookup for the test: it returns false for an object of another type and leaves the
// outputs as they are, otherwise it fills in the transform. The null texture stands for no
// picture, so particles start at the position itself.
bool placeAt120(RenderObjekt& object, Ostrel::SpriteTransform& transform, Ostrel::Texture2D*& texture) {
    if (!dynamic_cast<PlainObject*>(&object))
        return false;
    transform = Ostrel::SpriteTransform(D3DXVECTOR2(120, 130), D3DXVECTOR2(10, 10));
    texture = nullptr;
    return true;
}
} // namespace

TEST_F(ParticleSimulation, ObjectsOfTheRuleModelArePlacedThroughTheTableLookup) {
    load(L"<P><PARTIKEL_VORLAGE NAME=\"dot\" LIFETIME=\"1\"/>"
         L"<EMITTER_VORLAGE NAME=\"e\" LIFETIME=\"1\" PPS=\"10\" POSITION=\"3 "
         L"4\"><PARTIKEL>\"|dot|\"</PARTIKEL>"
         L"</EMITTER_VORLAGE></P>");
    auto* card = new PlainObject();
    manager().spawnOn(L"e", card);
    manager().update(0.15f, kAllLayers);
    ASSERT_EQ(manager().getLiveParticles().size(), 1u);
    // Unknown to everyone: the emitter's own place (its start offset), just above the object.
    EXPECT_FLOAT_EQ(manager().getLiveParticles()[0]->getPosition().x, 3.0f);
    EXPECT_FLOAT_EQ(manager().getLiveParticles()[0]->getRenderSortKey(), 8.0f);
    setTablePlacementLookup(&placeAt120);
    // The 0.05 s left over plus 0.1 s is enough for one more particle. The same emitter now gets
    // its place from the lookup, so placement is fetched at emission and not fixed at spawn.
    manager().update(0.1f, kAllLayers);
    ASSERT_EQ(manager().getLiveParticles().size(), 2u);
    EXPECT_FLOAT_EQ(manager().getLiveParticles()[1]->getPosition().x, 120.0f);
    EXPECT_FLOAT_EQ(manager().getLiveParticles()[1]->getPosition().y, 130.0f);
    // The lookup outlives this test unless it is reset, and would stay in force for later ones.
    setTablePlacementLookup(nullptr);
    manager().clearLive();
    card->release();
}

TEST_F(ParticleSimulation, OverAWindowWithoutPictureParticlesStartAtItsCorner) {
    load(L"<P><PARTIKEL_VORLAGE NAME=\"dot\" LIFETIME=\"1\"/>"
         L"<EMITTER_VORLAGE NAME=\"e\" LIFETIME=\"1\" "
         L"PPS=\"10\"><PARTIKEL>\"|dot|\"</PARTIKEL></EMITTER_VORLAGE></P>");
    auto* window = new FakeWindow();
    window->m_rect = FRECT(30, 40, 130, 90);
    SolPartikelEmitter* e = manager().spawn(L"e", D3DXVECTOR2(0, 0));
    // From here the window's rectangle takes the place of the spawn point; without a picture only
    // its top left corner is used.
    e->setEmitWindow(window);
    manager().update(0.15f, kAllLayers);
    ASSERT_EQ(manager().getLiveParticles().size(), 1u);
    SolPartikel* p = manager().getLiveParticles()[0];
    EXPECT_FLOAT_EQ(p->getPosition().x, 30.0f);
    EXPECT_FLOAT_EQ(p->getPosition().y, 40.0f);
    EXPECT_FLOAT_EQ(p->getRenderSortKey(), 10000.0f);
    window->release();
    manager().clearLive();
}

TEST_F(ParticleSimulation, AnEffectThatEmitsItselfStopsGrowingAtTheLimit) {
    LogCapture log;
    load(L"<P><EMITTER_VORLAGE NAME=\"e\" LIFETIME=\"100\" PPS=\"1000\"/></P>");
    // Its entry names itself: each copy spawns more copies without end.
    Ostrel::XMLNode again =
        parse(L"<P><EMITTER_VORLAGE NAME=\"e2\" VORLAGE=\"e\"><PARTIKEL>\"|e2|\"</PARTIKEL>"
              L"</EMITTER_VORLAGE></P>");
    manager().load(again);
    manager().spawn(L"e2", D3DXVECTOR2(0, 0));
    // Each emitter has 50 emissions due per update, and each of those is another emitter, so the
    // numbers multiply until the limit stops them.
    manager().update(0.05f, kAllLayers);
    manager().update(0.05f, kAllLayers);
    EXPECT_LE(manager().getLiveEmitters().size() + manager().getLiveParticles().size(),
              PartikelManager::kMaxLiveObjects);
    EXPECT_TRUE(log.contains(L"live particles reached"));
    manager().clearLive();
    // A rate too high to subtract from the accumulator ends its frame instead of hanging.
    load(L"<P><PARTIKEL_VORLAGE NAME=\"d\" LIFETIME=\"1\"/>"
         L"<EMITTER_VORLAGE NAME=\"flood\" LIFETIME=\"1\" PPS=\"1e30\"><PARTIKEL>\"|none|\"</PARTIKEL>"
         L"</EMITTER_VORLAGE></P>");
    // The interval of 1e-30 s is far below the precision of a float near 0.1, so subtracting it
    // changes nothing, and a loop waiting for the accumulator to run dry would not end.
    manager().spawn(L"flood", D3DXVECTOR2(0, 0));
    manager().update(0.1f, kAllLayers);
    EXPECT_TRUE(manager().getLiveParticles().empty());
}
