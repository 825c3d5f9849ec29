#pragma once
// A named, reference-counted frame animation over 2D textures: a fractional
// frame position that advances at a speed in frames per second while it
// plays (looping, forward then backward, or once), an optional speed term,
// and tiled drawing of the current frame, also when the frame is made of
// parts from several textures.

#include "core/NamedObject.h"
#include "core/Sigslot.h"
#include "core/data/XMLNode.h"
#include "graphics2d/AnimationFrame.h"
#include "graphics2d/SpriteTransform.h"

#include <cstdint>
#include <vector>

namespace Ostrel {

class BaseSprite;
class Term;
class TextureManager;

using AnimationPlayType = uint32_t;
constexpr AnimationPlayType FORWARD_BACKWARD = 1;
constexpr AnimationPlayType ONCE = 2;

// One sprite draw of a frame part: the part's texture and where its pixels go.
struct AnimationPartItem {
    Texture2D* texture = nullptr;
    SpriteDrawItem item;
};

// Maps tile-layout items of a frame's virtual rectangle onto the frame's
// parts (items outer, parts inner). A frame without width or height gives nothing.
void mapFramePartsToItems(const AnimationFrame& frame, const std::vector<SpriteDrawItem>& items,
                          std::vector<AnimationPartItem>& out);

class Texture2DAnimation : public NamedObject {
public:
    explicit Texture2DAnimation(XMLNode& node);
    Texture2DAnimation(const Texture2DAnimation& other);
    Texture2DAnimation& operator=(const Texture2DAnimation&) = delete;
    ~Texture2DAnimation() override;

    void load(XMLNode& node) override;
    virtual void reload();
    virtual void saveState(XMLNode& node);
    virtual void loadState(XMLNode& node);
    virtual Texture2DAnimation* clone();
    // dt: the game frame time in seconds.
    virtual void update(const double& dt);
    virtual AnimationFrame& getCurrentFrame();
    virtual AnimationFrame* getFrame(const unsigned& index);
    virtual uint32_t getFrameCount();

    int32_t getFrameIndex() const;
    void play();
    void stop();
    void rewind();
    void setFrame(const float& position);
    void setSpeed(const float& speed) { m_speed = speed; }
    float getSpeed() const { return m_speed; }
    void setReversed(const bool& on);
    // The current frame laid out by the placement and draw modes, each piece
    // drawn from the part of the frame it covers. False when nothing was drawn.
    bool drawTiled(BaseSprite& sprite, const SpriteTransform& transform, const SpriteDrawMode& x,
                   const SpriteDrawMode& y, const D3DCOLOR& colour);

    bool isPlaying() const { return m_playing; }
    bool isReversed() const { return m_reversed; }
    float getPosition() const { return m_position; }
    AnimationPlayType getPlayType() const { return m_playType; }
    const D3DXVECTOR2& getDesiredSize() const { return m_desiredSize; }
    const Term* getSpeedTerm() const { return m_speedTerm; }
    bool isReloadOnClone() const { return m_reloadOnClone; }
    TextureManager* getOwnTextures() const { return m_ownTextures; }
    const AnimationFrameList& getFrames() const { return m_frames; }

    sigslot::signal1<Texture2DAnimation&> sigStopped;
    sigslot::signal1<Texture2DAnimation&> sigStarted;
    sigslot::signal1<Texture2DAnimation&> sigRewound;
    sigslot::signal1<Texture2DAnimation&> sigEndReached;

protected:
    // The position past which the end signal fires: twice the frame count forward and back.
    float getLimit() const;

    AnimationFrameList m_frames;
    AnimationFrame m_emptyFrame;
    AnimationPlayType m_playType = 0;
    float m_speed = 20.0f;
    float m_position = 0.0f;
    D3DXVECTOR2 m_desiredSize{0.0f, 0.0f};
    bool m_playing = false;
    bool m_reversed = false;
    Term* m_speedTerm = nullptr;
    XMLNode m_description;
    bool m_reloadOnClone = false;
    TextureManager* m_ownTextures = nullptr;
    bool m_reloading = false; // a reload emits no signal
};

} // namespace Ostrel
