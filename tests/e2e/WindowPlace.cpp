// windowplace: where the game shows its windows, so the end-to-end script
// clicks windows by name rather than by coordinates that drift with the data.
//
//   windowplace ARCHIVE WIDTHxHEIGHT NAME...
//
// Loads the data set headless as the game does, lays the screens out for a
// screen of that size and prints "NAME X Y LEFT TOP RIGHT BOTTOM" per window:
// the centre of its rectangle in screen pixels, then the rectangle. A name
// is a window's NAME or its USER_ID (the name menu links click it by). A
// window the data lacks is left out (and the exit status is 1). The places
// are those of the screens shown: each window a menu shows stands at the goal
// the menu shows it with (a panel that glides in stands where it comes to rest).

#include "core/Logger.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "gui/menus/GUIMenuManagerN.h"
#include "gui/menus/GUIMenuN.h"
#include "platform/win32/FileSystem.h"
#include "tools/datacheck/DataCheck.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    unsigned width = 0, height = 0;
    if (argc < 4 || std::sscanf(argv[2], "%ux%u", &width, &height) != 2 || width == 0 || height == 0) {
        std::fputs("usage: windowplace ARCHIVE WIDTHxHEIGHT NAME...\n", stderr);
        return 2;
    }
    Solitaire::DataCheck data;
    if (!data.addArchive(argv[1]) || !data.load(width, height))
        return 2;
    Ostrel::GUISystem* gui = Ostrel::GUISystem::getInstance();
    for (Ostrel::GUIMenuN* menu : Ostrel::GUIMenuManagerN::getInstance()->getMenus())
        for (Ostrel::GUIWindow* w : menu->getLinkedWindows()) {
            const std::wstring& goal = menu->getActivateGoal();
            if (w->hasAnimationGoal(goal))
                w->setAnimationGoal(goal);
            else if (w->hasAnimationGoal(L"AN"))
                w->setAnimationGoal(L"AN");
        }
    gui->updateAllLayouts();
    int status = 0;
    for (int i = 3; i < argc; ++i) {
        const std::wstring name = win32::hostToWide(argv[i]);
        Ostrel::GUIWindow* window = gui->findWindow(name);
        if (!window) {
            std::vector<Ostrel::GUIWindow*> all;
            gui->collectAllWindows(all);
            for (Ostrel::GUIWindow* w : all)
                if (!window && w->getUserId() == name)
                    window = w;
        }
        if (!window) {
            status = 1;
            continue;
        }
        const FRECT r = window->getRect();
        std::printf("%s %d %d %d %d %d %d\n", argv[i], int((r.left + r.right) / 2), int((r.top + r.bottom) / 2),
                    int(r.left), int(r.top), int(r.right), int(r.bottom));
    }
    std::fflush(stdout);
    // The game's stores are left standing: only the places were asked for.
    std::_Exit(status);
}
