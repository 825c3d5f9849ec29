#pragma once
// The owner of every card set, style, game style and background. It reads
// "data\Styles.sty" at start-up, then the player's saved selection, knows
// which of each is current and tells the table when that changes.

#include "core/Sigslot.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Ostrel {
class XMLNode;
}

namespace Solitaire {

class Background;
class GameStyle;
class Kartenset;
class Style;

// A named group of card sets, offered to the player as one choice.
class CardsetSet {
public:
    struct Entry {
        Kartenset* kartenset = nullptr; // one reference
        std::wstring label;
    };
    explicit CardsetSet(const std::wstring& name) : m_name(name) {}
    ~CardsetSet();
    CardsetSet(const CardsetSet&) = delete;
    CardsetSet& operator=(const CardsetSet&) = delete;

    const std::wstring& getName() const { return m_name; }
    const std::vector<Entry>& getEntries() const { return m_entries; }
    // Adds a reference to the card set.
    void add(Kartenset* kartenset, const std::wstring& label);

private:
    std::wstring m_name;
    std::vector<Entry> m_entries;
};

class StyleManager {
public:
    static StyleManager& instance();

    StyleManager();
    ~StyleManager();
    StyleManager(const StyleManager&) = delete;
    StyleManager& operator=(const StyleManager&) = delete;

    // The styles file, or the saved selection (whose child elements are not read).
    void load(Ostrel::XMLNode& node);
    // The player's selection, read back with loadSelection.
    void loadSelection(Ostrel::XMLNode& node);
    void saveSelection(Ostrel::XMLNode& node) const;
    void clear();

    void addKartenset(Kartenset* kartenset);
    void addBackground(Background* background);
    void addGameStyle(GameStyle* gameStyle);

    CardsetSet* findCardsetSet(const std::wstring& name) const;
    int32_t indexOfCardsetSet(const CardsetSet* set) const;
    void setCardsetSet(const std::wstring& name);
    void setCardsetSetByIndex(const int32_t& index);
    void setKartensetByName(const std::wstring& label);
    void setKartenset(Kartenset* kartenset);
    void setStyleByName(const std::wstring& name);
    void setGameStyleByName(const std::wstring& name);
    void setBackgroundByName(const std::wstring& name);
    void setCardScale(const float& scale);
    void setRandomFactor(const float& factor);

    Kartenset* getKartenset() const { return m_kartenset; }
    Style* getStyle() const { return m_style; }
    GameStyle* getGameStyle() const { return m_gameStyle; }
    Background* getBackground() const { return m_background; }
    CardsetSet* getCardsetSet() const { return m_cardsetSet; }
    const std::wstring& getCardsetLabel() const { return m_cardsetLabel; }
    uint8_t getCardsBg() const { return m_cardsBg; }
    void setCardsBg(uint8_t value) { m_cardsBg = value; }

    const std::vector<CardsetSet*>& getCardsetSets() const { return m_cardsetSets; }
    const std::vector<Style*>& getStyles() const { return m_styles; }
    const std::vector<GameStyle*>& getGameStyles() const { return m_gameStyles; }
    const std::vector<Background*>& getBackgrounds() const { return m_backgrounds; }

    sigslot::signal1<Kartenset*> sigKartensetChanged;
    sigslot::signal1<Style*> sigStyleChanged;
    sigslot::signal1<GameStyle*> sigGameStyleChanged;

private:
    void readFiles(Ostrel::XMLNode& node);
    void applySelection(Ostrel::XMLNode& node);
    void addStyle(Style* style);
    void resizeCurrentCardset();

    std::vector<CardsetSet*> m_cardsetSets;
    CardsetSet* m_cardsetSet = nullptr;
    Kartenset* m_kartenset = nullptr;
    std::wstring m_cardsetLabel;
    std::vector<Style*> m_styles;
    Style* m_style = nullptr;
    std::vector<GameStyle*> m_gameStyles;
    GameStyle* m_gameStyle = nullptr;
    std::vector<Background*> m_backgrounds;
    Background* m_background = nullptr;
    uint8_t m_cardsBg = 0;
};

} // namespace Solitaire
