/*
 * Builds test scenes whose pixels can be predicted without the GPU. A box holds one pair of
 * corners that both its draw routine and its ray intersection use, so the drawn picture and the
 * computed one describe the same geometry. For a frame, the scene appends its objects to the
 * caller's list, each object picks an effect permutation for the pass kind, and then it draws;
 * drawing before a permutation is picked does nothing. For the computed answer, a pixel becomes a
 * ray from the camera's eye, and the nearest box distance along it tells what that pixel should
 * show. Surfaces add mirror planes to a flat box, and the sphere maker supplies a mesh seen from
 * inside.
 */
#pragma once
// Small scenes for the pass kinds on the device: boxes drawn with the
// world's box effects (one permutation per pass kind), a water surface, a
// scene graph with a sun, and a ray caster over the same boxes that gives
// the CPU's answer for every pixel; the deferred stage's light volume.

#include "engine/display/D3DInterface.h"
#include "engine/display/MeshResource.h"
#include "platform/d3dx9/D3DXMesh.h"
#include "graphics2d/Effect.h"
#include "graphics2d/EffectManager.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/Effect.h"
#include "render3d/SceneInterfaces.h"
#include "render3d/camera/Camera.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace passtest {

// The permutation of the world's bundles for a pass kind.
inline std::wstring permutationFor(int32_t kind) {
    // Kinds without a case of their own, 0 included, get the plain "Render" name, so a caller
    // always has a name to ask a bundle for.
    switch (kind) {
    case 1: return L"RenderDepth";
    case 2: return L"RenderDepthLinear";
    case 3: return L"RenderWaterDepth";
    case 4: return L"RenderShadowLOW";
    case 9: return L"Render_Deferred_3Rts";
    default: return L"Render";
    }
}

// The length of dir sets the unit of the distances BoxOf::hit returns; cameraRay normalises it,
// which makes them world units.
struct Ray {
    D3DXVECTOR3 origin;
    D3DXVECTOR3 dir;
};

