// Particle and emitter templates: defaults, every key, the range syntax,
// inheritance through VORLAGE, entries and the life curves.

#include "ParticleTestUtil.h"

#include "core/Logger.h"
#include "core/Spline.h"

using namespace Solitaire;
using namespace parttest;
using Ostrel::LogCapture;

namespace {

using ParticleTemplate = ParticleTest;

// The bound of 1e-5 is exclusive and holds for each component, so values that went through a
// division by 255 still match. A NaN component compares false and makes the whole result false, so
// a broken number can't pass as equal.
bool same(const D3DXVECTOR2& a, const D3DXVECTOR2& b) {
    return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f;
}
// Alpha counts here as well, unlike parttest::near, which looks at the three colour channels only.
// The type of the first argument picks the overload, so callers can write the expected value as a
// plain brace list.
bool same(const D3DXCOLOR& a, const D3DXCOLOR& b) {
    return std::fabs(a.r - b.r) < 1e-5f && std::fabs(a.g - b.g) < 1e-5f && std::fabs(a.b - b.b) < 1e-5f &&
           std::fabs(a.a - b.a) < 1e-5f;
}

} // namespace

TEST_F(ParticleTemplate, AnEmptyElementKeepsEveryDefault) {
    load(L"<P><PARTIKEL_VORLAGE NAME=\"p\"/><EMITTER_VORLAGE NAME=\"e\"/></P>");
    // Both kinds of template go through findTemplate and share the SolPartikel part, so one loop
    // checks the same defaults for each.
    for (SolPartikel* t :
         {manager().findTemplate(L"p"), static_cast<SolPartikel*>(manager().findTemplate(L"e"))}) {
        // This has to be an ASSERT: it leaves the test on null, before the next line dereferences
        // the pointer.
        ASSERT_NE(t, nullptr);
        const SolPartikel::Ranges& r = t->getRanges();
        EXPECT_EQ(t->getLayer(), 0);
        EXPECT_TRUE(t->getAnimationNames().empty());
        EXPECT_TRUE(t->isSyncWithAnimation());
        EXPECT_FALSE(t->isEndWithAnimation());
        EXPECT_TRUE(same(r.position[0], {0, 0}) && same(r.position[1], {0, 0}));
        EXPECT_EQ(r.speed[0], 0.0f);
        EXPECT_EQ(r.direction[1], 0.0f);
        EXPECT_TRUE(same(r.size[0], {0, 0}) && same(r.size[1], {0, 0}));
        EXPECT_TRUE(r.proportionalSize);
        EXPECT_TRUE(same(r.colour[0], {1, 1, 1, 1}) && same(r.colour[1], {1, 1, 1, 1}));
        // Separate draws per component are the default for colours, while sizes default to
        // proportional. A trailing 0 in COLOR or SIZE turns these off, as the next test shows.
        EXPECT_TRUE(r.perComponentColour);
        EXPECT_TRUE(same(r.rotationCentre[0], {0.5f, 0.5f}) && same(r.rotationCentre[1], {0.5f, 0.5f}));
        EXPECT_EQ(r.lifetime[0], 0.0f);
        EXPECT_EQ(r.lifetime[1], 0.0f);
        EXPECT_TRUE(same(t->getColourFactor(), {1, 1, 1, 1}));
        EXPECT_TRUE(same(t->getScaleFactor(), {1, 1}));
        EXPECT_EQ(t->getRenderSortKey(), RenderObjekt::kLastSortKey);
        EXPECT_EQ(t->getSpline(), nullptr);
        EXPECT_TRUE(t->getSound().empty());
    }
    SolPartikelEmitter* e = manager().findEmitterTemplate(L"e");
    // A missing MAXPARTIKEL gives -1 and a missing PPS gives 1. That differs from keys that are
    // present but unreadable, which give 0 in the test of broken files.
    EXPECT_EQ(e->getCountRange()[0], -1);
    EXPECT_EQ(e->getCountRange()[1], -1);
    EXPECT_EQ(e->getRateRange()[0], 1.0f);
    EXPECT_EQ(e->getRateRange()[1], 1.0f);
    EXPECT_TRUE(e->getEntries().empty());
    EXPECT_TRUE(e->isActive());
}

