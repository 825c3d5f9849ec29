/*
 * Plays frame animations read from an XML description. load builds the frame list and the settings
 * in a fixed order, since later steps depend on the frames gathered before them. update then moves
 * m_position, a place counted in frames, and getFrameIndex turns it into an index into m_frames
 * according to m_playType; state saving and the playback controls work on the same field.
 * drawTiled takes the current frame, lays out its tiles and cuts them against the frame's parts,
 * so one tile can become several textured pieces.
 */
#include "graphics2d/Texture2DAnimation.h"

#include "core/Logger.h"
#include "graphics2d/AnimationTerm.h"
#include "graphics2d/BaseSprite.h"
#include "graphics2d/Texture.h"
#include "graphics2d/TextureManager.h"
#include "graphics2d/TileLayout.h"
#include "graphics2d/VisualRandom.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Ostrel {

namespace {

bool boolAttribute(const XMLNode& node, const wchar_t* key, bool& out) {
    const XMLAttribute* a = node.findAttribute(key);
    if (a)
        out = a->asBool();
    return a != nullptr;
}

// A speed term can give anything; a step that is no finite number leaves the position.
float narrowStep(double value) {
    if (!std::isfinite(value))
        return 0.0f;
    const double largest = double(std::numeric_limits<float>::max());
    return float(std::clamp(value, -largest, largest));
}

} // namespace

Texture2DAnimation::Texture2DAnimation(XMLNode& node) : NamedObject(node), m_description(node) {
    load(node);
}

Texture2DAnimation::Texture2DAnimation(const Texture2DAnimation& other)
    : NamedObject(other), m_frames(other.m_frames), m_playType(other.m_playType), m_speed(other.m_speed),
      m_position(other.m_position), m_desiredSize(other.m_desiredSize), m_playing(other.m_playing),
      m_reversed(other.m_reversed), m_description(other.m_description),
      m_reloadOnClone(other.m_reloadOnClone), m_ownTextures(other.m_ownTextures) {
    // Each copy owns a reference and a speed term of its own, as the destructor gives both up. The
    // reference has to be taken before reload, which then finds the manager present and does not
    // load the textures again.
    if (m_ownTextures)
        m_ownTextures->addRef();
    if (m_reloadOnClone)
        reload(); // the clone draws its own random values
    else if (other.m_speedTerm)
        m_speedTerm = new Term(*other.m_speedTerm);
}

Texture2DAnimation::~Texture2DAnimation() {
    delete m_speedTerm;
    if (m_ownTextures)
        m_ownTextures->release();
}

