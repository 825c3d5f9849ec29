// The world object: reading the common keys, copying, destruction and instance groups.

#include "world/OstrelObjekt/BaseObjekt.h"

#include "core/data/XMLNode.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/EffectManager.h"
#include "graphics2d/TextureManager.h"
#include "render3d/camera/AttachPoint.h"
#include "world/scene/SceneGraph.h"

#include <cmath>

namespace Ostrel {

TextureCube* WorldObjekt::s_skyMap = nullptr;
TextureCube* WorldObjekt::s_backgroundMap = nullptr;
TextureCube* WorldObjekt::s_environmentMap = nullptr;

namespace {

constexpr float kDegree = 0.017453292f;

float readFloat(const XMLNode& node, const wchar_t* key, float fallback) {
    const XMLAttribute* a = node.findAttribute(key);
    return a ? a->asFloat() : fallback;
}

// Packed colours and bit masks are unsigned; the reader's signed result is their bits.
uint32_t readUnsignedBase(const XMLAttribute& a, int32_t base) { return static_cast<uint32_t>(a.asLongBase(base)); }

} // namespace

void parseFarDistance(const std::wstring& value, bool& enabled, FarDistance& distance) {
    std::vector<std::wstring> items;
    size_t i = 0;
    while (i < value.size()) {
        while (i < value.size() && value[i] == L' ')
            ++i;
        size_t j = i;
        while (j < value.size() && value[j] != L' ')
            ++j;
        if (j > i)
            items.push_back(value.substr(i, j - i));
        i = j;
    }
    const size_t n = items.size();
    if (n == 0)
        return;
    auto number = [&](size_t k) { return XMLProperty(items[k]).asFloat(); };
    enabled = XMLProperty(items[0]).asBool();
    if (n >= 2)
        distance.nearStart = number(1);
    if (n >= 3)
        distance.nearEnd = number(2);
    if (n == 3) {
        // Two distances are the far pair.
        distance.farStart = distance.nearStart;
        distance.farEnd = distance.nearEnd;
        distance.nearStart = distance.nearEnd = 0.0f;
    }
    if (n >= 4)
        distance.farStart = number(3);
    if (n >= 5)
        distance.farEnd = number(4);
}

D3DXCOLOR colorFromArgb(uint32_t argb) {
    const float scale = 1.0f / 255.0f;
    return D3DXCOLOR(static_cast<float>((argb >> 16) & 0xFF) * scale, static_cast<float>((argb >> 8) & 0xFF) * scale,
                     static_cast<float>(argb & 0xFF) * scale, static_cast<float>((argb >> 24) & 0xFF) * scale);
}

D3DXQUATERNION quaternionFromEuler(float heading, float attitude, float bank) {
    const float h = heading * 0.5f * kDegree, a = attitude * 0.5f * kDegree, b = bank * 0.5f * kDegree;
    const float c1 = std::cos(h), s1 = std::sin(h), c2 = std::cos(a), s2 = std::sin(a), c3 = std::cos(b),
                s3 = std::sin(b);
    D3DXQUATERNION q;
    q.w = c1 * c2 * c3 - s1 * s2 * s3;
    q.x = c1 * c2 * s3 + s1 * s2 * c3;
    q.y = s1 * c2 * c3 + c1 * s2 * s3;
    q.z = c1 * s2 * c3 - s1 * c2 * s3;
    return q;
}

D3DXVECTOR3 eulerFromQuaternion(const D3DXQUATERNION& rotation) {
    D3DXQUATERNION q;
    D3DXQuaternionNormalize(&q, &rotation);
    const float sx = q.x * q.x, sy = q.y * q.y, sz = q.z * q.z, sw = q.w * q.w;
    const float unit = sx + sy + sz + sw;
    const float test = q.x * q.y + q.z * q.w;
    float heading, attitude, bank;
    if (test > 0.499f * unit) {
        heading = 2.0f * std::atan2(q.x, q.w);
        attitude = static_cast<float>(M_PI / 2);
        bank = 0.0f;
    } else if (test < -0.499f * unit) {
        heading = -2.0f * std::atan2(q.x, q.w);
        attitude = static_cast<float>(-M_PI / 2);
        bank = 0.0f;
    } else {
        heading = std::atan2(2.0f * q.y * q.w - 2.0f * q.x * q.z, sx - sy - sz + sw);
        attitude = std::asin(2.0f * test / unit);
        bank = std::atan2(2.0f * q.x * q.w - 2.0f * q.y * q.z, -sx + sy - sz + sw);
    }
    const float toDegrees = 57.295776f;
    return D3DXVECTOR3(heading * toDegrees, attitude * toDegrees, bank * toDegrees);
}

D3DXVECTOR3 yawPitchRollFromQuaternion(const D3DXQUATERNION& rotation) {
    D3DXQUATERNION q;
    D3DXQuaternionNormalize(&q, &rotation);
    D3DXMATRIX r;
    D3DXMatrixRotationQuaternion(&r, &q);
    const float yaw = std::asin(std::max(-1.0f, std::min(1.0f, r._31)));
    const float c = std::cos(yaw);
    float pitch, roll;
    if (std::fabs(c) > 0.005f) {
        pitch = std::atan2(-r._32 / c, r._33 / c);
        roll = std::atan2(-r._21 / c, r._11 / c);
    } else {
        pitch = 0.0f;
        roll = std::atan2(r._12, r._22);
    }
    const float toDegrees = 57.295776f;
    D3DXVECTOR3 out(yaw * toDegrees, pitch * toDegrees, roll * toDegrees);
    for (float* v : {&out.x, &out.y, &out.z}) {
        if (*v < 0.0f)
            *v += 360.0f;
        *v += 0.0f; // no "-0" in replies
    }
    return out;
}

WorldObjekt::WorldObjekt(XMLNode& node, ObjektManager* manager) : BaseObjekt(), m_objektManager(manager) {
    NamedObject::load(node);
    D3DXMatrixIdentity(&m_preTransform);
    m_instanceSource = this;
    m_cameraAttachPoints.push_back(new AttachPoint(std::wstring(L"DEFAULT")));
    D3DInterface* d3d = D3DInterface::getInstance();

    if (const XMLNode* base = node.findChild(L"BASE_DATA")) {
        if (const XMLAttribute* a = base->findAttribute(L"FAR_DIST"))
            parseFarDistance(a->getValue(), m_farDistEnabled, m_farDist);
        if (const XMLAttribute* a = base->findAttribute(L"TRANSPARENT"))
            m_transparent = a->asBool();
        if (const XMLAttribute* a = base->findAttribute(L"ALPHA"))
            m_alpha = a->asFloat();
        if (const XMLAttribute* a = base->findAttribute(L"MASK_COLOR"))
            m_maskColor = colorFromArgb(readUnsignedBase(*a, 16));
        if (const XMLAttribute* a = base->findAttribute(L"BILLBOARD"))
            m_billboard = a->asInt();
        if (const XMLAttribute* a = base->findAttribute(L"MOVE_WITH_CAMERA"))
            m_moveWithCamera = a->asInt();
        if (const XMLAttribute* a = base->findAttribute(L"EFFECT")) {
            EffectManager* effects = d3d ? d3d->getEffectManager() : nullptr;
            m_effectBundle = effects ? effects->findBundle(a->getValue()) : nullptr;
        }
        if (const XMLAttribute* a = base->findAttribute(L"PRIORITY"))
            m_priority = a->asInt();
        if (const XMLAttribute* a = base->findAttribute(L"INSERT_IN_SCENEGRAPH"))
            m_insertInSceneGraph = a->asBool();

        if (const XMLNode* passes = base->findChild(L"RENDERPASSES"))
            m_renderPasses = RenderPassList(*passes);
        if (const XMLNode* p = base->findChild(L"POSITION")) {
            m_position = D3DXVECTOR3(readFloat(*p, L"X", 0.0f), readFloat(*p, L"Y", 0.0f), readFloat(*p, L"Z", 0.0f));
            m_worldPosition = m_position;
        }
        if (const XMLNode* s = base->findChild(L"SCALE"))
            m_scale = D3DXVECTOR3(readFloat(*s, L"X", 0.0f), readFloat(*s, L"Y", 0.0f), readFloat(*s, L"Z", 0.0f));
        if (const XMLNode* r = base->findChild(L"ROTATION"))
            D3DXQuaternionRotationYawPitchRoll(&m_rotation, readFloat(*r, L"YAW", 0.0f) * kDegree,
                                               readFloat(*r, L"PITCH", 0.0f) * kDegree,
                                               readFloat(*r, L"ROLL", 0.0f) * kDegree);
        if (const XMLNode* r = base->findChild(L"ROTATION_EULER"))
            m_rotation = quaternionFromEuler(readFloat(*r, L"HEADING", 0.0f), readFloat(*r, L"ATTITUDE", 0.0f),
                                             readFloat(*r, L"BANK", 0.0f));
        if (const XMLNode* r = base->findChild(L"ROTATION_QUAT")) {
            const D3DXQUATERNION q(readFloat(*r, L"X", 0.0f), readFloat(*r, L"Y", 0.0f), readFloat(*r, L"Z", 0.0f),
                                   readFloat(*r, L"W", 1.0f));
            D3DXQuaternionNormalize(&m_rotation, &q);
        }
        if (const XMLNode* l = base->findChild(L"LIGHT_PARAMS")) {
            if (const XMLAttribute* a = l->findAttribute(L"LIGHTS_ON"))
                m_lightsOn = a->asBool();
            if (const XMLAttribute* a = l->findAttribute(L"AUTO_SWITCH_LIGHTS"))
                m_autoSwitchLights = a->asBool();
            if (const XMLAttribute* a = l->findAttribute(L"LIGHT_TYPE"))
                m_lightType = readUnsignedBase(*a, 2);
            const uint32_t lights = l->countChildren(L"LIGHT_ATTACH");
            for (uint32_t i = 0; i < lights; ++i)
                m_lightAttachPoints.push_back(new LightAttachPoint(*l->findChild(L"LIGHT_ATTACH", int32_t(i))));
        }
        const uint32_t attachCount = base->countChildren(L"CAMERA_ATTACH");
        if (attachCount > 0) {
            for (AttachPoint* p : m_cameraAttachPoints)
                p->release();
            m_cameraAttachPoints.clear();
            for (uint32_t i = 0; i < attachCount; ++i)
                m_cameraAttachPoints.push_back(new AttachPoint(*base->findChild(L"CAMERA_ATTACH", int32_t(i))));
        }
    }

    if (const XMLNode* t = node.findChild(L"TEXTURES")) {
        if (const XMLAttribute* sky = t->findAttribute(L"TEX_SKY")) {
            TextureManager* textures = d3d ? d3d->getTextureManager() : nullptr;
            m_skyTexture = textures ? textures->getTextureCube(sky->getValue()) : nullptr;
            m_useStandardEnv = false;
        } else if (const XMLAttribute* a = t->findAttribute(L"USE_STANDARD_ENV")) {
            m_useStandardEnv = a->asBool();
        }
    }
    if (const XMLNode* sounds = node.findChild(L"SOUNDS")) {
        const uint32_t count = sounds->countChildren(L"SOUND");
        for (uint32_t i = 0; i < count; ++i)
            m_sounds.push_back(new PlayableSound(*sounds->findChild(L"SOUND", int32_t(i))));
    }
    if (const XMLNode* a = node.findChild(L"AMBIENT_SOUNDS")) {
        for (const XMLProperty* p : a->getProperties())
            m_ambientSounds.push_back(p->getValue());
        if (const XMLAttribute* v = a->findAttribute(L"ANZ_SOUNDS_MIN"))
            m_ambientSoundsMin = m_ambientSoundsMax = static_cast<uint32_t>(v->asInt());
        if (const XMLAttribute* v = a->findAttribute(L"ANZ_SOUNDS_MAX"))
            m_ambientSoundsMax = static_cast<uint32_t>(v->asInt());
    }
    updateWorldMatrix();
}

WorldObjekt::WorldObjekt(const WorldObjekt& source)
    : BaseObjekt(source), AttachPointOwner(), m_objektManager(source.m_objektManager),
      m_worldPosition(source.m_worldPosition), m_positionOffset(source.m_positionOffset),
      m_position(source.m_position), m_rotation(source.m_rotation), m_scale(source.m_scale),
      m_worldMatrix(source.m_worldMatrix), m_boundingBox(source.m_boundingBox),
      m_boundingSphere(source.m_boundingSphere), m_autoSwitchLights(source.m_autoSwitchLights),
      m_lightsOn(source.m_lightsOn), m_lightType(source.m_lightType), m_transparent(source.m_transparent),
      m_alpha(source.m_alpha), m_farDist(source.m_farDist), m_farDistEnabled(source.m_farDistEnabled),
      m_generated(source.m_generated), m_generatorName(source.m_generatorName), m_effect(source.m_effect),
      m_effectBundle(source.m_effectBundle), m_renderPasses(source.m_renderPasses),
      m_skyTexture(source.m_skyTexture), m_useStandardEnv(source.m_useStandardEnv),
      m_billboard(source.m_billboard), m_moveWithCamera(source.m_moveWithCamera),
      m_preTransform(source.m_preTransform), m_priority(source.m_priority), m_maskColor(source.m_maskColor),
      m_insertInSceneGraph(source.m_insertInSceneGraph), m_ambientSounds(source.m_ambientSounds),
      m_ambientSoundsMin(source.m_ambientSoundsMin), m_ambientSoundsMax(source.m_ambientSoundsMax),
      m_keptClassData(source.m_keptClassData), m_keptTextures(source.m_keptTextures) {
    m_instanceSource = this;
    for (PlayableSound* sound : source.m_sounds)
        m_sounds.push_back(new PlayableSound(*sound));
    for (AttachPoint* p : source.m_cameraAttachPoints)
        m_cameraAttachPoints.push_back(new AttachPoint(*p));
    for (LightAttachPoint* p : source.m_lightAttachPoints) {
        m_lightAttachPoints.push_back(new LightAttachPoint(*p));
        m_lightAttachPoints.back()->drawEffectiveTimes();
    }
    updateWorldMatrix();
    const_cast<WorldObjekt&>(source).addInstance(this);
}

WorldObjekt::~WorldObjekt() {
    for (AttachPoint* p : m_cameraAttachPoints)
        p->release();
    m_cameraAttachPoints.clear();
    for (LightAttachPoint* p : m_lightAttachPoints)
        p->release();
    m_lightAttachPoints.clear();
    for (PlayableSound* sound : m_sounds)
        sound->release();
    m_sounds.clear();
    if (!m_instances.empty()) {
        // The first member takes the group over.
        WorldObjekt* heir = m_instances.begin()->second;
        heir->m_instanceSource = heir;
        for (auto& entry : m_instances) {
            heir->addInstance(entry.second);
            entry.second->sigDestroyed.disconnect(this);
        }
        m_instances.clear();
    }
}

bool WorldObjekt::addInstance(WorldObjekt* objekt) {
    if (!objekt)
        return false;
    WorldObjekt* source = this;
    while (true) {
        if (objekt == source)
            return false;
        WorldObjekt* next = source->m_instanceSource;
        if (!next || next == source)
            break;
        source = next;
    }
    if (source->m_instances.count(objekt->getId()))
        return false;
    objekt->sigDestroyed.connect(source, &WorldObjekt::onInstanceDestroyed);
    objekt->setInstanceSource(source);
    source->m_instances[objekt->getId()] = objekt;
    return true;
}

void WorldObjekt::setInstanceSource(WorldObjekt* source) {
    m_instanceSource = source;
    if (!source)
        return;
    // Groups stay flat: what this object held moves to the new source.
    std::unordered_map<uint32_t, WorldObjekt*> held;
    held.swap(m_instances);
    for (auto& entry : held) {
        entry.second->sigDestroyed.disconnect(this);
        source->addInstance(entry.second);
    }
}

void WorldObjekt::onInstanceDestroyed(NamedObject* objekt) {
    if (objekt)
        m_instances.erase(objekt->getId());
}

bool WorldObjekt::intersectRay(const D3DXVECTOR3&, const D3DXVECTOR3&, const float&, float&) { return false; }

const BoundingBox& WorldObjekt::getVisibleBoundingBox(Camera&) { return getBoundingBox(); }

void WorldObjekt::setSceneGraph(WorldSceneGraph* graph) {
    m_sceneGraph = graph;
    if (!m_autoSwitchLights)
        return;
    if (!graph)
        switchLightsOff();
    else if (m_lightsOn)
        switchLightsOn();
}

void WorldObjekt::setOctreeNode(OctreeNode* node) {
    if (m_autoSwitchLights) {
        if (!node)
            switchLightsOff();
        else if (!m_octreeNode && m_lightsOn)
            switchLightsOn();
    }
    m_octreeNode = node;
}

namespace {

XMLNode* vectorChild(XMLNode& parent, const wchar_t* name, const float* v, int count) {
    static const wchar_t* const axes[] = {L"X", L"Y", L"Z", L"W"};
    XMLNode* child = parent.addChild(new XMLNode(name));
    for (int i = 0; i < count; ++i)
        child->addAttribute(new XMLAttribute(axes[i], v[i]));
    return child;
}

uint32_t packedColour(const D3DXCOLOR& c) {
    auto byte = [](float v) -> uint32_t {
        if (v >= 1.0f)
            return 255;
        if (v <= 0.0f)
            return 0;
        return static_cast<uint32_t>(v * 255.0f + 0.5f);
    };
    return byte(c.a) << 24 | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

// The mask as base-2 digits, the form the reader takes ("0" for none).
std::wstring binaryText(uint32_t value) {
    std::wstring digits;
    do {
        digits.insert(digits.begin(), (value & 1) ? L'1' : L'0');
        value >>= 1;
    } while (value);
    return digits;
}

} // namespace

void RenderPassEntry::save(XMLNode& node) const {
    node.setName(m_name);
    node.addAttribute(new XMLAttribute(L"ENABLED", m_enabled));
    for (const RenderPassEntry& child : m_children)
        child.save(*node.addChild(new XMLNode(L"RENDERPASS")));
}

void RenderPassList::save(XMLNode& node) const {
    node.addAttribute(new XMLAttribute(L"DEFAULT", m_default));
    for (const RenderPassEntry& entry : m_entries)
        entry.save(*node.addChild(new XMLNode(L"RENDERPASS")));
}

void WorldObjekt::writeType(XMLNode& node, const std::wstring& type) {
    if (XMLAttribute* a = node.findAttribute(L"TYPE"))
        a->setValue(type);
    else
        node.addAttribute(new XMLAttribute(L"TYPE", type));
}

XMLNode& WorldObjekt::texturesNode(XMLNode& node) {
    if (XMLNode* t = node.findChild(L"TEXTURES"))
        return *t;
    return *node.addChild(new XMLNode(L"TEXTURES"));
}

void WorldObjekt::keepClassData(const XMLNode& node, const wchar_t* child,
                                const std::vector<const wchar_t*>& textureKeys) {
    m_keptClassData.clear();
    m_keptTextures.clear();
    if (const XMLNode* data = node.findChild(child))
        m_keptClassData.push_back(*data);
    if (const XMLNode* textures = node.findChild(L"TEXTURES"))
        for (const wchar_t* key : textureKeys)
            if (const XMLAttribute* a = textures->findAttribute(key))
                m_keptTextures.emplace_back(key, a->getValue());
}

void WorldObjekt::writeClassData(XMLNode& node, const std::wstring& type) const {
    writeType(node, type);
    for (const XMLNode& data : m_keptClassData)
        node.addChild(new XMLNode(data));
    if (m_keptTextures.empty())
        return;
    XMLNode& textures = texturesNode(node);
    for (const auto& [key, value] : m_keptTextures)
        textures.addAttribute(new XMLAttribute(key, value));
}

void WorldObjekt::save(XMLNode& node) {
    NamedObject::save(node);
    node.addAttribute(new XMLAttribute(L"TYPE", std::wstring()));
    XMLNode* base = node.addChild(new XMLNode(L"BASE_DATA"));
    std::wstring far = m_farDistEnabled ? L"1" : L"0";
    for (float v : {m_farDist.nearStart, m_farDist.nearEnd, m_farDist.farStart, m_farDist.farEnd})
        far += L" " + XMLProperty(v).getValue();
    base->addAttribute(new XMLAttribute(L"FAR_DIST", far));
    base->addAttribute(new XMLAttribute(L"TRANSPARENT", m_transparent));
    base->addAttribute(new XMLAttribute(L"ALPHA", m_alpha));
    base->addAttribute(new XMLAttribute(L"MASK_COLOR"))->setHex(packedColour(m_maskColor));
    base->addAttribute(new XMLAttribute(L"BILLBOARD", m_billboard));
    base->addAttribute(new XMLAttribute(L"MOVE_WITH_CAMERA", m_moveWithCamera));
    if (m_effectBundle)
        base->addAttribute(new XMLAttribute(L"EFFECT", m_effectBundle->getName()));
    base->addAttribute(new XMLAttribute(L"PRIORITY", m_priority));
    base->addAttribute(new XMLAttribute(L"INSERT_IN_SCENEGRAPH", m_insertInSceneGraph));
    vectorChild(*base, L"POSITION", &m_position.x, 3);
    vectorChild(*base, L"SCALE", &m_scale.x, 3);
    vectorChild(*base, L"ROTATION_QUAT", &m_rotation.x, 4);
    m_renderPasses.save(*base->addChild(new XMLNode(L"RENDERPASSES")));
    XMLNode* lights = base->addChild(new XMLNode(L"LIGHT_PARAMS"));
    lights->addAttribute(new XMLAttribute(L"LIGHTS_ON", m_lightsOn));
    lights->addAttribute(new XMLAttribute(L"AUTO_SWITCH_LIGHTS", m_autoSwitchLights));
    lights->addAttribute(new XMLAttribute(L"LIGHT_TYPE", binaryText(m_lightType)));
    for (LightAttachPoint* p : m_lightAttachPoints)
        p->save(*lights->addChild(new XMLNode(L"LIGHT_ATTACH")));
    for (AttachPoint* p : m_cameraAttachPoints)
        if (p->getName() != L"DEFAULT")
            p->save(*base->addChild(new XMLNode(L"CAMERA_ATTACH")));

    XMLNode* textures = node.addChild(new XMLNode(L"TEXTURES"));
    if (m_skyTexture)
        textures->addAttribute(new XMLAttribute(L"TEX_SKY", m_skyTexture->getName()));
    else
        textures->addAttribute(new XMLAttribute(L"USE_STANDARD_ENV", m_useStandardEnv));
    XMLNode* sounds = node.addChild(new XMLNode(L"SOUNDS"));
    for (PlayableSound* sound : m_sounds)
        sound->save(*sounds->addChild(new XMLNode(L"SOUND")));
    XMLNode* ambient = node.addChild(new XMLNode(L"AMBIENT_SOUNDS"));
    for (const std::wstring& name : m_ambientSounds)
        ambient->addProperty(new XMLProperty(name));
    ambient->addAttribute(new XMLAttribute(L"ANZ_SOUNDS_MIN", m_ambientSoundsMin));
    ambient->addAttribute(new XMLAttribute(L"ANZ_SOUNDS_MAX", m_ambientSoundsMax));
}

} // namespace Ostrel
