/*
 * Holds one picture element of a scene and moves it between its position, texture and colour keys.
 * The constructor copies a template if one is named, adds the node's own entries and jumps to the
 * first key of each list. A scene step then calls the use methods, which set a new blend target,
 * and update() advances wobbling keys, blends and animations in that order. getDrawRect() turns
 * the blended fractions into a rectangle by way of the parent chain. The element owns its keys,
 * entries and animation clones, and holds references to its emitter and playing cues until it
 * stops them or is destroyed.
 */
#include "progress/story/StoryPartPart.h"

#include "cards/particles/PartikelManager.h"
#include "cards/particles/SolPartikel.h"
#include "cards/particles/SolPartikelEmitter.h"
#include "core/data/XMLNode.h"
#include "engine/sound/SoundBanks.h"
#include "engine/sound/SoundCue.h"
#include "engine/sound/SoundInterface.h"
#include "graphics2d/AnimationLibrary.h"
#include "graphics2d/Texture2DAnimation.h"
#include "graphics2d/VisualRandom.h"
#include "progress/story/StoryCurves.h"
#include "progress/story/StoryManager.h"
#include "progress/story/StoryPart.h"
#include "progress/story/StoryReading.h"

namespace Solitaire {

using Ostrel::XMLAttribute;
using Ostrel::XMLNode;

namespace {

// The rectangle blend starts from this, so an element without a position key stays without size at
// the top left corner of its parent.
const D3DXVECTOR4 kZeroRect(0.0f, 0.0f, 0.0f, 0.0f);
// Sides a rectangle entry leaves out keep these: the whole frame or element.
const D3DXVECTOR4 kWholeRect(0.0f, 0.0f, 1.0f, 1.0f);

// The result is a clone because its user sets its speed and advances it; the caller must release
// it. An unknown name gives null.
Ostrel::Texture2DAnimation* cloneLibraryAnimation(const std::wstring& name) {
    Ostrel::Texture2DAnimation* found = Ostrel::AnimationLibrary::instance().findAnimation(name);
    return found ? found->clone() : nullptr;
}

// The OR of the draw-mode names of a list; a name that is no mode adds nothing.
void readDrawModes(const XMLNode& node, const wchar_t* key, Ostrel::SpriteDrawMode& out) {
    const XMLAttribute* a = node.findAttribute(key);
    if (!a)
        return;
    // A list that is present replaces modes taken from a template instead of adding to them;
    // without the attribute they stay.
    out = 0;
    for (const std::wstring& word : splitStoryWords(a->getValue()))
        out |= Ostrel::parseSpriteDrawMode(word);
}

void releaseAnimation(Ostrel::Texture2DAnimation*& animation) {
    if (animation)
        animation->release();
    animation = nullptr;
}

} // namespace

// ---- animation entries ------------------------------------------------------

StoryAnimationEntry::StoryAnimationEntry() {
    frameRate.m_active = true;
    frameRate.m_speed = 1.0f;
}

// Delegating to the default constructor first leaves a running curve at speed 1, also when the
// early return below is taken.
StoryAnimationEntry::StoryAnimationEntry(const XMLNode& node) : StoryAnimationEntry() {
    if (const XMLAttribute* a = node.findAttribute(L"ANIMATION"))
        animation = cloneLibraryAnimation(a->getValue());
    readDrawModes(node, L"DRAW_PARAM_X", drawX);
    readDrawModes(node, L"DRAW_PARAM_Y", drawY);
    if (const XMLNode* p = node.findChild(L"POSITION"))
        rect = readStoryRect(*p, rect, true, true);
    const XMLNode* speed = node.findChild(L"ANIMATION_SPEED");
    if (!speed)
        return;
    readStoryFlag(*speed, L"LOOP", loop);
    // The presence of the node switches the curve on; "USE" can still switch it off.
    useCurve = true;
    readStoryFlag(*speed, L"USE", useCurve);
    frameRate.m_keys.clear();
    frameRate.m_totalTime = 0.0f;
    for (const XMLNode* key : speed->getChildren()) {
        if (key->getName() != L"VALUE_DELTATIME")
            continue;
        float valueMin = 12.0f, valueMax = 12.0f, timeMin = 0.0f, timeMax = 0.0f;
        readStoryRange(key->findAttribute(L"VALUE"), valueMin, valueMax);
        readStoryRange(key->findAttribute(L"DELTA_TIME"), timeMin, timeMax);
        // The time is drawn before the value. Both come from the same generator, so swapping the
        // two lines would change the picture of a repeated run.
        const float dt = Ostrel::randomFloat(timeMin, timeMax);
        const float v = Ostrel::randomFloat(valueMin, valueMax);
        frameRate.addKey(v, dt, true);
    }
}

// The copy gets its own animation clone, since each entry releases its own. The curve comes over
// with the keys already drawn and its current time, so copying draws no random numbers.
StoryAnimationEntry::StoryAnimationEntry(const StoryAnimationEntry& other)
    : rect(other.rect), animation(other.animation ? other.animation->clone() : nullptr), drawX(other.drawX),
      drawY(other.drawY), useCurve(other.useCurve), loop(other.loop) {
    frameRate.m_keys = other.frameRate.m_keys;
    frameRate.m_totalTime = other.frameRate.m_totalTime;
    frameRate.m_time = other.frameRate.m_time;
    frameRate.m_interpolation = other.frameRate.m_interpolation;
    frameRate.m_active = other.frameRate.m_active;
    frameRate.m_speed = other.frameRate.m_speed;
    frameRate.m_dirty = other.frameRate.m_dirty;
}

StoryAnimationEntry::~StoryAnimationEntry() {
    releaseAnimation(animation);
}

void StoryAnimationEntry::update(const float& dt) {
    if (!animation)
        return;
    if (useCurve) {
        if (frameRate.m_active)
            frameRate.update(frameRate.m_speed * dt);
        // A looping curve that reaches its end restarts at exactly 0; time beyond the end is
        // dropped.
        if (loop && frameRate.m_time >= frameRate.m_totalTime)
            frameRate.setTime(0.0f);
        // The curve's value is the playback speed, set before the animation advances so that it
        // already holds for this frame.
        animation->setSpeed(frameRate.getValue());
    }
    animation->update(double(dt));
}

// ---- the element ------------------------------------------------------------

StoryPartPart::StoryPartPart(XMLNode& node, const StoryManager* templates)
    : Ostrel::NamedObject(node), m_rectBlend(kZeroRect, kZeroRect, 1.0f),
      m_texBlend(D3DXVECTOR4(0.0f, 0.0f, 1.0f, 1.0f)), m_colorBlend(D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f)) {
    m_rectBlend.m_active = true;
    m_texBlend.m_active = true;
    m_colorBlend.m_active = true;

    // The template comes first, so that what the node itself gives is applied on top of it.
    if (const XMLAttribute* a = node.findAttribute(L"VORLAGE")) {
        if (const StoryPartPart* t = templates ? templates->findTemplate(a->getValue()) : nullptr)
            copyFromTemplate(*t);
    }
    if (const XMLAttribute* a = node.findAttribute(L"ANIMATION")) {
        releaseAnimation(m_animation);
        m_animationName = a->getValue();
        m_animation = cloneLibraryAnimation(m_animationName);
    }
    readDrawModes(node, L"DRAW_PARAM_X", m_drawX);
    readDrawModes(node, L"DRAW_PARAM_Y", m_drawY);
    // Own keys are added behind those of the template. If the template has 2 positions, the
    // element's first own one has index 2, and the steps must count that way; texture rectangles
    // and colours follow the same rule.
    for (const XMLNode* child : node.getChildren())
        if (child->getName() == L"POSITION")
            m_positions.push_back(StoryPart::createPositionCurve(*child));
    for (const XMLNode* child : node.getChildren())
        if (child->getName() == L"TEX_RECT")
            m_texRects.push_back(readStoryRect(*child, kWholeRect, false, false));
    for (const XMLNode* child : node.getChildren())
        if (child->getName() == L"COLOR")
            m_colors.push_back(StoryPart::createColorCurve(*child));
    readStoryText(node, L"RELATIV_TO", m_parentName);
    readStoryText(node, L"TEXT_ID", m_textId);
    readStoryText(node, L"FONT_STYLE", m_fontStyle);
    readStoryText(node, L"FONT_NAME", m_fontName);
    readStoryFlag(node, L"VISIBLE", m_visible);
    if (readStoryInt(node, L"DRAW_PARTIKEL_EBENE", m_particleLayer))
        m_particleLayerGiven = true;
    readStoryText(node, L"PARTIKEL_EMITTER", m_emitterName);
    if (const XMLAttribute* a = node.findAttribute(L"PARTIKEL_START_POS")) {
        const std::vector<std::wstring> words = splitStoryWords(a->getValue());
        if (!words.empty()) {
            // One word sets both coordinates: "0.5" alone gives (0.5, 0.5). A second word replaces
            // y, so "0.2" and "0.8" give (0.2, 0.8).
            m_emitterStart.x = m_emitterStart.y = Ostrel::XMLProperty(words[0]).asFloat();
            if (words.size() > 1)
                m_emitterStart.y = Ostrel::XMLProperty(words[1]).asFloat();
        }
    }
    appendStoryTextItems(node.findChild(L"SOUNDS"), m_sounds);
    readStoryText(node, L"MUSIK", m_music);
    if (const XMLNode* t = node.findChild(L"TEXT_RECT"))
        m_textRect = readStoryRect(*t, kWholeRect, true, true);
    for (const XMLNode* child : node.getChildren())
        if (child->getName() == L"ANIMATION")
            m_entries.push_back(new StoryAnimationEntry(*child));

    // Speed 0 jumps straight to key 0. A list that is empty makes its call return early, and that
    // blend keeps the state from the template or the initial value.
    useDrawRect(0, 0.0f, 0.0f, 0.0f);
    useTexRect(0, 0.0f);
    useColor(0, 0.0f);
}

