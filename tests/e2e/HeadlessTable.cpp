/*
 * Drives the real engine and game without a visible window, so a test can step frames, move the
 * pointer and ask where things show. startHeadlessGame() must succeed first, because the other
 * functions reach the engine, the GUI, the input and the cards through the singletons it sets up.
 * stepFrames() then moves the clock and the game on, and readFrame() copies back what was
 * rendered. TableProbe turns table rectangles into screen points through the game's own camera and
 * renderer, so its answers hold only until the cards or the camera move.
 */
#include "HeadlessTable.h"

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
#include "engine/display/D3DInterface.h"
#include "engine/input/DirectInputInterface.h"
#include "game/MyGlobals.h"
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

#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace e2e {

using namespace Ostrel;
using namespace Solitaire;

HeadlessGame startHeadlessGame(const std::string& archivePath, unsigned width, unsigned height) {
    HeadlessGame started;
    // Set before initVideo() and with overwriting on, so that values inherited from the shell do
    // not win.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("OSTREL_NO_MESSAGEBOX", "1", 1);
    MyLogger_buff::getInstance().setPriority(1000, LOG_MASK_MISC);
    if (!win32::initVideo())
        return started;
    std::string archive = archivePath;
    // From /work, "data/a.gob" becomes "/work/data/a.gob"; an absolute or empty path stays as it
    // is. getcwd() allocates the buffer here, hence the free.
    if (!archive.empty() && archive.front() != '/') {
        char* cwd = getcwd(nullptr, 0);
        archive = std::string(cwd ? cwd : ".") + "/" + archive;
        std::free(cwd);
    }
    GOBManager::instance()->addArchive(new GOBFile(L"BASEGOB", win32::hostToWide(archive), 0));
    GOBManager::instance()->buildDefaultOrder(0);

    // The engine as the program starts it, on a window of the screen's size.
    engineServiceHooks().guiSystem = [] { return GUISystem::getInstance(); };
    installFontServices(engineServiceHooks());
    OstrelEngine* engine = OstrelEngine::getInstance();
    useCompiledEffectCache = false;
    auto* globals = new MyGlobals();
    engine->setUserGlobals(globals);
    globals->setGodCount(4);
    // Size and windowed mode have to be in the parameters before init() runs.
    D3DInitParams& d3d = engine->getParams().m_d3d;
    d3d.m_displayMode.Width = width;
    d3d.m_displayMode.Height = height;
    d3d.m_presentParams.Windowed = TRUE;
    d3d.m_window->setSize(int32_t(width), int32_t(height), false);
    if (!engine->init())
        return started;

    auto game = std::make_unique<SolitaireGame2>();
    if (!game->isLoaded())
        return started;
    auto* player = new Profil(L"Probe");
    player->setShowTutorials(false);
    ProfilManager::instance()->addProfil(player);
    ProfilManager::instance()->setActiveProfil(player);
    // Filled in last, so every early return above hands back two nulls and callers need to test
    // only the game.
    started.engine = engine;
    started.game = std::move(game);
    return started;
}

void stepFrames(HeadlessGame& started, int n, unsigned ms, bool drawEach) {
    for (int i = 0; i < n; ++i) {
        // The sleep comes first so that the timer update sees the time pass and the game then
        // moves by it. 150 steps of 10 ms therefore take at least 1.5 seconds.
        crt::sleepMilliseconds(ms);
        started.engine->getTimer()->update();
        started.game->update();
        if (drawEach || i + 1 == n)
            started.game->render();
    }
}

void pointTo(const D3DXVECTOR2& p) {
    MouseState& mouse = DirectInputInterface::getInstance()->getInputState()->m_mouseState;
    // The deltas are taken before the old position is overwritten: from x 100 to 130 gives 30.
    mouse.m_deltaX = p.x - mouse.m_pixelX;
    mouse.m_deltaY = p.y - mouse.m_pixelY;
    mouse.m_pixelX = p.x;
    mouse.m_pixelY = p.y;
    // Sent once, after both axes are stored, so a listener finds the whole move in the state it is
    // handed.
    mouse.sigAxisMoved.emit(mouse, ACHSE_X);
}

void openFreePlay() {
    GUIMenuManagerN::getInstance()->activateMenu(L"HAUPTMENU", -1.0);
    GUIMenuManagerN::getInstance()->activateMenu(L"FREIESSPIELMENU", -1.0);
}

GUIButton* entryOf(const void* data) {
    std::vector<GUIWindow*> all;
    GUISystem::getInstance()->collectAllWindows(all);
    // Matches by address, not content; a window with the same data that is no button is passed
    // over.
    for (GUIWindow* w : all)
        if (w->getUserData() == data)
            if (auto* b = dynamic_cast<GUIButton*>(w))
                return b;
    return nullptr;
}

