// The effect preprocessor: comments, line continuations, object- and
// function-like macros with the # and ## operators, conditionals and
// includes, as C has them.

#include "platform/d3dx9/EffectFormat.h"
#include "platform/win32/CodePage.h"

#include <cctype>
#include <cstring>
#include <map>
#include <set>

namespace d3dx::fx {

namespace {

// Anything larger is a runaway expansion, not an effect.
constexpr size_t kMaxOutput = size_t(32) << 20;
// The source passed to preprocess() has depth 0 and an #include is refused once depth + 1 reaches
// 32, so a chain holds at most 32 texts, the outermost included.
constexpr int kMaxIncludeDepth = 32;
// A file that includes itself twice would otherwise be read 2^32 times.
constexpr int kMaxIncludes = 1000;
// Counts nested expand() calls: a macro body and a macro argument each add one level. The limit
// bounds the recursion on the stack.
constexpr int kMaxExpansionDepth = 200;
// Compared with m_work, which grows by the text length plus 32 per expand() call. Even calls on
// empty text therefore run out after 4194304 / 32 = 131072 of them.
constexpr size_t kMaxWork = size_t(4) << 20;

// The cast to unsigned char is required: the <cctype> functions are undefined for negative values,
// which a plain char can hold for bytes above 127.
bool isIdentStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool isIdentChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Comments become one blank each; line breaks inside them are kept so line
// numbers stay right.
std::string stripComments(const std::string& in) {
    std::string out;
    out.reserve(in.size());
    size_t i = 0;
    const size_t n = in.size();
    while (i < n) {
        const char c = in[i];
        if (c == '"') {
            out += c;
            ++i;
            while (i < n && in[i] != '"' && in[i] != '\n') {
                // A backslash and the character after it are copied as a pair, so an escaped quote
                // does not end the literal. A backslash before a line break is left out of this,
                // because the break ends the scan.
                if (in[i] == '\\' && i + 1 < n && in[i + 1] != '\n') {
                    out += in[i++];
                }
                out += in[i++];
            }
            if (i < n && in[i] == '"') {
                out += in[i++];
            }
        } else if (c == '/' && i + 1 < n && in[i + 1] == '/') {
            while (i < n && in[i] != '\n') {
                ++i;
            }
            // The loop stops in front of the LF, which the next round copies, so the line count is
            // unchanged.
            out += ' ';
        } else if (c == '/' && i + 1 < n && in[i + 1] == '*') {
            i += 2;
            out += ' ';
            while (i < n && !(in[i] == '*' && i + 1 < n && in[i + 1] == '/')) {
                if (in[i] == '\n') {
                    out += '\n';
                }
                ++i;
            }
            // Steps over the closing star and slash. A comment that is still open at the end of
            // the text takes everything up to there.
            i = i < n ? i + 2 : n;
        } else if (c == '\r') {
            ++i; // CR LF and lone CR both end a line at the LF or not at all
            // A CR with some other character after it turns into an LF, so the text on either side
            // stays on separate lines. A CR in front of an LF is dropped and the LF is copied in
            // the next round.
            if (i < n && in[i] != '\n') {
                out += '\n';
            }
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// A definition as stored by #define or by the caller's list. The body is trimmed and unexpanded;
// expansion happens at each use, with the macros known at that time.
struct Macro {
    // Kept apart from params because F() has no parameters either, yet its name is replaced only
    // where an argument list follows.
    bool function = false;
    std::vector<std::string> params;
    std::string body;
};

// One open #if, #ifdef or #ifndef. Entries form a stack, the innermost last, and the active flag
// of the last one decides whether lines are kept.
struct Cond {
    // Whether the text around the whole conditional was kept. When false, no branch of it may
    // become active, whatever its condition says.
    bool parentActive;
    bool active;
    // Set once a branch has been chosen, so that later #elif and #else branches stay off even if
    // their conditions would hold.
    bool taken;
    // After #else, a further #elif or #else is an error.
    bool elseSeen;
    // Line of the opening directive, reported when the file ends without its #endif.
    uint32_t line;
};

std::string trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) {
        ++a;
    }
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) {
        --b;
    }
    return s.substr(a, b - a);
}

// Holds the state of one preprocessing job. Nested run() calls for included files share the
// macros, the output, the errors and the counters, while each call keeps its own stack of
// conditionals.
class Preprocessor {
public:
    explicit Preprocessor(ID3DXInclude* include) : m_include(include) {}

