#include "core/text/LanguageManager.h"
#include "core/data/XMLNode.h"
#include "tests/support/XmlText.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Ostrel;

namespace {

using testsupport::parse;

class Listener : public sigslot::has_slots {
public:
    void onChanged(const std::wstring& code) { codes.push_back(code); }
    std::vector<std::wstring> codes;
};

Text textOf(const std::wstring& value) {
    XMLNode node(L"TEXT");
    node.addAttribute(new XMLAttribute(L"NAME", L"T"));
    node.addProperty(new XMLProperty(value));
    return Text(node);
}

} // namespace

TEST(LanguageManager, NoLanguageYetGivesTheDefaultErrorText) {
    LanguageManager manager;
    const Text* text = manager.getText(L"ANY");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getName(), L"Default_Error");
    EXPECT_EQ(text->getText(), L"");
    EXPECT_EQ(manager.getText(L"OTHER"), text);
    EXPECT_EQ(manager.getString(L"ANY"), L"");
    EXPECT_TRUE(manager.getUsedCharacters().empty());
}

TEST(LanguageManager, LoadsTextsAndTheFirstOfAnIdWins) {
    LanguageManager manager;
    Listener listener;
    manager.connect(&listener, &Listener::onChanged);
    manager.load(parse(L"<TEXTE DEF_LANGUAGE=\"DE\">"
                       L"<TEXT NAME=\"HELLO\" LANG=\"DE\">\"|Hallo |\"\"|Welt|\"</TEXT>"
                       L"<TEXT NAME=\"HELLO\" LANG=\"DE\">\"|Zweiter|\"</TEXT>"
                       L"<TEXT NAME=\"HELLO\" LANG=\"EN\">\"|Hello|\"</TEXT>"
                       L"<TEXT LANG=\"DE\">\"|no name|\"</TEXT>"
                       L"<OTHER NAME=\"X\" LANG=\"DE\">\"|not a text|\"</OTHER>"
                       L"</TEXTE>"));
    EXPECT_EQ(listener.codes, std::vector<std::wstring>{L"DE"});
    EXPECT_EQ(manager.getCurrentCode(), L"DE");
    const Text* hello = manager.getText(L"HELLO");
    ASSERT_NE(hello, nullptr);
    EXPECT_EQ(hello->getText(), L"Hallo Welt");
    EXPECT_EQ(hello->getItems(), (std::vector<std::wstring>{L"Hallo ", L"Welt"}));
    EXPECT_EQ(hello->getLang(), L"DE");
    EXPECT_EQ(manager.getText(L"hello"), nullptr);
    EXPECT_EQ(manager.getText(L"X"), nullptr);
    EXPECT_EQ(manager.getString(L"MISSING"), L"");
    EXPECT_EQ(manager.getOrCreateLanguage(L"DE").getTextCount(), 2u); // HELLO and the unnamed one

    // A later file never replaces a text; naming a loaded language selects
    // and signals it again.
    manager.load(parse(L"<T DEF_LANGUAGE=\"EN\"><TEXT NAME=\"HELLO\" LANG=\"EN\">\"|Hi|\"</TEXT></T>"));
    EXPECT_EQ(manager.getString(L"HELLO"), L"Hello");
    manager.load(parse(L"<T DEF_LANGUAGE=\"EN\"/>"));
    EXPECT_EQ(listener.codes, (std::vector<std::wstring>{L"DE", L"EN", L"EN"}));
    // A text without LANG goes to the language of the empty code.
    manager.load(parse(L"<T><TEXT NAME=\"N\">\"|x|\"</TEXT></T>"));
    EXPECT_EQ(manager.getOrCreateLanguage(L"").getTextCount(), 1u);
    EXPECT_EQ(listener.codes.size(), 3u);
}

TEST(LanguageManager, AbsentDefaultLanguageFallsBackToTheFirstReadOnce) {
    LanguageManager manager;
    Listener listener;
    manager.connect(&listener, &Listener::onChanged);
    manager.load(parse(L"<T DEF_LANGUAGE=\"FR\"><TEXT NAME=\"A\" LANG=\"EN\">\"|ab|\"</TEXT>"
                       L"<TEXT NAME=\"A\" LANG=\"DE\">\"|ba|\"</TEXT></T>"));
    EXPECT_EQ(listener.codes, std::vector<std::wstring>{L"EN"});
    EXPECT_EQ(manager.getString(L"A"), L"ab");
    manager.load(parse(L"<T DEF_LANGUAGE=\"FR\"/>"));
    EXPECT_EQ(listener.codes.size(), 1u);
    // The used characters cover every language, each character once, in
    // the order first met.
    EXPECT_EQ(manager.getUsedCharacters(), (std::vector<wchar_t>{L'a', L'b'}));
}

