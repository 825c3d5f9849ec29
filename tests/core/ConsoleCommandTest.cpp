/*
 * Follows a typed console line on its way: TypedConsoleCommand splits it into name and arguments,
 * the bus offers it to the living receivers, and a receiver runs the command whose name matches
 * once A to Z are folded. Receivers append to a log vector owned by the test, which shows who was
 * called and in which order, while the answer travels back in the line's m_reply. The bus is
 * shared by the whole process, so the receivers are locals that drop out at the end of their test.
 * Completion takes the same route but collects candidates instead of running a command.
 */
#include "core/ConsoleCommand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Ostrel::ConsoleCommand;
using Ostrel::ConsoleCommandBus;
using Ostrel::ConsoleCommandReceiver;
using Ostrel::TypedConsoleCommand;

TEST(TypedConsoleCommand, SplitsAtBlanksOnly) {
    TypedConsoleCommand line(L"  e_EXIT   now ");
    EXPECT_EQ(line.getLine(), L"  e_EXIT   now ");
    EXPECT_EQ(line.getName(), L"e_EXIT");
    EXPECT_EQ(line.getNameLowerCase(), L"e_exit");
    EXPECT_EQ(line.getArgs(), std::vector<std::wstring>{L"now"});
    EXPECT_EQ(line.m_cursor, -1);
    EXPECT_TRUE(line.m_reply.empty());

    // Tabs and quotation marks mean nothing to the splitter: the tab stays part of the name, and
    // the quoted text becomes two arguments that keep their quotes.
    TypedConsoleCommand tab(L"a\tb \"c d\"");
    EXPECT_EQ(tab.getName(), L"a\tb");
    EXPECT_EQ(tab.getArgs(), (std::vector<std::wstring>{L"\"c", L"d\""}));

    // For a line without any word the name is the raw text, so three blanks stay three blanks.
    for (const wchar_t* empty : {L"", L"   "}) {
        TypedConsoleCommand none(empty);
        EXPECT_EQ(none.getName(), empty);
        EXPECT_EQ(none.getArgCount(), 0);
    }
}

// Folding leaves Ä and Ü alone, so a name that starts with Ä is not found under ä.
TEST(TypedConsoleCommand, FoldsOnlyAToZ) {
    TypedConsoleCommand line(L"ÄBC Ünd XyZ");
    EXPECT_EQ(line.getLineLowerCase(), L"Äbc Ünd xyz");
    EXPECT_EQ(line.getArgLowerCase(0), L"Ünd");
    EXPECT_EQ(line.getArg(1), L"XyZ");
    EXPECT_TRUE(line.isNamed(L"Äbc"));
    EXPECT_FALSE(line.isNamed(L"äbc"));
}

TEST(TypedConsoleCommand, ReparseKeepsReplyCompletionAndCursor) {
    TypedConsoleCommand line(L"a b c");
    line.m_reply = L"r";
    line.m_completion = L"x";
    line.m_cursor = 3;
    // Parsing again replaces the name and all arguments, so the old b is gone and argument 0 reads
    // as empty. The three public fields set above must survive.
    line.parse(L"d");
    EXPECT_EQ(line.getName(), L"d");
    EXPECT_EQ(line.getArgCount(), 0);
    EXPECT_EQ(line.getArgLowerCase(0), L"");
    EXPECT_EQ(line.m_reply, L"r");
    EXPECT_EQ(line.m_completion, L"x");
    EXPECT_EQ(line.m_cursor, 3);
    TypedConsoleCommand copy(line);
    EXPECT_EQ(copy.m_cursor, 3);
    EXPECT_EQ(copy.m_reply, L"r");
}

