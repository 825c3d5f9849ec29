/*
 * Turns a card set's XML node into sizes, colours, emitter names and picture slots for faces,
 * backs, piles, marks, locks and keys. Texture names are built from suit, value and pile codes,
 * and load looks each one up and stores it in a slot with its own reference. forEachSlot is the
 * common path for releasing, suspending and measuring those slots. Sizes are kept as a smallest
 * and a largest value, from which computeCardSize derives the current one.
 */
#include "cards/styles/Kartenset.h"

#include "cards/styles/KeyCheck.h"
#include "cards/styles/Style.h"
#include "cards/styles/StyleFactors.h"
#include "core/Logger.h"
#include "core/data/XMLNode.h"
#include "graphics2d/TextureManager.h"

namespace Solitaire {

using Ostrel::Texture2D;
using Ostrel::XMLAttribute;
using Ostrel::XMLNode;

namespace {

// The position is the suit's colour code, and in the table below the value code; faceName and the
// mark names depend on both orders.
constexpr const wchar_t* kSuitWords[4] = {L"KREUZ", L"KARO", L"PIK", L"HERZ"};
// Texture names write the king with "OE", unlike the rule keyword.
constexpr const wchar_t* kValueWords[13] = {L"ASS", L"2", L"3",  L"4",    L"5",    L"6",     L"7",
                                            L"8",   L"9", L"10", L"BUBE", L"DAME", L"KOENIG"};
constexpr const wchar_t* kPileWords[7] = {L"VORRAT",  L"MUELL",  L"BASIS",  L"TABLEAU",
                                          L"FAECHER", L"ABLAGE", L"RESERVE"};
constexpr uint32_t kValueCodeAll = 17; // ALLES among the value codes
constexpr uint32_t kColourCodeAll = 9; // ALLES among the colour codes

// The name is the emitter used by default, the key the attribute that may replace it; a null key
// means load never reads one.
struct EmitterEntry {
    const wchar_t* name;
    const wchar_t* key;
};
// The order is the emitter number. Key and default name can differ, as in the first entry.
constexpr EmitterEntry kEmitters[Kartenset::EMITTER_COUNT] = {
    {L"TIPP_EMITTER", L"TIP_EMITTER"},
    {L"TO_ZIEL_EMITTER", L"TO_ZIEL_EMITTER"},
    {L"MOVED_EMITTER", L"MOVED_EMITTER"},
    {L"MOVE_EMITTER", L"MOVE_EMITTER"},
    {L"ADDPOINTS_EMITTER", L"ADDPOINTS_EMITTER"},
    {L"REMOVEPOINTS_EMITTER", L"REMOVEPOINTS_EMITTER"},
    {L"ADDMULTIPLIER_EMITTER", L"ADDMULTIPLIER_EMITTER"},
    {L"REMOVEMULTIPLIER_EMITTER", L"REMOVEMULTIPLIER_EMITTER"},
    {L"EXTRACARD_EXPOSED_EMITTER", L"EXTRACARD_EXPOSED_EMITTER"},
    {L"ADDCOMBO_EMITTER", L"ADDCOMBO_EMITTER"},
    {L"ENDCOMBO_EMITTER", L"ENDCOMBO_EMITTER"},
    {L"MAXCOMBO_EMITTER", L"MAXCOMBO_EMITTER"},
    {L"SHUFFLE_EMITTER", nullptr},
};

// Splits the attribute at spaces, tabs and line ends: "80 120" gives 80 and 120. A missing or
// blank attribute gives an empty list, which load takes as leaving the member alone.
std::vector<float> numbers(const XMLNode& node, const wchar_t* key) {
    std::vector<float> out;
    XMLAttribute* a = node.findAttribute(key);
    if (!a)
        return out;
    std::wstring word;
    auto flush = [&] {
        if (!word.empty())
            out.push_back(Ostrel::XMLProperty(word).asFloat());
        word.clear();
    };
    for (wchar_t c : a->getValue()) {
        if (c == L' ' || c == L'\t' || c == L'\r' || c == L'\n')
            flush();
        else
            word += c;
    }
    // The last number has no blank after it, so it is still waiting in word here.
    flush();
    return out;
}

// The old pointer is overwritten without a release, so the slot must be empty; load makes sure of
// that by calling releaseSlots first. A null texture leaves the slot as it is.
void take(Kartenset::Slot& slot, Texture2D* texture) {
    if (!texture)
        return;
    texture->addRef();
    slot.texture = texture;
}

} // namespace

// Default emitter names go in before load, which replaces only those with an attribute. The card
// size comes last because it is worked out from the sizes load has read.
Kartenset::Kartenset(XMLNode& node) : NamedObject(node) {
    for (uint32_t i = 0; i < EMITTER_COUNT; ++i)
        m_emitters[i] = kEmitters[i].name;
    load(node);
    computeCardSize(g_cardScale);
}

Kartenset::~Kartenset() {
    releaseSlots();
}

// Colour 3 with value 12 gives HERZ_KOENIG; a code outside the tables gives an empty name.
std::wstring Kartenset::faceName(uint32_t colour, uint32_t value) {
    if (colour >= 4 || value >= 13)
        return L"";
    return std::wstring(kSuitWords[colour]) + L"_" + kValueWords[value];
}

// Value 10 gives ACCEPTS_BUBE and 17 gives ACCEPTS_ALL_W; every other code from 13 on shares the
// bare ACCEPTS_. colourMarkName works the same way with four suits and 9 as its code for all.
std::wstring Kartenset::valueMarkName(uint32_t code) {
    if (code < 13)
        return std::wstring(L"ACCEPTS_") + kValueWords[code];
    return code == kValueCodeAll ? L"ACCEPTS_ALL_W" : L"ACCEPTS_";
}

std::wstring Kartenset::colourMarkName(uint32_t code) {
    if (code < 4)
        return std::wstring(L"ACCEPTS_") + kSuitWords[code];
    return code == kColourCodeAll ? L"ACCEPTS_ALL_F" : L"ACCEPTS_";
}

// Types from 7 on have no word of their own and use STAPEL_BASIS.
std::wstring Kartenset::pileName(uint32_t type) {
    return std::wstring(L"STAPEL_") + (type < 7 ? kPileWords[type] : L"BASIS");
}

const wchar_t* Kartenset::emitterKey(uint32_t emitter) {
    return emitter < EMITTER_COUNT ? kEmitters[emitter].key : nullptr;
}

const wchar_t* Kartenset::defaultEmitter(uint32_t emitter) {
    return emitter < EMITTER_COUNT ? kEmitters[emitter].name : L"";
}

std::vector<std::wstring> Kartenset::allTextureNames() {
    std::vector<std::wstring> names;
    // Several codes can lead to the same name, as pile types beyond the table do, so a name
    // already present is skipped and the first position is kept.
    auto add = [&](const std::wstring& n) {
        for (const auto& have : names)
            if (have == n)
                return;
        names.push_back(n);
    };
    for (uint32_t c = 0; c < 4; ++c)
        for (uint32_t v = 0; v < 13; ++v)
            add(faceName(c, v));
    for (uint32_t i = 0; i < kStarSlots; ++i)
        add(L"EXTRA_" + std::to_wstring(i));
    for (uint32_t i = 0; i < 4; ++i)
        add(colourMarkName(i));
    add(colourMarkName(kColourCodeAll));
    for (uint32_t i = 0; i < 13; ++i)
        add(valueMarkName(i));
    add(valueMarkName(kValueCodeAll));
    for (const wchar_t* n : {L"BACK_1", L"BACK_2", L"BACK_FLAT_1", L"BACK_FLAT_2"})
        add(n);
    for (uint32_t i = 0; i < kPileSlots; ++i)
        add(pileName(i));
    for (uint32_t i = 0; i < 4; ++i)
        add(L"LOCK_" + std::to_wstring(i));
    for (uint32_t i = 0; i < 4; ++i)
        add(L"KEY_" + std::to_wstring(i));
    for (const wchar_t* n : {L"MARK", L"SHAPE", L"WILDCARD", L"JOKER"})
        add(n);
    return names;
}

void Kartenset::load(XMLNode& node) {
    NamedObject::load(node);
    warnUnknownAttributes(
        node,
        {L"NAME", L"DEFAULT_SIZE", L"VERSCHIEBUNG_MULT", L"TIP_COLOR1", L"TIP_COLOR2", L"COLOR_MARK",
         L"USE_TEXTURE_CHECK", L"TIP_EMITTER", L"TO_ZIEL_EMITTER", L"MOVED_EMITTER", L"MOVE_EMITTER",
         L"ADDPOINTS_EMITTER", L"REMOVEPOINTS_EMITTER", L"ADDMULTIPLIER_EMITTER", L"REMOVEMULTIPLIER_EMITTER",
         L"EXTRACARD_EXPOSED_EMITTER", L"ADDCOMBO_EMITTER", L"ENDCOMBO_EMITTER", L"MAXCOMBO_EMITTER"},
        L"card set " + getName());
    warnUnknownChildren(node, {L"TEXTUR2D", L"TEXTUR3D", L"TEXTURCUBE", L"KARTENSET_SETS"},
                        L"card set " + getName());

    const std::vector<float> size = numbers(node, L"DEFAULT_SIZE");
    // One number is used for both sides and both limits, two are a fixed width and height. Four
    // give the smallest and then the largest size: "60 90 120 180" ranges from 60 by 90 to 120 by
    // 180. With three, the last serves as both width and height of the largest size. Numbers after
    // the fourth are ignored.
    switch (size.size()) {
    case 0:
        break;
    case 1:
        m_minSize = m_maxSize = D3DXVECTOR2(size[0], size[0]);
        break;
    case 2:
        m_minSize = m_maxSize = D3DXVECTOR2(size[0], size[1]);
        break;
    case 3:
        m_minSize = D3DXVECTOR2(size[0], size[1]);
        m_maxSize = D3DXVECTOR2(size[2], size[2]);
        break;
    default:
        m_minSize = D3DXVECTOR2(size[0], size[1]);
        m_maxSize = D3DXVECTOR2(size[2], size[3]);
        break;
    }
    const std::vector<float> mult = numbers(node, L"VERSCHIEBUNG_MULT");
    if (!mult.empty())
        m_offsetMult = D3DXVECTOR2(mult[0], mult.size() > 1 ? mult[1] : mult[0]);
    if (XMLAttribute* a = node.findAttribute(L"TIP_COLOR1"))
        m_tipColor1 = colourFromHex(a->getValue());
    if (XMLAttribute* a = node.findAttribute(L"TIP_COLOR2"))
        m_tipColor2 = colourFromHex(a->getValue());
    if (XMLAttribute* a = node.findAttribute(L"COLOR_MARK"))
        m_colorMark = colourFromHex(a->getValue());

    // Properties are taken in pairs, so five of them give two groups and the last is dropped.
    // Writing the test as i + 1 also keeps a count of 0 from wrapping, which count - 1 would do.
    if (XMLNode* sets = node.findChild(L"KARTENSET_SETS"))
        for (uint32_t i = 0; i + 1 < sets->getPropertyCount(); i += 2)
            m_groups.emplace_back(sets->getProperty(i)->getValue(), sets->getProperty(i + 1)->getValue());

    for (uint32_t i = 0; i < EMITTER_COUNT; ++i)
        if (kEmitters[i].key)
            if (XMLAttribute* a = node.findAttribute(kEmitters[i].key))
                m_emitters[i] = a->getValue();
    if (XMLAttribute* a = node.findAttribute(L"USE_TEXTURE_CHECK"))
        m_useTextureCheck = a->asInt() != 0;

    // Has to run before the slots are filled, since take overwrites their pointers and the old
    // references would be lost.
    releaseSlots();
    Ostrel::TextureManager textures;
    textures.load(node, Ostrel::TextureSizeLimits(1, 0xFFFFFFFFu, true, true));
    auto find = [&](const std::wstring& name) { return textures.getTexture2D(name); };
    // Faces lie in rows of 13 per suit, so HERZ_2 is at 3 * 13 + 1 = 40; faceSlot uses the same
    // formula.
    for (uint32_t c = 0; c < 4; ++c)
        for (uint32_t v = 0; v < 13; ++v)
            take(m_faces[c * 13 + v], find(faceName(c, v)));
    for (uint32_t i = 0; i < kStarSlots; ++i)
        take(m_stars[i], find(L"EXTRA_" + std::to_wstring(i)));
    for (uint32_t i = 0; i < kColourMarkSlots; ++i)
        take(m_colourMarks[i], find(colourMarkName(i)));
    for (uint32_t i = 0; i < kValueMarkSlots; ++i)
        take(m_valueMarks[i], find(valueMarkName(i)));
    for (uint32_t i = 0; i < 2; ++i)
        take(m_backs[i], find(L"BACK_" + std::to_wstring(i + 1)));
    for (uint32_t i = 0; i < 2; ++i) {
        Texture2D* flat = find(L"BACK_FLAT_" + std::to_wstring(i + 1));
        // Without a flat picture the normal back is used, so m_backs must already be filled. The
        // two slots then share a texture but hold a reference each, which lets releaseSlots treat
        // them like all others.
        take(m_flatBacks[i], flat ? flat : m_backs[i].texture);
    }
    for (uint32_t i = 0; i < kPileSlots; ++i)
        take(m_piles[i], find(pileName(i)));
    for (uint32_t i = 0; i < 4; ++i)
        take(m_locks[i], find(L"LOCK_" + std::to_wstring(i)));
    for (uint32_t i = 0; i < 4; ++i)
        take(m_keys[i], find(L"KEY_" + std::to_wstring(i)));
    take(m_mark, find(L"MARK"));
    take(m_shape, find(L"SHAPE"));
    take(m_wildcard, find(L"WILDCARD"));
    take(m_joker, find(L"JOKER"));

    // Missing pictures are drawn as nothing; a set without faces or backs is
    // most likely a broken file, so say which.
    uint32_t missing = 0;
    std::wstring first;
    // Counts the empty slots and remembers only the first name, so a broken set gives one warning
    // instead of dozens. Faces and BACK_1 are checked; the other pictures may be absent without
    // notice.
    auto check = [&](const Slot& slot, const std::wstring& name) {
        if (slot.texture)
            return;
        if (missing++ == 0)
            first = name;
    };
    for (uint32_t c = 0; c < 4; ++c)
        for (uint32_t v = 0; v < 13; ++v)
            check(m_faces[c * 13 + v], faceName(c, v));
    check(m_backs[0], L"BACK_1");
    if (missing)
        Ostrel::logWarning(L"card set " + getName() + L": " + std::to_wstring(missing) +
                           L" card pictures missing (first: " + first + L"); those cards are not drawn");
    updateAspectRatios();
}

// Each slot member has to be visited here. One left out would never be released by releaseSlots,
// nor suspended by setActive, nor given its aspect by updateAspectRatios.
template <class F> void Kartenset::forEachSlot(F&& f) {
    auto all = [&](auto& slots) {
        for (Slot& s : slots)
            f(s);
    };
    all(m_faces);
    all(m_stars);
    all(m_colourMarks);
    all(m_valueMarks);
    all(m_backs);
    all(m_flatBacks);
    all(m_piles);
    all(m_locks);
    all(m_keys);
    f(m_mark);
    f(m_shape);
    f(m_wildcard);
    f(m_joker);
}

void Kartenset::releaseSlots() {
    forEachSlot([](Slot& s) {
        if (s.texture)
            s.texture->release();
        // Clearing the slot keeps a second call, such as the destructor's after a load, from
        // releasing the same reference twice.
        s = Slot{};
    });
    releaseShadowPictures();
}

void Kartenset::releaseShadowPictures() const {
    for (ShadowPicture& p : m_shadowPictures)
        if (p.texture)
            p.texture->release();
    m_shadowPictures.clear();
}

void Kartenset::setActive(const bool& active) {
    // A set that becomes current makes each picture again when it is first
    // drawn: a game shows only some of them, and not before the table opens.
    forEachSlot([&](Slot& s) {
        if (!s.texture)
            return;
        if (active)
            s.texture->resumeWhenUsed();
        else
            s.texture->suspend();
    });
    // Shadow pictures are given up when the set goes out of use, while the slots keep their
    // references and are only suspended.
    if (active)
        updateAspectRatios();
    else
        releaseShadowPictures();
}

// The ratio is width over height, so 100 by 150 gives about 0.67. It stays 1 for an empty slot or
// a height of 0, which also avoids the division by zero.
void Kartenset::updateAspectRatios() {
    forEachSlot([](Slot& s) {
        s.aspect = 1.0f;
        if (!s.texture)
            return;
        const uint32_t w = s.texture->getWidth(), h = s.texture->getHeight();
        if (h > 0)
            s.aspect = float(w) / float(h);
    });
}

// Blends from the smallest size at t = 0 to the largest at t = 1, then applies the screen factor:
// widths 60 and 100 with t = 0.5 and a factor of 2 give 160. t is not clamped, so values outside 0
// to 1 go beyond the limits.
void Kartenset::computeCardSize(float t) {
    m_cardSize.x = (m_minSize.x + (m_maxSize.x - m_minSize.x) * t) * g_screenFactor;
    m_cardSize.y = (m_minSize.y + (m_maxSize.y - m_minSize.y) * t) * g_screenFactor;
}

const Kartenset::Slot* Kartenset::faceSlot(uint32_t colour, uint32_t value) const {
    // Row 4 passes this test as well, but load puts pictures only into rows 0 to 3.
    if (colour >= 5 || value >= 13)
        return nullptr;
    return &m_faces[colour * 13 + value];
}

const Kartenset::Slot* Kartenset::starSlot(uint32_t number) const {
    return number < kStarSlots ? &m_stars[number] : nullptr;
}

const Kartenset::Slot& Kartenset::backSlot(uint32_t variant, bool flat) const {
    // Decks beyond the second alternate between the two backs.
    return flat ? m_flatBacks[variant % 2] : m_backs[variant % 2];
}

const Kartenset::Slot* Kartenset::pileSlot(uint32_t type) const {
    return type < kPileSlots ? &m_piles[type] : nullptr;
}

} // namespace Solitaire
