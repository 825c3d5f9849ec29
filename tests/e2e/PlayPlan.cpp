// playplan: a free game as a player plays it with single clicks, worked
// out headless with the same code, so the end-to-end script clicks the
// free-play list, the stock and the cards where the real program shows them.
//
//   playplan ARCHIVE WIDTHxHEIGHT VARIANT SEED PARKX PARKY [play]
//
// Prints, in screen pixels:
//
//   GAME X Y         the variant's game in the free-play list
//   VARIANT X Y      the variant in the list of its game, once the game is chosen
//   STOCK X Y        the stock's top card on the dealt table
//
// and with "play" the deal played to its end by the first hint that gets the
// game on, one click each (a card on a pile whose single click plays it, a
// face-down card, an empty pile):
//
//   CLICK X Y WHAT L T R B   WHAT: stock, card or pile; L T R B the rectangle
//                    where the settled table shows the move (the card's new
//                    place, or the clicked pile)
//   END won|lost
//
// Exit status 0 when all of it was found, 1 when not, 2 when the engine
// could not start.

#include "HeadlessTable.h"

#include "cards/rules/Karte.h"
#include "cards/rules/Kartenmanager.h"
#include "cards/rules/Kartenstapel.h"
#include "cards/table/CardDrawing.h"
#include "core/time/PerfTimer.h"
#include "engine/OstrelEngine.h"
#include "engine/input/DirectInputInterface.h"
#include "game/SolitaireGame2.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "gui/controls/GUIButton.h"
#include "gui/controls/GUILabel.h"
#include "platform/crt/TickCount.h"
#include "platform/win32/FileSystem.h"
#include "progress/SolCatalogue.h"
#include "progress/SolitaireManager.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace Ostrel;
using namespace Solitaire;

