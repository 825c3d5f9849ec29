/*
 * Declares small float value types for vectors, matrices, quaternions, planes and colours, and
 * free functions that work on pointers to them. Componentwise arithmetic is inline in the types,
 * while matrix and quaternion products and the geometric work are declared here as functions. Data
 * usually flows from builders (scaling, rotation, view, projection) through matrix products, read
 * left to right, into the vector transform functions. Quaternions are a second form of rotation
 * that converts to and from matrices, and planes and colours reuse the same four-float layout. The
 * header keeps no mutable state, so calls depend on their arguments alone.
 */
#pragma once
// D3DX math: left-handed, row vectors (v' = v * M), single precision.
// The value types default to zero. Every function returns its output pointer
// and accepts the output aliasing an input.

#include "platform/d3d9/d3d9types.h"

// The nearest float is about 3.1415927, slightly above the true value, so the sine of this
// constant is a tiny non-zero number. Compare results at half turns with a tolerance.
constexpr float D3DX_PI = 3.141592654f;
constexpr float D3DX_1BYPI = 0.318309886f;

// The bracketed ratio is a constant, leaving one multiplication at run time: 90 gives about
// 1.5708. Angles are not wrapped, so 450 gives about 7.854 and not 1.5708.
constexpr float D3DXToRadian(float degree) {
    return degree * (D3DX_PI / 180.0f);
}
// Inverse of D3DXToRadian up to rounding; converting there and back can change the last bits of a
// value.
constexpr float D3DXToDegree(float radian) {
    return radian * (180.0f / D3DX_PI);
}

// The members must stay first, adjacent and in this order, because the pointer conversions below
// present them as a two-element array.
struct D3DXVECTOR2 {
    float x = 0.0f, y = 0.0f;

    D3DXVECTOR2() = default;
    // Reads two floats, so f must point to at least two. Being explicit, it stops a bare float
    // pointer from silently becoming a vector in an expression.
    explicit D3DXVECTOR2(const float* f) : x(f[0]), y(f[1]) {}
    D3DXVECTOR2(float fx, float fy) : x(fx), y(fy) {}

    // Lets v[1] reach y and lets a vector be passed where a float array is wanted. The index has
    // no range check, and the pointer is good only as long as the vector lives.
    operator float*() { return &x; }
    operator const float*() const { return &x; }

    D3DXVECTOR2& operator+=(const D3DXVECTOR2& v) {
        x += v.x;
        y += v.y;
        return *this;
    }
    D3DXVECTOR2& operator-=(const D3DXVECTOR2& v) {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    D3DXVECTOR2& operator*=(float f) {
        x *= f;
        y *= f;
        return *this;
    }
    // Divides without testing f. With f zero, the vector (1, 0) becomes (infinity, NaN) under IEEE
    // rules, so callers must rule out zero where that matters.
    D3DXVECTOR2& operator/=(float f) {
        x /= f;
        y /= f;
        return *this;
    }
    D3DXVECTOR2 operator+() const { return *this; }
    D3DXVECTOR2 operator-() const { return {-x, -y}; }
    D3DXVECTOR2 operator+(const D3DXVECTOR2& v) const { return {x + v.x, y + v.y}; }
    D3DXVECTOR2 operator-(const D3DXVECTOR2& v) const { return {x - v.x, y - v.y}; }
    D3DXVECTOR2 operator*(float f) const { return {x * f, y * f}; }
    D3DXVECTOR2 operator/(float f) const { return {x / f, y / f}; }
    // A friend because the left operand is a float, which cannot carry a member operator; it makes
    // 2 * v work as well as v * 2.
    friend D3DXVECTOR2 operator*(float f, const D3DXVECTOR2& v) { return {f * v.x, f * v.y}; }
    // Exact comparison with no tolerance: 0 equals -0, a NaN component makes a vector unequal even
    // to itself, and results computed in two ways may differ by rounding.
    bool operator==(const D3DXVECTOR2& v) const { return x == v.x && y == v.y; }
    bool operator!=(const D3DXVECTOR2& v) const { return !(*this == v); }
};

// Adds operators but no data to D3DVECTOR, so it has the same size and can go wherever the plain
// struct is accepted. A new member would break that and the spacing of vertex arrays.
struct D3DXVECTOR3 : public D3DVECTOR {
    // The components belong to the base, so they cannot have default initialisers here and are
    // zeroed through the base instead.
    D3DXVECTOR3() : D3DVECTOR{0.0f, 0.0f, 0.0f} {}
    explicit D3DXVECTOR3(const float* f) : D3DVECTOR{f[0], f[1], f[2]} {}
    // Deliberately implicit, unlike the float pointer constructor: a plain D3DVECTOR can then be
    // an operand of these operators.
    D3DXVECTOR3(const D3DVECTOR& v) : D3DVECTOR(v) {}
    D3DXVECTOR3(float fx, float fy, float fz) : D3DVECTOR{fx, fy, fz} {}

    // Exposes x, y and z as a three-element array, so index 2 is z and index 3 is already outside
    // the vector.
    operator float*() { return &x; }
    operator const float*() const { return &x; }

