#include "math/SphericalHarmonics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

using namespace Vectormath::Aos;

namespace {

// Packed positions of R, G, B coefficient k, written out by hand.
const int kSlot[3][9] = {
    {0, 4, 5, 6, 16, 17, 19, 18, 7},
    {1, 8, 9, 10, 20, 21, 23, 22, 11},
    {2, 12, 13, 14, 24, 25, 27, 26, 15},
};

SH3_COEFFS_RGB randomCoefficients(std::mt19937& rng) {
    std::uniform_real_distribution<float> u(-2.0f, 2.0f);
    SH3_COEFFS_RGB c;
    for (float& f : c.coeffs) f = u(rng);
    return c;
}

TEST(SphericalHarmonics, PacksIntoTheGpuOrder) {
    SH3_COEFFS_RGB c;
    for (int i = 0; i < 27; ++i) c.coeffs[i] = static_cast<float>(100 + i);
    PACKED_SH3_RGB p;
    p.pack(c);
    for (int ch = 0; ch < 3; ++ch)
        for (int k = 0; k < 9; ++k) EXPECT_EQ(p.data[kSlot[ch][k]], c.coeffs[ch * 9 + k]) << ch << " " << k;
    EXPECT_EQ(p.data[3], 0.33333334f);

    // In place: the coefficients share the packed set's memory.
    alignas(16) unsigned char storage[sizeof(PACKED_SH3_RGB)];
    std::memcpy(storage, &c, sizeof c);
    auto* inPlace = reinterpret_cast<PACKED_SH3_RGB*>(storage);
    inPlace->pack(*reinterpret_cast<const SH3_COEFFS_RGB*>(storage));
    EXPECT_EQ(std::memcmp(inPlace->data, p.data, sizeof p.data), 0);

    UINT_PACKED_SH3_RGB bytes;
    for (int i = 0; i < 28; ++i) bytes.data[i] = static_cast<std::uint8_t>(i + 1);
    bytes.packInPlace();
    for (int ch = 0; ch < 3; ++ch)
        for (int k = 0; k < 9; ++k) EXPECT_EQ(bytes.data[kSlot[ch][k]], ch * 9 + k + 1);
    EXPECT_EQ(bytes.data[3], 0);
}

TEST(SphericalHarmonics, QuantisedDataRangeAndBlend) {
    UINT_PACKED_SH3_RGB q;
    for (int i = 0; i < 28; ++i) q.data[i] = static_cast<std::uint8_t>(i * 9);
    PACKED_SH3_RGB p;
    p.setUintData(q, 0.0f, 255.0f);
    for (int i = 0; i < 28; ++i) EXPECT_NEAR(p.data[i], i == 3 ? 1.0f / 3 : i * 9.0f, i * 9 * 1e-6f) << i;
    p.setUintData(q, -1.0f, 1.0f);
    EXPECT_FLOAT_EQ(p.data[27], -1.0f + 243.0f * 2.0f / 255.0f);

    float lo, hi;
    for (float& f : p.data) f = 1.25f;
    p.data[9] = 0.5f;
    p.data[20] = 2.0f;
    p.data[3] = 0.33333334f;
    p.getMinMax(lo, hi);
    EXPECT_EQ(lo, 0.33333334f);
    EXPECT_EQ(hi, 2.0f);

    PACKED_SH3_RGB a, b, c, d, blended, copy;
    for (int i = 0; i < 28; ++i) {
        a.data[i] = 1.0f * i;
        b.data[i] = 2.0f;
        c.data[i] = -1.0f * i;
        d.data[i] = 4.0f;
    }
    blended.setBlended(a, b, c, d, Vector4(0.5f, 0.25f, 0.125f, 0.125f));
    for (int i = 0; i < 28; ++i) EXPECT_FLOAT_EQ(blended.data[i], 0.5f * i + 0.5f - 0.125f * i + 0.5f);
    copy.set(blended);
    EXPECT_EQ(std::memcmp(copy.data, blended.data, sizeof copy.data), 0);
}

// Evaluation against the nine real basis functions written out per
// coefficient, in double, for random coefficients, directions and weights.
TEST(SphericalHarmonics, EvaluateMatchesTheBasisWrittenOut) {
    std::mt19937 rng(4181);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int round = 0; round < 200; ++round) {
        const SH3_COEFFS_RGB c = randomCoefficients(rng);
        PACKED_SH3_RGB p;
        p.pack(c);
        const Vector3 d = normalize(Vector3(u(rng), u(rng), u(rng) + 0.01f));
        const Vector4 w(u(rng), u(rng), u(rng), u(rng));
        const double x = d.getX(), y = d.getY(), z = d.getZ();
        const double s3 = std::sqrt(3.0);
        const double basis[9] = {
            w.getX(),
            -w.getY() * z,
            w.getY() * y,
            w.getY() * x,
            w.getZ() * -s3 * x * z,
            w.getZ() * -s3 * y * z,
            w.getZ() * (1.5 * y * y - 0.5),
            w.getZ() * s3 * x * y,
            w.getZ() * s3 / 2 * (x * x - z * z),
        };
        Vector3 rgb;
        p.evaluate(d, w, rgb);
        for (int ch = 0; ch < 3; ++ch) {
            double expected = 0;
            for (int k = 0; k < 9; ++k) expected += basis[k] * c.coeffs[ch * 9 + k];
            EXPECT_NEAR(rgb[ch], expected, 2e-5) << "channel " << ch;
        }
    }
}

