/*
 * Loads the mini-games and runs one of them at a time. load reads the resource files and makes the
 * games, initGUI then binds the shared windows and has the games build theirs, and setActiveGame
 * starts or stops one. While a game is active, update advances it together with its clock and
 * timer bars, and lets go of it once its end is reported. m_helpShown holds the clock still while
 * the help is open. The active game and its bars are held by reference, so they outlast a change
 * made in the middle of a frame.
 */
#include "minigames/MinispielManager.h"

#include "core/Logger.h"
#include "core/data/XMLNode.h"
#include "core/text/LanguageManager.h"
#include "core/text/Text.h"
#include "engine/OstrelEngine.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/AnimationLibrary.h"
#include "graphics2d/Texture.h"
#include "graphics2d/TextureManager.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "gui/controls/GUIButton.h"
#include "gui/controls/GUILabel.h"
#include "gui/controls/GUIProgressBar.h"
#include "gui/fonts/FontInterface.h"
#include "minigames/MinispielCursor.h"
#include "minigames/MinispielKinds.h"
#include "minigames/MinispielRandom.h"

#include <cmath>

namespace Solitaire {

using Ostrel::GUIButton;
using Ostrel::GUILabel;
using Ostrel::GUIProgressBar;
using Ostrel::GUISystem;
using Ostrel::GUIWindow;
using Ostrel::XMLNode;

namespace {

// A file the definitions file names must stay inside the program's data:
// a relative path without drive, root or "..".
bool isDataPath(const std::wstring& path) {
    // A leading separator means a root, and the colon test below catches a drive such as "C:".
    if (path.empty() || path[0] == L'\\' || path[0] == L'/')
        return false;
    if (path.size() >= 2 && path[1] == L':')
        return false;
    size_t start = 0;
    // The path is checked part by part: "a\..\b" fails on its middle part, while "a..b" passes
    // because only a whole part counts. The <= admits the empty part after a closing separator,
    // which does no harm.
    while (start <= path.size()) {
        size_t end = path.find_first_of(L"\\/", start);
        if (end == std::wstring::npos)
            end = path.size();
        if (path.compare(start, end - start, L"..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

// Every child of that name with a readable FILE, read and handed to the reader.
template <class Reader> void loadFiles(XMLNode& root, const wchar_t* key, Reader&& reader) {
    // An entry without FILE, with a refused path or with an unreadable file is passed over, and
    // the ones after it still load.
    const uint32_t count = root.countChildren(key);
    for (uint32_t i = 0; i < count; ++i) {
        const XMLNode* child = root.findChild(key, int32_t(i));
        const Ostrel::XMLAttribute* file = child ? child->findAttribute(L"FILE") : nullptr;
        if (!file)
            continue;
        if (!isDataPath(file->getValue())) {
            Ostrel::logError(L"The mini-games name the file \"" + file->getValue() +
                             L"\" outside the game's data; it is not read.");
            continue;
        }
        // The node lives for one round of the loop, so a reader must not keep pointers into it.
        XMLNode node;
        if (!node.load(file->getValue(), 0)) {
            Ostrel::logError(L"The mini-games' file \"" + file->getValue() + L"\" could not be read.");
            continue;
        }
        reader(node);
    }
}

// "a" gives a; "a b" gives a / b; nothing keeps the value.
void readOffset(XMLNode& root, const wchar_t* key, float& value) {
    Ostrel::XMLAttribute* a = root.findAttribute(key);
    if (!a)
        return;
    Ostrel::XMLSplitList items = a->split(L" ");
    if (items.getCount() >= 1)
        value = items.get(0)->asFloat();
    // "3 4" gives 3 / 4 = 0.75, which lets the file state an offset as a fraction.
    if (items.getCount() >= 2) {
        const float divisor = items.get(1)->asFloat();
        // A zero divisor would put the button at infinity; the first number stays.
        if (divisor != 0.0f)
            value /= divisor;
    }
}

// The slot's old content is overwritten without a release, so the slot must be empty on entry.
template <class T> void holdRef(T*& slot, T* window) {
    if (window)
        window->addRef();
    slot = window;
}

template <class T> void dropRef(T*& slot) {
    if (slot)
        slot->release();
    // Clearing the slot makes a second call harmless.
    slot = nullptr;
}

// A window of the GUI files that is still a root of the GUI system moves
// under its new parent only; drawn twice it would cover the screen twice.
void adopt(GUIWindow& parent, GUIWindow& child) {
    parent.addChild(&child, false, true);
    GUISystem::getInstance()->removeRoot(&child);
}

} // namespace

MinispielManager* MinispielManager::getInstance() {
    // Built on the first call and destroyed at program exit.
    static MinispielManager instance;
    return &instance;
}

MinispielManager::MinispielManager() = default;

MinispielManager::~MinispielManager() {
    clear();
    MinispielCursor::instance().setImage(nullptr);
    activeChanged.disconnect_all();
    sigFinished.disconnect_all();
    wrongAnswer.disconnect_all();
    sigCancelled.disconnect_all();
    correctStep.disconnect_all();
    moveMade.disconnect_all();
}

void MinispielManager::add(Minispiel* game) {
    if (game)
        m_games.push_back(game);
}

void MinispielManager::clear() {
    // The active game is dropped here without hide or activeChanged, unlike in
    // setActiveGame(nullptr).
    dropRef(m_activeGame);
    m_running = false;
    releaseTimerBars();
    releaseScreens();
    // Gives back the reference the list holds for each game; a game held elsewhere lives on.
    for (Minispiel* game : m_games)
        game->release();
    m_games.clear();
    m_helpShown = true;
    m_skipBarRelative = true;
    m_skipOffsetRelative = D3DXVECTOR2(0.0f, 0.0f);
    m_skipOffsetPixels = D3DXVECTOR2(0.0f, 0.0f);
}

void MinispielManager::releaseScreens() {
    dropRef(m_helpScreen);
    dropRef(m_helpLabel);
    dropRef(m_gameScreen);
    dropRef(m_darkOverlay);
    dropRef(m_screen);
    // This pointer is borrowed: initGUI takes no reference for it, so it is only cleared.
    // m_skipButton2 is counted and has to be released.
    m_skipButton = nullptr;
    dropRef(m_skipButton2);
}

void MinispielManager::releaseTimerBars() {
    for (GUIProgressBar* bar : m_timerBars)
        bar->release();
    m_timerBars.clear();
}

// --- loading -----------------------------------------------------------------

void MinispielManager::load(XMLNode& root) {
    // Texts, fonts, animations and textures are read before the GUI files, and the games come
    // last, so whatever a later step looks up by name is already loaded.
    Ostrel::OstrelEngine* engine = Ostrel::OstrelEngine::getInstance();
    loadFiles(root, L"TEXTE", [engine](XMLNode& file) { engine->getLanguageManager()->load(file); });
    loadFiles(root, L"FONTS", [engine](XMLNode& file) {
        // The engine's own font interface is preferred; without one the shared instance takes the
        // file.
        Ostrel::D3DXFontInterface* fonts = engine->getFontInterface();
        (fonts ? fonts : Ostrel::D3DXFontInterface::getInstance())->loadFontFile(file);
    });
    loadFiles(root, L"ANIMATIONEN", [](XMLNode& file) { Ostrel::AnimationLibrary::instance().load(file); });
    loadFiles(root, L"TEXTURES", [](XMLNode& file) {
        if (Ostrel::TextureManager* textures = Ostrel::D3DInterface::getInstance()->getTextureManager())
            textures->load(file, Ostrel::TextureSizeLimits(0, 0xFFFFFFFFu, true, true));
    });
    loadFiles(root, L"GUI", [](XMLNode& file) { GUISystem::getInstance()->loadGui(file); });
    // Games are appended to the list, so loading a second file without clear adds to the first. An
    // entry that yields no game is simply not added.
    const uint32_t count = root.countChildren(L"MINISPIEL");
    for (uint32_t i = 0; i < count; ++i)
        if (Minispiel* game = createMinispiel(*root.findChild(L"MINISPIEL", int32_t(i))))
            m_games.push_back(game);
    // A missing key leaves its offset as it was, which is 0 after clear.
    readOffset(root, L"SKIP_OFF_OFF_X", m_skipOffsetPixels.x);
    readOffset(root, L"SKIP_OFF_OFF_Y", m_skipOffsetPixels.y);
    readOffset(root, L"SKIP_OFF_REL_X", m_skipOffsetRelative.x);
    readOffset(root, L"SKIP_OFF_REL_Y", m_skipOffsetRelative.y);
    if (const Ostrel::XMLAttribute* a = root.findAttribute(L"USE_SKIP_BAR_REL"))
        m_skipBarRelative = a->asBool();
}

// Returns null when TYPE is missing, the kind is unknown or the kind has no maker. Each case is
// logged with the game's name, so one bad entry does not stop the loading.
Minispiel* MinispielManager::createMinispiel(XMLNode& entry) {
    const Ostrel::XMLAttribute* type = entry.findAttribute(L"TYPE");
    const Ostrel::XMLAttribute* name = entry.findAttribute(L"NAME");
    const std::wstring label = name ? L"\"" + name->getValue() + L"\"" : std::wstring(L"without a name");
    if (!type) {
        Ostrel::logWarning(L"The mini-game " + label + L" has no TYPE; it is left out.");
        return nullptr;
    }
    const MinispielKind* kind = findMinispielKind(type->getValue());
    if (!kind) {
        Ostrel::logWarning(L"The mini-game " + label + L" is of the unknown kind \"" + type->getValue() +
                           L"\"; it is left out.");
        return nullptr;
    }
    if (!kind->make) {
        Ostrel::logWarning(L"The mini-game " + label + L" is of the kind \"" + type->getValue() +
                           L"\", which this version cannot play yet; it is left out.");
        return nullptr;
    }
    return kind->make(entry);
}

void MinispielManager::initGUI() {
    GUISystem* gui = GUISystem::getInstance();
    // Windows already bound are kept when this runs again, while the games are built anew each
    // time.
    if (!m_screen)
        holdRef(m_screen, gui->findWindow(L"MINISPIEL_SCREEN"));
    if (!m_gameScreen)
        holdRef(m_gameScreen, gui->findWindow(L"MINISPIEL_GAMESCREEN"));
    if (!m_darkOverlay)
        holdRef(m_darkOverlay, gui->findWindow(L"MINISPIEL_GAMESCREEN_DUNKEL"));
    if (!m_helpScreen) {
        holdRef(m_helpScreen, gui->findWindow(L"MINISPIEL_Hilfemenue"));
        holdRef(m_helpLabel, dynamic_cast<GUILabel*>(gui->findWindow(L"MINISPIEL_H_HilfeLabel")));
        if (auto* ok = dynamic_cast<GUIButton*>(gui->findWindow(L"MINISPIEL_H_OKButton"))) {
            ok->sigClicked.disconnect(this);
            ok->sigClicked.connect(this, &MinispielManager::onHelpOkClicked);
        }
        m_skipButton = dynamic_cast<GUIButton*>(gui->findWindow(L"MINISPIEL_H_SkipButton"));
        if (m_skipButton) {
            m_skipButton->sigClicked.disconnect(this);
            m_skipButton->sigClicked.connect(this, &MinispielManager::onSkipClicked);
        }
        holdRef(m_skipButton2, dynamic_cast<GUIButton*>(gui->findWindow(L"MINISPIEL_H_SkipButton2")));
        if (m_skipButton2) {
            m_skipButton2->sigClicked.disconnect(this);
            m_skipButton2->sigClicked.connect(this, &MinispielManager::onSkipClicked);
            // The second skip button is taken out of the window tree and waits unattached; update
            // hangs it beside the timer bar once time is up. The reference taken above keeps it
            // alive in between.
            if (GUIWindow* parent = m_skipButton2->getParent())
                parent->removeChild(m_skipButton2);
            gui->removeRoot(m_skipButton2);
        }
    }
    if (m_gameScreen) {
        for (Minispiel* game : m_games) {
            // buildGUI has to come before getWindow, because the kinds create their windows there.
            game->buildGUI();
            if (GUIWindow* window = game->getWindow())
                m_gameScreen->addChild(window, false, true);
        }
        m_gameScreen->sendToBack();
    }
    if (m_screen) {
        if (m_helpScreen)
            adopt(*m_screen, *m_helpScreen);
        if (m_gameScreen)
            adopt(*m_screen, *m_gameScreen);
    }
    // Starts from the closed state, which also sets m_helpShown to false.
    showHelp(false, 1.0f);
}

void MinispielManager::shuffle() {
    const size_t n = m_games.size();
    if (n < 2)
        return;
    // Moves a randomly chosen game to the end of the list, ten times per game: 5 games make 50
    // moves. Only pointers change place, so the reference counts stay as they are.
    for (size_t i = 0; i < n * 10; ++i) {
        const size_t r = size_t(minispielRandom()) % n;
        Minispiel* game = m_games[r];
        m_games.erase(m_games.begin() + std::ptrdiff_t(r));
        m_games.push_back(game);
    }
}

Minispiel* MinispielManager::findByName(const std::wstring& name) const {
    // Where names repeat, the first in the current order wins, and shuffle can change which one
    // that is.
    for (Minispiel* game : m_games)
        if (game->getName() == name)
            return game;
    return nullptr;
}

// --- running -----------------------------------------------------------------

void MinispielManager::setActiveGame(Minispiel* game) {
    if (m_activeGame) {
        Minispiel* previous = m_activeGame;
        // Cleared before hide, so code reached from there no longer finds the old game active. The
        // reference goes last, after the final use.
        m_activeGame = nullptr;
        previous->hide();
        previous->release();
    }
    // The old bars must be released before the list is overwritten below.
    releaseTimerBars();
    if (!game) {
        m_running = false;
    } else {
        // A game started before in this run (ended or cancelled) starts
        // afresh: an ended one would end again unseen in the next update, a
        // cancelled one would go on half played.
        game->prepareStart();
        // Active from here on, so the help screen opens for it.
        game->addRef();
        m_activeGame = game;
        // The base show refills the time left, so the first update counts down from the full
        // limit.
        game->show();
        m_timerBars = game->getTimerBars();
        for (GUIProgressBar* bar : m_timerBars) {
            // The list is a copy without references of its own, so the manager takes one per bar
            // and releaseTimerBars gives it back.
            bar->addRef();
            bar->setMaxValue(float(game->getSolutionTime()));
        }
        if (m_skipButton2) {
            for (GUIProgressBar* bar : m_timerBars) {
                // The button stays hidden until the time runs out. It takes the bar's place plus
                // the loaded offsets: a bar at pixel offset (10, 20) with an extra (0, 30) puts it
                // at (10, 50). With several bars the last one decides.
                m_skipButton2->getOptions().m_visible = false;
                if (m_skipBarRelative) {
                    Ostrel::GUIRectParams& pos = m_skipButton2->getGUIRect().getPosParams();
                    const Ostrel::GUIRectParams& barPos = bar->getGUIRect().getPosParams();
                    pos.m_rel = barPos.m_rel + m_skipOffsetRelative;
                    pos.m_off = barPos.m_off + m_skipOffsetPixels;
                }
            }
        }
        if (m_helpLabel)
            m_helpLabel->setTextId(game->getHelpId());
        // A start opens with the help, and update leaves the clock standing until it is closed.
        if (m_helpScreen)
            showHelp(true, 0.0f);
        m_running = true;
    }
    // Sent last, so slots find the new game, its bars and m_running already in place.
    activeChanged.emit(m_running);
}

void MinispielManager::showHelp(const bool& show, const float& speed) {
    const double s = double(speed);
    if (show && m_activeGame) {
        if (m_gameScreen)
            m_gameScreen->blendToAnimationGoal(L"AUS", s, false);
        if (m_darkOverlay)
            m_darkOverlay->blendToAnimationGoal(L"AN", s, false);
        if (m_helpScreen) {
            // The help screen blends at 1.0 whatever the caller passes; speed applies to the game
            // screen and the overlay.
            m_helpScreen->blendToAnimationGoal(L"AN", 1.0, false);
            m_helpScreen->bringToFront();
        }
    } else {
        if (m_helpScreen)
            m_helpScreen->blendToAnimationGoal(L"AUS", 1.0, false);
        if (m_darkOverlay)
            m_darkOverlay->blendToAnimationGoal(L"AUS", s, false);
        if (m_gameScreen) {
            m_gameScreen->blendToAnimationGoal(L"AN", s, false);
            m_gameScreen->bringToFront();
        }
    }
    m_helpShown = show;
}

void MinispielManager::onHelpOkClicked(GUIWindow&) {
    showHelp(false, 1.0f);
}

void MinispielManager::onSkipClicked(GUIWindow&) {
    if (!m_activeGame)
        return;
    // The help closes first, then the base skip reports a share of 0. The next update sees the
    // reported end and deactivates the game.
    showHelp(false, 1.0f);
    m_activeGame->skip();
}

void MinispielManager::update(const double& dt) {
    if (!m_activeGame)
        return;
    Minispiel* game = m_activeGame;
    // The game's update can cancel or replace the active game, which releases the manager's
    // reference. This extra one keeps the object valid until the last line.
    game->addRef();
    game->update(dt);
    // The clock stands while the help is open or the game is solved: 10.0 with a frame of 0.5
    // becomes 9.5, or stays 10.0. Since update ran first, the frame of solving costs no time, and
    // the share reported later is the one at solving.
    double t = game->getTimeLeft() - ((m_helpShown || game->isFinished(false)) ? 0.0 : dt);
    if (t <= 0.0)
        t = 0.0;
    Ostrel::LanguageManager* languages = Ostrel::OstrelEngine::getInstance()->getLanguageManager();
    for (size_t i = 0; i < m_timerBars.size(); ++i) {
        GUIProgressBar* bar = m_timerBars[i];
        if (m_skipButton2) {
            if (t > 0.0) {
                bar->getOptions().m_visible = true;
                m_skipButton2->getOptions().m_visible = false;
                // There is one button for all bars, so it is attached or detached only in the
                // round of the first bar.
                if (i == 0 && m_skipButton2->getParent())
                    m_skipButton2->getParent()->removeChild(m_skipButton2);
            } else {
                // Time is up: the button appears, and with m_skipBarRelative it takes over the
                // bar's place, so the bar is hidden.
                bar->getOptions().m_visible = !m_skipBarRelative;
                m_skipButton2->getOptions().m_visible = true;
                // Comparing the parents avoids adding the button again in every frame.
                if (i == 0 && bar->getParent() && m_skipButton2->getParent() != bar->getParent())
                    bar->getParent()->addChild(m_skipButton2, false, true);
            }
        }
        bar->setValue(float(t));
        if (GUILabel* label = bar->getLabel()) {
            if (const Ostrel::Text* text = languages->getText(label->getTextId()))
                label->setText(text->format(1, int32_t(std::floor(t))));
        }
    }
    if (game->isFinished(true)) {
        game->setFinished();
        // A slot of sigFinished may have started another game during the update; that one must not
        // be stopped here.
        if (m_activeGame == game)
            setActiveGame(nullptr);
    }
    // Written back after the bars are set, so the next frame counts on from the clamped value,
    // never below 0.
    game->setTimeLeft(t);
    game->release();
}

void MinispielManager::render() {
    if (m_activeGame)
        m_activeGame->render();
}

} // namespace Solitaire
