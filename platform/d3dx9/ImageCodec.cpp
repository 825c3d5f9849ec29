/*
 * Picks a decoder by the first bytes of a file in memory and runs it. readImageHeader and
 * decodeImage both go through run, which empties the output, refuses empty input and drops the
 * pixels of a failed decode; they differ in the headerOnly flag. checkImageSize is the common
 * limit on dimensions for the decoders.
 */
#include "platform/d3dx9/ImageCodec.h"

#include <cstring>

namespace d3dx {

bool checkImageSize(uint64_t width, uint64_t height, uint64_t layers, std::string& error) {
    if (width == 0 || height == 0 || layers == 0) {
        error = "empty image";
        return false;
    }
    // The side tests run first, so width * height is at most 2^28 and the product with a 32-bit
    // layer count fits in 64 bits; 8192x8192 already exceeds the pixel limit.
    if (width > kMaxImageSide || height > kMaxImageSide || width * height * layers > kMaxImagePixels) {
        error = "image too large (" + std::to_string(width) + "x" + std::to_string(height) + ")";
        return false;
    }
    return true;
}

namespace {

using Decoder = bool (*)(const uint8_t*, size_t, bool, DecodedImage&, std::string&);

// Picks the decoder by the file's signature; TGA, which has none, comes last.
Decoder pickDecoder(const uint8_t* p, size_t size) {
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size >= 8 && std::memcmp(p, kPng, 8) == 0)
        return decodePng;
    if (size >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF)
        return decodeJpeg;
    if (size >= 4 && std::memcmp(p, "DDS ", 4) == 0)
        return decodeDds;
    if (size >= 2 && p[0] == 'B' && p[1] == 'M')
        return decodeBmp;
    return decodeTga;
}

bool run(const void* data, size_t size, bool headerOnly, DecodedImage& out, std::string& error) {
    out = DecodedImage{};
    if (!data || size == 0) {
        error = "empty file";
        return false;
    }
    const auto* p = static_cast<const uint8_t*>(data);
    if (!pickDecoder(p, size)(p, size, headerOnly, out, error)) {
        out.pixels.clear();
        out.pixels.shrink_to_fit();
        return false;
    }
    return true;
}

} // namespace

bool readImageHeader(const void* data, size_t size, ImageHeader& out, std::string& error) {
    // Decoded into a local image so that out stays untouched on failure.
    DecodedImage img;
    if (!run(data, size, true, img, error))
        return false;
    out = img.header;
    return true;
}

bool decodeImage(const void* data, size_t size, DecodedImage& out, std::string& error) {
    return run(data, size, false, out, error);
}

} // namespace d3dx
