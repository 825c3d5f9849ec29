#include "platform/math/D3DXMath.h"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

// Matrices are small PODs; working on copies makes every function safe when
// the output aliases an input.
D3DXMATRIX identity() {
    D3DXMATRIX m;
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

D3DXMATRIX multiply(const D3DXMATRIX& a, const D3DXMATRIX& b) {
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            r.m[i][j] =
                a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
        }
    }
    return r;
}

D3DXMATRIX translation(float x, float y, float z) {
    D3DXMATRIX m = identity();
    m._41 = x;
    m._42 = y;
    m._43 = z;
    return m;
}

D3DXVECTOR4 transform4(float x, float y, float z, float w, const D3DXMATRIX& m) {
    return {x * m._11 + y * m._21 + z * m._31 + w * m._41, x * m._12 + y * m._22 + z * m._32 + w * m._42,
            x * m._13 + y * m._23 + z * m._33 + w * m._43, x * m._14 + y * m._24 + z * m._34 + w * m._44};
}

D3DXQUATERNION hamilton(const D3DXQUATERNION& p, const D3DXQUATERNION& q) {
    return {p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y, p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x,
            p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w, p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z};
}

D3DXQUATERNION zRotation(float angle) {
    return {0.0f, 0.0f, std::sin(angle * 0.5f), std::cos(angle * 0.5f)};
}

template <class Out, class In, class F>
Out* transformArray(Out* out, UINT outStride, const In* v, UINT vStride, UINT n, F f) {
    auto* dst = reinterpret_cast<unsigned char*>(out);
    const auto* src = reinterpret_cast<const unsigned char*>(v);
    for (UINT i = 0; i < n; ++i) {
        In in;
        std::memcpy(&in, src + size_t(i) * vStride, sizeof(In));
        const Out result = f(in);
        std::memcpy(dst + size_t(i) * outStride, &result, sizeof(Out));
    }
    return out;
}

} // namespace

// ---- types ----

D3DXMATRIX::D3DXMATRIX(const float* f) : D3DMATRIX{} {
    std::memcpy(&_11, f, sizeof(float) * 16);
}

D3DXMATRIX::D3DXMATRIX(float f11, float f12, float f13, float f14, float f21, float f22, float f23, float f24,
                       float f31, float f32, float f33, float f34, float f41, float f42, float f43, float f44)
    : D3DMATRIX{} {
    _11 = f11, _12 = f12, _13 = f13, _14 = f14;
    _21 = f21, _22 = f22, _23 = f23, _24 = f24;
    _31 = f31, _32 = f32, _33 = f33, _34 = f34;
    _41 = f41, _42 = f42, _43 = f43, _44 = f44;
}

D3DXMATRIX& D3DXMATRIX::operator*=(const D3DXMATRIX& mat) {
    return *this = multiply(*this, mat);
}

D3DXMATRIX& D3DXMATRIX::operator+=(const D3DXMATRIX& mat) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m[i][j] += mat.m[i][j];
    return *this;
}

D3DXMATRIX& D3DXMATRIX::operator-=(const D3DXMATRIX& mat) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m[i][j] -= mat.m[i][j];
    return *this;
}

D3DXMATRIX& D3DXMATRIX::operator*=(float f) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m[i][j] *= f;
    return *this;
}

D3DXMATRIX& D3DXMATRIX::operator/=(float f) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m[i][j] /= f;
    return *this;
}

D3DXMATRIX D3DXMATRIX::operator-() const {
    return *this * -1.0f;
}

D3DXMATRIX D3DXMATRIX::operator*(const D3DXMATRIX& mat) const {
    return multiply(*this, mat);
}

D3DXMATRIX D3DXMATRIX::operator+(const D3DXMATRIX& mat) const {
    D3DXMATRIX r(*this);
    return r += mat;
}

D3DXMATRIX D3DXMATRIX::operator-(const D3DXMATRIX& mat) const {
    D3DXMATRIX r(*this);
    return r -= mat;
}

D3DXMATRIX D3DXMATRIX::operator*(float f) const {
    D3DXMATRIX r(*this);
    return r *= f;
}

D3DXMATRIX D3DXMATRIX::operator/(float f) const {
    D3DXMATRIX r(*this);
    return r /= f;
}

bool D3DXMATRIX::operator==(const D3DXMATRIX& mat) const {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (m[i][j] != mat.m[i][j])
                return false;
    return true;
}

D3DXQUATERNION& D3DXQUATERNION::operator*=(const D3DXQUATERNION& q) {
    D3DXQuaternionMultiply(this, this, &q);
    return *this;
}

D3DXQUATERNION D3DXQUATERNION::operator*(const D3DXQUATERNION& q) const {
    D3DXQUATERNION r;
    D3DXQuaternionMultiply(&r, this, &q);
    return r;
}

D3DXCOLOR::D3DXCOLOR(DWORD argb)
    : r(float((argb >> 16) & 0xFF) / 255.0f), g(float((argb >> 8) & 0xFF) / 255.0f),
      b(float(argb & 0xFF) / 255.0f), a(float((argb >> 24) & 0xFF) / 255.0f) {}

namespace {
DWORD channelByte(float c) {
    if (c >= 1.0f)
        return 0xFF;
    if (c <= 0.0f)
        return 0;
    return DWORD(c * 255.0f + 0.5f);
}
} // namespace

D3DXCOLOR::operator DWORD() const {
    return (channelByte(a) << 24) | (channelByte(r) << 16) | (channelByte(g) << 8) | channelByte(b);
}

// ---- 2D vectors ----

float D3DXVec2Length(const D3DXVECTOR2* v) {
    return std::sqrt(v->x * v->x + v->y * v->y);
}
float D3DXVec2LengthSq(const D3DXVECTOR2* v) {
    return v->x * v->x + v->y * v->y;
}
float D3DXVec2Dot(const D3DXVECTOR2* a, const D3DXVECTOR2* b) {
    return a->x * b->x + a->y * b->y;
}
float D3DXVec2CCW(const D3DXVECTOR2* a, const D3DXVECTOR2* b) {
    return a->x * b->y - a->y * b->x;
}

D3DXVECTOR2* D3DXVec2Add(D3DXVECTOR2* out, const D3DXVECTOR2* a, const D3DXVECTOR2* b) {
    *out = *a + *b;
    return out;
}
D3DXVECTOR2* D3DXVec2Subtract(D3DXVECTOR2* out, const D3DXVECTOR2* a, const D3DXVECTOR2* b) {
    *out = *a - *b;
    return out;
}
D3DXVECTOR2* D3DXVec2Minimize(D3DXVECTOR2* out, const D3DXVECTOR2* a, const D3DXVECTOR2* b) {
    *out = {a->x < b->x ? a->x : b->x, a->y < b->y ? a->y : b->y};
    return out;
}
D3DXVECTOR2* D3DXVec2Maximize(D3DXVECTOR2* out, const D3DXVECTOR2* a, const D3DXVECTOR2* b) {
    *out = {a->x > b->x ? a->x : b->x, a->y > b->y ? a->y : b->y};
    return out;
}
D3DXVECTOR2* D3DXVec2Scale(D3DXVECTOR2* out, const D3DXVECTOR2* v, float s) {
    *out = *v * s;
    return out;
}
D3DXVECTOR2* D3DXVec2Lerp(D3DXVECTOR2* out, const D3DXVECTOR2* a, const D3DXVECTOR2* b, float s) {
    *out = {a->x + s * (b->x - a->x), a->y + s * (b->y - a->y)};
    return out;
}
D3DXVECTOR2* D3DXVec2Normalize(D3DXVECTOR2* out, const D3DXVECTOR2* v) {
    const float len = D3DXVec2Length(v);
    *out = len > 0.0f ? *v / len : D3DXVECTOR2(0.0f, 0.0f);
    return out;
}

