/*
 * Applies typed keys to a set of bound labels and draws a blinking cursor in them. onMenusLoaded()
 * turns the configured names into entries, each holding a reference and a signal connection that
 * unbind() gives back. A key then passes through testKeyTrigger(), which remembers it, and
 * execute(), which edits every entry's text with it. onLabelChanged() handles text set from
 * elsewhere, and m_busy keeps it out while execute() writes. The pending clear flag is shared by
 * all entries, so it is dropped only after the last one is done.
 */
#include "gui/menus/GUIMenuEditLabelN.h"
#include "engine/ScreenChanges.h"

#include "core/data/XMLNode.h"
#include "engine/input/InputState.h"
#include "engine/input/TastaturLayout.h"
#include "gui/GUISystem.h"
#include "gui/controls/GUILabel.h"
#include "gui/menus/GUIMenuLinkTypes.h"
#include "gui/menus/MenuData.h"
#include "gui/menus/MenuLabels.h"

namespace Ostrel {

using namespace menudata;

GUIMenuLinkN* createEditLabelLink() {
    return new GUIMenuEditLabelN();
}

GUIMenuEditLabelN::GUIMenuEditLabelN() = default;

GUIMenuEditLabelN::~GUIMenuEditLabelN() {
    unbind();
}

void GUIMenuEditLabelN::load(XMLNode& node) {
    GUIMenuLinkN::load(node);
    appendItems(m_labelNames, node.findChild(L"LABELS"));
    m_maxLength = readInt(node, L"MAX_LENGTH", m_maxLength);
    if (const XMLAttribute* a = node.findAttribute(L"FIRST_CLEAR"))
        m_firstClear = m_clearPending = a->asBool();
    m_resetClear = readBool(node, L"RESET_CLEAR", m_resetClear);
    // Has to be read before MANIPULATE_CURSOR, whose value is combined with this one.
    m_showCursor = readBool(node, L"SHOW_CURSOR", m_showCursor);
    // Cursor moves need a cursor to be seen, once the file speaks of them.
    if (const XMLAttribute* a = node.findAttribute(L"MANIPULATE_CURSOR"))
        m_cursorMoves = a->asBool() && m_showCursor;
    m_showCursorIfNotCleared = readBool(node, L"SHOW_CURSOR_IF_NOT_CLEARED", m_showCursorIfNotCleared);
    if (const XMLAttribute* a = node.findAttribute(L"CURSOR_BLINK_FREQ"))
        m_blinkInterval = m_blinkCountdown = a->asDouble();
    if (const XMLAttribute* a = node.findAttribute(L"CURSOR_ON"); a && !a->getValue().empty())
        m_cursorOn = a->getValue()[0];
    if (const XMLAttribute* a = node.findAttribute(L"CURSOR_OFF"); a && !a->getValue().empty())
        m_cursorOff = a->getValue()[0];
    // The list replaces the default mask instead of adding to it, so an attribute without names
    // leaves only control keys accepted. Runs of blanks count as one separator, and trailing
    // blanks yield no name because j then equals i.
    if (const XMLAttribute* a = node.findAttribute(L"USES_KEYTYPES")) {
        m_keyTypes = 0;
        const std::wstring& v = a->getValue();
        size_t i = 0;
        while (i < v.size()) {
            while (i < v.size() && v[i] == L' ')
                ++i;
            size_t j = i;
            while (j < v.size() && v[j] != L' ')
                ++j;
            if (j > i)
                m_keyTypes |= TastaturLayout::keyTypeFromName(v.substr(i, j - i));
            i = j;
        }
    }
}

bool GUIMenuEditLabelN::accepts(uint32_t keyType) const {
    return (keyType & m_keyTypes) != 0 || keyType == KT_STEUER;
}

// Replaces the key combination test of the plain link: one key of an accepted type is enough. The
// key and its state are stored because execute() takes no arguments.
bool GUIMenuEditLabelN::testKeyTrigger(KeyState& keys, const unsigned char& key) {
    if (!canTrigger())
        return false;
    const TastaturLayout* layout = TastaturLayoutManager::getInstance()->getActiveLayout();
    if (!layout || !accepts(layout->getKeyType(key, &keys)))
        return false;
    m_lastKey = key;
    m_lastKeys = &keys;
    return true;
}

// The entries are moved out first, so m_entries is already empty while the labels are disconnected
// and released.
void GUIMenuEditLabelN::unbind() {
    std::vector<EditLabelEntry> old;
    old.swap(m_entries);
    for (EditLabelEntry& e : old) {
        e.m_label->sigLabelChanged.disconnect(this);
        e.m_label->release();
    }
}

void GUIMenuEditLabelN::onMenusLoaded() {
    unbind();
    GUISystem* gui = GUISystem::getInstance();
    for (const std::wstring& name : m_labelNames) {
        GUILabel* label = menuLabelOf(gui->findWindow(name));
        if (!label)
            continue;
        // This reference belongs to the entry and is given back in unbind().
        label->addRef();
        label->sigLabelChanged.connect(this, &GUIMenuEditLabelN::onLabelChanged);
        m_entries.push_back(EditLabelEntry{label, false, -1});
    }
}

bool GUIMenuEditLabelN::execute() {
    const TastaturLayout* layout = TastaturLayoutManager::getInstance()->getActiveLayout();
    const uint32_t type = layout ? layout->getKeyType(m_lastKey, m_lastKeys) : KT_REST;
    addRef();
    m_busy = true;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        EditLabelEntry& e = m_entries[i];
        GUILabel* label = e.m_label;
        std::wstring text = label->getText();
        // The clear applies even if the key then edits nothing: the empty text is still written to
        // the label below.
        if (m_clearPending)
            text.clear();
        if (layout && accepts(type)) {
            // The entry's position goes in and the length of the text before the cursor comes out.
            // With "abcd" and position 2, inserting "x" gives "abx" before the cursor, so the new
            // position is 3.
            EditText edit(text, cursorChar(e), uint32_t(e.m_cursorPos), uint32_t(m_maxLength), m_cursorMoves);
            if (layout->editText(edit, m_lastKey, m_lastKeys)) {
                text = edit.getText(false);
                e.m_cursorPos = int32_t(edit.m_textBefore.size());
            }
        }
        label->setText(text);
        label->setCursorPos(e.m_cursorPos);
    }
    m_busy = false;
    m_clearPending = false;
    release();
    return m_breakAfterAction;
}

