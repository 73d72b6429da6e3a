#include <gtest/gtest.h>

#include <cmath>

#include "PhysicsTestWorld.h"
#include "physics/internal/Physics_Material.h"

using namespace Physics;
using namespace PhysicsTest;

TEST(PhysicsMaterialManager, StrideDefaultsAndLookUps) {
    TestWorld w;
    struct Case {
        unsigned long extra, alignment, stride;
    } cases[] = {{20, 16, 96}, {20, 0, 80}, {0, 16, 64}, {4, 4, 64}};
    for (const Case& c : cases) {
        PhysicsMaterialManager m(&w.world);
        ASSERT_TRUE(m.createMaterialMemory(3, c.extra, c.alignment));
        EXPECT_EQ(m.m_stride, c.stride) << c.extra << "/" << c.alignment;
    }

    PhysicsMaterialManager m(&w.world);
    EXPECT_EQ(m.getMaterial(0), nullptr);
    EXPECT_EQ(m.findMaterialFromFourCC(0), nullptr);
    EXPECT_EQ(m.getMaterialIndex(nullptr), 0u);
    ASSERT_TRUE(m.createMaterialMemory(10, 20, 16));
    m.createMaterialMemory(0, 0, 0);  // a second call changes nothing
    EXPECT_EQ(m.m_stride, 96u);
    EXPECT_EQ(m.m_count, 10u);
    const PhysicsMaterial* first = m.getMaterial(0);
    EXPECT_EQ(first->friction, 0.4f);
    EXPECT_EQ(first->cfm, 0.01f);
    EXPECT_EQ(first->correctionVel, 1.0f);
    EXPECT_EQ(first->dynamicThreshold, 0.1f);
    EXPECT_EQ(first->colour, 0xB4FFFFFFu);
    EXPECT_TRUE(first->ellipsoid);
    // The data block after each base record stays zero.
    const auto* bytes = reinterpret_cast<const unsigned char*>(m.getMaterial(4));
    for (int i = 64; i < 96; ++i) EXPECT_EQ(bytes[i], 0) << i;

    m.getMaterial(7)->fourCC = 0x31325457;
    EXPECT_EQ(m.findMaterialFromFourCC(0x31325457), m.getMaterial(7));
    EXPECT_EQ(m.findMaterialFromFourCC(0x12345678), first);
    EXPECT_EQ(m.getMaterial(10), nullptr);
    EXPECT_EQ(m.getMaterialIndex(m.getMaterial(9)), 9u);
    EXPECT_EQ(m.getMaterialIndex(reinterpret_cast<const PhysicsMaterial*>(bytes + 6 * 96)), 10u);  // past the end
    PhysicsMaterial outside;
    EXPECT_EQ(m.getMaterialIndex(&outside), 10u);
}

TEST(PhysicsMaterialManager, MixingUsesTheCacheAndGeometricMeans) {
    PhysicsMaterial a, b, soft;
    a.friction = 0.4f;
    b.friction = 0.9f;
    b.restitution = 0.5f;
    b.dynamicScale = 2.0f;
    b.dynamicThreshold = 0.7f;
    soft.minSoftK = 200.0f;
    soft.maxSoftK = 800.0f;
    PhysicsMixMaterial cache;

    EXPECT_EQ(PhysicsMaterialManager::mixMaterialsCached(&a, &a, &cache), &a);
    EXPECT_EQ(cache.m_materialA, nullptr);  // the cache is not touched

    const PhysicsMaterial* mixed = PhysicsMaterialManager::mixMaterialsCached(&a, &b, &cache);
    ASSERT_EQ(mixed, &cache.m_mixed);
    EXPECT_FLOAT_EQ(mixed->friction, 0.6f);
    EXPECT_FLOAT_EQ(mixed->restitution, 0.0f);  // sqrt(0 * 0.5)
    EXPECT_FLOAT_EQ(mixed->cfm, 0.01f);
    EXPECT_EQ(mixed->dynamicScale, 2.0f);
    EXPECT_EQ(mixed->dynamicThreshold, 0.7f);
    // The reverse order is served from the cache, even after b changes.
    b.friction = 0.1f;
    EXPECT_EQ(PhysicsMaterialManager::mixMaterialsCached(&b, &a, &cache), &cache.m_mixed);
    EXPECT_FLOAT_EQ(cache.m_mixed.friction, 0.6f);

    // Hard with soft: the soft values win where the hard side is zero.
    mixed = PhysicsMaterialManager::mixMaterialsCached(&a, &soft, &cache);
    EXPECT_EQ(mixed->minSoftK, 200.0f);
    EXPECT_EQ(mixed->maxSoftK, 800.0f);
    EXPECT_EQ(mixed->dynamicScale, 0.0f);
    EXPECT_EQ(mixed->dynamicThreshold, 0.7f);  // kept from before
}