void Texture2DAnimation::load(XMLNode& node) {
    // node must not be m_description itself, which is emptied here; it is stored again below only
    // if clones are to reload.
    m_description.clear();

    const std::vector<float> speed = readAnimationNumbers(node.findAttribute(L"ANIMSPEED"));
    if (!speed.empty())
        m_speed = speed.size() > 1 ? randomFloat(speed[0], speed[1]) : speed[0];
    if (const XMLAttribute* term = node.findAttribute(L"ANIMSPEED_TERM")) {
        delete m_speedTerm;
        m_speedTerm = Term::parse(term->getValue());
    }
    boolAttribute(node, L"RELOAD_ON_CLONE", m_reloadOnClone);
    if (m_reloadOnClone)
        m_description = node;
    if (const XMLAttribute* playType = node.findAttribute(L"PLAY_TYPE")) {
        for (const std::wstring& word : splitAnimationWords(playType->getValue())) {
            if (word == L"ONCE")
                m_playType |= ONCE;
            else if (word == L"FORWARD_BACKWARD")
                m_playType |= FORWARD_BACKWARD;
        }
    }

    if (!m_ownTextures) {
        m_ownTextures = new TextureManager();
        const TextureSizeLimits limits(0, 0xFFFFFFFFu, true, true);
        if (XMLNode* textures = node.findChild(L"TEXTURES"))
            m_ownTextures->load(*textures, limits);
        if (const XMLAttribute* file = node.findAttribute(L"TEXTURE_FILE")) {
            XMLNode descriptions;
            if (descriptions.load(file->getValue()))
                m_ownTextures->load(descriptions, limits);
        }
    }

    // Single frames are gathered in a pass of their own and so come before the frames of the
    // sheets, whatever the order of the children.
    for (XMLNode* child : node.getChildren()) {
        if (child->getName() == L"FRAME")
            m_frames.emplace_back(*child, m_ownTextures);
    }
    for (XMLNode* child : node.getChildren()) {
        if (child->getName() != L"FRAMES")
            continue;
        readFrameSheet(*child, *this, m_ownTextures, m_frames);
        if (m_frames.size() > kMaxAnimationFrames) {
            logWarning(L"Animation \"" + getName() + L"\" cut to " + std::to_wstring(kMaxAnimationFrames) +
                       L" frames");
            m_frames.resize(kMaxAnimationFrames);
        }
    }
    if (XMLNode* order = node.findChild(L"ORDER"))
        m_frames = applyFrameOrder(*order, m_frames);

    // The first frame's size is the default and is taken before any reversal. A DESIRED_SIZE with
    // one number replaces the width alone.
    if (!m_frames.empty()) {
        const RECT& r = m_frames.front().m_rect;
        m_desiredSize = D3DXVECTOR2(float(r.right - r.left), float(r.bottom - r.top));
    }
    const std::vector<float> desired = readAnimationNumbers(node.findAttribute(L"DESIRED_SIZE"));
    if (!desired.empty())
        m_desiredSize.x = desired[0];
    if (desired.size() > 1)
        m_desiredSize.y = desired[1];
    bool reverse = false;
    if (boolAttribute(node, L"REVERSE", reverse))
        setReversed(reverse);
    bool playNow = false;
    if (boolAttribute(node, L"PLAY", playNow) && playNow) {
        // During a reload the flag is set directly, since play would send sigStarted.
        if (m_reloading)
            m_playing = true;
        else
            play();
    }
    const std::vector<float> start = readAnimationNumbers(node.findAttribute(L"START_FRAME"));
    if (!start.empty()) {
        // Needs the final frame count: with 8 frames, a START_FRAME of 12 becomes 8, and the pair
        // 2 and 12 a random position between 2 and 8.
        const float count = float(m_frames.size());
        m_position = std::min(start[0], count);
        if (start.size() > 1)
            m_position = randomFloat(m_position, std::min(start[1], count));
    }

    if (!m_reloadOnClone && m_ownTextures) {
        m_ownTextures->release();
        m_ownTextures = nullptr;
    }
}

// Puts the fields back to their starting values, because load changes only what the description
// names and appends to m_frames. m_reversed has to go back along with the frames, or REVERSE would
// find no change and leave the new list unreversed.
void Texture2DAnimation::reload() {
    delete m_speedTerm;
    m_speedTerm = nullptr;
    m_frames.clear();
    m_playType = 0;
    m_speed = 20.0f;
    m_position = 0.0f;
    m_desiredSize = D3DXVECTOR2(0.0f, 0.0f);
    m_playing = false;
    m_reversed = false;
    XMLNode description(m_description);
    m_reloading = true;
    load(description);
    m_reloading = false;
}

void Texture2DAnimation::saveState(XMLNode& node) {
    node.addAttribute(new XMLAttribute(L"PLAY", m_playing));
    node.addAttribute(new XMLAttribute(L"SPEED", m_speed));
    node.addAttribute(new XMLAttribute(L"PLAYTYPE", uint32_t(m_playType)));
    node.addAttribute(new XMLAttribute(L"FRAME", m_position));
}

void Texture2DAnimation::loadState(XMLNode& node) {
    boolAttribute(node, L"PLAY", m_playing);
    if (const XMLAttribute* a = node.findAttribute(L"SPEED"))
        m_speed = a->asFloat();
    if (const XMLAttribute* a = node.findAttribute(L"PLAYTYPE"))
        m_playType = AnimationPlayType(a->asInt());
    if (const XMLAttribute* a = node.findAttribute(L"FRAME"))
        m_position = a->asFloat();
}

Texture2DAnimation* Texture2DAnimation::clone() {
    return new Texture2DAnimation(*this);
}

// There and back passes every frame twice: 4 frames give 8 positions, shown as 0 1 2 3 3 2 1 0.
float Texture2DAnimation::getLimit() const {
    const float n = float(m_frames.size());
    return (m_playType & FORWARD_BACKWARD) ? 2.0f * n : n;
}

