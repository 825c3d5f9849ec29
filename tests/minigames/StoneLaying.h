#pragma once
// The building game's stones laid on its grid by a search: every stone
// tried on every cell where it covers nothing laid before, depth first; a
// stone laid takes that cell as its grid cell, and the game's own check
// judges the whole.

#include "minigames/Bauen.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace minitest {

// cells: the grid's masks so far (all 0 at the start); places: per stone the
// cell (column, row) it was laid on. True when every stone from `next` on
// found its place and the check passes.
inline bool layStones(Solitaire::Bauen& game, size_t next, std::vector<int32_t>& cells,
                      std::vector<std::pair<int, int>>& places) {
    const std::vector<Solitaire::BauenTeil*>& stones = game.getTeile();
    places.resize(stones.size());
    if (next == stones.size())
        return game.checkGrid();
    Solitaire::BauenTeil& stone = *stones[next];
    const int32_t width = game.getGridWidth();
    for (int32_t y = 0; y + stone.m_height <= game.getGridHeight(); ++y)
        for (int32_t x = 0; x + stone.m_width <= width; ++x) {
            bool fits = true;
            for (int32_t r = 0; r < stone.m_height; ++r)
                for (int32_t c = 0; c < stone.m_width; ++c)
                    fits = fits && (cells[size_t((y + r) * width + x + c)] & stone.cell(c, r)) == 0;
            if (!fits)
                continue;
            auto lay = [&] {
                for (int32_t r = 0; r < stone.m_height; ++r)
                    for (int32_t c = 0; c < stone.m_width; ++c)
                        cells[size_t((y + r) * width + x + c)] ^= stone.cell(c, r);
            };
            lay();
            stone.m_cellX = x;
            stone.m_cellY = y;
            places[next] = {x, y};
            if (layStones(game, next + 1, cells, places))
                return true;
            lay(); // taken off again
        }
    return false;
}

} // namespace minitest
