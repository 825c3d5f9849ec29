#include "platform/gdi/Gdi.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <unordered_set>

namespace gdi {

namespace {

FT_Library library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0)
            l = nullptr;
        return l;
    }();
    return lib;
}

// Process-wide state lives until exit: fonts released by other singletons
// at exit still find it.
std::wstring& errorText() {
    static auto* text = new std::wstring();
    return *text;
}

void setError(const std::wstring& text) {
    errorText() = text;
}

std::wstring widen(const char* s) {
    std::wstring out;
    for (; s && *s; ++s)
        out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*s)));
    return out;
}

bool sameName(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        wchar_t x = a[i], y = b[i];
        if (x >= L'A' && x <= L'Z')
            x = x - L'A' + L'a';
        if (y >= L'A' && y <= L'Z')
            y = y - L'A' + L'a';
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

// A face of a font file: bytes in memory (installed by the program) or a
// file of the system, with what matching needs to know of it.
class FaceSource {
public:
    std::shared_ptr<std::vector<uint8_t>> bytes; // null for a system file
    std::string path;
    long index = 0;
    std::wstring family;
    bool bold = false;
    bool italic = false;

    FT_Face open() const {
        FT_Face face = nullptr;
        FT_Error error = bytes ? FT_New_Memory_Face(library(), bytes->data(), FT_Long(bytes->size()), index, &face)
                               : FT_New_Face(library(), path.c_str(), index, &face);
        if (error != 0)
            return nullptr;
        FT_Select_Charmap(face, FT_ENCODING_UNICODE);
        return face;
    }
};

namespace {

struct MemoryResource {
    std::vector<std::shared_ptr<FaceSource>> faces;
};

struct FontObject {
    std::shared_ptr<SizedFont> font;
};

struct DeviceContext {
    FontObject* selected = nullptr;
};

struct Registry {
    std::vector<MemoryResource*> resources; // in installation order
    std::unordered_set<void*> fonts;        // live FontObject handles
    std::unordered_set<void*> contexts;     // live DeviceContext handles
    std::vector<std::string> systemFolders{"/usr/share/fonts", "/usr/local/share/fonts"};
    std::vector<std::shared_ptr<FaceSource>> system;
    bool systemScanned = false;
};

Registry& registry() {
    static auto* r = new Registry();
    return *r;
}

// Every face of the bytes or file; empty when FreeType cannot read it.
std::vector<std::shared_ptr<FaceSource>> readFaces(const std::shared_ptr<std::vector<uint8_t>>& bytes,
                                                   const std::string& path) {
    std::vector<std::shared_ptr<FaceSource>> out;
    if (!library())
        return out;
    long count = 1;
    for (long i = 0; i < count; ++i) {
        auto source = std::make_shared<FaceSource>();
        source->bytes = bytes;
        source->path = path;
        source->index = i;
        FT_Face face = source->open();
        if (!face)
            break;
        count = face->num_faces;
        if (face->family_name && FT_IS_SCALABLE(face)) {
            source->family = widen(face->family_name);
            source->bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
            source->italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
            out.push_back(source);
        }
        FT_Done_Face(face);
    }
    return out;
}

void scanSystemFonts() {
    Registry& r = registry();
    if (r.systemScanned)
        return;
    r.systemScanned = true;
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    for (const std::string& folder : r.systemFolders) {
        std::error_code ec;
        for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
             !ec && it != end; it.increment(ec)) {
            if (!it->is_regular_file(ec))
                continue;
            std::string ext = it->path().extension().string();
            std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
            if (ext == ".ttf" || ext == ".otf" || ext == ".ttc")
                files.push_back(it->path().string());
        }
    }
    // A fixed order, so the same machine always picks the same file.
    std::sort(files.begin(), files.end());
    for (const std::string& file : files)
        for (auto& face : readFaces(nullptr, file))
            r.system.push_back(face);
}

// Metric-compatible free faces that stand in for the usual Windows ones.
const std::vector<std::wstring>& substitutes(const std::wstring& name) {
    static const std::vector<std::pair<std::wstring, std::vector<std::wstring>>> table = {
        {L"Arial", {L"Liberation Sans", L"Arimo", L"DejaVu Sans"}},
        {L"Helvetica", {L"Liberation Sans", L"Arimo", L"DejaVu Sans"}},
        {L"Times New Roman", {L"Liberation Serif", L"Tinos", L"DejaVu Serif"}},
        {L"Courier New", {L"Liberation Mono", L"Cousine", L"DejaVu Sans Mono"}},
        {L"Verdana", {L"DejaVu Sans"}},
        {L"Tahoma", {L"DejaVu Sans"}},
    };
    static const std::vector<std::wstring> none;
    for (const auto& entry : table)
        if (sameName(entry.first, name))
            return entry.second;
    return none;
}

std::shared_ptr<FaceSource> bestOf(const std::vector<std::shared_ptr<FaceSource>>& faces,
                                   const std::wstring& family, bool bold, bool italic) {
    std::shared_ptr<FaceSource> best;
    int bestScore = 1 << 30;
    for (const auto& face : faces) {
        if (!sameName(face->family, family))
            continue;
        const int score = (face->bold != bold ? 2 : 0) + (face->italic != italic ? 1 : 0);
        if (score < bestScore) {
            best = face;
            bestScore = score;
        }
    }
    return best;
}

std::shared_ptr<FaceSource> findFamily(const std::wstring& family, bool bold, bool italic) {
    Registry& r = registry();
    // The latest installation of a family wins, as with fonts added to Windows.
    for (auto it = r.resources.rbegin(); it != r.resources.rend(); ++it)
        if (auto face = bestOf((*it)->faces, family, bold, italic))
            return face;
    scanSystemFonts();
    return bestOf(r.system, family, bold, italic);
}

std::shared_ptr<FaceSource> findFace(const std::wstring& name, bool bold, bool italic) {
    if (auto face = findFamily(name, bold, italic))
        return face;
    for (const std::wstring& other : substitutes(name))
        if (auto face = findFamily(other, bold, italic))
            return face;
    return nullptr;
}

} // namespace

