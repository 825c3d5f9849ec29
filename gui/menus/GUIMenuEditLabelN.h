#pragma once
// The EDIT_LABEL link: turns labels (or buttons' labels) into text entry
// fields. While its conditions hold it takes every typed key of its key
// types (control keys always), applies it to the text of each bound label
// through the keyboard layout's text editing, keeps a cursor per label and
// makes the cursor blink.

#include "gui/menus/GUIMenuLinkN.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Ostrel {

class GUILabel;

struct EditLabelEntry {
    GUILabel* m_label = nullptr; // one reference
    bool m_blinkPhase = false;
    int32_t m_cursorPos = -1; // characters before the cursor; -1: after the text
};

class GUIMenuEditLabelN : public GUIMenuLinkN {
public:
    GUIMenuEditLabelN();
    ~GUIMenuEditLabelN() override;

    void load(XMLNode& node) override;
    bool testKeyTrigger(KeyState& keys, const unsigned char& key) override;
    void onMenuActivated() override;
    void update(const double& dt) override;
    // Binds the labels named in LABELS (again: replaces the bound ones).
    void onMenusLoaded() override;
    bool execute() override;

    void onLabelChanged(GUILabel& label);

    const std::vector<EditLabelEntry>& getEntries() const { return m_entries; }
    bool isClearPending() const { return m_clearPending; }
    uint32_t getAcceptedKeyTypes() const { return m_keyTypes; }

private:
    bool accepts(uint32_t keyType) const;
    wchar_t cursorChar(const EditLabelEntry& e) const { return e.m_blinkPhase ? m_cursorOn : m_cursorOff; }
    void showCursor(EditLabelEntry& e);
    void unbind();

    std::vector<std::wstring> m_labelNames;
    unsigned char m_lastKey = 0;
    int32_t m_maxLength = -1;
    KeyState* m_lastKeys = nullptr;
    bool m_clearPending = false;
    bool m_firstClear = false;
    bool m_resetClear = false;
    double m_blinkCountdown = 0.25;
    double m_blinkInterval = 0.25;
    bool m_showCursor = false;
    wchar_t m_cursorOn = L'_';
    wchar_t m_cursorOff = L' ';
    bool m_showCursorIfNotCleared = false;
    bool m_cursorMoves = true;
    uint32_t m_keyTypes = 79;
    std::vector<EditLabelEntry> m_entries;
    bool m_busy = false;
};

} // namespace Ostrel