int main(int argc, char** argv) {
    unsigned width = 0, height = 0;
    if ((argc != 7 && argc != 8) || std::sscanf(argv[2], "%ux%u", &width, &height) != 2 || width == 0 ||
        height == 0) {
        std::fputs("usage: playplan ARCHIVE WIDTHxHEIGHT VARIANT SEED PARKX PARKY [play]\n", stderr);
        return 2;
    }
    const std::wstring variantName = win32::hostToWide(argv[3]);
    const std::wstring seed = win32::hostToWide(argv[4]);
    const D3DXVECTOR2 park(float(std::atof(argv[5])), float(std::atof(argv[6])));
    const bool playThrough = argc == 8 && std::string(argv[7]) == "play";

    e2e::HeadlessGame started = e2e::startHeadlessGame(argv[1], width, height);
    if (!started.game)
        return 2;
    SolitaireGame2& game = *started.game;

    MouseState& mouse = DirectInputInterface::getInstance()->getInputState()->m_mouseState;
    mouse.m_pixelX = park.x;
    mouse.m_pixelY = park.y;
    // Frames of 10 ms; only the last of a batch is drawn, which is all the
    // placing needs and keeps a long game quick on a software renderer.
    auto frames = [&](int n) { e2e::stepFrames(started, n, 10); };

    SolitaireManager* catalogue = SolitaireManager::instance();
    SolCategorie* category = catalogue->findCategory(L"FREIESSPIEL");
    SolSolitaire* chosenGame = nullptr;
    SolVariant* variant = nullptr;
    if (category)
        for (SolSolitaire* g : category->m_games)
            if (SolVariant* v = g->findVariant(variantName); v && !variant) {
                variant = v;
                chosenGame = g;
            }
    if (!variant) {
        std::fputs("playplan: no such free-play variant\n", stderr);
        return 1;
    }
    // The free-play screen as a player opens it; the list entries where they show.
    e2e::openFreePlay();
    frames(150);
    using e2e::entryOf;
    auto centre = [](GUIWindow* w) {
        const FRECT r = w->getRect();
        return D3DXVECTOR2((r.left + r.right) * 0.5f, (r.top + r.bottom) * 0.5f);
    };
    GUIWindow* gameEntry = entryOf(chosenGame);
    if (!gameEntry) {
        std::fputs("playplan: the game is not in the free-play list\n", stderr);
        return 1;
    }
    const D3DXVECTOR2 gamePoint = centre(gameEntry);
    catalogue->onGameEntryClicked(*gameEntry);
    frames(150);
    GUIWindow* variantEntry = entryOf(variant);
    if (!variantEntry) {
        std::fputs("playplan: the variant is not in the list of its game\n", stderr);
        return 1;
    }
    const D3DXVECTOR2 variantPoint = centre(variantEntry);
    catalogue->onVariantEntryClicked(*variantEntry);
    frames(20);
    std::printf("GAME %d %d\nVARIANT %d %d\n", int(gamePoint.x), int(gamePoint.y), int(variantPoint.x),
                int(variantPoint.y));

    GUILabel* label = e2e::seedField();
    GUIWindow* start = GUISystem::getInstance()->findWindow(L"FG_StartButton");
    if (!label || !start) {
        std::fputs("playplan: the seed field or the start button is missing\n", stderr);
        return 1;
    }
    label->setText(seed);
    game.onButtonClicked(*start);
    frames(240);
    // The cards fly on the wall clock, so a fast build has stepped through
    // less of the deal in those frames than a slow one: step on until no card
    // moves any more.
    Kartenmanager& dealt = Kartenmanager::instance();
    auto layout = [&] {
        std::vector<float> at;
        for (const Karte* card : dealt.getCards()) {
            const FRECT r = cardScreenRect(*card, &game.getTableCamera(), true);
            at.insert(at.end(), {r.left, r.top});
        }
        return at;
    };
    auto settle = [&] {
        for (int i = 0; i < 100; ++i) {
            const std::vector<float> before = layout();
            frames(20);
            if (layout() == before)
                return;
        }
    };
    settle();

    Kartenmanager& rules = Kartenmanager::instance();
    const e2e::TableProbe probe(game, float(width), float(height));
    D3DXVECTOR2 point;
    const Kartenstapel* stockPile = rules.findPile(L"STAPEL_VORRAT");
    if (!stockPile || !probe.pointOn(*stockPile, point)) {
        std::fputs("playplan: the stock is not in the middle of the screen\n", stderr);
        return 1;
    }
    std::printf("STOCK %d %d\n", int(point.x), int(point.y));
    std::fflush(stdout);
    if (!playThrough)
        std::_Exit(0);

    // Played by the first hint that gets the game on, each action one click.
    for (int step = 0; step < 400 && rules.isRunning(); ++step) {
        const MoveHint* pick = nullptr;
        for (const MoveHint& h : rules.getHints())
            if (h.useful && !pick)
                pick = &h;
        if (!pick) {
            frames(10);
            continue;
        }
        const MoveHint hint = *pick;
        const char* what = nullptr;
        bool found = false;
        if (hint.emptyClick) {
            found = probe.pointOn(*hint.source, point);
            what = "pile";
        } else if (hint.click) {
            found = probe.pointOn(*hint.card, point);
            what = hint.source == stockPile ? "stock" : "card";
        } else if (hint.move && hint.source->m_singleClickIsDouble) {
            found = probe.pointOn(*hint.card, point);
            what = "card";
        }
        if (!found) {
            std::fprintf(stderr, "playplan: action %d cannot be clicked\n", step);
            return 1;
        }
        const bool done = hint.emptyClick  ? rules.clickPile(*hint.source)
                          : hint.click     ? rules.clickCoveredCard(*hint.card)
                                           : rules.moveCards(hint.card, hint.target, hint.targetCard);
        if (!done) {
            std::fprintf(stderr, "playplan: action %d was refused\n", step);
            return 1;
        }
        frames(60);
        settle();
        // Where the table shows the move once it has settled: where the card
        // came to lie, or the pile that was clicked.
        const FRECT view = hint.emptyClick ? pileScreenRect(*hint.source, &game.getTableCamera())
                                           : cardScreenRect(*hint.card, &game.getTableCamera(), true);
        const D3DXVECTOR2 a = game.getTableRenderer().tableToScreen(D3DXVECTOR2(view.left, view.top));
        const D3DXVECTOR2 b = game.getTableRenderer().tableToScreen(D3DXVECTOR2(view.right, view.bottom));
        std::printf("CLICK %d %d %s %d %d %d %d\n", int(point.x), int(point.y), what, int(a.x), int(a.y), int(b.x),
                    int(b.y));
        std::fflush(stdout);
    }
    frames(20);
    if (rules.isRunning()) {
        std::fputs("playplan: the game did not end\n", stderr);
        return 1;
    }
    std::printf("END %s\n", rules.getGameState() > 0 ? "won" : "lost");
    std::fflush(stdout);
    // The game's stores are left standing: only the places were asked for.
    std::_Exit(0);
}
