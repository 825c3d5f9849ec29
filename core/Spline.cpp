/*
 * Builds curves from XML nodes, ASE text or the mean of two other curves, and evaluates them at a
 * parameter whose whole part selects a control point and whose fraction runs towards the next.
 * After the points are set, update() derives the extension points beyond both ends, the length,
 * the directions and the frames, which evaluation then reads. getPointAt() lets the control point
 * at the start of the segment choose which interpolators fill which components. Those
 * interpolators read the stored control points directly and never call getPointAt(), so evaluation
 * does not recurse. The distance functions work on the straight lines between control points, not
 * on the interpolated curve.
 */
#include "core/Spline.h"

#include "core/files/File.h"
#include "core/Logger.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace Ostrel {

namespace {

// Averaged splines beyond this many points come from a broken count in data.
constexpr int32_t kMaxAveragePoints = 65536;

float distance(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    const D3DXVECTOR3 d = b - a;
    return static_cast<float>(std::sqrt(double(D3DXVec3LengthSq(&d))));
}

// The segment index of a parameter, truncated toward zero; parameters beyond
// the int range (or NaN) are held inside it.
int32_t segmentOf(float t) {
    const float i = std::trunc(t);
    // NaN is the one value unequal to itself; converting it to an integer would be undefined.
    if (!(i == i))
        return 0;
    // The bound of 1e9 also leaves room for the neighbours i - 1 to i + 2 that callers compute in
    // int32_t.
    if (i >= 1.0e9f)
        return 1000000000;
    if (i <= -1.0e9f)
        return -1000000000;
    return static_cast<int32_t>(i);
}

// Stands in for the null that getControlPoint() returns on an empty spline, so the interpolators
// yield a default point there. The static lives on, so the returned reference stays valid.
const SplineControlPoint& pointOr(const SplineControlPoint* p) {
    static const SplineControlPoint defaultPoint;
    return p ? *p : defaultPoint;
}

// With t = 2.25 the result is point 2 plus a quarter of the way to point 3. It starts as a copy of
// point 2, so whatever is not a numbered component, such as the interpolator slots, comes from the
// start of the segment.
SplineControlPoint linearAt(const float& t, const Spline& spline) {
    const int32_t i = segmentOf(t);
    const float f = t - float(i);
    SplineControlPoint result = pointOr(spline.getControlPoint(i));
    if (const SplineControlPoint* b = spline.getControlPoint(i + 1)) {
        for (int k = 0; k < SplineControlPoint::kComponentCount; ++k) {
            const float a = result.getComponent(k);
            result.setComponent(k, a + (b->getComponent(k) - a) * f);
        }
    }
    return result;
}

// Blends the points i - 1 to i + 2, running from point i at f = 0 to point i + 1 at f = 1. Near
// the ends the outer neighbours are the extension points made by update(), so no segment needs a
// special case.
SplineControlPoint catmullAt(const float& t, const Spline& spline) {
    const int32_t i = segmentOf(t);
    const float f = t - float(i);
    SplineControlPoint result = pointOr(spline.getControlPoint(i));
    const SplineControlPoint* p0 = spline.getControlPoint(i - 1);
    const SplineControlPoint* p2 = spline.getControlPoint(i + 1);
    const SplineControlPoint* p3 = spline.getControlPoint(i + 2);
    if (p0 && p2 && p3) {
        // A copy keeps the inputs apart from result, which the calls below overwrite.
        const SplineControlPoint p1 = result;
        D3DXVec3CatmullRom(&result.m_position, &p0->m_position, &p1.m_position, &p2->m_position,
                           &p3->m_position, f);
        D3DXVec3CatmullRom(&result.m_direction, &p0->m_direction, &p1.m_direction, &p2->m_direction,
                           &p3->m_direction, f);
        D3DXVec3CatmullRom(&result.m_normal, &p0->m_normal, &p1.m_normal, &p2->m_normal, &p3->m_normal, f);
        D3DXVec3CatmullRom(&result.m_binormal, &p0->m_binormal, &p1.m_binormal, &p2->m_binormal,
                           &p3->m_binormal, f);
        D3DXVec3CatmullRom(&result.m_userData, &p0->m_userData, &p1.m_userData, &p2->m_userData,
                           &p3->m_userData, f);
    }
    return result;
}

// Direction towards the look-ahead point, and a frame with the binormal level
// with the ground. Binormal and normal keep the length of (u.x, u.z).
void frameFrom(const D3DXVECTOR3& direction, SplineControlPoint& p) {
    // A direction of (0, 0, 5) gives u = (0, 0, 1), binormal (-1, 0, 0) and normal (0, 1, 0). A
    // vertical direction has no level part, so both become zero vectors. Callers pass p's own
    // m_direction, which works because only binormal and normal are written.
    D3DXVECTOR3 u;
    D3DXVec3Normalize(&u, &direction);
    p.m_binormal = D3DXVECTOR3(-u.z, 0.0f, u.x);
    D3DXVec3Cross(&p.m_normal, &p.m_binormal, &u);
}

float clampAhead(float d) {
    // Written as a negated comparison so that NaN also ends up at -1. The limits keep the
    // look-ahead point within one segment of t.
    if (!(d >= -1.0f))
        return -1.0f;
    return d > 1.0f ? 1.0f : d;
}

} // namespace

