#pragma once
// Shared pieces of the camera tests: the device interface (the cameras read
// the display size from it), comparisons in units in the last place against
// values computed in double precision from the published definitions, held
// keys, and a world object that owns camera attach points.

#include "core/NamedObject.h"
#include "engine/display/D3DInterface.h"
#include "engine/input/DirectInputInterface.h"
#include "platform/math/D3DXMath.h"
#include "render3d/camera/AttachPoint.h"
#include "render3d/camera/AttachPointOwner.h"
#include "tests/support/EngineStart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace camtest {

// A float and the double it should round to agree within `ulps` steps of
// the float grid at the larger magnitude; values that are 0 in exact
// arithmetic may miss it by a few ulps of `scale`, the size of their neighbours.
inline ::testing::AssertionResult nearUlps(float actual, double expected, int ulps = 4, double scale = 1.0) {
    const double mag = std::max({std::fabs(static_cast<double>(actual)), std::fabs(expected), scale});
    const double ulp = std::ldexp(1.0, std::ilogb(mag) - 23);
    const double diff = std::fabs(static_cast<double>(actual) - expected);
    if (diff <= ulps * ulp)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " differs from " << expected << " by " << diff / ulp
                                         << " ulps (allowed " << ulps << ")";
}

// A 4x4 matrix in double precision, rows as D3DX writes them.
struct Mat {
    double m[4][4] = {};
    static Mat identity() {
        Mat r;
        for (int i = 0; i < 4; ++i)
            r.m[i][i] = 1.0;
        return r;
    }
    Mat operator*(const Mat& b) const {
        Mat r;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                for (int k = 0; k < 4; ++k)
                    r.m[i][j] += m[i][k] * b.m[k][j];
        return r;
    }
};

inline Mat toMat(const D3DXMATRIX& f) {
    Mat r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = f.m[i][j];
    return r;
}

inline ::testing::AssertionResult matrixNear(const D3DXMATRIX& actual, const Mat& expected, int ulps = 4) {
    double scale = 0.0;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            scale = std::max(scale, std::fabs(expected.m[i][j]));
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // Entries that vanish in exact arithmetic carry the rounding of
            // products the size of the matrix's largest entries.
            const bool vanishing = std::fabs(expected.m[i][j]) < 1e-6 * scale;
            const ::testing::AssertionResult r =
                nearUlps(actual.m[i][j], expected.m[i][j], ulps, vanishing ? scale : 0.0);
            if (!r)
                return ::testing::AssertionFailure() << "entry _" << i + 1 << j + 1 << ": " << r.message();
        }
    return ::testing::AssertionSuccess();
}

struct Vec {
    double x = 0, y = 0, z = 0;
    Vec operator-(const Vec& b) const { return {x - b.x, y - b.y, z - b.z}; }
    Vec operator+(const Vec& b) const { return {x + b.x, y + b.y, z + b.z}; }
    Vec operator*(double s) const { return {x * s, y * s, z * s}; }
    double dot(const Vec& b) const { return x * b.x + y * b.y + z * b.z; }
    Vec cross(const Vec& b) const { return {y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x}; }
    Vec normalized() const {
        const double l = std::sqrt(dot(*this));
        return {x / l, y / l, z / l};
    }
};

inline Vec toVec(const D3DXVECTOR3& v) {
    return {v.x, v.y, v.z};
}

// The published left-handed look-at matrix.
inline Mat lookAtLH(const Vec& eye, const Vec& at, const Vec& up) {
    const Vec z = (at - eye).normalized();
    const Vec x = up.cross(z).normalized();
    const Vec y = z.cross(x);
    Mat r = Mat::identity();
    r.m[0][0] = x.x, r.m[0][1] = y.x, r.m[0][2] = z.x;
    r.m[1][0] = x.y, r.m[1][1] = y.y, r.m[1][2] = z.y;
    r.m[2][0] = x.z, r.m[2][1] = y.z, r.m[2][2] = z.z;
    r.m[3][0] = -x.dot(eye), r.m[3][1] = -y.dot(eye), r.m[3][2] = -z.dot(eye);
    return r;
}

// The published left-handed perspective from a vertical field of view in radians.
inline Mat perspectiveFovLH(double fovY, double aspect, double zn, double zf) {
    const double yScale = 1.0 / std::tan(fovY / 2.0);
    Mat r;
    r.m[0][0] = yScale / aspect;
    r.m[1][1] = yScale;
    r.m[2][2] = zf / (zf - zn);
    r.m[2][3] = 1.0;
    r.m[3][2] = -zn * zf / (zf - zn);
    return r;
}

// The published left-handed orthographic projection.
inline Mat orthoLH(double w, double h, double zn, double zf) {
    Mat r = Mat::identity();
    r.m[0][0] = 2.0 / w;
    r.m[1][1] = 2.0 / h;
    r.m[2][2] = 1.0 / (zf - zn);
    r.m[3][2] = zn / (zn - zf);
    return r;
}

// The radians a camera hands to the projection, rounded to float as it does.
inline double cameraRadians(double degrees) {
    return static_cast<float>(degrees * 0.01745329238474369);
}

// Cameras read the display size: the device interface runs at 640 x 480.
class CameraDeviceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(testsupport::startDeviceInterface(), nullptr); }
};

// A key held while the object lives.
class HeldKey {
public:
    explicit HeldKey(uint8_t scan) : m_scan(scan) { keys().m_keys[scan] = 0x80; }
    ~HeldKey() { keys().m_keys[m_scan] = 0; }
    HeldKey(const HeldKey&) = delete;
    HeldKey& operator=(const HeldKey&) = delete;
    static Ostrel::KeyState& keys() {
        return Ostrel::DirectInputInterface::getInstance()->getInputState()->m_keyState;
    }

private:
    uint8_t m_scan;
};

// A world object as the cameras see it: it owns its camera attach points,
// hands them its world matrix when it moves and releases them when it dies.
class WorldObjectDouble : public Ostrel::NamedObject, public Ostrel::AttachPointOwner {
public:
    WorldObjectDouble(const std::wstring& name, uint32_t points) : Ostrel::NamedObject(name) {
        for (uint32_t i = 0; i < points; ++i)
            m_points.push_back(new Ostrel::AttachPoint(name + L"_CAM" + std::to_wstring(i)));
    }
    // Points given by the caller (read from nodes), owned from now on.
    WorldObjectDouble(const std::wstring& name, std::vector<Ostrel::AttachPoint*> points)
        : Ostrel::NamedObject(name), m_points(std::move(points)) {}
    // As a world object ends: its points go first, then the named-object
    // destructor announces the object.
    ~WorldObjectDouble() override {
        for (Ostrel::AttachPoint* p : m_points)
            p->release();
    }
    uint32_t getCameraAttachPointCount() const override { return static_cast<uint32_t>(m_points.size()); }
    Ostrel::AttachPoint* getCameraAttachPoint(uint32_t index) const override {
        return index < m_points.size() ? m_points[index] : nullptr;
    }
    Ostrel::NamedObject& getAttachOwnerObject() override { return *this; }

    // Gives up one point: it ends unless someone else holds it.
    void dropPoint(uint32_t index) {
        Ostrel::AttachPoint* p = m_points.at(index);
        m_points.erase(m_points.begin() + index);
        p->release();
    }

    void moveTo(const D3DXMATRIX& world) {
        for (Ostrel::AttachPoint* p : m_points)
            p->setParentMatrix(world);
    }

private:
    std::vector<Ostrel::AttachPoint*> m_points;
};

} // namespace camtest
