/*
 * Builds tables of characters, types and names per scan code from the host keyboard and lays the
 * entries of an XML element over them. Each table is indexed by scan code, the character and type
 * tables also by a column for plain, Shift or AltGr. The host pass rewrites these tables
 * completely, so the XML pass has to follow it, both in the constructor and on a refresh. Lookups
 * and text editing then only read the tables, choosing the column from the keys held down. The
 * manager owns the loaded layouts, tracks the active one and signals when that is set.
 */
#include "engine/input/TastaturLayout.h"

#include "core/data/XMLNode.h"
#include "engine/input/KeyNames.h"
#include "platform/dinput/DInput.h"
#include "platform/win32/KeyboardLayout.h"

#include <cstdio>

namespace Ostrel {
namespace {

// The values are used directly as the second index of m_keyChars and m_keyTypes and as the index
// into the states and columns arrays, so they must stay 0 to 2 in this order.
enum Column { Plain = 0, Shift = 1, AltGr = 2 };

// Decides the default type of a key for columns in which the host yields no character: KT_STEUER
// for these keys, KT_REST for others. editText ignores KT_REST outright, so a key it should react
// to without a character must be listed here.
bool isControlKey(uint32_t vk) {
    switch (vk) {
    case VK_DELETE:
    case VK_BACK:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_LMENU:
    case VK_RMENU:
    case VK_UP:
    case VK_DOWN:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_CAPITAL:
    case VK_ESCAPE:
        return true;
    default:
        // The virtual keys F1 to F12 are consecutive, so a range test covers them.
        return vk >= VK_F1 && vk <= VK_F12;
    }
}

// GetStringTypeW returns a set of bits, and one character can carry several, so the order of the
// tests decides. A tab is both a space and a control character and becomes KT_STEUER. A blank
// matches none of the four tests and ends as KT_SONDER.
uint32_t typeOfChar(wchar_t c) {
    WORD t = 0;
    GetStringTypeW(CT_CTYPE1, &c, 1, &t);
    if (t & C1_ALPHA)
        return KT_LETTER;
    if (t & C1_DIGIT)
        return KT_NUMBER;
    if (t & C1_CNTRL)
        return KT_STEUER;
    if (t & C1_PUNCT)
        return KT_SATZ;
    return KT_SONDER;
}

// Only a to z change, so a key typing ä keeps the lower-case letter in its names. For a, 97 - 32
// gives 65, which is A.
wchar_t upperAscii(wchar_t c) {
    return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - 32) : c;
}

// The position in the list is the index into the axis name arrays, which the getters read with an
// OstrelAchse value, so the order must agree with that enum. Y2+ gives 13. An unknown name gives
// 0, the same result as X-.
int axisFromName(const std::wstring& name) {
    static const wchar_t* const names[21] = {L"X-", L"X+",  L"X",   L"Y-",  L"Y+", L"Y",   L"Z-",
                                             L"Z+", L"Z",   L"X2-", L"X2+", L"X2", L"Y2-", L"Y2+",
                                             L"Y2", L"Z2-", L"Z2+", L"Z2",  L"W-", L"W+",  L"W"};
    for (int i = 0; i < 21; ++i) {
        if (name == names[i])
            return i;
    }
    return 0;
}

// Compares against the generated texts JOY_0 to JOY_63, so the spelling must be exact: JOY_7 gives
// 7, but JOY_07 matches nothing and gives 0.
int joystickButtonFromName(const std::wstring& name) {
    for (int d = 0; d < 64; ++d) {
        wchar_t text[16];
        std::swprintf(text, 16, L"JOY_%d", d);
        if (name == text)
            return d;
    }
    return 0;
}

int mouseButtonFromName(const std::wstring& name) {
    for (int b = 0; b < 8; ++b) {
        if (name == L"MB_" + std::to_wstring(b))
            return b;
    }
    return 0;
}

// Null means the attribute is missing, while an attribute with an empty value gives a pointer to
// an empty string. Callers rely on the difference: a missing one keeps the old entry, an empty one
// overwrites it. The pointer refers to the attribute's own string and must not outlive it.
const std::wstring* attribute(const XMLNode& node, const wchar_t* name) {
    const XMLAttribute* a = node.findAttribute(name);
    return a ? &a->getValue() : nullptr;
}

// An empty string gives 0, which the character table uses for "types nothing", so an empty CHAR_
// entry in the layout file removes the host's character.
wchar_t firstChar(const std::wstring& s) {
    return s.empty() ? 0 : s[0];
}

} // namespace

