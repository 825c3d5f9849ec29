#pragma once
// The jigsaw: target pieces drawn in the help colour show the picture's
// silhouette; loose copies of them and decoys lie scattered over the field.
// A loose piece dropped with the pointer over its own target and its corner
// close to the target's corner slides into place and stays there.

#include "graphics2d/SpriteTransform.h"
#include "minigames/MausMinispiel.h"
#include "minigames/MinispielField.h"

#include <cstdint>
#include <vector>

namespace Ostrel {
class Texture2DAnimation;
}

namespace Solitaire {

class Puzzle;

struct PuzzleTeil {
    PuzzleTeil(Ostrel::XMLNode& entry, Puzzle* owner);
    // A loose copy: same id and place, its own animations and window.
    PuzzleTeil(const PuzzleTeil& other);
    PuzzleTeil& operator=(const PuzzleTeil&) = delete;
    ~PuzzleTeil();

    // The screen point lies on the piece (with the alpha test: on an opaque pixel of its picture).
    bool hitTest(const D3DXVECTOR2& screen, const bool& alphaTest) const;
    void draw(const D3DXCOLOR& colour, const float& shadow) const;
    // Slides to the target in 1 / rate seconds; a rate of 0 or less jumps.
    void moveTo(D3DXVECTOR2 target, const double& rate);
    void setOpen(const bool& open);

    D3DXVECTOR2 m_startPosition{0.0f, 0.0f};
    bool m_hasStartPosition = false;
    int32_t m_id = 0;
    PiecePosition m_position;
    D3DXVECTOR2 m_size{1.0f, 1.0f};
    Ostrel::Texture2DAnimation* m_animation = nullptr;
    Puzzle* m_owner = nullptr;
    bool m_open = true;
    bool m_shadow = true;
    Ostrel::Texture2DAnimation* m_animationFound = nullptr;
    Ostrel::Texture2DAnimation* m_animationNotFound = nullptr;
    Ostrel::GUIWindow* m_window = nullptr;
};

class Puzzle : public MausMinispiel {
public:
    explicit Puzzle(Ostrel::XMLNode& entry);
    ~Puzzle() override;

    void update(const double& dt) override;
    void buildGUI() override;
    void reset() override;
    void show() override;

    bool isSolved() const;
    D3DXVECTOR2 toFieldPoint(D3DXVECTOR2 point) const;
    D3DXVECTOR2 toScreenPoint(D3DXVECTOR2 point) const;
    Ostrel::SpriteTransform getPlacement(const D3DXVECTOR2& position, const D3DXVECTOR2& size) const;

    const std::vector<PuzzleTeil*>& getLoseTeile() const { return m_loseTeile; }
    const std::vector<PuzzleTeil*>& getTeile() const { return m_teile; }
    const std::vector<PuzzleTeil*>& getFesteTeile() const { return m_festeTeile; }
    const std::vector<PuzzleTeil*>& getSinnloseTeile() const { return m_sinnloseTeile; }
    const std::vector<PuzzleTeil*>& getEndTeile() const { return m_endTeile; }
    PuzzleTeil* getDragged() const { return m_dragged; }
    const D3DXVECTOR2& getSize() const { return m_size; }
    float getMaxDist() const { return m_maxDist; }
    float getEndTime() const { return m_endTime; }
    const FRECT& getInitPos() const { return m_initPos; }
    const D3DXCOLOR& getColorZielHelp() const { return m_colorZielHelp; }
    bool checksAlphaOnDrop() const { return m_checkAlphaDrop; }
    bool checksAlphaOnPick() const { return m_checkAlphaPick; }

protected:
    void onMouseDown(Ostrel::MouseState& mouse, const Ostrel::OstrelMouseButton& button) override;
    void onMouseUp(Ostrel::MouseState& mouse, const Ostrel::OstrelMouseButton& button) override;
    void onMouseMoved(Ostrel::MouseState& mouse, const Ostrel::OstrelAchse& axis) override;
    void drawField(Ostrel::GUIWindow& field) override;

private:
    bool pressIsForGame() const;
    void clearLoose();

    std::vector<PuzzleTeil*> m_loseTeile;
    std::vector<PuzzleTeil*> m_teile;
    std::vector<PuzzleTeil*> m_festeTeile;
    std::vector<PuzzleTeil*> m_sinnloseTeile;
    std::vector<PuzzleTeil*> m_endTeile;
    PuzzleTeil* m_dragged = nullptr;
    D3DXVECTOR2 m_size{100.0f, 100.0f};
    D3DXVECTOR2 m_grabOffset{0.0f, 0.0f};
    D3DXCOLOR m_colorZielHelp{0.0f, 0.0f, 0.0f, 1.0f};
    float m_maxDist = 25.0f;
    bool m_checkAlphaDrop = true;
    bool m_checkAlphaPick = true;
    FRECT m_initPos{0.0f, 0.0f, 1.0f, 1.0f};
    float m_endTime = 0.0f;
    float m_endFadeDuration = 0.5f;
    bool m_startPlacesPending = false;
};

} // namespace Solitaire
