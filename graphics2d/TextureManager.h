#pragma once
// A named store of textures: three ordered lists (2D, volume, cube), one
// reference per entry, looked up by exact name (the first match wins).

#include "core/NamedObject.h"
#include "graphics2d/Texture.h"

#include <string>
#include <vector>

namespace Ostrel {

class TextureManager : public NamedObject {
public:
    TextureManager();
    ~TextureManager() override;
    TextureManager(const TextureManager&) = delete;
    TextureManager& operator=(const TextureManager&) = delete;

    // Reads the TEXTUR2D (with their TEX_PART children), TEXTUR3D and
    // TEXTURCUBE children of the node; names already present are skipped.
    void load(XMLNode& node, const TextureSizeLimits& limits);
    // Adds the texture to the list of its kind; adopt takes over the caller's
    // reference, otherwise the manager adds one. No duplicate check.
    bool addTexture(BaseTexture* texture, const bool& adopt);

    // Look-ups add no reference.
    Texture2D* getTexture2D(const std::wstring& name) const;
    bool findTexture2D(const std::wstring& name, Texture2D*& out) const;
    TextureCube* getTextureCube(const std::wstring& name) const;
    bool findTextureCube(const std::wstring& name, TextureCube*& out) const;
    bool findTexture3D(const std::wstring& name, Texture3D*& out) const;
    // 2D first, then volume, then cube.
    BaseTexture* getTexture(const std::wstring& name) const;
    // Every 2D texture whose name contains the text (case-sensitive), in list order, without references.
    std::vector<Texture2D*> findTextures2DContaining(const std::wstring& text) const;

    void releaseAll();

    std::vector<Texture2D*> m_textures2D;
    std::vector<TextureCube*> m_texturesCube;
    std::vector<Texture3D*> m_textures3D;
};

} // namespace Ostrel
