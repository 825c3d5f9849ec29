/*
 * A puzzle of numbered items in which each click can make further items count, and which is solved
 * once no countable item is left. The constructor turns the entry's lists into a table indexed by
 * item number, with list 0 naming the items open from the start. buildGUI clones an item window
 * and a cover window per number, and reset copies list 0 into the open set. From then on
 * onItemClicked moves numbers from the open set to the clicked set and looks up what each one
 * opens. Item numbers start at 1, while the two window vectors start at 0.
 */
#include "minigames/ClickInReihenfolge.h"

#include "core/Logger.h"
#include "core/data/XMLNode.h"
#include "gui/GUIWindow.h"
#include "gui/controls/GUIButton.h"
#include "minigames/MinispielKinds.h"

#include <algorithm>

namespace Solitaire {

using Ostrel::GUIWindow;

namespace {

// More lists than this is no game anyone wrote; a larger number is a typo
// that would only cost memory.
constexpr int32_t kMaxClickList = 4096;

bool holds(const std::vector<int32_t>& list, int32_t value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

} // namespace

Minispiel* makeClickInReihenfolge(Ostrel::XMLNode& entry) {
    return new ClickInReihenfolge(entry);
}

// Files each CAN_CLICK child under its NR. Lists without a number or outside 0 to kMaxClickList
// are skipped, and two children with the same NR add to one list.
ClickInReihenfolge::ClickInReihenfolge(Ostrel::XMLNode& entry) : Minispiel(entry, L"CLICKON") {
    const uint32_t count = entry.countChildren(L"CAN_CLICK");
    for (uint32_t i = 0; i < count; ++i) {
        const Ostrel::XMLNode* list = entry.findChild(L"CAN_CLICK", int32_t(i));
        const Ostrel::XMLAttribute* nr = list ? list->findAttribute(L"NR") : nullptr;
        if (!nr)
            continue;
        const int32_t k = nr->asInt();
        if (k < 0 || k > kMaxClickList) {
            Ostrel::logWarning(L"The mini-game \"" + getName() + L"\" has a click list numbered " +
                               std::to_wstring(k) + L"; it is left out.");
            continue;
        }
        // Lists may come in any order. If number 5 comes first, the table grows to six entries,
        // and the numbers never given stay as empty lists that open nothing.
        if (m_canClick.size() <= size_t(k))
            m_canClick.resize(size_t(k) + 1);
        for (const Ostrel::XMLProperty* item : list->getProperties())
            m_canClick[size_t(k)].push_back(item->asInt());
    }
}

ClickInReihenfolge::~ClickInReihenfolge() = default;

void ClickInReihenfolge::buildGUI() {
    GUIWindow* main = findOwnTemplate(L"_FENSTER");
    GUIWindow* foreground = findOwnTemplate(L"_VG");
    std::vector<GUIWindow*> items;
    std::vector<GUIWindow*> covers;
    // Numbering ends at the first number that lacks its item or its cover, so both vectors have
    // the same length and one index fits both.
    for (int i = 1;; ++i) {
        GUIWindow* item = findOwnTemplate(L"_CLICK_" + std::to_wstring(i));
        GUIWindow* cover = findOwnTemplate(L"_COVER_UP_" + std::to_wstring(i));
        if (!item || !cover)
            break;
        items.push_back(item);
        covers.push_back(cover);
    }
    if (main && !items.empty() && !m_window) {
        m_window = cloneWindowTree(*main);
        m_foregroundWindow = foreground ? cloneWindowTree(*foreground) : nullptr;
        for (GUIWindow* cover : covers) {
            GUIWindow* copy = cloneWindowTree(*cover);
            m_window->addChild(copy, true, true);
            m_coverWindows.push_back(copy);
        }
        for (GUIWindow* item : items) {
            GUIWindow* copy = cloneWindowTree(*item);
            copy->sigClicked.connect(this, &ClickInReihenfolge::onItemClicked);
            m_window->addChild(copy, true, true);
            m_clickWindows.push_back(copy);
        }
        addCancelAndHelpButtons();
        if (m_foregroundWindow)
            m_window->addChild(m_foregroundWindow, true, true);
    }
    reset();
    Minispiel::buildGUI();
}

// Needs the covers to exist already to switch them off, which is why buildGUI calls it after
// cloning the windows.
void ClickInReihenfolge::reset() {
    Minispiel::reset();
    for (GUIWindow* cover : m_coverWindows)
        cover->setAnimationGoal(L"AUS");
    m_allowed = m_canClick.empty() ? std::vector<int32_t>() : m_canClick[0];
    m_clicked.clear();
}

// With list 0 holding 1 and 2 and list 1 holding 3, a click on item 1 leaves 2 and 3 open and 1
// clicked. A click on an item that is not open changes neither set.
void ClickInReihenfolge::onItemClicked(GUIWindow& window) {
    if (m_solved)
        return;
    const auto at = std::find(m_clickWindows.begin(), m_clickWindows.end(), &window);
    if (at != m_clickWindows.end()) {
        const int32_t k = int32_t(at - m_clickWindows.begin()) + 1;
        const auto allowed = std::find(m_allowed.begin(), m_allowed.end(), k);
        if (allowed != m_allowed.end()) {
            m_allowed.erase(allowed);
            m_coverWindows[size_t(k - 1)]->blendToAnimationGoal(L"AN", 1.0, false);
            m_clicked.push_back(k);
            // Numbers already open or already clicked are passed over, so lists that name each
            // other cannot reopen a finished item and keep the game from ending.
            if (size_t(k) < m_canClick.size())
                for (int32_t m : m_canClick[size_t(k)])
                    if (!holds(m_allowed, m) && !holds(m_clicked, m))
                        m_allowed.push_back(m);
        }
    }
    if (m_allowed.empty())
        markSolved();
}

} // namespace Solitaire