namespace {
struct HermiteWeights {
    float h1, h2, h3, h4;
    explicit HermiteWeights(float s) {
        const float s2 = s * s, s3 = s2 * s;
        h1 = 2.0f * s3 - 3.0f * s2 + 1.0f;
        h2 = s3 - 2.0f * s2 + s;
        h3 = -2.0f * s3 + 3.0f * s2;
        h4 = s3 - s2;
    }
};

// 0.5 * (2 v1 + (v2 - v0) s + (2 v0 - 5 v1 + 4 v2 - v3) s^2 + (3 v1 - v0 - 3 v2 + v3) s^3), per component.
float catmullRom(float v0, float v1, float v2, float v3, float s) {
    const float s2 = s * s, s3 = s2 * s;
    return 0.5f * (2.0f * v1 + (v2 - v0) * s + (2.0f * v0 - 5.0f * v1 + 4.0f * v2 - v3) * s2 +
                   (3.0f * v1 - v0 - 3.0f * v2 + v3) * s3);
}
} // namespace

D3DXVECTOR2* D3DXVec2Hermite(D3DXVECTOR2* out, const D3DXVECTOR2* v1, const D3DXVECTOR2* t1,
                             const D3DXVECTOR2* v2, const D3DXVECTOR2* t2, float s) {
    const HermiteWeights h(s);
    *out = {h.h1 * v1->x + h.h2 * t1->x + h.h3 * v2->x + h.h4 * t2->x,
            h.h1 * v1->y + h.h2 * t1->y + h.h3 * v2->y + h.h4 * t2->y};
    return out;
}
D3DXVECTOR2* D3DXVec2CatmullRom(D3DXVECTOR2* out, const D3DXVECTOR2* v0, const D3DXVECTOR2* v1,
                                const D3DXVECTOR2* v2, const D3DXVECTOR2* v3, float s) {
    *out = {catmullRom(v0->x, v1->x, v2->x, v3->x, s), catmullRom(v0->y, v1->y, v2->y, v3->y, s)};
    return out;
}
D3DXVECTOR2* D3DXVec2BaryCentric(D3DXVECTOR2* out, const D3DXVECTOR2* v1, const D3DXVECTOR2* v2,
                                 const D3DXVECTOR2* v3, float f, float g) {
    *out = {v1->x + f * (v2->x - v1->x) + g * (v3->x - v1->x),
            v1->y + f * (v2->y - v1->y) + g * (v3->y - v1->y)};
    return out;
}
D3DXVECTOR4* D3DXVec2Transform(D3DXVECTOR4* out, const D3DXVECTOR2* v, const D3DXMATRIX* m) {
    *out = transform4(v->x, v->y, 0.0f, 1.0f, *m);
    return out;
}
D3DXVECTOR2* D3DXVec2TransformCoord(D3DXVECTOR2* out, const D3DXVECTOR2* v, const D3DXMATRIX* m) {
    const D3DXVECTOR4 r = transform4(v->x, v->y, 0.0f, 1.0f, *m);
    // A point mapped to infinity keeps its undivided coordinates rather than becoming NaN.
    *out = r.w != 0.0f ? D3DXVECTOR2(r.x / r.w, r.y / r.w) : D3DXVECTOR2(r.x, r.y);
    return out;
}
D3DXVECTOR2* D3DXVec2TransformNormal(D3DXVECTOR2* out, const D3DXVECTOR2* v, const D3DXMATRIX* m) {
    const D3DXVECTOR4 r = transform4(v->x, v->y, 0.0f, 0.0f, *m);
    *out = {r.x, r.y};
    return out;
}
D3DXVECTOR4* D3DXVec2TransformArray(D3DXVECTOR4* out, UINT outStride, const D3DXVECTOR2* v, UINT vStride,
                                    const D3DXMATRIX* m, UINT n) {
    const D3DXMATRIX mat = *m;
    return transformArray(out, outStride, v, vStride, n, [&](const D3DXVECTOR2& p) {
        D3DXVECTOR4 r;
        D3DXVec2Transform(&r, &p, &mat);
        return r;
    });
}
D3DXVECTOR2* D3DXVec2TransformCoordArray(D3DXVECTOR2* out, UINT outStride, const D3DXVECTOR2* v, UINT vStride,
                                         const D3DXMATRIX* m, UINT n) {
    const D3DXMATRIX mat = *m;
    return transformArray(out, outStride, v, vStride, n, [&](const D3DXVECTOR2& p) {
        D3DXVECTOR2 r;
        D3DXVec2TransformCoord(&r, &p, &mat);
        return r;
    });
}
D3DXVECTOR2* D3DXVec2TransformNormalArray(D3DXVECTOR2* out, UINT outStride, const D3DXVECTOR2* v,
                                          UINT vStride, const D3DXMATRIX* m, UINT n) {
    const D3DXMATRIX mat = *m;
    return transformArray(out, outStride, v, vStride, n, [&](const D3DXVECTOR2& p) {
        D3DXVECTOR2 r;
        D3DXVec2TransformNormal(&r, &p, &mat);
        return r;
    });
}

// ---- 3D vectors ----

float D3DXVec3Length(const D3DXVECTOR3* v) {
    return std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
}
float D3DXVec3LengthSq(const D3DXVECTOR3* v) {
    return v->x * v->x + v->y * v->y + v->z * v->z;
}
float D3DXVec3Dot(const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    return a->x * b->x + a->y * b->y + a->z * b->z;
}

