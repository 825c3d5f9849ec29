#pragma once
// The four process-wide factors of the card size and the style randomness.
// Plain values, not members: the options screen, the catalogue and the game
// application set them, the style manager and the card sets read them.

namespace Solitaire {

// Position of the card size between a card set's smallest and largest size.
inline float g_cardScale = 0.5f;
// Position of every randomisable style value between its base and maximum.
inline float g_randomFactor = 0.0f;
// Set by the catalogue for games with their own card scale; multiplies the card scale.
inline float g_gameScaleFactor = 1.0f;
// Set by the game application after every change of the screen size; multiplies the card size.
inline float g_screenFactor = 1.0f;

} // namespace Solitaire
