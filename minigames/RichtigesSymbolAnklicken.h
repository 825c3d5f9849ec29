#pragma once
// Right symbol: symbol areas, each with a tick box; the player ticks the
// right ones and presses OK. Group masks make ticks exclusive within a
// group. A wrong OK starts over (ticks cleared, places exchanged on a grid);
// a right OK ends the game at once.

#include "minigames/Minispiel.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Ostrel {
class GUICheckboxButton;
class GUILabel;
class Texture2DAnimation;
} // namespace Ostrel

namespace Solitaire {

class RichtigesSymbolAnklicken : public Minispiel {
public:
    class Gebiet : public Ostrel::NamedObject {
    public:
        explicit Gebiet(Ostrel::XMLNode& entry);
        ~Gebiet() override;
        void onCheckboxChanged(Ostrel::GUICheckboxButton& box);
        // The tick, or whether it is right when there is no tick box.
        bool state() const;

        sigslot::signal2<Gebiet&, const bool&> sigChecked;
        Ostrel::GUIWindow* m_gui = nullptr;
        Ostrel::GUILabel* m_guiLabel = nullptr;
        Ostrel::GUICheckboxButton* m_guiCheckBox = nullptr;
        std::wstring m_textId;
        Ostrel::Texture2DAnimation* m_animation = nullptr;
        std::wstring m_fontStyle = L"default";
        bool m_richtig = false;
        int32_t m_group = -1;
    };

    explicit RichtigesSymbolAnklicken(Ostrel::XMLNode& entry);
    ~RichtigesSymbolAnklicken() override;

    void update(const double& dt) override;
    void render() override {}
    void buildGUI() override;
    void reset() override;

    void onGebietChecked(Gebiet& area, const bool& ticked);
    void onOk(Ostrel::GUIWindow& button);

    const std::vector<Gebiet*>& getGebiete() const { return m_gebiete; }
    Ostrel::GUIWindow* getArbeit() const { return m_arbeit; }
    int32_t getSpalten() const { return m_spalten; }

private:
    std::vector<Gebiet*> m_gebiete;
    Ostrel::GUIWindow* m_arbeitsFlaeche = nullptr;
    Ostrel::GUIWindow* m_arbeit = nullptr;
    Ostrel::GUIWindow* m_ablage = nullptr;
    int32_t m_spalten = -1;
    bool m_hatAnordnung = false;
};

} // namespace Solitaire
