#pragma once
// The card table of the game screen: the rule engine's view of the camera,
// the renderer and the styles (a SolitaireTable installed as its hooks), and
// the game's mouse handed on to it. The game object decides when the table
// hears the mouse; this only translates.

#include "cards/table/SolitaireTable.h"
#include "game/SolitaireGame2.h"

namespace Solitaire {

// The table of the running game: what the rule engine counts while it is
// played goes to the player's statistics records and achievements.
class GameTable : public SolitaireTable {
public:
    using SolitaireTable::SolitaireTable;
    void count(PlayCounter counter, float amount) override;
    void raiseAchievement(const wchar_t* name, float amount) override;
};

class TableMouseAdapter : public TableMouse {
public:
    TableMouseAdapter(Kartenmanager& engine, SolitaireCamera& camera, SolitaireRenderer* renderer,
                      StyleManager* styles);
    ~TableMouseAdapter() override;
    TableMouseAdapter(const TableMouseAdapter&) = delete;
    TableMouseAdapter& operator=(const TableMouseAdapter&) = delete;

    void onMouseDown(Ostrel::MouseState& mouse, const Ostrel::OstrelMouseButton& button,
                     const D3DXVECTOR2& tablePoint) override;
    void onMouseUp(Ostrel::MouseState& mouse, const Ostrel::OstrelMouseButton& button,
                   const D3DXVECTOR2& tablePoint) override;
    void onMouseMove(Ostrel::MouseState& mouse, const Ostrel::OstrelAchse& axis,
                     const D3DXVECTOR2& tablePoint) override;
    void onMouseDoubleClick(Ostrel::MouseState& mouse, const Ostrel::OstrelMouseButton& button,
                            const D3DXVECTOR2& tablePoint) override;

    SolitaireTable& table() { return m_table; }

private:
    GameTable m_table;
};

} // namespace Solitaire
