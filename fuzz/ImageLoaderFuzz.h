#pragma once
// The image loader on arbitrary file contents: header, decode, the D3DX
// texture loaders (textures made without a device live on the CPU), and a
// PNG round trip of whatever decoded. An image of more than a million pixels
// (the loader takes up to 32 million) is decoded once only: five decodes of
// it would outlast the run's time limit under the sanitizers.

#include "platform/d3dx9/D3DXTexture.h"
#include "platform/d3dx9/ImageCodec.h"

#include <cstdlib>
#include <cstring>

namespace ostrelfuzz {

constexpr uint64_t kFuzzFullWorkPixels = uint64_t(1) << 20;

inline int imageLoader(const uint8_t* data, size_t size) {
    d3dx::ImageHeader header;
    std::string error;
    const bool large = d3dx::readImageHeader(data, size, header, error) &&
                       uint64_t(header.width) * header.height * header.depth > kFuzzFullWorkPixels;
    d3dx::DecodedImage image;
    if (large) {
        d3dx::decodeImage(data, size, image, error);
        return 0;
    }
    if (d3dx::decodeImage(data, size, image, error)) {
        if (image.pixels.size() != image.layerBytes() * image.layers)
            std::abort();
        std::vector<uint8_t> png;
        if (d3dx::encodePng(image.pixels.data(), image.header.width, image.header.height,
                            size_t(image.header.width) * 4, true, png, error)) {
            d3dx::DecodedImage again;
            if (!d3dx::decodeImage(png.data(), png.size(), again, error) ||
                std::memcmp(again.pixels.data(), image.pixels.data(), image.layerBytes()) != 0)
                std::abort();
        }
    }
    const UINT n = static_cast<UINT>(size);
    IDirect3DTexture9* tex = nullptr;
    if (SUCCEEDED(D3DXCreateTextureFromFileInMemoryEx(nullptr, data, n, 0, 0, 0, 0, D3DFMT_UNKNOWN,
                                                      D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_FILTER_BOX,
                                                      0xFF000000u, nullptr, nullptr, &tex)))
        tex->Release();
    IDirect3DCubeTexture9* cube = nullptr;
    if (SUCCEEDED(D3DXCreateCubeTextureFromFileInMemoryEx(nullptr, data, n, 0, 1, 0, D3DFMT_UNKNOWN,
                                                          D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_FILTER_NONE, 0,
                                                          nullptr, nullptr, &cube)))
        cube->Release();
    IDirect3DVolumeTexture9* volume = nullptr;
    if (SUCCEEDED(D3DXCreateVolumeTextureFromFileInMemoryEx(nullptr, data, n, 0, 0, 0, 1, 0, D3DFMT_UNKNOWN,
                                                            D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_FILTER_NONE,
                                                            0, nullptr, nullptr, &volume)))
        volume->Release();
    return 0;
}

} // namespace ostrelfuzz
