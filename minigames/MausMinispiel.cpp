/*
 * Carries mini-games that listen to mouse signals directly. buildGUI connects four signals of the
 * mouse state and clones the main and field windows; from then on each event passes through a
 * private handler to a virtual hook a kind can override. The field's drawn signal takes the same
 * kind of route to drawField, where pieces can be painted with drawRecord. The signals stay
 * connected while the game is hidden, so kinds have to check m_shown or pressIsForField
 * themselves.
 */
#include "minigames/MausMinispiel.h"

#include "engine/input/DirectInputInterface.h"
#include "graphics2d/AnimationFrame.h"
#include "graphics2d/BaseSprite.h"
#include "graphics2d/SpriteTransform.h"
#include "graphics2d/Texture2DAnimation.h"
#include "gui/GUISprite.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "gui/controls/GUIButton.h"
#include "minigames/MinispielManager.h"

namespace Solitaire {

using Ostrel::GUIWindow;

namespace {
// While set, this takes the place of the DirectInput mouse state. It is not owned here and must
// outlive the games connected to it.
Ostrel::MouseState* g_testMouse = nullptr;
}

MausMinispiel::MausMinispiel(Ostrel::XMLNode& entry, const std::wstring& windowWord) : Minispiel(entry, windowWord) {}

MausMinispiel::~MausMinispiel() {
    // mouse() is looked up afresh, so the object that buildGUI connected to must still be the
    // current one for these calls to reach it.
    Ostrel::MouseState& m = mouse();
    m.sigButtonDown.disconnect(this);
    m.sigDoubleClick.disconnect(this);
    m.sigButtonUp.disconnect(this);
    m.sigAxisMoved.disconnect(this);
}

Ostrel::MouseState& MausMinispiel::mouse() {
    if (g_testMouse)
        return *g_testMouse;
    return Ostrel::DirectInputInterface::getInstance()->getState()->m_mouseState;
}

void MausMinispiel::setMouse(Ostrel::MouseState* mouse) {
    g_testMouse = mouse;
}

void MausMinispiel::buildGUI() {
    Ostrel::MouseState& m = mouse();
    // buildGUI can run more than once; dropping the old connections first keeps a press from
    // arriving twice.
    m.sigButtonDown.disconnect(this);
    m.sigDoubleClick.disconnect(this);
    m.sigButtonUp.disconnect(this);
    m.sigAxisMoved.disconnect(this);
    m.sigButtonDown.connect(this, &MausMinispiel::mouseDown);
    // The second of two quick presses comes as a double click: on the
    // field it is a press like any other.
    m.sigDoubleClick.connect(this, &MausMinispiel::mouseDown);
    m.sigButtonUp.connect(this, &MausMinispiel::mouseUp);
    m.sigAxisMoved.connect(this, &MausMinispiel::mouseMoved);

    GUIWindow* main = findOwnTemplate(L"_FENSTER");
    GUIWindow* field = findOwnTemplate(L"_SPIELFELD");
    // The windows are cloned only once. A later call finds m_window set and goes on to the reset
    // with the existing windows.
    if (main && field && !m_window) {
        m_window = cloneWindowTree(*main);
        m_spielfeld = cloneWindowTree(*field);
        Ostrel::Texture2DAnimation* picture = fieldPicture();
        RECT r{0, 0, 1, 1};
        if (picture)
            r = picture->getCurrentFrame().getRect();
        const float w = float(r.right - r.left);
        const float h = float(r.bottom - r.top);
        // Both ratios are stored: a picture of 800 by 600 gives (1.333, 0.75). An empty rectangle
        // leaves the template's own proportions and avoids a division by zero.
        if (w > 0.0f && h > 0.0f)
            m_spielfeld->getGUIRect().getAspectParams().m_rel = D3DXVECTOR2(w / h, h / w);
        if (picture && fieldShowsPicture())
            showPictureOnField(picture);
        m_window->addChild(m_spielfeld, true, true);
        m_spielfeld->sigDrawn.connect(this, &MausMinispiel::onFieldDrawn);
        addCancelAndHelpButtons();
    }
    reset();
    Minispiel::buildGUI();
}

void MausMinispiel::show() {
    m_shown = true;
    Minispiel::show();
}

void MausMinispiel::hide() {
    m_shown = false;
    Minispiel::hide();
}

// Help lies over a game that still counts as shown, hence the separate test for it.
bool MausMinispiel::pressIsForField(const Ostrel::MouseState&) const {
    if (!m_shown || !m_spielfeld || MinispielManager::getInstance()->isHelpShown())
        return false;
    GUIWindow* hover = Ostrel::GUISystem::getInstance()->getHoverWindow();
    return hover == m_spielfeld;
}

FRECT MausMinispiel::fieldRect() const {
    return m_spielfeld ? m_spielfeld->getRect() : FRECT(0.0f, 0.0f, 0.0f, 0.0f);
}

void MausMinispiel::showPictureOnField(Ostrel::Texture2DAnimation* picture) {
    if (!m_spielfeld || !picture)
        return;
    m_spielfeld->getDrawOptions().setTexBackground(picture->getCurrentFrame().getTexture());
    m_spielfeld->getDrawOptions().setBackDrawType(Ostrel::SpriteDrawMode(1), Ostrel::SpriteDrawMode(1));
}

void MausMinispiel::drawRecord(Ostrel::Texture2DAnimation* animation, const Ostrel::SpriteTransform& placement,
                               uint32_t colour) {
    Ostrel::BaseSprite* sprite = Ostrel::guiSpriteRenderer();
    // Without an animation, a renderer or a texture the record is skipped, so callers need not
    // check.
    if (!animation || !sprite)
        return;
    Ostrel::AnimationFrame& frame = animation->getCurrentFrame();
    if (!frame.getTexture())
        return;
    const RECT source = frame.getRect();
    sprite->DrawTiled(frame.getTexture(), &source, &placement, Ostrel::SpriteDrawMode(1), Ostrel::SpriteDrawMode(1),
                      colour);
}

void MausMinispiel::onFieldDrawn(GUIWindow& window, const bool& drawn) {
    if (drawn)
        drawField(window);
}

void MausMinispiel::mouseDown(Ostrel::MouseState& m, const Ostrel::OstrelMouseButton& button) {
    onMouseDown(m, button);
}

void MausMinispiel::mouseUp(Ostrel::MouseState& m, const Ostrel::OstrelMouseButton& button) {
    onMouseUp(m, button);
}

void MausMinispiel::mouseMoved(Ostrel::MouseState& m, const Ostrel::OstrelAchse& axis) {
    onMouseMoved(m, axis);
}

} // namespace Solitaire