D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    *out = {a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x};
    return out;
}
D3DXVECTOR3* D3DXVec3Add(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    *out = *a + *b;
    return out;
}
D3DXVECTOR3* D3DXVec3Subtract(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    *out = *a - *b;
    return out;
}
D3DXVECTOR3* D3DXVec3Minimize(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    *out = {a->x < b->x ? a->x : b->x, a->y < b->y ? a->y : b->y, a->z < b->z ? a->z : b->z};
    return out;
}
D3DXVECTOR3* D3DXVec3Maximize(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    *out = {a->x > b->x ? a->x : b->x, a->y > b->y ? a->y : b->y, a->z > b->z ? a->z : b->z};
    return out;
}
D3DXVECTOR3* D3DXVec3Scale(D3DXVECTOR3* out, const D3DXVECTOR3* v, float s) {
    *out = *v * s;
    return out;
}
D3DXVECTOR3* D3DXVec3Lerp(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b, float s) {
    *out = {a->x + s * (b->x - a->x), a->y + s * (b->y - a->y), a->z + s * (b->z - a->z)};
    return out;
}
D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v) {
    const float len = D3DXVec3Length(v);
    *out = len > 0.0f ? *v / len : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    return out;
}
D3DXVECTOR3* D3DXVec3Hermite(D3DXVECTOR3* out, const D3DXVECTOR3* v1, const D3DXVECTOR3* t1,
                             const D3DXVECTOR3* v2, const D3DXVECTOR3* t2, float s) {
    const HermiteWeights h(s);
    *out = {h.h1 * v1->x + h.h2 * t1->x + h.h3 * v2->x + h.h4 * t2->x,
            h.h1 * v1->y + h.h2 * t1->y + h.h3 * v2->y + h.h4 * t2->y,
            h.h1 * v1->z + h.h2 * t1->z + h.h3 * v2->z + h.h4 * t2->z};
    return out;
}
D3DXVECTOR3* D3DXVec3CatmullRom(D3DXVECTOR3* out, const D3DXVECTOR3* v0, const D3DXVECTOR3* v1,
                                const D3DXVECTOR3* v2, const D3DXVECTOR3* v3, float s) {
    *out = {catmullRom(v0->x, v1->x, v2->x, v3->x, s), catmullRom(v0->y, v1->y, v2->y, v3->y, s),
            catmullRom(v0->z, v1->z, v2->z, v3->z, s)};
    return out;
}
D3DXVECTOR3* D3DXVec3BaryCentric(D3DXVECTOR3* out, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2,
                                 const D3DXVECTOR3* v3, float f, float g) {
    *out = {v1->x + f * (v2->x - v1->x) + g * (v3->x - v1->x),
            v1->y + f * (v2->y - v1->y) + g * (v3->y - v1->y),
            v1->z + f * (v2->z - v1->z) + g * (v3->z - v1->z)};
    return out;
}
D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    *out = transform4(v->x, v->y, v->z, 1.0f, *m);
    return out;
}
D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    const D3DXVECTOR4 r = transform4(v->x, v->y, v->z, 1.0f, *m);
    *out = r.w != 0.0f ? D3DXVECTOR3(r.x / r.w, r.y / r.w, r.z / r.w) : D3DXVECTOR3(r.x, r.y, r.z);
    return out;
}
D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    const D3DXVECTOR4 r = transform4(v->x, v->y, v->z, 0.0f, *m);
    *out = {r.x, r.y, r.z};
    return out;
}
D3DXVECTOR4* D3DXVec3TransformArray(D3DXVECTOR4* out, UINT outStride, const D3DXVECTOR3* v, UINT vStride,
                                    const D3DXMATRIX* m, UINT n) {
    const D3DXMATRIX mat = *m;
    return transformArray(out, outStride, v, vStride, n, [&](const D3DXVECTOR3& p) {
        D3DXVECTOR4 r;
        D3DXVec3Transform(&r, &p, &mat);
        return r;
    });
}
D3DXVECTOR3* D3DXVec3TransformCoordArray(D3DXVECTOR3* out, UINT outStride, const D3DXVECTOR3* v, UINT vStride,
                                         const D3DXMATRIX* m, UINT n) {
    const D3DXMATRIX mat = *m;
    return transformArray(out, outStride, v, vStride, n, [&](const D3DXVECTOR3& p) {
        D3DXVECTOR3 r;
        D3DXVec3TransformCoord(&r, &p, &mat);
        return r;
    });
}
D3DXVECTOR3* D3DXVec3TransformNormalArray(D3DXVECTOR3* out, UINT outStride, const D3DXVECTOR3* v,
                                          UINT vStride, const D3DXMATRIX* m, UINT n) {
    const D3DXMATRIX mat = *m;
    return transformArray(out, outStride, v, vStride, n, [&](const D3DXVECTOR3& p) {
        D3DXVECTOR3 r;
        D3DXVec3TransformNormal(&r, &p, &mat);
        return r;
    });
}

// ---- 4D vectors ----

float D3DXVec4Length(const D3DXVECTOR4* v) {
    return std::sqrt(D3DXVec4LengthSq(v));
}
float D3DXVec4LengthSq(const D3DXVECTOR4* v) {
    return v->x * v->x + v->y * v->y + v->z * v->z + v->w * v->w;
}
float D3DXVec4Dot(const D3DXVECTOR4* a, const D3DXVECTOR4* b) {
    return a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
}
D3DXVECTOR4* D3DXVec4Add(D3DXVECTOR4* out, const D3DXVECTOR4* a, const D3DXVECTOR4* b) {
    *out = *a + *b;
    return out;
}
D3DXVECTOR4* D3DXVec4Subtract(D3DXVECTOR4* out, const D3DXVECTOR4* a, const D3DXVECTOR4* b) {
    *out = *a - *b;
    return out;
}
D3DXVECTOR4* D3DXVec4Minimize(D3DXVECTOR4* out, const D3DXVECTOR4* a, const D3DXVECTOR4* b) {
    *out = {a->x < b->x ? a->x : b->x, a->y < b->y ? a->y : b->y, a->z < b->z ? a->z : b->z,
            a->w < b->w ? a->w : b->w};
    return out;
}
D3DXVECTOR4* D3DXVec4Maximize(D3DXVECTOR4* out, const D3DXVECTOR4* a, const D3DXVECTOR4* b) {
    *out = {a->x > b->x ? a->x : b->x, a->y > b->y ? a->y : b->y, a->z > b->z ? a->z : b->z,
            a->w > b->w ? a->w : b->w};
    return out;
}
D3DXVECTOR4* D3DXVec4Scale(D3DXVECTOR4* out, const D3DXVECTOR4* v, float s) {
    *out = *v * s;
    return out;
}
D3DXVECTOR4* D3DXVec4Lerp(D3DXVECTOR4* out, const D3DXVECTOR4* a, const D3DXVECTOR4* b, float s) {
    *out = {a->x + s * (b->x - a->x), a->y + s * (b->y - a->y), a->z + s * (b->z - a->z),
            a->w + s * (b->w - a->w)};
    return out;
}
D3DXVECTOR4* D3DXVec4Normalize(D3DXVECTOR4* out, const D3DXVECTOR4* v) {
    const float len = D3DXVec4Length(v);
    *out = len > 0.0f ? *v / len : D3DXVECTOR4(0.0f, 0.0f, 0.0f, 0.0f);
    return out;
}
D3DXVECTOR4* D3DXVec4Hermite(D3DXVECTOR4* out, const D3DXVECTOR4* v1, const D3DXVECTOR4* t1,
                             const D3DXVECTOR4* v2, const D3DXVECTOR4* t2, float s) {
    const HermiteWeights h(s);
    *out = {h.h1 * v1->x + h.h2 * t1->x + h.h3 * v2->x + h.h4 * t2->x,
            h.h1 * v1->y + h.h2 * t1->y + h.h3 * v2->y + h.h4 * t2->y,
            h.h1 * v1->z + h.h2 * t1->z + h.h3 * v2->z + h.h4 * t2->z,
            h.h1 * v1->w + h.h2 * t1->w + h.h3 * v2->w + h.h4 * t2->w};
    return out;
}
D3DXVECTOR4* D3DXVec4CatmullRom(D3DXVECTOR4* out, const D3DXVECTOR4* v0, const D3DXVECTOR4* v1,
                                const D3DXVECTOR4* v2, const D3DXVECTOR4* v3, float s) {
    *out = {catmullRom(v0->x, v1->x, v2->x, v3->x, s), catmullRom(v0->y, v1->y, v2->y, v3->y, s),
            catmullRom(v0->z, v1->z, v2->z, v3->z, s), catmullRom(v0->w, v1->w, v2->w, v3->w, s)};
    return out;
}
D3DXVECTOR4* D3DXVec4BaryCentric(D3DXVECTOR4* out, const D3DXVECTOR4* v1, const D3DXVECTOR4* v2,
                                 const D3DXVECTOR4* v3, float f, float g) {
    *out = {
        v1->x + f * (v2->x - v1->x) + g * (v3->x - v1->x), v1->y + f * (v2->y - v1->y) + g * (v3->y - v1->y),
        v1->z + f * (v2->z - v1->z) + g * (v3->z - v1->z), v1->w + f * (v2->w - v1->w) + g * (v3->w - v1->w)};
    return out;
}
D3DXVECTOR4* D3DXVec4Transform(D3DXVECTOR4* out, const D3DXVECTOR4* v, const D3DXMATRIX* m) {
    *out = transform4(v->x, v->y, v->z, v->w, *m);
    return out;
}
D3DXVECTOR4* D3DXVec4TransformArray(D3DXVECTOR4* out, UINT outStride, const D3DXVECTOR4* v, UINT vStride,
                                    const D3DXMATRIX* m, UINT n) {
    const D3DXMATRIX mat = *m;
    return transformArray(out, outStride, v, vStride, n,
                          [&](const D3DXVECTOR4& p) { return transform4(p.x, p.y, p.z, p.w, mat); });
}