    // Takes an array ended by an entry with a null Name; a null array means no definitions. The
    // entries become object-like macros: a name such as F(x) fails the character check. A later
    // entry replaces an earlier one of the same name.
    bool defineFromCaller(const D3DXMACRO* defines) {
        for (const D3DXMACRO* d = defines; d && d->Name; ++d) {
            const std::string name = d->Name;
            if (name.empty() || !isIdentStart(name[0]) ||
                name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") !=
                    std::string::npos) {
                m_errors += "error: invalid macro name '" + name + "'\n";
                return false;
            }
            Macro m;
            // A null Definition defines the name with an empty body, so #ifdef sees it and its
            // uses vanish.
            m.body = d->Definition ? trim(d->Definition) : std::string();
            m_macros[name] = m;
        }
        return true;
    }

    bool run(const std::string& text, const std::string& file, const void* parentData, int depth);

    // Included text is appended here by the nested run(), right where its #include stood.
    std::string m_out;
    std::string m_errors;

private:
    // Records the message and also clears m_ok, which stops the line loops of the current file and
    // of the files that include it.
    void error(const std::string& file, uint32_t line, const std::string& message) {
        m_errors += file + "(" + std::to_string(line) + "): error: " + message + "\n";
        m_ok = false;
    }
    bool directive(const std::string& text, const std::string& file, uint32_t line, std::vector<Cond>& conds,
                   const void* parentData, int depth);
    std::string expand(const std::string& text, std::set<std::string>& disabled, int depth);
    static std::string substitute(const Macro& macro, const std::vector<std::string>& raw,
                                  const std::vector<std::string>& expanded);
    bool evalCondition(const std::string& expr, const std::string& file, uint32_t line, bool& value);

