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
//   CLICK X Y WHAT   WHAT: stock, card or pile
//   END won|lost
//
// Exit status 0 when all of it was found, 1 when not, 2 when the engine
// could not start.

#include "cards/rules/Karte.h"
#include "cards/rules/Kartenmanager.h"
#include "cards/rules/Kartenstapel.h"
#include "cards/table/CardDrawing.h"
#include "cards/table/SolitaireTable.h"
#include "core/Logger.h"
#include "core/files/File.h"
#include "core/time/PerfTimer.h"
#include "engine/OstrelEngine.h"
#include "engine/OstrelEngineServices.h"
#include "engine/input/DirectInputInterface.h"
#include "game/MyGlobals.h"
#include "game/SolitaireGame2.h"
#include "game/TableMouseAdapter.h"
#include "graphics2d/Effect.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "gui/controls/GUIButton.h"
#include "gui/controls/GUILabel.h"
#include "gui/fonts/FontServices.h"
#include "gui/menus/GUIMenuManagerN.h"
#include "platform/crt/TickCount.h"
#include "platform/win32/FileSystem.h"
#include "platform/win32/Window.h"
#include "progress/Profil.h"
#include "progress/SolCatalogue.h"
#include "progress/SolitaireManager.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace Ostrel;
using namespace Solitaire;

class Probe {
public:
    Probe(SolitaireGame2& game, float width, float height) : m_game(game), m_width(width), m_height(height) {}

