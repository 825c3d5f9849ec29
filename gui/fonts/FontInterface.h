#pragma once
// The font system: the one place through which text is drawn and measured.
// It owns two renderers, one for D3DX fonts and one for bitmap fonts (asked
// first), the text styles by name and the font files installed for the
// process, reads font files and hands every draw request to the renderer
// that has the font.

#include "core/Sigslot.h"
#include "gui/fonts/BitmapFont.h"
#include "gui/fonts/Font.h"
#include "gui/fonts/FontStyle.h"
#include "gui/fonts/FontText.h"
#include "platform/d3dx9/TextPictures.h"

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace Ostrel {

class BaseSprite;
class XMLNode;

// The sprite renderer bitmap text is drawn through: the device's D3DX
// renderer unless a caller points it elsewhere (a label points it at the
// GUI's renderer before it draws).
extern BaseSprite* textSpriteRenderer;

class FontDrawInterface : public sigslot::has_slots {
public:
    FontDrawInterface();
    ~FontDrawInterface() override;
    FontDrawInterface(const FontDrawInterface&) = delete;
    FontDrawInterface& operator=(const FontDrawInterface&) = delete;

    virtual void clearFonts();
    virtual void loadFonts(XMLNode& root) = 0;
    virtual void createFonts();
    virtual void drawFontText(FontText& text);
    virtual void renderText(Font* font, const std::wstring& text, RECT& rect, const uint32_t& format,
                            FontStyle* style) = 0;
    virtual void renderText(const std::wstring& fontName, const std::wstring& text, RECT& rect,
                            const uint32_t& format, FontStyle* style) = 0;
    virtual void renderText(const std::wstring& fontName, const std::wstring& text, RECT& rect,
                            const uint32_t& format, const std::wstring& styleName) = 0;
    virtual void preloadText(const std::wstring& fontName, const std::wstring& text);
    virtual bool isOwnFont(Font* font) = 0;
    virtual bool isOwnText(FontText* text) = 0;
    virtual bool hasFont(const std::wstring& fontName);
    virtual void onBeforeReset() {}
    virtual void onAfterReset() {}
    virtual bool addFont(Font* font);
    virtual bool removeFont(Font* font);

    // The font of that name in this renderer, or null (no reference added).
    Font* getFont(const std::wstring& name) const;
    bool areFontsCreated() const { return m_fontsCreated; }
    size_t getFontCount() const { return m_fonts.size(); }

protected:
    std::map<std::wstring, Font*> m_fonts;
    bool m_fontsCreated = false;
};

class BitmapFontInterface : public FontDrawInterface {
public:
    ~BitmapFontInterface() override;

    void clearFonts() override;
    void loadFonts(XMLNode& root) override;
    void drawFontText(FontText& text) override;
    void renderText(Font* font, const std::wstring& text, RECT& rect, const uint32_t& format,
                    FontStyle* style) override;
    void renderText(const std::wstring& fontName, const std::wstring& text, RECT& rect, const uint32_t& format,
                    FontStyle* style) override;
    void renderText(const std::wstring& fontName, const std::wstring& text, RECT& rect, const uint32_t& format,
                    const std::wstring& styleName) override;
    bool isOwnFont(Font* font) override;
    bool isOwnText(FontText* text) override;
    bool addFont(Font* font) override;

    void createFonts() override;
    bool removeFont(Font* font) override;

    bool addBitmapFontData(BitmapFontData* data);
    BitmapFontData* findBitmapFontData(const std::wstring& name) const;
    // Layouts kept from earlier calls and texts composed into pictures (for the tests).
    size_t keptLayoutCount() const { return m_layouts.size(); }
    size_t pictureCount() const { return m_pictures.count(); }
    // The layouts and the pictures made of them; pictures a batch may still
    // hold are let go later. A font whose atlas goes calls it: its kept
    // layouts point at the atlas's glyphs.
    void forgetLayouts();

private:
    // A text drawn again with the same font, flags and rectangle (a label in
    // every frame) reuses its layout; the colours come from the style of each
    // call. Forgotten whenever fonts or their data change.
    struct LayoutKey {
        const Font* font = nullptr;
        const BitmapFontData* data = nullptr;
        float height = 0.f;
        uint32_t format = 0;
        RECT rect{};
        std::wstring text;
        bool operator==(const LayoutKey& o) const;
    };
    struct LayoutKeyHash {
        size_t operator()(const LayoutKey& k) const;
    };
    const BitmapFontText& laidOut(Font* font, const std::wstring& text, const RECT& rect, const uint32_t& format,
                                  const FontStyle& style);
    // `kept`: a layout of the store, which may go as one picture.
    void drawLines(const std::vector<BitmapTextLine>& lines, const FontStyle& style,
                   const BitmapFontText* kept = nullptr);
    bool composePicture(const BitmapFontText& laid, const std::vector<D3DXTextLayer>& layers, size_t shadows,
                        D3DXTextImage& image);

    // A kept layout drawn in the same layers again: one picture.
    struct PictureKey {
        const BitmapFontText* laid = nullptr;
        std::vector<D3DXTextLayer> layers;
        size_t shadows = 0; // the first layers, a drop shadow under every glyph; the rings follow glyph by glyph
        bool operator==(const PictureKey& o) const {
            return laid == o.laid && shadows == o.shadows && layers == o.layers;
        }
    };
    struct PictureKeyHash {
        size_t operator()(const PictureKey& k) const;
    };

    std::vector<BitmapFontData*> m_data;
    std::unordered_map<LayoutKey, BitmapFontText, LayoutKeyHash> m_layouts;
    d3dx::TextPictureStore<PictureKey, PictureKeyHash> m_pictures;
    PictureKey m_pictureProbe;
};

class D3DXFontInterface : public FontDrawInterface {
public:
    static D3DXFontInterface* getInstance();

    D3DXFontInterface();
    ~D3DXFontInterface() override;

    void createAllFonts();
    void loadFontFile(XMLNode& root);
    void loadFontStyles(XMLNode& root);
    void loadFontResourcesAndFonts(XMLNode& root);

    void drawText(const std::wstring& fontName, const std::wstring& text, RECT& rect, const uint32_t& format,
                  const std::wstring& styleName);
    void drawText(const std::wstring& fontName, const std::wstring& text, RECT& rect, const uint32_t& format,
                  FontStyle* style);
    void drawText(Font* font, const std::wstring& text, RECT& rect, const uint32_t& format, FontStyle* style);

    Font* findFont(const std::wstring& name) const;
    FontStyle* findFontStyle(const std::wstring& name) const;
    FontResourceHandle* findFontResource(const std::wstring& name) const;
    bool addFontResource(FontResourceHandle* resource);

    BitmapFontInterface& getBitmapInterface() { return m_bitmap; }

    // The D3DX renderer.
    void loadFonts(XMLNode& root) override;
    void renderText(Font* font, const std::wstring& text, RECT& rect, const uint32_t& format,
                    FontStyle* style) override;
    void renderText(const std::wstring& fontName, const std::wstring& text, RECT& rect, const uint32_t& format,
                    FontStyle* style) override;
    void renderText(const std::wstring& fontName, const std::wstring& text, RECT& rect, const uint32_t& format,
                    const std::wstring& styleName) override;
    bool isOwnFont(Font* font) override;
    bool isOwnText(FontText* text) override;
    bool addFont(Font* font) override;

private:
    void drawD3DX(D3DXFont& font, const std::wstring& text, RECT& rect, const uint32_t& format,
                  const FontStyle& style);
    void drawIntoBatch(D3DXFont& font, const std::wstring& text, RECT& rect, const uint32_t& format,
                       const FontStyle& style, BaseSprite& sprite);

    BitmapFontInterface m_bitmap;
    std::map<std::wstring, FontStyle*> m_styles;
    std::vector<FontDrawInterface*> m_renderers;
    std::vector<FontResourceHandle*> m_resources;
};

} // namespace Ostrel
