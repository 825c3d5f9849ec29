// Deferred lights without a device: LIGHT elements read as a table of
// cases, the active list and the templates of a render-pass file, the
// quality index with distance degrading, intensity fading, timed shadows,
// copies of combinations.

#include "core/data/XMLNode.h"
#include "platform/crt/TickCount.h"
#include "render3d/RenderManager.h"
#include "render3d/deferred/DeferredLight.h"
#include "tests/support/XmlText.h"

#include <gtest/gtest.h>

using namespace Ostrel;

namespace {

// The attributes and children are pasted into the element as they stand, so each caller brings its
// own quotes. The node dies on return, so the light must take all it needs from it while it is
// constructed. The caller owns the one reference of the returned light.
DeferredLight* readLight(const std::wstring& attributes, const std::wstring& children = L"") {
    XMLNode node = testsupport::parse(L"<LIGHT " + attributes + L">" + children + L"</LIGHT>");
    return new DeferredLight(node);
}

// Gives back one reference instead of deleting, so a light that an active list or template list
// also holds outlives its LightPtr.
struct LightRelease {
    void operator()(DeferredLight* l) const { l->release(); }
};
using LightPtr = std::unique_ptr<DeferredLight, LightRelease>;

} // namespace

// Each row builds a fresh light from its attribute string alone, so no row sees what another one
// set. The first row sets only a name and thereby pins the defaults that the later rows depart
// from.
TEST(DeferredLights, LightElementsReadAsATable) {
    struct Case {
        const wchar_t* attributes;
        std::function<void(const DeferredLight&)> check;
    };
    const Case cases[] = {
        {L"NAME=\"a\"",
         [](const DeferredLight& l) {
             EXPECT_EQ(l.getName(), L"a");
             EXPECT_EQ(l.m_type, uint32_t(DLT_DIR)) << "no TYPE: directional";
             EXPECT_EQ(l.m_direction, D3DXVECTOR3(0, 1, 0));
             EXPECT_FLOAT_EQ(l.m_theta, 45.0f);
             EXPECT_FLOAT_EQ(l.m_radius, 1.0f);
             EXPECT_EQ(l.m_shadowMapSizes[3], 512u);
             EXPECT_EQ(l.m_shadowTypes[3], 0u);
             EXPECT_EQ(l.m_splitCount, 1);
             EXPECT_FLOAT_EQ(l.m_splitLambda, 0.85f);
             EXPECT_TRUE(l.m_softShadows);
             EXPECT_EQ(l.m_shadowDensity, D3DXVECTOR3(1, 0, 0));
         }},
        {L"TYPE=\"point\"", [](const DeferredLight& l) { EXPECT_EQ(l.m_type, uint32_t(DLT_DIR)) << "case counts"; }},
        {L"TYPE=\"POINT\" POSITION=\"1 2\" RADIUS=\"7.5\" FALLOFF_RADIUS=\"2\"",
         [](const DeferredLight& l) {
             EXPECT_EQ(l.m_type, uint32_t(DLT_POINT));
             EXPECT_EQ(l.m_position, D3DXVECTOR3(1, 2, 0)) << "a missing item keeps its default";
             EXPECT_FLOAT_EQ(l.m_radius, 7.5f);
             EXPECT_FLOAT_EQ(l.m_falloffRadius, 2.0f);
         }},
        {L"TYPE=\"SPOT\" DIRECTION=\"0  -1   0 9\" THETA=\"30\" FALLOFF_THETA=\"4\"",
         [](const DeferredLight& l) {
             EXPECT_EQ(l.m_type, uint32_t(DLT_SPOT));
             EXPECT_EQ(l.m_direction, D3DXVECTOR3(0, -1, 0)) << "empty items dropped, a fourth ignored";
             EXPECT_FLOAT_EQ(l.m_theta, 30.0f);
             EXPECT_FLOAT_EQ(l.m_falloffTheta, 4.0f);
         }},
        {L"SHADOW_TYPE=\"STATIC\"",
         [](const DeferredLight& l) {
             for (uint32_t t : l.m_shadowTypes) {
                 EXPECT_EQ(t, uint32_t(DST_STATIC));
             }
         }},
        {L"SHADOW_TYPE=\"NONE STATIC TIMED DYNAMIC\"",
         [](const DeferredLight& l) {
             // Four items fill the four entries in order, and the words NONE, STATIC, TIMED and
             // DYNAMIC read as 0 to 3. The entry in use is picked later by the quality index.
             EXPECT_EQ(l.m_shadowTypes[0], 0u);
             EXPECT_EQ(l.m_shadowTypes[1], 1u);
             EXPECT_EQ(l.m_shadowTypes[2], 2u);
             EXPECT_EQ(l.m_shadowTypes[3], 3u);
         }},
        {L"SHADOW_TYPE=\"STATIC DYNAMIC\" SHADOWMAPSIZE=\"256 512\"",
         [](const DeferredLight& l) {
             EXPECT_EQ(l.m_shadowTypes[3], 0u) << "two items change nothing";
             // Neither 256 nor 512 arrives in the first two entries: a list of two is not spread
             // over the table the way a single item is.
             EXPECT_EQ(l.m_shadowMapSizes[0], 0u);
             EXPECT_EQ(l.m_shadowMapSizes[1], 128u);
         }},
        {L"SHADOWMAPSIZE=\"1024\"",
         [](const DeferredLight& l) {
             // A single item is copied into all four entries, so every quality index gives the
             // same map size.
             for (uint32_t s : l.m_shadowMapSizes) {
                 EXPECT_EQ(s, 1024u);
             }
         }},
        {L"COLOR=\"FF808080\" AMIBENT_COLOR=\"102030\"",
         [](const DeferredLight& l) {
             // Eight digits are alpha, red, green, blue: 80 hex is 128, so red becomes 128/255,
             // and the leading FF gives alpha 1.
             EXPECT_FLOAT_EQ(l.m_colour.r, 128.0f / 255.0f);
             EXPECT_FLOAT_EQ(l.m_colour.a, 1.0f);
             EXPECT_FLOAT_EQ(l.m_ambient.r, 16.0f / 255.0f);
             EXPECT_FLOAT_EQ(l.m_ambient.b, 48.0f / 255.0f);
             EXPECT_FLOAT_EQ(l.m_ambient.a, 0.0f) << "six digits: no alpha";
         }},
        {L"SPECULAR_MULTIPLIER=\"2\"",
         [](const DeferredLight& l) {
             // One number serves both multipliers; the next row gives two and sets them apart.
             EXPECT_FLOAT_EQ(l.m_specular[0], 2.0f);
             EXPECT_FLOAT_EQ(l.m_specular[1], 2.0f);
         }},
        {L"SPECULAR_MULTIPLIER=\"2 3\" SKYLIGHT=\"1\" CAN_USE_SOFTSHADOWS=\"true\" INTENSITY=\"2.5\"",
         [](const DeferredLight& l) {
             EXPECT_FLOAT_EQ(l.m_specular[1], 3.0f);
             EXPECT_TRUE(l.m_skyLight);
             // The default is true, as the first row shows, so false here comes from the attribute
             // itself. A file has to write 1 to keep soft shadows on.
             EXPECT_FALSE(l.m_softShadows) << "a word reads as 0";
             EXPECT_FLOAT_EQ(l.m_intensity, 2.5f);
         }},
        {L"SHADOW_DEGRADE=\"1 10 20 30\" INTENSITY_FADING=\"1 5\" SHADOW_DENSITY=\"0.5 0.25\" PSSM_LEVELS=\"3\" "
         L"PSSM_LAMBDA=\"0.4\"",
         [](const DeferredLight& l) {
             // The first item of SHADOW_DEGRADE and INTENSITY_FADING is the switch, and the
             // distances follow it. So 30, the fourth item, lands in distance 2, and 5 is the
             // start of the fading.
             EXPECT_TRUE(l.m_degradeEnabled);
             EXPECT_FLOAT_EQ(l.m_degradeDistances[2], 30.0f);
             EXPECT_TRUE(l.m_fadingEnabled);
             EXPECT_FLOAT_EQ(l.m_fadeStart, 5.0f);
             // The end was left out of the attribute and stays at the largest float.
             EXPECT_FLOAT_EQ(l.m_fadeEnd, 3.4028235e38f);
             EXPECT_EQ(l.m_shadowDensity, D3DXVECTOR3(0.5f, 0.25f, 0));
             EXPECT_EQ(l.m_splitCount, 3);
             EXPECT_FLOAT_EQ(l.m_splitLambda, 0.4f);
         }},
    };
    for (const Case& c : cases) {
        // Narrowing character by character is enough here because the attribute strings are plain
        // ASCII. The trace names the row when a check inside its lambda fails.
        SCOPED_TRACE(testing::Message() << std::string(c.attributes, c.attributes + wcslen(c.attributes)));
        LightPtr l(readLight(c.attributes));
        c.check(*l);
        // Reading must leave only the creator's reference; with one more, the release by LightPtr
        // would not free the light.
        EXPECT_EQ(l->getRefCount(), 1u);
    }
}

