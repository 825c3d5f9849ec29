/*
 * Reads and writes DDS files in memory. decodeDds settles the pixel format in one of three ways,
 * by Direct3D number, by DXT code or by channel masks, checks that every promised level is present
 * and expands the top level of each layer to B, G, R, A bytes. Uncompressed formats it can name
 * exactly are also kept unchanged, except in volumes. encodeDds does the reverse from packed
 * levels. Both directions share the two format tables, so a format written here is read back as
 * the same one, and levelBytes, so sizes agree.
 */
#include "platform/d3dx9/ImageCodec.h"

#include "platform/d3dx9/D3DXTexture.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace d3dx {
namespace {

uint16_t dds16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
uint32_t dds32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

constexpr uint32_t kFlagCaps = 0x1;
constexpr uint32_t kFlagHeight = 0x2;
constexpr uint32_t kFlagWidth = 0x4;
constexpr uint32_t kFlagPitch = 0x8;
constexpr uint32_t kFlagPixelFormat = 0x1000;
constexpr uint32_t kFlagLinearSize = 0x80000;
constexpr uint32_t kFlagDepth = 0x800000;
constexpr uint32_t kFlagMipCount = 0x20000;
constexpr uint32_t kCapsComplex = 0x8;
constexpr uint32_t kCapsTexture = 0x1000;
constexpr uint32_t kCapsMipmap = 0x400000;
constexpr uint32_t kPfAlphaPixels = 0x1;
constexpr uint32_t kPfAlphaOnly = 0x2;
constexpr uint32_t kPfFourCC = 0x4;
constexpr uint32_t kPfRgb = 0x40;
constexpr uint32_t kPfLuminance = 0x20000;
constexpr uint32_t kCaps2Cube = 0x200;
constexpr uint32_t kCaps2AllFaces = 0xFC00;
constexpr uint32_t kCaps2Volume = 0x200000;
constexpr uint32_t kPfKinds = kPfRgb | kPfLuminance | kPfAlphaOnly;

// Formats a DDS file describes by channel masks.
struct MaskedFormat {
    D3DFORMAT format;
    uint32_t kind; // kPfRgb, kPfLuminance or kPfAlphaOnly
    uint32_t bits;
    uint32_t masks[4]; // red (or luminance), green, blue, alpha
};
// No two rows agree in kind, bits and masks together, so the search order does not matter;
// A8R8G8B8 and X8R8G8B8 differ only in the alpha mask.
const MaskedFormat kMaskedFormats[] = {
    {D3DFMT_A8R8G8B8, kPfRgb, 32, {0xFF0000u, 0xFF00u, 0xFFu, 0xFF000000u}},
    {D3DFMT_X8R8G8B8, kPfRgb, 32, {0xFF0000u, 0xFF00u, 0xFFu, 0}},
    {D3DFMT_A8B8G8R8, kPfRgb, 32, {0xFFu, 0xFF00u, 0xFF0000u, 0xFF000000u}},
    {D3DFMT_X8B8G8R8, kPfRgb, 32, {0xFFu, 0xFF00u, 0xFF0000u, 0}},
    {D3DFMT_R8G8B8, kPfRgb, 24, {0xFF0000u, 0xFF00u, 0xFFu, 0}},
    {D3DFMT_R5G6B5, kPfRgb, 16, {0xF800u, 0x7E0u, 0x1Fu, 0}},
    {D3DFMT_X1R5G5B5, kPfRgb, 16, {0x7C00u, 0x3E0u, 0x1Fu, 0}},
    {D3DFMT_A1R5G5B5, kPfRgb, 16, {0x7C00u, 0x3E0u, 0x1Fu, 0x8000u}},
    {D3DFMT_A4R4G4B4, kPfRgb, 16, {0xF00u, 0xF0u, 0xFu, 0xF000u}},
    {D3DFMT_X4R4G4B4, kPfRgb, 16, {0xF00u, 0xF0u, 0xFu, 0}},
    {D3DFMT_A2R10G10B10, kPfRgb, 32, {0x3FF00000u, 0xFFC00u, 0x3FFu, 0xC0000000u}},
    {D3DFMT_A2B10G10R10, kPfRgb, 32, {0x3FFu, 0xFFC00u, 0x3FF00000u, 0xC0000000u}},
    {D3DFMT_G16R16, kPfRgb, 32, {0xFFFFu, 0xFFFF0000u, 0, 0}},
    {D3DFMT_A8, kPfAlphaOnly, 8, {0, 0, 0, 0xFFu}},
    {D3DFMT_L8, kPfLuminance, 8, {0xFFu, 0, 0, 0}},
    {D3DFMT_A8L8, kPfLuminance, 16, {0xFFu, 0, 0, 0xFF00u}},
    {D3DFMT_L16, kPfLuminance, 16, {0xFFFFu, 0, 0, 0}},
};

// Formats a DDS file names by their Direct3D number in the four-character code.
struct NumberedFormat {
    D3DFORMAT format;
    uint32_t bits;
};
const NumberedFormat kNumberedFormats[] = {
    {D3DFMT_A16B16G16R16, 64}, {D3DFMT_R16F, 16}, {D3DFMT_G16R16F, 32},       {D3DFMT_A16B16G16R16F, 64},
    {D3DFMT_R32F, 32},         {D3DFMT_G32R32F, 64}, {D3DFMT_A32B32G32R32F, 128},
};

bool isDxt(uint32_t fourCC) {
    return fourCC == MAKEFOURCC('D', 'X', 'T', '1') || fourCC == MAKEFOURCC('D', 'X', 'T', '2') ||
           fourCC == MAKEFOURCC('D', 'X', 'T', '3') || fourCC == MAKEFOURCC('D', 'X', 'T', '4') ||
           fourCC == MAKEFOURCC('D', 'X', 'T', '5');
}

// Takes a file's four-character code or a D3DFORMAT alike, since for these formats the two are the
// same number; null means not in the table.
const NumberedFormat* numbered(uint32_t fourCC) {
    for (const NumberedFormat& f : kNumberedFormats)
        if (uint32_t(f.format) == fourCC)
            return &f;
    return nullptr;
}

// The Direct3D format a pixel format describes exactly, or UNKNOWN.
D3DFORMAT maskedFormat(uint32_t pfFlags, uint32_t bpp, const uint32_t masks[4]) {
    // An alpha mask counts only if the flags announce alpha, so a 32-bit file with the usual
    // colour masks and an alpha mask but no alpha flag is X8R8G8B8.
    const uint32_t alpha = (pfFlags & (kPfAlphaPixels | kPfAlphaOnly)) ? masks[3] : 0u;
    for (const MaskedFormat& f : kMaskedFormats)
        if ((pfFlags & kPfKinds) == f.kind && bpp == f.bits && f.masks[0] == masks[0] && f.masks[1] == masks[1] &&
            f.masks[2] == masks[2] && f.masks[3] == alpha)
            return f.format;
    return D3DFMT_UNKNOWN;
}

void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A channel mask split into shift and width, scaled to 8 bits with rounding: a 4-bit 8 gives (2040
// + 7) / 15 = 136. A channel with no mask yields the caller's none, since a missing colour should
// read 0 and a missing alpha 255.
struct DdsField {
    uint32_t mask = 0, shift = 0, bits = 0;
    explicit DdsField(uint32_t m = 0) : mask(m) {
        if (!m)
            return;
        while (!((m >> shift) & 1u))
            ++shift;
        while (shift + bits < 32 && ((m >> (shift + bits)) & 1u))
            ++bits;
    }
    uint8_t extract(uint32_t v, uint8_t none) const {
        if (!bits)
            return none;
        const uint64_t maxv = (uint64_t(1) << bits) - 1u;
        return uint8_t((uint64_t((v & mask) >> shift) * 255u + maxv / 2u) / maxv);
    }
};

uint32_t expand565(uint16_t c) {
    const uint32_t r = (c >> 11) & 31u, g = (c >> 5) & 63u, b = c & 31u;
    // Copying the top bits into the low ones makes the ends exact: 31 becomes 255, 0 stays 0, and
    // 16 becomes 128 | 4 = 132.
    return 0xFF000000u | (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
}

// Weighted mean of each colour channel, rounded down, with alpha set to 255. The weights must add
// up to div, or a channel could pass 255 and spill into the next; 255 and 0 with 2, 1, 3 give 170.
uint32_t mix(uint32_t a, uint32_t b, uint32_t wa, uint32_t wb, uint32_t div) {
    uint32_t out = 0xFF000000u;
    for (int s = 0; s < 24; s += 8) {
        const uint32_t ca = (a >> s) & 0xFFu, cb = (b >> s) & 0xFFu;
        out |= ((ca * wa + cb * wb) / div) << s;
    }
    return out;
}

// The colour half of a DXT block: four ARGB values by two-bit index.
void colourBlock(const uint8_t* block, bool dxt1, uint32_t* out16) {
    const uint16_t c0 = dds16(block), c1 = dds16(block + 2);
    uint32_t palette[4];
    palette[0] = expand565(c0);
    palette[1] = expand565(c1);
    // In DXT1 the order of the two colours picks the mode: c0 > c1 gives two blends at thirds,
    // otherwise one midpoint and a transparent entry. The other formats carry alpha separately and
    // use the thirds whatever the order.
    if (!dxt1 || c0 > c1) {
        palette[2] = mix(palette[0], palette[1], 2, 1, 3);
        palette[3] = mix(palette[0], palette[1], 1, 2, 3);
    } else {
        palette[2] = mix(palette[0], palette[1], 1, 1, 2);
        palette[3] = 0; // transparent black
    }
    const uint32_t bits = dds32(block + 4);
    // Texel 0 uses the lowest two bits and rows follow each other, so texel 5, second in the
    // second row, uses bits 10 and 11.
    for (int i = 0; i < 16; ++i)
        out16[i] = palette[(bits >> (2 * i)) & 3u];
}

void decodeBlock(const uint8_t* block, uint32_t fourCC, uint32_t* out16) {
    if (fourCC == MAKEFOURCC('D', 'X', 'T', '1')) {
        colourBlock(block, true, out16);
        return;
    }
    // Outside DXT1 a block is 16 bytes, alpha in the first 8 and colours in the last 8.
    colourBlock(block + 8, false, out16);
    uint8_t alpha[16];
    if (fourCC == MAKEFOURCC('D', 'X', 'T', '2') || fourCC == MAKEFOURCC('D', 'X', 'T', '3')) {
        for (int i = 0; i < 16; ++i) {
            // Two texels share a byte, the low half first; times 17 spreads 0 to 15 exactly over 0
            // to 255.
            const uint32_t a = (block[i / 2] >> ((i & 1) * 4)) & 0xFu;
            alpha[i] = uint8_t(a * 17u);
        }
    } else {
        const uint32_t a0 = block[0], a1 = block[1];
        uint32_t table[8] = {a0, a1, 0, 0, 0, 0, 0, 0};
        // The order of the end points picks the mode. 255 and 0 give six steps between them, 218
        // down to 36; 0 and 255 give four, 51 to 204, and leave two entries for fixed 0 and 255.
        if (a0 > a1) {
            for (uint32_t i = 1; i < 7; ++i)
                table[i + 1] = ((7u - i) * a0 + i * a1) / 7u;
        } else {
            for (uint32_t i = 1; i < 5; ++i)
                table[i + 1] = ((5u - i) * a0 + i * a1) / 5u;
            table[6] = 0;
            table[7] = 255;
        }
        // The sixteen 3-bit indices cross byte borders (texel 5 uses bits 15 to 17), so the six
        // bytes are joined before shifting.
        uint64_t bits = 0;
        for (int i = 0; i < 6; ++i)
            bits |= uint64_t(block[2 + i]) << (8 * i);
        for (int i = 0; i < 16; ++i)
            alpha[i] = uint8_t(table[(bits >> (3 * i)) & 7u]);
    }
    for (int i = 0; i < 16; ++i)
        out16[i] = (out16[i] & 0x00FFFFFFu) | (uint32_t(alpha[i]) << 24);
}

// Bytes of one level with packed rows. A partly covered block counts in full: 5x5 in DXT1 is 2 * 2
// blocks of 8 bytes, 32. bpp is ignored for compressed data and blockBytes for the rest.
uint64_t levelBytes(uint32_t w, uint32_t h, bool compressed, uint32_t blockBytes, uint32_t bpp) {
    if (compressed)
        return uint64_t((w + 3u) / 4u) * ((h + 3u) / 4u) * blockBytes;
    return uint64_t((uint64_t(w) * bpp + 7u) / 8u) * h;
}

} // namespace

uint64_t ddsLevelBytes(D3DFORMAT format, uint32_t width, uint32_t height) {
    if (isDxt(uint32_t(format)))
        return levelBytes(width, height, true, format == D3DFMT_DXT1 ? 8u : 16u, 0);
    if (const NumberedFormat* n = numbered(uint32_t(format)))
        return levelBytes(width, height, false, 0, n->bits);
    for (const MaskedFormat& f : kMaskedFormats)
        if (f.format == format)
            return levelBytes(width, height, false, 0, f.bits);
    return 0;
}

bool encodeDds(D3DFORMAT format, uint32_t width, uint32_t height, const std::vector<std::vector<uint8_t>>& levels,
               std::vector<uint8_t>& out, std::string& error) {
    if (ddsLevelBytes(format, 1, 1) == 0) {
        error = "DDS: no DDS form for this format";
        return false;
    }
    if (width == 0 || height == 0 || levels.empty()) {
        error = "DDS: empty image";
        return false;
    }
    uint64_t total = 128;
    for (size_t m = 0; m < levels.size(); ++m) {
        const uint32_t w = std::max(1u, width >> m), h = std::max(1u, height >> m);
        // The file stores no size per level, so a reader finds each one by adding up computed
        // sizes; one level of another length would shift those after it. Sides halve down to 1:
        // 8x2, 4x1, 2x1, 1x1.
        if (levels[m].size() != ddsLevelBytes(format, w, h)) {
            error = "DDS: a level of the wrong size";
            return false;
        }
        total += levels[m].size();
    }
    const bool compressed = isDxt(uint32_t(format));
    out.assign(128, 0);
    out.reserve(size_t(total));
    put32(out, 0, MAKEFOURCC('D', 'D', 'S', ' '));
    put32(out, 4, 124);
    uint32_t flags = kFlagCaps | kFlagHeight | kFlagWidth | kFlagPixelFormat;
    flags |= compressed ? kFlagLinearSize : kFlagPitch;
    if (levels.size() > 1)
        flags |= kFlagMipCount;
    put32(out, 8, flags);
    put32(out, 12, height);
    put32(out, 16, width);
    // Compressed files state the size of the whole top level here, others the bytes of one row, in
    // step with the flag chosen above.
    put32(out, 20, uint32_t(compressed ? levels[0].size() : levels[0].size() / height));
    put32(out, 28, uint32_t(levels.size()));
    put32(out, 76, 32);
    uint32_t pfFlags = 0, fourCC = 0, bits = 0;
    uint32_t masks[4] = {0, 0, 0, 0};
    if (compressed || numbered(uint32_t(format))) {
        pfFlags = kPfFourCC;
        fourCC = uint32_t(format);
    } else {
        for (const MaskedFormat& f : kMaskedFormats)
            if (f.format == format) {
                // A8 is named by its kind alone; the other formats with an alpha mask need the
                // extra flag, without which maskedFormat would ignore that mask.
                pfFlags = f.kind | ((f.masks[3] && f.kind != kPfAlphaOnly) ? kPfAlphaPixels : 0u);
                bits = f.bits;
                std::copy(std::begin(f.masks), std::end(f.masks), masks);
            }
    }
    put32(out, 80, pfFlags);
    put32(out, 84, fourCC);
    put32(out, 88, bits);
    for (int i = 0; i < 4; ++i)
        put32(out, 92 + size_t(i) * 4, masks[i]);
    put32(out, 108, kCapsTexture | (levels.size() > 1 ? kCapsMipmap | kCapsComplex : 0u));
    for (const std::vector<uint8_t>& level : levels)
        out.insert(out.end(), level.begin(), level.end());
    return true;
}

bool decodeDds(const uint8_t* data, size_t size, bool headerOnly, DecodedImage& out, std::string& error) {
    out.header.fileType = ImageFileType::Dds;
    if (size < 128 || dds32(data) != MAKEFOURCC('D', 'D', 'S', ' ') || dds32(data + 4) != 124 ||
        dds32(data + 4 + 72) != 32) {
        error = "DDS: broken header";
        return false;
    }
    // Skips the signature, so offsets on h are 4 less than the ones encodeDds writes: h + 76 is
    // byte 80 there.
    const uint8_t* h = data + 4;
    const uint32_t flags = dds32(h + 4);
    const uint32_t height = dds32(h + 8);
    const uint32_t width = dds32(h + 12);
    const uint32_t depthField = dds32(h + 20);
    const uint32_t mipField = dds32(h + 24);
    const uint32_t pfFlags = dds32(h + 76);
    const uint32_t fourCC = dds32(h + 80);
    uint32_t bpp = dds32(h + 84);
    const uint32_t masks[4] = {dds32(h + 88), dds32(h + 92), dds32(h + 96), dds32(h + 100)};
    const uint32_t caps2 = dds32(h + 108);

    const NumberedFormat* number = (pfFlags & kPfFourCC) ? numbered(fourCC) : nullptr;
    // A code outside the number table is taken as compressed, and the branch below refuses it
    // unless it is one of the DXT codes.
    const bool compressed = (pfFlags & kPfFourCC) != 0 && !number;
    uint32_t blockBytes = 16;
    bool alpha = false;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    // The one Direct3D format the file's texels are stored in, if any.
    D3DFORMAT exact = D3DFMT_UNKNOWN;
    if (number) {
        bpp = number->bits;
        format = exact = number->format;
    } else if (compressed) {
        if (fourCC == MAKEFOURCC('D', 'X', 'T', '1'))
            blockBytes = 8;
        else if (!isDxt(fourCC)) {
            error = "DDS: unsupported compression";
            return false;
        }
        format = static_cast<D3DFORMAT>(fourCC);
        alpha = true;
    } else {
        // Whole-byte pixels of at most 32 bits, so each fits the 32-bit v that the masks are
        // applied to.
        if (!(pfFlags & kPfKinds) || !(bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32)) {
            error = "DDS: unsupported pixel format";
            return false;
        }
        alpha = (pfFlags & (kPfAlphaPixels | kPfAlphaOnly)) != 0 && masks[3] != 0;
        exact = maskedFormat(pfFlags, bpp, masks);
        // Masks outside the table still decode; such a file is reported as A8R8G8B8 or X8R8G8B8
        // and nothing is kept as stored.
        format = exact != D3DFMT_UNKNOWN ? exact : alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    }
    const bool cube = (caps2 & kCaps2Cube) != 0;
    const bool volume = (caps2 & kCaps2Volume) != 0 && (flags & kFlagDepth) != 0 && depthField > 1;
    if (cube && (caps2 & kCaps2AllFaces) != kCaps2AllFaces) {
        error = "DDS: cube map without all six faces";
        return false;
    }
    if (width == 0 || height == 0) {
        error = "DDS: empty image";
        return false;
    }
    const uint32_t depth = volume ? depthField : 1u;
    const uint32_t layers = cube ? 6u : depth;
    if (!checkImageSize(width, height, layers, error)) {
        error = "DDS: " + error;
        return false;
    }
    // Counts levels until the longer side reaches 1: 256 gives 9, 5 gives 3. The limit keeps a
    // large count in the file from driving the shifts below to 32 or more.
    uint32_t maxMips = 1;
    for (uint32_t s = width > height ? width : height; s > 1; s >>= 1)
        ++maxMips;
    uint32_t mips = ((flags & kFlagMipCount) && mipField > 0) ? mipField : 1u;
    if (mips > maxMips)
        mips = maxMips;

    out.header.width = width;
    out.header.height = height;
    out.header.depth = depth;
    out.header.mipLevels = mips;
    out.header.format = format;
    out.header.kind = cube ? ImageKind::Cube : (volume ? ImageKind::Volume : ImageKind::Texture2D);
    out.layers = layers;

    // The whole chain must be present, as the file promises it.
    uint64_t faceChain = 0;
    for (uint32_t m = 0; m < mips; ++m) {
        const uint32_t w = width >> m ? width >> m : 1u, hh = height >> m ? height >> m : 1u;
        const uint32_t d = depth >> m ? depth >> m : 1u;
        // A volume's depth halves with its levels too. For 8x8 DXT1 with 4 levels the chain is 32
        // + 8 + 8 + 8 = 56 bytes.
        faceChain += levelBytes(w, hh, compressed, blockBytes, bpp) * d;
    }
    const uint64_t total = faceChain * (cube ? 6u : 1u);
    if (total > size - 128) {
        error = "DDS: truncated pixel data";
        return false;
    }
    // This comes after the length check, so even a header read fails on a truncated file.
    if (headerOnly)
        return true;

    const uint64_t topBytes = levelBytes(width, height, compressed, blockBytes, bpp);
    out.pixels.assign(out.layerBytes() * layers, 0);
    // Without announced alpha the mask is passed as 0, so extract returns 0xFF and the image is
    // opaque.
    const DdsField fr(masks[0]), fg(masks[1]), fb(masks[2]), fa(alpha ? masks[3] : 0u);
    const bool luminance = (pfFlags & kPfLuminance) != 0;
    for (uint32_t layer = 0; layer < layers; ++layer) {
        // Cube faces each carry their own chain; volume slices of the top level come first.
        const uint8_t* src = data + 128 + (cube ? faceChain * layer : topBytes * layer);
        uint8_t* dst = out.pixels.data() + out.layerBytes() * layer;
        if (compressed) {
            const uint32_t bw = (width + 3u) / 4u, bh = (height + 3u) / 4u;
            uint32_t texels[16];
            for (uint32_t by = 0; by < bh; ++by) {
                for (uint32_t bx = 0; bx < bw; ++bx) {
                    decodeBlock(src + (size_t(by) * bw + bx) * blockBytes, fourCC, texels);
                    for (uint32_t i = 0; i < 16; ++i) {
                        const uint32_t x = bx * 4u + (i & 3u), y = by * 4u + (i >> 2);
                        // Blocks at the right and bottom edges may reach past the image: at width
                        // 6 the second block's last two columns are dropped.
                        if (x >= width || y >= height)
                            continue;
                        uint8_t* d = dst + (size_t(y) * width + x) * 4u;
                        d[0] = uint8_t(texels[i]);
                        d[1] = uint8_t(texels[i] >> 8);
                        d[2] = uint8_t(texels[i] >> 16);
                        d[3] = uint8_t(texels[i] >> 24);
                    }
                }
            }
        } else {
            const uint32_t bytes = bpp / 8u;
            const size_t pitch = (size_t(width) * bpp + 7u) / 8u;
            for (uint32_t y = 0; y < height; ++y) {
                for (uint32_t x = 0; x < width; ++x) {
                    const uint8_t* p = src + pitch * y + size_t(x) * bytes;
                    if (number) {
                        // Numbered formats have no masks and reach 128 bits, too wide for v, so
                        // the raw bytes go to unpackPixel.
                        unpackPixel(exact, p, dst + (size_t(y) * width + x) * 4u);
                        continue;
                    }
                    uint32_t v = 0;
                    for (uint32_t b = 0; b < bytes; ++b)
                        v |= uint32_t(p[b]) << (8 * b);
                    uint8_t* d = dst + (size_t(y) * width + x) * 4u;
                    if (luminance) {
                        const uint8_t l = fr.extract(v, 0);
                        d[0] = d[1] = d[2] = l;
                    } else {
                        d[0] = fb.extract(v, 0);
                        d[1] = fg.extract(v, 0);
                        d[2] = fr.extract(v, 0);
                    }
                    d[3] = fa.extract(v, 0xFF);
                }
            }
        }
    }
    // The texels as stored, for a texture made in the file's own format.
    if (exact != D3DFMT_UNKNOWN && !volume) {
        out.stored.format = exact;
        out.stored.mips = mips;
        for (uint32_t layer = 0; layer < layers; ++layer) {
            const uint8_t* src = data + 128 + faceChain * layer;
            for (uint32_t m = 0; m < mips; ++m) {
                const uint32_t w = std::max(1u, width >> m), hh = std::max(1u, height >> m);
                const size_t bytes = size_t(levelBytes(w, hh, false, 0, bpp));
                // Pushed layer by layer and level by level, which is the index order StoredLevels
                // promises; src stays in the file because faceChain times the layers passed the
                // length check.
                out.stored.levels.emplace_back(src, src + bytes);
                src += bytes;
            }
        }
    }
    return true;
}

} // namespace d3dx
