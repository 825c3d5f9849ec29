/*
 * Builds a text from its XML node and formats it with typed arguments. Each Text remembers its
 * last arguments and result, and formatArgs returns that result while the arguments stay the same.
 * The text is written only during construction, so the arguments alone decide whether the memo
 * still holds. One lock, shared by all Text objects, guards every memo.
 */
#include "core/text/Text.h"

#include "core/data/XMLNode.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace Ostrel {

namespace {
// Texts are formatted on the main thread; the lock keeps a stray caller on
// another thread from meeting a half-written memo.
std::mutex g_lastFormatLock;
} // namespace

struct Text::LastFormat {
    struct Arg {
        crt::FormatArg::Kind kind;
        int bits;
        uint64_t value; // numberBits
        std::wstring string;
    };
    std::vector<Arg> args;
    std::wstring result;

    // A number's bits: a float is compared bit for bit, so 0.0 and -0.0 differ.
    static uint64_t numberBits(const crt::FormatArg& a) {
        switch (a.kind()) {
        case crt::FormatArg::Kind::Signed:
            // A negative number becomes its 64-bit two's complement, so -1 has the same bits as
            // the largest unsigned value; same() tells them apart by kind.
            return uint64_t(a.asSigned());
        case crt::FormatArg::Kind::Unsigned:
            return a.asUnsigned();
        case crt::FormatArg::Kind::Floating: {
            const double d = a.asFloating();
            uint64_t bits = 0;
            std::memcpy(&bits, &d, sizeof d);
            return bits;
        }
        case crt::FormatArg::Kind::String:
            break;
        }
        return 0;
    }

    // Copies the characters of a string argument, so the memo can be compared after the caller's
    // own string has changed or gone.
    static Arg of(const crt::FormatArg& a) {
        Arg stored{a.kind(), a.bits(), numberBits(a), {}};
        if (a.kind() == crt::FormatArg::Kind::String)
            stored.string.assign(a.asString());
        return stored;
    }

    bool same(std::span<const crt::FormatArg> given) const {
        if (given.size() != args.size())
            return false;
        for (size_t i = 0; i < args.size(); ++i) {
            const crt::FormatArg& a = given[i];
            const Arg& b = args[i];
            if (a.kind() != b.kind || a.bits() != b.bits)
                return false;
            // numberBits gives 0 for every string, so strings must be compared by content or two
            // different ones would pass as equal.
            if (a.kind() == crt::FormatArg::Kind::String ? a.asString() != b.string : numberBits(a) != b.value)
                return false;
        }
        return true;
    }
};

// The base reads NAME only; it takes the node by non-const reference.
Text::Text(const XMLNode& node) : NamedObject(const_cast<XMLNode&>(node)) {
    if (const XMLAttribute* lang = node.findAttribute(L"LANG"))
        m_lang = lang->getValue();
    for (const XMLProperty* item : node.getProperties()) {
        m_text += item->getValue();
        m_items.push_back(item->getValue());
    }
}

Text::Text(const std::wstring& name) : NamedObject(name) {}

Text::~Text() = default;

std::wstring Text::formatArgs(std::span<const crt::FormatArg> args) const {
    std::lock_guard<std::mutex> lock(g_lastFormatLock);
    if (m_last && m_last->same(args))
        return m_last->result;
    const size_t length = m_text.size();
    // The limit follows the length of the unformatted text, and one place is kept for a
    // terminator: 63 characters give 256 and so at most 255 in the result, 64 give 512 and at most
    // 511.
    const size_t buffer = length < 64 ? 256 : length < 256 ? 512 : length < 512 ? 1024 : 2048;
    std::wstring result = crt::formatWide(m_text, args);
    if (result.size() > buffer - 1)
        result.resize(buffer - 1);
    if (!m_last)
        m_last = std::make_unique<LastFormat>();
    m_last->args.clear();
    for (const crt::FormatArg& a : args)
        m_last->args.push_back(LastFormat::of(a));
    // Stored after the cut, so a repeated call returns exactly what the first one did.
    m_last->result = result;
    return result;
}

void Text::collectCharacters(std::vector<wchar_t>& chars) const {
    for (const wchar_t c : m_text)
        if (std::find(chars.begin(), chars.end(), c) == chars.end())
            chars.push_back(c);
}

} // namespace Ostrel
