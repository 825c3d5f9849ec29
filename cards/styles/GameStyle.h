#pragma once
// A game style: the scoring constants, the combo and multiplier counters with
// their signals, the shop's limits and prices, and the cue names the rule
// engine plays at game events (all of them held by its ScoreStyle half, which
// the rule model plays with). The styles file holds any number of them.

#include "cards/rules/ScoreStyle.h"
#include "core/NamedObject.h"

#include <string>

namespace Solitaire {

class GameStyle : public Ostrel::NamedObject, public ScoreStyle {
public:
    // Name from "NAME", defaults, then load of the same node.
    explicit GameStyle(Ostrel::XMLNode& node);
    // Defaults only (the fall-back "DEFAULT").
    explicit GameStyle(const std::wstring& name);
    ~GameStyle() override = default;

    void setDefaults() { setScoreDefaults(); }
    // Present keys overwrite their members; then the cue names of "SOUNDS".
    void load(Ostrel::XMLNode& node) override;
    // Game styles are never written back.
    void save(Ostrel::XMLNode&) override {}
};

} // namespace Solitaire
