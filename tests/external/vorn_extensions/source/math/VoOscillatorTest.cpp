#include "math/VoOscillator.h"

#include <gtest/gtest.h>

#include <cmath>

#include "vectormath/vectormath_aos.h"

using Vectormath::Aos::Vector3;
using vorn::voSolveCriticallyDampedOscillator;
using vorn::voSolveDampedOscillator;

namespace {

// x'' = -omega^2 (x - target) - 2 zeta omega x', by fourth-order Runge-Kutta
// in double with a step far below the spring's period.
void integrate(double& x, double& v, double target, double omega, double zeta, double t) {
    const int steps = 20000;
    const double h = t / steps;
    auto acc = [&](double px, double pv) { return -omega * omega * (px - target) - 2.0 * zeta * omega * pv; };
    for (int i = 0; i < steps; ++i) {
        const double k1x = v, k1v = acc(x, v);
        const double k2x = v + 0.5 * h * k1v, k2v = acc(x + 0.5 * h * k1x, v + 0.5 * h * k1v);
        const double k3x = v + 0.5 * h * k2v, k3v = acc(x + 0.5 * h * k2x, v + 0.5 * h * k2v);
        const double k4x = v + h * k3v, k4v = acc(x + h * k3x, v + h * k3v);
        x += h / 6.0 * (k1x + 2 * k2x + 2 * k3x + k4x);
        v += h / 6.0 * (k1v + 2 * k2v + 2 * k3v + k4v);
    }
}

TEST(VoOscillator, CriticallyDampedStep) {
    float x = 1.0f, v = 0.0f;
    voSolveCriticallyDampedOscillator(x, v, 0.0f, 5.0f, 0.1f);
    EXPECT_NEAR(x, 1.5f * std::exp(-0.5f), 1e-6f);
    EXPECT_NEAR(v, -2.5f * std::exp(-0.5f), 1e-6f);
    EXPECT_NEAR(x, 0.9098f, 1e-4f);
    EXPECT_NEAR(v, -1.5163f, 1e-4f);
}

// Every damping regime against the integration, for one step and for many
// steps in a row (the way a camera uses it), per component of a Vector3.
TEST(VoOscillator, MatchesNumericalIntegration) {
    const struct {
        double omega, zeta, t;
        int frames;
    } cases[] = {
        {5.0, 1.0, 0.1, 1},   {5.0, 1.0, 1.0 / 60, 90}, {8.0, 2.5, 0.05, 1},  {8.0, 2.5, 1.0 / 60, 60},
        {6.0, 0.3, 0.1, 1},   {6.0, 0.3, 1.0 / 60, 120}, {12.0, 0.05, 0.2, 1}, {3.0, 1.0001, 0.5, 1},
        {3.0, 0.9999, 0.5, 1}, {20.0, 0.0, 0.03, 40},
    };
    for (const auto& c : cases) {
        Vector3 x(1.0f, -2.0f, 0.5f), v(0.0f, 3.0f, -1.0f);
        const Vector3 target(0.25f, 1.0f, -4.0f);
        double ex[3] = {1.0, -2.0, 0.5}, ev[3] = {0.0, 3.0, -1.0};
        const double et[3] = {0.25, 1.0, -4.0};
        for (int f = 0; f < c.frames; ++f) {
            voSolveDampedOscillator(x, v, target, static_cast<float>(c.omega), static_cast<float>(c.zeta),
                                    static_cast<float>(c.t));
            for (int i = 0; i < 3; ++i) integrate(ex[i], ev[i], et[i], c.omega, c.zeta, c.t);
        }
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(x[i], ex[i], 2e-4) << "omega " << c.omega << " zeta " << c.zeta << " lane " << i;
            EXPECT_NEAR(v[i], ev[i], 2e-3 * c.omega) << "omega " << c.omega << " zeta " << c.zeta << " lane " << i;
        }
    }
}

TEST(VoOscillator, FloatCriticalMatchesIntegration) {
    float x = 3.0f, v = -1.0f;
    double ex = 3.0, ev = -1.0;
    for (int f = 0; f < 30; ++f) {
        voSolveCriticallyDampedOscillator(x, v, 1.0f, 7.0f, 1.0f / 30);
        integrate(ex, ev, 1.0, 7.0, 1.0, 1.0 / 30);
    }
    EXPECT_NEAR(x, ex, 1e-5);
    EXPECT_NEAR(v, ev, 1e-4);
}

// A damped angle of several turns in one step still gives the right phase:
// the angle is reduced by whole turns before the polynomials.
TEST(VoOscillator, LongUnderDampedStepKeepsItsPhase) {
    for (const double t : {0.9, 1.3, 2.1}) {  // omega_d t of about 7.2, 10.4 and 16.8
        Vector3 x(1.0f, 0.0f, 0.0f), v(0.0f, 0.0f, 0.0f);
        voSolveDampedOscillator(x, v, Vector3(0.0f), 8.0f, 0.05f, static_cast<float>(t));
        double ex = 1.0, ev = 0.0;
        integrate(ex, ev, 0.0, 8.0, 0.05, t);
        EXPECT_NEAR(x.getX(), ex, 2e-4) << t;
        EXPECT_NEAR(v.getX(), ev, 2e-3) << t;
    }
}

}  // namespace
