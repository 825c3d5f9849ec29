// The game's settings object: its "API_PARAMS" section as written and read
// back through the configuration file, damaged values, the volume setters and
// the music player's volume curve.

#include "core/Logger.h"
#include "engine/OstrelEngine.h"
#include "game/MyGlobals.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <sstream>
#include <string>

namespace {

using namespace Ostrel;
using Solitaire::MyGlobals;

// Checks the settings object by driving its setters, save and load, and comparing the resulting
// XML text or the getters' values with tables of expected results. Text goes in through section()
// and comes out through written(), so most tests need no file. The round-trip test instead hooks a
// settings object into the engine singleton and unhooks it again after each save or load.
std::string written(const XMLNode& node) {
    std::ostringstream out;
    node.write(out);
    return out.str();
}

// Parses a literal into a node for load(). The check is EXPECT rather than ASSERT because ASSERT
// returns without a value, which a function returning a node cannot do.
XMLNode section(const std::wstring& text) {
    XMLNode node;
    EXPECT_TRUE(node.load(text, 1)) << "test data does not parse";
    return node;
}

// Compares the whole text, so attribute order, tabs and line breaks count as well as the values.
TEST(GameSettings, WrittenSectionText) {
    struct Case {
        const char* what;
        float sound, music;
        int32_t cursor;
        bool withSelection;
        const char* text;
    };
    // Volumes are written with six significant digits and no trailing zeros: 12.345678 becomes
    // 12.3457, and 99.99999 rounds up to 100. With no selection stored, the SOLITAIRE element is
    // still written, holding a single blank.
    const Case cases[] = {
        {"defaults", 75.0f, 50.0f, 0, false,
         "<API_PARAMS MOUSE_CURSOR=\"0\">\n"
         "\t<VOLUME SOUNDVOLUME=\"75\" MUSICVOLUME=\"50\"/>\n"
         "\t<SOLITAIRE> </SOLITAIRE>\n"
         "</API_PARAMS>"},
        {"ends of the ranges", 0.0f, 100.0f, 3, false,
         "<API_PARAMS MOUSE_CURSOR=\"3\">\n"
         "\t<VOLUME SOUNDVOLUME=\"0\" MUSICVOLUME=\"100\"/>\n"
         "\t<SOLITAIRE> </SOLITAIRE>\n"
         "</API_PARAMS>"},
        {"six significant digits", 12.345678f, 99.99999f, 2, false,
         "<API_PARAMS MOUSE_CURSOR=\"2\">\n"
         "\t<VOLUME SOUNDVOLUME=\"12.3457\" MUSICVOLUME=\"100\"/>\n"
         "\t<SOLITAIRE> </SOLITAIRE>\n"
         "</API_PARAMS>"},
        {"kept style selection", 33.5f, 66.25f, 1, true,
         "<API_PARAMS MOUSE_CURSOR=\"1\">\n"
         "\t<VOLUME SOUNDVOLUME=\"33.5\" MUSICVOLUME=\"66.25\"/>\n"
         "\t<SOLITAIRE CARDSET=\"2\">\n"
         "\t\t<STYLE NAME=\"Classic\"/>\n"
         "\t</SOLITAIRE>\n"
         "</API_PARAMS>"},
    };
    for (const Case& c : cases) {
        MyGlobals globals;
        globals.setSoundVolume(c.sound);
        globals.setMusicVolume(c.music);
        globals.setCursor(c.cursor);
        if (c.withSelection) {
            // Whatever name the style manager gave it, it is written as "SOLITAIRE".
            globals.getStyleSelection().setName(L"SELECTION");
            globals.getStyleSelection().addAttribute(new XMLAttribute(L"CARDSET", L"2"));
            globals.getStyleSelection().addChild(new XMLNode(L"STYLE"))->addAttribute(
                new XMLAttribute(L"NAME", L"Classic"));
        }
        // The caller supplies the section node, and save() fills in its attribute and children.
        XMLNode api(L"API_PARAMS");
        globals.save(api);
        EXPECT_EQ(written(api), c.text) << c.what;
    }
    EXPECT_EQ(MyGlobals().getGodCount(), 3u);
}

// Through the engine's own configuration file, as the program runs it.
TEST(GameSettings, ReadingBackTheConfigurationGivesTheSameSettings) {
    testsupport::ScratchFolder dir{"gamesettings"};
    const std::wstring path = dir.name("config.cfg");
    OstrelEngine* engine = OstrelEngine::getInstance();

    auto* first = new MyGlobals();
    // All three values differ from the defaults 75, 50 and 0, so a load that did nothing would be
    // noticed. 12.5 also survives the trip through decimal text exactly, which the exact float
    // comparisons below need.
    first->setSoundVolume(12.5f);
    first->setMusicVolume(0.0f);
    first->setCursor(3);
    XMLNode* style = first->getStyleSelection().addChild(new XMLNode(L"STYLE"));
    style->addAttribute(new XMLAttribute(L"NAME", L"Classic"));
    first->getStyleSelection().addAttribute(new XMLAttribute(L"CARDSET", L"2"));
    engine->setUserGlobals(first);
    ASSERT_TRUE(engine->saveConfig(path));
    // Unhooks the object without destroying it: it is saved once more below for comparison and
    // deleted by the test itself.
    engine->setUserGlobals(nullptr);

    // Starts from the defaults, so whatever matches the first object must have come out of the
    // file.
    std::unique_ptr<MyGlobals> second(new MyGlobals());
    engine->setUserGlobals(second.get());
    EXPECT_TRUE(engine->loadConfig(path));
    engine->setUserGlobals(nullptr);

    EXPECT_EQ(second->getSoundVolume(), 12.5f);
    EXPECT_EQ(second->getMusicVolume(), 0.0f);
    EXPECT_EQ(second->getCursor(), 3);
    // Comparing both sections as text also covers what the getters above leave out, such as the
    // CARDSET attribute of the selection.
    XMLNode a(L"API_PARAMS"), b(L"API_PARAMS");
    first->save(a);
    second->save(b);
    EXPECT_EQ(written(a), written(b));
    ASSERT_NE(second->getStyleSelection().findChild(L"STYLE"), nullptr);
    EXPECT_EQ(second->getStyleSelection().findChild(L"STYLE")->findAttribute(L"NAME")->getValue(), L"Classic");
    delete first;
}

TEST(GameSettings, MissingItemsKeepTheCurrentValues) {
    MyGlobals globals;
    globals.load(section(L"<API_PARAMS/>"));
    EXPECT_EQ(globals.getSoundVolume(), 75.0f);
    EXPECT_EQ(globals.getMusicVolume(), 50.0f);
    EXPECT_EQ(globals.getCursor(), 0);

    // Only the music volume is present, so it moves from 50 to 20 while the sound volume stays at
    // 75.
    globals.load(section(L"<API_PARAMS><VOLUME MUSICVOLUME=\"20\"/></API_PARAMS>"));
    EXPECT_EQ(globals.getSoundVolume(), 75.0f);
    EXPECT_EQ(globals.getMusicVolume(), 20.0f);

    // The selection read at start-up is written back unchanged when nobody
    // stored another.
    globals.load(section(L"<API_PARAMS><SOLITAIRE CARDSET=\"1\"><BACK NAME=\"Blue\"/></SOLITAIRE>"
                         L"<SOLITAIRE CARDSET=\"9\"/></API_PARAMS>"));
    XMLNode api(L"API_PARAMS");
    globals.save(api);
    ASSERT_NE(api.findChild(L"SOLITAIRE"), nullptr);
    // The section read above held two SOLITAIRE elements. The first one wins, so CARDSET 1 is
    // written back and the one with 9 is dropped.
    EXPECT_EQ(api.countChildren(L"SOLITAIRE"), 1u);
    EXPECT_EQ(api.findChild(L"SOLITAIRE")->findAttribute(L"CARDSET")->getValue(), L"1");
    EXPECT_NE(api.findChild(L"SOLITAIRE")->findChild(L"BACK"), nullptr);
}

TEST(GameSettings, BrokenOrOutOfRangeValuesAreLoggedAndGiveTheDefault) {
    struct Case {
        const wchar_t* sound;
        const wchar_t* music;
        const wchar_t* cursor;
        float expectSound, expectMusic;
        int32_t expectCursor;
        bool logged;
    };
    // Each value falls back on its own: "loud" gives sound 75 while music 60 and cursor 2 are
    // still taken. Surrounding blanks and a plus sign are accepted, but trailing letters, an empty
    // text, nan, inf and overflow are not. A volume of 150 gives the default 75 rather than 100,
    // unlike in the setters, and cursors outside 0 to 3 give 0.
    const Case cases[] = {
        {L"40", L"60", L"2", 40.0f, 60.0f, 2, false},
        {L" 40.5 ", L"+60", L"1", 40.5f, 60.0f, 1, false},
        {L"loud", L"60", L"2", 75.0f, 60.0f, 2, true},
        {L"40", L"", L"2", 40.0f, 50.0f, 2, true},
        {L"40abc", L"1e999", L"2", 75.0f, 50.0f, 2, true},
        {L"nan", L"inf", L"2", 75.0f, 50.0f, 2, true},
        {L"150", L"60", L"2", 75.0f, 60.0f, 2, true},
        {L"40", L"-0.5", L"2", 40.0f, 50.0f, 2, true},
        {L"40", L"60", L"4", 40.0f, 60.0f, 0, true},
        {L"40", L"60", L"-1", 40.0f, 60.0f, 0, true},
        {L"40", L"60", L"arrow", 40.0f, 60.0f, 0, true},
        {L"40", L"60", L"99999999999", 40.0f, 60.0f, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sound " << c.sound << " music " << c.music << " cursor " << c.cursor);
        // Built node by node, so each raw text reaches load() without passing through the XML
        // parser.
        XMLNode api(L"API_PARAMS");
        api.addAttribute(new XMLAttribute(L"MOUSE_CURSOR", c.cursor));
        XMLNode* volume = api.addChild(new XMLNode(L"VOLUME"));
        volume->addAttribute(new XMLAttribute(L"SOUNDVOLUME", c.sound));
        volume->addAttribute(new XMLAttribute(L"MUSICVOLUME", c.music));
        MyGlobals globals;
        // Must exist before load() runs, or the messages would be missed.
        LogCapture log;
        globals.load(api);
        EXPECT_EQ(globals.getSoundVolume(), c.expectSound);
        EXPECT_EQ(globals.getMusicVolume(), c.expectMusic);
        EXPECT_EQ(globals.getCursor(), c.expectCursor);
        // Works both ways: a bad value has to be logged with the section's name, and a good row
        // must not mention it.
        EXPECT_EQ(log.contains(L"API_PARAMS"), c.logged) << log.text();
    }
}

TEST(GameSettings, VolumeSettersClampToTheSliderRange) {
    struct Case {
        float given, stored;
    };
    // Not a number is stored as 0, so the getters give back something that compares equal to
    // itself. No expected value equals a default of 75 or 50, so a setter that ignored its input
    // would fail.
    const Case cases[] = {
        {-5.0f, 0.0f}, {0.0f, 0.0f}, {42.5f, 42.5f}, {100.0f, 100.0f}, {250.0f, 100.0f},
        {std::numeric_limits<float>::infinity(), 100.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f},
    };
    for (const Case& c : cases) {
        MyGlobals globals;
        globals.setSoundVolume(c.given);
        globals.setMusicVolume(c.given);
        EXPECT_EQ(globals.getSoundVolume(), c.stored) << c.given;
        EXPECT_EQ(globals.getMusicVolume(), c.stored) << c.given;
    }
}

TEST(GameSettings, MusicPlayerVolumeCurve) {
    struct Case {
        float music;
        int32_t hundredthsOfDecibel;
    };
    // The results are attenuations: -669 is 6.69 dB below full volume and -10000 is 100 dB below.
    // The curve is not linear, and it drops from -3690 at 1 straight to -10000 at 0. Not a number
    // counts as silence.
    const Case cases[] = {
        {100.0f, 0}, {75.0f, -283}, {50.0f, -669}, {25.0f, -1294}, {10.0f, -2056}, {1.0f, -3690}, {0.0f, -10000},
        // Outside the slider's range the player's own limits hold.
        {150.0f, 0}, {-10.0f, -10000}, {std::numeric_limits<float>::quiet_NaN(), -10000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MyGlobals::musicPlayerVolume(c.music), c.hundredthsOfDecibel) << c.music;
}

} // namespace
