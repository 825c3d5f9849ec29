/*
 * Measures how far away the focus of a camera lies and eases the focal distance toward it.
 * calcFocalDistance stores the fresh measurement in m_focalTarget but returns m_focalDistance, the
 * eased value, which smoothFocalDistance moves a step closer per call. A new measurement therefore
 * shows in the result only after smoothing has run. The depth samples come through a probe shared
 * by the whole process.
 */
#include "render3d/camera/FocalData.h"

#include "render3d/camera/Camera.h"

#include <cmath>

namespace Ostrel {
namespace {
constexpr float kFocalDegToRad = 0.017453292f;
}

const wchar_t* focalCalcTypeName(uint32_t type) {
    switch (type) {
    case FDCT_ZBUFFER:
        return L"ZBUFFER";
    case FDCT_OTHER:
        return L"OTHER";
    // FDCT_NONE, FDCT_FAR and unknown values share this name.
    default:
        return L"FDCT_NULL";
    }
}

// Returned by reference so that the installer can assign to it; the static is built on the first
// call, whatever the start-up order of other globals.
FocalDepthProbe& focalDepthProbe() {
    static FocalDepthProbe probe;
    return probe;
}

bool Camera::calculatesFocalDistance() const {
    return m_focal.calcDistance && m_focal.calcType != FDCT_NONE;
}

bool Camera::calculatesFocalLength() const {
    return m_focal.calcLength && m_focal.calcType != FDCT_NONE;
}

float Camera::getFocalDistance() {
    return calcFocalDistance();
}

float Camera::calcFocalDistance() {
    switch (m_focal.calcType) {
    case FDCT_FAR:
        m_focalTarget = static_cast<float>(m_zFar);
        m_focalHits = 0;
        return m_focalDistance;
    case FDCT_ZBUFFER:
        break;
    default:
        return 0.0f;
    }

    const FocalDepthProbe& probe = focalDepthProbe();
    m_focalTarget = 0.0f;
    m_focalHits = 0;
    D3DXVECTOR3 eye;
    getPosition(eye);
    uint32_t ring = 1;
    // The body runs once even with 0 rings, which gives one round of centre samples.
    do {
        const double fov = getEffectiveFov();
        // A field of view of 0 or no rings put every sample at the centre.
        float radius = 0.0f;
        // The ring radius is in texture units around the centre 0.5: angle 10, field of view 40
        // and 2 rings give 0.0625 for the first ring and 0.125 for the second.
        if (m_focal.rings != 0 && fov != 0.0)
            radius = static_cast<float>(m_focal.angle / fov) * 0.5f * static_cast<float>(ring) /
                     static_cast<float>(m_focal.rings);
        for (uint32_t i = 0; i < m_focal.samples; ++i) {
            const float angle =
                static_cast<float>(i) / static_cast<float>(m_focal.samples) * 360.0f * kFocalDegToRad;
            const D3DXVECTOR2 uv(std::cos(angle) * radius + 0.5f, std::sin(angle) * radius + 0.5f);
            // Every sample of the first ring and the first of every further ring render anew.
            const int request = i * (ring - 1) == 0 ? 0 : -1;
            D3DXVECTOR3 hit;
            if (probe && probe(hit, *this, uv, request)) {
                const D3DXVECTOR3 d = hit - eye;
                m_focalTarget += D3DXVec3Length(&d);
                ++m_focalHits;
            }
        }
        ++ring;
    } while (ring <= m_focal.rings);
    // Misses do not pull the mean down: hits at 4 and 8 give 6 however many samples missed.
    // Without a hit the far plane is the target.
    m_focalTarget =
        m_focalHits > 0 ? m_focalTarget / static_cast<float>(m_focalHits) : static_cast<float>(m_zFar);
    return m_focalDistance;
}

void Camera::smoothFocalDistance(const double& dt) {
    if (m_focal.calcType == FDCT_NONE)
        return;
    const double step = m_focal.changeSpeed * dt;
    // The cap at 1 makes a long frame land on the target instead of passing it. Speed 2 and dt 0.1
    // give 0.2, which moves a distance of 10 with target 20 to 12.
    const double factor = step < 1.0 ? step : 1.0;
    m_focalDistance = static_cast<float>(m_focalDistance + (m_focalTarget - m_focalDistance) * factor);
}

float Camera::getFocalLength() {
    if (m_focalLengthFromDistance)
        return calcFocalDistance() * m_focal.lengthMax;
    // With planes at 1 and 101, a focal distance of 25 gives 0.25; length limits 0.1 and 0.5 then
    // give 0.2, times the far plane 20.2.
    const double range = m_zFar - m_zNear;
    // A camera whose near and far planes meet has no depth range to spread over.
    const double relative = range != 0.0 ? m_focalDistance / range : 0.0;
    return static_cast<float>((relative * (m_focal.lengthMax - m_focal.lengthMin) + m_focal.lengthMin) *
                              m_zFar);
}

} // namespace Ostrel