EditText::EditText(const std::wstring& text, const wchar_t& cursorChar, uint32_t cursorPos,
                   const uint32_t& maxLength, const bool& cursorMovable)
    : m_maxLength(maxLength), m_cursorChar(cursorChar), m_cursorMovable(cursorMovable) {
    // A position at or past the end puts the whole text before the cursor. With abcd, position 2
    // splits into ab and cd, while 4 and 9 both leave m_textAfter empty.
    if (cursorPos < text.size()) {
        m_textBefore = text.substr(0, cursorPos);
        m_textAfter = text.substr(cursorPos);
    } else {
        m_textBefore = text;
    }
}

// The cursor character is for display and does not count towards m_maxLength, so the result with
// cursor can be one character longer than the limit.
std::wstring EditText::getText(const bool& withCursor) const {
    if (withCursor)
        return m_textBefore + m_cursorChar + m_textAfter;
    return m_textBefore + m_textAfter;
}

// Keeps its own copy of the element because refreshFromHost has to apply it again later. The
// character and type arrays have no initial values, so buildFromHost must fill them before apply
// changes single entries.
TastaturLayout::TastaturLayout(XMLNode& node) : m_source(std::make_unique<XMLNode>(node)) {
    buildFromHost();
    apply(node);
}

void TastaturLayout::refreshFromHost() {
    buildFromHost();
    if (m_source)
        apply(*m_source);
}

TastaturLayout::~TastaturLayout() = default;

