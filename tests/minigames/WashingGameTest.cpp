// The washing game played headless on the test clock with the scripted mouse:
// strokes paint the current layer's mask as the independent model paints it
// (the press at the pointer, every update the line back to the last point, a
// pointer held still painted once per update); a release checks the layer,
// a finished layer is announced once, a later tool is refused until the
// layers before it are done, the last layer wins and the end is reported
// after the finish delay; presses elsewhere, with the right button or under
// the help paint nothing; the pointer picture follows the tool over the
// picture; the masks go to their textures once per frame.

#include "FieldGameHarness.h"
#include "WashingHarness.h"

#include "cards/particles/PartikelManager.h"
#include "cards/particles/SolPartikelEmitter.h"
#include "core/Logger.h"
#include "gui/controls/GUILabel.h"
#include "gui/controls/GUIProgressBar.h"
#include "minigames/MinispielCursor.h"
#include "minigames/WaschenPutzen.h"
#include "minigames/WaschenPutzenPass.h"
#include "render3d/RenderManager.h"
#include "tests/gui/ControlTestUtil.h"
#include "tests/support/ShippedArchive.h"

using namespace washtest;
using Solitaire::MinispielCursor;
using Solitaire::WaschenPutzenGame;
using Solitaire::WaschenPutzenPass;

namespace {

// The picture window: 400 x 300 pixels at (100, 100); masks of 100 x 75, so
// a mask pixel is four pixels of the screen.
const FRECT kPicture(100.0f, 100.0f, 500.0f, 400.0f);
constexpr double kFrame = 1.0 / 60.0;

class WashingGame : public minitest::MinigameTest {
protected:
    void SetUp() override {
        MinigameTest::SetUp();
        controltest::prepare();
        Ostrel::guiQualityStencil() = false;
        putTexture(L"TG_BG", 400, 300, [](UINT x, UINT y) { return 0xFF000000u | (x << 16) | (y << 4); });
        putTexture(L"TG_DIRT", 400, 300, [](UINT, UINT) { return 0xC0604020u; });
        putTexture(L"TG_WHITE", 100, 75, [](UINT, UINT) { return 0xFFFFFFFFu; });
        putTexture(L"TG_BLACK", 100, 75, [](UINT, UINT) { return 0xFF000000u; });
        fieldtest::addPictureAnimation(L"TA_SPONGE", 16, 16, [](UINT, UINT) { return 0xFFFFFF00u; });
        fieldtest::addPictureAnimation(L"TA_CLOTH", 24, 20, [](UINT, UINT) { return 0xFF0000FFu; });
    }

    // Loads the games of the text (MINISPIEL entries) on the test templates.
    void load(const std::wstring& games, const std::wstring& extraTemplates = L"") {
        loadGames(washTemplates(kPicture, L"", extraTemplates), L"<R>" + games + L"</R>");
    }

    // A game of two layers: dirt scrubbed off (done at half the mask), then
    // shine brushed on (done at half); fast brushes.
    static std::wstring twoLayers(const std::wstring& name, const std::wstring& keys = L"",
                                  const std::wstring& firstExtra = L"", const std::wstring& secondExtra = L"") {
        return L"<MINISPIEL TYPE=\"WASCHEN_PUTZEN\" NAME=\"" + name +
               L"\" TIMER=\"0.5\" LSG_TIME=\"60\" EFFECT=\"MG_WASCHEN_SCHICHT\" BACKGROUND=\"TG_BG\" " + keys +
               L"><RENDERPASS FILE=\"data\\Games\\waschen.rp\"/>" +
               passEntry(L"MASK_NAME=\"TG_WHITE\" BLEND_NAME=\"TG_DIRT\" DRAW_MODE=\"2\" TIME_FAKTOR=\"30\" RADIUS=\"3\" "
                         L"GOAL_COLOR=\"00000000\" DIST_COLOR=\"40404040\" FERTIG_PERCENT=\"0.5\" TEXT_FERTIG=\"T0_DONE\" "
                         L"TEXT_NFERTIG=\"T0_NOT\" TOOL=\"T_TOOL_BAR\" ANIMATION=\"TA_SPONGE\" CURSOR_SIZE=\"64 48 -32 -24\" " +
                             firstExtra,
                         10) +
               passEntry(L"MASK_NAME=\"TG_BLACK\" BLEND_NAME=\"TG_DIRT\" DRAW_MODE=\"1\" TIME_FAKTOR=\"30\" RADIUS=\"3\" "
                         L"GOAL_COLOR=\"FFFFFFFF\" DIST_COLOR=\"40404040\" FERTIG_PERCENT=\"0.5\" TEXT_FERTIG=\"T1_DONE\" "
                         L"TEXT_NFERTIG=\"T1_NOT\" TOOL=\"T_TOOL_BAR\" ANIMATION=\"TA_CLOTH\" CURSOR_SIZE=\"40\" " +
                             secondExtra,
                         130) +
               L"</MINISPIEL>";
    }

