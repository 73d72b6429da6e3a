#pragma once
// Vector maths, array-of-structures form: each vector, point and quaternion is
// one 16-byte SSE value (lane 3 of a Vector3 or Point3 is padding), matrices
// are columns of those. Matrices are column-major and multiply column vectors:
// M * v, and A * B applies B first. Angles are radians; rotations are
// right-handed. normalize multiplies by the hardware reciprocal-square-root
// estimate refined by one Newton-Raphson step, so unit vectors are accurate to
// about single precision, and a zero vector gives non-finite lanes; length is
// the exact square root. Quaternions kept in a Vector4 blend along the shorter
// arc only as Quat: slerp(t, Quat(a), Quat(b)).
//
// All types are trivially copyable; default construction leaves them
// uninitialised, value initialisation (T{}) zeroes them.

#include <cmath>

#include "vectormath/simd.h"

namespace Vectormath {
namespace Aos {

class floatInVec;
class boolInVec;
class Vector3;
class Vector4;
class Point3;
class Quat;
class Matrix3;
class Matrix4;
class Transform3;

// A float held in every lane of a vector register.
class floatInVec {
public:
    floatInVec() = default;
    floatInVec(float scalar) : m_v(_mm_set1_ps(scalar)) {}
    // Broadcasts lane `slot` of v.
    explicit floatInVec(__m128 v, int slot = 0) {
        alignas(16) float f[4];
        _mm_store_ps(f, v);
        m_v = _mm_set1_ps(f[slot & 3]);
    }
    operator float() const { return _mm_cvtss_f32(m_v); }
    float getAsFloat() const { return _mm_cvtss_f32(m_v); }
    __m128 get128() const { return m_v; }

private:
    __m128 m_v;
};

// A bool held as an all-ones or all-zeros mask in every lane.
class boolInVec {
public:
    boolInVec() = default;
    boolInVec(bool b) : m_v(detail::maskOf(b)) {}
    explicit boolInVec(__m128 mask) : m_v(mask) {}
    operator bool() const { return _mm_movemask_ps(m_v) != 0; }
    bool getAsBool() const { return _mm_movemask_ps(m_v) != 0; }
    __m128 get128() const { return m_v; }

private:
    __m128 m_v;
};

class Vector3 {
public:
    Vector3() = default;
    Vector3(float x, float y, float z) : m_v(_mm_setr_ps(x, y, z, 0.0f)) {}
    explicit Vector3(const Point3& p);
    explicit Vector3(float scalar) : m_v(_mm_setr_ps(scalar, scalar, scalar, 0.0f)) {}
    explicit Vector3(__m128 v) : m_v(v) {}

    static Vector3 xAxis() { return Vector3(1.0f, 0.0f, 0.0f); }
    static Vector3 yAxis() { return Vector3(0.0f, 1.0f, 0.0f); }
    static Vector3 zAxis() { return Vector3(0.0f, 0.0f, 1.0f); }

    __m128 get128() const { return m_v; }
    Vector3& set128(__m128 v) { m_v = v; return *this; }

    Vector3& setX(float x) { m_f[0] = x; return *this; }
    Vector3& setY(float y) { m_f[1] = y; return *this; }
    Vector3& setZ(float z) { m_f[2] = z; return *this; }
    float getX() const { return m_f[0]; }
    float getY() const { return m_f[1]; }
    float getZ() const { return m_f[2]; }
    Vector3& setElem(int idx, float value) { m_f[idx] = value; return *this; }
    float getElem(int idx) const { return m_f[idx]; }
    float& operator[](int idx) { return m_f[idx]; }
    float operator[](int idx) const { return m_f[idx]; }

