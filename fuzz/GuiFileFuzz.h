#pragma once
// A GUI file on arbitrary bytes, read through the window factory: the file's
// templates and root windows are built (every control by its TYPE), laid out,
// updated, hovered, pressed, dragged and scrolled over a grid of points, then
// released. Runs without a device: nothing is drawn.

#include "core/data/XMLNode.h"
#include "engine/input/InputState.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "platform/crt/Utf16.h"

#include <string>
#include <vector>

namespace ostrelfuzz {

inline Ostrel::MouseState guiMouseAt(float x, float y, bool down) {
    Ostrel::MouseState m;
    m.m_raw = DIMOUSESTATE2{};
    m.m_pixelX = x;
    m.m_pixelY = y;
    if (down)
        m.m_raw.rgbButtons[0] = 0x80;
    return m;
}

// What one input gave, for the tests that replay the kept inputs.
struct GuiFileReport {
    bool read = false;               // the text gave a document
    std::vector<std::wstring> roots; // the root windows built, in order
    size_t windows = 0;              // every window of the trees
};

inline int guiFile(const uint8_t* data, size_t size, GuiFileReport* report) {
    using namespace Ostrel;
    const std::wstring text = crt::decodeTextFile(data, size);
    XMLNode root;
    if (!root.load(text, 1))
        return 0;
    GUISystem* gui = GUISystem::getInstance();
    gui->loadGui(root);
    if (report) {
        report->read = true;
        for (GUIWindow* w : gui->getRoots())
            report->roots.push_back(w->getName());
        std::vector<GUIWindow*> all;
        gui->collectAllWindows(all);
        report->windows = all.size();
    }
    gui->updateAllLayouts();
    for (int i = 0; i < 3; ++i)
        gui->update(0.25);
    // The pointer walks a coarse grid: hover, press, drag a little, release, wheel.
    for (float y = 0.0f; y < 768.0f; y += 96.0f)
        for (float x = 0.0f; x < 1024.0f; x += 128.0f) {
            MouseState m = guiMouseAt(x, y, false);
            gui->onMouseMove(m, OstrelAchse(2));
            MouseState d = guiMouseAt(x, y, true);
            gui->onMouseDown(d, MOUSE_LEFT);
            MouseState drag = guiMouseAt(x + 17.0f, y + 9.0f, true);
            gui->onMouseMove(drag, OstrelAchse(2));
            gui->onMouseUp(drag, MOUSE_LEFT);
            gui->onMouseMove(m, OstrelAchse(18));
            gui->onMouseMove(m, OstrelAchse(19));
            gui->update(0.1);
        }
    // Copies of every window are built and dropped again.
    std::vector<GUIWindow*> all;
    gui->collectAllWindows(all);
    for (size_t i = 0; i < all.size() && i < 64; ++i)
        if (GUIWindow* copy = all[i]->clone())
            copy->release();
    gui->clear();
    return 0;
}

inline int guiFile(const uint8_t* data, size_t size) {
    return guiFile(data, size, nullptr);
}

} // namespace ostrelfuzz
