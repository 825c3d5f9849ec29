// windowgameartgen: the pictures of the mini-games that live on windows.
//   windowgameartgen <output folder>   writes Games/<Kind>/*.png and Games/<kind>.tex per kind

#include "tools/common/PngWriter.h"
#include "tools/windowgameartgen/Art.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

bool writeKind(const std::filesystem::path& out, const WindowGameArt::KindArt& art) {
    const std::filesystem::path folder = out / "Games" / art.folder;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    std::string upper = art.kind;
    for (char& ch : upper)
        ch = char(std::toupper(static_cast<unsigned char>(ch)));
    std::string tex = "<!-- The pictures of the " + art.kind + " games, painted by windowgameartgen. -->\n<TEXTURES>\n";
    for (const auto& [stem, canvas] : art.pictures) {
        const std::vector<uint8_t> bytes = canvas.bytes();
        if (!ToolsCommon::writeRgbaPng(folder / (stem + ".png"), canvas.width(), canvas.height(), bytes.data(),
                                       "windowgameartgen"))
            return false;
        std::string name = "MG_" + upper + "_" + stem;
        for (char& ch : name)
            ch = char(std::toupper(static_cast<unsigned char>(ch)));
        tex += "\t<TEXTUR2D NAME=\"" + name + "\" AUTO_SUPEND=\"0\">\n\t\t<FILE FILENAME=\"data\\Games\\" + art.folder +
               "\\" + stem + ".png\"/>\n\t</TEXTUR2D>\n";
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
        WindowGameArt::paintZuordnen(),
        WindowGameArt::paintZuordnen2(),
        WindowGameArt::paintRichtigesSymbol(),
        WindowGameArt::paintRichtigerPfad(),
        WindowGameArt::paintUnterschiede(),
        WindowGameArt::paintObjekte(),
        WindowGameArt::paintSequenz(),
    };
    for (const WindowGameArt::KindArt& kind : kinds)
        if (!writeKind(out, kind)) {
            std::fprintf(stderr, "windowgameartgen: cannot write the pictures below %s\n", out.c_str());
            return 1;
        }
    return 0;
}
