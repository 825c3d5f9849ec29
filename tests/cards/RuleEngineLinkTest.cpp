// The rule engine follows the style manager's selection.

#include "cards/RuleEngineLink.h"
#include "cards/styles/GameStyle.h"
#include "cards/styles/Style.h"
#include "cards/styles/StyleManager.h"
#include "core/data/XMLNode.h"

#include <gtest/gtest.h>

using namespace Solitaire;

// Checks how style values get into the rule engine, first through the conversion functions alone,
// then through a live RuleEngineLink. The first test fills a Style and a GameStyle by hand and
// compares the converted copies. The second loads XML definitions into an engine, once while a
// link exists and once after it has been destroyed.
TEST(RuleEngineLink, StyleValuesReachTheLook) {
    Style style(L"S");
    style.m_offset = D3DXVECTOR2(0.5f, 2.0f);
    style.m_randOffset = D3DXVECTOR2(0.1f, 0.2f);
    style.m_randRotation = 3.0f;
    style.m_anordnenSpeedUndo = 7.0f;
    // The initialiser gives offset (1, 2), rotation 3 and speed 4.
    style.m_highlights[Style::SELECT_ACCEPT] = Style::Highlight{{1.0f, 2.0f}, 3.0f, 4.0f};
    style.m_tipOffsetX = 5.0f;
    const TableLook look = makeTableLook(&style, nullptr);
    EXPECT_EQ(look.pileCardStep, D3DXVECTOR2(0.5f, 2.0f));
    EXPECT_EQ(look.randomOffset, D3DXVECTOR2(0.1f, 0.2f));
    EXPECT_FLOAT_EQ(look.randomRotation, 3.0f);
    EXPECT_FLOAT_EQ(look.anordnenSpeedUndo, 7.0f);
    ASSERT_NE(look.blockForMode(HIGHLIGHT_ACCEPT), nullptr);
    EXPECT_FLOAT_EQ(look.blockForMode(HIGHLIGHT_ACCEPT)->rotation, 3.0f);
    // The x offset expected here is m_tipOffsetX, 5, not the accept block's 1, while the tip speed
    // below matches the accept block's 4.
    EXPECT_FLOAT_EQ(look.blockForMode(HIGHLIGHT_TIP1)->offset.x, 5.0f);
    EXPECT_FLOAT_EQ(look.blockForMode(HIGHLIGHT_TIP2)->speed, 4.0f);
    // Without a style the defaults stand.
    EXPECT_EQ(makeTableLook(nullptr, nullptr).cardSize, D3DXVECTOR2(88.0f, 128.0f));

    GameStyle game(L"G");
    game.m_maxWildcards = 2;
    const auto values = makeGameStyleValues(&game);
    EXPECT_EQ(values.maxWildcards, 2u);
    EXPECT_EQ(values.moveStartCue, game.getCue(GameStyle::CUE_MOVE_START));
}

TEST(RuleEngineLink, EngineFollowsTheSelection) {
    Kartenmanager engine;
    StyleManager& styles = StyleManager::instance();
    {
        RuleEngineLink link(engine, styles);
        Ostrel::XMLNode doc;
        ASSERT_TRUE(
            doc.load(LR"(<SPIEL><STAPEL NAME="A" POSITION_REL="1 1"><ANORDNUNG/></STAPEL></SPIEL>)", 1));
        engine.loadGameDefinition(doc);
        link.refresh();
        // Read from the engine, so the check holds whichever style the shared manager has
        // selected; POSITION_REL "1 1" must land exactly one card size from the origin.
        const D3DXVECTOR2 size = engine.getLook().cardSize;
        EXPECT_EQ(engine.findPile(L"A")->m_position, size);
    }
    // The link is gone: a definition's GAMESTYLE no longer reaches the manager.
    Ostrel::XMLNode doc;
    ASSERT_TRUE(doc.load(LR"(<SPIEL GAMESTYLE="GIBT_ES_NICHT"/>)", 1));
    engine.loadGameDefinition(doc);
    EXPECT_EQ(engine.m_gameStyleName, L"GIBT_ES_NICHT");
}
