/*
 * Turns an arithmetic expression into a tree of Term nodes and evaluates it against the engine
 * clock. The text is cut into tokens, and build splits them at the first operator or function and
 * recurses into the operands. Nodes keep their token as text, so each evaluate call compares names
 * and converts numbers again. Every node owns its two children.
 */
#include "graphics2d/AnimationTerm.h"

#include "core/Logger.h"
#include "core/time/PerfTimer.h"
#include "engine/OstrelEngine.h"
#include "graphics2d/VisualRandom.h"

#include <cmath>
#include <cwchar>

namespace Ostrel {

namespace {

bool isOperator(const std::wstring& t) {
    return t == L"+" || t == L"-" || t == L"*" || t == L"/" || t == L"MIN" || t == L"MAX" || t == L"MOD";
}

bool isFunction(const std::wstring& t) {
    return t == L"sin[" || t == L"cos[" || t == L"asin[" || t == L"acos[" || t == L"rand[";
}

// The engine's clock when there is one; variables read 0 without it.
const PerfTimer* gameClock() {
    OstrelEngine* engine = OstrelEngine::existingInstance();
    return engine ? engine->getTimer() : nullptr;
}

double clockValue(const std::wstring& name) {
    const PerfTimer* clock = gameClock();
    if (!clock)
        return 0.0;
    if (name == L"TIME")
        return clock->getGameTime();
    if (name == L"D_TIME")
        return clock->getGameDelta();
    if (name == L"TIME_UP")
        return clock->getRealTime();
    // Only D_TIME_UP is left here, since evaluate passes in no names but these four.
    return clock->getRealDelta();
}

} // namespace

// The tokens with, for every "(", the index of the ")" that brings the count
// started there back to 0 (or the end), found once so that removing enclosing
// parentheses stays linear.
struct Term::Source {
    const Tokens& tokens;
    std::vector<size_t> closing;
    mutable bool cut = false;

