// The post effects with keys of their own: what each reads, the parameters
// it computes from the camera, and the combination's hold on its children.

#include "render3d/RenderManager.h"
#include "render3d/camera/LookAtCamera.h"
#include "render3d/posteffects/SpecialPostEffects.h"
#include "tests/support/XmlText.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Ostrel;

namespace {

// Builds the effect through the manager's factory, so the TYPE key is tested along with the class.
// GoogleTest's ASSERT macros need a function that returns void, so a wrong class is reported with
// EXPECT and null is returned. The caller releases the effect.
template <typename T>
T* special(const std::wstring& text) {
    XMLNode node = testsupport::parse(text);
    PostEffect* e = RenderManager::createPostEffect(node, nullptr, nullptr);
    T* typed = dynamic_cast<T*>(e);
    EXPECT_NE(typed, nullptr) << "wrong class";
    return typed;
}

} // namespace

TEST(SpecialPostEffects, TheTypeChoosesTheClass) {
    struct Case {
        const wchar_t* type;
        const char* expected;
    };
    // The words are compared exactly, so \"mask\" in small letters builds the plain PostEffect, as
    // an empty type does. No unknown type yields null.
    const Case cases[] = {{L"DOF_COMBINE", typeid(PE_DOFCombine).name()},
                          {L"COMBINATION", typeid(PE_Combiniation).name()},
                          {L"MASK", typeid(PE_Mask).name()},
                          {L"MOTION_BLUR", typeid(PE_MotionBlur).name()},
                          {L"WEATHER", typeid(PE_Weather).name()},
                          {L"GODRAYS", typeid(PE_Godrays).name()},
                          {L"mask", typeid(PostEffect).name()},
                          {L"", typeid(PostEffect).name()}};
    for (const Case& c : cases) {
        XMLNode node = testsupport::parse(std::wstring(L"<POSTEFFECT NAME=\"E\" TYPE=\"") + c.type + L"\"/>");
        PostEffect* e = RenderManager::createPostEffect(node, nullptr, nullptr);
        // typeid looks at the object behind the base pointer, so this compares the class that was
        // really built.
        EXPECT_STREQ(typeid(*e).name(), c.expected);
        PostEffect* copy = e->clone();
        EXPECT_STREQ(typeid(*copy).name(), c.expected) << "a clone keeps its class";
        copy->release();
        e->release();
    }
}

TEST(SpecialPostEffects, ACombinationHandsItsSkipPriorityToItsChildren) {
    auto* c = special<PE_Combiniation>(L"<POSTEFFECT NAME=\"All\" TYPE=\"COMBINATION\" SKIP_PRIORITY=\"1\">"
                                       L"<POSTEFFECT NAME=\"One\" SKIP_PRIORITY=\"5\"/>"
                                       L"<POSTEFFECT NAME=\"Two\" TYPE=\"MASK\"/></POSTEFFECT>");
    ASSERT_EQ(c->getChildren().size(), 2u);
    // The child's own SKIP_PRIORITY of 5 is overruled by the combination's 1.
    EXPECT_EQ(c->getChildren()[0]->getSkipPriority(), 1u);
    EXPECT_EQ(c->findByName(L"Two"), c->getChildren()[1]);
    // The search by name starts with the combination itself and gives null when neither it nor a
    // child matches.
    EXPECT_EQ(c->findByName(L"All"), c);
    EXPECT_EQ(c->findByName(L"Three"), nullptr);
    EXPECT_FALSE(c->isActive()) << "the children have no effect";
    // Skip level and the enabled flag are also passed on when they change after loading, so the
    // children cannot drift away from their combination.
    c->setSkipLevel(2);
    EXPECT_EQ(c->getChildren()[1]->getSkipLevel(), 2u);
    c->setEnabled(false);
    EXPECT_FALSE(c->getChildren()[0]->isEnabled());
    PostEffect* copy = c->clone();
    ASSERT_NE(copy->findByName(L"Two"), nullptr);
    EXPECT_NE(copy->findByName(L"Two"), c->findByName(L"Two")) << "a clone has children of its own";
    copy->release();
    c->release();

    auto* none = special<PE_Combiniation>(L"<POSTEFFECT NAME=\"None\" TYPE=\"COMBINATION\"/>");
    // A combination without children counts as active, whereas the one above, whose children have
    // no effect, does not.
    EXPECT_TRUE(none->isActive());
    none->render(nullptr); // draws nothing, and needs no device
    none->release();
}

