/*
 * Lets the player find differences by clicking, each an UTeil that owns its windows and animations
 * and decides by pixel whether a click hit. A direct click reaches UTeil::onClicked() through the
 * window's signal. With the second pointer, onSpielfeldClicked() mirrors the click into the other
 * picture, stores that point in the shared MinispielCursor and emits the signal of the window
 * found there, so both ways end in the same handler. update() then sees the outcome only through
 * m_found: it picks the pictures, refreshes the count and marks the game solved when nothing is
 * left.
 */
#include "minigames/UnterschiedeAnklicken.h"

#include "core/data/XMLNode.h"
#include "core/text/LanguageManager.h"
#include "core/text/Text.h"
#include "engine/OstrelEngine.h"
#include "graphics2d/AnimationFrame.h"
#include "graphics2d/AnimationLibrary.h"
#include "graphics2d/Texture.h"
#include "graphics2d/Texture2DAnimation.h"
#include "gui/GUIAnimationsGoal.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "gui/controls/GUIButton.h"
#include "gui/controls/GUILabel.h"
#include "minigames/MausMinispiel.h"
#include "minigames/MinispielCursor.h"
#include "minigames/MinispielField.h"
#include "minigames/MinispielKinds.h"
#include "minigames/MinispielManager.h"

#include <cmath>

