#pragma once
// Memory: pairs of cards lie face down on a grid. Two cards turned in one
// turn stay up when they match; otherwise they stay visible for two seconds
// (or until the next click) and turn back. Solved when every pair is found.

#include "core/FRect.h"
#include "minigames/Minispiel.h"

#include <cstdint>
#include <vector>

namespace Ostrel {
class SpriteTransform;
class Texture2DAnimation;
} // namespace Ostrel

namespace Solitaire {

class Memory;

// One card, or the template of a pair.
struct MemoryTeil {
    MemoryTeil(Ostrel::XMLNode& node, Memory* owner);
    // A dealt copy: own copies of the template's pictures.
    MemoryTeil(const MemoryTeil& templ, bool isSecond);
    ~MemoryTeil();
    MemoryTeil& operator=(const MemoryTeil&) = delete;

    float getFrameAspect() const;
    // The picture for the side it shows now (null: the card is not drawn).
    Ostrel::Texture2DAnimation* shownAnimation() const;

    int32_t m_pairId = 0;
    Ostrel::Texture2DAnimation* m_animation = nullptr;
    Ostrel::Texture2DAnimation* m_animation2 = nullptr;
    Ostrel::Texture2DAnimation* m_animationBack = nullptr;
    bool m_isSecond = false;
    FRECT m_rect{0.0f, 0.0f, 0.0f, 0.0f};
    Memory* m_owner = nullptr;
    bool m_faceUp = false;
};

class Memory : public Minispiel {
public:
    explicit Memory(Ostrel::XMLNode& entry);
    ~Memory() override;

    void update(const double& dt) override;
    void buildGUI() override;
    void reset() override;
    void render() override {}

    void onFieldClicked(Ostrel::GUIWindow& window);
    void onFieldDrawn(Ostrel::GUIWindow& window, const bool& drawn);

    Ostrel::SpriteTransform getCardPlacement(const FRECT& cell) const;

    // A definition without a pair cannot be played; it only offers skip.
    bool isPlayable() const { return !m_templates.empty(); }
    Ostrel::GUIWindow* getField() const { return m_field; }
    const std::vector<MemoryTeil*>& getCards() const { return m_cards; }
    const std::vector<MemoryTeil*>& getRemaining() const { return m_remaining; }
    const std::vector<MemoryTeil*>& getTemplates() const { return m_templates; }
    MemoryTeil* getFirst() const { return m_first; }
    MemoryTeil* getSecond() const { return m_second; }
    float getMismatchTimer() const { return m_mismatchTimer; }
    int32_t getColumns() const { return m_columns; }
    int32_t getRows() const { return m_rows; }

private:
    void clearCards();

    Ostrel::GUIWindow* m_field = nullptr;
    std::vector<MemoryTeil*> m_cards;
    std::vector<MemoryTeil*> m_remaining;
    std::vector<MemoryTeil*> m_templates;
    MemoryTeil* m_first = nullptr;
    MemoryTeil* m_second = nullptr;
    float m_mismatchTimer = 0.0f;
    int32_t m_columns = 1;
    int32_t m_rows = 1;
    // Cells take the first card's proportions instead of squares; no key sets it.
    bool m_keepCardAspect = false;
};

} // namespace Solitaire
