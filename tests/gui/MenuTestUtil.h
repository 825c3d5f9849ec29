#pragma once
// Helpers of the menu and tutorial tests: the German keyboard layout from the
// shipped layout file, keys typed through the live keyboard record as the
// input layer types them, screens with "AN" and "AUS" goals built from text,
// menu files read from text, and the menu manager emptied between tests.

#include "engine/input/DirectInputInterface.h"
#include "engine/input/InputState.h"
#include "engine/input/TastaturLayout.h"
#include "gui/menus/GUIMenuManagerN.h"
#include "gui/menus/GUIMenuN.h"
#include "platform/dinput/DInput.h"
#include "platform/win32/KeyboardLayout.h"
#include "tests/gui/GUITestUtil.h"

#include <cstring>
#include <string>
#include <vector>

namespace menutest {

inline void loadKeyboardLayout() {
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    ASSERT_TRUE(win32::pinKeyboardLayout("de"));
    Ostrel::XMLNode file;
    ASSERT_TRUE(file.load(L"data\\tastaturlayout.lay"));
    Ostrel::TastaturLayoutManager::getInstance()->load(file);
    ASSERT_NE(Ostrel::TastaturLayoutManager::getInstance()->getActiveLayout(), nullptr);
}

// The keyboard as the input layer drives it: a key goes down (typed, pressed
// in this poll), auto-repeats (typed again, not pressed) and goes up.
class Keys {
public:
    Keys() : m_keys(Ostrel::DirectInputInterface::getInstance()->getInputState()->m_keyState) {
        releaseAll();
    }
    ~Keys() { releaseAll(); }

    void down(uint8_t dik) {
        std::memset(m_keys.m_pressed, 0, sizeof(m_keys.m_pressed));
        m_keys.m_keys[dik] = 0x80;
        m_keys.m_pressed[dik] = 1;
        const unsigned char k = dik;
        m_keys.sigKeyTyped.emit(m_keys, k);
    }
    void repeat(uint8_t dik) {
        std::memset(m_keys.m_pressed, 0, sizeof(m_keys.m_pressed));
        const unsigned char k = dik;
        m_keys.sigKeyTyped.emit(m_keys, k);
    }
    void up(uint8_t dik) {
        m_keys.m_keys[dik] = 0;
        m_keys.m_pressed[dik] = 0;
    }
    void press(uint8_t dik) {
        down(dik);
        up(dik);
    }
    // Each key of the combination goes down in turn, then all go up.
    void combo(std::initializer_list<uint8_t> keys) {
        for (uint8_t k : keys)
            down(k);
        for (uint8_t k : keys)
            up(k);
    }
    void releaseAll() {
        std::memset(m_keys.m_keys, 0, sizeof(m_keys.m_keys));
        std::memset(m_keys.m_pressed, 0, sizeof(m_keys.m_pressed));
    }
    Ostrel::KeyState& state() { return m_keys; }

private:
    Ostrel::KeyState& m_keys;
};

// A root window at (x, y) of w x h with the goals "AN" (shown) and "AUS" (hidden).
inline std::wstring screenXml(const std::wstring& name, float x, float y, float w, float h,
                              const std::wstring& extra = L"", const std::wstring& children = L"") {
    return L"<WINDOW NAME=\"" + name + L"\" " + extra + L"><WINDOW_PARAMS>" + guitest::rectXml(x, y, w, h) +
           L"<ANIMATION_GOAL NAME=\"AN\"><DRAWOPTIONS ALPHA=\"1\"/></ANIMATION_GOAL>"
           L"<ANIMATION_GOAL NAME=\"AUS\"><OPTIONS VISIBLE=\"0\"/><DRAWOPTIONS ALPHA=\"0\"/></ANIMATION_GOAL>"
           L"</WINDOW_PARAMS>" +
           children + L"</WINDOW>";
}

// The goal a window rests at or is heading to.
inline std::wstring goalOf(const std::wstring& window) {
    Ostrel::GUIWindow* w = Ostrel::GUISystem::getInstance()->findWindow(window);
    return w ? w->getLastGoal().m_name : L"<no window>";
}

inline Ostrel::GUIMenuManagerN& menus() {
    return *Ostrel::GUIMenuManagerN::getInstance();
}

inline Ostrel::GUIMenuN* menu(const std::wstring& name) {
    return menus().findMenu(name);
}

// Reads a menu file given as text.
inline void loadMenus(const std::wstring& text) {
    Ostrel::XMLNode root = guitest::parse(text);
    menus().load(root);
}

// The names of the menus in the history, joined by blanks.
inline std::wstring historyText() {
    std::wstring out;
    for (Ostrel::GUIMenuN* m : menus().getHistory())
        out += (out.empty() ? L"" : L" ") + m->getName();
    return out;
}

// Records every menu change as "new<-previous".
class MenuChanges : public sigslot::has_slots {
public:
    MenuChanges() { menus().sigMenuChanged.connect(this, &MenuChanges::onChanged); }
    void onChanged(Ostrel::GUIMenuN& now, Ostrel::GUIMenuN* previous) {
        m_log.push_back(now.getName() + L"<-" + (previous ? previous->getName() : L"null"));
    }
    std::vector<std::wstring> m_log;
};

// An empty GUI system and menu manager on a started device with the archive and the German layout.
class MenuTest : public guitest::GuiTest {
protected:
    void SetUp() override {
        guitest::GuiTest::SetUp();
        guitest::openArchive();
        loadKeyboardLayout();
        menus().clear();
    }
    void TearDown() override {
        menus().clear();
        guitest::GuiTest::TearDown();
    }
};

} // namespace menutest
