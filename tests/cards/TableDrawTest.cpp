// The table drawn headlessly through the GUI's table windows and read back:
// dealt Klondike and Spider tables with the shipped card set, background and
// shadows; where cards and piles lie on the screen; what the renderer
// collects, in which order, for which window.

#include "TableTestUtil.h"

#include "cards/RenderList.h"
#include "cards/styles/Background.h"
#include "cards/styles/Kartenset.h"
#include "cards/table/CardShadows.h"

#include <algorithm>
#include <array>
#include <cmath>

using namespace Solitaire;
using namespace tabletest;

namespace {

int channel(uint32_t c, int shift) {
    return int((c >> shift) & 0xFF);
}

class TableDraw : public TableTest {
protected:
    // The frame with the background alone (the table window collects nothing).
    testsupport::Image drawBackgroundOnly() {
        m_renderer->setDrawFlags(0);
        testsupport::Image img = drawFrame();
        m_renderer->setDrawFlags(RENDER_KIND_ALL);
        return img;
    }

    // The top card of each tableau pile, with the pile.
    std::vector<Karte*> topTableauCards() {
        std::vector<Karte*> tops;
        for (Kartenstapel* p : m_engine.getPiles()) {
            if (p->getName().find(L"TABLEAU") == std::wstring::npos)
                continue;
            const std::vector<Karte*> cards = p->getCards();
            if (!cards.empty())
                tops.push_back(cards.back());
        }
        return tops;
    }

    // A dealt Klondike table at the card scale, the camera fitted to it, with
    // the second and third tableau piles' top cards lifted as if dragged;
    // gives the top cards (empty when there are too few).
    std::vector<Karte*> dealWithTwoLifted(float cardScale) {
        deal(L"Klondike1.dat", L"1");
        m_styles.setCardScale(cardScale);
        settle();
        Solitaire::fitCameraToTable(m_engine, m_camera);
        std::vector<Karte*> tops = topTableauCards();
        if (tops.size() < 3)
            return {};
        tops[1]->setLiftValue(1);
        tops[2]->setLiftValue(1);
        return tops;
    }

    // Checks a dealt table: the felt where nothing lies, the face of every top
    // card, the back of the card below it, the shadow beside it, the empty piles.
    void checkTable(const testsupport::Image& img, const testsupport::Image& felt) {
        // Nothing lies in the bottom band of the screen: the felt alone.
        for (int x = 16; x < 1024; x += 101)
            EXPECT_PIXEL_NEAR(img, x, 740, felt.at(x, 740), 2);
        const std::vector<Karte*> tops = topTableauCards();
        ASSERT_GE(tops.size(), 7u);
        for (Karte* top : tops) {
            ASSERT_TRUE(top->isVisible());
            const FRECT r = truncateRect(cardScreenRect(*top, &m_camera, true));
            // The card's margin beside its middle: the light face.
            const uint32_t face = img.at(int(r.left) + 4, int((r.top + r.bottom) / 2));
            EXPECT_GT(channel(face, 16), 150) << testsupport::hex(face);
            EXPECT_GT(channel(face, 0), 150) << testsupport::hex(face);
            // Right of the card: the shadow darkens the felt.
            const int sx = int(r.right) + 1, sy = int((r.top + r.bottom) / 2);
            EXPECT_LE(channel(img.at(sx, sy), 8) + 12, channel(felt.at(sx, sy), 8)) << "shadow at " << sx << "," << sy;
            // The card below it shows its back, a strongly coloured picture, in the strip above the top card.
            const std::vector<Karte*>& below = top->cardsBelow();
            if (!below.empty() && !below.front()->isVisible()) {
                const FRECT b = truncateRect(cardScreenRect(*below.front(), &m_camera, true));
                const int y = int(b.top + (r.top - b.top) * 0.6f);
                int saturation = 0;
                for (int x = int(b.left) + 8; x < int(b.right) - 8; ++x) {
                    const uint32_t back = img.at(x, y);
                    const int hi = std::max({channel(back, 16), channel(back, 8), channel(back, 0)});
                    const int lo = std::min({channel(back, 16), channel(back, 8), channel(back, 0)});
                    saturation = std::max(saturation, hi - lo);
                }
                EXPECT_GT(saturation, 60) << "back at " << y;
            }
        }
        // An empty pile shows its picture: somewhere inside it differs from the felt.
        for (Kartenstapel* p : m_engine.getPiles()) {
            if (p->getCardCount() != 0 || !p->m_drawPile)
                continue;
            const FRECT r = pileScreenRect(*p, &m_camera);
            int differing = 0;
            for (int y = int(r.top) + 2; y < int(r.bottom) - 2; y += 3)
                for (int x = int(r.left) + 2; x < int(r.right) - 2; x += 3)
                    differing += testsupport::near(img.at(x, y), felt.at(x, y), 12) ? 0 : 1;
            EXPECT_GT(differing, 20) << std::string(p->getName().begin(), p->getName().end());
        }
    }
};

} // namespace