// An axis-aligned box (a flat one is a rectangle) in one colour.
template <class Base>
class BoxOf : public Base {
public:
    // Expects lo to be no greater than hi on each axis. Equal values are fine and give a flat box,
    // but swapped ones would turn the faces inside out in render.
    BoxOf(const std::wstring& name, D3DXVECTOR3 lo, D3DXVECTOR3 hi, uint32_t colour,
          std::vector<std::wstring> passes, const wchar_t* bundle = L"Kiste")
        : Base(name), m_lo(lo), m_hi(hi), m_colour(colour), m_passes(std::move(passes)) {
        m_bundle = Ostrel::EffectManager::instance()->findBundle(bundle);
        D3DXMatrixIdentity(&m_world);
        m_box = Ostrel::BoundingBox(lo, hi);
        // The position is the middle of the top face, not of the volume: corners (0, 0, 0) and (2,
        // 4, 6) give (1, 4, 3).
        m_position = D3DXVECTOR3((lo.x + hi.x) / 2, hi.y, (lo.z + hi.z) / 2);
    }
    bool isDrawable() override { return true; }
    bool isTransparent() override { return false; }
    // A null list means no filter. Otherwise one shared name is enough, and an empty list matches
    // nothing.
    bool isInRenderPass(const std::vector<std::wstring>* names) override {
        if (!names) {
            return true;
        }
        for (const std::wstring& n : *names) {
            if (std::find(m_passes.begin(), m_passes.end(), n) != m_passes.end()) {
                return true;
            }
        }
        return false;
    }
    // Has to run before render, which draws with the effect stored here. If the bundle or the
    // permutation is missing, the effect becomes null instead of staying at the previous kind's.
    void getTechnique(const int32_t& kind, const int32_t&) override {
        m_effect = m_bundle && m_bundle->selectPermutation(permutationFor(kind)) ? m_bundle->getCurrentEffect()
                                                                                 : nullptr;
    }
    Ostrel::Effect* getEffect() override { return m_effect; }
    // Sets parameters and draws but begins no technique or pass itself; the caller has to do that
    // around it.
    void render(Ostrel::Camera* camera) override {
        ID3DXEffect* fx = m_effect ? m_effect->getD3DXEffect() : nullptr;
        IDirect3DDevice9* dev = Ostrel::D3DInterface::getInstance()->getDevice();
        if (!fx || !camera || !dev) {
            return;
        }
        D3DXMATRIX wv, wvp, inv;
        D3DXMatrixMultiply(&wv, &m_world, &camera->getViewMatrix());
        // D3DX uses row vectors, so the product runs world, view, projection from left to right.
        D3DXMatrixMultiply(&wvp, &wv, &camera->getProjectionMatrix());
        D3DXMatrixInverse(&inv, nullptr, &m_world);
        fx->SetMatrix("g_World", &m_world);
        fx->SetMatrix("g_WorldView", &wv);
        fx->SetMatrix("g_WorldViewProjection", &wvp);
        // Storing the transpose of the inverse yields the matrix that keeps normals perpendicular
        // under uneven scaling.
        fx->SetMatrixTranspose("g_WorldTransposeInv", &inv);
        const D3DXCOLOR c(m_colour);
        // D3DXCOLOR unpacks ARGB bytes into four floats in r, g, b, a order, 16 bytes in all:
        // 0xFFFF0000 becomes (1, 0, 0, 1).
        fx->SetValue("g_MaskColor", &c, 16);
        fx->SetValue("g_LightDir", &lightDir, 12);
        const D3DXCOLOR diffuse(diffuseLight, diffuseLight, diffuseLight, 1), ambient(ambientLight, ambientLight,
                                                                                   ambientLight, 1);
        fx->SetValue("g_LightDiffuse", &diffuse, 16);
        fx->SetValue("g_LightAmbient", &ambient, 16);
        // Values set while a pass is active reach the device with this call, so it must come after
        // the last Set and before the draw.
        fx->CommitChanges();
        std::vector<float> v;
        auto quad = [&](D3DXVECTOR3 a, D3DXVECTOR3 b, D3DXVECTOR3 c2, D3DXVECTOR3 d, D3DXVECTOR3 n) {
            // Splits the quad into the triangles a-b-c and a-c-d with the same turning direction;
            // each corner adds six floats, position then normal.
            for (const D3DXVECTOR3& p : {a, b, c2, a, c2, d}) {
                v.insert(v.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
            }
        };
        const D3DXVECTOR3 l = m_lo, h = m_hi;
        // Clockwise seen from outside, as front faces are.
        quad({l.x, h.y, l.z}, {l.x, h.y, h.z}, {h.x, h.y, h.z}, {h.x, h.y, l.z}, {0, 1, 0});
        quad({l.x, l.y, l.z}, {h.x, l.y, l.z}, {h.x, l.y, h.z}, {l.x, l.y, h.z}, {0, -1, 0});
        quad({l.x, l.y, l.z}, {l.x, h.y, l.z}, {h.x, h.y, l.z}, {h.x, l.y, l.z}, {0, 0, -1});
        quad({h.x, l.y, h.z}, {h.x, h.y, h.z}, {l.x, h.y, h.z}, {l.x, l.y, h.z}, {0, 0, 1});
        quad({l.x, l.y, h.z}, {l.x, h.y, h.z}, {l.x, h.y, l.z}, {l.x, l.y, l.z}, {-1, 0, 0});
        quad({h.x, l.y, l.z}, {h.x, h.y, l.z}, {h.x, h.y, h.z}, {h.x, l.y, h.z}, {1, 0, 0});
        dev->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
        // A triangle takes 18 floats and a vertex 24 bytes: six faces make 216 floats, hence 12
        // triangles.
        dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(v.size() / 18), v.data(), 24);
    }
    const D3DXMATRIX& getWorldMatrix() override { return m_world; }
    const D3DXVECTOR3& getPosition() override { return m_position; }
    const Ostrel::BoundingBox& getBoundingBox() override { return m_box; }
    uint32_t getCameraAttachPointCount() override { return 0; }
    Ostrel::AttachPoint* getCameraAttachPoint(const uint32_t&) override { return nullptr; }