// ---- matrices ----

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out) {
    *out = identity();
    return out;
}

BOOL D3DXMatrixIsIdentity(const D3DXMATRIX* m) {
    return *m == identity() ? TRUE : FALSE;
}

namespace {
// The sixteen cofactors through the 2x2 minors of the upper and lower row pairs.
float cofactors(const D3DXMATRIX& a, D3DXMATRIX& adj) {
    const float s0 = a._11 * a._22 - a._21 * a._12;
    const float s1 = a._11 * a._23 - a._21 * a._13;
    const float s2 = a._11 * a._24 - a._21 * a._14;
    const float s3 = a._12 * a._23 - a._22 * a._13;
    const float s4 = a._12 * a._24 - a._22 * a._14;
    const float s5 = a._13 * a._24 - a._23 * a._14;
    const float c5 = a._33 * a._44 - a._43 * a._34;
    const float c4 = a._32 * a._44 - a._42 * a._34;
    const float c3 = a._32 * a._43 - a._42 * a._33;
    const float c2 = a._31 * a._44 - a._41 * a._34;
    const float c1 = a._31 * a._43 - a._41 * a._33;
    const float c0 = a._31 * a._42 - a._41 * a._32;

    adj._11 = a._22 * c5 - a._23 * c4 + a._24 * c3;
    adj._12 = -a._12 * c5 + a._13 * c4 - a._14 * c3;
    adj._13 = a._42 * s5 - a._43 * s4 + a._44 * s3;
    adj._14 = -a._32 * s5 + a._33 * s4 - a._34 * s3;
    adj._21 = -a._21 * c5 + a._23 * c2 - a._24 * c1;
    adj._22 = a._11 * c5 - a._13 * c2 + a._14 * c1;
    adj._23 = -a._41 * s5 + a._43 * s2 - a._44 * s1;
    adj._24 = a._31 * s5 - a._33 * s2 + a._34 * s1;
    adj._31 = a._21 * c4 - a._22 * c2 + a._24 * c0;
    adj._32 = -a._11 * c4 + a._12 * c2 - a._14 * c0;
    adj._33 = a._41 * s4 - a._42 * s2 + a._44 * s0;
    adj._34 = -a._31 * s4 + a._32 * s2 - a._34 * s0;
    adj._41 = -a._21 * c3 + a._22 * c1 - a._23 * c0;
    adj._42 = a._11 * c3 - a._12 * c1 + a._13 * c0;
    adj._43 = -a._41 * s3 + a._42 * s1 - a._43 * s0;
    adj._44 = a._31 * s3 - a._32 * s1 + a._33 * s0;

    return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
}
} // namespace

float D3DXMatrixDeterminant(const D3DXMATRIX* m) {
    D3DXMATRIX adj;
    return cofactors(*m, adj);
}

D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m) {
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = m->m[j][i];
    *out = r;
    return out;
}

D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
    *out = multiply(*a, *b);
    return out;
}

D3DXMATRIX* D3DXMatrixMultiplyTranspose(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
    const D3DXMATRIX r = multiply(*a, *b);
    return D3DXMatrixTranspose(out, &r);
}

D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* m) {
    D3DXMATRIX adj;
    const float det = cofactors(*m, adj);
    if (determinant)
        *determinant = det;
    if (det == 0.0f || !std::isfinite(det))
        return nullptr;
    *out = adj * (1.0f / det);
    return out;
}

HRESULT D3DXMatrixDecompose(D3DXVECTOR3* outScale, D3DXQUATERNION* outRotation, D3DXVECTOR3* outTranslation,
                            const D3DXMATRIX* m) {
    const D3DXMATRIX a = *m;
    const D3DXVECTOR3 row1(a._11, a._12, a._13), row2(a._21, a._22, a._23), row3(a._31, a._32, a._33);
    const D3DXVECTOR3 scale(D3DXVec3Length(&row1), D3DXVec3Length(&row2), D3DXVec3Length(&row3));
    if (outTranslation)
        *outTranslation = {a._41, a._42, a._43};
    if (outScale)
        *outScale = scale;
    if (scale.x == 0.0f || scale.y == 0.0f || scale.z == 0.0f)
        return E_FAIL;
    D3DXMATRIX rot = identity();
    rot._11 = row1.x / scale.x, rot._12 = row1.y / scale.x, rot._13 = row1.z / scale.x;
    rot._21 = row2.x / scale.y, rot._22 = row2.y / scale.y, rot._23 = row2.z / scale.y;
    rot._31 = row3.x / scale.z, rot._32 = row3.y / scale.z, rot._33 = row3.z / scale.z;
    if (outRotation)
        D3DXQuaternionRotationMatrix(outRotation, &rot);
    return S_OK;
}

