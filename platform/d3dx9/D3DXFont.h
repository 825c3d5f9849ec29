#pragma once
// D3DX fonts: text drawn and measured through a glyph cache. Glyphs are
// rasterised with FreeType (through the GDI layer's faces) into managed
// textures of white texels whose alpha is the coverage, and drawn with a
// sprite object, each glyph tinted by the text colour.
//
// Layout, as the game's DrawText calls use it: lines break at line feeds (a
// carriage return, alone or before a line feed, counts as one break), and
// with DT_WORDBREAK also between words where a line would grow wider than the
// rectangle (a word wider than the rectangle stands alone on its line; the
// blanks at a break are dropped). Tabs count as blanks. Each line is a cell
// high. DT_CENTER / DT_RIGHT align each line; DT_VCENTER / DT_BOTTOM place
// the block of lines. Glyphs are cut at the rectangle unless DT_NOCLIP.
// DT_CALCRECT draws nothing and sets the rectangle to the extent of the laid-
// out lines (for an empty text: its top-left corner, no size).

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/D3DXSprite.h"
#include "platform/d3dx9/TextPictures.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace gdi {
class SizedFont;
}

constexpr DWORD DT_TOP = 0x0;
constexpr DWORD DT_LEFT = 0x0;
constexpr DWORD DT_CENTER = 0x1;
constexpr DWORD DT_RIGHT = 0x2;
constexpr DWORD DT_VCENTER = 0x4;
constexpr DWORD DT_BOTTOM = 0x8;
constexpr DWORD DT_WORDBREAK = 0x10;
constexpr DWORD DT_SINGLELINE = 0x20;
constexpr DWORD DT_EXPANDTABS = 0x40;
constexpr DWORD DT_NOCLIP = 0x100;
constexpr DWORD DT_CALCRECT = 0x400;

struct D3DXFONT_DESCW {
    INT Height = 0;
    UINT Width = 0;
    UINT Weight = 0;
    UINT MipLevels = 0;
    BOOL Italic = FALSE;
    BYTE CharSet = 0;
    BYTE OutputPrecision = 0;
    BYTE Quality = 0;
    BYTE PitchAndFamily = 0;
    wchar_t FaceName[32] = {};
};

// One glyph of a laid-out text: the part of a cache page to draw, and where
// its top-left texel goes in render-target pixels. The glyph's coverage
// (0..255, the alpha of the page's texels) is kept beside the page for
// callers that compose texts on the CPU: `coverage` points at the source's
// top-left texel, rows `coveragePitch` bytes apart.
struct D3DXGlyphQuad {
    IDirect3DTexture9* page = nullptr; // no reference held; lives as long as the font
    RECT source{};
    LONG x = 0;
    LONG y = 0;
    const uint8_t* coverage = nullptr; // lives as long as the font
    int coveragePitch = 0;
};

class ID3DXFont : public IUnknown {
public:
    HRESULT GetDevice(IDirect3DDevice9** device);
    HRESULT GetDescW(D3DXFONT_DESCW* desc);

    // Draws (or with DT_CALCRECT measures) `count` characters of the text
    // (-1: up to its end) into the rectangle through the sprite, or through
    // a sprite of the font's own when it is null; a sprite without an open
    // batch gets one for the call. Returns the height of the text block.
    INT DrawTextW(ID3DXSprite* sprite, const wchar_t* text, INT count, RECT* rect, DWORD format,
                  D3DCOLOR colour);
    // Lays out `count` characters (-1: up to the end) as DrawTextW draws them
    // and appends the visible glyphs, cut at the rectangle unless DT_NOCLIP,
    // to `quads`; for a renderer that batches the glyphs with other sprites.
    // DT_CALCRECT measures as DrawTextW does and appends nothing. Returns
    // the height of the text block.
    INT LayoutTextW(const wchar_t* text, INT count, RECT* rect, DWORD format, std::vector<D3DXGlyphQuad>& quads);
    // The text laid out as LayoutTextW does and its layers drawn in order,
    // each blended over the ones before it, composed into one picture: drawn
    // once with alpha blending it gives what the layers give glyph by glyph,
    // to within a level of each channel. A text is composed on the second
    // call with the same text, rectangle size, flags and layers (a label
    // drawn in every frame; see TextPictures.h). False when there is no
    // picture (yet): the caller draws the glyphs.
    bool TextImageW(const wchar_t* text, INT count, const RECT& rect, DWORD format, const D3DXTextLayer* layers,
                    size_t layerCount, D3DXTextImage& image);
    size_t textImageCount() const { return m_images.count(); }
    size_t textImageTexels() const { return m_images.texels(); }
    // Puts the glyphs into the cache ahead of drawing.
    HRESULT PreloadCharacters(UINT first, UINT last);
    HRESULT PreloadTextW(const wchar_t* text, INT count);