    D3DXVECTOR3& operator+=(const D3DXVECTOR3& v) {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    D3DXVECTOR3& operator-=(const D3DXVECTOR3& v) {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    D3DXVECTOR3& operator*=(float f) {
        x *= f;
        y *= f;
        z *= f;
        return *this;
    }
    D3DXVECTOR3& operator/=(float f) {
        x /= f;
        y /= f;
        z /= f;
        return *this;
    }
    D3DXVECTOR3 operator+() const { return *this; }
    D3DXVECTOR3 operator-() const { return {-x, -y, -z}; }
    D3DXVECTOR3 operator+(const D3DXVECTOR3& v) const { return {x + v.x, y + v.y, z + v.z}; }
    D3DXVECTOR3 operator-(const D3DXVECTOR3& v) const { return {x - v.x, y - v.y, z - v.z}; }
    D3DXVECTOR3 operator*(float f) const { return {x * f, y * f, z * f}; }
    D3DXVECTOR3 operator/(float f) const { return {x / f, y / f, z / f}; }
    friend D3DXVECTOR3 operator*(float f, const D3DXVECTOR3& v) { return {f * v.x, f * v.y, f * v.z}; }
    bool operator==(const D3DXVECTOR3& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const D3DXVECTOR3& v) const { return !(*this == v); }
};

// The operators treat w like the other components. Adding two points with w = 1 gives w = 2, so
// the sum is no longer a point until it is divided by w.
struct D3DXVECTOR4 {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;

    D3DXVECTOR4() = default;
    explicit D3DXVECTOR4(const float* f) : x(f[0]), y(f[1]), z(f[2]), w(f[3]) {}
    // The caller's fw decides how a matrix acts on the result: 1 makes a point that picks up
    // translation, 0 a direction that does not.
    D3DXVECTOR4(const D3DVECTOR& xyz, float fw) : x(xyz.x), y(xyz.y), z(xyz.z), w(fw) {}
    D3DXVECTOR4(float fx, float fy, float fz, float fw) : x(fx), y(fy), z(fz), w(fw) {}

    operator float*() { return &x; }
    operator const float*() const { return &x; }

    D3DXVECTOR4& operator+=(const D3DXVECTOR4& v) {
        x += v.x;
        y += v.y;
        z += v.z;
        w += v.w;
        return *this;
    }
    D3DXVECTOR4& operator-=(const D3DXVECTOR4& v) {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        w -= v.w;
        return *this;
    }
    D3DXVECTOR4& operator*=(float f) {
        x *= f;
        y *= f;
        z *= f;
        w *= f;
        return *this;
    }
    D3DXVECTOR4& operator/=(float f) {
        x /= f;
        y /= f;
        z /= f;
        w /= f;
        return *this;
    }
    D3DXVECTOR4 operator+() const { return *this; }
    D3DXVECTOR4 operator-() const { return {-x, -y, -z, -w}; }
    D3DXVECTOR4 operator+(const D3DXVECTOR4& v) const { return {x + v.x, y + v.y, z + v.z, w + v.w}; }
    D3DXVECTOR4 operator-(const D3DXVECTOR4& v) const { return {x - v.x, y - v.y, z - v.z, w - v.w}; }
    D3DXVECTOR4 operator*(float f) const { return {x * f, y * f, z * f, w * f}; }
    D3DXVECTOR4 operator/(float f) const { return {x / f, y / f, z / f, w / f}; }
    friend D3DXVECTOR4 operator*(float f, const D3DXVECTOR4& v) {
        return {f * v.x, f * v.y, f * v.z, f * v.w};
    }
    bool operator==(const D3DXVECTOR4& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
    bool operator!=(const D3DXVECTOR4& v) const { return !(*this == v); }
};

// Stored row by row, with the basis vectors in the first three rows and the translation in _41,
// _42 and _43, as row vectors require. Code written for column vectors needs the transpose.
struct D3DXMATRIX : public D3DMATRIX {
    // Gives sixteen zeros, not the identity. Transforming by a default matrix collapses every
    // vector to zero, so start from D3DXMatrixIdentity when building up a product.
    D3DXMATRIX() : D3DMATRIX{} {}
    explicit D3DXMATRIX(const float* f);
    D3DXMATRIX(const D3DMATRIX& mat) : D3DMATRIX(mat) {}
    // Arguments run along the rows, so f41, f42 and f43 are the translation and f14, f24, f34 and
    // f44 produce w.
    D3DXMATRIX(float f11, float f12, float f13, float f14, float f21, float f22, float f23, float f24,
               float f31, float f32, float f33, float f34, float f41, float f42, float f43, float f44);

    // Indices start at zero while the member names start at one: (3, 0) is _41. Neither index is
    // range checked.
    float& operator()(UINT row, UINT col) { return m[row][col]; }
    float operator()(UINT row, UINT col) const { return m[row][col]; }

    // Views the matrix as sixteen floats in row order, where element row * 4 + col holds (row,
    // col); _41 is therefore element 12.
    operator float*() { return &_11; }
    operator const float*() const { return &_11; }

    // Multiplies on the right, so with row vectors the effect of mat comes after what this matrix
    // already does. Swapping the operands generally gives another transformation.
    D3DXMATRIX& operator*=(const D3DXMATRIX& mat);
    D3DXMATRIX& operator+=(const D3DXMATRIX& mat);
    D3DXMATRIX& operator-=(const D3DXMATRIX& mat);
    D3DXMATRIX& operator*=(float f);
    D3DXMATRIX& operator/=(float f);
    D3DXMATRIX operator+() const { return *this; }
    D3DXMATRIX operator-() const;
    // Because v * (A * B) equals (v * A) * B, a chain reads in order of application: world * view
    // * projection.
    D3DXMATRIX operator*(const D3DXMATRIX& mat) const;
    D3DXMATRIX operator+(const D3DXMATRIX& mat) const;
    D3DXMATRIX operator-(const D3DXMATRIX& mat) const;
    D3DXMATRIX operator*(float f) const;
    D3DXMATRIX operator/(float f) const;
    // Scaling by a number commutes, so this can hand over to the member operator.
    friend D3DXMATRIX operator*(float f, const D3DXMATRIX& mat) { return mat * f; }
    bool operator==(const D3DXMATRIX& mat) const;
    bool operator!=(const D3DXMATRIX& mat) const { return !(*this == mat); }
};
using D3DXMATRIXA16 = D3DXMATRIX;

// x, y, z hold the vector part and w the scalar part. A turn by angle t about a unit axis is (axis
// * sin(t / 2), cos(t / 2)), so 90 degrees about z is about (0, 0, 0.7071, 0.7071).
struct D3DXQUATERNION {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;

    // Leaves all four components zero, which is not a rotation. The rotation that does nothing is
    // (0, 0, 0, 1), set by D3DXQuaternionIdentity.
    D3DXQUATERNION() = default;
    explicit D3DXQUATERNION(const float* f) : x(f[0]), y(f[1]), z(f[2]), w(f[3]) {}
    D3DXQUATERNION(float fx, float fy, float fz, float fw) : x(fx), y(fy), z(fz), w(fw) {}

    operator float*() { return &x; }
    operator const float*() const { return &x; }

    // A plain componentwise sum, useful for blending but not for combining rotations, which is the
    // job of the product. The sum of unit quaternions is in general not of unit length.
    D3DXQUATERNION& operator+=(const D3DXQUATERNION& q) {
        x += q.x;
        y += q.y;
        z += q.z;
        w += q.w;
        return *this;
    }
    D3DXQUATERNION& operator-=(const D3DXQUATERNION& q) {
        x -= q.x;
        y -= q.y;
        z -= q.z;
        w -= q.w;
        return *this;
    }
    // Rotation by this, then by q.
    D3DXQUATERNION& operator*=(const D3DXQUATERNION& q);
    // Changes the length, not the order of rotations; the overload taking a quaternion is the one
    // that composes.
    D3DXQUATERNION& operator*=(float f) {
        x *= f;
        y *= f;
        z *= f;
        w *= f;
        return *this;
    }
    D3DXQUATERNION& operator/=(float f) {
        x /= f;
        y /= f;
        z /= f;
        w /= f;
        return *this;
    }
    D3DXQUATERNION operator+() const { return *this; }
    // The negated quaternion stands for the same rotation, although the equality operator calls
    // the two different. Use D3DXQuaternionConjugate to turn the other way.
    D3DXQUATERNION operator-() const { return {-x, -y, -z, -w}; }
    D3DXQUATERNION operator+(const D3DXQUATERNION& q) const { return {x + q.x, y + q.y, z + q.z, w + q.w}; }
    D3DXQUATERNION operator-(const D3DXQUATERNION& q) const { return {x - q.x, y - q.y, z - q.z, w - q.w}; }
    // Takes the left operand's rotation first, matching the matrix product. This is the reverse of
    // the usual mathematical convention for quaternion products, so formulas copied from elsewhere
    // may need their operands swapped.
    D3DXQUATERNION operator*(const D3DXQUATERNION& q) const;
    D3DXQUATERNION operator*(float f) const { return {x * f, y * f, z * f, w * f}; }
    D3DXQUATERNION operator/(float f) const { return {x / f, y / f, z / f, w / f}; }
    friend D3DXQUATERNION operator*(float f, const D3DXQUATERNION& q) {
        return {f * q.x, f * q.y, f * q.z, f * q.w};
    }
    // Compares components, not rotations: q and -q turn a vector identically but are unequal here.
    bool operator==(const D3DXQUATERNION& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    bool operator!=(const D3DXQUATERNION& q) const { return !(*this == q); }
};

// The plane a*x + b*y + c*z + d = 0.
struct D3DXPLANE {
    // (a, b, c) is the normal. When it has unit length, d is minus the plane's distance from the
    // origin along it: the plane z = 5 facing +z is (0, 0, 1, -5).
    float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;

    D3DXPLANE() = default;
    explicit D3DXPLANE(const float* f) : a(f[0]), b(f[1]), c(f[2]), d(f[3]) {}
    D3DXPLANE(float fa, float fb, float fc, float fd) : a(fa), b(fb), c(fc), d(fd) {}

    operator float*() { return &a; }
    operator const float*() const { return &a; }

    // A non-zero factor keeps the same set of points but scales the values given by the plane dot
    // functions. A negative factor also swaps the front and back sides.
    D3DXPLANE& operator*=(float f) {
        a *= f;
        b *= f;
        c *= f;
        d *= f;
        return *this;
    }
    D3DXPLANE& operator/=(float f) {
        a /= f;
        b /= f;
        c /= f;
        d /= f;
        return *this;
    }
    D3DXPLANE operator+() const { return *this; }
    // Same plane facing the other way, since the normal and d change sign together.
    D3DXPLANE operator-() const { return {-a, -b, -c, -d}; }
    D3DXPLANE operator*(float f) const { return {a * f, b * f, c * f, d * f}; }
    D3DXPLANE operator/(float f) const { return {a / f, b / f, c / f, d / f}; }
    friend D3DXPLANE operator*(float f, const D3DXPLANE& p) { return {f * p.a, f * p.b, f * p.c, f * p.d}; }
    // Compares coefficients, so (0, 0, 1, -5) and (0, 0, 2, -10) are unequal though they describe
    // one plane. Normalise both before comparing, and allow for rounding.
    bool operator==(const D3DXPLANE& p) const { return a == p.a && b == p.b && c == p.c && d == p.d; }
    bool operator!=(const D3DXPLANE& p) const { return !(*this == p); }
};

// A colour of four floats. From a packed ARGB dword each channel is byte / 255;
// back to a dword each channel is 255 at 1 or more, 0 at 0 or less, otherwise
// trunc(c * 255 + 0.5).
struct D3DXCOLOR {
    // Memory order is r, g, b, a, whereas the packed dword has alpha in its top byte. The
    // D3DCOLORVALUE conversions below rely on this order. The default is black with zero alpha.
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;

    D3DXCOLOR() = default;
    // Implicit, so a packed colour can be given where a D3DXCOLOR is expected. For example
    // 0x80FF0000 gives r = 1, g = b = 0 and a = 128 / 255, about 0.502.
    D3DXCOLOR(DWORD argb);
    explicit D3DXCOLOR(const float* f) : r(f[0]), g(f[1]), b(f[2]), a(f[3]) {}
    D3DXCOLOR(const D3DCOLORVALUE& c) : r(c.r), g(c.g), b(c.b), a(c.a) {}
    D3DXCOLOR(float fr, float fg, float fb, float fa) : r(fr), g(fg), b(fb), a(fa) {}

    // Lossy for general floats: 0.5 becomes trunc(128.0) = 128, which reads back as about 0.502. A
    // colour that came from a dword returns to the same dword.
    operator DWORD() const;
    operator float*() { return &r; }
    operator const float*() const { return &r; }
    // These four conversions reinterpret the same storage instead of copying, so writes through
    // the result change this colour. They hold only while both types are four floats in the order
    // r, g, b, a.
    operator D3DCOLORVALUE*() { return reinterpret_cast<D3DCOLORVALUE*>(&r); }
    operator const D3DCOLORVALUE*() const { return reinterpret_cast<const D3DCOLORVALUE*>(&r); }
    operator D3DCOLORVALUE&() { return *reinterpret_cast<D3DCOLORVALUE*>(&r); }
    operator const D3DCOLORVALUE&() const { return *reinterpret_cast<const D3DCOLORVALUE*>(&r); }

    // Nothing is clamped, and alpha is added too. 0.8 + 0.6 stays 1.4 through later arithmetic and
    // is cut to 255 only on conversion to a dword.
    D3DXCOLOR& operator+=(const D3DXCOLOR& c) {
        r += c.r;
        g += c.g;
        b += c.b;
        a += c.a;
        return *this;
    }
    D3DXCOLOR& operator-=(const D3DXCOLOR& c) {
        r -= c.r;
        g -= c.g;
        b -= c.b;
        a -= c.a;
        return *this;
    }
    D3DXCOLOR& operator*=(float f) {
        r *= f;
        g *= f;
        b *= f;
        a *= f;
        return *this;
    }
    D3DXCOLOR& operator/=(float f) {
        r /= f;
        g /= f;
        b /= f;
        a /= f;
        return *this;
    }
    D3DXCOLOR operator+() const { return *this; }
    // Arithmetic negation, which turns positive channels negative and so into 0 in a dword. For
    // the photographic complement use D3DXColorNegative.
    D3DXCOLOR operator-() const { return {-r, -g, -b, -a}; }
    D3DXCOLOR operator+(const D3DXCOLOR& c) const { return {r + c.r, g + c.g, b + c.b, a + c.a}; }
    D3DXCOLOR operator-(const D3DXCOLOR& c) const { return {r - c.r, g - c.g, b - c.b, a - c.a}; }
    D3DXCOLOR operator*(float f) const { return {r * f, g * f, b * f, a * f}; }
    D3DXCOLOR operator/(float f) const { return {r / f, g / f, b / f, a / f}; }
    friend D3DXCOLOR operator*(float f, const D3DXCOLOR& c) { return {f * c.r, f * c.g, f * c.b, f * c.a}; }
    bool operator==(const D3DXCOLOR& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const D3DXCOLOR& c) const { return !(*this == c); }
};

// ---- 2D vectors ----
float D3DXVec2Length(const D3DXVECTOR2* v);
// Avoids the square root, so prefer it for ordering lengths or testing against a limit; the limit
// must then be squared as well.
float D3DXVec2LengthSq(const D3DXVECTOR2* v);
// Equals the product of the lengths and the cosine of the angle between them: zero for
// perpendicular vectors, negative beyond 90 degrees.
float D3DXVec2Dot(const D3DXVECTOR2* a, const D3DXVECTOR2* b);
// z component of the 3D cross product of (a, 0) and (b, 0).
float D3DXVec2CCW(const D3DXVECTOR2* a, const D3DXVECTOR2* b);
D3DXVECTOR2* D3DXVec2Add(D3DXVECTOR2* out, const D3DXVECTOR2* a, const D3DXVECTOR2* b);
D3DXVECTOR2* D3DXVec2Subtract(D3DXVECTOR2* out, const D3DXVECTOR2* a, const D3DXVECTOR2* b);
// Works per component, so the result can be neither input: (1, 5) and (3, 2) give (1, 2). Together
// with D3DXVec2Maximize it grows a bounding rectangle point by point.
D3DXVECTOR2* D3DXVec2Minimize(D3DXVECTOR2* out, const D3DXVECTOR2* a, const D3DXVECTOR2* b);
D3DXVECTOR2* D3DXVec2Maximize(D3DXVECTOR2* out, const D3DXVECTOR2* a, const D3DXVECTOR2* b);
D3DXVECTOR2* D3DXVec2Scale(D3DXVECTOR2* out, const D3DXVECTOR2* v, float s);
// Computes a + s * (b - a): from (0, 0) to (10, 20), s = 0.25 gives (2.5, 5). Values of s outside
// 0 to 1 extrapolate.
D3DXVECTOR2* D3DXVec2Lerp(D3DXVECTOR2* out, const D3DXVECTOR2* a, const D3DXVECTOR2* b, float s);
D3DXVECTOR2* D3DXVec2Normalize(D3DXVECTOR2* out, const D3DXVECTOR2* v);
// Cubic curve from v1 at s = 0 to v2 at s = 1, leaving along t1 and arriving along t2. The
// tangents' lengths matter too: at s = 0.5 the point is (v1 + v2) / 2 + (t1 - t2) / 8.
D3DXVECTOR2* D3DXVec2Hermite(D3DXVECTOR2* out, const D3DXVECTOR2* v1, const D3DXVECTOR2* t1,
                             const D3DXVECTOR2* v2, const D3DXVECTOR2* t2, float s);
// The curve runs from v1 at s = 0 to v2 at s = 1; v0 and v3 only shape it, through the end
// tangents (v2 - v0) / 2 and (v3 - v1) / 2. Sliding the four points along by one joins segments
// smoothly.
D3DXVECTOR2* D3DXVec2CatmullRom(D3DXVECTOR2* out, const D3DXVECTOR2* v0, const D3DXVECTOR2* v1,
                                const D3DXVECTOR2* v2, const D3DXVECTOR2* v3, float s);
// Computes v1 + f * (v2 - v1) + g * (v3 - v1), so the weights are 1 - f - g, f and g. The point is
// in the triangle when f and g are not negative and f + g is at most 1.
D3DXVECTOR2* D3DXVec2BaryCentric(D3DXVECTOR2* out, const D3DXVECTOR2* v1, const D3DXVECTOR2* v2,
                                 const D3DXVECTOR2* v3, float f, float g);
// (x, y, 0, 1) * M.
D3DXVECTOR4* D3DXVec2Transform(D3DXVECTOR4* out, const D3DXVECTOR2* v, const D3DXMATRIX* m);
// (x, y, 0, 1) * M, divided by w.
D3DXVECTOR2* D3DXVec2TransformCoord(D3DXVECTOR2* out, const D3DXVECTOR2* v, const D3DXMATRIX* m);
// (x, y, 0, 0) * M: directions ignore the translation.
D3DXVECTOR2* D3DXVec2TransformNormal(D3DXVECTOR2* out, const D3DXVECTOR2* v, const D3DXMATRIX* m);
// Strides are in bytes from one element to the next, not element counts, so the vectors may sit
// inside larger vertex records; n is the number of vectors.
D3DXVECTOR4* D3DXVec2TransformArray(D3DXVECTOR4* out, UINT outStride, const D3DXVECTOR2* v, UINT vStride,
                                    const D3DXMATRIX* m, UINT n);
D3DXVECTOR2* D3DXVec2TransformCoordArray(D3DXVECTOR2* out, UINT outStride, const D3DXVECTOR2* v, UINT vStride,
                                         const D3DXMATRIX* m, UINT n);
D3DXVECTOR2* D3DXVec2TransformNormalArray(D3DXVECTOR2* out, UINT outStride, const D3DXVECTOR2* v,
                                          UINT vStride, const D3DXMATRIX* m, UINT n);

// ---- 3D vectors ----
float D3DXVec3Length(const D3DXVECTOR3* v);
float D3DXVec3LengthSq(const D3DXVECTOR3* v);
float D3DXVec3Dot(const D3DXVECTOR3* a, const D3DXVECTOR3* b);
// Operand order sets the direction: (1, 0, 0) with (0, 1, 0) gives (0, 0, 1), and swapping them
// gives (0, 0, -1). Parallel inputs give zero, which has no direction to normalise.
D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b);
D3DXVECTOR3* D3DXVec3Add(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b);
D3DXVECTOR3* D3DXVec3Subtract(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b);
D3DXVECTOR3* D3DXVec3Minimize(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b);
D3DXVECTOR3* D3DXVec3Maximize(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b);
D3DXVECTOR3* D3DXVec3Scale(D3DXVECTOR3* out, const D3DXVECTOR3* v, float s);
D3DXVECTOR3* D3DXVec3Lerp(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b, float s);
// A zero vector normalises to zero.
D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v);
D3DXVECTOR3* D3DXVec3Hermite(D3DXVECTOR3* out, const D3DXVECTOR3* v1, const D3DXVECTOR3* t1,
                             const D3DXVECTOR3* v2, const D3DXVECTOR3* t2, float s);
D3DXVECTOR3* D3DXVec3CatmullRom(D3DXVECTOR3* out, const D3DXVECTOR3* v0, const D3DXVECTOR3* v1,
                                const D3DXVECTOR3* v2, const D3DXVECTOR3* v3, float s);
// Same weights as the 2D form. The u and v from D3DXIntersectTri fit directly as f and g when v1,
// v2, v3 are its p0, p1, p2, which yields the hit point or any interpolated vertex attribute.
D3DXVECTOR3* D3DXVec3BaryCentric(D3DXVECTOR3* out, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2,
                                 const D3DXVECTOR3* v3, float f, float g);
// Takes the input as (x, y, z, 1) and keeps the resulting w. Choose it over the Coord form when w
// is still needed, for instance to clip before the perspective divide.
D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m);
// Divides by the resulting w, as a projection needs. For an affine matrix w is 1 and the divide
// changes nothing; a point that maps to w = 0 has no finite image.
D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m);
// Takes the input as (x, y, z, 0), which leaves out the translation row. Surface normals under
// non-uniform scaling need the inverse transpose passed as m, or they stop being perpendicular to
// the surface.
D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m);
// Byte strides let this read positions straight out of interleaved vertices, with vStride set to
// the size of the whole vertex.
D3DXVECTOR4* D3DXVec3TransformArray(D3DXVECTOR4* out, UINT outStride, const D3DXVECTOR3* v, UINT vStride,
                                    const D3DXMATRIX* m, UINT n);
