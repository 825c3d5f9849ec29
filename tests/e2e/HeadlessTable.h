#pragma once
// Shared by tableplace and playplan: the game started headless as the program
// starts it, a first player without tutorials, the seed field, and a probe
// that finds where the table shows a card or pile on the screen.

#include "game/SolitaireGame2.h"
#include "platform/math/D3DXMath.h"

#include <memory>
#include <string>

namespace Ostrel {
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

// The free-play seed field's label, or null when the data has none.
Ostrel::GUILabel* seedField();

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