StoryPartPart::~StoryPartPart() {
    stopSounds();
    for (StoryPosition* p : m_positions)
        delete p;
    for (StoryColor* c : m_colors)
        delete c;
    for (StoryAnimationEntry* e : m_entries)
        delete e;
    releaseAnimation(m_animation);
    if (m_emitter)
        m_emitter->release();
}

// Keys, entries and the animation are cloned, because each element advances and frees its own. The
// running emitter and the playing cues stay with the template. For a scene element the parent name
// matters more than the pointer, which linkParents() sets again from that name.
void StoryPartPart::copyFromTemplate(const StoryPartPart& t) {
    m_emitterName = t.m_emitterName;
    m_particleLayerGiven = t.m_particleLayerGiven;
    m_particleLayer = t.m_particleLayer;
    m_emitterStart = t.m_emitterStart;
    m_sounds = t.m_sounds;
    m_music = t.m_music;
    for (const StoryPosition* p : t.m_positions)
        m_positions.push_back(p->clone());
    m_texRects = t.m_texRects;
    for (const StoryColor* c : t.m_colors)
        m_colors.push_back(c->clone());
    m_visible = t.m_visible;
    m_drawX = t.m_drawX;
    m_drawY = t.m_drawY;
    releaseAnimation(m_animation);
    m_animation = t.m_animation ? t.m_animation->clone() : nullptr;
    m_animationName = t.m_animationName;
    m_textId = t.m_textId;
    m_fontName = t.m_fontName;
    m_fontStyle = t.m_fontStyle;
    m_rectBlend.m_keys = t.m_rectBlend.m_keys;
    m_rectBlend.m_totalTime = t.m_rectBlend.m_totalTime;
    m_rectBlend.m_time = t.m_rectBlend.m_time;
    m_rectBlend.m_interpolation.m_start = t.m_rectBlend.m_interpolation.m_start;
    m_rectBlend.m_interpolation.m_end = t.m_rectBlend.m_interpolation.m_end;
    m_rectBlend.m_interpolation.m_value = t.m_rectBlend.m_interpolation.m_value;
    m_rectBlend.m_interpolation.m_progress = t.m_rectBlend.m_interpolation.m_progress;
    m_rectBlend.m_active = t.m_rectBlend.m_active;
    m_rectBlend.m_speed = t.m_rectBlend.m_speed;
    m_rectBlend.m_dirty = t.m_rectBlend.m_dirty;
    m_texBlend.setState(t.m_texBlend.m_start, t.m_texBlend.m_end, t.m_texBlend.m_value, t.m_texBlend.m_progress,
                        false);
    m_texBlend.m_speed = t.m_texBlend.m_speed;
    m_texBlend.m_active = t.m_texBlend.m_active;
    m_colorBlend.setState(t.m_colorBlend.m_start, t.m_colorBlend.m_end, t.m_colorBlend.m_value,
                          t.m_colorBlend.m_progress, false);
    m_colorBlend.m_speed = t.m_colorBlend.m_speed;
    m_colorBlend.m_active = t.m_colorBlend.m_active;
    for (const StoryAnimationEntry* e : t.m_entries)
        m_entries.push_back(new StoryAnimationEntry(*e));
    m_textRect = t.m_textRect;
    m_parent = t.m_parent;
    m_parentName = t.m_parentName;
}

