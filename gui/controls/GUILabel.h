#pragma once
// The text control: one text, literal or looked up by text id at every
// draw, in a named font with three named styles (normal, highlight by hover,
// disabled), an optional edit cursor, and the measure of the text's bounds.

#include "gui/GUIWindow.h"
#include "gui/fonts/FontStyle.h"

#include <cstdint>
#include <string>

namespace Ostrel {

class Font;

// FLAGS words: the DrawText format flags.
enum LabelFormatFlags : uint32_t {
    LABEL_LEFT = 0,
    LABEL_TOP = 0,
    LABEL_CENTER = 0x1,
    LABEL_RIGHT = 0x2,
    LABEL_VCENTER = 0x4,
    LABEL_BOTTOM = 0x8,
    LABEL_WORDBREAK = 0x10,
    LABEL_NOCLIP = 0x100,
    LABEL_CALCRECT = 0x400,
};

class GUILabel : public GUIWindow {
public:
    sigslot::signal1<GUILabel&> sigLabelChanged;

    explicit GUILabel(XMLNode& node);
    explicit GUILabel(const std::wstring& name);
    GUILabel(const GUILabel& other);
    ~GUILabel() override;

    GUIWindow* clone() override;
    void drawSelf() override;
    // The box and the text, which may run past it.
    FRECT getDrawnRect() override;
    void copyFromTemplate(GUIWindow* templ, const unsigned& mask) override;

    // A LABEL_PARAMS block on top of the present values.
    void readLabelParams(XMLNode& node);

    void setText(const std::wstring& text);
    void setTextId(const std::wstring& id);
    // The language text of the text id, or the literal text.
    std::wstring getText() const;
    std::wstring getTextId() const { return m_textId; }
    bool usesTextId() const { return m_useTextId; }

    void setFont(const std::wstring& name);
    void setFontStyle(const std::wstring& name, unsigned index);
    Font* getFont() const { return m_font; }
    const std::wstring& getFontName() const { return m_fontName; }
    const std::wstring& getStyleName(unsigned index) const { return m_styleNames[index < 3 ? index : 0]; }
    const FontStyle& getStyle(unsigned index) const { return m_styles[index < 3 ? index : 0]; }
    bool isStyleResolved(unsigned index) const { return index < 3 && m_styleResolved[index]; }
    uint32_t getFlags() const { return m_flags; }
    void setFlags(uint32_t flags) { m_flags = flags; }

    // The rectangle the present text needs in the present style, within the label.
    RECT& calcTextRect(RECT& out);

    void setCursorVisible(bool on) { m_showCursor = on; }
    void setCursorPos(int32_t pos) { m_cursorPos = pos; }
    void setCursorChar(wchar_t c) { m_cursorChar = c; }
    bool isCursorVisible() const { return m_showCursor; }
    int32_t getCursorPos() const { return m_cursorPos; }
    wchar_t getCursorChar() const { return m_cursorChar; }

    // The style of the present state: normal and highlight blended by hover, or disabled.
    FontStyle chooseStyle();

private:
    void initDefaults();
    void resolveStyles();
    // chooseStyle into m_drawStyle, which is kept between frames.
    FontStyle& currentStyle();
    void onFontChanged(Font& font);
    RECT windowRect() const;

    std::wstring m_fontName = L"default";
    std::wstring m_styleNames[3] = {L"default", L"default", L"default"};
    uint32_t m_flags = LABEL_CENTER | LABEL_VCENTER | LABEL_WORDBREAK;
    Font* m_font = nullptr;
    FontStyle m_styles[3];
    FontStyle m_drawStyle;
    bool m_styleResolved[3] = {false, false, false};
    bool m_useTextId = false;
    std::wstring m_text;
    std::wstring m_textId;
    bool m_showCursor = false;
    int32_t m_cursorPos = -1;
    wchar_t m_cursorChar = 0;
};

} // namespace Ostrel
