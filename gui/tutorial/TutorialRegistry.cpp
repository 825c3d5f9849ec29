/*
 * Builds tutorial strips from an XML tree and steps each through its pages. load reads animations,
 * then templates, then strips, because a strip's constructor looks its template up in the
 * registry. Afterwards selectStrip starts a strip, update passes frame time to the shown pages,
 * and nextPage or close move the strip's index and send its windows off. That index carries the
 * state: -1 when not started or closed, the page count once run through. The registry holds one
 * counted reference per list entry.
 */
#include "gui/tutorial/TutorialRegistry.h"

#include "core/Logger.h"
#include "core/data/XMLNode.h"
#include "graphics2d/AnimationLibrary.h"
#include "gui/FindByName.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "gui/menus/MenuData.h"

namespace Ostrel {

using namespace menudata;

namespace {

// Pairs from the text items (0, 1), (2, 3), ...; an odd last item is ignored.
void appendBlendPairs(TutBlendPairs& out, const XMLNode* node) {
    if (!node)
        return;
    const auto& props = node->getProperties();
    for (size_t i = 0; i + 1 < props.size(); i += 2)
        out.emplace_back(props[i]->getValue(), props[i + 1]->getValue());
}

} // namespace

// --- strips --------------------------------------------------------------------

TutorialStrip::TutorialStrip() = default;

TutorialStrip::TutorialStrip(XMLNode& node) : NamedObject(node) {
    // The template goes in first, so the node's own pages, windows and blend pairs are appended
    // behind the copied ones. An unknown template is logged and the strip is built from the node
    // alone.
    if (const XMLAttribute* base = node.findAttribute(L"VORLAGE")) {
        if (TutorialStrip* t = TutorialRegistry::getInstance().findStripTemplate(base->getValue()))
            copyFrom(*t);
        else
            logWarning(L"Tutorial strip \"" + getName() + L"\": no strip template \"" + base->getValue() +
                       L"\"");
    }
    for (XMLNode* child : node.getChildren())
        if (child->getName() == L"PAGE")
            m_pages.push_back(new TutorialPage(*child, this));
    appendItems(m_windows, &node);
    appendBlendPairs(m_blendOnShow, node.findChild(L"BLEND_ON_SHOW"));
    appendBlendPairs(m_blendOnHide, node.findChild(L"BLEND_ON_HIDE"));
    // The present value is handed in as the default, so a setting copied from the template stays
    // unless the node gives its own.
    m_blendSpeedShow = readFloat(node, L"BLENDSPEED_SHOW", m_blendSpeedShow);
    m_blendSpeedHide = readFloat(node, L"BLENDSPEED_HIDE", m_blendSpeedHide);
    m_canReset = readBool(node, L"CAN_RESET", m_canReset);
}

TutorialStrip::TutorialStrip(const TutorialStrip& source) : NamedObject(source) {
    copyFrom(source);
}

TutorialStrip::~TutorialStrip() {
    for (TutorialPage* p : m_pages)
        p->release();
}

void TutorialStrip::copyFrom(const TutorialStrip& source) {
    m_windows = source.m_windows;
    m_blendOnShow = source.m_blendOnShow;
    m_blendOnHide = source.m_blendOnHide;
    m_blendSpeedShow = source.m_blendSpeedShow;
    m_blendSpeedHide = source.m_blendSpeedHide;
    m_canReset = source.m_canReset;
    // Pages are copied, not shared, as each is built for one owning strip. They are appended to
    // those already here, whereas the settings above are replaced. The index is not taken over, so
    // a new copy is not started.
    for (const TutorialPage* p : source.m_pages)
        m_pages.push_back(new TutorialPage(*p, this));
}

void TutorialStrip::addPage(TutorialPage* page) {
    if (page)
        m_pages.push_back(page);
}

TutorialPage* TutorialStrip::getCurrentPage() const {
    // The cast turns -1 into 4294967295, above the page count, so one comparison covers both not
    // started and past the end.
    if (uint32_t(m_index) < m_pages.size())
        return m_pages[size_t(m_index)];
    return nullptr;
}

bool TutorialStrip::isFinished() const {
    return uint32_t(m_index) >= m_pages.size();
}

void TutorialStrip::reset() {
    // The extra reference keeps the strip alive until the release below, even if a page or window
    // call drops the last one held elsewhere.
    addRef();
    applyTutorialBlends(m_blendOnShow, m_blendSpeedShow);
    if (TutorialPage* p = getCurrentPage())
        p->setShown(false);
    m_index = 0;
    if (TutorialPage* p = getCurrentPage())
        p->setShown(true);
    GUISystem* gui = GUISystem::getInstance();
    for (const std::wstring& name : m_windows)
        if (GUIWindow* w = gui->findWindow(name))
            w->setAnimationGoal(L"AN");
    release();
}

void TutorialStrip::nextPage() {
    addRef();
    if (TutorialPage* p = getCurrentPage())
        p->setShown(false);
    ++m_index;
    if (TutorialPage* p = getCurrentPage())
        p->setShown(true);
    // With three pages, a call at index 2 moves to 3, finds no page and ends the strip. Setting
    // the index to the page count keeps it at 3 when the call is repeated.
    if (m_index < 0 || size_t(m_index) >= m_pages.size()) {
        m_index = int32_t(m_pages.size());
        end();
    }
    release();
}

void TutorialStrip::close() {
    addRef();
    if (TutorialPage* p = getCurrentPage())
        p->setShown(false);
    m_index = -1;
    end();
    release();
}

void TutorialStrip::end() {
    GUISystem* gui = GUISystem::getInstance();
    for (const std::wstring& name : m_windows)
        if (GUIWindow* w = gui->findWindow(name))
            w->setAnimationGoal(L"AUS");
    applyTutorialBlends(m_blendOnHide, m_blendSpeedHide);
}

// --- registry ------------------------------------------------------------------

TutorialRegistry& TutorialRegistry::getInstance() {
    static TutorialRegistry instance;
    return instance;
}

TutorialRegistry::~TutorialRegistry() {
    clear();
}

void TutorialRegistry::clear() {
    // m_current holds no reference of its own, so it is forgotten before the strips are released.
    m_current = nullptr;
    auto drop = [](auto& list) {
        // The list is emptied before the releases, so a destructor that reaches back into the
        // registry finds no released entries in it.
        auto old = std::move(list);
        list.clear();
        for (auto* o : old)
            o->release();
    };
    drop(m_strips);
    drop(m_pageTemplates);
    drop(m_stripTemplates);
    drop(m_pointTemplates);
}

void TutorialRegistry::load(XMLNode& root) {
    for (XMLNode* child : root.getChildren()) {
        if (child->getName() != L"ANIMATIONEN")
            continue;
        const XMLAttribute* file = child->findAttribute(L"FILE");
        if (!file)
            continue;
        XMLNode tree;
        if (tree.load(file->getValue(), 0))
            AnimationLibrary::instance().load(tree);
        else
            logWarning(L"Tutorial file: animation file \"" + file->getValue() + L"\" cannot be read");
    }
    // A template joins its list after its constructor has run, so a strip template can copy one
    // listed earlier but not a later one.
    if (XMLNode* templates = root.findChild(L"VORLAGEN")) {
        for (XMLNode* child : templates->getChildren())
            if (child->getName() == L"STRIP_VORLAGE")
                m_stripTemplates.push_back(new TutorialStrip(*child));
        for (XMLNode* child : templates->getChildren())
            if (child->getName() == L"PAGE_VORLAGE")
                m_pageTemplates.push_back(new TutorialPage(*child, nullptr));
        for (XMLNode* child : templates->getChildren())
            if (child->getName() == L"PTS_VORLAGE")
                m_pointTemplates.push_back(new TutPoint(*child));
    }
    for (XMLNode* child : root.getChildren())
        if (child->getName() == L"STRIP")
            m_strips.push_back(new TutorialStrip(*child));
}

TutorialStrip* TutorialRegistry::selectStrip(const std::wstring& name) {
    TutorialStrip* strip = findStrip(name);
    if (!strip)
        return nullptr;
    strip->reset();
    m_current = strip;
    return strip;
}

void TutorialRegistry::closeCurrentStrip() {
    if (m_current)
        m_current->close();
    m_current = nullptr;
}

void TutorialRegistry::update(double& dt) {
    // A page's update may move its strip on; the list itself only grows.
    for (size_t i = 0; i < m_strips.size(); ++i) {
        TutorialStrip* s = m_strips[i];
        if (TutorialPage* p = s->getCurrentPage()) {
            // The page's update may drop the last other reference to either object; these two hold
            // both until the call is over.
            s->addRef();
            p->addRef();
            p->update(dt);
            p->release();
            s->release();
        }
    }
}

void TutorialRegistry::addStrip(TutorialStrip* strip) {
    if (!strip)
        return;
    // load keeps the reference that comes with new; here the caller keeps its own, so the list
    // needs another for clear to release.
    strip->addRef();
    m_strips.push_back(strip);
}

TutorialStrip* TutorialRegistry::findStrip(const std::wstring& name) const {
    return findByName(m_strips, name);
}

TutorialStrip* TutorialRegistry::findStripTemplate(const std::wstring& name) const {
    return findByName(m_stripTemplates, name);
}

TutorialPage* TutorialRegistry::findPageTemplate(const std::wstring& name) const {
    return findByName(m_pageTemplates, name);
}

TutPoint* TutorialRegistry::findPointTemplate(const std::wstring& name) const {
    return findByName(m_pointTemplates, name);
}

} // namespace Ostrel
