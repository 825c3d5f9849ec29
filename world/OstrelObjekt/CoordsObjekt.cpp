// The coordinate frame object of the editor.

#include "world/OstrelObjekt/CoordsObjekt.h"

#include "engine/display/D3DInterface.h"
#include "platform/d3d9/d3d9.h"
#include "render3d/RenderTypes.h"
#include "world/OstrelObjekt/ObjektManager.h"

namespace Ostrel {

namespace {

// The keys under "COORDS_DATA", in the order of the members they fill.
const wchar_t* const kChildKeys[10] = {L"WORLD_X", L"WORLD_Y", L"WORLD_Z", L"LOKAL_X", L"LOKAL_Y",
                                       L"LOKAL_Z", L"MOVE",    L"SCALE",   L"ROTATE",  L"VELOCITY"};

// A missing child stays null in the copy, so a copied frame has the same gaps as its source.
WorldObjekt* copyOf(WorldObjekt* child) { return child ? child->clone() : nullptr; }

// Does nothing while there is no D3D interface or no device yet.
void setZTest(bool on) {
    D3DInterface* d3d = D3DInterface::getInstance();
    if (IDirect3DDevice9* device = d3d ? d3d->getDevice() : nullptr)
        device->SetRenderState(D3DRS_ZENABLE, on ? TRUE : FALSE);
}

} // namespace

CoordsObjekt::CoordsObjekt(XMLNode& node, ObjektManager* manager) : WorldObjekt(node, manager) {
    XMLNode* data = node.findChild(L"COORDS_DATA");
    if (!data)
        return;
    // Slot i takes the entry under kChildKeys[i], so both lists must keep one order: scale at 7,
    // rotate at 8. A key the entry lacks leaves its member null, which every loop over the
    // children allows for.
    WorldObjekt** slots[10] = {&m_worldX, &m_worldY, &m_worldZ, &m_lokalX, &m_lokalY,
                               &m_lokalZ, &m_move,   &m_scaleHandle, &m_rotate, &m_velocity};
    for (int i = 0; i < 10; ++i)
        if (XMLNode* entry = data->findChild(kChildKeys[i]))
            *slots[i] = ObjektManager::createObjekt(*entry, m_objektManager);
}

CoordsObjekt::CoordsObjekt(const CoordsObjekt& source)
    : WorldObjekt(source), m_worldX(copyOf(source.m_worldX)), m_worldY(copyOf(source.m_worldY)),
      m_worldZ(copyOf(source.m_worldZ)), m_lokalX(copyOf(source.m_lokalX)), m_lokalY(copyOf(source.m_lokalY)),
      m_lokalZ(copyOf(source.m_lokalZ)), m_move(copyOf(source.m_move)),
      m_scaleHandle(copyOf(source.m_scaleHandle)), m_rotate(copyOf(source.m_rotate)),
      m_velocity(copyOf(source.m_velocity)) {}

// The frame gives back its one reference to each child through release() and does not delete them
// directly.
CoordsObjekt::~CoordsObjekt() {
    for (WorldObjekt* child : children())
        if (child)
            child->release();
}

// Rotate comes before scale here, unlike in kChildKeys, so this array must not be indexed together
// with the keys.
std::array<WorldObjekt*, 10> CoordsObjekt::children() const {
    return {m_worldX, m_worldY, m_worldZ, m_lokalX, m_lokalY, m_lokalZ, m_move, m_rotate, m_scaleHandle, m_velocity};
}

std::array<WorldObjekt*, 6> CoordsObjekt::axes() const {
    return {m_worldX, m_worldY, m_worldZ, m_lokalX, m_lokalY, m_lokalZ};
}

// Children take the frame's position itself, not an offset from it, and move before the frame
// does. The result is that of the base call alone.
bool CoordsObjekt::setPosition(const D3DXVECTOR3& position) {
    for (WorldObjekt* child : children())
        if (child)
            child->setPosition(position);
    return WorldObjekt::setPosition(position);
}

void CoordsObjekt::calcCameraParams(Camera& camera, const D3DXVECTOR3* position) {
    for (WorldObjekt* child : children())
        if (child)
            child->calcCameraParams(camera, position);
}

void CoordsObjekt::setAlpha(const float& alpha) {
    for (WorldObjekt* child : children())
        if (child)
            child->setAlpha(alpha);
}

// Keeps the pass kind for render(), which decides by it whether to draw, so this has to run before
// render() in each pass.
void CoordsObjekt::getTechnique(const int32_t& kind, const int32_t& quality) {
    WorldObjekt::getTechnique(kind, quality);
    for (WorldObjekt* child : children())
        if (child)
            child->getTechnique(kind, quality);
    m_lastPassKind = kind;
}

// Starts as a point at the frame's position, which is also the result when there are no axes. The
// handles are left out, so the box does not depend on the edit mode.
void CoordsObjekt::calcBoundingBox() {
    m_boundingBox = BoundingBox(m_position, m_position);
    for (WorldObjekt* axis : axes())
        if (axis)
            m_boundingBox.merge(axis->getBoundingBox());
}

void CoordsObjekt::calcBoundingSphere() {
    m_boundingSphere = BoundingSphere(m_position, 0.0f);
    for (WorldObjekt* axis : axes())
        if (axis)
            m_boundingSphere.merge(axis->getBoundingSphere());
}

// Draws in the shadow, normal and deferred passes only; for other kinds it returns before touching
// the depth state.
void CoordsObjekt::render(Camera* camera) {
    if (m_lastPassKind != T_SHADOW && m_lastPassKind != T_NORMAL && m_lastPassKind != T_DEFERRED_3RT)
        return;
    // With the depth test off, later draws cover earlier ones: local axes first, then world axes,
    // then the handle on top.
    setZTest(false);
    for (WorldObjekt* axis : {m_lokalX, m_lokalY, m_lokalZ})
        if (axis)
            axis->render(camera);
    if (m_axisMode != kHideWorldAxes)
        for (WorldObjekt* axis : {m_worldX, m_worldY, m_worldZ})
            if (axis)
                axis->render(camera);
    // Stays null for EDIT_NONE, for an unknown mode and for a child the entry did not give; then
    // only the axes are drawn.
    WorldObjekt* handle = nullptr;
    if (m_editMode == EDIT_MOVE)
        handle = m_move;
    else if (m_editMode == EDIT_ROTATE)
        handle = m_rotate;
    else if (m_editMode == EDIT_VELOCITY)
        handle = m_velocity;
    else if (m_editMode == EDIT_SCALE)
        handle = m_scaleHandle;
    if (handle)
        handle->render(camera);
    // Depth testing is switched on here whatever it was before the call.
    setZTest(true);
}

void CoordsObjekt::save(XMLNode& node) {
    WorldObjekt::save(node);
    writeType(node, L"COORDS");
    // Must match kChildKeys and the constructor's slots, or a handle would be loaded back as
    // another one. Null children write no entry and so load as null again.
    const std::array<WorldObjekt*, 10> inKeyOrder = {m_worldX, m_worldY, m_worldZ, m_lokalX, m_lokalY,
                                                     m_lokalZ, m_move,   m_scaleHandle, m_rotate, m_velocity};
    XMLNode* data = node.addChild(new XMLNode(L"COORDS_DATA"));
    for (int i = 0; i < 10; ++i)
        if (inKeyOrder[i])
            inKeyOrder[i]->save(*data->addChild(new XMLNode(kChildKeys[i])));
}


} // namespace Ostrel
