#include "game/SolitaireGame2.h"

#include "progress/ExtendedTutorial.h"
#include "progress/SolTutorialManager.h"

#include "cards/particles/PartikelManager.h"
#include "cards/RuleEngineLink.h"
#include "cards/styles/StyleManager.h"
#include "cards/table/FlySpline.h"
#include "core/Utilities.h"
#include "core/data/XMLNode.h"
#include "core/files/File.h"
#include "core/Logger.h"
#include "engine/display/D3DInterface.h"
#include "engine/input/DirectInputInterface.h"
#include "engine/input/TastaturLayout.h"
#include "engine/OstrelEngine.h"
#include "engine/ScreenChanges.h"
#include "engine/sound/SoundBanks.h"
#include "engine/sound/SoundCue.h"
#include "engine/sound/SoundInterface.h"
#include "game/MyGlobals.h"
#include "game/TableMouseAdapter.h"
#include "graphics2d/AnimationFrame.h"
#include "graphics2d/AnimationLibrary.h"
#include "graphics2d/EffectManager.h"
#include "graphics2d/Sprite.h"
#include "graphics2d/SpriteSet.h"
#include "graphics2d/Texture.h"
#include "graphics2d/Texture2DAnimation.h"
#include "graphics2d/TextureManager.h"
#include "graphics2d/VisualRandom.h"
#include "gui/controls/GUIButton.h"
#include "gui/controls/GUILabel.h"
#include "gui/controls/GUIProgressBar.h"
#include "gui/fonts/FontInterface.h"
#include "gui/GUISprite.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "gui/menus/GUIMenuManagerN.h"
#include "gui/menus/GUIMenuN.h"
#include "gui/tutorial/TutorialRegistry.h"
#include "platform/crt/TickCount.h"
#include "platform/d3dx9/D3DXFont.h"
#include "render3d/RenderManager.h"
#include "platform/d3dx9/D3DXTexture.h"
#include "platform/win32/Window.h"
#include "progress/Achivement.h"
#include "progress/Profil.h"
#include "progress/SolitaireManager.h"
#include "progress/story/StoryManager.h"
#include "progress/story/StoryPlayback.h"
#include "game/GameMusic.h"
#include "minigames/MinispielCursor.h"
#include "minigames/MinispielManager.h"
#include "minigames/MinispielRandom.h"

#include <algorithm>
#include <utility>