void TastaturLayout::buildFromHost() {
    BYTE states[3][256] = {};
    // ToUnicode takes the high bit, 0x80, as "key is down". Windows treats Ctrl and Alt held
    // together as AltGr, which is why the AltGr column sets both, in their general and their left
    // and right forms.
    states[Shift][VK_SHIFT] = states[Shift][VK_LSHIFT] = states[Shift][VK_RSHIFT] = 0x80;
    for (int vk : {VK_CONTROL, VK_MENU, VK_LCONTROL, VK_RCONTROL, VK_LMENU, VK_RMENU})
        states[AltGr][vk] = 0x80;

    for (uint32_t c = 0; c < 256; ++c) {
        const uint32_t vk = virtualKeyFromScanCode(c);
        const uint32_t defaultType = isControlKey(vk) ? KT_STEUER : KT_REST;
        for (int s = Plain; s <= AltGr; ++s) {
            m_keyChars[c][s] = 0;
            m_keyTypes[c][s] = defaultType;
            wchar_t buffer[1] = {0};
            // Only a result of exactly 1 is taken over. No translation gives 0 and a dead key a
            // negative value; both leave the column with character 0 and the default type.
            if (ToUnicode(vk, c, states[s], buffer, 1, 0) == 1) {
                m_keyChars[c][s] = buffer[0];
                m_keyTypes[c][s] = typeOfChar(buffer[0]);
            }
        }
        const wchar_t upper = upperAscii(m_keyChars[c][Plain]);
        // All eight slots start as the key's plain character, and the later steps overwrite some
        // of them. For a key without one, this stores a string of length one holding a null
        // character, which empty() does not report as empty.
        for (std::wstring& name : m_keyNames[c])
            name.assign(1, upper);
        const uint8_t code = static_cast<uint8_t>(c);
        // Slot 6 names the key by its position, slot 7 by what it types. On a German host, code
        // 0x15 gets DIK_Y in slot 6 and DIK_Z in slot 7.
        m_keyNames[c][6] = dikNameFromCode(code);
        m_keyNames[c][7] = upper ? std::wstring(L"DIK_") + upper : std::wstring(L"DIK_");
    }

    struct Names {
        uint8_t code;
        const wchar_t* slots[5];
    };
    static const Names fixedNames[] = {
        {DIK_ESCAPE, {L"ESCAPE", L"ESC", L"Escape", nullptr, nullptr}},
        {DIK_BACK, {L"BACKSPACE", L"Backspace", nullptr, nullptr, nullptr}},
        {DIK_TAB, {L"TABULATOR", L"TAB", nullptr, nullptr, nullptr}},
        {DIK_RETURN, {L"ENTER", L"Enter", nullptr, nullptr, nullptr}},
        {DIK_LCONTROL, {L"LCONTROL", L"L CRTL", L"L Strg", L"CRTL", L"Strg"}},
        {DIK_LSHIFT, {L"LSHIFT", L"L Shift", L"Shift", nullptr, nullptr}},
        {DIK_RSHIFT, {L"RSHIFT", L"R Shift", L"Shift", nullptr, nullptr}},
        {DIK_LMENU, {L"LMENU", L"L ALT", L"L Alt", L"ALT", L"Alt"}},
        {DIK_SPACE, {L"SPACE", L"SPC", nullptr, nullptr, nullptr}},
        {DIK_CAPSLOCK, {L"CAPSLOCK", L"CAPS", L"Caps", nullptr, nullptr}},
        {DIK_RCONTROL, {L"RCONTROL", L"R CRTL", L"R Strg", L"CRTL", L"Strg"}},
        {DIK_RMENU, {L"RMENU", L"R ALT", L"R Alt", L"ALT GR", L"Alt Gr"}},
        {DIK_UP, {L"UP", L"Up", L"Hoch", nullptr, nullptr}},
        {DIK_PGUP, {L"PGUP", L"Page Up", L"Bild_Hoch", nullptr, nullptr}},
        {DIK_LEFT, {L"LEFT", L"Left", L"Links", nullptr, nullptr}},
        {DIK_RIGHT, {L"RIGHT", L"Right", L"Rechts", nullptr, nullptr}},
        {DIK_DOWN, {L"DOWN", L"Down", L"Runter", nullptr, nullptr}},
        {DIK_PGDN, {L"PGDN", L"Page Down", L"Bild_Runter", nullptr, nullptr}},
        {DIK_INSERT, {L"INSERT", L"INS", L"Insert", nullptr, nullptr}},
        {DIK_DELETE, {L"DELETE", L"DEL", L"Delete", nullptr, nullptr}},
    };
    // Has to run after the loop above, which writes every slot. A null entry keeps the character
    // name from there, so slots 2 to 4 of the space key still hold a blank.
    for (const Names& n : fixedNames) {
        for (int slot = 0; slot < 5; ++slot) {
            if (n.slots[slot])
                m_keyNames[n.code][slot] = n.slots[slot];
        }
    }
    // The display tables are filled only from the layout file.
}

// Goes through the children once per element name, so the order of different kinds in the file
// does not matter. Within a kind, a later entry for the same index replaces an earlier one. An
// entry without a STRING attribute changes nothing in the display tables.
void TastaturLayout::apply(XMLNode& node) {
    for (XMLNode* child : node.getChildren()) {
        if (child->getName() != L"MOUSE_AXIS")
            continue;
        const std::wstring* axis = attribute(*child, L"AXIS_NAME");
        const int a = axis ? axisFromName(*axis) : 0;
        if (const std::wstring* text = attribute(*child, L"STRING"))
            m_mouseAxisNames[a] = *text;
    }
    for (XMLNode* child : node.getChildren()) {
        if (child->getName() != L"JOY_AXIS")
            continue;
        const std::wstring* axis = attribute(*child, L"AXIS_NAME");
        const int a = axis ? axisFromName(*axis) : 0;
        if (const std::wstring* text = attribute(*child, L"STRING"))
            m_joystickAxisNames[a] = *text;
    }
    for (XMLNode* child : node.getChildren()) {
        if (child->getName() != L"JOY_BUTTON")
            continue;
        const std::wstring* button = attribute(*child, L"BUTTON_NAME");
        const int b = button ? joystickButtonFromName(*button) : 0;
        if (const std::wstring* text = attribute(*child, L"STRING"))
            m_joystickButtonNames[b] = *text;
    }
    for (XMLNode* child : node.getChildren()) {
        if (child->getName() != L"MOUSE_BUTTON")
            continue;
        const std::wstring* button = attribute(*child, L"BUTTON_NAME");
        const int b = button ? mouseButtonFromName(*button) : 0;
        if (const std::wstring* text = attribute(*child, L"STRING"))
            m_mouseButtonNames[b] = *text;
    }
    for (XMLNode* child : node.getChildren()) {
        if (child->getName() == L"KEY")
            applyKey(*child);
    }
}

