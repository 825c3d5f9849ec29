/*
 * Implements a window as a node of the GUI tree: building it from a name, a WINDOW node or another
 * window, copying from templates, managing its children and deriving colour and alpha from its
 * ancestors. A window read from a node takes VORLAGE_PRE first, then its own parameters, then its
 * child windows; VORLAGE_POST waits for reapplyTemplates, when the tree is complete. The child
 * list holds one reference per entry, while the parent pointer holds none and must be cleared when
 * a child leaves. Children stay sorted by layer, and raising or lowering one can carry on through
 * the ancestors to the root list of GUISystem.
 */
#include "gui/GUIWindow.h"

#include "core/data/XMLNode.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/Texture.h"
#include "graphics2d/Texture2DAnimation.h"
#include "gui/GUIData.h"
#include "gui/GUISystem.h"
#include "gui/GUITooltipParam.h"
#include "gui/GUIWindowDrawer.h"
#include "gui/GUIWindowMover.h"

#include <algorithm>
#include <typeinfo>

namespace Ostrel {

namespace {

struct TemplateWord {
    const wchar_t* word;
    uint32_t bit;
};

constexpr TemplateWord kTemplateWords[] = {
    {L"POSITION", TEMPLATE_POSITION},       {L"SIZE", TEMPLATE_SIZE},
    {L"TEXTURES", TEMPLATE_TEXTURES},       {L"TIMES", TEMPLATE_TIMES},
    {L"COLORS", TEMPLATE_COLORS},           {L"TEXTIDS", TEMPLATE_TEXTIDS},
    {L"OPTIONS", TEMPLATE_OPTIONS},         {L"ANIMATION_GOALS", TEMPLATE_ANIMATION_GOALS},
    {L"FONTSTYLES", TEMPLATE_FONTSTYLES},   {L"DRAWTYPES", TEMPLATE_DRAWTYPES},
};

// "name flag flag ...": the template name and the mask of the flag words.
TemplateRef readTemplateRef(const std::wstring& value) {
    TemplateRef ref;
    const std::vector<std::wstring> items = guidata::words(value);
    if (!items.empty())
        ref.m_name = items[0];
    // Item 0 is the name, so flags start at 1. A name without flags gives mask 0, and
    // copyFromTemplate then copies nothing.
    ref.m_mask = parseTemplateFlags(items, 1);
    return ref;
}

} // namespace

// Reads the words from left to right, so order matters: "ALL !SIZE" gives everything but the size,
// while "!SIZE ALL" gives everything. Unknown words are skipped, and a start beyond the list gives
// 0.
uint32_t parseTemplateFlags(const std::vector<std::wstring>& items, size_t start, size_t end) {
    uint32_t mask = 0;
    if (start >= items.size())
        return 0;
    const size_t stop = std::min(end, items.size());
    for (size_t i = start; i < stop; ++i) {
        const std::wstring& w = items[i];
        if (w == L"ALL") {
            // Assigned, not combined, so it also undoes any negation before it.
            mask = TEMPLATE_ALL;
            continue;
        }
        const bool negated = !w.empty() && w[0] == L'!';
        const std::wstring word = negated ? w.substr(1) : w;
        for (const TemplateWord& t : kTemplateWords) {
            if (word == t.word) {
                if (negated)
                    mask &= ~t.bit;
                else
                    mask |= t.bit;
                break;
            }
        }
    }
    return mask;
}

// ---------------------------------------------------------------------------
// Construction and destruction

void GUIWindow::initDefaults() {
    // Shared by the constructors that start from nothing; the copy constructor takes these values
    // from its source and makes the signal connections itself.
    m_d3d = D3DInterface::getInstance();
    m_maxSize.m_rel = D3DXVECTOR2(1.0f, 1.0f);
    m_blend.m_enabled = true;
    m_blend.sigInterpolate.connect(this, &GUIWindow::onGoalInterpolate);
    m_blend.sigFinished.connect(this, &GUIWindow::onGoalBlendFinished);
}

// The name doubles as the user id until something sets another one.
GUIWindow::GUIWindow(const std::wstring& name) : NamedObject(name), m_userId(name) {
    initDefaults();
    m_drawer = new GUIWindowDrawer;
    noteDrawer();
}

GUIWindow::GUIWindow(XMLNode& node) : NamedObject(node) {
    initDefaults();
    readNode(node);
}

// Goals, tooltips, movers and the drawer are duplicated, since each window frees its own.
// Children, parent and state block are not taken over, so the copy stands alone outside the tree.
GUIWindow::GUIWindow(const GUIWindow& o)
    : NamedObject(o), m_guiRect(o.m_guiRect), m_minSize(o.m_minSize), m_maxSize(o.m_maxSize),
      m_drawOptions(o.m_drawOptions), m_options(o.m_options), m_defaultGoal(o.m_defaultGoal),
      m_currentGoal(o.m_currentGoal), m_blend(o.m_blend), m_d3d(o.m_d3d), m_preTemplate(o.m_preTemplate),
      m_postTemplate(o.m_postTemplate), m_templateForMask(o.m_templateForMask), m_userId(o.m_userId) {
    m_blend.m_enabled = true;
    // The blend must report to this window, so its signals are connected here to the copy's own
    // handlers.
    m_blend.sigInterpolate.connect(this, &GUIWindow::onGoalInterpolate);
    m_blend.sigFinished.connect(this, &GUIWindow::onGoalBlendFinished);
    for (const GUIAnimationsGoal* g : o.m_goals)
        m_goals.push_back(new GUIAnimationsGoal(*g));
    for (const GUITooltipParam* p : o.m_tooltips) {
        auto* copy = new GUITooltipParam(*p);
        // The parameter's copy constructor keeps the old owner; without this line text requests
        // would name the source window.
        copy->m_owner = this;
        m_tooltips.push_back(copy);
    }
    for (const GUIWindowMover* m : o.m_movers)
        m_movers.push_back(m->clone());
    m_drawer = o.m_drawer ? o.m_drawer->clone() : new GUIWindowDrawer;
    noteDrawer();
}

// Children leave through removeChild, so the signals are sent and their parent pointers are
// cleared before this window is gone.
GUIWindow::~GUIWindow() {
    for (size_t i = m_children.size(); i-- > 0;) {
        // A slot run by removeChild may shrink the list further, so the index is tested again.
        if (i < m_children.size())
            removeChild(m_children[i]);
    }
    // Releases what the loop above left behind, such as a child that a slot appended meanwhile.
    for (GUIWindow* child : m_children)
        child->release();
    m_children.clear();
    for (GUIAnimationsGoal* g : m_goals)
        delete g;
    m_goals.clear();
    for (GUITooltipParam* p : m_tooltips)
        p->release();
    m_tooltips.clear();
    if (m_stateBlock) {
        m_stateBlock->Release();
        m_stateBlock = nullptr;
    }
    for (GUIWindowMover* m : m_movers)
        delete m;
    m_movers.clear();
    delete m_drawer;
    m_drawer = nullptr;
    // Only a second pointer to m_drawer, so it is cleared and not deleted.
    m_idleDrawer = nullptr;
}

GUIWindow* GUIWindow::clone() {
    return new GUIWindow(*this);
}

// Takes ownership of the drawer; null brings back the default one, so the window is never left
// without.
void GUIWindow::setDrawer(GUIWindowDrawer* drawer) {
    delete m_drawer;
    m_drawer = drawer ? drawer : new GUIWindowDrawer;
    noteDrawer();
}

// Set only when the drawer is exactly a GUIWindowDrawer; typeid, unlike dynamic_cast, does not
// accept derived drawers. Must run after every change of m_drawer, or the second pointer would go
// stale.
void GUIWindow::noteDrawer() {
    m_idleDrawer = m_drawer && typeid(*m_drawer) == typeid(GUIWindowDrawer) ? m_drawer : nullptr;
}

// ---------------------------------------------------------------------------
// Reading a WINDOW node

void GUIWindow::readNode(XMLNode& node) {
    if (const XMLAttribute* a = node.findAttribute(L"IS_VORLAGE_FOR"))
        m_templateForMask = parseTemplateFlags(guidata::words(a->getValue()), 0);
    if (const XMLAttribute* a = node.findAttribute(L"VORLAGE_PRE")) {
        m_preTemplate = readTemplateRef(a->getValue());
        // Applied before the window's own parameters, so these can override the template. The
        // template must already be loaded; an unknown name changes nothing.
        if (GUIWindow* t = GUISystem::getInstance()->findTemplate(m_preTemplate.m_name))
            copyFromTemplate(t, m_preTemplate.m_mask);
    }
    // Only stored here; loadGui triggers its use through reapplyTemplates.
    if (const XMLAttribute* a = node.findAttribute(L"VORLAGE_POST"))
        m_postTemplate = readTemplateRef(a->getValue());
    // Without a USER_ID the window's name serves as one.
    if (!guidata::readText(node, L"USER_ID", m_userId))
        m_userId = getName();
    if (const XMLNode* drawer = node.findChild(L"DRAWER"))
        m_drawer = GUIWindowDrawer::create(*drawer);
    else
        m_drawer = new GUIWindowDrawer;
    noteDrawer();

    if (XMLNode* params = node.findChild(L"WINDOW_PARAMS")) {
        if (const XMLNode* n = params->findChild(L"MIN_SIZE"))
            m_minSize.load(*n);
        if (const XMLNode* n = params->findChild(L"MAX_SIZE"))
            m_maxSize.load(*n);
        // WINDOW_PARAMS itself describes the default goal. It is handed the window's current
        // values, which already hold what VORLAGE_PRE copied; the ANIMATION_GOAL nodes below get
        // null instead.
        m_defaultGoal = GUIAnimationsGoal(*params, &m_guiRect, &m_drawOptions, &m_options);
        m_currentGoal = m_defaultGoal;
        applyGoal(m_defaultGoal);
        for (XMLNode* child : params->getChildren()) {
            if (child->getName() != L"ANIMATION_GOAL")
                continue;
            auto* goal = new GUIAnimationsGoal(*child, nullptr, nullptr, nullptr);
            m_goals.push_back(goal);
            // A goal named DEFAULT replaces the one made from WINDOW_PARAMS, and also stays in the
            // list like any other. With several, the last one wins.
            if (goal->m_name == L"DEFAULT") {
                m_defaultGoal = *goal;
                m_currentGoal = *goal;
                applyGoal(m_defaultGoal);
            }
        }
        for (XMLNode* child : params->getChildren())
            if (child->getName() == L"TOOLTIP")
                m_tooltips.push_back(new GUITooltipParam(*child, this));
        for (XMLNode* child : params->getChildren())
            if (child->getName() == L"GUI_MOVER")
                m_movers.push_back(GUIWindowMover::create(*child));
        // Comes after the loop that fills m_goals, so the starting goal can be one of those just
        // read.
        if (const XMLAttribute* a = params->findAttribute(L"ANIMATION_GOAL"))
            setAnimationGoal(a->getValue());
    }

    for (XMLNode* child : node.getChildren()) {
        if (child->getName() != L"WINDOW")
            continue;
        GUIWindow* window = GUISystem::getInstance()->createWindow(*child);
        if (!window)
            continue;
        // On success the child list has taken over the reference from createWindow; on refusal it
        // is still ours to drop.
        if (!addChild(window, true, true))
            window->release();
    }
}

// ---------------------------------------------------------------------------
// Templates

void GUIWindow::reapplyTemplates() {
    // This window comes first, then its children, each with its own stored reference.
    applyTemplate(m_postTemplate);
    for (size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->reapplyTemplates();
}

void GUIWindow::applyTemplate(const TemplateRef& ref) {
    // An empty name means that the node gave no VORLAGE_POST.
    if (ref.m_name.empty())
        return;
    if (GUIWindow* t = GUISystem::getInstance()->findTemplate(ref.m_name))
        copyFromTemplate(t, ref.m_mask);
}

void GUIWindow::copyFromTemplate(GUIWindow* templ, const unsigned& mask) {
    // A window must not copy from itself: the goals branch deletes the list it would then read,
    // and the tooltip loop would append to the list it walks.
    if (!templ || templ == this)
        return;
    // A group is copied only if the template offers it and the reference asks for it: a template
    // for SIZE and COLORS, used with SIZE and TIMES, passes on just SIZE.
    const uint32_t m = templ->m_templateForMask & mask;
    DrawOptions& d = m_drawOptions;
    const DrawOptions& t = templ->m_drawOptions;
    if (m & TEMPLATE_POSITION)
        m_guiRect.m_pos = templ->m_guiRect.m_pos;
    if (m & TEMPLATE_SIZE) {
        m_guiRect.m_size = templ->m_guiRect.m_size;
        m_minSize = templ->m_minSize;
        m_maxSize = templ->m_maxSize;
    }
    if (m & TEMPLATE_TEXTURES) {
        d.setTexNormal(t.m_texNormal);
        d.m_normalSource = t.m_normalSource;
        d.m_useNormalSource = t.m_useNormalSource;
        d.setTexPress(t.m_texPress);
        d.setTexMark(t.m_texMark);
        d.setTexPressMark(t.m_texPressMark);
        d.setTexDisable(t.m_texDisable);
        d.setTexShape(t.m_texShape);
        d.m_drawType[0] = t.m_drawType[0];
        d.m_drawType[1] = t.m_drawType[1];
        d.m_shapeDrawType[0] = t.m_shapeDrawType[0];
        d.m_shapeDrawType[1] = t.m_shapeDrawType[1];
        d.m_crossBlend = t.m_crossBlend;
        d.m_playAniOnFocus = t.m_playAniOnFocus;
        d.setAniNormal(t.m_aniNormal);
        d.setAniMark(t.m_aniMark);
        // Background and foreground are taken only when the template has such a texture; otherwise
        // the window keeps its own, along with their sources and draw types.
        if (t.m_texBackground) {
            d.setTexBackground(t.m_texBackground);
            d.m_backSource = t.m_backSource;
            d.m_useBackSource = t.m_useBackSource;
            d.m_backDrawType[0] = t.m_backDrawType[0];
            d.m_backDrawType[1] = t.m_backDrawType[1];
        }
        if (t.m_texForeground) {
            d.setTexForeground(t.m_texForeground);
            d.m_foreSource = t.m_foreSource;
            d.m_useForeSource = t.m_useForeSource;
            d.m_foreDrawType[0] = t.m_foreDrawType[0];
            d.m_foreDrawType[1] = t.m_foreDrawType[1];
        }
    }
    if (m & TEMPLATE_TIMES) {
        auto times = [&](DrawOptions& o) {
            o.m_activeBlend = t.m_activeBlend;
            o.m_inactiveBlend = t.m_inactiveBlend;
        };
        times(d);
        // Each goal carries draw options of its own, so the blend times are written there as well
        // as into the window's current ones.
        times(m_defaultGoal.m_drawOptions);
        for (GUIAnimationsGoal* g : m_goals)
            times(g->m_drawOptions);
    }
    // Lets a template pass on draw types without its textures; here the background types are
    // copied whether or not it has a background.
    if (m & TEMPLATE_DRAWTYPES) {
        for (int i = 0; i < 2; ++i) {
            d.m_drawType[i] = t.m_drawType[i];
            d.m_backDrawType[i] = t.m_backDrawType[i];
            d.m_shapeDrawType[i] = t.m_shapeDrawType[i];
        }
    }
    if (m & TEMPLATE_COLORS) {
        d.m_modulateColor = t.m_modulateColor;
        d.m_alpha = t.m_alpha;
    }
    if (m & TEMPLATE_OPTIONS) {
        m_options = templ->m_options;
        // Tooltips are added to those already present, whereas the options above are replaced as a
        // whole.
        for (const GUITooltipParam* p : templ->m_tooltips) {
            auto* copy = new GUITooltipParam(*p);
            copy->m_owner = this;
            m_tooltips.push_back(copy);
        }
    }
    // The window's own goals are dropped, not merged. The copied current goal is only recorded;
    // nothing here applies it to the rect or the draw options.
    if (m & TEMPLATE_ANIMATION_GOALS) {
        for (GUIAnimationsGoal* g : m_goals)
            delete g;
        m_goals.clear();
        for (const GUIAnimationsGoal* g : templ->m_goals)
            m_goals.push_back(new GUIAnimationsGoal(*g));
        m_defaultGoal = templ->m_defaultGoal;
        m_currentGoal = templ->m_currentGoal;
    }
}

// ---------------------------------------------------------------------------
// The tree

bool GUIWindow::addChild(GUIWindow* child, const bool& handOver, const bool& append) {
    // Null counts as success, so a caller that releases on false has nothing to release.
    if (!child)
        return true;
    // A temporary reference that keeps the child alive while slots run and while its old parent
    // lets go of it.
    child->addRef();
    sigBeforeChildAdded.emit(*child);
    if (std::find(m_children.begin(), m_children.end(), child) != m_children.end()) {
        sigChildAdded.emit(*child, false);
        child->release();
        // Already a child: the list is unchanged, and even with handOver the caller keeps its
        // reference.
        return false;
    }
    // With handOver the caller's reference becomes the list's; without it the list needs one of
    // its own.
    if (!handOver)
        child->addRef();
    if (append)
        m_children.push_back(child);
    else
        m_children.insert(m_children.begin(), child);
    child->sigLayerChanged.connect(this, &GUIWindow::sortChildrenByLayer);
    sortChildrenByLayer();
    // The old parent drops its entry, reference and layer connection. This must precede the
    // assignment below, since its removeChild clears the parent pointer.
    if (child->m_parent && child->m_parent != this)
        child->m_parent->removeChild(child);
    child->m_parent = this;
    // The child is laid out only once its parent is set, and then this window follows.
    child->updateLayout();
    updateLayout();
    sigChildAdded.emit(*child, true);
    child->release();
    return true;
}

bool GUIWindow::removeChild(GUIWindow* child) {
    if (!child)
        return false;
    // Keeps the child valid for the second signal, even if the list held the last reference.
    child->addRef();
    sigBeforeChildRemoved.emit(*child);
    bool found = false;
    // Removes every entry equal to the child and releases one reference for each.
    for (auto it = m_children.begin(); it != m_children.end();) {
        if (*it == child) {
            it = m_children.erase(it);
            child->release();
            found = true;
        } else {
            ++it;
        }
    }
    if (found) {
        if (child->m_parent && child->m_parent != this)
            child->m_parent->removeChild(child);
        child->m_parent = nullptr;
    }
    child->sigLayerChanged.disconnect(this);
    // Sent even when the child was not in the list; the flag tells the two cases apart.
    sigChildRemoved.emit(*child, found);
    child->release();
    return found;
}

void GUIWindow::removeAllChildren() {
    // A null filter keeps none.
    dropChildren(nullptr);
}

void GUIWindow::dropChildren(bool (*keep)(const GUIWindow* owner, const GUIWindow* child)) {
    std::vector<GUIWindow*> dropped;
    // Backwards, so erasing an entry does not shift those still to be visited. The references move
    // to the local list and are released only when m_children is final. Unlike removeChild, this
    // sends no child signals.
    for (size_t i = m_children.size(); i-- > 0;) {
        if (keep && keep(this, m_children[i]))
            continue;
        dropped.push_back(m_children[i]);
        m_children.erase(m_children.begin() + std::ptrdiff_t(i));
    }
    // Children that outlive this call (someone else holds them) must not
    // keep a pointer to this window or a connection to it.
    for (GUIWindow* child : dropped) {
        if (child->m_parent == this)
            child->m_parent = nullptr;
        child->sigLayerChanged.disconnect(this);
        child->release();
    }
}

void GUIWindow::sortChildrenByLayer() {
    // Compared as unsigned, so a layer of -1 would become 4294967295 and end up on top. The stable
    // sort keeps the order within a layer.
    std::stable_sort(m_children.begin(), m_children.end(), [](const GUIWindow* a, const GUIWindow* b) {
        return uint32_t(a->m_drawOptions.m_layer) < uint32_t(b->m_drawOptions.m_layer);
    });
}

void GUIWindow::bringChildToFront(GUIWindow* child) {
    const auto it = std::remove(m_children.begin(), m_children.end(), child);
    const bool found = it != m_children.end();
    m_children.erase(it, m_children.end());
    // A window that is not a child is not inserted, but the sort and the climb below still happen.
    if (found)
        m_children.push_back(child);
    sortChildrenByLayer();
    // Raises this window among its own siblings too, and so on upwards, until an ancestor without
    // the option stops the climb or the root list is reached.
    if (m_options.m_canBringToFront) {
        if (m_parent)
            m_parent->bringChildToFront(this);
        else
            GUISystem::getInstance()->bringRootToFront(this);
    }
}

void GUIWindow::sendChildToBack(GUIWindow* child) {
    const auto it = std::remove(m_children.begin(), m_children.end(), child);
    const bool found = it != m_children.end();
    m_children.erase(it, m_children.end());
    if (found)
        m_children.insert(m_children.begin(), child);
    sortChildrenByLayer();
    // Lowering climbs in the same way, so the ancestors are sent to the back of their layers as
    // well.
    if (m_options.m_canBringToFront) {
        if (m_parent)
            m_parent->sendChildToBack(this);
        else
            GUISystem::getInstance()->sendRootToBack(this);
    }
}

void GUIWindow::bringToFront() {
    if (!m_options.m_canBringToFront)
        return;
    if (m_parent) {
        // The request is passed on whole: the parent is raised by its own options, and this window
        // keeps its place among its siblings.
        if (m_options.m_bringParentToFront)
            m_parent->bringToFront();
        else
            m_parent->bringChildToFront(this);
    } else {
        GUISystem::getInstance()->bringRootToFront(this);
    }
}

void GUIWindow::sendToBack() {
    if (!m_options.m_canBringToFront)
        return;
    if (m_parent) {
        if (m_options.m_bringParentToFront)
            m_parent->sendToBack();
        else
            m_parent->sendChildToBack(this);
    } else {
        GUISystem::getInstance()->sendRootToBack(this);
    }
}

// The search includes this window itself and goes depth first, so a match deep in the first child
// beats a direct child further on.
GUIWindow* GUIWindow::findChild(const std::wstring& name) {
    if (getName() == name)
        return this;
    for (GUIWindow* child : m_children)
        if (GUIWindow* found = child->findChild(name))
            return found;
    return nullptr;
}

// Direct children only, as borrowed pointers without added references.
void GUIWindow::collectChildren(std::vector<GUIWindow*>& out) const {
    out.insert(out.end(), m_children.begin(), m_children.end());
}

void GUIWindow::collectDescendants(std::vector<GUIWindow*>& out) const {
    for (GUIWindow* child : m_children) {
        out.push_back(child);
        child->collectDescendants(out);
    }
}

// Sets the pointer but does not enter the window in the new parent's list; addChild does both. The
// old parent releases its reference here, so the caller must hold one of its own when changing
// parents.
void GUIWindow::setParent(GUIWindow* parent) {
    if (m_parent && m_parent != parent)
        m_parent->removeChild(this);
    m_parent = parent;
    if (parent)
        updateLayout();
}

bool GUIWindow::hasAnimationGoal(const std::wstring& name) const {
    // Looks at the listed goals only; the default goal made from WINDOW_PARAMS is not among them.
    for (const GUIAnimationsGoal* g : m_goals)
        if (g->m_name == name)
            return true;
    return false;
}

bool GUIWindow::shouldDrawChild(unsigned index, GUIWindow* child) {
    (void)index;
    (void)child;
    return true;
}

// ---------------------------------------------------------------------------
// Tooltip parameters

GUITooltipParam* GUIWindow::getFirstTooltipParam() const {
    return m_tooltips.empty() ? nullptr : m_tooltips.front();
}

GUITooltipParam* GUIWindow::findTooltipParam(const std::wstring& name) const {
    for (GUITooltipParam* p : m_tooltips)
        if (p->getName() == name)
            return p;
    return nullptr;
}

GUITooltipParam* GUIWindow::findTooltipParamById(uint32_t id) const {
    // The first match wins; parameters without an id of their own share the default 0.
    for (GUITooltipParam* p : m_tooltips)
        if (p->m_tooltipId == id)
            return p;
    return nullptr;
}

// Adds references to the same objects instead of copies, so a later change shows in both windows,
// and the owner named in text requests stays the original one. The test against itself avoids
// appending to the list being walked.
void GUIWindow::shareTooltipParams(const GUIWindow& other) {
    if (&other == this)
        return;
    for (GUITooltipParam* p : other.m_tooltips) {
        p->addRef();
        m_tooltips.push_back(p);
    }
}

// ---------------------------------------------------------------------------
// Colour and alpha along the tree

double GUIWindow::getEffectiveAlpha() const {
    // The product along the path to the root: 0.5 in a parent of 0.5 under an opaque root gives
    // 0.25.
    return m_parent ? m_drawOptions.m_alpha * m_parent->getEffectiveAlpha() : m_drawOptions.m_alpha;
}

// One hidden ancestor is enough to hide the window, whatever its own flag says.
bool GUIWindow::isShownOnScreen() const {
    for (const GUIWindow* w = this; w; w = w->getParent())
        if (!w->getOptions().m_visible)
            return false;
    return true;
}

D3DXCOLOR GUIWindow::getEffectiveColor() const {
    const D3DXCOLOR& c = m_drawOptions.m_modulateColor;
    // Only alpha is inherited; red, green and blue stay the window's own. A colour alpha of 0.8
    // with an effective alpha of 0.25 gives 0.2.
    return D3DXCOLOR(c.r, c.g, c.b, float(double(c.a) * getEffectiveAlpha()));
}

} // namespace Ostrel