D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz) {
    *out = identity();
    out->_11 = sx;
    out->_22 = sy;
    out->_33 = sz;
    return out;
}

D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z) {
    *out = translation(x, y, z);
    return out;
}

D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    *out = identity();
    out->_22 = c;
    out->_23 = s;
    out->_32 = -s;
    out->_33 = c;
    return out;
}

D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    *out = identity();
    out->_11 = c;
    out->_13 = -s;
    out->_31 = s;
    out->_33 = c;
    return out;
}

D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    *out = identity();
    out->_11 = c;
    out->_12 = s;
    out->_21 = -s;
    out->_22 = c;
    return out;
}

D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* out, const D3DXVECTOR3* axis, float angle) {
    D3DXVECTOR3 v;
    D3DXVec3Normalize(&v, axis);
    const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    D3DXMATRIX r = identity();
    r._11 = t * v.x * v.x + c;
    r._12 = t * v.x * v.y + s * v.z;
    r._13 = t * v.x * v.z - s * v.y;
    r._21 = t * v.x * v.y - s * v.z;
    r._22 = t * v.y * v.y + c;
    r._23 = t * v.y * v.z + s * v.x;
    r._31 = t * v.x * v.z + s * v.y;
    r._32 = t * v.y * v.z - s * v.x;
    r._33 = t * v.z * v.z + c;
    *out = r;
    return out;
}

D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q) {
    const float x = q->x, y = q->y, z = q->z, w = q->w;
    D3DXMATRIX r = identity();
    r._11 = 1.0f - 2.0f * (y * y + z * z);
    r._12 = 2.0f * (x * y + z * w);
    r._13 = 2.0f * (x * z - y * w);
    r._21 = 2.0f * (x * y - z * w);
    r._22 = 1.0f - 2.0f * (x * x + z * z);
    r._23 = 2.0f * (y * z + x * w);
    r._31 = 2.0f * (x * z + y * w);
    r._32 = 2.0f * (y * z - x * w);
    r._33 = 1.0f - 2.0f * (x * x + y * y);
    *out = r;
    return out;
}

D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, float yaw, float pitch, float roll) {
    D3DXMATRIX rz, rx, ry;
    D3DXMatrixRotationZ(&rz, roll);
    D3DXMatrixRotationX(&rx, pitch);
    D3DXMatrixRotationY(&ry, yaw);
    *out = multiply(multiply(rz, rx), ry);
    return out;
}

D3DXMATRIX* D3DXMatrixTransformation(D3DXMATRIX* out, const D3DXVECTOR3* scalingCenter,
                                     const D3DXQUATERNION* scalingRotation, const D3DXVECTOR3* scaling,
                                     const D3DXVECTOR3* rotationCenter, const D3DXQUATERNION* rotation,
                                     const D3DXVECTOR3* translation) {
    const D3DXVECTOR3 sc = scalingCenter ? *scalingCenter : D3DXVECTOR3();
    const D3DXVECTOR3 rc = rotationCenter ? *rotationCenter : D3DXVECTOR3();
    const D3DXVECTOR3 t = translation ? *translation : D3DXVECTOR3();
    D3DXMATRIX r = ::translation(-sc.x, -sc.y, -sc.z);
    if (scalingRotation) {
        D3DXQUATERNION inv;
        D3DXQuaternionConjugate(&inv, scalingRotation);
        D3DXMATRIX msrInv, msr;
        D3DXMatrixRotationQuaternion(&msrInv, &inv);
        D3DXMatrixRotationQuaternion(&msr, scalingRotation);
        D3DXMATRIX ms = identity();
        if (scaling)
            D3DXMatrixScaling(&ms, scaling->x, scaling->y, scaling->z);
        r = multiply(multiply(multiply(r, msrInv), ms), msr);
    } else if (scaling) {
        D3DXMATRIX ms;
        D3DXMatrixScaling(&ms, scaling->x, scaling->y, scaling->z);
        r = multiply(r, ms);
    }
    r = multiply(r, ::translation(sc.x - rc.x, sc.y - rc.y, sc.z - rc.z));
    if (rotation) {
        D3DXMATRIX mr;
        D3DXMatrixRotationQuaternion(&mr, rotation);
        r = multiply(r, mr);
    }
    r = multiply(r, ::translation(rc.x + t.x, rc.y + t.y, rc.z + t.z));
    *out = r;
    return out;
}

D3DXMATRIX* D3DXMatrixTransformation2D(D3DXMATRIX* out, const D3DXVECTOR2* scalingCenter,
                                       float scalingRotation, const D3DXVECTOR2* scaling,
                                       const D3DXVECTOR2* rotationCenter, float rotation,
                                       const D3DXVECTOR2* translation) {
    const D3DXVECTOR3 sc =
        scalingCenter ? D3DXVECTOR3(scalingCenter->x, scalingCenter->y, 0.0f) : D3DXVECTOR3();
    const D3DXVECTOR3 s = scaling ? D3DXVECTOR3(scaling->x, scaling->y, 1.0f) : D3DXVECTOR3(1.0f, 1.0f, 1.0f);
    const D3DXVECTOR3 rc =
        rotationCenter ? D3DXVECTOR3(rotationCenter->x, rotationCenter->y, 0.0f) : D3DXVECTOR3();
    const D3DXVECTOR3 t = translation ? D3DXVECTOR3(translation->x, translation->y, 0.0f) : D3DXVECTOR3();
    const D3DXQUATERNION sr = zRotation(scalingRotation);
    const D3DXQUATERNION r = zRotation(rotation);
    return D3DXMatrixTransformation(out, &sc, scalingRotation != 0.0f ? &sr : nullptr, &s, &rc,
                                    rotation != 0.0f ? &r : nullptr, &t);
}

D3DXMATRIX* D3DXMatrixAffineTransformation(D3DXMATRIX* out, float scaling, const D3DXVECTOR3* rotationCenter,
                                           const D3DXQUATERNION* rotation, const D3DXVECTOR3* translation) {
    const D3DXVECTOR3 s(scaling, scaling, scaling);
    return D3DXMatrixTransformation(out, nullptr, nullptr, &s, rotationCenter, rotation, translation);
}

D3DXMATRIX* D3DXMatrixAffineTransformation2D(D3DXMATRIX* out, float scaling,
                                             const D3DXVECTOR2* rotationCenter, float rotation,
                                             const D3DXVECTOR2* translation) {
    const D3DXVECTOR2 s(scaling, scaling);
    return D3DXMatrixTransformation2D(out, nullptr, 0.0f, &s, rotationCenter, rotation, translation);
}