    Vector3 operator+(const Vector3& v) const { return Vector3(_mm_add_ps(m_v, v.m_v)); }
    Vector3 operator-(const Vector3& v) const { return Vector3(_mm_sub_ps(m_v, v.m_v)); }
    Point3 operator+(const Point3& p) const;
    Vector3 operator*(float s) const { return Vector3(_mm_mul_ps(m_v, _mm_set1_ps(s))); }
    Vector3 operator/(float s) const { return Vector3(_mm_div_ps(m_v, _mm_set1_ps(s))); }
    Vector3 operator-() const { return Vector3(_mm_xor_ps(m_v, detail::signMask())); }
    Vector3& operator+=(const Vector3& v) { return *this = *this + v; }
    Vector3& operator-=(const Vector3& v) { return *this = *this - v; }
    Vector3& operator*=(float s) { return *this = *this * s; }
    Vector3& operator/=(float s) { return *this = *this / s; }

private:
    union {
        __m128 m_v;
        float m_f[4];
    };
};

class Vector4 {
public:
    Vector4() = default;
    Vector4(float x, float y, float z, float w) : m_v(_mm_setr_ps(x, y, z, w)) {}
    Vector4(const Vector3& xyz, float w) : m_v(detail::withW(xyz.get128(), w)) {}
    // A direction: w = 0.
    explicit Vector4(const Vector3& v) : m_v(detail::withW(v.get128(), _mm_setzero_ps())) {}
    // A position: w = 1.
    explicit Vector4(const Point3& p);
    explicit Vector4(const Quat& q);
    explicit Vector4(float scalar) : m_v(_mm_set1_ps(scalar)) {}
    explicit Vector4(__m128 v) : m_v(v) {}

    static Vector4 xAxis() { return Vector4(1.0f, 0.0f, 0.0f, 0.0f); }
    static Vector4 yAxis() { return Vector4(0.0f, 1.0f, 0.0f, 0.0f); }
    static Vector4 zAxis() { return Vector4(0.0f, 0.0f, 1.0f, 0.0f); }
    static Vector4 wAxis() { return Vector4(0.0f, 0.0f, 0.0f, 1.0f); }

    __m128 get128() const { return m_v; }
    Vector4& set128(__m128 v) { m_v = v; return *this; }

    Vector4& setXYZ(const Vector3& v) { m_v = detail::withW(v.get128(), detail::lane<3>(m_v)); return *this; }
    Vector3 getXYZ() const { return Vector3(m_v); }
    Vector4& setX(float x) { m_f[0] = x; return *this; }
    Vector4& setY(float y) { m_f[1] = y; return *this; }
    Vector4& setZ(float z) { m_f[2] = z; return *this; }
    Vector4& setW(float w) { m_f[3] = w; return *this; }
    float getX() const { return m_f[0]; }
    float getY() const { return m_f[1]; }
    float getZ() const { return m_f[2]; }
    float getW() const { return m_f[3]; }
    Vector4& setElem(int idx, float value) { m_f[idx] = value; return *this; }
    float getElem(int idx) const { return m_f[idx]; }
    float& operator[](int idx) { return m_f[idx]; }
    float operator[](int idx) const { return m_f[idx]; }

    Vector4 operator+(const Vector4& v) const { return Vector4(_mm_add_ps(m_v, v.m_v)); }
    Vector4 operator-(const Vector4& v) const { return Vector4(_mm_sub_ps(m_v, v.m_v)); }
    Vector4 operator*(float s) const { return Vector4(_mm_mul_ps(m_v, _mm_set1_ps(s))); }
    Vector4 operator/(float s) const { return Vector4(_mm_div_ps(m_v, _mm_set1_ps(s))); }
    Vector4 operator-() const { return Vector4(_mm_xor_ps(m_v, detail::signMask())); }
    Vector4& operator+=(const Vector4& v) { return *this = *this + v; }
    Vector4& operator-=(const Vector4& v) { return *this = *this - v; }
    Vector4& operator*=(float s) { return *this = *this * s; }
    Vector4& operator/=(float s) { return *this = *this / s; }

private:
    union {
        __m128 m_v;
        float m_f[4];
    };
};

class Point3 {
public:
    Point3() = default;
    Point3(float x, float y, float z) : m_v(_mm_setr_ps(x, y, z, 0.0f)) {}
    explicit Point3(const Vector3& v) : m_v(v.get128()) {}
    explicit Point3(float scalar) : m_v(_mm_setr_ps(scalar, scalar, scalar, 0.0f)) {}
    explicit Point3(__m128 v) : m_v(v) {}

