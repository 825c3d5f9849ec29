#pragma once
// The one building block of the GUI: a reference-counted window in a tree of
// windows described in data. A window is placed by a rectangle description
// resolved against its parent and the screen, blends between named animation
// goals, draws its layers through its drawer with stencil clipping of its
// children, and answers hit tests, presses, focus and hover. Controls derive
// from it and override the virtual operations.

#include "core/FRect.h"
#include "core/NamedObject.h"
#include "core/Sigslot.h"
#include "gui/DrawOptions.h"
#include "gui/GUIAnimationsGoal.h"
#include "gui/GUIBlend.h"
#include "gui/GUIRect.h"
#include "gui/WindowOptions.h"
#include "platform/math/D3DXMath.h"

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9.h"

namespace Ostrel {

class D3DInterface;
class GUITooltipParam;
class GUIWindowDrawer;
class GUIWindowMover;
class MouseState;
class XMLNode;

// Template groups of VORLAGE_PRE, VORLAGE_POST and IS_VORLAGE_FOR.
enum TemplateFlags : uint32_t {
    TEMPLATE_POSITION = 1,
    TEMPLATE_SIZE = 2,
    TEMPLATE_TEXTURES = 4,
    TEMPLATE_TIMES = 8,
    TEMPLATE_COLORS = 16,
    TEMPLATE_TEXTIDS = 32,
    TEMPLATE_OPTIONS = 64,
    TEMPLATE_ANIMATION_GOALS = 128,
    TEMPLATE_FONTSTYLES = 256,
    TEMPLATE_DRAWTYPES = 512,
    TEMPLATE_ALL = 0xFFFFFFFFu,
};

// Words from `start` to `end` (exclusive; past the end: to the last) in
// order: ALL sets every bit, a plain word its bit, "!WORD" clears it.
uint32_t parseTemplateFlags(const std::vector<std::wstring>& items, size_t start, size_t end = size_t(-1));

struct TemplateRef {
    std::wstring m_name;
    uint32_t m_mask = 0;
};

// A window's focus, hover and press state with the times since each changed.
struct WindowInputTimes {
    bool m_focused = false;
    double m_focusedTime = 0.0;
    double m_unfocusedTime = 0.0;
    bool m_hovered = false;
    double m_hoverTime = 0.0;
    double m_unhoverTime = 0.0;
    double m_hoverBlend = 0.0; // 0..1: the drawer fades the mark picture in with it
    bool m_pressTimerRunning = false;
    double m_pressTime = 0.0; // since the last press or release
    double m_idleTime = 0.0;  // before the first press
};

// Hit-test mask bit: an input query (INPUT_IGNORE and ACTIVATE_PARENT apply).
constexpr uint32_t HITTEST_INPUT = 2;

class GUIWindow : public NamedObject {
public:
    using Blend = MultiInterpolationUser<GUIAnimationsGoal, float>;

    sigslot::signal1<GUIWindow&> sigFocus;
    sigslot::signal1<GUIWindow&> sigFocusLost;
    sigslot::signal1<GUIWindow&> sigMouseEnter;
    sigslot::signal1<GUIWindow&> sigMouseLeave;
    sigslot::signal1<GUIWindow&> sigMoved;
    sigslot::signal3<GUIWindow&, bool&, bool&> sigBeforeDraw; // window, draw self, second
    sigslot::signal2<GUIWindow&, const bool&> sigDrawn;
    sigslot::signal2<GUIWindow&, const bool&> sigSubWindowsDrawn;
    sigslot::signal1<GUIWindow&> sigClicked;
    sigslot::signal1<GUIWindow&> sigRightClicked;
    sigslot::signal1<GUIWindow&> sigLayoutUpdated;
    sigslot::signal2<GUIWindow&, GUIAnimationsGoal&> sigGoalStarted;
    sigslot::signal2<GUIWindow&, GUIAnimationsGoal&> sigGoalReached;
    sigslot::signal0 sigLayerChanged;
    sigslot::signal2<GUIWindow&, const bool&> sigLeftDown;
    sigslot::signal2<GUIWindow&, const bool&> sigRightDown;
    sigslot::signal2<GUIWindow&, const bool&> sigLeftUp;
    sigslot::signal2<GUIWindow&, const bool&> sigRightUp;
    sigslot::signal1<GUIWindow&> sigBeforeChildRemoved;                // the child
    sigslot::signal1<GUIWindow&> sigBeforeChildAdded;                  // the child
    sigslot::signal2<GUIWindow&, const bool&> sigChildRemoved;         // the child, found
    sigslot::signal2<GUIWindow&, const bool&> sigChildAdded;           // the child, added

