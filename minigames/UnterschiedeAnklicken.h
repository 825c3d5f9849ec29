#pragma once
// Spot the differences: two pictures side by side on the field; each
// difference is a window over one picture whose animation's opaque pixels
// are the shape to click. Found, it (and its optional second window) jumps
// to its found look. With the second cursor, a mirrored pointer follows in
// the other picture and clicks count in either. A label counts what is left.

#include "gui/GUIRect.h"
#include "minigames/Minispiel.h"

#include <vector>

namespace Ostrel {
class GUILabel;
class Texture2DAnimation;
} // namespace Ostrel

namespace Solitaire {

class UnterschiedeAnklicken : public Minispiel {
public:
    class UTeil : public sigslot::has_slots {
    public:
        explicit UTeil(Ostrel::XMLNode& entry);
        ~UTeil() override;
        UTeil(const UTeil&) = delete;
        UTeil& operator=(const UTeil&) = delete;

        void reset();
        void onClicked(Ostrel::GUIWindow& window);
        void update(const double& dt);
        // Whether a screen point lies on the shape of the current frame.
        bool hitsShape(const D3DXVECTOR2& point) const;

        Ostrel::GUIWindow* m_gui = nullptr;
        bool m_found = false;
        bool m_ignore = false;
        Ostrel::GUIWindow* m_guiExtra = nullptr;
        Ostrel::Texture2DAnimation* m_animation = nullptr;
        Ostrel::Texture2DAnimation* m_animationFound = nullptr;
        Ostrel::GUIRect m_rectFound;
        Ostrel::Texture2DAnimation* m_animationExtra = nullptr;
        Ostrel::Texture2DAnimation* m_animationExtraFound = nullptr;
        Ostrel::GUIRect m_rectExtraFound;
    };

    explicit UnterschiedeAnklicken(Ostrel::XMLNode& entry);
    ~UnterschiedeAnklicken() override;

    void update(const double& dt) override;
    void render() override {}
    void buildGUI() override;
    void reset() override;

    void onSpielfeldClicked(Ostrel::GUIWindow& window);

    const std::vector<UTeil*>& getTeile() const { return m_teile; }
    Ostrel::GUIWindow* getSpielfeld() const { return m_spielfeld; }
    Ostrel::GUILabel* getLabel() const { return m_label; }
    // The differences not found yet.
    int left() const;

    // The point in the other picture of the field: half its width to the
    // right from the left picture, to the left from the right one.
    static D3DXVECTOR2 mirrored(const FRECT& field, const D3DXVECTOR2& point);

private:
    void showCount(int count);

    Ostrel::GUIWindow* m_spielfeld = nullptr;
    Ostrel::GUILabel* m_label = nullptr;
    std::vector<UTeil*> m_teile;
    Ostrel::Texture2DAnimation* m_cursorAnimation = nullptr;
    bool m_secondMouse = false;
};

} // namespace Solitaire