    __m128 get128() const { return m_v; }
    Point3& set128(__m128 v) { m_v = v; return *this; }

    Point3& setX(float x) { m_f[0] = x; return *this; }
    Point3& setY(float y) { m_f[1] = y; return *this; }
    Point3& setZ(float z) { m_f[2] = z; return *this; }
    float getX() const { return m_f[0]; }
    float getY() const { return m_f[1]; }
    float getZ() const { return m_f[2]; }
    Point3& setElem(int idx, float value) { m_f[idx] = value; return *this; }
    float getElem(int idx) const { return m_f[idx]; }
    float& operator[](int idx) { return m_f[idx]; }
    float operator[](int idx) const { return m_f[idx]; }

    Vector3 operator-(const Point3& p) const { return Vector3(_mm_sub_ps(m_v, p.m_v)); }
    Point3 operator+(const Vector3& v) const { return Point3(_mm_add_ps(m_v, v.get128())); }
    Point3 operator-(const Vector3& v) const { return Point3(_mm_sub_ps(m_v, v.get128())); }
    Point3& operator+=(const Vector3& v) { return *this = *this + v; }
    Point3& operator-=(const Vector3& v) { return *this = *this - v; }

private:
    union {
        __m128 m_v;
        float m_f[4];
    };
};

// A quaternion (x, y, z, w) with w the scalar part; products compose
// rotations like matrices: (a * b) rotates by b first.
class Quat {
public:
    Quat() = default;
    Quat(float x, float y, float z, float w) : m_v(_mm_setr_ps(x, y, z, w)) {}
    Quat(const Vector3& xyz, float w) : m_v(detail::withW(xyz.get128(), w)) {}
    explicit Quat(const Vector4& v) : m_v(v.get128()) {}
    // The rotation of a matrix with orthonormal columns.
    explicit Quat(const Matrix3& rotation);
    explicit Quat(float scalar) : m_v(_mm_set1_ps(scalar)) {}
    explicit Quat(__m128 v) : m_v(v) {}

    static Quat identity() { return Quat(0.0f, 0.0f, 0.0f, 1.0f); }
    // The shortest-arc rotation taking unit vector v0 onto unit vector v1;
    // opposite vectors give a half turn about an axis perpendicular to v0.
    static Quat rotation(const Vector3& unitVec0, const Vector3& unitVec1);
    static Quat rotation(float radians, const Vector3& unitVec);
    static Quat rotationX(float radians);
    static Quat rotationY(float radians);
    static Quat rotationZ(float radians);

    __m128 get128() const { return m_v; }
    Quat& set128(__m128 v) { m_v = v; return *this; }

    Quat& setXYZ(const Vector3& v) { m_v = detail::withW(v.get128(), detail::lane<3>(m_v)); return *this; }
    Vector3 getXYZ() const { return Vector3(m_v); }
    Quat& setX(float x) { m_f[0] = x; return *this; }
    Quat& setY(float y) { m_f[1] = y; return *this; }
    Quat& setZ(float z) { m_f[2] = z; return *this; }
    Quat& setW(float w) { m_f[3] = w; return *this; }
    float getX() const { return m_f[0]; }
    float getY() const { return m_f[1]; }
    float getZ() const { return m_f[2]; }
    float getW() const { return m_f[3]; }
    Quat& setElem(int idx, float value) { m_f[idx] = value; return *this; }
    float getElem(int idx) const { return m_f[idx]; }
    float& operator[](int idx) { return m_f[idx]; }
    float operator[](int idx) const { return m_f[idx]; }

