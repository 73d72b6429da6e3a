#pragma once
// Four-lane single-precision helpers behind the vector-maths types. SSE2 only:
// every x86-64 processor has it, so nothing here needs a run-time check.

#include <emmintrin.h>
#include <xmmintrin.h>

namespace Vectormath {
namespace detail {

inline __m128 splat(float f) { return _mm_set1_ps(f); }

template <int i>
inline __m128 lane(__m128 v) {
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(i, i, i, i));
}

inline float first(__m128 v) { return _mm_cvtss_f32(v); }

// (v.x, v.y, v.z, w).
inline __m128 withW(__m128 v, __m128 w) {
    const __m128 zw = _mm_shuffle_ps(v, w, _MM_SHUFFLE(0, 0, 2, 2));  // (z, z, w, w)
    return _mm_shuffle_ps(v, zw, _MM_SHUFFLE(2, 0, 1, 0));
}
inline __m128 withW(__m128 v, float w) { return withW(v, _mm_set1_ps(w)); }

inline __m128 maskOf(bool b) { return _mm_castsi128_ps(_mm_set1_epi32(b ? -1 : 0)); }

// Lanes of b where mask is set, of a elsewhere.
inline __m128 select(__m128 a, __m128 b, __m128 mask) {
    return _mm_or_ps(_mm_andnot_ps(mask, a), _mm_and_ps(mask, b));
}

inline __m128 signMask() { return _mm_castsi128_ps(_mm_set1_epi32(static_cast<int>(0x80000000u))); }
inline __m128 abs(__m128 v) { return _mm_andnot_ps(signMask(), v); }
inline __m128 copySign(__m128 magnitude, __m128 sign) {
    return _mm_or_ps(_mm_andnot_ps(signMask(), magnitude), _mm_and_ps(signMask(), sign));
}

// The sum of lanes 0 to 2 (dot3) or 0 to 3 (dot4), in every lane.
inline __m128 dot3(__m128 a, __m128 b) {
    const __m128 m = _mm_mul_ps(a, b);
    const __m128 s = _mm_add_ss(_mm_add_ss(m, lane<1>(m)), lane<2>(m));
    return lane<0>(s);
}
inline __m128 dot4(__m128 a, __m128 b) {
    const __m128 m = _mm_mul_ps(a, b);
    const __m128 s = _mm_add_ps(m, _mm_movehl_ps(m, m));  // (x+z, y+w, ..)
    return lane<0>(_mm_add_ss(s, lane<1>(s)));
}

// Cross product of lanes 0 to 2; lane 3 comes out 0 for finite inputs.
inline __m128 cross3(__m128 a, __m128 b) {
    const __m128 aYZX = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 0, 2, 1));
    const __m128 bYZX = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 0, 2, 1));
    const __m128 c = _mm_sub_ps(_mm_mul_ps(a, bYZX), _mm_mul_ps(aYZX, b));
    return _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 0, 2, 1));
}

// The hardware estimate of 1/sqrt(x) refined by one Newton-Raphson step:
// e' = e + 0.5 e (1 - e^2 x). Accurate to about single precision.
inline __m128 rsqrtRefined(__m128 x) {
    const __m128 e = _mm_rsqrt_ps(x);
    const __m128 t = _mm_sub_ps(splat(1.0f), _mm_mul_ps(_mm_mul_ps(e, e), x));
    return _mm_add_ps(e, _mm_mul_ps(_mm_mul_ps(splat(0.5f), e), t));
}

// The hardware estimate of 1/d refined by one Newton-Raphson step,
// r' = r + r (1 - d r); lanes where r' is not a number (d = 0 or infinite)
// keep the unrefined estimate.
inline __m128 recipRefined(__m128 d) {
    const __m128 r = _mm_rcp_ps(d);
    const __m128 refined = _mm_add_ps(r, _mm_mul_ps(r, _mm_sub_ps(splat(1.0f), _mm_mul_ps(d, r))));
    return select(refined, r, _mm_cmpunord_ps(refined, refined));
}

// sqrt(x) as x * rsqrtRefined(x), 0 where x is 0.
inline __m128 sqrtRefined(__m128 x) {
    const __m128 root = _mm_mul_ps(x, rsqrtRefined(x));
    return _mm_andnot_ps(_mm_cmpeq_ps(x, _mm_setzero_ps()), root);
}