TEST_F(TableDraw, ADealtKlondikeTableShowsItsCardsPilesShadowsAndFelt) {
    deal(L"Klondike1.dat", L"1");
    const testsupport::Image felt = drawBackgroundOnly();
    const testsupport::Image img = drawFrame();
    img.savePng("table_klondike.png");
    checkTable(img, felt);
    // The whole table lies on the screen.
    float l, t, r, b;
    ASSERT_TRUE(m_engine.getPlayBounds(l, t, r, b));
    const D3DXVECTOR2 tl = m_camera.tableToView(D3DXVECTOR2(l, t), false);
    const D3DXVECTOR2 br = m_camera.tableToView(D3DXVECTOR2(r, b), false);
    EXPECT_GE(tl.x, 0.0f);
    EXPECT_GE(tl.y, 0.0f);
    EXPECT_LE(br.x, 1024.0f);
    EXPECT_LE(br.y, 768.0f);
}

// A card's shadow leaves out what its opaque face covers: the table drawn
// so is the table drawn with every shadow layer whole, within a level, with
// cards lying and lifted (the long shadow), turned, and small on the screen
// (where smaller pictures of the texture's chain are sampled) as well as large.
TEST_F(TableDraw, ShadowsLeaveOutOnlyWhatTheFacesCover) {
    for (const float cardScale : {0.5f, 0.25f, 1.0f}) {
        SCOPED_TRACE("card scale " + std::to_string(cardScale));
        // Two top cards lifted as if dragged, one of them turned further.
        const std::vector<Karte*> tops = dealWithTwoLifted(cardScale);
        ASSERT_GE(tops.size(), 3u);
        tops[2]->rotateTo(7.0f, 0.0f, 0.0f, false);
        Solitaire::setShadowsUnderFacesSkipped(false);
        const testsupport::Image whole = drawFrame();
        Solitaire::setShadowsUnderFacesSkipped(true);
        const testsupport::Image skipped = drawFrame();
        EXPECT_TRUE(testsupport::imagesNear(skipped, whole, 1, "table_shadow_holes_" + std::to_string(cardScale)));
        // The shadows are there: beside a lifted card the felt is darkened.
        const FRECT r = truncateRect(cardScreenRect(*tops[1], &m_camera, true));
        const D3DXVECTOR2 p(r.right + 3.0f, (r.top + r.bottom) * 0.5f);
        EXPECT_NE(skipped.at(int(p.x), int(p.y)), drawBackgroundOnly().at(int(p.x), int(p.y)));
        tops[1]->setLiftValue(0);
        tops[2]->setLiftValue(0);
    }
}

