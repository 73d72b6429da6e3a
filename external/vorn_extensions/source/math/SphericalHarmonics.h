#pragma once
// Third-order RGB spherical harmonics (nine coefficients per channel) of the
// track's baked ambient lighting: the packed float layout the GPU code reads,
// an 8-bit form quantised within a value range, four-way blending over a quad
// of samples, and evaluation in a direction.

#include <cstdint>

#include "vectormath/vectormath_aos.h"

// R0..R8, then G0..G8, then B0..B8.
struct SH3_COEFFS_RGB {
    float coeffs[27];
};

// 28 bytes in the packed order below, each a value quantised to 0..255 within
// a range kept elsewhere.
struct UINT_PACKED_SH3_RGB {
    std::uint8_t data[28];

    // Reorders the first 27 bytes, taken as R0..R8, G0..G8, B0..B8, into the
    // packed order; byte 3 becomes 0.
    void packInPlace();
};

// Seven groups of four floats:
//   (R0, G0, B0, 1/3) (R1, R2, R3, R8) (G1, G2, G3, G8) (B1, B2, B3, B8)
//   (R4, R5, R7, R6) (G4, G5, G7, G6) (B4, B5, B7, B6)
struct alignas(16) PACKED_SH3_RGB {
    float data[28];

    // May pack in place: `coefficients` may share this object's memory.
    void pack(const SH3_COEFFS_RGB& coefficients);
    void set(const PACKED_SH3_RGB& other);
    // Each float a * w.x + b * w.y + c * w.z + d * w.w.
    void setBlended(const PACKED_SH3_RGB& a, const PACKED_SH3_RGB& b, const PACKED_SH3_RGB& c,
                    const PACKED_SH3_RGB& d, const Vectormath::Aos::Vector4& w);
    // Each float min + byte * (max - min) / 255; float 3 is 1/3 again.
    void setUintData(const UINT_PACKED_SH3_RGB& q, float min, float max);
    // Over all 28 floats, the 1/3 constant included.
    void getMinMax(float& min, float& max) const;
    // Red, green and blue in a unit direction, band 0, 1 and 2 weighted by
    // bandWeights.x, .y and .z.
    void evaluate(const Vectormath::Aos::Vector3& direction, const Vectormath::Aos::Vector4& bandWeights,
                  Vectormath::Aos::Vector3& rgb) const;
    // The normalised direction of the first band summed over the channels;
    // straight up (0, 1, 0) when that band is zero.
    void getPrimaryLightDirection(Vectormath::Aos::Vector3& out) const;
};

static_assert(sizeof(SH3_COEFFS_RGB) == 108 && sizeof(PACKED_SH3_RGB) == 112 && sizeof(UINT_PACKED_SH3_RGB) == 28,
              "spherical-harmonics layouts");

struct SH_UV {
    float u;
    float v;
};

// The basis of a unit direction d, weighted per band (w.x band 0, w.y band 1,
// w.z band 2): basis1 pairs with (c1, c2, c3, c8), basis2 with (c4, c5, c7, c6).
void getBasisSH3(const Vectormath::Aos::Vector3& d, const Vectormath::Aos::Vector4& w,
                 Vectormath::Aos::Vector4& basis1, Vectormath::Aos::Vector4& basis2);

// True when the corners run counter-clockwise and the quad is convex; false
// also when a value is not a number.
bool validateQuad(const SH_UV& c0, const SH_UV& c1, const SH_UV& c2, const SH_UV& c3);

// Bilinear weights of the corners (0, 0), (1, 0), (1, 1), (0, 1) at uv.
void calculateQuadWeightsSH(SH_UV uv, Vectormath::Aos::Vector4& w);

// The position of p inside the quad c0..c3 as (u, v), from p's distances to
// opposite edges.
void calculateQuadUVWeightsSH(const SH_UV& p, const SH_UV& c0, const SH_UV& c1, const SH_UV& c2,
                              const SH_UV& c3, SH_UV& uv);
