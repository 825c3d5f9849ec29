#pragma once
// A card and pile style: how far apart and how untidily cards lie, shadows,
// shading, the mark of lifted cards, the wobble of highlighted cards, the
// flight paths at the end of a game and every animation rate of the table.
// Randomisable values come as base and maximum; the effective value lies
// between them at the random factor.

#include "core/NamedObject.h"
#include "platform/math/D3DXMath.h"

#include <array>
#include <cstdint>
#include <string>

namespace Solitaire {

class Style : public Ostrel::NamedObject {
public:
    // One highlight block (SELECT_ERROR .. SELECT_HASGOALMOVE): the wobble of
    // a highlighted card.
    struct Highlight {
        D3DXVECTOR2 offset{0.0f, 0.0f};
        float rotation = 0.0f;
        float speed = 0.0f;
    };
    enum HighlightBlock : uint32_t {
        SELECT_ERROR = 0,
        SELECT_MOVEABLE,
        SELECT_ACCEPT,
        SELECT_NACCEPT,
        SELECT_HASLEGALMOVE,
        SELECT_HASGOALMOVE,
        HIGHLIGHT_COUNT
    };

    // Defaults, then load of the "STYLE" node.
    explicit Style(Ostrel::XMLNode& node);
    // Defaults only (the fall-back "DEFAULT").
    explicit Style(const std::wstring& name);
    ~Style() override = default;

    void setDefaults();
    void load(Ostrel::XMLNode& node) override;
    // Writes the layout, mark and hint values (the rest is not saved).
    void save(Ostrel::XMLNode& node) override;
    void applyRandomFactor(const float& factor);

    // The block of a highlight mode (1 error .. 32 goal move), or null.
    const Highlight* highlightForMode(int32_t mode) const;
    static const wchar_t* highlightBlockName(uint32_t block);

    // Pile layout.
    D3DXVECTOR2 m_offset{1.0f, 1.0f};
    D3DXVECTOR2 m_offsetBase{1.0f, 1.0f};
    D3DXVECTOR2 m_offsetMax{1.0f, 1.0f};
    D3DXVECTOR2 m_randOffset{0.0f, 0.0f};
    D3DXVECTOR2 m_randOffsetBase{0.0f, 0.0f};
    D3DXVECTOR2 m_randOffsetMax{0.0f, 0.0f};
    float m_randRotation = 0.0f;
    float m_randRotationBase = 0.0f;
    float m_randRotationMax = 0.0f;
    // Mark of lifted cards.
    int32_t m_markFalloff = 3;
    float m_markMin = 0.2f;
    // Hint wobble.
    float m_tipOffsetX = 2.0f, m_tipOffsetXBase = 2.0f, m_tipOffsetXMax = 2.0f;
    float m_tipOffsetY = 2.0f, m_tipOffsetYBase = 2.0f, m_tipOffsetYMax = 2.0f;
    float m_tipSwing = 0.0f, m_tipSwingBase = 0.0f, m_tipSwingMax = 0.0f;
    float m_tipDuration = 1.25f;
    // Speeds (progress per second) and delays (seconds).
    float m_anordnenSpeed = 1.0f;
    float m_anordnenSpeedAufdecken = 1.0f;
    float m_anordnenSpeedMove = 0.0f;
    float m_anordnenSpeedAuto = 2.0f;
    float m_anordnenSpeedUndo = 2.0f;
    float m_anordnenSpeedSpeedMult = 100.0f;
    float m_anordnenSpeedMaxLinDist = 100.0f;
    float m_makeInvisibleSpeed = 4.0f;
    float m_makeVisibleSpeed = 2.0f;
    float m_undoVisibilitySpeed = 4.0f;
    float m_makeAlpha0Speed = 1.0f;
    float m_makeAlpha1Speed = 1.0f;
    float m_undoAlphaSpeed = 4.0f;
    float m_fadeoutRotation = 450.0f;
    float m_fadeoutScale = 10.0f;
    float m_fadeoutSpeed = 1.0f;
    float m_aufdeckenWaittimer = 0.75f;
    float m_aufdeckenWaittimer2 = 0.0f;
    bool m_hideExtraCards = true;
    // Shadows: index 0 a resting card, 1 a lifted card.
    std::array<D3DXVECTOR2, 2> m_shadowDist{D3DXVECTOR2{3.0f, 3.0f}, D3DXVECTOR2{3.0f, 3.0f}};
    std::array<D3DXCOLOR, 2> m_shadowColor{D3DXCOLOR{0, 0, 0, 64.0f / 255.0f},
                                           D3DXCOLOR{0, 0, 0, 64.0f / 255.0f}};
    std::array<float, 2> m_shadowBlur{2.0f, 2.0f};
    std::array<int32_t, 2> m_shadowRings{1, 1};
    std::array<int32_t, 2> m_shadowSamples{8, 8};
    std::array<Highlight, HIGHLIGHT_COUNT> m_highlights{};
    // Shading of cards that cannot be moved, levels 0 and 1.
    std::array<D3DXCOLOR, 2> m_shading{D3DXCOLOR{0.5f, 0.5f, 0.5f, 1.0f}, D3DXCOLOR{0.5f, 0.5f, 0.5f, 1.0f}};
    std::wstring m_flyLose = L"KARTEN_FLY_LOSE";
    std::wstring m_flyWin = L"KARTEN_FLY_WIN";
    float m_param = 0.0f;
};

// An AARRGGBB text as a colour, each channel / 255 (shared by the style loaders).
D3DXCOLOR colourFromHex(const std::wstring& text);

} // namespace Solitaire
