#pragma once
// Replays a GUI file through the GUI-file fuzz target's own code, whole and
// cut short, and checks what it gave: the whole file builds every root window
// it declares, a cut one a leading part of them, and each leaves the GUI empty.

#include "../../fuzz/GuiFileFuzz.h"
#include "core/Logger.h"
#include "platform/crt/Utf16.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace guireplay {

inline std::vector<std::wstring> declaredRoots(const std::string& bytes) {
    std::vector<std::wstring> names;
    Ostrel::XMLNode root;
    Ostrel::LogCapture quiet;
    if (!root.load(crt::decodeTextFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 1))
        return names;
    for (const Ostrel::XMLNode* child : root.getChildren())
        if (child->getName() == L"WINDOW") {
            const Ostrel::XMLAttribute* name = child->findAttribute(L"NAME");
            names.push_back(name ? name->getValue() : std::wstring());
        }
    return names;
}

inline ostrelfuzz::GuiFileReport replay(const std::string& bytes, size_t size) {
    Ostrel::LogCapture quiet;
    ostrelfuzz::GuiFileReport report;
    EXPECT_EQ(ostrelfuzz::guiFile(reinterpret_cast<const uint8_t*>(bytes.data()), size, &report), 0);
    EXPECT_TRUE(Ostrel::GUISystem::getInstance()->getRoots().empty()) << "the replay leaves the GUI empty";
    return report;
}

// A shipped file: every declared root is built whole, and a cut keeps a leading part.
inline void expectShippedFileReplays(const std::string& bytes) {
    const std::vector<std::wstring> declared = declaredRoots(bytes);
    ASSERT_FALSE(declared.empty());
    const ostrelfuzz::GuiFileReport whole = replay(bytes, bytes.size());
    EXPECT_TRUE(whole.read);
    EXPECT_EQ(whole.roots, declared);
    EXPECT_GE(whole.windows, whole.roots.size());
    for (size_t size : {bytes.size() / 2, bytes.size() / 3}) {
        SCOPED_TRACE(size);
        const ostrelfuzz::GuiFileReport cut = replay(bytes, size);
        EXPECT_LE(cut.roots.size(), whole.roots.size());
        EXPECT_TRUE(std::equal(cut.roots.begin(), cut.roots.end(), whole.roots.begin()))
            << "a cut file keeps the windows before the cut";
        EXPECT_LE(cut.windows, whole.windows);
    }
}

} // namespace guireplay