    // From a WINDOW node; child windows are built through the GUI system's factory.
    explicit GUIWindow(XMLNode& node);
    explicit GUIWindow(const std::wstring& name);
    // No children, connections or user data; a zero rectangle until the next layout pass.
    GUIWindow(const GUIWindow& other);
    GUIWindow& operator=(const GUIWindow&) = delete;
    ~GUIWindow() override;

    // --- virtual operations (controls override a subset) -------------------
    virtual GUIWindow* clone();
    virtual void setUserId(const std::wstring& id) { m_userId = id; }
    virtual void onLeftDown(MouseState& mouse);
    virtual void onLeftUp(MouseState& mouse);
    virtual void onRightDown(MouseState& mouse);
    virtual void onRightUp(MouseState& mouse);
    virtual void onMouseMove(MouseState& mouse, const int& axis);
    virtual void draw(const FRECT& clip);
    virtual void drawRoot(const bool& beginSprite);
    virtual void update(const double& dt);
    virtual void drawShape();
    virtual void drawSelf();
    // Where the window's own drawing reaches: its box, or beyond it (a
    // label's text).
    virtual FRECT getDrawnRect() { return m_rect; }
    virtual void bringChildToFront(GUIWindow* child);
    virtual void bringToFront();
    virtual void sendChildToBack(GUIWindow* child);
    virtual void sendToBack();
    virtual bool isUsable();
    virtual void setFocus(bool on);
    virtual bool allowPressWhenFocused() { return true; }
    virtual void setHover(bool on, GUIWindow* taking);
    virtual bool allowPress() { return true; }
    virtual bool allowHoverChange() { return true; }
    virtual bool addChild(GUIWindow* child, const bool& handOver, const bool& append);
    virtual bool removeChild(GUIWindow* child);
    virtual void removeAllChildren();
    virtual void reapplyTemplates();
    virtual void applyTemplate(const TemplateRef& ref);
    virtual void copyFromTemplate(GUIWindow* templ, const unsigned& mask);
    virtual bool shouldDrawChild(unsigned index, GUIWindow* child);

    // --- tree ----------------------------------------------------------------
    GUIWindow* findChild(const std::wstring& name);
    void collectChildren(std::vector<GUIWindow*>& out) const;
    void collectDescendants(std::vector<GUIWindow*>& out) const;
    GUIWindow* getParent() const { return m_parent; }
    void setParent(GUIWindow* parent);
    void sortChildrenByLayer();
    const std::vector<GUIWindow*>& getChildren() const { return m_children; }

    // --- accessors -------------------------------------------------------------
    FRECT getRect() const { return m_rect; }
    GUIRect& getGUIRect() { return m_guiRect; }
    GUIRectParams& getMinSize() { return m_minSize; }
    GUIRectParams& getMaxSize() { return m_maxSize; }
    WindowOptions& getOptions() { return m_options; }
    const WindowOptions& getOptions() const { return m_options; }
    DrawOptions& getDrawOptions() { return m_drawOptions; }
    const DrawOptions& getDrawOptions() const { return m_drawOptions; }
    WindowInputTimes& getInputTimes() { return m_inputTimes; }
    GUIAnimationsGoal& getCurrentGoal() { return m_currentGoal; }
    GUIAnimationsGoal& getDefaultGoal() { return m_defaultGoal; }
    const std::vector<GUIAnimationsGoal*>& getAnimationGoals() const { return m_goals; }
    const std::wstring& getUserId() const { return m_userId; }
    void* getUserData() const { return m_userDataPtr; }
    void setUserData(void* data) { m_userDataPtr = data; }
    bool hasAnimationGoal(const std::wstring& name) const;
    GUIWindowDrawer* getDrawer() const { return m_drawer; }
    // Takes ownership; null gives a plain drawer.
    void setDrawer(GUIWindowDrawer* drawer);
    const std::vector<GUIWindowMover*>& getMovers() const { return m_movers; }
    void addMover(GUIWindowMover* mover) { m_movers.push_back(mover); }
    Blend& getBlend() { return m_blend; }
    const TemplateRef& getPreTemplate() const { return m_preTemplate; }
    const TemplateRef& getPostTemplate() const { return m_postTemplate; }
    uint32_t getTemplateForMask() const { return m_templateForMask; }
    int32_t getStencilBit() const { return m_stencilBit; }

