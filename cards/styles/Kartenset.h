#pragma once
// A card set: one complete look of the cards. The pictures of the faces, star
// cards, joker and wildcard, two backs, the pile pictures, the marks of empty
// piles, locks and keys, the outline for particles, the size range, the hint
// and mark colours, the particle emitters of game events and the groups the
// set is offered in. Pictures are found by fixed texture names.

#include "core/NamedObject.h"
#include "platform/math/D3DXMath.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Ostrel {
class Texture2D;
}

namespace Solitaire {

class Kartenset : public Ostrel::NamedObject {
public:
    // A picture with the aspect ratio (width / height) it had when the set last became current.
    struct Slot {
        Ostrel::Texture2D* texture = nullptr; // one reference, or null
        float aspect = 1.0f;
        // How far in from every edge of the picture all of its texels are
        // opaque, worked out at its first use by the table's drawing: -1 not
        // yet, -2 never.
        mutable int32_t opaqueInset = -1;
        // A key of the picture's outline (its alpha), worked out when its
        // shadow is first drawn as one picture; 0 not yet.
        mutable uint64_t outlineKey = 0;
    };

    // A card's shadow drawn as one picture (made by the table's drawing at
    // its first use), kept while the set is current.
    struct ShadowPicture {
        uint64_t key = 0;
        Ostrel::Texture2D* texture = nullptr; // one reference
        // The card's top-left pixel in the picture (the shadow reaches that
        // far left of and above the card).
        int32_t left = 0;
        int32_t top = 0;
        // The texels of the picture a card's opaque face covers (left, top,
        // right, bottom; empty when none are known).
        std::array<float, 4> hole{0.0f, 0.0f, 0.0f, 0.0f};
    };

    enum Emitter : uint32_t {
        EMITTER_TIP = 0,
        EMITTER_TO_ZIEL,
        EMITTER_MOVED,
        EMITTER_MOVE,
        EMITTER_ADDPOINTS,
        EMITTER_REMOVEPOINTS,
        EMITTER_ADDMULTIPLIER,
        EMITTER_REMOVEMULTIPLIER,
        EMITTER_EXTRACARD_EXPOSED,
        EMITTER_ADDCOMBO,
        EMITTER_ENDCOMBO,
        EMITTER_MAXCOMBO,
        EMITTER_SHUFFLE, // no key: always the default
        EMITTER_COUNT
    };

    static constexpr uint32_t kFaceSlots = 65;
    static constexpr uint32_t kStarSlots = 20;
    static constexpr uint32_t kValueMarkSlots = 49;
    static constexpr uint32_t kColourMarkSlots = 14;
    static constexpr uint32_t kPileSlots = 10;

    // Every slot empty, start values, load of the node, then the card size.
    explicit Kartenset(Ostrel::XMLNode& node);
    ~Kartenset() override;
    Kartenset(const Kartenset&) = delete;
    Kartenset& operator=(const Kartenset&) = delete;

    void load(Ostrel::XMLNode& node) override;
    // Only the current set keeps its pictures on the device.
    void setActive(const bool& active);
    void updateAspectRatios();
    // Size from the smallest and largest size at scale t, times the screen factor.
    void computeCardSize(float t);

    // The slot of a face (colour 0..3, value 0..12), a star card (0..19), a
    // back (variant 0 or 1; other variants alternate), a pile type (0..9).
    const Slot* faceSlot(uint32_t colour, uint32_t value) const;
    const Slot* starSlot(uint32_t number) const;
    const Slot& backSlot(uint32_t variant, bool flat) const;
    const Slot* pileSlot(uint32_t type) const;

    // Texture names, built from the fixed words (index as the slot tables count).
    static std::wstring faceName(uint32_t colour, uint32_t value);
    static std::wstring valueMarkName(uint32_t valueCode);
    static std::wstring colourMarkName(uint32_t colourCode);
    static std::wstring pileName(uint32_t type);
    static const wchar_t* emitterKey(uint32_t emitter);
    static const wchar_t* defaultEmitter(uint32_t emitter);
    // Every distinct name the set looks up, in lookup order.
    static std::vector<std::wstring> allTextureNames();

    bool m_useTextureCheck = false;
    std::array<Slot, kFaceSlots> m_faces{};
    std::array<Slot, kStarSlots> m_stars{};
    std::array<Slot, kColourMarkSlots> m_colourMarks{};
    std::array<Slot, kValueMarkSlots> m_valueMarks{};
    std::array<Slot, 2> m_backs{};
    std::array<Slot, 2> m_flatBacks{};
    std::array<Slot, kPileSlots> m_piles{};
    std::array<Slot, 4> m_locks{};
    std::array<Slot, 4> m_keys{};
    Slot m_mark;
    Slot m_shape;
    Slot m_wildcard;
    Slot m_joker;

    D3DXVECTOR2 m_cardSize{88.0f, 128.0f};
    D3DXVECTOR2 m_minSize{88.0f, 128.0f};
    D3DXVECTOR2 m_maxSize{88.0f, 128.0f};
    D3DXVECTOR2 m_offsetMult{1.0f, 1.0f};
    D3DXCOLOR m_tipColor1{0.0f, 1.0f, 1.0f, 1.0f};
    D3DXCOLOR m_tipColor2{1.0f, 0.0f, 1.0f, 1.0f};
    D3DXCOLOR m_colorMark{1.0f, 1.0f, 0.0f, 1.0f};
    std::array<std::wstring, EMITTER_COUNT> m_emitters;
    // (group name, label) pairs; the style manager turns them into card-set groups.
    std::vector<std::pair<std::wstring, std::wstring>> m_groups;
    // Made while drawing, so kept by a const set.
    mutable std::vector<ShadowPicture> m_shadowPictures;
    void releaseShadowPictures() const;

private:
    template <class F> void forEachSlot(F&& f);
    void releaseSlots();
};

} // namespace Solitaire