D3DXVECTOR3* D3DXVec3TransformCoordArray(D3DXVECTOR3* out, UINT outStride, const D3DXVECTOR3* v, UINT vStride,
                                         const D3DXMATRIX* m, UINT n);
D3DXVECTOR3* D3DXVec3TransformNormalArray(D3DXVECTOR3* out, UINT outStride, const D3DXVECTOR3* v,
                                          UINT vStride, const D3DXMATRIX* m, UINT n);

// ---- 4D vectors ----
float D3DXVec4Length(const D3DXVECTOR4* v);
float D3DXVec4LengthSq(const D3DXVECTOR4* v);
// Includes w in the sum, so two points with w = 1 give one more than their 3D dot product.
float D3DXVec4Dot(const D3DXVECTOR4* a, const D3DXVECTOR4* b);
D3DXVECTOR4* D3DXVec4Add(D3DXVECTOR4* out, const D3DXVECTOR4* a, const D3DXVECTOR4* b);
D3DXVECTOR4* D3DXVec4Subtract(D3DXVECTOR4* out, const D3DXVECTOR4* a, const D3DXVECTOR4* b);
D3DXVECTOR4* D3DXVec4Minimize(D3DXVECTOR4* out, const D3DXVECTOR4* a, const D3DXVECTOR4* b);
D3DXVECTOR4* D3DXVec4Maximize(D3DXVECTOR4* out, const D3DXVECTOR4* a, const D3DXVECTOR4* b);
D3DXVECTOR4* D3DXVec4Scale(D3DXVECTOR4* out, const D3DXVECTOR4* v, float s);
D3DXVECTOR4* D3DXVec4Lerp(D3DXVECTOR4* out, const D3DXVECTOR4* a, const D3DXVECTOR4* b, float s);
D3DXVECTOR4* D3DXVec4Normalize(D3DXVECTOR4* out, const D3DXVECTOR4* v);
D3DXVECTOR4* D3DXVec4Hermite(D3DXVECTOR4* out, const D3DXVECTOR4* v1, const D3DXVECTOR4* t1,
                             const D3DXVECTOR4* v2, const D3DXVECTOR4* t2, float s);
