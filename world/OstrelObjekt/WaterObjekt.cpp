// Water, ice and mirror objects: their keys, planes, water time, technique
// choice and the drawing of the surface.

#include "world/OstrelObjekt/WaterObjekt.h"
#include "world/OstrelObjekt/EntryKeys.h"

#include "core/data/XMLNode.h"
#include "engine/display/D3DInterface.h"
#include "engine/display/MeshResource.h"
#include "graphics2d/Effect.h"
#include "graphics2d/EffectManager.h"
#include "graphics2d/Texture.h"
#include "platform/d3dx9/Effect.h"
#include "render3d/RenderTypes.h"
#include "render3d/camera/Camera.h"
#include "world/OstrelObjekt/ObjektManager.h"
#include "world/OstrelObjekt/WorldClock.h"

#include <algorithm>
#include <cfloat>

namespace Ostrel {

namespace {

// A missing key leaves the caller's value as it is, so the defaults from the header survive.
void readArgb(const XMLNode& node, const wchar_t* key, D3DXCOLOR& out) {
    if (const XMLAttribute* a = node.findAttribute(key))
        out = colorFromArgb(static_cast<uint32_t>(a->asLongBase(16)));
}

void addKey(XMLNode& node, const wchar_t* key, const std::wstring& value) {
    node.addAttribute(new XMLAttribute(key, value));
}

} // namespace

// The water values must be read before the planes are computed, because the planes' height comes
// from the wave heights.
WorldWaterObjekt::WorldWaterObjekt(XMLNode& node, ObjektManager* manager) : MeshObjekt(node, manager) {
    if (const XMLNode* data = node.findChild(L"WATER_DATA"))
        readWaterData(*data);
    sigTransformChanged.connect(this, &WorldWaterObjekt::updatePlanes);
    // A transform change during the base constructor came before the connection was made, so the
    // planes are computed once by hand. Later changes reach them through the signal.
    updatePlanes(*this);
}

// The planes are left out of the initialiser list and computed at the end from the copied
// transform and wave heights. WaterObjekt is a virtual base, so the most derived class constructs
// it, and the call here counts only when a plain water object is copied.
WorldWaterObjekt::WorldWaterObjekt(const WorldWaterObjekt& source)
    : WaterObjekt(), MeshObjekt(source), m_waterTime(source.m_waterTime),
      m_fresnelFactor(source.m_fresnelFactor), m_waterColor(source.m_waterColor), m_fogColor(source.m_fogColor),
      m_waterSpeed(source.m_waterSpeed), m_waterTiling(source.m_waterTiling), m_waveTiling(source.m_waveTiling),
      m_waveHeight(source.m_waveHeight), m_maxRefractDepth(source.m_maxRefractDepth) {
    // A copy of the signal may carry the source's connection along: the copy
    // answers only to its own.
    sigTransformChanged.disconnect(const_cast<WorldWaterObjekt*>(&source));
    // Disconnecting first makes sure that the handler is connected once, whatever the copied
    // signal brought along.
    sigTransformChanged.disconnect(this);
    sigTransformChanged.connect(this, &WorldWaterObjekt::updatePlanes);
    updatePlanes(*this);
}

// Each colour has two forms, and the four-number form is read second so that it wins when both are
// present. A missing key keeps the member's default, such as 1.33 for the Fresnel factor or 200
// for the refraction depth.
void WorldWaterObjekt::readWaterData(const XMLNode& data) {
    readArgb(data, L"WATER_COLOR", m_waterColor);
    if (const XMLAttribute* a = data.findAttribute(L"FRESNEL_FAKTOR"))
        m_fresnelFactor = a->asFloat();
    readFloats(data, L"WATER_COLOR_FLOAT", &m_waterColor.r, 4);
    readArgb(data, L"FOG_COLOR", m_fogColor);
    readFloats(data, L"FOG_COLOR_FLOAT", &m_fogColor.r, 4);
    if (const XMLAttribute* a = data.findAttribute(L"MAX_REFRACT_DEPTH"))
        m_maxRefractDepth = a->asFloat();
    readFloats(data, L"WATER_SPEED", &m_waterSpeed.x, 2);
    readFloats(data, L"WATER_TILING", &m_waterTiling.x, 2);
    readFloats(data, L"WAVE_TILING", &m_waveTiling.x, 2);
    readFloats(data, L"WAVE_HEIGHT", &m_waveHeight.x, 2);
}

// Water, ice and mirror share this body and differ in the type word they pass. The word is written
// after the mesh's part, so a new kind should call this instead of saving the mesh itself.
void WorldWaterObjekt::saveWater(XMLNode& node, const wchar_t* type) {
    MeshObjekt::save(node);
    writeType(node, type);
    // The colours as four numbers each, which the reader takes after the
    // packed forms; a read-back gives the same values.
    XMLNode& data = *node.addChild(new XMLNode(L"WATER_DATA"));
    addKey(data, L"FRESNEL_FAKTOR", XMLProperty(m_fresnelFactor).getValue());
    addKey(data, L"WATER_COLOR_FLOAT", valuesText(&m_waterColor.r, 4));
    addKey(data, L"FOG_COLOR_FLOAT", valuesText(&m_fogColor.r, 4));
    addKey(data, L"MAX_REFRACT_DEPTH", XMLProperty(m_maxRefractDepth).getValue());
    addKey(data, L"WATER_SPEED", valuesText(&m_waterSpeed.x, 2));
    addKey(data, L"WATER_TILING", valuesText(&m_waterTiling.x, 2));
    addKey(data, L"WAVE_TILING", valuesText(&m_waveTiling.x, 2));
    addKey(data, L"WAVE_HEIGHT", valuesText(&m_waveHeight.x, 2));
}

void WorldWaterObjekt::save(XMLNode& node) { saveWater(node, L"WATER"); }

// Three points of the local plane y = 0 are moved into the world, lifted along the object's up
// axis and joined into planes. With an identity matrix and wave heights 0.5 and 0.2 the lift is
// 0.51, giving a reflection plane of (0, 1, 0, -0.51) and a refraction plane of (0, -1, 0, 0.51).
// The signal reports transform changes only, so code that alters the wave heights later must call
// this too.
void WorldWaterObjekt::updatePlanes(WorldObjekt& /*self*/) {
    const float h = std::max(m_waveHeight.x, m_waveHeight.y) + 0.01f;
    // The order origin, z, x is what makes the first plane face up: the cross product of the z and
    // x edges points along y.
    const D3DXVECTOR3 local[3] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
    D3DXVECTOR3 p[3];
    for (int i = 0; i < 3; ++i)
        D3DXVec3TransformCoord(&p[i], &local[i], &m_worldMatrix);
    const D3DXVECTOR3 upLocal(0, 1, 0);
    D3DXVECTOR3 up;
    D3DXVec3TransformNormal(&up, &upLocal, &m_worldMatrix);
    // Normalising removes the object's scale from the direction, so the lift is measured in world
    // units: an object scaled by 3 still rises by 0.51 in the example above, not 1.53.
    D3DXVec3Normalize(&up, &up);
    up *= h;
    for (D3DXVECTOR3& q : p)
        q += up;
    D3DXPlaneFromPoints(&m_reflectionPlane, &p[0], &p[1], &p[2]);
    // Swapping the last two points reverses the winding and with it the normal, while the plane
    // stays in the same place.
    D3DXPlaneFromPoints(&m_refractionPlane, &p[0], &p[2], &p[1]);
}

void WorldWaterObjekt::update(Camera& camera, const double& timeStep) {
    WorldObjekt::update(camera, timeStep);
    // The sum is kept as a double and narrowed to float only when it is handed to the effect, so
    // small frame times are not lost as the total grows.
    m_waterTime += worldGameDelta();
}

// The kind is recorded even when there is no bundle, since drawWater later reads it to decide
// which parameters to set. Without a bundle the current effect stays as it was. A pass must
// therefore choose its technique before it calls render.
void WorldWaterObjekt::selectTechnique(const std::wstring& permutation, int32_t kind) {
    m_lastPassKind = kind;
    if (!m_effectBundle)
        return;
    // A bundle without the permutation draws nothing rather than what another
    // object chose last.
    m_effect = m_effectBundle->selectPermutation(permutation) ? m_effectBundle->getCurrentEffect() : nullptr;
}

// Kind 0 at a quality outside 1 to 3 goes to the last branch together with all other kinds. For
// example, kind 0 with quality 3 selects "RenderWaterHIGH", while kind 0 with quality 0 takes the
// general choice.
void WorldWaterObjekt::getTechnique(const int32_t& kind, const int32_t& quality) {
    if (kind == 0 && (quality == 2 || quality == 3))
        selectTechnique(L"RenderWaterHIGH", kind);
    else if (kind == 0 && quality == 1)
        selectTechnique(L"RenderWater", kind);
    else
        selectTechnique(permutationForTechnique(kind, quality), kind);
}

void WorldWaterObjekt::render(Camera* camera) {
    // The effect may be null here because selectTechnique clears it when the bundle lacks the
    // permutation; the surface is then skipped for that pass.
    if (!m_mesh || !camera || !m_effect || !m_effect->getD3DXEffect())
        return;
    drawWater(*camera);
}

// The caller must have checked the mesh, the effect and its D3DX effect, as both render methods
// do; they are used here without another test.
void WorldWaterObjekt::drawWater(Camera& camera) {
    ID3DXEffect& fx = *m_effect->getD3DXEffect();
    // Besides the static mesh's kinds, the normal pass draws the waves' bumps.
    const bool lit = isLitPass(m_lastPassKind);
    const bool bump = isBumpPass(m_lastPassKind) || m_lastPassKind == T_NORMAL;
    D3DXMATRIX world, worldView, wvp;
    // The null arguments leave out the scaling centre, scaling rotation and rotation centre, so
    // the matrix scales, then rotates, then moves. It is built from the separate parts, while
    // updatePlanes uses m_worldMatrix.
    D3DXMatrixTransformation(&world, nullptr, nullptr, &m_scale, nullptr, &m_rotation, &m_worldPosition);
    fx.SetMatrix("g_World", &world);
    // D3DX multiplies for row vectors, so the order is world, view, projection; swapping the
    // factors would misplace the surface.
    D3DXMatrixMultiply(&worldView, &world, &camera.getViewMatrix());
    fx.SetMatrix("g_WorldView", &worldView);
    fx.SetMatrix("g_ViewInv", &camera.getInverseViewMatrix());
    fx.SetValue("g_MaskColor", &m_maskColor, sizeof(float) * 4);
    setFarDistance(fx, m_farDistEnabled, m_farDist);
    D3DXMatrixMultiply(&wvp, &worldView, &camera.getProjectionMatrix());
    fx.SetMatrix("g_WorldViewProjection", &wvp);
    if (bump) {
        if (m_bumpTexture) {
            fx.SetTexture("g_BumpTextur", m_bumpTexture->getD3DBaseTexture());
            fx.SetFloat("g_Bump", m_bumpAmount);
        } else {
            // The amount is set to 0 explicitly because the effect would otherwise keep the value
            // of the object drawn before.
            fx.SetFloat("g_Bump", 0.0f);
        }
    }
    // The wave values, like the time below, are set for every kind of pass; the colours, flow and
    // highlights are needed only in lit ones.
    fx.SetValue("g_tiling_wave", &m_waveTiling, sizeof(float) * 2);
    fx.SetValue("g_height_wave", &m_waveHeight, sizeof(float) * 2);
    if (lit) {
        fx.SetValue("g_geschwindigkeit", &m_waterSpeed, sizeof(float) * 2);
        fx.SetValue("g_tiling", &m_waterTiling, sizeof(float) * 2);
        fx.SetFloat("g_SpecExpon", m_specularPower);
        fx.SetFloat("g_Ks", m_specularAmount);
        fx.SetFloat("g_FresnelFaktor", m_fresnelFactor);
        fx.SetFloat("g_Emissive", 0.0f);
        fx.SetValue("g_WaterColor", &m_waterColor, sizeof(float) * 4);
        fx.SetValue("g_WaterFogColor", &m_fogColor, sizeof(float) * 4);
    }
    fx.SetFloat("g_time", float(m_waterTime));

    D3DInterface* d3d = D3DInterface::getInstance();
    IDirect3DDevice9* device = d3d ? d3d->getDevice() : nullptr;
    // The parameters are already set by now, but without a device or either buffer nothing is
    // drawn.
    if (!device || !m_mesh->getVertexBuffer() || !m_mesh->getIndexBuffer())
        return;
    device->SetStreamSource(0, m_mesh->getVertexBuffer(), 0, m_mesh->getVertexStride());
    device->SetIndices(m_mesh->getIndexBuffer());
    // The smaller count wins so that the loop cannot run past the attribute table: 3 subsets with
    // 2 table entries draw 2 ranges.
    const uint32_t ranges = std::min<uint32_t>(m_mesh->getSubsetCount(), uint32_t(m_mesh->m_attributeTable.size()));
    for (uint32_t i = 0; i < ranges; ++i) {
        const D3DXATTRIBUTERANGE& range = m_mesh->m_attributeTable[i];
        drawMeshRange(*device, fx, m_mesh->getVertexDeclaration(), range);
    }
}

// ---- ice ----

WorldIceObjekt::WorldIceObjekt(XMLNode& node, ObjektManager* manager) : WaterObjekt(), WorldWaterObjekt(node, manager) {
    // The base constructor has already read "WATER_DATA", so a refraction depth given here
    // replaces the one found there.
    if (const XMLNode* data = node.findChild(L"ICE_DATA")) {
        if (const XMLAttribute* a = data->findAttribute(L"MAX_REFRACT_DEPTH"))
            m_maxRefractDepth = a->asFloat();
        readFloats(*data, L"LERPS", &m_colorLerps.x, 3);
        // No reference is taken on the texture, so the class needs no destructor and the defaulted
        // copy may simply share the pointer.
        if (const XMLAttribute* a = data->findAttribute(L"SURFACE_TEXTURE"))
            m_surfaceTexture = managedTexture2D(a->getValue());
    }
}

void WorldIceObjekt::save(XMLNode& node) {
    saveWater(node, L"ICE");
    XMLNode& data = *node.addChild(new XMLNode(L"ICE_DATA"));
    // The same member was also written to "WATER_DATA"; both keys must carry one value, since the
    // reader lets this one win.
    addKey(data, L"MAX_REFRACT_DEPTH", XMLProperty(m_maxRefractDepth).getValue());
    addKey(data, L"LERPS", valuesText(&m_colorLerps.x, 3));
    if (m_surfaceTexture)
        addKey(data, L"SURFACE_TEXTURE", m_surfaceTexture->getName());
}

void WorldIceObjekt::render(Camera* camera) {
    // The test is repeated from the water's render because the effect is used here before
    // drawWater is reached.
    if (!m_mesh || !camera || !m_effect || !m_effect->getD3DXEffect())
        return;
    ID3DXEffect& fx = *m_effect->getD3DXEffect();
    // The ice parameters go in before drawWater, which issues the draw calls. A missing texture
    // binds null so that no earlier object's surface remains in the effect.
    fx.SetTexture("g_Textur", m_surfaceTexture ? m_surfaceTexture->getD3DBaseTexture() : nullptr);
    fx.SetValue("g_colorlerp", &m_colorLerps, sizeof(float) * 3);
    drawWater(*camera);
}

// ---- mirror ----

WorldReflektionObjekt::WorldReflektionObjekt(XMLNode& node, ObjektManager* manager)
    : WaterObjekt(), WorldWaterObjekt(node, manager) {
    m_waterTime = 0.0;
}

// One technique serves all three qualities, where water has two. Everything else takes the same
// general choice as water.
void WorldReflektionObjekt::getTechnique(const int32_t& kind, const int32_t& quality) {
    if (kind == 0 && quality >= 1 && quality <= 3)
        selectTechnique(L"RenderReflection", kind);
    else
        selectTechnique(permutationForTechnique(kind, quality), kind);
}

} // namespace Ostrel