// ---- blends -----------------------------------------------------------------

void StoryPartPart::rebuildRectKeys(const D3DXVECTOR4& s) {
    // Needs a valid m_currentPosition, which both callers check. The second argument of addKey()
    // is the time since the key before: the start lies at 0 and the target at 1. An overshoot adds
    // two more keys. Going from x 0 to 0.5 with 10 percent and a time of 0.4, f is 1.1, so x
    // reaches 0.55 at 1.2 and is back at 0.5 at 1.4.
    StoryPosition* key = m_positions[size_t(m_currentPosition)];
    m_rectBlend.m_keys.clear();
    m_rectBlend.m_totalTime = 0.0f;
    m_rectBlend.addKey(s, 0.0f, true);
    D3DXVECTOR4 g;
    key->getValue(g);
    m_rectBlend.addKey(g, 1.0f, true);
    if (m_overshootPercent != 0.0f && m_overshootTime > 0.0f) {
        const float f = m_overshootPercent / 100.0f + 1.0f;
        const D3DXVECTOR4 o(s.x + f * (g.x - s.x), s.y + f * (g.y - s.y), s.z + f * (g.z - s.z),
                            s.w + f * (g.w - s.w));
        m_rectBlend.addKey(o, m_overshootTime * 0.5f, true);
        key->getValue(g);
        m_rectBlend.addKey(g, m_overshootTime * 0.5f, true);
    }
}

