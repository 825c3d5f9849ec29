/*
 * Pins down how XML trees are written, escaped, tokenized and read back. Many checks follow one
 * loop: build a tree, write it with save or writeWide, load the result into an empty node and
 * compare the two with sameTree, which reports the path of the first difference. The removal of
 * comments and headers, the tokenizer and the escaping functions are also tested on their own.
 * Malformed text is judged by what its tree looks like when written back. Tests that need files
 * create and remove them in the working directory.
 */
#include "core/Logger.h"
#include "core/data/XMLNode.h"
#include "core/data/XMLReader.h"
#include "platform/crt/Utf16.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>

using namespace Ostrel;

namespace {

std::string bytesOf(const XMLNode& node, uint32_t depth = 0) {
    std::ostringstream out;
    node.writeWide(out, depth);
    return out.str();
}

// writeWide puts no byte order mark in front, so the bytes can be decoded directly as UTF-16LE;
// save is what adds the mark to a file.
std::wstring textOf(const XMLNode& node) {
    const std::string bytes = bytesOf(node);
    return crt::utf16LeToWide(bytes.data(), bytes.size());
}

// Deep comparison of two trees, with a readable path to the first difference.
::testing::AssertionResult sameTree(const XMLNode& a, const XMLNode& b, const std::wstring& path = L"") {
    const std::wstring here = path + L"/" + a.getName();
    auto fail = [&](const std::wstring& what) {
        std::string narrow(here.begin(), here.end());
        std::string w(what.begin(), what.end());
        return ::testing::AssertionFailure() << narrow << ": " << w;
    };
    if (a.getName() != b.getName())
        return fail(L"name differs: " + b.getName());
    if (a.getAttributeCount() != b.getAttributeCount())
        return fail(L"attribute count");
    for (uint32_t i = 0; i < a.getAttributeCount(); ++i) {
        if (a.getAttribute(i)->getName() != b.getAttribute(i)->getName())
            return fail(L"attribute name " + a.getAttribute(i)->getName());
        if (a.getAttribute(i)->getValue() != b.getAttribute(i)->getValue())
            return fail(L"attribute " + a.getAttribute(i)->getName() + L" [" + a.getAttribute(i)->getValue() +
                        L"] vs [" + b.getAttribute(i)->getValue() + L"]");
    }
    if (a.getPropertyCount() != b.getPropertyCount())
        return fail(L"item count");
    for (uint32_t i = 0; i < a.getPropertyCount(); ++i)
        if (a.getProperty(i)->getValue() != b.getProperty(i)->getValue())
            return fail(L"item [" + a.getProperty(i)->getValue() + L"] vs [" + b.getProperty(i)->getValue() +
                        L"]");
    if (a.getChildCount() != b.getChildCount())
        return fail(L"child count");
    for (uint32_t i = 0; i < a.getChildCount(); ++i) {
        // Passing here down makes the path grow with the depth, so a difference in the child A of
        // ROOT is reported as /ROOT/A.
        auto r = sameTree(*a.getChild(i), *b.getChild(i), here);
        if (!r)
            return r;
    }
    return ::testing::AssertionSuccess();
}

// Covers four layouts: an element with items and children, one with only an attribute, an empty
// one and one with a single item. Changing the tree means changing the expected bytes in
// WorkedExampleBytesExactly as well.
XMLNode workedExample() {
    XMLNode root(L"ROOT");
    root.addAttribute(new XMLAttribute(L"V", 2));
    root.addProperty(new XMLProperty(L"x"));
    root.addProperty(new XMLProperty(L"y z"));
    root.addChild(new XMLNode(L"A"))->addAttribute(new XMLAttribute(L"N", 1));
    root.addChild(new XMLNode(L"B"));
    root.addChild(new XMLNode(L"C"))->addProperty(new XMLProperty(L"t"));
    return root;
}

// Names are written as they stand; only trees with ordinary names round-trip.
bool namesArePlain(const XMLNode& node) {
    auto plain = [](const std::wstring& name) {
        return !name.empty() &&
               name.find_first_not_of(L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_") ==
                   std::wstring::npos;
    };
    if (!plain(node.getName()))
        return false;
    for (const XMLAttribute* a : node.getAttributes())
        if (!plain(a->getName()))
            return false;
    for (const XMLNode* c : node.getChildren())
        if (!namesArePlain(*c))
            return false;
    return true;
}

std::string readFile(const char* path) {
    // Binary mode keeps line ends as they are on disk. A file that cannot be opened gives an empty
    // string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TEST(XMLWriter, WorkedExampleBytesExactly) {
    // With children present, the items go on a line of their own; without them they stay between
    // the tags. An empty element without attributes is written as a pair around one blank, while
    // one with only attributes closes itself. No line end follows the last tag.
    const std::wstring expected = L"<ROOT V=\"2\">\n"
                                  L"\"|x|\" \"|y z|\"\n"
                                  L"\t<A N=\"1\"/>\n"
                                  L"\t<B> </B>\n"
                                  L"\t<C> \"|t|\" </C>\n"
                                  L"</ROOT>";
    std::string expectedBytes = "\xFF\xFE";
    // Each of these ASCII characters becomes its own byte followed by a zero byte, the low byte
    // first. The cast would lose information for other characters.
    for (wchar_t c : expected) {
        expectedBytes.push_back(static_cast<char>(c));
        expectedBytes.push_back('\0');
    }
    const XMLNode root = workedExample();
    ASSERT_TRUE(root.save(L"xml_worked_example.txt"));
    EXPECT_EQ(readFile("xml_worked_example.txt"), expectedBytes);

    XMLNode back;
    ASSERT_TRUE(back.load(L"xml_worked_example.txt"));
    EXPECT_TRUE(sameTree(root, back));
    std::remove("xml_worked_example.txt");
}

TEST(XMLWriter, IndentationOfNestedItemsAndChildren) {
    XMLNode root(L"R");
    XMLNode* mid = root.addChild(new XMLNode(L"M"));
    mid->addProperty(new XMLProperty(L"a"));
    mid->addChild(new XMLNode(L"L"))->addAttribute(new XMLAttribute(L"K", L"v"));
    EXPECT_EQ(textOf(root), L"<R>\n\t<M>\n\t\"|a|\"\n\t\t<L K=\"v\"/>\n\t</M>\n</R>");
    // An element with attributes and items is not self-closing.
    XMLNode both(L"E");
    both.addAttribute(new XMLAttribute(L"K", L"v"));
    both.addProperty(new XMLProperty(L"i"));
    EXPECT_EQ(textOf(both), L"<E K=\"v\"> \"|i|\" </E>");
}

TEST(XMLWriter, RoundTripIsLosslessForAwkwardValues) {
    const std::vector<std::wstring> values = {
        L"",
        L"plain",
        L"  leading and trailing  ",
        L"Ann \"The Ace\" O'Neil",
        L"\"",
        L"|",
        L"||",
        L"a|b",
        L"a||b",
        L"|start",
        L"end|",
        L"end||",
        L"|\"",
        L"x|\"y",
        L"\"|",
        L"||\"||\"|",
        L"a > b < c",
        L"<tag>",
        L"</R>",
        L"/R",
        L"<!-- not a comment -->",
        L"<?xml version=\"1.0\"?>",
        L"<!-->",
        L"&quot; &amp; &gt; &lt; & &am",
        L"tab\there\nnew line\r\n",
        L"Gr\u00fc\u00dfe, \u00c4rger, \u20ac 5",
        L"\U0001F0A1 ace of spades",
        L"a=\"b\" c=\"d\"",
        L"\xFEFF mark inside",
    };
    // No element in this test is named R. That matters for the value /R: a text item reading /R
    // ends an enclosing R, as ToleratesMalformedText shows.
    XMLNode root(L"PROFILE");
    for (size_t i = 0; i < values.size(); ++i) {
        root.addAttribute(new XMLAttribute(L"A" + std::to_wstring(i), values[i]));
        root.addProperty(new XMLProperty(values[i]));
        XMLNode* child = root.addChild(new XMLNode(L"PROFIL"));
        child->addAttribute(new XMLAttribute(L"NAME", values[i]));
        child->addProperty(new XMLProperty(values[i]));
        child->addChild(new XMLNode(L"EMPTY"));
        child->addChild(new XMLNode(L"ONLY_ITEM"))->addProperty(new XMLProperty(values[i]));
        child->addChild(new XMLNode(L"ONLY_ATTRIBUTE"))->addAttribute(new XMLAttribute(L"V", values[i]));
    }
    ASSERT_TRUE(root.save(L"xml_round_trip.prf"));
    XMLNode back;
    ASSERT_TRUE(back.load(L"xml_round_trip.prf"));
    EXPECT_TRUE(sameTree(root, back));
    std::remove("xml_round_trip.prf");

    // Also through the text path, with each value as the only content.
    for (const std::wstring& value : values) {
        XMLNode one(L"N");
        one.addAttribute(new XMLAttribute(L"V", value));
        one.addProperty(new XMLProperty(value));
        XMLNode again;
        ASSERT_TRUE(again.load(textOf(one), 1));
        EXPECT_TRUE(sameTree(one, again));
    }
}

TEST(XMLWriter, EscapesOnlyWhatWouldNotReadBack) {
    EXPECT_EQ(xmlEscapeTextItem(L"say \"hi\" > <b>"), L"say \"hi\" > <b>");
    // Reading shortens each run of bars by one, so the writer has to lengthen it by one: a|b
    // becomes a||b.
    EXPECT_EQ(xmlEscapeTextItem(L"a|b"), L"a||b");
    // The run at the end gets no extra bar, since the closing bar of the item already supplies it:
    // b| plus the closing bar and quote reads back as b|.
    EXPECT_EQ(xmlEscapeTextItem(L"a||b|"), L"a|||b|");
    // A quote right after a bar would end the item, so this one needs the entity, while the quotes
    // around hi above can stay.
    EXPECT_EQ(xmlEscapeTextItem(L"|\""), L"||&quot;");
    // Comments are removed even inside items, so an opener in a value must not appear literally in
    // the written text.
    EXPECT_EQ(xmlEscapeTextItem(L"<!--x"), L"&lt;!--x");
    // The ampersand in R&D begins no entity and stays, while the one in front of amp; is escaped
    // so that the entity survives reading as plain text.
    EXPECT_EQ(xmlEscapeTextItem(L"R&D &amp;"), L"R&D &amp;amp;");
    EXPECT_EQ(xmlEscapeAttributeValue(L"a|b < c"), L"a|b < c");
    EXPECT_EQ(xmlEscapeAttributeValue(L"\"x\">"), L"&quot;x&quot;&gt;");
    EXPECT_EQ(xmlEscapeAttributeValue(L"<?xml"), L"&lt;?xml");
    // Decoding makes a single pass: the doubly escaped ampersand loses one level only, and the
    // unknown and the unfinished entity stay as they are.
    EXPECT_EQ(xmlUnescape(L"&quot;&gt;&lt;&amp;amp;&x;&"), L"\"><&amp;&x;&");
}

TEST(XMLReader, RemovesCommentsAndHeadersWherever) {
    EXPECT_EQ(xmlRemoveSpecialSections(L"<?xml version=\"1.0\"?><A><!-- c --></A>"), L"<A></A>");
    EXPECT_EQ(xmlRemoveSpecialSections(L"<A>\"|a<!--b-->c|\"</A>"), L"<A>\"|ac|\"</A>");
    EXPECT_EQ(xmlRemoveSpecialSections(L"<A><!-- open"), L"<A>");
    // The search for the end starts at the opener itself, so here the opener's own two dashes also
    // serve the closing mark.
    EXPECT_EQ(xmlRemoveSpecialSections(L"a<!-->b"), L"ab");
    // A removal can join the pieces of a new opener.
    EXPECT_EQ(xmlRemoveSpecialSections(L"<!-<!---->-x-->y"), L"y");
}

TEST(XMLReader, SectionRemovalMatchesTheRepeatedSearchFromTheStart) {
    // A slow but plain model: find the first opener, cut to the first closer, start over. Starting
    // over is what catches openers formed by joining the pieces around a cut.
    auto reference = [](std::wstring text) {
        for (auto [open, close] : {std::pair{L"<?xml", L"?>"}, std::pair{L"<!--", L"-->"}}) {
            for (;;) {
                const size_t at = text.find(open);
                if (at == std::wstring::npos)
                    break;
                const size_t end = text.find(close, at);
                if (end == std::wstring::npos) {
                    text.resize(at);
                    break;
                }
                text.erase(at, end + std::wcslen(close) - at);
            }
        }
        return text;
    };
    std::mt19937 rng(7);
    // Built from the characters of the openers and closers, so that short random strings can
    // contain complete, broken or overlapping sections; a and b add filler.
    const std::wstring alphabet = L"<!-->?xmlab";
    for (int round = 0; round < 20000; ++round) {
        std::wstring text;
        const int length = static_cast<int>(rng() % 24);
        for (int i = 0; i < length; ++i)
            text.push_back(alphabet[rng() % alphabet.size()]);
        ASSERT_EQ(xmlRemoveSpecialSections(text), reference(text)) << std::string(text.begin(), text.end());
    }
}

TEST(XMLReader, TokenizerStatesAndTagEndings) {
    XMLTokenList tokens;
    // In the item, runs of 2, 1 and 3 bars come out as 1, 0 and 2, and the quote right after the
    // last run ends it: a|bc||. Outside an item, a quote not followed by a bar swallows the next
    // character, and the item still open at the end yields no token.
    xmlTokenize(L"<A x=\"1\" y = \"2\"> \"|a||b|c|||\"|\" junk \"x<B/> <C\t/> <D k=\"v\" />\"|open", tokens);
    ASSERT_EQ(tokens.size(), 8u);
    EXPECT_EQ(tokens[0].text, L"A");
    EXPECT_EQ(tokens[0].type, XMLToken::Tag);
    EXPECT_EQ(tokens[1].text, L"x=\"1\"");
    EXPECT_EQ(tokens[2].text, L"y = \"2\"");
    EXPECT_EQ(tokens[2].type, XMLToken::Attribute);
    EXPECT_EQ(tokens[3].text, L"a|bc||");
    EXPECT_EQ(tokens[3].type, XMLToken::TextItem);
    // "x swallows the x; <B/> is self-closing with its slash removed.
    EXPECT_EQ(tokens[4].text, L"B");
    EXPECT_EQ(tokens[4].type, XMLToken::SelfClosingTag);
    // Without a blank the last character of the tag text goes: here the tab.
    EXPECT_EQ(tokens[5].text, L"C\t");
    EXPECT_EQ(tokens[5].type, XMLToken::SelfClosingTag);
    EXPECT_EQ(tokens[6].text, L"D");
    EXPECT_EQ(tokens[6].type, XMLToken::SelfClosingTag);
    EXPECT_EQ(tokens[7].text, L"k=\"v\"");
}

TEST(XMLReader, ToleratesMalformedText) {
    struct Case {
        const wchar_t* text;
        const wchar_t* expected; // the tree written back, or null when the load fails
    };
    // The expected text is in the writer's own form, so input and output can differ in layout
    // alone: an empty element comes back as a pair around a blank, or self-closing if it has
    // attributes.
    const Case cases[] = {
        {L"<R><A>\"|x|\"</R>", L"<R>\n\t<A> \"|x|\" </A>\n</R>"}, // unclosed element runs to the end
        {L"<R></X>\"|x|\"</R>", L"<R> \"|x|\" </R>"},             // stray closing tag skipped
        {L"<R a=\"1\" b=\"2></R>", L"<R a=\"1\"/>"},              // attribute without its quotes
        {L"<R\tN=\"1\"/>", L"<R\tN=\"1\"> </R\tN=\"1\">"},        // tab: no attributes, all name
        {L"<R N= \"1\" >", L"<R N=\" &quot;1\"/>"},               // blank after = stays with the quote
        {L"<R  N =\"1\"/>", L"<R N=\"1\"/>"},                     // blanks around the name go
        {L"<R>\"|/R|\"\"|after|\"</R>", L"<R> </R>"},             // an item "/R" ends R
        {L"<R>\"|x||\"</R>", L"<R> \"|x||\" </R>"},               // two bars, quote: one bar
        {L"\"<R>\"|x|\"", nullptr},                               // quote swallows the <
        {L"\"|x|\"<R/>", nullptr},                                // an item before any tag
        {L"", nullptr},
        {L"no tags at all", nullptr},
        {L"<R/><S/>", L"<R> </R>"}, // only the first element
        {L"<R><A/><B k=\"1\"/>\"|i|\"</R>", L"<R>\n\"|i|\"\n\t<A> </A>\n\t<B k=\"1\"/>\n</R>"},
        {L"<R>\"|open", L"<R> </R>"}, // item open at the end dropped
        {L"<R><", L"<R> </R>"},       // tag open at the end dropped
    };
    for (const Case& c : cases) {
        XMLNode node;
        const bool ok = node.load(c.text, 1);
        if (!c.expected) {
            EXPECT_FALSE(ok) << std::string(c.text, c.text + std::wcslen(c.text));
            EXPECT_TRUE(node.isEmpty());
            continue;
        }
        ASSERT_TRUE(ok) << std::string(c.text, c.text + std::wcslen(c.text));
        EXPECT_EQ(textOf(node), c.expected) << std::string(c.text, c.text + std::wcslen(c.text));
    }
}

TEST(XMLReader, LoadAppendsToANodeWithContent) {
    XMLNode node(L"OLD");
    node.addAttribute(new XMLAttribute(L"A", 1));
    node.addChild(new XMLNode(L"C1"));
    // Loading does not clear the node first: the new name replaces OLD, while attribute A and
    // child C1 keep index 0 and the loaded ones follow.
    ASSERT_TRUE(node.load(L"<NEW B=\"2\"><C2/></NEW>", 1));
    EXPECT_EQ(node.getName(), L"NEW");
    ASSERT_EQ(node.getAttributeCount(), 2u);
    EXPECT_EQ(node.getAttribute(1)->getName(), L"B");
    ASSERT_EQ(node.getChildCount(), 2u);
    EXPECT_EQ(node.getChild(1)->getName(), L"C2");
    EXPECT_FALSE(node.load(L"<X/>", 2)); // unknown mode
    EXPECT_EQ(node.getName(), L"NEW");
}

TEST(XMLReader, FileEncodings) {
    // Without the mark, UTF-8 (as our data is written) reads as UTF-8, and
    // 8-bit text, which is no UTF-8, has every byte become one character.
    const struct {
        const char* bytes;
        const wchar_t* value;
    } narrowCases[] = {{"<R T=\"\xC3\xA4\"/>", L"\u00E4"}, {"<R T=\"\xE4\"/>", L"\u00E4"}};
    // The bytes C3 A4 form one UTF-8 character. A lone E4 announces a three-byte sequence, but a
    // quote follows, so the text is no UTF-8 and the byte stands for itself.
    for (const auto& c : narrowCases) {
        {
            // The stream lives in its own block so that it is closed, and its buffer written out,
            // before load opens the file.
            std::ofstream out("xml_narrow.txt", std::ios::binary);
            out << c.bytes;
        }
        XMLNode narrow;
        ASSERT_TRUE(narrow.load(L"xml_narrow.txt"));
        EXPECT_EQ(narrow.findAttribute(L"T")->getValue(), std::wstring(c.value)) << c.bytes;
        std::remove("xml_narrow.txt");
    }

    // With it, UTF-16LE with surrogate pairs.
    {
        std::ofstream out("xml_wide.txt", std::ios::binary);
        out << std::string("\xFF\xFE") << crt::wideToUtf16Le(L"<R T=\"\u00E4\U0001F0A1\"/>");
    }
    XMLNode wide;
    ASSERT_TRUE(wide.load(L"xml_wide.txt"));
    EXPECT_EQ(wide.findAttribute(L"T")->getValue(), L"\u00E4\U0001F0A1");
    std::remove("xml_wide.txt");
}

TEST(XMLReader, BadInputGivesFalseAndALogLine) {
    {
        LogCapture log;
        XMLNode node(L"KEEP");
        EXPECT_FALSE(node.load(L"no_such_file_anywhere.cfg"));
        EXPECT_TRUE(log.contains(L"no_such_file_anywhere.cfg"));
        EXPECT_EQ(node.getName(), L"KEEP");
    }
    {
        LogCapture log;
        XMLNode node;
        EXPECT_FALSE(node.load(L"garbage without any element", 1));
        EXPECT_FALSE(log.text().empty());
    }
    {
        // Nesting far deeper than any data: refused, not a stack overflow.
        std::wstring deep;
        // Unclosed elements run to the end of the text, so each opener nests one level deeper and
        // no closing tags are needed to build depth.
        for (int i = 0; i < 100000; ++i)
            deep += L"<A>";
        LogCapture log;
        XMLNode node;
        EXPECT_FALSE(node.load(deep, 1));
        EXPECT_TRUE(log.contains(L"deeper"));
        EXPECT_TRUE(node.isEmpty());
    }
    {
        // Just below the limit still loads.
        std::wstring deep;
        // Adds kXMLMaxDepth - 1 openers, one fewer than the limit.
        for (uint32_t i = 0; i + 1 < kXMLMaxDepth; ++i)
            deep += L"<A>";
        XMLNode node;
        EXPECT_TRUE(node.load(deep, 1));
    }
}

TEST(XMLReader, EveryTruncationOfAFileLoadsOrFailsCleanly) {
    XMLNode root = workedExample();
    // The value is written with a doubled bar and an escaped comment opener, so some cuts fall
    // inside those sequences.
    root.addChild(new XMLNode(L"D"))->addProperty(new XMLProperty(L"a|b \"c\" <!-- d"));
    const std::string bytes = "\xFF\xFE" + bytesOf(root);
    // Cuts at each byte from none to all, so odd lengths split a 16-bit unit and a length of 1
    // splits the mark.
    for (size_t cut = 0; cut <= bytes.size(); ++cut) {
        const std::wstring text = crt::decodeTextFile(bytes.data(), cut);
        XMLNode node;
        node.load(text, 1); // either result is fine; it must not crash or hang
    }
    std::mt19937 rng(11);
    const std::wstring alphabet = L"<>/\"|= \tAB!-?xml&;\n";
    for (int round = 0; round < 5000; ++round) {
        std::wstring text;
        const int length = static_cast<int>(rng() % 64);
        for (int i = 0; i < length; ++i)
            text.push_back(alphabet[rng() % alphabet.size()]);
        XMLNode node;
        if (node.load(text, 1) && namesArePlain(node)) {
            // Whatever was read writes and reads back to the same tree.
            XMLNode again;
            ASSERT_TRUE(again.load(textOf(node), 1));
            EXPECT_TRUE(sameTree(node, again)) << std::string(text.begin(), text.end());
        }
    }
}

TEST(XMLReader, LargeInputsReadInLinearTime) {
    // Shapes that would be quadratic with a naive scan: one long tag of
    // attributes without blanks, many comments, many small elements.
    std::wstring tag = L"<R a=\"1\"";
    // With no blank between them, the attributes have to be told apart by their quotes: the first
    // one plus 50000 more give 50001.
    for (int i = 0; i < 50000; ++i)
        tag += L"b=\"2\"";
    tag += L">";
    XMLNode attributes;
    ASSERT_TRUE(attributes.load(tag, 1));
    EXPECT_EQ(attributes.getAttributeCount(), 50001u);

    std::wstring comments = L"<R>";
    for (int i = 0; i < 50000; ++i)
        comments += L"<!-- c --><?xml v?>";
    comments += L"\"|x|\"</R>";
    XMLNode commented;
    ASSERT_TRUE(commented.load(comments, 1));
    EXPECT_EQ(commented.getPropertyCount(), 1u);

    std::wstring many = L"<R>";
    // Items lie between the children and must not disturb the count, which covers only children
    // named C.
    for (int i = 0; i < 20000; ++i)
        many += L"<C A=\"1\"/>\"|t|\"";
    many += L"</R>";
    XMLNode children;
    ASSERT_TRUE(children.load(many, 1));
    EXPECT_EQ(children.countChildren(L"C"), 20000u);
}
