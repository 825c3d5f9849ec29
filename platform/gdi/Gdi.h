#pragma once
// GDI fonts over FreeType: font files installed for the process from memory,
// logical fonts by face name, and what the run-time glyph atlases ask of a
// selected font (ABC widths and the Unicode ranges it covers).
//
// Faces are found by family name, ignoring the case of A to Z: first among
// the faces installed from memory, then among the font files of the system.
// "Arial" (and a few other Windows faces) stand for metric-compatible free
// faces when no face of that exact name is known.

#include "platform/win32/Win32Types.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct HDC__;
using HDC = HDC__*;
using HGDIOBJ = void*;
struct HFONT__;
using HFONT = HFONT__*;

constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;
constexpr DWORD DEFAULT_CHARSET = 1;

struct ABCFLOAT {
    FLOAT abcfA = 0;
    FLOAT abcfB = 0;
    FLOAT abcfC = 0;
};

struct WCRANGE {
    wchar_t wcLow = 0;
    USHORT cGlyphs = 0;
};

// Sized to hold cRanges entries of ranges (GetFontUnicodeRanges tells the size).
struct GLYPHSET {
    DWORD cbThis = 0;
    DWORD flAccel = 0;
    DWORD cGlyphsSupported = 0;
    DWORD cRanges = 0;
    WCRANGE ranges[1];
};

// Null when the bytes hold no font FreeType can read; *count gets the number
// of faces installed.
HANDLE AddFontMemResourceEx(void* data, DWORD size, void* reserved, DWORD* count);
BOOL RemoveFontMemResourceEx(HANDLE handle);

// Height > 0: cell height (ascent + descent) in pixels; < 0: character
// height (the em); 0: 16 pixels. Width 0 keeps the face's proportions. Null
// when no face of that name (or standing in for it) is known.
HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, const wchar_t* faceName);
BOOL DeleteObject(HGDIOBJ object);

// A memory device context; the window is not looked at.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
// Returns the previously selected object (null for none).
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);

// A, B and C of each code from first to last, in pixels, of the selected font;
// a code the font lacks gets the widths of its missing-glyph box.
BOOL GetCharABCWidthsFloatW(HDC dc, UINT first, UINT last, ABCFLOAT* widths);
// With a null set: the size in bytes the set needs; else fills it and returns
// that size. 0 without a selected font.
DWORD GetFontUnicodeRanges(HDC dc, GLYPHSET* set);

namespace gdi {

class FaceSource;

// One face at one size, as the D3DX font and the atlases rasterise it. Pixel
// values are whole pixels; bitmaps are 8-bit coverage, top row first.
class SizedFont {
public:
    ~SizedFont();
    SizedFont(const SizedFont&) = delete;
    SizedFont& operator=(const SizedFont&) = delete;

    // Ascent and descent of the cell; height = ascent + descent.
    int ascent() const { return m_ascent; }
    int descent() const { return m_descent; }
    int height() const { return m_ascent + m_descent; }
    const std::wstring& familyName() const { return m_family; }

    bool hasGlyph(char32_t code) const;
    ABCFLOAT abcWidths(char32_t code) const;

    struct Bitmap {
        int left = 0;    // from the pen position to the first column
        int top = 0;     // from the baseline up to the first row
        int advance = 0; // pen advance in whole pixels
        int width = 0;
        int rows = 0;
        std::vector<uint8_t> coverage;
    };
    bool render(char32_t code, Bitmap& out) const;

    // Codes (below 0x10000) the face maps to a glyph, as sorted runs.
    std::vector<WCRANGE> unicodeRanges() const;

private:
    friend std::shared_ptr<SizedFont> openFont(const std::wstring&, int, int, int, bool);
    SizedFont() = default;
    bool load(char32_t code, int32_t flags) const;

    std::shared_ptr<FaceSource> m_source;
    void* m_face = nullptr; // FT_Face of its own, so sizes do not interfere
    std::wstring m_family;
    // Widths by glyph index: every code a face lacks shares its missing-glyph box.
    mutable std::unordered_map<uint32_t, ABCFLOAT> m_widths;
    int m_ascent = 0;
    int m_descent = 0;
    bool m_embolden = false;
    bool m_oblique = false;
};

// The font a CreateFontW with these values would make; null for an unknown face.
std::shared_ptr<SizedFont> openFont(const std::wstring& faceName, int height, int width, int weight,
                                    bool italic);
// The font behind a handle of CreateFontW (null for another handle).
std::shared_ptr<SizedFont> fontOf(HFONT font);

// Why the last AddFontMemResourceEx or CreateFontW failed.
std::wstring lastError();

// The folders searched for system font files (tests may narrow them); an
// empty list leaves only the faces installed from memory.
void setSystemFontFolders(const std::vector<std::string>& folders);

} // namespace gdi
