#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "TestSupport/Tools.h"
#include "camera_system/VoCamera.h"

using vorn::VoCamera;
using namespace Vectormath::Aos;

TEST(VoCamera, BlocksFromPythonLoadOnlyWhenPlausible) {
    bool ok = false;
    const std::string out = testsupport::RunCommand(
        "python3 " TZ_SOURCE_DIR "/tests/external/voracing/source/camera_system/make_camera_blocks.py", &ok);
    ASSERT_TRUE(ok);
    std::istringstream lines(out);
    std::string name, hex;
    int loads = 0, count = 0;
    while (lines >> name >> loads >> hex) {
        ++count;
        const std::vector<std::uint8_t> block = testsupport::FromHex(hex);
        ASSERT_EQ(block.size(), 60u) << name;
        VoCamera camera(Matrix4::translation(Vector3(1.0f, 2.0f, 3.0f)), 0.5f, 0.1f, 50.0f);
        camera.m_velocity = Vector4(4.0f, 0.0f, 0.0f, 0.0f);
        camera.m_explicitProjection = true;
        camera.m_stereoFactor = 3.0f;
        std::uint8_t before[60];
        camera.save(before);
        EXPECT_EQ(camera.load(block.data()), loads == 1) << name;
        std::uint8_t after[60];
        camera.save(after);
        if (loads) {
            // Pose and projection come from the block; the switches are reset.
            EXPECT_EQ(testsupport::Hex(after, 60), hex) << name;
            EXPECT_EQ(camera.m_velocity.getX(), 0.0f);
            EXPECT_FALSE(camera.m_explicitProjection);
            EXPECT_EQ(camera.m_stereoFactor, 1.0f);
            EXPECT_EQ(camera.m_stereoSeparation, 0.05f);
            EXPECT_TRUE(camera.m_eye);
        } else {
            EXPECT_EQ(testsupport::Hex(after, 60), testsupport::Hex(before, 60)) << name;
            EXPECT_EQ(camera.m_velocity.getX(), 4.0f) << name;
            EXPECT_TRUE(camera.m_explicitProjection) << name;
        }
    }
    EXPECT_GE(count, 1);
    VoCamera camera;
    EXPECT_FALSE(camera.load(nullptr));
    camera.save(nullptr);
    EXPECT_EQ(camera.getSaveBlockSize(), 60u);
}

TEST(VoCamera, MatrixGivesLeftUpNegatedDirectionAndPosition) {
    const Matrix4 m(Quat::rotationY(0.3f), Vector3(5.0f, 6.0f, 7.0f));
    const VoCamera camera(m, 0.9f, 0.3f, 900.0f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(camera.m_left[i], m.getCol0()[i]);
        EXPECT_EQ(camera.m_up[i], m.getCol1()[i]);
        EXPECT_EQ(camera.m_direction[i], -m.getCol2()[i]);
    }
    EXPECT_EQ(camera.m_position.getZ(), 7.0f);
    EXPECT_EQ(camera.m_far, 900.0f);
    EXPECT_EQ(camera.m_stereoSeparation, 0.05f);
    EXPECT_EQ(camera.m_velocity.getY(), 0.0f);
}
