#pragma once
// Reading the cells of a picture sheet back, for the tests that hold the
// shipped games' pictures to one sheet per game: a cell is framed by texels
// that repeat its edge or are clear, so a picture drawn turned, moving or
// larger filters in nothing of its neighbours.

#include "platform/d3d9/d3d9.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace sheetcells {

// How far around a cell filtering may reach: a texel for the bilinear
// filter and one to spare for the rounding of a turned piece's corners.
constexpr int kFilterReach = 2;

// The texels of a sheet, read back once.
struct Sheet {
    int width = 0, height = 0;
    std::vector<D3DCOLOR> texels;
    D3DCOLOR at(int x, int y) const { return texels[size_t(y) * size_t(width) + size_t(x)]; }
};

inline bool readSheet(IDirect3DTexture9* d3d, Sheet& sheet) {
    D3DSURFACE_DESC desc{};
    if (!d3d || FAILED(d3d->GetLevelDesc(0, &desc)) || desc.Format != D3DFMT_A8R8G8B8)
        return false;
    D3DLOCKED_RECT lr;
    if (FAILED(d3d->LockRect(0, &lr, nullptr, D3DLOCK_READONLY)))
        return false;
    sheet.width = int(desc.Width);
    sheet.height = int(desc.Height);
    sheet.texels.resize(size_t(sheet.width) * size_t(sheet.height));
    for (int y = 0; y < sheet.height; ++y)
        std::copy_n(
            reinterpret_cast<const D3DCOLOR*>(static_cast<const uint8_t*>(lr.pBits) + size_t(y) * lr.Pitch),
            sheet.width, &sheet.texels[size_t(y) * size_t(sheet.width)]);
    d3d->UnlockRect(0);
    return true;
}

// The first texel around the cell, within kFilterReach of it and on the
// sheet, that neither repeats the cell's nearest edge texel nor is clear;
// false when there is none.
inline bool texelBleedingIn(const Sheet& sheet, const RECT& cell, int& bx, int& by) {
    for (int y = std::max(0, int(cell.top) - kFilterReach);
         y < std::min(sheet.height, int(cell.bottom) + kFilterReach); ++y)
        for (int x = std::max(0, int(cell.left) - kFilterReach);
             x < std::min(sheet.width, int(cell.right) + kFilterReach); ++x) {
            if (x >= cell.left && x < cell.right && y >= cell.top && y < cell.bottom)
                continue;
            const D3DCOLOR texel = sheet.at(x, y);
            const int ex = std::clamp(x, int(cell.left), int(cell.right) - 1);
            const int ey = std::clamp(y, int(cell.top), int(cell.bottom) - 1);
            if ((texel >> 24) != 0 && texel != sheet.at(ex, ey)) {
                bx = x;
                by = y;
                return true;
            }
        }
    return false;
}

} // namespace sheetcells