namespace Solitaire {

using Ostrel::GUIWindow;
using Ostrel::OstrelEngine;
using Ostrel::XMLNode;

namespace {

// The animation names of m_cursorAnimations, in index order.
constexpr const wchar_t* kCursorNames[SolitaireGame2::kCursorCount] = {
    L"PFEIL_LT",      L"PFEIL_CT",      L"PFEIL_RT",      L"PFEIL_LC",      L"PFEIL_CC",     L"PFEIL_RC",
    L"PFEIL_LB",      L"PFEIL_CB",      L"PFEIL_RB",      L"MOUSE_CURSOR1", L"MOUSE_CURSOR2", L"MOUSE_CURSOR3",
    L"MOUSE_CURSOR4", L"MOUSE_GOD0",    L"MOUSE_GOD1",    L"MOUSE_GOD2",    L"MOUSE_GOD3"};

constexpr D3DCOLOR kLoadingGrey = 0xFF808080u;
constexpr uint32_t kPublisherSplashMs = 3000;

// The engine's font interface, or the process-wide one when the engine was
// started without the font hook.
Ostrel::D3DXFontInterface* fontInterface() {
    Ostrel::D3DXFontInterface* fonts = OstrelEngine::getInstance()->getFontInterface();
    return fonts ? fonts : Ostrel::D3DXFontInterface::getInstance();
}

Ostrel::TextureManager* textureManager() {
    Ostrel::D3DInterface* d3d = Ostrel::D3DInterface::getInstance();
    return d3d ? d3d->getTextureManager() : nullptr;
}

void loadTextures(XMLNode& root, const Ostrel::TextureSizeLimits& limits) {
    if (Ostrel::TextureManager* textures = textureManager())
        textures->load(root, limits);
}

// The process-wide screenshot counter: numbers of files that exist are
// passed over, so a later run never overwrites an earlier screenshot.
uint32_t g_screenshotCounter = 0;

} // namespace

std::vector<DataLoadStep> dataLoadSteps(XMLNode* styleSelection) {
    OstrelEngine* engine = OstrelEngine::getInstance();
    std::vector<DataLoadStep> steps;
    auto add = [&steps](std::vector<std::wstring> files, float fraction, std::function<void(XMLNode&)> read) {
        steps.push_back(DataLoadStep{std::move(files), fraction, std::move(read)});
    };
    add({L"data\\texte.lng"}, -1.0f, [engine](XMLNode& root) {
        engine->getLanguageManager()->load(root);
        if (auto* globals = dynamic_cast<MyGlobals*>(engine->getUserGlobals()))
            globals->applyLanguage(*engine->getLanguageManager());
    });
    add({L"data\\font.fnt"}, 0.15f, [](XMLNode& root) { fontInterface()->loadFontFile(root); });
    add({L"data\\GUI\\menus.mnu"}, 0.4f,
        [](XMLNode& root) { Ostrel::GUIMenuManagerN::getInstance()->load(root); });
    add({L"data\\tutorial.tut"}, -1.0f, [](XMLNode& root) { Ostrel::TutorialRegistry::getInstance().load(root); });
    // The scripted and the per-screen tutorials have no reader yet; their
    // rows keep their place in the progress.
    add({L"data\\exttutorial.tut"}, 0.45f, [](XMLNode& root) { ExtendedTutorialList::instance()->load(root); });
    add({L"data\\loctutorials.tut"}, 0.5f, [](XMLNode& root) { SolTutorialManager::instance()->load(root); });
    add({L"data\\menu\\mouse.ani"}, 0.55f, [](XMLNode& root) { Ostrel::AnimationLibrary::instance().load(root); });
    add({L"data\\menu\\dot.tex"}, 0.55f,
        [](XMLNode& root) { loadTextures(root, Ostrel::TextureSizeLimits(0, 0xFFFFFFFFu, true, true)); });
    add({L"data\\Styles.sty"}, 0.7f, [styleSelection](XMLNode& root) {
        StyleManager& styles = StyleManager::instance();
        styles.load(root);
        // The player's last card set, style, game style and background
        // replace the file's defaults.
        if (styleSelection)
            styles.loadSelection(*styleSelection);
    });
    add({L"data\\Level\\Level.dat"}, 0.75f, [](XMLNode& root) { SolitaireManager::instance()->load(root); });
    add({L"data\\Level\\Partikel.par", L"data\\Partikel.par"}, 0.75f,
        [](XMLNode& root) { PartikelManager::instance().load(root); });
    add({L"data\\FlySplines.fsp"}, 0.75f, [](XMLNode& root) { FlySplineList::instance().load(root); });
    add({L"data\\Story\\Story.str"}, 0.75f, [](XMLNode& root) { StoryManager::instance().load(root); });
    // The mini-games: their files and games, then their screens; the deal
    // generator is seeded first so every run picks other alternatives.
    add({L"data\\Games\\minigames.min"}, 0.8f, [](XMLNode& root) {
        MinispielManager* minigames = MinispielManager::getInstance();
        seedMinispielRandomOnce(&crt::getTickCount);
        minigames->load(root);
        minigames->initGUI();
        minigames->shuffle();
    });
    add({L"data\\achivement.acv"}, 0.825f, [](XMLNode& root) { AchivementList::instance()->load(root); });
    add({L"data\\Sounds\\sounds.snd"}, 0.85f, [engine](XMLNode& root) {
        if (Ostrel::SoundInterface* sound = engine->getSoundInterface())
            sound->load(root);
    });
    return steps;
}

SolitaireGame2::SolitaireGame2()
    : m_engine(OstrelEngine::getInstance()), m_d3d(m_engine->getD3DInterface()),
      m_guiSystem(Ostrel::GUISystem::getInstance()), m_tableCamera(2.0f, 0.5f), m_tableRenderer(nullptr, &m_tableCamera) {
    // 1. The services.
    m_displayModes = m_d3d ? &m_d3d->getDisplayModes() : nullptr;
    m_menus = Ostrel::GUIMenuManagerN::getInstance();
    m_profiles = ProfilManager::instance();
    m_tutorialRegistry = &Ostrel::TutorialRegistry::getInstance();
    m_story = &StoryManager::instance();
    m_cards = &Kartenmanager::instance();
    m_particles = &PartikelManager::instance();
    m_catalogue = SolitaireManager::instance();
    m_achievements = AchivementList::instance();
    m_styleLink = std::make_unique<RuleEngineLink>(*m_cards, StyleManager::instance());
    setUpStory();
    // The table picks through the camera and speaks the player's language.
    m_gameTable = std::make_unique<TableMouseAdapter>(*m_cards, m_tableCamera, &m_tableRenderer,
                                                      &StyleManager::instance());
    m_tableMouse = m_gameTable.get();
    m_cards->setLanguage(m_engine->getLanguageManager());

    // 2. The table camera never zooms; it scrolls at the edges, never at the bottom.
    m_tableCamera.setBoundsEnabled(false);
    m_tableCamera.setZoomMax(1.0f);
    m_tableCamera.setZoomMin(1.0f);
    m_tableCamera.setMouseButtons(SolitaireCamera::kEdgeScroll, 1);
    m_tableCamera.setEdgeScrollZones(0.1f, 0.1f, 0.1f, 0.0f);
    m_tableCamera.setEdgeScrollSpeed(500.0f, 500.0f);

    // 3. The points count-up of the evaluation screen.
    m_countUp.m_exponent = 1.5f;
    m_countUp.m_active = true;
    m_countUp.m_speed = 0.33f;
    m_countUp.m_progress = 0.0f;

    // The engine's 3D pipeline reads its passes; it answers the console and
    // draws nothing, so this can follow the first picture.
    if (Ostrel::RenderManager* passes = m_engine->getRenderManager()) {
        m_engine->afterFirstFrame([passes] {
            Ostrel::XMLNode root;
            if (root.load(L"data\\GUI\\renderpass.rp"))
                passes->load(root);
        });
    }

    // 4. and 5. Rule engine and engine phases.
    connectRuleEngine();
    m_engine->sigUpdatePhase.connect(this, &SolitaireGame2::onUpdatePhase);
    m_engine->sigRenderPhase.connect(this, &SolitaireGame2::onRenderPhase);
    m_engine->sigFrameTick.connect(this, &SolitaireGame2::onFrameTickPhase);
    m_engine->setRenderRate(60.0);
    m_engine->setUpdateRate(60.0);

    // 6. Display modes, input, activation, profiles, hover.
    if (m_d3d) {
        if (Ostrel::D3DInitParams* params = m_d3d->getInitParams()) {
            m_appliedModeIndex = m_d3d->findDisplayModeIndex(params->m_displayMode);
            m_chosenModeIndex = m_appliedModeIndex;
        }
        m_d3d->sigResolutionDegraded.connect(this, &SolitaireGame2::onDisplayModeWarning);
        m_d3d->sigConfirmRequired.connect(this, &SolitaireGame2::onDisplayModeChanged);
        m_d3d->sigConfirmResult.connect(this, &SolitaireGame2::onDisplayModeConfirmed);
        m_d3d->sigConfirmSecondsLeft.connect(this, &SolitaireGame2::onDisplayModeCountdown);
    }
    if (Ostrel::DirectInputInterface* input = m_engine->getDirectInput()) {
        Ostrel::InputState* state = input->getInputState();
        state->m_keyState.sigKeyPressed.connect(this, &SolitaireGame2::onKeyPressed);
        state->m_mouseState.sigButtonDown.connect(this, &SolitaireGame2::onMouseDown);
        state->m_mouseState.sigButtonUp.connect(this, &SolitaireGame2::onMouseUp);
        state->m_mouseState.sigAxisMoved.connect(this, &SolitaireGame2::onMouseMove);
        state->m_mouseState.sigDoubleClick.connect(this, &SolitaireGame2::onMouseDoubleClick);
    }
    m_engine->sigActivationChanged.connect(this, &SolitaireGame2::onWindowActivated);
    m_profiles->sigListChanged.connect(this, &SolitaireGame2::rebuildProfilList);
    m_profiles->sigActiveChanged.connect(this, &SolitaireGame2::onActiveProfilChanged);
    if (m_guiSystem)
        m_guiSystem->sigHoverChanged.connect(this, &SolitaireGame2::onHoverChanged);

    // 7. Settings; the GUI and the table draw through the device's batched renderer.
    m_globals = dynamic_cast<MyGlobals*>(m_engine->getUserGlobals());
    Ostrel::Sprite* sprite = nullptr;
    if (m_d3d && m_d3d->getSprites())
        sprite = &m_d3d->getSprites()->getSprite();
    Ostrel::setGuiSpriteRenderer(sprite);
    m_tableRenderer.setSprite(sprite);
    m_veilTexture = new Ostrel::Texture2D();
    D3DLOCKED_RECT pixel{};
    if (m_veilTexture->create(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED) &&
        SUCCEEDED(m_veilTexture->getD3DTextureRef()->LockRect(0, &pixel, nullptr, 0))) {
        *static_cast<uint32_t*>(pixel.pBits) = 0xFFFFFFFFu;
        m_veilTexture->getD3DTextureRef()->UnlockRect(0);
    }

    // 8. Everything 2D is drawn through the effect "Sprite". The splash draws
    // without it: its programs are compiled once the first picture shows.
    m_engine->afterFirstFrame([sprite] {
        XMLNode root;
        root.load(L"data\\FX\\effecte.fxf");
        Ostrel::EffectManager* effects = Ostrel::EffectManager::instance();
        effects->loadEffectFile(root);
        Ostrel::Effect* effect = effects->findEffect(L"Sprite");
        if (effect && sprite)
            sprite->setDefaultEffect(effect);
        else
            Ostrel::logError(L"The effect \"Sprite\" is missing: nothing 2D can be drawn.");
    });

    // 9. The main window to the front, with the keyboard.
    if (HWND window = m_engine->getMainWindow()->getHandle()) {
        ShowWindow(window, SW_SHOW);
        SetForegroundWindow(window);
        SetFocus(window);
    }

    // 10. and 11. Splash images: the branding folder, then the publisher.
    m_engine->showSplashImages(kBrandingFolder, kBrandingMs, kBrandingFadeInMs, 0);
    m_engine->runStartWork();
    bool quit = false;
    showPublisherSplash(quit);
    if (quit)
        return;

    // 12. Keyboard layouts (the 3D render passes have no reader yet).
    {
        XMLNode root;
        if (root.load(L"data\\tastaturlayout.lay"))
            Ostrel::TastaturLayoutManager::getInstance()->load(root);
    }

    // 13. The loading screen.
    if (m_guiSystem) {
        XMLNode root;
        root.load(L"data\\GUI\\Loadscreen.gui");
        m_guiSystem->loadGui(root);
        m_loadingScreen = m_guiSystem->findWindow(L"LoadingScreens");
        if (m_loadingScreen)
            m_loadingScreen->addRef();
    }

    // 14. The data files behind the loading screen.
    if (!loadingProgress(0.1f, true))
        return;
    XMLNode* selection = m_globals ? &m_globals->getStyleSelection() : nullptr;
    for (DataLoadStep& step : dataLoadSteps(selection)) {
        // A step may name a file in two places, and the dot texture and the
        // mini-games are optional: an absent one is passed over without a
        // word; a step none of whose files is there is said once.
        bool found = false;
        for (const std::wstring& file : step.files) {
            XMLNode root;
            if (Ostrel::File::exists(file, nullptr)) {
                found = true;
                root.load(file);
            }
            step.read(root);
        }
        const std::wstring& first = step.files.front();
        if (!found && first != L"data\\menu\\dot.tex" && first != L"data\\Games\\minigames.min")
            Ostrel::logWarning(L"data file not found: \"" + Ostrel::shownPath(first) + L"\"");
        if (step.files.front() == L"data\\Story\\Story.str") {
            m_story->sigStdMusicOn.connect(this, &SolitaireGame2::onStoryStartStdMusic);
            m_story->sigStdMusicOff.connect(this, &SolitaireGame2::onStoryStopStdMusic);
            m_story->sigStartMusic.connect(this, &SolitaireGame2::onStoryStartMusic);
            m_story->sigStopMusic.connect(this, &SolitaireGame2::onStoryStopMusic);
        }
        if (step.files.front() == L"data\\Sounds\\sounds.snd")
            setUpMusic();
        // Every step ends with the bar presented, a step without a share of
        // its own too: a long step never leaves an older picture standing.
        if (!loadingProgress(step.fraction, true))
            return;
    }
    lookUpCursors();
    if (!loadingProgress(0.9f, true))
        return;

    // 15. Menus, the GUI binding, the profiles.
    m_menus->sigMenuChanged.connect(this, &SolitaireGame2::onMenuOpened);
    bindGui();
    m_profiles->load();
    std::vector<std::vector<std::wstring>> campaign;
    for (const auto& chapter : m_levelLabels) {
        campaign.emplace_back();
        for (GUIWindow* level : chapter)
            campaign.back().push_back(level ? level->getName() : std::wstring());
    }
    m_profiles->syncCampaign(campaign);
    rebuildProfilList();

    // 16.
    if (!loadingProgress(1.0f, true))
        return;

    // 17. The table follows the size of the back buffer.
    if (m_d3d) {
        m_d3d->sigBackBufferResized.connect(this, &SolitaireGame2::onScreenSizeChanged);
        onScreenSizeChanged(m_d3d->getWidth(), m_d3d->getHeight());
    }

    // 18. Each goal the free-play screen reaches scrolls its panels to the marks.
    m_catalogue->buildFreePlayFrame();
    updateCampaignMap();

    // 19. The time spent loading does not reach the first frame.
    m_engine->getTimer()->update();
    m_engine->getTimer()->update();
    updateMusic(true);

    // 20.
    m_loaded = true;
}

void SolitaireGame2::connectRuleEngine() {
    Kartenmanager& cards = *m_cards;
    cards.sigTooltip.connect(this, &SolitaireGame2::onCardTooltip);
    cards.sigGameFinished.connect(this, &SolitaireGame2::onGameFinished);
    cards.sigLockedCards.connect(this, &SolitaireGame2::onLockedCardsFound);
    cards.sigStarFound.connect(this, &SolitaireGame2::onExtraCardFound);
    cards.sigCardToGoal.connect(this, &SolitaireGame2::onGodCharge);
    cards.sigCombo.connect(this, &SolitaireGame2::onComboFinished);
    cards.sigObjectClicked.connect(this, &SolitaireGame2::onCardEventForTutorial);
    cards.sigWildcardFound.connect(this, &SolitaireGame2::onWildcardFound);
    cards.sigJokerFound.connect(this, &SolitaireGame2::onJokerFound);
    cards.sigCardUnlocked.connect(this, &SolitaireGame2::onCardUnlocked);
    cards.sigNoSpecialPile.connect(this, &SolitaireGame2::showEndGameButton);
    cards.sigSpecialPileEmpty.connect(this, &SolitaireGame2::onSpecialPileEmpty);
    cards.sigSpecialPileFilled.connect(this, &SolitaireGame2::onSpecialPileFilled);
    cards.sigClickMode.connect(this, &SolitaireGame2::onGodUsed);
    cards.sigNoUsefulMoves.connect(this, &SolitaireGame2::onNoUsefulMoves);
    // Whether a stuck game can still be won is searched beside the frame.
    cards.setEndSearchMode(Kartenmanager::EndSearchMode::Worker);
    SolTutorialManager* strips = SolTutorialManager::instance();
    strips->sigShown.connect(this, &SolitaireGame2::onTutorialShown);
    strips->sigClosed.connect(this, &SolitaireGame2::onTutorialClosed);
    strips->sigMapPoint.connect(this, &SolitaireGame2::mapTutorialPoint);
}

void SolitaireGame2::showPublisherSplash(bool& quit) {
    // The publisher's splash is shown only where a publisher's texture comes with the game.
    XMLNode root;
    if (!Ostrel::File::exists(L"data\\textures\\publisher.tex", nullptr) ||
        !root.load(L"data\\textures\\publisher.tex"))
        return;
    loadTextures(root, Ostrel::TextureSizeLimits(1, 0xFFFFFFFFu, true, true));
    Ostrel::TextureManager* textures = textureManager();
    Ostrel::Texture2D* splash = nullptr;
    if (!textures || !textures->findTexture2D(L"PUBLISHER_SPLASH", splash) || !splash)
        return;
    Ostrel::Sprite* sprite = m_d3d->getSprites() ? &m_d3d->getSprites()->getSprite() : nullptr;
    const uint32_t start = crt::getTickCount();
    // The splash stands still: it is presented once, and again after a
    // window event (shown again, uncovered); between them the game waits.
    bool drawn = false;
    uint64_t drawnMessages = 0;
    while (crt::getTickCount() - start < kPublisherSplashMs) {
        bool took = false;
        const bool running = m_engine->pumpMessages([&took](const MSG&) {
            took = true;
            return false; // exactly one message per round
        });
        if (!running) {
            quit = true;
            return;
        }
        if (took)
            continue;
        IDirect3DDevice9* device = m_d3d->getDevice();
        const bool due = !drawn || m_engine->getMessageCount() != drawnMessages;
        if (due && device && sprite && m_d3d->checkDevice()) {
            drawn = true;
            drawnMessages = m_engine->getMessageCount();
            device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFFFFFFFFu, 1.0f, 0);
            if (SUCCEEDED(device->BeginScene())) {
                RECT screen{0, 0, LONG(m_d3d->getWidth()), LONG(m_d3d->getHeight())};
                m_d3d->getScreenRect(&screen);
                const FRECT target(float(screen.left), float(screen.top), float(screen.right), float(screen.bottom));
                if (sprite->Begin(0, nullptr)) {
                    sprite->DrawTiledInRect(splash, nullptr, &target, Ostrel::SpriteDrawMode(1),
                                            Ostrel::SpriteDrawMode(1), 0xFFFFFFFFu);
                    sprite->End();
                }
                device->EndScene();
            }
            device->Present(nullptr, nullptr, nullptr, nullptr);
        }
        const uint32_t spent = crt::getTickCount() - start;
        if (spent < kPublisherSplashMs)
            win32::waitForMessage(std::min<uint32_t>(kPublisherSplashMs - spent, 100));
    }
}

