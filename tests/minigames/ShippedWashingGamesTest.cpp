// The shipped washing games as the program loads them from the archive: each
// builds its screen with its picture, tool bar and message box, its layers
// find their masks and images (a mask a quarter of the picture's size), and
// each is played to its end by strokes of the scripted mouse over the
// picture: the first tool's layer is announced, the second tool is taken,
// its layer done wins the game. With OSTREL_WASH_SHOTS naming a folder the
// frames along the way are saved there to be looked at.

#include "WashingHarness.h"

#include "engine/display/D3DInterface.h"
#include "gui/controls/GUILabel.h"
#include "gui/controls/GUIProgressBar.h"
#include "minigames/MinispielCursor.h"
#include "minigames/WaschenPutzen.h"
#include "minigames/WaschenPutzenPass.h"
#include "render3d/RenderManager.h"
#include "tests/gui/ControlTestUtil.h"
#include "tests/support/ShippedArchive.h"

#include <cstdlib>

using Solitaire::WaschenPutzenGame;
using Solitaire::WaschenPutzenPass;

namespace {

class ShippedWashingGames : public minitest::MinigameTest {
protected:
    void SetUp() override {
        MinigameTest::SetUp();
        controltest::prepare();
        Ostrel::guiQualityStencil() = false;
    }

    bool loadShipped() { return loadShippedGames(); }

    std::vector<WaschenPutzenGame*> washingGames() {
        std::vector<WaschenPutzenGame*> out;
        for (Solitaire::Minispiel* game : manager().getGames())
            if (auto* w = dynamic_cast<WaschenPutzenGame*>(game))
                out.push_back(w);
        return out;
    }

    static testsupport::Image shot() { return washtest::drawGameFrame(0xFF203020u); }

    void keep(const testsupport::Image& image, const std::string& name) {
        if (const char* folder = std::getenv("OSTREL_WASH_SHOTS")) {
            EXPECT_TRUE(image.savePng(std::string(folder) + "/" + name + ".png"));
        }
    }

    // A stroke of the held left button over the whole picture, row after row
    // `rowStep` pixels apart, `step` pixels a frame; the button comes up at
    // the end. One frame of the game is drawn every `drawEvery` frames.
    void scrub(WaschenPutzenGame& game, float rowStep, float step, const std::function<void(int)>& each = {}) {
        const FRECT r = game.getPicture()->getRect();
        int frameCount = 0;
        mouseMove(r.left + 2.0f, r.top + 6.0f);
        frame(1.0 / 60.0);
        mouseDown();
        bool forward = true;
        for (float y = r.top + 6.0f; y < r.bottom; y += rowStep) {
            for (float t = 0.0f; t <= (r.right - r.left) + step; t += step) {
                const float x = forward ? r.left - 4.0f + t : r.right + 4.0f - t;
                mouseMove(x, y);
                frame(1.0 / 60.0);
                if (each)
                    each(frameCount);
                ++frameCount;
            }
            forward = !forward;
        }
        mouseUp();
        frame(1.0 / 60.0);
    }

    testsupport::ShippedArchive m_shipped;
};

} // namespace