TEST(SpecialPostEffects, GodRayListsFillTheDayPhasesFromTheLeft) {
    auto* g = special<PE_Godrays>(L"<POSTEFFECT NAME=\"G\" TYPE=\"GODRAYS\"><GODRAY_PARAMS STRENGTH=\"1 2\" "
                                  L"LIN_STRENGTH=\"4\" EXP_STRENGTH=\"1 2 3 4\" LENGTH=\"5 6 7\"/></POSTEFFECT>");
    // The rows are STRENGTH, LIN_STRENGTH, EXP_STRENGTH and LENGTH. A list that is too short
    // repeats its last number: \"1 2\" becomes 1 2 2 2, and a single 4 fills all four phases.
    const float want[4][4] = {{1, 2, 2, 2}, {4, 4, 4, 4}, {1, 2, 3, 4}, {5, 6, 7, 7}};
    for (size_t e = 0; e < 4; ++e) {
        for (size_t p = 0; p < 4; ++p) {
            EXPECT_EQ(g->getEntries()[e].phases[p], want[e][p]) << e << " " << p;
        }
        EXPECT_EQ(g->getEntries()[e].value, 0.f);
    }
    g->setVectorParam(D3DXVECTOR4(9, 8, 7, 6), 1);
    EXPECT_EQ(g->getVectorParam(1), D3DXVECTOR4(9, 8, 7, 6));
    g->release();
    auto* interpolated = special<PE_Godrays>(
        L"<POSTEFFECT NAME=\"G\" TYPE=\"GODRAYS\"><GODRAY_PARAMS USE_INTERPOLATION=\"1\"/></POSTEFFECT>");
    // USE_INTERPOLATION shows up as 1 in the entry's value, which is 0 in the effect above that
    // lacks the key.
    EXPECT_EQ(interpolated->getEntries()[3].value, 1.f);
    interpolated->release();
}

TEST(SpecialPostEffects, MaskKeysSetKindsColoursAndModifiers) {
    auto* m = special<PE_Mask>(L"<POSTEFFECT NAME=\"M\" TYPE=\"MASK\"><MASK_PARAMS SRC_COLOR=\"80FF0000\" "
                               L"SRC=\"EXTRA\" DST=\"ACTUAL\" MASK=\"nonsense\" MODIFIERS=\"INV_SRC INV_DST SRC "
                               L"SWAP ALPHABLEND\" DST_ALPHA_OVERWRITE=\"0.25\" USE_ONLY_MASK_ALPHA=\"0\"/>"
                               L"</POSTEFFECT>");
    // The colour is written as alpha, red, green, blue in hex and stored with red in x and alpha
    // in w: FF gives 1, and 80 is 128 of 255.
    const D3DXVECTOR4 v1 = m->getVectorParam(0);
    EXPECT_FLOAT_EQ(v1.x, 1.f);
    EXPECT_FLOAT_EQ(v1.y, 0.f);
    EXPECT_FLOAT_EQ(v1.w, 128.f / 255.f);
    EXPECT_EQ(m->getSourceKind(), PE_Mask::Extra);
    EXPECT_EQ(m->getDestinationKind(), PE_Mask::Actual);
    EXPECT_EQ(m->getMaskKind(), PE_Mask::Colour) << "an unknown word changes nothing";
    EXPECT_EQ(m->getFloatParam(0), 1.f);
    EXPECT_EQ(m->getFloatParam(1), 3.f);
    // The modifiers work in the order they are written: the later SRC takes back INV_SRC, while
    // INV_DST stands.
    EXPECT_FALSE(m->getInvertSource());
    EXPECT_TRUE(m->getInvertDestination());
    EXPECT_TRUE(m->getSwap());
    EXPECT_TRUE(m->getAlphaBlend());
    EXPECT_EQ(m->getVectorParam(3), D3DXVECTOR4(0, 1, 0, 1));
    // DST_ALPHA_OVERWRITE lands in y. A component that stays at -1 has no overwrite, as the mask
    // without any keys shows below.
    EXPECT_EQ(m->getVectorParam(4), D3DXVECTOR4(-1, 0.25f, -1, 1));
    EXPECT_EQ(m->getFloatParam(3), 1.f);
    m->release();
    auto* bare = special<PE_Mask>(L"<POSTEFFECT NAME=\"M\" TYPE=\"MASK\"/>");
    EXPECT_EQ(bare->getVectorParam(4), D3DXVECTOR4(-1, -1, -1, -1));
    bare->release();
}

TEST(SpecialPostEffects, MotionBlurScalesItsFirstFloatAndGivesItBack) {
    auto* b = special<PE_MotionBlur>(L"<POSTEFFECT NAME=\"B\" TYPE=\"MOTION_BLUR\"><FLOAT_PARAM_1 VALUE=\"10\"/>"
                                     L"<STRING_MAPPING STRING=\"amount\" MAPPING=\"FLOAT\" PARAM_NR=\"0\"/>"
                                     L"</POSTEFFECT>");
    // The base class holds the scaled value, 10 / 20 = 0.5, and the qualified call reads it there.
    // FLOAT_PARAM_1 in the file is index 0 in the code, which is also what PARAM_NR=\"0\" in the
    // mapping means.
    EXPECT_FLOAT_EQ(b->PostEffect::getFloatParam(0), 0.5f);
    // Access by the mapped name undoes the scaling, so a caller reads the number from the file.
    // Writing scales again: 4 is stored as 4 / 20 = 0.2.
    EXPECT_FLOAT_EQ(b->getParamFloat(L"amount"), 10.f);
    EXPECT_TRUE(b->setParamFloat(L"amount", 4.f));
    EXPECT_FLOAT_EQ(b->PostEffect::getFloatParam(0), 0.2f);
    EXPECT_TRUE(b->getSetMatrices());
    b->release();
}

