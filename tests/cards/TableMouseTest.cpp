// The mouse on a dealt Klondike table, as a player uses it: presses, moves
// and releases of the input layer's mouse state at the cards' places on the
// screen (through the camera), on the test clock. A recorded game is played
// to a win by drags and clicks; double and right clicks send cards to the
// goals; a refused drop flies back over the arranging time; the card under
// the pointer is marked, dragged cards drawn under it, and the tooltip of a
// card or pile comes and goes.

#include "TableTestUtil.h"

#include "cards/particles/PartikelManager.h"
#include "cards/particles/SolPartikelEmitter.h"
#include "cards/table/SolitaireTable.h"
#include "cards/table/TablePicking.h"
#include "core/text/LanguageManager.h"
#include "platform/crt/TickCount.h"

#include <cmath>
#include <fstream>
#include <sstream>

using namespace Solitaire;
using namespace tabletest;

namespace {

struct TooltipRecorder : sigslot::has_slots {
    std::vector<std::pair<std::wstring, bool>> shown;
    void on(const std::wstring& text, const bool show) { shown.emplace_back(text, show); }
};

class TableMouse : public TableTest {
protected:
    void SetUp() override {
        TableTest::SetUp();
        m_table = std::make_unique<SolitaireTable>(m_engine, m_camera, m_renderer.get(), &m_styles);
    }
    void TearDown() override {
        m_table.reset();
        // Live particles may sit on cards the engine is about to release.
        PartikelManager::instance().clearLive();
        TableTest::TearDown();
    }

    Kartenstapel* pile(const std::wstring& name) { return m_engine.findPile(name); }
    Karte* top(const std::wstring& name) { return pile(name)->getCards().back(); }

    Ostrel::MouseState mouse(const D3DXVECTOR2& at, bool leftDown) {
        Ostrel::MouseState m;
        m.m_raw = DIMOUSESTATE2{};
        m.m_pixelX = at.x;
        m.m_pixelY = at.y;
        m.m_deltaX = at.x - m_pointer.x;
        m.m_deltaY = at.y - m_pointer.y;
        if (leftDown)
            m.m_raw.rgbButtons[0] = 0x80;
        return m;
    }
    D3DXVECTOR2 tablePoint(const D3DXVECTOR2& screen) const { return m_renderer->screenToTable(screen); }

    void press(const D3DXVECTOR2& at, Ostrel::OstrelMouseButton button = Ostrel::MOUSE_LEFT) {
        moveTo(at, false);
        m_table->onMouseDown(mouse(at, button == Ostrel::MOUSE_LEFT), button, tablePoint(at));
    }
    void release(const D3DXVECTOR2& at, Ostrel::OstrelMouseButton button = Ostrel::MOUSE_LEFT) {
        m_table->onMouseUp(mouse(at, false), button, tablePoint(at));
    }
    void moveTo(const D3DXVECTOR2& at, bool leftDown) {
        Ostrel::MouseState m = mouse(at, leftDown);
        m_pointer = at;
        m_table->onMouseMove(m, Ostrel::ACHSE_X, tablePoint(at));
        m_table->onMouseMove(m, Ostrel::ACHSE_Y, tablePoint(at));
    }
    void click(const D3DXVECTOR2& at) {
        press(at);
        frames(0.05);
        release(at);
    }
    // Presses at `from`, moves there in steps with frames between, releases.
    void drag(const D3DXVECTOR2& from, const D3DXVECTOR2& to) {
        press(from);
        for (int i = 1; i <= 4; ++i) {
            moveTo(from + (to - from) * (float(i) / 4.0f), true);
            frames(0.05);
        }
        release(to);
    }
    // Frames of 50 ms on the test clock, the pointer handed to the table.
    void frames(double seconds) {
        for (double t = 0.0; t < seconds - 1e-6; t += 0.05) {
            m_clock.advanceMs(50);
            m_engine.update(0.05, 0.05, tablePoint(m_pointer));
        }
    }
    // Frames until no card is on its way (at most a few seconds).
    void settleFrames() {
        for (int i = 0; i < 80; ++i) {
            frames(0.05);
            bool moving = false;
            for (const Karte* c : m_engine.getCards())
                if (c->getPosition(true) != c->getPosition(false) || c->getDelayTimer() > 0.0f)
                    moving = true;
            if (!moving && i >= 3)
                return;
        }
    }

