/*
 * A test first puts a texture into the library, then hands description text to animation(), which
 * parses it and returns an owning pointer. rectsOf() reduces the result to its frame rectangles,
 * and the RECT operators let gtest compare and print them.
 */
#pragma once
// Helpers of the animation tests: named textures of a given size in the
// animation library's texture manager, animations built from description text.

#include "core/data/XMLNode.h"
#include "graphics2d/AnimationLibrary.h"
#include "graphics2d/Texture.h"
#include "graphics2d/Texture2DAnimation.h"
#include "tests/support/XmlText.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace animtest {

// Animations are reference counted, so the pointer gives up its reference instead of deleting the
// object.
struct Release {
    void operator()(Ostrel::NamedObject* object) const { object->release(); }
};
using AnimationPtr = std::unique_ptr<Ostrel::Texture2DAnimation, Release>;

inline Ostrel::Texture2D* makeTexture(const std::wstring& name, uint32_t width, uint32_t height) {
    auto* t = new Ostrel::Texture2D();
    EXPECT_TRUE(t->create(width, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
    t->setName(name);
    return t;
}

// Made once per process; the library keeps it.
inline Ostrel::Texture2D* libraryTexture(const std::wstring& name, uint32_t width, uint32_t height) {
    Ostrel::TextureManager& textures = Ostrel::AnimationLibrary::instance().getTextures();
    // A name already known returns the texture made before, whatever size is asked for now.
    if (Ostrel::Texture2D* t = textures.getTexture2D(name))
        return t;
    Ostrel::Texture2D* t = makeTexture(name, width, height);
    textures.addTexture(t, true);
    return t;
}

using testsupport::parse;

inline AnimationPtr animation(const std::wstring& text) {
    Ostrel::XMLNode node = parse(text);
    return AnimationPtr(Ostrel::createAnimation(node));
}

inline std::vector<RECT> rectsOf(const Ostrel::Texture2DAnimation& a) {
    std::vector<RECT> out;
    for (const Ostrel::AnimationFrame& f : a.getFrames())
        out.push_back(f.getRect());
    return out;
}

} // namespace animtest

// RECT is a global type, so its operators must be global as well: argument lookup from std::vector
// and gtest would not find them inside animtest.
inline bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline std::ostream& operator<<(std::ostream& out, const RECT& r) {
    return out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
