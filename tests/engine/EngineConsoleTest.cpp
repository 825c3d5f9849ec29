/*
 * Checks the in-game console by calling the engine's line methods directly, by sending command
 * lines over the command bus, and by feeding key codes to the engine's key handler. The engine is
 * a singleton, so its lines, open state, key table and command settings carry over from one test
 * to the next in the same process; the tests therefore trim, close or clear what they depend on.
 * The second fixture builds on the first and adds the keyboard layout, which turns key codes into
 * characters. Signal listeners record what happens as lists, so order can be compared as well as
 * content.
 */
#include "core/ConsoleCommand.h"
#include "core/Logger.h"
#include "core/data/XMLNode.h"
#include "engine/input/DirectInputInterface.h"
#include "engine/input/InputState.h"
#include "engine/OstrelEngine.h"
#include "engine/input/TastaturLayout.h"
#include "platform/dinput/DInput.h"
#include "tests/support/ShippedArchive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Ostrel;

// Writes the three console line signals into one list, so a test can compare their order across
// signals. The removed slot reads the line's text while it runs, which requires the line to be
// alive when the signal is emitted.
struct LineEvents : sigslot::has_slots {
    std::vector<std::wstring> seen;
    void added(TypedConsoleCommand*, const int& position) {
        seen.push_back(L"added " + std::to_wstring(position));
    }
    void removed(TypedConsoleCommand* line) { seen.push_back(L"removed " + line->getLine()); }
    void changed(TypedConsoleCommand* line) { seen.push_back(L"changed " + line->getLine()); }
};

class EngineConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = OstrelEngine::getInstance();
        engine->sigConsoleLineAdded.connect(&events, &LineEvents::added);
        engine->sigConsoleLineRemoved.connect(&events, &LineEvents::removed);
        engine->sigConsoleLineChanged.connect(&events, &LineEvents::changed);
    }
    // Executes a command on a line of its own, not on the engine's current one, so the console
    // history stays untouched. The reply is copied out because the line dies at the end of the
    // call.
    void run(const std::wstring& text) {
        TypedConsoleCommand line(text);
        ConsoleCommandBus::getInstance().execute(line);
        reply = line.m_reply;
    }
    OstrelEngine* engine = nullptr;
    LineEvents events;
    std::wstring reply;
};

// Trimming leaves a single line, the one being edited, which gives the test a known start whatever
// was typed before.
TEST_F(EngineConsoleTest, HistoryKeepsAtLeastTwoLines) {
    EXPECT_FALSE(engine->isConsoleActive());
    engine->trimConsoleHistory();
    ASSERT_EQ(engine->getConsoleLines().size(), 1u);
    EXPECT_EQ(engine->getCurrentConsoleLine(), engine->getConsoleLines().back());

    // A limit of 0 is raised to 2, enough for the line being edited and one finished line.
    run(L"E_MaxConsoleHistory 0");
    EXPECT_EQ(reply, L"");
    EXPECT_EQ(engine->getConsoleLineLimit(), 2);

    // The line being edited gets text, then a new line follows it.
    engine->insertConsoleText(L"first");
    // The 0 is the position that the added signal reports.
    engine->addConsoleLine(0);
    ASSERT_EQ(engine->getConsoleLines().size(), 2u);
    EXPECT_EQ(engine->getConsoleLines()[0]->getLine(), L"first");
    // Drops the events of the setup steps, so the comparison below covers just the second round.
    events.seen.clear();
    engine->insertConsoleText(L"second");
    // With "first" and "second" present, the new empty line would be the third. The limit of 2
    // pushes out "first", and the last change signal is for the new line, whose text is still
    // empty.
    engine->addConsoleLine(0);
    // The oldest line goes, announced before it is deleted.
    EXPECT_EQ(events.seen,
              (std::vector<std::wstring>{L"changed second", L"added 0", L"removed first", L"changed "}));
    ASSERT_EQ(engine->getConsoleLines().size(), 2u);
    EXPECT_EQ(engine->getConsoleLines()[0]->getLine(), L"second");
    EXPECT_EQ(engine->getCurrentConsoleLine()->m_cursor, 0);
}