TEST_F(ShippedWashingGames, BothBuildTheirScreensAndFindTheirLayers) {
    ASSERT_TRUE(m_shipped.ok());
    ASSERT_TRUE(loadShipped());
    const std::vector<WaschenPutzenGame*> games = washingGames();
    ASSERT_EQ(games.size(), 2u) << "a window to wash and a fresco to uncover";
    for (WaschenPutzenGame* game : games) {
        SCOPED_TRACE(std::string(game->getName().begin(), game->getName().end()) + " " +
                     std::string(game->getPrefix().begin(), game->getPrefix().end()));
        EXPECT_EQ(game->getName(), L"MINIGAME_23") << "the campaign's sixth level leads to it";
        ASSERT_TRUE(game->isPlayable());
        ASSERT_NE(game->getBackground(), nullptr);
        EXPECT_EQ(game->getWidth(), 640u);
        EXPECT_EQ(game->getHeight(), 480u);
        EXPECT_FALSE(game->getRenderPassNode().isEmpty()) << "the render-pass file was read";
        const FRECT picture = game->getPicture()->getRect();
        EXPECT_FLOAT_EQ(picture.right - picture.left, 640.0f) << "the picture shows one texel a pixel";
        EXPECT_FLOAT_EQ(picture.bottom - picture.top, 480.0f);
        ASSERT_EQ(game->getPasses().size(), 2u);
        for (const WaschenPutzenPass* layer : game->getPasses()) {
            EXPECT_NE(layer->m_blend, nullptr);
            EXPECT_EQ(layer->m_maskWidth, 160u);
            EXPECT_EQ(layer->m_maskHeight, 120u);
            EXPECT_NE(layer->m_animation, nullptr);
            ASSERT_NE(dynamic_cast<Ostrel::GUIProgressBar*>(layer->m_tool), nullptr);
            EXPECT_GT(layer->m_farAtStart, 160u * 120u / 4u) << "a good part of the picture to work";
            const FRECT tool = layer->m_tool->getRect();
            EXPECT_GE(tool.left, picture.right) << "the tools stand beside the picture";
        }
    }
}

TEST_F(ShippedWashingGames, EachIsCleanedToItsEndWithStrokes) {
    ASSERT_TRUE(m_shipped.ok());
    ASSERT_TRUE(loadShipped());
    for (WaschenPutzenGame* game : washingGames()) {
        const std::string name(game->getPrefix().begin(), game->getPrefix().end() - 1);
        SCOPED_TRACE(name);
        m_events.finishes.clear();
        manager().setActiveGame(game);
        settle();
        keep(shot(), "wash_" + name + "_help");
        clickWindow(L"MINISPIEL_H_OKButton");
        settle();
        ASSERT_FALSE(manager().isHelpShown());
        ASSERT_NE(game->getRenderManager(), nullptr);
        testsupport::Image start = shot();
        keep(start, "wash_" + name + "_start");

        // The first tool is in hand; a stroke over half the picture.
        ASSERT_EQ(game->getCurrentPass(), 0u);
        WaschenPutzenPass& first = *game->getPasses()[0];
        scrub(*game, 22.0f, 16.0f, [&](int n) {
            if (n == 400)
                keep(shot(), "wash_" + name + "_first_half");
        });
        EXPECT_TRUE(first.m_done) << "progress " << first.m_progress;
        EXPECT_TRUE(first.m_announced);
        ASSERT_NE(game->getInfoWindow(), nullptr);
        EXPECT_TRUE(game->getInfoWindow()->getOptions().m_visible) << "the message box says the layer is done";
        EXPECT_EQ(game->getInfoLabel()->getTextId(), first.m_textFertig);
        settle();
        keep(shot(), "wash_" + name + "_first_done");

        // The second tool.
        WaschenPutzenPass& second = *game->getPasses()[1];
        click(*second.m_tool);
        ASSERT_EQ(game->getCurrentPass(), 1u);
        scrub(*game, 22.0f, 16.0f, [&](int n) {
            if (n == 300) {
                mouseMove((game->getPicture()->getRect().left + game->getPicture()->getRect().right) * 0.5f,
                          game->getPicture()->getRect().top + 200.0f);
                frame(1.0 / 60.0);
                EXPECT_EQ(Solitaire::MinispielCursor::instance().getImage(), second.m_animation)
                    << "the tool in hand over the picture";
                keep(shot(), "wash_" + name + "_second_half");
            }
        });
        EXPECT_TRUE(second.m_done) << "progress " << second.m_progress;
        EXPECT_TRUE(game->isSolved());
        keep(shot(), "wash_" + name + "_solved");
        frames(120, 1.0 / 60.0);
        ASSERT_EQ(m_events.finishes.size(), 1u) << "the end reported after the finish delay";
        EXPECT_EQ(m_events.finishes[0].game, game);
        EXPECT_FALSE(m_events.finishes[0].skipped);
        manager().setActiveGame(nullptr);
        settle();
    }
}