    Quat operator+(const Quat& q) const { return Quat(_mm_add_ps(m_v, q.m_v)); }
    Quat operator-(const Quat& q) const { return Quat(_mm_sub_ps(m_v, q.m_v)); }
    Quat operator*(const Quat& q) const;
    Quat operator*(float s) const { return Quat(_mm_mul_ps(m_v, _mm_set1_ps(s))); }
    Quat operator/(float s) const { return Quat(_mm_div_ps(m_v, _mm_set1_ps(s))); }
    Quat operator-() const { return Quat(_mm_xor_ps(m_v, detail::signMask())); }
    Quat& operator+=(const Quat& q) { return *this = *this + q; }
    Quat& operator-=(const Quat& q) { return *this = *this - q; }
    Quat& operator*=(const Quat& q) { return *this = *this * q; }
    Quat& operator*=(float s) { return *this = *this * s; }
    Quat& operator/=(float s) { return *this = *this / s; }

private:
    union {
        __m128 m_v;
        float m_f[4];
    };
};

class Matrix3 {
public:
    Matrix3() = default;
    Matrix3(const Vector3& col0, const Vector3& col1, const Vector3& col2) : m_col{col0, col1, col2} {}
    explicit Matrix3(const Quat& unitQuat);
    explicit Matrix3(float scalar) : m_col{Vector3(scalar), Vector3(scalar), Vector3(scalar)} {}

    static Matrix3 identity() { return Matrix3(Vector3::xAxis(), Vector3::yAxis(), Vector3::zAxis()); }
    static Matrix3 rotationX(float radians);
    static Matrix3 rotationY(float radians);
    static Matrix3 rotationZ(float radians);
    // Rz * Ry * Rx: x applied first.
    static Matrix3 rotationZYX(const Vector3& radiansXYZ);
    static Matrix3 rotation(float radians, const Vector3& unitVec);
    static Matrix3 rotation(const Quat& unitQuat) { return Matrix3(unitQuat); }
    static Matrix3 scale(const Vector3& scaleVec);

    Matrix3& setCol0(const Vector3& c) { m_col[0] = c; return *this; }
    Matrix3& setCol1(const Vector3& c) { m_col[1] = c; return *this; }
    Matrix3& setCol2(const Vector3& c) { m_col[2] = c; return *this; }
    const Vector3 getCol0() const { return m_col[0]; }
    const Vector3 getCol1() const { return m_col[1]; }
    const Vector3 getCol2() const { return m_col[2]; }
    Matrix3& setCol(int col, const Vector3& c) { m_col[col] = c; return *this; }
    const Vector3 getCol(int col) const { return m_col[col]; }
    Matrix3& setRow(int row, const Vector3& r) {
        m_col[0].setElem(row, r.getX());
        m_col[1].setElem(row, r.getY());
        m_col[2].setElem(row, r.getZ());
        return *this;
    }
    const Vector3 getRow(int row) const { return Vector3(m_col[0][row], m_col[1][row], m_col[2][row]); }
    Vector3& operator[](int col) { return m_col[col]; }
    const Vector3 operator[](int col) const { return m_col[col]; }
    Matrix3& setElem(int col, int row, float value) { m_col[col].setElem(row, value); return *this; }
    float getElem(int col, int row) const { return m_col[col].getElem(row); }

