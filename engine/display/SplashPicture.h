#pragma once
// One splash image on the device: loaded through the search order and drawn
// through the D3DX sprite renderer as large as the screen allows at the
// image's own aspect, on the splash colour, modulated by the fade colour.

#include "core/FRect.h"
#include "core/Interpolation.h"
#include "graphics2d/Texture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Ostrel {

class SplashPicture {
public:
    SplashPicture() = default;
    ~SplashPicture() = default;
    SplashPicture(const SplashPicture&) = delete;
    SplashPicture& operator=(const SplashPicture&) = delete;

    // False (with a log line) when the file cannot be read or decoded, or
    // there is no device.
    bool load(const std::wstring& name);
    // Clears to the splash colour, draws the picture and presents.
    void draw(uint32_t colour);

private:
    Texture2D m_texture;
    bool m_loaded = false;
};

// What the picture does not cover: opaque black.
constexpr uint32_t kSplashBackground = 0xFF000000u;

// The picture as the device draws it, made on the CPU: a screen of width x
// height on the splash colour with the image (B, G, R, A rows) filtered
// bilinearly into its place, modulated by white. Out: B, G, R, A rows. False
// (out empty) for a picture larger than the screen: the device draws it
// shrunk through its smaller copies, which this does not make.
bool composeSplashPicture(const uint8_t* image, int imageWidth, int imageHeight, int width, int height,
                          std::vector<uint8_t>& out);

// Where an image goes on a screen: scaled to fit, aspect kept, centred.
FRECT splashDestination(float screenWidth, float screenHeight, float imageWidth, float imageHeight);

// The fade colour as a packed ARGB value: each channel at 1 or more is 255,
// at 0 or less 0, otherwise c x 255 + 0.5 truncated.
uint32_t packSplashColour(float r, float g, float b, float a);

// The fade curve: black, up to white in the fade-in, white for the rest of
// the display time less the fade-out, down to black in the fade-out.
void buildSplashCurve(MultiInterpolation<D3DXCOLOR>& curve, unsigned int displayMs, unsigned int fadeInMs,
                      unsigned int fadeOutMs);
// A press during the fade-in starts the fade-out at the same brightness; in
// the hold or the fade-out the time goes to the start of the fade-out.
void skipSplashToFadeOut(MultiInterpolation<D3DXCOLOR>& curve);

} // namespace Ostrel
