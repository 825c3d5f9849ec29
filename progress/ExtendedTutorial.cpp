/*
 * Builds scripted tutorials from XML and runs one at a time as a walk from page to page. The list
 * picks a tutorial by name and passes clicks and card events to it; the tutorial asks its current
 * page for a code and follows it by staying, moving on or ending. Entering and leaving a page edit
 * the rule engine's shared lists of enabled cards and piles, so the order of leave and enter
 * matters. The per-frame update first runs down the page's delay, then shows its strip, and from
 * then on places the arrows anew in each frame. Pages copy their strips, tutorial pages and arrow
 * points from registry templates, and a template that is not found leaves that part out.
 */
#include "progress/ExtendedTutorial.h"

#include "cards/rules/Kartenmanager.h"
#include "core/data/XMLNode.h"
#include "core/text/LanguageManager.h"
#include "engine/OstrelEngine.h"
#include "gui/GUIData.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "gui/tutorial/TutorialRegistry.h"
#include "progress/Profil.h"
#include "progress/SolTutorialManager.h"

#include <algorithm>

namespace Solitaire {

using Ostrel::TutorialPage;
using Ostrel::TutorialRegistry;
using Ostrel::TutorialStrip;
using Ostrel::TutPoint;
using Ostrel::XMLNode;
namespace guidata = Ostrel::guidata;

namespace {

// Collects the property values of the first child found under the key, in their order; the
// property names play no part. A missing child gives an empty list, which the callers treat as
// nothing to do.
std::vector<std::wstring> textItems(const XMLNode& node, const wchar_t* key) {
    std::vector<std::wstring> out;
    if (const XMLNode* child = node.findChild(key))
        for (const Ostrel::XMLProperty* item : child->getProperties())
            out.push_back(item->getValue());
    return out;
}

// Writes out only when the attribute could be read, so the member's default stands otherwise. Any
// number but 0 counts as true.
bool readFlag(const XMLNode& node, const wchar_t* key, bool& out) {
    int32_t value = 0;
    if (!guidata::readInt(node, key, value))
        return false;
    out = value != 0;
    return true;
}

// Every child of that name with both attributes: later ones overwrite.
void readNextMap(const XMLNode& node, const wchar_t* child, const wchar_t* key,
                 std::map<std::wstring, std::wstring>& out) {
    for (const XMLNode* entry : node.getChildren()) {
        if (entry->getName() != child)
            continue;
        std::wstring object, next;
        if (guidata::readText(*entry, key, object) && guidata::readText(*entry, L"NEXT", next))
            out[object] = next;
    }
}

// Erases every copy of each name. That matters because apply() appends without looking for
// duplicates, so a name can stand in a list twice. Names that are not in the list are ignored.
void removeAll(std::vector<std::wstring>& list, const std::vector<std::wstring>& names) {
    for (const std::wstring& name : names)
        list.erase(std::remove(list.begin(), list.end(), name), list.end());
}

// A copy of both point templates, the end placed at the screen point, as an arrow of the page.
void addArrow(TutorialPage& page, const TutPoint& startTemplate, const TutPoint& endTemplate,
              const D3DXVECTOR2& screenPoint) {
    // Both points start with a reference held here, which is given up once the page has been
    // handed the arrow. The templates themselves stay unchanged, as only the copy's offset is set.
    auto* start = new TutPoint(startTemplate);
    auto* end = new TutPoint(endTemplate);
    end->m_offset = screenPoint;
    page.addArrow(start, end);
    start->release();
    end->release();
}

} // namespace

// ---------------------------------------------------------------- pages

void ExtendedTutorialPage::ListChanges::apply() const {
    // The order is clear, remove, add, so a name that is both removed and added ends up enabled.
    // With A and B enabled, removing A and adding A and C gives B, A, C. The references point into
    // the rule engine, so the edits take effect there directly.
    Kartenmanager& rules = Kartenmanager::instance();
    std::vector<std::wstring>& cards = rules.getEnabledCards();
    std::vector<std::wstring>& piles = rules.getEnabledPiles();
    if (m_clearCards)
        cards.clear();
    if (m_clearPiles)
        piles.clear();
    removeAll(cards, m_cardsToRemove);
    removeAll(piles, m_pilesToRemove);
    cards.insert(cards.end(), m_cardsToAdd.begin(), m_cardsToAdd.end());
    piles.insert(piles.end(), m_pilesToAdd.begin(), m_pilesToAdd.end());
}

ExtendedTutorialPage::ExtendedTutorialPage(XMLNode& node) : NamedObject(node) {
    // Without SHOW_TIMER both values keep their default of 0.5.
    if (guidata::readFloat(node, L"SHOW_TIMER", m_showDelay))
        m_timer = m_showDelay;
    readFlag(node, L"CLEAR_CARDS", m_enter.m_clearCards);
    readFlag(node, L"CLEAR_STAPEL", m_enter.m_clearPiles);
    m_enter.m_cardsToAdd = textItems(node, L"CARD_TO_ADD");
    m_enter.m_pilesToAdd = textItems(node, L"STAPEL_TO_ADD");
    m_enter.m_cardsToRemove = textItems(node, L"CARD_TO_REMOVE");
    m_enter.m_pilesToRemove = textItems(node, L"STAPEL_TO_REMOVE");
    // The number is kept as a code for ExtendedTutorial::follow: 0 stays on the page after an
    // unlisted card, 1 ends the tutorial. END_ON_NF_FAIL below works the same way for clicks that
    // did nothing.
    guidata::readInt(node, L"END_ON_NF", m_endOnNotFound);
    readFlag(node, L"CLEAR_CARDS_POST", m_leave.m_clearCards);
    readFlag(node, L"CLEAR_STAPEL_POST", m_leave.m_clearPiles);
    m_leave.m_cardsToAdd = textItems(node, L"CARD_TO_ADD_POST");
    m_leave.m_pilesToAdd = textItems(node, L"STAPEL_TO_ADD_POST");
    m_leave.m_cardsToRemove = textItems(node, L"CARD_TO_REMOVE_POST");
    m_leave.m_pilesToRemove = textItems(node, L"STAPEL_TO_REMOVE_POST");
    m_refusedButtons = textItems(node, L"DO_NOT_CLICK_BUTTONS");
    guidata::readInt(node, L"END_ON_NF_FAIL", m_endOnNotFoundFail);
    readNextMap(node, L"NEXT", L"KARTE", m_next);
    readNextMap(node, L"NEXT_FAIL", L"KARTE", m_nextFail);
    readNextMap(node, L"NEXT_GUI", L"GUI", m_nextGui);

    TutorialRegistry& registry = TutorialRegistry::getInstance();
    std::wstring stripTemplate;
    if (guidata::readText(node, L"STRIP_VORLAGE", stripTemplate))
        if (TutorialStrip* source = registry.findStripTemplate(stripTemplate)) {
            m_strip = new TutorialStrip(*source); // our reference
            // The strip takes the page's name because update() asks for it by that name when the
            // delay has run out.
            m_strip->setName(getName());
            registry.addStrip(m_strip);
        }
    for (XMLNode* child : node.getChildren()) {
        if (child->getName() != L"TUTORIAL_PAGE")
            continue;
        TutorialPageEntry entry;
        std::wstring pageTemplate;
        guidata::readText(*child, L"PAGE_VORLAGE", pageTemplate);
        // An entry is stored even when its template or the strip is missing; its page pointer then
        // stays null, and the destructor and placeArrows() test for that.
        TutorialPage* source = pageTemplate.empty() ? nullptr : registry.findPageTemplate(pageTemplate);
        if (source && m_strip) {
            entry.m_tutorialPage = new TutorialPage(*source, m_strip);
            entry.m_tutorialPage->setName(getName());
            entry.m_tutorialPage->sigTextRequest.connect(this, &ExtendedTutorialPage::onTextRequest);
            // Two holders need two references: the entry releases its own in the destructor,
            // whatever the strip does with the other.
            entry.m_tutorialPage->addRef(); // ours; the strip takes the creation reference
            m_strip->addPage(entry.m_tutorialPage);
        }
        guidata::readText(*child, L"TEXT_ID", entry.m_textId);
        guidata::readText(*child, L"PFEIL_VORLAGE_START", entry.m_startTemplate);
        guidata::readText(*child, L"PFEIL_VORLAGE_END", entry.m_endTemplate);
        entry.m_objects = textItems(*child, L"PFEIL_KO");
        entry.m_windows = textItems(*child, L"GUI");
        // Moving the entry only copies the page pointer. The struct has no destructor, so the
        // reference count stays right and the release is left to ExtendedTutorialPage.
        m_entries.push_back(std::move(entry));
    }
}

ExtendedTutorialPage::~ExtendedTutorialPage() {
    for (TutorialPageEntry& entry : m_entries)
        if (entry.m_tutorialPage) {
            // Disconnect before the release: the strip may keep the tutorial page alive, and a
            // later text request would otherwise call into this destroyed object.
            entry.m_tutorialPage->sigTextRequest.disconnect(this);
            entry.m_tutorialPage->release();
        }
    if (m_strip)
        m_strip->release();
}

// Each change of state restarts the delay, so a page that is entered again waits its full time
// before its strip shows. Then exactly one of the two change sets is applied to the rule engine.
void ExtendedTutorialPage::setActive(const bool& active) {
    m_active = active;
    m_timer = m_showDelay;
    (active ? m_enter : m_leave).apply();
}

// The value of acted selects both the map and the fallback code. If NEXT lists card A with page
// P2, an acted click on A returns 2 and P2, while a click on A that did nothing is looked up in
// NEXT_FAIL alone.
int32_t ExtendedTutorialPage::nextForCard(std::wstring& next, const std::wstring& object, const bool& acted) const {
    const auto& map = acted ? m_next : m_nextFail;
    const auto it = map.find(object);
    if (it != map.end()) {
        next = it->second;
        return 2;
    }
    return acted ? m_endOnNotFound : m_endOnNotFoundFail;
}

// A button that is not listed gives 0, so it leaves the tutorial on its page; there is no
// END_ON_NF counterpart for buttons.
int32_t ExtendedTutorialPage::nextForButton(std::wstring& next, const std::wstring& window) const {
    const auto it = m_nextGui.find(window);
    if (it == m_nextGui.end())
        return 0;
    next = it->second;
    return 2;
}

bool ExtendedTutorialPage::isButtonRefused(const std::wstring& window) const {
    return std::find(m_refusedButtons.begin(), m_refusedButtons.end(), window) != m_refusedButtons.end();
}

void ExtendedTutorialPage::onTextRequest(TutorialPage& page, const std::wstring&, std::wstring& text, bool& useKey) {
    // The entry is found by the address of the asking page, since the pages of one strip all carry
    // the same name. For a page that is not ours, text and useKey stay as they came.
    for (const TutorialPageEntry& entry : m_entries)
        if (entry.m_tutorialPage == &page) {
            text = Ostrel::OstrelEngine::getInstance()->getLanguageManager()->getString(entry.m_textId);
            useKey = false;
            return;
        }
}

// Reports the moment of expiry a single time per activation. From 0.5 with steps of 0.2 the timer
// goes to 0.3, 0.1 and -0.1, where it returns true; after that the first test returns false until
// setActive() resets the timer.
bool ExtendedTutorialPage::countDown(const float& dt) {
    if (m_timer <= 0.0f)
        return false;
    m_timer -= dt;
    return m_timer <= 0.0f;
}

void ExtendedTutorialPage::placeArrows() {
    TutorialRegistry& registry = TutorialRegistry::getInstance();
    Kartenmanager& rules = Kartenmanager::instance();
    for (TutorialPageEntry& entry : m_entries) {
        if (!entry.m_tutorialPage)
            continue;
        // Arrows are cleared before the templates are looked up, so repeated calls do not pile
        // them up and an entry without both templates shows none.
        entry.m_tutorialPage->clearArrows();
        const TutPoint* startTemplate = registry.findPointTemplate(entry.m_startTemplate);
        const TutPoint* endTemplate = registry.findPointTemplate(entry.m_endTemplate);
        if (!startTemplate || !endTemplate)
            continue;
        // Piles and cards share this test, which compares their tutorial name with the entry's
        // list. Several objects of the same name each get an arrow.
        auto listed = [&](const KartenObjekt& object) {
            return std::find(entry.m_objects.begin(), entry.m_objects.end(), object.getTutorialName()) !=
                   entry.m_objects.end();
        };
        // Piles first, then cards, each in the rule engine's order.
        for (Kartenstapel* pile : rules.getPiles())
            if (listed(*pile)) {
                // The anchor goes through sigMapPoint before addArrow() uses it as a screen point.
                // Window centres further down skip this step.
                D3DXVECTOR2 point = pile->getAnchorPosition();
                SolTutorialManager::instance()->sigMapPoint.emit(point);
                addArrow(*entry.m_tutorialPage, *startTemplate, *endTemplate, point);
            }
        // A card is pointed at only where the player can take it: an arrow
        // on a face-down or covered card would give away where it lies.
        for (Karte* card : rules.getCards())
            if (listed(*card) && card->isVisible() && card->getOwnerPile() &&
                card->getOwnerPile()->canPickUp(card)) {
                D3DXVECTOR2 point = card->getPosition(true);
                SolTutorialManager::instance()->sigMapPoint.emit(point);
                addArrow(*entry.m_tutorialPage, *startTemplate, *endTemplate, point);
            }
        for (const std::wstring& name : entry.m_windows)
            if (Ostrel::GUIWindow* window = Ostrel::GUISystem::getInstance()->findWindow(name)) {
                const FRECT r = window->getRect();
                // Half the size is added to the near edge: a window from 100 to 300 is pointed at
                // 200.
                const D3DXVECTOR2 centre(r.left + (r.right - r.left) * 0.5f, r.top + (r.bottom - r.top) * 0.5f);
                addArrow(*entry.m_tutorialPage, *startTemplate, *endTemplate, centre);
            }
    }
}

// ---------------------------------------------------------------- tutorials

ExtendedTutorial::ExtendedTutorial(XMLNode& node) : NamedObject(node) {
    for (XMLNode* child : node.getChildren()) {
        if (child->getName() != L"EXTENDED_TUTORIALPAGE")
            continue;
        auto* page = new ExtendedTutorialPage(*child);
        auto [it, added] = m_pages.emplace(page->getName(), page);
        // On a duplicate name emplace leaves the map unchanged and does not take the new page. The
        // older page is released and replaced, so the last one in the file wins and the map still
        // owns one reference per name.
        if (!added) {
            it->second->release();
            it->second = page;
        }
    }
    m_cancelled = textItems(node, L"STOP_CANCEL_TUTORIALS");
    guidata::readText(node, L"START_PAGE", m_startPage);
}

ExtendedTutorial::~ExtendedTutorial() {
    for (auto& entry : m_pages)
        entry.second->release();
}

ExtendedTutorialPage* ExtendedTutorial::findPage(const std::wstring& name) const {
    const auto it = m_pages.find(name);
    return it == m_pages.end() ? nullptr : it->second;
}

// All reasons to decline are tested before anything is changed: an unknown start page, no active
// profile, or a profile that does not want this tutorial.
bool ExtendedTutorial::start() {
    ExtendedTutorialPage* first = findPage(m_startPage);
    if (!first)
        return false;
    Profil* profil = ProfilManager::instance()->getActiveProfil();
    if (!profil || !profil->shouldShowTutorial(getName()))
        return false;
    TutorialRegistry& registry = TutorialRegistry::getInstance();
    // Tutorials replaced by this one are marked as seen even if they never ran. If one of them is
    // on display, it is closed before the first page becomes active.
    for (const std::wstring& name : m_cancelled) {
        profil->markTutorialSeen(name);
        if (registry.getCurrentStrip() && registry.getCurrentStrip()->getName() == name) {
            SolTutorialManager::instance()->closeTutorial();
            registry.closeCurrentStrip();
        }
    }
    m_current = first;
    m_current->setActive(true);
    // Marked at the start and not at the end, so a tutorial broken off halfway is marked as well.
    profil->markTutorialSeen(getName());
    return true;
}

// Callers must make sure that m_current is set, as it is used without a test for any code but 0.
bool ExtendedTutorial::follow(int32_t code, const std::wstring& next) {
    if (code == 0)
        return true;
    // The old page leaves before the new one enters. If the old page removes card A on leaving and
    // the new page adds it on entering, A ends up enabled; the other order would take it away
    // again.
    m_current->setActive(false);
    // Code 1 ends the tutorial, and so does a page name that is not found. A page that names
    // itself is left and entered again, with a fresh delay.
    m_current = code == 1 ? nullptr : findPage(next);
    if (!m_current)
        return false;
    m_current->setActive(true);
    return true;
}

bool ExtendedTutorial::onButtonClicked(const std::wstring& window) {
    if (!m_current)
        return false;
    std::wstring next;
    const int32_t code = m_current->nextForButton(next, window);
    return follow(code, next);
}

bool ExtendedTutorial::onCardEvent(const std::wstring& object, const bool& acted) {
    if (!m_current)
        return false;
    std::wstring next;
    const int32_t code = m_current->nextForCard(next, object, acted);
    return follow(code, next);
}

void ExtendedTutorial::stop() {
    // Leaving applies the page's closing list changes, which simply dropping the pointer would not
    // do.
    if (m_current)
        m_current->setActive(false);
    m_current = nullptr;
}

// ---------------------------------------------------------------- the list

ExtendedTutorialList* ExtendedTutorialList::instance() {
    static ExtendedTutorialList list;
    return &list;
}

ExtendedTutorialList::~ExtendedTutorialList() {
    clear();
}

// m_running points at an element of m_tutorials without a reference of its own, so it has to be
// reset along with the list. No page is left here; stop() is the call that applies the leaving
// changes.
void ExtendedTutorialList::clear() {
    for (ExtendedTutorial* tutorial : m_tutorials)
        tutorial->release();
    m_tutorials.clear();
    m_running = nullptr;
}

void ExtendedTutorialList::load(XMLNode& root) {
    for (XMLNode* child : root.getChildren())
        if (child->getName() == L"EXTENDED_TUTORIAL")
            m_tutorials.push_back(new ExtendedTutorial(*child));
}

bool ExtendedTutorialList::start(const std::wstring& name) {
    m_running = nullptr;
    // The first tutorial of that name is taken, so one loaded later under the same name is not
    // reached. Pages within a tutorial work the other way round.
    for (ExtendedTutorial* tutorial : m_tutorials)
        if (tutorial->getName() == name) {
            m_running = tutorial;
            break;
        }
    // A tutorial that is found can still decline to start. The pointer is then reset, so
    // isRunning() and the forwarding calls see none.
    if (m_running && m_running->start())
        return true;
    m_running = nullptr;
    return false;
}

bool ExtendedTutorialList::isButtonAllowed(const std::wstring& window) const {
    // A tutorial that has gone past its last page stays in m_running without a current page, so it
    // refuses no button.
    const ExtendedTutorialPage* page = m_running ? m_running->getCurrentPage() : nullptr;
    return !page || !page->isButtonRefused(window);
}

bool ExtendedTutorialList::onButtonClicked(const std::wstring& window) {
    return m_running && m_running->onButtonClicked(window);
}

bool ExtendedTutorialList::onCardEvent(const std::wstring& object, const bool& acted) {
    return m_running && m_running->onCardEvent(object, acted);
}

void ExtendedTutorialList::stop() {
    if (m_running)
        m_running->stop();
    m_running = nullptr;
}

void ExtendedTutorialList::update(const float& dt) {
    ExtendedTutorialPage* page = m_running ? m_running->getCurrentPage() : nullptr;
    if (!page || !page->isActive())
        return;
    // While the delay runs, neither strip nor arrows appear. In the frame where it expires the
    // strip is shown and control falls through to placeArrows(), so both start together.
    if (page->getTimer() > 0.0f) {
        if (!page->countDown(dt))
            return;
        if (page->getStrip())
            SolTutorialManager::instance()->showTutorial(page->getName(), true);
    }
    // Runs in every frame after the delay, so the arrows follow cards that move and disappear from
    // cards that can no longer be picked up.
    page->placeArrows();
}

} // namespace Solitaire