TEST_F(ParticleTemplate, EveryKeyIsRead) {
    // COLOR and SIZE end in an extra 0 after their two ends, and it must clear a flag that is true
    // by default. ROTATION_SPEED and ROTATION_CENTER give just one value, which has to land in
    // both ends. The layer comes from the number in IGNORE_CAMERA.
    load(LR"(<P><PARTIKEL_VORLAGE NAME="p" ANIMATION="A1" END_IF_ANI_FINISHED="1" SYNC_WITH_ANI="0"
        IGNORE_CAMERA="2" SOUND="PLING" LIFETIME="1 3" ROTATION_SPEED="90" ROTATION="10 20"
        COLOR="FF102030 80FFFFFF 0" POSITION="1 2 3 4" SIZE="8 9 16 18 0" ROTATION_CENTER="0 1"
        GRAVITATION="0 -10 5 10" SPEED="50 100" DIRECTION="-90 90">
        <ANIMATIONEN>"|A2|" "|A3|"</ANIMATIONEN>
        <SPLINE><CONTROLPOINT><POSITION X="0" Y="0" Z="0"/></CONTROLPOINT>
                <CONTROLPOINT><POSITION X="10" Y="0" Z="0"/></CONTROLPOINT></SPLINE>
    </PARTIKEL_VORLAGE></P>)");
    SolPartikel* p = manager().findTemplate(L"p");
    ASSERT_NE(p, nullptr);
    const SolPartikel::Ranges& r = p->getRanges();
    // The name in the ANIMATION attribute comes first, then the names of the ANIMATIONEN child in
    // their written order.
    EXPECT_EQ(p->getAnimationNames(), (std::vector<std::wstring>{L"A1", L"A2", L"A3"}));
    EXPECT_TRUE(p->isEndWithAnimation());
    EXPECT_FALSE(p->isSyncWithAnimation());
    EXPECT_EQ(p->getLayer(), 2);
    EXPECT_EQ(p->getSound(), L"PLING");
    EXPECT_EQ(r.lifetime[0], 1.0f);
    EXPECT_EQ(r.lifetime[1], 3.0f);
    EXPECT_EQ(r.rotationSpeed[0], 90.0f);
    EXPECT_EQ(r.rotationSpeed[1], 90.0f);
    EXPECT_EQ(r.rotation[1], 20.0f);
    // The text puts alpha first while D3DXCOLOR takes it last: FF102030 means alpha FF, red 10,
    // green 20, blue 30.
    EXPECT_TRUE(same(r.colour[0], {0x10 / 255.0f, 0x20 / 255.0f, 0x30 / 255.0f, 1.0f}));
    EXPECT_TRUE(same(r.colour[1], {1, 1, 1, 0x80 / 255.0f}));
    EXPECT_FALSE(r.perComponentColour);
    EXPECT_TRUE(same(r.position[0], {1, 2}) && same(r.position[1], {3, 4}));
    EXPECT_TRUE(same(r.size[0], {8, 9}) && same(r.size[1], {16, 18}));
    EXPECT_FALSE(r.proportionalSize);
    EXPECT_TRUE(same(r.rotationCentre[0], {0, 1}) && same(r.rotationCentre[1], {0, 1}));
    EXPECT_TRUE(same(r.gravity[0], {0, -10}) && same(r.gravity[1], {5, 10}));
    EXPECT_EQ(r.speed[0], 50.0f);
    EXPECT_EQ(r.speed[1], 100.0f);
    EXPECT_EQ(r.direction[0], -90.0f);
    ASSERT_NE(p->getSpline(), nullptr);
    // The two control points lie 10 apart on the x axis, which gives the length. It is a computed
    // value, hence the comparison with a small float tolerance.
    EXPECT_FLOAT_EQ(p->getSpline()->getLength(), 10.0f);
    EXPECT_EQ(p->getSplineMode(), 0);
}

