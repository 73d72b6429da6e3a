#include "core/kernel/VoPerlinNoise.h"

#include <cstring>

namespace vorn {

namespace {
std::uint32_t bigEndian32(const unsigned char* bytes) {
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
}
}  // namespace

VoPerlinNoise::VoPerlinNoise(VoIAllocPool& pool, const Params* params)
    : m_pool(&pool), m_size(256), m_octaves(8), m_frequency(0.25f), m_period(0), m_sizeAsFloat(0),
      m_texels(nullptr), m_borrowed(false) {
    if (params) {
        m_size = params->size;
        m_octaves = params->octaves;
        m_frequency = params->frequency;
        m_modifier = params->modifier;
    }
    m_sizeAsFloat = static_cast<float>(m_size);
    const float period = m_frequency * m_sizeAsFloat;
    // Truncated as an integer; out-of-range products give no period (no wrap).
    m_period = period >= 1.0f && period < 4294967296.0f ? static_cast<std::uint32_t>(period) : 0;
    const std::size_t bytes = std::size_t{m_size} * m_size;
    if (bytes) m_texels = static_cast<std::uint8_t*>(pool.allocate(bytes, 1));
    if (m_texels) generate();
}

VoPerlinNoise::VoPerlinNoise(VoIAllocPool& pool, const VoSerialisedPerlinNoiseHeader* header)
    : m_pool(&pool), m_size(0), m_octaves(0), m_frequency(0), m_period(0), m_sizeAsFloat(0), m_texels(nullptr),
      m_borrowed(true) {
    if (!header) return;
    m_size = bigEndian32(header->size);
    m_octaves = static_cast<std::int32_t>(bigEndian32(header->octaves));
    const std::uint32_t frequencyBits = bigEndian32(header->frequency);
    std::memcpy(&m_frequency, &frequencyBits, sizeof m_frequency);
    m_period = bigEndian32(header->period);
    m_sizeAsFloat = static_cast<float>(m_size);
    m_texels = const_cast<std::uint8_t*>(reinterpret_cast<const std::uint8_t*>(header + 1));
}

VoPerlinNoise::~VoPerlinNoise() {
    if (m_texels && !m_borrowed) m_pool->deallocate(m_texels);
}

float VoPerlinNoise::latticeNoise(std::int32_t x, std::int32_t y) const {
    std::uint32_t ux = static_cast<std::uint32_t>(x), uy = static_cast<std::uint32_t>(y);
    // A period of 0 (a degenerate texture) cannot wrap: the lattice runs on.
    if (m_period) {
        ux %= m_period;
        uy %= m_period;
    }
    std::uint32_t n = ux + 511u * uy;
    n ^= n << 13;
    const std::uint32_t h = (n * (n * n * 15731u + 789221u) + 1376312589u) & 0x7FFFFFFFu;
    return 1.0f - static_cast<float>(h) / 1073741824.0f;
}

float VoPerlinNoise::smoothedNoise(std::int32_t x, std::int32_t y) const {
    // The corner term counts the lower-left corner twice and never the
    // upper-left one; the weights still sum to 1.
    const float centre = latticeNoise(x, y) / 4.0f;
    const float sides =
        (latticeNoise(x - 1, y) + latticeNoise(x + 1, y) + latticeNoise(x, y - 1) + latticeNoise(x, y + 1)) / 8.0f;
    const float corners =
        (2.0f * latticeNoise(x - 1, y - 1) + latticeNoise(x + 1, y - 1) + latticeNoise(x + 1, y + 1)) / 16.0f;
    return centre + sides + corners;
}

float VoPerlinNoise::lerpNoise(float x, float y) const {
    const std::int32_t ix = static_cast<std::int32_t>(x), iy = static_cast<std::int32_t>(y);
    const float fx = x - static_cast<float>(ix), fy = y - static_cast<float>(iy);
    const float s00 = smoothedNoise(ix, iy), s10 = smoothedNoise(ix + 1, iy);
    const float s01 = smoothedNoise(ix, iy + 1), s11 = smoothedNoise(ix + 1, iy + 1);
    const float a = s00 + (s10 - s00) * fx;
    const float b = s01 + (s11 - s01) * fx;
    return a + (b - a) * fy;
}

void VoPerlinNoise::generate() {
    for (std::uint32_t i = 0; i < m_size; ++i) {
        for (std::uint32_t j = 0; j < m_size; ++j) {
            float v = 128.0f;
            if (m_octaves != 0) {
                float sum = 0.0f, f = m_frequency, amplitude = 1.0f;
                for (std::int32_t octave = 0; octave < m_octaves; ++octave) {
                    sum += lerpNoise(f * static_cast<float>(i), f * static_cast<float>(j)) * amplitude;
                    f *= 2.0f;
                    amplitude /= 2.0f;
                }
                v = sum * 127.0f + 128.0f;
            }
            if (!m_modifier.isEmpty()) v = m_modifier(v);
            // Clamped before the conversion, so a NaN or huge value is never converted.
            std::uint8_t texel = 0;
            if (v >= 255.0f) {
                texel = 255;
            } else if (v > 0.0f) {
                texel = static_cast<std::uint8_t>(v);
            }
            m_texels[std::size_t{i} * m_size + j] = texel;
        }
    }
}

}  // namespace vorn