SizedFont::~SizedFont() {
    if (m_face)
        FT_Done_Face(static_cast<FT_Face>(m_face));
}

std::shared_ptr<SizedFont> openFont(const std::wstring& faceName, int height, int width, int weight,
                                    bool italic) {
    const bool bold = weight >= 600;
    std::shared_ptr<FaceSource> source = findFace(faceName, bold, italic);
    if (!source) {
        setError(L"no font face \"" + faceName + L"\"");
        return nullptr;
    }
    FT_Face face = source->open();
    if (!face) {
        setError(L"the font face \"" + faceName + L"\" cannot be opened");
        return nullptr;
    }
    std::shared_ptr<SizedFont> font(new SizedFont());
    font->m_source = source;
    font->m_face = face;
    font->m_family = source->family;
    font->m_embolden = bold && !source->bold;
    font->m_oblique = italic && !source->italic;

    // The cell of Windows fonts: the OS/2 table's Windows ascent and descent.
    const double upem = face->units_per_EM > 0 ? face->units_per_EM : 2048.0;
    double asc = face->ascender, desc = -face->descender;
    double avg = 0;
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
        if (os2->usWinAscent + os2->usWinDescent > 0) {
            asc = os2->usWinAscent;
            desc = os2->usWinDescent;
        }
        avg = os2->xAvgCharWidth;
    }
    if (asc + desc <= 0) {
        asc = upem * 0.9;
        desc = upem * 0.2;
    }
    int cell = height;
    double em;
    if (height == 0)
        cell = 16;
    if (cell > 0) {
        em = cell * upem / (asc + desc);
        font->m_ascent = int(std::lround(cell * asc / (asc + desc)));
        font->m_descent = cell - font->m_ascent;
    } else {
        em = -cell;
        font->m_ascent = int(std::lround(asc * em / upem));
        font->m_descent = int(std::lround((asc + desc) * em / upem)) - font->m_ascent;
    }
    double emX = em;
    if (width > 0) {
        const double avgPx = avg > 0 ? avg * em / upem : em * 0.5;
        emX = em * width / avgPx;
    }
    if (FT_Set_Char_Size(face, FT_F26Dot6(std::lround(emX * 64)), FT_F26Dot6(std::lround(em * 64)), 72, 72) != 0) {
        setError(L"the font face \"" + faceName + L"\" has no size " + std::to_wstring(height));
        return nullptr;
    }
    return font;
}