// ---- interpolators ----

SplineControlPoint Spline::interpolateLinear(const float& t, const Spline& spline, const float&) {
    return linearAt(t, spline);
}

SplineControlPoint Spline::interpolateCatmull(const float& t, const Spline& spline, const float&) {
    return catmullAt(t, spline);
}

SplineControlPoint Spline::interpolateLinearAhead(const float& t, const Spline& spline, const float& param) {
    // A negative param looks back along the curve, so the direction then points backwards; a param
    // of 0 gives a zero direction.
    const float ahead = t + clampAhead(param);
    SplineControlPoint result = linearAt(t, spline);
    const SplineControlPoint next = linearAt(ahead, spline);
    // The direction keeps the length of the distance to the look-ahead point; only the frame is
    // built from its normalized form.
    result.m_direction = next.m_position - result.m_position;
    frameFrom(result.m_direction, result);
    return result;
}

SplineControlPoint Spline::interpolateCatmullAhead(const float& t, const Spline& spline, const float& param) {
    const float ahead = t + clampAhead(param);
    // Both samples use the Catmull-Rom curve, so the direction is a chord of that curve rather
    // than of the straight segments.
    SplineControlPoint result = catmullAt(t, spline);
    const SplineControlPoint next = catmullAt(ahead, spline);
    result.m_direction = next.m_position - result.m_position;
    frameFrom(result.m_direction, result);
    return result;
}

SplineControlPoint Spline::interpolateNone(const float& t, const Spline& spline, const float&) {
    // Holds the value of the segment's first point until the next one: t = 2.9 still gives point
    // 2.
    return pointOr(spline.getControlPoint(segmentOf(t)));
}

// ---- construction ----

Spline::Spline() : NamedObject() {
    update();
}

Spline::Spline(const XMLNode& node) : NamedObject() {
    // The base constructor that reads "NAME" needs a non-const node, so the name is taken here;
    // without the attribute the id stays the name.
    if (const XMLAttribute* name = node.findAttribute(L"NAME"))
        setName(name->getValue());
    // Kept so that reload() can run the same construction again later.
    m_sourceNode = node;
    m_reloadable = true;
    build(node);
    // Must follow build(), which only fills in points and flags; extensions, length and frames are
    // derived here.
    update();
}

// The copy starts with an empty sigChanged, so listeners of the source hear nothing from it.
// Derived data is copied along with the points, which makes an update() unnecessary.
Spline::Spline(const Spline& other)
    : NamedObject(other), sigChanged(), m_points(other.m_points), m_leading(other.m_leading),
      m_trailing(other.m_trailing), m_length(other.m_length), m_loop(other.m_loop),
      m_smoothDirections(other.m_smoothDirections), m_reloadable(other.m_reloadable),
      m_sourceNode(other.m_sourceNode) {}

// Replaces the curve but not the identity: name, id, user pointers and connections stay as they
// were, and sigChanged is not emitted.
Spline& Spline::operator=(const Spline& other) {
    if (this == &other)
        return *this;
    m_points = other.m_points;
    m_leading = other.m_leading;
    m_trailing = other.m_trailing;
    m_length = other.m_length;
    m_loop = other.m_loop;
    m_smoothDirections = other.m_smoothDirections;
    m_reloadable = other.m_reloadable;
    m_sourceNode = other.m_sourceNode;
    return *this;
}

