// freeplayplan: a walk through the whole free-play list as a player makes
// it, worked out headless with the same code, so the end-to-end script
// clicks where the real program shows each entry, deals the games with a
// stock (and those named) and clicks each stock where it lies.
//
//   freeplayplan ARCHIVE WIDTHxHEIGHT SEED PARKX PARKY --stocks
//   freeplayplan ARCHIVE WIDTHxHEIGHT SEED PARKX PARKY --grow VARIANT
//   freeplayplan ARCHIVE WIDTHxHEIGHT SEED PARKX PARKY [VARIANT[=SEED]...]
//
// With --stocks: the names of the free-play variants whose stock acts on a
// click (a face-down top card with a click action, or an empty stock with
// one), one a line. With --grow: for the seeds 1 to 40, "SEED N" with N the
// cards of the longest column once grown (see below). Else a walk through
// the list: the catalogue's (category "FREIESSPIEL"), game by game in its
// order; the named variants are dealt, one named with its own seed from that
// seed and with its longest column grown by drags.
// Prints, in screen pixels, one action a line:
//
//   SCROLL X Y L T R B      a click on the list's arrow at X Y (the entry below
//                           or above is not wholly shown); L T R B the list
//   GAME ID X Y L T R B TL TT TR TB M   the game's entry (its text id), where
//                           to click it, its box and the box of its caption
//                           text; M 1 when it is marked already
//   PREVIEW L T R B         the preview of the marked game, once it settled
//   VARIANT NAME X Y        a click on a variant not marked yet
//   DEAL NAME SEED          the seed typed and the start button pressed
//   BARE X Y                a click on bare cloth (closes the game's short rules)
//   TABLE L T R B           where the dealt cards lie; the table window holds them
//   EXPECT X Y RRGGBB WHAT  the settled table's colour at a card's edge
//   STOCK X Y               a click on the stock
//   CHANGE L T R B          where the table then shows the deal (a changed area)
//   DRAG X1 Y1 X2 Y2        a card dragged onto a column or into a free cell
//   GROWN N                 the longest column holds N cards; TABLE and EXPECT
//                           lines of the grown table follow
//   LEAVE                   the game given up from the pause menu, back to the list
//   END N                   N games walked
//
// Exit status 0 when the walk was worked out, 1 when something a player
// needs was not found (an entry, a stock whose click does nothing, a table
// outside its window), 2 when the engine could
// not start.

#include "HeadlessTable.h"

#include "cards/rules/Karte.h"
#include "cards/rules/Kartenmanager.h"
#include "cards/rules/Kartenstapel.h"
#include "cards/table/CardDrawing.h"
#include "core/time/PerfTimer.h"
#include "engine/OstrelEngine.h"
#include "engine/display/D3DInterface.h"
#include "engine/input/DirectInputInterface.h"
#include "game/SolitaireGame2.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "gui/controls/GUIButton.h"
#include "gui/controls/GUILabel.h"
#include "gui/controls/GUIScrollPanel.h"
#include "gui/menus/GUIMenuManagerN.h"
#include "platform/crt/TickCount.h"
#include "platform/win32/FileSystem.h"
#include "progress/SolCatalogue.h"
#include "progress/SolitaireManager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace Ostrel;
using namespace Solitaire;

struct Shot {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> px;
    uint32_t at(int x, int y) const {
        if (x < 0 || y < 0 || uint32_t(x) >= width || uint32_t(y) >= height)
            return 0;
        return px[size_t(y) * width + size_t(x)] & 0xFFFFFFu;
    }
};

