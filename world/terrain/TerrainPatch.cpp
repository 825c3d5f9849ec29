/*
 * Keeps a quadtree of square patches over one shared vertex grid and turns it into a triangle list
 * whose detail depends on the eye. Building the tree measures each patch's unevenness and box;
 * select then walks down from the root, marks patches to refine and morphs their vertices.
 * restrict evens out the levels of neighbours, using the lists select filled and the table index
 * filled, and appendIndices finally reads the marks to write triangles. The marks are bytes in a
 * grid-sized array shared by the whole tree, addressed by a patch's centre vertex; a vertex is the
 * centre of at most one patch.
 */
#include "world/terrain/TerrainPatch.h"

#include "render3d/camera/Camera.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace Ostrel {

// Builds the subtree below this patch at once. The vertices must already hold their heights,
// because errors and boxes are measured here. half has to be a power of two, and the centre must
// lie at least half away from the grid's edges, or the fan indices leave the grid. The arrays are
// borrowed; the children are owned.
TerrainPatch::TerrainPatch(uint32_t row, uint32_t column, uint32_t gridSize, int32_t half, uint8_t* subdivided,
                           TerrainVertex* vertices, D3DXVECTOR3* basePositions, D3DXVECTOR3* coarsePositions,
                           bool orientation)
    : m_half(half), m_row(row), m_column(column), m_gridSize(gridSize), m_subdivided(subdivided),
      m_vertices(vertices), m_basePositions(basePositions), m_coarsePositions(coarsePositions),
      m_orientation(orientation), m_morphing(basePositions && coarsePositions) {
    // Counts the halvings down to 1, so half 8 adds 3 and the finest patches have the lowest
    // level.
    for (int32_t h = half; h > 1; h /= 2)
        ++m_level;
    const uint32_t h = uint32_t(half), s = gridSize;
    auto at = [s](uint32_t r, uint32_t c) { return s * r + c; };
    m_fan[W] = at(row, column - h);
    m_fan[NW] = at(row - h, column - h);
    m_fan[N] = at(row - h, column);
    m_fan[NE] = at(row - h, column + h);
    m_fan[E] = at(row, column + h);
    m_fan[SE] = at(row + h, column + h);
    m_fan[S] = at(row + h, column);
    m_fan[SW] = at(row + h, column - h);
    m_fan[CENTRE] = at(row, column);

    if (half > 1) {
        const uint32_t h2 = uint32_t(half / 2);
        // The children go clockwise from the north-west, an order appendIndices relies on. Their
        // orientation alternates because the parent's fan runs from its centre to its corners:
        // that edge crosses the NW and SE children from NW to SE, and the other two from SW to NE.
        m_children[0] = new TerrainPatch(row - h2, column - h2, s, half / 2, subdivided, vertices, basePositions,
                                         coarsePositions, false);
        m_children[1] = new TerrainPatch(row - h2, column + h2, s, half / 2, subdivided, vertices, basePositions,
                                         coarsePositions, true);
        m_children[2] = new TerrainPatch(row + h2, column + h2, s, half / 2, subdivided, vertices, basePositions,
                                         coarsePositions, false);
        m_children[3] = new TerrainPatch(row + h2, column - h2, s, half / 2, subdivided, vertices, basePositions,
                                         coarsePositions, true);
        for (TerrainPatch* child : m_children)
            child->m_parent = this;
        // Siblings share their largest error, so only their distance to the eye can make their
        // selection factors differ. This patch's own error, set below, is in turn replaced by its
        // parent's pass.
        double largest = 0.0;
        for (TerrainPatch* child : m_children)
            largest = std::max(largest, child->m_error);
        for (TerrainPatch* child : m_children)
            child->m_error = largest;
    }

    auto y = [this](int i) { return double(m_vertices[m_fan[i]].y); };
    // How far each side's midpoint lies from the straight line between its corners, and the centre
    // from both diagonals. With SW at 2, SE at 4 and S at 5, the first entry is |5 - 3| = 2.
    const double deviations[6] = {std::fabs(y(S) - (y(SW) + y(SE)) / 2), std::fabs(y(N) - (y(NW) + y(NE)) / 2),
                                  std::fabs(y(E) - (y(NE) + y(SE)) / 2), std::fabs(y(W) - (y(NW) + y(SW)) / 2),
                                  std::fabs(y(CENTRE) - (y(NE) + y(SW)) / 2),
                                  std::fabs(y(CENTRE) - (y(NW) + y(SE)) / 2)};
    m_error = *std::max_element(std::begin(deviations), std::end(deviations));

    const int corners[4] = {NW, NE, SE, SW};
    m_boxMin = m_boxMax = m_vertices[m_fan[NW]].position();
    for (int c : corners) {
        const D3DXVECTOR3 p = m_vertices[m_fan[c]].position();
        m_boxMin = D3DXVECTOR3(std::min(m_boxMin.x, p.x), std::min(m_boxMin.y, p.y), std::min(m_boxMin.z, p.z));
        m_boxMax = D3DXVECTOR3(std::max(m_boxMax.x, p.x), std::max(m_boxMax.y, p.y), std::max(m_boxMax.z, p.z));
    }
    // The corners settle x and z; above the finest level the height range is taken from the
    // children, whose boxes are complete by now.
    if (half > 1) {
        m_boxMin.y = m_children[0]->m_boxMin.y;
        m_boxMax.y = m_children[0]->m_boxMax.y;
        for (TerrainPatch* child : m_children) {
            m_boxMin.y = std::min(m_boxMin.y, child->m_boxMin.y);
            m_boxMax.y = std::max(m_boxMax.y, child->m_boxMax.y);
        }
    }
}

