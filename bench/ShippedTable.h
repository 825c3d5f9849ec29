#pragma once
// A shipped game dealt on the rule model alone, for the device-free rule
// benchmarks: the run folder's archive opened once, the game file read, the
// deal, and a few actions played by the first hint that moves a card or
// turns one.

#include "cards/rules/Kartenmanager.h"
#include "core/data/XMLNode.h"
#include "tests/cardrules/ArchiveSupport.h"

#include <string>
#include <vector>

namespace benchsupport {

// Deals data\Spiele\<file> from the seed "Solitaire" and plays `moves` actions.
inline bool dealShippedTable(Solitaire::Kartenmanager& e, const wchar_t* file, int moves) {
    Ostrel::XMLNode doc;
    if (!cardrules_test::openArchive() || !doc.load(std::wstring(L"data\\Spiele\\") + file))
        return false;
    e.loadGameDefinition(doc);
    e.startGame(L"Solitaire", true, {}, {}, 0.0f);
    e.m_autoCheckEnd = false;
    for (int i = 0; i < moves; ++i) {
        e.update(0.0, 0.0, D3DXVECTOR2(0.0f, 0.0f));
        const std::vector<Solitaire::MoveHint> hints = e.getHints();
        bool acted = false;
        for (const Solitaire::MoveHint& h : hints) {
            if (h.move)
                acted = e.moveCards(h.card, h.target, h.targetCard);
            else if (h.click)
                acted = e.clickCoveredCard(*h.card);
            if (acted)
                break;
        }
        if (!acted)
            break;
    }
    e.update(0.0, 0.0, D3DXVECTOR2(0.0f, 0.0f));
    return true;
}

} // namespace benchsupport