void SolitaireGame2::lookUpCursors() {
    Ostrel::AnimationLibrary& animations = Ostrel::AnimationLibrary::instance();
    for (size_t i = 0; i < kCursorCount; ++i)
        m_cursorAnimations[i] = animations.findAnimation(kCursorNames[i]);
}

bool SolitaireGame2::loadingProgress(const float& fraction, bool redraw) {
    if (!m_loadingScreen)
        return true;
    if (auto* bar = dynamic_cast<Ostrel::GUIProgressBar*>(m_loadingScreen->findChild(L"LS_SplashProgress")))
        if (fraction >= 0.0f)
            bar->setFraction(fraction);
    // The bar is presented before the messages are read: reading them hands
    // the frame to the display server, so it stands on the screen through
    // the whole next step instead of showing only once that step is done.
    if (redraw && m_d3d && m_d3d->checkDevice())
        showSplashScreen();
    return m_engine->pumpMessages();
}

void SolitaireGame2::showSplashScreen() {
    if (!m_loadingScreen || !m_d3d)
        return;
    GUIWindow* screen = m_loadingScreen->findChild(L"L_SplashScreen");
    IDirect3DDevice9* device = m_d3d->getDevice();
    if (!screen || !device)
        return;
    screen->getOptions().m_visible = true;
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, kLoadingGrey, 1.0f, 0);
    if (SUCCEEDED(device->BeginScene())) {
        screen->drawRoot(true);
        device->EndScene();
    }
    device->Present(nullptr, nullptr, nullptr, nullptr);
    screen->getOptions().m_visible = false;
}

