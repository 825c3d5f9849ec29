/*
 * Loads the pictures a background offers, picks one at random and draws it over a given rectangle.
 * The list and the current picture hold separate references, so the list can be emptied and
 * refilled while the current picture stays valid.
 */
#include "cards/styles/Background.h"

#include "cards/styles/KeyCheck.h"
#include "core/FRect.h"
#include "core/Logger.h"
#include "core/data/XMLNode.h"
#include "graphics2d/BaseSprite.h"
#include "graphics2d/TextureManager.h"
#include "graphics2d/VisualRandom.h"

namespace Solitaire {

Background::Background(Ostrel::XMLNode& node) : RenderObjekt(node) {
    load(node);
}

Background::~Background() {
    releasePictures();
    if (m_current)
        m_current->release();
}

void Background::releasePictures() {
    for (Ostrel::Texture2D* t : m_pictures)
        t->release();
    m_pictures.clear();
}

void Background::load(Ostrel::XMLNode& node) {
    NamedObject::load(node);
    warnUnknownAttributes(node, {L"NAME"}, L"background " + getName());
    warnUnknownChildren(node, {L"TEXTUR2D", L"TEXTUR3D", L"TEXTURCUBE"}, L"background " + getName());
    // This manager lives only until load returns, so each picture kept beyond that needs the
    // reference added below.
    Ostrel::TextureManager textures;
    textures.load(node, Ostrel::TextureSizeLimits(1, 0xFFFFFFFFu, true, true));
    releasePictures();
    m_pictures = textures.findTextures2DContaining(L"BACKGROUND");
    for (Ostrel::Texture2D* t : m_pictures)
        t->addRef();
    if (m_pictures.empty()) {
        Ostrel::logWarning(L"background " + getName() +
                           L": no picture named ...BACKGROUND...; the table stays bare");
        return;
    }
    pickRandomTexture();
}

void Background::pickRandomTexture() {
    if (m_pictures.empty())
        return;
    // randomUInt(0, n) reaches n - 1 only at the generator's largest output,
    // so the last picture would never show; one more and a clamp is uniform.
    const uint32_t n = static_cast<uint32_t>(m_pictures.size());
    // With three pictures the draw covers 0 to 2 evenly, and the rare 3 is turned into 2.
    const uint32_t i = Ostrel::randomUInt(0, n + 1);
    Ostrel::Texture2D* next = m_pictures[i < n ? i : n - 1];
    if (m_current) {
        // Drawing the same picture again must not suspend it, as it stays in use.
        if (m_current != next)
            m_current->suspend();
        // If next is the same picture, the reference held by m_pictures keeps it alive until
        // addRef below.
        m_current->release();
    }
    next->addRef();
    m_current = next;
}

bool Background::render(Ostrel::BaseSprite& sprite, const FRECT& rect) const {
    if (!m_current)
        return false;
    return sprite.DrawTiledInRect(m_current, nullptr, &rect, Ostrel::SpriteDrawMode(1),
                                  Ostrel::SpriteDrawMode(1), 0xFFFFFFFFu);
}

} // namespace Solitaire
