// The world object writer: every common key of a new object with its
// default, keys read and written back, a written object read again, the
// part each object class adds, and the sample world saved and read back.

#include "tests/world/WorldDoubles.h"
#include "world/OstrelObjekt/AnimatedMeshObjekt.h"
#include "world/OstrelObjekt/CoordsObjekt.h"
#include "world/OstrelObjekt/HeightMapObjekt.h"
#include "world/OstrelObjekt/StreetObjekt.h"
#include "world/OstrelObjekt/WaterObjekt.h"
#include "world/WorldKinds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

using namespace Ostrel;
using worldtest::Held;
using worldtest::makeBox;

namespace {

// The node reached by a path of child names ("BASE_DATA/POSITION"), or null.
const XMLNode* nodeAt(const XMLNode& root, const std::wstring& path) {
    // An empty path skips the loop and gives the root itself, which is how the tables below
    // address keys on the object's own element.
    const XMLNode* node = &root;
    std::wstring rest = path;
    while (node && !rest.empty()) {
        const size_t slash = rest.find(L'/');
        // With BASE_DATA/POSITION the slash stands at 9: the first pass looks up BASE_DATA and
        // keeps POSITION; the second finds no slash, and substr up to npos takes the whole rest. A
        // child that is not found makes node null and ends the loop.
        node = node->findChild(rest.substr(0, slash));
        rest = slash == std::wstring::npos ? std::wstring() : rest.substr(slash + 1);
    }
    return node;
}

// The value of a key at a path; "<none>" when the node or key is missing.
std::wstring valueAt(const XMLNode& root, const std::wstring& path, const wchar_t* key) {
    const XMLNode* node = nodeAt(root, path);
    const XMLAttribute* a = node ? node->findAttribute(key) : nullptr;
    // The marker text keeps a missing key apart from one written with an empty value, such as TYPE
    // on a new object.
    return a ? a->getValue() : L"<none>";
}

std::string textOf(const XMLNode& node) {
    std::ostringstream out;
    node.write(out);
    return out.str();
}

// Saves into a fresh node, so whatever it holds was put there by save. The element name OBJEKT is
// given here and not by the object.
XMLNode written(WorldObjekt& objekt) {
    XMLNode node(L"OBJEKT");
    objekt.save(node);
    return node;
}

// Each byte becomes one wide character without decoding, so the text must keep to ASCII. A file
// that cannot be opened gives an empty string rather than an error.
std::wstring readSource(const char* path) {
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return std::wstring(text.begin(), text.end());
}

// Names come in the order of the children, so comparing two lists also fixes the order in which
// the blocks are written.
std::vector<std::wstring> childNames(const XMLNode& node) {
    std::vector<std::wstring> names;
    for (const XMLNode* child : node.getChildren())
        names.push_back(child->getName());
    return names;
}

// Two written worlds word by word: numbers agree to a relative 1e-5, all else exactly.
void expectSameTextNearly(const std::string& want, const std::string& got) {
    auto split = [](std::string text) {
        // Quotes turn into blanks so that a value stands as a word of its own: X="1.5" splits into
        // X= and 1.5, and several numbers in one value become several words.
        std::replace(text.begin(), text.end(), '"', ' ');
        std::istringstream in(text);
        return std::vector<std::string>(std::istream_iterator<std::string>(in), std::istream_iterator<std::string>());
    };
    const std::vector<std::string> a = split(want), b = split(got);
    // The loop below uses one index for both lists, so the lengths must agree first. A failed
    // ASSERT leaves just this helper; the calling test goes on.
    ASSERT_EQ(a.size(), b.size());
    size_t differing = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i])
            continue;
        char* endA = nullptr;
        char* endB = nullptr;
        const double x = std::strtod(a[i].c_str(), &endA), y = std::strtod(b[i].c_str(), &endB);
        // A word counts as a number when strtod has used it up to its end. On a colour such as
        // ff336699 it stops at the first letter, so that word must match exactly.
        const bool numbers = *endA == '\0' && *endB == '\0';
        // The limit is a flat 1e-5 up to size 1 and grows with the value above that: 200 may
        // differ by 0.002, while 0 and 0.000001 still agree.
        if (!numbers || std::abs(x - y) > 1e-5 * std::max(1.0, std::abs(x))) {
            ADD_FAILURE() << "word " << i << ": " << a[i] << " against " << b[i];
            // Reporting ends with the eleventh differing word, so one shifted block does not flood
            // the output.
            if (++differing > 10)
                return;
        }
    }
}

