#include "core/XMLNode.h"

#include <gtest/gtest.h>

using Ostrel::XMLAttribute;
using Ostrel::XMLNode;
using Ostrel::XMLProperty;

TEST(XMLTree, FindChildByNameAndOccurrence) {
    XMLNode root(L"ROOT");
    root.addChild(new XMLNode(L"ITEM"))->addAttribute(new XMLAttribute(L"N", 0));
    root.addChild(new XMLNode(L"OTHER"));
    root.addChild(new XMLNode(L"ITEM"))->addAttribute(new XMLAttribute(L"N", 1));

    EXPECT_EQ(root.findChild(L"ITEM", -1), root.getChild(0));
    EXPECT_EQ(root.findChild(L"ITEM", 1), root.getChild(2));
    EXPECT_EQ(root.findChild(L"ITEM", 2), nullptr);
    EXPECT_EQ(root.findChild(L"item"), nullptr);
    EXPECT_EQ(root.findChild(L"", 2), root.getChild(2));
    EXPECT_EQ(root.findChild(L"", 3), nullptr);
    EXPECT_EQ(root.findChild(L"", -5), root.getChild(0));
    EXPECT_EQ(root.countChildren(L""), 3u);
    EXPECT_EQ(root.countChildren(L"ITEM"), 2u);
    EXPECT_EQ(root.countChildren(L"NONE"), 0u);
    EXPECT_EQ(XMLNode(L"EMPTY").findChild(L"", 0), nullptr);
}
