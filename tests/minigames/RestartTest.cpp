// Every shipped mini-game started again and again in one run, as the story
// starts a slot twice and a second profile starts the same games: each start
// is played part-way, then ended another way (solved, timed out and skipped,
// skipped from the help, cancelled), and the next start must be a fresh game
// (nothing ticked, found, placed or held from the last one, nothing solved,
// the clock full) in which every way out still works.

#include "MinigameHarness.h"
#include "StoneLaying.h"
#include "WindowTree.h"

#include "graphics2d/SpriteTransform.h"
#include "gui/controls/GUIButton.h"
#include "minigames/Austausch.h"
#include "minigames/Bauen.h"
#include "minigames/ClickInReihenfolge.h"
#include "minigames/Drehbild.h"
#include "minigames/Labyrinth.h"
#include "minigames/Maze.h"
#include "minigames/Memory.h"
#include "minigames/MinispielRandom.h"
#include "minigames/MinispielZuordnen.h"
#include "minigames/MinispielZuordnen2.h"
#include "minigames/ObjekteAnklicken.h"
#include "minigames/Punkteverbinden.h"
#include "minigames/Puzzle.h"
#include "minigames/RichtigenPfadAnklicken.h"
#include "minigames/RichtigesSymbolAnklicken.h"
#include "minigames/Ring.h"
#include "minigames/Schiebepuzzle.h"
#include "minigames/Sequenz.h"
#include "minigames/UnterschiedeAnklicken.h"
#include "minigames/WaschenPutzen.h"
#include "minigames/WaschenPutzenPass.h"
#include "minigames/Wegblasen.h"
#include "tests/gui/ControlTestUtil.h"
#include "tests/support/ShippedArchive.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace restarttest {

using namespace Solitaire;
using Ostrel::GUIWindow;

// Cuts each character down to one byte, which keeps plain ASCII names readable. It serves the
// messages of failed checks only; nothing is looked up with the result.
std::string narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

D3DXVECTOR2 middle(const FRECT& r) {
    return D3DXVECTOR2((r.left + r.right) * 0.5f, (r.top + r.bottom) * 0.5f);
}

// Turns a place given as a fraction of a window, (0, 0) its upper left and (1, 1) its lower right
// corner, into screen pixels. In a field from x = 100 to x = 500 a fraction of 0.25 gives x = 200.
// The rectangle is read at each call, so a moved window is followed.
D3DXVECTOR2 onField(const GUIWindow& field, const D3DXVECTOR2& fraction) {
    const FRECT r = field.getRect();
    return D3DXVECTOR2(r.left + fraction.x * (r.right - r.left), r.top + fraction.y * (r.bottom - r.top));
}

// The position of such a transform is used as its upper left corner, so half the size leads to the
// middle. Rotation is not taken into account and does not matter for the middle.
D3DXVECTOR2 transformMiddle(const Ostrel::SpriteTransform& t) {
    return t.position + t.size * 0.5f;
}

// Folds an angle into 0 up to, but not including, 360. fmod keeps the sign of its input, so -450
// first becomes -90 and then 270; without the second step a negative angle would look smaller than
// an upright one.
float upright(float angle) {
    angle = std::fmod(angle, 360.0f);
    return angle < 0.0f ? angle + 360.0f : angle;
}

// Holds what a restart needs: the shipped games loaded once, input as a player gives it, a table
// with one row of moves for each kind, and the checks on a start and on an end. The test walks all
// games through the same five starts and takes the moves from the game's row.
class Restarts : public minitest::MinigameTest {
protected:
    // The base part goes first: it empties the manager and the GUI and connects the scripted mouse
    // and the event log that all helpers here rely on.
    void SetUp() override {
        MinigameTest::SetUp();
        // The washing games draw through the shipped sprite effect.
        controltest::prepare();
        Ostrel::guiQualityStencil() = false;
    }

    // The shipped definitions with every file they name, on the shipped
    // looks and the mini-game menu's frame, built as at start-up.
    bool loadShipped() {
        // Seeded before anything is loaded, so that what the games draw by chance while being
        // built and started comes out the same in each run.
        Solitaire::seedMinispielRandom(29);
        // The looks come first, because the windows of the second file are built on them. A file
        // that cannot be read ends the load with false.
        for (const wchar_t* file : {L"data\\GUI\\look.gui", L"data\\GUI\\minigame.gui"}) {
            Ostrel::XMLNode node;
            if (!node.load(file))
                return false;
            gui().loadGui(node);
        }
        Ostrel::XMLNode root;
        if (!root.load(L"data\\Games\\minigames.min"))
            return false;
        manager().load(root);
        manager().initGUI();
        // The frame is set to its shown goal without a blend. When no such window exists the step
        // is left out and the load goes on.
        if (GUIWindow* frame = gui().findWindow(L"MG_MinigameFrame"))
            frame->blendToAnimationGoal(L"AN", 0.0, true);
        settle();
        return true;
    }

    // --- input as a player gives it ---------------------------------------------
    // A click at a point: the pointer there, a press and a release.
    void clickPoint(const D3DXVECTOR2& p) {
        // The scripted mouse and the GUI both learn the position, but the press goes through the
        // GUI alone. That is the path for games that react to clicks on their window, unlike
        // press, which signals the button on the scripted mouse.
        mouseMove(p.x, p.y);
        clickAt(p.x, p.y);
    }
    // The button goes out through the scripted mouse's signals and not through the GUI. The move
    // has to come first, since the handlers find the pointer where the mouse last stood.
    void press(const D3DXVECTOR2& p, Ostrel::OstrelMouseButton button = Ostrel::MOUSE_LEFT) {
        mouseMove(p.x, p.y);
        mouseDown(button);
        mouseUp(button);
    }
    // A drag with the button held, in steps.
    void dragMouse(const D3DXVECTOR2& from, const D3DXVECTOR2& to) {
        // The way is cut into eight moves, so a game sees the pointer travel and not jump. The
        // last step has t = 1 and ends exactly on the target before the button is let go. No frame
        // passes during the drag.
        mouseMove(from.x, from.y);
        mouseDown();
        for (int s = 1; s <= 8; ++s) {
            const float t = float(s) / 8.0f;
            mouseMove(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t);
        }
        mouseUp();
    }
    // A window dragged through the GUI by its middle onto a point.
    void dragWindow(GUIWindow& w, const D3DXVECTOR2& to) {
        // The window is held at its middle, so its middle is what arrives at the target. The moves
        // carry the pressed button in their state, unlike those of mouseMove, which tell the GUI
        // that no button is down.
        const D3DXVECTOR2 from = middle(w.getRect());
        Ostrel::MouseState m = mouseAt(from.x, from.y, false);
        gui().onMouseMove(m, Ostrel::OstrelAchse(0));
        m = mouseAt(from.x, from.y, true);
        gui().onMouseDown(m, Ostrel::MOUSE_LEFT);
        for (int s = 1; s <= 4; ++s) {
            const float t = float(s) / 4.0f;
            m = mouseAt(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, true);
            gui().onMouseMove(m, Ostrel::OstrelAchse(0));
        }
        m = mouseAt(to.x, to.y, false);
        gui().onMouseUp(m, Ostrel::MOUSE_LEFT);
        // Brings the layouts up to date, so that a rectangle read after the drop shows where the
        // window has come to rest.
        gui().updateAllLayouts();
    }
    void clickOwn(Minispiel& game, const std::wstring& ending) {
        // The names carry each game's own prefix, so the button is looked for by the end of its
        // name within this game's window. The ASSERT only leaves this helper; a caller that must
        // stop too wraps the call in ASSERT_NO_FATAL_FAILURE.
        GUIWindow* w = minitest::findEnding(game.getWindow(), ending);
        ASSERT_NE(w, nullptr) << narrow(ending);
        click(*w);
    }
    // The condition is tested before each frame, so nothing is stepped when it already holds. The
    // limit counts test clock seconds: 60 s in steps of 0.05 are about 1200 frames, after which
    // the test fails and does not hang.
    void waitFor(const std::function<bool()>& done, double seconds, double step = 0.05) {
        for (double t = 0.0; t < seconds && !done(); t += step)
            frame(step);
        ASSERT_TRUE(done());
    }

    // --- one row of the table per kind --------------------------------------------
    struct Kind {
        // The key of the row: kindOf returns the same words for a game, and the two are compared
        // as text, so a change here needs the same change there.
        const char* name;
        // A move that leaves a trace of the start: ticked, found, placed, held.
        std::function<void(Minispiel&)> partWay;
        // How much of that trace there is (0 on a fresh game, unless it starts with more).
        std::function<int(Minispiel&)> progress;
        // Played to its win.
        std::function<void(Minispiel&)> solve;
        // What else a fresh game must show; empty when nothing.
        std::function<void(Minispiel&)> fresh = {};
    };
    // The rows keep this fixture in their lambdas, so the table must not be used after the fixture
    // is gone.
    std::vector<Kind> kinds();

