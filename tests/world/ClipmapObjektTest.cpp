// The clipmap terrain's settings: the sizes as its entry rounds them, every
// key of its entry with its defaults, the saved terrain file, copies and the
// factory's kind.

#include "core/data/XMLNode.h"
#include "platform/win32/FileSystem.h"
#include "tests/support/EngineStart.h"
#include "tests/support/Image.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/XmlText.h"
#include "tests/world/ClipmapHarness.h"
#include "world/OstrelObjekt/ClipmapObjekt.h"
#include "world/OstrelObjekt/ObjektManager.h"
#include "world/WorldKinds.h"
#include "world/terrain/Parameter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

using namespace Ostrel;

namespace {

using testsupport::HeldClipmap;
using testsupport::makeClipmap;

// Checks the clipmap terrain's settings as they come out of its XML entry. The two rounding
// functions are tested alone, while the fixture's tests build whole objects from entry text and
// therefore need the device started first. Settings are read in the constructor, but level
// geometry appears only after create(0), so most tests compare getters without ever building
// levels. The later tests follow the same settings through a saved terrain file, a clone made from
// a manager-loaded object, and a save into a node that a second object reads.
class ClipmapSettings : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no test goes on to build
    // textures without a device.
    void SetUp() override { ASSERT_NE(testsupport::startDeviceInterface(), nullptr); }
};

} // namespace

// A plain TEST without the fixture is enough, because both functions work on numbers alone and
// touch no device.
TEST(ClipmapSizes, RoundedAsTheEntryReadsThem) {
    struct Case {
        uint32_t value, expected;
    };
    // Powers of two stay (also past 2048); others go down to a power of two from 2 to 2048.
    const Case textures[] = {{1024, 1024}, {1000, 512}, {4096, 4096}, {5000, 2048}, {0, 2},
                             {1, 2},       {2, 2},      {3, 2},       {2048, 2048}, {0xFFFFFFFFu, 2048}};
    // 1000 falls to 512 and 5000 to 2048, yet 4096 stays because it is already a power of two and
    // so escapes the 2048 cap. 0 and 1 are both lifted to 2, which keeps half the texture size at
    // 1 or more for the centre rounding.
    for (const Case& c : textures)
        EXPECT_EQ(roundClipmapTextureSize(c.value), c.expected) << c.value;
    struct CentreCase {
        uint32_t value, textureSize, expected;
    };
    // Up to a power of two, at most half the texture, less one.
    const CentreCase centres[] = {{128, 1024, 127}, {100, 1024, 127}, {1000, 1024, 511}, {127, 1024, 127},
                                  {0, 1024, 1},     {1, 1024, 1},     {2, 1024, 1},      {3, 1024, 3},
                                  {4096, 1024, 511}, {64, 2, 1},      {512, 4096, 511}};
    // 100 goes up to 128 and gives 127. 1000 goes up to 1024, is capped at half of 1024 and gives
    // 511. 127 gives 127 again, so a size that was already rounded survives another pass. The
    // smallest result is 1, even for 0 or for a texture of 2.
    for (const CentreCase& c : centres)
        EXPECT_EQ(roundClipmapCenterSize(c.value, c.textureSize), c.expected) << c.value << " " << c.textureSize;
}

// An entry without its clipmap block: the table's defaults, a flat terrain
// at the object's height, white colour map, scales from the object's scale.
TEST_F(ClipmapSettings, AnEmptyEntryKeepsTheDefaults) {
    // X and Z differ so that the texture scales show where they come from: their mean is 20, which
    // is the near scale expected below, and the far scale of 2 is a tenth of it.
    HeldClipmap c = makeClipmap(L"<BASE_DATA><SCALE X=\"10\" Y=\"1\" Z=\"30\"/></BASE_DATA>");
    EXPECT_EQ(c->getTextureSize(), 1024u);
    EXPECT_EQ(c->getCenterSize(), 127u);
    EXPECT_EQ(c->getLevelCount(), 5u);
    EXPECT_EQ(c->getBorderMode(), 0u);
    EXPECT_EQ(c->getHeightParameter(), nullptr);
    EXPECT_EQ(c->getNormalParameter(), nullptr);
    EXPECT_EQ(c->getGeometry(), nullptr) << "no geometry before the creation stage";
    // Compared by address: without a named colour map the object points at its own white texture,
    // not at a shared one.
    EXPECT_EQ(c->getColorMap(), &c->getWhiteTexture());
    for (int layer = 0; layer < 4; ++layer) {
        EXPECT_FLOAT_EQ(c->getTexScaleNear(layer), 20.0f);
        EXPECT_FLOAT_EQ(c->getTexScaleFar(layer), 2.0f);
        EXPECT_EQ(c->getPhysicsMaterial(layer), L"DEFAULT");
        EXPECT_EQ(c->getTerrainTexture(layer), nullptr);
    }
    EXPECT_FLOAT_EQ(c->getStartBlend(), 5.0f);
    EXPECT_FLOAT_EQ(c->getEndBlend(), 20.0f);
    EXPECT_EQ(c->getBlendSize(), 256u);
    EXPECT_EQ(c->getBlendRect().right, 256);
    EXPECT_TRUE(c->getBlendMap().isLoaded()) << "a blend map of its own";
    EXPECT_EQ(c->getPhysicsStep(), 1u);
    c->create(0);
    EXPECT_NE(c->getGeometry(), nullptr);
    // The reset pair is called in the device's order. The settings outlive the geometry, so
    // onAfterReset can build it again without the entry being read a second time.
    c->onBeforeReset();
    EXPECT_EQ(c->getGeometry(), nullptr) << "the geometry goes before a device reset";
    c->onAfterReset();
    EXPECT_NE(c->getGeometry(), nullptr) << "and comes back after it";
}