bool SizedFont::load(char32_t code, int32_t flags) const {
    FT_Face face = static_cast<FT_Face>(m_face);
    const FT_UInt index = FT_Get_Char_Index(face, FT_ULong(code));
    if (FT_Load_Glyph(face, index, flags | FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP) != 0)
        return false;
    if (m_oblique)
        FT_GlyphSlot_Oblique(face->glyph);
    if (m_embolden)
        FT_GlyphSlot_Embolden(face->glyph);
    return true;
}

bool SizedFont::hasGlyph(char32_t code) const {
    return FT_Get_Char_Index(static_cast<FT_Face>(m_face), FT_ULong(code)) != 0;
}

ABCFLOAT SizedFont::abcWidths(char32_t code) const {
    const uint32_t index = FT_Get_Char_Index(static_cast<FT_Face>(m_face), FT_ULong(code));
    if (auto known = m_widths.find(index); known != m_widths.end())
        return known->second;
    ABCFLOAT abc;
    if (!load(code, FT_LOAD_DEFAULT))
        return abc;
    const FT_GlyphSlot slot = static_cast<FT_Face>(m_face)->glyph;
    const float advance = float((slot->advance.x + 32) >> 6);
    if (slot->metrics.width > 0) {
        abc.abcfA = float(slot->metrics.horiBearingX) / 64.f;
        abc.abcfB = float(slot->metrics.width) / 64.f;
    } else {
        abc.abcfB = 0.f;
    }
    abc.abcfC = advance - abc.abcfA - abc.abcfB;
    m_widths.emplace(index, abc);
    return abc;
}

bool SizedFont::render(char32_t code, Bitmap& out) const {
    out = Bitmap();
    if (!load(code, FT_LOAD_DEFAULT))
        return false;
    FT_GlyphSlot slot = static_cast<FT_Face>(m_face)->glyph;
    out.advance = int((slot->advance.x + 32) >> 6);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
        return false;
    const FT_Bitmap& bm = slot->bitmap;
    out.left = slot->bitmap_left;
    out.top = slot->bitmap_top;
    out.width = int(bm.width);
    out.rows = int(bm.rows);
    out.coverage.resize(size_t(out.width) * size_t(out.rows));
    for (int y = 0; y < out.rows; ++y) {
        const unsigned char* row = bm.buffer + std::ptrdiff_t(y) * bm.pitch;
        if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
            std::memcpy(&out.coverage[size_t(y) * size_t(out.width)], row, size_t(out.width));
        } else if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
            for (int x = 0; x < out.width; ++x)
                out.coverage[size_t(y) * size_t(out.width) + size_t(x)] =
                    (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
        }
    }
    return true;
}

std::vector<WCRANGE> SizedFont::unicodeRanges() const {
    std::vector<WCRANGE> ranges;
    FT_Face face = static_cast<FT_Face>(m_face);
    FT_UInt index = 0;
    for (FT_ULong c = FT_Get_First_Char(face, &index); index != 0 && c < 0x10000;
         c = FT_Get_Next_Char(face, c, &index)) {
        if (!ranges.empty() && FT_ULong(ranges.back().wcLow) + ranges.back().cGlyphs == c &&
            ranges.back().cGlyphs < 0xFFFF) {
            ++ranges.back().cGlyphs;
        } else {
            ranges.push_back({wchar_t(c), 1});
        }
    }
    return ranges;
}

std::shared_ptr<SizedFont> fontOf(HFONT font) {
    if (!font || !registry().fonts.count(font))
        return nullptr;
    return reinterpret_cast<FontObject*>(font)->font;
}

std::wstring lastError() {
    return errorText();
}

void setSystemFontFolders(const std::vector<std::string>& folders) {
    Registry& r = registry();
    r.systemFolders = folders;
    r.system.clear();
    r.systemScanned = false;
}

} // namespace gdi

using namespace gdi;