    // Starts the game and closes its help: the clock must be full, then run.
    void startFresh(Minispiel& game, int baseline, const Kind& kind) {
        // The order matters: the checks on a fresh game run while the help is still open and the
        // clock stands, and the help is closed after them. baseline is what progress gave on the
        // game's very first start, so kinds that do not start at 0 can be compared too.
        manager().setActiveGame(&game);
        settle();
        ASSERT_EQ(manager().getActiveGame(), &game);
        EXPECT_TRUE(manager().isHelpShown());
        EXPECT_EQ(game.getTimeLeft(), game.getSolutionTime()) << "the clock is full";
        EXPECT_FALSE(game.isFinished(false)) << "nothing solved from the last start";
        EXPECT_FALSE(game.isFinished(true));
        // A finish delay partly or wholly used up by the last win would make the next win report
        // too early, so it has to be full again.
        EXPECT_FLOAT_EQ(game.getFinishDelay(), game.getFinishDelayTime());
        EXPECT_EQ(kind.progress(game), baseline) << "nothing left of the last start";
        if (kind.fresh)
            kind.fresh(game);
        clickWindow(L"MINISPIEL_H_OKButton");
        settle();
        ASSERT_FALSE(manager().isHelpShown());
        // One short frame shows that closing the help has set the clock going. It is also the only
        // time taken from the game before the caller's moves.
        frame(0.1);
        EXPECT_LT(game.getTimeLeft(), game.getSolutionTime()) << "the clock runs";
    }
    // Played to its win; the end is reported (after the finish delay, or at once).
    void solveToTheEnd(Minispiel& game, const Kind& kind) {
        // Counted before the moves, because some rows step frames while they solve, and a game
        // without much delay may have reported its end by the time solve returns.
        const size_t before = m_events.finishes.size();
        ASSERT_NO_FATAL_FAILURE(kind.solve(game));
        // Some kinds notice their win in the update and not in the input itself, so one small
        // frame is given before the game is asked.
        frame(0.02);
        ASSERT_TRUE(game.isFinished(false)) << "solved";
        // Ten seconds bound the wait for the finish delay. When the end has been reported already,
        // no frame is stepped.
        waitFor([&] { return m_events.finishes.size() > before; }, 10.0);
        ASSERT_NO_FATAL_FAILURE(expectFinish(game, false, before));
    }
    void expectFinish(Minispiel& game, bool skipped, size_t before) {
        // Exactly one new report is wanted: a game that reports twice fails here as surely as one
        // that stays silent.
        ASSERT_EQ(m_events.finishes.size(), before + 1);
        EXPECT_EQ(m_events.finishes.back().game, &game);
        EXPECT_EQ(m_events.finishes.back().skipped, skipped);
        // One frame is given to the manager before it is asked for its active game, which must be
        // gone by then.
        frame(0.05);
        EXPECT_EQ(manager().getActiveGame(), nullptr) << "the ended game leaves";
    }

    // A member, so that the shipped archive stays open through the whole test body; loadShipped
    // reads its files from it. The test asks ok() before the first load.
    testsupport::ShippedArchive m_shipped;
};