// Attributes are applied first and child elements after them, so a child wins over an attribute
// for the same column. Where the entry gives nothing, the host's value stays.
void TastaturLayout::applyKey(XMLNode& key) {
    uint8_t k = 0;
    if (const std::wstring* name = attribute(key, L"KEY_NAME")) {
        // Accepts the names and aliases that dikCodeFromName knows. With a missing or unknown name
        // k is 0, and the rest of the entry goes to scan code 0.
        k = dikCodeFromName(*name);
        for (int slot = 1; slot <= 7; ++slot) {
            if (m_keyNames[k][slot].empty())
                m_keyNames[k][slot] = *name;
        }
    }
    static const wchar_t* const columns[3] = {L"CHAR_NORMAL", L"CHAR_SHIFT", L"CHAR_ALTGR"};
    for (int s = Plain; s <= AltGr; ++s) {
        // Changes the character but not its type. If the host left the column at KT_REST, editText
        // still ignores the key until a KEY_TYPE is given too.
        if (const std::wstring* c = attribute(key, columns[s]))
            m_keyChars[k][s] = firstChar(*c);
    }
    if (const std::wstring* text = attribute(key, L"STRING"))
        m_keyNames[k][0] = *text;
    if (const std::wstring* type = attribute(key, L"KEY_TYPE")) {
        const uint32_t t = keyTypeFromName(*type);
        // The attribute on the key covers all three columns; the child elements below can then set
        // a different type for one of them.
        m_keyTypes[k][Plain] = m_keyTypes[k][Shift] = m_keyTypes[k][AltGr] = t;
    }
    for (int s = Plain; s <= AltGr; ++s) {
        const XMLNode* child = key.findChild(columns[s]);
        if (child == nullptr || child->getPropertyCount() == 0)
            continue;
        // The character is the value of the child's first property, whatever that property is
        // called, so the order of attributes in the file matters here.
        m_keyChars[k][s] = firstChar(child->getProperty(0)->getValue());
        if (const std::wstring* type = attribute(*child, L"KEY_TYPE"))
            m_keyTypes[k][s] = keyTypeFromName(*type);
    }
    if (const XMLNode* child = key.findChild(L"STRING"); child && child->getPropertyCount() > 0)
        m_keyNames[k][0] = child->getProperty(0)->getValue();
}

// getChar and getKeyType both choose their column here, so for the same key state a character and
// its type belong together.
int TastaturLayout::column(const KeyState* keys) const {
    if (keys == nullptr)
        return Plain;
    if (keys->isKeyDown(DIK_LSHIFT, true) || keys->isKeyDown(DIK_RSHIFT, true))
        return Shift;
    if (keys->isKeyDown(DIK_RMENU, true))
        return AltGr;
    return Plain;
}

std::wstring TastaturLayout::getKeyName(const uint8_t& scanCode) const {
    return m_keyNames[scanCode][0];
}

// Neighbouring keys can share a name, and the lower code wins: Shift is in slot 2 of both Shift
// keys, and the left one, 0x2A, is found before the right one, 0x36. scanCode is left unchanged
// when nothing matches.
bool TastaturLayout::findKeyByName(const std::wstring& name, uint8_t& scanCode) const {
    for (int c = 0; c < 256; ++c) {
        for (const std::wstring& slot : m_keyNames[c]) {
            if (slot == name) {
                scanCode = static_cast<uint8_t>(c);
                return true;
            }
        }
    }
    return false;
}

