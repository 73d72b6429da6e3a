#include <gtest/gtest.h>

#include <cstring>

#include "Carbon/System/CMathUtilities.h"

TEST(CMathUtilities, MultiplyInPlaceAndTranslation) {
    TQ3Matrix4x4 m, t;
    CMathUtilities::Q3Matrix4x4_SetIdentity(&m);
    EXPECT_EQ(CMathUtilities::Q3Matrix4x4_SetTranslate(&t, 1, 2, 3), &t);
    EXPECT_EQ(CMathUtilities::Q3Matrix4x4_Multiply(&m, &t, &m), &m);
    EXPECT_EQ(std::memcmp(&m, &t, sizeof m), 0);
    EXPECT_EQ(t.value[3][0], 1.0f);
    EXPECT_EQ(t.value[3][2], 3.0f);
    EXPECT_EQ(t.value[3][3], 1.0f);
    EXPECT_EQ(t.value[0][3], 0.0f);

    // A point as a row vector moves by the translation; two translations add up.
    TQ3Matrix4x4 point{}, moved, twice;
    point.value[0][0] = 10;
    point.value[0][1] = 20;
    point.value[0][2] = 30;
    point.value[0][3] = 1;
    CMathUtilities::Q3Matrix4x4_Multiply(&point, &t, &moved);
    EXPECT_EQ(moved.value[0][0], 11.0f);
    EXPECT_EQ(moved.value[0][1], 22.0f);
    EXPECT_EQ(moved.value[0][2], 33.0f);
    CMathUtilities::Q3Matrix4x4_Multiply(&t, &t, &t);
    CMathUtilities::Q3Matrix4x4_SetTranslate(&twice, 2, 4, 6);
    EXPECT_EQ(std::memcmp(&t, &twice, sizeof t), 0);
}

TEST(CMathUtilities, SumOrderIsLeftToRightInSinglePrecision) {
    // 1e8 + 1 - 1e8 is 0 in single precision when added left to right.
    TQ3Matrix4x4 a{}, b{}, r;
    a.value[0][0] = 1e8f;
    a.value[0][1] = 1.0f;
    a.value[0][2] = -1e8f;
    b.value[0][0] = b.value[1][0] = b.value[2][0] = 1.0f;
    CMathUtilities::Q3Matrix4x4_Multiply(&a, &b, &r);
    EXPECT_EQ(r.value[0][0], 0.0f);
}

TEST(CMathUtilities, IsPowerOf2) {
    for (unsigned int v : {0u, 3u, 6u, 0xFFFFFFFFu, 0x80000001u}) EXPECT_FALSE(CMathUtilities::IsPowerOf2(v)) << v;
    for (unsigned int v : {1u, 2u, 64u, 2147483648u}) EXPECT_TRUE(CMathUtilities::IsPowerOf2(v)) << v;
}
