#pragma once
// The frame of the mini-games played on the mouse itself rather than on
// window clicks: a field window inside the main window, input from the
// mouse state between show and hide, pieces drawn from the field's drawn
// signal, and the field sized to its picture's proportions.

#include "core/FRect.h"
#include "engine/input/InputState.h"
#include "minigames/Minispiel.h"

namespace Ostrel {
class SpriteTransform;
class Texture2DAnimation;
} // namespace Ostrel

namespace Solitaire {

class MausMinispiel : public Minispiel {
public:
    MausMinispiel(Ostrel::XMLNode& entry, const std::wstring& windowWord);
    ~MausMinispiel() override;

    // Builds from prefix + word + "_FENSTER", "_SPIELFELD", "_CANCEL" and
    // "_HILFE"; only with both the main and the field template. Ends with the
    // kind's reset and the base build.
    void buildGUI() override;
    void show() override;
    void hide() override;
    void render() override {}

    Ostrel::GUIWindow* getSpielfeld() const { return m_spielfeld; }
    bool isShown() const { return m_shown; }

    // The mouse the games listen to: the program's input state; tests give their own.
    static Ostrel::MouseState& mouse();
    static void setMouse(Ostrel::MouseState* mouse);

    // One record through the GUI's sprite renderer: its current frame scaled
    // over the placement, tinted.
    static void drawRecord(Ostrel::Texture2DAnimation* animation, const Ostrel::SpriteTransform& placement,
                           uint32_t colour);

protected:
    // The kind's input; called for every event, shown or not (kinds act
    // only while isShown(), and presses only where pressIsForField says).
    virtual void onMouseDown(Ostrel::MouseState&, const Ostrel::OstrelMouseButton&) {}
    virtual void onMouseUp(Ostrel::MouseState&, const Ostrel::OstrelMouseButton&) {}
    virtual void onMouseMoved(Ostrel::MouseState&, const Ostrel::OstrelAchse&) {}
    // Draws the kind's pieces; only called when the field was drawn.
    virtual void drawField(Ostrel::GUIWindow&) {}
    // The picture whose proportions the field keeps (null: 1 by 1).
    virtual Ostrel::Texture2DAnimation* fieldPicture() const { return nullptr; }
    // Whether the field shows the picture's frame as its background.
    virtual bool fieldShowsPicture() const { return false; }

    // A press belongs to the field only while the game is shown, its help is
    // closed and the pointer is over the field (not over a button on it).
    bool pressIsForField(const Ostrel::MouseState& mouse) const;
    // The field's rectangle now (pixels); empty without a field.
    FRECT fieldRect() const;
    // Sets the field's background to the picture's current frame.
    void showPictureOnField(Ostrel::Texture2DAnimation* picture);

    Ostrel::GUIWindow* m_spielfeld = nullptr;
    bool m_shown = false;

private:
    void onFieldDrawn(Ostrel::GUIWindow& window, const bool& drawn);
    void mouseDown(Ostrel::MouseState& mouse, const Ostrel::OstrelMouseButton& button);
    void mouseUp(Ostrel::MouseState& mouse, const Ostrel::OstrelMouseButton& button);
    void mouseMoved(Ostrel::MouseState& mouse, const Ostrel::OstrelAchse& axis);
};

} // namespace Solitaire