// Builds the table row by row, each group led by the small helpers its rows share. The helpers are
// locals of this function while the rows live on after it, so the rows capture them by value; a
// capture by reference would be left pointing at nothing once the table is returned.
std::vector<Restarts::Kind> Restarts::kinds() {
    std::vector<Kind> table;

    // --- click in order ----------------------------------------------------------
    auto clickNext = [this](ClickInReihenfolge& g) {
        // The allowed numbers count from 1 and the windows from 0: an allowed 1 is window 0. The
        // empty list is caught first, since front() on it would be undefined.
        ASSERT_FALSE(g.getAllowed().empty());
        click(*g.getClickWindows()[size_t(g.getAllowed().front() - 1)]);
    };
    table.push_back({"click in order",
                     [=, this](Minispiel& m) { clickNext(dynamic_cast<ClickInReihenfolge&>(m)); },
                     [](Minispiel& m) { return int(dynamic_cast<ClickInReihenfolge&>(m).getClicked().size()); },
                     [=, this](Minispiel& m) {
                         auto& g = dynamic_cast<ClickInReihenfolge&>(m);
                         // The limit of 20 clicks keeps a game that never reports its win from
                         // looping for ever. The allowed list is read anew for each click, as a
                         // click changes it.
                         for (int i = 0; i < 20 && !g.isFinished(false); ++i)
                             clickNext(g);
                     }});

    // --- assignment and target drop -------------------------------------------------
    auto placed = [](Minispiel& m) {
        // An item counts as placed while it points to an area. On a fresh game the items lie in
        // their trays and point to none.
        int n = 0;
        for (auto* item : dynamic_cast<MinispielZuordnen&>(m).getGegenstaende())
            n += item->m_gebiet != nullptr;
        return n;
    };
    auto dropOnTarget = [this](MinispielZuordnen& g, size_t i) {
        MinispielZuordnen::Gegenstand* item = g.getGegenstaende()[i];
        // Items without a target of their own cannot be dropped this way; the row stops with a
        // failure and does not follow a null pointer.
        ASSERT_NE(item->zielGebiet(), nullptr);
        // The drag takes hold at the item's middle, and another item may lie over that point. In
        // front, this item is the one the press meets.
        item->m_gui->bringToFront();
        // Side by side in the basket, not one on another.
        const FRECT area = item->zielGebiet()->m_gui->getRect();
        // The index gives offsets of -30, 0 and 30 pixels from the middle of the area, repeated
        // from the fourth item on, so neighbours in the list do not cover each other.
        dragWindow(*item->m_gui, middle(area) + D3DXVECTOR2(float(i % 3) * 30.0f - 30.0f, 0.0f));
    };
    auto inTrays = [](Minispiel& m) {
        auto& g = dynamic_cast<MinispielZuordnen&>(m);
        // An item has to lie within one single tray with all four sides. Half a pixel is allowed
        // for rounding in the layout.
        for (auto* item : g.getGegenstaende()) {
            const FRECT r = item->m_gui->getRect();
            bool inside = false;
            for (GUIWindow* tray : g.getAblagen()) {
                const FRECT t = tray->getRect();
                inside = inside || (r.left >= t.left - 0.5f && r.right <= t.right + 0.5f &&
                                    r.top >= t.top - 0.5f && r.bottom <= t.bottom + 0.5f);
            }
            EXPECT_TRUE(inside) << "every item back in a tray";
        }
    };
    table.push_back({"assignment",
                     [=, this](Minispiel& m) { dropOnTarget(dynamic_cast<MinispielZuordnen&>(m), 0); }, placed,
                     [=, this](Minispiel& m) {
                         auto& g = dynamic_cast<MinispielZuordnen&>(m);
                         // Goes over all items, including one the part-way move has placed
                         // already; dropping it on its area once more does no harm. The answer
                         // counts only after the OK button.
                         for (size_t i = 0; i < g.getGegenstaende().size(); ++i)
                             dropOnTarget(g, i);
                         clickOwn(g, L"_OK");
                     },
                     inTrays});
    table.push_back({"target drop",
                     [=, this](Minispiel& m) { dropOnTarget(dynamic_cast<MinispielZuordnen&>(m), 0); }, placed,
                     [=, this](Minispiel& m) {
                         auto& g = dynamic_cast<MinispielZuordnen&>(m);
                         // Items already on an area are left alone, and no OK button is pressed:
                         // the win has to come from the last drop itself.
                         for (size_t i = 0; i < g.getGegenstaende().size(); ++i)
                             if (!g.getGegenstaende()[i]->m_gebiet)
                                 dropOnTarget(g, i);
                     },
                     inTrays});

    // --- right symbol and right path --------------------------------------------------
    table.push_back({"right symbol",
                     [this](Minispiel& m) {
                         // Ticks the first right symbol and stops, so the tick is a correct one
                         // and the game is not answered yet.
                         for (auto* a : dynamic_cast<RichtigesSymbolAnklicken&>(m).getGebiete())
                             if (a->m_richtig) {
                                 click(*a->m_guiCheckBox);
                                 return;
                             }
                     },
                     [](Minispiel& m) {
                         int n = 0;
                         for (auto* a : dynamic_cast<RichtigesSymbolAnklicken&>(m).getGebiete())
                             n += a->m_guiCheckBox && a->m_guiCheckBox->isChecked();
                         return n;
                     },
                     [this](Minispiel& m) {
                         auto& g = dynamic_cast<RichtigesSymbolAnklicken&>(m);
                         // Clicks only boxes whose tick differs from the answer. A symbol ticked
                         // by the part-way move would lose its tick with a second click.
                         for (auto* a : g.getGebiete())
                             if (a->m_guiCheckBox && a->m_guiCheckBox->isChecked() != a->m_richtig)
                                 click(*a->m_guiCheckBox);
                         clickOwn(g, L"_OK");
                     }});
    table.push_back({"right path",
                     // A wrong path ticked and answered: the tick stays, framed in red.
                     [this](Minispiel& m) {
                         // The first wrong path is ticked and the answer given, which must not end
                         // the game. What stays behind, a tick and a running warning, is what the
                         // next start has to clear.
                         auto& g = dynamic_cast<RichtigenPfadAnklicken&>(m);
                         for (auto* a : g.getGebiete())
                             if (!a->m_richtig) {
                                 click(*a->m_guiCheckBox);
                                 break;
                             }
                         clickOwn(g, L"_OK");
                     },
                     [](Minispiel& m) {
                         // Three signs are added up for each path: the game's own tick, the check
                         // box and the warning time. They are kept in different places, so a reset
                         // that forgets one of them still shows.
                         int n = 0;
                         for (auto* a : dynamic_cast<RichtigenPfadAnklicken&>(m).getGebiete())
                             n += int(a->m_ticked) + int(a->m_guiCheckBox->isChecked()) + int(a->m_warnTime > 0.0f);
                         return n;
                     },
                     [this](Minispiel& m) {
                         auto& g = dynamic_cast<RichtigenPfadAnklicken&>(m);
                         // Only the right paths are clicked. The wrong tick from the part-way move
                         // is not taken back here; the game has to cope with it as it would with a
                         // player's.
                         for (auto* a : g.getGebiete())
                             if (a->m_richtig)
                                 click(*a->m_guiCheckBox);
                         clickOwn(g, L"_OK");
                     },
                     [](Minispiel& m) {
                         auto& g = dynamic_cast<RichtigenPfadAnklicken&>(m);
                         EXPECT_EQ(g.getArbeit()->getDrawOptions().getTexBackground(), nullptr)
                             << "no solved picture";
                     }});

    // --- differences and click the objects -------------------------------------------------
    table.push_back({"differences",
                     [this](Minispiel& m) {
                         clickPoint(middle(dynamic_cast<UnterschiedeAnklicken&>(m).getTeile()[0]->m_gui->getRect()));
                     },
                     [](Minispiel& m) {
                         // Found is the total less what is left, so a fresh game gives 0.
                         auto& g = dynamic_cast<UnterschiedeAnklicken&>(m);
                         return int(g.getTeile().size()) - g.left();
                     },
                     [this](Minispiel& m) {
                         for (auto* t : dynamic_cast<UnterschiedeAnklicken&>(m).getTeile())
                             if (!t->m_found)
                                 clickPoint(middle(t->m_gui->getRect()));
                     }});
    auto clickTarget = [this](ObjekteAnklicken& g) {
        // The first shape in the list is taken as the one to click, and its place is asked for at
        // the moment of the click, since the shapes can move.
        ASSERT_FALSE(g.getFormen().empty());
        clickPoint(transformMiddle(g.getFormTransform(*g.getFormen()[0])));
    };
    table.push_back({"click the objects",
                     [=, this](Minispiel& m) { clickTarget(dynamic_cast<ObjekteAnklicken&>(m)); },
                     [](Minispiel& m) { return dynamic_cast<ObjekteAnklicken&>(m).getRunde(); },
                     [=, this](Minispiel& m) {
                         auto& g = dynamic_cast<ObjekteAnklicken&>(m);
                         // A second of frames follows each click to let the next round come up.
                         // Twenty rounds are the limit, in case the game does not end.
                         for (int i = 0; i < 20 && !g.isFinished(false); ++i) {
                             clickTarget(g);
                             frames(10, 0.1);
                         }
                     }});

    // --- sequence ---------------------------------------------------------------------
    auto waitTurn = [this](Sequenz& g) { ASSERT_NO_FATAL_FAILURE(waitFor([&] { return g.isInputEnabled(); }, 60.0)); };
    table.push_back({"sequence",
                     [=, this](Minispiel& m) {
                         // The game first shows its order, and clicks count only once input is
                         // open, so the row waits before it clicks the first window of the order.
                         auto& g = dynamic_cast<Sequenz&>(m);
                         waitTurn(g);
                         click(*g.getWindows()[g.getSequence()[0]]);
                     },
                     [](Minispiel& m) {
                         auto& g = dynamic_cast<Sequenz&>(m);
                         // The length is weighted by 10, so the two flags, at most 2 together,
                         // cannot hide a change in it: length 3 gives 30 at rest and 31 with input
                         // open. The measure is therefore not 0 on a fresh game.
                         return int(g.getLength()) * 10 + int(g.isInputEnabled()) + int(g.getShowPos() != Sequenz::kNone);
                     },
                     [=, this](Minispiel& m) {
                         auto& g = dynamic_cast<Sequenz&>(m);
                         for (int stage = 0; stage < 10 && !g.isFinished(false); ++stage) {
                             waitTurn(g);
                             // The order is copied, because a click can complete the stage and
                             // change the game's own list while the loop is still walking it.
                             const std::vector<uint32_t> order = g.getSequence();
                             // A stage begun part-way is finished from where it stands.
                             // (A wrong click after a part-way start shows the order again.)
                             for (size_t i = 0; i < order.size() && g.isInputEnabled(); ++i)
                                 click(*g.getWindows()[order[i]]);
                         }
                     }});

    // --- memory, sliding puzzle, swap tiles, rotating tiles ----------------------------------
    auto turnCard = [this](Memory& g, const MemoryTeil& card) {
        // Card rectangles are fractions of the field, so their middle goes through onField to
        // become a screen point.
        clickPoint(onField(*g.getField(), middle(card.m_rect)));
    };
    table.push_back({"memory",
                     [=, this](Minispiel& m) {
                         auto& g = dynamic_cast<Memory&>(m);
                         turnCard(g, *g.getCards()[0]);
                     },
                     [](Minispiel& m) {
                         auto& g = dynamic_cast<Memory&>(m);
                         int up = 0;
                         for (const MemoryTeil* c : g.getCards())
                             up += c->m_faceUp;
                         // Three traces are added: cards face up, cards already taken away and a
                         // first card waiting for its partner. One turned card gives 2, a fresh
                         // deal 0.
                         return up + int(g.getCards().size() - g.getRemaining().size()) + int(g.getFirst() != nullptr);
                     },
                     [=, this](Minispiel& m) {
                         auto& g = dynamic_cast<Memory&>(m);
                         for (int guard = 0; guard < 40 && !g.isFinished(false); ++guard) {
                             frame(2.1); // a miss turns back
                             // A card that is already up, left by the part-way move, is used as
                             // the first of the pair. Otherwise the first remaining card is taken
                             // and turned below.
                             const MemoryTeil* a = g.getFirst();
                             if (!a)
                                 a = g.getRemaining().front();
                             const MemoryTeil* b = nullptr;
                             // The partner is found by its pair id, not by trying, so each round
                             // takes one pair away and 40 rounds are ample for decks of up to 40
                             // pairs.
                             for (const MemoryTeil* c : g.getRemaining())
                                 if (c != a && c->m_pairId == a->m_pairId)
                                     b = c;
                             ASSERT_NE(b, nullptr);
                             if (!g.getFirst())
                                 turnCard(g, *a);
                             turnCard(g, *b);
                         }
                     }});

    auto cellMiddle = [](Schiebepuzzle_leicht& g, int32_t cell) {
        // Cells are numbered down the columns, so the column is the cell divided by the number of
        // rows. With 3 rows and 4 columns cell 7 is column 2, row 1, and its middle lies at (2.5 /
        // 4, 1.5 / 3) = (0.625, 0.5) of the field.
        const int32_t c = cell / g.getRows(), r = cell % g.getRows();
        return onField(*g.getField(), D3DXVECTOR2((float(c) + 0.5f) / float(g.getColumns()),
                                                  (float(r) + 0.5f) / float(g.getRows())));
    };
    // The tile beside the gap one step nearer the lantern slides in.
    auto slideTowardGoal = [this, cellMiddle](Schiebepuzzle_leicht& g) {
        const int32_t rows = g.getRows();
        const int32_t gc = g.getEmptyCell() / rows, gr = g.getEmptyCell() % rows;
        const int32_t tc = g.getGoalCell() / rows, tr = g.getGoalCell() % rows;
        // The gap goes along the columns first and along the rows only when the column is right,
        // so it never asks for a diagonal step. From (0, 2) to (2, 0) the clicked cells are (1,
        // 2), (2, 2), (2, 1) and (2, 0).
        const int32_t nc = gc + (tc > gc) - (tc < gc), nr = nc != gc ? gr : gr + (tr > gr) - (tr < gr);
        clickPoint(cellMiddle(g, nc * rows + nr));
        // Gives the slide time to arrive before the next tile is clicked.
        frame(0.6);
    };
    table.push_back({"sliding puzzle",
                     // A tile slid, not onto the lantern: the game goes on.
                     [=, this](Minispiel& m) {
                         auto& g = dynamic_cast<Schiebepuzzle_leicht&>(m);
                         const int32_t rows = g.getRows(), gap = g.getEmptyCell();
                         const int32_t gc = gap / rows, gr = gap % rows;
                         const int32_t steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
                         // Looks at the four neighbours of the gap and takes the first one inside
                         // the field that is not the goal cell. Sliding the tile from the goal
                         // cell would win the game, and the row must leave it unfinished.
                         for (const auto& d : steps) {
                             const int32_t c = gc + d[0], r = gr + d[1];
                             if (c < 0 || r < 0 || c >= g.getColumns() || r >= rows || c * rows + r == g.getGoalCell())
                                 continue;
                             clickPoint(cellMiddle(g, c * rows + r));
                             frame(0.6);
                             return;
                         }
                     },
                     [](Minispiel& m) {
                         auto& g = dynamic_cast<Schiebepuzzle_leicht&>(m);
                         // Tiles not at rest on their cells, and a cooling down.
                         int moving = int(g.getCooldown() > 0.0f);
                         // A tile is at rest when its running value has reached its end value. The
                         // tolerance of 0.001 is in field units, not in pixels.
                         for (const KachelTeil* t : g.getTiles())
                             moving += std::abs(t->m_position.m_value.x - t->m_position.m_end.x) > 0.001f ||
                                       std::abs(t->m_position.m_value.y - t->m_position.m_end.y) > 0.001f;
                         return moving;
                     },
                     [=, this](Minispiel& m) {
                         auto& g = dynamic_cast<Schiebepuzzle_leicht&>(m);
                         for (int i = 0; i < 20 && !g.isFinished(false); ++i)
                             slideTowardGoal(g);
                     },
                     [](Minispiel& m) {
                         auto& g = dynamic_cast<Schiebepuzzle_leicht&>(m);
                         // A gap left on the goal cell from a won round would mean a game that
                         // starts solved. The next check ties the gap to the tiles: the cell said
                         // to be empty must hold none.
                         EXPECT_NE(g.getEmptyCell(), g.getGoalCell());
                         EXPECT_EQ(g.tileAt(g.getEmptyCell() / g.getRows(), g.getEmptyCell() % g.getRows()), nullptr);
                     }});

    auto pieceAt = [](Austausch& g, int32_t slot) -> AustauschTeil* {
        // Gives the piece that now stands in a slot, or null when none does. The search goes by
        // slot and not by list position, since the list changes its order.
        for (AustauschTeil* p : g.getPieces())
            if (p->m_slot == slot)
                return p;
        return nullptr;
    };
    auto clickSlot = [this](Austausch& g, int32_t slot) { clickPoint(onField(*g.getField(), middle(g.slotRect(slot)))); };
    table.push_back({"swap tiles",
                     [=, this](Minispiel& m) {
                         auto& g = dynamic_cast<Austausch&>(m);
                         clickSlot(g, g.getPieces().front()->m_slot);
                     },
                     [](Minispiel& m) {
                         auto& g = dynamic_cast<Austausch&>(m);
                         // One picked piece counts twice, as the game's first pick and by its own
                         // mark, so a reset that clears only one of them still leaves a trace.
                         int n = int(g.getFirstPick() != nullptr);
                         for (const AustauschTeil* p : g.getPieces())
                             n += p->m_selected;
                         return n;
                     },
                     [=, this](Minispiel& m) {
                         auto& g = dynamic_cast<Austausch&>(m);
                         if (g.getFirstPick())
                             clickSlot(g, g.getFirstPick()->m_slot); // put down again
                         // A pick reorders the list: a copy is walked.
                         const std::vector<AustauschTeil*> pieces = g.getPieces();
                         for (AustauschTeil* p : pieces) {
                             // A piece at home is skipped, and a swap always brings the clicked
                             // one home for good, so one walk is enough. With A, B, C in slots 1,
                             // 2, 0 and homes 0, 1, 2, swapping A with slot 0 leaves C in slot 1,
                             // and swapping B with slot 1 brings both B and C home.
                             if (p->m_slot == p->m_homeSlot || g.isFinished(false))
                                 continue;
                             ASSERT_NE(pieceAt(g, p->m_homeSlot), nullptr);
                             clickSlot(g, p->m_slot);
                             clickSlot(g, p->m_homeSlot);
                             // 1.2 s let the swap finish before the next piece is picked.
                             frames(12, 0.1);
                         }
                     },
                     [](Minispiel& m) {
                         // At least one piece must be away from its home. If all were home, the
                         // new game would be the solved picture of the last one.
                         bool home = true;
                         for (const AustauschTeil* p : dynamic_cast<Austausch&>(m).getPieces())
                             home = home && p->m_slot == p->m_homeSlot;
                         EXPECT_FALSE(home) << "dealt anew";
                     }});

    auto turnPiece = [this](Drehbild& g, const DrehbildTeil& piece) {
        // The frames after the click let the turn arrive, so the next click meets a piece at rest.
        clickPoint(onField(*g.getField(), middle(piece.m_rect)));
        frames(12, 0.1);
    };
    table.push_back({"rotating tiles",
                     // A piece clicked: it is still turning when the game ends.
                     [this](Minispiel& m) {
                         auto& g = dynamic_cast<Drehbild&>(m);
                         // No frame is stepped after the click, so the running angle still lags
                         // behind its end value; this is the trace that progress counts.
                         clickPoint(onField(*g.getField(), middle(g.getPieces()[0]->m_rect)));
                     },
                     [](Minispiel& m) {
                         int turning = 0;
                         for (const DrehbildTeil* p : dynamic_cast<Drehbild&>(m).getPieces())
                             turning += std::abs(p->m_angle.m_value - p->m_angle.m_end) > 0.01f;
                         return turning;
                     },
                     [=, this](Minispiel& m) {
                         auto& g = dynamic_cast<Drehbild&>(m);
                         // Lets a turn begun by the part-way move come to its end before the
                         // pieces are worked through.
                         frames(12, 0.1);
                         const std::vector<DrehbildTeil*> pieces = g.getPieces();
                         // The end angle is asked and not the running one, so a turn under way is
                         // already taken into account. The angle is folded first: 360 counts as
                         // upright and -90 as 270. Four clicks at most are spent on a piece.
                         for (DrehbildTeil* p : pieces)
                             for (int k = 0; k < 4 && upright(p->m_angle.m_end) > 0.5f && !g.isFinished(false); ++k)
                                 turnPiece(g, *p);
                     },
                     [](Minispiel& m) { EXPECT_FALSE(dynamic_cast<Drehbild&>(m).allUpright()); }});

    // --- shifting labyrinth and maze --------------------------------------------------------
    auto markerMiddle = [](Labyrinth& g, const LabyrinthCell& c) {
        // Cells are given as column and row, the placement wants them as a point, and the angle of
        // 0 has no bearing on the middle.
        return transformMiddle(g.getTilePlacement(D3DXVECTOR2(float(c.column), float(c.row)), 0.0f));
    };
    table.push_back({"shifting labyrinth",
                     // The spare turned part-way: a click beside the markers.
                     [this](Minispiel& m) {
                         auto& g = dynamic_cast<Labyrinth&>(m);
                         clickPoint(transformMiddle(g.getTilePlacement(g.getSpareHome() + D3DXVECTOR2(0.0f, 1.5f), 0.0f)));
                     },
                     [](Minispiel& m) {
                         auto& g = dynamic_cast<Labyrinth&>(m);
                         int moving = 0;
                         // The spare is not among the tiles of the grid and is added by hand. The
                         // list can hold null, which is why each entry is tested before its values
                         // are read.
                         std::vector<const LabyrinthTile*> tiles(g.getTiles().begin(), g.getTiles().end());
                         tiles.push_back(g.getSpare());
                         for (const LabyrinthTile* t : tiles)
                             moving += t && (std::abs(t->m_angle.m_value - t->m_angle.m_end) > 0.01f ||
                                             std::abs(t->m_position.m_value.x - t->m_position.m_end.x) > 0.001f ||
                                             std::abs(t->m_position.m_value.y - t->m_position.m_end.y) > 0.001f);
                         return moving;
                     },
                     [=, this](Minispiel& m) {
                         auto& g = dynamic_cast<Labyrinth&>(m);
                         // Three seconds let the spare's turn from the part-way move end, so the
                         // search below starts from tiles at rest.
                         frames(30, 0.1);
                         // P is the number of border markers: two sides of C and two of R, so a
                         // grid of 7 by 7 has 28. The grid itself takes columns 1 to C and rows 1
                         // to R; 0 and C + 1 or R + 1 are the border.
                         const int32_t C = g.getColumns(), R = g.getRows(), P = 2 * (C + R);
                         // The marker across the grid in the same row or column: with C = 7,
                         // column 0 leads to column 8 and back. A push from there undoes one from
                         // here.
                         auto opposite = [&](const LabyrinthCell& c) {
                             LabyrinthCell o = c;
                             if (c.column == 0)
                                 o.column = C + 1;
                             else if (c.column == C + 1)
                                 o.column = 0;
                             else if (c.row == 0)
                                 o.row = R + 1;
                             else
                                 o.row = 0;
                             return o;
                         };
                         // A climb over pushes (each with the spare turned a number of
                         // quarters first): every step takes the move that lets the
                         // start and the goal reach the most cells, now and then a
                         // random one; every move but the winning one is tried and
                         // taken back.
                         auto reach = [&](const LabyrinthCell& from) {
                             // Collects the cells that can be reached from one cell through
                             // connected tiles. The connection is asked before the insert, so a
                             // cell closed from one side can still be entered from another, and
                             // each cell is opened once, which ends the loop.
                             std::set<std::pair<int, int>> seen{{from.column, from.row}};
                             std::vector<LabyrinthCell> open{from};
                             while (!open.empty()) {
                                 const LabyrinthCell c = open.back();
                                 open.pop_back();
                                 const LabyrinthCell next[4] = {{c.column + 1, c.row},
                                                                {c.column - 1, c.row},
                                                                {c.column, c.row + 1},
                                                                {c.column, c.row - 1}};
                                 for (const LabyrinthCell& n : next)
                                     if (g.isConnected(c, n) && seen.insert({n.column, n.row}).second)
                                         open.push_back(n);
                             }
                             return seen;
                         };
                         // A way from start to goal gives 1000, above what other positions reach:
                         // two separate areas on a 7 by 7 grid have at most 49 cells together.
                         // Start and goal are asked for anew each time, because a push can move
                         // them with their tiles.
                         auto score = [&] {
                             const auto a = reach(g.getStartCell());
                             if (a.count({g.getGoalCell().column, g.getGoalCell().row}))
                                 return 1000;
                             return int(a.size() + reach(g.getGoalCell()).size());
                         };
                         // Turn and push are made directly on the tiles with a duration of 0. No
                         // click and no frame is involved, so the game does not notice the tries.
                         auto play = [&](int turn, int k) {
                             for (int q = 0; q < turn; ++q)
                                 g.getSpare()->rotate(true, 0.0);
                             const LabyrinthCell c = g.getBorderCell(k);
                             g.pushTile(c.column, c.row, 0.0);
                         };
                         auto takeBack = [&](int turn, int k) {
                             const LabyrinthCell o = opposite(g.getBorderCell(k));
                             g.pushTile(o.column, o.row, 0.0);
                             // The push from the other side brings the same tile back as the
                             // spare, still turned by the tried quarters. The rest of the full
                             // circle puts it right: after 1 quarter 3 more are needed, after 0
                             // none.
                             for (int q = turn; q % 4 != 0; ++q)
                                 g.getSpare()->rotate(true, 0.0);
                         };
                         // A generator of its own with a fixed start, so that the search takes the
                         // same way each time for the same deal and leaves the game's random
                         // numbers alone.
                         uint32_t dice = 12345;
                         std::pair<int, int> winning{-1, -1};
                         for (int step = 0; step < 2000 && winning.first < 0; ++step) {
                             int best = -1;
                             std::pair<int, int> choice{0, 0};
                             // Tries all four turns at all markers, 4 x 28 = 112 moves for a 7 by
                             // 7 grid, each from the same position. Only a strictly better score
                             // replaces the choice, so the first of equal moves is kept.
                             for (int turn = 0; turn < 4; ++turn)
                                 for (int k = 0; k < P; ++k) {
                                     play(turn, k);
                                     const int v = score();
                                     takeBack(turn, k);
                                     if (v > best) {
                                         best = v;
                                         choice = {turn, k};
                                     }
                                 }
                             // The winning move has been taken back like the others and is not
                             // played here. It is only remembered, so the game can be given it by
                             // a click.
                             if (best >= 1000) {
                                 winning = choice;
                                 break;
                             }
                             // The unsigned numbers wrap round without harm. In about one step of
                             // four a random move replaces the best one, which gets the climb away
                             // from positions where the best move leads back and forth.
                             dice = dice * 1103515245u + 12345u;
                             if ((dice >> 16) % 4 == 0)
                                 choice = {int((dice >> 20) % 4), int((dice >> 8) % uint32_t(P))};
                             play(choice.first, choice.second);
                         }
                         ASSERT_GE(winning.first, 0) << "no way to the chest";
                         // Only the turn is set directly. The push itself is a click on the
                         // marker, so the game sees the move and finds the win on its own path.
                         for (int q = 0; q < winning.first; ++q)
                             g.getSpare()->rotate(true, 0.0);
                         clickPoint(markerMiddle(g, g.getBorderCell(winning.second)));
                     },
                     [](Minispiel& m) {
                         auto& g = dynamic_cast<Labyrinth&>(m);
                         EXPECT_FALSE(g.isPathComplete(g.getStartCell(), g.getGoalCell()));
                     }});

    auto roomMiddle = [](Maze& g, const Maze::Raum& room) {
        // A room's name holds its column and row as two numbers. "3 2" in a maze of 8 by 6 gives
        // the fractions 3.5 / 8 and 2.5 / 6, the middle of that room. A number that cannot be read
        // stays 0.
        int i = 0, j = 0;
        std::swscanf(room.m_name.c_str(), L"%d %d", &i, &j);
        return onField(*g.getSpielfeld(), D3DXVECTOR2((float(i) + 0.5f) / g.getSize().x,
                                                       (float(j) + 0.5f) / g.getSize().y));
    };
    table.push_back({"maze",
                     [=, this](Minispiel& m) {
                         auto& g = dynamic_cast<Maze&>(m);
                         // One step into a room open to the start, but not the goal, so the path
                         // has a room in it and the game goes on.
                         for (Maze::Raum* r : g.getRooms())
                             if (r->isOpenTo(g.getStart()) && !r->m_isZiel) {
                                 press(roomMiddle(g, *r));
                                 return;
                             }
                     },
                     [](Minispiel& m) { return int(dynamic_cast<Maze&>(m).getPath().size()); },
                     [=, this](Minispiel& m) {
                         auto& g = dynamic_cast<Maze&>(m);
                         // The rooms from the start to the goal through open sides.
                         std::map<const Maze::Raum*, const Maze::Raum*> from{{g.getStart(), nullptr}};
                         // A breadth-first search: rooms are taken from the front and added at the
                         // back, so the way found has the fewest rooms. The map of predecessors
                         // doubles as the list of rooms already seen.
                         std::vector<const Maze::Raum*> open{g.getStart()};
                         const Maze::Raum* goal = nullptr;
                         while (!open.empty() && !goal) {
                             const Maze::Raum* r = open.front();
                             open.erase(open.begin());
                             for (const Maze::Raum::Edge& e : r->m_edges)
                                 if (e.m_open && e.m_neighbour && !from.count(e.m_neighbour)) {
                                     from[e.m_neighbour] = r;
                                     open.push_back(e.m_neighbour);
                                     if (e.m_neighbour->m_isZiel)
                                         goal = e.m_neighbour;
                                 }
                         }
                         ASSERT_NE(goal, nullptr);
                         std::vector<const Maze::Raum*> way;
                         // Follows the predecessors back from the goal and inserts each in front,
                         // which turns the order round. Start and goal are left out, so the way is
                         // empty when they are neighbours.
                         for (const Maze::Raum* r = from[goal]; r && r != g.getStart(); r = from[r])
                             way.insert(way.begin(), r);
                         // From the path as it stands: back to the start first.
                         if (!g.getPath().empty())
                             press(roomMiddle(g, *g.getPath().front()));
                         // The front of the path is read again, and the second press is made only
                         // when the first has left a room in the path.
                         if (!g.getPath().empty())
                             press(roomMiddle(g, *g.getPath().front()));
                         for (const Maze::Raum* r : way)
                             if (!g.isFinished(false))
                                 press(roomMiddle(g, *r));
                         // The goal is pressed last, unless the game has ended on the way there.
                         if (!g.isFinished(false))
                             press(roomMiddle(g, *goal));
                     }});

    // --- jigsaw and connect the points -----------------------------------------------------
    auto pieceMiddle = [](Puzzle& g, const PuzzleTeil& p) {
        // Position and size are in the puzzle's own units, so the middle is found there and turned
        // into a screen point afterwards.
        return g.toScreenPoint(p.m_position.m_value + p.m_size * 0.5f);
    };
    // The piece drawn on top at its own middle, with the target it belongs to (null: a decoy).
    auto placeOne = [this, pieceMiddle](Puzzle& g) {
        const std::vector<PuzzleTeil*>& loose = g.getLoseTeile();
        // Walks from the back of the list, where the pieces drawn on top stand. The index is
        // lowered inside the test, since an unsigned i can never fall below 0.
        for (size_t i = loose.size(); i-- > 0;) {
            PuzzleTeil* p = loose[i];
            PuzzleTeil* target = nullptr;
            // A target fits when it is still open and has the piece's id. Decoys find none and are
            // passed over, as are pieces already placed.
            for (PuzzleTeil* t : g.getTeile())
                if (t->m_open && t->m_id == p->m_id)
                    target = t;
            if (!p->m_open || !target)
                continue;
            const D3DXVECTOR2 at = pieceMiddle(g, *p);
            bool covered = false;
            // Only pieces later in the list can lie over this one. If one of them is hit at the
            // chosen point, the press would take hold of that piece instead.
            for (size_t k = i + 1; k < loose.size(); ++k)
                covered = covered || loose[k]->hitTest(at, true);
            if (covered)
                continue;
            // The piece is moved by the distance between the two corners, so it does not matter
            // where it is held. With its corner at (100, 100) and the target's at (300, 250) the
            // drag goes 200 right and 150 down.
            dragMouse(at, at + (g.toScreenPoint(target->m_position.m_value) - g.toScreenPoint(p->m_position.m_value)));
            frames(12, 0.1);
            // True says that a piece was dragged, not that it was accepted. The function leaves
            // after one drag and looks at the list afresh on the next call.
            return true;
        }
        return false;
    };
    table.push_back({"jigsaw",
                     [=, this](Minispiel& m) { EXPECT_TRUE(placeOne(dynamic_cast<Puzzle&>(m))); },
                     [](Minispiel& m) {
                         auto& g = dynamic_cast<Puzzle&>(m);
                         // Counts a piece still held, filled targets and loose pieces already
                         // used, so a new start has to reset both lists and the hand.
                         int n = int(g.getDragged() != nullptr);
                         for (const PuzzleTeil* t : g.getTeile())
                             n += !t->m_open;
                         for (const PuzzleTeil* p : g.getLoseTeile())
                             n += !p->m_open;
                         return n;
                     },
                     [=, this](Minispiel& m) {
                         auto& g = dynamic_cast<Puzzle&>(m);
                         // Each round spends one drag, either to a target or to clear the way, so
                         // 40 is a limit on both together.
                         for (int i = 0; i < 40 && !g.isFinished(false); ++i) {
                             if (placeOne(g))
                                 continue;
                             // Every open piece lies under another: the top one moves aside.
                             PuzzleTeil* top = g.getLoseTeile().back();
                             dragMouse(pieceMiddle(g, *top), D3DXVECTOR2(60.0f, 60.0f));
                         }
                     },
                     [](Minispiel& m) { EXPECT_EQ(dynamic_cast<Puzzle&>(m).getEndTime(), 0.0f); }});

    auto pointMiddle = [](Punkteverbinden& g, const Punkteverbinden::Punkt& p) {
        return onField(*g.getSpielfeld(), p.m_position);
    };
    // The wanted lines, each once.
    auto wantedLines = [](Punkteverbinden& g) {
        // Each line is kept once, from its end with the smaller id: when points 2 and 5 name each
        // other, only the pair (2, 5) is added. A line named just by the point with the larger id
        // would be left out.
        std::vector<std::pair<Punkteverbinden::Punkt*, Punkteverbinden::Punkt*>> lines;
        for (Punkteverbinden::Punkt* p : g.getPoints())
            for (int32_t id : p->m_goalConnections)
                for (Punkteverbinden::Punkt* q : g.getPoints())
                    if (q->m_id == id && p->m_id < q->m_id)
                        lines.push_back({p, q});
        return lines;
    };
    auto join = [this, pointMiddle](Punkteverbinden& g, Punkteverbinden::Punkt& a, Punkteverbinden::Punkt& b) {
        // The middle button picks the first point whatever was selected before. With the left
        // button on both, a point still selected would be joined to the first one by a line nobody
        // wants.
        press(pointMiddle(g, a), Ostrel::MOUSE_MIDDLE); // chosen, not joined
        press(pointMiddle(g, b));
    };
    table.push_back({"connect the points",
                     [=, this](Minispiel& m) {
                         auto& g = dynamic_cast<Punkteverbinden&>(m);
                         const auto lines = wantedLines(g);
                         join(g, *lines[0].first, *lines[0].second);
                     },
                     [](Minispiel& m) {
                         auto& g = dynamic_cast<Punkteverbinden&>(m);
                         int n = int(g.isBlinking()) + int(g.getSelected() != nullptr);
                         // The connections are summed over all points, so a line counts at each
                         // end that lists it. Selection and blinking are added, as they too must
                         // be gone on a new start.
                         for (const Punkteverbinden::Punkt* p : g.getPoints())
                             n += int(p->m_connections.size());
                         return n;
                     },
                     [=, this](Minispiel& m) {
                         auto& g = dynamic_cast<Punkteverbinden&>(m);
                         // Lines that stand already, such as the one from the part-way move, are
                         // not drawn again.
                         for (const auto& [a, b] : wantedLines(g))
                             if (std::find(a->m_connections.begin(), a->m_connections.end(), b) == a->m_connections.end())
                                 join(g, *a, *b);
                     }});

    // --- blowing, rings, building ----------------------------------------------------------
    auto blowAway = [this](Wegblasen& g, WegblasenTeil& leaf) {
        bool held = false;
        // At most 600 frames of 0.02 s, 12 seconds, are spent on one leaf. Its position is read in
        // each round, so the pointer follows it outwards.
        for (int i = 0; i < 600 && !leaf.touchesBorder() && !g.isFinished(false); ++i) {
            D3DXVECTOR2 out = leaf.m_position - D3DXVECTOR2(0.5f, 0.5f);
            const float length = std::sqrt(out.x * out.x + out.y * out.y);
            // The direction from the middle of the field to the leaf, brought to length 1. A leaf
            // right in the middle has none, and the division would be by zero, so it is sent to
            // the right.
            out = length > 1e-3f ? out / length : D3DXVECTOR2(1.0f, 0.0f);
            // The pointer stands a little behind the leaf as seen from the border, so that the
            // blast drives it outwards: for a leaf at (0.8, 0.5) it is at (0.77, 0.5).
            const D3DXVECTOR2 p = onField(*g.getSpielfeld(), leaf.m_position - out * 0.03f);
            mouseMove(p.x, p.y);
            // The button goes down once, after the pointer has reached its first place, and stays
            // down from then on. When the loop does not run at all, nothing is pressed and nothing
            // is let go below.
            if (!held)
                mouseDown();
            held = true;
            frame(0.02);
        }
        if (held)
            mouseUp();
    };
    table.push_back({"blowing",
                     // The button held over the field, not let go when the game ends.
                     [this](Minispiel& m) {
                         auto& g = dynamic_cast<Wegblasen&>(m);
                         const D3DXVECTOR2 p = onField(*g.getSpielfeld(), D3DXVECTOR2(0.5f, 0.5f));
                         mouseMove(p.x, p.y);
                         mouseDown();
                         frames(10, 0.05);
                         EXPECT_TRUE(g.isBlowing());
                     },
                     [](Minispiel& m) {
                         auto& g = dynamic_cast<Wegblasen&>(m);
                         // Blowing, the time pressed and the strength are counted apart from the
                         // leaves' speeds. A game that ended with the button held must drop all of
                         // them.
                         int moving = int(g.isBlowing()) + int(g.getPressTime() > 0.0f) + int(g.getStrength() > 0.0f);
                         for (const WegblasenTeil* o : g.getObjekte())
                             moving += o->m_velocity.x != 0.0f || o->m_velocity.y != 0.0f;
                         return moving;
                     },
                     [=, this](Minispiel& m) {
                         auto& g = dynamic_cast<Wegblasen&>(m);
                         // The part-way move leaves the button down, so it is let go first;
                         // blowAway can then start its own press in the right place.
                         mouseUp();
                         for (int round = 0; round < 4 && !g.isFinished(false); ++round)
                             for (WegblasenTeil* leaf : g.getObjekte())
                                 blowAway(g, *leaf);
                         frame(0.02);
                     }});

    auto ringPoint = [](Ring& g, const RingTeil& ring, float degrees) {
        const Ostrel::SpriteTransform t = g.getRingPlacement(ring);
        const D3DXVECTOR2 mid = transformMiddle(t);
        // The ring's sprite is as wide as twice its outer radius, so this is the distance in
        // pixels to the middle of the band. A sprite of 400 with radii 0.3 and 0.5 gives 200 x 0.8
        // / 1.0 = 160, halfway between 120 and 200.
        const float band = t.size.x * 0.5f * (ring.m_radiusInner + ring.m_radiusOuter) / (2.0f * ring.m_radiusOuter);
        const float a = degrees * 3.14159265f / 180.0f;
        // 0 degrees points left and 90 up, as y grows downwards on the screen; rising angles go
        // clockwise.
        return D3DXVECTOR2(mid.x - band * std::cos(a), mid.y - band * std::sin(a));
    };
    auto lastTurnable = [](Ring& g) -> RingTeil* {
        // The last ring in the list that can be turned, or null when there is none. The rows of
        // this kind count on there being one.
        RingTeil* last = nullptr;
        for (RingTeil* r : g.getRinge())
            if (r->m_rotierbar)
                last = r;
        return last;
    };
    table.push_back({"rings",
                     // A ring taken hold of and turned, not let go when the game ends.
                     [=, this](Minispiel& m) {
                         auto& g = dynamic_cast<Ring&>(m);
                         RingTeil* ring = lastTurnable(g);
                         D3DXVECTOR2 p = ringPoint(g, *ring, 90.0f);
                         mouseMove(p.x, p.y);
                         // The hold is taken at the top of the ring and moved on by 10 degrees.
                         // There is no release, so the game ends with the ring in hand.
                         mouseDown();
                         p = ringPoint(g, *ring, 100.0f);
                         mouseMove(p.x, p.y);
                         EXPECT_EQ(g.getGrabbed(), ring);
                     },
                     [](Minispiel& m) { return int(dynamic_cast<Ring&>(m).getGrabbed() != nullptr); },
                     [=, this](Minispiel& m) {
                         auto& g = dynamic_cast<Ring&>(m);
                         mouseUp();
                         // The inner rings stand upright; the outer one is turned there.
                         RingTeil* ring = lastTurnable(g);
                         // Sets the other rings right directly; what is left for the mouse is one
                         // ring, and the win comes from a real drag.
                         for (RingTeil* r : g.getRinge())
                             if (r != ring)
                                 r->m_angle = 0.0f;
                         // The angle to turn back, taken the shorter way: a ring at 90 needs -90,
                         // and one at 270 first gives -270 and then +90.
                         float change = -upright(ring->m_angle);
                         if (change < -180.0f)
                             change += 360.0f;
                         D3DXVECTOR2 p = ringPoint(g, *ring, 90.0f);
                         mouseMove(p.x, p.y);
                         mouseDown();
                         ASSERT_EQ(g.getGrabbed(), ring);
                         // The turn is cut into steps of at most 5 degrees, so 90 degrees take 18
                         // moves. A ring already upright gives 0 steps, and the loop with its
                         // division is not entered.
                         const int steps = int(std::ceil(std::abs(change) / 5.0f));
                         for (int i = 1; i <= steps && g.getGrabbed(); ++i) {
                             p = ringPoint(g, *ring, 90.0f + change * float(i) / float(steps));
                             mouseMove(p.x, p.y);
                         }
                         mouseUp();
                         frame(0.02);
                     }});

    // A point in a filled triangle of the stone's first filled cell.
    auto grabPoint = [](Bauen& g, const BauenTeil& stone) {
        // Placement of a single cell at the stone's corner; its size is the step from cell to
        // cell. Stones have empty cells and half cells, so the corner or the middle of a stone may
        // not be part of it.
        const Ostrel::SpriteTransform cell = g.getPlacement(stone.m_position, 1.0f, 1.0f);
        for (int32_t r = 0; r < stone.m_height; ++r)
            for (int32_t c = 0; c < stone.m_width; ++c) {
                const int32_t v = stone.cell(c, r);
                const D3DXVECTOR2 mid =
                    cell.position + D3DXVECTOR2((float(c) + 0.5f) * cell.size.x, (float(r) + 0.5f) * cell.size.y);
                // Each cell is cut into four triangles that meet in its middle, one bit for each.
                // A point 0.3 of a cell away from the middle lies well inside the triangle on that
                // side, whose outer edge is at 0.5.
                const float dx = cell.size.x * 0.3f, dy = cell.size.y * 0.3f;
                if (v & kBauenTop)
                    return mid + D3DXVECTOR2(0.0f, -dy);
                if (v & kBauenRight)
                    return mid + D3DXVECTOR2(dx, 0.0f);
                if (v & kBauenBottom)
                    return mid + D3DXVECTOR2(0.0f, dy);
                if (v & kBauenLeft)
                    return mid + D3DXVECTOR2(-dx, 0.0f);
            }
        return cell.position;
    };
    table.push_back({"building",
                     // A stone picked up and carried, not put down when the game ends.
                     [=, this](Minispiel& m) {
                         auto& g = dynamic_cast<Bauen&>(m);
                         // The last stone in the list is taken, as it lies on top and no other can
                         // catch the press.
                         BauenTeil* stone = g.getTeile().back();
                         const D3DXVECTOR2 p = grabPoint(g, *stone);
                         mouseMove(p.x, p.y);
                         mouseDown();
                         // A short move with the button down turns the press into carrying; the
                         // stone is then left in the hand.
                         mouseMove(p.x + 20.0f, p.y + 10.0f);
                         EXPECT_EQ(g.getDragged(), stone);
                     },
                     [](Minispiel& m) { return int(dynamic_cast<Bauen&>(m).getDragged() != nullptr); },
                     [=, this](Minispiel& m) {
                         auto& g = dynamic_cast<Bauen&>(m);
                         mouseUp();
                         std::vector<int32_t> cells(size_t(g.getGridWidth() * g.getGridHeight()), 0);
                         std::vector<std::pair<int, int>> places(g.getTeile().size());
                         // Finds a place for each stone on an empty grid first. places has the
                         // order of the stones, so the index of a stone is also the index of its
                         // place.
                         ASSERT_TRUE(minitest::layStones(g, 0, cells, places));
                         // All stones but one laid; that one lies free in the field's
                         // corner, on top, and is carried to its place.
                         BauenTeil* last = nullptr;
                         for (size_t i = 0; i < g.getTeile().size(); ++i) {
                             BauenTeil* stone = g.getTeile()[i];
                             if (i + 1 == g.getTeile().size()) {
                                 last = stone;
                                 stone->m_position = D3DXVECTOR2(0.0f, 0.0f);
                                 // The cell -1 marks the stone as not lying on the grid, matching
                                 // the position it has just been given.
                                 stone->m_cellX = stone->m_cellY = -1;
                                 continue;
                             }
                             stone->m_position = g.gridCellCorner(places[i].first, places[i].second);
                             g.snap(*stone);
                         }
                         const D3DXVECTOR2 from = grabPoint(g, *last);
                         const D3DXVECTOR2 corner = g.getPlacement(last->m_position, 1.0f, 1.0f).position;
                         const D3DXVECTOR2 goal =
                             g.getPlacement(g.gridCellCorner(places.back().first, places.back().second), 1.0f, 1.0f)
                                 .position;
                         // The grip on the stone is kept: with the corner at (100, 100), the hold
                         // at (115, 120) and the goal corner at (400, 300) the drag ends at (418,
                         // 322). The extra 3 and 2 pixels leave the last bit to the game's own
                         // snapping.
                         dragMouse(from, goal + (from - corner) + D3DXVECTOR2(3.0f, 2.0f));
                     }});
    // --- washing ---------------------------------------------------------------------
    // Strokes of the held button over the whole picture, row after row.
    auto scrub = [this](WaschenPutzenGame& g) {
        const FRECT r = g.getPicture()->getRect();
        // The pointer goes to its start and a frame passes before the button is pressed, so the
        // first stroke does not begin at the place where the mouse was left before.
        mouseMove(r.left + 2.0f, r.top + 6.0f);
        frame(1.0 / 60.0);
        mouseDown();
        bool forward = true;
        // Rows 22 pixels apart, in steps of 16, to and fro and a little beyond both sides. A
        // picture of 400 by 300 takes 14 rows of 27 steps, 378 frames or about 6.3 s of the game's
        // clock.
        for (float y = r.top + 6.0f; y < r.bottom; y += 22.0f) {
            for (float t = 0.0f; t <= (r.right - r.left) + 16.0f; t += 16.0f) {
                mouseMove(forward ? r.left - 4.0f + t : r.right + 4.0f - t, y);
                frame(1.0 / 60.0);
            }
            forward = !forward;
        }
        mouseUp();
        frame(1.0 / 60.0);
    };
    table.push_back({"washing",
                     // A stroke begun and held when the game ends.
                     [this](Minispiel& m) {
                         auto& g = dynamic_cast<WaschenPutzenGame&>(m);
                         const FRECT r = g.getPicture()->getRect();
                         mouseMove(r.left + 40.0f, r.top + 40.0f);
                         frame(1.0 / 60.0);
                         mouseDown();
                         // A zigzag of 40 moves, 10 pixels on and 8 up or down each time, with a
                         // frame after each one so that the game can follow the stroke. The button
                         // stays down.
                         for (int i = 0; i < 40; ++i) {
                             mouseMove(r.left + 40.0f + float(i) * 10.0f, r.top + 40.0f + float(i % 2) * 8.0f);
                             frame(1.0 / 60.0);
                         }
                         EXPECT_TRUE(g.isPainting());
                     },
                     [](Minispiel& m) {
                         auto& g = dynamic_cast<WaschenPutzenGame&>(m);
                         // The index of the current layer is part of the sum, so a game that
                         // starts on a later layer is noticed even when all the layers themselves
                         // were reset.
                         int n = int(g.isPainting()) + int(g.getCurrentPass());
                         for (const WaschenPutzenPass* layer : g.getPasses())
                             n += int(layer->m_done) + int(layer->m_announced) + int(layer->m_progress > 0.001f);
                         return n;
                     },
                     [=, this](Minispiel& m) {
                         auto& g = dynamic_cast<WaschenPutzenGame&>(m);
                         mouseUp();
                         frame(1.0 / 60.0);
                         for (size_t k = 0; k < g.getPasses().size() && !g.isFinished(false); ++k) {
                             WaschenPutzenPass& layer = *g.getPasses()[k];
                             // The tool is clicked only when the game has not moved on to this
                             // layer by itself. Either way the layer must be the current one
                             // before it is scrubbed.
                             if (g.getCurrentPass() != k)
                                 click(*layer.m_tool);
                             ASSERT_EQ(g.getCurrentPass(), k);
                             // Up to three passes over the picture, since one may leave spots
                             // between the strokes. The failure message names the layer and how
                             // far it got.
                             for (int round = 0; round < 3 && !layer.m_done; ++round)
                                 scrub(g);
                             ASSERT_TRUE(layer.m_done) << "layer " << k << " at " << layer.m_progress;
                         }
                     }});
    return table;
}

