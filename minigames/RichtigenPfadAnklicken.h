#pragma once
// Right path: a picture of several paths, a tick box over each; the player
// ticks one path and presses OK. A ticked wrong path is a wrong answer; the
// right one plays the goal picture through the finish delay.

#include "core/Interpolation.h"
#include "minigames/Minispiel.h"

#include <vector>

namespace Ostrel {
class GUICheckboxButton;
class Texture2DAnimation;
} // namespace Ostrel

namespace Solitaire {

class RichtigenPfadAnklicken : public Minispiel {
public:
    class Gebiet : public Ostrel::NamedObject {
    public:
        explicit Gebiet(Ostrel::XMLNode& entry);
        ~Gebiet() override;
        void onCheckboxChanged(Ostrel::GUICheckboxButton& box);
        // A red frame round the tick box while a wrong answer's warning runs.
        void onCheckboxDrawn(Ostrel::GUIWindow& box, const bool& drawn);

        Ostrel::GUICheckboxButton* m_guiCheckBox = nullptr;
        sigslot::signal1<Gebiet&> sigChecked;
        bool m_ticked = false;
        bool m_richtig = false;
        // Seconds the warning still runs.
        float m_warnTime = 0.0f;
        Ostrel::MultiInterpolation<D3DXCOLOR> m_warnColour;
    };

    // How long the frame round a wrong path's tick box shows.
    static constexpr float kWarnLength = 2.0f;

    explicit RichtigenPfadAnklicken(Ostrel::XMLNode& entry);
    ~RichtigenPfadAnklicken() override;

    void update(const double& dt) override;
    void render() override {}
    void buildGUI() override;
    void reset() override;
    // A fresh start: no path ticked, the solved picture from its beginning.
    void restart() override;

    void onGebietChecked(Gebiet& area);
    void onOk(Ostrel::GUIWindow& button);

    const std::vector<Gebiet*>& getGebiete() const { return m_gebiete; }
    Ostrel::GUIWindow* getArbeit() const { return m_arbeit; }

private:
    std::vector<Gebiet*> m_gebiete;
    Ostrel::GUIWindow* m_arbeitsFlaeche = nullptr;
    Ostrel::GUIWindow* m_arbeit = nullptr;
    Ostrel::Texture2DAnimation* m_goalAnimation = nullptr;
    Ostrel::Texture2DAnimation* m_animation = nullptr;
};

} // namespace Solitaire
