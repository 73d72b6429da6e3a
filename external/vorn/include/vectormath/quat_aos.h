#pragma once
// Quaternion functions; included by vectormath_aos.h.

namespace Vectormath {
namespace Aos {

inline Quat Quat::operator*(const Quat& q) const {
    // (w0 v1 + w1 v0 + v0 x v1, w0 w1 - v0 . v1)
    const __m128 a = m_v;
    const __m128 b = q.m_v;
    const __m128 aw = detail::lane<3>(a);
    const __m128 bw = detail::lane<3>(b);
    const __m128 r = _mm_add_ps(_mm_add_ps(_mm_mul_ps(aw, b), _mm_mul_ps(bw, a)), detail::cross3(a, b));
    const __m128 w = _mm_sub_ps(_mm_mul_ps(aw, bw), detail::dot3(a, b));
    return Quat(detail::withW(r, w));
}

inline Quat operator*(float s, const Quat& q) { return q * s; }

inline Quat Quat::rotation(float radians, const Vector3& unitVec) {
    __m128 s, c;
    detail::sincos(_mm_set1_ps(radians * 0.5f), s, c);
    return Quat(Vector3(_mm_mul_ps(unitVec.get128(), s)), _mm_cvtss_f32(c));
}
inline Quat Quat::rotationX(float radians) {
    __m128 s, c;
    detail::sincos(_mm_set1_ps(radians * 0.5f), s, c);
    return Quat(_mm_cvtss_f32(s), 0.0f, 0.0f, _mm_cvtss_f32(c));
}
inline Quat Quat::rotationY(float radians) {
    __m128 s, c;
    detail::sincos(_mm_set1_ps(radians * 0.5f), s, c);
    return Quat(0.0f, _mm_cvtss_f32(s), 0.0f, _mm_cvtss_f32(c));
}
inline Quat Quat::rotationZ(float radians) {
    __m128 s, c;
    detail::sincos(_mm_set1_ps(radians * 0.5f), s, c);
    return Quat(0.0f, 0.0f, _mm_cvtss_f32(s), _mm_cvtss_f32(c));
}

inline Quat Quat::rotation(const Vector3& unitVec0, const Vector3& unitVec1) {
    const float c = dot(unitVec0, unitVec1);
    if (c > -0.999999f) {
        // cos(a/2) = sqrt((1 + c) / 2); the axis part is sin(a) n / (2 cos(a/2)).
        const float twiceCosHalf = std::sqrt(2.0f * (1.0f + c));
        return Quat(cross(unitVec0, unitVec1) / twiceCosHalf, twiceCosHalf * 0.5f);
    }
    // Opposite vectors: any perpendicular axis gives the half turn; take the
    // one furthest from the vector's largest component.
    const Vector3 a = absPerElem(unitVec0);
    const Vector3 helper = a.getX() <= a.getY() && a.getX() <= a.getZ() ? Vector3::xAxis()
                           : a.getY() <= a.getZ()                      ? Vector3::yAxis()
                                                                        : Vector3::zAxis();
    return Quat(normalize(cross(unitVec0, helper)), 0.0f);
}

inline float dot(const Quat& a, const Quat& b) { return _mm_cvtss_f32(detail::dot4(a.get128(), b.get128())); }
// The squared length.
inline float norm(const Quat& q) { return dot(q, q); }
inline float length(const Quat& q) { return _mm_cvtss_f32(_mm_sqrt_ss(detail::dot4(q.get128(), q.get128()))); }
inline Quat normalize(const Quat& q) {
    return Quat(_mm_mul_ps(q.get128(), detail::rsqrtRefined(detail::dot4(q.get128(), q.get128()))));
}
inline Quat conj(const Quat& q) {
    return Quat(_mm_xor_ps(q.get128(), _mm_castsi128_ps(_mm_setr_epi32(static_cast<int>(0x80000000u),
                                                                        static_cast<int>(0x80000000u),
                                                                        static_cast<int>(0x80000000u), 0))));
}
// v rotated by a unit quaternion: q (v, 0) conj(q).
inline Vector3 rotate(const Quat& q, const Vector3& v) {
    const Vector3 u = q.getXYZ();
    const float w = q.getW();
    const Vector3 t = cross(u, v) * 2.0f;
    return v + t * w + cross(u, t);
}

inline Quat lerp(float t, const Quat& a, const Quat& b) { return a + (b - a) * t; }

// Spherical blend along the shorter arc (the start is negated when the dot
// product is negative); nearly equal ends (cosine 0.999 or more) blend
// linearly. The result is not normalised.
inline Quat slerp(float t, const Quat& unitQuat0, const Quat& unitQuat1) {
    __m128 c = detail::dot4(unitQuat0.get128(), unitQuat1.get128());
    const __m128 negative = _mm_cmplt_ps(c, _mm_setzero_ps());
    const __m128 flip = _mm_and_ps(negative, detail::signMask());
    c = _mm_xor_ps(c, flip);
    const __m128 start = _mm_xor_ps(unitQuat0.get128(), flip);
    __m128 w0, w1;
    detail::slerpWeights(c, t, w0, w1);
    return Quat(_mm_add_ps(_mm_mul_ps(start, w0), _mm_mul_ps(unitQuat1.get128(), w1)));
}

inline Quat squad(float t, const Quat& unitQuat0, const Quat& unitQuat1, const Quat& unitQuat2, const Quat& unitQuat3) {
    const Quat outer = slerp(t, unitQuat0, unitQuat3);
    const Quat inner = slerp(t, unitQuat1, unitQuat2);
    return slerp(2.0f * t * (1.0f - t), outer, inner);
}

inline Quat select(const Quat& a, const Quat& b, bool select1) {
    return Quat(detail::select(a.get128(), b.get128(), detail::maskOf(select1)));
}
inline Quat select(const Quat& a, const Quat& b, const boolInVec& select1) {
    return Quat(detail::select(a.get128(), b.get128(), select1.get128()));
}

inline void loadXYZW(Quat& q, const float* fptr) { q = Quat(_mm_loadu_ps(fptr)); }
inline void storeXYZW(const Quat& q, float* fptr) { _mm_storeu_ps(fptr, q.get128()); }

}  // namespace Aos
}  // namespace Vectormath
