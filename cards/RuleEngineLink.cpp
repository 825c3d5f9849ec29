/*
 * Two converters turn a style, a card set and a game style into plain value structs, and the link
 * pushes the results into the engine, once on construction and again on each of three style
 * manager signals. A push rebuilds all the values, so the handlers need not work out what changed.
 * The link holds the engine by reference and its destructor still calls it, so the engine must
 * outlive the link.
 */
#include "cards/RuleEngineLink.h"

#include "cards/rules/RuleRandom.h"
#include "cards/styles/GameStyle.h"
#include "cards/styles/Kartenset.h"
#include "cards/styles/Style.h"
#include "cards/styles/StyleManager.h"
#include "graphics2d/VisualRandom.h"

namespace Solitaire {

// Starts from the defaults and overwrites them in two steps. The card set comes before the style
// check, so a card set without a style still sets the card size and tip colours.
TableLook makeTableLook(const Style* style, const Kartenset* kartenset) {
    TableLook look = TableLook::defaults();
    if (kartenset) {
        look.cardSize = kartenset->m_cardSize;
        look.tipColour1 = kartenset->m_tipColor1;
        look.tipColour2 = kartenset->m_tipColor2;
    }
    if (!style)
        return look;
    // The card set scales the style's step per axis: an offset of (10, 20) with a multiplier of
    // (1.5, 0.5) gives (15, 10). Without a card set the offset is taken as it is.
    const D3DXVECTOR2 mult = kartenset ? kartenset->m_offsetMult : D3DXVECTOR2(1.0f, 1.0f);
    look.pileCardStep = D3DXVECTOR2(style->m_offset.x * mult.x, style->m_offset.y * mult.y);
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
    look.fadeoutRotation = style->m_fadeoutRotation;
    look.fadeoutScale = style->m_fadeoutScale;
    look.fadeoutSpeed = style->m_fadeoutSpeed;
    look.tipDuration = style->m_tipDuration;
    // Bounded by both lengths: surplus highlights are ignored, and blocks without a highlight keep
    // their defaults.
    for (size_t i = 0; i < look.selectBlocks.size() && i < style->m_highlights.size(); ++i) {
        look.selectBlocks[i].offset = style->m_highlights[i].offset;
        look.selectBlocks[i].rotation = style->m_highlights[i].rotation;
        look.selectBlocks[i].speed = style->m_highlights[i].speed;
    }
    // The hint wobble always runs at speed 4.
    look.tipBlock = HighlightBlock{{style->m_tipOffsetX, style->m_tipOffsetY}, style->m_tipSwing, 4.0f};
    return look;
}

// A null game style yields the struct's own initial values.
Kartenmanager::GameStyleValues makeGameStyleValues(const GameStyle* gameStyle) {
    Kartenmanager::GameStyleValues values;
    if (gameStyle) {
        values.maxWildcards = gameStyle->m_maxWildcards;
        values.maxJokers = gameStyle->m_maxJokers;
        values.moveStartCue = gameStyle->getCue(GameStyle::CUE_MOVE_START);
    }
    return values;
}

RuleEngineLink::RuleEngineLink(Kartenmanager& engine, StyleManager& styles)
    : m_engine(engine), m_styles(styles) {
    setRuleRandom(RuleRandom{&Ostrel::randomFloat, &Ostrel::randomUInt});
    m_styles.sigKartensetChanged.connect(this, &RuleEngineLink::onKartensetChanged);
    m_styles.sigStyleChanged.connect(this, &RuleEngineLink::onStyleChanged);
    m_styles.sigGameStyleChanged.connect(this, &RuleEngineLink::onGameStyleChanged);
    StyleManager* manager = &m_styles;
    // The lambda keeps a plain pointer to the manager, so it may only be called while the manager
    // lives.
    m_engine.setGameStyleSelector([manager](const std::wstring& name) { manager->setGameStyleByName(name); });
    // The signals report later changes only, so the present selection has to be handed over here.
    refresh();
}

// Takes back what the constructor installed, so the engine keeps neither the selector with its
// manager pointer nor the game style.
RuleEngineLink::~RuleEngineLink() {
    m_engine.setGameStyleSelector(nullptr);
    m_engine.setGameStyle(nullptr);
    setRuleRandom(RuleRandom{nullptr, nullptr});
}

void RuleEngineLink::refresh() {
    m_engine.setLook(makeTableLook(m_styles.getStyle(), m_styles.getKartenset()));
    m_engine.setGameStyleValues(makeGameStyleValues(m_styles.getGameStyle()));
    m_engine.setGameStyle(m_styles.getGameStyle());
}

} // namespace Solitaire