// Which row of the table a game is.
const char* kindOf(Minispiel& game) {
    // The kinds are tried in turn and the first match wins. The returned words must be those of
    // the table in kinds(), and null stands for a kind that has no row.
    if (dynamic_cast<ClickInReihenfolge*>(&game))
        return "click in order";
    // Has to be asked before MinispielZuordnen: the target drop row treats its games as that class
    // as well, so the more general question first would call them all assignments.
    if (dynamic_cast<MinispielZuordnen2*>(&game))
        return "target drop";
    if (dynamic_cast<MinispielZuordnen*>(&game))
        return "assignment";
    if (dynamic_cast<RichtigesSymbolAnklicken*>(&game))
        return "right symbol";
    if (dynamic_cast<RichtigenPfadAnklicken*>(&game))
        return "right path";
    if (dynamic_cast<UnterschiedeAnklicken*>(&game))
        return "differences";
    if (dynamic_cast<ObjekteAnklicken*>(&game))
        return "click the objects";
    if (dynamic_cast<Sequenz*>(&game))
        return "sequence";
    if (dynamic_cast<Memory*>(&game))
        return "memory";
    if (dynamic_cast<Schiebepuzzle_leicht*>(&game))
        return "sliding puzzle";
    if (dynamic_cast<Austausch*>(&game))
        return "swap tiles";
    if (dynamic_cast<Drehbild*>(&game))
        return "rotating tiles";
    if (dynamic_cast<Labyrinth*>(&game))
        return "shifting labyrinth";
    if (dynamic_cast<Maze*>(&game))
        return "maze";
    if (dynamic_cast<Puzzle*>(&game))
        return "jigsaw";
    if (dynamic_cast<Punkteverbinden*>(&game))
        return "connect the points";
    if (dynamic_cast<Wegblasen*>(&game))
        return "blowing";
    if (dynamic_cast<Ring*>(&game))
        return "rings";
    if (dynamic_cast<Bauen*>(&game))
        return "building";
    if (dynamic_cast<WaschenPutzenGame*>(&game))
        return "washing";
    return nullptr;
}

