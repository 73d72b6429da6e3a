#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <sstream>
#include <vector>

#include "core/kernel/VoPerlinNoise.h"
#include "core/kernel/VoRandom.h"
#include "core/memory/VoMemorySystem.h"
#include "VoContainerTestPool.h"

using namespace vorn;

TEST(VoRandom, KnownSequenceAndRanges) {
    VoRandom random(12345);
    EXPECT_EQ(random.rand(), 2505241820u);
    EXPECT_EQ(random.rand(), 4267588480u);
    EXPECT_EQ(random.rand(), 2524958330u);
    EXPECT_EQ(random.getInt(10, 20), 15);

    // Seeds that differ only in the lowest bit are the same seed.
    VoRandom four(4), five(5);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(four.rand(), five.rand());

    // Equal bounds give the bound without drawing.
    VoRandom a(99), b(99);
    EXPECT_EQ(a.getInt(3, 3), 3);
    EXPECT_EQ(a.getUInt(7, 7), 7u);
    EXPECT_EQ(a.rand(), b.rand());
    for (int i = 0; i < 5000; ++i) {
        const int value = a.getInt(0, 10);
        ASSERT_GE(value, 0);
        ASSERT_LT(value, 10);
        ASSERT_EQ(a.getUInt(0, 1), 0u);
        const int negative = a.getInt(-5, 5);
        ASSERT_GE(negative, -5);
        ASSERT_LT(negative, 5);
        const float f = a.getFloat(-1.0f, 1.0f);
        ASSERT_GE(f, -1.0f);
        ASSERT_LE(f, 1.0f);
    }
    // getFloat is min + r * ((max - min) * 2^-32) in float.
    VoRandom c(12345);
    EXPECT_EQ(c.getFloat(0.0f, 4294967296.0f), static_cast<float>(2505241820u));
}

TEST(VoRandom, StateLoadedIntoStdMt19937GivesTheSameOutputs) {
    // Seeding differs from the standard library's; beyond it the generator is
    // the published one. std::mt19937 reads 624 words and the index.
    for (unsigned int seed : {1u, 12345u, 0xDEADBEEFu, 0xFFFFFFFEu}) {
        std::ostringstream state;
        std::uint32_t word = seed | 1u;
        for (int i = 0; i < 624; ++i) {
            state << word << ' ';
            word *= 69069u;
        }
        state << 624;
        std::mt19937 reference;
        std::istringstream in(state.str());
        in >> reference;
        ASSERT_FALSE(in.fail());
        VoRandom random(seed);
        // Past several regenerations of the state.
        for (int i = 0; i < 624 * 4 + 7; ++i) ASSERT_EQ(random.rand(), reference()) << seed << " at " << i;
    }
}

namespace {
VoIAllocPool& pool() { return *VoMemorySystem::getSingleton(); }
}  // namespace

TEST(VoPerlinNoise, DefaultsTileAndStayInRange) {
    VoPerlinNoise noise(pool(), static_cast<const VoPerlinNoise::Params*>(nullptr));
    EXPECT_EQ(noise.getSize(), 256u);
    EXPECT_EQ(noise.getOctaves(), 8);
    EXPECT_EQ(noise.getPeriod(), 64u);
    ASSERT_NE(noise.getTexels(), nullptr);
    // The lattice wraps with the period, including below zero.
    for (float x : {0.5f, 3.25f, 17.75f, 63.5f}) {
        for (float y : {0.0f, 1.5f, 40.25f}) {
            EXPECT_EQ(noise.lerpNoise(x, y), noise.lerpNoise(x + 64.0f, y));
            EXPECT_EQ(noise.lerpNoise(x, y), noise.lerpNoise(x, y + 128.0f));
        }
    }
    // Not a constant texture, and the texels use a good part of the range.
    int low = 255, high = 0;
    for (std::size_t i = 0; i < 256 * 256; ++i) {
        low = std::min<int>(low, noise.getTexels()[i]);
        high = std::max<int>(high, noise.getTexels()[i]);
    }
    EXPECT_LT(low, 100);
    EXPECT_GT(high, 156);
    // Lattice noise lies in (-1, 1], so its smoothed and interpolated forms do too.
    for (float x = 0; x < 64; x += 0.37f) {
        const float v = noise.lerpNoise(x, x * 0.5f);
        ASSERT_GT(v, -1.0f);
        ASSERT_LE(v, 1.0f);
    }
}

TEST(VoPerlinNoise, OctavesModifierAndClamping) {
    VoPerlinNoise::Params flat;
    flat.size = 16;
    flat.octaves = 0;
    VoPerlinNoise uniform(pool(), &flat);
    for (std::size_t i = 0; i < 256; ++i) ASSERT_EQ(uniform.getTexels()[i], 128);

    struct Case {
        float (*modifier)(float);
        std::uint8_t texel;
    } cases[] = {
        {[](float) { return 300.0f; }, 255},
        {[](float) { return -7.0f; }, 0},
        {[](float) { return std::nanf(""); }, 0},
        {[](float) { return 254.9f; }, 254},
        {[](float v) { return v + 0.5f; }, 128},
    };
    for (const Case& c : cases) {
        VoPerlinNoise::Params params = flat;
        params.modifier = VoPerlinNoise::Modifier(c.modifier);
        VoPerlinNoise noise(pool(), &params);
        ASSERT_NE(noise.getTexels(), nullptr);
        for (std::size_t i = 0; i < 256; ++i) ASSERT_EQ(noise.getTexels()[i], c.texel);
    }

    // A frequency too small for one lattice cell gives period 0: no wrap, no fault.
    VoPerlinNoise::Params tiny;
    tiny.size = 8;
    tiny.frequency = 0.01f;
    VoPerlinNoise small(pool(), &tiny);
    EXPECT_EQ(small.getPeriod(), 0u);
    EXPECT_NE(small.getTexels(), nullptr);

    test::FailingPool failing;
    failing.failAfter(0);
    VoPerlinNoise none(failing, &flat);
    EXPECT_EQ(none.getTexels(), nullptr);
}

TEST(VoPerlinNoise, LoadedTextureIsBorrowed) {
    std::vector<unsigned char> data(20 + 4 * 4);
    const unsigned char header[20] = {0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 3, 0x3E, 0x80, 0, 0, 0, 0, 0, 1};
    std::memcpy(data.data(), header, 20);
    for (int i = 0; i < 16; ++i) data[20 + i] = static_cast<unsigned char>(i * 10);
    test::FailingPool counting;
    {
        VoPerlinNoise noise(counting,
                            reinterpret_cast<const VoSerialisedPerlinNoiseHeader*>(data.data()));
        EXPECT_EQ(noise.getSize(), 4u);
        EXPECT_EQ(noise.getOctaves(), 3);
        EXPECT_EQ(noise.getFrequency(), 0.25f);
        EXPECT_EQ(noise.getPeriod(), 1u);
        EXPECT_TRUE(noise.isBorrowed());
        EXPECT_EQ(noise.getTexels(), data.data() + 20);
    }
    // Never allocated, never freed: the bytes are still the caller's.
    EXPECT_EQ(counting.allocations(), 0);
    EXPECT_EQ(data[21], 10);
}
