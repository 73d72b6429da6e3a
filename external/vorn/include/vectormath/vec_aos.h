#pragma once
// Vector3, Vector4 and Point3 functions; included by vectormath_aos.h.

namespace Vectormath {
namespace Aos {

inline Vector3::Vector3(const Point3& p) : m_v(p.get128()) {}
inline Point3 Vector3::operator+(const Point3& p) const { return Point3(_mm_add_ps(m_v, p.get128())); }
inline Vector4::Vector4(const Point3& p) : m_v(detail::withW(p.get128(), 1.0f)) {}
inline Vector4::Vector4(const Quat& q) : m_v(q.get128()) {}

// ---- Vector3 ---------------------------------------------------------------------

inline Vector3 operator*(float s, const Vector3& v) { return v * s; }

inline Vector3 mulPerElem(const Vector3& a, const Vector3& b) { return Vector3(_mm_mul_ps(a.get128(), b.get128())); }
inline Vector3 divPerElem(const Vector3& a, const Vector3& b) { return Vector3(_mm_div_ps(a.get128(), b.get128())); }
inline Vector3 recipPerElem(const Vector3& v) { return Vector3(_mm_div_ps(_mm_set1_ps(1.0f), v.get128())); }
inline Vector3 sqrtPerElem(const Vector3& v) { return Vector3(_mm_sqrt_ps(v.get128())); }
inline Vector3 rsqrtPerElem(const Vector3& v) { return Vector3(_mm_div_ps(_mm_set1_ps(1.0f), _mm_sqrt_ps(v.get128()))); }
inline Vector3 absPerElem(const Vector3& v) { return Vector3(detail::abs(v.get128())); }
inline Vector3 copySignPerElem(const Vector3& magnitude, const Vector3& sign) {
    return Vector3(detail::copySign(magnitude.get128(), sign.get128()));
}
inline Vector3 maxPerElem(const Vector3& a, const Vector3& b) { return Vector3(_mm_max_ps(a.get128(), b.get128())); }
inline Vector3 minPerElem(const Vector3& a, const Vector3& b) { return Vector3(_mm_min_ps(a.get128(), b.get128())); }
inline float maxElem(const Vector3& v) {
    const __m128 m = _mm_max_ss(_mm_max_ss(v.get128(), detail::lane<1>(v.get128())), detail::lane<2>(v.get128()));
    return _mm_cvtss_f32(m);
}
inline float minElem(const Vector3& v) {
    const __m128 m = _mm_min_ss(_mm_min_ss(v.get128(), detail::lane<1>(v.get128())), detail::lane<2>(v.get128()));
    return _mm_cvtss_f32(m);
}
inline float sum(const Vector3& v) { return v.getX() + v.getY() + v.getZ(); }
inline float dot(const Vector3& a, const Vector3& b) { return _mm_cvtss_f32(detail::dot3(a.get128(), b.get128())); }
inline float lengthSqr(const Vector3& v) { return dot(v, v); }
inline float length(const Vector3& v) { return _mm_cvtss_f32(_mm_sqrt_ss(detail::dot3(v.get128(), v.get128()))); }
inline Vector3 normalize(const Vector3& v) {
    return Vector3(_mm_mul_ps(v.get128(), detail::rsqrtRefined(detail::dot3(v.get128(), v.get128()))));
}
inline Vector3 cross(const Vector3& a, const Vector3& b) { return Vector3(detail::cross3(a.get128(), b.get128())); }
inline Vector3 lerp(float t, const Vector3& a, const Vector3& b) { return a + (b - a) * t; }

// Along the great circle between two unit vectors; nearly parallel vectors
// (cosine 0.999 or more) blend linearly.
inline Vector3 slerp(float t, const Vector3& unitVec0, const Vector3& unitVec1) {
    __m128 w0, w1;
    detail::slerpWeights(detail::dot3(unitVec0.get128(), unitVec1.get128()), t, w0, w1);
    return Vector3(_mm_add_ps(_mm_mul_ps(unitVec0.get128(), w0), _mm_mul_ps(unitVec1.get128(), w1)));
}

// b where select1 is true, else a.
inline Vector3 select(const Vector3& a, const Vector3& b, bool select1) {
    return Vector3(detail::select(a.get128(), b.get128(), detail::maskOf(select1)));
}
inline Vector3 select(const Vector3& a, const Vector3& b, const boolInVec& select1) {
    return Vector3(detail::select(a.get128(), b.get128(), select1.get128()));
}

inline void loadXYZ(Vector3& v, const float* fptr) { v = Vector3(fptr[0], fptr[1], fptr[2]); }
inline void storeXYZ(const Vector3& v, float* fptr) {
    fptr[0] = v.getX();
    fptr[1] = v.getY();
    fptr[2] = v.getZ();
}

// Four vectors to or from twelve packed floats (x0 y0 z0 x1 y1 z1 ...).
inline void loadXYZArray(Vector3& v0, Vector3& v1, Vector3& v2, Vector3& v3, const float* twelve) {
    loadXYZ(v0, twelve);
    loadXYZ(v1, twelve + 3);
    loadXYZ(v2, twelve + 6);
    loadXYZ(v3, twelve + 9);
}
inline void storeXYZArray(const Vector3& v0, const Vector3& v1, const Vector3& v2, const Vector3& v3, float* twelve) {
    storeXYZ(v0, twelve);
    storeXYZ(v1, twelve + 3);
    storeXYZ(v2, twelve + 6);
    storeXYZ(v3, twelve + 9);
}

namespace half_detail {
// IEEE 754 binary16 from binary32, rounded to nearest even; overflow gives
// infinity, NaN stays NaN (quiet).
inline unsigned short toHalf(float f) {
    unsigned int bits;
    __builtin_memcpy(&bits, &f, sizeof bits);
    const unsigned int sign = (bits >> 16) & 0x8000u;
    const unsigned int magnitude = bits & 0x7FFFFFFFu;
    if (magnitude >= 0x7F800000u)  // infinity or NaN
        return static_cast<unsigned short>(sign | 0x7C00u | (magnitude > 0x7F800000u ? 0x200u : 0u));
    if (magnitude >= 0x477FF000u)  // rounds beyond the largest half, 65504
        return static_cast<unsigned short>(sign | 0x7C00u);
    if (magnitude < 0x38800000u) {  // below the smallest normal half: subnormal or 0
        if (magnitude < 0x33000000u) return static_cast<unsigned short>(sign);  // under half of the smallest subnormal
        const unsigned int mantissa = (magnitude & 0x007FFFFFu) | 0x00800000u;
        const int shift = 126 - static_cast<int>(magnitude >> 23);  // 14 + (113 - exponent)
        const unsigned int value = mantissa >> shift;
        const unsigned int rest = mantissa & ((1u << shift) - 1u);
        const unsigned int halfway = 1u << (shift - 1);
        const unsigned int rounded = value + (rest > halfway || (rest == halfway && (value & 1u)) ? 1u : 0u);
        return static_cast<unsigned short>(sign | rounded);
    }
    const unsigned int rebased = magnitude - 0x38000000u;  // exponent 127 -> 15
    const unsigned int value = rebased >> 13;
    const unsigned int rest = rebased & 0x1FFFu;
    const unsigned int rounded = value + (rest > 0x1000u || (rest == 0x1000u && (value & 1u)) ? 1u : 0u);
    return static_cast<unsigned short>(sign | rounded);
}
inline float fromHalf(unsigned short h) {
    const unsigned int sign = (h & 0x8000u) << 16;
    const unsigned int exponent = (h >> 10) & 0x1Fu;
    const unsigned int mantissa = h & 0x3FFu;
    unsigned int bits;
    if (exponent == 0x1Fu) {
        bits = sign | 0x7F800000u | (mantissa << 13);
    } else if (exponent != 0) {
        bits = sign | ((exponent + 112u) << 23) | (mantissa << 13);
    } else {
        // Subnormal half: exact in float.
        const float value = static_cast<float>(mantissa) * 5.9604645e-08f;  // 2^-24
        __builtin_memcpy(&bits, &value, sizeof bits);
        bits |= sign;
    }
    float f;
    __builtin_memcpy(&f, &bits, sizeof f);
    return f;
}
}  // namespace half_detail

// x, y, z as three half floats.
inline void storeHalfFloats(const Vector3& v, unsigned short* three) {
    for (int i = 0; i < 3; ++i) three[i] = half_detail::toHalf(v.getElem(i));
}
inline void loadHalfFloats(Vector3& v, const unsigned short* three) {
    v = Vector3(half_detail::fromHalf(three[0]), half_detail::fromHalf(three[1]), half_detail::fromHalf(three[2]));
}

// ---- Vector4 ---------------------------------------------------------------------

inline Vector4 operator*(float s, const Vector4& v) { return v * s; }

inline Vector4 mulPerElem(const Vector4& a, const Vector4& b) { return Vector4(_mm_mul_ps(a.get128(), b.get128())); }
inline Vector4 divPerElem(const Vector4& a, const Vector4& b) { return Vector4(_mm_div_ps(a.get128(), b.get128())); }
inline Vector4 recipPerElem(const Vector4& v) { return Vector4(_mm_div_ps(_mm_set1_ps(1.0f), v.get128())); }
inline Vector4 sqrtPerElem(const Vector4& v) { return Vector4(_mm_sqrt_ps(v.get128())); }
inline Vector4 rsqrtPerElem(const Vector4& v) { return Vector4(_mm_div_ps(_mm_set1_ps(1.0f), _mm_sqrt_ps(v.get128()))); }
inline Vector4 absPerElem(const Vector4& v) { return Vector4(detail::abs(v.get128())); }
inline Vector4 copySignPerElem(const Vector4& magnitude, const Vector4& sign) {
    return Vector4(detail::copySign(magnitude.get128(), sign.get128()));
}
inline Vector4 maxPerElem(const Vector4& a, const Vector4& b) { return Vector4(_mm_max_ps(a.get128(), b.get128())); }
inline Vector4 minPerElem(const Vector4& a, const Vector4& b) { return Vector4(_mm_min_ps(a.get128(), b.get128())); }
inline float maxElem(const Vector4& v) {
    const __m128 x = v.get128();
    const __m128 m = _mm_max_ps(x, _mm_movehl_ps(x, x));
    return _mm_cvtss_f32(_mm_max_ss(m, detail::lane<1>(m)));
}
inline float minElem(const Vector4& v) {
    const __m128 x = v.get128();
    const __m128 m = _mm_min_ps(x, _mm_movehl_ps(x, x));
    return _mm_cvtss_f32(_mm_min_ss(m, detail::lane<1>(m)));
}
inline float sum(const Vector4& v) { return v.getX() + v.getY() + v.getZ() + v.getW(); }
inline float dot(const Vector4& a, const Vector4& b) { return _mm_cvtss_f32(detail::dot4(a.get128(), b.get128())); }
inline float lengthSqr(const Vector4& v) { return dot(v, v); }
inline float length(const Vector4& v) { return _mm_cvtss_f32(_mm_sqrt_ss(detail::dot4(v.get128(), v.get128()))); }
inline Vector4 normalize(const Vector4& v) {
    return Vector4(_mm_mul_ps(v.get128(), detail::rsqrtRefined(detail::dot4(v.get128(), v.get128()))));
}
inline Vector4 lerp(float t, const Vector4& a, const Vector4& b) { return a + (b - a) * t; }

inline Vector4 slerp(float t, const Vector4& unitVec0, const Vector4& unitVec1) {
    __m128 w0, w1;
    detail::slerpWeights(detail::dot4(unitVec0.get128(), unitVec1.get128()), t, w0, w1);
    return Vector4(_mm_add_ps(_mm_mul_ps(unitVec0.get128(), w0), _mm_mul_ps(unitVec1.get128(), w1)));
}

inline Vector4 select(const Vector4& a, const Vector4& b, bool select1) {
    return Vector4(detail::select(a.get128(), b.get128(), detail::maskOf(select1)));
}
inline Vector4 select(const Vector4& a, const Vector4& b, const boolInVec& select1) {
    return Vector4(detail::select(a.get128(), b.get128(), select1.get128()));
}

inline void loadXYZW(Vector4& v, const float* fptr) { v = Vector4(_mm_loadu_ps(fptr)); }
inline void storeXYZW(const Vector4& v, float* fptr) { _mm_storeu_ps(fptr, v.get128()); }

inline void storeHalfFloats(const Vector4& v, unsigned short* four) {
    for (int i = 0; i < 4; ++i) four[i] = half_detail::toHalf(v.getElem(i));
}
inline void loadHalfFloats(Vector4& v, const unsigned short* four) {
    v = Vector4(half_detail::fromHalf(four[0]), half_detail::fromHalf(four[1]), half_detail::fromHalf(four[2]),
                half_detail::fromHalf(four[3]));
}

// ---- Point3 ----------------------------------------------------------------------

inline Point3 mulPerElem(const Point3& a, const Point3& b) { return Point3(_mm_mul_ps(a.get128(), b.get128())); }
inline Point3 divPerElem(const Point3& a, const Point3& b) { return Point3(_mm_div_ps(a.get128(), b.get128())); }
inline Point3 recipPerElem(const Point3& p) { return Point3(_mm_div_ps(_mm_set1_ps(1.0f), p.get128())); }
inline Point3 sqrtPerElem(const Point3& p) { return Point3(_mm_sqrt_ps(p.get128())); }
inline Point3 rsqrtPerElem(const Point3& p) { return Point3(_mm_div_ps(_mm_set1_ps(1.0f), _mm_sqrt_ps(p.get128()))); }
inline Point3 absPerElem(const Point3& p) { return Point3(detail::abs(p.get128())); }
inline Point3 copySignPerElem(const Point3& magnitude, const Point3& sign) {
    return Point3(detail::copySign(magnitude.get128(), sign.get128()));
}
inline Point3 maxPerElem(const Point3& a, const Point3& b) { return Point3(_mm_max_ps(a.get128(), b.get128())); }
inline Point3 minPerElem(const Point3& a, const Point3& b) { return Point3(_mm_min_ps(a.get128(), b.get128())); }
inline float maxElem(const Point3& p) { return maxElem(Vector3(p)); }
inline float minElem(const Point3& p) { return minElem(Vector3(p)); }
inline float sum(const Point3& p) { return sum(Vector3(p)); }
inline Point3 scale(const Point3& p, float s) { return Point3(_mm_mul_ps(p.get128(), _mm_set1_ps(s))); }
inline Point3 scale(const Point3& p, const Vector3& s) { return Point3(_mm_mul_ps(p.get128(), s.get128())); }
// The signed distance of p from the origin along a unit vector.
inline float projection(const Point3& p, const Vector3& unitVec) { return dot(Vector3(p), unitVec); }
inline float distSqrFromOrigin(const Point3& p) { return lengthSqr(Vector3(p)); }
inline float distFromOrigin(const Point3& p) { return length(Vector3(p)); }
inline float distSqr(const Point3& a, const Point3& b) { return lengthSqr(b - a); }
inline float dist(const Point3& a, const Point3& b) { return length(b - a); }
inline Point3 lerp(float t, const Point3& a, const Point3& b) { return a + (b - a) * t; }

inline Point3 select(const Point3& a, const Point3& b, bool select1) {
    return Point3(detail::select(a.get128(), b.get128(), detail::maskOf(select1)));
}
inline Point3 select(const Point3& a, const Point3& b, const boolInVec& select1) {
    return Point3(detail::select(a.get128(), b.get128(), select1.get128()));
}

inline void loadXYZ(Point3& p, const float* fptr) { p = Point3(fptr[0], fptr[1], fptr[2]); }
inline void storeXYZ(const Point3& p, float* fptr) {
    fptr[0] = p.getX();
    fptr[1] = p.getY();
    fptr[2] = p.getZ();
}

}  // namespace Aos
}  // namespace Vectormath