    // A point of the screen where the card is the one picked.
    D3DXVECTOR2 pointOn(const Karte* card) {
        const FRECT r = cardScreenRect(*card, &m_camera, true);
        for (float fy : {0.5f, 0.12f, 0.06f, 0.3f, 0.8f})
            for (float fx : {0.5f, 0.35f, 0.65f}) {
                const D3DXVECTOR2 p(r.left + (r.right - r.left) * fx, r.top + (r.bottom - r.top) * fy);
                Karte* hit = nullptr;
                Kartenstapel* p2 = nullptr;
                m_table->pickCards(tablePoint(p), {}, hit, p2);
                if (hit == card)
                    return p;
            }
        ADD_FAILURE() << "no point of the screen picks the card";
        return D3DXVECTOR2(0.0f, 0.0f);
    }
    D3DXVECTOR2 pointOn(const Kartenstapel* p) {
        const FRECT r = pileScreenRect(*p, &m_camera);
        return D3DXVECTOR2((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }

    crt::TestClock m_clock{10'000'000};
    std::unique_ptr<SolitaireTable> m_table;
    D3DXVECTOR2 m_pointer{1000.0f, 740.0f};
};

std::vector<std::string> recordedMoves(std::string& seed) {
    std::ifstream in(OSTREL_FIXTURES_DIR "/cardrules/games/klondike1.txt");
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("# seed ", 0) == 0)
            seed = line.substr(7);
        else if (!line.empty() && line[0] != '#')
            out.push_back(line);
    }
    return out;
}

std::wstring wide(const std::string& s) {
    return std::wstring(s.begin(), s.end());
}

} // namespace

TEST_F(TableMouse, ARecordedKlondikeGameIsWonByDragsAndClicks) {
    std::string seed;
    const std::vector<std::string> moves = recordedMoves(seed);
    ASSERT_FALSE(moves.empty());
    deal(L"Klondike1.dat", wide(seed));
    struct Finish : sigslot::has_slots {
        int calls = 0;
        bool won = false;
        void on(const bool w, const float, const float, const uint32_t, const uint32_t, const float) {
            ++calls;
            won = w;
        }
    } finish;
    m_engine.sigGameFinished.connect(&finish, &Finish::on);

    for (size_t n = 0; n < moves.size(); ++n) {
        ASSERT_TRUE(m_engine.isRunning()) << "ended before move " << n;
        std::istringstream in(moves[n]);
        std::string kind, from;
        int32_t i = -1;
        in >> kind >> from;
        Kartenstapel* source = pile(wide(from));
        ASSERT_NE(source, nullptr) << moves[n];
        const size_t steps = m_engine.getHistorySize();
        if (kind == "empty") {
            click(pointOn(source));
        } else {
            in >> i;
            ASSERT_LT(size_t(i), source->getCards().size()) << moves[n];
            Karte* card = source->getCards()[size_t(i)];
            if (kind == "click") {
                click(pointOn(card));
            } else {
                std::string to;
                int32_t j = -1;
                in >> to >> j;
                Kartenstapel* target = pile(wide(to));
                ASSERT_NE(target, nullptr) << moves[n];
                const D3DXVECTOR2 drop = j >= 0 ? pointOn(target->getCards()[size_t(j)]) : pointOn(target);
                drag(pointOn(card), drop);
                EXPECT_EQ(card->getOwnerPile(), target) << "move " << n << ": " << moves[n];
            }
        }
        EXPECT_EQ(m_engine.getHistorySize(), steps + 1) << "move " << n << " was not taken: " << moves[n];
        settleFrames();
    }
    EXPECT_EQ(m_engine.getGameState(), 1);
    EXPECT_EQ(finish.calls, 1);
    EXPECT_TRUE(finish.won);
    EXPECT_EQ(m_engine.getCardsLeft(), 0u);
}