HANDLE AddFontMemResourceEx(void* data, DWORD size, void*, DWORD* count) {
    if (count)
        *count = 0;
    if (!data || size == 0) {
        setError(L"no font data");
        return nullptr;
    }
    auto bytes = std::make_shared<std::vector<uint8_t>>(static_cast<uint8_t*>(data),
                                                        static_cast<uint8_t*>(data) + size);
    auto faces = readFaces(bytes, std::string());
    if (faces.empty()) {
        setError(L"the data holds no font that can be read");
        return nullptr;
    }
    auto* resource = new MemoryResource{std::move(faces)};
    registry().resources.push_back(resource);
    if (count)
        *count = DWORD(resource->faces.size());
    return resource;
}

BOOL RemoveFontMemResourceEx(HANDLE handle) {
    auto& list = registry().resources;
    auto it = std::find(list.begin(), list.end(), static_cast<MemoryResource*>(handle));
    if (it == list.end())
        return FALSE;
    delete *it;
    list.erase(it);
    return TRUE;
}

HFONT CreateFontW(int height, int width, int, int, int weight, DWORD italic, DWORD, DWORD, DWORD, DWORD, DWORD,
                  DWORD, DWORD, const wchar_t* faceName) {
    auto font = openFont(faceName ? faceName : L"", height, width, weight <= 0 ? FW_NORMAL : weight, italic != 0);
    if (!font)
        return nullptr;
    auto* object = new FontObject{std::move(font)};
    registry().fonts.insert(object);
    return reinterpret_cast<HFONT>(object);
}

BOOL DeleteObject(HGDIOBJ object) {
    Registry& r = registry();
    if (!object || !r.fonts.erase(object))
        return FALSE;
    // A font still selected into a context is forgotten there too.
    for (void* dc : r.contexts)
        if (static_cast<DeviceContext*>(dc)->selected == object)
            static_cast<DeviceContext*>(dc)->selected = nullptr;
    delete static_cast<FontObject*>(object);
    return TRUE;
}

HDC GetDC(HWND) {
    auto* dc = new DeviceContext();
    registry().contexts.insert(dc);
    return reinterpret_cast<HDC>(dc);
}

int ReleaseDC(HWND, HDC dc) {
    if (!dc || !registry().contexts.erase(dc))
        return 0;
    delete reinterpret_cast<DeviceContext*>(dc);
    return 1;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    Registry& r = registry();
    if (!dc || !r.contexts.count(dc) || (object && !r.fonts.count(object)))
        return nullptr;
    auto* context = reinterpret_cast<DeviceContext*>(dc);
    HGDIOBJ previous = context->selected;
    context->selected = static_cast<FontObject*>(object);
    return previous;
}

namespace {

std::shared_ptr<SizedFont> selectedFont(HDC dc) {
    Registry& r = registry();
    if (!dc || !r.contexts.count(dc))
        return nullptr;
    FontObject* object = reinterpret_cast<DeviceContext*>(dc)->selected;
    return object ? object->font : nullptr;
}

} // namespace

BOOL GetCharABCWidthsFloatW(HDC dc, UINT first, UINT last, ABCFLOAT* widths) {
    auto font = selectedFont(dc);
    if (!font || !widths || last < first)
        return FALSE;
    for (UINT c = first; c <= last; ++c)
        widths[c - first] = font->abcWidths(char32_t(c));
    return TRUE;
}

DWORD GetFontUnicodeRanges(HDC dc, GLYPHSET* set) {
    auto font = selectedFont(dc);
    if (!font)
        return 0;
    const std::vector<WCRANGE> ranges = font->unicodeRanges();
    const DWORD bytes =
        DWORD(sizeof(GLYPHSET) + (ranges.empty() ? 0 : (ranges.size() - 1) * sizeof(WCRANGE)));
    if (!set)
        return bytes;
    set->cbThis = bytes;
    set->flAccel = 0;
    set->cRanges = DWORD(ranges.size());
    set->cGlyphsSupported = 0;
    WCRANGE* out = set->ranges;
    for (size_t i = 0; i < ranges.size(); ++i) {
        out[i] = ranges[i];
        set->cGlyphsSupported += ranges[i].cGlyphs;
    }
    return bytes;
}