TEST(DeferredLights, CombinationsHoldChildrenAndCopyDeep) {
    LightPtr empty(readLight(L"TYPE=\"COMBINATION\""));
    EXPECT_EQ(empty->m_type, uint32_t(DLT_COMBINATION));
    EXPECT_EQ(empty->getChildCount(), 0u);
    LightPtr plain(readLight(L"TYPE=\"POINT\"", L"<LIGHT NAME=\"x\"/>"));
    EXPECT_EQ(plain->getChildCount(), 0u) << "children only for a combination";

    LightPtr group(readLight(L"NAME=\"g\" TYPE=\"COMBINATION\"",
                             L"<LIGHT NAME=\"c1\" TYPE=\"POINT\" RADIUS=\"3\"/><LIGHT NAME=\"c2\" TYPE=\"SPOT\"/>"));
    ASSERT_EQ(group->getChildCount(), 2u);
    EXPECT_EQ(group->getChild(0)->getName(), L"c1");
    EXPECT_EQ(group->getChild(1)->m_type, uint32_t(DLT_SPOT));
    // The clone carries a reference of its own for the caller. Type, name and radius come along,
    // down to the children, while the id must differ so that the two lights can be told apart.
    LightPtr copy(group->clone());
    ASSERT_EQ(copy->getChildCount(), 2u);
    EXPECT_NE(copy->getChild(0), group->getChild(0)) << "children are copied, not shared";
    EXPECT_FLOAT_EQ(copy->getChild(0)->m_radius, 3.0f);
    EXPECT_EQ(copy->getName(), L"g");
    EXPECT_NE(copy->getId(), group->getId());
    EXPECT_EQ(copy->getAttachPoint(), nullptr);
}

