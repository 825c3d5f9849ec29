// tableplace: where a dealt free game shows its cards, so the end-to-end
// script drags a real card to a place the rules accept.
//
//   tableplace ARCHIVE WIDTHxHEIGHT VARIANT SEED PARKX PARKY
//
// Starts the engine headless on a screen of that size, builds the game
// object as the program does, makes a player without tutorials, chooses the
// free-play variant (category "FREIESSPIEL", the game that holds it), types
// SEED into the seed field and presses the start button. With the pointer
// resting at PARKX PARKY the deal settles; then it prints, in screen pixels:
//
//   FROM X Y            a card the rules let move
//   TO X Y              the pile it may move to
//   STOCK X Y           the stock pile
//   WASTE X Y           the pile the stock turns its cards onto
//   HOME X Y            the first goal pile
//   ACE X Y             an ace the player can take (face up, free), one line each
//   NEXTACE 0|1         whether the first card the stock turns is an ace
//   COLOUR NAME X Y RRGGBB   colours of the settled table (felt, a face-down
//                       card, a face-up card) as the game draws them
//
// Exit status 0 when all of it was found, 1 when not, 2 when the engine
// could not start.

#include "HeadlessTable.h"

#include "cards/rules/Karte.h"
#include "cards/rules/Kartenmanager.h"
#include "cards/rules/Kartenstapel.h"
#include "cards/rules/RuleKeywords.h"
#include "cards/table/CardDrawing.h"
#include "engine/input/DirectInputInterface.h"
#include "game/SolitaireGame2.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "gui/controls/GUILabel.h"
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
    if (argc != 7 || std::sscanf(argv[2], "%ux%u", &width, &height) != 2 || width == 0 || height == 0) {
        std::fputs("usage: tableplace ARCHIVE WIDTHxHEIGHT VARIANT SEED PARKX PARKY\n", stderr);
        return 2;
    }
    const std::wstring variantName = win32::hostToWide(argv[3]);
    const std::wstring seed = win32::hostToWide(argv[4]);
    const D3DXVECTOR2 park(float(std::atof(argv[5])), float(std::atof(argv[6])));

    e2e::HeadlessGame started = e2e::startHeadlessGame(argv[1], width, height);
    if (!started.game)
        return 2;
    SolitaireGame2& game = *started.game;

    SolitaireManager* catalogue = SolitaireManager::instance();
    SolVariant* variant = nullptr;
    if (SolCategorie* category = catalogue->findCategory(L"FREIESSPIEL"))
        for (SolSolitaire* g : category->m_games)
            if (SolVariant* v = g->findVariant(variantName); v && !variant) {
                variant = v;
                catalogue->setCurrent(category, g, v);
            }
    GUILabel* label = e2e::seedField();
    GUIWindow* start = GUISystem::getInstance()->findWindow(L"FG_StartButton");
    if (!variant || !label || !start) {
        std::fputs("tableplace: the variant, the seed field or the start button is missing\n", stderr);
        return 1;
    }
    e2e::openFreePlay();
    for (SolSolitaire* g : catalogue->findCategory(L"FREIESSPIEL")->m_games)
        if (g->findVariant(variantName))
            catalogue->setCurrent(catalogue->findCategory(L"FREIESSPIEL"), g, g->findVariant(variantName));
    label->setText(seed);
    game.onButtonClicked(*start);

    // The deal settles with the pointer at rest where the script parks it.
    MouseState& mouse = DirectInputInterface::getInstance()->getInputState()->m_mouseState;
    mouse.m_pixelX = park.x;
    mouse.m_pixelY = park.y;
    e2e::stepFrames(started, 240, 10, true);

    Kartenmanager& rules = Kartenmanager::instance();
    const e2e::TableProbe probe(game, float(width), float(height));
    rules.collectHints();
    D3DXVECTOR2 from, to;
    bool found = false;
    for (const MoveHint& hint : rules.getHints()) {
        if (!hint.move || !hint.card || !hint.target || found)
            continue;
        found = probe.pointOn(*hint.card, from) && probe.pointOn(*hint.target, to);
    }
    D3DXVECTOR2 stock;
    const Kartenstapel* stockPile = rules.findPile(L"STAPEL_VORRAT");
    const bool stockFound = stockPile && probe.pointOn(*stockPile, stock);
    if (!found || !stockFound) {
        std::fprintf(stderr, "tableplace: the dealt table offers no move in the middle of the screen (%zu hints, stock %d)\n",
                     rules.getHints().size(), int(stockFound));
        for (const MoveHint& hint : rules.getHints())
            if (hint.move && hint.card && hint.target) {
                const FRECT r = cardScreenRect(*hint.card, &game.getTableCamera(), true);
                std::fprintf(stderr, "  move card at view %.0f %.0f %.0f %.0f\n", r.left, r.top, r.right, r.bottom);
            }
        return 1;
    }
    std::printf("FROM %d %d\nTO %d %d\nSTOCK %d %d\n", int(from.x), int(from.y), int(to.x), int(to.y), int(stock.x),
                int(stock.y));
    // The aces the hands-on tutorial asks for, and where they go.
    D3DXVECTOR2 at;
    if (const Kartenstapel* waste = rules.findPile(L"STAPEL_MUELL"); waste && probe.pointOn(*waste, at))
        std::printf("WASTE %d %d\n", int(at.x), int(at.y));
    for (Kartenstapel* pile : rules.getPiles())
        if (pile->m_goalKind == 1 && probe.pointOn(*pile, at)) {
            std::printf("HOME %d %d\n", int(at.x), int(at.y));
            break;
        }
    for (Karte* card : rules.getCards())
        if (card->getValue() == VALUE_ASS && card->isVisible() && card->getOwnerPile() &&
            card->getOwnerPile()->canPickUp(card) && probe.pointOn(*card, at))
            std::printf("ACE %d %d\n", int(at.x), int(at.y));
    const bool nextAce = !stockPile->getCards().empty() && stockPile->getCards().back()->getValue() == VALUE_ASS;
    std::printf("NEXTACE %d\n", int(nextAce));

    // Colours as drawn (the first read-back of the offscreen driver may be empty).
    e2e::readFrame();
    game.update();
    game.render();
    const e2e::Frame frame = e2e::readFrame();
    int status = 0;
    D3DXVECTOR2 felt;
    bool feltFound = false;
    for (float y = float(height) * 0.15f; y < float(height) - 100.0f && !feltFound; y += 8.0f)
        for (float x = float(width) * 0.15f; x < float(width) * 0.85f && !feltFound; x += 8.0f)
            if (probe.bare(D3DXVECTOR2(x, y), 24.0f) && (x - park.x) * (x - park.x) + (y - park.y) * (y - park.y) > 4096.0f) {
                felt = D3DXVECTOR2(x, y);
                feltFound = true;
            }
    auto colour = [&](const char* name, bool ok, const D3DXVECTOR2& p) {
        if (!ok) {
            std::fprintf(stderr, "tableplace: no place for the colour %s\n", name);
            status = 1;
            return;
        }
        std::printf("COLOUR %s %d %d %06X\n", name, int(p.x), int(p.y), frame.at(int(p.x), int(p.y)));
    };
    colour("felt", feltFound, felt);
    // The lowest card of the last column lies face down; the top of the first face up.
    D3DXVECTOR2 down, up;
    const Kartenstapel* last = rules.findPile(L"STAPEL_TABLEAU_7");
    const Kartenstapel* first = rules.findPile(L"STAPEL_TABLEAU_1");
    const bool downFound = last && !last->getCards().empty() && !last->getCards().front()->isVisible() &&
                           probe.pointOn(*last->getCards().front(), down);
    const bool upFound = first && !first->getCards().empty() && probe.pointOn(*first->getCards().back(), up);
    colour("facedown", downFound, down);
    colour("faceup", upFound, up);
    std::fflush(stdout);
    // The game's stores are left standing: only the places were asked for.
    std::_Exit(status);
}