TEST_F(ParticleTemplate, RangeListsFillTheirEndsAsTheSyntaxSays) {
    // One number sets x and leaves y at 0, and both ends are equal. A third number replaces only
    // the x of the second end: "1 2 5" gives (1, 2) and (5, 2), with y kept from the first end.
    const struct {
        const wchar_t* position;
        D3DXVECTOR2 first, second;
    } points[] = {
        {L"5", {5, 0}, {5, 0}},       {L"3 4", {3, 4}, {3, 4}}, {L"1 2 5", {1, 2}, {5, 2}},
        {L"1 2 5 6", {1, 2}, {5, 6}}, {L"x 2", {0, 2}, {0, 2}}, // unreadable text reads as 0
    };
    for (const auto& c : points) {
        // Without this, each later case would read the template of the first one, because a second
        // template of the same name doesn't replace the one already loaded.
        manager().clear();
        load(std::wstring(L"<P><PARTIKEL_VORLAGE NAME=\"p\" POSITION=\"") + c.position + L"\"/></P>");
        const SolPartikel::Ranges& r = manager().findTemplate(L"p")->getRanges();
        EXPECT_TRUE(same(r.position[0], c.first) && same(r.position[1], c.second)) << c.position;
    }
    // Two numbers: every start at exactly that offset; four: anywhere in the rectangle.
    manager().clear();
    load(L"<P><EMITTER_VORLAGE NAME=\"fixed\" POSITION=\"7 -3\" LIFETIME=\"1\"/>"
         L"<EMITTER_VORLAGE NAME=\"area\" POSITION=\"10 20 30 60\" LIFETIME=\"1\"/></P>");
    // Positions are drawn at random, so a single spawn would prove little about the bounds. The
    // fixture resets the visual random state before each test.
    for (int i = 0; i < 50; ++i) {
        SolPartikelEmitter* a = manager().spawn(L"fixed", D3DXVECTOR2(100, 100));
        // The offset is added to the spawn point: 100 + 7 = 107 and 100 - 3 = 97.
        EXPECT_TRUE(same(a->getPosition(), {107, 97}));
        SolPartikelEmitter* b = manager().spawn(L"area", D3DXVECTOR2(0, 0));
        // Spawning at the origin makes the position equal to the drawn offset, so it can be held
        // against the rectangle directly. The edges themselves are allowed.
        EXPECT_GE(b->getPosition().x, 10.0f);
        EXPECT_LE(b->getPosition().x, 30.0f);
        EXPECT_GE(b->getPosition().y, 20.0f);
        EXPECT_LE(b->getPosition().y, 60.0f);
    }
}

TEST_F(ParticleTemplate, ColoursComeFromOneOrTwoValuesAndTheComponentFlag) {
    // "free" and "line" both range between two colours. Only "line" has the trailing 0, which
    // makes one draw serve all four components.
    load(L"<P><EMITTER_VORLAGE NAME=\"one\" COLOR=\"80402010\" LIFETIME=\"1\"/>"
         L"<EMITTER_VORLAGE NAME=\"free\" COLOR=\"00000000 FFFFFFFF\" LIFETIME=\"1\"/>"
         L"<EMITTER_VORLAGE NAME=\"line\" COLOR=\"00000000 FF804020 0\" LIFETIME=\"1\"/></P>");
    const D3DXCOLOR fixed(0x40 / 255.0f, 0x20 / 255.0f, 0x10 / 255.0f, 0x80 / 255.0f);
    bool componentsDiffer = false;
    for (int i = 0; i < 40; ++i) {
        EXPECT_TRUE(same(manager().spawn(L"one", D3DXVECTOR2(0, 0))->getColour(), fixed));
        const D3DXCOLOR f = manager().spawn(L"free", D3DXVECTOR2(0, 0))->getColour();
        // Red and green have the same ends, 0 and 1, so a shared draw would make them equal each
        // time. Two separate draws may still fall close together, so one clear difference in the
        // 40 rounds is enough.
        componentsDiffer = componentsDiffer || std::fabs(f.r - f.g) > 0.05f;
        // One number moves all four: the colour lies on the line between the two.
        const D3DXCOLOR l = manager().spawn(L"line", D3DXVECTOR2(0, 0))->getColour();
        // Alpha runs from 0 to 1 here, so it is the draw itself and predicts the other components.
        // With t = 0.5, red should be 0.5 * 128 / 255, about 0.251.
        const float t = l.a;
        EXPECT_NEAR(l.r, t * 0x80 / 255.0f, 1e-5f);
        EXPECT_NEAR(l.g, t * 0x40 / 255.0f, 1e-5f);
        EXPECT_NEAR(l.b, t * 0x20 / 255.0f, 1e-5f);
    }
    EXPECT_TRUE(componentsDiffer) << "each component has a draw of its own";
}

