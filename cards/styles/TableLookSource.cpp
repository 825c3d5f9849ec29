/*
 * Flattens the current style and card set into one TableLook value. The card set is read first,
 * because its offset multiplier scales the step that the style then supplies. The style fills in
 * the step, the random spread, the speeds, the highlight blocks and the tip block.
 */
#include "cards/styles/TableLookSource.h"

#include "cards/styles/Kartenset.h"
#include "cards/styles/Style.h"

namespace Solitaire {

TableLook makeTableLook(const Style* style, const Kartenset* kartenset) {
    TableLook look = TableLook::defaults();
    // One by one leaves the style's offset unscaled when there is no card set. With a multiplier
    // of (1, 1.5), an offset of (0, 20) becomes a step of (0, 30).
    D3DXVECTOR2 stepMult(1.0f, 1.0f);
    if (kartenset) {
        look.cardSize = kartenset->m_cardSize;
        look.tipColour1 = kartenset->m_tipColor1;
        look.tipColour2 = kartenset->m_tipColor2;
        stepMult = kartenset->m_offsetMult;
    }
    if (!style)
        return look;
    look.pileCardStep = D3DXVECTOR2(style->m_offset.x * stepMult.x, style->m_offset.y * stepMult.y);
    look.randomOffset = style->m_randOffset;
    look.randomRotation = style->m_randRotation;
    look.hideExtraCards = style->m_hideExtraCards;
    look.anordnenSpeed = style->m_anordnenSpeed;
    look.anordnenSpeedAufdecken = style->m_anordnenSpeedAufdecken;
    look.anordnenSpeedMove = style->m_anordnenSpeedMove;
    look.anordnenSpeedAuto = style->m_anordnenSpeedAuto;
    look.anordnenSpeedUndo = style->m_anordnenSpeedUndo;
    look.anordnenSpeedMult = style->m_anordnenSpeedSpeedMult;
    look.anordnenMaxLinDist = style->m_anordnenSpeedMaxLinDist;
    look.makeInvisibleSpeed = style->m_makeInvisibleSpeed;
    look.makeVisibleSpeed = style->m_makeVisibleSpeed;
    look.undoVisibilitySpeed = style->m_undoVisibilitySpeed;
    look.makeAlpha0Speed = style->m_makeAlpha0Speed;
    look.makeAlpha1Speed = style->m_makeAlpha1Speed;
    look.undoAlphaSpeed = style->m_undoAlphaSpeed;
    look.aufdeckenWaitTimer = style->m_aufdeckenWaittimer;
    look.aufdeckenWaitTimer2 = style->m_aufdeckenWaittimer2;
    // The shorter list sets the limit: blocks without a matching highlight keep their defaults,
    // and surplus highlights are ignored.
    for (size_t i = 0; i < look.selectBlocks.size() && i < style->m_highlights.size(); ++i) {
        look.selectBlocks[i].offset = style->m_highlights[i].offset;
        look.selectBlocks[i].rotation = style->m_highlights[i].rotation;
        look.selectBlocks[i].speed = style->m_highlights[i].speed;
    }
    look.tipBlock.offset = D3DXVECTOR2(style->m_tipOffsetX, style->m_tipOffsetY);
    look.tipBlock.rotation = style->m_tipSwing;
    return look;
}

} // namespace Solitaire
