/*
 * Turns a style element into the numbers the table reads, and writes part of them back. Both
 * constructors first fill in defaults; load then overwrites just the values whose keys are
 * present, so a style with few keys is still complete. Small readers in the unnamed namespace
 * split attribute texts into words and leave their target alone when the key is missing.
 * Randomisable values are read as a base and a maximum, and applyRandomFactor derives the
 * effective value from the two. It therefore has to run after either changes, which is why
 * setDefaults and load both end with it.
 */
#include "cards/styles/Style.h"

#include "cards/styles/KeyCheck.h"
#include "core/data/XMLNode.h"

#include <vector>

namespace Solitaire {

using Ostrel::XMLAttribute;
using Ostrel::XMLNode;

namespace {

// The order must follow the HighlightBlock enum: the same index picks the name here, the entry in
// m_highlights and the bit tested by highlightForMode.
constexpr const wchar_t* kHighlightNames[Style::HIGHLIGHT_COUNT] = {
    L"SELECT_ERROR",   L"SELECT_MOVEABLE",     L"SELECT_ACCEPT",
    L"SELECT_NACCEPT", L"SELECT_HASLEGALMOVE", L"SELECT_HASGOALMOVE"};

// The blank-separated words of an attribute (empty when it is missing).
std::vector<std::wstring> words(const XMLNode& node, const wchar_t* key) {
    std::vector<std::wstring> out;
    XMLAttribute* a = node.findAttribute(key);
    if (!a)
        return out;
    std::wstring word;
    for (wchar_t c : a->getValue()) {
        if (c == L' ' || c == L'\t' || c == L'\r' || c == L'\n') {
            // A run of blanks, or blanks at the start, would otherwise give empty words: "3  4"
            // must yield two words, not three.
            if (!word.empty())
                out.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    // The last word has no blank after it to close it, so it is stored here.
    if (!word.empty())
        out.push_back(word);
    return out;
}

float toFloat(const std::wstring& text) {
    return Ostrel::XMLProperty(text).asFloat();
}

int32_t toInt(const std::wstring& text) {
    return Ostrel::XMLProperty(text).asInt();
}

// "a [b]": one value sets both.
bool readPair(const XMLNode& node, const wchar_t* key, D3DXVECTOR2& out) {
    // The result tells whether the key held a value; if not, the target keeps what it had. "4"
    // gives (4, 4), "4 7" gives (4, 7), and words after the second are ignored.
    const auto w = words(node, key);
    if (w.empty())
        return false;
    out.x = toFloat(w[0]);
    out.y = w.size() > 1 ? toFloat(w[1]) : out.x;
    return true;
}

// The result reports that the key is present, not that the number differs. Callers use it to
// decide whether a new base also replaces the maximum.
bool readFloat(const XMLNode& node, const wchar_t* key, float& out) {
    if (XMLAttribute* a = node.findAttribute(key)) {
        out = a->asFloat();
        return true;
    }
    return false;
}

// One or two values: the first sets both, the second replaces the lifted one.
template <class T, class Convert>
void readTwo(const XMLNode& node, const wchar_t* key, std::array<T, 2>& out, Convert convert) {
    const auto w = words(node, key);
    if (w.empty())
        return;
    // Both entries are set before the second word is looked at, so "2" gives 2 and 2 while "2 5"
    // gives 2 and 5. A lifted value left over from the defaults never survives a new first value.
    out[0] = out[1] = convert(w[0]);
    if (w.size() > 1)
        out[1] = convert(w[1]);
}

} // namespace

D3DXCOLOR colourFromHex(const std::wstring& text) {
    // The text counts from alpha down to blue, but D3DXCOLOR takes red, green, blue, alpha.
    // "80FF4000" becomes red 1.0, green 64/255, blue 0 and alpha 128/255. A text of only six
    // digits has zero in the top byte and so gives a fully transparent colour.
    const uint32_t v = static_cast<uint32_t>(Ostrel::XMLProperty(text).asHex());
    return D3DXCOLOR(float((v >> 16) & 0xFF) / 255.0f, float((v >> 8) & 0xFF) / 255.0f,
                     float(v & 0xFF) / 255.0f, float((v >> 24) & 0xFF) / 255.0f);
}

// The defaults must come first, since load touches only what the node names; in the other order
// they would wipe out the loaded values.
Style::Style(XMLNode& node) : NamedObject(node) {
    setDefaults();
    load(node);
}

Style::Style(const std::wstring& name) : NamedObject(name) {
    setDefaults();
}

const wchar_t* Style::highlightBlockName(uint32_t block) {
    return block < HIGHLIGHT_COUNT ? kHighlightNames[block] : L"";
}

// A mode is a single bit, and its position is the block index: 4 is 1 << 2 and selects
// SELECT_ACCEPT. Zero or a mix of bits such as 3 matches no block and gives null. The pointer
// leads into this style and is valid only as long as the style lives.
const Style::Highlight* Style::highlightForMode(int32_t mode) const {
    for (uint32_t i = 0; i < HIGHLIGHT_COUNT; ++i)
        if (mode == (1 << i))
            return &m_highlights[i];
    return nullptr;
}

// These numbers also stand as member initialisers in Style.h, so a changed default has to be
// changed in both places.
void Style::setDefaults() {
    m_offset = m_offsetBase = m_offsetMax = D3DXVECTOR2(1.0f, 1.0f);
    m_randOffset = m_randOffsetBase = m_randOffsetMax = D3DXVECTOR2(0.0f, 0.0f);
    m_randRotation = m_randRotationBase = m_randRotationMax = 0.0f;
    m_markFalloff = 3;
    m_markMin = 0.2f;
    m_tipOffsetX = m_tipOffsetXBase = m_tipOffsetXMax = 2.0f;
    m_tipOffsetY = m_tipOffsetYBase = m_tipOffsetYMax = 2.0f;
    m_tipSwing = m_tipSwingBase = m_tipSwingMax = 0.0f;
    m_tipDuration = 1.25f;
    m_anordnenSpeed = 1.0f;
    m_anordnenSpeedAufdecken = 1.0f;
    m_anordnenSpeedMove = 0.0f;
    m_anordnenSpeedAuto = 2.0f;
    m_anordnenSpeedUndo = 2.0f;
    m_anordnenSpeedSpeedMult = 100.0f;
    m_anordnenSpeedMaxLinDist = 100.0f;
    m_makeInvisibleSpeed = 4.0f;
    m_makeVisibleSpeed = 2.0f;
    m_undoVisibilitySpeed = 4.0f;
    m_makeAlpha0Speed = 1.0f;
    m_makeAlpha1Speed = 1.0f;
    m_undoAlphaSpeed = 4.0f;
    m_fadeoutRotation = 450.0f;
    m_fadeoutScale = 10.0f;
    m_fadeoutSpeed = 1.0f;
    m_aufdeckenWaittimer = 0.75f;
    // No value is given for these; a style is expected to set them, and one
    // that does not starts still and without delay.
    m_aufdeckenWaittimer2 = 0.0f;
    m_highlights.fill(Highlight{});
    m_hideExtraCards = true;
    m_shadowDist = {D3DXVECTOR2(3.0f, 3.0f), D3DXVECTOR2(3.0f, 3.0f)};
    m_shadowColor = {D3DXCOLOR(0, 0, 0, 64.0f / 255.0f), D3DXCOLOR(0, 0, 0, 64.0f / 255.0f)};
    m_shadowBlur = {2.0f, 2.0f};
    m_shadowRings = {1, 1};
    m_shadowSamples = {8, 8};
    m_shading = {D3DXCOLOR(0.5f, 0.5f, 0.5f, 1.0f), D3DXCOLOR(0.5f, 0.5f, 0.5f, 1.0f)};
    m_flyLose = L"KARTEN_FLY_LOSE";
    m_flyWin = L"KARTEN_FLY_WIN";
    m_param = 0.0f;
    // Base and maximum are equal at this point, so the factor makes no difference yet; the call
    // keeps the effective values in step with them.
    applyRandomFactor(m_param);
}

void Style::load(XMLNode& node) {
    NamedObject::load(node);
    warnUnknownAttributes(node, {L"NAME", L"PARAM", L"KARTEN_FLY_LOSE", L"KARTEN_FLY_WIN"},
                          L"style " + getName());
    warnUnknownChildren(node,
                        {L"STAPEL", L"KARTEN", L"TIP", L"SELECT_ERROR", L"SELECT_MOVEABLE", L"SELECT_ACCEPT",
                         L"SELECT_NACCEPT", L"SELECT_HASLEGALMOVE", L"SELECT_HASGOALMOVE", L"SPEEDS"},
                        L"style " + getName());
    if (XMLNode* pile = node.findChild(L"STAPEL")) {
        // A new base also becomes the maximum, which switches randomness off unless a _MAX key
        // follows. The maximum must be read afterwards, or the base would overwrite it: "2" with a
        // maximum of "6" gives the range 2 to 6, "2" alone gives 2 to 2.
        if (readPair(*pile, L"VERSCHIEBUNG", m_offsetBase))
            m_offsetMax = m_offsetBase;
        readPair(*pile, L"VERSCHIEBUNG_MAX", m_offsetMax);
        if (readPair(*pile, L"RAND_VERSCHIEBUNG", m_randOffsetBase))
            m_randOffsetMax = m_randOffsetBase;
        readPair(*pile, L"RAND_VERSCHIEBUNG_MAX", m_randOffsetMax);
        if (readFloat(*pile, L"RAND_ROTATION", m_randRotationBase))
            m_randRotationMax = m_randRotationBase;
        readFloat(*pile, L"RAND_ROTATION_MAX", m_randRotationMax);
        if (XMLAttribute* a = pile->findAttribute(L"HIDE_EXTRA_CARDS"))
            m_hideExtraCards = a->asInt() != 0;
    }
    if (XMLNode* cards = node.findChild(L"KARTEN")) {
        if (XMLAttribute* a = cards->findAttribute(L"MARK_FALLOFF"))
            m_markFalloff = a->asInt();
        readFloat(*cards, L"MARK_MIN", m_markMin);
        const auto dist = words(*cards, L"SHADOW_DIST");
        // One to four numbers are accepted. One or two describe both shadows; from three on, the
        // first two belong to the resting card and the remainder to the lifted one.
        if (!dist.empty()) {
            std::vector<float> v;
            for (size_t i = 0; i < dist.size() && i < 4; ++i)
                v.push_back(toFloat(dist[i]));
            switch (v.size()) {
            case 1:
                m_shadowDist[0] = m_shadowDist[1] = D3DXVECTOR2(v[0], v[0]);
                break;
            case 2:
                m_shadowDist[0] = m_shadowDist[1] = D3DXVECTOR2(v[0], v[1]);
                break;
            // "3 3 8" puts the resting shadow at (3, 3) and the lifted one at (8, 8).
            case 3:
                m_shadowDist[0] = D3DXVECTOR2(v[0], v[1]);
                m_shadowDist[1] = D3DXVECTOR2(v[2], v[2]);
                break;
            // Exactly four numbers, because the list is not empty and the loop above stops at
            // four.
            default:
                m_shadowDist[0] = D3DXVECTOR2(v[0], v[1]);
                m_shadowDist[1] = D3DXVECTOR2(v[2], v[3]);
                break;
            }
        }
        readTwo(*cards, L"SHADOW_COLOR", m_shadowColor, colourFromHex);
        readTwo(*cards, L"SHADOW_BLUR", m_shadowBlur, toFloat);
        readTwo(*cards, L"SHADOW_RINGS", m_shadowRings, toInt);
        readTwo(*cards, L"SHADOW_SAMPLES", m_shadowSamples, toInt);
        readTwo(*cards, L"ABSCHATTUNG", m_shading, colourFromHex);
    }
    if (XMLNode* tip = node.findChild(L"TIP")) {
        D3DXVECTOR2 v;
        // The hint offset is kept as separate x and y floats, so the pair goes through a local
        // vector. As with the piles, the base sets the maximum too and VERSCHIEBUNG_MAX is read
        // after it.
        if (readPair(*tip, L"VERSCHIEBUNG", v)) {
            m_tipOffsetXBase = m_tipOffsetXMax = v.x;
            m_tipOffsetYBase = m_tipOffsetYMax = v.y;
        }
        if (readPair(*tip, L"VERSCHIEBUNG_MAX", v)) {
            m_tipOffsetXMax = v.x;
            m_tipOffsetYMax = v.y;
        }
        if (readFloat(*tip, L"ROTATION", m_tipSwingBase))
            m_tipSwingMax = m_tipSwingBase;
        readFloat(*tip, L"ROTATION_MAX", m_tipSwingMax);
        readFloat(*tip, L"TIP_DAUER", m_tipDuration);
    }
    // A missing block, or a missing key within one, leaves that highlight as it was; with the
    // defaults this means no offset, rotation or speed.
    for (uint32_t i = 0; i < HIGHLIGHT_COUNT; ++i) {
        if (XMLNode* block = node.findChild(kHighlightNames[i])) {
            readPair(*block, L"VERSCHIEBUNG", m_highlights[i].offset);
            readFloat(*block, L"ROTATION", m_highlights[i].rotation);
            readFloat(*block, L"SPEED", m_highlights[i].speed);
        }
    }
    // The own random factor and the flight names stand on the style node; for
    // files that put them into the last highlight block, that block is read too.
    auto readTail = [&](XMLNode& from) {
        readFloat(from, L"PARAM", m_param);
        if (XMLAttribute* a = from.findAttribute(L"KARTEN_FLY_LOSE"))
            m_flyLose = a->getValue();
        if (XMLAttribute* a = from.findAttribute(L"KARTEN_FLY_WIN"))
            m_flyWin = a->getValue();
    };
    // The block is read before the style node, so where both carry a key the style node wins.
    if (XMLNode* last = node.findChild(L"SELECT_HASGOALMOVE"))
        readTail(*last);
    readTail(node);
    if (XMLNode* speeds = node.findChild(L"SPEEDS")) {
        // Each row ties a key to the member it fills. A new rate needs a member, a default in
        // setDefaults and a row here; a key that is absent leaves its member untouched.
        const struct {
            const wchar_t* key;
            float* value;
        } table[] = {
            {L"ANORDNENSPEED", &m_anordnenSpeed},
            {L"ANORDNENSPEED_AUFDECKEN", &m_anordnenSpeedAufdecken},
            {L"ANORDNENSPEED_MOVE", &m_anordnenSpeedMove},
            {L"ANORDNENSPEED_AUTO", &m_anordnenSpeedAuto},
            {L"ANORDNENSPEED_UNDO", &m_anordnenSpeedUndo},
            {L"ANORDNENSPEED_SPEED_MULT", &m_anordnenSpeedSpeedMult},
            {L"ANORDNENSPEED_MAX_LIN_DIST", &m_anordnenSpeedMaxLinDist},
            {L"MAKE_INVISIBLE_SPEED", &m_makeInvisibleSpeed},
            {L"MAKE_VISIBLE_SPEED", &m_makeVisibleSpeed},
            {L"UNDO_VISIBILITY_SPEED", &m_undoVisibilitySpeed},
            {L"MAKE_ALPHA0_SPEED", &m_makeAlpha0Speed},
            {L"MAKE_ALPHA1_SPEED", &m_makeAlpha1Speed},
            {L"UNDO_ALPHA_SPEED", &m_undoAlphaSpeed},
            {L"FADEOUT_ROTATION", &m_fadeoutRotation},
            {L"FADEOUT_SCALE", &m_fadeoutScale},
            {L"FADEOUT_SPEED", &m_fadeoutSpeed},
            {L"AUFDECKEN_WAITTIMER", &m_aufdeckenWaittimer},
            {L"AUFDECKEN_WAITTIMER2", &m_aufdeckenWaittimer2},
        };
        for (const auto& entry : table)
            readFloat(*speeds, entry.key, *entry.value);
    }
    // Bases and maxima may have changed above, so the effective values are derived anew, here at
    // the style's own PARAM. The style manager later applies the shared random factor to the
    // current style.
    applyRandomFactor(m_param);
}

// Straight interpolation: base 2 and maximum 6 give 3 at factor 0.25, the base at 0 and the
// maximum at 1. The factor is not clamped, so 1.5 would give 8. Each result is computed from base
// and maximum, never from the previous effective value, so repeated calls do not add up. The
// factor is not stored in m_param.
void Style::applyRandomFactor(const float& f) {
    m_offset.x = m_offsetBase.x + (m_offsetMax.x - m_offsetBase.x) * f;
    m_offset.y = m_offsetBase.y + (m_offsetMax.y - m_offsetBase.y) * f;
    m_randOffset.x = m_randOffsetBase.x + (m_randOffsetMax.x - m_randOffsetBase.x) * f;
    m_randOffset.y = m_randOffsetBase.y + (m_randOffsetMax.y - m_randOffsetBase.y) * f;
    m_randRotation = m_randRotationBase + (m_randRotationMax - m_randRotationBase) * f;
    m_tipOffsetX = m_tipOffsetXBase + (m_tipOffsetXMax - m_tipOffsetXBase) * f;
    m_tipOffsetY = m_tipOffsetYBase + (m_tipOffsetYMax - m_tipOffsetYBase) * f;
    m_tipSwing = m_tipSwingBase + (m_tipSwingMax - m_tipSwingBase) * f;
}

void Style::save(XMLNode& node) {
    NamedObject::save(node);
    // A nameless attribute serves as the number formatter, so the text has the form XMLAttribute
    // itself writes. The blank between the numbers is what readPair splits at.
    auto pair = [](const D3DXVECTOR2& v) {
        XMLAttribute item(L"");
        item.setFloat(v.x);
        std::wstring text = item.getValue() + L" ";
        item.setFloat(v.y);
        return text + item.getValue();
    };
    auto number = [](const wchar_t* key, float value) { return new XMLAttribute(key, value); };
    XMLNode* pile = node.addChild(new XMLNode(L"STAPEL"));
    // Bases and maxima are written rather than the effective values; otherwise the current random
    // factor would become part of the saved style.
    pile->addAttribute(new XMLAttribute(L"VERSCHIEBUNG", pair(m_offsetBase)));
    pile->addAttribute(new XMLAttribute(L"RAND_VERSCHIEBUNG", pair(m_randOffsetBase)));
    pile->addAttribute(new XMLAttribute(L"VERSCHIEBUNG_MAX", pair(m_offsetMax)));
    pile->addAttribute(new XMLAttribute(L"RAND_VERSCHIEBUNG_MAX", pair(m_randOffsetMax)));
    pile->addAttribute(number(L"RAND_ROTATION", m_randRotationBase));
    XMLNode* cards = node.addChild(new XMLNode(L"KARTEN"));
    cards->addAttribute(new XMLAttribute(L"MARK_FALLOFF", m_markFalloff));
    cards->addAttribute(number(L"MARK_MIN", m_markMin));
    XMLNode* tip = node.addChild(new XMLNode(L"TIP"));
    // Joins the separate x and y floats into the one pair that load expects under this key.
    tip->addAttribute(
        new XMLAttribute(L"VERSCHIEBUNG", pair(D3DXVECTOR2(m_tipOffsetXBase, m_tipOffsetYBase))));
    tip->addAttribute(number(L"ROTATION", m_tipSwingBase));
    tip->addAttribute(number(L"TIP_DAUER", m_tipDuration));
    tip->addAttribute(
        new XMLAttribute(L"VERSCHIEBUNG_MAX", pair(D3DXVECTOR2(m_tipOffsetXMax, m_tipOffsetYMax))));
    tip->addAttribute(number(L"ROTATION_MAX", m_tipSwingMax));
}

} // namespace Solitaire
