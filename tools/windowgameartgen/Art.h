#pragma once
// One kind's pictures: file stems and their canvases, written to
// Games/<folder>/<stem>.png and named MG_<KIND>_<STEM> in Games/<kind>.tex.
// Small pictures that stand on the screen together lie on sheets instead, so
// the sprite batch draws them in one go.

#include "tools/common/Paint.h"

#include <string>
#include <utility>
#include <vector>

namespace WindowGameArt {

using Pictures = std::vector<std::pair<std::string, ToolsPaint::Canvas>>;

// Cells in rows of `columns`, each in a slot as wide as the widest cell and
// as high as the row's highest, with a gutter of kSheetMargin texels on every
// side that repeats the cell's edge: clear where the picture's edge is clear,
// and where a picture is opaque to its edge (a window pane, a stem) filtering
// reads the cell as it read the picture alone, never a neighbour.
// A listed sheet is named MG_<KIND>_<STEM> in the .tex file and each cell
// there as a part of it under the cell's own name (MG_<KIND>_<CELL>), so
// windows name a cell as they would a picture; an unlisted sheet is left to
// the animations that cut their frames from it (data\Games\windowgames.ani).
constexpr int kSheetMargin = 2;

struct Sheet {
    std::string stem;
    int columns = 1;
    bool listed = true;
    Pictures cells;
};

struct KindArt {
    std::string kind;   // lower case: the folder is its capitalised form, the .tex file its name
    std::string folder; // below Games/
    Pictures pictures;
    std::vector<Sheet> sheets;
};

KindArt paintZuordnen();
KindArt paintZuordnen2();
KindArt paintRichtigesSymbol();
KindArt paintRichtigerPfad();
KindArt paintObjekte();
KindArt paintUnterschiede();
KindArt paintSequenz();

} // namespace WindowGameArt