// Arms the clear again on each activation, but only to what FIRST_CLEAR asked for; without
// RESET_CLEAR the old text stays editable.
void GUIMenuEditLabelN::onMenuActivated() {
    if (m_resetClear)
        m_clearPending = m_firstClear;
}

void GUIMenuEditLabelN::showCursor(EditLabelEntry& e) {
    // Hidden only while a clear is pending and SHOW_CURSOR_IF_NOT_CLEARED is off; the first edit
    // ends that state.
    e.m_label->setCursorVisible(!(m_clearPending && !m_showCursorIfNotCleared));
    e.m_label->setCursorChar(cursorChar(e));
    e.m_label->setCursorPos(e.m_cursorPos);
}

// Puts the cursor behind a text set from outside, so "abc" gives position 3. During execute() this
// would overwrite the position the edit has just produced, hence the m_busy test. A text that
// comes from a text id counts as a fresh default and can arm the clear again.
void GUIMenuEditLabelN::onLabelChanged(GUILabel& label) {
    if (m_busy)
        return;
    for (EditLabelEntry& e : m_entries) {
        if (e.m_label != &label)
            continue;
        if (label.usesTextId() && m_resetClear)
            m_clearPending = m_firstClear;
        e.m_cursorPos = int32_t(label.getText().size());
        showCursor(e);
    }
}

void GUIMenuEditLabelN::update(const double& dt) {
    GUIMenuLinkN::update(dt);
    if (!m_showCursor || !canTrigger())
        return;
    m_blinkCountdown -= dt;
    if (m_blinkCountdown > 0.0)
        return;
    // The countdown restarts in full and overshoot is not carried over: with an interval of 0.25,
    // a frame of 1.0 seconds still flips the cursor once.
    m_blinkCountdown = m_blinkInterval;
    noteScreenChange();
    for (EditLabelEntry& e : m_entries) {
        e.m_blinkPhase = !e.m_blinkPhase;
        showCursor(e);
    }
}

} // namespace Ostrel
