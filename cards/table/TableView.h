#pragma once
// The rule engine and the table camera together: the engine computes the
// table rectangle of its piles (with the game's margins), the camera shows it.

namespace Solitaire {

class Kartenmanager;
class SolitaireCamera;

// At the start of a game: the table rectangle becomes the camera's bounds,
// the bounds are switched on, and the camera covers the piles at once.
void fitCameraToTable(Kartenmanager& engine, SolitaireCamera& camera);

} // namespace Solitaire
