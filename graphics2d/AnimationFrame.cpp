/*
 * Builds the frame lists of texture animations from XML and lets frames share textures by
 * reference count. For a sheet, readFrameSheet finds the texture, works out one cell size, cuts
 * the cells and passes them through applyFrameOrder when there is an ORDER child. A frame given
 * part by part is put together in the AnimationFrame constructor instead. Both ways read numbers
 * with the same word splitter and look textures up through findAnimationTexture, and a missing
 * texture is logged rather than treated as fatal.
 */
#include "graphics2d/AnimationFrame.h"

#include "core/Logger.h"
#include "core/data/XMLNode.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/AnimationLibrary.h"
#include "graphics2d/Texture.h"
#include "graphics2d/Texture2DAnimation.h"
#include "graphics2d/TextureManager.h"
#include "graphics2d/VisualRandom.h"

#include <cmath>
#include <limits>
#include <utility>

namespace Ostrel {

// ---------------------------------------------------------------------------
// Helpers

std::vector<std::wstring> splitAnimationWords(const std::wstring& text) {
    // A run of blanks gives no empty words, so "3   x" yields "3" and "x". Only the space
    // character separates; a tab stays inside its word.
    std::vector<std::wstring> words;
    size_t start = 0;
    while (start < text.size()) {
        size_t blank = text.find(L' ', start);
        if (blank == std::wstring::npos)
            blank = text.size();
        if (blank > start)
            words.push_back(text.substr(start, blank - start));
        start = blank + 1;
    }
    return words;
}

// An attribute holding only blanks gives an empty list too, so callers test the size and keep
// their defaults.
std::vector<float> readAnimationNumbers(const XMLAttribute* attribute) {
    std::vector<float> numbers;
    if (attribute) {
        for (const std::wstring& word : splitAnimationWords(attribute->getValue()))
            numbers.push_back(XMLProperty(word).asFloat());
    }
    return numbers;
}

// Casting a double outside the int32_t range is undefined behaviour, so both limits are tested
// before the cast. Not-a-number goes first because it fails both comparisons and would otherwise
// reach the cast.
int32_t truncateToInt32(double value) {
    if (std::isnan(value))
        return 0;
    if (value <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (value >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

namespace {

uint32_t readUnsigned(const std::wstring& text) {
    return static_cast<uint32_t>(XMLProperty(text).asLong());
}

int32_t intAttribute(const XMLNode& node, const wchar_t* key, int32_t fallback) {
    const XMLAttribute* a = node.findAttribute(key);
    return a ? a->asInt() : fallback;
}

} // namespace

// ---------------------------------------------------------------------------
// Texture references

AnimationTextureRef::AnimationTextureRef(Texture2D* texture) : m_texture(texture) {
    // This reference is given back by the destructor or when another texture is assigned. A null
    // pointer makes a valid empty holder.
    if (m_texture)
        m_texture->addRef();
}

AnimationTextureRef::AnimationTextureRef(const AnimationTextureRef& other)
    : AnimationTextureRef(other.m_texture) {}

// The reference moves along with the pointer, so no count changes and the emptied source has
// nothing to release.
AnimationTextureRef::AnimationTextureRef(AnimationTextureRef&& other) noexcept
    : m_texture(std::exchange(other.m_texture, nullptr)) {}

AnimationTextureRef& AnimationTextureRef::operator=(const AnimationTextureRef& other) {
    if (this != &other)
        reset(other.m_texture);
    return *this;
}

AnimationTextureRef& AnimationTextureRef::operator=(AnimationTextureRef&& other) noexcept {
    // Without this test a self-move would release the texture and still end up pointing at it,
    // with no reference left.
    if (this != &other) {
        if (m_texture)
            m_texture->release();
        m_texture = std::exchange(other.m_texture, nullptr);
    }
    return *this;
}

AnimationTextureRef::~AnimationTextureRef() {
    if (m_texture)
        m_texture->release();
}

// The new texture gains its reference before the old one loses its own, so a reset to the texture
// already held cannot bring the count to zero in between.
void AnimationTextureRef::reset(Texture2D* texture) {
    if (texture)
        texture->addRef();
    if (m_texture)
        m_texture->release();
    m_texture = texture;
}

// ---------------------------------------------------------------------------
// Frames and parts

AnimationFramePart::AnimationFramePart(Texture2D* texture, const RECT& rect)
    : m_texture(texture), m_rect(rect) {}

AnimationFramePart::AnimationFramePart(XMLNode& node, TextureManager* textureManager, Texture2D* texture)
    : m_texture(texture) {
    if (const XMLAttribute* name = node.findAttribute(L"TEXTUR")) {
        if (Texture2D* named = findAnimationTexture(textureManager, name->getValue()))
            m_texture.reset(named);
        else
            logWarning(L"Animation frame part: no texture \"" + name->getValue() + L"\"");
    }
    // A single number serves both axes: "4" gives (4, 4) and "4 2" gives (4, 2). RB below works
    // the same way.
    const std::vector<float> tl = readAnimationNumbers(node.findAttribute(L"TL"));
    if (!tl.empty())
        m_tl = D3DXVECTOR2(tl[0], tl.size() > 1 ? tl[1] : tl[0]);
    const std::vector<float> rb = readAnimationNumbers(node.findAttribute(L"RB"));
    if (!rb.empty())
        m_rb = D3DXVECTOR2(rb[0], rb.size() > 1 ? rb[1] : rb[0]);
    const std::vector<float> r = readAnimationNumbers(node.findAttribute(L"TEX_RECT"));
    // Later numbers overwrite edges set by earlier ones, so a short list still gives a defined
    // rectangle. "0 0 64" ends with right and bottom both 64, while "10 20 30 40" sets the four
    // edges in turn. Numbers after the fourth are ignored.
    for (size_t i = 0; i < r.size() && i < 4; ++i) {
        const LONG v = truncateToInt32(r[i]);
        switch (i) {
        case 0:
            m_rect.left = m_rect.right = v;
            break;
        case 1:
            m_rect.top = m_rect.bottom = v;
            break;
        case 2:
            m_rect.right = m_rect.bottom = v;
            break;
        default:
            m_rect.bottom = v;
        }
    }
}

AnimationFrame::AnimationFrame(Texture2D* texture, const RECT& rect)
    : m_width(float(rect.right - rect.left)), m_height(float(rect.bottom - rect.top)), m_texture(texture),
      m_rect(rect) {
    m_parts.emplace_back(texture, rect);
}

AnimationFrame::AnimationFrame(XMLNode& node, TextureManager* textureManager) {
    // One number makes a square frame; a second one changes only the height.
    const std::vector<float> size = readAnimationNumbers(node.findAttribute(L"FRAME_SIZE"));
    if (!size.empty())
        m_width = m_height = size[0];
    if (size.size() > 1)
        m_height = size[1];
    // A default lent to the parts, each of which takes its own reference. The frame does not keep
    // it, so without FRAME_PART children the frame has no texture even if TEXTUR names one.
    Texture2D* texture = nullptr;
    if (const XMLAttribute* name = node.findAttribute(L"TEXTUR")) {
        texture = findAnimationTexture(textureManager, name->getValue());
        if (!texture)
            logWarning(L"Animation frame: no texture \"" + name->getValue() + L"\"");
    }
    for (XMLNode* child : node.getChildren()) {
        if (child->getName() == L"FRAME_PART")
            m_parts.emplace_back(*child, textureManager, texture);
    }
    // Copied from the first part once; later changes to m_parts do not reach these two members.
    if (!m_parts.empty()) {
        m_texture = m_parts.front().m_texture;
        m_rect = m_parts.front().m_rect;
    }
}

// ---------------------------------------------------------------------------
// Readers

Texture2D* findAnimationTexture(TextureManager* textureManager, const std::wstring& name) {
    // The given manager comes first, so its textures hide those of the same name in the library.
    // Callers in this file do not release the result but put it into an AnimationTextureRef when
    // they keep it.
    if (textureManager) {
        if (Texture2D* t = textureManager->getTexture2D(name))
            return t;
    }
    if (Texture2D* t = AnimationLibrary::instance().getTextures().getTexture2D(name))
        return t;
    if (TextureManager* engineTextures = D3DInterface::getInstance()->getTextureManager())
        return engineTextures->getTexture2D(name);
    return nullptr;
}

void readFrameSheet(XMLNode& node, const Texture2DAnimation& animation, TextureManager* textureManager,
                    AnimationFrameList& frames) {
    // An empty TEXTUR counts as absent, and the animation's own name then serves as the texture
    // name.
    const XMLAttribute* named = node.findAttribute(L"TEXTUR");
    const std::wstring name = named && !named->getValue().empty() ? named->getValue() : animation.getName();
    Texture2D* texture = findAnimationTexture(textureManager, name);
    if (!texture) {
        logWarning(L"Animation \"" + animation.getName() + L"\": no texture \"" + name +
                   L"\" for its frames");
        return;
    }
    RECT full;
    texture->getRect(full);
    const XMLNode* params = node.findChild(L"FRAME_PARAMS");
    if (!params) {
        frames.emplace_back(texture, full);
        return;
    }
    int32_t count = intAttribute(*params, L"ANZ_FRAMES", 1);
    int32_t columns = intAttribute(*params, L"SPALTEN", 1);
    const bool reverse = params->findAttribute(L"REVERSE") && params->findAttribute(L"REVERSE")->asBool();
    if (count <= 0)
        return;
    // The column count is a divisor below, so zero must not get through.
    if (columns < 1) {
        logWarning(L"Animation \"" + animation.getName() + L"\": SPALTEN below 1 read as 1");
        columns = 1;
    }
    if (uint32_t(count) > kMaxAnimationFrames) {
        logWarning(L"Animation \"" + animation.getName() + L"\": ANZ_FRAMES cut to " +
                   std::to_wstring(kMaxAnimationFrames));
        count = int32_t(kMaxAnimationFrames);
    }

    float left = float(full.left), top = float(full.top), right = float(full.right),
          bottom = float(full.bottom);
    float cellWidth, cellHeight;
    // RECT_START describes the first cell, whose size is also the grid step; edges it leaves out
    // stay those of the texture. With "0 0 32 48" the third column starts at 2 * 32 = 64.
    if (const XMLAttribute* start = params->findAttribute(L"RECT_START")) {
        const std::vector<float> v = readAnimationNumbers(start);
        float* edges[4] = {&left, &top, &right, &bottom};
        for (size_t i = 0; i < v.size() && i < 4; ++i)
            *edges[i] = v[i];
        cellWidth = right - left;
        cellHeight = bottom - top;
    } else {
        // Rows are rounded up so that a partly filled last row has its space: 10 frames in 4
        // columns give int(2.5) + 1 = 3 rows, and 8 frames give 2.
        const int32_t rows =
            count % columns == 0 ? count / columns : int32_t(float(count) / float(columns)) + 1;
        cellWidth = float(full.right - full.left) / float(columns);
        cellHeight = float(full.bottom - full.top) / float(rows);
    }

    // Left, top, right, bottom; the bottom cut moves that edge down.
    float cuts[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // One number sets all four cuts, and a second replaces top and bottom, so "2 3" gives 2, 3, 2,
    // 3. A third and fourth replace right and bottom alone.
    const std::vector<float> c = readAnimationNumbers(params->findAttribute(L"CUT_RAND"));
    if (c.size() > 0)
        cuts[0] = cuts[1] = cuts[2] = cuts[3] = c[0];
    if (c.size() > 1)
        cuts[1] = cuts[3] = c[1];
    if (c.size() > 2)
        cuts[2] = c[2];
    if (c.size() > 3)
        cuts[3] = c[3];

    AnimationFrameList sheet;
    sheet.reserve(size_t(count));
    for (int32_t k = 0; k < count; ++k) {
        // With 6 frames in reverse, k = 0 takes cell 5. An ORDER list then counts in the reversed
        // sequence.
        const int32_t index = reverse ? count - 1 - k : k;
        const int32_t row = index / columns, column = index % columns;
        // A cell's right edge comes from the same formula as its neighbour's left edge, so before
        // the cuts they meet without gap or overlap. A texture 100 wide in 3 columns has its edges
        // at 0, 33, 67 and 100.
        const double l = std::round(double(float(column) * cellWidth + left));
        const double t = std::round(double(float(row) * cellHeight + top));
        const double r = std::round(double(float(column + 1) * cellWidth + left));
        const double b = std::round(double(float(row + 1) * cellHeight + top));
        RECT cell;
        cell.left = truncateToInt32(l + cuts[0]);
        cell.top = truncateToInt32(t + cuts[1]);
        cell.right = truncateToInt32(r - cuts[2]);
        cell.bottom = truncateToInt32(b + cuts[3]);
        sheet.emplace_back(texture, cell);
    }
    // The order is applied before the cells join the output list, so its indices start at 0 for
    // this sheet and cannot reach frames of earlier entries.
    if (XMLNode* order = params->findChild(L"ORDER"))
        sheet = applyFrameOrder(*order, sheet);
    for (AnimationFrame& frame : sheet)
        frames.push_back(std::move(frame));
}

// An item is a plain index or a form such as "3 x 0 - 4", which plays frames 0 to 4 three times
// and gives 15 frames. "2 x 5" gives frame 5 twice, and "4 - 1" counts down.
AnimationFrameList applyFrameOrder(XMLNode& order, const AnimationFrameList& source) {
    AnimationFrameList result;
    const uint32_t available = uint32_t(source.size());
    bool capped = false;
    auto append = [&](uint32_t index) {
        // An index outside the source is dropped silently. The cap is flagged only when an
        // existing frame no longer fits, so a result of exactly kMaxAnimationFrames logs nothing.
        if (index >= available)
            return;
        if (result.size() >= kMaxAnimationFrames) {
            capped = true;
            return;
        }
        result.push_back(source[index]);
    };
    for (const XMLProperty* item : order.getProperties()) {
        const std::wstring& text = item->getValue();
        const bool hasX = text.find(L'x') != std::wstring::npos;
        if (!hasX && text.find(L'-') == std::wstring::npos) {
            append(readUnsigned(text));
            continue;
        }
        const std::vector<std::wstring> tokens = splitAnimationWords(text);
        uint32_t count = 1, from = 0, to = 1, low = 1, high = 1;
        size_t i = 0;
        if (hasX) {
            bool random = false;
            int randomValues = 0;
            // Words before the "x" give the repeat count. After "rand" the next one or two numbers
            // are bounds instead: "rand 2 5 x 0 - 3" draws its count from 2 and 5 once, while the
            // list is being read.
            for (; i < tokens.size() && tokens[i].find(L'x') == std::wstring::npos; ++i) {
                if (tokens[i].find(L"rand") != std::wstring::npos) {
                    random = true;
                } else if (!random) {
                    count = readUnsigned(tokens[i]);
                } else if (randomValues == 0) {
                    low = high = readUnsigned(tokens[i]);
                    ++randomValues;
                } else if (randomValues == 1) {
                    high = readUnsigned(tokens[i]);
                    ++randomValues;
                }
            }
            if (random && i < tokens.size())
                count = randomRoundedUInt(low, high);
            ++i; // the token with the "x"
        }
        int dashes = 0;
        for (; i < tokens.size(); ++i) {
            if (tokens[i].find(L'-') != std::wstring::npos) {
                ++dashes;
            } else if (dashes == 0) {
                // Both ends move together until a dash is seen, so a lone number is a range of one
                // frame.
                from = to = readUnsigned(tokens[i]);
            } else if (dashes == 1) {
                to = readUnsigned(tokens[i]);
            }
        }
        // Indices past the source add nothing, so the walk stays inside it;
        // a range that adds nothing is not walked count times.
        const bool ascending = from <= to;
        // This also turns away an empty source, which keeps available - 1 below from wrapping
        // around.
        if (ascending ? from >= available : to >= available)
            continue;
        for (uint32_t n = 0; n < count && !capped; ++n) {
            if (ascending) {
                for (uint32_t index = from; index <= to && index < available && !capped; ++index)
                    append(index);
            } else {
                // The index starts one too high and is lowered after the test, so an unsigned
                // value can count down to 0. "5 - 0" over 3 source frames starts at 3 and appends
                // 2, 1, 0.
                for (uint32_t index = std::min(from, available - 1) + 1; index-- > to && !capped;)
                    append(index);
            }
        }
        if (capped)
            break;
    }
    if (capped)
        logWarning(L"Animation ORDER list cut to " + std::to_wstring(kMaxAnimationFrames) + L" frames");
    return result;
}

} // namespace Ostrel
