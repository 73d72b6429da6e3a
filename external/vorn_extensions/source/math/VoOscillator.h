#pragma once
// Exact (closed-form) steps of a damped spring, used to smooth camera motion:
// position x and velocity v move toward `target` over a time step t, with
// angular frequency omega and damping ratio zeta. T is float or a vector type
// with + - and * float (Vectormath::Aos::Vector3, Vector4): vectors move per
// component.

#include <cmath>
#include <xmmintrin.h>

namespace vorn {

namespace oscillator_detail {

// 1 / d from the hardware estimate refined by one Newton-Raphson step; the
// unrefined estimate where the refined one is not a number.
inline float reciprocal(float d) {
    const float r = _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(d)));
    const float refined = r + r * (1.0f - d * r);
    return std::isnan(refined) ? r : refined;
}

// Sine and cosine by their Taylor polynomials after reducing the angle to
// [-pi, pi] (by whole turns, the nearest number of them).
inline void sinCos(float a, float& s, float& c) {
    const float turns = std::nearbyint(a * 0.15915494f);
    a -= turns * 6.2831855f;
    const float a2 = a * a;
    s = a * (1.0f + a2 * (-0.16666667f + a2 * (0.008333334f + a2 * (-0.0001984127f + a2 * (2.7557319e-6f +
        a2 * (-2.5052108e-8f + a2 * 1.6059044e-10f))))));
    c = 1.0f + a2 * (-0.5f + a2 * (0.041666668f + a2 * (-0.0013888889f + a2 * (2.4801588e-5f +
        a2 * (-2.755732e-7f + a2 * 2.0876758e-9f)))));
}

}  // namespace oscillator_detail

// The critically damped case (zeta = 1) alone.
template <typename T>
void voSolveCriticallyDampedOscillator(T& x, T& v, const T& target, float omega, float t) {
    const T x0 = x - target;
    const float k = std::exp(-omega * t);
    const T g = v + x0 * omega;
    x = target + (x0 + g * t) * k;
    v = (g * (1.0f - omega * t) - x0 * omega) * k;
}

template <typename T>
void voSolveDampedOscillator(T& x, T& v, const T& target, float omega, float zeta, float t) {
    const T x0 = x - target;
    const T v0 = v;
    if (zeta > 1.0f) {
        const float root = omega * std::sqrt(zeta * zeta - 1.0f);
        const float r1 = -zeta * omega + root;
        const float r2 = -zeta * omega - root;
        const float inv = oscillator_detail::reciprocal(r2 - r1);
        const T a = (x0 * r2 - v0) * inv;
        const T b = (v0 - x0 * r1) * inv;
        const float e1 = std::exp(r1 * t);
        const float e2 = std::exp(r2 * t);
        x = target + a * e1 + b * e2;
        v = a * (r1 * e1) + b * (r2 * e2);
    } else if (zeta < 1.0f) {
        const float zw = zeta * omega;
        const float wd = omega * std::sqrt(1.0f - zeta * zeta);
        const float k = std::exp(-zw * t);
        const T c = (v0 + x0 * zw) * oscillator_detail::reciprocal(wd);
        float s, co;
        oscillator_detail::sinCos(wd * t, s, co);
        x = target + (x0 * co + c * s) * k;
        v = ((c * wd - x0 * zw) * co - (x0 * wd + c * zw) * s) * k;
    } else {
        voSolveCriticallyDampedOscillator(x, v, target, omega, t);
    }
}

}  // namespace vorn