bool TastaturLayout::findKeyByChar(const wchar_t& ch, uint8_t& scanCode) const {
    for (int c = 0; c < 256; ++c) {
        for (wchar_t k : m_keyChars[c]) {
            if (k == ch) {
                scanCode = static_cast<uint8_t>(c);
                return true;
            }
        }
    }
    return false;
}

// ch is written only on success, so a caller's earlier value survives a key without a character.
bool TastaturLayout::getChar(const uint8_t& scanCode, wchar_t& ch, const KeyState* keys) const {
    const wchar_t c = m_keyChars[scanCode][column(keys)];
    if (c == 0)
        return false;
    ch = c;
    return true;
}

uint32_t TastaturLayout::getKeyType(const uint8_t& scanCode, const KeyState* keys) const {
    return m_keyTypes[scanCode][column(keys)];
}

// A character is added once for each key and column that types it, so the result can contain
// repeats; a blank typed both plain and with Shift appears twice.
std::wstring TastaturLayout::getTypeableChars() const {
    std::wstring out;
    for (int c = 0; c < 256; ++c) {
        for (int s = Plain; s <= AltGr; ++s) {
            const uint32_t t = m_keyTypes[c][s];
            if (m_keyChars[c][s] != 0 && t != KT_STEUER && t != KT_REST)
                out += m_keyChars[c][s];
        }
    }
    return out;
}

// The key's type picks the branch, then the scan code picks the action. Characters move between
// the two halves of the text, so the cursor position is never stored as a number. Inserting needs
// room below m_maxLength; deleting and moving the cursor do not.
bool TastaturLayout::editText(EditText& text, const uint8_t& scanCode, const KeyState* keys) const {
    const uint32_t t = getKeyType(scanCode, keys);
    const bool full = text.m_textBefore.size() + text.m_textAfter.size() == text.m_maxLength;
    std::wstring& before = text.m_textBefore;
    std::wstring& after = text.m_textAfter;
    switch (t) {
    case KT_REST:
        return false;
    case KT_BACKSPACE:
        // The type alone does not delete: the key must also be DIK_BACK. Other keys given this
        // type in the layout file change nothing.
        if (scanCode == DIK_BACK && !before.empty()) {
            before.pop_back();
            return true;
        }
        return false;
    case KT_STEUER:
        if (scanCode == DIK_BACK && !before.empty()) {
            before.pop_back();
            return true;
        }
        if (scanCode == DIK_DELETE && !after.empty()) {
            after.erase(0, 1);
            return true;
        }
        // Moves one character across the cursor: ab|cd becomes a|bcd. Total length stays the same,
        // so the limit is not consulted.
        if (scanCode == DIK_LEFT && !before.empty() && text.m_cursorMovable) {
            after.insert(after.begin(), before.back());
            before.pop_back();
            return true;
        }
        if (scanCode == DIK_HOME && !before.empty() && text.m_cursorMovable) {
            after = before + after;
            before.clear();
            return true;
        }
        if (scanCode == DIK_RIGHT && !after.empty() && text.m_cursorMovable) {
            before += after.front();
            after.erase(0, 1);
            return true;
        }
        if (scanCode == DIK_END && !after.empty() && text.m_cursorMovable) {
            before += after;
            after.clear();
            return true;
        }
        // Adds a line feed of its own instead of the character in the table, and the line feed
        // counts towards the limit.
        if (scanCode == DIK_RETURN && !full) {
            before += L'\n';
            return true;
        }
        return false;
    default: {
        if (full)
            return false;
        wchar_t c = 0;
        if (!getChar(scanCode, c, keys))
            return false;
        before += c;
        return true;
    }
    }
}

