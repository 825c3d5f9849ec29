#pragma once
// The viewer's stand-in for mirror surfaces, which the world does not build
// yet: a "REFLECTION" entry of an object file is drawn as a box of half size 1
// around the object's origin, so its transform, bounds and render
// settings show. The faces take the object's mask colour, lit by the sun
// through the object's effect ("g_MaskColor", "g_materialcolor" (white at the object's alpha) and the sun's
// "g_Light..." values, which every object of a render list is handed).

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
    // The common part under the type word the entry was read with.
    void save(XMLNode& node) override;
    void calcBoundingBox() override;
    void calcBoundingSphere() override;
    void render(Camera* camera) override;

private:
    std::wstring m_typeWord;
};

// A "REFLECTION" entry (a mirror, which is a kind of water surface): a box
// whose top face mirrors the scene above it
// for the reflection and water passes (through its effect, "Wasser" in the
// viewer's data). Below it the scene shows to the depth given by
// MAX_REFRACT_DEPTH of its BASE_DATA (default 5).
template <class Surface>
class ViewerSurfaceObjekt : public ViewerBoxObjekt, public Surface {
public:
    ViewerSurfaceObjekt(XMLNode& node, ObjektManager* manager);
    ViewerSurfaceObjekt(const ViewerSurfaceObjekt& other) = default;

    WorldObjekt* clone() override { return new ViewerSurfaceObjekt(*this); }
    // The box's part and the surface's depth.
    void save(XMLNode& node) override;
    D3DXPLANE getReflectionPlane() override;
    D3DXPLANE getRefractionPlane() override;
    float getMaxRefractDepth() override { return m_maxRefractDepth; }

private:
    float m_maxRefractDepth = 5.0f;
};

using ViewerMirrorObjekt = ViewerSurfaceObjekt<ReflektionObjekt>;

// The box mirror as the object manager's mirror class, while
// the scope lives (the world's own kinds are registered where its services start).
class ViewerBoxScope {
public:
    ViewerBoxScope();
    ~ViewerBoxScope();
    ViewerBoxScope(const ViewerBoxScope&) = delete;
    ViewerBoxScope& operator=(const ViewerBoxScope&) = delete;
};

} // namespace Ostrel