TEST_F(TableMouse, DoubleAndRightClicksSendCardsToTheGoals) {
    // In this deal the fourth and sixth columns end in aces.
    std::string seed;
    recordedMoves(seed);
    deal(L"Klondike1.dat", wide(seed));
    Karte* ace = top(L"STAPEL_TABLEAU_4");
    ASSERT_EQ(ace->getValue(), 0);
    const D3DXVECTOR2 at = pointOn(ace);
    click(at);
    EXPECT_EQ(ace->getOwnerPile(), pile(L"STAPEL_TABLEAU_4")); // one click only picks it up and puts it back
    settleFrames();
    // A second press within 20 ms of the first makes it a double click.
    press(at);
    release(at);
    EXPECT_EQ(ace->getOwnerPile(), pile(L"STAPEL_TABLEAU_4"));
    press(at);
    EXPECT_NE(ace->getOwnerPile(), pile(L"STAPEL_TABLEAU_4"));
    ASSERT_NE(ace->getOwnerPile(), nullptr);
    EXPECT_EQ(ace->getOwnerPile()->m_goalKind, 1);
    release(at);
    settleFrames();

    // A right press on the sixth column sends its ace to a goal.
    Karte* second = top(L"STAPEL_TABLEAU_6");
    ASSERT_EQ(second->getValue(), 0);
    press(pointOn(second), Ostrel::MOUSE_RIGHT);
    release(m_pointer, Ostrel::MOUSE_RIGHT);
    ASSERT_NE(second->getOwnerPile(), nullptr);
    EXPECT_EQ(second->getOwnerPile()->m_goalKind, 1);
    settleFrames();
    // The card flew: it lies on its goal pile now, where the goal is drawn.
    const FRECT goalRect = pileScreenRect(*second->getOwnerPile(), &m_camera);
    const FRECT cardRect = cardScreenRect(*second, &m_camera, true);
    EXPECT_NEAR((cardRect.left + cardRect.right) / 2, (goalRect.left + goalRect.right) / 2, 8.0f);
    EXPECT_NEAR((cardRect.top + cardRect.bottom) / 2, (goalRect.top + goalRect.bottom) / 2, 8.0f);

    // A right double click sends on whatever fits now; each move is an undo step.
    const size_t goalCards = m_engine.m_cardsOnGoal;
    const size_t steps = m_engine.getHistorySize();
    m_clock.advanceMs(500);
    m_table->onMouseDoubleClick(mouse(m_pointer, false), Ostrel::MOUSE_RIGHT, tablePoint(m_pointer));
    settleFrames();
    EXPECT_GT(m_engine.m_cardsOnGoal, goalCards);
    EXPECT_EQ(m_engine.getHistorySize() - steps, m_engine.m_cardsOnGoal - goalCards);
}

