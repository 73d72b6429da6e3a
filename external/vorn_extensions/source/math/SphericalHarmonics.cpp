#include "math/SphericalHarmonics.h"

#include <cmath>

using Vectormath::Aos::Vector3;
using Vectormath::Aos::Vector4;

namespace {

constexpr float kThird = 0.33333334f;

// Packed slot of each coefficient of one channel, after the constant group:
// c1, c2, c3, c8 go to group 1 + channel, c4, c5, c7, c6 to group 4 + channel.
int packedIndex(int channel, int coefficient) {
    switch (coefficient) {
        case 0: return channel;
        case 1: return 4 + 4 * channel;
        case 2: return 5 + 4 * channel;
        case 3: return 6 + 4 * channel;
        case 8: return 7 + 4 * channel;
        case 4: return 16 + 4 * channel;
        case 5: return 17 + 4 * channel;
        case 7: return 18 + 4 * channel;
        default: return 19 + 4 * channel;  // 6
    }
}

float cross(const SH_UV& a, const SH_UV& b) { return a.u * b.v - a.v * b.u; }
SH_UV minus(const SH_UV& a, const SH_UV& b) { return {a.u - b.u, a.v - b.v}; }
float length(const SH_UV& a) { return std::sqrt(a.u * a.u + a.v * a.v); }

}  // namespace

void UINT_PACKED_SH3_RGB::packInPlace() {
    std::uint8_t source[27];
    for (int i = 0; i < 27; ++i) source[i] = data[i];
    for (int channel = 0; channel < 3; ++channel)
        for (int c = 0; c < 9; ++c) data[packedIndex(channel, c)] = source[channel * 9 + c];
    data[3] = 0;
}

void PACKED_SH3_RGB::pack(const SH3_COEFFS_RGB& coefficients) {
    const SH3_COEFFS_RGB source = coefficients;
    for (int channel = 0; channel < 3; ++channel)
        for (int c = 0; c < 9; ++c) data[packedIndex(channel, c)] = source.coeffs[channel * 9 + c];
    data[3] = kThird;
}

void PACKED_SH3_RGB::set(const PACKED_SH3_RGB& other) {
    for (int i = 0; i < 28; ++i) data[i] = other.data[i];
}

void PACKED_SH3_RGB::setBlended(const PACKED_SH3_RGB& a, const PACKED_SH3_RGB& b, const PACKED_SH3_RGB& c,
                                const PACKED_SH3_RGB& d, const Vector4& w) {
    const __m128 wx = _mm_set1_ps(w.getX()), wy = _mm_set1_ps(w.getY());
    const __m128 wz = _mm_set1_ps(w.getZ()), ww = _mm_set1_ps(w.getW());
    for (int i = 0; i < 28; i += 4) {
        const __m128 sum = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_load_ps(a.data + i), wx), _mm_mul_ps(_mm_load_ps(b.data + i), wy)),
                                      _mm_add_ps(_mm_mul_ps(_mm_load_ps(c.data + i), wz), _mm_mul_ps(_mm_load_ps(d.data + i), ww)));
        _mm_store_ps(data + i, sum);
    }
}

void PACKED_SH3_RGB::setUintData(const UINT_PACKED_SH3_RGB& q, float min, float max) {
    const float step = (max - min) * 0.003921569f;
    for (int i = 0; i < 28; ++i) data[i] = static_cast<float>(q.data[i]) * step + min;
    data[3] = kThird;
}

void PACKED_SH3_RGB::getMinMax(float& min, float& max) const {
    min = max = data[0];
    for (int i = 1; i < 28; ++i) {
        if (data[i] < min)
            min = data[i];
        else if (data[i] > max)
            max = data[i];
    }
}

void getBasisSH3(const Vector3& d, const Vector4& w, Vector4& basis1, Vector4& basis2) {
    const float x = d.getX(), y = d.getY(), z = d.getZ();
    const float w1 = w.getY(), w2 = w.getZ();
    basis1 = Vector4(-w1 * z, w1 * y, w1 * x, w2 * 0.8660254f * (x * x - z * z));
    basis2 = Vector4(-1.7320508f * x * z, -1.7320508f * y * z, 1.7320508f * x * y, 1.5f * y * y - 0.5f) * w2;
}

void PACKED_SH3_RGB::evaluate(const Vector3& direction, const Vector4& bandWeights, Vector3& rgb) const {
    Vector4 basis1, basis2;
    getBasisSH3(direction, bandWeights, basis1, basis2);
    float value[3];
    for (int channel = 0; channel < 3; ++channel) {
        const Vector4 band1(_mm_load_ps(data + 4 + 4 * channel));
        const Vector4 band2(_mm_load_ps(data + 16 + 4 * channel));
        value[channel] = bandWeights.getX() * data[channel] + dot(basis1, band1) + dot(basis2, band2);
    }
    rgb = Vector3(value[0], value[1], value[2]);
}

void PACKED_SH3_RGB::getPrimaryLightDirection(Vector3& out) const {
    const float s1 = data[4] + data[8] + data[12];
    const float s2 = data[5] + data[9] + data[13];
    const float s3 = data[6] + data[10] + data[14];
    const Vector3 direction(s3, s2, -s1);
    // A band without direction (a uniform ambient) would normalise to NaN.
    out = lengthSqr(direction) > 0.0f ? normalize(direction) : Vector3::yAxis();
}

bool validateQuad(const SH_UV& c0, const SH_UV& c1, const SH_UV& c2, const SH_UV& c3) {
    const SH_UV corners[4] = {c0, c1, c2, c3};
    for (int i = 0; i < 4; ++i) {
        const SH_UV& p = corners[i];
        const SH_UV q = minus(corners[(i + 1) & 3], p);
        const SH_UV r = minus(corners[(i + 2) & 3], p);
        const SH_UV s = minus(corners[(i + 3) & 3], p);
        // Written so that NaN fails.
        if (!(cross(q, r) >= 0.0f) || !(cross(q, s) >= 0.0f)) return false;
    }
    return true;
}

void calculateQuadWeightsSH(SH_UV uv, Vector4& w) {
    const float u = uv.u, v = uv.v;
    w = Vector4((1.0f - u) * (1.0f - v), u * (1.0f - v), u * v, (1.0f - u) * v);
}

void calculateQuadUVWeightsSH(const SH_UV& p, const SH_UV& c0, const SH_UV& c1, const SH_UV& c2, const SH_UV& c3,
                              SH_UV& uv) {
    const float dA = cross(minus(p, c0), minus(c3, c0)) / length(minus(c3, c0));
    const float dB = cross(minus(p, c2), minus(c1, c2)) / length(minus(c1, c2));
    const float dC = cross(minus(p, c0), minus(c0, c1)) / length(minus(c0, c1));
    const float dD = cross(minus(p, c2), minus(c2, c3)) / length(minus(c2, c3));
    uv.u = dA / (dA + dB);
    uv.v = dC / (dC + dD);
}