// The index starts at the quality level and drops by one for each degrade distance the camera has
// passed, stopping at 0. Level 3 at distance 25 has passed 10 and 20 and gives 1; level 1 at 25
// would give -1 and is held at 0, since an unsigned index that wrapped would read outside the
// tables.
TEST(DeferredLights, QualityIndexDegradesWithDistanceAndNeverWraps) {
    LightPtr l(readLight(L"SHADOW_DEGRADE=\"1 10 20 30\" SHADOWMAPSIZE=\"64 128 256 512\""));
    struct Case {
        MyQuality level;
        float distance;
        uint32_t index;
    };
    const Case cases[] = {{3, 5, 3}, {3, 15, 2}, {3, 25, 1}, {3, 35, 0}, {1, 25, 0}, {0, 35, 0}, {2, 15, 1}};
    for (const Case& c : cases) {
        DeferredLight::setQualityLevel(c.level);
        // Set directly, so that the index is tested without updateForCamera, which otherwise works
        // out the distance.
        l->m_cameraDistance = c.distance;
        EXPECT_EQ(l->effectiveQualityIndex(), c.index) << c.level << " at " << c.distance;
        // The size is looked up with the same degraded index: index 1 reads 128 from this light's
        // table.
        EXPECT_EQ(l->getShadowMapSize(), l->m_shadowMapSizes[c.index]);
    }
    DeferredLight::setQualityLevel(4);
    l->m_cameraDistance = 0;
    EXPECT_EQ(l->effectiveQualityIndex(), 3u) << "a level past the tables reads the last entry";
    // The level is shared by all lights and outlives this test, so it is put back for the tests
    // that run after it.
    DeferredLight::setQualityLevel(kQualityHigh);
}

