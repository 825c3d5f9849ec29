// Handlers the game connects from the start whose work comes with the
// screens and features that fill them; each says what fills it.

#include "game/SolitaireGame2.h"

namespace Solitaire {

using Ostrel::GUIWindow;

} // namespace Solitaire