    // Distance along the ray to the box, or infinity.
    float hit(const Ray& r) const {
        // Clips the ray against the three pairs of planes in turn. Starting t0 at 0 rejects boxes
        // behind the origin and gives 0 from inside. From (0, 5, 0) straight down onto a box with
        // y from 0 to 2, the y planes give 5 and 3, swapped to 3 and 5, so the answer is 3.
        float t0 = 0.0f, t1 = std::numeric_limits<float>::infinity();
        for (int a = 0; a < 3; ++a) {
            const float o = (&r.origin.x)[a], d = (&r.dir.x)[a], lo = (&m_lo.x)[a], hi = (&m_hi.x)[a];
            // A ray parallel to these planes would divide by zero. It misses if it starts outside
            // them; otherwise this axis sets no limit.
            if (std::fabs(d) < 1e-12f) {
                if (o < lo || o > hi) {
                    return std::numeric_limits<float>::infinity();
                }
                continue;
            }
            float ta = (lo - o) / d, tb = (hi - o) / d;
            if (ta > tb) {
                std::swap(ta, tb);
            }
            t0 = std::max(t0, ta);
            t1 = std::min(t1, tb);
        }
        // Equality counts as a hit, since on a flat box the two distances of the thin axis are the
        // same.
        return t0 <= t1 ? t0 : std::numeric_limits<float>::infinity();
    }

    D3DXVECTOR3 m_lo, m_hi;
    uint32_t m_colour;
    std::vector<std::wstring> m_passes;
    Ostrel::EffectBundle* m_bundle = nullptr;
    // Null until getTechnique has found a permutation.
    Ostrel::Effect* m_effect = nullptr;
    // Stays the identity. Moving it would shift the drawn box but not hit, the bounds or the
    // position, which use the corners directly.
    D3DXMATRIX m_world;
    D3DXVECTOR3 m_position;
    Ostrel::BoundingBox m_box;
    D3DXVECTOR3 lightDir{0, 1, 0};
    float ambientLight = 1.0f;
    float diffuseLight = 0.0f;
};

using Box = BoxOf<Ostrel::BaseObjekt>;

// A mirror (reflection pass) or water surface (water pass) at height y.
template <class Kind>
class SurfaceOf : public Box, public Kind {
public:
    SurfaceOf(const std::wstring& name, float x0, float x1, float z0, float z1, float y,
              std::vector<std::wstring> passes)
        : Box(name, {x0, y, z0}, {x1, y, z1}, 0xFFFFFFFF, std::move(passes), L"Wasser") {}
    // Positive above the surface: at height 2 the plane is (0, 1, 0, -2), so a point at y = 5
    // gives 3. The refraction plane is its negative, positive below.
    D3DXPLANE getReflectionPlane() override { return D3DXPLANE(0, 1, 0, -m_lo.y); }
    D3DXPLANE getRefractionPlane() override { return D3DXPLANE(0, -1, 0, m_lo.y); }
    float getMaxRefractDepth() override { return 5.0f; }
};

// Returns the first of the four phase values whatever the arguments, so no time of day enters a
// test's result.
class Sun : public Ostrel::SunLightSystem {
public:
    const D3DXVECTOR3& getLightDirection() override { return direction; }
    float lerpDayPhase(const float values[4], const bool&) override { return values[0]; }
    D3DXVECTOR4 lerpDayPhaseVector(const D3DXVECTOR4 values[4], const bool&) override { return values[0]; }
    D3DXVECTOR3 direction{0, 1, 0};
};