TEST_F(ClipmapSettings, EveryKeyOfTheEntry) {
    struct Case {
        const wchar_t* name;
        std::wstring inner;
        // A plain function pointer is enough because the lambdas capture nothing. A failing ASSERT
        // inside one returns from that lambda only, so the remaining cases still run.
        void (*check)(ClipmapObjekt&);
    };
    const Case cases[] = {
        {L"sizes and levels",
         L"<CLIPMAP_DATA SIZE_TEX=\"1000\" SIZE_CENTER=\"1000\" ANZ_LAYERS=\"7\" RAND_TYP=\"CLAMP\"/>",
         [](ClipmapObjekt& c) {
             EXPECT_EQ(c.getTextureSize(), 512u);
             // 1000 goes up to 1024 and is capped at half of 512, so 256 less one. Measured
             // against the default texture size of 1024 it would be 511, which is how a wrong
             // reading order would show.
             EXPECT_EQ(c.getCenterSize(), 255u) << "the centre sees the final texture size";
             EXPECT_EQ(c.getLevelCount(), 7u);
             EXPECT_EQ(c.getBorderMode(), 1u);
         }},
        {L"border modes are case-sensitive", L"<CLIPMAP_DATA RAND_TYP=\"clamp\"/>",
         [](ClipmapObjekt& c) { EXPECT_EQ(c.getBorderMode(), 0u); }},
        {L"wrap", L"<CLIPMAP_DATA RAND_TYP=\"WRAP\"/>", [](ClipmapObjekt& c) { EXPECT_EQ(c.getBorderMode(), 2u); }},
        {L"fade", L"<CLIPMAP_DATA RAND_TYP=\"LINEAR_NULL\"/>",
         [](ClipmapObjekt& c) { EXPECT_EQ(c.getBorderMode(), 3u); }},
        {L"unreadable sizes", L"<CLIPMAP_DATA SIZE_TEX=\"viel\" SIZE_CENTER=\"\"/>",
         [](ClipmapObjekt& c) {
             // Text that is no number does not bring back the default of 1024; the size ends at
             // the smallest allowed. A texture of 2 then leaves room for a centre of 1 only.
             EXPECT_EQ(c.getTextureSize(), 2u);
             EXPECT_EQ(c.getCenterSize(), 1u);
         }},
        {L"height and normal parameters",
         L"<CLIPMAP_DATA><HEIGHTMAP TYPE=\"STATIC\" VALUE=\"0.25\"/><NORMALS TYPE=\"STATIC\" VALUE=\"1\"/>"
         L"<PHYSX TYPE=\"STATIC\" VALUE=\"0.5\"/></CLIPMAP_DATA>",
         [](ClipmapObjekt& c) {
             // The null check has to be fatal, since the next line dereferences the parameter.
             ASSERT_NE(c.getHeightParameter(), nullptr);
             EXPECT_FLOAT_EQ(c.getHeightParameter()->evaluate(D3DXVECTOR2(0.3f, 0.7f)), 0.25f);
             ASSERT_NE(c.getNormalParameter(), nullptr);
             ASSERT_NE(c.getPhysicsParameter(), nullptr);
             EXPECT_FLOAT_EQ(c.getPhysicsParameter()->evaluate(D3DXVECTOR2(0.0f, 0.0f)), 0.5f);
         }},
        {L"surface and physics settings",
         L"<HEIGHTMAP_DATA SHADOW_RECEIVE=\"0.25\" BUMP=\"0.5\" CREATE_PHYSX_GRENZEN=\"1\" SIZE=\"600\" "
         L"PHYSXSIZE=\"65\"><FORCE_FIELD CREATE=\"1\" COLL_GROUP=\"Wasser\" CONST_FORCE=\"1 2 3\" "
         L"NOISE_FORCE=\"4\"/></HEIGHTMAP_DATA>",
         [](ClipmapObjekt& c) {
             // The getter holds the complement of the entry's value: 1 - 0.25.
             EXPECT_FLOAT_EQ(c.getShadow(), 0.75f);
             EXPECT_FLOAT_EQ(c.getBump(), 0.5f);
             EXPECT_TRUE(c.getCreatePhysicsBorders());
             EXPECT_EQ(c.getPhysicsSize(), 512u) << "rounded down to a power of two";
             // The step is the number of height cells over the number of physics cells, rounded
             // down: (512 - 1) / (65 - 1) = 7.98, so 7. The two cases after this one pin the ends,
             // where a single point leaves no cell to divide by and zero points must still give a
             // usable step.
             EXPECT_EQ(c.getPhysicsStep(), 7u) << "511 / 64";
             EXPECT_TRUE(c.getForceField());
             EXPECT_EQ(c.getCollisionGroup(), L"Wasser");
             EXPECT_EQ(c.getConstForce(), D3DXVECTOR3(1, 2, 3));
             EXPECT_EQ(c.getNoiseForce(), D3DXVECTOR3(4, 0, 0)) << "missing items stay 0";
             // This force is not in the entry at all and stays zero, like the missing items of a
             // short vector.
             EXPECT_EQ(c.getTargetVelocityForce(), D3DXVECTOR3(0, 0, 0));
         }},
        {L"one physics point: the largest step", L"<HEIGHTMAP_DATA SIZE=\"257\" PHYSXSIZE=\"1\"/>",
         [](ClipmapObjekt& c) { EXPECT_EQ(c.getPhysicsStep(), 255u); }},
        {L"no physics points: steps of one", L"<HEIGHTMAP_DATA SIZE=\"256\" PHYSXSIZE=\"0\"/>",
         [](ClipmapObjekt& c) { EXPECT_EQ(c.getPhysicsStep(), 1u); }},
        {L"texture scales per layer",
         L"<BASE_DATA><SCALE X=\"10\" Y=\"1\" Z=\"30\"/></BASE_DATA><HEIGHTMAP_DATA><TEX_PARAMETER>"
         L"<NEAR_FAR_BLENDING START_BLEND=\"7\" END_BLEND=\"70\"/>"
         L"<SCALE LAYER_ID=\"2\" NEAR=\"0.5\" FAR=\"0.25\" PHYSX_MATERIAL=\"Fels\"/>"
         L"<SCALE LAYER_ID=\"4\" NEAR=\"9\" PHYSX_MATERIAL=\"Nichts\"/><SCALE FAR=\"3\"/></TEX_PARAMETER>"
         L"</HEIGHTMAP_DATA>",
         [](ClipmapObjekt& c) {
             EXPECT_FLOAT_EQ(c.getStartBlend(), 7.0f);
             EXPECT_FLOAT_EQ(c.getEndBlend(), 70.0f);
             // The entry's factors are multiplied by the mean of scale X and Z, here 20: 0.5 x 20
             // near and 0.25 x 20 far.
             EXPECT_FLOAT_EQ(c.getTexScaleNear(2), 10.0f);
             EXPECT_FLOAT_EQ(c.getTexScaleFar(2), 5.0f);
             EXPECT_EQ(c.getPhysicsMaterial(2), L"Fels");
             // The SCALE element without a LAYER_ID applies to layer 0. Its missing NEAR counts as
             // 1, giving 20, and its FAR of 3 gives 60.
             EXPECT_FLOAT_EQ(c.getTexScaleNear(0), 20.0f) << "NEAR defaults to 1";
             EXPECT_FLOAT_EQ(c.getTexScaleFar(0), 60.0f);
             EXPECT_FLOAT_EQ(c.getTexScaleNear(1), 20.0f) << "untouched layer";
             EXPECT_FLOAT_EQ(c.getTexScaleFar(1), 2.0f);
             // Valid layers are 0 to 3. Had the NEAR of 9 landed on layer 3, this would be 180.
             EXPECT_FLOAT_EQ(c.getTexScaleNear(3), 20.0f) << "layer 4 changes nothing";
             EXPECT_EQ(c.getPhysicsMaterial(3), L"DEFAULT");
         }},
        {L"textures not found are null",
         L"<TEXTURES TEX_TERRAIN1=\"gibt_es_nicht.png\" TEX_COLORMAP=\"auch_nicht.png\"/>",
         [](ClipmapObjekt& c) {
             // Users of these getters must expect null when a named image cannot be found.
             EXPECT_EQ(c.getTerrainTexture(1), nullptr);
             EXPECT_EQ(c.getColorMap(), nullptr) << "the white map is replaced, by null when not found";
         }},
    };
    for (const Case& c : cases) {
        // Copying the wide characters one by one into a narrow string works because the case names
        // are plain ASCII.
        SCOPED_TRACE(std::string(c.name, c.name + wcslen(c.name)));
        HeldClipmap clipmap = makeClipmap(c.inner);
        c.check(*clipmap);
    }
}