Spline::~Spline() {
    // Runs before the base destructor, so by the time sigDestroyed goes out no slot is connected
    // to sigChanged any more.
    sigChanged.disconnect_all();
}

Spline* Spline::copy() const {
    // The caller owns the new object, which has its own id and a reference count of 1.
    return new Spline(*this);
}

// Applies the sources in a fixed order: average, control points, ASE data, parameter groups. Each
// later step may change points made by the earlier ones, so the order decides which value wins.
void Spline::build(const XMLNode& node) {
    m_loop = false;
    m_smoothDirections = true;

    // A complete average defines the whole spline, and the rest of the node is then not read.
    if (const XMLNode* average = node.findChild(L"AVERAGE")) {
        if (buildAverage(*average))
            return;
        // One of the two source splines was absent, so the averaged points are dropped and the
        // ordinary definition below is used.
        m_points.clear();
    }

    if (const XMLAttribute* loop = node.findAttribute(L"LOOP"))
        m_loop = loop->asBool();
    // Not to be confused with the child node of the same name: the attribute switches the
    // smoothing of directions in update().
    if (const XMLAttribute* smooth = node.findAttribute(L"AVERAGE"))
        m_smoothDirections = smooth->asBool();

    // The pattern every new point starts from.
    SplineControlPoint pattern;
    if (const XMLNode* defaults = node.findChild(L"DEFAULT"))
        pattern.load(*defaults);

    for (const XMLNode* child : node.getChildren()) {
        if (child->getName() != L"CONTROLPOINT")
            continue;
        SplineControlPoint point = pattern;
        point.load(*child);
        m_points.push_back(point);
    }

    // Comes after the control points because the import moves points that exist and creates points
    // only when there are none.
    if (node.findAttribute(L"CREATE_FROM_ASE") != nullptr)
        importAse(node, pattern);

    // Comes last so that the indices can also name points created by the import. CONTROL_POINTS="0
    // 2 9" on a spline of five points loads the group into points 0 and 2 and skips 9.
    for (const XMLNode* group : node.getChildren()) {
        if (group->getName() != L"PARAM_GROUP")
            continue;
        XMLAttribute* indices = group->findAttribute(L"CONTROL_POINTS");
        if (indices == nullptr)
            continue;
        XMLAttribute items(L"", indices->getValue());
        XMLSplitList list(items, L" ");
        for (uint32_t i = 0; i < list.getCount(); ++i) {
            const int32_t k = list.get(i)->asInt();
            if (k >= 0 && size_t(k) < m_points.size())
                m_points[size_t(k)].load(*group);
        }
    }
}

