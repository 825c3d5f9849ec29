/*
 * Checks the helpers that join backslash paths and split them into file name and folder, comparing
 * each result with a literal string.
 */
#include "core/files/Path.h"

#include <gtest/gtest.h>

using namespace Ostrel;

// When the first component of the relative path begins with a point, it is dropped together with
// the last component of the base: "\home\me" and "..x\y" give "\home\y". A lone "." has no
// backslash after it and is simply appended.
TEST(PathTest, CombinePathDropsLeadingPointComponents) {
    struct Case {
        const wchar_t* base;
        const wchar_t* relative;
        const wchar_t* result;
    } cases[] = {
        {L"C:\\a\\b", L"..\\x", L"C:\\a\\x"},
        {L"C:\\a\\b", L".\\x", L"C:\\a\\x"},
        {L"C:\\a\\", L"x", L"C:\\a\\x"},
        // Only the first component is looked at; the file system resolves the rest.
        {L"C:\\a\\b", L"..\\..\\x", L"C:\\a\\..\\x"},
        {L"a", L"..\\x", L"\\x"},
        {L"\\home\\me", L"musik\\\\y.mp3", L"\\home\\me\\musik\\y.mp3"},
        {L"\\home\\me", L"..x\\y", L"\\home\\y"},
        {L"\\home\\me", L".", L"\\home\\me\\."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(combinePath(c.base, c.relative), c.result) << c.base << L" + " << c.relative;
    }
}

TEST(PathTest, NamePartsOfPaths) {
    EXPECT_EQ(collapseBackslashes(L"a\\\\\\b\\\\c\\"), L"a\\b\\c\\");
    EXPECT_EQ(fileNameOf(L"musik\\*.mp3", false), L"*.mp3");
    EXPECT_EQ(fileNameOf(L"musik\\*.mp3", true), L"*");
    // With no point in the path, GUI is taken for a folder and the file name is empty.
    EXPECT_EQ(fileNameOf(L"data\\GUI", false), L"");
    EXPECT_EQ(fileNameOf(L"x.tex", true), L"x");
    // The last point lies in the folder part: nothing is cut from the name.
    EXPECT_EQ(fileNameOf(L"data.old\\readme", true), L"readme");
    EXPECT_EQ(directoryOf(L"data\\GUI\\menus.mnu"), L"data\\GUI");
    EXPECT_EQ(directoryOf(L"data\\GUI"), L"data\\GUI");
    // A bare file name comes back whole, whereas directoryOfPattern returns an empty folder for a
    // bare pattern.
    EXPECT_EQ(directoryOf(L"menus.mnu"), L"menus.mnu");
    EXPECT_EQ(directoryOfPattern(L"branding"), L"branding");
    EXPECT_EQ(directoryOfPattern(L"*.jpg"), L"");
    EXPECT_EQ(directoryOfPattern(L"branding\\*.jpg"), L"branding");
}