// Each game goes through five starts that end in turn by a win, by the skip button after time-out,
// by skipping from the help, by cancelling and by a win again. Each end leaves different things
// behind, and the start after it must show none of them.
TEST_F(Restarts, EveryStartAfterAnEndIsAFreshGameWithEveryWayOut) {
    ASSERT_TRUE(m_shipped.ok());
    ASSERT_TRUE(loadShipped());
    const std::vector<Kind> table = kinds();
    std::set<std::string> seen;
    // A copy of the list, so that the walk does not depend on what the manager does with its own
    // while games start and end.
    const std::vector<Minispiel*> games = manager().getGames();
    ASSERT_GE(games.size(), table.size());
    for (Minispiel* game : games) {
        const char* name = kindOf(*game);
        // Null is caught before the name is compared with the rows: a newly shipped kind fails
        // here until it has a row and a line in kindOf.
        ASSERT_NE(name, nullptr) << narrow(game->getPrefix()) << " is of a kind the table lacks";
        const Kind* kind = nullptr;
        for (const Kind& k : table)
            if (std::string(k.name) == name)
                kind = &k;
        ASSERT_NE(kind, nullptr) << name;
        seen.insert(name);
        SCOPED_TRACE(testing::Message() << name << " (" << narrow(game->getPrefix()) << ")");
        Minispiel& g = *game;

        // The first start: fresh from the build; its state is the measure of fresh.
        manager().setActiveGame(&g);
        settle();
        // Measured with the help still open, at the same point at which startFresh compares, so
        // kinds that show something on their own give the same value both times.
        const int baseline = kind->progress(g);
        manager().setActiveGame(nullptr);

        {
            SCOPED_TRACE("first start: played part-way, then solved");
            ASSERT_NO_FATAL_FAILURE(startFresh(g, baseline, *kind));
            ASSERT_NO_FATAL_FAILURE(kind->partWay(g));
            // Without this check a part-way move that does nothing would go unnoticed, and the
            // comparison at the next start would prove nothing.
            EXPECT_NE(kind->progress(g), baseline) << "the move left a trace";
            ASSERT_NO_FATAL_FAILURE(solveToTheEnd(g, *kind));
        }
        {
            SCOPED_TRACE("second start: played part-way, the time runs out, the skip button at the bar");
            ASSERT_NO_FATAL_FAILURE(startFresh(g, baseline, *kind));
            ASSERT_NO_FATAL_FAILURE(kind->partWay(g));
            // One frame for each second and two more: a limit of 45.5 s gives 47 frames, so the
            // part cut off by the int is covered and the clock surely runs out.
            frames(int(g.getSolutionTime()) + 2, 1.0);
            settle();
            EXPECT_EQ(g.getTimeLeft(), 0.0);
            // Time-out only offers the skip button. The game stays active until that button is
            // clicked.
            EXPECT_EQ(manager().getActiveGame(), &g) << "a time-out alone ends nothing";
            GUIWindow* skip = manager().getSkipButton2();
            ASSERT_NE(skip, nullptr);
            ASSERT_TRUE(skip->getOptions().m_visible);
            // The count is taken right before the click, so the one report wanted below is the one
            // this click brings.
            const size_t before = m_events.finishes.size();
            click(*skip);
            ASSERT_NO_FATAL_FAILURE(expectFinish(g, true, before));
        }
        {
            SCOPED_TRACE("third start: played part-way, the help opened again and skipped from there");
            ASSERT_NO_FATAL_FAILURE(startFresh(g, baseline, *kind));
            // The start before this one ended with the button on show, so it must have been hidden
            // again by now.
            EXPECT_FALSE(manager().getSkipButton2()->getOptions().m_visible) << "no time-out yet";
            ASSERT_NO_FATAL_FAILURE(kind->partWay(g));
            // The help is opened again in the middle of a move, with a piece or the button
            // possibly still held, and the skip from there has to work all the same.
            ASSERT_NO_FATAL_FAILURE(clickOwn(g, L"_HILFE"));
            settle();
            ASSERT_TRUE(manager().isHelpShown());
            const size_t before = m_events.finishes.size();
            clickWindow(L"MINISPIEL_H_SkipButton");
            ASSERT_NO_FATAL_FAILURE(expectFinish(g, true, before));
        }
        {
            SCOPED_TRACE("fourth start: played part-way, cancelled");
            ASSERT_NO_FATAL_FAILURE(startFresh(g, baseline, *kind));
            ASSERT_NO_FATAL_FAILURE(kind->partWay(g));
            // A cancel has its own signal and is counted apart from the finishes; it must arrive
            // once, and the active game must be gone without a further frame.
            const size_t cancels = m_events.cancels.size();
            ASSERT_NO_FATAL_FAILURE(clickOwn(g, L"_CANCEL"));
            ASSERT_EQ(m_events.cancels.size(), cancels + 1);
            EXPECT_EQ(manager().getActiveGame(), nullptr);
            // The pointer games' buttons may still be held: they let go now.
            mouseUp();
        }
        {
            SCOPED_TRACE("fifth start, after the cancel: solved");
            // No part-way move this time, so each row's solve has to work from an untouched game
            // as well as from one that has been played a little.
            ASSERT_NO_FATAL_FAILURE(startFresh(g, baseline, *kind));
            ASSERT_NO_FATAL_FAILURE(solveToTheEnd(g, *kind));
        }
    }
    // The other direction of the check on kindOf: a row that no shipped game uses would never be
    // tried, and the sizes would then differ.
    EXPECT_EQ(seen.size(), table.size()) << "every kind of the table is shipped";
}

} // namespace restarttest
