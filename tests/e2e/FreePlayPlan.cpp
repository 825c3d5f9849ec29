// freeplayplan: a walk through the whole free-play list as a player makes
// it, worked out headless with the same code, so the end-to-end script
// clicks where the real program shows each entry, deals every game whose
// stock acts on a click and clicks that stock where it lies.
//
//   freeplayplan ARCHIVE WIDTHxHEIGHT SEED PARKX PARKY
//
// The list is the catalogue's (category "FREIESSPIEL"), walked game by game
// in its order. Every shown variant is first dealt once out of sight to
// learn whether its stock acts on a click (a face-down top card with a click
// action, or an empty stock with one); then the walk starts. Each line is
// written as soon as it is known, so a script can follow the walk while it
// is still being worked out. In screen pixels, one action a line:
//
//   STOCKS NAME...          the variants whose stock acts on a click
//   SCROLL X Y L T R B      a click on the list's arrow at X Y (the entry below
//                           or above is not wholly shown); L T R B the list
//   GAME ID X Y L T R B TL TT TR TB M   the game's entry (its text id), where
//                           to click it, its box and the box of its caption
//                           text; M 1 when it is marked already
//   PREVIEW L T R B         the preview of the marked game, once it settled
//   VARIANT NAME X Y        a click on a variant not marked yet
//   DEAL NAME SEED          the seed typed and the start button pressed
//   BARE X Y                a click on bare cloth (closes the game's short rules)
//   STOCK X Y               a click on the stock
//   CHANGE L T R B WHAT     where the table then shows the deal: a card that
//                           moved or turned ("cards"), the stock's top ("stock")
//   LEAVE                   the game given up from the pause menu, back to the list
//   END N                   N games walked
//
// Exit status 0 when the walk was worked out, 1 when something a player
// needs was not found (an entry, a stock whose click shows nothing), 2 when
// the engine could not start.

#include "HeadlessTable.h"

#include "cards/rules/Karte.h"
#include "cards/rules/Kartenmanager.h"
#include "cards/rules/Kartenstapel.h"
#include "cards/table/CardDrawing.h"
#include "engine/input/DirectInputInterface.h"
#include "game/SolitaireGame2.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "gui/controls/GUIButton.h"
#include "gui/controls/GUILabel.h"
#include "gui/controls/GUIScrollPanel.h"
#include "platform/win32/FileSystem.h"
#include "progress/SolCatalogue.h"
#include "progress/SolitaireManager.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace Ostrel;
using namespace Solitaire;

// Pixels of a rectangle that differ clearly between two frames.
int differing(const e2e::Frame& a, const e2e::Frame& b, int l, int t, int r, int bottom) {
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

bool stockActs(const Kartenstapel& stock) {
    const std::vector<Karte*> cards = stock.getCards();
    if (cards.empty())
        return stock.m_emptyClick != 0;
    return !cards.back()->isVisible() && stock.m_coveredClick != 0;
}

std::string narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

// One line of the walk, handed on at once: the script may be waiting for it.
void say(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fflush(stdout);
}

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "freeplayplan: %s\n", what.c_str());
    std::fflush(stdout);
    std::_Exit(1);
}

D3DXVECTOR2 centre(const FRECT& r) { return D3DXVECTOR2((r.left + r.right) * 0.5f, (r.top + r.bottom) * 0.5f); }

} // namespace