// A card's shadow drawn as one picture blends as its layers do, with cards
// lying and lifted (the long shadow), at three sizes. Cards laid straight:
// within five levels (each of two dozen layers rounds on its own). Cards
// tilted as dealt: the picture turned with its card is sampled between its
// texels where each layer's edge is cut sharp, so a few pixels along the
// outlines differ more, none by much; one pixel off, thousands would. A card
// turned far keeps its layers. Every face shares one outline: a set holds
// one picture for each kind of shadow and size.
TEST_F(TableDraw, ShadowPicturesBlendAsTheirLayers) {
    const auto over = [](const testsupport::Image& a, const testsupport::Image& b, int levels) {
        int count = 0;
        for (int y = 0; y < int(a.height); ++y)
            for (int x = 0; x < int(a.width); ++x)
                count += testsupport::near(a.at(x, y), b.at(x, y), levels) ? 0 : 1;
        return count;
    };
    for (const float cardScale : {0.5f, 0.25f, 1.0f}) {
        SCOPED_TRACE("card scale " + std::to_string(cardScale));
        const Kartenset* set = m_styles.getKartenset();
        ASSERT_NE(set, nullptr);
        const size_t pictures = set->m_shadowPictures.size();
        const std::vector<Karte*> tops = dealWithTwoLifted(cardScale);
        ASSERT_GE(tops.size(), 3u);
        const auto compare = [&]() {
            Solitaire::setShadowPicturesUsed(false);
            const testsupport::Image layered = drawFrame();
            Solitaire::setShadowPicturesUsed(true);
            const testsupport::Image pictured = drawFrame();
            return std::make_pair(layered, pictured);
        };
        const auto [tiltedLayers, tiltedPictures] = compare();
        EXPECT_TRUE(testsupport::imagesNear(tiltedPictures, tiltedLayers, 32,
                                            "table_shadow_pictures_tilted_" + std::to_string(cardScale)));
        EXPECT_LT(over(tiltedPictures, tiltedLayers, 16), 100);
        EXPECT_EQ(set->m_shadowPictures.size(), pictures + 2);

        for (Karte* card : m_engine.getCards())
            card->rotateTo(0.0f, 0.0f, 0.0f, false);
        tops[2]->rotateTo(7.0f, 0.0f, 0.0f, false);
        const auto [straightLayers, straightPictures] = compare();
        EXPECT_TRUE(testsupport::imagesNear(straightPictures, straightLayers, 5,
                                            "table_shadow_pictures_" + std::to_string(cardScale)));
        tops[1]->setLiftValue(0);
        tops[2]->setLiftValue(0);
    }
}

TEST_F(TableDraw, ADealStillFlyingInIsFittedWhereItsCardsComeToRest) {
    // As the game does it: a camera that never zooms, fitted right after the
    // deal, while the cards still wait to fly in from above the table.
    m_camera.setZoomMax(1.0f);
    m_camera.setZoomMin(1.0f);
    m_styles.setCardScale(0.5f);
    m_engine.clear();
    Ostrel::XMLNode doc;
    ASSERT_TRUE(doc.load(L"data\\Spiele\\Klondike1.dat"));
    m_engine.loadGameDefinition(doc);
    m_engine.startGame(L"1", false, {}, {}, 0.0f);
    Solitaire::fitCameraToTable(m_engine, m_camera);
    const std::array<float, 4> bounds = m_camera.getBounds();
    for (int i = 0; i < 40; ++i)
        for (Karte* c : m_engine.getCards())
            c->updateAnimation(0.25f);

    float l, t, r, b;
    ASSERT_TRUE(m_engine.getPlayBounds(l, t, r, b));
    // The camera may show no more than the resting table and its margin.
    EXPECT_GE(bounds[1], t - (b - t));
    const D3DXVECTOR2 tl = m_camera.tableToView(D3DXVECTOR2(l, t), false);
    const D3DXVECTOR2 br = m_camera.tableToView(D3DXVECTOR2(r, b), false);
    EXPECT_GE(tl.x, 0.0f);
    EXPECT_GE(tl.y, 0.0f);
    EXPECT_LE(br.x, 1024.0f);
    EXPECT_LE(br.y, 768.0f);
}

TEST_F(TableDraw, ADealtSpiderTableOfTwoDecksShowsBothBacks) {
    deal(L"Spider2.dat", L"1", 0.0f);
    ASSERT_EQ(m_engine.getCards().size(), 104u);
    const testsupport::Image felt = drawBackgroundOnly();
    const testsupport::Image img = drawFrame();
    img.savePng("table_spider.png");
    checkTable(img, felt);
    // The two decks alternate the two backs (blue and red in the shipped set).
    int blue = 0, red = 0;
    for (Karte* c : m_engine.getCards()) {
        if (c->isVisible() || !c->getOwnerPile() || c->getOwnerPile()->getName().find(L"TABLEAU") == std::wstring::npos)
            continue;
        const FRECT r = truncateRect(cardScreenRect(*c, &m_camera, true));
        bool isBlue = false, isRed = false;
        for (int x = int(r.left) + 8; x < int(r.right) - 8; ++x) {
            const uint32_t px = img.at(x, int(r.top) + 8);
            isBlue = isBlue || channel(px, 0) > channel(px, 16) + 40;
            isRed = isRed || channel(px, 16) > channel(px, 0) + 40;
        }
        blue += isBlue && !isRed ? 1 : 0;
        red += isRed && !isBlue ? 1 : 0;
    }
    EXPECT_GT(blue, 5);
    EXPECT_GT(red, 5);
}