TerrainPatch::~TerrainPatch() { destroyChildren(); }

void TerrainPatch::destroyChildren() {
    // Deleting a child destroys its own children in turn; the null makes a second call harmless.
    for (TerrainPatch*& child : m_children) {
        delete child;
        child = nullptr;
    }
}

// Distance to the eye over the patch's reach; below 1 the patch is refined. With half 8, detail 2
// and roughness times error at most 1, the reach is 16: a distance of 8 gives 0.5 and refines, 16
// gives 1 and does not.
double TerrainPatch::selectionFactor(const D3DXVECTOR3& eye, const double& detail, const double& roughness) const {
    const D3DXVECTOR3 d = m_vertices[m_fan[CENTRE]].position() - eye;
    const double distance = std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z);
    const double scale = double(m_half) * detail * std::max(1.0, roughness * m_error);
    // "C" of 0 or below (or not a number) from data: nothing is refined.
    if (!(scale > 0.0) || !std::isfinite(scale))
        return std::numeric_limits<double>::infinity();
    return distance / scale;
}

// Slides a vertex from its base height (f = 0) to the middle of the coarser edge (f = 1), so
// detail fades out before it is dropped. Base 10 between corners at 4 and 8 has a coarse height of
// 6, and f = 0.25 gives 9. x and z are blended too, so the coarse array must already hold them.
// Needs both position arrays, hence the callers' m_morphing test.
void TerrainPatch::morphTowards(uint32_t vertex, uint32_t cornerA, uint32_t cornerB, double f) {
    m_coarsePositions[vertex].y = (m_basePositions[cornerA].y + m_basePositions[cornerB].y) * 0.5f;
    const D3DXVECTOR3& base = m_basePositions[vertex];
    const D3DXVECTOR3 p = base + (m_coarsePositions[vertex] - base) * float(f);
    m_vertices[vertex].setPosition(p.x, p.y, p.z);
}

void TerrainPatch::select(Camera& camera, const D3DXVECTOR3& eye, const double& detail, const double& roughness,
                          bool cull, Refined* refined) {
    uint32_t visible = 1;
    if (cull) {
        visible = camera.testBox(m_boxMin, m_boxMax);
        // Outside the view the walk ends here; the subdivision byte and the marks below this patch
        // stay as they were.
        if (visible == 0) {
            m_selected = false;
            return;
        }
    }
    m_selected = true;
    const double f = selectionFactor(eye, detail, roughness);
    if (f >= 1.0) {
        m_subdivided[m_fan[CENTRE]] = 0;
        return;
    }
    if (m_morphing) {
        // The centre heads for the diagonal of the parent's fan that crosses this patch, as the
        // orientation tells.
        if (!m_orientation)
            morphTowards(m_fan[CENTRE], m_fan[SE], m_fan[NW], f);
        else
            morphTowards(m_fan[CENTRE], m_fan[SW], m_fan[NE], f);
        morphTowards(m_fan[W], m_fan[NW], m_fan[SW], f);
        morphTowards(m_fan[N], m_fan[NW], m_fan[NE], f);
        morphTowards(m_fan[E], m_fan[SE], m_fan[NE], f);
        morphTowards(m_fan[S], m_fan[SW], m_fan[SE], f);
    }
    m_subdivided[m_fan[CENTRE]] = 1;
    // Filed by level, so refined needs a list for each level of the tree before the call.
    if (refined)
        (*refined)[size_t(m_level)].push_back(this);
    if (m_half < 2)
        return;
    // A result of 1 keeps the box test on for the children; any other nonzero result drops it for
    // the whole subtree.
    const bool cullChildren = cull && visible == 1;
    for (TerrainPatch* child : m_children)
        child->select(camera, eye, detail, roughness, cullChildren, refined);
}

