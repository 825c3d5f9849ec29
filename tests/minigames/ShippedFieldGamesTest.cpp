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
#include "SheetCells.h"
#include "tests/support/ShippedArchive.h"

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

namespace {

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
        sheetcells::Sheet sheet;
        ASSERT_TRUE(sheetcells::readSheet(sheetTexture->getD3DTextureRef(), sheet));
        for (size_t i = 0; i < cells.size(); ++i) {
            const RECT& cell = cells[i];
            SCOPED_TRACE(testing::Message() << "cell " << cell.left << "," << cell.top << " - " << cell.right
                                            << "," << cell.bottom);
            ASSERT_TRUE(cell.left >= 0 && cell.top >= 0 && cell.right <= sheet.width &&
                        cell.bottom <= sheet.height && cell.left < cell.right && cell.top < cell.bottom);
            int x = 0, y = 0;
            EXPECT_FALSE(sheetcells::texelBleedingIn(sheet, cell, x, y))
                << "the texel at " << x << "," << y << " is " << std::hex << sheet.at(x, y) << std::dec
                << ", not the cell's edge";
        }
    }
}