TEST(SphericalHarmonics, PrimaryLightDirection) {
    SH3_COEFFS_RGB c{};
    // First band (c1, c2, c3) summed over the channels: (1, 2, 3) -> (3, 2, -1).
    c.coeffs[1] = 0.5f;
    c.coeffs[9 + 1] = 0.5f;
    c.coeffs[2] = 2.0f;
    c.coeffs[18 + 3] = 3.0f;
    PACKED_SH3_RGB p;
    p.pack(c);
    Vector3 dir;
    p.getPrimaryLightDirection(dir);
    const float n = std::sqrt(14.0f);
    EXPECT_NEAR(dir.getX(), 3.0f / n, 1e-6f);
    EXPECT_NEAR(dir.getY(), 2.0f / n, 1e-6f);
    EXPECT_NEAR(dir.getZ(), -1.0f / n, 1e-6f);

    // A uniform ambient has no direction: straight up, not NaN.
    SH3_COEFFS_RGB flat{};
    flat.coeffs[0] = 1.0f;
    flat.coeffs[9] = 0.5f;
    p.pack(flat);
    p.getPrimaryLightDirection(dir);
    EXPECT_EQ(dir.getX(), 0.0f);
    EXPECT_EQ(dir.getY(), 1.0f);
    EXPECT_EQ(dir.getZ(), 0.0f);
}

TEST(SphericalHarmonics, QuadsAndTheirWeights) {
    const SH_UV c0{0, 0}, c1{1, 0}, c2{1, 1}, c3{0, 1};
    EXPECT_TRUE(validateQuad(c0, c1, c2, c3));
    EXPECT_FALSE(validateQuad(c0, c3, c2, c1));  // clockwise
    EXPECT_FALSE(validateQuad(c0, c1, SH_UV{0.2f, 0.2f}, c3));  // not convex
    EXPECT_FALSE(validateQuad(c0, c1, SH_UV{std::numeric_limits<float>::quiet_NaN(), 1}, c3));
    EXPECT_TRUE(validateQuad(SH_UV{2, 1}, SH_UV{5, 1.5f}, SH_UV{4, 4}, SH_UV{1.5f, 3}));

    SH_UV uv;
    calculateQuadUVWeightsSH(SH_UV{0.5f, 0.5f}, c0, c1, c2, c3, uv);
    EXPECT_FLOAT_EQ(uv.u, 0.5f);
    EXPECT_FLOAT_EQ(uv.v, 0.5f);
    calculateQuadUVWeightsSH(c2, c0, c1, c2, c3, uv);
    EXPECT_FLOAT_EQ(uv.u, 1.0f);
    EXPECT_FLOAT_EQ(uv.v, 1.0f);
    // A parallelogram: uv are the affine coordinates.
    const SH_UV o{1, 1}, e1{2, 0.5f}, e2{0.5f, 3};
    const SH_UV q0 = o, q1{o.u + e1.u, o.v + e1.v}, q2{o.u + e1.u + e2.u, o.v + e1.v + e2.v}, q3{o.u + e2.u, o.v + e2.v};
    calculateQuadUVWeightsSH(SH_UV{o.u + 0.3f * e1.u + 0.6f * e2.u, o.v + 0.3f * e1.v + 0.6f * e2.v}, q0, q1, q2, q3, uv);
    EXPECT_NEAR(uv.u, 0.3f, 1e-5f);
    EXPECT_NEAR(uv.v, 0.6f, 1e-5f);

    Vector4 w;
    calculateQuadWeightsSH(SH_UV{0.25f, 0.5f}, w);
    EXPECT_FLOAT_EQ(w.getX(), 0.375f);
    EXPECT_FLOAT_EQ(w.getY(), 0.125f);
    EXPECT_FLOAT_EQ(w.getZ(), 0.125f);
    EXPECT_FLOAT_EQ(w.getW(), 0.375f);
    EXPECT_FLOAT_EQ(w.getX() + w.getY() + w.getZ() + w.getW(), 1.0f);
}

}  // namespace