void Texture2DAnimation::update(const double& dt) {
    if (!m_playing)
        return;
    const float limit = getLimit();
    float s = m_speed;
    if (m_speedTerm)
        s = narrowStep(m_speedTerm->evaluate()) * m_speed;
    m_position += narrowStep(double(s) * dt);
    // Sent before the position is brought back in range, so a slot sees the overshoot and may call
    // stop. A ONCE animation keeps playing after its end: with 5 frames and steps of 0.5 it goes
    // from 4.5 to 5, signals, returns to 4 and signals again two updates later.
    if (m_position < 0.0f || m_position >= limit)
        sigEndReached(*this);
    const float last = float(m_frames.size()) - 1.0f;
    if (m_playType & ONCE) {
        if (m_playType & FORWARD_BACKWARD) {
            if (m_position >= 2.0f * last + 2.0f)
                m_position = 2.0f * last + 1.0f;
            if (m_position <= -2.0f * last - 2.0f)
                m_position = -2.0f * last - 1.0f;
        } else {
            if (m_position >= last + 1.0f)
                m_position = last;
            if (m_position <= 0.0f)
                m_position = 0.0f;
        }
    } else if (limit > 0.0f && (m_position >= limit || m_position <= -limit)) {
        // A loop keeps its place within one pass: an unbounded float position
        // would lose the fractions of a step after hours of play and freeze.
        // Whole passes are dropped exactly, so the frame shown does not change.
        m_position = std::fmod(m_position, limit);
    }
}

int32_t Texture2DAnimation::getFrameIndex() const {
    const int64_t n = int64_t(m_frames.size());
    if (n == 0)
        return 0;
    const double held = std::isnan(m_position) ? 0.0 : std::clamp(double(m_position), -1e15, 1e15);
    const int64_t p = int64_t(held);
    int64_t i;
    if (!(m_playType & ONCE)) {
        if (m_playType & FORWARD_BACKWARD) {
            // On the way back, position 5 of 4 frames gives 8 - 5 - 1, which is frame 2.
            i = p % (2 * n);
            if (i >= n)
                i = 2 * n - i - 1;
        } else {
            i = p % n;
        }
    } else if (m_playType & FORWARD_BACKWARD) {
        i = std::clamp(p, -2 * n, 2 * n);
        if (i >= n)
            i = 2 * n - i - 1;
    } else {
        i = std::clamp(p, -n, n);
    }
    // Remainders of negative positions are negative: -2.5 with 5 frames gives -2 and then frame 3.
    // At most two rounds are needed, as i is never below -2n.
    while (i < 0)
        i += n;
    return int32_t(i);
}

AnimationFrame& Texture2DAnimation::getCurrentFrame() {
    const int32_t index = getFrameIndex();
    // In a one-way ONCE play a position equal to the frame count gives an index one past the end,
    // and an animation without frames gives 0; both get the empty frame.
    if (index < 0 || size_t(index) >= m_frames.size())
        return m_emptyFrame;
    return m_frames[size_t(index)];
}

AnimationFrame* Texture2DAnimation::getFrame(const unsigned& index) {
    return index < m_frames.size() ? &m_frames[index] : nullptr;
}

uint32_t Texture2DAnimation::getFrameCount() {
    return uint32_t(m_frames.size());
}

void Texture2DAnimation::play() {
    if (m_playing)
        return;
    m_playing = true;
    sigStarted(*this);
}

void Texture2DAnimation::stop() {
    const bool was = m_playing;
    m_playing = false;
    m_position = 0.0f;
    if (was)
        sigStopped(*this);
}

void Texture2DAnimation::rewind() {
    const float old = m_position;
    m_position = 0.0f;
    if (old != 0.0f)
        sigRewound(*this);
}

void Texture2DAnimation::setFrame(const float& position) {
    m_position = position;
    if (position < 0.0f || position > getLimit())
        sigEndReached(*this);
    if (m_playType & ONCE) {
        const float last = float(m_frames.size()) - 1.0f;
        const float bound = (m_playType & FORWARD_BACKWARD) ? 2.0f * last : last;
        // Without frames the bound is negative; std::clamp needs a low end that is not above the
        // high end, which the absolute values guarantee.
        m_position = std::clamp(m_position, -std::fabs(bound), std::fabs(bound));
    }
}

void Texture2DAnimation::setReversed(const bool& on) {
    if (on == m_reversed)
        return;
    // m_position stays, so the picture jumps to the mirrored one: at position 1 of 5 frames, the
    // former frame 3 is shown.
    std::reverse(m_frames.begin(), m_frames.end());
    m_reversed = on;
}