// Full intensity up to the start, then a straight line down to 0 at the end: at distance 15
// between 10 and 20, 2 * (20 - 15) / (20 - 10) = 1. Beyond the end it stays at 0 and does not turn
// negative.
TEST(DeferredLights, IntensityFadesBetweenStartAndEnd) {
    LightPtr l(readLight(L"INTENSITY=\"2\" INTENSITY_FADING=\"1 10 20\" POSITION=\"0 0 0\""));
    const struct {
        float distance, intensity;
    } cases[] = {{5, 2}, {15, 1}, {20, 0}, {25, 0}};
    for (const auto& c : cases) {
        // The light sits at the origin and the camera on the x axis, so x is the distance. This
        // call stores the distance and must come before getIntensity is read.
        l->updateForCamera(D3DXVECTOR3(c.distance, 0, 0));
        EXPECT_FLOAT_EQ(l->m_cameraDistance, c.distance);
        EXPECT_NEAR(l->getIntensity(), c.intensity, 1e-6f) << c.distance;
    }
    LightPtr still(readLight(L"INTENSITY=\"2\""));
    still->updateForCamera(D3DXVECTOR3(100, 0, 0));
    EXPECT_FLOAT_EQ(still->m_cameraDistance, 0.0f) << "no fading, no degrade: the distance is not kept";
}

TEST(DeferredLights, TimedShadowsAreDueAfterMoreThan200Ms) {
    crt::TestClock clock(1000000);
    LightPtr l(readLight(L"SHADOW_TYPE=\"TIMED\""));
    // Puts the light in the state just after a capture: map up to date, taken at the current tick
    // of the test clock.
    l->m_shadowDirty = false;
    l->m_capturedTick = crt::getTickCount();
    clock.advanceMs(200);
    // Asking for the type is also what checks the timer, so this call has to come before the look
    // at the dirty flag.
    EXPECT_EQ(l->getShadowType(), uint32_t(DST_TIMED));
    EXPECT_FALSE(l->m_shadowDirty) << "exactly 200 ms is not enough";
    clock.advanceMs(1);
    // Called only for its side effect: at 201 ms it marks the shadow as due.
    l->getShadowType();
    EXPECT_TRUE(l->m_shadowDirty);

    // A change of quality level marks every light; the same level marks none.
    l->m_shadowDirty = false;
    DeferredLight::setQualityLevel(DeferredLight::getQualityLevel());
    EXPECT_FALSE(l->m_shadowDirty);
    DeferredLight::setQualityLevel(kQualityLow);
    EXPECT_TRUE(l->m_shadowDirty);
    DeferredLight::setQualityLevel(kQualityHigh);
}

