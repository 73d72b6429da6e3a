#pragma once
// A square 8-bit texture of tileable value noise (octaves of smoothed,
// linearly interpolated lattice noise), generated or loaded from data.

#include <cstdint>

#include "core/memory/VoIAllocPool.h"
#include "core/parallel/VoDelegate.h"

namespace vorn {

// Loaded noise texture; every field big-endian, the texels follow it.
struct VoSerialisedPerlinNoiseHeader {
    unsigned char reserved[4];
    unsigned char size[4];
    unsigned char octaves[4];
    unsigned char frequency[4];  // IEEE 754 float bits
    unsigned char period[4];
};
static_assert(sizeof(VoSerialisedPerlinNoiseHeader) == 20, "the texels start at byte 20");

class VoPerlinNoise {
public:
    using Modifier = VoDelegate1<float, float>;

    struct Params {
        std::uint32_t size = 256;
        std::int32_t octaves = 8;
        float frequency = 0.25f;
        Modifier modifier;
    };

    // Generates the texture in memory of the pool; null parameters take the
    // defaults. A failed allocation leaves the texels null.
    VoPerlinNoise(VoIAllocPool& pool, const Params* params);
    // Uses the texels after the header in place; they are never freed here.
    VoPerlinNoise(VoIAllocPool& pool, const VoSerialisedPerlinNoiseHeader* header);
    ~VoPerlinNoise();
    VoPerlinNoise(const VoPerlinNoise&) = delete;
    VoPerlinNoise& operator=(const VoPerlinNoise&) = delete;

    // Noise interpolated between the lattice points around (x, y).
    float lerpNoise(float x, float y) const;

    std::uint32_t getSize() const { return m_size; }
    std::int32_t getOctaves() const { return m_octaves; }
    float getFrequency() const { return m_frequency; }
    std::uint32_t getPeriod() const { return m_period; }
    const std::uint8_t* getTexels() const { return m_texels; }
    bool isBorrowed() const { return m_borrowed; }

private:
    float latticeNoise(std::int32_t x, std::int32_t y) const;
    float smoothedNoise(std::int32_t x, std::int32_t y) const;
    void generate();

    VoIAllocPool* m_pool;
    std::uint32_t m_size;
    std::int32_t m_octaves;
    float m_frequency;
    Modifier m_modifier;
    std::uint32_t m_period;
    float m_sizeAsFloat;
    std::uint8_t* m_texels;
    bool m_borrowed;
};

}  // namespace vorn
