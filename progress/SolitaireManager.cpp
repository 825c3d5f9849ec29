/*
 * Holds the tree of categories, games and variants read from XML, remembers which one is selected,
 * and turns that selection into a running deal. Starting a variant merges the style settings of
 * the three levels, puts the player's own settings aside while they are overridden, and registers
 * the statistics records that ending the game counts and drops again. Highscores, statistics and
 * quick saves hang on the variant objects and are written to and read from XML by category, game
 * and variant name. The catalogue must therefore be loaded before highscores or variant data, and
 * a variant selected before it can be started. Selection pointers are borrowed from the tree and
 * last only until it is cleared.
 */
#include "progress/SolitaireManager.h"

#include "core/Logger.h"
#include "core/data/XMLNode.h"
#include "core/files/File.h"
#include "progress/CatalogueServices.h"
#include "progress/ExtendedTutorial.h"
#include "progress/Highscore.h"
#include "progress/Profil.h"
#include "progress/RecordFormat.h"
#include "progress/SolCatalogue.h"
#include "progress/Statistik.h"

#include <algorithm>

namespace Solitaire {

using Ostrel::XMLAttribute;
using Ostrel::XMLNode;

namespace {
// Upper limit of each variant's list, enforced when a score is added, not when lists are loaded.
constexpr size_t kMaxHighscores = 5;
}

SolitaireManager* SolitaireManager::instance() {
    // The services through which its entries let their pictures go are made
    // first, so they are still there when it goes at exit.
    CatalogueServices::get();
    static SolitaireManager manager;
    return &manager;
}

SolitaireManager::~SolitaireManager() {
    clear();
}

// Takes both records out of the set and gives up this class's references. The name is read from
// the record, so remove() has to come before release(). The variant's record survives through the
// reference in its m_statistik, ready for the next deal and for saveVariantData(). Setting the
// pointers to null makes a second call harmless and tells endGame() that nothing is left to count.
void SolitaireManager::dropRecords() {
    if (m_gameStatistik) {
        StatistikSet::instance()->remove(m_gameStatistik->getName());
        m_gameStatistik->release();
        m_gameStatistik = nullptr;
    }
    if (m_variantStatistik) {
        StatistikSet::instance()->remove(m_variantStatistik->getName());
        m_variantStatistik->release();
        m_variantStatistik = nullptr;
    }
}

// Panel entries and the marked and current pointers refer to the catalogue without owning it, so
// they are dropped together with it. Saved player settings are forgotten here, not handed back to
// the services.
void SolitaireManager::clear() {
    dropRecords();
    releasePanelEntries();
    m_markedCategory = nullptr;
    m_markedGame = nullptr;
    m_markedVariant = nullptr;
    for (SolCategorie* c : m_categories)
        c->release();
    m_categories.clear();
    m_currentCategory = nullptr;
    m_currentGame = nullptr;
    m_currentVariant = nullptr;
    m_saved = SavedStyle();
    m_alternativeBackground = false;
}

// Runs over the children twice, so the language texts are registered before the first SolCategorie
// is built, wherever the TEXT_FILE elements stand. A text file without a FILE attribute or one
// that cannot be read is skipped. Categories are appended: without clear() in between, a second
// call adds to those already there.
void SolitaireManager::load(XMLNode& root) {
    for (XMLNode* child : root.getChildren()) {
        if (child->getName() != L"TEXT_FILE")
            continue;
        const XMLAttribute* file = child->findAttribute(L"FILE");
        if (!file)
            continue;
        XMLNode texts;
        if (texts.load(file->getValue(), 0))
            CatalogueServices::get().addLanguageTexts(texts);
    }
    for (XMLNode* child : root.getChildren())
        if (child->getName() == L"KATEGORIE")
            m_categories.push_back(new SolCategorie(*child));
    buildCategoryPanel();
}

SolCategorie* SolitaireManager::findCategory(const std::wstring& name) const {
    for (SolCategorie* c : m_categories)
        if (c->getName() == name)
            return c;
    return nullptr;
}

// Keeps searching through further categories and games of the same name until one holds the
// variant, whereas findCategory() stops at the first match. When nothing fits, the previous
// selection stays as it was.
bool SolitaireManager::selectVariant(const std::wstring& category, const std::wstring& game,
                                     const std::wstring& variant) {
    for (SolCategorie* c : m_categories) {
        if (c->getName() != category)
            continue;
        for (SolSolitaire* g : c->m_games) {
            if (g->getName() != game)
                continue;
            if (SolVariant* v = g->findVariant(variant)) {
                setCurrent(c, g, v);
                return true;
            }
        }
    }
    return false;
}

// Takes no references and does not check that the three belong together; startVariant() refuses to
// run while one of them is null.
void SolitaireManager::setCurrent(SolCategorie* category, SolSolitaire* game, SolVariant* variant) {
    m_currentCategory = category;
    m_currentGame = game;
    m_currentVariant = variant;
}

bool SolitaireManager::isStoryCategory() const {
    return m_currentCategory && m_currentCategory->m_isStory;
}

// Borrowed pointers in catalogue order: by category, then game, then variant.
std::vector<SolVariant*> SolitaireManager::getAllVariants() const {
    std::vector<SolVariant*> all;
    for (SolCategorie* c : m_categories)
        for (SolSolitaire* g : c->m_games)
            all.insert(all.end(), g->m_variants.begin(), g->m_variants.end());
    return all;
}

// Reads the game definition before anything else is touched, so a missing selection or unreadable
// file returns false with styles and statistics unchanged; only m_alternativeBackground has been
// reset by then. After that come the style settings, the statistics, the rules and finally the
// optional tutorials.
bool SolitaireManager::startVariant() {
    m_alternativeBackground = false;
    if (!m_currentVariant || !m_currentGame || !m_currentCategory)
        return false;
    XMLNode definition;
    if (!definition.load(m_currentVariant->m_file, 0)) {
        Ostrel::logError(L"the game definition \"" + m_currentVariant->m_file + L"\" of the variant \"" +
                         m_currentVariant->getName() + L"\" cannot be read");
        return false;
    }
    CatalogueServices& services = CatalogueServices::get();

    // Category, then game, then variant: each level that sets an item wins.
    const StyleOverrides* levels[] = {&m_currentCategory->m_overrides, &m_currentGame->m_overrides,
                                      &m_currentVariant->m_overrides};
    StyleOverrides o;
    for (const StyleOverrides* l : levels) {
        // Three states: 0 says nothing, positive switches on, negative switches off. With 1 at the
        // category, 0 at the game and -1 at the variant the result is off.
        if (l->m_alternativeBackground != 0)
            m_alternativeBackground = l->m_alternativeBackground > 0;
        if (l->m_hasRandomFactor) {
            o.m_hasRandomFactor = true;
            o.m_randomFactor = l->m_randomFactor;
        }
        if (l->m_hasKartenset) {
            o.m_hasKartenset = true;
            o.m_kartenset = l->m_kartenset;
        }
        if (l->m_hasGameStyle) {
            o.m_hasGameStyle = true;
            o.m_gameStyle = l->m_gameStyle;
        }
        if (l->m_hasBackground) {
            o.m_hasBackground = true;
            o.m_background = l->m_background;
        }
        if (l->m_hasScale) {
            o.m_hasScale = true;
            o.m_scale = l->m_scale;
        }
    }
    // Same precedence as above, but searched from the variant outwards: the first non-zero value
    // wins. If all three are 0, the setting is not touched further down.
    int8_t rightMouse = m_currentVariant->m_overrides.m_useRightMouse;
    if (rightMouse == 0)
        rightMouse = m_currentGame->m_overrides.m_useRightMouse;
    if (rightMouse == 0)
        rightMouse = m_currentCategory->m_overrides.m_useRightMouse;

    // The player's own setting is saved by the first override and comes back
    // with the first variant that does not override the item.
    if (o.m_hasRandomFactor) {
        // Saves only when nothing is saved yet, otherwise the previous variant's override would
        // pass for the player's choice. Example: the player has 1.0, variant A sets 0.5, then B
        // sets 0.7, then C sets nothing. A saves 1.0, B leaves that alone, and C brings 1.0 back.
        if (!m_saved.m_hasRandomFactor) {
            m_saved.m_randomFactor = services.getRandomFactor();
            m_saved.m_hasRandomFactor = true;
        }
        services.setRandomFactor(o.m_randomFactor);
    } else if (m_saved.m_hasRandomFactor) {
        services.setRandomFactor(m_saved.m_randomFactor);
        // Clearing the flag lets the next override save the setting afresh, including a change the
        // player has made in the meantime.
        m_saved.m_hasRandomFactor = false;
    }
    // The remaining items follow the same pattern, each with its own flag, so a variant may
    // override the background and in the same start give the player's Kartenset back.
    if (o.m_hasKartenset) {
        if (!m_saved.m_hasKartenset) {
            m_saved.m_kartenset = services.getKartensetName();
            m_saved.m_hasKartenset = true;
        }
        services.setKartensetByName(o.m_kartenset);
    } else if (m_saved.m_hasKartenset) {
        services.setKartensetByName(m_saved.m_kartenset);
        m_saved.m_hasKartenset = false;
    }
    if (o.m_hasGameStyle) {
        if (!m_saved.m_hasGameStyle) {
            m_saved.m_gameStyle = services.getGameStyleName();
            m_saved.m_hasGameStyle = true;
        }
        services.setGameStyleByName(o.m_gameStyle);
    } else if (m_saved.m_hasGameStyle) {
        services.setGameStyleByName(m_saved.m_gameStyle);
        m_saved.m_hasGameStyle = false;
    }
    if (o.m_hasBackground) {
        if (!m_saved.m_hasBackground) {
            m_saved.m_background = services.getBackgroundName();
            m_saved.m_hasBackground = true;
        }
        services.setBackgroundByName(o.m_background);
    } else if (m_saved.m_hasBackground) {
        services.setBackgroundByName(m_saved.m_background);
        m_saved.m_hasBackground = false;
    }
    if (o.m_hasScale) {
        if (!m_saved.m_hasScale) {
            m_saved.m_scale = services.getCardScaleFactor();
            m_saved.m_hasScale = true;
        }
        services.setCardScaleFactor(o.m_scale);
    } else if (m_saved.m_hasScale) {
        services.setCardScaleFactor(m_saved.m_scale);
        m_saved.m_hasScale = false;
    }

    // Statistics: a fresh "STATS" and the variant's own record.
    StatistikSet* set = StatistikSet::instance();
    // Still set when a variant is started without endGame() for the previous deal; that deal's
    // records then leave the set here, uncounted.
    if (m_gameStatistik) {
        set->remove(m_gameStatistik->getName());
        m_gameStatistik->release();
    }
    m_gameStatistik = set->addNew(L"STATS");
    // A reference of this class's own, given back by dropRecords() or by the next start.
    m_gameStatistik->addRef();
    if (m_variantStatistik) {
        set->remove(m_variantStatistik->getName());
        m_variantStatistik->release();
        m_variantStatistik = nullptr;
    }
    // A variant played before brings its record along, so its figures carry on from deal to deal;
    // otherwise a new one is created in the set and attached to the variant.
    if (m_currentVariant->m_statistik) {
        m_variantStatistik = m_currentVariant->m_statistik;
        m_variantStatistik->addRef();
        set->add(m_variantStatistik);
    } else {
        m_variantStatistik = set->addNew(L"VAR_STATS");
        m_variantStatistik->addRef();
        m_currentVariant->m_statistik = m_variantStatistik;
        // The second reference belongs to the variant's m_statistik, the first to
        // m_variantStatistik. Without it, dropRecords() would give up the reference the variant
        // relies on.
        m_variantStatistik->addRef();
    }
    // Has to follow the registration above, so that both records are in the set when the start is
    // counted.
    set->countStarted();

    services.clearRules();
    services.loadGameDefinition(definition);
    // Set after clearRules() and loadGameDefinition(), so the catalogue's choice comes last; 0
    // leaves the setting as those two calls left it.
    if (rightMouse != 0)
        services.setUseRightMouse(rightMouse > 0);

    // The same node is reused for the tutorial file, so the game definition is emptied out first.
    definition.clear();
    // The tutorial file named after the game's file is optional: most games
    // have none, and a deal does not say so every time.
    const std::wstring& tutorialFile = m_currentVariant->m_tutorialFile;
    // A file named explicitly is tried without looking whether it exists; otherwise it must be
    // there. If loading fails, the variant starts without these tutorials and the result is still
    // true.
    const bool tutorialThere = m_currentVariant->m_tutorialFileNamed || Ostrel::File::exists(tutorialFile, nullptr);
    if (!tutorialFile.empty() && tutorialThere && definition.load(tutorialFile, 0))
        services.loadTutorials(definition);
    services.selectRandomBackgroundTexture();
    return true;
}

bool SolitaireManager::endGame(const bool& won) {
    // A hands-on tutorial belongs to its game.
    ExtendedTutorialList::instance()->stop();
    // Counting must come before dropRecords(), which empties the set of both records. A second
    // call for the same deal finds null pointers and counts nothing.
    if (m_gameStatistik && m_variantStatistik) {
        if (won)
            StatistikSet::instance()->countWon();
        else
            StatistikSet::instance()->countEnded();
    }
    dropRecords();
    return true;
}

// False without a selected variant; otherwise the answer of the tutorial service.
bool SolitaireManager::showVariantTutorial(const bool& force) {
    if (!m_currentVariant)
        return false;
    return CatalogueServices::get().showTutorial(m_currentVariant->m_startTutorial, force);
}

// --- highscores and per-variant data ---------------------------------------

void SolitaireManager::addHighscore() {
    if (!m_currentVariant)
        return;
    Profil* player = ProfilManager::instance()->getActiveProfil();
    if (!player)
        return; // nobody to credit; games are reached only with a profile
    CatalogueServices& services = CatalogueServices::get();
    auto& list = m_currentVariant->m_highscores;
    // Score and seed text are fetched from the services at this moment. m_gameStatistik is null
    // before a start and after endGame(), so the entry gets the deal's record only when it is
    // added in between.
    list.push_back(new HighscoreEintrag(player->getName(), services.getScore(), services.getSeedText(), m_gameStatistik));
    // Highest score first; being stable, the sort places a new entry behind older ones with an
    // equal score. With 900, 800, 700, 600, 500 in the list, a new 500 lands sixth and is removed
    // again below, while a new 501 pushes the old 500 out.
    std::stable_sort(list.begin(), list.end(),
                     [](const HighscoreEintrag* a, const HighscoreEintrag* b) { return a->m_score > b->m_score; });
    while (list.size() > kMaxHighscores) {
        list.back()->release();
        list.pop_back();
    }
}

// Resolves the three name attributes that saveHighscores() and saveVariantData() write. A missing
// attribute or a name the catalogue does not contain gives null, and the callers then skip that
// element.
SolVariant* SolitaireManager::findVariant(XMLNode& element) const {
    const XMLAttribute* cat = element.findAttribute(L"CAT_NAME");
    const XMLAttribute* game = element.findAttribute(L"GAME_NAME");
    const XMLAttribute* var = element.findAttribute(L"VAR_NAME");
    if (!cat || !game || !var)
        return nullptr;
    SolCategorie* c = findCategory(cat->getValue());
    SolSolitaire* g = c ? c->findGame(game->getValue()) : nullptr;
    return g ? g->findVariant(var->getValue()) : nullptr;
}

// A SAVED_ attribute holds a player setting that was overridden when the file was written. It is
// applied at once and its flag stays set, so the next startVariant() either keeps it as the saved
// value or restores it.
void SolitaireManager::loadHighscores(XMLNode& element) {
    CatalogueServices& services = CatalogueServices::get();
    if (const XMLAttribute* a = element.findAttribute(L"SAVED_BG")) {
        m_saved.m_hasBackground = true;
        m_saved.m_background = a->getValue();
        services.setBackgroundByName(m_saved.m_background);
    }
    if (const XMLAttribute* a = element.findAttribute(L"SAVED_GS")) {
        m_saved.m_hasGameStyle = true;
        m_saved.m_gameStyle = a->getValue();
        services.setGameStyleByName(m_saved.m_gameStyle);
    }
    if (const XMLAttribute* a = element.findAttribute(L"SAVED_KS")) {
        m_saved.m_hasKartenset = true;
        m_saved.m_kartenset = a->getValue();
        services.setKartensetByName(m_saved.m_kartenset);
    }
    if (const XMLAttribute* a = element.findAttribute(L"SAVED_S")) {
        m_saved.m_hasScale = true;
        m_saved.m_scale = a->asFloat();
        services.setCardScaleFactor(m_saved.m_scale);
    }
    if (const XMLAttribute* a = element.findAttribute(L"SAVED_SP")) {
        m_saved.m_hasRandomFactor = true;
        m_saved.m_randomFactor = a->asFloat();
        services.setRandomFactor(m_saved.m_randomFactor);
    }
    // Lists are emptied for the whole catalogue first, so a variant absent from the element ends
    // up without scores and a repeated load does not double entries.
    for (SolVariant* v : getAllVariants()) {
        for (HighscoreEintrag* h : v->m_highscores)
            h->release();
        v->m_highscores.clear();
    }
    for (XMLNode* child : element.getChildren()) {
        if (child->getName() != L"VARIANT_HIGHSCORES")
            continue;
        SolVariant* v = findVariant(*child);
        if (!v)
            continue;
        // Entries keep the order of the file; sorting and trimming wait for the next
        // addHighscore().
        for (XMLNode* entry : child->getChildren())
            if (entry->getName() == L"HIGHSCORE")
                v->m_highscores.push_back(new HighscoreEintrag(*entry));
    }
}

// Writes player settings only for items overridden at the moment, since the flags are set just for
// those. The nested loops are used instead of getAllVariants() because the category and game names
// are needed to find the variant again.
void SolitaireManager::saveHighscores(XMLNode& element) {
    if (m_saved.m_hasBackground)
        element.addAttribute(new XMLAttribute(L"SAVED_BG", m_saved.m_background));
    if (m_saved.m_hasKartenset)
        element.addAttribute(new XMLAttribute(L"SAVED_KS", m_saved.m_kartenset));
    if (m_saved.m_hasGameStyle)
        element.addAttribute(new XMLAttribute(L"SAVED_GS", m_saved.m_gameStyle));
    if (m_saved.m_hasScale)
        addExactFloat(element, L"SAVED_S", m_saved.m_scale);
    if (m_saved.m_hasRandomFactor)
        addExactFloat(element, L"SAVED_SP", m_saved.m_randomFactor);
    for (SolCategorie* c : m_categories)
        for (SolSolitaire* g : c->m_games)
            for (SolVariant* v : g->m_variants) {
                if (v->m_highscores.empty())
                    continue;
                auto* list = new XMLNode(L"VARIANT_HIGHSCORES");
                list->addAttribute(new XMLAttribute(L"CAT_NAME", c->getName()));
                list->addAttribute(new XMLAttribute(L"GAME_NAME", g->getName()));
                list->addAttribute(new XMLAttribute(L"VAR_NAME", v->getName()));
                for (HighscoreEintrag* h : v->m_highscores) {
                    auto* entry = new XMLNode(L"HIGHSCORE");
                    h->save(*entry);
                    list->addChild(entry);
                }
                element.addChild(list);
            }
}

// Replaces the data of the whole catalogue: quick saves are emptied and the variants' references
// to their records released before the block is read. A variant not mentioned in the block is left
// with neither.
void SolitaireManager::loadVariantData(XMLNode& block) {
    for (SolVariant* v : getAllVariants()) {
        v->m_quickSave.clear();
        if (v->m_statistik) {
            v->m_statistik->release();
            v->m_statistik = nullptr;
        }
    }
    for (XMLNode* child : block.getChildren()) {
        if (child->getName() != L"VARIANT_DATA")
            continue;
        SolVariant* v = findVariant(*child);
        if (!v)
            continue;
        if (XMLNode* quick = child->findChild(L"QUICK_SAVE"))
            v->m_quickSave = *quick;
        if (XMLNode* stats = child->findChild(L"STATISTIK")) {
            // Already set only if an earlier VARIANT_DATA element in this block named the same
            // variant; the later one is then loaded into that record.
            if (!v->m_statistik)
                v->m_statistik = new Statistik(*stats);
            else
                v->m_statistik->load(*stats);
        }
    }
}

void SolitaireManager::saveVariantData(XMLNode& block) {
    for (SolCategorie* c : m_categories)
        for (SolSolitaire* g : c->m_games)
            for (SolVariant* v : g->m_variants) {
                auto* data = new XMLNode(L"VARIANT_DATA");
                if (!v->m_quickSave.isEmpty()) {
                    // The block gets a copy, so the variant keeps its quick save for further use.
                    auto* quick = new XMLNode(v->m_quickSave);
                    // loadVariantData() looks for exactly this name, whatever the stored node is
                    // called.
                    quick->setName(L"QUICK_SAVE");
                    data->addChild(quick);
                }
                if (v->m_statistik) {
                    auto* stats = new XMLNode(L"STATISTIK");
                    v->m_statistik->save(*stats);
                    data->addChild(stats);
                }
                // Checked before the names are added, so only the quick save and the record
                // decide. A variant with neither leaves no element in the block.
                if (data->isEmpty()) {
                    delete data;
                    continue;
                }
                data->addAttribute(new XMLAttribute(L"CAT_NAME", c->getName()));
                data->addAttribute(new XMLAttribute(L"GAME_NAME", g->getName()));
                data->addAttribute(new XMLAttribute(L"VAR_NAME", v->getName()));
                block.addChild(data);
            }
}

// Keeps the state in memory on the variant, one per variant, replacing the earlier one; it reaches
// XML only through saveVariantData().
void SolitaireManager::saveQuickSave() {
    if (!m_currentVariant)
        return;
    m_currentVariant->m_quickSave.clear();
    CatalogueServices::get().writeQuickSave(m_currentVariant->m_quickSave);
}

// Does nothing without a variant or a stored state. The quick save is not cleared here.
void SolitaireManager::loadQuickSave() {
    if (!m_currentVariant || m_currentVariant->m_quickSave.isEmpty())
        return;
    CatalogueServices::get().loadQuickSave(m_currentVariant->m_quickSave);
}

} // namespace Solitaire
