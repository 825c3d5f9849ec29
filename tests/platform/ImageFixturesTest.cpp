// The committed image files (also the image fuzzer's seeds) and the inputs
// the fuzzer once found, replayed through the same path it runs.

#include "../../fuzz/ImageLoaderFuzz.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Binary mode keeps the bytes unchanged. A file that cannot be opened yields an empty vector, not
// an error.
std::vector<uint8_t> readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

TEST(ImageFixtures, EveryFixtureDecodesAndLoads) {
    const std::filesystem::path dir = std::filesystem::path(OSTREL_FIXTURES_DIR) / "images";
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const auto bytes = readFile(entry.path());
        d3dx::DecodedImage img;
        std::string err;
        EXPECT_TRUE(d3dx::decodeImage(bytes.data(), bytes.size(), img, err)) << entry.path() << ": " << err;
        IDirect3DTexture9* t = nullptr;
        // The assertion is fatal because `t` would still be null after a failed load and is used
        // on the next line. The loader is called without a device.
        ASSERT_EQ(D3DXCreateTextureFromFileInMemory(nullptr, bytes.data(), UINT(bytes.size()), &t), D3D_OK)
            << entry.path();
        t->Release();
        ostrelfuzz::imageLoader(bytes.data(), bytes.size());
        ++count;
    }
    // Without a minimum count, an empty directory would let the test pass with nothing checked.
    EXPECT_GE(count, 8u);
}

TEST(ImageFixtures, FuzzFindingsStayHarmless) {
    const std::filesystem::path dir = std::filesystem::path(OSTREL_FIXTURES_DIR) / "fuzz" / "fuzz_image_loader";
    // Iterating over a directory that does not exist would throw, so the test skips instead.
    if (!std::filesystem::exists(dir))
        GTEST_SKIP() << "no findings recorded";
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const auto bytes = readFile(entry.path());
        // There is nothing to compare; returning without a crash is the whole check.
        ostrelfuzz::imageLoader(bytes.data(), bytes.size());
    }
}