TEST(SpecialPostEffects, DepthOfFieldWithoutTheCameraUsesItsOwnFocus) {
    auto* d = special<PE_DOFCombine>(L"<POSTEFFECT NAME=\"D\" TYPE=\"DOF_COMBINE\"><FOCAL USE_CAMERA_PARAMS=\"0\" "
                                     L"MAX_BLUR=\"0.75\"/></POSTEFFECT>");
    LookAtCamera camera(L"C");
    camera.setNearFar(0.1, 100.0);
    d->updateFromCamera(&camera);
    // The camera's depth range is 100 - 0.1 = 99.9. The focus is stored as a share of it, 50 /
    // 99.9 or about 0.5, and the growth as the range over the focal length, 99.9 / 10 = 9.99.
    EXPECT_FLOAT_EQ(d->getFloatParam(0), 50.f / 99.9f);
    EXPECT_FLOAT_EQ(d->getVectorParam(0).x, 0.75f);
    EXPECT_FLOAT_EQ(d->getVectorParam(0).y, 99.9f / 10.f);
    d->release();
    // A focal length of 0 leaves the growth as it was instead of dividing by it.
    auto* zero = special<PE_DOFCombine>(L"<POSTEFFECT NAME=\"D\" TYPE=\"DOF_COMBINE\"><FOCAL USE_CAMERA_PARAMS=\"0\" "
                                        L"FOCAL_LENGTH=\"0\"/><VEC4_PARAM_1 Y=\"3\"/></POSTEFFECT>");
    zero->updateFromCamera(&camera);
    // The 3 loaded from VEC4_PARAM_1 is still there, so the update left the component alone and
    // did not write an infinite number into it.
    EXPECT_EQ(zero->getVectorParam(0).y, 3.f);
    EXPECT_TRUE(std::isfinite(zero->getFloatParam(0)));
    zero->release();
}

TEST(SpecialPostEffects, WeatherTurnsWithTheViewAndStretchesLookingDown) {
    auto* w = special<PE_Weather>(L"<POSTEFFECT NAME=\"W\" TYPE=\"WEATHER\"><VEC4_PARAM_1 W=\"0.8\"/>"
                                  L"<VEC4_PARAM_3 Y=\"2\"/><WEATHER_PARAMS STRETCH_MULTIPLIKATOR=\"3\"/>"
                                  L"</POSTEFFECT>");
    // The limit is the loaded stretch times the multiplier, 2 * 3 = 6.
    EXPECT_FLOAT_EQ(w->getStretchLimit(), 6.f);
    EXPECT_FLOAT_EQ(w->getAlphaLimit(), 0.2f);
    LookAtCamera camera(L"C");
    // With the eye at the origin, each look-at point below is the view direction itself.
    camera.setEyePosition(D3DXVECTOR3(0, 0, 0));
    camera.setLookAt(D3DXVECTOR3(0, 0, 1));
    w->updateFromCamera(&camera);
    D3DXMATRIX want;
    D3DXMatrixRotationY(&want, -1.5707964f);
    EXPECT_EQ(w->getMatrixParam(0), want);
    // The view is level, so the stretch stays at the loaded 2.
    EXPECT_FLOAT_EQ(w->getVectorParam(2).y, 2.f);
    // This direction has length 1, since 0.64 + 0.36 = 1, and points down by 0.6. Stretch and
    // alpha go that share of the way to their limits: 2 + 0.6 * (6 - 2) = 4.4 and 0.8 + 0.6 * (0.2
    // - 0.8) = 0.44.
    camera.setLookAt(D3DXVECTOR3(0.8f, -0.6f, 0));
    w->updateFromCamera(&camera);
    EXPECT_NEAR(w->getVectorParam(2).y, 2.f + 0.6f * 4.f, 1e-5);
    EXPECT_NEAR(w->getVectorParam(0).w, 0.8f + 0.6f * (0.2f - 0.8f), 1e-5);
    // Straight down: no direction on the ground, and nothing divides by it.
    camera.setLookAt(D3DXVECTOR3(0, -1, 0));
    w->updateFromCamera(&camera);
    // Looking straight down is a share of 1, so the stretch reaches its limit exactly.
    EXPECT_NEAR(w->getVectorParam(2).y, 6.f, 1e-5);
    // The stretch does not depend on the direction on the ground, so it would not reveal a
    // division by zero. The rotation would, hence the check of all sixteen elements.
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_TRUE(std::isfinite(w->getMatrixParam(0).m[r][c]));
        }
    }
    w->release();
}
