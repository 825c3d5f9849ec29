// cornerplan: a free game played headless with the same code until a column
// has grown long, so the end-to-end script drags the same cards with the real
// program and checks that the grown table stays inside its window.
//
//   cornerplan ARCHIVE WIDTHxHEIGHT VARIANT SEED PARKX PARKY grow|play N
//
// "grow N" plays moves between the columns and the free cells (never to a
// foundation) until a column holds N cards; "play N" plays the first N moves
// the hints offer. Prints, in screen pixels:
//
//   GAME X Y                 the variant's game in the free-play list
//   DRAG FX FY TX TY L T R B press on the card at FX FY, let go at TX TY;
//                            L T R B: where the settled table shows the card
//   LONGEST N                the most cards a column holds at the end
//   WINDOW L T R B           the table window, between the header and the button bar
//   CORNER TOP X Y RRGGBB    just inside the top edge of the highest card, as drawn
//   CORNER BOTTOM X Y RRGGBB just inside the bottom edge of the lowest card
//
// Exit status 0 when all of it was found and the cards lie inside the table
// window, 1 when not, 2 when the engine could not start.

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
#include "platform/win32/FileSystem.h"
#include "progress/SolCatalogue.h"
#include "progress/SolitaireManager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

using namespace Ostrel;
using namespace Solitaire;

namespace {

size_t longestColumn(const Kartenmanager& rules) {
    size_t longest = 0;
    for (const Kartenstapel* pile : rules.getPiles())
        if (pile->m_pileType == PILE_TABLEAU)
            longest = std::max(longest, pile->getCards().size());
    return longest;
}

// Which card lies where: a move that leads back to a table seen before is left out.
std::vector<const void*> tableState(const Kartenmanager& rules) {
    std::vector<const void*> state;
    for (const Kartenstapel* pile : rules.getPiles()) {
        state.push_back(pile);
        for (const Karte* card : pile->getCards())
            state.push_back(card);
    }
    return state;
}

} // namespace