int main(int argc, char** argv) {
    unsigned width = 0, height = 0;
    if (argc != 6 || std::sscanf(argv[2], "%ux%u", &width, &height) != 2 || width == 0 || height == 0) {
        std::fputs("usage: freeplayplan ARCHIVE WIDTHxHEIGHT SEED PARKX PARKY\n", stderr);
        return 2;
    }
    const std::wstring seed = win32::hostToWide(argv[3]);
    const D3DXVECTOR2 park(float(std::atof(argv[4])), float(std::atof(argv[5])));

    e2e::HeadlessGame started = e2e::startHeadlessGame(argv[1], width, height);
    if (!started.game)
        return 2;
    SolitaireGame2& game = *started.game;

    // Frames of 25 ms on the real clock: the screens move by the clock, and
    // fewer frames keep the walk quick in a debug build.
    auto frames = [&](int n) { e2e::stepFrames(started, n, 25); };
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
    MouseState& mouse = DirectInputInterface::getInstance()->getInputState()->m_mouseState;
    // A click as the real program gets it: the pointer there, down, up, away.
    auto clickAt = [&](const D3DXVECTOR2& p) {
        e2e::pointTo(p);
        frames(2);
        mouse.sigButtonDown.emit(mouse, MOUSE_LEFT);
        frames(2);
        mouse.sigButtonUp.emit(mouse, MOUSE_LEFT);
        frames(2);
        e2e::pointTo(park);
    };
    auto button = [](const wchar_t* name) {
        GUIWindow* w = GUISystem::getInstance()->findWindow(name);
        if (!w)
            fail("the data has no window " + narrow(name));
        return w;
    };

    e2e::pointTo(park);
    SolitaireManager* catalogue = SolitaireManager::instance();
    SolCategorie* category = catalogue->findCategory(L"FREIESSPIEL");
    if (!category)
        fail("no free-play category");
    e2e::openFreePlay();
    frames(60);
    auto* gamePanel = dynamic_cast<GUIScrollPanel*>(GUISystem::getInstance()->findWindow(L"FG_GamePanel"));
    if (!gamePanel || !gamePanel->getPanel() || !gamePanel->getButtonDown() || !gamePanel->getButtonUp())
        fail("the game list is no scroll panel with arrows");

    Kartenmanager& rules = Kartenmanager::instance();
    const e2e::TableProbe probe(game, float(width), float(height));

    // Every shown variant dealt once out of sight: those whose stock acts on
    // a click. The list's marks stay as they were (a deal changes only the
    // current variant, which is put back), so the walk meets the list as a
    // player who has played nothing yet.
    SolSolitaire* const markedBefore = catalogue->getMarkedGame();
    SolCategorie* const currentCategory = catalogue->getCurrentCategory();
    SolSolitaire* const currentGame = catalogue->getCurrentGame();
    SolVariant* const currentVariant = catalogue->getCurrentVariant();
    std::set<const SolVariant*> withStock;
    std::string stockNames;
    for (SolSolitaire* listed : category->m_games)
        for (SolVariant* variant : listed->m_variants) {
            if (!listed->m_showInSelection || !variant->m_showInSelection)
                continue;
            catalogue->setCurrent(category, listed, variant);
            game.onButtonClicked(*button(L"FG_StartButton"));
            frames(16);
            const Kartenstapel* stock = rules.findPile(L"STAPEL_VORRAT");
            if (stock && stockActs(*stock)) {
                withStock.insert(variant);
                stockNames += " " + narrow(variant->getName());
            }
            game.onButtonClicked(*button(L"P_ENDE"));
            frames(2);
        }
    catalogue->setCurrent(currentCategory, currentGame, currentVariant);
    e2e::openFreePlay();
    frames(60);
    if (catalogue->getMarkedGame() != markedBefore)
        fail("dealing every game out of sight changed the list's marked game");
    say("STOCKS%s\n", stockNames.c_str());

    // How far one arrow click scrolled the list.
    float arrowStep = 0.0f;

    int walked = 0;
    for (SolSolitaire* listed : category->m_games) {
        if (!listed->m_showInSelection)
            continue;
        GUIButton* entry = e2e::entryOf(listed);
        if (!entry)
            fail("no entry for " + narrow(listed->m_textId));
        // Scrolled as a player does, with the list's arrow; an entry below
        // the list is scrolled on toward the list's top while the list has
        // more below, so the entries after it are shown a page at a time, up
        // to the next game that is dealt (the list comes back scrolled to it).
        GUIButton* upTo = entry;
        bool after = false;
        for (SolSolitaire* next : category->m_games) {
            after |= next == listed;
            if (!after || !next->m_showInSelection)
                continue;
            if (GUIButton* e = e2e::entryOf(next))
                upTo = e;
            bool dealt = false;
            for (SolVariant* v : next->m_variants)
                dealt |= v->m_showInSelection && withStock.count(v) != 0;
            if (dealt)
                break;
        }
        bool paging = false;
        for (int guard = 0; guard < 200; ++guard) {
            const FRECT view = gamePanel->getPanel()->getRect();
            const FRECT e = entry->getRect();
            GUIButton* arrow = e.bottom > view.bottom + 0.5f ? gamePanel->getButtonDown()
                               : e.top < view.top - 0.5f ? gamePanel->getButtonUp()
                                                           : nullptr;
            if (arrow == gamePanel->getButtonDown())
                paging = true;
            else if (!arrow && paging && upTo->getRect().bottom > view.bottom + 0.5f) {
                const float more = upTo->getRect().bottom - view.bottom;
                if (more > 0.5f && arrowStep > 0.0f && e.top - std::min(arrowStep, more) >= view.top - 0.5f)
                    arrow = gamePanel->getButtonDown();
            }
            if (!arrow)
                break;
            const D3DXVECTOR2 at = centre(arrow->getRect());
            say("SCROLL %d %d %d %d %d %d\n", int(at.x), int(at.y), int(view.left), int(view.top), int(view.right),
                int(view.bottom));
            clickAt(at);
            frames(8);
            if (arrow == gamePanel->getButtonDown())
                arrowStep = std::max(arrowStep, e.top - entry->getRect().top);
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
        say("GAME %s %d %d %d %d %d %d %ld %ld %ld %ld %d\n", narrow(listed->m_textId).c_str(), int(at.x), int(at.y),
            int(e.left), int(e.top), int(e.right), int(e.bottom), long(text.left), long(text.top), long(text.right),
            long(text.bottom), catalogue->getMarkedGame() == listed ? 1 : 0);
        clickAt(at);
        frames(24);
        if (GUIWindow* preview = GUISystem::getInstance()->findWindow(L"FG_Preview")) {
            const FRECT p = preview->getRect();
            say("PREVIEW %d %d %d %d\n", int(p.left), int(p.top), int(p.right), int(p.bottom));
        }
        ++walked;

        for (SolVariant* variant : listed->m_variants) {
            if (!variant->m_showInSelection || !withStock.count(variant))
                continue;
            if (catalogue->getCurrentVariant() != variant) {
                GUIButton* v = e2e::entryOf(variant);
                if (!v)
                    fail("no entry for the variant " + narrow(variant->getName()));
                const D3DXVECTOR2 vp = centre(v->getRect());
                say("VARIANT %s %d %d\n", narrow(variant->getName()).c_str(), int(vp.x), int(vp.y));
                clickAt(vp);
                frames(12);
                if (catalogue->getCurrentVariant() != variant)
                    fail("a click does not mark the variant " + narrow(variant->getName()));
            }
            say("DEAL %s %s\n", narrow(variant->getName()).c_str(), narrow(seed).c_str());
            GUILabel* label = e2e::seedField();
            if (!label)
                fail("the seed field is missing");
            label->setText(seed);
            game.onButtonClicked(*button(L"FG_StartButton"));
            frames(40);
            settle();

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
            say("BARE %d %d\n", int(bare.x), int(bare.y));
            clickAt(bare);
            frames(24);
            settle();

            // Each card's pile and face before the click.
            std::map<const Karte*, std::pair<const Kartenstapel*, bool>> before;
            for (const Kartenstapel* pile : rules.getPiles())
                for (const Karte* card : pile->getCards())
                    before[card] = {pile, card->isVisible()};
            const e2e::Frame dealt = e2e::readFrame();

            const Kartenstapel* stock = rules.findPile(L"STAPEL_VORRAT");
            const FRECT inside = button(L"I_RenderWindow")->getRect();
            D3DXVECTOR2 point;
            // An empty stock at the table's side: its middle, inside the table window.
            if (!stock || (!probe.pointOn(*stock, point) &&
                           !(stock->getCards().empty() && point.x > inside.left && point.x < inside.right &&
                             point.y > inside.top && point.y < inside.bottom)))
                fail("the stock of " + narrow(variant->getName()) + " is not in the middle of the screen");
            say("STOCK %d %d\n", int(point.x), int(point.y));
            const FRECT stockView = pileScreenRect(*stock, &game.getTableCamera());
            clickAt(point);
            frames(12);
            settle();
            const e2e::Frame after = e2e::readFrame();
            auto onScreen = [&](const FRECT& v) {
                const D3DXVECTOR2 a = game.getTableRenderer().tableToScreen(D3DXVECTOR2(v.left, v.top));
                const D3DXVECTOR2 b = game.getTableRenderer().tableToScreen(D3DXVECTOR2(v.right, v.bottom));
                return ScreenRect{int(a.x), int(a.y), int(b.x), int(b.y)};
            };
            std::vector<std::pair<ScreenRect, const char*>> candidates;
            for (const Kartenstapel* pile : rules.getPiles())
                for (const Karte* card : pile->getCards()) {
                    const auto was = before.find(card);
                    if (was != before.end() && was->second.first == pile && was->second.second == card->isVisible())
                        continue;
                    candidates.push_back({onScreen(cardScreenRect(*card, &game.getTableCamera(), true)), "cards"});
                }
            if (candidates.empty())
                fail("a click on the stock of " + narrow(variant->getName()) + " moves no card");
            candidates.push_back({onScreen(stockView), "stock"});
            int shown = 0;
            std::set<std::vector<int>> seen;
            for (const auto& [c, what] : candidates) {
                if (!seen.insert({c.l, c.t, c.r, c.b}).second)
                    continue;
                const int l = std::max(c.l, 0), t = std::max(c.t, 0);
                const int r = std::min(c.r, int(width)), b = std::min(c.b, int(height));
                if (r - l < 4 || b - t < 4 || differing(dealt, after, l, t, r, b) < 30)
                    continue;
                say("CHANGE %d %d %d %d %s\n", l, t, r, b, what);
                ++shown;
            }
            if (shown == 0)
                fail("the deal from the stock of " + narrow(variant->getName()) + " shows nowhere on the table");
            say("LEAVE\n");
            game.onButtonClicked(*button(L"P_ENDE"));
            frames(60);
        }
    }
    say("END %d\n", walked);
    std::_Exit(0);
}