void SolitaireGame2::applyMouseCursor() {
    const int32_t choice = m_globals ? std::clamp(m_globals->getCursor(), 0, MyGlobals::kCursorCount - 1) : 0;
    m_engine->getParams().m_dinput.m_hardwareCursor = choice == 3;
    if (choice == 3) {
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
        while (ShowCursor(TRUE) < 0) {
        }
    } else {
        while (ShowCursor(FALSE) >= 0) {
        }
    }
}

void SolitaireGame2::saveOnClose() {
    // A game stopped while loading writes neither the profiles nor a new
    // style selection: what it would write is not what the player had.
    if (!m_loaded)
        return;
    m_profiles->save();
    if (m_globals) {
        XMLNode& selection = m_globals->getStyleSelection();
        selection.clear();
        StyleManager::instance().saveSelection(selection);
    }
}

void SolitaireGame2::noteSettingsChanged() {
    if (!m_loaded || m_bindingGui)
        return;
    m_settingsSaveIn = 0.5;
}

void SolitaireGame2::saveSettingsNow() {
    m_settingsSaveIn = -1.0;
    saveOnClose();
    m_engine->saveConfig();
}

SolitaireGame2::~SolitaireGame2() {
    saveOnClose();
    if (m_loadingScreen)
        m_loadingScreen->release();
    m_loadingScreen = nullptr;
    for (GUIWindow* window : m_profilNameWindows)
        if (window)
            window->release();
    m_profilNameWindows.clear();
    if (m_newProfil)
        m_newProfil->release();
    m_newProfil = nullptr;
    releaseBindState();
    stopMusic();
    if (m_veilTexture)
        m_veilTexture->release();
    m_veilTexture = nullptr;
    if (Ostrel::guiSpriteRenderer() == (m_d3d && m_d3d->getSprites() ? &m_d3d->getSprites()->getSprite() : nullptr))
        m_tableRenderer.setSprite(nullptr);
}

// ---------------------------------------------------------------------------
// Frame

void SolitaireGame2::onTick() {
    if (Ostrel::DirectInputInterface* input = m_engine->getDirectInput())
        input->update();
}

bool SolitaireGame2::isMenuActive(const wchar_t* name) const {
    Ostrel::GUIMenuN* menu = m_menus ? m_menus->findMenu(name) : nullptr;
    return menu && menu->isActive();
}

D3DXVECTOR2 SolitaireGame2::pointerPosition() const {
    Ostrel::DirectInputInterface* input = m_engine->getDirectInput();
    if (!input)
        return D3DXVECTOR2(0.0f, 0.0f);
    const Ostrel::MouseState& mouse = input->getInputState()->m_mouseState;
    return D3DXVECTOR2(mouse.m_pixelX, mouse.m_pixelY);
}

