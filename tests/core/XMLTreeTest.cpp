/*
 * Exercises the XML tree through its public calls: finding children, reading text as numbers,
 * writing numbers as text, splitting lists and copying subtrees. Values go in and out as wide
 * text, so the read tables pair a text with the number expected and the write tables do the
 * reverse. Nodes, attributes and properties are created with new and handed to a parent, which
 * then owns them. The tests share no state; each builds its own tree or properties.
 */
#include "core/data/XMLNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cwchar>
#include <tuple>

using Ostrel::XMLAttribute;
using Ostrel::XMLNode;
using Ostrel::XMLProperty;

TEST(XMLTree, FindChildByNameAndOccurrence) {
    XMLNode root(L"ROOT");
    // addChild returns the node it was given, so the attribute lands on the new child and not on
    // root.
    root.addChild(new XMLNode(L"ITEM"))->addAttribute(new XMLAttribute(L"N", 0));
    root.addChild(new XMLNode(L"OTHER"));
    root.addChild(new XMLNode(L"ITEM"))->addAttribute(new XMLAttribute(L"N", 1));

    // The second argument is a zero-based occurrence among the matches, not a child index: ITEM 1
    // is the child at index 2, because OTHER is skipped. A negative occurrence gives the first
    // match.
    EXPECT_EQ(root.findChild(L"ITEM", -1), root.getChild(0));
    EXPECT_EQ(root.findChild(L"ITEM", 1), root.getChild(2));
    EXPECT_EQ(root.findChild(L"ITEM", 2), nullptr);
    EXPECT_EQ(root.findChild(L"item"), nullptr);
    // An empty name matches every child, so here the occurrence equals the child index. Names are
    // otherwise compared with case.
    EXPECT_EQ(root.findChild(L"", 2), root.getChild(2));
    EXPECT_EQ(root.findChild(L"", 3), nullptr);
    EXPECT_EQ(root.findChild(L"", -5), root.getChild(0));
    EXPECT_EQ(root.countChildren(L""), 3u);
    EXPECT_EQ(root.countChildren(L"ITEM"), 2u);
    EXPECT_EQ(root.countChildren(L"NONE"), 0u);
    EXPECT_EQ(XMLNode(L"EMPTY").findChild(L"", 0), nullptr);
}

TEST(XMLTree, LenientIntegerReads) {
    struct Case {
        const wchar_t* text;
        int32_t asInt;
        int32_t asLong;
        int32_t asHex;
    };
    // Reads stop at the first character that doesn't fit, and give 0 if no digits were read. Out
    // of range, the three differ: asInt clamps to the int32 limits, asLong keeps the low 32 bits
    // of a value clamped to 64 bits, and asHex becomes all ones. So 2147483648 reads as
    // 2147483647, as 0x80000000 and, being ten hex digits, as -1.
    const Case cases[] = {
        {L"12abc", 12, 12, 0x12abc},
        {L"", 0, 0, 0},
        {L" 42xyz", 42, 42, 0x42},
        {L"\t\n-17", -17, -17, -0x17},
        {L"+5", 5, 5, 5},
        {L"0x1F", 0, 0, 0x1F},
        {L"-0x10", 0, 0, -16},
        {L"0xg", 0, 0, 0},
        {L"2147483647", 2147483647, 2147483647, -1},
        {L"2147483648", 2147483647, int32_t(0x80000000u), -1},
        {L"-2147483648", int32_t(0x80000000u), int32_t(0x80000000u), -1},
        {L"-2147483649", int32_t(0x80000000u), 2147483647, -1},
        {L"99999999999999999999", 2147483647, -1, -1},
        {L"4294967295", 2147483647, -1, -1},
        {L"-1", -1, -1, -1},
        {L"ffffffff", 0, 0, -1},
        {L"FF", 0, 0, 255},
        {L"true", 0, 0, 0},
        {L"- 5", 0, 0, 0},
    };
    for (const Case& c : cases) {
        const XMLProperty p(c.text);
        // Narrows the text for the failure message; copying character by character is enough
        // because the table's texts are ASCII.
        const std::string label(c.text, c.text + wcslen(c.text));
        EXPECT_EQ(p.asInt(), c.asInt) << label;
        EXPECT_EQ(p.asLong(), c.asLong) << label;
        EXPECT_EQ(p.asHex(), c.asHex) << label;
    }
    // Binary 101 is 4 + 1 = 5, and z is the highest digit of base 36. Bases outside 2 to 36 give
    // 0.
    EXPECT_EQ(XMLProperty(L"101").asLongBase(2), 5);
    EXPECT_EQ(XMLProperty(L"z").asLongBase(36), 35);
    EXPECT_EQ(XMLProperty(L"12").asLongBase(1), 0);
    EXPECT_EQ(XMLProperty(L"12").asLongBase(37), 0);
}

