#pragma once
// Connect the points: each point has an id, the ids it may be joined to and
// the ids it must be joined to. A left press selects a point and joins the
// selected one to it, a right press frees a point of all its lines, a middle
// press selects without joining. Wanted lines are green, others grey; once
// every point has exactly its wanted lines, they blink until the end.

#include "graphics2d/SpriteTransform.h"
#include "minigames/MausMinispiel.h"

#include <cstdint>
#include <vector>

class ID3DXLine;

namespace Ostrel {
class Texture2DAnimation;
}

namespace Solitaire {

class Punkteverbinden : public MausMinispiel {
public:
    struct Punkt {
        Punkt(Ostrel::XMLNode& entry, Punkteverbinden* owner);
        Punkt(const Punkt&) = delete;
        Punkt& operator=(const Punkt&) = delete;
        ~Punkt();

        bool accepts(const Punkt& other) const;
        bool connect(Punkt& other);
        bool disconnect(Punkt& other);
        void addConnection(Punkt& other);
        void removeConnection(Punkt& other);
        std::vector<Punkt*> getConnections() const { return m_connections; }
        void draw(bool selected, float alpha) const;

        D3DXVECTOR2 m_position{0.0f, 0.0f};
        D3DXVECTOR2 m_size{0.0f, 0.0f};
        int32_t m_id = 0;
        std::vector<int32_t> m_validConnections;
        std::vector<int32_t> m_goalConnections;
        std::vector<Punkt*> m_connections;
        Ostrel::Texture2DAnimation* m_animation = nullptr;
        Punkteverbinden* m_owner = nullptr;
    };

    explicit Punkteverbinden(Ostrel::XMLNode& entry);
    ~Punkteverbinden() override;

    void update(const double& dt) override;
    void buildGUI() override;
    void reset() override;

    bool isSolved() const;
    Ostrel::SpriteTransform pointPlacement(const Punkt& point) const;
    // The point's centre in pixels.
    D3DXVECTOR2 pointCentre(const Punkt& point) const;

    const std::vector<Punkt*>& getPoints() const { return m_points; }
    Punkt* getSelected() const { return m_selected; }
    bool isBlinking() const { return m_blinking; }
    float getBlinkTime() const { return m_blinkTime; }
    bool onlyGoalsToFinish() const { return m_onlyGoalsToFinish; }
    ID3DXLine* getLine() const { return m_line; }

protected:
    void onMouseDown(Ostrel::MouseState& mouse, const Ostrel::OstrelMouseButton& button) override;
    void drawField(Ostrel::GUIWindow& field) override;
    Ostrel::Texture2DAnimation* fieldPicture() const override { return m_background; }
    bool fieldShowsPicture() const override { return true; }

private:
    void onDeviceLost();
    void onDeviceReset();

    std::vector<Punkt*> m_points;
    Punkt* m_selected = nullptr;
    Ostrel::Texture2DAnimation* m_background = nullptr;
    ID3DXLine* m_line = nullptr;
    bool m_onlyGoalsToFinish = true;
    bool m_blinking = false;
    float m_blinkTime = 0.0f;
};

} // namespace Solitaire