void SolitaireGame2::update() {
    Ostrel::PerfTimer* timer = m_engine->getTimer();
    const double clockDt = timer->getRealDelta();
    double realDt = clockDt;
    const double gameDt = timer->getGameDelta();

    // Input that wakes a resting loop starts what it starts from its first
    // step, not from the time the loop rested (nothing moved meanwhile).
    const uint64_t messages = m_engine->getMessageCount();
    if (m_engine->isResting() && messages != m_updateMessages)
        realDt = std::min(realDt, m_engine->getUpdateStep());
    m_updateMessages = messages;

    // 1. Screens, menus, tutorial strips: on every update.
    if (m_guiSystem)
        m_guiSystem->update(realDt);
    m_menus->update(realDt);
    m_tutorialRegistry->update(realDt);
    SolTutorialManager::instance()->closeIfRunOut();
    if (const wchar_t* notice = std::exchange(m_queuedNotice, nullptr))
        showNotice(notice);
    if (m_settingsSaveIn >= 0.0) {
        m_settingsSaveIn -= clockDt;
        if (m_settingsSaveIn < 0.0)
            saveSettingsNow();
    }

    // 2. Texture clock in whole milliseconds (the nudge keeps a product such
    // as 6.9999999 from losing one); idle textures are checked once a second.
    if (clockDt > 0.0)
        Ostrel::BaseTexture::s_textureTick += uint32_t(clockDt * 1000.0 + 1e-6);
    m_textureTickTime += clockDt;
    // A screen at rest or redrawn in parts still shows what its last whole
    // frame drew: its textures are in use though nothing draws them. Idle
    // textures are looked for only while whole frames are drawn.
    if (m_textureTickTime > 1.0 && m_wholeFrameShown) {
        m_engine->sigTextureTick();
        m_textureTickTime = 0.0;
    }

    // 3.
    if (!m_windowActive)
        return;

    // The running mini-game, on the game clock (it stands while paused).
    if (m_minigames)
        m_minigames->update(gameDt);

    // 4.
    if (isMenuActive(L"NEUESPROFIL"))
        colourNewProfilName();

    const D3DXVECTOR2 pointer = pointerPosition();
    // The particles this screen steps: all of them in a running game, the
    // menus' layer elsewhere, none while the game's clock stands.
    if (isMenuActive(L"INGAMEMENU")) {
        m_steppedParticleLayer = gameDt > 0.0 ? 0xFFFF : -1;
        updateInGame(realDt, gameDt, pointer);
    } else {
        m_steppedParticleLayer = 2;
        // 6. Outside the game card and menu animations go on in real time.
        m_edgeScrollFlags = 0;
        m_particles->update(float(realDt), ExtendedTutorialList::instance()->isRunning() ? 0xFFFF : 2);
        m_cards->update(0.0, realDt, m_tableRenderer.screenToTable(pointer));
    }

    // 7. The delay before the evaluation screen.
    if (m_gameEndState != 0)
        updateEvaluationDelay(realDt);

    // 8. Points count-up of the evaluation screen.
    // The label's text is written by the evaluation screen's fill.
    if (m_countUpLabel && isMenuActive(L"AUSWERTUNGMENU")) {
        m_countUp.update(float(realDt));
        if (m_countUp.m_progress >= 1.0f)
            m_countUpLabel = nullptr;
    }

    // 9. The card tooltip's anchor follows the pointer. The anchor is a bare
    // window that draws nothing: its moves change the screen only through
    // the tooltip, whose own changes are noted.
    if (m_cardTooltipAnchor && m_cardTooltipShown) {
        const Ostrel::ScreenChangesHeld unseen;
        GUIWindow* parent = m_cardTooltipAnchor->getParent();
        const FRECT parentRect = parent ? parent->getRect() : FRECT(0.0f, 0.0f, 0.0f, 0.0f);
        Ostrel::GUIRect& rect = m_cardTooltipAnchor->getGUIRect();
        rect.getPosParams().m_off = D3DXVECTOR2(pointer.x - 4.0f - parentRect.left, pointer.y - 4.0f - parentRect.top);
        rect.getSizeParams().m_off = D3DXVECTOR2(8.0f, 8.0f);
        m_cardTooltipAnchor->updateLayout();
    }

    // 10. Music.
    checkMusicEnd(realDt);

    // 11. The pulse of the next campaign level.
    m_levelPulse -= gameDt;
    if (m_levelPulse <= -0.8)
        m_levelPulse = 0.0;

    // 12. A running story scene, on real time.
    updateStory(realDt);

    // 13. At most one display fades per update.
    auto fade = [realDt](float& value, float target) {
        if (value < target)
            value = std::min(target, value + float(realDt));
        else
            value = std::max(target, value - float(realDt));
        value = std::clamp(value, 0.0f, 1.0f);
    };
    if (m_gameNameShow != m_gameNameShowTarget)
        fade(m_gameNameShow, m_gameNameShowTarget);
    else if (m_helpShow != m_helpShowTarget)
        fade(m_helpShow, m_helpShowTarget);

    // 14. Texture animations: the cursors play forward while pressing and
    // back on release; the power badges stand still.
    // A new frame of an animation on the screen changes the screen; one of
    // the cursor's, the place where the cursor is drawn.
    enum class Shown { No, OnScreen, AsCursor };
    auto animate = [](Ostrel::Texture2DAnimation* animation, double dt, Shown shown) {
        if (!animation)
            return;
        const Ostrel::AnimationFrame* before = &animation->getCurrentFrame();
        animation->update(dt);
        if (&animation->getCurrentFrame() == before)
            return;
        if (shown == Shown::OnScreen)
            Ostrel::noteScreenChange();
        else if (shown == Shown::AsCursor)
            Ostrel::noteScreenChangeFoundByDrawer();
    };
    for (size_t i = 0; i < m_animatedObjectAnimations.size(); ++i)
        animate(m_animatedObjectAnimations[i], realDt,
                i < m_animatedObjects.size() && isShownOnScreen(m_animatedObjects[i]) ? Shown::OnScreen : Shown::No);
    Ostrel::DirectInputInterface* input = m_engine->getDirectInput();
    const bool pressed = input && input->getInputState()->m_mouseState.isButtonDown(Ostrel::MOUSE_LEFT);
    const double cursorDt = pressed ? realDt : -realDt;
    // Only the cursor picture drawn counts: the player's choice of the three.
    const bool ownCursor = input && input->isSystemCursorHidden();
    const int32_t cursorChoice = m_globals ? std::clamp(m_globals->getCursor(), 0, MyGlobals::kCursorCount - 1) : 0;
    for (size_t i = kCursorPictures; i < kCursorGods; ++i)
        animate(m_cursorAnimations[i], cursorDt,
                ownCursor && int32_t(i - kCursorPictures) == cursorChoice ? Shown::AsCursor : Shown::No);
    for (size_t i = kCursorArrows; i < kCursorPictures; ++i)
        animate(m_cursorAnimations[i], realDt, ownCursor && m_edgeScrollFlags != 0 ? Shown::AsCursor : Shown::No);
    // The library's tutorial arrow is never drawn itself: a window that shows
    // it draws a copy of its own, whose frames that window's update notes.
    animate(m_tutorialArrowAnimation, realDt, Shown::No);
    bool starShown = false;
    for (const auto& medal : m_medalWindows)
        starShown = starShown || (medal.second && isShownOnScreen(medal.second));
    animate(m_medalStarAnimation, realDt, starShown ? Shown::OnScreen : Shown::No);

    // 15. Campaign buildings swing.
    updateBuildingPops(realDt);

    // 16. Achievement pop-ups, one after the other.
    if (m_achivementPopup) {
        if (m_popupTimer > 0.0f) {
            m_popupTimer -= float(realDt);
            if (m_popupTimer <= 0.0f)
                hideAchivementPopup();
        } else if (!m_pendingAchivements.empty() && canShowAchivementPopup(m_pendingAchivements.front())) {
            Achivement* next = m_pendingAchivements.front();
            m_pendingAchivements.pop_front();
            showAchivementUnlocked(next);
        }
    }
}