// The render-pass file's lights, through a manager without a device: active
// lights replace one of the same name (moving to the end), templates are
// replaced by name, and the lists' operations keep one reference per entry.
TEST(DeferredLights, ActiveListAndTemplatesOfTheRenderPassFile) {
    RenderManager m(64, 64);
    XMLNode first = testsupport::parse(
        L"<R><DEFERRED_RENDERING ENABLE=\"1\"><ACTIVE_LIGHTS><LIGHT NAME=\"a\" TYPE=\"POINT\"/>"
        L"<LIGHT NAME=\"b\"/></ACTIVE_LIGHTS><VORLAGE_LIGHTS><LIGHT NAME=\"Fackel\" TYPE=\"POINT\" RADIUS=\"2\"/>"
        L"<LIGHT NAME=\"Laterne\" TYPE=\"SPOT\"/></VORLAGE_LIGHTS></DEFERRED_RENDERING></R>");
    m.load(first);
    DeferredRenderer& d = *m.getDeferredRenderer();
    EXPECT_FALSE(d.isActive()) << "ENABLE alone switches nothing on";
    XMLNode second = testsupport::parse(
        L"<R><DEFERRED_RENDERING><ACTIVE_LIGHTS><LIGHT NAME=\"a\" TYPE=\"SPOT\"/></ACTIVE_LIGHTS>"
        L"<VORLAGE_LIGHTS><LIGHT NAME=\"Fackel\" TYPE=\"POINT\" RADIUS=\"5\"/></VORLAGE_LIGHTS>"
        L"</DEFERRED_RENDERING></R>");
    // A second load adds to what the first one left. The active lights go from a, b to b, a,
    // because the new a goes to the end and b stays untouched; the templates go from Fackel,
    // Laterne to Laterne, Fackel in the same way.
    m.load(second);
    ASSERT_EQ(d.getActiveLights().size(), 2u);
    EXPECT_EQ(d.getActiveLights()[0]->getName(), L"b");
    EXPECT_EQ(d.getActiveLights()[1]->getName(), L"a");
    EXPECT_EQ(d.getActiveLights()[1]->m_type, uint32_t(DLT_SPOT));
    ASSERT_EQ(d.getLightTemplates().size(), 2u);
    EXPECT_EQ(d.getLightTemplates()[1]->getName(), L"Fackel");
    EXPECT_FLOAT_EQ(d.findLightTemplate(L"Fackel")->m_radius, 5.0f);
    // Names are compared with case, so the lower-case spelling finds nothing.
    EXPECT_EQ(d.findLightTemplate(L"fackel"), nullptr);

    // What a world object does: a copy of a template, added, refused twice, removed.
    LightPtr own(d.findLightTemplate(L"Laterne")->clone());
    // Adding takes one reference, 1 to 2, and removing gives it back. The refused second add and
    // the refused second remove must leave the count alone, or the light would leak or be freed
    // while its owner still holds it.
    EXPECT_TRUE(d.addLight(own.get()));
    EXPECT_FALSE(d.addLight(own.get()));
    EXPECT_FALSE(d.addLight(nullptr));
    EXPECT_EQ(own->getRefCount(), 2u);
    EXPECT_TRUE(d.removeLight(own.get()));
    EXPECT_FALSE(d.removeLight(own.get()));
    EXPECT_EQ(own->getRefCount(), 1u);
    // The light stays in the list at the end of the test. The manager was declared first and so is
    // destroyed last, after the LightPtr has given back its own reference.
    EXPECT_TRUE(d.addLight(own.get())) << "switched on again";

    // Two lights of one name may both be active; the first is found.
    LightPtr twin(new DeferredLight(L"b", DLT_POINT));
    EXPECT_TRUE(d.addLight(twin.get()));
    // The list is now b, a, Laterne, b, and the search from the front stops at the b from the
    // file.
    EXPECT_EQ(d.findActiveLight(L"b"), d.getActiveLights()[0]);
    LightPtr clash(new DeferredLight(L"Fackel", DLT_DIR));
    // The second argument decides what a name already taken means: false refuses the new template,
    // true puts it in place of the old one. The count stays at 2 and the new entry stands at the
    // end.
    EXPECT_FALSE(d.addLightTemplate(clash.get(), false));
    EXPECT_TRUE(d.addLightTemplate(clash.get(), true));
    EXPECT_EQ(d.getLightTemplates().size(), 2u);
    EXPECT_EQ(d.getLightTemplates().back(), clash.get());
}