void TerrainPatch::updateChildFlags() {
    for (int i = 0; i < 4; ++i)
        m_childSubdivided[i] = m_children[i] && m_subdivided[m_children[i]->m_fan[CENTRE]] != 0;
}

void TerrainPatch::updateNeighbourFlags() {
    // Neighbours of the same size have their centres 2 * half away. Signed 64-bit values let a
    // step off the grid show as negative instead of wrapping.
    const int64_t h2 = int64_t(m_half) * 2, r = m_row, c = m_column, s = m_gridSize;
    const int64_t centres[4][2] = {{r, c - h2}, {r - h2, c}, {r, c + h2}, {r + h2, c}};
    for (int i = 0; i < 4; ++i) {
        const int64_t nr = centres[i][0], nc = centres[i][1];
        // Off the grid counts as subdivided, so a border side keeps its midpoint vertex.
        m_neighbourSubdivided[i] =
            nr < 0 || nc < 0 || nr >= s || nc >= s || m_subdivided[size_t(nr * s + nc)] != 0;
    }
}

// Writes the refined children first, then a fan over the quadrants they leave open. count advances
// by indices, not triangles, and out must have room: one patch adds up to 24 itself.
void TerrainPatch::appendIndices(uint32_t* out, uint32_t& count) {
    if (!m_selected)
        return;
    updateChildFlags();
    updateNeighbourFlags();
    // A patch drawn whole (only the root is reached so) covers its children,
    // whatever their flags say from an earlier selection.
    if (m_subdivided[m_fan[CENTRE]] == 0)
        std::fill(std::begin(m_childSubdivided), std::end(m_childSubdivided), false);
    for (int i = 0; i < 4; ++i)
        if (m_childSubdivided[i])
            m_children[i]->appendIndices(out, count);
    if (m_childSubdivided[0] && m_childSubdivided[1] && m_childSubdivided[2] && m_childSubdivided[3])
        return;

    // Side k runs from corner a to corner b over midpoint m; child k lies at
    // a, child k + 1 at b; the neighbour across it is numbered west first.
    struct Side {
        int a, m, b, neighbour;
    };
    static constexpr Side kSides[4] = {{NW, N, NE, 1}, {NE, E, SE, 2}, {SE, S, SW, 3}, {SW, W, NW, 0}};
    uint32_t scratch[8 * 3];
    uint32_t n = 0;
    const uint32_t centre = m_fan[CENTRE];
    auto triangle = [&](int a, int b) {
        scratch[n++] = m_fan[a];
        scratch[n++] = centre;
        scratch[n++] = m_fan[b];
    };
    // A quadrant taken by a refined child loses its half of the two sides it touches. A side with
    // both halves open becomes one triangle, or two through the midpoint when the neighbour is
    // refined and uses that vertex; skipping it there would open a crack. With no child and no
    // neighbour refined, that makes 4 triangles.
    for (int k = 0; k < 4; ++k) {
        const Side& side = kSides[k];
        const bool atA = m_childSubdivided[k], atB = m_childSubdivided[(k + 1) % 4];
        if (atA && atB)
            continue;
        if (atA) {
            triangle(side.m, side.b);
        } else if (atB) {
            triangle(side.a, side.m);
        } else if (m_neighbourSubdivided[side.neighbour]) {
            triangle(side.a, side.m);
            triangle(side.m, side.b);
        } else {
            triangle(side.a, side.b);
        }
    }
    std::memcpy(out + count, scratch, n * sizeof(uint32_t));
    count += n;
}

void TerrainPatch::index(std::vector<TerrainPatch*>& byCentre) {
    // byCentre must already have an entry for each grid vertex; entries that are no patch's centre
    // are left alone.
    byCentre[m_fan[CENTRE]] = this;
    for (TerrainPatch* child : m_children)
        if (child)
            child->index(byCentre);
}

