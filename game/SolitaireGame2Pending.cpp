// Handlers of the game object that the screens and game flow still to come
// fill in: each is connected (or called) where the game expects it and does
// nothing yet.

#include "game/SolitaireGame2.h"

namespace Solitaire {


} // namespace Solitaire