// Samples both source splines at the same number of evenly spread parameters and stores the means.
// The sources are complete splines, already updated and possibly averages themselves. Returns
// false when either child node is missing, which tells build() to discard the points.
bool Spline::buildAverage(const XMLNode& average) {
    const XMLNode* node1 = average.findChild(L"SPLINE1");
    const XMLNode* node2 = average.findChild(L"SPLINE2");
    const std::unique_ptr<Spline> first(node1 ? new Spline(*node1) : new Spline());
    const std::unique_ptr<Spline> second(node2 ? new Spline(*node2) : new Spline());
    const int32_t c1 = int32_t(first->m_points.size());
    const int32_t c2 = int32_t(second->m_points.size());

    int32_t count = 0;
    if (const XMLAttribute* numPoints = average.findAttribute(L"NUMPTS")) {
        XMLAttribute items(L"", numPoints->getValue());
        XMLSplitList list(items, L" ");
        // The first number is the mode: 1 takes the larger point count, -1 the smaller, and
        // anything else the second number. For sources of 8 and 12 points, "1" gives 12, "-1"
        // gives 8 and "0 20" gives 20.
        const int32_t mode = list.getCount() > 0 ? list.get(0)->asInt() : 0;
        if (mode == 1)
            count = c1 > c2 ? c1 : c2;
        else if (mode == -1)
            count = c1 < c2 ? c1 : c2;
        else
            count = list.getCount() > 1 ? list.get(1)->asInt() : 0;
    }
    // A negative count would turn into a huge size in the reserve() below.
    if (count < 0)
        count = 0;
    if (count > kMaxAveragePoints) {
        logWarning(L"Spline \"" + getName() + L"\": AVERAGE asks for " + std::to_wstring(count) +
                   L" points; using " + std::to_wstring(kMaxAveragePoints));
        count = kMaxAveragePoints;
    }

    bool takeFirst = true;
    if (const XMLAttribute* a = average.findAttribute(L"TAKE_FIRST_AS_DEFAULT"))
        takeFirst = a->asBool();
    float distScale = 1.0f;
    if (const XMLAttribute* a = average.findAttribute(L"DIST_SCALE"))
        distScale = a->asFloat();
    bool saveDist = false;
    if (const XMLAttribute* a = average.findAttribute(L"SAVE_DIST"))
        saveDist = a->asBool();

    m_points.clear();
    m_points.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        // Each curve is scaled by its own point count, so both are sampled at the same fraction.
        // With 4 and 6 points and count 8, i = 6 reads parameters 3.0 and 4.5. A count of 0 never
        // enters the loop, so there is no division by zero.
        const SplineControlPoint a = first->getPointAt(float(c1) * float(i) / float(count));
        const SplineControlPoint b = second->getPointAt(float(c2) * float(i) / float(count));
        // Flags and interpolator slots cannot be averaged, so they come whole from one of the two
        // curves.
        const SplineControlPoint& source = takeFirst ? a : b;
        SplineControlPoint p;
        p.m_position = (a.m_position + b.m_position) * 0.5f;
        p.m_normal = (a.m_normal + b.m_normal) * 0.5f;
        p.m_binormal = (a.m_binormal + b.m_binormal) * 0.5f;
        p.m_userData = (a.m_userData + b.m_userData) * 0.5f;
        p.m_flags = source.m_flags;
        for (int s = 0; s < SplineControlPoint::kSlotCount; ++s) {
            p.m_functions[s] = source.m_functions[s];
            p.m_types[s] = source.m_types[s];
            p.m_masks[s] = source.m_masks[s];
            p.m_params[s] = source.m_params[s];
        }
        // Half the gap is how far the averaged point lies from either curve: a gap of 10 with
        // DIST_SCALE 1.5 stores 7.5. It replaces the averaged x of the user data.
        if (saveDist)
            p.m_userData.x = distance(a.m_position, b.m_position) * 0.5f * distScale;
        m_points.push_back(p);
    }
    const Spline& flagsFrom = takeFirst ? *first : *second;
    m_loop = flagsFrom.m_loop;
    m_smoothDirections = flagsFrom.m_smoothDirections;
    return node1 != nullptr && node2 != nullptr;
}

namespace {

// The line feed is left out because importAse() cuts each line before it.
bool isBlank(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\r';
}

// Tokens of one line, separated by blanks and tabs; a carriage return ends a token too.
std::vector<std::wstring> tokensOf(const std::wstring& line) {
    std::vector<std::wstring> tokens;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i]))
            ++i;
        const size_t start = i;
        while (i < line.size() && !isBlank(line[i]))
            ++i;
        if (i > start)
            tokens.push_back(line.substr(start, i - start));
    }
    return tokens;
}

float floatToken(const std::vector<std::wstring>& tokens, size_t i) {
    // A coordinate missing at the end of a line reads as 0.
    return i < tokens.size() ? XMLProperty(tokens[i]).asFloat() : 0.0f;
}

// Items 0..2 of a list attribute; missing items keep the values given.
void readTriple(const XMLNode& node, const wchar_t* key, float values[3]) {
    const XMLAttribute* attr = node.findAttribute(key);
    if (attr == nullptr)
        return;
    XMLAttribute items(L"", attr->getValue());
    XMLSplitList list(items, L" ");
    for (uint32_t i = 0; i < 3 && i < list.getCount(); ++i)
        values[i] = list.get(i)->asFloat();
}

} // namespace