Shot grabTarget() {
    IDirect3DDevice9* device = D3DInterface::getInstance()->getDevice();
    Shot shot;
    IDirect3DSurface9* target = nullptr;
    IDirect3DSurface9* copy = nullptr;
    D3DSURFACE_DESC d{};
    D3DLOCKED_RECT locked{};
    if (device->GetRenderTarget(0, &target) == D3D_OK && target->GetDesc(&d) == D3D_OK &&
        device->CreateOffscreenPlainSurface(d.Width, d.Height, d.Format, D3DPOOL_SYSTEMMEM, &copy, nullptr) ==
            D3D_OK &&
        device->GetRenderTargetData(target, copy) == D3D_OK && copy->LockRect(&locked, nullptr, 0) == D3D_OK) {
        shot.width = d.Width;
        shot.height = d.Height;
        for (UINT y = 0; y < d.Height; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) +
                                                                size_t(y) * size_t(locked.Pitch));
            shot.px.insert(shot.px.end(), row, row + d.Width);
        }
        copy->UnlockRect();
    }
    if (copy)
        copy->Release();
    if (target)
        target->Release();
    return shot;
}

// Pixels of a rectangle that differ clearly between two frames.
int differing(const Shot& a, const Shot& b, int l, int t, int r, int bottom) {
    int n = 0;
    for (int y = t; y < bottom; ++y)
        for (int x = l; x < r; ++x) {
            const uint32_t p = a.at(x, y), q = b.at(x, y);
            int most = 0;
            for (int s = 0; s < 24; s += 8)
                most = std::max(most, std::abs(int((p >> s) & 0xFF) - int((q >> s) & 0xFF)));
            n += most > 40 ? 1 : 0;
        }
    return n;
}

struct ScreenRect {
    int l, t, r, b;
};

ScreenRect rectOf(const FRECT& r) { return {int(r.left), int(r.top), int(r.right), int(r.bottom)}; }

bool stockActs(const Kartenstapel& stock) {
    const std::vector<Karte*> cards = stock.getCards();
    if (cards.empty())
        return stock.m_emptyClick != 0;
    return !cards.back()->isVisible() && stock.m_coveredClick != 0;
}

} // namespace

