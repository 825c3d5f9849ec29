#pragma once
// The viewer's stand-in for mesh objects, which cannot be built yet: every
// mesh entry of an object file is drawn as a box of half size 1 around the
// object's origin, so its transform, bounds and render settings show. The
// faces take the object's mask colour, lit by the sun through the object's
// effect ("g_MaskColor", "g_Alpha" and the sun's "g_Light..." values).

#include "render3d/SceneInterfaces.h"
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

// A "WATER" entry (a water surface) or a "REFLECTION" entry (a mirror, which is a
// kind of water surface): a box whose top face mirrors the scene above it
// for the reflection and water passes (through its effect, "Wasser" in the
// viewer's data). Below it the scene shows to the depth given by
// MAX_REFRACT_DEPTH of its BASE_DATA (default 5).
template <class Surface>
class ViewerSurfaceObjekt : public ViewerBoxObjekt, public Surface {
public:
    ViewerSurfaceObjekt(XMLNode& node, ObjektManager* manager);
    ViewerSurfaceObjekt(const ViewerSurfaceObjekt& other) = default;

    WorldObjekt* clone() override { return new ViewerSurfaceObjekt(*this); }
    D3DXPLANE getReflectionPlane() override;
    D3DXPLANE getRefractionPlane() override;
    float getMaxRefractDepth() override { return m_maxRefractDepth; }

private:
    float m_maxRefractDepth = 5.0f;
};

using ViewerWaterObjekt = ViewerSurfaceObjekt<WaterObjekt>;
using ViewerMirrorObjekt = ViewerSurfaceObjekt<ReflektionObjekt>;

// The boxes as the object manager's mesh class, the water surfaces as its
// water class, while the scope lives.
class ViewerBoxScope {
public:
    ViewerBoxScope();
    ~ViewerBoxScope();
    ViewerBoxScope(const ViewerBoxScope&) = delete;
    ViewerBoxScope& operator=(const ViewerBoxScope&) = delete;
};

} // namespace Ostrel