TEST(XMLTree, BooleansAreIntegersNotWords) {
    // Any non-zero integer is true, negative ones included; words hold no digits, so they read as
    // 0 and even "true" is false.
    for (const wchar_t* t : {L"1", L"-1", L"2", L"-3", L" 7 "})
        EXPECT_TRUE(XMLProperty(t).asBool()) << t;
    for (const wchar_t* t : {L"0", L"", L"true", L"yes", L"false", L"abc"})
        EXPECT_FALSE(XMLProperty(t).asBool()) << t;
    XMLProperty p;
    p.setBool(true);
    EXPECT_EQ(p.getValue(), L"1");
    p.setBool(false);
    EXPECT_EQ(p.getValue(), L"0");
}

TEST(XMLTree, LenientFloatReads) {
    struct Case {
        const wchar_t* text;
        double value;
    };
    // The decimal mark is a point whatever the locale habit, so "1,5" stops at 1. An exponent
    // without digits is dropped ("7e" is 7), while inf, nan and hex forms read as 0. Overflow
    // gives a signed HUGE_VAL.
    const Case cases[] = {
        {L"1,5", 1.0},    {L".5", 0.5},  {L"2e3", 2000.0}, {L"-2.5E-1x", -0.25}, {L"  +3.", 3.0},
        {L"e5", 0.0},     {L".", 0.0},   {L"7e", 7.0},     {L"7e+", 7.0},        {L"abc", 0.0},
        {L"inf", 0.0},    {L"nan", 0.0}, {L"0x10", 0.0},   {L"1e400", HUGE_VAL}, {L"-1e400", -HUGE_VAL},
        {L"1e-400", 0.0}, {L"", 0.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(XMLProperty(c.text).asDouble(), c.value) << std::string(c.text, c.text + wcslen(c.text));
    EXPECT_EQ(XMLProperty(L"1,5").asFloat(), 1.0f);
    EXPECT_EQ(XMLProperty(L"0.1").asFloat(), 0.1f);
    // 1e300 fits a double but not a float, so narrowing gives infinity.
    EXPECT_TRUE(std::isinf(XMLProperty(L"1e300").asFloat()));
}

TEST(XMLTree, TypedWrites) {
    // Applies one setter to a fresh property and returns the text it left.
    auto text = [](auto set) {
        XMLProperty p;
        set(p);
        return p.getValue();
    };
    EXPECT_EQ(text([](XMLProperty& p) { p.setInt(-42); }), L"-42");
    EXPECT_EQ(text([](XMLProperty& p) { p.setInt(INT32_MIN); }), L"-2147483648");
    EXPECT_EQ(text([](XMLProperty& p) { p.setUnsigned(4294967295u); }), L"4294967295");
    EXPECT_EQ(text([](XMLProperty& p) { p.setHex(0xFFFFFFFFu); }), L"ffffffff");
    EXPECT_EQ(text([](XMLProperty& p) { p.setHex(0); }), L"0");
    EXPECT_EQ(text([](XMLProperty& p) { p.setHex(0x00ABCDEFu); }), L"abcdef");
    EXPECT_EQ(XMLProperty(L"ffffffff").asHex(), -1);

    // Six significant digits with trailing zeros cut: 1234567 rounds to 1.23457e+06, and 0.00001
    // is small enough to switch to an exponent.
    const std::pair<double, const wchar_t*> general[] = {
        {0.5, L"0.5"},       {100.0, L"100"}, {1234567.0, L"1.23457e+06"}, {0.0001, L"0.0001"},
        {0.00001, L"1e-05"}, {-2.0, L"-2"},   {123456.0, L"123456"},       {0.0, L"0"}};
    for (auto [value, expected] : general) {
        // The init capture copies the value because C++17 lambdas can't capture a structured
        // binding by name.
        EXPECT_EQ(text([v = value](XMLProperty& p) { p.setDouble(v); }), expected);
        EXPECT_EQ(text([v = value](XMLProperty& p) { p.setFloat(static_cast<float>(v)); }), expected);
    }

    // The count is of significant digits. Trailing zeros go but the point stays, so 2 becomes
    // "2."; 1234 needs more than 3 digits and turns into 1.23e+03. Nine digits reveal the float's
    // error in 0.1, eight don't.
    const std::tuple<float, int, const wchar_t*> digits[] = {
        {2.0f, 16, L"2."},   {0.0f, 16, L"0."},    {0.5f, 16, L"0.5"},        {0.5f, 3, L"0.5"},
        {1.25f, 3, L"1.25"}, {123.0f, 3, L"123."}, {1234.0f, 3, L"1.23e+03"}, {0.05f, 3, L"5.e-02"},
        {-2.5f, 4, L"-2.5"}, {0.1f, 8, L"0.1"},    {0.1f, 9, L"0.100000001"},
        {0.1f, 10, L"0.1000000015"}, {0.123456f, 3, L"0.123"}, {-0.75f, 1, L"-0.8"},
        {0.99f, 1, L"1."}};
    for (auto [value, n, expected] : digits)
        EXPECT_EQ(text([v = value, n = n](XMLProperty& p) { p.setFloatDigits(v, n); }), expected)
            << value << " " << n;
    // Any count of digits is safe.
    EXPECT_FALSE(text([](XMLProperty& p) { p.setFloatDigits(3.0e38f, 100000); }).empty());
    EXPECT_FALSE(text([](XMLProperty& p) { p.setFloatDigits(1.0f, -4); }).empty());

    // The typed constructors write the same way; a literal text is text.
    EXPECT_EQ(XMLAttribute(L"A", 5).getValue(), L"5");
    EXPECT_EQ(XMLAttribute(L"A", 5u).getValue(), L"5");
    EXPECT_EQ(XMLAttribute(L"A", true).getValue(), L"1");
    EXPECT_EQ(XMLAttribute(L"A", 0.5f).getValue(), L"0.5");
    EXPECT_EQ(XMLAttribute(L"A", L"text").getValue(), L"text");
    EXPECT_EQ(XMLProperty(L"text").getValue(), L"text");
    EXPECT_EQ(XMLProperty(2.0f, 16).getValue(), L"2.");
    EXPECT_EQ(XMLAttribute(L"A", L"v").toString(), L"A=\"v\"");
    EXPECT_EQ(XMLProperty(L"v").toString(), L"\"|v|\"");
}

TEST(XMLTree, SplitListNormalisesAndJoins) {
    // The inner block ends the list's life before the attribute is read again: the joined text is
    // expected only after that, with outer and repeated blanks gone.
    XMLAttribute list(L"L", L"  1   2 3 ");
    {
        auto items = list.split(L" ");
        ASSERT_EQ(items.getCount(), 3u);
        EXPECT_EQ(items.get(0)->getValue(), L"1");
        EXPECT_EQ(items.get(2)->getValue(), L"3");
        EXPECT_EQ(items.get(3), nullptr);
        EXPECT_EQ(items.get(uint32_t(-1)), nullptr);
    }
    EXPECT_EQ(list.getValue(), L"1 2 3");

    XMLAttribute empty(L"E");
    {
        auto items = empty.split(L" ");
        EXPECT_EQ(items.getCount(), 0u);
        items.insert(new XMLProperty(L"A"), 0);
        // Position 5 is past the end, so B is appended; C at 1 then goes between A and B.
        items.insert(new XMLProperty(L"B"), 5);
        items.insert(new XMLProperty(L"C"), 1);
    }
    EXPECT_EQ(empty.getValue(), L"A C B");

    XMLAttribute commas(L"C", L",a,,b,");
    {
        // Either character separates, empty pieces are dropped, and the first one, the comma, is
        // used to join.
        auto items = commas.split(L",;");
        EXPECT_EQ(items.getCount(), 2u);
    }
    EXPECT_EQ(commas.getValue(), L"a,b");
}

TEST(XMLTree, CopiesAreDeepAndIndependent) {
    // Created on the heap so it can be deleted before the copies are read; a copy sharing children
    // would then point at freed nodes.
    auto* root = new XMLNode(L"R");
    root->addAttribute(new XMLAttribute(L"A", 1));
    root->addProperty(new XMLProperty(L"item"));
    root->addChild(new XMLNode(L"C"))->addChild(new XMLNode(L"G"));
    XMLNode copy(*root);
    XMLNode assigned(L"OLD");
    // Gives the target content of its own, to show that assignment replaces children and doesn't
    // merge them.
    assigned.addChild(new XMLNode(L"GONE"));
    assigned = *root;
    delete root; // the whole subtree goes; the copies keep theirs
    for (const XMLNode* n : {&copy, &assigned}) {
        EXPECT_EQ(n->getName(), L"R");
        EXPECT_EQ(n->findAttribute(L"A")->asInt(), 1);
        EXPECT_EQ(n->getProperty(0)->getValue(), L"item");
        ASSERT_EQ(n->countChildren(L""), 1u);
        EXPECT_NE(n->findChild(L"C")->findChild(L"G"), nullptr);
    }
    EXPECT_EQ(assigned.findChild(L"GONE"), nullptr);

    XMLNode named(L"ONLY_NAME");
    // A name alone doesn't count as content, but even a property without text does. clear also
    // removes the name.
    EXPECT_TRUE(named.isEmpty());
    named.addProperty(new XMLProperty());
    EXPECT_FALSE(named.isEmpty());
    named.clear();
    EXPECT_TRUE(named.isEmpty());
    EXPECT_EQ(named.getName(), L"");
    EXPECT_EQ(named.getProperty(0), nullptr);
}