D3DXVECTOR4* D3DXVec4CatmullRom(D3DXVECTOR4* out, const D3DXVECTOR4* v0, const D3DXVECTOR4* v1,
                                const D3DXVECTOR4* v2, const D3DXVECTOR4* v3, float s);
D3DXVECTOR4* D3DXVec4BaryCentric(D3DXVECTOR4* out, const D3DXVECTOR4* v1, const D3DXVECTOR4* v2,
                                 const D3DXVECTOR4* v3, float f, float g);
// Uses the vector's own w: 1 takes the full translation, 0 none. The result is not divided by w.
D3DXVECTOR4* D3DXVec4Transform(D3DXVECTOR4* out, const D3DXVECTOR4* v, const D3DXMATRIX* m);
D3DXVECTOR4* D3DXVec4TransformArray(D3DXVECTOR4* out, UINT outStride, const D3DXVECTOR4* v, UINT vStride,
                                    const D3DXMATRIX* m, UINT n);

// ---- matrices ----
D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out);
BOOL D3DXMatrixIsIdentity(const D3DXMATRIX* m);
// Zero means no inverse exists, and a negative value means the matrix mirrors. A scaling by 2, 3
// and 4 gives 24.
float D3DXMatrixDeterminant(const D3DXMATRIX* m);
// For a pure rotation the transpose is also the inverse, which is cheaper than D3DXMatrixInverse;
// scaling or translation breaks that shortcut.
D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m);
// a * b: the transformation a, then b.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b);
// Gives the transpose of a * b in one call, the layout wanted by shader constants that hold one
// matrix column per register.
D3DXMATRIX* D3DXMatrixMultiplyTranspose(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b);
// Null (and out untouched) when m is singular; determinant may be null.
D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* m);
// Splits scale * rotation * translation; fails when a scale is zero.
HRESULT D3DXMatrixDecompose(D3DXVECTOR3* outScale, D3DXQUATERNION* outRotation, D3DXVECTOR3* outTranslation,
                            const D3DXMATRIX* m);