    ID3DXInclude* m_include;
    // Shared by all files of the job: a macro defined in an included file stays defined after the
    // #include.
    std::map<std::string, Macro> m_macros;
    bool m_ok = true;
    // Set by expand() and not reset. Expansion returns plain text, so callers have to test this
    // flag to learn that the text was cut short.
    bool m_tooLarge = false;
    size_t m_work = 0; // what the expansions of one line cost, against runaway macros
    // Counts the #include directives of the whole job and does not go down when a file ends,
    // unlike the depth.
    int m_includes = 0;
};

// Splits "a, (b, c), d" at top-level commas.
bool collectArgs(const std::string& text, size_t& pos, std::vector<std::string>& args) {
    // text[pos] == '('
    int level = 0;
    // Commas split at level 1 only, and inner parentheses are copied with their content: "(a, (b,
    // c), d)" gives a, "(b, c)" and d. Empty parentheses give one empty argument. If the closing
    // parenthesis is missing, the result is false and pos has not moved, though args may already
    // hold entries.
    std::string cur;
    for (size_t i = pos; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '(') {
            if (level++ > 0) {
                cur += c;
            }
        } else if (c == ')') {
            if (--level == 0) {
                args.push_back(trim(cur));
                pos = i + 1;
                return true;
            }
            cur += c;
        } else if (c == ',' && level == 1) {
            args.push_back(trim(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    return false;
}

// The text of #argument: blanks collapse to one, quotes and backslashes of
// literals are escaped.
std::string stringize(const std::string& arg) {
    // Blanks are remembered and written only before the next visible character. Inside a literal
    // they are copied as they are. For example, a   "b\n" becomes "a \"b\\n\"" with its outer
    // quotes.
    std::string out = "\"";
    bool blank = false;
    bool inLiteral = false;
    for (const char c : trim(arg)) {
        if (!inLiteral && std::isspace(static_cast<unsigned char>(c))) {
            blank = true;
            continue;
        }
        if (blank) {
            out += ' ';
            blank = false;
        }
        if (c == '"') {
            inLiteral = !inLiteral;
        }
        if (c == '"' || (c == '\\' && inLiteral)) {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

// A macro's body with its parameters replaced: operands of # and ## take the
// argument as written, every other use takes it expanded; ## joins its two
// neighbours without the blanks between them.
std::string Preprocessor::substitute(const Macro& macro, const std::vector<std::string>& raw,
                                     const std::vector<std::string>& expanded) {
    const std::string& b = macro.body;
    auto paramIndex = [&](const std::string& word) {
        // The second bound keeps the index valid for raw and expanded. For an object-like macro
        // both lists are empty, so no word counts as a parameter.
        for (size_t a = 0; a < macro.params.size() && a < raw.size(); ++a) {
            if (macro.params[a] == word) {
                return int(a);
            }
        }
        return -1;
    };
    auto skipBlanks = [&](size_t p) {
        while (p < b.size() && (b[p] == ' ' || b[p] == '\t')) {
            ++p;
        }
        return p;
    };
    // Looks ahead from the end of a word, past blanks, for a ##. This is how the left operand of a
    // paste is known before the operator is reached.
    auto nextIsPaste = [&](size_t p) {
        p = skipBlanks(p);
        return p + 1 < b.size() && b[p] == '#' && b[p + 1] == '#';
    };
    std::string out;
    // True from a ## until its right operand has been written, so that operand is inserted as
    // written and not expanded.
    bool pasting = false;
    for (size_t p = 0; p < b.size();) {
        if (b[p] == '#' && p + 1 < b.size() && b[p + 1] == '#') {
            // The blanks before ## have already been copied and are taken back here; those after
            // it are skipped below. With x = foo and n = 2, the body "x ## n" gives foo2.
            while (!out.empty() && (out.back() == ' ' || out.back() == '\t')) {
                out.pop_back();
            }
            pasting = true;
            p = skipBlanks(p + 2);
            continue;
        }
        // Tested after ##, whose first character would match here too. In object-like macros, or
        // without a parameter name behind it, # is copied as an ordinary character.
        if (b[p] == '#' && macro.function) {
            const size_t q = skipBlanks(p + 1);
            size_t e = q;
            while (e < b.size() && isIdentChar(b[e])) {
                ++e;
            }
            const int a = e > q ? paramIndex(b.substr(q, e - q)) : -1;
            if (a >= 0) {
                out += stringize(raw[size_t(a)]);
                pasting = false;
                p = e;
                continue;
            }
        }
        if (b[p] == '"') {
            size_t q = p + 1;
            // Literals in the body are copied whole, so a parameter name inside quotes is not
            // replaced. A backslash takes the next character with it.
            while (q < b.size() && b[q] != '"') {
                q += (b[q] == '\\' && q + 1 < b.size()) ? 2 : 1;
            }
            q = std::min(b.size(), q + 1);
            out.append(b, p, q - p);
            pasting = false;
            p = q;
            continue;
        }
        if (isIdentChar(b[p])) {
            size_t q = p;
            // Takes the whole word before comparing, so a parameter x does not match inside max or
            // x1.
            while (q < b.size() && isIdentChar(b[q])) {
                ++q;
            }
            const std::string word = b.substr(p, q - p);
            const int a = isIdentStart(b[p]) ? paramIndex(word) : -1;
            if (a < 0) {
                out += word;
            } else if (pasting || nextIsPaste(q)) {
                out += trim(raw[size_t(a)]);
            } else {
                out += expanded[size_t(a)];
            }
            pasting = false;
            p = q;
            continue;
        }
        out += b[p++];
        pasting = false;
        if (out.size() > kMaxOutput) {
            break;
        }
    }
    return out;
}

// Replaces the macros in one piece of text and rescans each replacement by calling itself. The
// disabled set holds the macros being replaced further up the call chain; their names are copied
// unchanged, which ends self-reference as in C. On reaching a limit it sets m_tooLarge and returns
// incomplete text.
std::string Preprocessor::expand(const std::string& text, std::set<std::string>& disabled, int depth) {
    // The fixed 32 makes calls on short or empty text count too. Without it, many tiny expansions
    // could go on without reaching the limit.
    m_work += text.size() + 32;
    if (depth > kMaxExpansionDepth || m_work > kMaxWork) {
        m_tooLarge = true;
        return std::string();
    }
    std::string out;
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        // The flag may come from a nested call. Testing it in each round makes the outer calls
        // return as well, without starting on further macros.
        if (m_tooLarge || out.size() > kMaxOutput) {
            m_tooLarge = true;
            return out;
        }
        const char c = text[i];
        if (isIdentStart(c)) {
            size_t j = i;
            while (j < n && isIdentChar(text[j])) {
                ++j;
            }
            const std::string ident = text.substr(i, j - i);
            auto it = m_macros.find(ident);
            if (it == m_macros.end() || disabled.count(ident)) {
                out += ident;
                i = j;
                continue;
            }
            const Macro& macro = it->second; // no directive runs during an expansion
            if (!macro.function) {
                // With "#define foo foo + 1", foo becomes "foo + 1" and the inner foo stays. The
                // name was not in the set before, as tested above, so the erase afterwards
                // restores the set exactly.
                disabled.insert(ident);
                // An object-like body needs substitute() only to carry out ##; otherwise it can be
                // rescanned directly.
                out += expand(macro.body.find("##") == std::string::npos ? macro.body : substitute(macro, {}, {}),
                              disabled, depth + 1);
                disabled.erase(ident);
                i = j;
                continue;
            }
            // Blanks are allowed between the name and its parenthesis in a use, though not in the
            // #define. The position is kept in k, so that j still marks the end of the name if no
            // call follows.
            size_t k = j;
            while (k < n && (text[k] == ' ' || text[k] == '\t')) {
                ++k;
            }
            std::vector<std::string> args;
            if (k >= n || text[k] != '(' || !collectArgs(text, k, args)) {
                out += ident; // a function-like macro's name without arguments stays
                i = j;
                continue;
            }
            // collectArgs() reports F() as one empty argument. It is dropped if the macro takes
            // none, but kept for a macro with one parameter, which then receives empty text.
            if (args.size() == 1 && args[0].empty() && macro.params.empty()) {
                args.clear();
            }
            // With the wrong number of arguments only the name is copied. Scanning goes on right
            // behind it, so the parenthesised text is treated as ordinary text.
            if (args.size() != macro.params.size()) {
                out += ident;
                i = j;
                continue;
            }
            std::vector<std::string> expanded(args.size());
            // Arguments are expanded before the macro's own name is disabled, so nested uses work:
            // with "#define F(x) x+1", F(F(2)) first turns the argument into 2+1 and then gives
            // 2+1+1.
            for (size_t a = 0; a < args.size(); ++a) {
                expanded[a] = expand(args[a], disabled, depth + 1);
            }
            const std::string body = substitute(macro, args, expanded);
            if (body.size() > kMaxOutput) {
                m_tooLarge = true;
                return out;
            }
            disabled.insert(ident);
            out += expand(body, disabled, depth + 1);
            disabled.erase(ident);
            // collectArgs() has moved k behind the closing parenthesis, so the whole call is
            // consumed.
            i = k;
        } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                   (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(text[i + 1])))) {
            // A number with its suffixes and exponents is one token: 1e5f never expands "e5f".
            size_t j = i + 1;
            // A sign belongs to the number when it follows e or E, as in 1e-5. As in C, this holds
            // for hexadecimal digits too: 0xE+N is one token, and N is not expanded.
            while (j < n &&
                   (isIdentChar(text[j]) || text[j] == '.' ||
                    ((text[j] == '+' || text[j] == '-') && (text[j - 1] == 'e' || text[j - 1] == 'E')))) {
                ++j;
            }
            out.append(text, i, j - i);
            i = j;
        } else if (c == '"') {
            size_t j = i + 1;
            while (j < n && text[j] != '"') {
                j += (text[j] == '\\' && j + 1 < n) ? 2 : 1;
            }
            j = std::min(n, j + 1);
            out.append(text, i, j - i);
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// #if expressions over 64-bit integers.
class ExprParser {
public:
    // Keeps a reference and no copy, so the string must outlive the parser.
    explicit ExprParser(const std::string& s) : m_s(s) {}
    // The whole text must be consumed: "1 2" stops after the 1 and fails. Errors do not stop the
    // descent at once; they clear m_ok, and value means nothing when the result is false.
    bool parse(int64_t& value) {
        value = ternary();
        skip();
        return m_ok && m_p == m_s.size();
    }

private:
    void skip() {
        while (m_p < m_s.size() && std::isspace(static_cast<unsigned char>(m_s[m_p]))) {
            ++m_p;
        }
    }
    // Skips blanks and consumes op if it comes next; otherwise only the blanks are passed. It
    // refuses an operator that is the start of a longer one: in "a && b", bitAnd() asks for "&",
    // gets false and leaves both characters to logicalAnd().
    bool eat(const char* op) {
        skip();
        const size_t len = std::strlen(op);
        if (m_s.compare(m_p, len, op) == 0) {
            // "&" must not take the first half of "&&", "<" not of "<<" or "<=".
            if (len == 1 && m_p + 1 < m_s.size()) {
                const char next = m_s[m_p + 1];
                if ((op[0] == '&' || op[0] == '|') && next == op[0]) {
                    return false;
                }
                if ((op[0] == '<' || op[0] == '>') && (next == op[0] || next == '=')) {
                    return false;
                }
                if ((op[0] == '!' || op[0] == '=') && next == '=') {
                    return false;
                }
            }
            // Leaves "<<=" and ">>=" unread. They are no operators here, so the remaining text
            // makes parse() fail.
            if (len == 2 && (op[0] == '<' || op[0] == '>') && op[1] == op[0] && m_p + 2 < m_s.size() &&
                m_s[m_p + 2] == '=') {
                return false;
            }
            m_p += len;
            return true;
        }
        return false;
    }
    // Lowest precedence level. Each level below reads its operands through the next tighter one,
    // down to primary(). Calling itself for the last operand groups a ? b : c ? d : e from the
    // right.
    int64_t ternary() {
        const int64_t c = logicalOr();
        if (eat("?")) {
            // Both branches are parsed whatever the condition is, because parsing is what moves
            // m_p past them.
            const int64_t a = ternary();
            if (!eat(":")) {
                m_ok = false;
                return 0;
            }
            const int64_t b = ternary();
            return c ? a : b;
        }
        return c;
    }
    int64_t logicalOr() {
        int64_t v = logicalAnd();
        while (eat("||")) {
            // The right side is read into r first. Written inside the ||, the call would be
            // skipped for a true left side, and its text would remain unread.
            const int64_t r = logicalAnd();
            v = (v || r) ? 1 : 0;
        }
        return v;
    }
    int64_t logicalAnd() {
        int64_t v = bitOr();
        while (eat("&&")) {
            // Read before the test for the same reason as in logicalOr(): the operand must be
            // consumed even if the left side is 0.
            const int64_t r = bitOr();
            v = (v && r) ? 1 : 0;
        }
        return v;
    }
    int64_t bitOr() {
        int64_t v = bitXor();
        while (eat("|")) {
            v |= bitXor();
        }
        return v;
    }
    int64_t bitXor() {
        int64_t v = bitAnd();
        while (eat("^")) {
            v ^= bitAnd();
        }
        return v;
    }
    int64_t bitAnd() {
        int64_t v = equality();
        while (eat("&")) {
            v &= equality();
        }
        return v;
    }
    int64_t equality() {
        int64_t v = relational();
        for (;;) {
            // Loops instead of recursing, so operators of the same level group from the left: 3 ==
            // 3 == 1 is (3 == 3) == 1, which gives 1.
            if (eat("==")) {
                v = v == relational();
            } else if (eat("!=")) {
                v = v != relational();
            } else {
                return v;
            }
        }
    }
    int64_t relational() {
        int64_t v = shift();
        for (;;) {
            if (eat("<=")) {
                v = v <= shift();
            } else if (eat(">=")) {
                v = v >= shift();
            } else if (eat("<")) {
                v = v < shift();
            } else if (eat(">")) {
                v = v > shift();
            } else {
                return v;
            }
        }
    }
    int64_t shift() {
        int64_t v = additive();
        for (;;) {
            if (eat("<<")) {
                const int64_t r = additive();
                // Counts outside 0 to 63 are undefined in C++, so they yield 0 here. The shift is
                // done unsigned because moving bits into the sign is a problem for signed values
                // in older C++ standards.
                v = (r >= 0 && r < 64) ? int64_t(uint64_t(v) << r) : 0;
            } else if (eat(">>")) {
                const int64_t r = additive();
                v = (r >= 0 && r < 64) ? (v >> r) : 0;
            } else {
                return v;
            }
        }
    }
    int64_t additive() {
        int64_t v = multiplicative();
        for (;;) {
            if (eat("+")) {
                // Added as unsigned, so overflow wraps around instead of being undefined.
                // Subtraction, multiplication and negation do the same.
                v = int64_t(uint64_t(v) + uint64_t(multiplicative()));
            } else if (eat("-")) {
                v = int64_t(uint64_t(v) - uint64_t(multiplicative()));
            } else {
                return v;
            }
        }
    }
    int64_t multiplicative() {
        int64_t v = unary();
        for (;;) {
            if (eat("*")) {
                v = int64_t(uint64_t(v) * uint64_t(unary()));
            } else if (eat("/") || eat("%")) {
                // eat() has just moved m_p past the operator, so the character before it tells
                // which of the two matched. This must be read before unary() moves on.
                const bool div = m_s[m_p - 1] == '/';
                const int64_t r = unary();
                // Besides division by zero, INT64_MIN / -1 is excluded: its result does not fit in
                // 64 bits, and both / and % are undefined for it in C++.
                if (r == 0 || (r == -1 && v == INT64_MIN)) {
                    m_ok = false;
                    return 0;
                }
                v = div ? v / r : v % r;
            } else {
                return v;
            }
        }
    }
    int64_t unary() {
        // Parentheses lead back here through primary() and ternary(), so this one counter covers
        // nested parentheses as well as chains of prefix operators.
        if (++m_depth > 200) {
            m_ok = false;
            return 0;
        }
        int64_t v = 0;
        if (eat("!")) {
            v = !unary();
        } else if (eat("~")) {
            v = ~unary();
        } else if (eat("-")) {
            v = int64_t(0 - uint64_t(unary()));
        } else if (eat("+")) {
            v = unary();
        } else {
            v = primary();
        }
        --m_depth;
        return v;
    }
    int64_t primary() {
        skip();
        if (eat("(")) {
            const int64_t v = ternary();
            if (!eat(")")) {
                m_ok = false;
            }
            return v;
        }
        if (m_p < m_s.size() && std::isdigit(static_cast<unsigned char>(m_s[m_p]))) {
            uint64_t v = 0;
            int base = 10;
            // Picks the base as C does: 0x1F is 1 * 16 + 15 = 31, and 010 is octal 8.
            if (m_s[m_p] == '0' && m_p + 1 < m_s.size() && (m_s[m_p + 1] == 'x' || m_s[m_p + 1] == 'X')) {
                base = 16;
                m_p += 2;
            } else if (m_s[m_p] == '0') {
                base = 8;
            }
            while (m_p < m_s.size() && std::isxdigit(static_cast<unsigned char>(m_s[m_p]))) {
                const char c = char(std::tolower(static_cast<unsigned char>(m_s[m_p])));
                const int d = c <= '9' ? c - '0' : c - 'a' + 10;
                // A digit too large for the base ends the number. In 08 the 8 is left over, and
                // parse() then rejects the expression.
                if (d >= base) {
                    break;
                }
                v = v * uint64_t(base) + uint64_t(d);
                ++m_p;
            }
            // Suffixes such as UL are skipped without effect: the arithmetic is signed 64-bit in
            // every case.
            while (m_p < m_s.size() &&
                   (m_s[m_p] == 'u' || m_s[m_p] == 'U' || m_s[m_p] == 'l' || m_s[m_p] == 'L')) {
                ++m_p;
            }
            return int64_t(v);
        }
        if (m_p < m_s.size() && isIdentStart(m_s[m_p])) {
            while (m_p < m_s.size() && isIdentChar(m_s[m_p])) {
                ++m_p;
            }
            return 0; // names that are no macros count 0
        }
        m_ok = false;
        return 0;
    }

    const std::string& m_s;
    size_t m_p = 0;
    bool m_ok = true;
    int m_depth = 0;
};

bool Preprocessor::evalCondition(const std::string& expr, const std::string& file, uint32_t line,
                                 bool& value) {
    // "defined X" and "defined(X)" are answered before expansion.
    std::string resolved;
    // First pass: copies the expression and replaces each use of defined by 1 or 0. After
    // expansion it would be too late, since the name asked about would already have been replaced
    // by its body.
    for (size_t i = 0; i < expr.size();) {
        if (isIdentStart(expr[i])) {
            size_t j = i;
            while (j < expr.size() && isIdentChar(expr[j])) {
                ++j;
            }
            const std::string word = expr.substr(i, j - i);
            if (word != "defined") {
                resolved += word;
                i = j;
                continue;
            }
            size_t k = j;
            while (k < expr.size() && std::isspace(static_cast<unsigned char>(expr[k]))) {
                ++k;
            }
            const bool paren = k < expr.size() && expr[k] == '(';
            if (paren) {
                ++k;
                while (k < expr.size() && std::isspace(static_cast<unsigned char>(expr[k]))) {
                    ++k;
                }
            }
            size_t e = k;
            while (e < expr.size() && isIdentChar(expr[e])) {
                ++e;
            }
            if (e == k) {
                error(file, line, "'defined' without a macro name");
                return false;
            }
            const std::string name = expr.substr(k, e - k);
            if (paren) {
                while (e < expr.size() && std::isspace(static_cast<unsigned char>(expr[e]))) {
                    ++e;
                }
                if (e >= expr.size() || expr[e] != ')') {
                    error(file, line, "missing ')' after 'defined'");
                    return false;
                }
                ++e;
            }
            // The blanks around the digit keep it from joining with neighbouring text into another
            // token.
            resolved += m_macros.count(name) ? " 1 " : " 0 ";
            i = e;
        } else {
            resolved += expr[i++];
        }
    }
    std::set<std::string> disabled;
    // Each condition starts with a fresh allowance, as each text line does in run().
    m_work = 0;
    const std::string expanded = expand(resolved, disabled, 0);
    if (m_tooLarge) {
        error(file, line, "macro expansion too large");
        return false;
    }
    int64_t v = 0;
    ExprParser p(expanded);
    // An empty condition, or one whose macros expand to nothing, is an error and does not count as
    // false.
    if (trim(expanded).empty() || !p.parse(v)) {
        error(file, line, "invalid expression in condition: " + trim(expr));
        return false;
    }
    value = v != 0;
    return true;
}

// Handles one directive, with its continuation lines already joined. It changes the conditionals,
// the macros or the output; a false result makes run() stop. Conditionals are handled first
// because they must be tracked inside skipped text too, and the others are then ignored there.
bool Preprocessor::directive(const std::string& text, const std::string& file, uint32_t line,
                             std::vector<Cond>& conds, const void* parentData, int depth) {
    // text starts after '#'
    size_t p = 0;
    while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) {
        ++p;
    }
    size_t q = p;
    while (q < text.size() && isIdentChar(text[q])) {
        ++q;
    }
    const std::string name = text.substr(p, q - p);
    const std::string rest = trim(text.substr(q));
    const bool active = conds.empty() || conds.back().active;

    if (name == "if" || name == "ifdef" || name == "ifndef") {
        Cond c{active, false, false, false, line};
        // In skipped text the condition is not evaluated, so it cannot cause errors there. The
        // entry is still pushed, to match its #endif.
        if (active) {
            bool v = false;
            if (name == "if") {
                if (!evalCondition(rest, file, line, v)) {
                    return false;
                }
            } else {
                size_t e = 0;
                while (e < rest.size() && isIdentChar(rest[e])) {
                    ++e;
                }
                if (e == 0) {
                    error(file, line, "#" + name + " without a macro name");
                    return false;
                }
                v = m_macros.count(rest.substr(0, e)) != 0;
                if (name == "ifndef") {
                    v = !v;
                }
            }
            c.active = v;
            c.taken = v;
        }
        conds.push_back(c);
        return true;
    }
    if (name == "elif" || name == "else") {
        if (conds.empty() || conds.back().elseSeen) {
            error(file, line, "#" + name + " without #if");
            return false;
        }
        Cond& c = conds.back();
        if (name == "else") {
            c.elseSeen = true;
            // An #else is chosen only if no earlier branch was and the surrounding text is kept.
            c.active = c.parentActive && !c.taken;
            c.taken = c.taken || c.active;
            return true;
        }
        // Once a branch was taken, the condition of a later #elif is not even evaluated.
        if (!c.parentActive || c.taken) {
            c.active = false;
            return true;
        }
        bool v = false;
        if (!evalCondition(rest, file, line, v)) {
            return false;
        }
        c.active = v;
        c.taken = v;
        return true;
    }
    if (name == "endif") {
        if (conds.empty()) {
            error(file, line, "#endif without #if");
            return false;
        }
        conds.pop_back();
        return true;
    }
    // From here on, directives in skipped text have no effect, unknown ones and #error included.
    if (!active) {
        return true;
    }
    // A # alone on its line is allowed and does nothing, as in C.
    if (name.empty()) {
        return true;
    }
    if (name == "define") {
        size_t e = 0;
        while (e < rest.size() && isIdentChar(rest[e])) {
            ++e;
        }
        if (e == 0 || !isIdentStart(rest[0])) {
            error(file, line, "#define without a macro name");
            return false;
        }
        Macro m;
        const std::string macroName = rest.substr(0, e);
        // The parenthesis must follow the name directly. "#define F(x) x" takes a parameter, while
        // "#define F (x)" is an object-like macro with the body "(x)".
        if (e < rest.size() && rest[e] == '(') {
            const size_t close = rest.find(')', e);
            if (close == std::string::npos) {
                error(file, line, "missing ')' in the parameters of '" + macroName + "'");
                return false;
            }
            m.function = true;
            std::string params = rest.substr(e + 1, close - e - 1);
            size_t s = 0;
            // The <= lets the loop run once for an empty list, so "()" passes with no parameters.
            // An empty name in front of a comma is an error.
            while (s <= params.size()) {
                size_t c = params.find(',', s);
                if (c == std::string::npos) {
                    c = params.size();
                }
                const std::string param = trim(params.substr(s, c - s));
                if (!param.empty()) {
                    m.params.push_back(param);
                } else if (c < params.size()) {
                    error(file, line, "empty parameter name in '" + macroName + "'");
                    return false;
                }
                s = c + 1;
            }
            m.body = trim(rest.substr(close + 1));
        } else {
            m.body = trim(rest.substr(e));
        }
        // A second #define of the same name replaces the first without a message.
        m_macros[macroName] = m;
        return true;
    }
    if (name == "undef") {
        m_macros.erase(trim(rest));
        return true;
    }
    if (name == "include") {
        std::string target;
        D3DXINCLUDE_TYPE type = D3DXINC_LOCAL;
        if (rest.size() >= 2 && rest.front() == '"' && rest.find('"', 1) != std::string::npos) {
            target = rest.substr(1, rest.find('"', 1) - 1);
        } else if (rest.size() >= 2 && rest.front() == '<' && rest.find('>') != std::string::npos) {
            target = rest.substr(1, rest.find('>') - 1);
            type = D3DXINC_SYSTEM;
        } else {
            error(file, line, "#include expects \"file\" or <file>");
            return false;
        }
        if (depth + 1 >= kMaxIncludeDepth) {
            error(file, line, "#include nested too deeply: " + target);
            return false;
        }
        if (++m_includes > kMaxIncludes) {
            error(file, line, "too many #include: " + target);
            return false;
        }
        const void* data = nullptr;
        UINT bytes = 0;
        // parentData is the buffer of the including file, null for the outermost source, and is
        // handed to the include handler with each request. Without a handler, every #include fails
        // here.
        if (!m_include || m_include->Open(type, target.c_str(), parentData, &data, &bytes) < 0 || !data) {
            error(file, line, "cannot open include file '" + target + "'");
            return false;
        }
        const std::string included = sourceText(data, bytes);
        // The buffer may be closed only after run() returns, because it is passed as parentData
        // for includes nested in this file. Close() is called on failure as well.
        const bool ok = run(included, target, data, depth + 1);
        m_include->Close(data);
        m_out += "#line " + std::to_string(line + 1) + " \"" + file + "\"\n";
        return ok;
    }
    if (name == "error") {
        error(file, line, "#error " + rest);
        return false;
    }
    if (name == "pragma" || name == "extension" || name == "line" || name == "version") {
        // For the GLSL compiler (or ignored by the effect parser).
        std::set<std::string> disabled;
        // Written back into the output for later stages, with macros expanded for #line only.
        // run() adds the line break.
        m_out += "#" + name + (rest.empty() ? "" : " " + (name == "line" ? expand(rest, disabled, 0) : rest));
        return true;
    }
    error(file, line, "unknown directive #" + name);
    return false;
}

// Processes one file line by line and appends to m_out. Comments go first, so directives and
// macros do not see them. Output keeps one line break per physical input line, which together with
// the #line marks lets later messages point at the source.
bool Preprocessor::run(const std::string& rawText, const std::string& file, const void* parentData,
                       int depth) {
    const std::string text = stripComments(rawText);
    m_out += "#line 1 \"" + file + "\"\n";
    std::vector<Cond> conds;
    uint32_t lineNo = 1;
    size_t pos = 0;
    while (pos <= text.size() && m_ok) {
        // One logical line: physical lines joined at backslash-newline.
        std::string logical;
        // Number of physical lines joined into this logical one. They are made up for below with
        // blank lines, and lineNo advances by the same amount.
        uint32_t physical = 0;
        for (;;) {
            size_t end = text.find('\n', pos);
            if (end == std::string::npos) {
                end = text.size();
            }
            std::string piece = text.substr(pos, end - pos);
            ++physical;
            pos = end + 1;
            // A backslash at the very end of the text has no line after it to join: pos is then
            // past text.size(), and the backslash stays.
            if (!piece.empty() && piece.back() == '\\' && pos <= text.size()) {
                piece.pop_back();
                logical += piece;
                continue;
            }
            logical += piece;
            break;
        }
        size_t first = 0;
        while (first < logical.size() && (logical[first] == ' ' || logical[first] == '\t')) {
            ++first;
        }
        if (first < logical.size() && logical[first] == '#') {
            const size_t before = m_out.size();
            if (!directive(logical.substr(first + 1), file, lineNo, conds, parentData, depth)) {
                m_ok = false;
                break;
            }
            if (m_out.size() == before || m_out.back() != '\n') {
                m_out += '\n';
            }
        } else if (conds.empty() || conds.back().active) {
            std::set<std::string> disabled;
            m_work = 0;
            m_out += expand(logical, disabled, 0);
            m_out += '\n';
            if (m_tooLarge) {
                error(file, lineNo, "macro expansion too large");
                break;
            }
        } else {
            m_out += '\n';
        }
        for (uint32_t k = 1; k < physical; ++k) {
            m_out += '\n';
        }
        lineNo += physical;
        if (m_out.size() > kMaxOutput) {
            error(file, lineNo, "preprocessed text too large");
            break;
        }
    }
    // Conditionals must be closed in the file that opened them, since the stack is local to this
    // call. The innermost open one is reported.
    if (m_ok && !conds.empty()) {
        error(file, conds.back().line, "#if without #endif");
    }
    return m_ok;
}

} // namespace

bool preprocess(const std::string& source, const std::string& fileName, const D3DXMACRO* defines,
                ID3DXInclude* include, std::string& out, std::string& errors) {
    Preprocessor pp(include);
    bool ok = pp.defineFromCaller(defines);
    // Skipped if a caller's macro was rejected. On failure out keeps its previous content, while
    // messages are appended to errors in either case.
    ok = ok && pp.run(source, fileName, nullptr, 0);
    errors += pp.m_errors;
    if (ok) {
        out = std::move(pp.m_out);
    }
    return ok;
}

// Turns raw file bytes into the single-byte text the preprocessor works on, choosing by the byte
// order mark. Null or empty data gives an empty string. The result is a copy, so it does not
// depend on the buffer afterwards.
std::string sourceText(const void* data, size_t size) {
    const auto* b = static_cast<const uint8_t*>(data);
    if (!b || size == 0) {
        return std::string();
    }
    if (size >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        std::wstring wide;
        wide.reserve(size / 2);
        // Reads little-endian 16-bit units after the mark; an odd last byte is ignored.
        for (size_t i = 2; i + 1 < size; i += 2) {
            uint32_t u = uint32_t(b[i]) | (uint32_t(b[i + 1]) << 8);
            if (u >= 0xD800 && u <= 0xDBFF && i + 3 < size) {
                const uint32_t lo = uint32_t(b[i + 2]) | (uint32_t(b[i + 3]) << 8);
                if (lo >= 0xDC00 && lo <= 0xDFFF) {
                    // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + 0xF400
                    // + 0x200 = 0x1F600. The extra step of i skips the second half. A half without
                    // its partner is passed on as it is.
                    u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
                    i += 2;
                }
            }
            wide += wchar_t(u);
        }
        return win32::wideToCodePage1252(wide, ' ');
    }
    if (size >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        // Only the UTF-8 mark is removed, as it would otherwise stand before the first token. The
        // bytes after it are not converted.
        return std::string(reinterpret_cast<const char*>(b) + 3, size - 3);
    }
    return std::string(reinterpret_cast<const char*>(b), size);
}

} // namespace d3dx::fx