TEST(TypedConsoleCommand, NumericArgumentsNeverFail) {
    struct Case {
        const wchar_t* text;
        bool b;
        int32_t i;
        uint32_t hex;
        double d;
    };
    // Integers are read as decimal up to the first character that does not fit: 12abc gives 12,
    // 1.5e3 gives 1 and 0xff gives 0. Hex reading accepts a 0x prefix or none, so 2e is 0x2e.
    // Values out of range are clamped, as 99999999999 to INT32_MAX. The bool is true when the
    // integer is not zero, hence false for the words true and on. Unlike strtod, the double
    // reading gives 0 for inf, nan and 0xff.
    const Case cases[] = {
        {L"0xff", false, 0, 255u, 0.0},
        {L"FF", false, 0, 255u, 0.0},
        {L"12abc", true, 12, 0x12abcu, 12.0},
        {L"abc", false, 0, 0xabcu, 0.0},
        {L"true", false, 0, 0u, 0.0},
        {L"on", false, 0, 0u, 0.0},
        {L"2", true, 2, 2u, 2.0},
        {L"-1", true, -1, 0xffffffffu, -1.0},
        {L"+7", true, 7, 7u, 7.0},
        {L"99999999999", true, INT32_MAX, 0xffffffffu, 99999999999.0},
        {L"-99999999999", true, INT32_MIN, 0xffffffffu, -99999999999.0},
        {L"1.5e3", true, 1, 1u, 1500.0},
        {L"-.25", false, 0, 0u, -0.25},
        {L"2e", true, 2, 0x2eu, 2.0},
        {L"1,5", true, 1, 1u, 1.0},
        {L"inf", false, 0, 0u, 0.0},
        {L"nan", false, 0, 0u, 0.0},
        {L"0x", false, 0, 0u, 0.0},
        {L"1e999", true, 1, 0x1e999u, HUGE_VAL},
    };
    for (const Case& c : cases) {
        TypedConsoleCommand line(std::wstring(L"CMD ") + c.text);
        SCOPED_TRACE(testing::Message() << "argument " << testing::PrintToString(std::wstring(c.text)));
        EXPECT_EQ(line.getArgBool(0), c.b);
        EXPECT_EQ(line.getArgInt(0), c.i);
        EXPECT_EQ(line.getArgHex(0), c.hex);
        EXPECT_EQ(line.getArgDouble(0), c.d);
        EXPECT_EQ(line.getArgFloat(0), static_cast<float>(c.d));
    }
    TypedConsoleCommand line(L"CMD 5");
    // The line has one argument, so only index 0 is valid; a negative index and one past the end
    // must give the empty or zero value.
    for (int32_t index : {-1, 1, 100}) {
        EXPECT_EQ(line.getArg(index), L"");
        EXPECT_EQ(line.getArgInt(index), 0);
        EXPECT_EQ(line.getArgHex(index), 0u);
        EXPECT_FALSE(line.getArgBool(index));
        EXPECT_EQ(line.getArgDouble(index), 0.0);
    }
}

// A receiver that records what it is asked to do.
class Receiver : public ConsoleCommandReceiver {
public:
    // Not owned: it points to the test's vector, which several receivers may share and which must
    // outlive them.
    std::vector<std::wstring>* log;
    std::wstring tag;
    std::vector<std::wstring> proposals;

    Receiver(std::vector<std::wstring>* l, std::wstring t) : log(l), tag(std::move(t)) {}

    void add(const wchar_t* name, int32_t minArgs, const wchar_t* help) {
        registerCommand(new ConsoleCommand(name, minArgs, help));
    }
    void handleCommand(ConsoleCommand& command, TypedConsoleCommand& line) override {
        // An entry reads tag:name(argument count). The name is the registered spelling, not the
        // typed one, so d3d_setresolution with four arguments is logged as
        // d3d:D3D_setResolution(4).
        log->push_back(tag + L":" + command.getName() + L"(" + std::to_wstring(line.getArgCount()) + L")");
        line.m_reply = L"done " + command.getName();
    }
    void completeArguments(const TypedConsoleCommand& line, std::vector<std::wstring>& texts) override {
        log->push_back(tag + L" complete " + line.getNameLowerCase());
        // Proposals are appended, so candidates already in the list stay.
        texts.insert(texts.end(), proposals.begin(), proposals.end());
    }
};