// The saved terrain file: "TEXTUR" replaces the entry's height parameter by
// the image's mean of red, green and blue; "MIN" and "HEIGHT" move and scale
// the terrain after the texture scales were taken; "BLENDSIZE" sizes the
// blend map. A name that would leave the folder reads no file.
TEST_F(ClipmapSettings, TheSavedTerrainFile) {
    testsupport::ScratchFolder scratch("clipmap_saved");
    // Two different texels, with unequal channels in the first, so that reading a single channel
    // or the wrong texel gives another height.
    testsupport::Image picture{2, 1, {0xFF306090u, 0xFFFFFFFFu}};
    ASSERT_TRUE(picture.savePng(scratch.host("hoehe.png")));
    // The process id keeps test processes running side by side from sharing one data file, which
    // lies in the working directory under the object's name.
    const std::string name = "Weite" + std::to_string(::getpid());
    const std::string data = "<TERRAIN TEXTUR=\"" + win32::wideToHost(scratch.name("hoehe.png")) +
                             "\" MIN=\"-3\" HEIGHT=\"40\" BLENDSIZE=\"64\"/>";
    {
        FILE* f = std::fopen((name + ".data").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(data.data(), 1, data.size(), f);
        // Closing flushes the text to disk before the constructors below read it.
        std::fclose(f);
    }
    const std::wstring entry = L"<BASE_DATA><SCALE X=\"100\" Y=\"1\" Z=\"100\"/></BASE_DATA>"
                               L"<CLIPMAP_DATA><HEIGHTMAP TYPE=\"STATIC\" VALUE=\"0.9\"/></CLIPMAP_DATA>";
    const std::wstring wideName(name.begin(), name.end());
    HeldClipmap c = makeClipmap(entry, wideName);
    HeldClipmap elsewhere = makeClipmap(entry, L"..\\" + wideName);
    // Both objects have read their settings in the constructor, so the file can go now. Removing
    // it before the first assertion means a failure leaves nothing behind.
    std::remove((name + ".data").c_str());

    ASSERT_NE(c->getHeightParameter(), nullptr);
    // (48 + 96 + 144) / 3 = 96, and 96 / 255 is about 0.376. The sample at u 0.1 lies in the left
    // of the two texels, so the white one must not mix in.
    const float mean = (0x30 + 0x60 + 0x90) / 3.0f / 255.0f;
    EXPECT_NEAR(c->getHeightParameter()->evaluate(D3DXVECTOR2(0.1f, 0.5f)), mean, 1e-3f);
    EXPECT_EQ(c->getPosition().y, -3.0f);
    // HEIGHT replaces only the Y scale; X and Z keep the entry's 100.
    EXPECT_EQ(c->getScale(), D3DXVECTOR3(100, 40, 100));
    EXPECT_FLOAT_EQ(c->getTexScaleNear(0), 100.0f) << "scales taken before HEIGHT";
    EXPECT_EQ(c->getBlendSize(), 64u);
    EXPECT_EQ(c->getBlendRect().bottom, 64);

    // With no saved file read, the entry's own height parameter and the default blend size remain.
    EXPECT_FLOAT_EQ(elsewhere->getHeightParameter()->evaluate(D3DXVECTOR2(0.1f, 0.5f)), 0.9f);
    EXPECT_EQ(elsewhere->getBlendSize(), 256u);
}

// A copy is a clipmap with the source's settings, its own parameters and its
// own white map; the factory builds the kind from "CLIPMAP" entries.
TEST_F(ClipmapSettings, CopiesAndTheFactory) {
    // The kinds must be registered before loading, so that the manager can turn the CLIPMAP entry
    // into an object.
    registerWorldObjektKinds();
    ObjektManager manager;
    XMLNode top = testsupport::parse(
        L"<OBJEKTE><OBJEKT NAME=\"Weite\" TYPE=\"CLIPMAP\"><CLIPMAP_DATA SIZE_TEX=\"256\" SIZE_CENTER=\"31\" "
        L"ANZ_LAYERS=\"3\" RAND_TYP=\"WRAP\"><HEIGHTMAP TYPE=\"STATIC\" VALUE=\"0.5\"/></CLIPMAP_DATA>"
        L"<HEIGHTMAP_DATA BUMP=\"0.3\"/></OBJEKT></OBJEKTE>");
    ASSERT_EQ(manager.loadFile(top).size(), 1u);
    auto* source = dynamic_cast<ClipmapObjekt*>(manager.getObjekt(L"Weite"));
    ASSERT_NE(source, nullptr);
    EXPECT_NE(source->getGeometry(), nullptr) << "the load ran the creation stage";
    // The clone belongs to the caller and is released through the holder, while the source stays
    // with the manager. The static_cast checks nothing and relies on clone keeping the kind.
    HeldClipmap copy(static_cast<ClipmapObjekt*>(source->clone()));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getTextureSize(), 256u);
    EXPECT_EQ(copy->getCenterSize(), 31u);
    EXPECT_EQ(copy->getLevelCount(), 3u);
    EXPECT_EQ(copy->getBorderMode(), 2u);
    EXPECT_FLOAT_EQ(copy->getBump(), 0.3f);
    ASSERT_NE(copy->getHeightParameter(), nullptr);
    // Separate parameter objects let source and copy be edited and released independently.
    EXPECT_NE(copy->getHeightParameter(), source->getHeightParameter());
    EXPECT_FLOAT_EQ(copy->getHeightParameter()->evaluate(D3DXVECTOR2(0.5f, 0.5f)), 0.5f);
    // A colour map pointer copied as it stands would still point at the source's white texture and
    // could outlive it.
    EXPECT_EQ(copy->getColorMap(), &copy->getWhiteTexture());
    EXPECT_EQ(copy->getGeometry(), nullptr) << "a copy builds its levels at its own creation";
}

