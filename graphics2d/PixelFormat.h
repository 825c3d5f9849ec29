#pragma once
// One pixel of a locked texture area decoded into a float colour (red, green,
// blue, alpha) and encoded back, for the formats the pixel operations know.
// Going through floats is what lets a copy move pixels between formats.

#include "platform/d3d9/d3d9types.h"

#include <cstdint>

namespace Ostrel {

// Bytes per pixel of a format the codec knows; 0 for every other format.
uint32_t pixelFormatSize(D3DFORMAT format);

// rgba: four floats, red first. Both fail (false, output untouched) for a
// format the codec does not know.
bool decodePixel(D3DFORMAT format, const uint8_t* src, float* rgba);
bool encodePixel(D3DFORMAT format, const float* rgba, uint8_t* dst);

// IEEE 754 half precision. floatToHalf truncates the mantissa and turns
// magnitudes above 65504 into infinity; halfToFloat is exact.
uint16_t floatToHalf(float value);
float halfToFloat(uint16_t half);

} // namespace Ostrel