D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz);
// Puts the offsets in _41, _42 and _43. Multiplied after a scaling it moves by exactly these
// amounts; multiplied before, the offsets are scaled too.
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z);
// Angles are in radians. A positive angle turns +y towards +z, so a quarter turn takes (0, 1, 0)
// to (0, 0, 1).
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle);
// A positive angle turns +z towards +x.
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle);
// A positive angle turns +x towards +y.
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle);
D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* out, const D3DXVECTOR3* axis, float angle);
// Expects a unit quaternion; with another length the result is not a pure rotation, so normalise
// after long chains of products.
D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q);
// Roll about z first, then pitch about x, then yaw about y.
D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, float yaw, float pitch, float roll);
// Null pointers stand for no scaling centre, no scaling rotation, unit
// scaling, no rotation centre, no rotation, no translation.
D3DXMATRIX* D3DXMatrixTransformation(D3DXMATRIX* out, const D3DXVECTOR3* scalingCenter,
                                     const D3DXQUATERNION* scalingRotation, const D3DXVECTOR3* scaling,
                                     const D3DXVECTOR3* rotationCenter, const D3DXQUATERNION* rotation,
                                     const D3DXVECTOR3* translation);
// Planar counterpart: both rotations are angles in radians about z, and z itself passes through
// unscaled.
D3DXMATRIX* D3DXMatrixTransformation2D(D3DXMATRIX* out, const D3DXVECTOR2* scalingCenter,
                                       float scalingRotation, const D3DXVECTOR2* scaling,
                                       const D3DXVECTOR2* rotationCenter, float rotation,
                                       const D3DXVECTOR2* translation);
