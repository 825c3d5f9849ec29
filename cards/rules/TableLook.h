#pragma once
// The values of the current style and card set that the rule model itself
// needs: card size, pile card step and random layout ranges, the animation
// rates, the highlight wobble blocks and the hint colours. The table side
// (style manager, card sets) fills one of these whenever the style, the card
// set or the random factor changes and hands it to the rule engine
// (Kartenmanager::setLook); cards and piles read it from there. The defaults
// are the start values of a pile and a style before any style is loaded.

#include "platform/math/D3DXMath.h"

#include <array>
#include <cstdint>

namespace Solitaire {

struct HighlightBlock {
    D3DXVECTOR2 offset{0.0f, 0.0f};
    float rotation = 0.0f;
    float speed = 0.0f;
};

struct TableLook {
    // Card set.
    D3DXVECTOR2 cardSize{88.0f, 128.0f};
    D3DXCOLOR tipColour1{0.0f, 1.0f, 1.0f, 1.0f};
    D3DXCOLOR tipColour2{1.0f, 0.0f, 1.0f, 1.0f};

    // Style x card set: the pile card step in card units and the random ranges.
    D3DXVECTOR2 pileCardStep{0.0f, 0.25f};
    D3DXVECTOR2 randomOffset{4.0f, 4.0f};
    float randomRotation = 5.0f;
    bool hideExtraCards = true;

    // Rates (progress per second) and delays of the card channels.
    float anordnenSpeed = 1.0f;
    float anordnenSpeedAufdecken = 1.0f;
    float anordnenSpeedMove = 0.0f;
    float anordnenSpeedAuto = 2.0f;
    float anordnenSpeedUndo = 2.0f;
    float anordnenSpeedMult = 100.0f;
    float anordnenMaxLinDist = 100.0f;
    float makeInvisibleSpeed = 4.0f;
    float makeVisibleSpeed = 2.0f;
    float undoVisibilitySpeed = 4.0f;
    float makeAlpha0Speed = 1.0f;
    float makeAlpha1Speed = 1.0f;
    float undoAlphaSpeed = 4.0f;
    float aufdeckenWaitTimer = 0.75f;
    float aufdeckenWaitTimer2 = 0.0f;
    float fadeoutRotation = 450.0f;
    float fadeoutScale = 10.0f;
    float fadeoutSpeed = 1.0f;
    float tipDuration = 1.25f;

    // Highlight wobble: the six SELECT_ blocks (modes 1..32 in bit order) and
    // the hint block (modes 64 and 128, speed 4).
    std::array<HighlightBlock, 6> selectBlocks{};
    HighlightBlock tipBlock{{2.0f, 2.0f}, 0.0f, 4.0f};

    // The block of a highlight mode, or null for 0 and modes without one.
    const HighlightBlock* blockForMode(int32_t mode) const;

    // The look a table object follows until it is given another.
    static const TableLook& defaults();
};

} // namespace Solitaire
