#include "core/ConsoleCommand.h"
#include "core/Logger.h"
#include "engine/OstrelEngine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Ostrel;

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
    void run(const std::wstring& text) {
        TypedConsoleCommand line(text);
        ConsoleCommandBus::getInstance().execute(line);
        reply = line.m_reply;
    }
    OstrelEngine* engine = nullptr;
    LineEvents events;
    std::wstring reply;
};

TEST_F(EngineConsoleTest, HistoryKeepsAtLeastTwoLines) {
    EXPECT_FALSE(engine->isConsoleActive());
    engine->trimConsoleHistory();
    ASSERT_EQ(engine->getConsoleLines().size(), 1u);
    EXPECT_EQ(engine->getCurrentConsoleLine(), engine->getConsoleLines().back());

    run(L"E_MaxConsoleHistory 0");
    EXPECT_EQ(reply, L"");
    EXPECT_EQ(engine->getConsoleLineLimit(), 2);

    // The line being edited gets text, then a new line follows it.
    engine->insertConsoleText(L"first");
    engine->addConsoleLine(0);
    ASSERT_EQ(engine->getConsoleLines().size(), 2u);
    EXPECT_EQ(engine->getConsoleLines()[0]->getLine(), L"first");
    events.seen.clear();
    engine->insertConsoleText(L"second");
    engine->addConsoleLine(0);
    // The oldest line goes, announced before it is deleted.
    EXPECT_EQ(events.seen,
              (std::vector<std::wstring>{L"changed second", L"added 0", L"removed first", L"changed "}));
    ASSERT_EQ(engine->getConsoleLines().size(), 2u);
    EXPECT_EQ(engine->getConsoleLines()[0]->getLine(), L"second");
    EXPECT_EQ(engine->getCurrentConsoleLine()->m_cursor, 0);
}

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
    EXPECT_EQ(line->getName(), L"OBJxy_move");
}

TEST_F(EngineConsoleTest, EngineCommands) {
    run(L"E_Debug 1");
    EXPECT_TRUE(engine->isDebug());
    run(L"E_DEBUG 0");
    EXPECT_FALSE(engine->isDebug());
    run(L"E_Debug");
    EXPECT_EQ(reply, L"E_Debug 0/1; um Debugeinstellungen zu aktivieren");

    MyLogger_buff& logger = MyLogger_buff::getInstance();
    run(L"E_SetErrorOutputPriority 11");
    run(L"E_SetWarningOutputPriority 22");
    run(L"E_SetInfoOutputPriority 33");
    EXPECT_EQ(logger.getPriority(LOG_KIND_ERROR), 11);
    EXPECT_EQ(logger.getPriority(LOG_KIND_WARNING), 22);
    EXPECT_EQ(logger.getPriority(LOG_KIND_MISC), 33);
    EXPECT_EQ(logger.getPriority(LOG_KIND_PLAIN), 33);
    run(L"E_ShowOutputWindow 1");
    EXPECT_EQ(reply, L"");
}

} // namespace
