#pragma once
// One texture bound to one texture parameter of a post effect's effect.

#include "core/NamedObject.h"

#include <string>

namespace Ostrel {

class BaseTexture;

class StaticPostEffectTexture : public NamedObject {
public:
    // STATIC_TEXTURE: NAME, HANDLE, TEXTUREN (textures of its own), TEXTURE_NAME.
    explicit StaticPostEffectTexture(XMLNode& node);
    // An empty handle keeps "g_Textur_EXTRA"; a texture gets one more reference.
    StaticPostEffectTexture(BaseTexture* texture, const std::string& handle);
    StaticPostEffectTexture(const StaticPostEffectTexture& other);
    ~StaticPostEffectTexture() override;
    StaticPostEffectTexture& operator=(const StaticPostEffectTexture&) = delete;

    const std::string& getHandle() const { return m_handle; }
    BaseTexture* getTexture() const { return m_texture; }

private:
    std::string m_handle = "g_Textur_EXTRA";
    BaseTexture* m_texture = nullptr;
};

} // namespace Ostrel