    Matrix3 operator+(const Matrix3& m) const { return Matrix3(m_col[0] + m.m_col[0], m_col[1] + m.m_col[1], m_col[2] + m.m_col[2]); }
    Matrix3 operator-(const Matrix3& m) const { return Matrix3(m_col[0] - m.m_col[0], m_col[1] - m.m_col[1], m_col[2] - m.m_col[2]); }
    Matrix3 operator-() const { return Matrix3(-m_col[0], -m_col[1], -m_col[2]); }
    Matrix3 operator*(float s) const { return Matrix3(m_col[0] * s, m_col[1] * s, m_col[2] * s); }
    Vector3 operator*(const Vector3& v) const;
    Matrix3 operator*(const Matrix3& m) const { return Matrix3(*this * m.m_col[0], *this * m.m_col[1], *this * m.m_col[2]); }
    Matrix3& operator+=(const Matrix3& m) { return *this = *this + m; }
    Matrix3& operator-=(const Matrix3& m) { return *this = *this - m; }
    Matrix3& operator*=(float s) { return *this = *this * s; }
    Matrix3& operator*=(const Matrix3& m) { return *this = *this * m; }

private:
    Vector3 m_col[3];
};

class Matrix4 {
public:
    Matrix4() = default;
    Matrix4(const Vector4& col0, const Vector4& col1, const Vector4& col2, const Vector4& col3)
        : m_col{col0, col1, col2, col3} {}
    explicit Matrix4(const Transform3& t);
    Matrix4(const Matrix3& upper, const Vector3& translation)
        : m_col{Vector4(upper.getCol0()), Vector4(upper.getCol1()), Vector4(upper.getCol2()), Vector4(translation, 1.0f)} {}
    Matrix4(const Quat& unitQuat, const Vector3& translation) : Matrix4(Matrix3(unitQuat), translation) {}
    explicit Matrix4(float scalar) : m_col{Vector4(scalar), Vector4(scalar), Vector4(scalar), Vector4(scalar)} {}

    static Matrix4 identity() { return Matrix4(Vector4::xAxis(), Vector4::yAxis(), Vector4::zAxis(), Vector4::wAxis()); }
    static Matrix4 rotationX(float radians) { return Matrix4(Matrix3::rotationX(radians), Vector3(0.0f)); }
    static Matrix4 rotationY(float radians) { return Matrix4(Matrix3::rotationY(radians), Vector3(0.0f)); }
    static Matrix4 rotationZ(float radians) { return Matrix4(Matrix3::rotationZ(radians), Vector3(0.0f)); }
    static Matrix4 rotationZYX(const Vector3& radiansXYZ) { return Matrix4(Matrix3::rotationZYX(radiansXYZ), Vector3(0.0f)); }
    static Matrix4 rotation(float radians, const Vector3& unitVec) { return Matrix4(Matrix3::rotation(radians, unitVec), Vector3(0.0f)); }
    static Matrix4 rotation(const Quat& unitQuat) { return Matrix4(Matrix3(unitQuat), Vector3(0.0f)); }
    static Matrix4 scale(const Vector3& scaleVec) { return Matrix4(Matrix3::scale(scaleVec), Vector3(0.0f)); }
    static Matrix4 translation(const Vector3& translateVec) { return Matrix4(Matrix3::identity(), translateVec); }
    // The view matrix of an eye at eyePos looking at lookAtPos (right-handed,
    // looking down -z in view space).
    static Matrix4 lookAt(const Point3& eyePos, const Point3& lookAtPos, const Vector3& upVec);
    // OpenGL-style projections: view-space depth near..far maps to -1..1.
    static Matrix4 perspective(float fovyRadians, float aspect, float zNear, float zFar);
    static Matrix4 frustum(float left, float right, float bottom, float top, float zNear, float zFar);
    static Matrix4 orthographic(float left, float right, float bottom, float top, float zNear, float zFar);

    Matrix4& setUpper3x3(const Matrix3& m) {
        m_col[0].setXYZ(m.getCol0());
        m_col[1].setXYZ(m.getCol1());
        m_col[2].setXYZ(m.getCol2());
        return *this;
    }
    const Matrix3 getUpper3x3() const { return Matrix3(m_col[0].getXYZ(), m_col[1].getXYZ(), m_col[2].getXYZ()); }
    Matrix4& setTranslation(const Vector3& t) { m_col[3].setXYZ(t); return *this; }
    const Vector3 getTranslation() const { return m_col[3].getXYZ(); }

