#pragma once
// Click in order: numbered items, each with a cover that shows once the item
// is done. Some items count from the start; clicking one makes the items its
// list names count too. Solved when no clickable item is left.

#include "minigames/Minispiel.h"

#include <cstdint>
#include <vector>

namespace Solitaire {

class ClickInReihenfolge : public Minispiel {
public:
    explicit ClickInReihenfolge(Ostrel::XMLNode& entry);
    ~ClickInReihenfolge() override;

    void buildGUI() override;
    void reset() override;
    void render() override {}

    void onItemClicked(Ostrel::GUIWindow& window);

    const std::vector<int32_t>& getAllowed() const { return m_allowed; }
    const std::vector<int32_t>& getClicked() const { return m_clicked; }
    const std::vector<Ostrel::GUIWindow*>& getClickWindows() const { return m_clickWindows; }
    const std::vector<Ostrel::GUIWindow*>& getCoverWindows() const { return m_coverWindows; }

private:
    std::vector<Ostrel::GUIWindow*> m_clickWindows;
    std::vector<Ostrel::GUIWindow*> m_coverWindows;
    std::vector<std::vector<int32_t>> m_canClick;
    std::vector<int32_t> m_allowed;
    std::vector<int32_t> m_clicked;
};

} // namespace Solitaire