// A cursor of -1 means "at the end" and is left at -1 by an insertion. A real position moves on by
// the length of the inserted text: 3 plus the two letters of "xy" gives 5, between "OBJ" and
// "_move".
TEST_F(EngineConsoleTest, InsertedTextGoesToTheCursor) {
    engine->trimConsoleHistory();
    TypedConsoleCommand* line = engine->getCurrentConsoleLine();
    ASSERT_NE(line, nullptr);
    line->m_cursor = -1;
    engine->insertConsoleText(L"OBJ_move");
    EXPECT_EQ(line->getLine(), L"OBJ_move");
    EXPECT_EQ(line->m_cursor, -1); // appended: the cursor stays
    line->m_cursor = 3;
    engine->insertConsoleText(L"xy");
    EXPECT_EQ(line->getLine(), L"OBJxy_move");
    EXPECT_EQ(line->m_cursor, 5);
    // The name follows the edited text, so an insertion also has to renew what was parsed from the
    // line.
    EXPECT_EQ(line->getName(), L"OBJxy_move");
}

TEST_F(EngineConsoleTest, EngineCommands) {
    run(L"E_Debug 1");
    EXPECT_TRUE(engine->isDebug());
    // Command names are matched without regard to case.
    run(L"E_DEBUG 0");
    EXPECT_FALSE(engine->isDebug());
    // Without its argument the command changes nothing here and answers with its usage text.
    run(L"E_Debug");
    EXPECT_EQ(reply, L"E_Debug 0/1; um Debugeinstellungen zu aktivieren");

    MyLogger_buff& logger = MyLogger_buff::getInstance();
    run(L"E_SetErrorOutputPriority 11");
    run(L"E_SetWarningOutputPriority 22");
    run(L"E_SetInfoOutputPriority 33");
    EXPECT_EQ(logger.getPriority(LOG_KIND_ERROR), 11);
    EXPECT_EQ(logger.getPriority(LOG_KIND_WARNING), 22);
    EXPECT_EQ(logger.getPriority(LOG_KIND_MISC), 33);
    // The info command sets two kinds at once, the misc and the plain messages.
    EXPECT_EQ(logger.getPriority(LOG_KIND_PLAIN), 33);
    run(L"E_ShowOutputWindow 1");
    EXPECT_EQ(reply, L"");
}

} // namespace

namespace {

// Keys typed into the in-game console, with the host's layout corrected by
// the shipped layout file (Backspace and Delete edit only when it says so).
class ConsoleKeysTest : public EngineConsoleTest {
protected:
    // Runs the base setup first, because it fetches the engine pointer used below. The archive
    // object lives only until the end of this method, so the layout file has to be read here.
    void SetUp() override {
        EngineConsoleTest::SetUp();
        testsupport::ShippedArchive shipped;
        ASSERT_TRUE(shipped.ok());
        XMLNode root;
        ASSERT_TRUE(root.load(L"data\\tastaturlayout.lay"));
        TastaturLayoutManager::getInstance()->load(root);
        ASSERT_NE(TastaturLayoutManager::getInstance()->getActiveLayout(), nullptr);
        // Points into the engine's own input state. What a test writes to this table is what the
        // console sees as held keys, and it stays there until it is written back.
        keys = &engine->getDirectInput()->getInputState()->m_keyState;
        engine->sigConsoleToggled.connect(&toggles, &Toggles::toggled);
    }
    // Hands a key straight to the console's handler without marking it as held in the table. Shift
    // or Control must be set in the table separately.
    void press(unsigned char key) { engine->onConsoleKey(*keys, key); }
    void type(std::initializer_list<unsigned char> list) {
        for (unsigned char k : list)
            press(k);
    }
    std::wstring text() const { return engine->getCurrentConsoleLine()->getLine(); }
    // The grave key toggles, so it is pressed only when the console is closed; pressing it blindly
    // would close a console left open by an earlier test.
    void openConsole() {
        ASSERT_TRUE(engine->parseCommandLine("-ENABLE_INGAME_CONSOLE 1"));
        if (!engine->isConsoleActive())
            press(DIK_GRAVE);
        ASSERT_TRUE(engine->isConsoleActive());
    }