// Scales uniformly, then rotates about the centre, then translates, so the translation is not
// scaled. With scaling 2, no rotation and translation (5, 0, 0), the point (1, 0, 0) goes to (7,
// 0, 0).
D3DXMATRIX* D3DXMatrixAffineTransformation(D3DXMATRIX* out, float scaling, const D3DXVECTOR3* rotationCenter,
                                           const D3DXQUATERNION* rotation, const D3DXVECTOR3* translation);
D3DXMATRIX* D3DXMatrixAffineTransformation2D(D3DXMATRIX* out, float scaling,
                                             const D3DXVECTOR2* rotationCenter, float rotation,
                                             const D3DXVECTOR2* translation);
// Builds a view matrix that moves eye to the origin and turns the line from eye to at onto +z.
// With eye (0, 0, -5) and at the origin, the origin lands at (0, 0, 5). The points must differ and
// up must not be parallel to the line, or the axes are undefined.
D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up);
// Here the viewing direction ends up on -z, so pair it with the RH projections; mixing handedness
// puts the scene behind the camera.
D3DXMATRIX* D3DXMatrixLookAtRH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up);
// w and h are the size of the view volume at the near plane, not a pixel size, so changing zn
// alone also changes the field of view.
D3DXMATRIX* D3DXMatrixPerspectiveLH(D3DXMATRIX* out, float w, float h, float zn, float zf);
D3DXMATRIX* D3DXMatrixPerspectiveRH(D3DXMATRIX* out, float w, float h, float zn, float zf);
// fovY is the full vertical angle in radians and aspect is width / height. Depth runs from 0 at zn
// to 1 at zf, but not evenly: with zn = 1 and zf = 100, z = 2 already gives about 0.505. Keep zn
// above zero and as large as the scene allows.
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovY, float aspect, float zn, float zf);
D3DXMATRIX* D3DXMatrixPerspectiveFovRH(D3DXMATRIX* out, float fovY, float aspect, float zn, float zf);
// The bounds are measured at the near plane. Bounds symmetric about zero match
// D3DXMatrixPerspectiveLH; uneven ones shift the view, as for a tile of a larger image.
D3DXMATRIX* D3DXMatrixPerspectiveOffCenterLH(D3DXMATRIX* out, float l, float r, float b, float t, float zn,
                                             float zf);