class ObjektWriter : public worldtest::WorldTest {};

} // namespace

TEST_F(ObjektWriter, ANewObjectWritesEveryCommonKeyWithItsDefault) {
    Held o(makeBox(L"neu"));
    const XMLNode node = written(*o);
    // Built through XMLProperty so that the expected text has the same digits that class gives the
    // largest float, without fixing them here.
    const std::wstring fltMax = XMLProperty(FLT_MAX).getValue();
    struct Key {
        const wchar_t* path;
        const wchar_t* key;
        std::wstring want;
    };
    // An empty path means the object's own element. The marker for a missing key states that
    // EFFECT and TEX_SKY must be left out while nothing is set, whereas the other keys are written
    // even at their defaults.
    const Key keys[] = {
        {L"", L"NAME", L"neu"},
        {L"", L"TYPE", L""},
        {L"BASE_DATA", L"FAR_DIST", L"0 0 0 " + fltMax + L" " + fltMax},
        {L"BASE_DATA", L"TRANSPARENT", L"0"},
        {L"BASE_DATA", L"ALPHA", L"1"},
        {L"BASE_DATA", L"MASK_COLOR", L"ffffffff"},
        {L"BASE_DATA", L"BILLBOARD", L"0"},
        {L"BASE_DATA", L"MOVE_WITH_CAMERA", L"0"},
        {L"BASE_DATA", L"EFFECT", L"<none>"},
        {L"BASE_DATA", L"PRIORITY", L"0"},
        {L"BASE_DATA", L"INSERT_IN_SCENEGRAPH", L"1"},
        {L"BASE_DATA/POSITION", L"X", L"0"},
        {L"BASE_DATA/POSITION", L"Z", L"0"},
        {L"BASE_DATA/SCALE", L"Y", L"1"},
        {L"BASE_DATA/ROTATION_QUAT", L"X", L"0"},
        {L"BASE_DATA/ROTATION_QUAT", L"W", L"1"},
        {L"BASE_DATA/RENDERPASSES", L"DEFAULT", L"0"},
        {L"BASE_DATA/LIGHT_PARAMS", L"LIGHTS_ON", L"0"},
        {L"BASE_DATA/LIGHT_PARAMS", L"AUTO_SWITCH_LIGHTS", L"1"},
        {L"BASE_DATA/LIGHT_PARAMS", L"LIGHT_TYPE", L"0"},
        {L"TEXTURES", L"USE_STANDARD_ENV", L"0"},
        {L"TEXTURES", L"TEX_SKY", L"<none>"},
        {L"AMBIENT_SOUNDS", L"ANZ_SOUNDS_MIN", L"0"},
        {L"AMBIENT_SOUNDS", L"ANZ_SOUNDS_MAX", L"0"},
    };
    for (const Key& k : keys)
        EXPECT_EQ(valueAt(node, k.path, k.key), k.want) << std::wstring(k.path) << L" " << k.key;
    EXPECT_EQ(childNames(node), (std::vector<std::wstring>{L"BASE_DATA", L"TEXTURES", L"SOUNDS", L"AMBIENT_SOUNDS"}));
    EXPECT_EQ(childNames(*node.findChild(L"BASE_DATA")),
              (std::vector<std::wstring>{L"POSITION", L"SCALE", L"ROTATION_QUAT", L"RENDERPASSES", L"LIGHT_PARAMS"}))
        << "no camera attach point besides DEFAULT";
    // Both elements must be written even when they have nothing to hold: a new object has no
    // sounds and no attached lights.
    EXPECT_TRUE(node.findChild(L"SOUNDS")->getChildren().empty());
    EXPECT_TRUE(nodeAt(node, L"BASE_DATA/LIGHT_PARAMS")->getChildren().empty());
}