int main(int argc, char** argv) {
    unsigned width = 0, height = 0;
    if (argc != 9 || std::sscanf(argv[2], "%ux%u", &width, &height) != 2 || width == 0 || height == 0) {
        std::fputs("usage: cornerplan ARCHIVE WIDTHxHEIGHT VARIANT SEED PARKX PARKY grow|play N\n", stderr);
        return 2;
    }
    const std::wstring variantName = win32::hostToWide(argv[3]);
    const std::wstring seed = win32::hostToWide(argv[4]);
    const D3DXVECTOR2 park(float(std::atof(argv[5])), float(std::atof(argv[6])));
    const bool grow = std::string(argv[7]) == "grow";
    const int count = std::atoi(argv[8]);

    e2e::HeadlessGame started = e2e::startHeadlessGame(argv[1], width, height);
    if (!started.game)
        return 2;
    SolitaireGame2& game = *started.game;

    MouseState& mouse = DirectInputInterface::getInstance()->getInputState()->m_mouseState;
    mouse.m_pixelX = park.x;
    mouse.m_pixelY = park.y;
    auto frames = [&](int n) { e2e::stepFrames(started, n, 10); };

    SolitaireManager* catalogue = SolitaireManager::instance();
    SolCategorie* category = catalogue->findCategory(L"FREIESSPIEL");
    SolSolitaire* chosenGame = nullptr;
    if (category)
        for (SolSolitaire* g : category->m_games)
            if (g->findVariant(variantName) && !chosenGame)
                chosenGame = g;
    if (!chosenGame) {
        std::fputs("cornerplan: no such free-play variant\n", stderr);
        return 1;
    }
    e2e::openFreePlay();
    frames(150);
    GUIWindow* gameEntry = e2e::entryOf(chosenGame);
    if (!gameEntry) {
        std::fputs("cornerplan: the game is not in the free-play list\n", stderr);
        return 1;
    }
    const FRECT entry = gameEntry->getRect();
    std::printf("GAME %d %d\n", int((entry.left + entry.right) * 0.5f), int((entry.top + entry.bottom) * 0.5f));
    catalogue->onGameEntryClicked(*gameEntry);
    frames(150);

    GUILabel* label = e2e::seedField();
    GUIWindow* start = GUISystem::getInstance()->findWindow(L"FG_StartButton");
    if (!label || !start) {
        std::fputs("cornerplan: the seed field or the start button is missing\n", stderr);
        return 1;
    }
    label->setText(seed);
    game.onButtonClicked(*start);
    frames(300);

    Kartenmanager& rules = Kartenmanager::instance();
    const SolitaireCamera& camera = game.getTableCamera();
    auto onScreen = [&](const FRECT& view) {
        const D3DXVECTOR2 a = game.getTableRenderer().tableToScreen(D3DXVECTOR2(view.left, view.top));
        const D3DXVECTOR2 b = game.getTableRenderer().tableToScreen(D3DXVECTOR2(view.right, view.bottom));
        return FRECT(a.x, a.y, b.x, b.y);
    };
    // Where a press picks the card: its own strip below the next card's top edge.
    auto pressPoint = [&](const Karte& card) {
        const FRECT r = onScreen(cardScreenRect(card, &camera, true));
        float y = (r.top + r.bottom) * 0.5f;
        if (const Kartenstapel* pile = card.getOwnerPile()) {
            const std::vector<Karte*> lying = pile->getCards();
            const auto at = std::find(lying.begin(), lying.end(), &card);
            if (at != lying.end() && at + 1 != lying.end()) {
                const FRECT next = onScreen(cardScreenRect(**(at + 1), &camera, true));
                if (next.top > r.top)
                    y = r.top + std::min(10.0f, (next.top - r.top) * 0.5f);
            }
        }
        return D3DXVECTOR2((r.left + r.right) * 0.5f, y);
    };
    auto dropPoint = [&](const Kartenstapel& pile) {
        const std::vector<Karte*> lying = pile.getCards();
        const FRECT r = lying.empty() ? onScreen(pileScreenRect(pile, &camera))
                                      : onScreen(cardScreenRect(*lying.back(), &camera, true));
        return D3DXVECTOR2((r.left + r.right) * 0.5f, (r.top + r.bottom) * 0.5f);
    };

    std::set<std::vector<const void*>> seen{tableState(rules)};
    for (int step = 0; step < (grow ? 120 : count) && rules.isRunning(); ++step) {
        if (grow && longestColumn(rules) >= size_t(count))
            break;
        rules.collectHints();
        std::vector<MoveHint> moves;
        for (const MoveHint& h : rules.getHints())
            if (h.move && h.card && h.target && (!grow || h.target->m_pileType != PILE_BASIS))
                moves.push_back(h);
        // Growing: each move tried and taken back, the one that leaves the
        // longest column (then the most free cells) to a table not seen yet.
        const MoveHint* pick = nullptr;
        if (grow) {
            long best = -1;
            for (const MoveHint& m : moves) {
                if (!rules.moveCards(m.card, m.target, m.targetCard))
                    continue;
                long score = -1;
                if (!seen.count(tableState(rules))) {
                    score = long(longestColumn(rules)) * 100;
                    for (const Kartenstapel* pile : rules.getPiles())
                        if (pile->m_pileType != PILE_TABLEAU && pile->m_pileType != PILE_BASIS &&
                            pile->getCards().empty())
                            score += 1;
                }
                rules.undo(-1, true);
                if (score > best) {
                    best = score;
                    pick = &m;
                }
            }
            frames(5);
        } else {
            for (const MoveHint& m : moves)
                if (m.useful && !pick)
                    pick = &m;
        }
        if (!pick) {
            std::fprintf(stderr, "cornerplan: no move left after %d moves (longest column %zu)\n", step,
                         longestColumn(rules));
            return 1;
        }
        const MoveHint hint = *pick;
        const D3DXVECTOR2 from = pressPoint(*hint.card);
        const D3DXVECTOR2 to = dropPoint(*hint.target);
        if (!rules.moveCards(hint.card, hint.target, hint.targetCard)) {
            std::fprintf(stderr, "cornerplan: move %d was refused\n", step);
            return 1;
        }
        frames(80);
        seen.insert(tableState(rules));
        const FRECT shown = onScreen(cardScreenRect(*hint.card, &camera, true));
        std::printf("DRAG %d %d %d %d %d %d %d %d\n", int(from.x), int(from.y), int(to.x), int(to.y),
                    int(shown.left), int(shown.top), int(shown.right), int(shown.bottom));
    }
    const size_t longest = longestColumn(rules);
    std::printf("LONGEST %zu\n", longest);
    if (grow && longest < size_t(count)) {
        std::fprintf(stderr, "cornerplan: no column grew to %d cards\n", count);
        return 1;
    }

    // The corners of the table as drawn.
    frames(60);
    GUIWindow* tableWindow = GUISystem::getInstance()->findWindow(L"I_RenderWindow");
    if (!tableWindow) {
        std::fputs("cornerplan: no table window\n", stderr);
        return 1;
    }
    const FRECT inside = tableWindow->getRect();
    std::printf("WINDOW %d %d %d %d\n", int(inside.left), int(inside.top), int(inside.right), int(inside.bottom));
    const Karte* highest = nullptr;
    const Karte* lowest = nullptr;
    FRECT high, low;
    for (const Karte* card : rules.getCards()) {
        if (card->getAlpha(true) <= 0.0f || !card->getOwnerPile())
            continue;
        const FRECT r = onScreen(cardScreenRect(*card, &camera, true));
        if (!highest || r.top < high.top)
            highest = card, high = r;
        const auto& lying = card->getOwnerPile()->getCards();
        if (lying.back() == card && (!lowest || r.bottom > low.bottom))
            lowest = card, low = r;
    }
    if (!highest || !lowest) {
        std::fputs("cornerplan: no cards on the table\n", stderr);
        return 1;
    }
    e2e::readFrame(); // the first read-back of the offscreen driver may be empty
    game.update();
    game.render();
    const e2e::Frame frame = e2e::readFrame();
    // A few pixels further in than a card's own small random offset and
    // tilt, which differ between two runs of the same deal.
    const int topX = int((high.left + high.right) * 0.5f), topY = int(high.top) + 12;
    const int bottomX = int((low.left + low.right) * 0.5f), bottomY = int(low.bottom) - 12;
    std::printf("CORNER TOP %d %d %06X\nCORNER BOTTOM %d %d %06X\n", topX, topY, frame.at(topX, topY), bottomX,
                bottomY, frame.at(bottomX, bottomY));
    std::fflush(stdout);
    int status = 0;
    if (high.top < inside.top || low.bottom > inside.bottom || high.left < inside.left ||
        low.right > inside.right) {
        std::fprintf(stderr, "cornerplan: the cards span %.0f .. %.0f, the table window %.0f .. %.0f\n", high.top,
                     low.bottom, inside.top, inside.bottom);
        status = 1;
    }
    std::_Exit(status);
}
