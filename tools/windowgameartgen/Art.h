#pragma once
// One kind's pictures: file stems and their canvases, written to
// Games/<folder>/<stem>.png and named MG_<KIND>_<STEM> in Games/<kind>.tex.

#include "tools/common/Paint.h"

#include <string>
#include <utility>
#include <vector>

namespace WindowGameArt {

struct KindArt {
    std::string kind;   // lower case: the folder is its capitalised form, the .tex file its name
    std::string folder; // below Games/
    std::vector<std::pair<std::string, ToolsPaint::Canvas>> pictures;
};

KindArt paintZuordnen();
KindArt paintZuordnen2();
KindArt paintRichtigesSymbol();
KindArt paintRichtigerPfad();
KindArt paintObjekte();
KindArt paintUnterschiede();
KindArt paintSequenz();

} // namespace WindowGameArt