namespace {
D3DXMATRIX viewFromAxes(const D3DXVECTOR3& xa, const D3DXVECTOR3& ya, const D3DXVECTOR3& za,
                        const D3DXVECTOR3& eye) {
    D3DXMATRIX r = identity();
    r._11 = xa.x, r._12 = ya.x, r._13 = za.x;
    r._21 = xa.y, r._22 = ya.y, r._23 = za.y;
    r._31 = xa.z, r._32 = ya.z, r._33 = za.z;
    r._41 = -D3DXVec3Dot(&xa, &eye);
    r._42 = -D3DXVec3Dot(&ya, &eye);
    r._43 = -D3DXVec3Dot(&za, &eye);
    return r;
}

D3DXMATRIX lookAt(const D3DXVECTOR3& eye, const D3DXVECTOR3& forward, const D3DXVECTOR3& up) {
    D3DXVECTOR3 za, xa, ya, cross;
    D3DXVec3Normalize(&za, &forward);
    D3DXVec3Cross(&cross, &up, &za);
    D3DXVec3Normalize(&xa, &cross);
    D3DXVec3Cross(&ya, &za, &xa);
    return viewFromAxes(xa, ya, za, eye);
}
} // namespace

D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up) {
    *out = lookAt(*eye, *at - *eye, *up);
    return out;
}

D3DXMATRIX* D3DXMatrixLookAtRH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up) {
    *out = lookAt(*eye, *eye - *at, *up);
    return out;
}

namespace {
// Right-handed projections map z = -zn .. -zf; left-handed ones zn .. zf.
D3DXMATRIX perspective(float sx, float sy, float ox, float oy, float zn, float zf, bool rightHanded) {
    D3DXMATRIX r;
    const float sign = rightHanded ? -1.0f : 1.0f;
    r._11 = sx;
    r._22 = sy;
    r._31 = ox * sign;
    r._32 = oy * sign;
    r._33 = zf / (zf - zn) * sign;
    r._34 = sign;
    r._43 = zn * zf / (zn - zf);
    return r;
}

D3DXMATRIX ortho(float sx, float sy, float tx, float ty, float zn, float zf, bool rightHanded) {
    D3DXMATRIX r = identity();
    r._11 = sx;
    r._22 = sy;
    r._33 = rightHanded ? 1.0f / (zn - zf) : 1.0f / (zf - zn);
    r._41 = tx;
    r._42 = ty;
    r._43 = zn / (zn - zf);
    return r;
}
} // namespace

D3DXMATRIX* D3DXMatrixPerspectiveLH(D3DXMATRIX* out, float w, float h, float zn, float zf) {
    *out = perspective(2.0f * zn / w, 2.0f * zn / h, 0.0f, 0.0f, zn, zf, false);
    return out;
}
D3DXMATRIX* D3DXMatrixPerspectiveRH(D3DXMATRIX* out, float w, float h, float zn, float zf) {
    *out = perspective(2.0f * zn / w, 2.0f * zn / h, 0.0f, 0.0f, zn, zf, true);
    return out;
}
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovY, float aspect, float zn, float zf) {
    const float yScale = 1.0f / std::tan(fovY * 0.5f);
    *out = perspective(yScale / aspect, yScale, 0.0f, 0.0f, zn, zf, false);
    return out;
}
D3DXMATRIX* D3DXMatrixPerspectiveFovRH(D3DXMATRIX* out, float fovY, float aspect, float zn, float zf) {
    const float yScale = 1.0f / std::tan(fovY * 0.5f);
    *out = perspective(yScale / aspect, yScale, 0.0f, 0.0f, zn, zf, true);
    return out;
}
D3DXMATRIX* D3DXMatrixPerspectiveOffCenterLH(D3DXMATRIX* out, float l, float r, float b, float t, float zn,
                                             float zf) {
    *out = perspective(2.0f * zn / (r - l), 2.0f * zn / (t - b), (l + r) / (l - r), (t + b) / (b - t), zn, zf,
                       false);
    return out;
}
D3DXMATRIX* D3DXMatrixPerspectiveOffCenterRH(D3DXMATRIX* out, float l, float r, float b, float t, float zn,
                                             float zf) {
    *out = perspective(2.0f * zn / (r - l), 2.0f * zn / (t - b), (l + r) / (l - r), (t + b) / (b - t), zn, zf,
                       true);
    return out;
}
D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* out, float w, float h, float zn, float zf) {
    *out = ortho(2.0f / w, 2.0f / h, 0.0f, 0.0f, zn, zf, false);
    return out;
}
D3DXMATRIX* D3DXMatrixOrthoRH(D3DXMATRIX* out, float w, float h, float zn, float zf) {
    *out = ortho(2.0f / w, 2.0f / h, 0.0f, 0.0f, zn, zf, true);
    return out;
}
D3DXMATRIX* D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* out, float l, float r, float b, float t, float zn,
                                       float zf) {
    *out = ortho(2.0f / (r - l), 2.0f / (t - b), (l + r) / (l - r), (t + b) / (b - t), zn, zf, false);
    return out;
}
D3DXMATRIX* D3DXMatrixOrthoOffCenterRH(D3DXMATRIX* out, float l, float r, float b, float t, float zn,
                                       float zf) {
    *out = ortho(2.0f / (r - l), 2.0f / (t - b), (l + r) / (l - r), (t + b) / (b - t), zn, zf, true);
    return out;
}

D3DXMATRIX* D3DXMatrixReflect(D3DXMATRIX* out, const D3DXPLANE* plane) {
    D3DXPLANE p;
    D3DXPlaneNormalize(&p, plane);
    D3DXMATRIX r = identity();
    const float n[4] = {p.a, p.b, p.c, p.d};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = (i == j ? 1.0f : 0.0f) - 2.0f * n[i] * n[j];
    *out = r;
    return out;
}

// ---- quaternions ----

float D3DXQuaternionLength(const D3DXQUATERNION* q) {
    return std::sqrt(D3DXQuaternionLengthSq(q));
}
float D3DXQuaternionLengthSq(const D3DXQUATERNION* q) {
    return q->x * q->x + q->y * q->y + q->z * q->z + q->w * q->w;
}
float D3DXQuaternionDot(const D3DXQUATERNION* a, const D3DXQUATERNION* b) {
    return a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
}
D3DXQUATERNION* D3DXQuaternionIdentity(D3DXQUATERNION* out) {
    *out = {0.0f, 0.0f, 0.0f, 1.0f};
    return out;
}
BOOL D3DXQuaternionIsIdentity(const D3DXQUATERNION* q) {
    return (q->x == 0.0f && q->y == 0.0f && q->z == 0.0f && q->w == 1.0f) ? TRUE : FALSE;
}
D3DXQUATERNION* D3DXQuaternionConjugate(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
    *out = {-q->x, -q->y, -q->z, q->w};
    return out;
}
void D3DXQuaternionToAxisAngle(const D3DXQUATERNION* q, D3DXVECTOR3* axis, float* angle) {
    if (axis)
        *axis = {q->x, q->y, q->z};
    if (angle)
        *angle = 2.0f * std::acos(q->w < -1.0f ? -1.0f : (q->w > 1.0f ? 1.0f : q->w));
}