// build() calls this only when CREATE_FROM_ASE is present, which the unchecked findAttribute()
// below relies on. If the file cannot be opened, the points stay as they are.
void Spline::importAse(const XMLNode& node, const SplineControlPoint& pattern) {
    File file(L"ASE Spline Data");
    if (!file.open(node.findAttribute(L"CREATE_FROM_ASE")->getValue(), nullptr))
        return;

    float scale[3] = {1.0f, 1.0f, 1.0f};
    float offset[3] = {0.0f, 0.0f, 0.0f};
    readTriple(node, L"ASE_FAKTOR", scale);
    readTriple(node, L"ASE_DISPLACE", offset);
    const XMLAttribute* shapeAttr = node.findAttribute(L"USE_SHAPE");
    const XMLAttribute* interpAttr = node.findAttribute(L"LOAD_INTERP_TOO");
    const bool loadInterpolated = interpAttr && interpAttr->asBool();
    // Taken before the loop, since the first point added there would make the list non-empty and
    // change the meaning of the later lines.
    const bool movesExisting = !m_points.empty();

    const std::wstring all = file.readAll();
    file.close();
    std::wstring text = all;
    if (shapeAttr != nullptr) {
        static const std::wstring kShape = L"*SHAPEOBJECT";
        // The closing quote is part of the search, so "Line1" does not match a shape named
        // "Line10".
        const std::wstring wanted = L"*NODE_NAME \"" + shapeAttr->getValue() + L"\"";
        // Each block runs from one shape keyword to the next or to the end of the text. If no
        // block holds the wanted name, text remains the whole file and the vertices of all shapes
        // are read.
        for (size_t at = all.find(kShape); at != std::wstring::npos;) {
            const size_t next = all.find(kShape, at + kShape.size());
            const std::wstring block =
                all.substr(at, next == std::wstring::npos ? std::wstring::npos : next - at);
            if (block.find(wanted) != std::wstring::npos) {
                text = block;
                break;
            }
            at = next;
        }
    }

    // The shorter keyword is a prefix of the longer one, so it finds the knots and also other tags
    // that begin the same way.
    const std::wstring keyword = loadInterpolated ? L"*SHAPE_VERTEX_" : L"*SHAPE_VERTEX_KNOT";
    for (size_t at = text.find(keyword); at != std::wstring::npos;
         at = text.find(keyword, at + keyword.size())) {
        const size_t end = text.find(L'\n', at);
        const std::vector<std::wstring> tokens =
            tokensOf(text.substr(at, end == std::wstring::npos ? std::wstring::npos : end - at));
        // Token 0 is the tag, token 1 the index, and tokens 2 to 4 are x, y and z.
        const int32_t index = tokens.size() > 1 ? XMLProperty(tokens[1]).asInt() : 0;
        const float x = floatToken(tokens, 2), y = floatToken(tokens, 3), z = floatToken(tokens, 4);

        // When points exist, the index picks the one to move, and a line whose index is out of
        // range fills a temporary that is then dropped. When none exist, the index is ignored and
        // points are added in file order.
        const bool existing = movesExisting && index >= 0 && size_t(index) < m_points.size();
        SplineControlPoint created = pattern;
        SplineControlPoint& target = existing ? m_points[size_t(index)] : created;
        // The file's y and z axes are exchanged.
        target.m_position.x = x * scale[0] + offset[0];
        // Scale and offset are indexed by the file's axes, so item 1 belongs to the file's y,
        // which ends up in z. With scale 1 and offset 0, a vertex 10 20 5 becomes (10, 5, 20).
        target.m_position.z = y * scale[1] + offset[1];
        target.m_position.y = z * scale[2] + offset[2];
        if (!movesExisting)
            m_points.push_back(created);
    }
}

void Spline::reload() {
    // Set only for splines built from a node, or copied or assigned from such a spline; others
    // have no source to read.
    if (!m_reloadable)
        return;
    // Building a separate spline runs the full construction, including any ASE file, without
    // touching this object's name, id or connections.
    const Spline rebuilt(m_sourceNode);
    m_points = rebuilt.m_points;
    m_leading = rebuilt.m_leading;
    m_trailing = rebuilt.m_trailing;
    m_length = rebuilt.m_length;
    m_loop = rebuilt.m_loop;
    m_smoothDirections = rebuilt.m_smoothDirections;
    // The rebuilt spline emitted its change on its own signal, which has no listeners; this call
    // tells ours. Repeating the derivation is harmless because it starts again from the positions.
    update();
}