TEST_F(TableMouse, ARefusedDropFliesBackOverTheArrangingTime) {
    deal(L"Klondike1.dat", L"1");
    Karte* card = top(L"STAPEL_TABLEAU_7");
    ASSERT_NE(card->getValue(), 0) << "the test needs a card no empty goal takes";
    Kartenstapel* goal = pile(L"STAPEL_BASIS_1");
    ASSERT_EQ(goal->getCardCount(), 0u);
    const D3DXVECTOR2 home = card->getPosition(true);
    const size_t steps = m_engine.getHistorySize();

    const D3DXVECTOR2 from = pointOn(card), to = pointOn(goal);
    press(from);
    moveTo(to, true);
    frames(0.5);
    // While held over the goal, the goal shows it refuses.
    EXPECT_EQ(goal->getHighlightMode(), int32_t(HIGHLIGHT_NACCEPT));
    const D3DXVECTOR2 held = card->getPosition(true);
    release(to);
    EXPECT_EQ(card->getOwnerPile(), pile(L"STAPEL_TABLEAU_7"));
    EXPECT_EQ(card->getHighlightMode(), int32_t(HIGHLIGHT_ERROR));
    EXPECT_EQ(goal->getHighlightMode(), 0);
    EXPECT_EQ(m_engine.getHistorySize(), steps);

    // The way home takes min(distance, longest linear distance) / (rate x speed factor).
    const TableLook& look = m_engine.getLook();
    const D3DXVECTOR2 d = held - home;
    const float distance = std::sqrt(d.x * d.x + d.y * d.y);
    ASSERT_GT(distance, 50.0f);
    const float seconds =
        std::min(distance, look.anordnenMaxLinDist) / (look.anordnenSpeed * look.anordnenSpeedMult);
    const float stepsOf50 = std::floor(seconds * 0.5f / 0.05f);
    frames(stepsOf50 * 0.05);
    const D3DXVECTOR2 mid = card->getPosition(true) - home;
    const float left = std::sqrt(mid.x * mid.x + mid.y * mid.y);
    EXPECT_GT(left, 1.0f);
    EXPECT_LT(left, distance);
    frames(seconds - stepsOf50 * 0.05 + 0.1);
    EXPECT_NEAR(card->getPosition(true).x, home.x, 0.01f);
    EXPECT_NEAR(card->getPosition(true).y, home.y, 0.01f);
    // The refusal runs out after its second.
    frames(1.0);
    EXPECT_EQ(card->getHighlightMode(), 0);
}

TEST_F(TableMouse, TheHoverPassMarksTheCardUnderThePointer) {
    deal(L"Klondike1.dat", L"1");
    Kartenstapel* column = pile(L"STAPEL_TABLEAU_7");
    Karte* faceUp = column->getCards().back();
    Karte* faceDown = column->getCards().front();
    moveTo(pointOn(faceUp), false);
    frames(0.05); // a pass ran at the first frame: wait the next 100 ms
    frames(0.15);
    EXPECT_EQ(m_engine.m_hoverCard, faceUp);
    const int32_t mode = faceUp->getHighlightMode();
    EXPECT_TRUE(mode == HIGHLIGHT_MOVEABLE || mode == HIGHLIGHT_HASLEGALMOVE || mode == HIGHLIGHT_HASGOALMOVE)
        << mode;
    // A face-down card is no hover card: the mark goes.
    moveTo(pointOn(faceDown), false);
    frames(0.15);
    EXPECT_EQ(m_engine.m_hoverCard, nullptr);
    EXPECT_EQ(faceUp->getHighlightMode(), 0);
    EXPECT_EQ(faceDown->getHighlightMode(), 0);
    // Dragged over a pile that takes the card, the pile's free card shows it.
    Karte* card = nullptr;
    Karte* onto = nullptr;
    for (Kartenstapel* from : m_engine.getPiles())
        for (Kartenstapel* to : m_engine.getPiles()) {
            if (from == to || from->getCards().empty() || to->getCards().empty() || card)
                continue;
            Karte* c = from->getCards().back();
            CardList list{{c, 0}};
            if (c->isVisible() && from->canPickUp(c) && to->canAccept(list, to->getCards().back())) {
                card = c;
                onto = to->getCards().back();
            }
        }
    if (!card)
        GTEST_SKIP() << "this deal offers no move between columns";
    press(pointOn(card));
    moveTo(pointOn(onto), true);
    frames(0.2);
    EXPECT_EQ(m_engine.m_dropCard, onto);
    EXPECT_EQ(onto->getHighlightMode(), int32_t(HIGHLIGHT_ACCEPT));
    release(m_pointer);
    EXPECT_EQ(card->getOwnerPile(), onto->getOwnerPile());
    EXPECT_EQ(onto->getHighlightMode(), 0);
}

