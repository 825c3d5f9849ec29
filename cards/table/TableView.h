#pragma once
// The rule engine and the table camera together: the engine computes the
// table rectangle of its piles (with the game's margins), the camera shows it.

#include <array>

namespace Solitaire {

class Kartenmanager;
class SolitaireCamera;

// At the start of a game: the table rectangle becomes the camera's bounds,
// the bounds are switched on, and the camera covers the piles at once.
void fitCameraToTable(Kartenmanager& engine, SolitaireCamera& camera);

// During play: the table rectangle (min x, min y, max x, max y) as the
// camera's bounds, widened to take in what the camera shows now. A column
// growing longer thus never moves the table under the player's pointer or
// under the header; the camera only scrolls where the player takes it.
// With the cards' own rectangle given, an axis on which the cards lie inside
// the table window (the screen rectangle) keeps the view where it is, and an
// axis on which they fit into the view has no margin beyond them: a table
// seen whole does not scroll.
void growCameraBounds(SolitaireCamera& camera, const std::array<float, 4>& table,
                      const std::array<float, 4>* cards = nullptr);

} // namespace Solitaire
