/*
 * Manages a record that holds reference-counted textures and animations beside plain drawing
 * values, fills it from XML and blends two such records. Copying shares the textures but clones
 * the animations, moving hands the pointers over, and the group functions share both kinds through
 * assignShared. Copying and moving write the pointer slots without releasing them, so the slots
 * must be empty by then, whereas assignShared releases what it replaces. Blending starts from a
 * copy of a base record, then overwrites the numbers and, depending on a mode, whole texture
 * groups.
 */
#include "gui/DrawOptions.h"

#include "core/data/XMLNode.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/AnimationLibrary.h"
#include "graphics2d/Texture.h"
#include "graphics2d/Texture2DAnimation.h"
#include "graphics2d/TextureManager.h"
#include "gui/GUIData.h"

#include <utility>

namespace Ostrel {

namespace {

// The clone is stored without a further addRef: the slot takes it over and gives it up with one
// release.
template <class T> T* cloneOrNull(T* a) {
    return a ? a->clone() : nullptr;
}

// Clearing the slot makes a repeated release harmless, for instance when the destructor runs after
// an explicit releaseResources.
template <class T> void releaseSlot(T*& slot) {
    if (slot)
        slot->release();
    slot = nullptr;
}

// A present attribute replaces that axis's mode; words are OR-ed.
void readDrawType(const XMLNode* node, SpriteDrawMode (&mode)[2]) {
    if (!node)
        return;
    const wchar_t* keys[2] = {L"X", L"Y"};
    for (int axis = 0; axis < 2; ++axis) {
        const XMLAttribute* a = node->findAttribute(keys[axis]);
        if (!a)
            continue;
        // Starts from 0, not from the old mode, so flags set earlier or by default do not survive
        // a present attribute. A missing attribute leaves its axis alone, so a node with only X
        // keeps the Y mode.
        SpriteDrawMode m = 0;
        for (const std::wstring& w : guidata::words(a->getValue()))
            m |= parseSpriteDrawMode(w);
        mode[axis] = m;
    }
}

} // namespace

void DrawOptions::assignShared(Texture2D*& slot, Texture2D* value) {
    // The new reference is taken before the old one is dropped. If value is already in the slot
    // and this is its last reference, the reverse order would destroy it. A null value just
    // empties the slot.
    if (value)
        value->addRef();
    if (slot)
        slot->release();
    slot = value;
}

// Same order as for textures. Both records then point to one animation object, unlike a copied
// record, which gets a clone.
void DrawOptions::assignShared(Texture2DAnimation*& slot, Texture2DAnimation* value) {
    if (value)
        value->addRef();
    if (slot)
        slot->release();
    slot = value;
}

DrawOptions::DrawOptions(const DrawOptions& other) {
    // The pointer members start as null through their default initialisers, so copyResources can
    // overwrite them without losing a reference.
    copyValues(other);
    copyResources(other);
}

DrawOptions& DrawOptions::operator=(const DrawOptions& other) {
    if (this != &other) {
        // Cloned before the old ones go: the source may hang off one of them.
        DrawOptions copy(other);
        *this = std::move(copy);
    }
    return *this;
}

DrawOptions::DrawOptions(DrawOptions&& other) noexcept {
    // The plain values are copied and stay valid in the source; only its pointers are emptied.
    copyValues(other);
    moveResources(other);
}

DrawOptions& DrawOptions::operator=(DrawOptions&& other) noexcept {
    if (this != &other) {
        // Must come before moveResources, which overwrites the pointers without releasing what
        // they held.
        releaseResources();
        copyValues(other);
        moveResources(other);
    }
    return *this;
}

DrawOptions::~DrawOptions() {
    releaseResources();
}

// Serves copying and moving alike, so a new plain member has to be added here or both will drop
// it.
void DrawOptions::copyValues(const DrawOptions& o) {
    m_alpha = o.m_alpha;
    m_modulateColor = o.m_modulateColor;
    m_activeBlend = o.m_activeBlend;
    m_inactiveBlend = o.m_inactiveBlend;
    m_playAniOnFocus = o.m_playAniOnFocus;
    m_crossBlend = o.m_crossBlend;
    m_drawUseFRect = o.m_drawUseFRect;
    m_normalSource = o.m_normalSource;
    m_useNormalSource = o.m_useNormalSource;
    m_backSource = o.m_backSource;
    m_useBackSource = o.m_useBackSource;
    m_foreSource = o.m_foreSource;
    m_useForeSource = o.m_useForeSource;
    for (int i = 0; i < 2; ++i) {
        m_drawType[i] = o.m_drawType[i];
        m_shapeDrawType[i] = o.m_shapeDrawType[i];
        m_backDrawType[i] = o.m_backDrawType[i];
        m_foreDrawType[i] = o.m_foreDrawType[i];
    }
    m_layer = o.m_layer;
}

void DrawOptions::copyResources(const DrawOptions& o) {
    // Pointers to members let one loop share all the textures; the animations stay outside because
    // they are cloned. A new texture slot also has to be entered in moveResources and
    // releaseResources.
    Texture2D* DrawOptions::*textures[] = {&DrawOptions::m_texNormal,   &DrawOptions::m_texPress,
                                           &DrawOptions::m_texMark,     &DrawOptions::m_texPressMark,
                                           &DrawOptions::m_texDisable,  &DrawOptions::m_texShape,
                                           &DrawOptions::m_texBackground, &DrawOptions::m_texForeground};
    for (auto member : textures) {
        this->*member = o.*member;
        if (this->*member)
            (this->*member)->addRef();
    }
    m_aniNormal = cloneOrNull(o.m_aniNormal);
    m_aniMark = cloneOrNull(o.m_aniMark);
    m_aniBackground = cloneOrNull(o.m_aniBackground);
    m_aniForeground = cloneOrNull(o.m_aniForeground);
}

// Reference counts stay as they are, since ownership only changes hands. The nulls left behind
// keep the source's destructor from releasing the same objects.
void DrawOptions::moveResources(DrawOptions& o) {
    m_texNormal = std::exchange(o.m_texNormal, nullptr);
    m_texPress = std::exchange(o.m_texPress, nullptr);
    m_texMark = std::exchange(o.m_texMark, nullptr);
    m_texPressMark = std::exchange(o.m_texPressMark, nullptr);
    m_texDisable = std::exchange(o.m_texDisable, nullptr);
    m_texShape = std::exchange(o.m_texShape, nullptr);
    m_texBackground = std::exchange(o.m_texBackground, nullptr);
    m_texForeground = std::exchange(o.m_texForeground, nullptr);
    m_aniNormal = std::exchange(o.m_aniNormal, nullptr);
    m_aniMark = std::exchange(o.m_aniMark, nullptr);
    m_aniBackground = std::exchange(o.m_aniBackground, nullptr);
    m_aniForeground = std::exchange(o.m_aniForeground, nullptr);
}

void DrawOptions::releaseResources() {
    releaseSlot(m_texNormal);
    releaseSlot(m_texPress);
    releaseSlot(m_texMark);
    releaseSlot(m_texPressMark);
    releaseSlot(m_texDisable);
    releaseSlot(m_texShape);
    releaseSlot(m_texBackground);
    releaseSlot(m_texForeground);
    releaseSlot(m_aniNormal);
    releaseSlot(m_aniMark);
    releaseSlot(m_aniBackground);
    releaseSlot(m_aniForeground);
}

// Meant to run on a record already filled with defaults, and it can run more than once. The source
// rectangles and their switches are not read here and keep their values.
void DrawOptions::load(XMLNode& node) {
    using namespace guidata;
    readDouble(node, L"ALPHA", m_alpha);
    readDouble(node, L"ACTIVE_BLEND", m_activeBlend);
    readDouble(node, L"INACTIVE_BLEND", m_inactiveBlend);
    readInt(node, L"EBENE", m_layer);
    readBool(node, L"CROSSBLEND", m_crossBlend);
    readBool(node, L"PLAY_ANI_ON_FOCUS", m_playAniOnFocus);
    readBool(node, L"DRAW_USE_FRECT", m_drawUseFRect);
    readColour(node, L"MODULATE_COLOR", m_modulateColor);
    readDrawType(node.findChild(L"DRAW_TYPE"), m_drawType);
    readDrawType(node.findChild(L"SHAPE_DRAW_TYPE"), m_shapeDrawType);
    readDrawType(node.findChild(L"BACK_DRAW_TYPE"), m_backDrawType);
    readDrawType(node.findChild(L"FORE_DRAW_TYPE"), m_foreDrawType);
    loadTextures(node);
}

void DrawOptions::loadTextures(XMLNode& node) {
    TextureManager* manager = D3DInterface::getInstance()->getTextureManager();
    // Loaded before the look-ups below, so that a TEX_ key can name a texture this same node
    // brings in.
    if (XMLNode* textures = node.findChild(L"TEXTURE_2D_NODE"); textures && manager)
        manager->load(*textures, TextureSizeLimits(0, 0xFFFFFFFFu, true, true));
    struct TexKey {
        const wchar_t* key;
        Texture2D* DrawOptions::*member;
    };
    const TexKey texKeys[] = {
        {L"TEX_NORMAL", &DrawOptions::m_texNormal},         {L"TEX_MARK", &DrawOptions::m_texMark},
        {L"TEX_PRESS", &DrawOptions::m_texPress},           {L"TEX_PRESS_MARK", &DrawOptions::m_texPressMark},
        {L"TEX_DISABLE", &DrawOptions::m_texDisable},       {L"TEX_SHAPE", &DrawOptions::m_texShape},
        {L"TEX_BACKGROUND", &DrawOptions::m_texBackground}, {L"TEX_FOREGROUND", &DrawOptions::m_texForeground},
    };
    for (const TexKey& k : texKeys) {
        const XMLAttribute* a = node.findAttribute(k.key);
        if (!a)
            continue;
        // A key that is present but finds no texture, or meets no manager, empties the slot; only
        // an absent key keeps the earlier texture. assignShared adds the record's own reference.
        assignShared(this->*k.member, manager ? manager->getTexture2D(a->getValue()) : nullptr);
    }
    struct AniKey {
        const wchar_t* key;
        Texture2DAnimation* DrawOptions::*member;
    };
    const AniKey aniKeys[] = {
        {L"ANI_NORMAL", &DrawOptions::m_aniNormal},
        {L"ANI_MARK", &DrawOptions::m_aniMark},
        {L"ANI_BACKGROUND", &DrawOptions::m_aniBackground},
        {L"ANI_FOREGROUND", &DrawOptions::m_aniForeground},
    };
    for (const AniKey& k : aniKeys) {
        const XMLAttribute* a = node.findAttribute(k.key);
        if (!a)
            continue;
        Texture2DAnimation* found = AnimationLibrary::instance().findAnimation(a->getValue());
        // Unlike a TEX_ key, an animation name that is not found leaves the earlier animation in
        // place.
        if (!found)
            continue;
        // The record keeps a clone, not the library's object, and makes it before the old
        // animation is released. The clone goes straight into the slot, because assignShared would
        // add a second reference that nothing here gives back.
        Texture2DAnimation* own = found->clone();
        if (Texture2DAnimation*& slot = this->*k.member)
            slot->release();
        this->*k.member = own;
    }
}

// The draw modes and the normal source rectangle travel with the textures they apply to. Alpha,
// tint, hover times and layer are not part of the group; interpolate blends those separately.
void DrawOptions::takeMainGroup(const DrawOptions& f) {
    assignShared(m_texNormal, f.m_texNormal);
    assignShared(m_texPress, f.m_texPress);
    assignShared(m_texMark, f.m_texMark);
    assignShared(m_texPressMark, f.m_texPressMark);
    assignShared(m_texDisable, f.m_texDisable);
    assignShared(m_texShape, f.m_texShape);
    assignShared(m_aniNormal, f.m_aniNormal);
    assignShared(m_aniMark, f.m_aniMark);
    m_playAniOnFocus = f.m_playAniOnFocus;
    m_crossBlend = f.m_crossBlend;
    m_drawUseFRect = f.m_drawUseFRect;
    m_drawType[0] = f.m_drawType[0];
    m_drawType[1] = f.m_drawType[1];
    m_shapeDrawType[0] = f.m_shapeDrawType[0];
    m_shapeDrawType[1] = f.m_shapeDrawType[1];
    m_normalSource = f.m_normalSource;
    m_useNormalSource = f.m_useNormalSource;
}

// The animations are shared here too, so the clones that interpolate got from its base are
// released and replaced.
void DrawOptions::takeBackForeGroup(const DrawOptions& f) {
    assignShared(m_texBackground, f.m_texBackground);
    assignShared(m_texForeground, f.m_texForeground);
    assignShared(m_aniBackground, f.m_aniBackground);
    assignShared(m_aniForeground, f.m_aniForeground);
    m_backDrawType[0] = f.m_backDrawType[0];
    m_backDrawType[1] = f.m_backDrawType[1];
    m_foreDrawType[0] = f.m_foreDrawType[0];
    m_foreDrawType[1] = f.m_foreDrawType[1];
}

DrawOptions DrawOptions::interpolate(const DrawOptions& a, const DrawOptions& b, const DrawOptions& base,
                                     const double& t, const int& mainMode, const int& backForeMode) {
    // Whatever is neither blended nor switched below stays as in base. t is not clamped, so a
    // value outside 0 to 1 extrapolates the numbers.
    DrawOptions r(base);
    const float tf = float(t);
    r.m_alpha = a.m_alpha + (b.m_alpha - a.m_alpha) * t;
    r.m_modulateColor.r = a.m_modulateColor.r + (b.m_modulateColor.r - a.m_modulateColor.r) * tf;
    r.m_modulateColor.g = a.m_modulateColor.g + (b.m_modulateColor.g - a.m_modulateColor.g) * tf;
    r.m_modulateColor.b = a.m_modulateColor.b + (b.m_modulateColor.b - a.m_modulateColor.b) * tf;
    r.m_modulateColor.a = a.m_modulateColor.a + (b.m_modulateColor.a - a.m_modulateColor.a) * tf;
    r.m_activeBlend = a.m_activeBlend + (b.m_activeBlend - a.m_activeBlend) * t;
    r.m_inactiveBlend = a.m_inactiveBlend + (b.m_inactiveBlend - a.m_inactiveBlend) * t;
    // Signed arithmetic without wrap-around, truncated toward zero.
    const double layer = double(a.m_layer) + (double(b.m_layer) - double(a.m_layer)) * t;
    // Layers 2 and 5 at t = 0.5 give 3.5 and so 3; layers -2 and -5 give -3.5 and so -3.
    r.m_layer = int32_t(layer);
    // Which record a group comes from: null keeps base's.
    auto pick = [&](int mode) -> const DrawOptions* {
        // Exactly 0.5 still counts as early: mode 1 then takes a, mode 2 keeps base and mode 3
        // takes a. At 0.6 the same modes give b, b and base.
        const bool late = t > 0.5;
        switch (mode) {
        case 1:
            return late ? &b : &a;
        case 2:
            return late ? &b : nullptr;
        case 3:
            return late ? nullptr : &a;
        default:
            return nullptr;
        }
    };
    // The two groups are picked independently, so the main textures can already come from b while
    // the back and fore ones stay with base.
    if (const DrawOptions* from = pick(mainMode))
        r.takeMainGroup(*from);
    if (const DrawOptions* from = pick(backForeMode))
        r.takeBackForeGroup(*from);
    return r;
}

} // namespace Ostrel
