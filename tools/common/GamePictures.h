#pragma once
// Writes a mini-game kind's pictures for the build-time generators: each as
// "Games/<folder>/<stem>.png" below the output folder, and the texture list
// "Games/<kind>.tex" naming them "MG_<KIND>_<STEM>", written to a temporary
// file first and renamed over the list only when it is whole.

#include "tools/common/Paint.h"
#include "tools/common/PngWriter.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace ToolsCommon {

struct GamePicture {
    std::string stem;
    ToolsPaint::Canvas canvas;
};

inline bool writeGamePictures(const std::filesystem::path& out, const std::string& folder, const std::string& kind,
                              const std::vector<GamePicture>& pictures, const char* tool) {
    const std::filesystem::path dir = out / "Games" / folder;
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    std::string tex = "<!-- The pictures of " + kind + ", painted by " + tool + ". -->\n<TEXTURES>\n";
    for (const GamePicture& p : pictures) {
        const std::vector<uint8_t> bytes = p.canvas.bytes();
        if (!writeRgbaPng(dir / (p.stem + ".png"), p.canvas.width(), p.canvas.height(), bytes.data(), tool))
            return false;
        std::string name = "MG_" + kind + "_" + p.stem;
        for (char& ch : name)
            ch = char(std::toupper(static_cast<unsigned char>(ch)));
        tex += "\t<TEXTUR2D NAME=\"" + name + "\" AUTO_SUPEND=\"0\">\n\t\t<FILE FILENAME=\"data\\Games\\" + folder +
               "\\" + p.stem + ".png\"/>\n\t</TEXTUR2D>\n";
    }
    tex += "</TEXTURES>\n";
    const std::filesystem::path texPath = out / "Games" / (kind + ".tex");
    const std::filesystem::path temp = texPath.string() + ".tmp";
    {
        std::ofstream f(temp, std::ios::binary);
        f << tex;
        if (!f) {
            std::fprintf(stderr, "%s: cannot write %s\n", tool, temp.c_str());
            return false;
        }
    }
    std::filesystem::rename(temp, texPath, error);
    if (error) {
        std::fprintf(stderr, "%s: cannot write %s\n", tool, texPath.c_str());
        return false;
    }
    return true;
}

} // namespace ToolsCommon
