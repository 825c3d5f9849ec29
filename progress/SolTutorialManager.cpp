/*
 * Shows tutorials one at a time and queues requests that arrive while one is open. load builds
 * UserTutorial objects whose strips and pages are copies of registry templates, and supplies the
 * menu name and click names used later. showTutorial finds a strip by name, places its arrows and
 * opens the menu; handleClick turns the pages; closeTutorial ends the strip and starts the next
 * queued one. m_shown and m_currentStrip carry the state between these calls, so they have to
 * change together.
 */
#include "progress/SolTutorialManager.h"

#include "cards/rules/Kartenmanager.h"
#include "cards/rules/RuleKeywords.h"
#include "core/data/XMLNode.h"
#include "core/text/LanguageManager.h"
#include "engine/OstrelEngine.h"
#include "gui/GUIData.h"
#include "gui/GUIWindow.h"
#include "gui/menus/GUIMenuManagerN.h"
#include "gui/menus/GUIMenuN.h"
#include "gui/tutorial/TutorialRegistry.h"
#include "progress/Profil.h"
#include "progress/RecordFormat.h"

#include <algorithm>

namespace Solitaire {

using Ostrel::TutorialPage;
using Ostrel::TutorialRegistry;
using Ostrel::TutorialStrip;
using Ostrel::TutPoint;
using Ostrel::XMLNode;
namespace guidata = Ostrel::guidata;

namespace {

// An entry with more parts than this formats to empty text.
constexpr size_t kMaxTextParts = 4;

std::wstring attributeText(const XMLNode& node, const wchar_t* key) {
    std::wstring out;
    guidata::readText(node, key, out);
    return out;
}

// The text items of the first child of that name.
void appendTextItems(const XMLNode& node, const wchar_t* key, std::vector<std::wstring>& out) {
    if (const XMLNode* child = node.findChild(key))
        for (const Ostrel::XMLProperty* item : child->getProperties())
            out.push_back(item->getValue());
}

Ostrel::LanguageManager* languages() {
    return Ostrel::OstrelEngine::getInstance()->getLanguageManager();
}

bool hasModeBit(int32_t mask, bool longMode) {
    return (mask & (longMode ? USE_MODE_LONG : USE_MODE_SHORT)) != 0;
}

} // namespace

// Adds up the bits, so "SHORT LONG" allows both modes, while ALL replaces whatever came before it.
// Unknown words are skipped; text without a known word gives 0, which hides the item in both
// modes.
int32_t parseUseMode(const std::wstring& text) {
    int32_t mask = 0;
    for (const std::wstring& word : splitWords(text)) {
        if (word == L"ALL")
            mask = USE_MODE_ALL;
        else if (word == L"SHORT")
            mask += USE_MODE_SHORT;
        else if (word == L"LONG")
            mask += USE_MODE_LONG;
    }
    return mask;
}

// ---------------------------------------------------------------- user tutorial pages

std::wstring SolTutorialManager::UserTutorialPage::TextEntry::format(bool longMode) const {
    // A mode that does not match, an unknown text id and too many parts all give empty text, which
    // getText then leaves out.
    if (!hasModeBit(m_useMode, longMode))
        return {};
    const Ostrel::Text* text = languages()->getText(m_textId);
    if (!text)
        return {};
    // Without parts the text is returned as it stands and does not pass through the formatter.
    if (m_parts.empty())
        return text->getText();
    if (m_parts.size() > kMaxTextParts)
        return {};
    // The values are resolved completely before the arguments are built from them, and they stay
    // alive and unchanged until the format call returns.
    std::vector<std::wstring> values;
    values.reserve(m_parts.size());
    for (const TextPart& part : m_parts)
        values.push_back(part.m_isTextId ? languages()->getString(part.m_value) : part.m_value);
    std::vector<crt::FormatArg> args;
    args.reserve(values.size());
    for (const std::wstring& v : values)
        args.emplace_back(v);
    return text->formatArgs(std::span<const crt::FormatArg>(args.data(), args.size()));
}

// Reads the page settings and texts first, then copies the page template into the strip. Without a
// usable template m_tutorialPage stays null, but the texts are still there for getText.
SolTutorialManager::UserTutorialPage::UserTutorialPage(XMLNode& node, TutorialStrip* strip) : NamedObject(node) {
    std::wstring pileType;
    if (guidata::readText(node, L"STAPEL_TYP", pileType)) {
        m_hasPileType = true;
        m_pileType = pileTypeFromText(pileType);
    }
    guidata::readText(node, L"PFEIL_VORLAGE_START", m_startTemplate);
    guidata::readText(node, L"PFEIL_VORLAGE_GOAL", m_goalTemplate);
    std::wstring mode;
    if (guidata::readText(node, L"USE_MODE", mode))
        m_useMode = parseUseMode(mode);
    for (const XMLNode* child : node.getChildren()) {
        if (child->getName() != L"TEXT")
            continue;
        TextEntry entry;
        guidata::readText(*child, L"TEXT_ID", entry.m_textId);
        // mode may still hold text from the page or an earlier entry, so it is parsed only when
        // this node has the attribute itself.
        if (guidata::readText(*child, L"USE_MODE", mode))
            entry.m_useMode = parseUseMode(mode);
        for (const XMLNode* partNode : child->getChildren()) {
            if (partNode->getName() != L"TEXT_PART")
                continue;
            TextPart part;
            if (guidata::readText(*partNode, L"TEXT_ID", part.m_value))
                part.m_isTextId = true;
            // Read after TEXT_ID, so literal text wins when a part has both.
            if (guidata::readText(*partNode, L"TEXT", part.m_value))
                part.m_isTextId = false;
            entry.m_parts.push_back(part);
        }
        m_texts.push_back(std::move(entry));
    }
    const std::wstring pageTemplate = attributeText(node, L"PAGE");
    TutorialPage* source = pageTemplate.empty() ? nullptr : TutorialRegistry::getInstance().findPageTemplate(pageTemplate);
    if (source && strip) {
        m_tutorialPage = new TutorialPage(*source, strip);
        m_tutorialPage->setName(getName());
        m_tutorialPage->sigTextRequest.connect(this, &UserTutorialPage::onTextRequest);
        m_tutorialPage->addRef(); // ours; the strip takes the creation reference
        strip->addPage(m_tutorialPage);
    }
}

SolTutorialManager::UserTutorialPage::~UserTutorialPage() {
    if (m_tutorialPage) {
        // The strip may keep the page alive after this object is gone, so the handler has to be
        // disconnected before our reference is dropped.
        m_tutorialPage->sigTextRequest.disconnect(this);
        m_tutorialPage->release();
    }
}

// Both the page and the entry must allow the mode. Entries that format to nothing add no line.
std::wstring SolTutorialManager::UserTutorialPage::getText(bool longMode) const {
    if (!hasModeBit(m_useMode, longMode))
        return {};
    std::wstring out;
    for (const TextEntry& entry : m_texts) {
        const std::wstring text = entry.format(longMode);
        if (!text.empty())
            out += text + L"\n";
    }
    return out;
}

void SolTutorialManager::UserTutorialPage::onTextRequest(TutorialPage& page, const std::wstring&, std::wstring& text,
                                                         bool& useKey) {
    // Unlike getText, this always formats in long mode, does not consult the mode of the page, and
    // keeps an empty entry as a blank line.
    if (&page != m_tutorialPage)
        return;
    text.clear();
    for (const TextEntry& entry : m_texts)
        text += entry.format(true) + L"\n";
    useKey = false;
}

// ---------------------------------------------------------------- user tutorials

SolTutorialManager::UserTutorial::UserTutorial(XMLNode& node) : NamedObject(node) {
    const std::wstring stripTemplate = attributeText(node, L"STRIP");
    // Without a strip template the tutorial stays empty: no strip is registered and no pages are
    // made.
    TutorialStrip* source = stripTemplate.empty() ? nullptr : TutorialRegistry::getInstance().findStripTemplate(stripTemplate);
    if (!source)
        return;
    // The creation reference is held until all pages have been added and is then dropped. From
    // there on the strip is reached by name through the registry, which is why it takes the name
    // of the tutorial.
    auto* strip = new TutorialStrip(*source);
    strip->setName(getName());
    TutorialRegistry::getInstance().addStrip(strip);
    for (XMLNode* child : node.getChildren())
        if (child->getName() == L"TUTORIAL_PAGE")
            m_pages.push_back(new UserTutorialPage(*child, strip));
    strip->release();
}

SolTutorialManager::UserTutorial::~UserTutorial() {
    for (UserTutorialPage* page : m_pages)
        page->release();
}

// Rebuilds the arrows from where the piles are now, one for each pile of the type the page asks
// for. It runs before a strip is shown and again on each click, so the old arrows are cleared
// first or they would pile up. Pages without a pile type keep the arrows of their template.
void SolTutorialManager::UserTutorial::placeArrows() {
    TutorialRegistry& registry = TutorialRegistry::getInstance();
    for (UserTutorialPage* page : m_pages) {
        if (!page->m_tutorialPage || !page->m_hasPileType)
            continue;
        page->m_tutorialPage->clearArrows();
        for (Kartenstapel* pile : Kartenmanager::instance().findPilesByType(page->m_pileType)) {
            TutPoint* startTemplate = registry.findPointTemplate(page->m_startTemplate);
            TutPoint* goalTemplate = registry.findPointTemplate(page->m_goalTemplate);
            // If either point template is missing, no arrow is made, and the page is left with
            // none since the old ones are already cleared.
            if (!startTemplate || !goalTemplate)
                continue;
            auto* start = new TutPoint(*startTemplate);
            auto* goal = new TutPoint(*goalTemplate);
            // Only the goal end is moved to the pile, after sigMapPoint has been emitted for its
            // anchor position; the start end keeps the placement of its template.
            D3DXVECTOR2 position = pile->getAnchorPosition();
            SolTutorialManager::instance()->sigMapPoint.emit(position);
            goal->m_offset = position;
            page->m_tutorialPage->addArrow(start, goal);
            start->release();
            goal->release();
        }
    }
}

// Page texts already end with a line break, so the extra one puts a blank line after each page:
// "A" and "B" give A, blank line, B, blank line.
std::wstring SolTutorialManager::UserTutorial::getText(bool longMode) const {
    std::wstring out;
    for (const UserTutorialPage* page : m_pages) {
        const std::wstring text = page->getText(longMode);
        if (!text.empty())
            out += text + L"\n";
    }
    return out;
}

// ---------------------------------------------------------------- the manager

SolTutorialManager* SolTutorialManager::instance() {
    // Built on the first call and destroyed at program exit, where the destructor runs clear.
    static SolTutorialManager manager;
    return &manager;
}

SolTutorialManager::~SolTutorialManager() {
    clear();
}

// Returns to the state before load without closing the strip or emitting sigClosed. The current
// strip is only forgotten, as no reference to it was taken; the profile override does hold one and
// is released through its setter.
void SolTutorialManager::clear() {
    for (UserTutorial* tutorial : m_userTutorials)
        tutorial->release();
    m_userTutorials.clear();
    m_userCoords.clear();
    m_clickNames.clear();
    m_queue.clear();
    m_tutorialMenu.clear();
    m_shown = false;
    m_currentStrip = nullptr;
    setProfilOverride(nullptr);
}

// The menu name is a single value, whereas click names, tutorials and coordinates are appended, so
// several data files can contribute to one manager.
void SolTutorialManager::load(XMLNode& root) {
    guidata::readText(root, L"TUTORIAL_MENU", m_tutorialMenu);
    appendTextItems(root, L"NEXT_ON_CLICK", m_clickNames);
    TutorialRegistry& registry = TutorialRegistry::getInstance();
    for (XMLNode* child : root.getChildren()) {
        if (child->getName() == L"USER_TUTORIAL") {
            // A second load of the same file finds the strips already made.
            if (registry.findStrip(attributeText(*child, L"NAME")))
                continue;
            m_userTutorials.push_back(new UserTutorial(*child));
        } else if (child->getName() == L"USER_COORDS") {
            UserCoords coords;
            guidata::readText(*child, L"STRIP", coords.m_strip);
            guidata::readText(*child, L"PAGE", coords.m_page);
            guidata::readText(*child, L"POINT", coords.m_point);
            m_userCoords.push_back(coords);
        }
    }
}

// The new profile gains its reference before the old one loses it. In the other order, setting the
// same profile again could destroy it in between.
void SolTutorialManager::setProfilOverride(Profil* profil) {
    if (profil)
        profil->addRef();
    if (m_profilOverride)
        m_profilOverride->release();
    m_profilOverride = profil;
}

Profil* SolTutorialManager::getProfil() const {
    // The override wins over the active profile. Callers test the result for null.
    return m_profilOverride ? m_profilOverride : ProfilManager::instance()->getActiveProfil();
}

bool SolTutorialManager::showTutorial(const std::wstring& name, const bool& force) {
    return showTutorial(name, force, false, D3DXVECTOR2(0.0f, 0.0f));
}

// True means shown or queued, false means refused. Without a profile even a forced request is
// refused; force skips the check whether the profile still wants this tutorial and also leaves it
// unmarked.
bool SolTutorialManager::showTutorial(const std::wstring& name, const bool& force, const bool& usePoint,
                                      const D3DXVECTOR2& point) {
    Profil* profil = getProfil();
    if (!profil)
        return false;
    if (!force && !profil->shouldShowTutorial(name))
        return false;
    // A queued request passes through all the checks again when closeTutorial takes it out, so it
    // can still be refused then.
    if (m_shown) {
        m_queue.push_back(QueuedTutorial{name, force, usePoint, point});
        return true;
    }
    TutorialRegistry& registry = TutorialRegistry::getInstance();
    m_shown = true;
    m_currentStrip = registry.findStrip(name);
    // m_shown is taken back, or every later request would be queued behind a tutorial that never
    // opened. An unforced name without a strip is still marked as seen.
    if (!m_currentStrip) {
        m_shown = false;
        if (!force)
            profil->markTutorialSeen(name);
        return false;
    }
    // Moves each arrow point that USER_COORDS lists for this strip to the given position. A page
    // or point name that is not found is skipped.
    if (usePoint)
        for (const UserCoords& coords : m_userCoords) {
            if (coords.m_strip != name)
                continue;
            TutorialPage* page = nullptr;
            for (TutorialPage* p : m_currentStrip->getPages())
                if (p->getName() == coords.m_page) {
                    page = p;
                    break;
                }
            if (TutPoint* target = page ? page->findArrowPoint(coords.m_point) : nullptr)
                target->m_offset = point;
        }
    // Arrows are placed before the strip is selected and the menu opens, so the first page already
    // points at the current piles. sigShown comes last, when all state is set.
    for (UserTutorial* tutorial : m_userTutorials)
        if (tutorial->getName() == name)
            tutorial->placeArrows();
    registry.selectStrip(name);
    if (!force)
        profil->markTutorialSeen(name);
    Ostrel::GUIMenuManagerN::getInstance()->activateMenu(m_tutorialMenu, -1.0);
    sigShown.emit();
    return true;
}

// Clearing m_shown has to come before the queue is worked off, because showTutorial would
// otherwise queue the request again instead of showing it.
void SolTutorialManager::closeTutorial() {
    if (m_shown && m_currentStrip) {
        m_currentStrip->close();
        m_currentStrip = nullptr;
        m_shown = false;
    }
    while (!m_queue.empty()) {
        // The entry is copied and erased before the call, since showTutorial may itself append to
        // m_queue. Refused entries are dropped, and the loop ends at the first one accepted.
        const QueuedTutorial next = m_queue.front();
        m_queue.erase(m_queue.begin());
        if (showTutorial(next.m_name, next.m_force, next.m_usePoint, next.m_point))
            break;
    }
    if (m_shown)
        return;
    Ostrel::GUIMenuManagerN* menus = Ostrel::GUIMenuManagerN::getInstance();
    // Counts back over the tutorial menu entries at the end of the history, so that one step
    // leaves them all. With the index at 3 and tutorial menus at 3 and 2, offset ends at -2 and
    // the step leads to entry 1. The first history entry is never passed.
    int32_t offset = 0;
    while (menus->getHistoryIndex() + offset > 0) {
        Ostrel::GUIMenuN* entry = menus->getHistoryMenu(offset);
        if (!entry || entry->getName() != m_tutorialMenu)
            break;
        --offset;
    }
    menus->stepHistory(offset, -1.0);
    // Tested again in case the menu change has led to another tutorial being shown.
    if (!m_shown)
        sigClosed.emit();
}

// True means the window is one of the click names, even when no tutorial is open; false leaves the
// click to others.
bool SolTutorialManager::handleClick(Ostrel::GUIWindow& window) {
    if (std::find(m_clickNames.begin(), m_clickNames.end(), window.getUserId()) == m_clickNames.end())
        return false;
    if (!m_shown || !m_currentStrip)
        return true;
    // Piles may have moved since the last page, so the arrows are renewed before the next page
    // appears.
    for (UserTutorial* tutorial : m_userTutorials)
        if (tutorial->getName() == m_currentStrip->getName())
            tutorial->placeArrows();
    m_currentStrip->nextPage();
    // The strip stays open only while it has pages left and the profile, if there is one, still
    // has this tutorial enabled; otherwise the click closes it.
    if (!m_currentStrip->isFinished()) {
        Profil* profil = getProfil();
        if (!profil || profil->isTutorialEnabled(m_currentStrip->getName()))
            return true;
    }
    closeTutorial();
    return true;
}

// Sends a finished strip through closeTutorial, so the next queued tutorial starts and the menu
// history is wound back just as after a click.
void SolTutorialManager::closeIfRunOut() {
    // Strips without pages (a frame the game closes itself) never run out.
    if (m_shown && m_currentStrip && !m_currentStrip->getPages().empty() && m_currentStrip->isFinished())
        closeTutorial();
}

// Looks only among the loaded user tutorials, whether shown or not. An unknown name gives empty
// text.
std::wstring SolTutorialManager::getTutorialText(const std::wstring& name, const bool& longMode) const {
    for (const UserTutorial* tutorial : m_userTutorials)
        if (tutorial->getName() == name)
            return tutorial->getText(longMode);
    return {};
}

} // namespace Solitaire