bool Texture2DAnimation::drawTiled(BaseSprite& sprite, const SpriteTransform& transform,
                                   const SpriteDrawMode& x, const SpriteDrawMode& y, const D3DCOLOR& colour) {
    const AnimationFrame& frame = getCurrentFrame();
    const RECT area{0, 0, truncateToInt32(frame.m_width), truncateToInt32(frame.m_height)};
    std::vector<SpriteDrawItem> items;
    layoutSpriteTiles(items, transform, area, x, y);
    std::vector<AnimationPartItem> pieces;
    mapFramePartsToItems(frame, items, pieces);
    bool drawn = false;
    for (AnimationPartItem& piece : pieces) {
        if (!piece.texture)
            continue; // a part without a texture shows nothing
        // Fetching the texture resumes it if suspended and marks it as used, so drawing puts off
        // its idle suspension; the pointer may still be null.
        IDirect3DTexture9*& texture = piece.texture->getD3DTextureRef();
        if (!texture)
            continue;
        SpriteDrawItem& item = piece.item;
        if (sprite.DrawSprite2D(texture, &item.source, &item.scale, &item.centre, &item.rotation,
                                &item.position, &colour))
            drawn = true;
    }
    return drawn;
}

// ---------------------------------------------------------------------------
// Mapping tiles onto frame parts

void mapFramePartsToItems(const AnimationFrame& frame, const std::vector<SpriteDrawItem>& items,
                          std::vector<AnimationPartItem>& out) {
    const float w = frame.m_width, h = frame.m_height;
    if (!(w > 0.0f) || !(h > 0.0f))
        return; // a frame without size has no place for its parts
    for (const SpriteDrawItem& item : items) {
        const float tLeft = float(item.source.left) / w, tTop = float(item.source.top) / h;
        const float tRight = float(item.source.right) / w, tBottom = float(item.source.bottom) / h;
        const float ownWidth = float(item.source.right - item.source.left);
        const float ownHeight = float(item.source.bottom - item.source.top);
        for (const AnimationFramePart& part : frame.m_parts) {
            // m_tl is measured from the top left corner and m_rb from the bottom right one: at
            // width 100, offsets of 10 and -20 span 0.1 to 0.8.
            const float pLeft = part.m_tl.x / w, pTop = part.m_tl.y / h;
            const float pRight = 1.0f + part.m_rb.x / w, pBottom = 1.0f + part.m_rb.y / h;
            // Touching edges do not count as overlap. Past this test every divisor used below is
            // above zero, because a cut or a shift happens only where the two edges it divides by
            // are strictly apart.
            if (pLeft >= tRight || pTop >= tBottom || tLeft >= pRight || tTop >= pBottom)
                continue;
            AnimationPartItem mapped;
            mapped.texture = part.getTexture();
            mapped.item = item;
            RECT& source = mapped.item.source;
            source = part.m_rect;
            const float tw = float(source.right - source.left), th = float(source.bottom - source.top);
            if (tLeft > pLeft) {
                // The tile begins inside the part: for a part from 0 to 1 with a 200 pixel wide
                // rectangle at 0, a tile starting at 0.5 moves the left edge to 100.
                source.left = truncateToInt32((tLeft - pLeft) / (pRight - pLeft) * tw + float(source.left));
            } else {
                // The part begins inside the tile, so it is moved: a quarter into a 100 wide tile
                // drawn at scale 2, d is 50. Taking it from centre keeps position + centre the
                // same for all pieces of a tile.
                const float d = (pLeft - tLeft) / (tRight - tLeft) * ownWidth * item.scale.x;
                mapped.item.position.x += d;
                mapped.item.centre.x -= d;
            }
            // For the same 200 pixel part and a tile ending at 0.75, the right edge becomes 200 -
            // 0.25 x 200 = 150.
            if (pRight > tRight)
                source.right =
                    truncateToInt32(float(source.right) - (pRight - tRight) / (pRight - pLeft) * tw);
            if (tTop > pTop) {
                source.top = truncateToInt32((tTop - pTop) / (pBottom - pTop) * th + float(source.top));
            } else {
                const float d = (pTop - tTop) / (tBottom - tTop) * ownHeight * item.scale.y;
                mapped.item.position.y += d;
                mapped.item.centre.y -= d;
            }
            if (pBottom > tBottom)
                source.bottom =
                    truncateToInt32(float(source.bottom) - (pBottom - tBottom) / (pBottom - pTop) * th);
            out.push_back(mapped);
        }
    }
}

} // namespace Ostrel