    WaschenPutzenGame* play(const std::wstring& name) {
        auto* game = dynamic_cast<WaschenPutzenGame*>(manager().findByName(name));
        EXPECT_NE(game, nullptr);
        if (!game)
            return nullptr;
        EXPECT_TRUE(start(name));
        clickWindow(L"MINISPIEL_H_OKButton");
        settle();
        frame(kFrame);
        return game;
    }

    // The middle of a mask pixel on the screen.
    static D3DXVECTOR2 onScreen(float mx, float my) {
        return D3DXVECTOR2(kPicture.left + 4.0f * mx + 2.0f, kPicture.top + 4.0f * my + 2.0f);
    }
    void pointTo(float mx, float my) {
        const D3DXVECTOR2 p = onScreen(mx, my);
        mouseMove(p.x, p.y);
    }

    // Strokes over the whole picture, rows `rows` mask pixels apart, the button held.
    void scrubAll(float rows = 4.0f) {
        pointTo(0, 0);
        frame(kFrame);
        mouseDown();
        for (float y = 0; y < 75.0f; y += rows)
            for (float x = 0; x <= 100.0f; x += 5.0f) {
                pointTo(int(y / rows) % 2 ? 100.0f - x : x, y);
                frame(kFrame);
            }
        mouseUp();
        frame(kFrame);
    }

    static void render() { drawGameFrame(); }

    static bool messageShown(const WaschenPutzenGame& game) {
        return game.getInfoWindow()->getOptions().m_visible;
    }
};

} // namespace

TEST_F(WashingGame, StrokesPaintTheMaskAsTheModelPaintsIt) {
    load(L"<MINISPIEL TYPE=\"WASCHEN_PUTZEN\" NAME=\"S\" EFFECT=\"MG_WASCHEN_SCHICHT\"><RENDERPASS FILE=\"data\\Games\\waschen.rp\"/>" +
         passEntry(L"MASK_NAME=\"TG_BLACK\" DRAW_MODE=\"1\" TIME_FAKTOR=\"0.5\" RADIUS=\"2.5\" TOOL=\"T_TOOL_BAR\"", 10) +
         L"</MINISPIEL>");
    WaschenPutzenGame* game = play(L"S");
    ASSERT_NE(game, nullptr);
    WaschenPutzenPass& layer = *game->getPasses()[0];
    ModelLayer model(100, 75, [](int, int) { return 0xFF000000u; });
    model.mode = 1;
    model.radius = 2.5f;
    model.factor = 0.5f;

    // The press paints where the pointer is, not rounded, for the last update's time.
    pointTo(10, 20);
    frame(kFrame);
    mouseDown();
    model.step(10.5f, 20.5f, float(kFrame));
    EXPECT_TRUE(game->isPainting());
    // Each update paints the whole points from the pointer back to the last point.
    float last = 10.0f;
    for (int k = 1; k <= 8; ++k) {
        const float x = 10.0f + 3.0f * float(k);
        pointTo(x, 20);
        frame(kFrame);
        for (float px = x; px >= last; px -= 1.0f)
            model.step(px, 20.0f, float(kFrame));
        last = x;
    }
    // Held still: the same point once per update; a long frame paints 1/30 s.
    for (int k = 0; k < 5; ++k) {
        frame(k == 2 ? 0.2 : kFrame);
        model.step(last, 20.0f, k == 2 ? 1.0f / 30.0f : float(kFrame));
    }
    // Down the picture, and out beyond its bottom edge: points outside paint
    // only where the radius reaches in.
    pointTo(last, 80);
    frame(kFrame);
    for (float py = 80.0f; py >= 20.0f; py -= 1.0f)
        model.step(last, py, float(kFrame));
    mouseUp();
    EXPECT_FALSE(game->isPainting()) << "released outside the picture, the stroke ends";
    frame(kFrame);
    for (int y = 0; y < 75; ++y)
        for (int x = 0; x < 100; ++x) {
            ASSERT_EQ(layer.maskPixel(uint32_t(x), uint32_t(y)), model.argb(x, y)) << x << "," << y;
            ASSERT_EQ(layer.carryPixel(uint32_t(x), uint32_t(y)), model.carryWord(x, y)) << x << "," << y;
        }
    EXPECT_NE(layer.maskPixel(34, 74), 0xFF000000u) << "the radius reached in from below the edge";
}