    Matrix4& setCol0(const Vector4& c) { m_col[0] = c; return *this; }
    Matrix4& setCol1(const Vector4& c) { m_col[1] = c; return *this; }
    Matrix4& setCol2(const Vector4& c) { m_col[2] = c; return *this; }
    Matrix4& setCol3(const Vector4& c) { m_col[3] = c; return *this; }
    const Vector4 getCol0() const { return m_col[0]; }
    const Vector4 getCol1() const { return m_col[1]; }
    const Vector4 getCol2() const { return m_col[2]; }
    const Vector4 getCol3() const { return m_col[3]; }
    Matrix4& setCol(int col, const Vector4& c) { m_col[col] = c; return *this; }
    const Vector4 getCol(int col) const { return m_col[col]; }
    Matrix4& setRow(int row, const Vector4& r) {
        m_col[0].setElem(row, r.getX());
        m_col[1].setElem(row, r.getY());
        m_col[2].setElem(row, r.getZ());
        m_col[3].setElem(row, r.getW());
        return *this;
    }
    const Vector4 getRow(int row) const { return Vector4(m_col[0][row], m_col[1][row], m_col[2][row], m_col[3][row]); }
    Vector4& operator[](int col) { return m_col[col]; }
    const Vector4 operator[](int col) const { return m_col[col]; }
    Matrix4& setElem(int col, int row, float value) { m_col[col].setElem(row, value); return *this; }
    float getElem(int col, int row) const { return m_col[col].getElem(row); }

    Matrix4 operator+(const Matrix4& m) const {
        return Matrix4(m_col[0] + m.m_col[0], m_col[1] + m.m_col[1], m_col[2] + m.m_col[2], m_col[3] + m.m_col[3]);
    }
    Matrix4 operator-(const Matrix4& m) const {
        return Matrix4(m_col[0] - m.m_col[0], m_col[1] - m.m_col[1], m_col[2] - m.m_col[2], m_col[3] - m.m_col[3]);
    }
    Matrix4 operator-() const { return Matrix4(-m_col[0], -m_col[1], -m_col[2], -m_col[3]); }
    Matrix4 operator*(float s) const { return Matrix4(m_col[0] * s, m_col[1] * s, m_col[2] * s, m_col[3] * s); }
    Vector4 operator*(const Vector4& v) const;
    // A direction: the translation does not apply.
    Vector4 operator*(const Vector3& v) const;
    // A position: (p, 1).
    Vector4 operator*(const Point3& p) const;
    Matrix4 operator*(const Matrix4& m) const {
        return Matrix4(*this * m.m_col[0], *this * m.m_col[1], *this * m.m_col[2], *this * m.m_col[3]);
    }
    Matrix4 operator*(const Transform3& t) const;
    Matrix4& operator+=(const Matrix4& m) { return *this = *this + m; }
    Matrix4& operator-=(const Matrix4& m) { return *this = *this - m; }
    Matrix4& operator*=(float s) { return *this = *this * s; }
    Matrix4& operator*=(const Matrix4& m) { return *this = *this * m; }
    Matrix4& operator*=(const Transform3& t) { return *this = *this * t; }

private:
    Vector4 m_col[4];
};

// An affine transform: a 3x3 part and a translation, the implied bottom row
// being (0, 0, 0, 1).
class Transform3 {
public:
    Transform3() = default;
    Transform3(const Vector3& col0, const Vector3& col1, const Vector3& col2, const Vector3& col3)
        : m_col{col0, col1, col2, col3} {}
    Transform3(const Matrix3& upper, const Vector3& translation)
        : m_col{upper.getCol0(), upper.getCol1(), upper.getCol2(), translation} {}
    Transform3(const Quat& unitQuat, const Vector3& translation) : Transform3(Matrix3(unitQuat), translation) {}
    explicit Transform3(float scalar) : m_col{Vector3(scalar), Vector3(scalar), Vector3(scalar), Vector3(scalar)} {}