namespace Solitaire {

using Ostrel::GUIWindow;

Minispiel* makeUnterschiede(Ostrel::XMLNode& entry) {
    return new UnterschiedeAnklicken(entry);
}

namespace {

// Hands out a clone, so that each difference plays at its own pace and owns a reference to
// release. A missing attribute or an unknown name gives null, which callers take as no animation.
Ostrel::Texture2DAnimation* differenceAnimation(const Ostrel::XMLNode& entry, const wchar_t* key) {
    const Ostrel::XMLAttribute* a = entry.findAttribute(key);
    Ostrel::Texture2DAnimation* found = a ? Ostrel::AnimationLibrary::instance().findAnimation(a->getValue()) : nullptr;
    return found ? found->clone() : nullptr;
}

// The found animation, else one more reference to the normal one.
Ostrel::Texture2DAnimation* foundOrSame(Ostrel::Texture2DAnimation* found, Ostrel::Texture2DAnimation* normal) {
    if (found)
        return found;
    // Both members then point to one animation, and the destructor releases each of them. Without
    // the extra reference it would be released once too often.
    if (normal)
        normal->addRef();
    return normal;
}

// The flag tells an absent child from a rectangle that was loaded, since the returned one is a
// default in the first case.
Ostrel::GUIRect rectOf(const Ostrel::XMLNode& entry, const wchar_t* key, bool& present) {
    Ostrel::GUIRect rect;
    const Ostrel::XMLNode* node = entry.findChild(key);
    present = node != nullptr;
    if (node)
        rect.load(*node);
    return rect;
}

// A difference window: its own rectangle, its state as its current and
// default goal, the found rectangle as its goal "AUS".
GUIWindow* differenceWindow(const Ostrel::XMLNode& entry, const wchar_t* key, const Ostrel::GUIRect& rect,
                            const Ostrel::GUIRect& found) {
    const Ostrel::XMLAttribute* a = entry.findAttribute(key);
    GUIWindow* templ = a ? Ostrel::GUISystem::getInstance()->findTemplate(a->getValue()) : nullptr;
    if (!templ)
        return nullptr;
    GUIWindow* w = cloneWindowTree(*templ);
    // The rectangle must be in place before the state is stored, because both stored goals take it
    // from the window. Later only the goal has to be switched to move between the normal and the
    // found rectangle.
    w->getGUIRect() = rect;
    w->storeStateAsCurrentGoal();
    w->storeStateAsDefaultGoal();
    Ostrel::GUIAnimationsGoal& off = w->findAnimationGoal(L"AUS");
    off.m_rect = found;
    off.m_interpolateRects = true;
    return w;
}

void showFrameOn(GUIWindow* window, Ostrel::Texture2DAnimation* animation, const double& dt) {
    if (!window)
        return;
    Ostrel::DrawOptions& options = window->getDrawOptions();
    if (!animation) {
        options.setTexBackground(nullptr);
        return;
    }
    // Only the animation being shown advances. A separate found animation therefore stands still
    // until its difference is found.
    animation->update(dt);
    Ostrel::AnimationFrame& frame = animation->getCurrentFrame();
    options.setTexBackground(frame.getTexture());
    options.m_backSource = frame.getRect();
    options.m_useBackSource = true;
}

// Edges count as inside, and the min and max also accept a rectangle whose sides are swapped.
bool pointInside(const FRECT& r, const D3DXVECTOR2& p) {
    return p.x >= std::min(r.left, r.right) && p.x <= std::max(r.left, r.right) && p.y >= std::min(r.top, r.bottom) &&
           p.y <= std::max(r.top, r.bottom);
}

} // namespace

UnterschiedeAnklicken::UTeil::UTeil(Ostrel::XMLNode& entry) {
    bool present = false;
    const Ostrel::GUIRect rect = rectOf(entry, L"GUIRECT", present);
    // The flag is reused and here speaks of the found rectangle. Without one the window stays
    // where it is when found, and only its picture can change.
    m_rectFound = rectOf(entry, L"GUIRECT_FOUND", present);
    if (!present)
        m_rectFound = rect;
    m_gui = differenceWindow(entry, L"GUI", rect, m_rectFound);
    if (m_gui)
        m_gui->sigClicked.connect(this, &UTeil::onClicked);
    m_animation = differenceAnimation(entry, L"ANIMATION");
    m_animationFound = foundOrSame(differenceAnimation(entry, L"ANIMATION_FOUND"), m_animation);
    const Ostrel::GUIRect extra = rectOf(entry, L"GUIRECT_EXTRA", present);
    m_rectExtraFound = rectOf(entry, L"GUIRECT_EXTRA_FOUND", present);
    if (!present)
        m_rectExtraFound = extra;
    m_guiExtra = differenceWindow(entry, L"GUI_EXTRA", extra, m_rectExtraFound);
    m_animationExtra = differenceAnimation(entry, L"ANIMATION_EXTRA");
    m_animationExtraFound = foundOrSame(differenceAnimation(entry, L"ANIMATION_EXTRA_FOUND"), m_animationExtra);
    if (const auto* a = entry.findAttribute(L"IGNORE_THIS"))
        m_ignore = a->asBool();
    reset();
}

UnterschiedeAnklicken::UTeil::~UTeil() {
    if (m_gui) {
        // Disconnected first, as other holders may keep the window alive after this reference is
        // gone, and its signal would then call a deleted object.
        m_gui->sigClicked.disconnect(this);
        m_gui->release();
    }
    if (m_guiExtra)
        m_guiExtra->release();
    for (Ostrel::Texture2DAnimation* a : {m_animation, m_animationFound, m_animationExtra, m_animationExtraFound})
        if (a)
            a->release();
}

void UnterschiedeAnklicken::UTeil::reset() {
    for (GUIWindow* w : {m_gui, m_guiExtra}) {
        if (!w)
            continue;
        w->setAnimationGoal(L"AN");
        if (m_ignore)
            w->getOptions().m_inputIgnore = 1;
    }
    // An ignored difference counts as found from the start, so left() never waits for it and
    // update() shows its found animation. Its window still keeps the goal "AN" and with it the
    // normal rectangle.
    m_found = m_ignore;
}

// Maps the point from the window's rectangle to a pixel of the texture and looks it up in the
// alpha mask. For a window from x 100 to 300 and a frame from 64 to 128, a point at 150 gives u =
// 0.25 and pixel 80.
bool UnterschiedeAnklicken::UTeil::hitsShape(const D3DXVECTOR2& point) const {
    if (!m_animation || !m_gui)
        return false;
    Ostrel::AnimationFrame& frame = m_animation->getCurrentFrame();
    Ostrel::Texture2D* texture = frame.getTexture();
    if (!texture)
        return false;
    // The mask is built at the first test of a texture and reused afterwards.
    if (!texture->hasAlphaMask())
        texture->buildAlphaMask(64);
    const FRECT r = m_gui->getRect();
    // An empty window would divide by zero below.
    if (r.right == r.left || r.bottom == r.top)
        return false;
    const float u = (point.x - r.left) / (r.right - r.left);
    const float v = (point.y - r.top) / (r.bottom - r.top);
    const RECT& src = frame.getRect();
    const float fx = float(src.left) + float(src.right - src.left) * u;
    const float fy = float(src.top) + float(src.bottom - src.top) * v;
    // The right and bottom edges map one past the frame: no pixel there.
    if (!(fx >= float(src.left) && fx < float(src.right) && fy >= float(src.top) && fy < float(src.bottom)))
        return false;
    const auto px = uint32_t(fx), py = uint32_t(fy);
    // The frame's rectangle comes from the animation and might reach beyond the texture, where the
    // mask has no pixel.
    if (px >= texture->getWidth() || py >= texture->getHeight())
        return false;
    return texture->isMaskPixel(px, py);
}

void UnterschiedeAnklicken::UTeil::onClicked(GUIWindow& window) {
    if (m_ignore || &window != m_gui || m_found)
        return;
    // Without an animation there is no shape to test, so the whole window counts as hit.
    bool hit = !m_animation;
    if (!hit) {
        const Ostrel::MouseState& mouse = MausMinispiel::mouse();
        hit = hitsShape(pointerPixels(mouse));
        const MinispielCursor& cursor = MinispielCursor::instance();
        // For a click passed on from the other picture the real pointer lies outside this window,
        // and only the mirrored point can hit the shape.
        if (!hit && cursor.m_useSecondPosition)
            hit = hitsShape(cursor.m_secondPosition);
    }
    if (!hit)
        return;
    m_found = true;
    // Only the goals change here; the pictures follow in update(), which chooses them by m_found.
    m_gui->setAnimationGoal(L"AUS");
    if (m_guiExtra)
        m_guiExtra->setAnimationGoal(L"AUS");
}

void UnterschiedeAnklicken::UTeil::update(const double& dt) {
    showFrameOn(m_gui, m_found ? m_animationFound : m_animation, dt);
    showFrameOn(m_guiExtra, m_found ? m_animationExtraFound : m_animationExtra, dt);
}

UnterschiedeAnklicken::UnterschiedeAnklicken(Ostrel::XMLNode& entry) : Minispiel(entry, L"UNTERSCHIEDE") {
    if (const auto* a = entry.findAttribute(L"2NDMOUSE"))
        m_secondMouse = a->asBool();
    m_cursorAnimation = differenceAnimation(entry, L"2NDMOUSE_CURSOR");
    const uint32_t count = entry.countChildren(L"UNTERSCHIED");
    for (uint32_t i = 0; i < count; ++i)
        if (Ostrel::XMLNode* child = entry.findChild(L"UNTERSCHIED", int32_t(i)))
            m_teile.push_back(new UTeil(*child));
}

UnterschiedeAnklicken::~UnterschiedeAnklicken() {
    for (UTeil* t : m_teile)
        delete t;
    if (m_label)
        m_label->release();
    if (m_cursorAnimation) {
        // The cursor is shared and only points to the image, so it must let go before the release.
        // An image set by someone else is left in place.
        if (MinispielCursor::instance().getImage() == m_cursorAnimation)
            MinispielCursor::instance().setImage(nullptr);
        m_cursorAnimation->release();
    }
}

void UnterschiedeAnklicken::buildGUI() {
    GUIWindow* main = findOwnTemplate(L"_FENSTER");
    GUIWindow* field = findOwnTemplate(L"_SPIELFELD");
    auto* label = dynamic_cast<Ostrel::GUILabel*>(findOwnTemplate(L"_LABEL"));
    GUIWindow* foreground = findOwnTemplate(L"_VG");
    if (main && field && !m_window) {
        m_window = cloneWindowTree(*main);
        m_foregroundWindow = foreground ? cloneWindowTree(*foreground) : nullptr;
        m_spielfeld = cloneWindowTree(*field);
        // Without the second pointer, the field needs no handler, because the difference windows
        // receive their own clicks.
        if (m_secondMouse)
            m_spielfeld->sigClicked.connect(this, &UnterschiedeAnklicken::onSpielfeldClicked);
        m_window->addChild(m_spielfeld, true, true);
        if (label) {
            // The cast relies on the clone having the type of its template, which was checked as a
            // label above.
            m_label = static_cast<Ostrel::GUILabel*>(cloneWindowTree(*label));
            buttonParent()->addChild(m_label, false, true);
        }
        // The difference windows hang below the field, so that its hitTest() can find them for
        // mirrored clicks. They and the label are added with false, unlike the field, because
        // their owners here keep a reference and release it themselves.
        for (UTeil* t : m_teile) {
            if (t->m_gui)
                m_spielfeld->addChild(t->m_gui, false, true);
            if (t->m_guiExtra)
                buttonParent()->addChild(t->m_guiExtra, false, true);
        }
        addCancelAndHelpButtons();
        if (m_foregroundWindow)
            m_window->addChild(m_foregroundWindow, true, true);
    }
    reset();
    Minispiel::buildGUI();
}

void UnterschiedeAnklicken::reset() {
    Minispiel::reset();
    for (UTeil* t : m_teile)
        t->reset();
    showCount(int(m_teile.size()));
}

int UnterschiedeAnklicken::left() const {
    int count = 0;
    for (const UTeil* t : m_teile)
        count += t->m_found ? 0 : 1;
    return count;
}

void UnterschiedeAnklicken::showCount(int count) {
    if (!m_label)
        return;
    // The pattern is fetched by text id on each call instead of from the label, whose shown text
    // already has a number filled in.
    const Ostrel::Text* text = Ostrel::OstrelEngine::getInstance()->getLanguageManager()->getText(m_label->getTextId());
    if (text)
        m_label->setText(text->format(1, int32_t(count)));
}

// For a field from 0 to 800, x = 100 becomes 500 and 500 becomes 100. The exact middle, 400,
// counts as the right picture and becomes 0. The height stays the same.
D3DXVECTOR2 UnterschiedeAnklicken::mirrored(const FRECT& field, const D3DXVECTOR2& point) {
    const float half = (field.right - field.left) * 0.5f;
    return D3DXVECTOR2(field.left + half > point.x ? point.x + half : point.x - half, point.y);
}

void UnterschiedeAnklicken::onSpielfeldClicked(GUIWindow&) {
    if (m_solved || m_reported || !m_cursorAnimation || !m_secondMouse || !m_spielfeld)
        return;
    const D3DXVECTOR2 pointer = pointerPixels(MausMinispiel::mouse());
    const FRECT field = m_spielfeld->getRect();
    if (!pointInside(field, pointer))
        return;
    const D3DXVECTOR2 other = mirrored(field, pointer);
    // Looks for whatever takes input at the mirrored point. The field itself as the result means
    // that no difference window lies there.
    GUIWindow* hit = m_spielfeld->hitTest(other, field, Ostrel::HITTEST_INPUT);
    MinispielCursor& cursor = MinispielCursor::instance();
    // Must be stored before the signal is emitted, since onClicked() reads the second position
    // from the cursor.
    cursor.m_secondPosition = other;
    cursor.m_useSecondPosition = true;
    if (hit && hit != m_spielfeld)
        hit->sigClicked.emit(*hit);
}

void UnterschiedeAnklicken::update(const double& dt) {
    for (UTeil* t : m_teile)
        t->update(dt);
    const int count = left();
    showCount(count);
    finishDelayStep(dt);
    MinispielCursor& cursor = MinispielCursor::instance();
    // Ignored differences are not in the count, so a game with only such entries, or with none, is
    // solved at the first update.
    if (!m_solved && count == 0) {
        markSolved();
        cursor.m_useSecondPosition = false;
        cursor.setImage(nullptr);
    }
    if (!m_solved && !m_reported && m_cursorAnimation && m_secondMouse && m_spielfeld) {
        const D3DXVECTOR2 pointer = pointerPixels(MausMinispiel::mouse());
        const FRECT field = m_spielfeld->getRect();
        // Off the field or under the help, the second pointer is withdrawn at once, and with it
        // the second position that onClicked() would otherwise still test.
        if (pointInside(field, pointer) && !MinispielManager::getInstance()->isHelpShown()) {
            cursor.setImage(m_cursorAnimation);
            cursor.m_useSecondPosition = true;
            cursor.m_secondPosition = mirrored(field, pointer);
        } else {
            cursor.m_useSecondPosition = false;
            cursor.setImage(nullptr);
        }
    }
}

} // namespace Solitaire