D3DXQUATERNION* D3DXQuaternionRotationMatrix(D3DXQUATERNION* out, const D3DXMATRIX* mat) {
    const D3DXMATRIX m = *mat;
    const float trace = m._11 + m._22 + m._33;
    D3DXQUATERNION q;
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m._23 - m._32) / s, (m._31 - m._13) / s, (m._12 - m._21) / s, 0.25f * s};
    } else if (m._11 >= m._22 && m._11 >= m._33) {
        const float s = std::sqrt(1.0f + m._11 - m._22 - m._33) * 2.0f;
        q = {0.25f * s, (m._12 + m._21) / s, (m._13 + m._31) / s, (m._23 - m._32) / s};
    } else if (m._22 >= m._33) {
        const float s = std::sqrt(1.0f + m._22 - m._11 - m._33) * 2.0f;
        q = {(m._12 + m._21) / s, 0.25f * s, (m._23 + m._32) / s, (m._31 - m._13) / s};
    } else {
        const float s = std::sqrt(1.0f + m._33 - m._11 - m._22) * 2.0f;
        q = {(m._13 + m._31) / s, (m._23 + m._32) / s, 0.25f * s, (m._12 - m._21) / s};
    }
    *out = q;
    return out;
}

D3DXQUATERNION* D3DXQuaternionRotationAxis(D3DXQUATERNION* out, const D3DXVECTOR3* axis, float angle) {
    D3DXVECTOR3 v;
    D3DXVec3Normalize(&v, axis);
    const float s = std::sin(angle * 0.5f);
    *out = {v.x * s, v.y * s, v.z * s, std::cos(angle * 0.5f)};
    return out;
}

D3DXQUATERNION* D3DXQuaternionRotationYawPitchRoll(D3DXQUATERNION* out, float yaw, float pitch, float roll) {
    const D3DXQUATERNION qr = zRotation(roll);
    const D3DXQUATERNION qp(std::sin(pitch * 0.5f), 0.0f, 0.0f, std::cos(pitch * 0.5f));
    const D3DXQUATERNION qy(0.0f, std::sin(yaw * 0.5f), 0.0f, std::cos(yaw * 0.5f));
    // Roll first, then pitch, then yaw.
    *out = hamilton(qy, hamilton(qp, qr));
    return out;
}

D3DXQUATERNION* D3DXQuaternionMultiply(D3DXQUATERNION* out, const D3DXQUATERNION* a,
                                       const D3DXQUATERNION* b) {
    *out = hamilton(*b, *a);
    return out;
}

D3DXQUATERNION* D3DXQuaternionNormalize(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
    const float len = D3DXQuaternionLength(q);
    *out = len > 0.0f ? *q / len : D3DXQUATERNION(0.0f, 0.0f, 0.0f, 0.0f);
    return out;
}

D3DXQUATERNION* D3DXQuaternionInverse(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
    const float lsq = D3DXQuaternionLengthSq(q);
    const D3DXQUATERNION c(-q->x, -q->y, -q->z, q->w);
    *out = lsq > 0.0f ? c / lsq : D3DXQUATERNION(0.0f, 0.0f, 0.0f, 0.0f);
    return out;
}

D3DXQUATERNION* D3DXQuaternionLn(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
    const float w = q->w < -1.0f ? -1.0f : (q->w > 1.0f ? 1.0f : q->w);
    const float theta = std::acos(w);
    const float s = std::sin(theta);
    const float scale = std::fabs(s) > 1e-6f ? theta / s : 1.0f;
    *out = {q->x * scale, q->y * scale, q->z * scale, 0.0f};
    return out;
}

D3DXQUATERNION* D3DXQuaternionExp(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
    const float theta = std::sqrt(q->x * q->x + q->y * q->y + q->z * q->z);
    const float scale = theta > 1e-6f ? std::sin(theta) / theta : 1.0f;
    *out = {q->x * scale, q->y * scale, q->z * scale, std::cos(theta)};
    return out;
}

D3DXQUATERNION* D3DXQuaternionSlerp(D3DXQUATERNION* out, const D3DXQUATERNION* a, const D3DXQUATERNION* b,
                                    float t) {
    float dot = D3DXQuaternionDot(a, b);
    float sign = 1.0f;
    if (dot < 0.0f) {
        dot = -dot;
        sign = -1.0f;
    }
    float s0, s1;
    if (1.0f - dot > 0.001f) {
        const float theta = std::acos(dot);
        const float st = std::sin(theta);
        s0 = std::sin((1.0f - t) * theta) / st;
        s1 = std::sin(t * theta) / st;
    } else {
        // Nearly the same rotation: the arc is a straight line.
        s0 = 1.0f - t;
        s1 = t;
    }
    s1 *= sign;
    *out = {a->x * s0 + b->x * s1, a->y * s0 + b->y * s1, a->z * s0 + b->z * s1, a->w * s0 + b->w * s1};
    return out;
}

D3DXQUATERNION* D3DXQuaternionSquad(D3DXQUATERNION* out, const D3DXQUATERNION* q1, const D3DXQUATERNION* a,
                                    const D3DXQUATERNION* b, const D3DXQUATERNION* c, float t) {
    D3DXQUATERNION outer, inner;
    D3DXQuaternionSlerp(&outer, q1, c, t);
    D3DXQuaternionSlerp(&inner, a, b, t);
    return D3DXQuaternionSlerp(out, &outer, &inner, 2.0f * t * (1.0f - t));
}

D3DXQUATERNION* D3DXQuaternionBaryCentric(D3DXQUATERNION* out, const D3DXQUATERNION* q1,
                                          const D3DXQUATERNION* q2, const D3DXQUATERNION* q3, float f,
                                          float g) {
    const float fg = f + g;
    if (fg == 0.0f) {
        *out = *q1;
        return out;
    }
    D3DXQUATERNION a, b;
    D3DXQuaternionSlerp(&a, q1, q2, fg);
    D3DXQuaternionSlerp(&b, q1, q3, fg);
    return D3DXQuaternionSlerp(out, &a, &b, g / fg);
}

// ---- planes ----

float D3DXPlaneDot(const D3DXPLANE* p, const D3DXVECTOR4* v) {
    return p->a * v->x + p->b * v->y + p->c * v->z + p->d * v->w;
}
float D3DXPlaneDotCoord(const D3DXPLANE* p, const D3DXVECTOR3* v) {
    return p->a * v->x + p->b * v->y + p->c * v->z + p->d;
}
float D3DXPlaneDotNormal(const D3DXPLANE* p, const D3DXVECTOR3* v) {
    return p->a * v->x + p->b * v->y + p->c * v->z;
}

D3DXPLANE* D3DXPlaneScale(D3DXPLANE* out, const D3DXPLANE* p, float s) {
    *out = *p * s;
    return out;
}

D3DXPLANE* D3DXPlaneNormalize(D3DXPLANE* out, const D3DXPLANE* p) {
    const float len = std::sqrt(p->a * p->a + p->b * p->b + p->c * p->c);
    *out = len > 0.0f ? *p / len : D3DXPLANE(0.0f, 0.0f, 0.0f, 0.0f);
    return out;
}

