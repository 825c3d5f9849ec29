#pragma once
// Test pictures and the image files made from them at test time.

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// B, G, R, A bytes of w x h pixels: colour ramps that differ from pixel to
// pixel (and with the seed), alpha a ramp of its own or opaque.
std::vector<uint8_t> picture(uint32_t w, uint32_t h, bool alpha, uint32_t seed = 0);

// Encoded files of B, G, R, A rows (empty when the encoder fails).
std::vector<uint8_t> pngBytes(const std::vector<uint8_t>& bgra, uint32_t w, uint32_t h, bool alpha);
std::vector<uint8_t> jpegBytes(const std::vector<uint8_t>& bgra, uint32_t w, uint32_t h, int quality = 90);

// Writes under a temporary name and renames it into place: test processes
// run side by side and may read a fixture while another writes it again.
// Creates the parent folders. False when it cannot.
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes);
bool writeFile(const std::string& path, const std::string& bytes);

} // namespace testsupport