// ---- evaluation ----

const SplineControlPoint* Spline::getControlPoint(int32_t index) const {
    // Signed 64-bit values keep the comparisons with negative indices, and the sum n + trail, free
    // of wrapping. Null is returned only for an empty spline; indices beyond the extensions are
    // held at the outermost one. The pointer refers into a vector and does not survive an update()
    // or a change of the points.
    const int64_t n = int64_t(m_points.size());
    if (n == 0)
        return nullptr;
    if (n == 1)
        return &m_points[0];
    const int64_t lead = int64_t(m_leading.size());
    const int64_t trail = int64_t(m_trailing.size());
    const int64_t i = index;
    // The leading points count back from the start: with three of them, -1 is m_leading[2], -3 is
    // m_leading[0], and anything lower also gives m_leading[0].
    if (i < 0) {
        // The extensions are empty until update() has run on two or more points; the end point
        // stands in for them.
        if (lead == 0)
            return &m_points.front();
        if (i < -lead)
            return &m_leading.front();
        return &m_leading[size_t(lead + i)];
    }
    if (i < n)
        return &m_points[size_t(i)];
    if (trail == 0)
        return &m_points.back();
    if (i >= n + trail)
        return &m_trailing.back();
    return &m_trailing[size_t(i - n)];
}

SplineControlPoint* Spline::getControlPoint(int32_t index) {
    // The cast is valid because this overload is called on a non-const object. Edits made through
    // the pointer reach the length, directions and extensions only with the next update().
    return const_cast<SplineControlPoint*>(static_cast<const Spline&>(*this).getControlPoint(index));
}

SplineControlPoint Spline::getPointAt(float t) const {
    // The point at the start of the segment decides how it is interpolated, so t = 2.5 uses the
    // slots of point 2.
    const SplineControlPoint* base = getControlPoint(segmentOf(t));
    if (base == nullptr)
        return SplineControlPoint();
    SplineControlPoint result = *base;
    for (int s = 0; s < SplineControlPoint::kSlotCount; ++s) {
        const SplineInterpolator function = base->m_functions[s];
        // The first empty slot ends the list; functions in later slots are not run.
        if (function == nullptr)
            break;
        const uint32_t mask = base->m_masks[s];
        if (mask == 0)
            continue;
        // Computed from the stored points, not from result, so slots do not build on each other.
        // Where two masks share a component, the later slot wins.
        const SplineControlPoint value = function(t, *this, base->m_params[s]);
        for (int k = 0; k < SplineControlPoint::kComponentCount; ++k) {
            // Bit k selects component k: a mask of 5 copies components 0 and 2 and leaves the
            // others as they are in the base point.
            if (mask & (1u << k))
                result.setComponent(k, value.getComponent(k));
        }
    }
    return result;
}

float Spline::segmentLength(size_t from, size_t to) const {
    // The indices are not checked; callers keep them below the number of points.
    return distance(m_points[from].m_position, m_points[to].m_position);
}

