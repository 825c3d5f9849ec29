#pragma once
// The end-of-game flight: every card still on the table leaves its pile and
// flies off along a named path of "data\FlySplines.fsp".

#include <string>

namespace Solitaire {

class Kartenmanager;
class SolitaireCamera;

// Hands each card on the engine's piles a flight along the path of that
// name, pile by pile from the top, and queues the fly-start cues. Returns the
// flight's duration in seconds; 0 (nothing flies) when no path has that name.
float flyCards(Kartenmanager& cards, const std::wstring& pathName, const SolitaireCamera& camera);

} // namespace Solitaire