Frame readFrame() {
    IDirect3DDevice9* device = D3DInterface::getInstance()->getDevice();
    Frame frame;
    IDirect3DSurface9* target = nullptr;
    IDirect3DSurface9* copy = nullptr;
    D3DSURFACE_DESC d{};
    D3DLOCKED_RECT locked{};
    // The render target is copied to a system memory surface of the same size and format, which
    // GetRenderTargetData requires, and that copy is locked. The first failing step ends the chain
    // and leaves the frame 0 x 0, so at() answers black.
    if (device->GetRenderTarget(0, &target) == D3D_OK && target->GetDesc(&d) == D3D_OK &&
        device->CreateOffscreenPlainSurface(d.Width, d.Height, d.Format, D3DPOOL_SYSTEMMEM, &copy, nullptr) ==
            D3D_OK &&
        device->GetRenderTargetData(target, copy) == D3D_OK && copy->LockRect(&locked, nullptr, 0) == D3D_OK) {
        frame.width = d.Width;
        frame.height = d.Height;
        for (UINT y = 0; y < d.Height; ++y) {
            // Pitch counts bytes and may exceed the width's four bytes per pixel, so rows are
            // found by bytes. Appending only d.Width pixels drops the padding, as Frame::at()
            // expects.
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) +
                                                                size_t(y) * size_t(locked.Pitch));
            frame.px.insert(frame.px.end(), row, row + d.Width);
        }
        copy->UnlockRect();
    }
    // Outside the branch, so that surfaces obtained before a failed step are released too.
    if (copy)
        copy->Release();
    if (target)
        target->Release();
    return frame;
}

GUILabel* seedField() {
    GUIWindow* field = GUISystem::getInstance()->findWindow(L"FG_SEED");
    // The name may belong to a label or to a button carrying one; a null window passes through
    // both casts as null.
    if (auto* label = dynamic_cast<GUILabel*>(field))
        return label;
    auto* button = dynamic_cast<GUIButton*>(field);
    return button ? button->getLabel() : nullptr;
}

bool TableProbe::pointOn(const Karte& card, D3DXVECTOR2& out) const {
    const FRECT r = cardScreenRect(card, &m_game.getTableCamera(), true);
    // Tries up to 18 points, the middle first, then others mostly nearer the top, where a card
    // overlapped from below still shows. A card at 100..200 by 300..440 is tried at (150, 370),
    // then (135, 370).
    for (float fy : {0.5f, 0.2f, 0.12f, 0.8f, 0.06f, 0.03f})
        for (float fx : {0.5f, 0.35f, 0.65f}) {
            const D3DXVECTOR2 view(r.left + (r.right - r.left) * fx, r.top + (r.bottom - r.top) * fy);
            const D3DXVECTOR2 screen = m_game.getTableRenderer().tableToScreen(view);
            if (!central(screen))
                continue;
            Karte* hit = nullptr;
            Kartenstapel* pile = nullptr;
            // The table's own picking decides, so a point covered by another card is rejected. OUT
            // is written only on a hit.
            m_game.getGameTable()->table().pickCards(m_game.getTableRenderer().screenToTable(screen), {}, hit, pile);
            if (hit == &card) {
                out = screen;
                return true;
            }
        }
    return false;
}

bool TableProbe::pointOn(const Kartenstapel& pile, D3DXVECTOR2& out) const {
    const std::vector<Karte*> cards = pile.getCards();
    if (!cards.empty())
        return pointOn(*cards.back(), out);
    const FRECT r = pileScreenRect(pile, &m_game.getTableCamera());
    // An empty pile has no card to pick, so only its position is checked; OUT is set even when the
    // answer is false.
    out = m_game.getTableRenderer().tableToScreen(D3DXVECTOR2((r.left + r.right) * 0.5f, (r.top + r.bottom) * 0.5f));
    return central(out);
}

bool TableProbe::central(const D3DXVECTOR2& p) const {
    // On a 1000 x 800 screen this leaves x between 120 and 880 and y between 96 and 720; the
    // bottom strip is a fixed 80 pixels, not a share.
    return p.x > m_width * 0.12f && p.x < m_width * 0.88f && p.y > m_height * 0.12f && p.y < m_height - 80.0f;
}

bool TableProbe::bare(const D3DXVECTOR2& p, float margin) const {
    // The corners are converted first, so the margin is in screen pixels: with 10, a card ending
    // at x 200 still claims 205 but not 210.
    auto near = [&](const FRECT& view) {
        const D3DXVECTOR2 a = m_game.getTableRenderer().tableToScreen(D3DXVECTOR2(view.left, view.top));
        const D3DXVECTOR2 b = m_game.getTableRenderer().tableToScreen(D3DXVECTOR2(view.right, view.bottom));
        return p.x > a.x - margin && p.x < b.x + margin && p.y > a.y - margin && p.y < b.y + margin;
    };
    // Piles are tested besides cards because an empty one has a place on the table but no card to
    // mark it.
    for (const Kartenstapel* pile : Kartenmanager::instance().getPiles())
        if (near(pileScreenRect(*pile, &m_game.getTableCamera())))
            return false;
    for (const Karte* card : Kartenmanager::instance().getCards())
        if (near(cardScreenRect(*card, &m_game.getTableCamera(), true)))
            return false;
    return true;
}

} // namespace e2e
