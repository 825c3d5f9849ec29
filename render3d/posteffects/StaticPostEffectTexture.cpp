/*
 * Ties one texture to a parameter handle, built from an XML node, from a texture at hand or as a
 * copy. Whichever constructor runs, a texture that is present gains one reference, and the
 * destructor gives that one back.
 */
#include "render3d/posteffects/StaticPostEffectTexture.h"

#include "core/Utilities.h"
#include "core/data/XMLNode.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/Texture.h"
#include "graphics2d/TextureManager.h"

namespace Ostrel {

StaticPostEffectTexture::StaticPostEffectTexture(XMLNode& node) : NamedObject(node) {
    if (XMLAttribute* a = node.findAttribute(L"HANDLE")) {
        m_handle = wideToAnsi(a->getValue());
        // Nothing looks static textures up by name; the handle names them best.
        if (node.findAttribute(L"NAME")) {
            setName(a->getValue());
        }
    }
    TextureManager own;
    if (XMLNode* textures = node.findChild(L"TEXTUREN")) {
        own.load(*textures, TextureSizeLimits(0, 0xFFFFFFFFu, true, true));
    }
    if (XMLAttribute* a = node.findAttribute(L"TEXTURE_NAME")) {
        // The node's own textures come first, so one of them hides a shared texture of the same
        // name. If neither manager has it, m_texture stays null.
        BaseTexture* t = own.getTexture(a->getValue());
        if (!t) {
            D3DInterface* d3d = D3DInterface::getInstance();
            if (d3d && d3d->getTextureManager()) {
                t = d3d->getTextureManager()->getTexture(a->getValue());
            }
        }
        if (t) {
            // Taken while the local manager still exists, so the texture does not depend on that
            // manager's references after the constructor ends.
            t->addRef();
            m_texture = t;
        }
    }
}

StaticPostEffectTexture::StaticPostEffectTexture(BaseTexture* texture, const std::string& handle)
    : m_texture(texture) {
    if (!handle.empty()) {
        m_handle = handle;
    }
    if (m_texture) {
        m_texture->addRef();
    }
}

StaticPostEffectTexture::StaticPostEffectTexture(const StaticPostEffectTexture& other)
    : NamedObject(other), m_handle(other.m_handle), m_texture(other.m_texture) {
    // Both objects now point to the same texture and each destructor releases once.
    if (m_texture) {
        m_texture->addRef();
    }
}

StaticPostEffectTexture::~StaticPostEffectTexture() {
    if (m_texture) {
        m_texture->release();
    }
}

} // namespace Ostrel
