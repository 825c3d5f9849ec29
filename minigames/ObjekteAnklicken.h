#pragma once
// Click the objects: a preview shows the target form; the field shows it
// among turning silhouettes of other forms. A right click starts the next
// pass; after the set number of passes the pictures fade out and the game
// ends. A click on another form is a wrong answer and changes nothing.

#include "graphics2d/SpriteTransform.h"
#include "minigames/Minispiel.h"

#include <cstdint>
#include <vector>

namespace Ostrel {
class Texture2DAnimation;
}

namespace Solitaire {

class ObjekteAnklicken : public Minispiel {
public:
    struct Form {
        Ostrel::Texture2DAnimation* m_animation = nullptr;
        float m_x = 0.0f;
        float m_y = 0.0f;
        float m_width = 0.0f;
        float m_height = 0.0f;
        float m_rotation = 0.0f;
        float m_rotSpeed = 0.0f;
        ObjekteAnklicken* m_owner = nullptr;

        Form() = default;
        Form(const Form&) = delete;
        Form& operator=(const Form&) = delete;
        ~Form();
        bool contains(const D3DXVECTOR2& point) const;
        void draw(uint32_t colour) const;
    };

    explicit ObjekteAnklicken(Ostrel::XMLNode& entry);
    ~ObjekteAnklicken() override;

    void update(const double& dt) override;
    void render() override {}
    void buildGUI() override;
    void reset() override;

    void nextRound();
    void onSpielClicked(Ostrel::GUIWindow& window);
    void onDrawn(Ostrel::GUIWindow& window, const bool& drawn);
    Ostrel::SpriteTransform getFormTransform(const Form& form) const;

    const std::vector<Form*>& getFormen() const { return m_formen; }
    Ostrel::GUIWindow* getSpiel() const { return m_spiel; }
    Ostrel::GUIWindow* getVorschau() const { return m_vorschau; }
    int32_t getRunde() const { return m_runde; }
    int32_t getAnzahlMin() const { return m_anzahlMin; }
    int32_t getAnzahlMax() const { return m_anzahlMax; }
    // The kind of each placed form of this pass (index into the kinds).
    const std::vector<size_t>& getKinds() const { return m_kinds; }

private:
    void placeForm(Form& form);
    Form* makeForm(size_t kind);
    void clearForms();

    Ostrel::GUIWindow* m_vorschau = nullptr;
    Ostrel::GUIWindow* m_spiel = nullptr;
    std::vector<Form*> m_formen;
    std::vector<Form*> m_formArten;
    std::vector<size_t> m_kinds;
    uint32_t m_ziel = 0;
    D3DXCOLOR m_colorKey{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t m_runde = 5;
    int32_t m_runden = 5;
    int32_t m_anzahlMin = 10;
    int32_t m_anzahlMax = 10;
    float m_sizeMin = 0.1f;
    float m_sizeMax = 0.1f;
    float m_rotSpeedMin = -180.0f;
    float m_rotSpeedMax = 180.0f;
};

} // namespace Solitaire
