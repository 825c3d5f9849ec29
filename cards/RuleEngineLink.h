#pragma once
// Keeps the device-free rule engine following the style manager: the look
// values its cards and piles lay out and animate with (style x card set),
// the game-style values its deal reads, and the game style a definition asks
// for by name. It also hands the rule model the engine's visual random
// generator, so table jitter and chance marks draw from the one sequence.

#include "cards/rules/Kartenmanager.h"
#include "cards/rules/TableLook.h"
#include "core/Sigslot.h"

namespace Solitaire {

class GameStyle;
class Kartenset;
class Style;
class StyleManager;

// The values of a style and a card set that the rule model reads; either may be null.
TableLook makeTableLook(const Style* style, const Kartenset* kartenset);
Kartenmanager::GameStyleValues makeGameStyleValues(const GameStyle* gameStyle);

class RuleEngineLink : public sigslot::has_slots {
public:
    RuleEngineLink(Kartenmanager& engine, StyleManager& styles);
    ~RuleEngineLink() override;
    RuleEngineLink(const RuleEngineLink&) = delete;
    RuleEngineLink& operator=(const RuleEngineLink&) = delete;

    // Hands the current selection to the engine.
    void refresh();

private:
    void onKartensetChanged(Kartenset*) { refresh(); }
    void onStyleChanged(Style*) { refresh(); }
    void onGameStyleChanged(GameStyle*) { refresh(); }

    Kartenmanager& m_engine;
    StyleManager& m_styles;
};

} // namespace Solitaire