TEST_F(ParticleTemplate, InheritanceCopiesTheTemplateAndTheOwnKeysOverride) {
    // The capture has to exist before the load, since the line checked at the end is logged while
    // the file is read.
    LogCapture log;
    // "orphan" names a template that stands further down in the same file. Templates are resolved
    // in file order, so "later" doesn't exist yet at that point.
    load(LR"(<P>
        <PARTIKEL_VORLAGE NAME="base" ANIMATION="A1" LIFETIME="2" SPEED="30" COLOR="FFFF0000" IGNORE_CAMERA="1">
            <COLOR_AT_LIFE><VALUE_DELTATIME VALUE="FFFFFFFF"/><VALUE_DELTATIME VALUE="00FFFFFF" DELTA_TIME="1"/></COLOR_AT_LIFE>
        </PARTIKEL_VORLAGE>
        <PARTIKEL_VORLAGE NAME="child" VORLAGE="base" ANIMATION="A2" SPEED="60"/>
        <PARTIKEL_VORLAGE NAME="orphan" VORLAGE="later" SPEED="5"/>
        <PARTIKEL_VORLAGE NAME="later"/>
    </P>)");
    SolPartikel* child = manager().findTemplate(L"child");
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->getName(), L"child");
    // Animation names add up, A1 from the base and then the child's own A2, whereas a single value
    // such as SPEED is replaced, 30 by 60.
    EXPECT_EQ(child->getAnimationNames(), (std::vector<std::wstring>{L"A1", L"A2"}));
    EXPECT_EQ(child->getRanges().lifetime[0], 2.0f);
    EXPECT_EQ(child->getRanges().speed[0], 60.0f);
    EXPECT_EQ(child->getLayer(), 1);
    EXPECT_EQ(child->getColourCurve().m_keys.size(), 2u);
    EXPECT_FLOAT_EQ(child->getColourCurve().m_totalTime, 1.0f);
    // A template named before it is loaded inherits nothing, with a log line.
    SolPartikel* orphan = manager().findTemplate(L"orphan");
    EXPECT_TRUE(orphan->getAnimationNames().empty());
    EXPECT_TRUE(log.contains(L"\"later\" is not loaded"));
}

TEST_F(ParticleTemplate, EmittersInheritEntriesAndRatesAndAppendTheirOwn) {
    // "star" is written before "glow" but must end up behind it. Neither is defined as a template
    // here: an entry holds a name, and loading keeps it all the same.
    load(LR"(<P>
        <PARTIKEL_VORLAGE NAME="spark" LIFETIME="3" SPEED="9"/>
        <EMITTER_VORLAGE NAME="base" PPS="5 10" MAXPARTIKEL="20" LIFETIME="1">
            <PARTIKEL>"|spark|"</PARTIKEL>
        </EMITTER_VORLAGE>
        <EMITTER_VORLAGE NAME="child" VORLAGE="base" MAXPARTIKEL="4 8">
            <VORLAGE NAME="star" PROP="3"/>
            <PARTIKEL>"|glow|"</PARTIKEL>
        </EMITTER_VORLAGE>
        <EMITTER_VORLAGE NAME="spark" VORLAGE="spark"/>
    </P>)");
    SolPartikelEmitter* child = manager().findEmitterTemplate(L"child");
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->getRateRange()[0], 5.0f);
    EXPECT_EQ(child->getRateRange()[1], 10.0f);
    // The child's "4 8" replaces the inherited 20 at both ends, while PPS, which it doesn't set,
    // stays at 5 to 10.
    EXPECT_EQ(child->getCountRange()[0], 4);
    EXPECT_EQ(child->getCountRange()[1], 8);
    std::vector<std::wstring> names;
    for (const auto& e : child->getEntries())
        names.push_back(e->name);
    // Inherited first, then PARTIKEL items, then VORLAGE children.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"spark", L"glow", L"star"}));
    EXPECT_EQ(child->getEntries()[2]->weight, 3.0f);
    // An emitter whose VORLAGE names a particle template takes its particle fields.
    SolPartikelEmitter* spark = manager().findEmitterTemplate(L"spark");
    // This emitter has the same name as the particle template and sets no keys of its own, so 3
    // and 9 can only come from that template.
    EXPECT_EQ(spark->getRanges().lifetime[0], 3.0f);
    EXPECT_EQ(spark->getRanges().speed[0], 9.0f);
}

