#pragma once
// Keyboard layouts: what a scan code is called and what it types plain, with
// Shift and with AltGr. A layout is built from the host keyboard layout and
// then corrected from a TASTATUR_LAYOUT element of "tastaturlayout.lay". The
// manager keeps every loaded layout and the active one; EditText applies one
// key to a line of text for the console and the GUI's edit fields.

#include "core/NamedObject.h"
#include "core/Sigslot.h"
#include "engine/input/InputState.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Ostrel {

class XMLNode;

// One bit each; a key's type is always exactly one of them.
enum KeyType : uint32_t {
    KT_LETTER = 1,
    KT_NUMBER = 2,
    KT_SATZ = 4,       // punctuation
    KT_SONDER = 8,     // other printable characters (blank, symbols)
    KT_STEUER = 16,    // control and editing keys
    KT_REST = 32,      // no character
    KT_BACKSPACE = 64, // acts as Backspace (only from the layout file)
    KT_DEL = 128,      // only from the layout file; edits like a printable type
};

// A text split at its cursor while one key is applied to it.
class EditText {
public:
    EditText(const std::wstring& text, const wchar_t& cursorChar, uint32_t cursorPos,
             const uint32_t& maxLength, const bool& cursorMovable);

    std::wstring getText(const bool& withCursor) const;

    std::wstring m_textBefore;
    std::wstring m_textAfter;
    uint32_t m_maxLength;
    wchar_t m_cursorChar;
    bool m_cursorMovable;
};

class TastaturLayout : public NamedObject {
public:
    // Builds from the host layout, then applies the TASTATUR_LAYOUT element.
    explicit TastaturLayout(XMLNode& node);
    ~TastaturLayout() override;

    std::wstring getKeyName(const uint8_t& scanCode) const;
    // First key, by ascending scan code and name slot, with exactly that name.
    bool findKeyByName(const std::wstring& name, uint8_t& scanCode) const;
    // First key, by ascending scan code, typing ch plain, with Shift or with AltGr.
    bool findKeyByChar(const wchar_t& ch, uint8_t& scanCode) const;
    // The column: Shift when a Shift key is down, else AltGr when right Alt is,
    // else plain; plain without a key state.
    bool getChar(const uint8_t& scanCode, wchar_t& ch, const KeyState* keys) const;
    uint32_t getKeyType(const uint8_t& scanCode, const KeyState* keys) const;
    // Every character of every column whose type is neither KT_STEUER nor KT_REST.
    std::wstring getTypeableChars() const;
    // Applies one key; true when it changed the text or moved the cursor.
    bool editText(EditText& text, const uint8_t& scanCode, const KeyState* keys) const;

    // KT_REST for anything that is not a keyword (case matters).
    static uint32_t keyTypeFromName(const std::wstring& keyword);

    // Display texts from the layout file (empty when it gave none).
    const std::wstring& getMouseButtonName(int button) const;
    const std::wstring& getMouseAxisName(OstrelAchse axis) const;
    const std::wstring& getJoystickButtonName(int button) const;
    const std::wstring& getJoystickAxisName(OstrelAchse axis) const;

    // Reads the host's keys again (the player switched the keyboard layout),
    // then the layout file's own entries over them as at the start.
    void refreshFromHost();

private:
    void buildFromHost();
    void apply(XMLNode& node);
    void applyKey(XMLNode& key);
    int column(const KeyState* keys) const;

    std::unique_ptr<XMLNode> m_source;
    wchar_t m_keyChars[256][3];
    std::wstring m_keyNames[256][8];
    uint32_t m_keyTypes[256][3];
    std::wstring m_mouseButtonNames[8];
    std::wstring m_mouseAxisNames[21];
    std::wstring m_joystickButtonNames[64];
    std::wstring m_joystickAxisNames[21];
};

class TastaturLayoutManager : public sigslot::has_slots {
public:
    static TastaturLayoutManager* getInstance();

    TastaturLayoutManager() = default;
    ~TastaturLayoutManager() override;
    TastaturLayoutManager(const TastaturLayoutManager&) = delete;
    TastaturLayoutManager& operator=(const TastaturLayoutManager&) = delete;

    // Appends a layout per TASTATUR_LAYOUT child, then applies ACTIVE_LAYOUT.
    void load(XMLNode& root);
    // Null until a load found a layout. Borrowed.
    TastaturLayout* getActiveLayout() const { return m_active; }
    // By object name, from the last loaded layout back.
    TastaturLayout* findLayout(const std::wstring& name) const;
    const std::vector<TastaturLayout*>& getLayouts() const { return m_layouts; }

    // Every layout reads the host's keys again.
    void hostLayoutChanged();

    // Old and new active layout.
    sigslot::signal2<TastaturLayout*, TastaturLayout*> sigActiveLayoutChanged;

private:
    std::vector<TastaturLayout*> m_layouts;
    TastaturLayout* m_active = nullptr;
};

} // namespace Ostrel