// Derives all that depends on the positions, and has to run after they change. The order matters:
// extension points first, since the end directions need them, then raw directions, smoothing and
// finally the frames. Stored directions, normals and binormals are overwritten. With fewer than
// two points there is no segment, so it stops early and emits nothing.
void Spline::update() {
    m_leading.clear();
    m_trailing.clear();
    const size_t n = m_points.size();
    if (n < 2)
        return;

    // Extension points.
    if (m_loop) {
        // The points that precede the start on a closed curve: 1, 2, 3 for n = 4. Writing 2n - 3
        // instead of n - 3 keeps the unsigned index from wrapping at n = 2, where the result is 1,
        // 0, 1.
        m_leading = {m_points[(2 * n - 3) % n], m_points[(2 * n - 2) % n], m_points[n - 1]};
        m_trailing = {m_points[0], m_points[1 % n], m_points[2 % n]};
    } else {
        // An open curve continues in a straight line by repeating its first and last segment. The
        // copies keep the other values of the end point, including its interpolator slots.
        const D3DXVECTOR3 d = m_points[1].m_position - m_points[0].m_position;
        m_leading = {m_points[0], m_points[0]};
        m_leading[0].m_position = m_points[0].m_position - d * 2.0f;
        m_leading[1].m_position = m_points[0].m_position - d;
        const D3DXVECTOR3 e = m_points[n - 1].m_position - m_points[n - 2].m_position;
        m_trailing = {m_points[n - 1], m_points[n - 1]};
        m_trailing[0].m_position = m_points[n - 1].m_position + e;
        m_trailing[1].m_position = m_points[n - 1].m_position + e * 2.0f;
    }
    const size_t ext = m_leading.size();

    // Length of the straight segments.
    float length = 0.0f;
    // Four corners of a unit square give 3 for an open curve and 4 for a closed one, which adds
    // the segment back to the start.
    for (size_t k = 1; k < n; ++k)
        length += segmentLength(k - 1, k);
    if (m_loop)
        length += segmentLength(n - 1, 0);
    m_length = length;

    // Directions towards the next point of the whole sequence.
    for (size_t i = 0; i < n; ++i) {
        const D3DXVECTOR3& next = i + 1 < n ? m_points[i + 1].m_position : m_trailing[0].m_position;
        m_points[i].m_direction = next - m_points[i].m_position;
    }
    for (size_t i = 0; i < ext; ++i) {
        const D3DXVECTOR3& next = i + 1 < ext ? m_leading[i + 1].m_position : m_points[0].m_position;
        m_leading[i].m_direction = next - m_leading[i].m_position;
    }
    for (size_t i = 0; i + 1 < ext; ++i)
        m_trailing[i].m_direction = m_trailing[i + 1].m_position - m_trailing[i].m_position;
    // The last extension point has no successor, so it takes the direction of the step that leads
    // to it.
    m_trailing[ext - 1].m_direction = m_trailing[ext - 1].m_position - m_trailing[ext - 2].m_position;

    if (m_smoothDirections) {
        // Unsmoothed copies, so that each average uses raw neighbours and not values already
        // replaced by this pass.
        std::vector<D3DXVECTOR3> M(n), A(ext), B(ext);
        for (size_t i = 0; i < n; ++i)
            M[i] = m_points[i].m_direction;
        for (size_t i = 0; i < ext; ++i) {
            A[i] = m_leading[i].m_direction;
            B[i] = m_trailing[i].m_direction;
        }
        for (size_t i = 1; i + 1 < n; ++i)
            m_points[i].m_direction = (M[i - 1] + M[i + 1]) * 0.5f;
        // The middle extension points of a loop; with two points the
        // neighbour index wraps around the control points.
        for (size_t i = 1; i + 1 < ext; ++i) {
            const D3DXVECTOR3 smoothed = (M[(i - 1) % n] + M[(i + 1) % n]) * 0.5f;
            m_leading[i].m_direction = smoothed;
            m_trailing[i].m_direction = smoothed;
        }
        m_leading[ext - 1].m_direction = (M[0] + A[ext - 2]) * 0.5f;
        m_points[0].m_direction = (A[ext - 1] + M[1]) * 0.5f;
        m_points[n - 1].m_direction = (M[n - 1] + B[0]) * 0.5f;
        m_trailing[0].m_direction = (M[n - 1] + B[1]) * 0.5f;
    }

    // Done after the smoothing so that the frames match the final directions.
    for (std::vector<SplineControlPoint>* list : {&m_points, &m_trailing, &m_leading}) {
        for (SplineControlPoint& p : *list)
            frameFrom(p.m_direction, p);
    }

    // Last, so that slots see a fully derived curve.
    sigChanged.emit(*this);
}