TEST_F(ObjektWriter, KeysComeBackInTheFormTheReaderTakes) {
    // A rotation read as yaw comes back as a quaternion only.
    Held turned(makeBox(L"gedreht", L"<BASE_DATA><ROTATION YAW=\"90\"/></BASE_DATA>"));
    const XMLNode t = written(*turned);
    // A yaw of 90 has a half angle of 45, so y and w both become 0.707107. They are compared as
    // numbers, which leaves the count of written digits open.
    EXPECT_NEAR(XMLProperty(valueAt(t, L"BASE_DATA/ROTATION_QUAT", L"Y")).asFloat(), 0.707107f, 1e-5f);
    EXPECT_NEAR(XMLProperty(valueAt(t, L"BASE_DATA/ROTATION_QUAT", L"W")).asFloat(), 0.707107f, 1e-5f);
    EXPECT_EQ(nodeAt(t, L"BASE_DATA/ROTATION"), nullptr);

    // 0.5 x 255 + 0.5 = 128; lowercase digits without leading zeros.
    Held masked(makeBox(L"maske"));
    masked->setMaskColor(D3DXCOLOR(0.5f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(valueAt(written(*masked), L"BASE_DATA", L"MASK_COLOR"), L"ff800000");
    Held dark(makeBox(L"dunkel"));
    dark->setMaskColor(D3DXCOLOR(0.0f, 0.0f, 0.2f, 0.0f));
    // 0.2 x 255 + 0.5 = 51.5, cut to 51, is hex 33. Alpha, red and green are 0 and stand in front
    // of it, so they vanish with the leading zeros.
    EXPECT_EQ(valueAt(written(*dark), L"BASE_DATA", L"MASK_COLOR"), L"33");

    // A pass entry named by PASS becomes an element of that name, nested ones too.
    Held passes(makeBox(L"paesse", L"<BASE_DATA><RENDERPASSES DEFAULT=\"1\"><RENDERPASS PASS=\"WATER\">"
                                   L"<RENDERPASS PASS=\"REFLECTION\" ENABLED=\"0\"/></RENDERPASS>"
                                   L"<SZENE ENABLED=\"0\"/></RENDERPASSES></BASE_DATA>"));
    const XMLNode p = written(*passes);
    EXPECT_EQ(valueAt(p, L"BASE_DATA/RENDERPASSES", L"DEFAULT"), L"1");
    // The RENDERPASS wrapper is gone and the name from its PASS key has become the element. SZENE,
    // given in that form from the start, keeps its form and its place after WATER.
    EXPECT_EQ(childNames(*nodeAt(p, L"BASE_DATA/RENDERPASSES")), (std::vector<std::wstring>{L"WATER", L"SZENE"}));
    // The input leaves ENABLED out for WATER; that counts as switched on and is written out as 1.
    EXPECT_EQ(valueAt(p, L"BASE_DATA/RENDERPASSES/WATER", L"ENABLED"), L"1");
    EXPECT_EQ(valueAt(p, L"BASE_DATA/RENDERPASSES/WATER/REFLECTION", L"ENABLED"), L"0");
    EXPECT_EQ(valueAt(p, L"BASE_DATA/RENDERPASSES/WATER", L"PASS"), L"<none>");

    // The light mask is read as base-2 digits and written so; decimal would read back otherwise.
    struct Mask {
        const wchar_t* text;
        uint32_t value;
        const wchar_t* back;
    };
    // 101 is 4 + 1 = 5. In 12 the reading stops at the 2, which is no base-2 digit, so the value
    // is 1 and a plain 1 comes back.
    const Mask masks[] = {{L"101", 5, L"101"}, {L"1", 1, L"1"}, {L"12", 1, L"1"}, {L"0", 0, L"0"}};
    for (const Mask& m : masks) {
        Held lit(makeBox(L"licht", L"<BASE_DATA><LIGHT_PARAMS LIGHT_TYPE=\"" + std::wstring(m.text) +
                                       L"\"/></BASE_DATA>"));
        EXPECT_EQ(lit->getLightType(), m.value) << m.text;
        const XMLNode l = written(*lit);
        EXPECT_EQ(valueAt(l, L"BASE_DATA/LIGHT_PARAMS", L"LIGHT_TYPE"), m.back) << m.text;
        XMLNode copy = l;
        // Reading the written node again closes the circle: a mask of 5 written as a decimal 5
        // would hold no base-2 digit to read.
        Held again(new worldtest::BoxObjekt(copy, nullptr));
        EXPECT_EQ(again->getLightType(), m.value) << m.text;
    }
}

// Everything an object carries, written, read into a new object and written
// again: the second text is the first, and the objects agree.
TEST_F(ObjektWriter, AWrittenObjectReadsBackToTheSameObject) {
    // LIGHT_TYPE 11 stands for 3. The second light leaves out its times to bring in the defaults,
    // and the ambient list names its sounds in the reverse order of SOUNDS, so that a sorted order
    // or one taken from SOUNDS would show.
    Held a(makeBox(L"voll",
                   L"<BASE_DATA FAR_DIST=\"1 2 3 40 50\" TRANSPARENT=\"1\" ALPHA=\"0.25\" MASK_COLOR=\"80C0A020\" "
                   L"BILLBOARD=\"1\" MOVE_WITH_CAMERA=\"0\" PRIORITY=\"3\" INSERT_IN_SCENEGRAPH=\"0\">"
                   L"<POSITION X=\"1.5\" Y=\"-2\" Z=\"3.25\"/><SCALE X=\"2\" Y=\"0.5\" Z=\"1\"/>"
                   L"<ROTATION_EULER HEADING=\"30\" ATTITUDE=\"10\" BANK=\"-20\"/>"
                   L"<RENDERPASSES DEFAULT=\"0\"><SZENE/><WASSER ENABLED=\"0\"><REFLECTION ENABLED=\"1\"/></WASSER>"
                   L"</RENDERPASSES>"
                   L"<LIGHT_PARAMS LIGHTS_ON=\"1\" AUTO_SWITCH_LIGHTS=\"0\" LIGHT_TYPE=\"11\">"
                   L"<LIGHT_ATTACH NAME=\"Lampe\" LIGHT_NAME=\"Laterne\" LIGHT_ON=\"18 0.5\" LIGHT_OFF=\"6\">"
                   L"<POSITION X=\"0\" Y=\"3\" Z=\"0\"/></LIGHT_ATTACH>"
                   L"<LIGHT_ATTACH NAME=\"Fenster\" LIGHT_NAME=\"Kerze\"/></LIGHT_PARAMS>"
                   L"<CAMERA_ATTACH NAME=\"Blick\"><POSITION X=\"0\" Y=\"1\" Z=\"-4\"/></CAMERA_ATTACH>"
                   L"</BASE_DATA>"
                   L"<TEXTURES USE_STANDARD_ENV=\"1\"/>"
                   L"<SOUNDS><SOUND NAME=\"tuer\" SOUNDBANK=\"Bank\" CUE_NAME=\"ramp\"/>"
                   L"<SOUND NAME=\"wind\" SOUNDBANK=\"Bank\" CUE_NAME=\"forever\"/></SOUNDS>"
                   L"<AMBIENT_SOUNDS ANZ_SOUNDS_MIN=\"1\" ANZ_SOUNDS_MAX=\"2\"> \"|wind|\" \"|tuer|\" </AMBIENT_SOUNDS>"));
    XMLNode first = written(*a);
    Held b(new worldtest::BoxObjekt(first, nullptr));
    const XMLNode second = written(*b);
    // The comparison starts from the first written text and not from the input, because the input
    // uses forms the writer does not keep, such as Euler angles that come out as a quaternion.
    EXPECT_EQ(textOf(first), textOf(second));

    auto near3 = [](const D3DXVECTOR3& x, const D3DXVECTOR3& y) {
        return std::fabs(x.x - y.x) < 1e-5f && std::fabs(x.y - y.y) < 1e-5f && std::fabs(x.z - y.z) < 1e-5f;
    };
    EXPECT_TRUE(near3(a->getPosition(), b->getPosition()));
    EXPECT_TRUE(near3(a->getScale(), b->getScale()));
    // For unit quaternions the dot product is 1 when both turn and sign agree. A negated
    // quaternion describes the same turn but would give -1 and fail.
    EXPECT_NEAR(D3DXQuaternionDot(&a->getRotation(), &b->getRotation()), 1.0f, 1e-5f);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a->getWorldMatrix().m[r][c], b->getWorldMatrix().m[r][c], 1e-5f);
    EXPECT_EQ(b->getAlpha(), 0.25f);
    EXPECT_EQ(static_cast<DWORD>(b->getMaskColor()), 0x80C0A020u);
    EXPECT_TRUE(b->isFarDistEnabled());
    // In FAR_DIST 1 2 3 40 50 the leading 1 switches the test on, the second number is the near
    // start and the fifth the far end.
    EXPECT_EQ(b->getFarDistance().nearStart, 2.0f);
    EXPECT_EQ(b->getFarDistance().farEnd, 50.0f);
    EXPECT_EQ(b->getBillboard(), 1);
    EXPECT_EQ(b->getPriority(), 3);
    EXPECT_FALSE(b->getInsertInSceneGraph());
    EXPECT_TRUE(b->getLightsOn());
    EXPECT_FALSE(b->getAutoSwitchLights());
    EXPECT_EQ(b->getLightType(), 3u);
    EXPECT_TRUE(b->getUseStandardEnv());
    // The first element names its type so that the braced list can be deduced. The paths cover a
    // listed pass, a disabled one, an enabled one nested below it, and ANDERS, which has no entry;
    // both objects must answer alike.
    for (const std::vector<std::wstring>& path :
         {std::vector<std::wstring>{L"SZENE"}, {L"WASSER"}, {L"WASSER", L"REFLECTION"}, {L"ANDERS"}})
        EXPECT_EQ(a->isInRenderPass(&path), b->isInRenderPass(&path)) << path.size();
    // ASSERT and not EXPECT, because the points are indexed right after and a shorter list would
    // be read past its end.
    ASSERT_EQ(b->getLightAttachPoints().size(), 2u);
    const WorldObjekt::LightAttachPoint& lamp = *b->getLightAttachPoints()[0];
    EXPECT_EQ(lamp.getName(), L"Lampe");
    EXPECT_EQ(lamp.getLightName(), L"Laterne");
    EXPECT_EQ(lamp.getOnTime(), 18.0f);
    EXPECT_EQ(lamp.getOnTimeSpread(), 0.5f);
    EXPECT_EQ(lamp.getOffTime(), 6.0f);
    EXPECT_EQ(lamp.getPosition().y, 3.0f);
    EXPECT_EQ(b->getLightAttachPoints()[1]->getOnTime(), 3.5f) << "the default times";
    ASSERT_EQ(b->getSounds().size(), 2u);
    EXPECT_EQ(b->getSounds()[1]->getName(), L"wind");
    EXPECT_EQ(b->getSounds()[1]->getCueName(), L"forever");
    EXPECT_EQ(b->getAmbientSounds(), (std::vector<std::wstring>{L"wind", L"tuer"}));
    EXPECT_EQ(b->getAmbientSoundsMin(), 1u);
    EXPECT_EQ(b->getAmbientSoundsMax(), 2u);
    ASSERT_EQ(b->getCameraAttachPointCount(), 1u);
    EXPECT_EQ(b->getCameraAttachPoint(0u)->getName(), L"Blick");
    EXPECT_EQ(b->getCameraAttachPoint(0u)->getPosition().z, -4.0f);
}

// The sample world and the viewer's worlds, with an animated mesh, ice and a
// mirror beside them, every object written by its own class and read back
// through the factory: the same objects, transforms and class data. The table
// says what each class writes.
TEST_F(ObjektWriter, TheSampleWorldsReadBackToTheSameObjects) {
    // Must come before the first loadFile, which needs the kinds to turn a TYPE such as WATER into
    // an object of its class.
    registerWorldObjektKinds();
    // The pool entries go by the names used in the XML below, so they must exist before it is
    // loaded. Declared ahead of both managers, arm and plate are also destroyed after them.
    worldtest::PoolAnimatedFrame arm(L"Writer_Arm");
    worldtest::PoolBox plate(L"Writer_Platte");
    ASSERT_TRUE(plate.ok());
    worldtest::namedTexture(L"Writer_Relief");
    worldtest::namedTexture(L"Writer_Glanz");
    worldtest::namedTexture(L"Writer_Eis");
    struct ClassPart {
        const wchar_t* objekt;
        const wchar_t* type;
        std::vector<std::wstring> children; // after BASE_DATA, TEXTURES, SOUNDS, AMBIENT_SOUNDS
        const wchar_t* textureKey;          // one key the class adds to TEXTURES, or null
    };
    // The order of the blocks is checked too, and the more general ones come first: ICE writes
    // MESH_DATA, then WATER_DATA, then ICE_DATA.
    const ClassPart parts[] = {
        {L"Gelaende", L"HEIGHTMAP", {L"HEIGHTMAP_DATA"}, L"TEX_TERRAIN1"},
        {L"Strasse", L"STREET", {L"STREET_DATA"}, nullptr},
        {L"Boden", L"MESH", {L"MESH_DATA"}, nullptr},
        {L"See", L"WATER", {L"MESH_DATA", L"WATER_DATA"}, nullptr},
        {L"Himmel", L"SUN", {L"MESH_DATA", L"SUN_DATA"}, nullptr},
        {L"Kiste_Rot", L"MESH", {L"MESH_DATA"}, nullptr},
        {L"COORDS", L"COORDS", {L"COORDS_DATA"}, nullptr},
        {L"Winker", L"ANI_MESH", {L"ANIMESH_DATA"}, L"TEX_REFLECTION"},
        {L"Eisflaeche", L"ICE", {L"MESH_DATA", L"WATER_DATA", L"ICE_DATA"}, nullptr},
        {L"Spiegel", L"REFLECTION", {L"MESH_DATA", L"WATER_DATA"}, L"TEX_BUMP"},
    };
    const std::wstring frameEntry =
        L"<OBJEKTE><OBJEKT NAME=\"COORDS\" TYPE=\"COORDS\"><BASE_DATA><POSITION X=\"1\" Y=\"2\" Z=\"3\"/></BASE_DATA>"
        L"<COORDS_DATA><WORLD_X NAME=\"wx\" TYPE=\"MESH\"><BASE_DATA><SCALE X=\"2\" Y=\"0.1\" Z=\"0.1\"/>"
        L"</BASE_DATA></WORLD_X><MOVE NAME=\"mv\" TYPE=\"MESH\"/></COORDS_DATA></OBJEKT></OBJEKTE>";
    // Every key the classes below read, none at its default.
    const std::wstring moreEntries =
        L"<OBJEKTE><OBJEKT NAME=\"Winker\" TYPE=\"ANI_MESH\"><BASE_DATA><POSITION X=\"4\" Y=\"0.5\" Z=\"-2\"/>"
        L"</BASE_DATA><ANIMESH_DATA NAME=\"Writer_Arm\" REFLECTION_AMOUNT=\"0.3\" BUMP_AMOUNT=\"0.5\" "
        L"SPECULAR_AMOUNT=\"0.7\" SPECULAR_POWER=\"12\" SHADOW_RECEIVE=\"0.25\"/>"
        L"<TEXTURES TEX_REFLECTION=\"Writer_Glanz\" TEX_BUMP=\"Writer_Relief\"/></OBJEKT>"
        L"<OBJEKT NAME=\"Eisflaeche\" TYPE=\"ICE\"><BASE_DATA><POSITION X=\"-8\" Y=\"1\" Z=\"3\"/></BASE_DATA>"
        L"<MESH_DATA NAME=\"Writer_Platte\" SPECULAR_AMOUNT=\"0.4\"/><WATER_DATA WATER_COLOR=\"FF336699\" "
        L"FOG_COLOR_FLOAT=\"0.1 0.2 0.3 0.4\" FRESNEL_FAKTOR=\"1.2\" WATER_SPEED=\"0.5 0.25\" WATER_TILING=\"2 3\" "
        L"WAVE_TILING=\"4 5\" WAVE_HEIGHT=\"0.1 0.2\"/><ICE_DATA MAX_REFRACT_DEPTH=\"7\" LERPS=\"0.1 0.2 0.3\" "
        L"SURFACE_TEXTURE=\"Writer_Eis\"/></OBJEKT>"
        L"<OBJEKT NAME=\"Spiegel\" TYPE=\"REFLECTION\"><BASE_DATA><SCALE X=\"3\" Y=\"1\" Z=\"2\"/></BASE_DATA>"
        L"<MESH_DATA NAME=\"Writer_Platte\"/><WATER_DATA MAX_REFRACT_DEPTH=\"4\"/>"
        L"<TEXTURES TEX_BUMP=\"Writer_Relief\"/></OBJEKT></OBJEKTE>";
    // The order of the files counts: where two of them share a name, the one loaded first keeps it
    // and the later entry is refused.
    const std::wstring files[] = {readSource(OSTREL_SOURCE_DIR "/data/World/Gelaende.xml"),
                                  readSource(OSTREL_SOURCE_DIR "/data/World/Kisten.xml"),
                                  readSource(OSTREL_SOURCE_DIR "/data/World/See.xml"), frameEntry, moreEntries};
    ObjektManager original;
    XMLNode saved(L"OBJEKTE");
    size_t count = 0;
    for (const std::wstring& text : files) {
        XMLNode top = testsupport::parse(text);
        for (WorldObjekt* o : original.loadFile(top)) {
            // The list returned by loadFile drives this loop, so entries the manager refused are
            // neither saved nor counted. The saved tree keeps the order of loading.
            o->save(*saved.addChild(new XMLNode(L"OBJEKT")));
            ++count;
        }
    }
    // The sample world's eight entries and the 45 copies its arrangements place
    // (written as objects of their own; the arrangements are not written, so
    // reading back places no second set), the boxes, the mirror lake (its name taken by the water), the frame,
    // the animated mesh, the ice and the mirror.
    EXPECT_EQ(count, 66u) << "names the files share are taken once";

    for (const ClassPart& part : parts) {
        // The search runs on to the last child, so a later match would win; names are unique
        // within one manager, so there is at most one.
        const XMLNode* entry = nullptr;
        for (const XMLNode* child : saved.getChildren())
            if (valueAt(*child, L"", L"NAME") == part.objekt)
                entry = child;
        ASSERT_NE(entry, nullptr) << part.objekt;
        EXPECT_EQ(valueAt(*entry, L"", L"TYPE"), part.type) << part.objekt;
        std::vector<std::wstring> want = {L"BASE_DATA", L"TEXTURES", L"SOUNDS", L"AMBIENT_SOUNDS"};
        want.insert(want.end(), part.children.begin(), part.children.end());
        EXPECT_EQ(childNames(*entry), want) << part.objekt;
        // Presence of the key is enough here; for Winker and Spiegel the textures themselves are
        // compared further down.
        if (part.textureKey) {
            EXPECT_NE(valueAt(*entry, L"TEXTURES", part.textureKey), L"<none>") << part.objekt;
        }
    }

    // Read back into a second world: the same objects, placed the same, with
    // the same data, and written again to the same text.
    ObjektManager reread;
    const std::vector<WorldObjekt*> back = reread.loadFile(saved);
    // The loop below walks just what came back, so an entry lost in reading would go unnoticed
    // there. Equal sizes make sure that the whole saved world is covered.
    ASSERT_EQ(back.size(), count);
    XMLNode again(L"OBJEKTE");
    for (WorldObjekt* o : back) {
        // Partners are found by name and not by index, so a mix-up of two objects shows as a wrong
        // class, matrix or colour.
        WorldObjekt* before = original.getObjekt(o->getName());
        ASSERT_NE(before, nullptr) << o->getName();
        // typeid of the dereferenced pointers gives the class really built, so an ICE entry read
        // back as plain water fails here even if its matrix agrees.
        EXPECT_EQ(typeid(*o), typeid(*before)) << o->getName();
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(o->getWorldMatrix().m[r][c], before->getWorldMatrix().m[r][c], 1e-4f) << o->getName();
        EXPECT_EQ(static_cast<DWORD>(o->getMaskColor()), static_cast<DWORD>(before->getMaskColor()));
        EXPECT_EQ(o->getInsertInSceneGraph(), before->getInsertInSceneGraph()) << o->getName();
        for (const std::vector<std::wstring>& path : {std::vector<std::wstring>{L"SZENE"}, {L"WASSER"}, {L"SPIEGEL"}})
            EXPECT_EQ(o->isInRenderPass(&path), before->isInRenderPass(&path)) << o->getName();
        // Saved in the order of reading, which must equal that of the first tree, since the text
        // comparison pairs words by position.
        o->save(*again.addChild(new XMLNode(L"OBJEKT")));
    }
    // The same text, numbers within a hair: values are written with six
    // digits, and a turn read back is made whole again (a copy tilted onto the
    // terrain may move in its sixth digit).
    expectSameTextNearly(textOf(saved), textOf(again));

    // The animated mesh, the ice and the mirror read back with every value they were read with.
    auto* a0 = dynamic_cast<AnimatedMeshObjekt*>(original.getObjekt(L"Winker"));
    auto* a1 = dynamic_cast<AnimatedMeshObjekt*>(reread.getObjekt(L"Winker"));
    // dynamic_cast gives null for a name not found as well as for another class, so this one
    // assertion covers both before the members are read.
    ASSERT_TRUE(a0 && a1);
    // The same address as the pool entry means that the mesh was found by its name and not made a
    // second time.
    EXPECT_EQ(a1->getResource(), arm.get());
    // Exact comparison works because a short decimal such as 0.3 fits into six written digits and
    // parses to the same float again.
    EXPECT_EQ(a1->getReflectionAmount(), 0.3f);
    EXPECT_EQ(a1->getBumpAmount(), 0.5f);
    EXPECT_EQ(a1->getSpecularAmount(), 0.7f);
    EXPECT_EQ(a1->getSpecularPower(), 12.0f);
    EXPECT_EQ(a1->getShadow(), a0->getShadow());
    // SHADOW_RECEIVE 0.25 is held as its complement, 1 - 0.25 = 0.75. If the held value were
    // written without turning it back, the second reading would give 0.25 here.
    EXPECT_FLOAT_EQ(a1->getShadow(), 0.75f);
    EXPECT_EQ(a1->getReflectionTexture(), worldtest::namedTexture(L"Writer_Glanz"));
    EXPECT_EQ(a1->getBumpTexture(), worldtest::namedTexture(L"Writer_Relief"));
    EXPECT_TRUE(a1->hasOwnReflection() && a1->hasOwnBump());
    auto* i0 = dynamic_cast<WorldIceObjekt*>(original.getObjekt(L"Eisflaeche"));
    auto* i1 = dynamic_cast<WorldIceObjekt*>(reread.getObjekt(L"Eisflaeche"));
    ASSERT_TRUE(i0 && i1);
    EXPECT_EQ(i1->getMesh(), plate.get());
    EXPECT_EQ(i1->getSpecularAmount(), 0.4f);
    EXPECT_EQ(static_cast<DWORD>(i1->getWaterColor()), 0xFF336699u);
    EXPECT_EQ(i1->getFogColor(), i0->getFogColor());
    EXPECT_EQ(i1->getFresnelFactor(), 1.2f);
    EXPECT_EQ(i1->getWaterSpeed(), D3DXVECTOR2(0.5f, 0.25f));
    EXPECT_EQ(i1->getWaterTiling(), D3DXVECTOR2(2, 3));
    EXPECT_EQ(i1->getWaveTiling(), D3DXVECTOR2(4, 5));
    EXPECT_EQ(i1->getWaveHeight(), D3DXVECTOR2(0.1f, 0.2f));
    EXPECT_EQ(i1->getMaxRefractDepth(), 7.0f);
    EXPECT_EQ(i1->getColorLerps(), D3DXVECTOR3(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(i1->getSurfaceTexture(), worldtest::namedTexture(L"Writer_Eis"));
    auto* m1 = dynamic_cast<WorldReflektionObjekt*>(reread.getObjekt(L"Spiegel"));
    ASSERT_NE(m1, nullptr);
    EXPECT_EQ(m1->getMaxRefractDepth(), 4.0f);
    EXPECT_EQ(m1->getBumpTexture(), worldtest::namedTexture(L"Writer_Relief"));
    EXPECT_EQ(m1->getOwnBump(), true);

    // The terrain stands as before (the street pulled it the same way), the frame keeps its children.
    auto* t0 = dynamic_cast<HeightMapObjekt*>(original.getObjekt(L"Gelaende"));
    auto* t1 = dynamic_cast<HeightMapObjekt*>(reread.getObjekt(L"Gelaende"));
    ASSERT_TRUE(t0 && t1);
    // 5 x 4 = 20 points spread over the terrain, compared without tolerance, so even a small
    // change in how the street pulls the ground shows wherever it touches one of them.
    for (float u : {0.1f, 0.35f, 0.5f, 0.72f, 0.9f})
        for (float v : {0.2f, 0.38f, 0.6f, 0.85f})
            EXPECT_EQ(t0->getHeight(D3DXVECTOR2(u, v)), t1->getHeight(D3DXVECTOR2(u, v))) << u << "," << v;
    auto* frame = dynamic_cast<CoordsObjekt*>(reread.getObjekt(L"COORDS"));
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->getWorldX(), nullptr);
    EXPECT_EQ(frame->getWorldX()->getScale().x, 2.0f);
    EXPECT_NE(frame->getMove(), nullptr);
    // The input named WORLD_X and MOVE alone, so a part it left out must still be null after the
    // round trip and not be filled in by the writer.
    EXPECT_EQ(frame->getLokalX(), nullptr);
}
