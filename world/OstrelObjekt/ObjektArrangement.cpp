// Object arrangements: copies of registered source objects, listed one by
// one, scattered in a box or where a terrain parameter allows, lined up
// along a spline or set at the trees a forest planted. The number and order
// of the deal generator's draws are part of the layout: one seed always gives
// one world.

#include "core/Logger.h"
#include "core/Spline.h"
#include "core/SplineManager.h"
#include "core/data/XMLNode.h"
#include "engine/OstrelEngine.h"
#include "platform/crt/Random.h"
#include "world/OstrelObjekt/BaumObjekt.h"
#include "world/OstrelObjekt/ObjektManager.h"
#include "world/scene/SceneGraph.h"
#include "world/terrain/HeightMap.h"
#include "world/terrain/Parameter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>

namespace Ostrel {

namespace {

// Factor from degrees to radians, pi / 180. The angles in the entries are handled in degrees and
// converted where a D3DX rotation is built.
constexpr float kArrangeDegree = 0.017453292f;
// Placement tries of one "PARAMETER" instance before the node gives up: a
// parameter below one half wherever it is sampled would otherwise hold the
// reader for ever.
constexpr uint32_t kMaxPlacementTries = 100000;

// Keeps the assigned manager in a function static, so it exists from the first use on whatever the
// order of start-up. It is shared by every ObjektManager and stays null until setSplineManager is
// called.
SplineManager*& splineManagerSetting() {
    static SplineManager* splines = nullptr;
    return splines;
}

float arrangeFloat(const XMLNode& node, const wchar_t* key, float fallback) {
    const XMLAttribute* a = node.findAttribute(key);
    return a ? a->asFloat() : fallback;
}

bool arrangeBool(const XMLNode& node, const wchar_t* key, bool fallback) {
    const XMLAttribute* a = node.findAttribute(key);
    return a ? a->asBool() : fallback;
}

// Instances one node may make: a count of thousands of millions in a file
// would otherwise exhaust the memory.
constexpr int32_t kMaxArrangementCount = 100000;

// "ANZAHL" as a count; a negative one asks for nothing.
uint32_t arrangeCount(const XMLNode& node) {
    // A missing key counts as 0, so the node makes nothing. A count above the limit is lowered
    // with a warning rather than refused: 250000 makes 100000 instances.
    const XMLAttribute* a = node.findAttribute(L"ANZAHL");
    const int32_t n = a ? a->asInt() : 0;
    if (n > kMaxArrangementCount) {
        logWarning(L"object arrangement: ANZAHL " + std::to_wstring(n) + L" lowered to " +
                   std::to_wstring(kMaxArrangementCount));
        return uint32_t(kMaxArrangementCount);
    }
    return n > 0 ? uint32_t(n) : 0u;
}

// Three attributes of a child, each left as it was when missing.
D3DXVECTOR3 arrangeTriple(const XMLNode& node, const wchar_t* child, const wchar_t* a, const wchar_t* b,
                          const wchar_t* c, const D3DXVECTOR3& fallback) {
    D3DXVECTOR3 v = fallback;
    // A missing child leaves the whole fallback, a missing attribute only its own component: X="5"
    // alone over (1, 1, 1) gives (5, 1, 1).
    if (const XMLNode* n = node.findChild(child)) {
        v.x = arrangeFloat(*n, a, v.x);
        v.y = arrangeFloat(*n, b, v.y);
        v.z = arrangeFloat(*n, c, v.z);
    }
    return v;
}

HeightMap* arrangeHeightMap(const XMLNode& node, ObjektManager& manager) {
    // The result is null without the key, for an unknown name and for an object that is no height
    // map; the arrangements then place without terrain.
    const XMLAttribute* a = node.findAttribute(L"HEIGHTMAP");
    return a ? dynamic_cast<HeightMap*>(manager.getObjekt(a->getValue())) : nullptr;
}

// Without the key the floor is the lowest finite float, which leaves ordinary heights unchanged.
float arrangeMinY(const XMLNode& node) { return arrangeFloat(node, L"MIN_Y", -FLT_MAX); }

// The picked source's index: the first cumulative probability not below the
// draw; the list's size when none is, before clamping.
size_t pickArrangementSource(const ArrangementSources& sources) {
    // The generator's largest value is 32767, so the draw covers 0 to 1 with both ends included.
    // With cumulative values 0.25 and 1.0, a draw of 8191 (0.24998) picks the first source and
    // 8192 (0.25001) the second.
    const double u = double(crt::rand()) / 32767.0;
    size_t index = sources.size();
    // The probabilities must already be cumulative and rising, as loadArrangement leaves them.
    // Rounding can keep the last one just below 1, so that a draw of 1 finds nothing; the size
    // returned then becomes the last source in clampSource.
    for (size_t i = 0; i < sources.size(); ++i)
        if (sources[i].probability >= u) {
            index = i;
            break;
        }
    return index;
}

// Brings any index, including negative ones from the file, into the list. The list must not be
// empty, since the upper bound would then lie below the lower one; loadArrangement returns before
// that can happen.
size_t clampSource(int64_t index, const ArrangementSources& sources) {
    return size_t(std::clamp<int64_t>(index, 0, int64_t(sources.size()) - 1));
}

// A copy of the source in its instance group, named after it; null when the source cannot be copied.
WorldObjekt* makeInstance(WorldObjekt* source) {
    WorldObjekt* copy = source->clone();
    if (!copy)
        return nullptr;
    // The copy joins the source's group before it is registered with the manager. Its name is
    // built from its own id, which keeps the names of copies of one source apart.
    source->addInstance(copy);
    copy->setName(source->getName() + L"_INSTANZ_" + std::to_wstring(copy->getId()));
    return copy;
}

float drawInRange(float min, float max) {
    const float u = float(crt::rand()) / 32767.0f;
    // Runs downwards: a draw of 0 gives max and a full draw gives min. Between 2 and 6, a draw of
    // 0.25 gives 6 + 0.25 * (2 - 6) = 5. One number is used up even when both bounds are equal, so
    // changing a range does not shift later draws.
    return max + u * (min - max);
}

// Three components drawn one by one; with the symmetric rule one more draw
// sets all three between the bounds, keeping their proportions.
D3DXVECTOR3 drawScale(const D3DXVECTOR3& min, const D3DXVECTOR3& max, bool symmetric) {
    D3DXVECTOR3 s(drawInRange(min.x, max.x), drawInRange(min.y, max.y), drawInRange(min.z, max.z));
    // The three values drawn above are thrown away here, yet their draws still count, so the
    // symmetric rule uses four numbers and the other three. Every axis gets the same fraction t:
    // from (1, 1, 1) to (3, 5, 2) with t = 0.5 the scale is (2, 3, 1.5).
    if (symmetric) {
        const float t = 1.0f - float(crt::rand()) / 32767.0f;
        s = min + t * (max - min);
    }
    return s;
}

// The rotation that tips up onto the terrain's normal at the position.
D3DXQUATERNION terrainTilt(HeightMap& terrain, const D3DXVECTOR3& position) {
    D3DXVECTOR3 n = terrain.getNormalAt(position, false);
    D3DXQUATERNION tilt;
    D3DXQuaternionIdentity(&tilt);
    // A normal of length zero has no direction to lean to, so the instance stays upright.
    if (D3DXVec3LengthSq(&n) <= 0.0f)
        return tilt;
    D3DXVec3Normalize(&n, &n);
    // The clamp guards acos against a normalised component that rounding has pushed slightly past
    // 1, which would give a NaN.
    const double angle = std::acos(std::clamp(double(n.y), -1.0, 1.0));
    // This is the cross product of up and the normal, so it lies level. For the normal (0.6, 0.8,
    // 0) it is (0, 0, -0.6) and the angle is about 36.9 degrees. A normal pointing straight up or
    // straight down leaves no axis, and the tilt stays the identity.
    const D3DXVECTOR3 axis(n.z, 0.0f, -n.x);
    if (angle == 0.0 || D3DXVec3LengthSq(&axis) <= 0.0f)
        return tilt;
    // A turn by the angle about up x n takes the up axis onto the normal; the
    // opposite turn would lean every instance as far the other way.
    D3DXQuaternionRotationAxis(&tilt, &axis, float(angle));
    return tilt;
}

D3DXQUATERNION tiltToTerrain(HeightMap& terrain, const D3DXVECTOR3& position, float yaw, float pitch, float roll) {
    const D3DXQUATERNION tilt = terrainTilt(terrain, position);
    D3DXQUATERNION turn, out;
    D3DXQuaternionRotationYawPitchRoll(&turn, yaw, pitch, roll);
    D3DXQuaternionMultiply(&out, &tilt, &turn);
    return out;
}

// Angle of a level direction, counted from +x towards +z, in the range from above -90 up to 270.
// Since atan covers only the right half, the left half gets 180 added: (-1, -1) gives 45 + 180 =
// 225, while (1, -1) gives -45. A zero vector ends at 90 through the branch for x equal to 0.
float getHeadingDegrees(float x, float z) {
    D3DXVECTOR2 v(x, z);
    if (D3DXVec2LengthSq(&v) > 0.0f)
        D3DXVec2Normalize(&v, &v);
    const float toDegrees = 57.29577951f;
    if (v.x >= 0.0f) {
        if (v.x == 0.0f)
            return v.y >= 0.0f ? 90.0f : 270.0f;
        return std::atan(v.y / v.x) * toDegrees;
    }
    return std::atan(v.y / v.x) * toDegrees + 180.0f;
}

} // namespace

void ObjektManager::setSplineManager(SplineManager* splines) { splineManagerSetting() = splines; }

SplineManager* ObjektManager::getSplineManager() {
    // A manager set by hand goes before the engine's own. Null is possible when neither exists,
    // and arrangeAlongSpline then places nothing.
    if (splineManagerSetting())
        return splineManagerSetting();
    OstrelEngine* engine = OstrelEngine::getInstance();
    return engine ? engine->getSplineManager() : nullptr;
}

// Last step of each builder. Only an instance that addObjekt accepts is marked as generated and
// put into the result; the builders ignore a refusal and go on with the next one.
bool ObjektManager::registerInstance(WorldObjekt* instance, WorldObjekt* source, std::vector<WorldObjekt*>& out,
                                     const std::wstring* generator) {
    if (!addObjekt(instance, true))
        return false;
    if (generator)
        instance->setGenerated(*generator);
    out.push_back(instance);
    // The instance follows its source: it enters the scene graph only when the source is in one
    // and this manager has one.
    if (source->getSceneGraph() && m_sceneGraph)
        m_sceneGraph->addObject(instance, true);
    return true;
}

// Collects the sources, turns their weights into cumulative probabilities and hands the same list
// to each builder. Sources must be registered before the arrangement is read, because they are
// looked up by name here.
std::vector<WorldObjekt*> ObjektManager::loadArrangement(XMLNode& entry) {
    ArrangementSources sources;
    double total = 0.0;
    const uint32_t count = entry.countChildren(L"SRC_OBJECT");
    for (uint32_t i = 0; i < count; ++i) {
        const XMLNode& child = *entry.findChild(L"SRC_OBJECT", int32_t(i));
        const XMLAttribute* name = child.findAttribute(L"NAME");
        WorldObjekt* objekt = name ? getObjekt(name->getValue()) : nullptr;
        const XMLAttribute* prop = child.findAttribute(L"PROP");
        const double weight = prop ? prop->asDouble() : 1.0;
        // An unknown source is left out together with its weight, so the remaining ones share the
        // full range. Indices such as "OBJEKT_OVERRIDE" therefore count only the sources that were
        // found.
        if (!objekt)
            continue;
        sources.push_back(ArrangementSource{objekt, weight});
        total += weight;
    }
    std::vector<WorldObjekt*> result;
    if (sources.empty())
        return result;
    double running = 0.0;
    for (ArrangementSource& s : sources) {
        // Replaces each weight by the running sum of shares: weights of 2, 1 and 1 become 0.5,
        // 0.75 and 1.0.
        running += s.probability / total;
        s.probability = running;
    }
    using Builder = std::vector<WorldObjekt*> (ObjektManager::*)(XMLNode&, const ArrangementSources&);
    // The table fixes the order of the work: all "INSTANZEN" nodes first and all "TREE" nodes
    // last, wherever they stand in the entry. The builders draw from one generator, so another
    // order would change the layout of existing worlds.
    const std::pair<const wchar_t*, Builder> kinds[] = {{L"INSTANZEN", &ObjektManager::arrangeInstances},
                                                        {L"RANDOM", &ObjektManager::arrangeRandom},
                                                        {L"SPLINE", &ObjektManager::arrangeAlongSpline},
                                                        {L"PARAMETER", &ObjektManager::arrangeByParameter},
                                                        {L"TREE", &ObjektManager::arrangeTrees}};
    for (const auto& kind : kinds) {
        const uint32_t nodes = entry.countChildren(kind.first);
        for (uint32_t i = 0; i < nodes; ++i) {
            std::vector<WorldObjekt*> made = (this->*kind.second)(*entry.findChild(kind.first, int32_t(i)), sources);
            result.insert(result.end(), made.begin(), made.end());
        }
    }
    return result;
}

std::vector<WorldObjekt*> ObjektManager::arrangeInstances(XMLNode& node, const ArrangementSources& sources) {
    std::vector<WorldObjekt*> out;
    const bool rotateXZ = arrangeBool(node, L"ROTATE_XZ", false);
    HeightMap* terrain = arrangeHeightMap(node, *this);
    const float minY = arrangeMinY(node);
    const uint32_t count = node.countChildren(L"INSTANZ");
    for (uint32_t k = 0; k < count; ++k) {
        const XMLNode& entry = *node.findChild(L"INSTANZ", int32_t(k));
        // The draw is made before the override is looked at, so an instance with a fixed source
        // still uses up one number and the ones after it keep their choice.
        int64_t index = int64_t(pickArrangementSource(sources));
        if (const XMLAttribute* o = entry.findAttribute(L"OBJEKT_OVERRIDE"))
            index = o->asInt();
        WorldObjekt* source = sources[clampSource(index, sources)].objekt;
        WorldObjekt* instance = makeInstance(source);
        if (!instance)
            break;
        const bool multiply = arrangeBool(entry, L"MULTIPLY_SCALES", false);
        D3DXVECTOR3 position = arrangeTriple(entry, L"POSITION", L"X", L"Y", L"Z", instance->getPosition());
        // With a terrain, "POSITION_PARAM" replaces the position by the terrain point at those
        // parameters. Without that child, Y counts as a height above the ground: a Y of 2 over
        // ground at 30 ends at 32. Without a terrain the position stays as given.
        const XMLNode* param = entry.findChild(L"POSITION_PARAM");
        if (param && terrain)
            position = terrain->getPosition(D3DXVECTOR2(arrangeFloat(*param, L"X", 0.0f), arrangeFloat(*param, L"Y", 0.0f)));
        else if (terrain)
            position.y += terrain->getHeightAt(position);
        // Written as a negated comparison so that a NaN height, for which every comparison is
        // false, also ends at the floor.
        if (!(position.y > minY))
            position.y = minY;
        instance->setPosition(position);
        D3DXVECTOR3 scale = instance->getScale();
        if (const XMLNode* s = entry.findChild(L"SCALE")) {
            const wchar_t* keys[3] = {L"X", L"Y", L"Z"};
            // The scale starts from the copy's own, and "MULTIPLY_SCALES" decides whether a key
            // multiplies or replaces it: a scale of 2 with a key of 1.5 gives 3 or 1.5. The
            // indexing relies on x, y and z lying one after another in the vector.
            for (int c = 0; c < 3; ++c)
                if (const XMLAttribute* a = s->findAttribute(keys[c]))
                    (&scale.x)[c] = multiply ? (&scale.x)[c] * a->asFloat() : a->asFloat();
        }
        instance->setScale(scale);
        D3DXVECTOR3 ypr(0.0f, 0.0f, 0.0f);
        if (entry.findChild(L"ROTATION")) {
            ypr = arrangeTriple(entry, L"ROTATION", L"YAW", L"PITCH", L"ROLL", ypr);
            instance->setRotationYawPitchRoll(ypr);
        }
        // Comes after "ROTATION" and so replaces it when both are there. The values are normalised
        // first, because a file may hold rounded ones and a rotation needs unit length.
        if (const XMLNode* q = entry.findChild(L"ROTATION_QUAT")) {
            D3DXQUATERNION rotation(arrangeFloat(*q, L"X", 0.0f), arrangeFloat(*q, L"Y", 0.0f),
                                    arrangeFloat(*q, L"Z", 0.0f), arrangeFloat(*q, L"W", 1.0f));
            D3DXQuaternionNormalize(&rotation, &rotation);
            instance->setRotationQuaternion(rotation);
        }
        // Set last, so it takes the place of both rotations above. It is built from the yaw, pitch
        // and roll, which are zero when there is no "ROTATION" child.
        if (terrain && rotateXZ)
            instance->setRotationQuaternion(tiltToTerrain(*terrain, position, ypr.x * kArrangeDegree,
                                                          ypr.y * kArrangeDegree, ypr.z * kArrangeDegree));
        registerInstance(instance, source, out);
    }
    return out;
}

std::vector<WorldObjekt*> ObjektManager::arrangeRandom(XMLNode& node, const ArrangementSources& sources) {
    std::vector<WorldObjekt*> out;
    const uint32_t count = arrangeCount(node);
    const bool symmetric = arrangeBool(node, L"SCALE_SYMETRIC", true);
    const D3DXVECTOR3 zero(0.0f, 0.0f, 0.0f), one(1.0f, 1.0f, 1.0f);
    const D3DXVECTOR3 minPos = arrangeTriple(node, L"MINPOS", L"X", L"Y", L"Z", zero);
    const D3DXVECTOR3 maxPos = arrangeTriple(node, L"MAXPOS", L"X", L"Y", L"Z", zero);
    const D3DXVECTOR3 minScale = arrangeTriple(node, L"MINSCALE", L"X", L"Y", L"Z", one);
    const D3DXVECTOR3 maxScale = arrangeTriple(node, L"MAXSCALE", L"X", L"Y", L"Z", one);
    const D3DXVECTOR3 minRot = arrangeTriple(node, L"MINROT", L"YAW", L"PITCH", L"ROLL", zero);
    const D3DXVECTOR3 maxRot = arrangeTriple(node, L"MAXROT", L"YAW", L"PITCH", L"ROLL", zero);
    // Each round draws three numbers for the position, three or four for the scale, three for the
    // rotation and one for the source, so ten or eleven here. The source is picked last; moving
    // the pick up would change every layout read from existing files.
    for (uint32_t k = 0; k < count; ++k) {
        D3DXVECTOR3 position;
        position.x = drawInRange(minPos.x, maxPos.x);
        position.y = drawInRange(minPos.y, maxPos.y);
        position.z = drawInRange(minPos.z, maxPos.z);
        const D3DXVECTOR3 scale = drawScale(minScale, maxScale, symmetric);
        D3DXVECTOR3 ypr;
        ypr.x = drawInRange(minRot.x, maxRot.x);
        ypr.y = drawInRange(minRot.y, maxRot.y);
        ypr.z = drawInRange(minRot.z, maxRot.z);
        WorldObjekt* source = sources[clampSource(int64_t(pickArrangementSource(sources)), sources)].objekt;
        WorldObjekt* instance = makeInstance(source);
        if (!instance)
            break;
        // The drawn values replace the transform copied from the source, so its own scale has no
        // part in the result.
        instance->setPosition(position);
        instance->setScale(scale);
        instance->setRotationYawPitchRoll(ypr);
        registerInstance(instance, source, out);
    }
    return out;
}

std::vector<WorldObjekt*> ObjektManager::arrangeByParameter(XMLNode& node, const ArrangementSources& sources) {
    std::vector<WorldObjekt*> out;
    XMLNode* definition = node.findChild(L"PARAMETER");
    // The parameter is built from the definition for this node alone and is freed on every way
    // out. Without a usable definition the node makes nothing.
    std::unique_ptr<Parameter> parameter(definition ? Parameter::create(*definition) : nullptr);
    if (!parameter)
        return out;
    const uint32_t count = arrangeCount(node);
    const bool symmetric = arrangeBool(node, L"SCALE_SYMETRIC", true);
    const bool rotateXZ = arrangeBool(node, L"ROTATE_XZ", false);
    HeightMap* terrain = arrangeHeightMap(node, *this);
    const float minY = arrangeMinY(node);
    const D3DXVECTOR3 zero(0.0f, 0.0f, 0.0f), one(1.0f, 1.0f, 1.0f);
    const D3DXVECTOR3 minScale = arrangeTriple(node, L"MINSCALE", L"X", L"Y", L"Z", one);
    const D3DXVECTOR3 maxScale = arrangeTriple(node, L"MAXSCALE", L"X", L"Y", L"Z", one);
    const D3DXVECTOR3 minRot = arrangeTriple(node, L"MINROT", L"YAW", L"PITCH", L"ROLL", zero);
    const D3DXVECTOR3 maxRot = arrangeTriple(node, L"MAXROT", L"YAW", L"PITCH", L"ROLL", zero);
    for (uint32_t k = 0; k < count; ++k) {
        D3DXVECTOR2 uv(0.0f, 0.0f);
        bool placed = false;
        for (uint32_t tries = 0; tries < kMaxPlacementTries && !placed; ++tries) {
            // Both coordinates lie between 0 and 1. Each failed try costs two numbers, so a change
            // to the parameter moves the draws of all later instances as well.
            uv.x = 1.0f - float(crt::rand()) / 32767.0f;
            uv.y = 1.0f - float(crt::rand()) / 32767.0f;
            placed = parameter->evaluate(uv) >= 0.5f;
        }
        // Nowhere the parameter allows: the node ends with what it made.
        if (!placed)
            break;
        WorldObjekt* source = sources[clampSource(int64_t(pickArrangementSource(sources)), sources)].objekt;
        WorldObjekt* instance = makeInstance(source);
        if (!instance)
            break;
        // Without a terrain the parameters serve directly as x and z, which puts all instances
        // into the unit square at height 0.
        D3DXVECTOR3 position = terrain ? terrain->getPosition(uv) : D3DXVECTOR3(uv.x, 0.0f, uv.y);
        if (!(position.y > minY))
            position.y = minY;
        instance->setPosition(position);
        instance->setScale(drawScale(minScale, maxScale, symmetric));
        const float yaw = drawInRange(minRot.x, maxRot.x) * kArrangeDegree;
        D3DXQUATERNION rotation;
        // Leaning on the terrain uses only the drawn yaw. Pitch and roll are then not drawn at
        // all, so "ROTATE_XZ" shortens the sequence by two numbers per instance.
        if (terrain && rotateXZ) {
            rotation = tiltToTerrain(*terrain, position, yaw, 0.0f, 0.0f);
        } else {
            const float pitch = drawInRange(minRot.y, maxRot.y) * kArrangeDegree;
            const float roll = drawInRange(minRot.z, maxRot.z) * kArrangeDegree;
            D3DXQuaternionRotationYawPitchRoll(&rotation, yaw, pitch, roll);
        }
        instance->setRotationQuaternion(rotation);
        registerInstance(instance, source, out);
    }
    return out;
}

std::vector<WorldObjekt*> ObjektManager::arrangeAlongSpline(XMLNode& node, const ArrangementSources& sources) {
    std::vector<WorldObjekt*> out;
    const XMLAttribute* nameKey = node.findAttribute(L"SPLINE_NAME");
    const uint32_t count = arrangeCount(node);
    const float minDist = arrangeFloat(node, L"MIN_DIST", 0.0f);
    const float maxDist = arrangeFloat(node, L"MAX_DIST", 2147483648.0f);
    const float startPos = arrangeFloat(node, L"START_POS", 0.0f);
    const float startParam = arrangeFloat(node, L"START_PARAM", 0.0f);
    const bool exact = arrangeBool(node, L"USE_EXACT_DISTANCE", true);
    HeightMap* terrain = arrangeHeightMap(node, *this);
    const bool onTerrain = arrangeBool(node, L"PLACE_ON_HEIGHTMAP", false);
    const float minY = arrangeMinY(node);
    const bool rotateY = arrangeBool(node, L"ROTATE_Y", false);
    const float rotationOffset = arrangeFloat(node, L"ROTATION_Y_OFFSET", 0.0f);
    const bool rotateXZ = arrangeBool(node, L"ROTATE_XZ", false);
    const bool symmetric = arrangeBool(node, L"SCALE_SYMETRIC", true);
    const D3DXVECTOR3 zero(0.0f, 0.0f, 0.0f), one(1.0f, 1.0f, 1.0f);
    // Shifts as (direction, normal, binormal).
    const D3DXVECTOR3 minShift = arrangeTriple(node, L"MIN_VERSCHIEBUNG", L"DIR", L"NORM", L"BINORM", zero);
    const D3DXVECTOR3 maxShift = arrangeTriple(node, L"MAX_VERSCHIEBUNG", L"DIR", L"NORM", L"BINORM", zero);
    const D3DXVECTOR3 minScale = arrangeTriple(node, L"MINSCALE", L"X", L"Y", L"Z", one);
    const D3DXVECTOR3 maxScale = arrangeTriple(node, L"MAXSCALE", L"X", L"Y", L"Z", one);
    const D3DXVECTOR3 minRot = arrangeTriple(node, L"MINROT", L"YAW", L"PITCH", L"ROLL", zero);
    const D3DXVECTOR3 maxRot = arrangeTriple(node, L"MAXROT", L"YAW", L"PITCH", L"ROLL", zero);

    SplineManager* splines = getSplineManager();
    const Spline* found = nameKey && splines ? splines->findSpline(nameKey->getValue()) : nullptr;
    if (!found)
        return out;
    // A copy, since "CHANGE_SPLINE" moves the control points and the manager's spline may serve
    // other arrangements.
    Spline spline(*found);
    if (const XMLNode* change = node.findChild(L"CHANGE_SPLINE")) {
        const float sx = arrangeFloat(*change, L"PARAM_S_X", 1.0f), sy = arrangeFloat(*change, L"PARAM_S_Y", 1.0f);
        for (SplineControlPoint& p : spline.getControlPoints()) {
            // The divisors scale the points down, for a terrain into its parameters: x = 512 with
            // "PARAM_S_X" 1024 becomes 0.5 before the terrain turns it into a position.
            // "PARAM_S_Y" divides z, the second level axis.
            p.m_position.x /= sx;
            p.m_position.z /= sy;
            if (terrain)
                p.m_position = terrain->getPosition(D3DXVECTOR2(p.m_position.x, p.m_position.z));
            if (!(p.m_position.y > minY))
                p.m_position.y = minY;
        }
        // Called once after all points have moved and before the length is read below.
        spline.update();
    }
    const float L = spline.getLength();
    // Negated so that a NaN length is caught too. A count of zero would divide by zero below.
    if (count == 0 || !(L > 0.0f) || !std::isfinite(L))
        return out;
    // Even spacing, then held within the limits; the minimum is applied last and wins over a
    // smaller maximum. A length of 100 for 10 instances gives 10. A "MAX_DIST" of 4 leaves 4, and
    // the row ends early; a "MIN_DIST" of 25 leaves room for only four.
    float S = L / float(count);
    if (S > maxDist)
        S = maxDist;
    if (S < minDist)
        S = minDist;
    // Both start keys add up to one offset, measured as a distance along the spline.
    const double D0 = double(startPos) + double(spline.getDistanceAtParam(startParam));
    auto pointAt = [&](float a) {
        // Positions past the end come round to the start. fmod keeps the sign of its first
        // operand, hence the correction: with a length of 100, an offset of -30 and a = 10, the
        // remainder of -20 becomes 80.
        double d = std::fmod(double(a) + D0, double(L));
        if (d < 0.0)
            d += double(L);
        return spline.getPointAt(spline.getParamAtDistance(float(d)));
    };
    auto unitOf = [](const D3DXVECTOR3& v) {
        D3DXVECTOR3 out(0.0f, 0.0f, 0.0f);
        // A zero vector stays zero, where dividing by its length would fill the position with NaN.
        if (D3DXVec3LengthSq(&v) > 0.0f)
            D3DXVec3Normalize(&out, &v);
        return out;
    };

    float a = 0.0f;
    uint32_t i = 0;
    D3DXVECTOR3 next(0.0f, 0.0f, 0.0f), previous(0.0f, 0.0f, 0.0f);
    float shiftDir = 0.0f, shiftNorm = 0.0f, shiftBinorm = 0.0f;
    // The variable a is the way covered from the offset, so the loop ends after at most one round.
    // Each pass places an instance at the point found by the pass before, then looks for the next
    // one.
    while (a < L) {
        const SplineControlPoint point = pointAt(a);
        WorldObjekt* source = sources[clampSource(int64_t(pickArrangementSource(sources)), sources)].objekt;
        WorldObjekt* instance = makeInstance(source);
        if (!instance)
            break;
        const D3DXVECTOR3 normal = unitOf(point.m_normal), binormal = unitOf(point.m_binormal),
                          direction = unitOf(point.m_direction);
        D3DXVECTOR3 position = next;
        // Only the first instance draws its shifts here, in the order binormal, normal, direction;
        // the later ones get theirs at the end of the loop in the opposite order. Both orders are
        // part of the layout.
        if (i == 0) {
            shiftBinorm = drawInRange(minShift.z, maxShift.z);
            shiftNorm = drawInRange(minShift.y, maxShift.y);
            shiftDir = drawInRange(minShift.x, maxShift.x);
            position = point.m_position + shiftDir * direction + shiftNorm * normal + shiftBinorm * binormal;
        }
        if (onTerrain && terrain) {
            // Replaces the height by the ground's plus a lift drawn afresh from the normal range,
            // one more number per instance. The shift along the normal still moves x and z.
            const float lift = drawInRange(minShift.y, maxShift.y);
            position.y = terrain->getHeightAt(position) + lift;
        }
        if (!(position.y > minY))
            position.y = minY;
        instance->setPosition(position);
        // The next gap is measured from where this instance really stands, after the terrain and
        // the floor have changed its height.
        previous = position;
        instance->setScale(drawScale(minScale, maxScale, symmetric));
        D3DXQUATERNION heading;
        D3DXQuaternionIdentity(&heading);
        float yaw = 0.0f, pitch = 0.0f, roll = 0.0f;
        // The heading comes from the binormal and no yaw is drawn then. D3DX turns +x towards -z
        // for a positive yaw, while the heading counts towards +z, hence the minus: a binormal
        // along +z has a heading of 90, and a yaw of -90 turns the x axis onto it.
        if (rotateY)
            D3DXQuaternionRotationYawPitchRoll(
                &heading, -(getHeadingDegrees(binormal.x, binormal.z) + rotationOffset) * kArrangeDegree, 0.0f, 0.0f);
        else
            yaw = drawInRange(minRot.x, maxRot.x) * kArrangeDegree;
        if (terrain && rotateXZ) {
            const D3DXQUATERNION tilt = terrainTilt(*terrain, position);
            // D3DXQuaternionMultiply applies its first operand first, so the instance turns about
            // the upright axis and is tipped onto the slope afterwards. Pitch and roll stay zero
            // in this branch and use no draws.
            D3DXQuaternionMultiply(&heading, &heading, &tilt);
        } else {
            pitch = drawInRange(minRot.y, maxRot.y) * kArrangeDegree;
            roll = drawInRange(minRot.z, maxRot.z) * kArrangeDegree;
        }
        D3DXQUATERNION turn, rotation;
        D3DXQuaternionRotationYawPitchRoll(&turn, yaw, pitch, roll);
        D3DXQuaternionMultiply(&rotation, &heading, &turn);
        instance->setRotationQuaternion(rotation);
        registerInstance(instance, source, out);

        shiftDir = drawInRange(minShift.x, maxShift.x);
        shiftNorm = drawInRange(minShift.y, maxShift.y);
        shiftBinorm = drawInRange(minShift.z, maxShift.z);
        auto shifted = [&](const SplineControlPoint& p) {
            return p.m_position + shiftDir * p.m_direction + shiftNorm * p.m_normal + shiftBinorm * p.m_binormal;
        };
        // The exact rule goes forward in steps of a fiftieth of S until the straight gap between
        // two positions reaches S, which on a bend takes more of the curve than S. It stops after
        // 100 steps, so it goes at most about 2 * S along. The other branch measures S along the
        // curve.
        if (exact) {
            const float small = S / 50.0f;
            for (int32_t step = 0; step < 100; ++step) {
                a += small;
                next = shifted(pointAt(a));
                const D3DXVECTOR3 gap = next - previous;
                if (D3DXVec3Length(&gap) >= S)
                    break;
            }
        } else {
            a += S;
            next = shifted(pointAt(a));
        }
        // The count ends the loop even when a no longer grows, as with a "MAX_DIST" of 0.
        ++i;
        if (i >= count)
            break;
    }
    return out;
}

std::vector<WorldObjekt*> ObjektManager::arrangeTrees(XMLNode& node, const ArrangementSources& sources) {
    std::vector<WorldObjekt*> out;
    const XMLAttribute* countKey = node.findAttribute(L"ANZAHL");
    const int32_t wanted = countKey ? countKey->asInt() : -1;
    const float factor = arrangeFloat(node, L"SCALE_FAKTOR", 1.0f);
    bool randomInstance = arrangeBool(node, L"RANDOM_INSTANCE", true);
    const bool randomTree = arrangeBool(node, L"RANDOM_TREE", true);
    const XMLAttribute* forestName = node.findAttribute(L"BAUMOBJEKT");
    auto* forest = forestName ? dynamic_cast<BaumObjekt*>(getObjekt(forestName->getValue())) : nullptr;
    // -1 (or no count) means every planted tree; any other negative count asks for none.
    if (!forest || wanted < -1)
        return out;
    // The records are this function's own list, so taking some out below does not change the
    // forest.
    std::vector<BaumInstanz> records = forest->collectTrees();
    size_t n = records.size();
    // When every tree is used, picking at random would only change the order, so the draws are
    // saved. Otherwise the count is cut down to the number of trees there are.
    if (wanted == -1)
        randomInstance = false;
    else
        n = std::min(n, size_t(wanted));
    const std::wstring generator = forest->getName();
    for (size_t k = 0; k < n; ++k) {
        BaumInstanz record;
        if (randomInstance) {
            // Each record picked is removed, so no tree is used twice. The list cannot run empty
            // within the loop: n is at most its first size, and each pass takes out one.
            const size_t at = size_t(crt::rand()) % records.size();
            record = records[at];
            records.erase(records.begin() + std::ptrdiff_t(at));
        } else {
            record = records[k];
        }
        // Without "RANDOM_TREE" the record's own type number selects the source and no number is
        // drawn. The fraction is cut off, so 2.9 means source 2, and a number beyond the list
        // becomes the last one.
        int64_t index = randomTree ? int64_t(pickArrangementSource(sources)) : int64_t(std::trunc(record.sizeType.w));
        WorldObjekt* source = sources[clampSource(index, sources)].objekt;
        WorldObjekt* instance = makeInstance(source);
        if (!instance)
            break;
        instance->setPosition(record.position());
        // Three factors meet per axis: the source's scale, the tree's size and the node's factor.
        // 2, 1.5 and 0.5 give 1.5.
        const D3DXVECTOR3& base = instance->getScale();
        instance->setScale(D3DXVECTOR3(base.x * record.sizeType.x * factor, base.y * record.sizeType.y * factor,
                                       base.z * record.sizeType.z * factor));
        instance->setRotationYawPitchRoll(D3DXVECTOR3(record.positionRotation.w, 0.0f, 0.0f));
        // Passing the generator's name marks the instance as made by the forest, which the other
        // builders do not do.
        registerInstance(instance, source, out, &generator);
    }
    return out;
}

} // namespace Ostrel
