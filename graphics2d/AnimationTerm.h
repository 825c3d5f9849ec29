#pragma once
// The speed term of a texture animation: a small formula over the game clock,
// parsed once into a tree and evaluated on every update. All operators have
// the same priority and group to the right; random factors are drawn when a
// node is built and kept for its lifetime (copies keep them too).

#include <string>
#include <vector>

namespace Ostrel {

class Term {
public:
    // Never fails: text that makes no sense evaluates as 0.
    static Term* parse(const std::wstring& text);

    explicit Term(const std::vector<std::wstring>& tokens);
    Term(const Term& other);
    Term& operator=(const Term&) = delete;
    ~Term();

    double evaluate() const;

    const std::wstring& getText() const { return m_text; }
    const Term* getLeft() const { return m_left; }
    const Term* getRight() const { return m_right; }
    double getFactor() const { return m_factor; }

    // Deeper trees are cut off (the rest reads as 0) so that hostile data
    // cannot exhaust the stack while building or evaluating.
    static constexpr int kMaxDepth = 200;

private:
    using Tokens = std::vector<std::wstring>;
    struct Source;
    Term(const Source& source, size_t begin, size_t end, int depth);
    void build(const Source& source, size_t begin, size_t end, int depth);
    void buildFunction(const Source& source, size_t function, size_t end, int depth);

    std::wstring m_text;
    Term* m_left = nullptr;
    Term* m_right = nullptr;
    double m_factor = 0.0;
};

} // namespace Ostrel
