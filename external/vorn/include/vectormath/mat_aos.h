#pragma once
// Matrix3, Matrix4 and Transform3 functions; included by vectormath_aos.h.

namespace Vectormath {
namespace Aos {

// ---- Conversions between quaternions and rotation matrices ----------------------

inline Matrix3::Matrix3(const Quat& q) {
    const float x = q.getX(), y = q.getY(), z = q.getZ(), w = q.getW();
    const float x2 = x + x, y2 = y + y, z2 = z + z;
    const float xx = x * x2, yy = y * y2, zz = z * z2;
    const float xy = x * y2, xz = x * z2, yz = y * z2;
    const float xw = w * x2, yw = w * y2, zw = w * z2;
    m_col[0] = Vector3(1.0f - yy - zz, xy + zw, xz - yw);
    m_col[1] = Vector3(xy - zw, 1.0f - xx - zz, yz + xw);
    m_col[2] = Vector3(xz + yw, yz - xw, 1.0f - xx - yy);
}

// Of the four candidate solutions the one chosen is x when nothing beats it,
// y when m11 > m00, z when m22 beats both, w when the trace is positive; its
// main component, 0.5 sqrt(r), is always positive. Only the chosen one is
// computed: each lane of the four-wide form does the same operations.
inline Quat::Quat(const Matrix3& m) {
    const __m128 c0 = m.getCol0().get128(), c1 = m.getCol1().get128(), c2 = m.getCol2().get128();
    const float m00 = _mm_cvtss_f32(c0), m10 = _mm_cvtss_f32(detail::lane<1>(c0)), m20 = _mm_cvtss_f32(detail::lane<2>(c0));
    const float m01 = _mm_cvtss_f32(c1), m11 = _mm_cvtss_f32(detail::lane<1>(c1)), m21 = _mm_cvtss_f32(detail::lane<2>(c1));
    const float m02 = _mm_cvtss_f32(c2), m12 = _mm_cvtss_f32(detail::lane<1>(c2)), m22 = _mm_cvtss_f32(detail::lane<2>(c2));
    const float trace = m00 + m11 + m22;
    int chosen = 0;
    if (m11 > m00) chosen = 1;
    if (m22 > m00 && m22 > m11) chosen = 2;
    if (trace > 0.0f) chosen = 3;
    float radicand;
    switch (chosen) {
        case 0: radicand = 1.0f + m00 - m11 - m22; break;
        case 1: radicand = 1.0f + m11 - m22 - m00; break;
        case 2: radicand = 1.0f + m22 - m00 - m11; break;
        default: radicand = 1.0f + trace; break;
    }
    const __m128 r = _mm_set_ss(radicand);
    const __m128 e = _mm_rsqrt_ss(r);
    const __m128 refined =
        _mm_add_ss(e, _mm_mul_ss(_mm_mul_ss(_mm_set_ss(0.5f), e), _mm_sub_ss(_mm_set_ss(1.0f), _mm_mul_ss(_mm_mul_ss(e, e), r))));
    const float s = 0.5f * _mm_cvtss_f32(refined);
    const float main = radicand * s;
    switch (chosen) {
        case 0: m_v = _mm_setr_ps(main, (m10 + m01) * s, (m02 + m20) * s, (m21 - m12) * s); break;
        case 1: m_v = _mm_setr_ps((m10 + m01) * s, main, (m21 + m12) * s, (m02 - m20) * s); break;
        case 2: m_v = _mm_setr_ps((m02 + m20) * s, (m21 + m12) * s, main, (m10 - m01) * s); break;
        default: m_v = _mm_setr_ps((m21 - m12) * s, (m02 - m20) * s, (m10 - m01) * s, main); break;
    }
}

// ---- Matrix3 ---------------------------------------------------------------------

inline Vector3 Matrix3::operator*(const Vector3& v) const {
    const __m128 x = detail::lane<0>(v.get128());
    const __m128 y = detail::lane<1>(v.get128());
    const __m128 z = detail::lane<2>(v.get128());
    return Vector3(_mm_add_ps(_mm_add_ps(_mm_mul_ps(m_col[0].get128(), x), _mm_mul_ps(m_col[1].get128(), y)),
                              _mm_mul_ps(m_col[2].get128(), z)));
}

inline Matrix3 operator*(float s, const Matrix3& m) { return m * s; }

inline Matrix3 Matrix3::rotationX(float radians) {
    __m128 sv, cv;
    detail::sincos(_mm_set1_ps(radians), sv, cv);
    const float s = _mm_cvtss_f32(sv), c = _mm_cvtss_f32(cv);
    return Matrix3(Vector3::xAxis(), Vector3(0.0f, c, s), Vector3(0.0f, -s, c));
}
inline Matrix3 Matrix3::rotationY(float radians) {
    __m128 sv, cv;
    detail::sincos(_mm_set1_ps(radians), sv, cv);
    const float s = _mm_cvtss_f32(sv), c = _mm_cvtss_f32(cv);
    return Matrix3(Vector3(c, 0.0f, -s), Vector3::yAxis(), Vector3(s, 0.0f, c));
}
inline Matrix3 Matrix3::rotationZ(float radians) {
    __m128 sv, cv;
    detail::sincos(_mm_set1_ps(radians), sv, cv);
    const float s = _mm_cvtss_f32(sv), c = _mm_cvtss_f32(cv);
    return Matrix3(Vector3(c, s, 0.0f), Vector3(-s, c, 0.0f), Vector3::zAxis());
}
inline Matrix3 Matrix3::rotationZYX(const Vector3& radiansXYZ) {
    __m128 sv, cv;
    detail::sincos(radiansXYZ.get128(), sv, cv);
    alignas(16) float s[4], c[4];
    _mm_store_ps(s, sv);
    _mm_store_ps(c, cv);
    const float sX = s[0], sY = s[1], sZ = s[2], cX = c[0], cY = c[1], cZ = c[2];
    return Matrix3(Vector3(cZ * cY, sZ * cY, -sY),
                   Vector3(cZ * sY * sX - sZ * cX, sZ * sY * sX + cZ * cX, cY * sX),
                   Vector3(cZ * sY * cX + sZ * sX, sZ * sY * cX - cZ * sX, cY * cX));
}
inline Matrix3 Matrix3::rotation(float radians, const Vector3& unitVec) {
    __m128 sv, cv;
    detail::sincos(_mm_set1_ps(radians), sv, cv);
    const float s = _mm_cvtss_f32(sv), c = _mm_cvtss_f32(cv), t = 1.0f - c;
    const float x = unitVec.getX(), y = unitVec.getY(), z = unitVec.getZ();
    return Matrix3(Vector3(x * x * t + c, y * x * t + z * s, z * x * t - y * s),
                   Vector3(x * y * t - z * s, y * y * t + c, z * y * t + x * s),
                   Vector3(x * z * t + y * s, y * z * t - x * s, z * z * t + c));
}
inline Matrix3 Matrix3::scale(const Vector3& v) {
    return Matrix3(Vector3(v.getX(), 0.0f, 0.0f), Vector3(0.0f, v.getY(), 0.0f), Vector3(0.0f, 0.0f, v.getZ()));
}

// m * scale(v): column i scaled by v[i].
inline Matrix3 appendScale(const Matrix3& m, const Vector3& v) {
    return Matrix3(m.getCol0() * v.getX(), m.getCol1() * v.getY(), m.getCol2() * v.getZ());
}
// scale(v) * m: row i scaled by v[i].
inline Matrix3 prependScale(const Vector3& v, const Matrix3& m) {
    return Matrix3(mulPerElem(m.getCol0(), v), mulPerElem(m.getCol1(), v), mulPerElem(m.getCol2(), v));
}
inline Matrix3 mulPerElem(const Matrix3& a, const Matrix3& b) {
    return Matrix3(mulPerElem(a.getCol0(), b.getCol0()), mulPerElem(a.getCol1(), b.getCol1()),
                   mulPerElem(a.getCol2(), b.getCol2()));
}
inline Matrix3 absPerElem(const Matrix3& m) {
    return Matrix3(absPerElem(m.getCol0()), absPerElem(m.getCol1()), absPerElem(m.getCol2()));
}
inline Matrix3 transpose(const Matrix3& m) { return Matrix3(m.getRow(0), m.getRow(1), m.getRow(2)); }
inline float determinant(const Matrix3& m) { return dot(m.getCol2(), cross(m.getCol0(), m.getCol1())); }
// Adjugate over determinant; a singular matrix gives non-finite elements.
inline Matrix3 inverse(const Matrix3& m) {
    const Vector3 r0 = cross(m.getCol1(), m.getCol2());
    const Vector3 r1 = cross(m.getCol2(), m.getCol0());
    const Vector3 r2 = cross(m.getCol0(), m.getCol1());
    const __m128 invDet = detail::recipRefined(detail::dot3(m.getCol2().get128(), r2.get128()));
    return transpose(Matrix3(Vector3(_mm_mul_ps(r0.get128(), invDet)), Vector3(_mm_mul_ps(r1.get128(), invDet)),
                             Vector3(_mm_mul_ps(r2.get128(), invDet))));
}
// a b^T.
inline Matrix3 outer(const Vector3& a, const Vector3& b) { return Matrix3(a * b.getX(), a * b.getY(), a * b.getZ()); }
// v^T m, a row vector times the matrix.
inline Vector3 rowMul(const Vector3& v, const Matrix3& m) {
    return Vector3(dot(v, m.getCol0()), dot(v, m.getCol1()), dot(v, m.getCol2()));
}
// The matrix of v x (.).
inline Matrix3 crossMatrix(const Vector3& v) {
    return Matrix3(Vector3(0.0f, v.getZ(), -v.getY()), Vector3(-v.getZ(), 0.0f, v.getX()),
                   Vector3(v.getY(), -v.getX(), 0.0f));
}
inline Matrix3 crossMatrixMul(const Vector3& v, const Matrix3& m) {
    return Matrix3(cross(v, m.getCol0()), cross(v, m.getCol1()), cross(v, m.getCol2()));
}
inline Matrix3 select(const Matrix3& a, const Matrix3& b, bool select1) { return select1 ? b : a; }

// ---- Transform3 ------------------------------------------------------------------

inline Vector3 Transform3::operator*(const Vector3& v) const {
    const __m128 x = detail::lane<0>(v.get128());
    const __m128 y = detail::lane<1>(v.get128());
    const __m128 z = detail::lane<2>(v.get128());
    return Vector3(_mm_add_ps(_mm_add_ps(_mm_mul_ps(m_col[0].get128(), x), _mm_mul_ps(m_col[1].get128(), y)),
                              _mm_mul_ps(m_col[2].get128(), z)));
}
inline Point3 Transform3::operator*(const Point3& p) const {
    return Point3(_mm_add_ps((*this * Vector3(p)).get128(), m_col[3].get128()));
}
inline Transform3 Transform3::operator*(const Transform3& t) const {
    return Transform3(*this * t.m_col[0], *this * t.m_col[1], *this * t.m_col[2],
                      Vector3(*this * Point3(t.m_col[3])));
}

inline Transform3 appendScale(const Transform3& t, const Vector3& v) {
    return Transform3(appendScale(t.getUpper3x3(), v), t.getTranslation());
}
inline Transform3 prependScale(const Vector3& v, const Transform3& t) {
    return Transform3(prependScale(v, t.getUpper3x3()), mulPerElem(v, t.getTranslation()));
}
inline Transform3 mulPerElem(const Transform3& a, const Transform3& b) {
    return Transform3(mulPerElem(a.getCol0(), b.getCol0()), mulPerElem(a.getCol1(), b.getCol1()),
                      mulPerElem(a.getCol2(), b.getCol2()), mulPerElem(a.getCol3(), b.getCol3()));
}
inline Transform3 absPerElem(const Transform3& t) {
    return Transform3(absPerElem(t.getCol0()), absPerElem(t.getCol1()), absPerElem(t.getCol2()),
                      absPerElem(t.getCol3()));
}
// The general affine inverse.
inline Transform3 inverse(const Transform3& t) {
    const Matrix3 inv = inverse(t.getUpper3x3());
    return Transform3(inv, -(inv * t.getTranslation()));
}
// The inverse of a rigid transform (orthonormal 3x3 part): [R^T | -R^T t].
inline Transform3 orthoInverse(const Transform3& t) {
    const Matrix3 inv = transpose(t.getUpper3x3());
    return Transform3(inv, -(inv * t.getTranslation()));
}
inline Transform3 select(const Transform3& a, const Transform3& b, bool select1) { return select1 ? b : a; }

// ---- Matrix4 ---------------------------------------------------------------------

inline Matrix4::Matrix4(const Transform3& t)
    : m_col{Vector4(t.getCol0()), Vector4(t.getCol1()), Vector4(t.getCol2()), Vector4(t.getCol3(), 1.0f)} {}

inline Vector4 Matrix4::operator*(const Vector4& v) const {
    const __m128 a = v.get128();
    return Vector4(_mm_add_ps(
        _mm_add_ps(_mm_mul_ps(m_col[0].get128(), detail::lane<0>(a)), _mm_mul_ps(m_col[1].get128(), detail::lane<1>(a))),
        _mm_add_ps(_mm_mul_ps(m_col[2].get128(), detail::lane<2>(a)), _mm_mul_ps(m_col[3].get128(), detail::lane<3>(a)))));
}
inline Vector4 Matrix4::operator*(const Vector3& v) const {
    const __m128 a = v.get128();
    return Vector4(_mm_add_ps(
        _mm_add_ps(_mm_mul_ps(m_col[0].get128(), detail::lane<0>(a)), _mm_mul_ps(m_col[1].get128(), detail::lane<1>(a))),
        _mm_mul_ps(m_col[2].get128(), detail::lane<2>(a))));
}
inline Vector4 Matrix4::operator*(const Point3& p) const {
    const __m128 a = p.get128();
    return Vector4(_mm_add_ps(
        _mm_add_ps(_mm_mul_ps(m_col[0].get128(), detail::lane<0>(a)), _mm_mul_ps(m_col[1].get128(), detail::lane<1>(a))),
        _mm_add_ps(_mm_mul_ps(m_col[2].get128(), detail::lane<2>(a)), m_col[3].get128())));
}
inline Matrix4 Matrix4::operator*(const Transform3& t) const {
    return Matrix4(*this * t.getCol0(), *this * t.getCol1(), *this * t.getCol2(), *this * Point3(t.getCol3()));
}

inline Matrix4 operator*(float s, const Matrix4& m) { return m * s; }

inline Matrix4 Matrix4::perspective(float fovyRadians, float aspect, float zNear, float zFar) {
    __m128 sv, cv;
    detail::sincos(_mm_set1_ps(0.5f * fovyRadians), sv, cv);
    const float f = _mm_cvtss_f32(cv) / _mm_cvtss_f32(sv);  // cot(fovy / 2)
    const float rangeInv = 1.0f / (zNear - zFar);
    return Matrix4(Vector4(f / aspect, 0.0f, 0.0f, 0.0f), Vector4(0.0f, f, 0.0f, 0.0f),
                   Vector4(0.0f, 0.0f, (zNear + zFar) * rangeInv, -1.0f),
                   Vector4(0.0f, 0.0f, zNear * zFar * rangeInv * 2.0f, 0.0f));
}
inline Matrix4 Matrix4::frustum(float left, float right, float bottom, float top, float zNear, float zFar) {
    const float invRL = 1.0f / (right - left);
    const float invTB = 1.0f / (top - bottom);
    const float invNF = 1.0f / (zNear - zFar);
    const float n2 = zNear + zNear;
    return Matrix4(Vector4(n2 * invRL, 0.0f, 0.0f, 0.0f), Vector4(0.0f, n2 * invTB, 0.0f, 0.0f),
                   Vector4((right + left) * invRL, (top + bottom) * invTB, (zNear + zFar) * invNF, -1.0f),
                   Vector4(0.0f, 0.0f, n2 * zFar * invNF, 0.0f));
}
inline Matrix4 Matrix4::orthographic(float left, float right, float bottom, float top, float zNear, float zFar) {
    const float invRL = 1.0f / (right - left);
    const float invTB = 1.0f / (top - bottom);
    const float invNF = 1.0f / (zNear - zFar);
    return Matrix4(Vector4(invRL + invRL, 0.0f, 0.0f, 0.0f), Vector4(0.0f, invTB + invTB, 0.0f, 0.0f),
                   Vector4(0.0f, 0.0f, invNF + invNF, 0.0f),
                   Vector4(-(right + left) * invRL, -(top + bottom) * invTB, (zNear + zFar) * invNF, 1.0f));
}

inline Matrix4 appendScale(const Matrix4& m, const Vector3& v) {
    return Matrix4(m.getCol0() * v.getX(), m.getCol1() * v.getY(), m.getCol2() * v.getZ(), m.getCol3());
}
inline Matrix4 prependScale(const Vector3& v, const Matrix4& m) {
    const Vector4 s(v, 1.0f);
    return Matrix4(mulPerElem(m.getCol0(), s), mulPerElem(m.getCol1(), s), mulPerElem(m.getCol2(), s),
                   mulPerElem(m.getCol3(), s));
}
inline Matrix4 mulPerElem(const Matrix4& a, const Matrix4& b) {
    return Matrix4(mulPerElem(a.getCol0(), b.getCol0()), mulPerElem(a.getCol1(), b.getCol1()),
                   mulPerElem(a.getCol2(), b.getCol2()), mulPerElem(a.getCol3(), b.getCol3()));
}
inline Matrix4 absPerElem(const Matrix4& m) {
    return Matrix4(absPerElem(m.getCol0()), absPerElem(m.getCol1()), absPerElem(m.getCol2()),
                   absPerElem(m.getCol3()));
}
inline Matrix4 transpose(const Matrix4& m) {
    __m128 c0 = m.getCol0().get128(), c1 = m.getCol1().get128(), c2 = m.getCol2().get128(), c3 = m.getCol3().get128();
    _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
    return Matrix4(Vector4(c0), Vector4(c1), Vector4(c2), Vector4(c3));
}

namespace matrix_detail {
// With columns (a, x), (b, y), (c, z), (d, w) (a to d the upper three rows,
// x to w the bottom row): s = a x b, t = c x d, u = a y - b x, v = c w - d z,
// and the determinant is s.v + t.u.
struct Cofactors4 {
    __m128 a, b, c, d, x, y, z, w, s, t, u, v, det;
};
inline Cofactors4 cofactors(const Matrix4& m) {
    Cofactors4 f;
    f.a = m.getCol0().get128();
    f.b = m.getCol1().get128();
    f.c = m.getCol2().get128();
    f.d = m.getCol3().get128();
    f.x = detail::lane<3>(f.a);
    f.y = detail::lane<3>(f.b);
    f.z = detail::lane<3>(f.c);
    f.w = detail::lane<3>(f.d);
    f.s = detail::cross3(f.a, f.b);
    f.t = detail::cross3(f.c, f.d);
    f.u = _mm_sub_ps(_mm_mul_ps(f.a, f.y), _mm_mul_ps(f.b, f.x));
    f.v = _mm_sub_ps(_mm_mul_ps(f.c, f.w), _mm_mul_ps(f.d, f.z));
    f.det = _mm_add_ps(detail::dot3(f.s, f.v), detail::dot3(f.t, f.u));
    return f;
}
}  // namespace matrix_detail

inline float determinant(const Matrix4& m) { return _mm_cvtss_f32(matrix_detail::cofactors(m).det); }

// Adjugate over determinant with four-lane arithmetic; the reciprocal of the
// determinant is the refined hardware estimate, so a singular matrix gives
// non-finite elements and nothing reports it.
inline Matrix4 inverse(const Matrix4& m) {
    const matrix_detail::Cofactors4 f = matrix_detail::cofactors(m);
    const __m128 invDet = detail::recipRefined(f.det);
    const __m128 s = _mm_mul_ps(f.s, invDet), t = _mm_mul_ps(f.t, invDet);
    const __m128 u = _mm_mul_ps(f.u, invDet), v = _mm_mul_ps(f.v, invDet);
    // Rows of the inverse: three elements from cross products, the fourth
    // from a dot product.
    const __m128 negate = _mm_set1_ps(-0.0f);
    __m128 r0 = detail::withW(_mm_add_ps(detail::cross3(f.b, v), _mm_mul_ps(t, f.y)), _mm_xor_ps(detail::dot3(f.b, t), negate));
    __m128 r1 = detail::withW(_mm_sub_ps(detail::cross3(v, f.a), _mm_mul_ps(t, f.x)), detail::dot3(f.a, t));
    __m128 r2 = detail::withW(_mm_add_ps(detail::cross3(f.d, u), _mm_mul_ps(s, f.w)), _mm_xor_ps(detail::dot3(f.d, s), negate));
    __m128 r3 = detail::withW(_mm_sub_ps(detail::cross3(u, f.c), _mm_mul_ps(s, f.z)), detail::dot3(f.c, s));
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    return Matrix4(Vector4(r0), Vector4(r1), Vector4(r2), Vector4(r3));
}
// The inverse of an affine matrix (bottom row 0, 0, 0, 1).
inline Matrix4 affineInverse(const Matrix4& m) {
    return Matrix4(inverse(Transform3(m.getUpper3x3(), m.getTranslation())));
}
// The inverse of a rigid matrix (orthonormal upper 3x3, bottom row 0, 0, 0, 1).
inline Matrix4 orthoInverse(const Matrix4& m) {
    return Matrix4(orthoInverse(Transform3(m.getUpper3x3(), m.getTranslation())));
}
inline Matrix4 outer(const Vector4& a, const Vector4& b) {
    return Matrix4(a * b.getX(), a * b.getY(), a * b.getZ(), a * b.getW());
}
inline Matrix4 select(const Matrix4& a, const Matrix4& b, bool select1) { return select1 ? b : a; }

inline Matrix4 Matrix4::lookAt(const Point3& eyePos, const Point3& lookAtPos, const Vector3& upVec) {
    const Vector3 z = normalize(eyePos - lookAtPos);
    const Vector3 x = normalize(cross(upVec, z));
    const Vector3 y = cross(z, x);
    return orthoInverse(Matrix4(Matrix3(x, y, z), Vector3(eyePos)));
}

}  // namespace Aos
}  // namespace Vectormath
