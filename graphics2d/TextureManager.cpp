/*
 * Builds textures from XML nodes and keeps them in three lists, one per kind, owning one counted
 * reference for each stored entry. Loading creates an object, lets it read its node, stores it
 * through addTexture on success, and then drops the creator's own reference, so a failed texture
 * is not kept. Look-ups scan a list from the front and hand out borrowed pointers, which stay
 * valid only while some reference is held. Releasing everything gives back the references and
 * empties the lists.
 */
#include "graphics2d/TextureManager.h"

#include "core/Logger.h"

namespace Ostrel {

namespace {

// A linear scan that dereferences each entry, so the list must hold no null pointer; addTexture
// refuses null for this reason.
template <class T> T* findTextureByName(const std::vector<T*>& list, const std::wstring& name) {
    for (T* t : list)
        if (t->getName() == name)
            return t;
    return nullptr;
}

// A node without the attribute gives an empty name instead of failing, so callers can compare or
// log the result directly.
std::wstring nameOf(XMLNode& node) {
    XMLAttribute* a = node.findAttribute(L"NAME");
    return a ? a->getValue() : std::wstring();
}

template <class T> void releaseList(std::vector<T*>& list) {
    for (T*& t : list) {
        if (t)
            t->release();
        // Clearing the slot at once means the list holds no pointer to an already released texture
        // while later entries are being released.
        t = nullptr;
    }
    list.clear();
}

} // namespace

TextureManager::TextureManager() = default;

TextureManager::~TextureManager() {
    releaseAll();
}

void TextureManager::load(XMLNode& node, const TextureSizeLimits& limits) {
    // All 2D textures first, then volumes, then cubes, each in document order.
    for (XMLNode* child : node.getChildren()) {
        // The name check runs before anything is created, so the first node of a given name wins,
        // also against textures stored by an earlier load call.
        if (child->getName() != L"TEXTUR2D" || getTexture2D(nameOf(*child)))
            continue;
        auto* texture = new Texture2D();
        if (BaseTexture::s_suspendOnLoad)
            texture->suspend();
        // This is only a warning: loading is still attempted, and loadFromNode decides whether the
        // texture is kept.
        if (!child->findChild(L"FILE"))
            logWarning(L"texture \"" + nameOf(*child) + L"\" names no FILE");
        if (texture->loadFromNode(*child, limits)) {
            addTexture(texture, false);
            // Parts are visited only after their parent has loaded, because loadPart takes the
            // parent texture. They go into the same 2D list, so their names compete with those of
            // whole textures.
            for (XMLNode* partNode : child->getChildren()) {
                if (partNode->getName() != L"TEX_PART" || getTexture2D(nameOf(*partNode)))
                    continue;
                auto* part = new Texture2D();
                if (BaseTexture::s_suspendOnLoad)
                    part->suspend();
                if (part->loadPart(*partNode, texture))
                    addTexture(part, false);
                else
                    logWarning(L"texture part \"" + nameOf(*partNode) + L"\" of \"" + texture->getName() +
                               L"\" cannot be made (rectangle outside the image?)");
                part->release();
            }
        }
        // With adopt false, addTexture took a reference for the list, so this drops only the
        // creator's. After a failed load no list reference exists, and this is the one that is
        // given up.
        texture->release();
    }
    for (XMLNode* child : node.getChildren()) {
        if (child->getName() != L"TEXTUR3D" || findTextureByName(m_textures3D, nameOf(*child)))
            continue;
        auto* texture = new Texture3D();
        if (texture->loadFromNode(*child))
            addTexture(texture, false);
        texture->release();
    }
    for (XMLNode* child : node.getChildren()) {
        if (child->getName() != L"TEXTURCUBE" || findTextureByName(m_texturesCube, nameOf(*child)))
            continue;
        auto* texture = new TextureCube();
        if (texture->loadFromNode(*child))
            addTexture(texture, false);
        texture->release();
    }
}

// On false nothing was stored and no reference was added or taken over, so even with adopt set the
// caller still owns its reference.
bool TextureManager::addTexture(BaseTexture* texture, const bool& adopt) {
    if (!texture)
        return false;
    if (auto* t = dynamic_cast<Texture2D*>(texture))
        m_textures2D.push_back(t);
    else if (auto* v = dynamic_cast<Texture3D*>(texture))
        m_textures3D.push_back(v);
    else if (auto* c = dynamic_cast<TextureCube*>(texture))
        m_texturesCube.push_back(c);
    else
        return false;
    if (!adopt)
        texture->addRef();
    return true;
}

Texture2D* TextureManager::getTexture2D(const std::wstring& name) const {
    return findTextureByName(m_textures2D, name);
}

// On a miss, out keeps its previous value, so callers must test the result before using it.
bool TextureManager::findTexture2D(const std::wstring& name, Texture2D*& out) const {
    Texture2D* t = getTexture2D(name);
    if (!t)
        return false;
    out = t;
    return true;
}

TextureCube* TextureManager::getTextureCube(const std::wstring& name) const {
    return findTextureByName(m_texturesCube, name);
}

bool TextureManager::findTextureCube(const std::wstring& name, TextureCube*& out) const {
    TextureCube* t = getTextureCube(name);
    if (!t)
        return false;
    out = t;
    return true;
}

bool TextureManager::findTexture3D(const std::wstring& name, Texture3D*& out) const {
    Texture3D* t = findTextureByName(m_textures3D, name);
    if (!t)
        return false;
    out = t;
    return true;
}

// Names are unique only within a kind, so a volume texture sharing its name with a 2D one is
// hidden here and needs findTexture3D.
BaseTexture* TextureManager::getTexture(const std::wstring& name) const {
    if (Texture2D* t = getTexture2D(name))
        return t;
    if (Texture3D* v = findTextureByName(m_textures3D, name))
        return v;
    return getTextureCube(name);
}

std::vector<Texture2D*> TextureManager::findTextures2DContaining(const std::wstring& text) const {
    std::vector<Texture2D*> out;
    for (Texture2D* t : m_textures2D)
        if (t->getName().find(text) != std::wstring::npos)
            out.push_back(t);
    return out;
}

void TextureManager::releaseAll() {
    releaseList(m_textures2D);
    releaseList(m_textures3D);
    releaseList(m_texturesCube);
}

} // namespace Ostrel