TEST_F(WashingGame, LayersAreDoneInTurnAndTheLastWinsTheGame) {
    load(twoLayers(L"G"));
    WaschenPutzenGame* game = play(L"G");
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(game->isPlayable());
    WaschenPutzenPass& first = *game->getPasses()[0];
    WaschenPutzenPass& second = *game->getPasses()[1];
    EXPECT_EQ(game->getCurrentPass(), 0u);
    EXPECT_FALSE(messageShown(*game));

    // The second tool is refused while the dirt is on.
    click(*second.m_tool);
    EXPECT_EQ(game->getCurrentPass(), 0u);
    EXPECT_TRUE(messageShown(*game));
    EXPECT_EQ(game->getInfoLabel()->getTextId(), L"T0_NOT");
    // Any press closes the message; the right button paints nothing.
    pointTo(50, 30);
    frame(kFrame);
    const uint32_t before = first.maskPixel(50, 30);
    mouseDown(Ostrel::MOUSE_RIGHT);
    EXPECT_FALSE(messageShown(*game));
    frames(3, kFrame);
    mouseUp(Ostrel::MOUSE_RIGHT);
    EXPECT_EQ(first.maskPixel(50, 30), before);
    EXPECT_FALSE(game->isPainting());

    scrubAll();
    EXPECT_TRUE(first.m_done);
    EXPECT_TRUE(first.m_announced);
    EXPECT_TRUE(messageShown(*game));
    EXPECT_EQ(game->getInfoLabel()->getTextId(), L"T0_DONE");
    EXPECT_FLOAT_EQ(dynamic_cast<Ostrel::GUIProgressBar*>(first.m_tool)->getValue(), 100.0f);
    EXPECT_FALSE(game->isSolved()) << "a layer done that is not the last wins nothing";
    EXPECT_EQ(game->getCurrentPass(), 0u) << "the player takes the next tool";

    // Announced once: brushed back to dirty and clean again, no second message.
    mouseDown(Ostrel::MOUSE_RIGHT);
    mouseUp(Ostrel::MOUSE_RIGHT);
    first.m_drawMode = 0;
    first.m_drawColor = D3DXCOLOR(1, 1, 1, 1);
    scrubAll();
    EXPECT_FALSE(first.m_done);
    first.m_drawMode = 2;
    scrubAll();
    EXPECT_TRUE(first.m_done);
    EXPECT_FALSE(messageShown(*game)) << "already announced";

    click(*second.m_tool);
    EXPECT_EQ(game->getCurrentPass(), 1u);
    scrubAll();
    EXPECT_TRUE(second.m_done);
    EXPECT_TRUE(game->isSolved());
    EXPECT_EQ(game->getInfoLabel()->getTextId(), L"T1_DONE");
    const double timeLeft = game->getTimeLeft();

    // After the win presses paint nothing; the end comes after the finish delay.
    const uint32_t solvedPixel = second.maskPixel(3, 3);
    second.m_drawMode = 0;
    second.m_drawColor = D3DXCOLOR(0, 0, 0, 0);
    pointTo(3, 3);
    mouseDown();
    EXPECT_FALSE(game->isPainting());
    frame(kFrame);
    mouseUp();
    EXPECT_EQ(second.maskPixel(3, 3), solvedPixel);
    EXPECT_TRUE(m_events.finishes.empty());
    frames(40, kFrame);
    ASSERT_EQ(m_events.finishes.size(), 1u);
    EXPECT_EQ(m_events.finishes[0].game, game);
    EXPECT_FALSE(m_events.finishes[0].skipped);
    EXPECT_NEAR(m_events.finishes[0].fraction, timeLeft / 60.0, 1e-4);
}

