// The free-play selection panels of the catalogue: category, game and variant
// entries copied from the GUI templates into three scrolling panels, the
// marked entries drawn in the active look, and the preview picture of the
// marked variant (or its game) on the preview window.

#include "core/FRect.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "gui/controls/GUIButton.h"
#include "gui/controls/GUILabel.h"
#include "gui/controls/GUIScrollPanel.h"
#include "progress/SolCatalogue.h"
#include "progress/SolitaireManager.h"

namespace Solitaire {

using Ostrel::GUIButton;
using Ostrel::GUIScrollPanel;
using Ostrel::GUISystem;
using Ostrel::GUIWindow;

namespace {

// The three steps of the selection. Each level has its own panel and its own pair of fonts, looked
// up through the two functions below.
enum class Level { Category, Game, Variant };

struct LevelLook {
    const wchar_t* activeFont;
    const wchar_t* inactiveFont;
};

// Variant leaves the switch and is served by the final return, so every path yields a value. The
// pointers refer to string literals and stay valid after the call.
LevelLook lookOf(Level level) {
    switch (level) {
    case Level::Category:
        return {L"ActiveSolKategorieFont", L"SolKategorieFont"};
    case Level::Game:
        return {L"ActiveSolGameFont", L"SolGameFont"};
    case Level::Variant:
        break;
    }
    return {L"ActiveSolVariantFont", L"SolVariantFont"};
}

const wchar_t* panelName(Level level) {
    switch (level) {
    case Level::Category:
        return L"FG_KategoriePanel";
    case Level::Game:
        return L"FG_GamePanel";
    case Level::Variant:
        break;
    }
    return L"FG_VariantenPanel";
}

FRECT wholeWindowBorder() {
    FRECT border;
    border.left = 0.0f;
    border.top = 0.0f;
    border.right = 1.0f;
    border.bottom = 1.0f;
    return border;
}

// Gives up the references the entry list holds; entries still sitting in a panel are not taken out
// of it. Clearing the list makes a second call harmless.
void releaseEntries(std::vector<GUIWindow*>& entries) {
    for (GUIWindow* entry : entries)
        entry->release();
    entries.clear();
}

// The entry template as a button, or null.
GUIButton* findButtonTemplate(const wchar_t* name) {
    return dynamic_cast<GUIButton*>(GUISystem::getInstance()->findTemplate(name));
}

// Font styles and font are set in both directions, so the same call marks an entry and takes the
// mark away again. Entries that are no button or have no label are passed over.
void setLook(GUIWindow& entry, bool active, Level level) {
    auto* button = dynamic_cast<GUIButton*>(&entry);
    Ostrel::GUILabel* label = button ? button->getLabel() : nullptr;
    if (!label)
        return;
    const LevelLook look = lookOf(level);
    label->setFontStyle(active ? L"ACTIVE_FG_NORMAL" : L"INACTIVE_FG_NORMAL", 0);
    label->setFontStyle(active ? L"ACTIVE_FG_MARKED" : L"INACTIVE_FG_MARKED", 1);
    label->setFont(active ? look.activeFont : look.inactiveFont);
}

// Gives every entry its look; scrolls the marked one into view.
void markEntries(const std::vector<GUIWindow*>& entries, const void* item, Level level) {
    // If the panel is missing or does not scroll, the entries still get their look and only the
    // scrolling is left out.
    auto* panel = dynamic_cast<GUIScrollPanel*>(GUISystem::getInstance()->findWindow(panelName(level)));
    for (GUIWindow* entry : entries) {
        // Entries are matched by the address stored in their user data, not by text or position. A
        // null item matches none, so every entry becomes inactive.
        const bool active = item && entry->getUserData() == item;
        setLook(*entry, active, level);
        if (active && panel)
            panel->scrollIntoView(entry, wholeWindowBorder());
    }
}

// The panel emptied for a rebuild and set to the fill layout; null when missing.
GUIWindow* preparePanel(Level level) {
    GUIWindow* panel = GUISystem::getInstance()->findWindow(panelName(level));
    if (!panel)
        return nullptr;
    // The old entries leave the panel before new ones are added; otherwise a rebuild would show
    // both sets.
    panel->removeAllChildren();
    // A scroll panel's entries live in its content window, laid out with the
    // scroll offset so that scrolling moves the docked entries.
    auto* scroll = dynamic_cast<GUIScrollPanel*>(panel);
    if (scroll && scroll->getPanel())
        scroll->getPanel()->getOptions().setLayoutManager(L"DEFAULT_USEOFFEST");
    else
        panel->getOptions().setLayoutManager(L"DEFAULT");
    return panel;
}

// The caller receives the new button's reference and keeps it in its entry list, from which
// releaseEntries() drops it. The item is stored as a bare pointer, so it must outlive the entry.
GUIButton* makeEntry(GUIButton& source, const std::wstring& textId, void* item) {
    auto* entry = new GUIButton(source);
    if (Ostrel::GUILabel* label = entry->getLabel())
        label->setTextId(textId);
    // The click handlers cast this pointer back, so its type has to fit the handler that the
    // caller connects.
    entry->setUserData(item);
    // Set explicitly, so that a template kept hidden still gives visible entries.
    entry->getOptions().m_visible = true;
    // The panels lay their entries out in list order: a clicked entry brought
    // to the front would move to the end of its list, under the next click.
    entry->getOptions().m_canBringToFront = false;
    return entry;
}

// A banner belongs to its entry. Buttons take no children of their own, so
// the window's plain child list holds it.
void addBanner(GUIButton& entry, GUIWindow& bannerTemplate) {
    GUIWindow* banner = bannerTemplate.clone();
    // The qualified call goes past the button's own addChild to that of the base class. If the
    // child is refused, the clone is still ours and has to be released here.
    if (!entry.GUIWindow::addChild(banner, true, true))
        banner->release();
}

// Gives the default mark for a level. The result is null for an empty list or one whose items are
// all hidden, and the mark functions accept that.
template <typename Item>
Item* firstShown(const std::vector<Item*>& items) {
    for (Item* item : items)
        if (item->m_showInSelection)
            return item;
    return nullptr;
}

} // namespace

// Drops only the entry lists' references. Marked items and the panels' children stay as they are.
void SolitaireManager::releasePanelEntries() {
    releaseEntries(m_categoryEntries);
    releaseEntries(m_gameEntries);
    releaseEntries(m_variantEntries);
}

// Rebuilds the top level. If nothing is marked yet, marking the first category fills the other two
// panels as well, since each mark builds the panel below it and that build marks its own first
// item.
void SolitaireManager::buildCategoryPanel() {
    releaseEntries(m_categoryEntries);
    GUIWindow* panel = preparePanel(Level::Category);
    if (!panel)
        return;
    GUIButton* entryTemplate = findButtonTemplate(L"FG_KategorieVorlage");
    GUIWindow* bannerTemplate = GUISystem::getInstance()->findTemplate(L"FG_KategorieBannerVorlage");
    if (entryTemplate)
        for (SolCategorie* category : m_categories) {
            if (!category->m_showInSelection)
                continue;
            GUIButton* entry = makeEntry(*entryTemplate, category->m_textId, category);
            entry->getOptions().m_usableForLayoutManager = true;
            entry->getOptions().m_layoutParam = L"LEFT";
            entry->sigClicked.connect(this, &SolitaireManager::onCategoryEntryClicked);
            m_categoryEntries.push_back(entry);
            // The entry is added with false because m_categoryEntries keeps the creation
            // reference. The banners in these panels are added with true, as nothing here holds
            // them afterwards.
            panel->addChild(entry, false, true);
            if (category->m_extraBanner && bannerTemplate)
                addBanner(*entry, *bannerTemplate);
        }
    // An existing mark is left alone, so a rebuild does not reset the player's choice.
    if (!m_markedCategory) {
        markCategoryEntries(firstShown(m_categories));
        // The mask 3 is 1 + 2: the variant and game panels, which the marking has just filled, are
        // scrolled to their marks.
        scrollPanelsToSelection(3);
    }
}

void SolitaireManager::buildGamePanel() {
    releaseEntries(m_gameEntries);
    // The panel is only looked up at first. preparePanel() empties it, and that should not happen
    // while no category is marked.
    GUIWindow* panel = GUISystem::getInstance()->findWindow(panelName(Level::Game));
    if (!panel || !m_markedCategory)
        return;
    panel = preparePanel(Level::Game);
    GUIButton* entryTemplate = findButtonTemplate(L"FG_GameVorlage");
    GUIWindow* bannerTemplate = GUISystem::getInstance()->findTemplate(L"FG_GameBannerVorlage");
    GUIButton* entryTemplate2 = findButtonTemplate(L"FG_GameVorlage2");
    GUIWindow* bannerTemplate2 = GUISystem::getInstance()->findTemplate(L"FG_GameBannerVorlage2");
    if (entryTemplate)
        for (SolSolitaire* game : m_markedCategory->m_games) {
            if (!game->m_showInSelection)
                continue;
            if (bannerTemplate) {
                // The second look needs both of its templates. If either is missing, a game with
                // the extra banner falls back to the ordinary pair.
                const bool second = game->m_extraBanner && bannerTemplate2 && entryTemplate2;
                GUIWindow* banner = (second ? bannerTemplate2 : bannerTemplate)->clone();
                banner->getOptions().m_visible = true;
                // Here the banner is the panel's child and the button sits inside it, so the
                // banner takes part in the layout and the button does not. Without a banner
                // template the button is laid out itself.
                banner->getOptions().m_usableForLayoutManager = true;
                // The banner now holds the place in the list, so it must not come to the front
                // either, or the games would change their order.
                banner->getOptions().m_canBringToFront = false;
                GUIButton* entry = makeEntry(second ? *entryTemplate2 : *entryTemplate, game->m_textId, game);
                entry->sigClicked.connect(this, &SolitaireManager::onGameEntryClicked);
                m_gameEntries.push_back(entry);
                panel->addChild(banner, true, true);
                banner->addChild(entry, false, true);
            } else {
                GUIButton* entry = makeEntry(*entryTemplate, game->m_textId, game);
                entry->getOptions().m_usableForLayoutManager = true;
                entry->sigClicked.connect(this, &SolitaireManager::onGameEntryClicked);
                m_gameEntries.push_back(entry);
                panel->addChild(entry, false, true);
            }
        }
    // Marking a category resets the game, so after a change of category this marks the first shown
    // game and, through it, fills the variant panel.
    if (!m_markedGame) {
        markGameEntries(firstShown(m_markedCategory->m_games));
        scrollPanelsToSelection(1);
    }
}

// Last step of the chain, built like the game panel except that a banner lies inside its entry, so
// the entry itself is always what the panel lays out.
void SolitaireManager::buildVariantPanel() {
    releaseEntries(m_variantEntries);
    GUIWindow* panel = GUISystem::getInstance()->findWindow(panelName(Level::Variant));
    if (!panel || !m_markedGame)
        return;
    panel = preparePanel(Level::Variant);
    GUIButton* entryTemplate = findButtonTemplate(L"FG_VarianteVorlage");
    GUIWindow* bannerTemplate = GUISystem::getInstance()->findTemplate(L"FG_VarianteBannerVorlage");
    if (entryTemplate)
        for (SolVariant* variant : m_markedGame->m_variants) {
            if (!variant->m_showInSelection)
                continue;
            GUIButton* entry = makeEntry(*entryTemplate, variant->m_textId, variant);
            entry->getOptions().m_usableForLayoutManager = true;
            entry->sigClicked.connect(this, &SolitaireManager::onVariantEntryClicked);
            m_variantEntries.push_back(entry);
            panel->addChild(entry, false, true);
            if (variant->m_extraBanner && bannerTemplate)
                addBanner(*entry, *bannerTemplate);
        }
    // Usually true, since marking a game clears the variant first. If the game has no shown
    // variant, null is marked and the preview keeps the picture set for the game.
    if (!m_markedVariant) {
        markVariantEntries(firstShown(m_markedGame->m_variants));
        scrollPanelsToSelection(1);
    }
}

// Marking the same category again is not a special case: it also resets the game and the variant
// and rebuilds both panels.
void SolitaireManager::markCategoryEntries(SolCategorie* category) {
    m_markedCategory = category;
    m_currentCategory = category;
    markEntries(m_categoryEntries, category, Level::Category);
    if (!category)
        return;
    // Has to come before buildGamePanel(), which marks a default only when no game is marked. With
    // the old game still set, the new list would appear without a mark.
    m_markedGame = nullptr;
    m_currentGame = nullptr;
    buildGamePanel();
}

void SolitaireManager::markGameEntries(SolSolitaire* game) {
    m_markedGame = game;
    m_currentGame = game;
    markEntries(m_gameEntries, game, Level::Game);
    if (!game)
        return;
    // The choice can read m_markedVariant, so it is made before that pointer is cleared below.
    Ostrel::Texture2D* picture = game->m_preview ? game->m_preview : (m_markedVariant ? m_markedVariant->m_preview : nullptr);
    GUISystem* gui = GUISystem::getInstance();
    GUIWindow* preview = gui->findWindow(L"FG_Preview");
    if (preview) {
        if (GUIWindow* variants = gui->findWindow(L"FG_VariantenPanel")) {
            // Counts the variants the player can see. With three variants of which two are hidden
            // the count is 1: there is nothing to choose, so the preview goes to FULL and the
            // variant panel to AUS.
            size_t shown = 0;
            for (const SolVariant* v : game->m_variants)
                shown += v->m_showInSelection ? 1 : 0;
            if (shown > 1) {
                preview->setAnimationGoal(L"NORMAL");
                variants->setAnimationGoal(L"NORMAL");
            } else {
                preview->setAnimationGoal(L"FULL");
                variants->setAnimationGoal(L"AUS");
            }
        }
        preview->getDrawOptions().setTexBackground(picture);
    }
    // Cleared so that buildVariantPanel() marks a first variant. This also runs when the variant
    // panel is switched off, so a game with a single shown variant still gets it selected.
    m_markedVariant = nullptr;
    m_currentVariant = nullptr;
    buildVariantPanel();
}

void SolitaireManager::markVariantEntries(SolVariant* variant) {
    m_markedVariant = variant;
    m_currentVariant = variant;
    markEntries(m_variantEntries, variant, Level::Variant);
    if (!variant)
        return;
    // A variant without a picture of its own shows that of its game. This replaces the picture
    // markGameEntries() set a moment earlier in the same chain.
    Ostrel::Texture2D* picture = variant->m_preview ? variant->m_preview : (m_markedGame ? m_markedGame->m_preview : nullptr);
    if (GUIWindow* preview = GUISystem::getInstance()->findWindow(L"FG_Preview"))
        preview->getDrawOptions().setTexBackground(picture);
}

// The cast is right only because category entries alone are connected here. A click rebuilds the
// panels below and never its own, so the clicked button is not released while its signal is still
// running.
void SolitaireManager::onCategoryEntryClicked(GUIWindow& window) {
    if (window.getUserData())
        markCategoryEntries(static_cast<SolCategorie*>(window.getUserData()));
}

void SolitaireManager::onGameEntryClicked(GUIWindow& window) {
    if (window.getUserData())
        markGameEntries(static_cast<SolSolitaire*>(window.getUserData()));
}

void SolitaireManager::onVariantEntryClicked(GUIWindow& window) {
    if (window.getUserData())
        markVariantEntries(static_cast<SolVariant*>(window.getUserData()));
}

// Bit 1 stands for variants, 2 for games and 4 for categories; a mask of 5 would handle variants
// and categories. The marks are read at the time of the call, so they must be set beforehand.
void SolitaireManager::scrollPanelsToSelection(const uint32_t& mask) {
    struct Step {
        uint32_t bit;
        Level level;
        const std::vector<GUIWindow*>* entries;
        const void* marked;
    };
    const Step steps[] = {{1u, Level::Variant, &m_variantEntries, m_markedVariant},
                          {2u, Level::Game, &m_gameEntries, m_markedGame},
                          {4u, Level::Category, &m_categoryEntries, m_markedCategory}};
    for (const Step& step : steps) {
        if (!(mask & step.bit))
            continue;
        // A panel that is missing or is no scroll panel is skipped without stopping the other
        // levels.
        auto* panel = dynamic_cast<GUIScrollPanel*>(GUISystem::getInstance()->findWindow(panelName(step.level)));
        if (!panel)
            continue;
        // Entries may have been added just before, so the layout is brought up to date before any
        // scrolling relies on their positions.
        panel->updateLayout();
        panel->update(0.0);
        // The panel is sent to a far position first and then brought back to the marked entry, so
        // the outcome does not depend on where it stood before. The updates use a time step of
        // zero. Without a mark there is no way back from the far position.
        panel->setScrollPosition(100000.0f, 100000.0f);
        panel->update(0.0);
        for (GUIWindow* entry : *step.entries)
            if (step.marked && entry->getUserData() == step.marked)
                panel->scrollIntoView(entry, wholeWindowBorder());
    }
}

// The mask 7 is 1 + 2 + 4, so all three panels are scrolled to their marks whenever the frame
// reports that it has reached an animation goal.
void SolitaireManager::onFreePlayFrameGoal(GUIWindow&, Ostrel::GUIAnimationsGoal&) {
    scrollPanelsToSelection(7);
}

void SolitaireManager::buildFreePlayFrame() {
    if (GUIWindow* frame = GUISystem::getInstance()->findWindow(L"FG_FreiesSpielFrame")) {
        // Dropping the earlier connection first lets this run repeatedly without the handler being
        // called several times per goal.
        frame->sigGoalReached.disconnect(this);
        frame->sigGoalReached.connect(this, &SolitaireManager::onFreePlayFrameGoal);
    }
}

} // namespace Solitaire
