#pragma once
// The process-wide store of texture animations read from animation files
// (".ani"): the textures those files share and every animation by name. Users
// find an animation here and show a clone of it.

#include "graphics2d/TextureManager.h"

#include <string>
#include <vector>

namespace Ostrel {

class Texture2DAnimation;
class XMLNode;

class AnimationLibrary {
public:
    // Created on the first call, destroyed at process exit.
    static AnimationLibrary& instance();

    AnimationLibrary(const AnimationLibrary&) = delete;
    AnimationLibrary& operator=(const AnimationLibrary&) = delete;

    // The root of an animation file: TEXTURES, TEXTURE_FILES, then every
    // ANIMATION_2D whose name is not present yet.
    void load(XMLNode& root);
    // Exact, case-sensitive; the library keeps the object (no reference is added).
    Texture2DAnimation* findAnimation(const std::wstring& name) const;

    // Every animation and texture let go (a reader run again from the start).
    void clear();

    TextureManager& getTextures() { return m_textures; }
    const std::vector<Texture2DAnimation*>& getAnimations() const { return m_animations; }

private:
    AnimationLibrary() = default;
    ~AnimationLibrary();

    TextureManager m_textures;
    std::vector<Texture2DAnimation*> m_animations;
};

// A view-angle animation for TYPE "360", a plain one otherwise; reference count 1.
Texture2DAnimation* createAnimation(XMLNode& node);

} // namespace Ostrel