int main(int argc, char** argv) {
    unsigned width = 0, height = 0;
    if (argc < 6 || std::sscanf(argv[2], "%ux%u", &width, &height) != 2 || width == 0 || height == 0) {
        std::fputs("usage: freeplayplan ARCHIVE WIDTHxHEIGHT SEED PARKX PARKY [VARIANT...]\n", stderr);
        return 2;
    }
    const std::wstring seed = win32::hostToWide(argv[3]);
    const D3DXVECTOR2 park(float(std::atof(argv[4])), float(std::atof(argv[5])));
    // NAME or NAME=SEED: a variant dealt from its own seed has its longest
    // column grown by drags before it is left.
    std::set<std::wstring> named;
    std::map<std::wstring, std::wstring> grown;
    for (int i = 6; i < argc; ++i) {
        const std::wstring arg = win32::hostToWide(argv[i]);
        const size_t eq = arg.find(L'=');
        named.insert(arg.substr(0, eq));
        if (eq != std::wstring::npos)
            grown[arg.substr(0, eq)] = arg.substr(eq + 1);
    }

    e2e::HeadlessGame started = e2e::startHeadlessGame(argv[1], width, height);
    if (!started.game)
        return 2;
    OstrelEngine* engine = started.engine;
    SolitaireGame2& game = *started.game;

    MouseState& mouse = DirectInputInterface::getInstance()->getInputState()->m_mouseState;
    auto pointTo = [&](const D3DXVECTOR2& p) {
        mouse.m_deltaX = p.x - mouse.m_pixelX;
        mouse.m_deltaY = p.y - mouse.m_pixelY;
        mouse.m_pixelX = p.x;
        mouse.m_pixelY = p.y;
        mouse.sigAxisMoved.emit(mouse, ACHSE_X);
    };
    // Frames of 25 ms on the real clock: the screens move by the clock, and
    // fewer frames keep the walk quick in a debug build.
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            crt::sleepMilliseconds(25);
            engine->getTimer()->update();
            game.update();
            if (i + 1 == n)
                game.render();
        }
    };
    // Frames until every card lies where it goes.
    auto settle = [&]() {
        for (int i = 0; i < 600; ++i) {
            bool rest = true;
            for (const Karte* card : Kartenmanager::instance().getCards())
                if (card->getPendingMask() != 0 || card->getPositionProgress() < 1.0f)
                    rest = false;
            if (rest)
                break;
            frames(2);
        }
        frames(12);
    };
    // A click as the real program gets it: the pointer there, down, up, away.
    auto clickAt = [&](const D3DXVECTOR2& p) {
        pointTo(p);
        frames(2);
        mouse.sigButtonDown.emit(mouse, MOUSE_LEFT);
        frames(2);
        mouse.sigButtonUp.emit(mouse, MOUSE_LEFT);
        frames(2);
        pointTo(park);
    };
    auto centre = [](const FRECT& r) { return D3DXVECTOR2((r.left + r.right) * 0.5f, (r.top + r.bottom) * 0.5f); };
    auto entryOf = [](const void* data) -> GUIButton* {
        std::vector<GUIWindow*> all;
        GUISystem::getInstance()->collectAllWindows(all);
        for (GUIWindow* w : all)
            if (w->getUserData() == data)
                if (auto* b = dynamic_cast<GUIButton*>(w))
                    return b;
        return nullptr;
    };
    auto fail = [](const std::string& what) {
        std::fprintf(stderr, "freeplayplan: %s\n", what.c_str());
        std::fflush(stdout);
        std::_Exit(1);
    };
    auto narrow = [](const std::wstring& w) { return std::string(w.begin(), w.end()); };

    pointTo(park);
    const bool probeStocks = named.size() == 1 && *named.begin() == L"--stocks";
    SolitaireManager* catalogue = SolitaireManager::instance();
    SolCategorie* category = catalogue->findCategory(L"FREIESSPIEL");
    if (!category)
        fail("no free-play category");
    GUIMenuManagerN::getInstance()->activateMenu(L"HAUPTMENU", -1.0);
    GUIMenuManagerN::getInstance()->activateMenu(L"FREIESSPIELMENU", -1.0);
    frames(60);
    auto* gamePanel = dynamic_cast<GUIScrollPanel*>(GUISystem::getInstance()->findWindow(L"FG_GamePanel"));
    if (!gamePanel || !gamePanel->getPanel() || !gamePanel->getButtonDown() || !gamePanel->getButtonUp())
        fail("the game list is no scroll panel with arrows");

    Kartenmanager& rules = Kartenmanager::instance();
    const e2e::TableProbe probe(game, float(width), float(height));
    if (probeStocks) {
        // Every variant dealt once: those whose stock acts on a click.
        for (SolSolitaire* listed : category->m_games)
            for (SolVariant* variant : listed->m_variants) {
                if (!listed->m_showInSelection || !variant->m_showInSelection)
                    continue;
                catalogue->setCurrent(category, listed, variant);
                GUIWindow* start = GUISystem::getInstance()->findWindow(L"FG_StartButton");
                GUIWindow* end = GUISystem::getInstance()->findWindow(L"P_ENDE");
                if (!start || !end)
                    fail("the start or the give-up button is missing");
                game.onButtonClicked(*start);
                frames(16);
                const Kartenstapel* stock = rules.findPile(L"STAPEL_VORRAT");
                if (stock && stockActs(*stock))
                    std::printf("%s\n", narrow(variant->getName()).c_str());
                game.onButtonClicked(*end);
                frames(2);
            }
        std::fflush(stdout);
        std::_Exit(0);
    }
    // The cards inside the table window; their top and bottom edges as drawn.
    auto tableEdges = [&](const std::string& what, const FRECT& inside,
                          std::map<const Karte*, std::pair<const Kartenstapel*, bool>>& before) {
            // The dealt cards inside the table window, their top and bottom edges as drawn.
            const Shot shot = grabTarget();
            const Karte* topCard = nullptr;
            const Karte* bottomCard = nullptr;
            ScreenRect all{1 << 30, 1 << 30, -(1 << 30), -(1 << 30)};
            ScreenRect topRect{}, bottomRect{};
            before.clear();
            for (const Kartenstapel* pile : rules.getPiles())
                for (const Karte* card : pile->getCards()) {
                    before[card] = {pile, card->isVisible()};
                    const FRECT v = cardScreenRect(*card, &game.getTableCamera(), true);
                    const D3DXVECTOR2 a = game.getTableRenderer().tableToScreen(D3DXVECTOR2(v.left, v.top));
                    const D3DXVECTOR2 b = game.getTableRenderer().tableToScreen(D3DXVECTOR2(v.right, v.bottom));
                    const ScreenRect s{int(a.x), int(a.y), int(b.x), int(b.y)};
                    all = {std::min(all.l, s.l), std::min(all.t, s.t), std::max(all.r, s.r), std::max(all.b, s.b)};
                    if (!topCard || s.t < topRect.t)
                        topCard = card, topRect = s;
                    if (!bottomCard || s.b > bottomRect.b)
                        bottomCard = card, bottomRect = s;
                }
            if (!topCard)
                fail("no card on the table of " + what);
            std::printf("TABLE %d %d %d %d\n", all.l, all.t, all.r, all.b);
            if (float(all.l) < inside.left - 1.0f || float(all.t) < inside.top - 1.0f ||
                float(all.r) > inside.right + 1.0f || float(all.b) > inside.bottom + 1.0f) {
                std::fprintf(stderr,
                             "freeplayplan: the cards of %s lie at %d,%d-%d,%d (the top one on %s, the lowest on "
                             "%s), the table window at %.0f,%.0f-%.0f,%.0f\n",
                             what.c_str(), all.l, all.t, all.r, all.b, narrow(topCard->getOwnerPile() ? topCard->getOwnerPile()->getName() : L"?").c_str(),
                             narrow(bottomCard->getOwnerPile() ? bottomCard->getOwnerPile()->getName() : L"?").c_str(),
                             inside.left, inside.top, inside.right, inside.bottom);
                fail("a table reaches beyond its window");
            }
            // Just inside the top card's upper edge and the lowest card's lower edge.
            const int topX = (topRect.l + topRect.r) / 2, topY = topRect.t + 3;
            const int bottomX = (bottomRect.l + bottomRect.r) / 2, bottomY = bottomRect.b - 4;
            std::printf("EXPECT %d %d %06X top\n", topX, topY, shot.at(topX, topY));
            std::printf("EXPECT %d %d %06X bottom\n", bottomX, bottomY, shot.at(bottomX, bottomY));

            return shot;
    };

    // Drags as a hand makes them: down on the card, a few steps, up on the target.
    auto dragFromTo = [&](const D3DXVECTOR2& from, const D3DXVECTOR2& to) {
        pointTo(from);
        frames(2);
        mouse.sigButtonDown.emit(mouse, MOUSE_LEFT);
        frames(2);
        for (int i = 1; i <= 8; ++i) {
            pointTo(from + (to - from) * (float(i) / 8.0f));
            frames(1);
        }
        mouse.sigButtonUp.emit(mouse, MOUSE_LEFT);
        frames(2);
        pointTo(park);
        frames(12);
        settle();
    };
    // The longest column grown, each move a drag (or, when only tried, a move
    // of the rules): a move onto a column that makes the longest longer goes
    // first, then one between other columns, then one into a free cell that
    // uncovers a card; never from the longest column. Up to twelve cards: at
    // 1024 x 768 FreeCell's thirteenth card would reach under the button bar.
    auto isColumn = [](const Kartenstapel* pile) { return pile->getName().rfind(L"STAPEL_TABLEAU", 0) == 0; };
    auto longest = [&]() {
        const Kartenstapel* best = nullptr;
        for (const Kartenstapel* pile : rules.getPiles())
            if (isColumn(pile) && (!best || pile->getCards().size() > best->getCards().size()))
                best = pile;
        return best;
    };
    auto growLongestColumn = [&](const std::string& what, bool drag) {
        std::set<std::pair<const Karte*, const Kartenstapel*>> done;
        for (int step = 0; step < 60 && longest() && longest()->getCards().size() < 12; ++step) {
            const Kartenstapel* top = longest();
            rules.collectHints();
            const MoveHint* pick = nullptr;
            size_t best = 0;
            for (const MoveHint& h : rules.getHints()) {
                if (!h.move || !h.card || !h.target || h.source == top || done.count({h.card, h.target}))
                    continue;
                const size_t after = h.target->getCards().size() + h.moving.size();
                if (isColumn(h.target) && after > 12)
                    continue;
                size_t score = 0;
                if (isColumn(h.target))
                    score = after > top->getCards().size() ? 1000 + after : isColumn(h.source) ? 100 + after : 0;
                else if (h.target->getName().rfind(L"STAPEL_ZELLE", 0) == 0 && isColumn(h.source))
                    score = 10;
                if (score > best)
                    best = score, pick = &h;
            }
            if (!pick)
                break;
            const MoveHint hint = *pick;
            done.insert({hint.card, hint.target});
            const size_t sizeBefore = hint.target->getCards().size();
            if (drag) {
                D3DXVECTOR2 from, to;
                if (!probe.pointOn(*hint.card, from) || !probe.pointOn(*hint.target, to))
                    fail("a move of " + what + " cannot be dragged");
                dragFromTo(from, to);
                // Only a drag that moved cards is one for the real program to make.
                if (hint.target->getCards().size() > sizeBefore)
                    std::printf("DRAG %d %d %d %d\n", int(from.x), int(from.y), int(to.x), int(to.y));
            } else if (!rules.moveCards(hint.card, hint.target, hint.targetCard)) {
                continue;
            }
            // A drag the table refuses (the hint's run longer than the free
            // cells carry at this size's drop point) ends the growing here.
            if (hint.target->getCards().size() <= sizeBefore) {
                std::fprintf(stderr, "freeplayplan: a move on the table of %s moved nothing; it grows no further\n",
                             what.c_str());
                break;
            }
        }
        const size_t grown = longest() ? longest()->getCards().size() : 0;
        if (drag)
            std::printf("GROWN %zu\n", grown);
        return grown;
    };
    if (named.size() == 2 && *named.begin() == L"--grow") {
        // Seeds tried for the variant: how long its longest column grows.
        const std::wstring name = *std::next(named.begin());
        for (int n = 1; n <= 40; ++n)
            for (SolSolitaire* listed : category->m_games)
                for (SolVariant* variant : listed->m_variants) {
                    if (variant->getName() != name)
                        continue;
                    catalogue->setCurrent(category, listed, variant);
                    if (GUILabel* label = e2e::seedField())
                        label->setText(std::to_wstring(n));
                    game.onButtonClicked(*GUISystem::getInstance()->findWindow(L"FG_StartButton"));
                    frames(4);
                    std::printf("%d %zu\n", n, growLongestColumn(narrow(name), false));
                    std::fflush(stdout);
                    game.onButtonClicked(*GUISystem::getInstance()->findWindow(L"P_ENDE"));
                    frames(2);
                }
        std::_Exit(0);
    }

    int walked = 0;
    for (SolSolitaire* listed : category->m_games) {
        if (!listed->m_showInSelection)
            continue;
        GUIButton* entry = entryOf(listed);
        if (!entry)
            fail("no entry for " + narrow(listed->m_textId));
        // Scrolled as a player does, one arrow click at a time.
        for (int guard = 0; guard < 200; ++guard) {
            const FRECT view = gamePanel->getPanel()->getRect();
            const FRECT e = entry->getRect();
            GUIButton* arrow = e.bottom > view.bottom + 0.5f ? gamePanel->getButtonDown()
                               : e.top < view.top - 0.5f ? gamePanel->getButtonUp()
                                                           : nullptr;
            if (!arrow)
                break;
            const D3DXVECTOR2 at = centre(arrow->getRect());
            std::printf("SCROLL %d %d %d %d %d %d\n", int(at.x), int(at.y), int(view.left), int(view.top),
                        int(view.right), int(view.bottom));
            clickAt(at);
            frames(8);
        }
        const FRECT e = entry->getRect();
        const FRECT view = gamePanel->getPanel()->getRect();
        if (e.bottom > view.bottom + 0.5f || e.top < view.top - 0.5f)
            fail("the list does not scroll to " + narrow(listed->m_textId));
        RECT text{};
        if (GUILabel* label = entry->getLabel())
            label->calcTextRect(text);
        if (float(text.left) < e.left || float(text.right) > e.right || float(text.top) < e.top - 1.0f ||
            float(text.bottom) > e.bottom + 1.0f || text.right <= text.left)
            fail("the caption of " + narrow(listed->m_textId) + " does not fit its entry");
        const D3DXVECTOR2 at = centre(e);
        std::printf("GAME %s %d %d %d %d %d %d %ld %ld %ld %ld %d\n", narrow(listed->m_textId).c_str(), int(at.x),
                    int(at.y), int(e.left), int(e.top), int(e.right), int(e.bottom), long(text.left), long(text.top),
                    long(text.right), long(text.bottom), catalogue->getMarkedGame() == listed ? 1 : 0);
        clickAt(at);
        frames(24);
        if (GUIWindow* preview = GUISystem::getInstance()->findWindow(L"FG_Preview")) {
            const ScreenRect p = rectOf(preview->getRect());
            std::printf("PREVIEW %d %d %d %d\n", p.l, p.t, p.r, p.b);
        }
        ++walked;

        for (SolVariant* variant : listed->m_variants) {
            if (!variant->m_showInSelection || !named.count(variant->getName()))
                continue;
            if (catalogue->getCurrentVariant() != variant) {
                GUIButton* v = entryOf(variant);
                if (!v)
                    fail("no entry for the variant " + narrow(variant->getName()));
                const D3DXVECTOR2 vp = centre(v->getRect());
                std::printf("VARIANT %s %d %d\n", narrow(variant->getName()).c_str(), int(vp.x), int(vp.y));
                clickAt(vp);
                frames(12);
                if (catalogue->getCurrentVariant() != variant)
                    fail("a click does not mark the variant " + narrow(variant->getName()));
            }
            const auto grow = grown.find(variant->getName());
            const std::wstring dealSeed = grow != grown.end() ? grow->second : seed;
            std::printf("DEAL %s %s\n", narrow(variant->getName()).c_str(), narrow(dealSeed).c_str());
            GUILabel* label = e2e::seedField();
            GUIWindow* start = GUISystem::getInstance()->findWindow(L"FG_StartButton");
            if (!label || !start)
                fail("the seed field or the start button is missing");
            label->setText(dealSeed);
            game.onButtonClicked(*start);
            frames(40);
            settle();

            const Kartenstapel* stock = rules.findPile(L"STAPEL_VORRAT");
            const bool dealStock = stock && stockActs(*stock);

            // A click on bare cloth closes the game's short rules.
            D3DXVECTOR2 bare(0.0f, 0.0f);
            bool bareFound = false;
            for (float y = float(height) * 0.2f; y < float(height) - 100.0f && !bareFound; y += 8.0f)
                for (float x = float(width) * 0.15f; x < float(width) * 0.85f && !bareFound; x += 8.0f)
                    if (probe.bare(D3DXVECTOR2(x, y), 24.0f)) {
                        bare = D3DXVECTOR2(x, y);
                        bareFound = true;
                    }
            if (!bareFound)
                fail("no bare cloth on the table of " + narrow(variant->getName()));
            std::printf("BARE %d %d\n", int(bare.x), int(bare.y));
            clickAt(bare);
            frames(24);
            settle();

            GUIWindow* tableWindow = GUISystem::getInstance()->findWindow(L"I_RenderWindow");
            if (!tableWindow)
                fail("no table window");
            const FRECT inside = tableWindow->getRect();
            std::map<const Karte*, std::pair<const Kartenstapel*, bool>> before;
            const Shot dealt = tableEdges(narrow(variant->getName()), inside, before);
            if (grow != grown.end()) {
                growLongestColumn(narrow(variant->getName()), true);
                tableEdges(narrow(variant->getName()) + " grown", inside, before);
            }

            if (dealStock) {
                D3DXVECTOR2 point;
                // An empty stock at the table's side: its middle, inside the table window.
                if (!probe.pointOn(*stock, point) &&
                    !(stock->getCards().empty() && point.x > inside.left && point.x < inside.right &&
                      point.y > inside.top && point.y < inside.bottom))
                    fail("the stock of " + narrow(variant->getName()) + " is not in the middle of the screen");
                std::printf("STOCK %d %d\n", int(point.x), int(point.y));
                const FRECT stockView = pileScreenRect(*stock, &game.getTableCamera());
                clickAt(point);
                frames(12);
                settle();
                const Shot after = grabTarget();
                std::vector<ScreenRect> candidates;
                for (const Kartenstapel* pile : rules.getPiles())
                    for (const Karte* card : pile->getCards()) {
                        const auto was = before.find(card);
                        if (was != before.end() && was->second.first == pile &&
                            was->second.second == card->isVisible())
                            continue;
                        const FRECT v = cardScreenRect(*card, &game.getTableCamera(), true);
                        const D3DXVECTOR2 a = game.getTableRenderer().tableToScreen(D3DXVECTOR2(v.left, v.top));
                        const D3DXVECTOR2 b = game.getTableRenderer().tableToScreen(D3DXVECTOR2(v.right, v.bottom));
                        candidates.push_back({int(a.x), int(a.y), int(b.x), int(b.y)});
                    }
                if (candidates.empty())
                    fail("a click on the stock of " + narrow(variant->getName()) + " moves no card");
                {
                    const D3DXVECTOR2 a = game.getTableRenderer().tableToScreen(D3DXVECTOR2(stockView.left, stockView.top));
                    const D3DXVECTOR2 b =
                        game.getTableRenderer().tableToScreen(D3DXVECTOR2(stockView.right, stockView.bottom));
                    candidates.push_back({int(a.x), int(a.y), int(b.x), int(b.y)});
                }
                int shown = 0;
                std::set<std::vector<int>> seen;
                for (const ScreenRect& c : candidates) {
                    if (!seen.insert({c.l, c.t, c.r, c.b}).second)
                        continue;
                    const int l = std::max(c.l, 0), t = std::max(c.t, 0);
                    const int r = std::min(c.r, int(width)), b = std::min(c.b, int(height));
                    if (r - l < 4 || b - t < 4 || differing(dealt, after, l, t, r, b) < 30)
                        continue;
                    std::printf("CHANGE %d %d %d %d\n", l, t, r, b);
                    ++shown;
                }
                if (shown == 0)
                    fail("the deal from the stock of " + narrow(variant->getName()) + " shows nowhere on the table");
            }
            std::printf("LEAVE\n");
            std::fflush(stdout);
            GUIWindow* end = GUISystem::getInstance()->findWindow(L"P_ENDE");
            if (!end)
                fail("no give-up button");
            game.onButtonClicked(*end);
            frames(60);
        }
    }
    std::printf("END %d\n", walked);
    std::fflush(stdout);
    std::_Exit(0);
}