    // The stack pairs each ")" with the nearest open "(". One that is never closed keeps the token
    // count, an index past the last token.
    explicit Source(const Tokens& t) : tokens(t), closing(t.size(), t.size()) {
        std::vector<size_t> open;
        for (size_t i = 0; i < t.size(); ++i) {
            if (t[i] == L"(") {
                open.push_back(i);
            } else if (t[i] == L")" && !open.empty()) {
                closing[open.back()] = i;
                open.pop_back();
            }
        }
    }
};

Term* Term::parse(const std::wstring& text) {
    std::wstring spaced;
    spaced.reserve(text.size() * 2);
    // The "[" stays attached to the word before it, so "rand[1,5]" becomes the tokens "rand[",
    // "1", ",", "5" and "]". MIN, MAX and MOD get no blanks here and need them in the text.
    for (wchar_t c : text) {
        switch (c) {
        case L'(':
        case L')':
        case L'+':
        case L'-':
        case L'*':
        case L'/':
        case L']':
        case L',':
            spaced += L' ';
            spaced += c;
            spaced += L' ';
            break;
        case L'[':
            spaced += c;
            spaced += L' ';
            break;
        default:
            spaced += c;
        }
    }
    Tokens tokens;
    size_t start = 0;
    while (start <= spaced.size()) {
        size_t blank = spaced.find(L' ', start);
        if (blank == std::wstring::npos)
            blank = spaced.size();
        if (blank > start)
            tokens.push_back(spaced.substr(start, blank - start));
        start = blank + 1;
    }
    Source source(tokens);
    // The caller owns the returned tree.
    Term* root = new Term(source, 0, tokens.size(), 0);
    if (source.cut)
        logWarning(L"Animation speed term nested too deeply, the deepest parts read as 0: " +
                   text.substr(0, 60) + (text.size() > 60 ? L"..." : L""));
    return root;
}

Term::Term(const std::vector<std::wstring>& tokens) {
    Source source(tokens);
    build(source, 0, tokens.size(), 0);
}

Term::Term(const Source& source, size_t begin, size_t end, int depth) {
    build(source, begin, end, depth);
}

// The random factor is copied rather than drawn again, so a copy gives the same rand[ result as
// its original.
Term::Term(const Term& other) : m_text(other.m_text), m_factor(other.m_factor) {
    if (other.m_left)
        m_left = new Term(*other.m_left);
    if (other.m_right)
        m_right = new Term(*other.m_right);
}

Term::~Term() {
    delete m_left;
    delete m_right;
}

void Term::build(const Source& source, size_t begin, size_t end, int depth) {
    const Tokens& tokens = source.tokens;
    // Drawn once per node, so a rand[ with constant arguments keeps its value from one evaluation
    // to the next.
    m_factor = randomDouble(0.0, 1.0);
    // Limiting the depth here also bounds the recursion of evaluating, copying and deleting the
    // tree.
    if (depth > kMaxDepth) {
        m_text = L"0";
        source.cut = true;
        return;
    }
    // Enclosing parentheses, as long as the first one closes only at the end.
    while (end - begin >= 2 && tokens[begin] == L"(" && tokens[end - 1] == L")" &&
           source.closing[begin] >= end - 1) {
        ++begin;
        --end;
    }
    // A missing operand reads as 0, which is how a leading sign works: "-5" becomes 0 - 5.
    if (begin == end) {
        m_text = L"0";
        return;
    }
    if (end - begin == 1) {
        m_text = tokens[begin];
        return;
    }
    int open = 0;
    // There is no operator precedence: the first operator outside parentheses takes everything
    // after it as its right operand. "2 * 3 + 4" gives 2 * 7 = 14, and "10 - 3 - 2" gives 10 - 1 =
    // 9. If nothing splits the range, m_text stays empty and evaluates to 0.
    for (size_t i = begin; i < end; ++i) {
        const std::wstring& t = tokens[i];
        if (t == L")")
            --open;
        else if (t == L"(")
            ++open;
        if (open != 0)
            continue;
        if (isOperator(t)) {
            m_text = t;
            m_left = new Term(source, begin, i, depth + 1);
            m_right = new Term(source, i + 1, end, depth + 1);
            return;
        }
        if (isFunction(t)) {
            buildFunction(source, i, end, depth);
            return;
        }
    }
}

void Term::buildFunction(const Source& source, size_t function, size_t end, int depth) {
    const Tokens& tokens = source.tokens;
    m_text = tokens[function];
    int brackets = 1;
    size_t separator = function;
    size_t close = end;
    for (size_t i = function + 1; i < end; ++i) {
        const std::wstring& t = tokens[i];
        // An argument followed by a comma goes to m_right and the last one to m_left, so a single
        // argument is always on the left. Commas inside nested functions are passed over; of more
        // than two arguments, the last two remain.
        if (t == L",") {
            if (brackets == 1) {
                delete m_right;
                m_right = new Term(source, separator + 1, i, depth + 1);
                separator = i;
            }
        } else if (t == L"]") {
            if (--brackets == 0) {
                close = i;
                break;
            }
        } else if (isFunction(t)) {
            ++brackets;
        }
    }
    m_left = new Term(source, separator + 1, close, depth + 1);
}

double Term::evaluate() const {
    if (m_text == L"TIME" || m_text == L"D_TIME" || m_text == L"TIME_UP" || m_text == L"D_TIME_UP")
        return clockValue(m_text);
    const bool operation = isOperator(m_text) || isFunction(m_text);
    if (operation && !m_left && !m_right)
        return 0.0; // a lone operator or function token has nothing to work on
    if (operation) {
        const double left = m_left ? m_left->evaluate() : 0.0;
        const double right = m_right ? m_right->evaluate() : 0.0;
        if (m_text == L"sin[")
            return std::sin(left);
        if (m_text == L"cos[")
            return std::cos(left);
        if (m_text == L"asin[")
            return std::asin(left);
        if (m_text == L"acos[")
            return std::acos(left);
        // For "rand[1,5]" left is 5 and right is 1, so a factor of 0.25 gives 4 * 0.25 + 1 = 2.
        // With one argument right is 0.
        if (m_text == L"rand[")
            return (left - right) * m_factor + right;
        if (m_text == L"+")
            return right + left;
        if (m_text == L"-")
            return left - right;
        if (m_text == L"*")
            return right * left;
        if (m_text == L"/")
            return left / right;
        if (m_text == L"MIN")
            return left <= right ? left : right;
        if (m_text == L"MAX")
            return right <= left ? left : right;
        return std::fmod(left, right);
    }
    // A word that does not begin with a number reads as 0.
    return std::wcstod(m_text.c_str(), nullptr);
}

} // namespace Ostrel
