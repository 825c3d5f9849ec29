#pragma once
// Image files in memory: what they are and their pixels. PNG and JPEG go
// through libpng and libjpeg-turbo; BMP, TGA and DDS (DXT1 to DXT5 decoded on
// the CPU) are parsed here. Every decoder is written for hostile input: a
// truncated or corrupt file gives false and a reason, never a crash.

#include "platform/d3d9/d3d9types.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace d3dx {

// The order of D3DXIMAGE_FILEFORMAT.
enum class ImageFileType : uint32_t { Bmp = 0, Jpg = 1, Tga = 2, Png = 3, Dds = 4 };

enum class ImageKind : uint32_t { Texture2D, Volume, Cube };

// What a file says about itself. The format is the D3DFORMAT value reported
// for the file: A8R8G8B8 for images with alpha, X8R8G8B8 without, the DXT
// four-character code for compressed DDS files.
struct ImageHeader {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 1;
    uint32_t mipLevels = 1;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    ImageKind kind = ImageKind::Texture2D;
    ImageFileType fileType = ImageFileType::Bmp;
};

// The texels of a DDS file as stored, for a file whose pixel format is one
// Direct3D format (floats, 16-bit channels, the usual masks): every level of
// every layer (2D image or cube face), rows packed, levels[layer * mips + level].
struct StoredLevels {
    D3DFORMAT format = D3DFMT_UNKNOWN; // UNKNOWN: nothing stored
    uint32_t mips = 0;
    std::vector<std::vector<uint8_t>> levels;
};

// Top level of every face (cube) or slice (volume), one after the other, as
// B, G, R, A bytes per pixel (A8R8G8B8 in memory), rows top-down, no padding.
// Images without alpha come out with alpha 255. DDS files of a Direct3D
// format also keep their texels as stored, so a texture of that format gets
// them bit for bit.
struct DecodedImage {
    ImageHeader header;
    uint32_t layers = 1;
    std::vector<uint8_t> pixels;
    StoredLevels stored;

    size_t layerBytes() const { return size_t(header.width) * header.height * 4u; }
};

// Larger images are refused, so a forged header cannot ask for gigabytes.
constexpr uint32_t kMaxImageSide = 16384;
constexpr uint64_t kMaxImagePixels = uint64_t(1) << 25;

bool readImageHeader(const void* data, size_t size, ImageHeader& out, std::string& error);
bool decodeImage(const void* data, size_t size, DecodedImage& out, std::string& error);

// PNG from B, G, R, A rows (pitch in bytes). Without alpha an RGB PNG is written.
bool encodePng(const uint8_t* bgra, uint32_t width, uint32_t height, size_t pitch, bool withAlpha,
               std::vector<uint8_t>& out, std::string& error);

// A DDS file of a 2D texture in a Direct3D format, from its levels with
// rows packed (level 0 first). False for a format DDS files here do not hold.
bool encodeDds(D3DFORMAT format, uint32_t width, uint32_t height, const std::vector<std::vector<uint8_t>>& levels,
               std::vector<uint8_t>& out, std::string& error);
// Bytes of a level of that format with rows packed (DXT in 4x4 blocks); 0 for other formats.
uint64_t ddsLevelBytes(D3DFORMAT format, uint32_t width, uint32_t height);

// The decoders behind decodeImage; each returns false with a reason.
bool decodePng(const uint8_t* data, size_t size, bool headerOnly, DecodedImage& out, std::string& error);
bool decodeJpeg(const uint8_t* data, size_t size, bool headerOnly, DecodedImage& out, std::string& error);
bool decodeBmp(const uint8_t* data, size_t size, bool headerOnly, DecodedImage& out, std::string& error);
bool decodeTga(const uint8_t* data, size_t size, bool headerOnly, DecodedImage& out, std::string& error);
bool decodeDds(const uint8_t* data, size_t size, bool headerOnly, DecodedImage& out, std::string& error);

// Shared by the decoders.
bool checkImageSize(uint64_t width, uint64_t height, uint64_t layers, std::string& error);

} // namespace d3dx