TEST(ConsoleCommandReceiver, DispatchesByFoldedNameAndChecksTheMinimum) {
    std::vector<std::wstring> log;
    Receiver d3d(&log, L"d3d");
    d3d.add(L"D3D_setResolution", 3, L"D3D_setResolution res rey bpp; setzt die Auflösung");
    d3d.add(L"D3D_getResolution", 0, L"D3D_getResolution; gibt die Auflösung aus");

    TypedConsoleCommand tooFew(L"D3D_SETRESOLUTION 800");
    // The reply is preset to the not-found text, so that any other text afterwards must come from
    // a receiver.
    tooFew.m_reply = L"Befehl nicht gefunden!";
    ConsoleCommandBus::getInstance().execute(tooFew);
    // One argument is below the minimum of 3: the help text becomes the reply and the handler is
    // not called.
    EXPECT_EQ(tooFew.m_reply, L"D3D_setResolution res rey bpp; setzt die Auflösung");
    EXPECT_TRUE(log.empty());

    TypedConsoleCommand enough(L"d3d_setresolution 800 600 32 extra");
    ConsoleCommandBus::getInstance().execute(enough);
    EXPECT_EQ(enough.m_reply, L"done D3D_setResolution");
    // The minimum is no maximum; the fourth argument is passed on as well.
    EXPECT_EQ(log, std::vector<std::wstring>{L"d3d:D3D_setResolution(4)"});

    TypedConsoleCommand unknown(L"E_Nothing");
    unknown.m_reply = L"Befehl nicht gefunden!";
    ConsoleCommandBus::getInstance().execute(unknown);
    EXPECT_EQ(unknown.m_reply, L"Befehl nicht gefunden!");
}

// Listens to one command's own signal.
struct CommandListener : sigslot::has_slots {
    std::vector<std::wstring>* log;
    void onCommand(ConsoleCommand& command, TypedConsoleCommand&) {
        log->push_back(L"signal " + command.getName());
    }
};

TEST(ConsoleCommandReceiver, HandledFlagAndCommandSignalPrecedeTheHandler) {
    std::vector<std::wstring> log;
    Receiver engine(&log, L"engine");
    auto* exitCommand = new ConsoleCommand(L"E_Exit", 0, L"E_Exit; beendet das Programm");
    engine.registerCommand(exitCommand);
    CommandListener listener;
    listener.log = &log;
    exitCommand->connect(&listener, &CommandListener::onCommand);

    // A receiver built later hears the bus later.
    Receiver second(&log, L"second");
    // The same name after folding, but in another receiver. Both must run, so a handled line still
    // goes on to the remaining receivers.
    second.add(L"e_exit", 0, L"other");

    // Connected after the receivers, so it sees the flag they leave.
    struct FlagWatch : sigslot::has_slots {
        std::vector<bool> seen;
        void onExecute(TypedConsoleCommand&, bool& handled) { seen.push_back(handled); }
    } watch;
    ConsoleCommandBus& bus = ConsoleCommandBus::getInstance();
    // The watch leaves the shared bus by itself, since has_slots disconnects in its destructor.
    bus.sigExecute.connect(&watch, &FlagWatch::onExecute);

    TypedConsoleCommand line(L"  e_exit   now ");
    bus.execute(line);
    // The command's own signal comes first, then the handler of its receiver, then the receiver
    // built later.
    EXPECT_EQ(log, (std::vector<std::wstring>{L"signal E_Exit", L"engine:E_Exit(1)", L"second:e_exit(1)"}));
    TypedConsoleCommand unknown(L"nothing");
    bus.execute(unknown);
    // The flag starts anew for each line: true after e_exit, false after the unknown name.
    EXPECT_EQ(watch.seen, (std::vector<bool>{true, false}));

    // Once a receiver is gone, lines no longer reach it.
    log.clear();
    {
        Receiver temporary(&log, L"temp");
        temporary.add(L"T_Cmd", 0, L"T_Cmd; test");
        TypedConsoleCommand t(L"t_cmd");
        bus.execute(t);
    }
    TypedConsoleCommand t(L"t_cmd");
    t.m_reply = L"Befehl nicht gefunden!";
    bus.execute(t);
    // The line was executed twice, but only the first run, with the receiver alive, left an entry.
    EXPECT_EQ(log, std::vector<std::wstring>{L"temp:T_Cmd(0)"});
    EXPECT_EQ(t.m_reply, L"Befehl nicht gefunden!");
}

