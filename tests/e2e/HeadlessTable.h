#pragma once
// Shared by tableplace, playplan and freeplayplan: the game started headless
// as the program starts it, a first player without tutorials, its frames
// stepped on the real clock, the free-play screen and its seed field, the
// drawn picture read back, and a probe that finds where the table shows a
// card or pile on the screen.

#include "game/SolitaireGame2.h"
#include "platform/math/D3DXMath.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Ostrel {
class GUIButton;
class GUILabel;
class OstrelEngine;
} // namespace Ostrel

namespace Solitaire {
class Karte;
class Kartenstapel;
} // namespace Solitaire

namespace e2e {

// The engine on an offscreen window of WIDTH x HEIGHT over the archive (a
// path relative to the working folder is made whole), the game object and a
// player "Probe" without tutorials. Null when the engine or the game could
// not start.
struct HeadlessGame {
    Ostrel::OstrelEngine* engine = nullptr;
    std::unique_ptr<Solitaire::SolitaireGame2> game;
};
HeadlessGame startHeadlessGame(const std::string& archive, unsigned width, unsigned height);

// N frames of MS milliseconds on the real clock (the screens move by it);
// only the last is drawn, which keeps a software renderer quick, unless
// every frame is asked for (the table's flights and glides then step as on
// the screen, frame by frame).
void stepFrames(HeadlessGame& started, int n, unsigned ms, bool drawEach = false);

// The pointer moved to P as the program's input gets it.
void pointTo(const D3DXVECTOR2& p);

// The free-play screen opened from the main screen, as a player opens it.
void openFreePlay();

// The list entry (game or variant) that stands for DATA, or null.
Ostrel::GUIButton* entryOf(const void* data);

// The free-play seed field's label, or null when the data has none.
Ostrel::GUILabel* seedField();

// The picture last drawn, read back from the render target.
struct Frame {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> px;
    // RRGGBB at X Y; black outside the picture.
    uint32_t at(int x, int y) const {
        if (x < 0 || y < 0 || uint32_t(x) >= width || uint32_t(y) >= height)
            return 0;
        return px[size_t(y) * width + size_t(x)] & 0xFFFFFFu;
    }
};
Frame readFrame();

class TableProbe {
public:
    TableProbe(Solitaire::SolitaireGame2& game, float width, float height)
        : m_game(game), m_width(width), m_height(height) {}

    // A point of the screen, inside the middle of the screen where the edges
    // do not scroll the table, at which the table picks the card.
    bool pointOn(const Solitaire::Karte& card, D3DXVECTOR2& out) const;
    // The top card of the pile, or the middle of an empty pile.
    bool pointOn(const Solitaire::Kartenstapel& pile, D3DXVECTOR2& out) const;
    // Inside the screen's middle: clear of the bars and of the edge zones.
    bool central(const D3DXVECTOR2& p) const;
    // Clear of every card and pile by a margin.
    bool bare(const D3DXVECTOR2& p, float margin) const;

private:
    Solitaire::SolitaireGame2& m_game;
    float m_width;
    float m_height;
};

} // namespace e2e
