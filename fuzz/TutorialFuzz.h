/*
 * tutorialFiles parses everything after the first byte, collects the NAME values and hands the
 * tree to one of three readers. The names serve as text keys for the user tutorials and as button
 * and card event names for the scripted ones, so the input can match its own conditions. Each
 * reader works on a shared instance and clears it before loading and again at the end, so that no
 * tutorial carries over into the next run.
 */
#pragma once
// The three tutorial files on arbitrary bytes; the first byte picks the
// reader: the engine's strips ("tutorial.tut", every strip shown page by
// page), the user tutorials ("loctutorials.tut", every text assembled) or the
// scripted tutorials ("exttutorial.tut", each started and driven by clicks,
// card events and time).

#include "core/data/XMLNode.h"
#include "gui/tutorial/TutorialRegistry.h"
#include "platform/crt/Utf16.h"
#include "progress/ExtendedTutorial.h"
#include "progress/SolTutorialManager.h"

#include <string>
#include <vector>

namespace ostrelfuzz {

// Every NAME attribute of the tree, at most 64.
inline void collectNames(const Ostrel::XMLNode& node, std::vector<std::wstring>& names) {
    // The check stands before each node's own push, and a node adds at most one name, so the list
    // stops at exactly 64. A parent's name comes before those of its children.
    if (names.size() >= 64)
        return;
    if (const Ostrel::XMLAttribute* name = node.findAttribute(L"NAME"))
        names.push_back(name->getValue());
    for (const Ostrel::XMLNode* child : node.getChildren())
        collectNames(*child, names);
}

inline void engineStrips(Ostrel::XMLNode& root) {
    Ostrel::TutorialRegistry& tutorials = Ostrel::TutorialRegistry::getInstance();
    tutorials.clear();
    tutorials.load(root);
    std::vector<std::wstring> strips;
    for (const Ostrel::TutorialStrip* s : tutorials.getStrips())
        strips.push_back(s->getName());
    for (size_t i = 0; i < strips.size() && i < 16; ++i) {
        Ostrel::TutorialStrip* s = tutorials.selectStrip(strips[i]);
        if (!s)
            continue;
        // The loop runs once more than there are pages, so nextPage is also called past the end: a
        // strip of 3 pages gets 4 rounds. 16 rounds is the limit.
        for (size_t p = 0; p <= s->getPages().size() && p < 16; ++p) {
            double dt = 0.5;
            tutorials.update(dt);
            s->nextPage();
        }
        tutorials.closeCurrentStrip();
    }
    tutorials.clear();
}

inline void userTutorials(Ostrel::XMLNode& root, const std::vector<std::wstring>& names) {
    Solitaire::SolTutorialManager* manager = Solitaire::SolTutorialManager::instance();
    manager->clear();
    manager->load(root);
    for (const std::wstring& name : names) {
        manager->getTutorialText(name, false);
        manager->getTutorialText(name, true);
    }
    manager->clear();
}

inline void scriptedTutorials(Ostrel::XMLNode& root, const std::vector<std::wstring>& names) {
    Solitaire::ExtendedTutorialList* list = Solitaire::ExtendedTutorialList::instance();
    list->clear();
    list->load(root);
    std::vector<std::wstring> tutorials;
    for (const Solitaire::ExtendedTutorial* t : list->getTutorials())
        tutorials.push_back(t->getName());
    for (size_t i = 0; i < tutorials.size() && i < 8; ++i) {
        if (!list->start(tutorials[i]))
            continue;
        // Stops as soon as the tutorial ends, which any of these calls may bring about. Card
        // events alternate their flag, true for names 0, 2, 4 and false for 1, 3, 5.
        for (size_t n = 0; n < names.size() && list->isRunning(); ++n) {
            list->isButtonAllowed(names[n]);
            list->onButtonClicked(names[n]);
            list->onCardEvent(names[n], n % 2 == 0);
            list->update(0.25f);
        }
        // One huge time step lets waits that depend on time run out.
        list->update(1e6f);
    }
    list->clear();
}

inline int tutorialFiles(const uint8_t* data, size_t size) {
    // An empty input has no byte to pick a reader with, and size - 1 would wrap round to a huge
    // length.
    if (size == 0)
        return 0;
    Ostrel::XMLNode root;
    if (!root.load(crt::decodeTextFile(data + 1, size - 1), 1))
        return 0;
    std::vector<std::wstring> names;
    collectNames(root, names);
    // The remainder maps every byte value to a reader: 6 gives the strips, 7 the user tutorials, 8
    // the scripted ones.
    switch (data[0] % 3) {
    case 0:
        engineStrips(root);
        break;
    case 1:
        userTutorials(root, names);
        break;
    default:
        scriptedTutorials(root, names);
        break;
    }
    return 0;
}

} // namespace ostrelfuzz