TEST_F(ParticleTemplate, EntriesReadTheirCountsWindowsAndPaths) {
    load(LR"(<P><EMITTER_VORLAGE NAME="e">
        <VORLAGE NAME="a" START="0.25" ENDE="0.5" MAX_ANZ="3.9" SOUND="S" CIRCLE="1" REMOVE_OTHERS="1"/>
        <VORLAGE NAME="b" MAX_ANZ="-1"><SPLINE START="7" END="1 2 3 4" AMP="0.5" FREQ="3" MODE="1"/></VORLAGE>
        <VORLAGE NAME="c" MAX_ANZ="0.5"><SPLINE START="1 2" END="1 2 3" FREQ="100000"/></VORLAGE>
    </EMITTER_VORLAGE></P>)");
    const auto& entries = manager().findEmitterTemplate(L"e")->getEntries();
    // The entries are indexed below, so a wrong count has to end the test here.
    ASSERT_EQ(entries.size(), 3u);
    const SolPartikelEmitter::Entry& a = *entries[0];
    EXPECT_EQ(a.windowStart, 0.25f);
    EXPECT_EQ(a.windowEnd, 0.5f);
    EXPECT_EQ(a.maximum, 3u) << "a fractional MAX_ANZ is truncated";
    EXPECT_EQ(a.sound, L"S");
    EXPECT_TRUE(a.circle);
    EXPECT_TRUE(a.removeOthers);
    EXPECT_FALSE(a.hasPath);
    const SolPartikelEmitter::Entry& b = *entries[1];
    EXPECT_EQ(b.maximum, 0xFFFFFFFFu) << "-1 is unlimited";
    EXPECT_TRUE(b.hasPath);
    // A single START number fills all four values.
    for (float v : b.pathStart)
        EXPECT_EQ(v, 7.0f);
    EXPECT_EQ(b.pathEnd[0], 1.0f);
    EXPECT_EQ(b.pathEnd[3], 4.0f);
    EXPECT_EQ(b.amplitude, 0.5f);
    EXPECT_EQ(b.waves, 3);
    EXPECT_EQ(b.pathMode, 1);
    const SolPartikelEmitter::Entry& c = *entries[2];
    // 0.5 is cut to 0, by the same rule that makes 3 of 3.9; nothing is rounded up.
    EXPECT_EQ(c.maximum, 0u);
    // The last number given is repeated to the end: "1 2" becomes 1, 2, 2, 2 and "1 2 3" becomes
    // 1, 2, 3, 3. POSITION differs, where a lone number leaves y at 0.
    const float start[4] = {1, 2, 2, 2}, end[4] = {1, 2, 3, 3};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(c.pathStart[i], start[i]) << i;
        EXPECT_EQ(c.pathEnd[i], end[i]) << i;
    }
    EXPECT_EQ(c.waves, PartikelManager::kMaxPathWaves) << "a path of a million points is cut";
}

TEST_F(ParticleTemplate, CurvesHoldKeysWhoseDeltaTimeLeadsFromThePreviousOne) {
    // The total time is 0.25 + 0.75 = 1, as the 5 on the first key has no earlier key to lead
    // from. The keys of "bad" lack their VALUE, and the second one has a negative time.
    load(LR"(<P>
        <PARTIKEL_VORLAGE NAME="p">
            <COLOR_AT_LIFE>
                <VALUE_DELTATIME VALUE="FFFFFFFF" DELTA_TIME="5"/>
                <VALUE_DELTATIME VALUE="80FF0000" DELTA_TIME="0.25"/>
                <VALUE_DELTATIME VALUE="00000000" DELTA_TIME="0.75"/>
            </COLOR_AT_LIFE>
            <SCALE_AT_LIFE><VALUE_DELTATIME VALUE="2 3"/></SCALE_AT_LIFE>
        </PARTIKEL_VORLAGE>
        <PARTIKEL_VORLAGE NAME="bad"><COLOR_AT_LIFE><VALUE_DELTATIME/><VALUE_DELTATIME DELTA_TIME="-2"/></COLOR_AT_LIFE></PARTIKEL_VORLAGE>
    </P>)");
    SolPartikel* p = manager().findTemplate(L"p");
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ(p->getColourCurve().m_totalTime, 1.0f) << "the first key's DELTA_TIME has no effect";
    ASSERT_EQ(p->getScaleCurve().m_keys.size(), 1u);
    // The template reports the factor without having been spawned or updated.
    EXPECT_TRUE(same(p->getScaleFactor(), {2, 3})) << "one key is a constant factor";
    SolPartikel* bad = manager().findTemplate(L"bad");
    EXPECT_FLOAT_EQ(bad->getColourCurve().m_totalTime, 0.0f) << "a negative duration reads as 0";
}