// Hands out its objects in order, filtered by pass names; no sorting.
class Scene : public Ostrel::SceneGraph {
public:
    // Appends without clearing, so entries already in the caller's list stay.
    void getRenderList(Ostrel::Camera*, std::vector<Ostrel::BaseObjekt*>& list,
                       const std::vector<std::wstring>* names, const bool&) override {
        for (Ostrel::BaseObjekt* o : objects) {
            if (o->isInRenderPass(names)) {
                list.push_back(o);
            }
        }
    }
    void getVisibleObjects(Ostrel::Camera*, std::vector<Ostrel::BaseObjekt*>& list) override {
        list.insert(list.end(), objects.begin(), objects.end());
    }
    void calcCameraParams(Ostrel::Camera*, std::vector<Ostrel::BaseObjekt*>&, const D3DXVECTOR3*) override {}
    void createInstanceList(std::vector<Ostrel::BaseObjekt*>&) override {}
    void sort(std::vector<Ostrel::BaseObjekt*>&) override {}
    void setLightParams(std::vector<Ostrel::BaseObjekt*>&) override {}
    Ostrel::SunLightSystem* getSunLightSystem() override { return &sun; }

    // Held but not owned: the objects must outlive the scene's use. Their order here is the order
    // of drawing.
    std::vector<Ostrel::BaseObjekt*> objects;
    Sun sun;
};

// The ray through a point of a camera's image (x, y in pixels of a w x h frame).
inline Ray cameraRay(const Ostrel::Camera& camera, float x, float y, uint32_t w, uint32_t h) {
    const D3DXMATRIX& inv = camera.getInverseViewProjectionMatrix();
    // Maps pixels to clip space with y turned over: x = 0 gives -1, x = w gives 1, y = 0 gives 1.
    // For a pixel's centre the caller adds 0.5 to both coordinates.
    const float nx = x / float(w) * 2.0f - 1.0f, ny = 1.0f - y / float(h) * 2.0f;
    D3DXVECTOR3 a(nx, ny, 0.0f), b(nx, ny, 1.0f), pa, pb;
    D3DXVec3TransformCoord(&pa, &a, &inv);
    D3DXVec3TransformCoord(&pb, &b, &inv);
    (void)pb;
    D3DXVECTOR3 eye;
    camera.getEyePosition(eye);
    // The near-plane point sets just the direction; the ray starts at the eye, so distances count
    // from there.
    Ray r{eye, pa - eye};
    D3DXVec3Normalize(&r.dir, &r.dir);
    return r;
}

// The light volume: a sphere turned inside out (its front faces look in),
// a little larger than 1 so its flat faces still hold the whole unit sphere.
inline Ostrel::MeshResource* makeLightSphere(const wchar_t* name) {
    IDirect3DDevice9* dev = Ostrel::D3DInterface::getInstance()->getDevice();
    ID3DXMesh* mesh = nullptr;
    // With 12 slices and 6 stacks, edges span 30 degrees and the flattest faces dip to about 0.935
    // of the radius; 1.1 times that is about 1.03, still above 1.
    if (D3DXCreateSphere(dev, 1.1f, 12, 6, &mesh, nullptr) < 0 || !mesh) {
        return nullptr;
    }
    void* data = nullptr;
    if (mesh->LockIndexBuffer(0, &data) >= 0 && data) {
        auto* idx = static_cast<uint16_t*>(data);
        for (DWORD f = 0; f < mesh->GetNumFaces(); ++f) {
            // Exchanging two corners of a triangle reverses its winding, which makes the inside
            // the front.
            std::swap(idx[f * 3 + 1], idx[f * 3 + 2]);
        }
        mesh->UnlockIndexBuffer();
    }
    auto* resource = new Ostrel::MeshResource(name);
    if (!resource->setMesh(mesh, {Ostrel::MeshMaterial()})) {
        resource->release();
        return nullptr;
    }
    return resource;
}

} // namespace passtest
