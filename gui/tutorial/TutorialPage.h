#pragma once
// Tutorial pages and their arrows. A page, while shown, puts its text into a
// label, blends its text box to a goal chosen so that the box leaves the
// arrows' targets free, darkens the screen behind the box while the
// pointed-at windows show through, animates a picture in another window and
// draws arrows from points on windows to other points.

#include "core/FRect.h"
#include "core/NamedObject.h"
#include "core/Sigslot.h"
#include "graphics2d/SpriteTransform.h"
#include "platform/math/D3DXMath.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Ostrel {

class GUIWindow;
class Texture2D;
class Texture2DAnimation;
class TutorialStrip;
class XMLNode;

// A place on a window (or on the screen) where an arrow starts or ends.
class TutPoint : public NamedObject {
public:
    TutPoint();
    // Reads a START, GOAL or PTS_VORLAGE entry (a VORLAGE is copied first).
    explicit TutPoint(XMLNode& node);
    // The name and every setting.
    TutPoint(const TutPoint& other);
    TutPoint& operator=(const TutPoint&) = delete;

    // Every setting but the name.
    void copyFrom(const TutPoint& other);

    // The area the point marks: its window's rectangle scaled by SIZE_MULT
    // about its centre, or SIZE at OFFSET; ok false when the window is missing.
    FRECT getScreenRect(bool& ok) const;
    // Where an arrow ends: the window's top left plus RELATIV of its size, plus
    // OFFSET; false when the window is missing.
    bool getEndPoint(D3DXVECTOR2& out) const;

    bool m_windowBound = false;
    std::wstring m_window;
    bool m_offsetUsed = false;
    D3DXVECTOR2 m_offset{0.0f, 0.0f};
    bool m_relativeUsed = false;
    D3DXVECTOR2 m_relative{0.0f, 0.0f};
    bool m_drawArrow = true;
    bool m_redraw = true;
    bool m_useSize = false;
    D3DXVECTOR2 m_size{0.0f, 0.0f};
    D3DXVECTOR2 m_sizeMult{1.0f, 1.0f};
};

// One arrow of a page; both points are held by a reference.
struct TutArrow {
    TutPoint* m_start = nullptr;
    TutPoint* m_goal = nullptr;
};

// A goal of the page window with the screen cells it may cover (bit i: cell
// column + 3 x row of a 3 x 3 grid).
struct TutGoalChoice {
    std::wstring m_goal;
    std::vector<uint32_t> m_masks;
    // True when one mask has none of its cells 0..8 occupied.
    bool matches(uint32_t occupied) const;
};

using TutBlendPairs = std::vector<std::pair<std::wstring, std::wstring>>; // window, goal

class TutorialPage : public NamedObject {
public:
    // Page, text id, page text (may be rewritten), use-text-id flag (may be changed).
    sigslot::signal4<TutorialPage&, const std::wstring&, std::wstring&, bool&> sigTextRequest;

    explicit TutorialPage(TutorialStrip* owner);
    // Reads a PAGE or PAGE_VORLAGE entry.
    TutorialPage(XMLNode& node, TutorialStrip* owner);
    // The source's name and every setting, owned by the given strip.
    TutorialPage(const TutorialPage& source, TutorialStrip* owner);
    ~TutorialPage() override;
    TutorialPage(const TutorialPage&) = delete;
    TutorialPage& operator=(const TutorialPage&) = delete;

    void copyFrom(const TutorialPage& source);

    void setShown(const bool& shown);
    bool isShown() const { return m_shown; }
    void update(double& dt);
    void placeTextWindow(GUIWindow& window, const bool& force);

    // Slots of the page window while the page is shown.
    void onBeforeDraw(GUIWindow& window, bool& drawSelf, bool& second);
    void onDrawn(GUIWindow& window, const bool& drawn);
    void redrawTarget(GUIWindow& window, const TutPoint& point);
    void drawArrows(const float& alpha);
    // Where an arrow from `start` to `goal` begins: an arrow out of the page's
    // own box leaves it on the side that faces the goal.
    D3DXVECTOR2 arrowStart(const TutPoint& start, const D3DXVECTOR2& point, const D3DXVECTOR2& goal) const;

    // Takes a reference to each point.
    void addArrow(TutPoint* start, TutPoint* goal);
    void clearArrows();
    TutPoint* findArrowPoint(const std::wstring& name) const;
    const std::vector<TutArrow>& getArrows() const { return m_arrows; }
    TutorialStrip* getOwner() const { return m_owner; }
    const FRECT& getTextRect() const { return m_textRect; }
    const std::wstring& getLastGoal() const { return m_lastGoal; }
    double getTimeLeft() const { return m_timeLeft; }
    float getMovePhase() const { return m_movePhase; }
    float getWobblePhase() const { return m_wobblePhase; }

    // Settings (keys of the page entry).
    double m_blendSpeed = 1.0;
    double m_maxTimeShown = -1.0;
    std::wstring m_window;
    std::wstring m_textId;
    std::wstring m_text;
    bool m_useTextId = true;
    std::wstring m_textLabel;
    std::wstring m_animation;
    std::wstring m_texture;
    std::wstring m_animWindow;
    std::wstring m_darkenTexture = L"Co_White";
    float m_darkenValue = 0.75f;
    bool m_darken = true;
    std::wstring m_arrowImage;
    float m_arrowSize = 25.0f;
    int16_t m_constantCheck = 0;
    SpriteDrawMode m_arrowDrawX = SDP_STRETCH;
    SpriteDrawMode m_arrowDrawY = SDP_STRETCH;
    bool m_inBackground = true;
    std::vector<TutGoalChoice> m_goalChoices;
    int32_t m_placeMode = 0;
    D3DXVECTOR2 m_extraSizeOff{0.0f, 0.0f};
    D3DXVECTOR2 m_extraSizeRel{0.0f, 0.0f};
    std::wstring m_goalToChange;
    bool m_movingArrows = false;
    float m_moveSpeed = 1.0f;
    float m_maxMoveRel = 0.2f;
    float m_maxMoveAbs = 0.0f;
    bool m_wobble = false;
    float m_wobbleSpeed = 1.0f;
    float m_wobbleFactors[4] = {1.0f, 1.0f, 1.0f, 1.0f}; // length middle, length ends, thickness middle, ends
    TutBlendPairs m_blendOnShow;
    TutBlendPairs m_blendOnHide;

private:
    void read(XMLNode& node);
    void showAnimationFrame();
    void releaseAnimation();
    void connectWindow(GUIWindow* window);
    void disconnectWindow();

    TutorialStrip* m_owner = nullptr;
    std::vector<TutArrow> m_arrows;
    bool m_shown = false;
    double m_timeLeft = 0.0;
    FRECT m_textRect{0.0f, 0.0f, 0.0f, 0.0f};
    std::wstring m_lastGoal;
    Texture2DAnimation* m_animationInstance = nullptr;
    GUIWindow* m_animationWindow = nullptr;
    GUIWindow* m_connectedWindow = nullptr; // held while connected
    float m_movePhase = 0.0f;
    float m_currentMoveSpeed = 1.0f;
    float m_wobblePhase = 0.0f;
};

// Applies (window, goal) pairs: each window found blends to its goal, not forced.
void applyTutorialBlends(const TutBlendPairs& pairs, double speed);

} // namespace Ostrel
