#pragma once
// A named curve through control points, evaluated at a parameter of segment
// index plus fraction: control point i sits at t = i; an open curve of n
// points runs from 0 to n - 1, a loop from 0 to n (the last segment closes it).
//
// Beside the control points the spline keeps extension points before the
// first and after the last (wrap-around copies for a loop, straight-line
// extrapolation for an open curve), so every interpolator finds neighbours.
// Extended index i addresses them as one sequence: -e..-1 the leading
// extension points, 0..n-1 the control points, n..n+e-1 the trailing ones.
//
// After changing the control points, call update() before evaluating.

#include "core/NamedObject.h"
#include "core/Sigslot.h"
#include "core/SplineControlPoint.h"
#include "core/data/XMLNode.h"

#include <cstdint>
#include <vector>

namespace Ostrel {

class Spline : public NamedObject {
public:
    // Empty, open, smoothed directions, not reloadable.
    Spline();
    // Reads a spline node and keeps a copy of it, so reload() can rebuild it.
    explicit Spline(const XMLNode& node);
    // Copies the curve and the name; a new id, and sigChanged starts unconnected.
    Spline(const Spline& other);
    // Copies the curve; name, id and connections stay.
    Spline& operator=(const Spline& other);
    ~Spline() override;

    // A new copy (the caller owns one reference).
    Spline* copy() const;

    std::vector<SplineControlPoint>& getControlPoints() { return m_points; }
    const std::vector<SplineControlPoint>& getControlPoints() const { return m_points; }
    const std::vector<SplineControlPoint>& getLeadingPoints() const { return m_leading; }
    const std::vector<SplineControlPoint>& getTrailingPoints() const { return m_trailing; }

    // Resolves an extended index: null without control points, the single
    // point when there is one, the outermost extension point beyond either end.
    const SplineControlPoint* getControlPoint(int32_t index) const;
    SplineControlPoint* getControlPoint(int32_t index);

    // The interpolated point; the slots of the segment's start point apply.
    SplineControlPoint getPointAt(float t) const;

    // Rebuilds extension points, length, directions and frames, then emits
    // sigChanged. Does nothing with fewer than two control points.
    void update();

    float getLength() const { return m_length; }
    // Along the straight segments; a loop wraps the distance.
    float getParamAtDistance(const float& distance) const;
    float getDistanceAtParam(const float& t) const;
    // The parameter and distance of the point nearest to (x, z) on the ground
    // plane, sampled every `step` up to the number of points. False only when
    // there are no control points.
    bool findNearestParamXZ(float x, float z, float& param, float& distance, const float& step) const;

    // Rebuilds a spline read from a node from its stored node.
    void reload();

    bool isLoop() const { return m_loop; }
    void setLoop(bool loop) { m_loop = loop; }
    bool isSmoothingDirections() const { return m_smoothDirections; }
    void setSmoothingDirections(bool smooth) { m_smoothDirections = smooth; }
    bool isReloadable() const { return m_reloadable; }
    const XMLNode& getSourceNode() const { return m_sourceNode; }

    // The interpolators of the slot keywords.
    static SplineControlPoint interpolateLinear(const float& t, const Spline& spline, const float& param);
    static SplineControlPoint interpolateCatmull(const float& t, const Spline& spline, const float& param);
    static SplineControlPoint interpolateLinearAhead(const float& t, const Spline& spline,
                                                     const float& param);
    static SplineControlPoint interpolateCatmullAhead(const float& t, const Spline& spline,
                                                      const float& param);
    static SplineControlPoint interpolateNone(const float& t, const Spline& spline, const float& param);

    sigslot::signal1<Spline&> sigChanged;

private:
    void build(const XMLNode& node);
    // True when the averaged spline is complete and nothing else is read.
    bool buildAverage(const XMLNode& average);
    void importAse(const XMLNode& node, const SplineControlPoint& pattern);
    float segmentLength(size_t from, size_t to) const;

    std::vector<SplineControlPoint> m_points;
    std::vector<SplineControlPoint> m_leading;
    std::vector<SplineControlPoint> m_trailing;
    float m_length = 0.0f;
    bool m_loop = false;
    bool m_smoothDirections = true;
    bool m_reloadable = false;
    XMLNode m_sourceNode;
};

} // namespace Ostrel