float Spline::getParamAtDistance(const float& distanceIn) const {
    const size_t n = m_points.size();
    if (n == 0)
        return 0.0f;
    // A closed curve has one more segment, from the last point back to the first; k % n below
    // wraps to it.
    const size_t segments = m_loop ? n : n - 1;
    const float total = m_length;
    float d = distanceIn;
    if (d < 0.0f) {
        if (m_loop && total > 0.0f) {
            // Far outside, jump close first; the steps below keep ordinary cases exact.
            if (-d / total > 1000.0f)
                d = std::fmod(d, total);
            // On a closed curve of length 10 a distance of -3 becomes 7.
            while (d < 0.0f)
                d += total;
        } else {
            d = 0.0f;
        }
    } else if (distanceIn > total) {
        if (m_loop && total > 0.0f) {
            // fmod is applied to the excess alone, so d stays at or above total and the loop below
            // still makes the final step.
            if ((d - total) / total > 1000.0f)
                d = total + std::fmod(d - total, total);
            // A distance equal to the total is kept, so it maps to parameter n at the end of the
            // closing segment and not to 0.
            while (d > total)
                d -= total;
        } else if (m_loop) {
            // A closed curve of length 0: every distance is its start.
            d = 0.0f;
        } else {
            d = total;
        }
    }

    float s = 0.0f;
    for (size_t k = 1; k <= segments; ++k) {
        const float l = segmentLength(k - 1, k % n);
        // With segments of 4 and 6, a distance of 7 falls in the second: 1 + (7 - 4) / 6 = 1.5. A
        // segment of length 0 gives its start, which avoids 0 / 0.
        if (s + l >= d)
            return float(k - 1) + (l == 0.0f ? 0.0f : (d - s) / l);
        s += l;
    }
    // Reached when rounding leaves the summed lengths just short of d; the end of the curve is the
    // answer then.
    return m_loop ? float(n) : float(n - 1);
}

float Spline::getDistanceAtParam(const float& t) const {
    const size_t n = m_points.size();
    if (n < 2)
        return m_length;
    float s = 0.0f;
    for (size_t k = 1; k < n; ++k) {
        const float l = segmentLength(k - 1, k);
        // The first point beyond t closes the segment that holds it. With segments of 4 and 6, t =
        // 1.5 gives 4 + 0.5 * 6 = 7, the reverse of getParamAtDistance().
        if (float(k) > t)
            return s + std::fmod(t, 1.0f) * l;
        s += l;
    }
    return m_length;
}

// Walks the curve in steps of the given parameter size, treats each pair of samples as a straight
// line seen from above, and keeps the closest spot on those lines. Height is ignored. A smaller
// step follows the curve more closely but evaluates more points. Returns false, with the outputs
// untouched, only for an empty spline.
bool Spline::findNearestParamXZ(float x, float z, float& param, float& distanceOut, const float& step) const {
    const size_t n = m_points.size();
    if (n == 0)
        return false;
    // A squared distance. If no sample improves on it, the caller gets parameter 0 and a distance
    // of about 46341.
    float best = 2147483648.0f;
    float bestParam = 0.0f;
    D3DXVECTOR3 prev = m_points[0].m_position;
    const float end = float(n);
    // A step that cannot advance would never end the walk: nothing is sampled.
    if (step > 0.0f) {
        for (float t = step; t <= end; t += step) {
            const D3DXVECTOR3 cur = getPointAt(t).m_position;
            const float dx = cur.x - prev.x, dz = cur.z - prev.z;
            const float qx = x - prev.x, qz = z - prev.z;
            const float dot = qx * dx + qz * dz;
            const float lengthSq = dx * dx + dz * dz;
            float cx, cz, candidateParam;
            // Before the start of the line, so its first end is nearest. Two samples at the same
            // spot also land here with dot = 0, which keeps the division by lengthSq below from
            // meeting zero.
            if (dot <= 0.0f) {
                cx = prev.x, cz = prev.z, candidateParam = t - step;
            } else if (dot >= lengthSq) {
                cx = cur.x, cz = cur.z, candidateParam = t;
            } else {
                // From (0, 0) to (4, 0) and a query at (1, 2), dot is 4 and lengthSq 16, so g =
                // 0.25. With t = 1 and step 0.5 the parameter is 1 - 0.75 * 0.5 = 0.625.
                const float g = dot / lengthSq;
                cx = prev.x + dx * g, cz = prev.z + dz * g, candidateParam = t - (1.0f - g) * step;
            }
            const float ex = x - cx, ez = z - cz;
            const float dsq = ex * ex + ez * ez;
            // The strict comparison keeps the earliest parameter when several are equally near.
            if (dsq < best) {
                best = dsq;
                bestParam = candidateParam;
            }
            prev = cur;
            // A step too small to change t at float precision would repeat the same sample
            // forever.
            if (t + step == t)
                break;
        }
    }
    param = bestParam;
    // The root is taken once here; the loop compares squares.
    distanceOut = std::sqrt(best);
    return true;
}

} // namespace Ostrel
