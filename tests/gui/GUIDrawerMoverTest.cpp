// Drawers and movers: reading, the wandering of colours, rotations and
// offsets over the frame time, and their effect on a window.

#include "GUITestUtil.h"

#include "gui/GUIWindowDrawer.h"
#include "gui/GUIWindowMover.h"

#include <cmath>
#include <memory>

using namespace Ostrel;
using guitest::parse;

namespace {

// The caller owns the drawer through the returned pointer. It is held by its base type, so a test
// that expects a certain kind must cast it. The XML node is local to this call, so the drawer is
// used after the node is gone.
std::unique_ptr<GUIWindowDrawer> drawer(const std::wstring& text) {
    XMLNode node = parse(text);
    return std::unique_ptr<GUIWindowDrawer>(GUIWindowDrawer::create(node));
}

std::unique_ptr<GUIWindowMover> mover(const std::wstring& text) {
    XMLNode node = parse(text);
    return std::unique_ptr<GUIWindowMover>(GUIWindowMover::create(node));
}

class DrawersMovers : public guitest::GuiTest {};

} // namespace

TEST(Drawer, BaseKeys) {
    // One number serves both axes. With three or four numbers, the ones after the pair are
    // divisors: "10 20 40 80" gives 10/40 and 20/80, while "10 20 40" divides both by 40, giving
    // 0.25 and 0.5. A divisor of 0 leaves the pair undivided, so "5 5 0" stays at 5, 5.
    struct Case {
        const wchar_t* centre;
        float x, y;
    } cases[] = {{L"0.25", 0.25f, 0.25f}, {L"10 20 40 80", 0.25f, 0.25f}, {L"10 20 40", 0.25f, 0.5f},
                 {L"0.1 0.9", 0.1f, 0.9f}, {L"5 5 0", 5.0f, 5.0f}};
    for (const Case& c : cases) {
        auto d = drawer(std::wstring(L"<DRAWER ROT_CENTER_REL=\"") + c.centre + L"\"/>");
        // The centre texts have different lengths (4, 11, 8, 7 and 5), so the printed size tells
        // which case failed.
        EXPECT_FLOAT_EQ(d->m_rotationCentre.x, c.x) << std::wstring(c.centre).size();
        EXPECT_FLOAT_EQ(d->m_rotationCentre.y, c.y);
    }
    // The colour text puts alpha first: FF is alpha, 80 is red, hence 128/255.
    auto d = drawer(L"<DRAWER COLOR=\"FF800000\" ROTATION=\"12\" TYPE=\"Rotation\"/>");
    EXPECT_FLOAT_EQ(d->getColor().r, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(d->getColor().g, 0.0f);
    EXPECT_FLOAT_EQ(d->getColor().a, 1.0f);
    EXPECT_EQ(typeid(*d), typeid(GUIWindowDrawer)) << "TYPE compares exactly";
    // The plain drawer has no motion of its own, so a full second leaves the rotation that was
    // read.
    d->update(1.0f);
    EXPECT_FLOAT_EQ(d->m_rotation, 12.0f);
}

TEST(Drawer, ColourSwingsBetweenItsRangesMaxFirst) {
    // A leg lasts 1 / SPEED = 2 seconds. The first one runs from COLOR, black, to MAX; later legs
    // run from one range end to the other.
    auto d = drawer(L"<DRAWER TYPE=\"COLOR\" COLOR=\"FF000000\" COLOR_MIN=\"FF0000FF\" COLOR_MAX=\"FFFF0000\" "
                    L"SPEED=\"0.5\"/>");
    ASSERT_NE(dynamic_cast<GUIWindowDrawerColor*>(d.get()), nullptr);
    d->update(1.0f);
    EXPECT_NEAR(d->getColor().r, 0.5f, 1e-5f) << "half of a two-second leg toward MAX (red)";
    EXPECT_NEAR(d->getColor().b, 0.0f, 1e-5f);
    d->update(1.0f);
    EXPECT_NEAR(d->getColor().r, 1.0f, 1e-5f);
    d->update(2.0f);
    EXPECT_NEAR(d->getColor().b, 1.0f, 1e-5f) << "then MIN (blue)";
    EXPECT_NEAR(d->getColor().r, 0.0f, 1e-5f);
    // Both drawers are blue at this moment. The copy heads for MIN and so stays blue over a full
    // leg, while the source turns red, which shows that they no longer share a target.
    std::unique_ptr<GUIWindowDrawer> copy(d->clone());
    // The clone picks a target of its own (the next range, MIN) where the source heads for MAX.
    copy->update(2.0f);
    d->update(2.0f);
    EXPECT_NEAR(copy->getColor().b, 1.0f, 1e-5f);
    EXPECT_NEAR(d->getColor().r, 1.0f, 1e-5f);
}

TEST(Drawer, RotationRocksStartingTowardMin) {
    // ROTATION is absent, so the swing begins at 0. At speed 2 a leg lasts half a second, whatever
    // its width: 0 to -5 takes as long as the later -5 to 5.
    auto d = drawer(L"<DRAWER TYPE=\"ROTATION\" ROTATION_MIN=\"-5\" ROTATION_MAX=\"5\" ROTATION_SPEED=\"2\"/>");
    d->update(0.25f);
    EXPECT_NEAR(d->m_rotation, -2.5f, 1e-5f);
    d->update(0.25f);
    EXPECT_NEAR(d->m_rotation, -5.0f, 1e-5f);
    d->update(0.5f);
    EXPECT_NEAR(d->m_rotation, 5.0f, 1e-5f);
}

TEST(Drawer, CatmullStartsAtTheFirstPick) {
    auto d = drawer(L"<DRAWER TYPE=\"ROTATION_CATMULL\" ROTATION_MIN=\"-5\" ROTATION_MAX=\"5\" ROTATION_SPEED=\"1\"/>");
    auto* c = dynamic_cast<GUIWindowDrawerRotationCatmull*>(d.get());
    ASSERT_NE(c, nullptr);
    EXPECT_FLOAT_EQ(c->m_points[1], -5.0f);
    EXPECT_FLOAT_EQ(c->m_points[2], 5.0f);
    // A step of no time still evaluates the curve. At progress 0 it passes through its second
    // point, m_points[1], so the rotation jumps to -5 instead of starting from 0.
    d->update(0.0f);
    EXPECT_FLOAT_EQ(d->m_rotation, -5.0f);
    d->update(0.5f);
    // The outer points 0 and -5 bend the curve, so the expected value comes from the spline itself
    // and not from the midpoint 0 of a straight swing.
    EXPECT_NEAR(d->m_rotation, catmullRom(0.0f, -5.0f, 5.0f, -5.0f, 0.5f), 1e-5f);
    EXPECT_FLOAT_EQ(catmullRom(1, 2, 3, 4, 1.0f), 3.0f);
}

TEST(Mover, OffsetsPointAlongTheAngle) {
    auto m = mover(L"<GUI_MOVER DISTANCE=\"10\" WINKEL_START=\"0\"/>");
    EXPECT_NEAR(m->m_offset.m_end.x, 0.0f, 1e-5f);
    EXPECT_NEAR(m->m_offset.m_end.y, 10.0f, 1e-5f) << "angle 0 points down the screen";
    // Angle 90 points to the left. The relative distance is a share of the area given to apply:
    // 0.1 of its width of 200 makes 20 pixels. TIME_FAKTOR 2 shortens the leg to half a second.
    auto r = mover(L"<GUI_MOVER DISTANCE_REL=\"0.1\" WINKEL_START=\"90\" TIME_FAKTOR=\"2\"/>");
    r->update(0.5f); // one full leg
    FRECT rect(0, 0, 10, 10);
    // Both vertical edges shift by the same -20, so the rectangle moves without changing its size.
    // The full offset still shows after the leg has ended, because the next leg starts from there.
    r->apply(rect, FRECT(0, 0, 200, 100));
    EXPECT_NEAR(rect.left, -20.0f, 1e-4f);
    EXPECT_NEAR(rect.top, 0.0f, 1e-4f);
    EXPECT_NEAR(rect.right, -10.0f, 1e-4f);
    // The leg ended: the next one starts from the target just reached.
    EXPECT_FLOAT_EQ(r->m_offset.m_progress, 0.0f);
    // The offset keeps pixels in x and y and the relative part from z on, so -0.1 is the relative
    // x just reached, not a pixel value.
    EXPECT_NEAR(r->m_offset.m_start.z, -0.1f, 1e-6f);
}

TEST_F(DrawersMovers, WindowUpdateMovesRotatesAndTints) {
    // Both colour ranges are the same green, so the result does not depend on which one is picked
    // first. The two movers point down and left, so their shares can be told apart in the
    // rectangle.
    GUIWindow* w = guitest::addRoot(
        L"<WINDOW NAME=\"W\"><DRAWER TYPE=\"COLOR\" COLOR_MIN=\"FF00FF00\" COLOR_MAX=\"FF00FF00\"/>"
        L"<WINDOW_PARAMS>" +
        guitest::rectXml(100, 100, 50, 50) +
        L"<GUI_MOVER DISTANCE=\"10\" WINKEL_START=\"0\" TIME_FAKTOR=\"1\"/>"
        L"<GUI_MOVER DISTANCE=\"4\" WINKEL_START=\"90\" TIME_FAKTOR=\"1\"/>"
        L"</WINDOW_PARAMS></WINDOW>");
    w->update(0.5);
    EXPECT_NEAR(w->getRect().top, 105.0f, 1e-4f) << "half of 10 down";
    EXPECT_NEAR(w->getRect().left, 98.0f, 1e-4f) << "plus half of 4 to the left: movers add";
    EXPECT_NEAR(w->getDrawer()->getColor().g, 1.0f, 1e-5f);
    EXPECT_NEAR(w->getDrawer()->getColor().r, 0.5f, 1e-5f) << "half way from white to green";
    GUIWindow* copy = w->clone();
    EXPECT_EQ(copy->getMovers().size(), 2u);
    // The copy needs movers of its own: with shared ones, updating either window would advance the
    // other's motion too.
    EXPECT_NE(copy->getMovers()[0], w->getMovers()[0]);
    // The copy was not added to the GUI, so the test gives it up itself.
    copy->release();
}
