#pragma once
// Assignment: items (movable windows) start in random trays and are dragged
// onto areas; OK checks the places, the counts, the coverage of the target
// areas and the groups' sums. A wrong OK lets the wrong items and areas
// flash a red frame; a right OK ends the game at once.
//
// The window tree, the trays, the random start places, keeping items inside
// the work area and the choice of the area an item is dropped on are shared
// with the target-drop game.

#include "core/Interpolation.h"
#include "core/NamedObject.h"
#include "gui/GUIRect.h"
#include "minigames/Minispiel.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Ostrel {
class GUIAnimationsGoal;
class Texture2DAnimation;
} // namespace Ostrel

namespace Solitaire {

class MinispielZuordnen : public Minispiel {
public:
    class Gegenstand;

    class Gebiet : public Ostrel::NamedObject {
    public:
        // targetDrop: the target-drop game's area, with its found look and
        // no label keys.
        Gebiet(Ostrel::XMLNode& entry, bool targetDrop = false);
        ~Gebiet() override;
        void update(const double& dt);
        void onDrawn(Ostrel::GUIWindow& window, const bool& drawn);
        // Switches between the normal and the found look (target drop).
        void setFound(const bool& found);

        Ostrel::GUIWindow* m_gui = nullptr;
        std::wstring m_textId;
        Ostrel::Texture2DAnimation* m_animation = nullptr;
        std::wstring m_fontStyle = L"default";
        int32_t m_anzahl = 0;
        int32_t m_sollAnzahl = 0;
        float m_blinkZeit = 0.0f;
        float m_blinkDauer = 2.0f;
        int32_t m_minGegenstandAnz = 0;
        Ostrel::MultiInterpolation<D3DXCOLOR> m_blinkFarbe;
        std::vector<Gegenstand*> m_gegenstaende;
        // Target drop: the found look.
        Ostrel::Texture2DAnimation* m_animationFound = nullptr;
        Ostrel::GUIRect m_guiRect;
        Ostrel::GUIRect m_guiRectFound;
    };

    class Gegenstand : public Ostrel::NamedObject {
    public:
        // targetDrop: the target-drop game's item: one target, a found look,
        // no label keys, no value.
        Gegenstand(Ostrel::XMLNode& entry, MinispielZuordnen& spiel, bool targetDrop = false);
        ~Gegenstand() override;
        // Switches between the looks and, given a parent, moves the window into it (target drop).
        void setFound(const bool& found, Ostrel::GUIWindow* parent);
        // The one target of the target drop (the first listed), or null.
        Gebiet* zielGebiet() const { return m_zielGebiete.empty() ? nullptr : m_zielGebiete.front(); }
        void update(const double& dt);
        void onDrawn(Ostrel::GUIWindow& window, const bool& drawn);
        bool isZielGebiet(const Gebiet* gebiet) const;
        // Leaves the area it lay on.
        void leaveGebiet();
        void setGebiet(Gebiet* gebiet);

        Ostrel::GUIWindow* m_gui = nullptr;
        std::wstring m_textId;
        Ostrel::Texture2DAnimation* m_animation = nullptr;
        std::wstring m_font = L"default";
        std::wstring m_fontStyle = L"default";
        Gebiet* m_gebiet = nullptr;
        std::vector<Gebiet*> m_zielGebiete;
        MinispielZuordnen* m_spiel = nullptr;
        float m_blinkZeit = 0.0f;
        float m_blinkDauer = 2.0f;
        Ostrel::MultiInterpolation<D3DXCOLOR> m_blinkFarbe;
        int32_t m_wert = 0;
        Ostrel::Texture2DAnimation* m_animationFound = nullptr;
        Ostrel::GUIRect m_guiRect;
        Ostrel::GUIRect m_guiRectFound;
    };

    explicit MinispielZuordnen(Ostrel::XMLNode& entry);

    ~MinispielZuordnen() override;

    void update(const double& dt) override;
    void render() override {}
    void buildGUI() override;
    void reset() override;

    Gebiet* findGebiet(const std::wstring& name) const;
    // The area whose window the item's window overlaps most (the later one
    // on a tie; touching counts), or null.
    Gebiet* chooseGebiet(const Ostrel::GUIWindow& item) const;
    // Pushes an item window back inside the work area.
    void keepInside(Ostrel::GUIWindow& item) const;
    // An item dropped on an area over another one lying there moves to the
    // nearest place on the area where it covers no other item by more than a
    // third, so every item of a basket can still be taken; it stays where it
    // is when there is no such place.
    void makeRoom(Gegenstand& item, Gebiet& area);

    void onOk(Ostrel::GUIWindow& button);
    virtual void onGegenstandPressed(Ostrel::GUIWindow& window, const bool& flag);
    virtual void onGegenstandDropped(Ostrel::GUIWindow& window, const bool& flag);
    void onGegenstandMoved(Ostrel::GUIWindow& window);
    void onArbeitsFlaecheLayout(Ostrel::GUIWindow& window);
    void onFensterGoalStarted(Ostrel::GUIWindow& window, Ostrel::GUIAnimationsGoal& goal);

    const std::vector<Gegenstand*>& getGegenstaende() const { return m_gegenstaende; }
    const std::vector<Gebiet*>& getGebiete() const { return m_gebiete; }
    Ostrel::GUIWindow* getArbeitsFlaeche() const { return m_arbeitsFlaeche; }
    Ostrel::GUIWindow* getArbeit() const { return m_arbeit; }
    const std::vector<Ostrel::GUIWindow*>& getAblagen() const { return m_ablagen; }
    int32_t getSpalten() const { return m_spalten; }
    int32_t getZeilen() const { return m_zeilen; }

    // The item whose window this is, or null.
    static Gegenstand* itemOf(Ostrel::GUIWindow& window);

protected:
    // The target-drop game: its window word, its own parts, no OK and no grid.
    MinispielZuordnen(Ostrel::XMLNode& entry, const std::wstring& windowWord, bool targetDrop);
    // The OK button's template ending; the target-drop game has none.
    virtual const wchar_t* okEnding() const { return L"_OK"; }
    virtual bool placesOnGrid() const { return true; }

    std::vector<Gegenstand*> m_gegenstaende;
    std::vector<Gebiet*> m_gebiete;
    Ostrel::GUIWindow* m_arbeitsFlaeche = nullptr;
    Ostrel::GUIWindow* m_arbeit = nullptr;
    std::vector<Ostrel::GUIWindow*> m_ablagen;
    bool m_hatAnordnung = false;
    int32_t m_spalten = -1;
    int32_t m_zeilen = 1;
    bool m_checkPlaces = true;
    std::vector<std::vector<Gebiet*>> m_summeVon;
    std::vector<int32_t> m_summe;
};

// The grid of n areas: columns given (<= 0: computed as the rounded square
// root), rows enough to hold every area.
void zuordnenGrid(int32_t areas, int32_t givenColumns, int32_t& columns, int32_t& rows);

} // namespace Solitaire