    struct Toggles : sigslot::has_slots {
        std::vector<bool> seen;
        void toggled(const bool& open) { seen.push_back(open); }
    } toggles;
    KeyState* keys = nullptr;
};

TEST_F(ConsoleKeysTest, OnlyWhenEnabled) {
    // Closes a console left open earlier. The signal this may cause is cleared right after, so the
    // list starts empty.
    if (engine->isConsoleActive())
        press(DIK_GRAVE);
    toggles.seen.clear();
    // An empty command line switches the console permission off again, even if an earlier test had
    // switched it on.
    ASSERT_TRUE(engine->parseCommandLine(""));
    press(DIK_GRAVE);
    EXPECT_FALSE(engine->isConsoleActive());
    EXPECT_TRUE(toggles.seen.empty());
    ASSERT_TRUE(engine->parseCommandLine("-ENABLE_INGAME_CONSOLE 1"));
    press(DIK_GRAVE);
    EXPECT_TRUE(engine->isConsoleActive());
    // The game's keys are blocked while it is open.
    keys->m_keys[DIK_A] = 0x80;
    EXPECT_FALSE(keys->isKeyDown(DIK_A));
    // The second argument asks for the key regardless of the open console; the table itself is not
    // altered by opening it.
    EXPECT_TRUE(keys->isKeyDown(DIK_A, true));
    press(DIK_GRAVE);
    EXPECT_FALSE(engine->isConsoleActive());
    EXPECT_TRUE(keys->isKeyDown(DIK_A));
    keys->m_keys[DIK_A] = 0;
    // One signal for each real change: the refused press at the start added nothing.
    EXPECT_EQ(toggles.seen, (std::vector<bool>{true, false}));
    EXPECT_EQ(text(), L"");
}

TEST_F(ConsoleKeysTest, TypesCompletesAndRuns) {
    openConsole();
    // Up on a fresh console: nothing to recall.
    press(DIK_UP);
    EXPECT_EQ(engine->getHistoryIndex(), 0);
    EXPECT_EQ(text(), L"");

    press(DIK_E);
    EXPECT_EQ(text(), L"e");
    // Several candidates: their common beginning, in the first one's letters; all are listed.
    press(DIK_TAB);
    EXPECT_EQ(text(), L"E_");
    const std::wstring listed = engine->getCurrentConsoleLine()->m_completion;
    EXPECT_NE(listed.find(L"E_Exit\nE_MaxConsoleHistory"), std::wstring::npos) << listed;
    // The line is now "E_ex", which fits E_Exit alone.
    type({DIK_E, DIK_X});
    press(DIK_TAB); // one candidate: completed in full
    EXPECT_EQ(text(), L"E_Exit");
    type({DIK_SPACE, DIK_0});
    EXPECT_EQ(text(), L"E_Exit 0");

    // Editing at the cursor.
    press(DIK_LEFT);
    press(DIK_BACK);
    EXPECT_EQ(text(), L"E_Exit0");
    press(DIK_DELETE);
    EXPECT_EQ(text(), L"E_Exit");
    press(DIK_DELETE); // at the end: nothing
    EXPECT_EQ(text(), L"E_Exit");
    type({DIK_SPACE, DIK_0});

    // Return makes another line the current one, so the executed line is remembered first; its
    // reply can be read only from there.
    TypedConsoleCommand* executed = engine->getCurrentConsoleLine();
    press(DIK_RETURN);
    EXPECT_EQ(executed->m_reply, L" still running!");
    EXPECT_NE(engine->getCurrentConsoleLine(), executed);
    EXPECT_EQ(text(), L"");

    // An unknown command keeps the console's reply.
    type({DIK_Q, DIK_Q});
    executed = engine->getCurrentConsoleLine();
    press(DIK_NUMPADENTER);
    EXPECT_EQ(executed->m_reply, L"Befehl nicht gefunden!");
    // An empty line runs nothing.
    const size_t lines = engine->getConsoleLines().size();
    // An empty line is not put into the history either, so the recall below starts at "qq".
    press(DIK_RETURN);
    EXPECT_EQ(engine->getConsoleLines().size(), lines);

    // History: up recalls the newest first, down comes back to the empty line.
    press(DIK_UP);
    EXPECT_EQ(text(), L"qq");
    press(DIK_UP);
    EXPECT_EQ(text(), L"E_Exit 0");
    // The first press goes from "E_Exit 0" to "qq", the second to the empty line being edited.
    press(DIK_DOWN);
    press(DIK_DOWN);
    EXPECT_EQ(text(), L"");
}

// Every key that gives a printable character types it, whatever kind of
// character it is: command names need "_", numbers "-" and ".".
TEST_F(ConsoleKeysTest, PunctuationKeysTypeTheirCharacters) {
    openConsole();
    const TastaturLayout* layout = TastaturLayoutManager::getInstance()->getActiveLayout();
    // The key (and whether Shift is held) that gives a character on this layout.
    auto keyOf = [&](wchar_t wanted, unsigned char& key, bool& shift) {
        // Tries the plain keys before the shifted ones, so a character reachable both ways is
        // reported without Shift.
        for (int s = 0; s < 2; ++s) {
            keys->m_keys[DIK_LSHIFT] = s ? 0x80 : 0;
            for (int k = 1; k < 256; ++k) {
                wchar_t ch = 0;
                // The grave key is left out because pressing it would close the console instead of
                // typing.
                if (k != DIK_GRAVE && layout->getChar(uint8_t(k), ch, keys) && ch == wanted) {
                    key = static_cast<unsigned char>(k);
                    shift = s != 0;
                    // Releases Shift before returning; the caller sets it again just for the press
                    // itself.
                    keys->m_keys[DIK_LSHIFT] = 0;
                    return true;
                }
            }
        }
        keys->m_keys[DIK_LSHIFT] = 0;
        return false;
    };
    // Mixes both letter cases, digits, spaces and the punctuation that names and numbers use, so
    // each kind of character passes through the handler.
    const std::wstring line = L"OBJ_LoadFile x-1.5,2 E_Exit 1";
    for (wchar_t c : line) {
        unsigned char key = 0;
        bool shift = false;
        ASSERT_TRUE(keyOf(c, key, shift)) << "no key gives " << int(c);
        keys->m_keys[DIK_LSHIFT] = shift ? 0x80 : 0;
        press(key);
        keys->m_keys[DIK_LSHIFT] = 0;
    }
    EXPECT_EQ(text(), line);
    // Keys without a character still type nothing.
    type({DIK_HOME, DIK_F1, DIK_ESCAPE});
    EXPECT_EQ(text(), line);
    // The next test finds an empty line.
    engine->getCurrentConsoleLine()->parse(std::wstring());
    engine->getCurrentConsoleLine()->m_cursor = 0;
}

TEST_F(ConsoleKeysTest, WordDeletionWithControl) {
    openConsole();
    engine->insertConsoleText(L"ab cd  ef");
    // The text has nine characters, so 9 is its end, and a plain Backspace takes just the "f".
    engine->getCurrentConsoleLine()->m_cursor = 9;
    press(DIK_BACK);
    EXPECT_EQ(text(), L"ab cd  e");
    // Home must not move the cursor: from the start of the line, the next Backspace would find
    // nothing to delete.
    press(DIK_HOME); // other keys change nothing
    keys->m_keys[DIK_LCONTROL] = 0x80;
    // Control with Backspace takes the word before the cursor and the spaces in front of it: "e"
    // and both spaces go.
    press(DIK_BACK);
    EXPECT_EQ(text(), L"ab cd");
    engine->getCurrentConsoleLine()->m_cursor = 0;
    press(DIK_BACK); // at the start: nothing
    EXPECT_EQ(text(), L"ab cd");
    // Control with Delete takes the word after the cursor and the space behind it, so "ab " goes
    // and "cd" remains.
    press(DIK_DELETE);
    EXPECT_EQ(text(), L"cd");
    // The table belongs to the shared engine, so a Control key left down would turn later
    // deletions into word deletions.
    keys->m_keys[DIK_LCONTROL] = 0;
}

} // namespace