D3DXMATRIX* D3DXMatrixPerspectiveOffCenterRH(D3DXMATRIX* out, float l, float r, float b, float t, float zn,
                                             float zf);
// No perspective: w stays 1 and depth is linear, so a point midway between zn and zf gets 0.5.
D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* out, float w, float h, float zn, float zf);
D3DXMATRIX* D3DXMatrixOrthoRH(D3DXMATRIX* out, float w, float h, float zn, float zf);
// Maps l to -1, r to 1, b to -1 and t to 1. Passing t = 0 and b = height makes y grow downwards,
// which suits screen coordinates: (0, 0) then lands at (-1, 1).
D3DXMATRIX* D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* out, float l, float r, float b, float t, float zn,
                                       float zf);
D3DXMATRIX* D3DXMatrixOrthoOffCenterRH(D3DXMATRIX* out, float l, float r, float b, float t, float zn,
                                       float zf);
// Mirrors about the plane (normalised first).
D3DXMATRIX* D3DXMatrixReflect(D3DXMATRIX* out, const D3DXPLANE* plane);

// ---- quaternions ----
float D3DXQuaternionLength(const D3DXQUATERNION* q);
float D3DXQuaternionLengthSq(const D3DXQUATERNION* q);
// For unit quaternions the absolute value is the cosine of half the angle between the two
// rotations. A negative sign means one must be negated to take the shorter way round.
float D3DXQuaternionDot(const D3DXQUATERNION* a, const D3DXQUATERNION* b);
D3DXQUATERNION* D3DXQuaternionIdentity(D3DXQUATERNION* out);
BOOL D3DXQuaternionIsIdentity(const D3DXQUATERNION* q);
// Negates x, y and z and keeps w. For a unit quaternion this is the opposite rotation, with no
// division needed.
D3DXQUATERNION* D3DXQuaternionConjugate(D3DXQUATERNION* out, const D3DXQUATERNION* q);
// The angle is 2 * acos(w), so a w of about 0.7071 means 90 degrees. This needs a unit quaternion,
// and for the identity the axis carries no information.
void D3DXQuaternionToAxisAngle(const D3DXQUATERNION* q, D3DXVECTOR3* axis, float* angle);
// Meant for a pure rotation. Remove scaling first, for example with D3DXMatrixDecompose, or the
// result is not the intended rotation.
D3DXQUATERNION* D3DXQuaternionRotationMatrix(D3DXQUATERNION* out, const D3DXMATRIX* m);
// Stores the sine and cosine of half the angle: 180 degrees about y gives (0, 1, 0, 0), up to
// rounding.
D3DXQUATERNION* D3DXQuaternionRotationAxis(D3DXQUATERNION* out, const D3DXVECTOR3* axis, float angle);
// The same rotation as D3DXMatrixRotationYawPitchRoll. The arguments are listed in the reverse of
// the order in which the turns take effect.
D3DXQUATERNION* D3DXQuaternionRotationYawPitchRoll(D3DXQUATERNION* out, float yaw, float pitch, float roll);
// The rotation a followed by the rotation b.
D3DXQUATERNION* D3DXQuaternionMultiply(D3DXQUATERNION* out, const D3DXQUATERNION* a, const D3DXQUATERNION* b);
// Rounding slowly moves products of unit quaternions away from length 1, so rotations that are
// accumulated over time need this now and then.
D3DXQUATERNION* D3DXQuaternionNormalize(D3DXQUATERNION* out, const D3DXQUATERNION* q);
// The conjugate divided by the squared length, so it also handles quaternions that are not of unit
// length; for unit ones it equals the conjugate.
D3DXQUATERNION* D3DXQuaternionInverse(D3DXQUATERNION* out, const D3DXQUATERNION* q);
// For unit quaternions: ln and exp map between rotations and (axis * half angle, 0).
D3DXQUATERNION* D3DXQuaternionLn(D3DXQUATERNION* out, const D3DXQUATERNION* q);
// With v the vector part and t its length, gives (v / t * sin(t), cos(t)). The input's w takes no
// part.
D3DXQUATERNION* D3DXQuaternionExp(D3DXQUATERNION* out, const D3DXQUATERNION* q);
// Spherical interpolation along the shorter arc.
D3DXQUATERNION* D3DXQuaternionSlerp(D3DXQUATERNION* out, const D3DXQUATERNION* a, const D3DXQUATERNION* b,
                                    float t);