void SolitaireGame2::updateInGame(const double& realDt, const double& gameDt, const D3DXVECTOR2& pointer) {
    // 5.1
    m_stepAccumulator += gameDt;
    ExtendedTutorialList::instance()->update(float(gameDt));

    // 5.2 The accumulated steps run as one step of at most a second.
    if (m_stepAccumulator > m_stepLength) {
        const double n = std::floor(m_stepAccumulator / m_stepLength);
        const double dt = std::min(n * m_stepLength, 1.0);
        m_stepAccumulator = std::fmod(m_stepAccumulator, m_stepLength);

        GUIWindow* hover = m_guiSystem ? m_guiSystem->getHoverWindow() : nullptr;
        const bool overWindow = hover && hover->getOptions().m_inputIgnore == 0 && hover != m_cardTooltipAnchor;
        // A card raised on a pile that stands at a fixed place of the view holds the scrolling back.
        const bool scroll = !overWindow && !m_cards->isHoverOnDynamicPile();
        m_edgeScrollFlags = m_tableCamera.update(dt, &pointer, scroll);
        m_cards->update(dt, dt, m_tableRenderer.screenToTable(pointer));
        m_particles->update(float(dt), 0xFFFF);
        m_hintRecharge.update(float(dt));
        updateLevelGoals();

        // Reminders of full power bars and of a full hint bar.
        auto remind = [this, realDt](Ostrel::GUIProgressBar* bar, float& timer, const wchar_t* emitter) {
            if (!bar || bar->getFraction() < 1.0f)
                return;
            timer -= float(realDt);
            if (timer > 0.0f)
                return;
            timer = Ostrel::randomFloat(5.0f, 10.0f);
            const FRECT r = bar->getRect();
            const D3DXVECTOR2 centre((r.left + r.right) * 0.5f, (r.top + r.bottom) * 0.5f);
            m_particles->spawnAlongPath(emitter, centre, centre, 0.25f, 2);
        };
        for (size_t i = 0; i < m_godBars.size() && i < m_godReminderTimers.size(); ++i)
            remind(m_godBars[i], m_godReminderTimers[i], L"GOD_READY_EMITTER_ERINNERN");
        remind(m_hintBar, m_hintReminderTimer, L"TIPP_READY_EMITTER_ERINNERN");
    }

    // 5.3 With the game clock paused the cards still animate on real time,
    // except behind the strip of a found extra card.
    if (gameDt == 0.0) {
        // The hands-on tutorial's sparks go on while its strip holds the clock.
        if (ExtendedTutorialList::instance()->isRunning())
            m_particles->update(float(realDt), 0xFFFF);
        Ostrel::TutorialStrip* strip = m_tutorialRegistry->getCurrentStrip();
        const bool frozen =
            isMenuActive(L"TUTORIALMENU") && strip && strip->getName() == L"EXTRACARD_FOUND";
        m_cards->update(0.0, frozen ? 0.0 : realDt, m_tableRenderer.screenToTable(pointer));
    }

    // 5.4 Play time.
    if (m_playTimeAchivement)
        m_playTimeAchivement->setValue(m_playTimeAchivement->getValue() + float(gameDt));
}

void SolitaireGame2::updateEvaluationDelay(const double& realDt) {
    const float previous = m_evaluationDelay;
    m_evaluationDelay = previous - float(realDt);
    if (m_skipEvaluationDelay)
        m_evaluationDelay = -1.0f;
    if (m_storyGame) {
        if (previous >= m_storyEvaluationDelay && m_storyEvaluationDelay >= m_evaluationDelay) {
            size_t index = 0;
            const wchar_t* cue = L"LOSE";
            switch (m_finishMedal) {
            case 2: index = 1; cue = L"BRONZE"; break;
            case 3: index = 2; cue = L"SILBER"; break;
            case 4: index = 3; cue = L"GOLD"; break;
            case 5: index = 4; cue = L"PERFEKT"; break;
            default: break;
            }
            if (GUIWindow* medal = m_medalWindows[index].first) {
                medal->blendToAnimationGoal(L"AN", 1.0, false);
                playCue(cue);
            }
        }
        if (previous > 1.0f && 1.0f >= m_evaluationDelay)
            for (auto& pair : m_medalWindows)
                if (pair.first)
                    pair.first->blendToAnimationGoal(L"WEG", 1.0, false);
    }
    if (m_evaluationDelay <= 0.0f) {
        playCue(L"COUNT_POINTS");
        m_menus->activateMenu(L"AUSWERTUNGMENU", -1.0);
        m_gameEndState = 0;
    }
}

void SolitaireGame2::colourNewProfilName() {
    GUIWindow* window = m_guiSystem ? m_guiSystem->findWindow(L"NP_ProfilName_LABEL") : nullptr;
    auto* label = dynamic_cast<Ostrel::GUILabel*>(window);
    if (!label)
        if (auto* button = dynamic_cast<Ostrel::GUIButton*>(window))
            label = button->getLabel();
    if (!label)
        return;
    const wchar_t* style = m_profiles->findProfil(label->getText()) ? L"NP_FontStyle_ERR" : L"NP_FontStyle_OK";
    label->setFontStyle(style, 0);
    label->setFontStyle(style, 1);
}

void SolitaireGame2::updateBuildingPops(const double& realDt) {
    for (size_t i = 0; i < m_buildingPops.size() && i < m_buildingWindows.size() && i < m_buildingGoals.size(); ++i) {
        BuildingPop& pop = m_buildingPops[i];
        GUIWindow* w = m_buildingWindows[i];
        if (pop.timeLeft < 0.0f || m_buildingGoals[i].empty() || !w)
            continue;
        pop.timeLeft -= float(realDt) * pop.speed;
        w->setAnimationGoal(m_buildingGoals[i]);
        if (pop.timeLeft > 0.0f) {
            w->setAnimationGoal(m_buildingGoals[i]);
            const FRECT old = w->getRect();
            Ostrel::GUIRect& rect = w->getGUIRect();
            rect.setAnchor(20); // bottom centre
            rect.getPosParams().m_rel = D3DXVECTOR2(0.0f, 0.0f);
            rect.getSizeParams().m_rel = D3DXVECTOR2(0.0f, 0.0f);
            float s = std::fmod(pop.timeLeft + 0.5f, 2.0f);
            if (s > 1.0f)
                s = 2.0f - s;
            const float k = pop.duration > 0.0f ? pop.timeLeft / pop.duration * pop.amplitude : 0.0f;
            const float width = (((1 - k) - (1 + k)) * s + (1 + k)) * (old.right - old.left);
            const float height = (((1 + k) - (1 - k)) * s + (1 - k)) * (old.bottom - old.top);
            rect.getSizeParams().m_off = D3DXVECTOR2(width, height);
            GUIWindow* parent = w->getParent();
            const FRECT p = parent ? parent->getRect() : FRECT(0.0f, 0.0f, 0.0f, 0.0f);
            rect.getPosParams().m_off =
                D3DXVECTOR2((old.left + old.right) * 0.5f - width * 0.5f - p.left, old.bottom - height - p.top);
            w->updateLayout();
        } else if (pop.timeLeft > -1.0f) {
            w->setAnimationGoal(m_buildingGoals[i]);
            pop.timeLeft = -1.0f;
        }
    }
}

void SolitaireGame2::render() {
    IDirect3DDevice9* device = m_d3d ? m_d3d->getDevice() : nullptr;
    const bool partial = m_partialFrame && device;
    m_partialFrame = false;
    m_wholeFrameShown = !partial;
    if (!partial) {
        m_tableRenderer.drawPlaceNext(nullptr, true);
        drawFrame();
        m_tableRenderer.placesDrawn();
        if (device)
            device->Present(nullptr, nullptr, nullptr, nullptr);
        return;
    }
    // The back buffer keeps the last frame outside the clip; where nothing
    // shown changed the last frame stands.
    std::array<RECT, 2 * Ostrel::ScreenParts::kMost> shown;
    size_t count = 0;
    for (const Ostrel::ScreenParts* places : {&m_placesInFull, &m_partialAreas})
        for (const RECT& r : *places) {
            device->setBackBufferClip(&r);
            // A place drawn in full for the table's own changes alone may
            // start from a picture of the table held beneath them.
            bool guiChanged = false;
            for (const RECT& g : m_guiPlaces)
                guiChanged = guiChanged || Ostrel::screenAreasMeet(g, r);
            // One that a later place holds is drawn there again and sent with it.
            bool drawnAgain = false;
            if (places == &m_placesInFull)
                for (const RECT& later : m_partialAreas)
                    drawnAgain = drawnAgain || Ostrel::screenAreaHolds(later, r);
            m_tableRenderer.drawPlaceNext(&r, places == &m_placesInFull, !guiChanged, drawnAgain);
            drawFrame();
            if (!drawnAgain)
                shown[count++] = r;
        }
    m_tableRenderer.placesDrawn();
    device->setBackBufferClip(nullptr);
    // Only those places are sent to the window.
    if (count > 0)
        device->presentAreas(shown.data(), count);
}