// Sine and cosine of four angles: reduction by multiples of pi/2 (q rounded
// half away from zero), then short minimax polynomials on [-pi/4, pi/4].
inline void sincos(__m128 x, __m128& s, __m128& c) {
    const __m128 scaled = _mm_mul_ps(x, splat(0.63661975f));
    const __m128i q = _mm_cvttps_epi32(_mm_add_ps(scaled, copySign(splat(0.5f), scaled)));
    const __m128 qf = _mm_cvtepi32_ps(q);
    const __m128 r = _mm_sub_ps(_mm_sub_ps(x, _mm_mul_ps(qf, splat(1.5707963f))),
                                _mm_mul_ps(qf, splat(7.54979e-8f)));
    const __m128 r2 = _mm_mul_ps(r, r);
    // r + r^3 (-0.16666652 + r^2 (0.008332076 - 0.0001950727 r^2))
    const __m128 sinForm = _mm_add_ps(
        r, _mm_mul_ps(_mm_mul_ps(r, r2),
                      _mm_add_ps(splat(-0.16666652f),
                                 _mm_mul_ps(r2, _mm_sub_ps(splat(0.008332076f),
                                                           _mm_mul_ps(splat(0.0001950727f), r2))))));
    // 1 + r^2 (-0.49999902 + r^2 (0.041656695 - 0.0013602249 r^2))
    const __m128 cosForm = _mm_add_ps(
        splat(1.0f),
        _mm_mul_ps(r2, _mm_add_ps(splat(-0.49999902f),
                                  _mm_mul_ps(r2, _mm_sub_ps(splat(0.041656695f),
                                                            _mm_mul_ps(splat(0.0013602249f), r2))))));
    const __m128i one = _mm_set1_epi32(1);
    const __m128i two = _mm_set1_epi32(2);
    const __m128 odd = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(q, one), one));
    const __m128 sinNeg = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(q, two), two));
    const __m128i q1 = _mm_add_epi32(q, one);
    const __m128 cosNeg = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(q1, two), two));
    const __m128 sinValue = select(sinForm, cosForm, odd);
    const __m128 cosValue = select(cosForm, sinForm, odd);
    s = _mm_xor_ps(sinValue, _mm_and_ps(sinNeg, signMask()));
    c = _mm_xor_ps(cosValue, _mm_and_ps(cosNeg, signMask()));
}

inline __m128 sin(__m128 x) {
    __m128 s, c;
    sincos(x, s, c);
    return s;
}

// acos by Abramowitz and Stegun 4.4.46 on |d|, reflected for negative d.
inline __m128 acos(__m128 d) {
    const __m128 a = abs(d);
    __m128 p = splat(-0.0012624911f);
    p = _mm_add_ps(_mm_mul_ps(p, a), splat(0.00667009f));
    p = _mm_add_ps(_mm_mul_ps(p, a), splat(-0.017088126f));
    p = _mm_add_ps(_mm_mul_ps(p, a), splat(0.03089188f));
    p = _mm_add_ps(_mm_mul_ps(p, a), splat(-0.050174303f));
    p = _mm_add_ps(_mm_mul_ps(p, a), splat(0.08897899f));
    p = _mm_add_ps(_mm_mul_ps(p, a), splat(-0.2145988f));
    p = _mm_add_ps(_mm_mul_ps(p, a), splat(1.5707963f));
    const __m128 t = _mm_mul_ps(sqrtRefined(_mm_sub_ps(splat(1.0f), a)), p);
    const __m128 negative = _mm_cmplt_ps(d, _mm_setzero_ps());
    return select(t, _mm_sub_ps(splat(3.1415927f), t), negative);
}

// Weights of a spherical blend whose end points have cosine c (in every
// lane): sin((1 - t) a) / sin a and sin(t a) / sin a with a = acos c, or the
// linear 1 - t and t once c reaches 0.999 (nearly equal ends).
inline void slerpWeights(__m128 c, float t, __m128& w0, __m128& w1) {
    if (_mm_cvtss_f32(c) < 0.999f) {
        const __m128 angle = acos(c);
        const __m128 sines = sin(_mm_mul_ps(_mm_setr_ps(1.0f, 1.0f - t, t, 0.0f), angle));
        const __m128 weights = _mm_mul_ps(sines, recipRefined(lane<0>(sines)));
        w0 = lane<1>(weights);
        w1 = lane<2>(weights);
    } else {
        w0 = _mm_set1_ps(1.0f - t);
        w1 = _mm_set1_ps(t);
    }
}

}  // namespace detail
}  // namespace Vectormath