void StoryPartPart::useDrawRect(int32_t n, float v, float percent, float overshootTime) {
    // A negative index turns into a huge unsigned number and is refused by the same test; the
    // blend in progress then simply goes on.
    if (uint32_t(n) >= m_positions.size())
        return;
    m_currentPosition = n;
    m_overshootPercent = percent;
    m_overshootTime = overshootTime;
    // Must be read before the keys are cleared. Starting from the value shown now lets a new
    // target take over in the middle of a blend without a jump.
    m_blendStartRect = m_rectBlend.getValue();
    rebuildRectKeys(m_blendStartRect);
    if (v <= 0.0f) {
        m_rectBlend.setTime(m_rectBlend.m_totalTime);
    } else {
        m_rectBlend.setTime(0.0f);
        // The way to the target has length 1, so speed 2 takes 0.5 seconds of scene time; with an
        // overshoot time of 0.4 the whole blend takes 1.4 / 2 = 0.7 seconds.
        m_rectBlend.m_speed = v;
    }
}

// Follows a wobbling key whose value has moved. The keys are rebuilt from the saved start, not
// from the current value, and the time is put back, so the blend keeps its pace and, once
// finished, stays on the moving target.
void StoryPartPart::retargetDrawRect() {
    if (uint32_t(m_currentPosition) >= m_positions.size())
        return;
    const float time = m_rectBlend.m_time;
    rebuildRectKeys(m_blendStartRect);
    m_rectBlend.setTime(time);
}

void StoryPartPart::useTexRect(int32_t n, float v) {
    if (uint32_t(n) >= m_texRects.size())
        return;
    // Progress 1 is the finished blend, 0 its beginning. Texture rectangles are fixed, so neither
    // the start nor the index has to be kept for later, unlike with colours.
    m_texBlend.setBetween(m_texBlend.m_value, m_texRects[size_t(n)], v <= 0.0f ? 1.0f : 0.0f);
    if (v > 0.0f)
        m_texBlend.m_speed = v;
}

void StoryPartPart::useColor(int32_t n, float v) {
    if (uint32_t(n) >= m_colors.size())
        return;
    m_currentColor = n;
    // Kept for update(), which aims the blend again from this same start while a wobbling colour
    // moves.
    m_blendStartColor = m_colorBlend.m_value;
    D3DXCOLOR end;
    m_colors[size_t(n)]->getValue(end);
    m_colorBlend.setBetween(m_blendStartColor, end, v <= 0.0f ? 1.0f : 0.0f);
    if (v > 0.0f)
        m_colorBlend.m_speed = v;
}