TEST_F(WashingGame, OnlyALeftPressOnThePictureWithTheHelpClosedStartsAStroke) {
    load(twoLayers(L"P"));
    auto* game = dynamic_cast<WaschenPutzenGame*>(manager().findByName(L"P"));
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(start(L"P"));
    // Under the help screen.
    pointTo(50, 30);
    frame(kFrame);
    mouseDown();
    EXPECT_FALSE(game->isPainting());
    mouseUp();
    clickWindow(L"MINISPIEL_H_OKButton");
    settle();
    // Beside the picture, and on its right and bottom edges (outside it).
    for (const D3DXVECTOR2& p : {D3DXVECTOR2(90, 200), D3DXVECTOR2(kPicture.right, 200), D3DXVECTOR2(300, kPicture.bottom)}) {
        mouseMove(p.x, p.y);
        frame(kFrame);
        mouseDown();
        EXPECT_FALSE(game->isPainting()) << p.x << "," << p.y;
        mouseUp();
    }
    // On its top-left corner, then dragged off it: the stroke goes on outside.
    mouseMove(kPicture.left, kPicture.top);
    frame(kFrame);
    mouseDown();
    EXPECT_TRUE(game->isPainting());
    mouseMove(40, 40);
    frames(3, kFrame);
    EXPECT_TRUE(game->isPainting());
    EXPECT_FLOAT_EQ(game->getPasses()[0]->m_progress, 0.0f);
    mouseUp();
    EXPECT_FALSE(game->isPainting());
    EXPECT_GT(game->getPasses()[0]->m_progress, 0.0f) << "the release outside checked the layer";
    EXPECT_NE(game->getPasses()[0]->maskPixel(0, 0), 0xFFFFFFFFu) << "the corner was scrubbed";
}

TEST_F(WashingGame, ThePointerShowsTheToolOverThePictureOnly) {
    load(twoLayers(L"C"));
    WaschenPutzenGame* game = play(L"C");
    ASSERT_NE(game, nullptr);
    MinispielCursor& cursor = MinispielCursor::instance();
    pointTo(50, 30);
    frame(kFrame);
    ASSERT_EQ(cursor.getImage(), game->getPasses()[0]->m_animation);
    EXPECT_TRUE(cursor.m_useSize);
    EXPECT_FLOAT_EQ(cursor.m_size.x, 64.0f);
    EXPECT_FLOAT_EQ(cursor.m_size.y, 48.0f);
    EXPECT_FLOAT_EQ(cursor.m_centreOffset.x, -32.0f);
    EXPECT_FLOAT_EQ(cursor.m_centreOffset.y, -24.0f);
    mouseMove(60, 60);
    frame(kFrame);
    EXPECT_EQ(cursor.getImage(), nullptr) << "beside the picture the pointer is the player's own";
    // Over a window lying on the picture (the message box), too.
    click(*game->getPasses()[1]->m_tool);
    ASSERT_TRUE(game->getInfoWindow()->getOptions().m_visible);
    const FRECT box = game->getInfoWindow()->getRect();
    mouseMove((box.left + box.right) * 0.5f, (box.top + box.bottom) * 0.5f);
    frame(kFrame);
    EXPECT_EQ(cursor.getImage(), nullptr);

    // The second tool: one size value sets both sides, the picture centred on the pointer.
    mouseDown();
    mouseUp();
    scrubAll();
    click(*game->getPasses()[1]->m_tool);
    ASSERT_EQ(game->getCurrentPass(), 1u);
    pointTo(50, 30);
    frame(kFrame);
    ASSERT_EQ(cursor.getImage(), game->getPasses()[1]->m_animation);
    EXPECT_FLOAT_EQ(cursor.m_size.x, 40.0f);
    EXPECT_FLOAT_EQ(cursor.m_size.y, 40.0f);
    EXPECT_FLOAT_EQ(cursor.m_centreOffset.x, -20.0f);
    EXPECT_FLOAT_EQ(cursor.m_centreOffset.y, -20.0f);
    manager().setActiveGame(nullptr);
    EXPECT_EQ(cursor.getImage(), nullptr) << "leaving the game takes the picture along";
}

