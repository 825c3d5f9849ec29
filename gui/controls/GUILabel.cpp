/*
 * Shows a text, given literally or by a language id, in a font and a style that follows the
 * enabled and hover state. Parameters and templates only store names, and fonts or styles that
 * cannot be found yet are looked up again when the label is measured or drawn. drawSelf and
 * calcTextRect both go through getText and currentStyle, so measuring and drawing agree on text
 * and style. The label holds a counted reference to its font and listens to its signal, and both
 * must be given up together.
 */
#include "gui/controls/GUILabel.h"
#include "engine/ScreenChanges.h"

#include "core/data/XMLNode.h"
#include "engine/OstrelEngine.h"
#include "gui/GUIData.h"
#include "gui/GUISprite.h"
#include "gui/GUIWindowDrawer.h"
#include "gui/fonts/Font.h"
#include "gui/fonts/FontInterface.h"

#include <algorithm>

namespace Ostrel {

namespace {

struct FlagWord {
    const wchar_t* word;
    uint32_t value;
};

constexpr FlagWord kFlagWords[] = {
    {L"LEFT", LABEL_LEFT},       {L"TOP", LABEL_TOP},         {L"CENTER", LABEL_CENTER},
    {L"RIGHT", LABEL_RIGHT},     {L"VCENTER", LABEL_VCENTER}, {L"BOTTOM", LABEL_BOTTOM},
    {L"WORDBREAK", LABEL_WORDBREAK}, {L"NOCLIP", LABEL_NOCLIP},
};

// The match is exact, case included. An unknown word yields 0 and so adds nothing when the caller
// ORs it in.
uint32_t flagOf(const std::wstring& word) {
    for (const FlagWord& f : kFlagWords)
        if (word == f.word)
            return f.value;
    return 0;
}

D3DXCOLOR times(const D3DXCOLOR& a, const D3DXCOLOR& b) {
    return D3DXCOLOR(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a);
}

// Points the bitmap text at the GUI's batch for the life of the object.
class TextIntoGuiBatch {
public:
    // textSpriteRenderer is a global, so the old value is kept and put back by the destructor,
    // which also covers the early returns in drawSelf. Without a GUI renderer the global stays as
    // it was.
    TextIntoGuiBatch() : m_saved(textSpriteRenderer) {
        if (BaseSprite* gui = guiSpriteRenderer())
            textSpriteRenderer = gui;
    }
    ~TextIntoGuiBatch() { textSpriteRenderer = m_saved; }
    TextIntoGuiBatch(const TextIntoGuiBatch&) = delete;
    TextIntoGuiBatch& operator=(const TextIntoGuiBatch&) = delete;

private:
    BaseSprite* m_saved;
};

} // namespace

void GUILabel::initDefaults() {
    m_options.m_activateParent = true;
}

// Defaults come first, then the template, then LABEL_PARAMS, so each later source overrides the
// earlier ones.
GUILabel::GUILabel(XMLNode& node) : GUIWindow(node) {
    initDefaults();
    applyTemplate(m_preTemplate);
    if (XMLNode* params = node.findChild(L"LABEL_PARAMS"))
        readLabelParams(*params);
}

GUILabel::GUILabel(const std::wstring& name) : GUIWindow(name) {
    initDefaults();
}

// The font is shared, not duplicated: the copy takes its own reference and its own signal
// connection, matching what its destructor gives back.
GUILabel::GUILabel(const GUILabel& o)
    : GUIWindow(o), m_fontName(o.m_fontName), m_flags(o.m_flags), m_font(o.m_font), m_useTextId(o.m_useTextId),
      m_text(o.m_text), m_textId(o.m_textId), m_showCursor(o.m_showCursor), m_cursorPos(o.m_cursorPos),
      m_cursorChar(o.m_cursorChar) {
    for (int i = 0; i < 3; ++i) {
        m_styleNames[i] = o.m_styleNames[i];
        m_styles[i] = o.m_styles[i];
        m_styleResolved[i] = o.m_styleResolved[i];
    }
    if (m_font) {
        m_font->addRef();
        m_font->sigChanged.connect(this, &GUILabel::onFontChanged);
    }
}

GUILabel::~GUILabel() {
    if (m_font) {
        // Disconnect before release, because the release may drop the last reference to the font.
        m_font->sigChanged.disconnect(this);
        m_font->release();
        m_font = nullptr;
    }
}

GUIWindow* GUILabel::clone() {
    return new GUILabel(*this);
}

void GUILabel::onFontChanged(Font& font) {
    (void)font;
}

// ---------------------------------------------------------------------------
// Parameters

void GUILabel::readLabelParams(XMLNode& node) {
    // FONT_STYLENAME fills all three slots, and the two specific attributes then replace slot 1
    // (marked) and slot 2 (disabled). Read in another order, the general name would wipe out the
    // specific ones.
    std::wstring style;
    if (guidata::readText(node, L"FONT_STYLENAME", style))
        m_styleNames[0] = m_styleNames[1] = m_styleNames[2] = style;
    guidata::readText(node, L"FONT_STYLENAME_MARK", m_styleNames[1]);
    guidata::readText(node, L"FONT_STYLENAME_DISABLED", m_styleNames[2]);
    bool flag = false;
    if (guidata::readBool(node, L"INPUT_IGNORE", flag))
        m_options.m_inputIgnore = flag ? 1u : 0u;
    guidata::readBool(node, L"ACTIVATE_PARENT", m_options.m_activateParent);
    guidata::readText(node, L"FONT_NAME", m_fontName);
    // When both attributes are present TEXT_ID wins, because it is read last.
    if (guidata::readText(node, L"TEXT", m_text))
        m_useTextId = false;
    if (guidata::readText(node, L"TEXT_ID", m_textId))
        m_useTextId = true;
    // Flags replace the earlier set instead of adding to it, and a FLAGS child node in turn
    // replaces the FLAGS attribute.
    if (const XMLAttribute* a = node.findAttribute(L"FLAGS")) {
        m_flags = 0;
        for (const std::wstring& w : guidata::words(a->getValue()))
            m_flags |= flagOf(w);
    }
    if (const XMLNode* flags = node.findChild(L"FLAGS")) {
        m_flags = 0;
        for (const XMLProperty* item : flags->getProperties())
            m_flags |= flagOf(item->getValue());
    }
    if (const XMLNode* drawer = node.findChild(L"DRAWER"))
        if (GUIWindowDrawer* made = GUIWindowDrawer::create(*drawer))
            setDrawer(made);
    // Runs even if no name was given here, so names that came from a template or the defaults are
    // looked up too.
    for (unsigned i = 0; i < 3; ++i)
        setFontStyle(m_styleNames[i], i);
    setFont(m_fontName);
}

// ---------------------------------------------------------------------------
// Text, font and styles

void GUILabel::setText(const std::wstring& text) {
    // The partial redraw below is only for literal text. Leaving id mode reports a general screen
    // change.
    if (m_useTextId) {
        noteScreenChange();
    } else if (text != m_text) {
        // Only the label's own place changes: where the old text was and
        // where the new one goes (a clock ticking redraws that much).
        // A hidden label changes nothing on the screen; a shown one without
        // its font yet cannot be measured.
        RECT area{0, 0, 0, 0};
        const bool shown = isShownOnScreen();
        if (shown && !m_font) {
            noteScreenChange();
        } else if (shown) {
            RECT before;
            calcTextRect(before);
            // Assigned between the two measurements because calcTextRect reads the text through
            // getText. If box and old text span x 100 to 200 and the new text ends at 230, the
            // reported area runs from 84 to 246.
            m_text = text;
            RECT after;
            calcTextRect(after);
            const RECT box = windowRect();
            // Room for outlines and shadows drawn around the glyphs.
            constexpr LONG kGlyphMargin = 16;
            area = RECT{std::min({box.left, before.left, after.left}) - kGlyphMargin,
                        std::min({box.top, before.top, after.top}) - kGlyphMargin,
                        std::max({box.right, before.right, after.right}) + kGlyphMargin,
                        std::max({box.bottom, before.bottom, after.bottom}) + kGlyphMargin};
            noteScreenChangeIn(area);
        } else {
            noteScreenChangeIn(area);
        }
    }
    m_text = text;
    m_useTextId = false;
    // The extra reference keeps the label alive until emit returns, even if a handler releases it.
    // The signal is sent even when the text is unchanged.
    addRef();
    sigLabelChanged.emit(*this);
    release();
}

void GUILabel::setTextId(const std::wstring& id) {
    noteScreenChange();
    m_textId = id;
    m_useTextId = true;
    addRef();
    sigLabelChanged.emit(*this);
    release();
}

std::wstring GUILabel::getText() const {
    // The id is looked up on every call and the result is not cached in the label.
    if (m_useTextId)
        return OstrelEngine::getInstance()->getLanguageManager()->getString(m_textId);
    return m_text;
}

void GUILabel::setFont(const std::wstring& name) {
    noteScreenChange();
    if (m_font) {
        m_font->sigChanged.disconnect(this);
        m_font->release();
        m_font = nullptr;
    }
    // The name is stored even when no font is found, so that drawSelf and calcTextRect can try
    // again with it.
    m_fontName = name;
    m_font = D3DXFontInterface::getInstance()->findFont(name);
    if (m_font) {
        m_font->addRef();
        m_font->sigChanged.connect(this, &GUILabel::onFontChanged);
    }
}

// Slots are 0 normal, 1 marked and 2 disabled; a higher index is ignored. The style is copied by
// value. If the name is unknown, the slot keeps its old values and stays unresolved, so
// resolveStyles retries it.
void GUILabel::setFontStyle(const std::wstring& name, unsigned index) {
    if (index > 2)
        return;
    if (m_styleNames[index] != name)
        noteScreenChange();
    m_styleNames[index] = name;
    FontStyle* found = D3DXFontInterface::getInstance()->findFontStyle(name);
    if (found)
        m_styles[index] = *found;
    m_styleResolved[index] = found != nullptr;
}

void GUILabel::resolveStyles() {
    for (unsigned i = 0; i < 3; ++i)
        if (!m_styleResolved[i])
            setFontStyle(m_styleNames[i], i);
}

FontStyle GUILabel::chooseStyle() {
    return currentStyle();
}

// Returns a reference to the scratch member m_drawStyle, which the next call writes again.
// drawSelf tints that object in place, so the disabled style is copied into it too; returning
// m_styles[2] itself would let the tint pile up draw after draw.
FontStyle& GUILabel::currentStyle() {
    resolveStyles();
    if (!isEnabledInChain()) {
        m_drawStyle = m_styles[2];
        return m_drawStyle;
    }
    // With m_activateParent set, the label lights up with its parent's hover state, not its own.
    const double h = m_options.m_activateParent && m_parent ? m_parent->getInputTimes().m_hoverBlend
                                                            : m_inputTimes.m_hoverBlend;
    FontStyle::blendInto(m_drawStyle, m_styles[0], m_styles[1], float(h));
    return m_drawStyle;
}

RECT GUILabel::windowRect() const {
    // The casts cut the fraction off towards zero: 10.9 becomes 10.
    return RECT{LONG(m_rect.left), LONG(m_rect.top), LONG(m_rect.right), LONG(m_rect.bottom)};
}

// ---------------------------------------------------------------------------
// Drawing and measuring

void GUILabel::drawSelf() {
    GUIWindow::drawSelf();
    const double alpha = getEffectiveAlpha();
    TextIntoGuiBatch into;
    std::wstring text = getText();
    // A cursor inside the text is inserted as a character: "abc" with position 1 and '|' becomes
    // "a|bc". The unsigned cast turns a negative position into a huge one, which counts as the end
    // of the text.
    if (m_showCursor && uint32_t(m_cursorPos) < text.size())
        text.insert(text.begin() + m_cursorPos, m_cursorChar);
    if (!m_font)
        setFont(m_fontName);
    if (!m_font)
        return;
    FontStyle& style = currentStyle();
    D3DXCOLOR m(1.0f, 1.0f, 1.0f, float(alpha));
    if (m_drawer) {
        m = m_drawer->getColor();
        m.a = float(double(m.a) * alpha);
    }
    style.m_colorVG = times(style.m_colorVG, m);
    style.m_colorHG = times(style.m_colorHG, m);
    D3DXFontInterface* fonts = D3DXFontInterface::getInstance();
    const RECT box = windowRect();
    if (!text.empty()) {
        RECT r = box;
        fonts->drawText(m_font, text, r, m_flags, &style);
    }
    // An inserted cursor has made the text longer, so this test fails for it and it is not drawn
    // twice.
    if (m_showCursor && uint32_t(m_cursorPos) >= text.size()) {
        const std::wstring cursor(1, m_cursorChar);
        if (text.empty()) {
            RECT r = box;
            fonts->drawText(m_font, cursor, r, m_flags, &style);
            return;
        }
        RECT bounds = box;
        fonts->drawText(m_font, text, bounds, m_flags | LABEL_CALCRECT, &style);
        RECT size = box;
        fonts->drawText(m_font, cursor, size, m_flags | LABEL_CALCRECT, &style);
        const LONG w = size.right - size.left;
        const LONG h = size.bottom - size.top;
        // The end cursor sits right of the measured text, level with its bottom. Text bounds of
        // 10, 5, 50, 25 and a cursor of 4 by 18 give 50, 7, 54, 25.
        RECT at{bounds.right, bounds.bottom - h, bounds.right + w, bounds.bottom};
        fonts->drawText(m_font, cursor, at, m_flags | LABEL_NOCLIP, &style);
    }
}

// Text may reach beyond the label's window, so the result is the union of both rectangles.
FRECT GUILabel::getDrawnRect() {
    RECT text;
    calcTextRect(text);
    const FRECT& box = getRect();
    return FRECT(std::min(box.left, float(text.left)), std::min(box.top, float(text.top)),
                 std::max(box.right, float(text.right)), std::max(box.bottom, float(text.bottom)));
}

RECT& GUILabel::calcTextRect(RECT& out) {
    out = windowRect();
    const std::wstring text = getText();
    FontStyle style = chooseStyle();
    if (!m_font)
        setFont(m_fontName);
    // Without a font the result is just the window rectangle.
    if (!m_font)
        return out;
    D3DXFontInterface::getInstance()->drawText(m_font, text, out, m_flags | LABEL_CALCRECT | LABEL_NOCLIP, &style);
    return out;
}

// ---------------------------------------------------------------------------
// Templates

void GUILabel::copyFromTemplate(GUIWindow* templ, const unsigned& mask) {
    GUIWindow::copyFromTemplate(templ, mask);
    auto* t = dynamic_cast<GUILabel*>(templ);
    if (!t || t == this)
        return;
    const uint32_t m = t->getTemplateForMask() & mask;
    // The three fields move together, so the label keeps a matching text, id and choice between
    // them. They are set directly, without sigLabelChanged.
    if (m & TEMPLATE_TEXTIDS) {
        m_textId = t->m_textId;
        m_text = t->m_text;
        m_useTextId = t->m_useTextId;
    }
    if (m & TEMPLATE_FONTSTYLES) {
        for (unsigned i = 0; i < 3; ++i)
            setFontStyle(t->m_styleNames[i], i);
        setFont(t->m_fontName);
    }
    if (m & TEMPLATE_OPTIONS)
        m_flags = t->m_flags;
}

} // namespace Ostrel
