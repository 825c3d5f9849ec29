// windowgameartgen: the pictures of the mini-games that live on windows.
//   windowgameartgen <output folder>   writes Games/<Kind>/*.png and Games/<kind>.tex per kind
//   (pictures and sheets of small pictures, see Art.h)

#include "tools/common/PngWriter.h"
#include "tools/windowgameartgen/Art.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string upperCase(std::string text) {
    for (char& ch : text)
        ch = char(std::toupper(static_cast<unsigned char>(ch)));
    return text;
}

struct Cell {
    int left, top, width, height;
};

// Where the sheet's cells lie (see Sheet), and the sheet's size.
std::vector<Cell> layOut(const WindowGameArt::Sheet& sheet, int& width, int& height) {
    using WindowGameArt::kSheetMargin;
    const size_t columns = size_t(std::max(sheet.columns, 1));
    int slotWidth = 0;
    for (const auto& [stem, canvas] : sheet.cells)
        slotWidth = std::max(slotWidth, canvas.width());
    slotWidth += 2 * kSheetMargin;
    std::vector<Cell> cells;
    int top = 0;
    for (size_t first = 0; first < sheet.cells.size(); first += columns) {
        const size_t end = std::min(first + columns, sheet.cells.size());
        int rowHeight = 0;
        for (size_t k = first; k < end; ++k)
            rowHeight = std::max(rowHeight, sheet.cells[k].second.height());
        for (size_t k = first; k < end; ++k)
            cells.push_back({int(k - first) * slotWidth + kSheetMargin, top + kSheetMargin,
                             sheet.cells[k].second.width(), sheet.cells[k].second.height()});
        top += rowHeight + 2 * kSheetMargin;
    }
    width = int(std::min(columns, sheet.cells.size())) * slotWidth;
    height = top;
    return cells;
}

bool writePicture(const std::filesystem::path& file, const ToolsPaint::Canvas& canvas) {
    const std::vector<uint8_t> bytes = canvas.bytes();
    return ToolsCommon::writeRgbaPng(file, canvas.width(), canvas.height(), bytes.data(), "windowgameartgen");
}

bool writeKind(const std::filesystem::path& out, const WindowGameArt::KindArt& art) {
    const std::filesystem::path folder = out / "Games" / art.folder;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::string prefix = "MG_" + upperCase(art.kind) + "_";
    const std::string files = "data\\Games\\" + art.folder + "\\";
    std::string tex =
        "<!-- The pictures of the " + art.kind + " games, painted by windowgameartgen. -->\n<TEXTURES>\n";
    for (const auto& [stem, canvas] : art.pictures) {
        if (!writePicture(folder / (stem + ".png"), canvas))
            return false;
        tex += "\t<TEXTUR2D NAME=\"" + prefix + upperCase(stem) +
               "\" AUTO_SUPEND=\"0\">\n\t\t<FILE FILENAME=\"" + files + stem + ".png\"/>\n\t</TEXTUR2D>\n";
    }
    for (const WindowGameArt::Sheet& sheet : art.sheets) {
        int width = 0, height = 0;
        const std::vector<Cell> cells = layOut(sheet, width, height);
        ToolsPaint::Canvas canvas(std::max(width, 1), std::max(height, 1), ToolsPaint::Rgba{0, 0, 0, 0});
        for (size_t k = 0; k < cells.size(); ++k)
            canvas.placeFramed(sheet.cells[k].second, cells[k].left, cells[k].top, WindowGameArt::kSheetMargin);
        if (!writePicture(folder / (sheet.stem + ".png"), canvas))
            return false;
        if (!sheet.listed)
            continue;
        tex += "\t<TEXTUR2D NAME=\"" + prefix + upperCase(sheet.stem) +
               "\" AUTO_SUPEND=\"0\">\n\t\t<FILE FILENAME=\"" + files + sheet.stem + ".png\"/>\n";
        for (size_t k = 0; k < cells.size(); ++k)
            tex += "\t\t<TEX_PART NAME=\"" + prefix + upperCase(sheet.cells[k].first) +
                   "\" AUTO_SUPEND=\"0\" L=\"" + std::to_string(cells[k].left) + "\" T=\"" +
                   std::to_string(cells[k].top) + "\" W=\"" + std::to_string(cells[k].width) + "\" H=\"" +
                   std::to_string(cells[k].height) + "\"/>\n";
        tex += "\t</TEXTUR2D>\n";
    }
    tex += "</TEXTURES>\n";
    const std::filesystem::path texPath = out / "Games" / (art.kind + ".tex");
    const std::filesystem::path temp = texPath.string() + ".tmp";
    {
        std::ofstream f(temp, std::ios::binary);
        f << tex;
        if (!f)
            return false;
    }
    std::filesystem::rename(temp, texPath, error);
    return !error;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: windowgameartgen <output folder>\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    const WindowGameArt::KindArt kinds[] = {
        WindowGameArt::paintZuordnen(),        WindowGameArt::paintZuordnen2(),
        WindowGameArt::paintRichtigesSymbol(), WindowGameArt::paintRichtigerPfad(),
        WindowGameArt::paintUnterschiede(),    WindowGameArt::paintObjekte(),
        WindowGameArt::paintSequenz(),
    };
    for (const WindowGameArt::KindArt& kind : kinds)
        if (!writeKind(out, kind)) {
            std::fprintf(stderr, "windowgameartgen: cannot write the pictures below %s\n", out.c_str());
            return 1;
        }
    return 0;
}