TEST_F(ParticleTemplate, TheFirstOfTwoEqualNamesWinsAcrossFiles) {
    load(L"<P><EMITTER_VORLAGE NAME=\"e\" LIFETIME=\"1\"/><EMITTER_VORLAGE NAME=\"e\" LIFETIME=\"2\"/></P>");
    // The second load adds to the first, so "e" now occurs three times over two files and the
    // lifetime of 1 must survive. "p" exists once as a particle and once as an emitter template,
    // which don't displace each other.
    load(L"<P><EMITTER_VORLAGE NAME=\"e\" LIFETIME=\"3\"/><PARTIKEL_VORLAGE NAME=\"p\" LIFETIME=\"4\"/>"
         L"<EMITTER_VORLAGE NAME=\"p\" LIFETIME=\"5\"/></P>");
    EXPECT_EQ(manager().findEmitterTemplate(L"e")->getRanges().lifetime[0], 1.0f);
    // Particle templates come first in findTemplate.
    EXPECT_EQ(manager().findTemplate(L"p")->getRanges().lifetime[0], 4.0f);
    EXPECT_FALSE(manager().findTemplate(L"p")->isEmitter());
    EXPECT_EQ(manager().findTemplate(L"E"), nullptr) << "names compare with case";
}

TEST_F(ParticleTemplate, BrokenFilesLoadWhatTheyCanAndLogTheRest) {
    LogCapture log;
    EXPECT_FALSE(manager().loadFile(L"data\\Level\\NoSuchFile.par"));
    EXPECT_TRUE(log.contains(L"NoSuchFile.par"));
    EXPECT_TRUE(manager().getEmitterTemplates().empty());

    // Clearing the capture between the parts keeps a line of an earlier part from satisfying a
    // later check.
    log.clear();
    Ostrel::XMLNode cut;
    // The text breaks off inside the PPS value of "f", so that element is never complete and must
    // not become a template.
    cut.load(L"<P><EMITTER_VORLAGE NAME=\"e\" LIFETIME=\"1\"/><EMITTER_VORLAGE NAME=\"f\" PPS=\"", 1);
    manager().load(cut);
    EXPECT_EQ(manager().findEmitterTemplate(L"f"), nullptr);

    log.clear();
    // The three faulty elements come before "g", so finding "g" afterwards shows that loading went
    // on past each of them.
    load(L"<P><ANIMATIONEN/><ANIMATIONEN FILE=\"data\\none.ani\"/><EMITER_VORLAGE NAME=\"typo\"/>"
         L"<EMITTER_VORLAGE NAME=\"g\" PPS=\"fast\" MAXPARTIKEL=\"many\" LIFETIME=\"nan\"/></P>");
    EXPECT_TRUE(log.contains(L"ANIMATIONEN without FILE"));
    EXPECT_TRUE(log.contains(L"none.ani"));
    EXPECT_TRUE(log.contains(L"EMITER_VORLAGE"));
    SolPartikelEmitter* g = manager().findEmitterTemplate(L"g");
    ASSERT_NE(g, nullptr);
    // Unreadable text gives 0, not the default of a missing key, which would be 1 here and -1 for
    // the count.
    EXPECT_EQ(g->getRateRange()[0], 0.0f);
    EXPECT_EQ(g->getCountRange()[0], 0);
    // The sane result: it starts, emits nothing and ends.
    SolPartikelEmitter* live = manager().spawn(L"g", D3DXVECTOR2(0, 0));
    // Even with a rate and count of 0, spawn must hand out an emitter; three updates of 0.1 then
    // have to be enough to end it. The final check asks the manager's list and doesn't touch this
    // pointer again.
    ASSERT_NE(live, nullptr);
    for (int i = 0; i < 3; ++i)
        manager().update(0.1f, PARTICLE_LAYER_ALL);
    EXPECT_TRUE(manager().getLiveParticles().empty());
}
