// The in-game console's lines: the history, the line being edited, and text
// inserted from outside. The engine draws nothing; every change is signalled.

#include "engine/OstrelEngine.h"

namespace Ostrel {

// Drops lines from the front, the oldest end, until the limit holds, then makes the newest line
// the current one. With a limit of 10 and 11 lines, one goes.
void OstrelEngine::trimConsoleHistory() {
    if (m_consoleLineLimit < 2)
        m_consoleLineLimit = 2;
    while (m_consoleLines.size() > size_t(m_consoleLineLimit)) {
        TypedConsoleCommand* oldest = m_consoleLines.front();
        // Listeners get the pointer while the line still exists; after the delete below it must
        // not be used.
        sigConsoleLineRemoved(oldest);
        m_consoleLines.erase(m_consoleLines.begin());
        if (m_currentLine == oldest)
            m_currentLine = nullptr;
        delete oldest;
    }
    // addConsoleLine calls this method again, but the list then holds one line, so the recursion
    // stops there.
    if (m_consoleLines.empty())
        addConsoleLine(0);
    if (m_currentLine != m_consoleLines.back()) {
        m_currentLine = m_consoleLines.back();
        m_currentLine->m_cursor = 0;
        sigConsoleLineChanged(m_currentLine);
    }
}

TypedConsoleCommand* OstrelEngine::addConsoleLine(const int& position) {
    TypedConsoleCommand* line = new TypedConsoleCommand(std::wstring());
    line->m_cursor = -1;
    m_consoleLines.push_back(line);
    sigConsoleLineAdded(line, position);
    trimConsoleHistory();
    return line;
}

void OstrelEngine::insertConsoleText(const std::wstring& text) {
    if (!m_currentLine)
        return;
    std::wstring line = m_currentLine->getLine();
    const int32_t cursor = m_currentLine->m_cursor;
    // With the cursor at 1, "xy" put into "ab" gives "axyb" and the cursor moves to 3. A cursor
    // outside the line, such as -1, appends the text and stays as it is.
    if (cursor < 0 || size_t(cursor) > line.size()) {
        line += text;
    } else {
        line.insert(size_t(cursor), text);
        m_currentLine->m_cursor = cursor + int32_t(text.size());
    }
    m_currentLine->parse(line);
    sigConsoleLineChanged(m_currentLine);
}

} // namespace Ostrel