TEST_F(TableDraw, WithABackgroundWindowTheTableWindowLeavesTheBackgroundOut) {
    deal(L"Klondike1.dat", L"1");
    const testsupport::Image felt = drawBackgroundOnly();
    // Without the background window the table window draws it, behind everything.
    m_renderer->setTableWindows(m_tableWindow, nullptr);
    EXPECT_EQ(m_renderer->getBackgroundWindow(), nullptr);
    const testsupport::Image alone = drawFrame();
    EXPECT_PIXEL_NEAR(alone, 500, 740, felt.at(500, 740), 2);
    // Draw kinds without the background: the table window leaves it out.
    m_renderer->setDrawFlags(RENDER_KIND_ALL & ~RENDER_KIND_BACKGROUND);
    const testsupport::Image bare = drawFrame();
    EXPECT_PIXEL_NEAR(bare, 500, 740, 0xFF000000u, 2);
    // A hidden table window draws nothing; the old table window, once replaced, no longer draws.
    m_renderer->setDrawFlags(RENDER_KIND_ALL);
    m_renderer->setTableWindows(m_tableWindow, m_backgroundWindow);
    m_tableWindow->getOptions().m_visible = false;
    testsupport::Image img = drawFrame();
    EXPECT_TRUE(testsupport::near(img.at(600, 450), felt.at(600, 450), 2));
    m_tableWindow->getOptions().m_visible = true;
    Ostrel::GUIWindow* other = addRoot(fullScreenWindow(L"OTHER"));
    other->getOptions().m_visible = false;
    m_renderer->setTableWindows(other, m_backgroundWindow);
    img = drawFrame();
    EXPECT_TRUE(testsupport::near(img.at(600, 450), felt.at(600, 450), 2)) << "the old window draws no table";
}

TEST_F(TableDraw, PlacementOnTheScreenFollowsFlipScaleAspectAndCamera) {
    deal(L"Klondike1.dat", L"1");
    Karte& card = *m_engine.getCards().front();
    card.moveTo(D3DXVECTOR2(300, 200), 0.0f, 0.0f);
    card.scaleTo(1.0f, 0.0f, 0.0f);
    card.setVisible(true, 0.0f, 0.0f);
    const D3DXVECTOR2 size = card.getCardSize();
    const float aspect = m_styles.getKartenset()->faceSlot(uint32_t(card.getColour()), uint32_t(card.getValue()))->aspect;
    const float w = std::min(size.x, size.y * aspect), h = std::min(size.y, size.x / aspect);
    FRECT r = cardScreenRect(card, nullptr, true);
    EXPECT_NEAR(r.right - r.left, w, 0.01f);
    EXPECT_NEAR(r.bottom - r.top, h, 0.01f);
    EXPECT_NEAR((r.left + r.right) / 2, 300.0f, 0.01f);

    // A square picture in a card size of 88 x 128 is drawn 88 x 88.
    Kartenset& set = *m_styles.getKartenset();
    Kartenset::Slot& slot = set.m_faces[size_t(card.getColour() * 13 + card.getValue())];
    const float saved = slot.aspect;
    slot.aspect = 1.0f;
    const D3DXVECTOR2 savedSize = card.getCardSize();
    const_cast<D3DXVECTOR2&>(card.getCardSize()) = D3DXVECTOR2(88, 128);
    r = cardScreenRect(card, nullptr, true);
    EXPECT_NEAR(r.right - r.left, 88.0f, 0.01f);
    EXPECT_NEAR(r.bottom - r.top, 88.0f, 0.01f);
    const_cast<D3DXVECTOR2&>(card.getCardSize()) = savedSize;
    slot.aspect = saved;

    // Half-way through a turn the card has no width; a quarter of the way it is half wide.
    card.setVisible(false, 2.0f, 0.0f); // from face up to face down in 0.5 s
    card.updateAnimation(0.25f);
    ASSERT_NEAR(card.getFlip(true), 0.5f, 1e-4f);
    r = cardScreenRect(card, nullptr, true);
    EXPECT_NEAR(r.right - r.left, 0.0f, 0.01f);
    card.updateAnimation(0.125f);
    r = cardScreenRect(card, nullptr, true);
    EXPECT_NEAR(r.right - r.left, w / 2, 0.05f);
    EXPECT_NEAR(cardScreenRect(card, nullptr, false).right - cardScreenRect(card, nullptr, false).left, w, 0.01f)
        << "the target placement is a whole card";

    // The camera zooms the size and shifts the centre by its pan (the centre is not zoomed).
    m_camera.setBoundsEnabled(false);
    m_camera.setZoomMax(2.0f);
    m_camera.zoomTo(2.0f, 0.0f);
    m_camera.panXTo(10.0f, 0.0f);
    m_camera.panYTo(20.0f, 0.0f);
    card.updateAnimation(1.0f);
    r = cardScreenRect(card, &m_camera, true);
    EXPECT_NEAR((r.left + r.right) / 2, 310.0f, 0.01f);
    EXPECT_NEAR((r.top + r.bottom) / 2, 220.0f, 0.01f);
    EXPECT_NEAR(r.right - r.left, 2 * w, 0.01f);
}