TEST(ConsoleCommandReceiver, DuplicateNameKeepsTheFirstCommand) {
    std::vector<std::wstring> log;
    Receiver r(&log, L"r");
    r.add(L"SPL_reload", 0, L"SPL_reload; first");
    // This one would need two arguments. That the bare line still runs proves that it neither
    // replaced the first command nor was added beside it.
    r.add(L"spl_RELOAD", 2, L"second");
    TypedConsoleCommand line(L"SPL_RELOAD");
    ConsoleCommandBus::getInstance().execute(line);
    EXPECT_EQ(log, std::vector<std::wstring>{L"r:SPL_reload(0)"});
    // Registering null must simply return; there is no result to check.
    r.registerCommand(nullptr);
}

TEST(ConsoleCommandReceiver, LettersOutsideAToZMustMatchExactly) {
    std::vector<std::wstring> log;
    Receiver r(&log, L"r");
    r.add(L"X_Änderung", 0, L"X_Änderung; test");
    TypedConsoleCommand wrong(L"x_änderung");
    ConsoleCommandBus::getInstance().execute(wrong);
    EXPECT_TRUE(log.empty());
    TypedConsoleCommand right(L"x_Änderung");
    ConsoleCommandBus::getInstance().execute(right);
    EXPECT_EQ(log, std::vector<std::wstring>{L"r:X_Änderung(0)"});
}

TEST(ConsoleCommandReceiver, CompletesNamesAndArguments) {
    std::vector<std::wstring> log;
    Receiver d3d(&log, L"d3d");
    for (const wchar_t* name : {L"D3D_setResolution", L"D3D_getResolution", L"D3D_setFullscreen",
                                L"D3D_setMaxScreenSize", L"D3D_setMinScreenSize", L"D3D_autodegrade"})
        d3d.add(name, 0, L"");
    Receiver splines(&log, L"spl");
    splines.add(L"SPL_reload", 0, L"SPL_reload; lädt alle Splines neu");
    splines.proposals = {L"all", L"table"};

    ConsoleCommandBus& bus = ConsoleCommandBus::getInstance();
    // Starts with an empty list for each call, so candidates of earlier calls cannot mix in.
    auto complete = [&](const wchar_t* text) {
        std::vector<std::wstring> candidates;
        bus.complete(TypedConsoleCommand(text), candidates);
        return candidates;
    };

    // Names come in the order of registration and in their registered spelling. A mere prefix must
    // not ask for arguments, hence the empty log.
    EXPECT_EQ(complete(L"d3d_set"),
              (std::vector<std::wstring>{L"D3D_setResolution", L"D3D_setFullscreen", L"D3D_setMaxScreenSize",
                                         L"D3D_setMinScreenSize"}));
    EXPECT_TRUE(log.empty());

    EXPECT_EQ(complete(L"spl_reload"), (std::vector<std::wstring>{L"SPL_reload all", L"SPL_reload table"}));
    EXPECT_EQ(log, std::vector<std::wstring>{L"spl complete spl_reload"});
    log.clear();
    // The argument typed so far does not filter the proposals: x begins neither of them, yet both
    // are offered.
    EXPECT_EQ(complete(L"SPL_Reload x"), (std::vector<std::wstring>{L"SPL_reload all", L"SPL_reload table"}));
    // Once an argument follows, the name must be complete; the prefix spl_re no longer matches.
    EXPECT_TRUE(complete(L"spl_re x").empty());
    log.clear();
    // A full name without proposals adds nothing, not the name alone.
    splines.proposals.clear();
    EXPECT_TRUE(complete(L"spl_reload").empty());
    // An empty line offers every command, receivers in construction order.
    EXPECT_EQ(complete(L"").size(), 7u);
    EXPECT_EQ(complete(L"").back(), L"SPL_reload");
    // Blanks are not an empty line: they count as the name, and no command begins with them.
    EXPECT_TRUE(complete(L"  ").empty());
}

} // namespace
