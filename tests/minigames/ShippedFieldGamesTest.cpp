// The shipped field games' pictures as the program loads them from the
// archive: what a frame of the labyrinth, the sliding puzzle or memory draws
// together (tiles and markers, stones and the lantern, card backs and faces)
// are cells of one sheet per game, so the sprite batch draws them at once;
// and every cell is framed by texels that repeat its edge or are clear, so a
// piece turned or sliding between pixels filters in nothing of its
// neighbours.

#include "FieldGameHarness.h"

#include "graphics2d/AnimationFrame.h"
#include "graphics2d/AnimationLibrary.h"
#include "graphics2d/Texture.h"
#include "graphics2d/Texture2DAnimation.h"
#include "tests/support/ShippedArchive.h"

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// How far around a cell filtering may reach: a texel for the bilinear
// filter and one to spare for the rounding of a turned piece's corners.
constexpr int kGutter = 2;

class ShippedFieldGames : public minitest::MinigameTest {
protected:
    // The shipped definitions, loaded with every file they name.
    bool loadShipped(Ostrel::XMLNode& root) {
        if (!root.load(L"data\\Games\\minigames.min"))
            return false;
        manager().load(root);
        return true;
    }
    testsupport::ShippedArchive m_shipped;
};

// The animations the game of that kind names in its entries.
std::vector<std::wstring> namedAnimations(const Ostrel::XMLNode& root, const std::wstring& kind) {
    std::vector<std::wstring> names;
    for (const Ostrel::XMLNode* game : root.getChildren()) {
        const Ostrel::XMLAttribute* type = game->findAttribute(L"TYPE");
        if (game->getName() != L"MINISPIEL" || !type || type->getValue() != kind)
            continue;
        for (const Ostrel::XMLNode* entry : game->getChildren())
            for (const Ostrel::XMLAttribute* a : entry->getAttributes())
                if (a->getName().rfind(L"ANIMATION", 0) == 0 &&
                    std::find(names.begin(), names.end(), a->getValue()) == names.end())
                    names.push_back(a->getValue());
    }
    return names;
}

// The texels of a sheet, read back once.
struct Sheet {
    int width = 0, height = 0;
    std::vector<D3DCOLOR> texels;
    D3DCOLOR at(int x, int y) const { return texels[size_t(y) * size_t(width) + size_t(x)]; }
};

bool readSheet(Ostrel::Texture2D& texture, Sheet& sheet) {
    IDirect3DTexture9* d3d = texture.getD3DTextureRef();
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

// The first texel around the cell, within kGutter of it and on the sheet,
// that neither repeats the cell's nearest edge texel nor is clear; false
// when there is none.
bool bleedingTexel(const Sheet& sheet, const RECT& cell, int& bx, int& by) {
    for (int y = std::max(0, int(cell.top) - kGutter); y < std::min(sheet.height, int(cell.bottom) + kGutter);
         ++y)
        for (int x = std::max(0, int(cell.left) - kGutter);
             x < std::min(sheet.width, int(cell.right) + kGutter); ++x) {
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

} // namespace

TEST_F(ShippedFieldGames, PiecesDrawnTogetherAreGutteredCellsOfOneSheet) {
    ASSERT_TRUE(m_shipped.ok());
    Ostrel::XMLNode root;
    ASSERT_TRUE(loadShipped(root));

    struct Case {
        const wchar_t* kind;
        size_t pictures; // at least, as the game needs them
    };
    const Case cases[] = {
        {L"LABYRINTH", 7},         // four corridors, the entrance, the start flag, the goal chest
        {L"SCHIEBEPUZZLE_REV", 2}, // a stone and the lantern
        {L"MEMORY", 2},            // a face and the back
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << std::string(c.kind, c.kind + wcslen(c.kind)));
        const std::vector<std::wstring> names = namedAnimations(root, c.kind);
        ASSERT_GE(names.size(), c.pictures);
        Ostrel::Texture2D* sheetTexture = nullptr;
        std::vector<RECT> cells;
        for (const std::wstring& name : names) {
            SCOPED_TRACE(testing::Message() << "animation " << std::string(name.begin(), name.end()));
            Ostrel::Texture2DAnimation* animation = Ostrel::AnimationLibrary::instance().findAnimation(name);
            ASSERT_NE(animation, nullptr);
            Ostrel::AnimationFrame& frame = animation->getCurrentFrame();
            ASSERT_NE(frame.getTexture(), nullptr);
            if (!sheetTexture)
                sheetTexture = frame.getTexture();
            EXPECT_EQ(frame.getTexture(), sheetTexture)
                << "drawn beside the others, but from another texture";
            cells.push_back(frame.getRect());
        }
        ASSERT_NE(sheetTexture, nullptr);
        Sheet sheet;
        ASSERT_TRUE(readSheet(*sheetTexture, sheet));
        for (size_t i = 0; i < cells.size(); ++i) {
            const RECT& cell = cells[i];
            SCOPED_TRACE(testing::Message() << "cell " << cell.left << "," << cell.top << " - " << cell.right
                                            << "," << cell.bottom);
            ASSERT_TRUE(cell.left >= 0 && cell.top >= 0 && cell.right <= sheet.width &&
                        cell.bottom <= sheet.height && cell.left < cell.right && cell.top < cell.bottom);
            int x = 0, y = 0;
            EXPECT_FALSE(bleedingTexel(sheet, cell, x, y))
                << "the texel at " << x << "," << y << " is " << std::hex << sheet.at(x, y) << std::dec
                << ", not the cell's edge";
        }
    }
}