TEST(LanguageManager, UsedCharactersFollowTheTexts) {
    LanguageManager manager;
    manager.load(parse(L"<T><TEXT NAME=\"A\" LANG=\"DE\">\"|Über|\"</TEXT>"
                       L"<TEXT NAME=\"B\" LANG=\"EN\">\"|über\U0001F0A1|\"</TEXT></T>"));
    const std::vector<wchar_t> expected = {L'Ü', L'b', L'e', L'r', L'ü', L'\U0001F0A1'};
    EXPECT_EQ(manager.getUsedCharacters(), expected);
    std::vector<wchar_t> chars = {L'b'};
    manager.getText(L"A")->collectCharacters(chars);
    EXPECT_EQ(chars, (std::vector<wchar_t>{L'b', L'Ü', L'e', L'r'}));
}

TEST(TextFormat, FormatsWithTypedArguments) {
    EXPECT_EQ(textOf(L"%s hat %d Punkte (%.1f%%)").format(3, L"Anna", 120, 12.5),
              L"Anna hat 120 Punkte (12.5%)");
    const std::wstring name = L"Bob";
    EXPECT_EQ(textOf(L"Hallo %s").format(1, name), L"Hallo Bob");
}

// A text formatted again with the same values gives the same result, and
// with any value changed a new one: also a string changed in place, a number
// of another type and a float that differs only in its sign.
TEST(TextFormat, FormattingAgainFollowsEveryArgument) {
    const Text text = textOf(L"%s|%d|%.1f");
    std::wstring name = L"Anna";
    EXPECT_EQ(text.format(3, name, 3, 0.0), L"Anna|3|0.0");
    EXPECT_EQ(text.format(3, name, 3, 0.0), L"Anna|3|0.0");
    name[0] = L'E';
    EXPECT_EQ(text.format(3, name, 3, 0.0), L"Enna|3|0.0");
    EXPECT_EQ(text.format(3, name, 4, 0.0), L"Enna|4|0.0");
    EXPECT_EQ(text.format(3, name, 4, -0.0), L"Enna|4|-0.0");
    EXPECT_EQ(text.format(3, name, 4u, -0.0), L"Enna|4|-0.0");
    EXPECT_EQ(text.format(2, name, 4), L"Enna|4|%.1f");
    EXPECT_EQ(text.format(3, name, int64_t(1) << 40, 2.5), L"Enna|1099511627776|2.5");
    EXPECT_EQ(text.format(3, name, 4, 2.5), L"Enna|4|2.5");
}

TEST(TextFormat, MismatchedTranslationsCannotCrash) {
    // Each text is what a wrong translation or an overriding loose file
    // could hold; the call stays as the game makes it.
    struct Case {
        const wchar_t* text;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {L"%s: %d von %d", L"Anna: 3 von %d"}, // too few arguments
        {L"%d: %s", L"Anna: 3"},               // swapped types
        {L"%s %s", L"Anna 3"},                 // %s given a number
        {L"%n%s%n", L"%nAnna%n"},              // directives that would write
        {L"%p %x", L"%p Anna"},                // unknown, then a mismatch
    };
    for (const Case& c : cases)
        EXPECT_EQ(textOf(c.text).format(2, L"Anna", 3), c.expected);
    EXPECT_EQ(textOf(L"%s %s %s %s").format(0), L"%s %s %s %s");
    // Huge widths are capped and cut to the text's buffer.
    EXPECT_EQ(textOf(L"%999999999s").format(1, L"x").size(), 255u);
    EXPECT_EQ(textOf(L"%2147483648d|%.2147483648f").format(2, 1, 2.0).size(), 255u);
}

TEST(TextFormat, ResultIsCutToTheBufferOfTheTextLength) {
    struct Case {
        size_t length;
        size_t cut;
    };
    for (const Case c : {Case{63, 255}, Case{64, 511}, Case{255, 511}, Case{256, 1023}, Case{511, 1023},
                         Case{512, 2047}, Case{3000, 2047}}) {
        std::wstring text = L"%s" + std::wstring(c.length - 2, L'x');
        const std::wstring result = textOf(text).format(1, std::wstring(5000, L'z'));
        EXPECT_EQ(result.size(), c.cut) << c.length;
    }
    EXPECT_EQ(textOf(L"short").format(0), L"short");
}