void StoryPartPart::update(const float& dt) {
    // Wobbling keys move before the blends advance, so the blends already head for this frame's
    // target. Only the key in use moves; the others stand still until they are chosen.
    if (uint32_t(m_currentPosition) < m_positions.size() && !m_positions[size_t(m_currentPosition)]->isConstant()) {
        m_positions[size_t(m_currentPosition)]->update(dt);
        retargetDrawRect();
    }
    if (uint32_t(m_currentColor) < m_colors.size() && !m_colors[size_t(m_currentColor)]->isConstant()) {
        StoryColor* key = m_colors[size_t(m_currentColor)];
        key->update(dt);
        D3DXCOLOR end;
        key->getValue(end);
        // Passing the old progress back changes the end colour without starting the blend over.
        m_colorBlend.setBetween(m_blendStartColor, end, float(m_colorBlend.m_progress));
    }
    if (m_rectBlend.m_active)
        m_rectBlend.update(m_rectBlend.m_speed * dt);
    m_colorBlend.update(dt);
    m_texBlend.update(dt);
    // Keys and blends also run while the element is hidden, so it is in the right place when it
    // appears; its animations pause until then.
    if (!m_visible)
        return;
    if (m_animation)
        m_animation->update(double(dt));
    for (StoryAnimationEntry* e : m_entries)
        e->update(dt);
}

FRECT StoryPartPart::getDrawRect(const FRECT& parent) const {
    // The scene breaks cycles when it links its elements; the bound keeps a
    // chain made some other way from recursing without end.
    constexpr int kMaxChain = 64;
    const StoryPartPart* chain[kMaxChain];
    int n = 0;
    for (const StoryPartPart* e = this; e && n < kMaxChain; e = e->m_parent)
        chain[n++] = e;
    FRECT p = parent;
    // The chain was collected from the element upwards, so it is walked backwards, each rectangle
    // being a fraction of the one before. In a window of 800 by 600, a parent at (0.5, 0, 1, 1)
    // covers x 400 to 800, and a child at (0.5, 0.5, 1, 1) inside it covers x 600 to 800 and y 300
    // to 600.
    for (int i = n - 1; i >= 0; --i) {
        const D3DXVECTOR4& r = chain[i]->m_rectBlend.getValue();
        const float w = p.right - p.left;
        const float h = p.bottom - p.top;
        p = FRECT(p.left + w * r.x, p.top + h * r.y, p.left + w * r.z, p.top + h * r.w);
    }
    return p;
}

// ---- emitter and sounds -----------------------------------------------------

void StoryPartPart::stopEmitter() {
    if (!m_emitter)
        return;
    // The override has to be set while the reference is still held. Clearing the pointer
    // afterwards makes a second call do nothing.
    m_emitter->setFinishOverride(1);
    m_emitter->release();
    m_emitter = nullptr;
}

void StoryPartPart::startEmitter() {
    // An element has one emitter at a time, so the previous one is stopped first. If spawning
    // fails, the element is left without one.
    stopEmitter();
    // The start position is a fraction of the element's window rectangle: with left 100, right 300
    // and 0.5, x is 200.
    const D3DXVECTOR2 at(m_windowRect.left + (m_windowRect.right - m_windowRect.left) * m_emitterStart.x,
                         m_windowRect.top + (m_windowRect.bottom - m_windowRect.top) * m_emitterStart.y);
    if (SolPartikel* p = PartikelManager::instance().spawn(m_emitterName, at)) {
        // The stored pointer needs its own reference, which stopEmitter() or the destructor gives
        // back.
        p->addRef();
        m_emitter = p;
    }
}

void StoryPartPart::playSounds() {
    Ostrel::SoundInterface* sound = Ostrel::SoundInterface::getInstance();
    Ostrel::Soundbank* bank = sound ? sound->getDefaultSoundbank() : nullptr;
    if (!bank)
        return;
    // The cues are kept so that stopSounds() can end them. A second call adds another set to those
    // already there.
    for (const std::wstring& name : m_sounds)
        if (Ostrel::PlayingSoundCue* cue = bank->playCue(name, true))
            m_playingCues.push_back(cue);
}

void StoryPartPart::stopSounds() {
    std::vector<Ostrel::PlayingSoundCue*> cues;
    // The member list is empty before the first cue is stopped, so each cue is stopped and
    // released once, even if this method is called again.
    cues.swap(m_playingCues);
    for (Ostrel::PlayingSoundCue* cue : cues) {
        cue->stop();
        cue->release();
    }
}

} // namespace Solitaire