void SolitaireGame2::drawFrame() {
    const D3DXVECTOR2 pointer = pointerPosition();
    IDirect3DDevice9* device = m_d3d ? m_d3d->getDevice() : nullptr;
    if (!device)
        return;
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, kLoadingGrey, 1.0f, 0);
    // A mini-game composes what it draws outside the GUI before the GUI draws it.
    if (m_minigames)
        m_minigames->render();
    m_tableRenderer.setDrawFlags(0xFFFFFFFFu);
    if (SUCCEEDED(device->BeginScene())) {
        if (m_guiSystem)
            m_guiSystem->draw();
        Ostrel::BaseSprite* sprite = Ostrel::guiSpriteRenderer();
        if (sprite && sprite->Begin(D3DXSPRITE_ALPHABLEND, nullptr)) {
            RECT screen{0, 0, LONG(m_d3d->getWidth()), LONG(m_d3d->getHeight())};
            m_d3d->getScreenRect(&screen);
            if (!m_windowActive)
                drawPauseOverlay(screen);
            Ostrel::DirectInputInterface* input = m_engine->getDirectInput();
            if (input && input->isSystemCursorHidden())
                drawCursor(*sprite, screen, pointer);
            sprite->End();
        }
        device->EndScene();
    }
}

void SolitaireGame2::drawPauseOverlay(const RECT& screen) {
    Ostrel::BaseSprite* sprite = Ostrel::guiSpriteRenderer();
    // Black at alpha 160 over the whole screen, then "PAUSE" in its middle.
    const FRECT all(float(screen.left), float(screen.top), float(screen.right), float(screen.bottom));
    if (m_veilTexture)
        sprite->DrawTiledInRect(m_veilTexture, nullptr, &all, Ostrel::SpriteDrawMode(1),
                                Ostrel::SpriteDrawMode(1), 0xA0000000u);
    if (Ostrel::D3DXFontInterface* fonts = fontInterface()) {
        RECT rect = screen;
        fonts->drawText(L"PauseFont", m_engine->getLanguageManager()->getString(L"PAUSE"), rect,
                        DT_CENTER | DT_VCENTER, std::wstring(L"PauseText"));
    }
}

void SolitaireGame2::drawCursor(Ostrel::BaseSprite& sprite, const RECT& screen, const D3DXVECTOR2& pointer) {
    const float width = float(screen.right - screen.left);
    const float s = width / 32.0f;
    const int32_t choice = m_globals ? std::clamp(m_globals->getCursor(), 0, MyGlobals::kCursorCount - 1) : 0;
    auto drawFrame = [&sprite](Ostrel::Texture2DAnimation* animation, const FRECT& rect, int modeX, int modeY) {
        if (!animation)
            return;
        Ostrel::AnimationFrame& frame = animation->getCurrentFrame();
        if (!frame.getTexture())
            return;
        const RECT source = frame.getRect();
        sprite.DrawTiledInRect(frame.getTexture(), &source, &rect, Ostrel::SpriteDrawMode(modeX),
                                Ostrel::SpriteDrawMode(modeY), 0xFFFFFFFFu);
    };
    // A mini-game's pointer picture: in place of the pointer, or beside it
    // at its second position (sizes in pixels of the 1024 x 768 screen).
    const MinispielCursor& minigameCursor = MinispielCursor::instance();
    bool pointerReplaced = false;
    if (Ostrel::Texture2DAnimation* image = minigameCursor.getImage()) {
        const float sx = float(screen.right - screen.left) / 1024.0f;
        const float sy = float(screen.bottom - screen.top) / 768.0f;
        if (minigameCursor.m_useSecondPosition) {
            const D3DXVECTOR2 at = minigameCursor.m_secondPosition;
            drawFrame(image, FRECT(at.x, at.y, at.x + 50.0f * sx, at.y + 50.0f * sy), 1, 1);
        } else {
            pointerReplaced = true;
            FRECT rect(pointer.x, pointer.y, pointer.x, pointer.y);
            if (minigameCursor.m_useSize) {
                const D3DXVECTOR2 size(minigameCursor.m_size.x * sx, minigameCursor.m_size.y * sy);
                const D3DXVECTOR2 at(pointer.x + minigameCursor.m_centreOffset.x * sx,
                                     pointer.y + minigameCursor.m_centreOffset.y * sy);
                rect = FRECT(at.x, at.y, at.x + size.x, at.y + size.y);
            } else if (image->getCurrentFrame().getTexture()) {
                const RECT source = image->getCurrentFrame().getRect();
                rect.right += float(source.right - source.left);
                rect.bottom += float(source.bottom - source.top);
            }
            drawFrame(image, rect, 1, 1);
        }
    }
    // The game's own cursor pictures (choice 3 is the system arrow).
    if (choice < 3 && !pointerReplaced)
        drawFrame(m_cursorAnimations[kCursorPictures + size_t(choice)],
                  FRECT(pointer.x, pointer.y, pointer.x + s, pointer.y + s), 12, 0);
    // Edge-scroll arrow.
    if (m_edgeScrollFlags != 0) {
        const size_t column = (m_edgeScrollFlags & 1) ? 0 : (m_edgeScrollFlags & 4) ? 2 : 1;
        const size_t row = (m_edgeScrollFlags & 2) ? 0 : (m_edgeScrollFlags & 8) ? 2 : 1;
        FRECT rect(pointer.x + s, pointer.y + s, pointer.x + 2 * s, pointer.y + 2 * s);
        const FRECT bounds(float(screen.left), float(screen.top), float(screen.right), float(screen.bottom));
        rect.moveInside(bounds);
        drawFrame(m_cursorAnimations[kCursorArrows + column + 3 * row], rect, 1, 1);
    }
    // Badge of the armed power.
    const ClickMode mode = isMenuActive(L"INGAMEMENU") ? m_cards->getClickMode() : ClickMode(0);
    static constexpr size_t kBadge[5] = {0, 0, 3, 2, 1};
    if (mode >= 1 && mode <= 4) {
        const float g = width * 50.0f / 1024.0f;
        const D3DXVECTOR2 at = choice == 3 ? pointer + D3DXVECTOR2(15.0f, 20.0f) : pointer + D3DXVECTOR2(s, s);
        drawFrame(m_cursorAnimations[kCursorGods + kBadge[mode]], FRECT(at.x, at.y, at.x + g, at.y + g), 12, 12);
    }
}