TEST_F(WashingGame, AStrokeShowsProgressEveryCheckPeriodAndOtherwiseOnRelease) {
    load(twoLayers(L"E", L"CHECK_EVERY=\"0.25\"") + twoLayers(L"R"));
    for (const wchar_t* name : {L"E", L"R"}) {
        WaschenPutzenGame* game = play(name);
        ASSERT_NE(game, nullptr);
        WaschenPutzenPass& layer = *game->getPasses()[0];
        pointTo(0, 10);
        frame(kFrame);
        mouseDown();
        for (int i = 0; i <= 100; i += 2) {
            pointTo(float(i), 10);
            frame(kFrame);
        }
        if (std::wstring(name) == L"E")
            EXPECT_GT(layer.m_progress, 0.0f) << "checked while the stroke goes on";
        else
            EXPECT_FLOAT_EQ(layer.m_progress, 0.0f) << "without CHECK_EVERY only a release checks";
        mouseUp();
        EXPECT_GT(layer.m_progress, 0.0f);
        manager().setActiveGame(nullptr);
    }
}

TEST_F(WashingGame, MasksGoToTheirTexturesOncePerFrameAndTheShowHoldsThePipeline) {
    load(twoLayers(L"U"));
    WaschenPutzenGame* game = play(L"U");
    ASSERT_NE(game, nullptr);
    WaschenPutzenPass& layer = *game->getPasses()[0];
    render();
    const uint32_t uploads = layer.getUploadCount();
    EXPECT_GE(uploads, 1u) << "the whole mask after the reset";
    render();
    EXPECT_EQ(layer.getUploadCount(), uploads) << "nothing changed, nothing sent";

    // One update paints thirty points; the texture takes them in one go, at the frame.
    pointTo(10, 40);
    frame(kFrame);
    mouseDown();
    pointTo(40, 40);
    frame(kFrame);
    D3DXCOLOR before;
    ASSERT_TRUE(layer.m_workMask->getPixel(before, 25, 40));
    EXPECT_FLOAT_EQ(before.a, 1.0f) << "the texture still shows the last frame's mask";
    EXPECT_NE(layer.maskPixel(25, 40), 0xFFFFFFFFu);
    render();
    EXPECT_EQ(layer.getUploadCount(), uploads + 1);
    D3DXCOLOR after;
    ASSERT_TRUE(layer.m_workMask->getPixel(after, 25, 40));
    EXPECT_EQ(DWORD(after), layer.maskPixel(25, 40));
    mouseUp();

    // Hidden, the game gives back its target and render manager and ends a stroke.
    pointTo(50, 50);
    frame(kFrame);
    mouseDown();
    ASSERT_TRUE(game->isPainting());
    manager().setActiveGame(nullptr);
    EXPECT_FALSE(game->isActive());
    EXPECT_FALSE(game->isPainting());
    EXPECT_EQ(game->getTarget(), nullptr);
    EXPECT_EQ(game->getRenderManager(), nullptr);
    mouseUp();
    EXPECT_TRUE(start(L"U"));
    EXPECT_TRUE(game->isActive());
    ASSERT_NE(game->getTarget(), nullptr);
    EXPECT_EQ(game->getTarget()->getWidth(), 400u);
    ASSERT_NE(game->getRenderManager(), nullptr);
    EXPECT_NE(game->getRenderManager()->findPostEffect(L"MG_WASCHEN_SCHICHT"), nullptr);
    // A game started again is a fresh one: its layers are back at their start.
    EXPECT_EQ(layer.maskPixel(25, 40), 0xFFFFFFFFu) << "the layer's mask as it started";
    EXPECT_EQ(game->getCurrentPass(), 0u);
}

