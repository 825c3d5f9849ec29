#pragma once
// The picture behind the card table. A background file may offer several
// pictures (every texture whose name contains "BACKGROUND"); one is chosen at
// random on load and whenever a game asks for another. It is drawn first and
// always fills the render rectangle, whatever the camera does.

#include "cards/rules/TableObjects.h"

#include <vector>

struct FRECT;

namespace Ostrel {
class BaseSprite;
class Texture2D;
} // namespace Ostrel

namespace Solitaire {

class Background : public RenderObjekt {
public:
    // Named from the node, then load of the same node.
    explicit Background(Ostrel::XMLNode& node);
    ~Background() override;
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    void load(Ostrel::XMLNode& node) override;
    // A new current picture when there is any.
    void pickRandomTexture();
    // The current picture scaled into the rectangle; nothing without one.
    bool render(Ostrel::BaseSprite& sprite, const FRECT& rect) const;

    Ostrel::Texture2D* getTexture() const { return m_current; }
    // Drawn before everything else on the table.
    float getSortKey() const override { return 0.0f; }
    const std::vector<Ostrel::Texture2D*>& getPictures() const { return m_pictures; }

private:
    void releasePictures();

    std::vector<Ostrel::Texture2D*> m_pictures; // one reference each
    Ostrel::Texture2D* m_current = nullptr;     // one reference
};

} // namespace Solitaire