// Both spellings of a keyword give the same type, so KT_SATZ and SATZ both yield 4.
uint32_t TastaturLayout::keyTypeFromName(const std::wstring& keyword) {
    struct Keyword {
        const wchar_t* full;
        const wchar_t* shortForm;
        uint32_t type;
    };
    static const Keyword keywords[] = {
        {L"KT_LETTER", L"LETTER", KT_LETTER},
        {L"KT_NUMBER", L"NUMBER", KT_NUMBER},
        {L"KT_SATZ", L"SATZ", KT_SATZ},
        {L"KT_SONDER", L"SONDER", KT_SONDER},
        {L"KT_STEUER", L"STEUER", KT_STEUER},
        {L"KT_REST", L"REST", KT_REST},
        {L"KT_BACKSPACE", L"BACKSPACE", KT_BACKSPACE},
        {L"KT_DEL", L"DEL", KT_DEL},
    };
    for (const Keyword& k : keywords) {
        if (keyword == k.full || keyword == k.shortForm)
            return k.type;
    }
    return KT_REST;
}

const std::wstring& TastaturLayout::getMouseButtonName(int button) const {
    // The getters return a reference, so an index outside the array needs a string that outlives
    // the call; this shared empty one serves for it.
    static const std::wstring none;
    return button >= 0 && button < 8 ? m_mouseButtonNames[button] : none;
}

const std::wstring& TastaturLayout::getMouseAxisName(OstrelAchse axis) const {
    static const std::wstring none;
    return axis >= 0 && axis < 21 ? m_mouseAxisNames[axis] : none;
}

const std::wstring& TastaturLayout::getJoystickButtonName(int button) const {
    static const std::wstring none;
    return button >= 0 && button < 64 ? m_joystickButtonNames[button] : none;
}

const std::wstring& TastaturLayout::getJoystickAxisName(OstrelAchse axis) const {
    static const std::wstring none;
    return axis >= 0 && axis < 21 ? m_joystickAxisNames[axis] : none;
}

TastaturLayoutManager* TastaturLayoutManager::getInstance() {
    static TastaturLayoutManager instance;
    return &instance;
}

// Gives up the reference held for each layout since load created it. m_active only borrows from
// the same list, so it is cleared and not released.
TastaturLayoutManager::~TastaturLayoutManager() {
    for (TastaturLayout* l : m_layouts)
        l->release();
    m_layouts.clear();
    m_active = nullptr;
    sigActiveLayoutChanged.disconnect_all();
}

void TastaturLayoutManager::load(XMLNode& root) {
    const uint32_t count = root.countChildren(L"TASTATUR_LAYOUT");
    for (uint32_t i = 0; i < count; ++i) {
        XMLNode* node = root.findChild(L"TASTATUR_LAYOUT", static_cast<int32_t>(i));
        if (node == nullptr)
            continue;
        m_layouts.push_back(new TastaturLayout(*node));
        // The first layout becomes active at once, before the others are loaded, so there is an
        // active one even without ACTIVE_LAYOUT. Slots called here see only the layouts loaded so
        // far.
        if (i == 0 && m_layouts.front() != nullptr) {
            TastaturLayout* old = m_active;
            m_active = m_layouts.front();
            sigActiveLayoutChanged.emit(old, m_active);
        }
    }
    if (const XMLAttribute* a = root.findAttribute(L"ACTIVE_LAYOUT")) {
        // A name that matches no layout keeps the current choice. The signal is also sent when the
        // named layout is already active, so slots can receive the same pointer as old and new.
        if (TastaturLayout* found = findLayout(a->getValue())) {
            TastaturLayout* old = m_active;
            m_active = found;
            sigActiveLayoutChanged.emit(old, found);
        }
    }
}

// The layouts are rebuilt in place, so pointers to them and the active choice stay valid, and
// sigActiveLayoutChanged is not sent.
void TastaturLayoutManager::hostLayoutChanged() {
    for (TastaturLayout* layout : m_layouts)
        layout->refreshFromHost();
}

// The search runs backwards, so of several layouts with one name the one loaded last is found.
TastaturLayout* TastaturLayoutManager::findLayout(const std::wstring& name) const {
    for (auto it = m_layouts.rbegin(); it != m_layouts.rend(); ++it) {
        if ((*it)->getName() == name)
            return *it;
    }
    return nullptr;
}

} // namespace Ostrel
