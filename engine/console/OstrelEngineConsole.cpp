// The in-game console's lines: the history, the line being edited, and text
// inserted from outside. The engine draws nothing; every change is signalled.

#include "core/ConsoleCommand.h"
#include "engine/input/InputState.h"
#include "engine/OstrelEngine.h"
#include "engine/input/TastaturLayout.h"
#include "platform/dinput/DInput.h"

#include <algorithm>

namespace Ostrel {

namespace {

// Only spaces and tabs part words for the Ctrl deletions; "_", "-" and "." belong to the word.
bool isBlank(wchar_t c) {
    return c == L' ' || c == L'\t';
}

} // namespace

// Handles one key press. The grave key works while the console is closed, as it opens it; other
// keys need it open and a keyboard layout active. Branches that change the line parse the new
// text, place the cursor and signal the change, and they end in trimConsoleHistory, which keeps a
// current line in place.
void OstrelEngine::onConsoleKey(KeyState& keys, const unsigned char& key) {
    if (!m_consoleEnabled)
        return;
    if (key == DIK_GRAVE) {
        m_consoleOpen = !m_consoleOpen;
        const bool open = m_consoleOpen;
        sigConsoleToggled(open);
        m_historyIndex = 0;
        trimConsoleHistory();
        return;
    }
    if (!m_consoleOpen)
        return;
    TastaturLayout* layout = TastaturLayoutManager::getInstance()->getActiveLayout();
    if (!layout)
        return;
    // Trimming makes the newest line current, creating one if there is none, so the pointer below
    // is not null.
    if (!m_currentLine)
        trimConsoleHistory();
    TypedConsoleCommand* line = m_currentLine;

    // Every key that types a character types it into the line, punctuation
    // too: command names hold "_", and numbers "-" and ".".
    constexpr uint32_t kTyping = KT_LETTER | KT_NUMBER | KT_SATZ | KT_SONDER;
    const uint32_t type = layout->getKeyType(key, nullptr);
    if (type & (kTyping | KT_BACKSPACE | KT_DEL)) {
        std::wstring text = line->getLine();
        // The stored cursor may be -1 or lie past the text, so it is brought into range before it
        // is used as an index.
        size_t cursor = size_t(std::clamp<int64_t>(line->m_cursor, 0, int64_t(text.size())));
        const bool ctrl = keys.isKeyDown(DIK_LCONTROL, true) || keys.isKeyDown(DIK_RCONTROL, true);
        if (type & kTyping) {
            wchar_t ch = 0;
            // A key without a character in this layout leaves the text as it was.
            if (layout->getChar(key, ch, &keys)) {
                text.insert(cursor, 1, ch);
                ++cursor;
            }
        } else if (type & KT_BACKSPACE) {
            if (!ctrl) {
                if (!text.empty() && cursor > 0) {
                    --cursor;
                    text.erase(cursor, 1);
                }
            } else {
                // The word before the cursor and the blanks before it.
                bool deleted = false;
                wchar_t previous = 0;
                while (cursor > 0) {
                    const wchar_t c = text[cursor - 1];
                    // Stops where a word begins again beyond the blanks: with the cursor at the
                    // end of "foo bar" this leaves "foo".
                    if (deleted && isBlank(previous) && !isBlank(c))
                        break;
                    --cursor;
                    text.erase(cursor, 1);
                    previous = c;
                    deleted = true;
                }
            }
        } else {
            if (!ctrl) {
                if (!text.empty() && cursor < text.size())
                    text.erase(cursor, 1);
            } else {
                // The word at the cursor and the blanks after it.
                bool deleted = false;
                wchar_t previous = 0;
                while (cursor < text.size()) {
                    const wchar_t c = text[cursor];
                    // The cursor stays put while text moves up to it: at the start of "foo bar"
                    // this leaves "bar".
                    if (deleted && isBlank(previous) && !isBlank(c))
                        break;
                    text.erase(cursor, 1);
                    previous = c;
                    deleted = true;
                }
            }
        }
        line->parse(text);
        line->m_cursor = int32_t(cursor);
        sigConsoleLineChanged(line);
        trimConsoleHistory();
        return;
    }

    switch (key) {
    case DIK_TAB: {
        const std::wstring typed = line->getLine();
        std::vector<std::wstring> candidates;
        ConsoleCommandBus::getInstance().complete(*line, candidates);
        std::wstring completion;
        for (size_t i = 0; i < candidates.size(); ++i)
            completion += (i ? L"\n" : L"") + candidates[i];
        // All candidates are kept, one per line, even when the text itself cannot be extended.
        line->m_completion = completion;
        if (!candidates.empty()) {
            const std::wstring& first = candidates.front();
            size_t n = typed.size();
            size_t shortest = first.size();
            for (const std::wstring& c : candidates)
                shortest = std::min(shortest, c.size());
            std::wstring text = first.substr(0, n);
            // Extends the line as far as all candidates agree: "se" with "set_a" and "set_b"
            // becomes "set_". The bound by the shortest candidate keeps the index inside every
            // string.
            while (n < shortest && std::all_of(candidates.begin(), candidates.end(),
                                               [&](const std::wstring& c) { return c[n] == first[n]; })) {
                text += first[n];
                ++n;
            }
            line->parse(text);
        }
        line->m_cursor = int32_t(line->getLine().size());
        sigConsoleLineChanged(line);
        trimConsoleHistory();
        return;
    }
    case DIK_RETURN:
    case DIK_NUMPADENTER:
        if (!line->getLine().empty()) {
            line->parse(line->getLine());
            // The "not found" reply is set before the command runs, so that it stands unless
            // execution replaces it.
            line->m_reply = L"Befehl nicht gefunden!";
            line->m_completion.clear();
            line->m_cursor = -1;
            ConsoleCommandBus::getInstance().execute(*line);
            sigConsoleLineChanged(line);
            // The new empty line becomes the current one through trimConsoleHistory, and the
            // executed line stays behind as history.
            addConsoleLine(0);
            m_historyIndex = 0;
        }
        trimConsoleHistory();
        return;
    case DIK_UP:
    case DIK_DOWN: {
        const int32_t last = int32_t(m_consoleLines.size()) - 1;
        m_historyIndex = std::clamp(m_historyIndex + (key == DIK_UP ? 1 : -1), 0, std::max(last, 0));
        line->parse(m_historyIndex == 0 ? std::wstring()
                                        : m_consoleLines[size_t(last - m_historyIndex)]->getLine());
        line->m_cursor = int32_t(line->getLine().size());
        sigConsoleLineChanged(line);
        trimConsoleHistory();
        return;
    }
    case DIK_LEFT:
    case DIK_RIGHT: {
        const int32_t length = int32_t(line->getLine().size());
        // The clamp also turns a cursor of -1 into a valid position.
        line->m_cursor = std::clamp(line->m_cursor + (key == DIK_LEFT ? -1 : 1), 0, length);
        sigConsoleLineChanged(line);
        trimConsoleHistory();
        return;
    }
    default:
        trimConsoleHistory();
        return;
    }
}

// Restores the rules of the list: no more lines than the limit, at least one line, and the last
// line is the one being edited. Lines are owned by the list and deleted here, so pointers to old
// lines do not outlast this call.
void OstrelEngine::trimConsoleHistory() {
    // Two is the least that holds the line being edited and one finished line, so a line just
    // executed survives the adding of its successor.
    if (m_consoleLineLimit < 2)
        m_consoleLineLimit = 2;
    while (m_consoleLines.size() > size_t(m_consoleLineLimit)) {
        TypedConsoleCommand* oldest = m_consoleLines.front();
        // Signalled while the line still exists, so that listeners can let go of it before it is
        // deleted.
        sigConsoleLineRemoved(oldest);
        m_consoleLines.erase(m_consoleLines.begin());
        if (m_currentLine == oldest)
            m_currentLine = nullptr;
        delete oldest;
    }
    // addConsoleLine calls back into this method, but only after it has stored its line, so the
    // recursion ends there.
    if (m_consoleLines.empty())
        addConsoleLine(0);
    if (m_currentLine != m_consoleLines.back()) {
        m_currentLine = m_consoleLines.back();
        m_currentLine->m_cursor = 0;
        sigConsoleLineChanged(m_currentLine);
    }
}

// Appends an empty line. The cursor starts at -1, but the trim then makes the line current and
// sets it to 0. The line returned is the newest, which trimming does not remove.
TypedConsoleCommand* OstrelEngine::addConsoleLine(const int& position) {
    TypedConsoleCommand* line = new TypedConsoleCommand(std::wstring());
    line->m_cursor = -1;
    m_consoleLines.push_back(line);
    sigConsoleLineAdded(line, position);
    trimConsoleHistory();
    return line;
}

// Works whether or not the console is open, but does nothing until there is a current line.
void OstrelEngine::insertConsoleText(const std::wstring& text) {
    if (!m_currentLine)
        return;
    std::wstring line = m_currentLine->getLine();
    const int32_t cursor = m_currentLine->m_cursor;
    // A cursor outside the text means append, and it is then left as it is; otherwise it moves
    // behind the inserted text.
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
