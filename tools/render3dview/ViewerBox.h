#pragma once
// The viewer's stand-in for mesh objects, which cannot be built yet: every
// mesh entry of an object file is drawn as a box of half size 1 around the
// object's origin, so its transform, bounds and render settings show. The
// faces take the object's mask colour, lit by the sun through the object's
// effect ("g_MaskColor", "g_Alpha" and the sun's "g_Light..." values).

#include "world/OstrelObjekt/BaseObjekt.h"

namespace Ostrel {

class ViewerBoxObjekt : public WorldObjekt {
public:
    ViewerBoxObjekt(XMLNode& node, ObjektManager* manager);
    ViewerBoxObjekt(const ViewerBoxObjekt& other);
    ~ViewerBoxObjekt() override;
    ViewerBoxObjekt& operator=(const ViewerBoxObjekt&) = delete;

    WorldObjekt* clone() override { return new ViewerBoxObjekt(*this); }
    void calcBoundingBox() override;
    void calcBoundingSphere() override;
    void render(Camera* camera) override;
    // The scene graph hands the sun's values to the first object of a list
    // only, perhaps before it has chosen its effect: every box draws with them.
    void setLightParams(const D3DXVECTOR3& direction, const D3DXCOLOR& diffuse,
                        const D3DXCOLOR& ambient) override;
};

// The boxes as the object manager's mesh class while the scope lives.
class ViewerBoxScope {
public:
    ViewerBoxScope();
    ~ViewerBoxScope();
    ViewerBoxScope(const ViewerBoxScope&) = delete;
    ViewerBoxScope& operator=(const ViewerBoxScope&) = delete;
};

} // namespace Ostrel