    // The font's own sprite is a default-pool object; the cache textures are
    // managed and survive a reset.
    HRESULT OnLostDevice();
    HRESULT OnResetDevice();

    // What the tests and the atlas code look at.
    int lineHeight() const;
    int ascent() const;
    const std::wstring& familyName() const;
    size_t cachedGlyphCount() const { return m_glyphs.size(); }
    size_t pageCount() const { return m_pages.size(); }
    // Width in pixels of one line of text as DrawTextW would lay it out.
    int measureLine(const std::wstring& text);

private:
    friend HRESULT D3DXCreateFontW(IDirect3DDevice9* device, INT height, UINT width, UINT weight, UINT mipLevels,
                                   BOOL italic, DWORD charSet, DWORD outputPrecision, DWORD quality,
                                   DWORD pitchAndFamily, const wchar_t* faceName, ID3DXFont** font);
    ID3DXFont(IDirect3DDevice9* device, std::shared_ptr<gdi::SizedFont> font, const D3DXFONT_DESCW& desc);
    ~ID3DXFont() override;

    struct Glyph {
        int page = -1; // -1: nothing to draw (a blank)
        RECT source{};
        int left = 0; // from the pen to the bitmap's first column
        int top = 0;  // from the line's top to the bitmap's first row
        int advance = 0;
        std::vector<uint8_t> coverage; // source width x height
    };
    struct Line {
        std::vector<const Glyph*> glyphs;
        int width = 0;
    };

    const Glyph& glyph(char32_t code);
    bool addPage(int width, int height);
    std::vector<Line> layout(const wchar_t* text, size_t length, int maxWidth, DWORD format);
    void layoutLines(const wchar_t* text, size_t length, int maxWidth, DWORD format, std::vector<Line>& lines);

    IDirect3DDevice9* m_device;
    std::shared_ptr<gdi::SizedFont> m_font;
    D3DXFONT_DESCW m_desc;
    ID3DXSprite* m_sprite = nullptr;
    std::unordered_map<char32_t, Glyph> m_glyphs;
    std::vector<IDirect3DTexture9*> m_pages;
    std::vector<int> m_pageWidths;
    std::vector<int> m_pageHeights;
    // Packing cursor in the last page: shelves of glyph rows.
    int m_cursorX = 0;
    int m_cursorY = 0;
    int m_shelfHeight = 0;
    struct ImageKey {
        std::wstring text;
        LONG width = 0;
        LONG height = 0;
        DWORD format = 0;
        std::vector<D3DXTextLayer> layers;
        bool operator==(const ImageKey& o) const;
    };
    struct ImageKeyHash {
        size_t operator()(const ImageKey& k) const;
    };
    bool composeImage(const ImageKey& key, D3DXTextImage& image);

    d3dx::TextPictureStore<ImageKey, ImageKeyHash> m_images;
    ImageKey m_imageProbe;
    std::vector<d3dx::PictureGlyph> m_pictureGlyphs;

    // Scratch of the layout, kept to spare the allocations of every call.
    std::vector<Line> m_lines;
    std::vector<D3DXGlyphQuad> m_quads;
};

// Fails (E_FAIL) without a device, or when no face of that name (nor one that
// stands in for it) is known.
HRESULT D3DXCreateFontW(IDirect3DDevice9* device, INT height, UINT width, UINT weight, UINT mipLevels, BOOL italic,
                        DWORD charSet, DWORD outputPrecision, DWORD quality, DWORD pitchAndFamily,
                        const wchar_t* faceName, ID3DXFont** font);