// Written and read again: the same kind with the same settings.
TEST_F(ClipmapSettings, WrittenAndReadBack) {
    HeldClipmap c = makeClipmap(
        L"<BASE_DATA><POSITION X=\"-5\" Y=\"2\" Z=\"7\"/><SCALE X=\"10\" Y=\"3\" Z=\"30\"/></BASE_DATA>"
        L"<CLIPMAP_DATA SIZE_TEX=\"256\" SIZE_CENTER=\"31\" ANZ_LAYERS=\"4\" RAND_TYP=\"LINEAR_NULL\">"
        L"<HEIGHTMAP TYPE=\"STATIC\" VALUE=\"0.75\"/></CLIPMAP_DATA>"
        L"<HEIGHTMAP_DATA BUMP=\"0.5\"><TEX_PARAMETER><SCALE LAYER_ID=\"1\" NEAR=\"2\"/></TEX_PARAMETER>"
        L"</HEIGHTMAP_DATA><TEXTURES TEX_TERRAIN2=\"Fehlt\"/>");
    XMLNode written(L"OBJEKT");
    c->save(written);
    const XMLAttribute* type = written.findAttribute(L"TYPE");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->getValue(), L"CLIPMAP");
    ASSERT_NE(written.findChild(L"TEXTURES"), nullptr);
    // Only the presence of the attribute is checked, not the name written in it.
    EXPECT_NE(written.findChild(L"TEXTURES")->findAttribute(L"TEX_TERRAIN2"), nullptr);
    // Built straight from the written node, without a trip through XML text, so this covers what
    // save stores and not how it is printed.
    HeldClipmap back(new ClipmapObjekt(written, nullptr));
    EXPECT_EQ(back->getPosition(), D3DXVECTOR3(-5, 2, 7));
    EXPECT_EQ(back->getScale(), D3DXVECTOR3(10, 3, 30));
    EXPECT_EQ(back->getTextureSize(), 256u);
    EXPECT_EQ(back->getCenterSize(), 31u);
    EXPECT_EQ(back->getLevelCount(), 4u);
    EXPECT_EQ(back->getBorderMode(), 3u);
    EXPECT_FLOAT_EQ(back->getBump(), 0.5f);
    // NEAR 2 times the mean scale of 20. The factor has to be saved, not the product: writing 40
    // would come back as 800.
    EXPECT_FLOAT_EQ(back->getTexScaleNear(1), 40.0f);
    ASSERT_NE(back->getHeightParameter(), nullptr);
    EXPECT_FLOAT_EQ(back->getHeightParameter()->evaluate(D3DXVECTOR2(0.1f, 0.1f)), 0.75f);
}