D3DXQUATERNION* D3DXQuaternionSquad(D3DXQUATERNION* out, const D3DXQUATERNION* q1, const D3DXQUATERNION* a,
                                    const D3DXQUATERNION* b, const D3DXQUATERNION* c, float t);
// Slerps from q1 towards q2 and towards q3 by f + g, then between those results by g / (f + g).
// When f + g is zero the answer is q1.
D3DXQUATERNION* D3DXQuaternionBaryCentric(D3DXQUATERNION* out, const D3DXQUATERNION* q1,
                                          const D3DXQUATERNION* q2, const D3DXQUATERNION* q3, float f,
                                          float g);

// ---- planes ----
float D3DXPlaneDot(const D3DXPLANE* p, const D3DXVECTOR4* v);
// Includes d, so for a normalised plane this is the signed distance: (0, 0, 1, -5) and the point
// (0, 0, 7) give 2. The sign tells the side.
float D3DXPlaneDotCoord(const D3DXPLANE* p, const D3DXVECTOR3* v);
// Leaves out d, as suits a direction: zero means it runs along the plane.
float D3DXPlaneDotNormal(const D3DXPLANE* p, const D3DXVECTOR3* v);
D3DXPLANE* D3DXPlaneScale(D3DXPLANE* out, const D3DXPLANE* p, float s);
// Divides d as well as the normal by the normal's length, which keeps the plane in place: (0, 0,
// 2, -10) becomes (0, 0, 1, -5).
D3DXPLANE* D3DXPlaneNormalize(D3DXPLANE* out, const D3DXPLANE* p);
// Null when the line runs parallel to the plane.
D3DXVECTOR3* D3DXPlaneIntersectLine(D3DXVECTOR3* out, const D3DXPLANE* p, const D3DXVECTOR3* v1,
                                    const D3DXVECTOR3* v2);
// Sets d to minus the dot product of point and normal. The normal's length carries over, so pass a
// unit normal if the dot functions are to give distances.
D3DXPLANE* D3DXPlaneFromPointNormal(D3DXPLANE* out, const D3DXVECTOR3* point, const D3DXVECTOR3* normal);
// Normal cross(v2 - v1, v3 - v1), normalised.
D3DXPLANE* D3DXPlaneFromPoints(D3DXPLANE* out, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2,
                               const D3DXVECTOR3* v3);
// The plane as a 4-vector times m; pass the inverse transpose of the point transform.
D3DXPLANE* D3DXPlaneTransform(D3DXPLANE* out, const D3DXPLANE* p, const D3DXMATRIX* m);

// ---- colours ----
D3DXCOLOR* D3DXColorNegative(D3DXCOLOR* out, const D3DXCOLOR* c);
D3DXCOLOR* D3DXColorAdd(D3DXCOLOR* out, const D3DXCOLOR* a, const D3DXCOLOR* b);
D3DXCOLOR* D3DXColorSubtract(D3DXCOLOR* out, const D3DXCOLOR* a, const D3DXCOLOR* b);
D3DXCOLOR* D3DXColorScale(D3DXCOLOR* out, const D3DXCOLOR* c, float s);
// Multiplies channel by channel, alpha included, so white with alpha 1 leaves the other colour
// unchanged.
D3DXCOLOR* D3DXColorModulate(D3DXCOLOR* out, const D3DXCOLOR* a, const D3DXCOLOR* b);
D3DXCOLOR* D3DXColorLerp(D3DXCOLOR* out, const D3DXCOLOR* a, const D3DXCOLOR* b, float s);
// Blends between a grey of the same luminance and the colour: s = 0 gives grey, 1 no change, above
// 1 stronger colour. Alpha is kept.
D3DXCOLOR* D3DXColorAdjustSaturation(D3DXCOLOR* out, const D3DXCOLOR* c, float s);
// Moves r, g and b away from or towards 0.5: with contrast 2, 0.75 becomes 0.5 + 2 * 0.25 = 1.
// Contrast 0 gives mid grey, and alpha is kept.
D3DXCOLOR* D3DXColorAdjustContrast(D3DXCOLOR* out, const D3DXCOLOR* c, float contrast);

// ---- geometry helpers ----
// Ray against triangle; u, v are the barycentric weights of p1 and p2, dist the
// ray parameter (in units of rayDir). Hits behind the origin do not count.
BOOL D3DXIntersectTri(const D3DXVECTOR3* p0, const D3DXVECTOR3* p1, const D3DXVECTOR3* p2,
                      const D3DXVECTOR3* rayPos, const D3DXVECTOR3* rayDir, float* u, float* v, float* dist);
// stride is the byte distance between positions, so firstPosition can point at the position field
// inside the first vertex. The two outputs are opposite corners of an axis-aligned box, taken per
// component, so neither need be one of the points.
HRESULT D3DXComputeBoundingBox(const D3DXVECTOR3* firstPosition, DWORD numVertices, DWORD stride,
                               D3DXVECTOR3* outMin, D3DXVECTOR3* outMax);
// Centre is the mean of the points, radius the largest distance to it.
HRESULT D3DXComputeBoundingSphere(const D3DXVECTOR3* firstPosition, DWORD numVertices, DWORD stride,
                                  D3DXVECTOR3* outCenter, float* outRadius);