TEST_F(WashingGame, TheLayersEmitterRunsWhileThePointerMovesAndTheBrushChangesPixels) {
    testsupport::ShippedArchive shipped;
    ASSERT_TRUE(Solitaire::PartikelManager::instance().loadFile(L"data\\Partikel.par"));
    load(twoLayers(L"M", L"", L"EMITTER=\"TIPP_EMITTER\"", L"EMITTER=\"TIPP_EMITTER\""));
    WaschenPutzenGame* game = play(L"M");
    ASSERT_NE(game, nullptr);
    Solitaire::SolPartikelEmitter* first = game->getEmitter();
    ASSERT_NE(first, nullptr) << "the current layer's effect runs from the show";
    EXPECT_EQ(first->getFinishOverride(), -1);
    frame(kFrame);
    EXPECT_FALSE(first->isActive()) << "still while nothing is brushed";
    pointTo(10, 10);
    frame(kFrame);
    mouseDown();
    pointTo(20, 10);
    frame(kFrame);
    // The update sets the effect going before it brushes: from the next one on.
    pointTo(30, 10);
    frame(kFrame);
    EXPECT_TRUE(first->isActive());
    frames(20, kFrame);
    EXPECT_FALSE(first->isActive()) << "the pointer stood still for a fifth of a second";
    mouseUp();
    // A tool taken starts its own; the old one is let go.
    scrubAll();
    click(*game->getPasses()[1]->m_tool);
    ASSERT_NE(game->getEmitter(), nullptr);
    EXPECT_EQ(first->getFinishOverride(), 1) << "the first tool's effect is let finish";
    EXPECT_EQ(game->getEmitter()->getFinishOverride(), -1);
    scrubAll();
    ASSERT_TRUE(game->isSolved());
    // During the finish delay a tool click still starts an effect; the next update stops it.
    click(*game->getPasses()[1]->m_tool);
    EXPECT_NE(game->getEmitter(), nullptr);
    frame(kFrame);
    EXPECT_EQ(game->getEmitter(), nullptr);
    manager().setActiveGame(nullptr);
    Solitaire::PartikelManager::instance().clear();
}

TEST_F(WashingGame, ADefinitionWithoutItsWindowsOrEffectIsLeftOutQuietly) {
    Ostrel::LogCapture log;
    // Without the picture window: nothing is built, the help offers skip.
    loadGames(minitest::window(L"N_WASCHEN_FENSTER", L"WINDOW", 0, 0, 1024, 768, L"", false) +
                  minitest::window(L"N_WASCHEN_SPIELFELD", L"WINDOW", 0, 0, 1024, 700),
              L"<R><MINISPIEL TYPE=\"WASCHEN_PUTZEN\" NAME=\"N\" PRÄFIX=\"N_\"/>"
              L"<MINISPIEL TYPE=\"WASCHEN_PUTZEN\" NAME=\"A\"><RENDERPASS FILE=\"/etc/passwd\"/>"
              L"<RENDERPASS/></MINISPIEL></R>");
    auto* bare = dynamic_cast<WaschenPutzenGame*>(manager().findByName(L"N"));
    ASSERT_NE(bare, nullptr);
    EXPECT_FALSE(bare->isPlayable());
    EXPECT_EQ(bare->getWindow(), nullptr);
    EXPECT_TRUE(log.contains(L"cannot be played, only skipped"));
    EXPECT_TRUE(start(L"N"));
    mouseMove(300, 300);
    mouseDown();
    frame(kFrame);
    mouseUp();
    manager().render();
    EXPECT_FALSE(bare->isPainting());
    manager().setActiveGame(nullptr);

    auto* outside = dynamic_cast<WaschenPutzenGame*>(manager().findByName(L"A"));
    ASSERT_NE(outside, nullptr);
    EXPECT_TRUE(outside->getRenderPassNode().isEmpty()) << "no file outside the data is read";
    EXPECT_TRUE(log.contains(L"/etc/passwd"));
    EXPECT_EQ(outside->getWidth(), 640u) << "without a background 640 x 480";
    EXPECT_EQ(outside->getHeight(), 480u);
    EXPECT_FLOAT_EQ(outside->getCheckEvery(), FLT_MAX);
}