    static Transform3 identity() { return Transform3(Matrix3::identity(), Vector3(0.0f)); }
    static Transform3 rotationX(float radians) { return Transform3(Matrix3::rotationX(radians), Vector3(0.0f)); }
    static Transform3 rotationY(float radians) { return Transform3(Matrix3::rotationY(radians), Vector3(0.0f)); }
    static Transform3 rotationZ(float radians) { return Transform3(Matrix3::rotationZ(radians), Vector3(0.0f)); }
    static Transform3 rotationZYX(const Vector3& radiansXYZ) { return Transform3(Matrix3::rotationZYX(radiansXYZ), Vector3(0.0f)); }
    static Transform3 rotation(float radians, const Vector3& unitVec) { return Transform3(Matrix3::rotation(radians, unitVec), Vector3(0.0f)); }
    static Transform3 rotation(const Quat& unitQuat) { return Transform3(Matrix3(unitQuat), Vector3(0.0f)); }
    static Transform3 scale(const Vector3& scaleVec) { return Transform3(Matrix3::scale(scaleVec), Vector3(0.0f)); }
    static Transform3 translation(const Vector3& translateVec) { return Transform3(Matrix3::identity(), translateVec); }

    Transform3& setUpper3x3(const Matrix3& m) {
        m_col[0] = m.getCol0();
        m_col[1] = m.getCol1();
        m_col[2] = m.getCol2();
        return *this;
    }
    const Matrix3 getUpper3x3() const { return Matrix3(m_col[0], m_col[1], m_col[2]); }
    Transform3& setTranslation(const Vector3& t) { m_col[3] = t; return *this; }
    const Vector3 getTranslation() const { return m_col[3]; }

    Transform3& setCol0(const Vector3& c) { m_col[0] = c; return *this; }
    Transform3& setCol1(const Vector3& c) { m_col[1] = c; return *this; }
    Transform3& setCol2(const Vector3& c) { m_col[2] = c; return *this; }
    Transform3& setCol3(const Vector3& c) { m_col[3] = c; return *this; }
    const Vector3 getCol0() const { return m_col[0]; }
    const Vector3 getCol1() const { return m_col[1]; }
    const Vector3 getCol2() const { return m_col[2]; }
    const Vector3 getCol3() const { return m_col[3]; }
    Transform3& setCol(int col, const Vector3& c) { m_col[col] = c; return *this; }
    const Vector3 getCol(int col) const { return m_col[col]; }
    Transform3& setRow(int row, const Vector4& r) {
        m_col[0].setElem(row, r.getX());
        m_col[1].setElem(row, r.getY());
        m_col[2].setElem(row, r.getZ());
        m_col[3].setElem(row, r.getW());
        return *this;
    }
    const Vector4 getRow(int row) const { return Vector4(m_col[0][row], m_col[1][row], m_col[2][row], m_col[3][row]); }
    Vector3& operator[](int col) { return m_col[col]; }
    const Vector3 operator[](int col) const { return m_col[col]; }
    Transform3& setElem(int col, int row, float value) { m_col[col].setElem(row, value); return *this; }
    float getElem(int col, int row) const { return m_col[col].getElem(row); }

    Vector3 operator*(const Vector3& v) const;
    Point3 operator*(const Point3& p) const;
    Transform3 operator*(const Transform3& t) const;
    Transform3& operator*=(const Transform3& t) { return *this = *this * t; }

private:
    Vector3 m_col[4];
};

}  // namespace Aos
}  // namespace Vectormath

#include "vectormath/vec_aos.h"
#include "vectormath/quat_aos.h"
#include "vectormath/mat_aos.h"