// ---------------------------------------------------------------------------
// Mouse, keys and screenshots

void SolitaireGame2::playCue(const wchar_t* cue) {
    Ostrel::SoundInterface* sound = m_engine->getSoundInterface();
    Ostrel::Soundbank* bank = sound ? sound->getDefaultSoundbank() : nullptr;
    if (!bank)
        return;
    // Fire and forget.
    if (Ostrel::PlayingSoundCue* playing = bank->playCue(cue, true))
        playing->release();
}

bool SolitaireGame2::guiTakesInput() const {
    GUIWindow* hover = m_guiSystem ? m_guiSystem->getHoverWindow() : nullptr;
    return hover && hover->getOptions().m_inputIgnore == 0 && hover != m_cardTooltipAnchor;
}

bool SolitaireGame2::releaseHeldBackTutorials() {
    if (!m_tutorialsHeldBack)
        return false;
    m_tutorialsHeldBack = false;
    if (Ostrel::GUIMenuN* current = m_menus->getCurrentMenu())
        onMenuOpened(*current, current);
    // Over the name dialog no tip shows (they wait for the first screen of the
    // game): the input is the player's, for the dialog.
    return !isMenuActive(L"NEUESPROFIL");
}

bool SolitaireGame2::endStartDisplays() {
    if (m_gameNameWindow && m_gameNameShowTarget > 0.5f) {
        m_gameNameShowTarget = 0.0f;
        m_gameNameWindow->blendToAnimationGoal(L"AUS", 1.0, false);
        if (m_helpCentred)
            centerHelpButton();
        return true;
    }
    if (m_helpButton && m_helpShowTarget > 0.5f) {
        m_helpShowTarget = 0.0f;
        m_helpButton->blendToAnimationGoal(L"AUS", 1.0, false);
        return true;
    }
    return false;
}

void SolitaireGame2::onMouseDown(Ostrel::MouseState& mouse, const Ostrel::OstrelMouseButton& button) {
    if (releaseHeldBackTutorials())
        return;
    if (m_gameEndState != 0 && m_evaluationDelay > 0.0f)
        m_skipEvaluationDelay = true;
    if (m_guiSystem)
        m_guiSystem->onMouseDown(mouse, button);
    // The rules and the game's name leave at the first press, which still
    // counts: the first drag after a deal is a drag, not a dismissal.
    endStartDisplays();
    m_tablePressed = false;
    if (!handsOnPressReachesTable() && guiTakesInput()) {
        playCue(L"KLICK2");
        return;
    }
    if (m_tableCamera.onMouseButton(mouse, button))
        return;
    if (!isMenuActive(L"INGAMEMENU"))
        return;
    if (m_cards->getClickMode() != 0 && button != Ostrel::MOUSE_LEFT) {
        m_cards->setClickMode(ClickMode(0));
        return;
    }
    if (m_tableMouse)
        m_tableMouse->onMouseDown(mouse, button, m_tableRenderer.screenToTable(pointerPosition()));
    m_tablePressed = true;
}

void SolitaireGame2::onMouseUp(Ostrel::MouseState& mouse, const Ostrel::OstrelMouseButton& button) {
    if (m_guiSystem)
        m_guiSystem->onMouseUp(mouse, button);
    if (guiTakesInput()) {
        playCue(L"KLICK");
        // A drag that began on the table ends there, wherever it is released.
        if (!m_tablePressed)
            return;
    }
    if (!isMenuActive(L"INGAMEMENU"))
        return;
    if (m_tableMouse)
        m_tableMouse->onMouseUp(mouse, button, m_tableRenderer.screenToTable(pointerPosition()));
    m_tablePressed = false;
}

void SolitaireGame2::onMouseMove(Ostrel::MouseState& mouse, const Ostrel::OstrelAchse& axis) {
    if (m_guiSystem)
        m_guiSystem->onMouseMove(mouse, axis);
    // A drag that began on the table follows the pointer over windows too.
    if (guiTakesInput() && !m_tablePressed)
        return;
    if (m_tableCamera.onMouseAxis(mouse, axis))
        return;
    if (isMenuActive(L"INGAMEMENU") && m_tableMouse)
        m_tableMouse->onMouseMove(mouse, axis, m_tableRenderer.screenToTable(pointerPosition()));
}

void SolitaireGame2::onMouseDoubleClick(Ostrel::MouseState& mouse, const Ostrel::OstrelMouseButton& button) {
    if (releaseHeldBackTutorials())
        return;
    endStartDisplays();
    // The second press of a double click is a press like any other for the
    // GUI, which sees every press (a list's arrow clicked twice quickly
    // scrolls twice; a mini-game on the GUI takes both clicks); the table
    // takes it as a double click.
    if (m_guiSystem)
        m_guiSystem->onMouseDown(mouse, button);
    if (guiTakesInput()) {
        playCue(L"KLICK2");
        return;
    }
    if (m_tableCamera.onMouseButton(mouse, button))
        return;
    if (isMenuActive(L"INGAMEMENU") && m_tableMouse)
        m_tableMouse->onMouseDoubleClick(mouse, button, m_tableRenderer.screenToTable(pointerPosition()));
}

void SolitaireGame2::onKeyPressed(Ostrel::KeyState&, const unsigned char& key) {
    if (releaseHeldBackTutorials())
        return;
    if (key == kScreenshotKey)
        takeScreenshot();
    endStartDisplays();
}

std::wstring SolitaireGame2::nextScreenshotName() {
    for (;;) {
        std::wstring name = L"Screenshot_" + std::to_wstring(g_screenshotCounter) + L".png";
        if (!Ostrel::File::exists(name, nullptr))
            return name;
        ++g_screenshotCounter;
    }
}

bool SolitaireGame2::takeScreenshot() {
    IDirect3DDevice9* device = m_d3d ? m_d3d->getDevice() : nullptr;
    if (!device)
        return false;
    IDirect3DSurface9* target = nullptr;
    IDirect3DSurface9* copy = nullptr;
    bool written = false;
    // A system-memory copy of the frame as it is drawn: its size and format
    // (the present parameters may name a format the back buffer was not made in).
    D3DSURFACE_DESC frame{};
    if (SUCCEEDED(device->GetRenderTarget(0, &target)) && SUCCEEDED(target->GetDesc(&frame)) &&
        SUCCEEDED(device->CreateOffscreenPlainSurface(frame.Width, frame.Height, frame.Format, D3DPOOL_SYSTEMMEM,
                                                      &copy, nullptr)) &&
        SUCCEEDED(device->GetRenderTargetData(target, copy))) {
        const std::wstring name = nextScreenshotName();
        ++g_screenshotCounter;
        written = SUCCEEDED(D3DXSaveSurfaceToFileW(name.c_str(), D3DXIFF_PNG, copy, nullptr, nullptr));
        if (!written)
            Ostrel::logWarning(L"The screenshot " + name + L" could not be written.");
    }
    if (copy)
        copy->Release();
    if (target)
        target->Release();
    return written;
}

void SolitaireGame2::onWindowActivated(const bool& active) {
    m_windowActive = active;
    if (active) {
        m_engine->getTimer()->update();
        m_engine->getTimer()->update();
    }
    if (m_music)
        m_music->onWindowActivated(active);
}

} // namespace Solitaire
