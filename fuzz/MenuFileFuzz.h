#pragma once
// A menu file with its windows and a tutorial file on arbitrary bytes: the
// input is split at lines "====" into documents; the first is the menu file,
// the second (when there is one) a GUI file loaded before it in place of the
// files the menu file names, the third a tutorial file. Every menu is made
// current, every link fired, keys typed and windows clicked, timers run,
// the history stepped, and every strip shown page by page.

#include "core/data/XMLNode.h"
#include "engine/input/InputState.h"
#include "engine/input/TastaturLayout.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "gui/menus/GUIMenuLinkN.h"
#include "gui/menus/GUIMenuManagerN.h"
#include "gui/menus/GUIMenuN.h"
#include "gui/tutorial/TutorialRegistry.h"
#include "platform/crt/Utf16.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace ostrelfuzz {

// A layout built from the host's keys, so key names in combinations resolve.
inline void loadPlainKeyboardLayout() {
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    Ostrel::XMLNode layouts;
    if (layouts.load(L"<TASTATURLAYOUTS><TASTATUR_LAYOUT/></TASTATURLAYOUTS>", 1))
        Ostrel::TastaturLayoutManager::getInstance()->load(layouts);
}

inline void clearMenusAndTutorials() {
    Ostrel::TutorialRegistry::getInstance().clear();
    Ostrel::GUIMenuManagerN::getInstance()->clear();
    Ostrel::GUISystem::getInstance()->clear();
}

// What one input gave, for the tests that replay the kept inputs.
struct MenuFileReport {
    std::vector<std::wstring> menus;    // the menus the file built, in order
    size_t windows = 0;                 // GUI windows standing before the clicks
    size_t clicks = 0;                  // left clicks the windows reported
    size_t rightClicks = 0;             // right clicks the windows reported
    std::vector<std::wstring> strips;   // strips shown, in order
};

namespace detail {
struct ClickCounter : sigslot::has_slots {
    size_t left = 0, right = 0;
    void onLeft(Ostrel::GUIWindow&) { ++left; }
    void onRight(Ostrel::GUIWindow&) { ++right; }
};
} // namespace detail

inline int menuFile(const uint8_t* data, size_t size, MenuFileReport* report) {
    using namespace Ostrel;
    loadPlainKeyboardLayout();
    const std::wstring text = crt::decodeTextFile(data, size);
    std::vector<std::wstring> docs;
    size_t start = 0;
    for (;;) {
        const size_t cut = text.find(L"\n====\n", start);
        docs.push_back(text.substr(start, cut == std::wstring::npos ? std::wstring::npos : cut - start));
        if (cut == std::wstring::npos)
            break;
        start = cut + 6;
    }
    clearMenusAndTutorials();
    GUISystem* gui = GUISystem::getInstance();
    GUIMenuManagerN* menus = GUIMenuManagerN::getInstance();
    if (docs.size() > 1) {
        XMLNode guiFile;
        if (guiFile.load(docs[1], 1))
            gui->loadGui(guiFile);
    }
    XMLNode root;
    if (!root.load(docs[0], 1)) {
        clearMenusAndTutorials();
        return 0;
    }
    // The GUI files a menu file names are read from the disk: the harness serves its own instead.
    XMLNode menuFile(root.getName());
    for (const XMLNode* child : root.getChildren())
        if (child->getName() != L"GUI")
            menuFile.addChild(new XMLNode(*child));
    menus->load(menuFile);

    std::vector<std::wstring> names;
    for (const GUIMenuN* m : menus->getMenus())
        names.push_back(m->getName());
    detail::ClickCounter counter;
    if (report) {
        report->menus = names;
        std::vector<GUIWindow*> built;
        gui->collectAllWindows(built);
        report->windows = built.size();
        for (GUIWindow* w : built) {
            w->sigClicked.connect(&counter, &detail::ClickCounter::onLeft);
            w->sigRightClicked.connect(&counter, &detail::ClickCounter::onRight);
        }
    }
    for (size_t i = 0; i < names.size() && i < 32; ++i)
        menus->activateMenu(names[i], -1.0);
    for (size_t i = 0; i < menus->getMenus().size() && i < 32; ++i) {
        GUIMenuN* m = menus->getMenus()[i];
        m->addRef();
        std::vector<GUIMenuLinkN*> links = m->getLinks();
        for (GUIMenuLinkN* l : links)
            l->addRef();
        for (size_t j = 0; j < links.size() && j < 32; ++j)
            links[j]->fire();
        for (GUIMenuLinkN* l : links)
            l->release();
        m->release();
    }
    KeyState keys;
    for (unsigned char k : {0x01, 0x1C, 0x39, 0x1E, 0x18, 0x3B, 0x1D, 0x0E, 0xCB, 0xD3}) {
        keys.m_keys[k] = 0x80;
        keys.m_pressed[k] = 1;
        menus->onKeyTyped(keys, k);
        keys.m_keys[k] = 0;
        keys.m_pressed[k] = 0;
    }
    std::vector<GUIWindow*> windows;
    gui->collectAllWindows(windows);
    for (GUIWindow* w : windows)
        w->addRef();
    for (size_t i = 0; i < windows.size() && i < 64; ++i) {
        windows[i]->sigClicked.emit(*windows[i]);
        windows[i]->sigRightClicked.emit(*windows[i]);
    }
    for (GUIWindow* w : windows)
        w->release();
    if (report) {
        // The harness's own emissions above are not the file's clicks.
        const size_t own = std::min<size_t>(windows.size(), 64);
        report->clicks = counter.left - std::min(counter.left, own);
        report->rightClicks = counter.right - std::min(counter.right, own);
    }
    for (double dt : {0.0, 0.1, 0.5, 1e9})
        menus->update(dt);
    menus->stepHistory(-1, 0.0);
    menus->stepHistory(1000, -1.0);
    menus->getHistoryMenu(-5);

    if (docs.size() > 2) {
        XMLNode tutorialFile;
        if (tutorialFile.load(docs[2], 1)) {
            TutorialRegistry& tutorials = TutorialRegistry::getInstance();
            tutorials.load(tutorialFile);
            std::vector<std::wstring> strips;
            for (const TutorialStrip* s : tutorials.getStrips())
                strips.push_back(s->getName());
            for (size_t i = 0; i < strips.size() && i < 16; ++i) {
                TutorialStrip* s = tutorials.selectStrip(strips[i]);
                if (!s)
                    continue;
                if (report)
                    report->strips.push_back(strips[i]);
                for (size_t p = 0; p <= s->getPages().size() && p < 16; ++p) {
                    double dt = 0.5;
                    tutorials.update(dt);
                    s->nextPage();
                }
                tutorials.closeCurrentStrip();
            }
        }
    }
    clearMenusAndTutorials();
    return 0;
}

inline int menuFile(const uint8_t* data, size_t size) {
    return menuFile(data, size, nullptr);
}

} // namespace ostrelfuzz
