#pragma once
// Text commands typed into the console. A receiver registers its commands;
// the bus hands every typed line to every receiver, for running it and for
// completing it. Names are matched folding only A to Z.

#include "core/Sigslot.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Ostrel {

// One typed line, split at blanks into a name and arguments.
class TypedConsoleCommand {
public:
    explicit TypedConsoleCommand(const std::wstring& line = std::wstring());
    TypedConsoleCommand(const TypedConsoleCommand& other) = default;
    TypedConsoleCommand& operator=(const TypedConsoleCommand& other) = default;
    ~TypedConsoleCommand() = default;

    // Replaces line, name and arguments; reply, completion and cursor stay.
    void parse(const std::wstring& line);

    // Empty text outside the argument list.
    std::wstring getArg(const int32_t& index) const;
    std::wstring getArgLowerCase(const int32_t& index) const;
    // Unreadable text reads 0 (false).
    bool getArgBool(const int32_t& index) const;
    int32_t getArgInt(const int32_t& index) const;
    uint32_t getArgHex(const int32_t& index) const;
    float getArgFloat(const int32_t& index) const;
    double getArgDouble(const int32_t& index) const;

    bool isNamed(const std::wstring& name) const;

    const std::wstring& getLine() const { return m_line; }
    const std::wstring& getLineLowerCase() const { return m_lineLower; }
    const std::wstring& getName() const { return m_name; }
    const std::wstring& getNameLowerCase() const { return m_nameLower; }
    const std::vector<std::wstring>& getArgs() const { return m_args; }
    int32_t getArgCount() const { return static_cast<int32_t>(m_args.size()); }

    std::wstring m_reply;
    std::wstring m_completion;
    int32_t m_cursor = -1;

private:
    std::wstring m_line;
    std::wstring m_lineLower;
    std::wstring m_name;
    std::wstring m_nameLower;
    std::vector<std::wstring> m_args;
    std::vector<std::wstring> m_argsLower;
};

// A registered command. Its own signal fires just before the owner's handler.
class ConsoleCommand : public sigslot::signal2<ConsoleCommand&, TypedConsoleCommand&> {
public:
    ConsoleCommand(const std::wstring& name, const int32_t& minArgs, const std::wstring& help);
    ~ConsoleCommand() override = default;

    bool isNamed(const std::wstring& name) const;

    const std::wstring& getName() const { return m_name; }
    const std::wstring& getNameLowerCase() const { return m_nameLower; }
    int32_t getMinArgs() const { return m_minArgs; }
    const std::wstring& getHelp() const { return m_help; }

private:
    std::wstring m_name;
    std::wstring m_nameLower;
    int32_t m_minArgs;
    std::wstring m_help;
};

// Base of every object that owns console commands. Receivers hear the bus in
// the order they were constructed.
class ConsoleCommandReceiver : public sigslot::has_slots {
public:
    ConsoleCommandReceiver();
    ~ConsoleCommandReceiver() override;
    ConsoleCommandReceiver(const ConsoleCommandReceiver&) = delete;
    ConsoleCommandReceiver& operator=(const ConsoleCommandReceiver&) = delete;

    // Takes ownership; a command whose name (ignoring the case of A to Z) is
    // already registered here is deleted at once.
    void registerCommand(ConsoleCommand* command);

    // Runs a recognised command that has enough arguments.
    virtual void handleCommand(ConsoleCommand& command, TypedConsoleCommand& line);
    // Proposes argument texts for a command typed in full.
    virtual void completeArguments(const TypedConsoleCommand& line, std::vector<std::wstring>& texts);

    void onExecute(TypedConsoleCommand& line, bool& handled);
    void onComplete(const TypedConsoleCommand& line, std::vector<std::wstring>& candidates);

private:
    std::unordered_map<std::wstring, ConsoleCommand*> m_commands;
    // Registration order, so completion lists candidates in a stable order.
    std::vector<ConsoleCommand*> m_order;
};

// The process-wide bus between the console and every receiver.
class ConsoleCommandBus {
public:
    static ConsoleCommandBus& getInstance();

    // Runs the line on every receiver; the outcome shows only in its reply.
    void execute(TypedConsoleCommand& line);
    void complete(const TypedConsoleCommand& line, std::vector<std::wstring>& candidates);

    sigslot::signal2<TypedConsoleCommand&, bool&> sigExecute;
    sigslot::signal2<const TypedConsoleCommand&, std::vector<std::wstring>&> sigComplete;

private:
    ConsoleCommandBus() = default;
};

// Lower-cases only A to Z.
std::wstring toLowerAZ(const std::wstring& text);

} // namespace Ostrel