TEST_F(TableMouse, TheTooltipComesOverACardAndAPileAndGoes) {
    Ostrel::XMLNode texts;
    ASSERT_TRUE(texts.load(L"data\\texte.lng"));
    Ostrel::LanguageManager language;
    language.load(texts);
    m_engine.setLanguage(&language);
    deal(L"Klondike1.dat", L"1");
    TooltipRecorder tips;
    m_engine.sigTooltip.connect(&tips, &TooltipRecorder::on);
    frames(0.2);
    tips.shown.clear();

    Karte* card = top(L"STAPEL_TABLEAU_7");
    moveTo(pointOn(card), false);
    frames(0.05);
    // Not before the hover pass's 100 ms have passed since the last one.
    EXPECT_TRUE(tips.shown.empty());
    frames(0.1);
    ASSERT_EQ(tips.shown.size(), 1u);
    EXPECT_TRUE(tips.shown[0].second);
    const std::wstring& text = tips.shown[0].first;
    EXPECT_EQ(text.rfind(language.getString(L"TABLEAU_STAPEL") + L"\n", 0), 0u);
    EXPECT_NE(text.find(language.getString(L"VERSCHIEBBAR")), std::wstring::npos);
    // Resting on the same card sends nothing new.
    frames(0.5);
    EXPECT_EQ(tips.shown.size(), 1u);

    // Over an empty goal pile: the pile's text.
    moveTo(pointOn(pile(L"STAPEL_BASIS_1")), false);
    frames(0.15);
    ASSERT_EQ(tips.shown.size(), 2u);
    EXPECT_EQ(tips.shown[1].first.rfind(language.getString(L"BASIS_STAPEL") + L"\n", 0), 0u);
    // Over the bare table it goes.
    moveTo(D3DXVECTOR2(1010.0f, 750.0f), false);
    frames(0.15);
    ASSERT_EQ(tips.shown.size(), 3u);
    EXPECT_EQ(tips.shown[2], std::make_pair(std::wstring(), false));
    m_engine.setLanguage(nullptr);
}

TEST_F(TableMouse, TheDraggedCardIsDrawnUnderThePointer) {
    deal(L"Klondike1.dat", L"1");
    // A patch of bare table below the columns.
    const D3DXVECTOR2 spot(900.0f, 700.0f);
    Karte* hit = nullptr;
    Kartenstapel* hitPile = nullptr;
    ASSERT_EQ(m_table->pickCards(tablePoint(spot), {}, hit, hitPile), uint32_t(PICK_NOTHING));
    auto brightness = [&](const testsupport::Image& img) {
        uint32_t sum = 0;
        for (int y = -20; y <= 20; ++y)
            for (int x = -20; x <= 20; ++x) {
                const uint32_t c = img.at(int(spot.x) + x, int(spot.y) + y);
                sum += ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF);
            }
        return float(sum) / (41.0f * 41.0f * 3.0f);
    };
    const float before = brightness(drawFrame());

    Karte* card = top(L"STAPEL_TABLEAU_7");
    const D3DXVECTOR2 from = pointOn(card);
    press(from);
    moveTo(spot, true);
    frames(0.5);
    const float during = brightness(drawFrame());
    // The card's face is far lighter than the cloth of the table.
    EXPECT_GT(during, before + 60.0f) << before << " -> " << during;
    release(spot);
    settleFrames();
    EXPECT_NEAR(brightness(drawFrame()), before, 4.0f);
}

TEST_F(TableMouse, AParticleFollowsTheDraggedCardsUntilTheDrop) {
    PartikelManager& particles = PartikelManager::instance();
    ASSERT_TRUE(particles.loadFile(L"data\\Partikel.par"));
    deal(L"Klondike1.dat", L"1");
    Karte* card = top(L"STAPEL_TABLEAU_7");
    press(pointOn(card));
    SolPartikelEmitter* emitter = m_table->getDragParticle();
    ASSERT_NE(emitter, nullptr);
    emitter->addRef();
    for (int i = 0; i < 20; ++i) {
        moveTo(D3DXVECTOR2(900.0f, 600.0f + float(i)), true);
        frames(0.05);
        particles.update(0.05f, 0xFFFF);
    }
    EXPECT_FALSE(emitter->isFinished());
    release(m_pointer);
    EXPECT_EQ(m_table->getDragParticle(), nullptr);
    EXPECT_TRUE(emitter->isFinished());
    emitter->release();
    particles.clearLive();
}