// Refines a patch that select did not. Marking the children selected lets appendIndices enter
// those that are refined. The morph at 1.0 puts the new vertices on the coarser edges, so the
// extra triangles do not make the surface jump.
void TerrainPatch::forceSubdivided() {
    m_subdivided[m_fan[CENTRE]] = 1;
    m_selected = true;
    for (TerrainPatch* child : m_children)
        if (child)
            child->m_selected = true;
    if (!m_morphing)
        return;
    if (!m_orientation)
        morphTowards(m_fan[CENTRE], m_fan[SE], m_fan[NW], 1.0);
    else
        morphTowards(m_fan[CENTRE], m_fan[SW], m_fan[NE], 1.0);
    morphTowards(m_fan[W], m_fan[NW], m_fan[SW], 1.0);
    morphTowards(m_fan[N], m_fan[NW], m_fan[NE], 1.0);
    morphTowards(m_fan[E], m_fan[SE], m_fan[NE], 1.0);
    morphTowards(m_fan[S], m_fan[SW], m_fan[SE], 1.0);
}

// Makes neighbours differ by one level at most, which the side rules in appendIndices depend on.
// Each refined patch needs its parent and the parents of its four equal-sized neighbours refined.
// In a 17 x 17 grid, the patch with half 2 at (2, 6) has an eastern neighbour at (2, 10), so the
// patch at (4, 12) is forced.
void TerrainPatch::restrict(const std::vector<TerrainPatch*>& byCentre, Refined& refined) {
    auto ensure = [&refined](TerrainPatch* q) {
        if (!q || q->m_subdivided[q->m_fan[CENTRE]])
            return;
        q->forceSubdivided();
        // The new entry lies one level above the one being walked, so its own demands are met when
        // the loop gets there.
        refined[size_t(q->m_level)].push_back(q);
    };
    // The root's level has no parent and no neighbours to mend.
    for (size_t level = 0; level + 1 < refined.size(); ++level) {
        // Indices: forcing never adds to the level being walked, but keep to them anyway.
        for (size_t k = 0; k < refined[level].size(); ++k) {
            TerrainPatch* p = refined[level][k];
            ensure(p->m_parent);
            const int64_t h2 = int64_t(p->m_half) * 2, r = p->m_row, c = p->m_column, s = p->m_gridSize;
            const int64_t centres[4][2] = {{r, c - h2}, {r - h2, c}, {r, c + h2}, {r + h2, c}};
            for (const auto& n : centres) {
                if (n[0] < 0 || n[1] < 0 || n[0] >= s || n[1] >= s)
                    continue;
                if (TerrainPatch* neighbour = byCentre[size_t(n[0] * s + n[1])])
                    ensure(neighbour->m_parent);
            }
        }
    }
}

bool TerrainPatch::touchesBorder() const {
    const int64_t r = m_row, c = m_column, h = m_half, last = int64_t(m_gridSize) - 1;
    return r - h < 1 || r + h >= last || c - h < 1 || c + h >= last;
}

void TerrainPatch::computeVisibleBox(Camera& camera, const D3DXVECTOR3& eye, const double& detail,
                                     const double& roughness, BoundingBox& box) {
    // Equal corners stand for an empty box, which is replaced; merging would stretch the result to
    // that starting point.
    auto add = [&box](const D3DXVECTOR3& lo, const D3DXVECTOR3& hi) {
        if (box.m_min == box.m_max)
            box = BoundingBox(lo, hi);
        else
            box.merge(BoundingBox(lo, hi));
    };
    // A patch reaching the outermost vertices adds nothing itself and passes the question to its
    // children, so the finest border patches are left out of the box.
    if (touchesBorder()) {
        for (TerrainPatch* child : m_children)
            if (child)
                child->computeVisibleBox(camera, eye, detail, roughness, box);
        return;
    }
    const uint32_t t = camera.testBox(m_boxMin, m_boxMax);
    if (t == 0)
        return;
    if (t == 2)
        add(m_boxMin, m_boxMax);
    // Decided afresh from the eye, not from the marks of select. A patch that would not be
    // refined, or has no children, counts with its whole box.
    if (selectionFactor(eye, detail, roughness) >= 1.0 || m_half < 2) {
        add(m_boxMin, m_boxMax);
        return;
    }
    for (TerrainPatch* child : m_children)
        child->computeVisibleBox(camera, eye, detail, roughness, box);
}

} // namespace Ostrel