D3DXVECTOR3* D3DXPlaneIntersectLine(D3DXVECTOR3* out, const D3DXPLANE* p, const D3DXVECTOR3* v1,
                                    const D3DXVECTOR3* v2) {
    const D3DXVECTOR3 dir = *v2 - *v1;
    const float denom = D3DXPlaneDotNormal(p, &dir);
    if (denom == 0.0f)
        return nullptr;
    const float t = -D3DXPlaneDotCoord(p, v1) / denom;
    *out = *v1 + dir * t;
    return out;
}

D3DXPLANE* D3DXPlaneFromPointNormal(D3DXPLANE* out, const D3DXVECTOR3* point, const D3DXVECTOR3* normal) {
    *out = {normal->x, normal->y, normal->z, -D3DXVec3Dot(point, normal)};
    return out;
}

D3DXPLANE* D3DXPlaneFromPoints(D3DXPLANE* out, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2,
                               const D3DXVECTOR3* v3) {
    const D3DXVECTOR3 e1 = *v2 - *v1, e2 = *v3 - *v1, p = *v1;
    D3DXVECTOR3 n;
    D3DXVec3Cross(&n, &e1, &e2);
    D3DXVec3Normalize(&n, &n);
    return D3DXPlaneFromPointNormal(out, &p, &n);
}

D3DXPLANE* D3DXPlaneTransform(D3DXPLANE* out, const D3DXPLANE* p, const D3DXMATRIX* m) {
    const D3DXVECTOR4 r = transform4(p->a, p->b, p->c, p->d, *m);
    *out = {r.x, r.y, r.z, r.w};
    return out;
}

// ---- colours ----

D3DXCOLOR* D3DXColorNegative(D3DXCOLOR* out, const D3DXCOLOR* c) {
    *out = {1.0f - c->r, 1.0f - c->g, 1.0f - c->b, c->a};
    return out;
}
D3DXCOLOR* D3DXColorAdd(D3DXCOLOR* out, const D3DXCOLOR* a, const D3DXCOLOR* b) {
    *out = *a + *b;
    return out;
}
D3DXCOLOR* D3DXColorSubtract(D3DXCOLOR* out, const D3DXCOLOR* a, const D3DXCOLOR* b) {
    *out = *a - *b;
    return out;
}
D3DXCOLOR* D3DXColorScale(D3DXCOLOR* out, const D3DXCOLOR* c, float s) {
    *out = *c * s;
    return out;
}
D3DXCOLOR* D3DXColorModulate(D3DXCOLOR* out, const D3DXCOLOR* a, const D3DXCOLOR* b) {
    *out = {a->r * b->r, a->g * b->g, a->b * b->b, a->a * b->a};
    return out;
}
D3DXCOLOR* D3DXColorLerp(D3DXCOLOR* out, const D3DXCOLOR* a, const D3DXCOLOR* b, float s) {
    *out = {a->r + s * (b->r - a->r), a->g + s * (b->g - a->g), a->b + s * (b->b - a->b),
            a->a + s * (b->a - a->a)};
    return out;
}
D3DXCOLOR* D3DXColorAdjustSaturation(D3DXCOLOR* out, const D3DXCOLOR* c, float s) {
    const float grey = c->r * 0.2125f + c->g * 0.7154f + c->b * 0.0721f;
    *out = {grey + s * (c->r - grey), grey + s * (c->g - grey), grey + s * (c->b - grey), c->a};
    return out;
}
D3DXCOLOR* D3DXColorAdjustContrast(D3DXCOLOR* out, const D3DXCOLOR* c, float contrast) {
    *out = {0.5f + contrast * (c->r - 0.5f), 0.5f + contrast * (c->g - 0.5f), 0.5f + contrast * (c->b - 0.5f),
            c->a};
    return out;
}

// ---- geometry helpers ----

BOOL D3DXIntersectTri(const D3DXVECTOR3* p0, const D3DXVECTOR3* p1, const D3DXVECTOR3* p2,
                      const D3DXVECTOR3* rayPos, const D3DXVECTOR3* rayDir, float* u, float* v, float* dist) {
    const D3DXVECTOR3 e1 = *p1 - *p0, e2 = *p2 - *p0;
    D3DXVECTOR3 pv, qv;
    D3DXVec3Cross(&pv, rayDir, &e2);
    const float det = D3DXVec3Dot(&e1, &pv);
    if (det == 0.0f)
        return FALSE;
    const float inv = 1.0f / det;
    const D3DXVECTOR3 tv = *rayPos - *p0;
    const float uu = D3DXVec3Dot(&tv, &pv) * inv;
    if (uu < 0.0f || uu > 1.0f)
        return FALSE;
    D3DXVec3Cross(&qv, &tv, &e1);
    const float vv = D3DXVec3Dot(rayDir, &qv) * inv;
    if (vv < 0.0f || uu + vv > 1.0f)
        return FALSE;
    const float d = D3DXVec3Dot(&e2, &qv) * inv;
    if (d < 0.0f)
        return FALSE;
    if (u)
        *u = uu;
    if (v)
        *v = vv;
    if (dist)
        *dist = d;
    return TRUE;
}

namespace {
D3DXVECTOR3 positionAt(const D3DXVECTOR3* first, DWORD stride, DWORD i) {
    D3DXVECTOR3 p;
    std::memcpy(&p.x, reinterpret_cast<const unsigned char*>(first) + size_t(i) * stride, sizeof(float) * 3);
    return p;
}
} // namespace

HRESULT D3DXComputeBoundingBox(const D3DXVECTOR3* firstPosition, DWORD numVertices, DWORD stride,
                               D3DXVECTOR3* outMin, D3DXVECTOR3* outMax) {
    if (!firstPosition || !outMin || !outMax || numVertices == 0)
        return E_INVALIDARG;
    D3DXVECTOR3 lo = positionAt(firstPosition, stride, 0), hi = lo;
    for (DWORD i = 1; i < numVertices; ++i) {
        const D3DXVECTOR3 p = positionAt(firstPosition, stride, i);
        D3DXVec3Minimize(&lo, &lo, &p);
        D3DXVec3Maximize(&hi, &hi, &p);
    }
    *outMin = lo;
    *outMax = hi;
    return S_OK;
}

HRESULT D3DXComputeBoundingSphere(const D3DXVECTOR3* firstPosition, DWORD numVertices, DWORD stride,
                                  D3DXVECTOR3* outCenter, float* outRadius) {
    if (!firstPosition || !outCenter || !outRadius || numVertices == 0)
        return E_INVALIDARG;
    D3DXVECTOR3 sum;
    for (DWORD i = 0; i < numVertices; ++i)
        sum += positionAt(firstPosition, stride, i);
    const D3DXVECTOR3 centre = sum / float(numVertices);
    float radiusSq = 0.0f;
    for (DWORD i = 0; i < numVertices; ++i) {
        const D3DXVECTOR3 d = positionAt(firstPosition, stride, i) - centre;
        const float l = D3DXVec3LengthSq(&d);
        if (l > radiusSq)
            radiusSq = l;
    }
    *outCenter = centre;
    *outRadius = std::sqrt(radiusSq);
    return S_OK;
}
