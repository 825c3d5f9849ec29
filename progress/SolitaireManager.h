#pragma once
// The catalogue: every game the player can start, the current selection,
// starting and ending the current variant (style overrides, statistics
// records, the rule engine), highscores and the per-variant player data.

#include "core/Sigslot.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Ostrel {
class GUIWindow;
class GUIAnimationsGoal;
class XMLNode;
} // namespace Ostrel

namespace Solitaire {

class SolCategorie;
class SolSolitaire;
class SolVariant;
class Statistik;

class SolitaireManager : public sigslot::has_slots {
public:
    static SolitaireManager* instance();
    ~SolitaireManager() override;
    SolitaireManager(const SolitaireManager&) = delete;
    SolitaireManager& operator=(const SolitaireManager&) = delete;

    // The root of "data\Level\Level.dat": language files, then categories
    // (appended to those already loaded).
    void load(Ostrel::XMLNode& root);
    // Empties the catalogue and forgets the selection and the saved style.
    void clear();

    SolCategorie* findCategory(const std::wstring& name) const;
    bool selectVariant(const std::wstring& category, const std::wstring& game, const std::wstring& variant);
    // Sets the current items directly (the free-play panels).
    void setCurrent(SolCategorie* category, SolSolitaire* game, SolVariant* variant);
    SolCategorie* getCurrentCategory() const { return m_currentCategory; }
    SolSolitaire* getCurrentGame() const { return m_currentGame; }
    SolVariant* getCurrentVariant() const { return m_currentVariant; }
    bool isStoryCategory() const;
    bool useAlternativeBackground() const { return m_alternativeBackground; }
    std::vector<SolVariant*> getAllVariants() const;
    const std::vector<SolCategorie*>& getCategories() const { return m_categories; }
    // The running game's record "STATS", or null outside a game.
    Statistik* getGameStatistik() const { return m_gameStatistik; }
    Statistik* getVariantStatistik() const { return m_variantStatistik; }

    bool startVariant();
    bool endGame(const bool& won);
    bool showVariantTutorial(const bool& force);

    // Highscores (shared by every profile) and the saved table style.
    void addHighscore();
    void loadHighscores(Ostrel::XMLNode& element);
    void saveHighscores(Ostrel::XMLNode& element);
    // The active profile's per-variant data: quick saves and variant records.
    void loadVariantData(Ostrel::XMLNode& block);
    void saveVariantData(Ostrel::XMLNode& block);
    void saveQuickSave();
    void loadQuickSave();

    // The player's own style kept while a variant overrides it.
    struct SavedStyle {
        bool m_hasKartenset = false;
        bool m_hasGameStyle = false;
        bool m_hasBackground = false;
        bool m_hasScale = false;
        bool m_hasRandomFactor = false;
        std::wstring m_kartenset;
        std::wstring m_gameStyle;
        std::wstring m_background;
        float m_scale = 1.0f;
        float m_randomFactor = 0.0f;
    };
    const SavedStyle& getSavedStyle() const { return m_saved; }

    // The free-play panels (category, game, variant) built from the GUI
    // templates; marking an item makes it current and rebuilds the panels below.
    void buildCategoryPanel();
    void buildGamePanel();
    void buildVariantPanel();
    void markCategoryEntries(SolCategorie* category);
    void markGameEntries(SolSolitaire* game);
    void markVariantEntries(SolVariant* variant);
    void onCategoryEntryClicked(Ostrel::GUIWindow& window);
    void onGameEntryClicked(Ostrel::GUIWindow& window);
    void onVariantEntryClicked(Ostrel::GUIWindow& window);
    // Bits: 1 the variant panel, 2 the game panel, 4 the category panel.
    void scrollPanelsToSelection(const uint32_t& mask);
    void onFreePlayFrameGoal(Ostrel::GUIWindow& window, Ostrel::GUIAnimationsGoal& goal);
    // Connects the free-play screen's goal signal (once, after loading).
    void buildFreePlayFrame();
    // Releases the panels' entries (before the GUI is emptied).
    void releasePanelEntries();
    SolCategorie* getMarkedCategory() const { return m_markedCategory; }
    SolSolitaire* getMarkedGame() const { return m_markedGame; }
    SolVariant* getMarkedVariant() const { return m_markedVariant; }
    const std::vector<Ostrel::GUIWindow*>& getCategoryEntries() const { return m_categoryEntries; }
    const std::vector<Ostrel::GUIWindow*>& getGameEntries() const { return m_gameEntries; }
    const std::vector<Ostrel::GUIWindow*>& getVariantEntries() const { return m_variantEntries; }

private:
    SolitaireManager() = default;
    SolVariant* findVariant(Ostrel::XMLNode& element) const;
    void dropRecords();

    std::vector<SolCategorie*> m_categories;
    SolCategorie* m_currentCategory = nullptr;
    SolSolitaire* m_currentGame = nullptr;
    SolVariant* m_currentVariant = nullptr;
    Statistik* m_variantStatistik = nullptr;
    Statistik* m_gameStatistik = nullptr;
    SavedStyle m_saved;
    bool m_alternativeBackground = false;

    std::vector<Ostrel::GUIWindow*> m_categoryEntries; // one reference each
    std::vector<Ostrel::GUIWindow*> m_gameEntries;
    std::vector<Ostrel::GUIWindow*> m_variantEntries;
    SolCategorie* m_markedCategory = nullptr;
    SolSolitaire* m_markedGame = nullptr;
    SolVariant* m_markedVariant = nullptr;
};

} // namespace Solitaire