    // A point of the screen, inside the middle of the screen where the edges
    // do not scroll the table, at which the table picks the card.
    bool pointOn(const Karte& card, D3DXVECTOR2& out) const {
        const FRECT r = cardScreenRect(card, &m_game.getTableCamera(), true);
        for (float fy : {0.5f, 0.2f, 0.12f, 0.8f, 0.06f, 0.03f})
            for (float fx : {0.5f, 0.35f, 0.65f}) {
                const D3DXVECTOR2 view(r.left + (r.right - r.left) * fx, r.top + (r.bottom - r.top) * fy);
                const D3DXVECTOR2 screen = m_game.getTableRenderer().tableToScreen(view);
                if (!central(screen))
                    continue;
                Karte* hit = nullptr;
                Kartenstapel* pile = nullptr;
                m_game.getGameTable()->table().pickCards(m_game.getTableRenderer().screenToTable(screen), {}, hit,
                                                        pile);
                if (hit == &card) {
                    out = screen;
                    return true;
                }
            }
        return false;
    }
    bool pointOn(const Kartenstapel& pile, D3DXVECTOR2& out) const {
        const std::vector<Karte*> cards = pile.getCards();
        if (!cards.empty())
            return pointOn(*cards.back(), out);
        const FRECT r = pileScreenRect(pile, &m_game.getTableCamera());
        out = m_game.getTableRenderer().tableToScreen(D3DXVECTOR2((r.left + r.right) * 0.5f, (r.top + r.bottom) * 0.5f));
        return central(out);
    }
    // Inside the screen's middle: clear of the bars and of the edge zones.
    bool central(const D3DXVECTOR2& p) const {
        return p.x > m_width * 0.12f && p.x < m_width * 0.88f && p.y > m_height * 0.12f && p.y < m_height - 80.0f;
    }
    // Clear of every card and pile by a margin.
    bool bare(const D3DXVECTOR2& p, float margin) const {
        auto near = [&](const FRECT& view) {
            const D3DXVECTOR2 a = m_game.getTableRenderer().tableToScreen(D3DXVECTOR2(view.left, view.top));
            const D3DXVECTOR2 b = m_game.getTableRenderer().tableToScreen(D3DXVECTOR2(view.right, view.bottom));
            return p.x > a.x - margin && p.x < b.x + margin && p.y > a.y - margin && p.y < b.y + margin;
        };
        for (const Kartenstapel* pile : Kartenmanager::instance().getPiles())
            if (near(pileScreenRect(*pile, &m_game.getTableCamera())))
                return false;
        for (const Karte* card : Kartenmanager::instance().getCards())
            if (near(cardScreenRect(*card, &m_game.getTableCamera(), true)))
                return false;
        return true;
    }

private:
    SolitaireGame2& m_game;
    float m_width;
    float m_height;
};

} // namespace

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

    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("OSTREL_NO_MESSAGEBOX", "1", 1);
    MyLogger_buff::getInstance().setPriority(1000, LOG_MASK_MISC);
    if (!win32::initVideo())
        return 2;
    std::string archive = argv[1];
    if (!archive.empty() && archive.front() != '/') {
        char* cwd = getcwd(nullptr, 0);
        archive = std::string(cwd ? cwd : ".") + "/" + archive;
        std::free(cwd);
    }
    GOBManager::instance()->addArchive(new GOBFile(L"BASEGOB", win32::hostToWide(archive), 0));
    GOBManager::instance()->buildDefaultOrder(0);

    engineServiceHooks().guiSystem = [] { return GUISystem::getInstance(); };
    installFontServices(engineServiceHooks());
    OstrelEngine* engine = OstrelEngine::getInstance();
    useCompiledEffectCache = false;
    auto* globals = new MyGlobals();
    engine->setUserGlobals(globals);
    globals->setGodCount(4);
    D3DInitParams& d3d = engine->getParams().m_d3d;
    d3d.m_displayMode.Width = width;
    d3d.m_displayMode.Height = height;
    d3d.m_presentParams.Windowed = TRUE;
    d3d.m_window->setSize(int32_t(width), int32_t(height), false);
    if (!engine->init())
        return 2;

    SolitaireGame2 game;
    if (!game.isLoaded())
        return 2;
    auto* player = new Profil(L"Probe");
    player->setShowTutorials(false);
    ProfilManager::instance()->addProfil(player);
    ProfilManager::instance()->setActiveProfil(player);

    MouseState& mouse = DirectInputInterface::getInstance()->getInputState()->m_mouseState;
    mouse.m_pixelX = park.x;
    mouse.m_pixelY = park.y;
    // Frames of 10 ms; only the last of a batch is drawn, which is all the
    // placing needs and keeps a long game quick on a software renderer.
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            crt::sleepMilliseconds(10);
            engine->getTimer()->update();
            game.update();
            if (i + 1 == n)
                game.render();
        }
    };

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
    GUIMenuManagerN::getInstance()->activateMenu(L"HAUPTMENU", -1.0);
    GUIMenuManagerN::getInstance()->activateMenu(L"FREIESSPIELMENU", -1.0);
    frames(150);
    auto entryOf = [](const void* data) -> GUIWindow* {
        std::vector<GUIWindow*> all;
        GUISystem::getInstance()->collectAllWindows(all);
        for (GUIWindow* w : all)
            if (w->getUserData() == data && dynamic_cast<GUIButton*>(w))
                return w;
        return nullptr;
    };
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

    GUIWindow* field = GUISystem::getInstance()->findWindow(L"FG_SEED");
    GUILabel* label = dynamic_cast<GUILabel*>(field);
    if (!label)
        if (auto* button = dynamic_cast<GUIButton*>(field))
            label = button->getLabel();
    GUIWindow* start = GUISystem::getInstance()->findWindow(L"FG_StartButton");
    if (!label || !start) {
        std::fputs("playplan: the seed field or the start button is missing\n", stderr);
        return 1;
    }
    label->setText(seed);
    game.onButtonClicked(*start);
    frames(240);

    Kartenmanager& rules = Kartenmanager::instance();
    Probe probe(game, float(width), float(height));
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
        std::printf("CLICK %d %d %s\n", int(point.x), int(point.y), what);
        std::fflush(stdout);
        const bool done = hint.emptyClick  ? rules.clickPile(*hint.source)
                          : hint.click     ? rules.clickCoveredCard(*hint.card)
                                           : rules.moveCards(hint.card, hint.target, hint.targetCard);
        if (!done) {
            std::fprintf(stderr, "playplan: action %d was refused\n", step);
            return 1;
        }
        frames(40);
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
