/*
 * Reads the textures and animations of a file into one process-wide store and finds them by name.
 * Textures are loaded first, because findAnimationTexture looks names up in this store while
 * animations are being built. Each new animation is kept only if it has frames, and the library
 * then holds its initial reference until clear releases it.
 */
#include "graphics2d/AnimationLibrary.h"

#include "core/Logger.h"
#include "core/data/XMLNode.h"
#include "graphics2d/Texture2DAnimation.h"
#include "graphics2d/Texture2DAnimation360.h"

namespace Ostrel {

namespace {

bool hasFrames(Texture2DAnimation& animation) {
    if (animation.getFrameCount() > 0)
        return true;
    // A view-angle animation can have frames in its angle entries while its own count is 0, so
    // those are searched before it is taken for empty.
    if (auto* turning = dynamic_cast<Texture2DAnimation360*>(&animation)) {
        for (const auto& entry : turning->getAngleEntries()) {
            if (!entry->m_frames.empty())
                return true;
        }
    }
    return false;
}

} // namespace

AnimationLibrary& AnimationLibrary::instance() {
    static AnimationLibrary library;
    return library;
}

AnimationLibrary::~AnimationLibrary() {
    clear();
}

void AnimationLibrary::clear() {
    for (Texture2DAnimation* animation : m_animations)
        animation->release();
    m_animations.clear();
    m_textures.releaseAll();
}

void AnimationLibrary::load(XMLNode& root) {
    const TextureSizeLimits limits(0, 0xFFFFFFFFu, true, true);
    if (XMLNode* textures = root.findChild(L"TEXTURES"))
        m_textures.load(*textures, limits);
    if (XMLNode* files = root.findChild(L"TEXTURE_FILES")) {
        for (const XMLProperty* item : files->getProperties()) {
            XMLNode descriptions;
            if (descriptions.load(item->getValue()))
                m_textures.load(descriptions, limits);
        }
    }
    for (XMLNode* child : root.getChildren()) {
        if (child->getName() != L"ANIMATION_2D")
            continue;
        const XMLAttribute* name = child->findAttribute(L"NAME");
        // The first animation of a name wins, also within one file, since each is stored before
        // the next is checked. Nodes without a name skip this test.
        if (name && findAnimation(name->getValue()))
            continue;
        Texture2DAnimation* animation = createAnimation(*child);
        // An entry none of whose textures could be found would only ever draw nothing.
        if (!hasFrames(*animation)) {
            // The rejected animation never enters the list, so a later entry may still use its
            // name.
            logWarning(L"Animation \"" + animation->getName() + L"\" has no frames and is left out");
            animation->release();
            continue;
        }
        m_animations.push_back(animation);
    }
}

Texture2DAnimation* AnimationLibrary::findAnimation(const std::wstring& name) const {
    for (Texture2DAnimation* animation : m_animations) {
        if (animation->getName() == name)
            return animation;
    }
    return nullptr;
}

Texture2DAnimation* createAnimation(XMLNode& node) {
    const XMLAttribute* type = node.findAttribute(L"TYPE");
    if (type && type->getValue() == L"360")
        return new Texture2DAnimation360(node);
    return new Texture2DAnimation(node);
}

} // namespace Ostrel