TEST_F(TableDraw, TheListHoldsDrawnPilesVisibleCardsAndTheBackgroundInOrder) {
    deal(L"Klondike1.dat", L"1");
    Karte* ghost = m_engine.getCards()[3];
    ghost->fadeTo(0.0f, 0.0f, 0.0f);
    Kartenstapel* hidden = m_engine.getPiles()[1];
    hidden->m_drawPile = false;
    RenderContext context(nullptr, &m_camera, FRECT(0, 0, 1024, 768));
    RenderList list;
    collectTableObjects(m_engine, context, list);
    const auto& e = list.getEntries();
    ASSERT_EQ(e.size(), m_engine.getPiles().size() - 1 + m_engine.getCards().size() - 1 + 1);
    EXPECT_EQ(e.front().object, m_engine.getPiles()[0]);
    EXPECT_EQ(e.back().object, m_styles.getBackground());
    for (const RenderList::Entry& entry : e) {
        EXPECT_NE(entry.object, ghost) << "a card of alpha 0 is not listed";
        EXPECT_NE(entry.object, hidden) << "a pile that is not drawn is not listed";
    }
    // Equal keys keep the order of collection: piles, then cards, then the background.
    list.sort();
    EXPECT_EQ(list.getEntries()[0].object, m_styles.getBackground()) << "key 0: first";
    EXPECT_EQ(list.getEntries()[1].object, m_engine.getPiles()[0]);
    EXPECT_EQ(list.getEntries()[2].object, m_engine.getPiles()[2]);
    for (size_t i = 1; i < list.getEntries().size(); ++i)
        EXPECT_LE(list.getEntries()[i - 1].sortKey, list.getEntries()[i].sortKey);

    context.kinds = RENDER_KIND_CARDS;
    RenderList cards;
    collectTableObjects(m_engine, context, cards);
    EXPECT_EQ(cards.getEntries().size(), m_engine.getCards().size() - 1);
}

TEST_F(TableDraw, RenderToTextureMakesOneTargetAndShowsTheTableAsOnePicture) {
    deal(L"Klondike1.dat", L"1");
    m_renderer->setTableWindows(m_tableWindow, nullptr);
    const testsupport::Image withBackground = drawFrame();
    m_renderer->setRenderToTexture(true);
    Ostrel::RenderToTexture* target = m_renderer->getRenderTarget();
    ASSERT_NE(target, nullptr);
    m_renderer->setRenderToTexture(true);
    EXPECT_EQ(m_renderer->getRenderTarget(), target) << "switching on twice makes one target";
    m_renderer->setDrawFlags(RENDER_KIND_ALL); // renders the target afresh
    const testsupport::Image shown = drawFrame();
    int wrong = 0;
    for (int y = 40; y < 768; y += 97)
        for (int x = 30; x < 1024; x += 89)
            wrong += testsupport::near(shown.at(x, y), withBackground.at(x, y), 24) ? 0 : 1;
    // Half-transparent marks blend once more through the target's alpha: a few samples may differ.
    EXPECT_LE(wrong, 3);
    m_renderer->setRenderToTexture(false);
    EXPECT_EQ(m_renderer->getRenderTarget(), nullptr);
}