    // --- tooltips ------------------------------------------------------------
    GUITooltipParam* getFirstTooltipParam() const;
    GUITooltipParam* findTooltipParam(const std::wstring& name) const;
    GUITooltipParam* findTooltipParamById(uint32_t id) const;
    void shareTooltipParams(const GUIWindow& other);
    const std::vector<GUITooltipParam*>& getTooltipParams() const { return m_tooltips; }

    // --- colour along the tree -------------------------------------------------
    double getEffectiveAlpha() const;
    // The window and every parent shown.
    bool isShownOnScreen() const;
    D3DXCOLOR getEffectiveColor() const;

    // --- goals -----------------------------------------------------------------
    void storeStateAsDefaultGoal();
    void storeStateAsCurrentGoal();
    GUIAnimationsGoal& findAnimationGoal(const std::wstring& name);
    void blendToAnimationGoal(const std::wstring& name, const double& speed, const bool& force);
    void setAnimationGoal(const std::wstring& name);
    void retargetBlend(GUIAnimationsGoal& goal);
    bool isBlending() const { return m_blend.m_elapsed < m_blend.m_total; }
    GUIAnimationsGoal getLastGoal() const;
    void applyGoal(const GUIAnimationsGoal& goal);

    // --- placement -------------------------------------------------------------
    void updateLayout();

    // --- input -----------------------------------------------------------------
    GUIWindow* hitTest(const D3DXVECTOR2& point, const FRECT& clip, const unsigned& mask);
    bool isEnabledInChain() const;
    bool isOverlappedByLaterWindow();
    GUIWindow* getMoveReferenceParent();
    bool setPixelPosition(const D3DXVECTOR2& point);

    // --- drawing ---------------------------------------------------------------
    void createStencilBuffer(int& counter, int& parentBit, const FRECT& clip, const bool& root);
    // Whether a visible window of the subtree clips its children (DRAW_IN_CLIENT_ONLY).
    bool hasClippingWindow();
    void onDeviceReset();

protected:
    // Slots of the blend.
    void onGoalInterpolate(Blend& blend, const GUIAnimationsGoal& a, const GUIAnimationsGoal& b, const float& t,
                           GUIAnimationsGoal& out);
    void onGoalBlendFinished(Blend& blend);

    // The child clip: the clip, cut to this window's rectangle with DRAW_IN_CLIENT_ONLY.
    FRECT childClip(const FRECT& clip) const;
    void restartPressTimer();
    // Releases and drops every child `keep` refuses, from the last to the
    // first, without signals; survivors lose their pointer to this window.
    void dropChildren(bool (*keep)(const GUIWindow* owner, const GUIWindow* child));

    GUIRect m_guiRect;
    GUIRectParams m_minSize;
    GUIRectParams m_maxSize;
    DrawOptions m_drawOptions;
    WindowOptions m_options;
    WindowInputTimes m_inputTimes;
    FRECT m_rect;
    std::vector<GUIAnimationsGoal*> m_goals;
    GUIAnimationsGoal m_defaultGoal;
    GUIAnimationsGoal m_currentGoal;
    Blend m_blend;
    std::vector<GUIWindow*> m_children;
    GUIWindow* m_parent = nullptr;
    D3DInterface* m_d3d = nullptr;
    void* m_userDataPtr = nullptr;
    TemplateRef m_preTemplate;
    TemplateRef m_postTemplate;
    uint32_t m_templateForMask = TEMPLATE_ALL;
    std::wstring m_userId;
    std::vector<GUITooltipParam*> m_tooltips;
    int32_t m_stencilBit = -1;
    IDirect3DStateBlock9* m_stateBlock = nullptr;
    std::wstring m_stencilMarker; // NAME + "_STENCIL", kept between frames
    std::vector<GUIWindowMover*> m_movers;
    GUIWindowDrawer* m_drawer = nullptr;

private:
    // The drawer when it is the plain one, whose update does nothing: the
    // frame's update then need not reach into it.
    const GUIWindowDrawer* m_idleDrawer = nullptr;
    // Whether the window was shown at its last update: showing or hiding it
    // between two updates changes the screen.
    bool m_visibleAtLastUpdate = false;

    void noteDrawer();
    // Asks for the cache lines the frame's update reads.
    void prefetchForUpdate() const {
        __builtin_prefetch(this);
        __builtin_prefetch(&m_blend.m_enabled);
        __builtin_prefetch(&m_drawOptions.m_aniNormal);
        __builtin_prefetch(&m_inputTimes);
        __builtin_prefetch(&m_children);
        __builtin_prefetch(&m_drawer);
    }
    void initDefaults();
    void readNode(XMLNode& node);
};

} // namespace Ostrel
