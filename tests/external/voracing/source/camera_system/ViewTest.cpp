#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>

#define GLM_FORCE_CTOR_INIT
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "TestSupport/Tools.h"
#include "camera_system/CameraParameterReader.h"
#include "camera_system/CameraText.h"
#include "camera_system/ChaseCameraView.h"
#include "camera_system/VoCamera.h"
#include "external/voracing/source/camera_system/CameraTestSupport.h"

using namespace voRacing;
using namespace Vectormath::Aos;

namespace {

std::map<std::string, std::string> pythonRecords() {
    bool ok = false;
    const std::string out = testsupport::RunCommand(
        "python3 " TZ_SOURCE_DIR "/tests/external/voracing/source/camera_system/make_view_records.py", &ok);
    std::map<std::string, std::string> records;
    std::istringstream lines(out);
    std::string name, hex;
    while (ok && lines >> name >> hex) records[name] = hex;
    return records;
}

ViewStateDataBase state(Vector3 position, Vector3 velocity, Quat orientation, float fov, float nearPlane,
                        float blend, std::int32_t type, float f0, float f1, float f2) {
    ViewStateDataBase s;
    s.position = position;
    s.velocity = velocity;
    s.orientation = orientation;
    s.fov = fov;
    s.nearPlane = nearPlane;
    s.blendAmount = blend;
    s.viewType = type;
    s.dofFocusDistance = f0;
    s.dofFalloff = f1;
    s.dofBlurAmount = f2;
    return s;
}

}  // namespace

TEST(ViewReplayRecord, MatchesTheRecordsPackedByPython) {
    const auto records = pythonRecords();
    ASSERT_EQ(records.size(), 4u);
    const float half = std::sqrt(0.5f);
    const float nan = std::nanf("");
    const std::map<std::string, ViewStateDataBase> states = {
        {"plain", state({1.5f, -2.0f, 300.25f}, {10.0f, 0.0f, -499.0f}, {0.0f, half, 0.0f, half}, 1.0472f, 0.2f,
                        0.5f, 7, 0, 0, 0)},
        {"wide_far_over", state({0, 0, 0}, {600.0f, -600.0f, 0}, {0, 0, 0, 1}, 4.0f, 150.0f, 1.5f, -1, 0, 0, 2.0f)},
        {"negative", state({0, 0, 0}, {0, 0, 0}, {0, 0, 0, 1}, -0.5f, -1.0f, -0.1f, 3, 12.0f, 0.5f, 0.25f)},
        {"nan", state({0, 0, 0}, {0, 0, 0}, {0, 0, 0, 1}, nan, nan, nan, 0, 0, 0, 0)},
    };
    for (const auto& [name, original] : states) {
        ViewStateDataBase s = original;
        ReplayBufferMemory buffer;
        View::serialise(buffer, s);
        EXPECT_EQ(testsupport::Hex(buffer.bytes().data(), buffer.bytes().size()), records.at(name)) << name;
    }

    // Read back: the quantised values.
    ReplayBufferMemory buffer;
    ViewStateDataBase plain = states.at("plain");
    View::serialise(buffer, plain);
    ViewStateDataBase back;
    back.dofFalloff = 9.0f;
    View::deserialise(buffer, false, back);
    EXPECT_FLOAT_EQ(back.fov, 1.0471976f);
    EXPECT_NEAR(back.nearPlane, 0.19989f, 1e-5f);
    EXPECT_NEAR(back.blendAmount, 127.0f / 255.0f, 1e-6f);
    EXPECT_EQ(back.viewType, 7);
    EXPECT_EQ(back.dofFalloff, 0.0f);
    EXPECT_EQ(back.position.getZ(), 300.25f);
    EXPECT_NEAR(back.velocity.getZ(), -499.0f, 0.01f);

    ReplayBufferMemory over;
    ViewStateDataBase wide = states.at("wide_far_over");
    View::serialise(over, wide);
    View::deserialise(over, true, back);
    EXPECT_NEAR(back.nearPlane, 99.9985f, 1e-3f);
    EXPECT_EQ(back.blendAmount, 1.0f);
    EXPECT_NEAR(back.fov, 3.14159f, 1e-4f);  // clamped at the largest code
    EXPECT_EQ(back.dofBlurAmount, 2.0f);
    EXPECT_NEAR(back.velocity.getX(), 500.0f, 1e-3f);
}

TEST(ViewReplayRecord, InterpolationMovesTowardsTheRecordedStateButKeepsTheViewType) {
    ViewStateDataBase recorded = state({10, 0, 0}, {0, 0, 0}, Quat::rotationY(1.2f), 1.0f, 0.5f, 1.0f, 5, 0, 0, 0);
    ReplayBufferMemory buffer;
    View::serialise(buffer, recorded);

    const ViewStateDataBase start = state({0, 0, 0}, {0, 0, 0}, Quat::rotationY(0.2f), 0.5f, 0.3f, 0.0f, 2, 0, 0, 0);
    for (double t : {0.0, 0.25, 1.0}) {
        ViewStateDataBase s = start;
        buffer.rewind();
        View::interpolateTo(buffer, t, false, s);
        EXPECT_NEAR(s.position.getX(), 10.0f * t, 1e-5) << t;
        EXPECT_EQ(s.viewType, 2);
        // glm's slerp as the reference for the spherical part.
        const glm::quat a = glm::angleAxis(0.2f, glm::vec3(0, 1, 0));
        ReplayBufferMemory again;
        View::serialise(again, recorded);
        ViewStateDataBase decoded;
        View::deserialise(again, false, decoded);
        const glm::quat b(decoded.orientation.getW(), decoded.orientation.getX(), decoded.orientation.getY(),
                          decoded.orientation.getZ());
        const glm::quat expected = glm::slerp(a, b, static_cast<float>(t));
        EXPECT_NEAR(s.orientation.getW(), expected.w, 1e-4f) << t;
        EXPECT_NEAR(s.orientation.getY(), expected.y, 1e-4f) << t;
        EXPECT_NEAR(s.fov, 0.5f + (decoded.fov - 0.5f) * static_cast<float>(t), 1e-6f);
    }
}

TEST(View, CopiesTheStateIntoACameraAsGlmTurnsTheQuaternionIntoAMatrix) {
    ChaseCameraView view;
    const glm::quat q = glm::normalize(glm::quat(0.8f, 0.1f, -0.5f, 0.3f));
    // Not unit length, as a blended state can be.
    view.m_state.orientation = Quat(q.x, q.y, q.z, q.w) * 0.9f;
    view.m_state.position = Vector3(1, 2, 3);
    view.m_state.velocity = Vector3(4, 5, 6);
    view.m_state.fov = 1.2f;
    view.m_state.nearPlane = 0.7f;
    vorn::VoCamera camera;
    view.copyDataToCamera(camera);
    const glm::mat3 m = glm::mat3_cast(q);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(camera.m_left[i], m[0][i], 1e-5f);
        EXPECT_NEAR(camera.m_up[i], m[1][i], 1e-5f);
        EXPECT_NEAR(camera.m_direction[i], m[2][i], 1e-5f);
    }
    EXPECT_EQ(camera.m_position.getZ(), 3.0f);
    EXPECT_EQ(camera.m_velocity.getY(), 5.0f);
    EXPECT_EQ(camera.m_fov, 1.2f);
    EXPECT_EQ(camera.m_near, 0.7f);
    for (float bad : {0.0f, -1.0f, 6.3f, std::nanf("")}) {
        view.m_state.fov = bad;
        view.copyDataToCamera(camera);
        EXPECT_EQ(camera.m_fov, 1.2f) << bad;
    }
}

TEST(View, CommonParametersFromAViewElement) {
    camtest::XmlDocument doc(
        "<View><Parameter name=\"postProcess\" type=\"string\" value=\"bloom\"/>"
        "<Parameter name=\"FOV\" type=\"scalar\" value=\"60\"/>"
        "<Parameter name=\"renderParticlesBeforeGrass\" type=\"bool\" value=\"1\"/></View>");
    ChaseCameraView view;
    EXPECT_TRUE(view.isEyefinitySafe);
    EXPECT_STREQ(view.getIdentifier(), "Invalid Identifier");
    view.isHidden = true;  // from the element's hidden attribute
    CameraParameterReader reader(doc.root(), nullptr);
    view.serialiseParameters(reader);
    EXPECT_FALSE(view.isEyefinitySafe);
    EXPECT_TRUE(view.isHidden);
    EXPECT_TRUE(view.renderParticlesBeforeGrass);
    EXPECT_EQ(view.fov, 60.0f);
    EXPECT_EQ(view.nearPlane, 0.2f);
    EXPECT_STREQ(view.postProcess, "bloom");
    EXPECT_STREQ(view.postProcessNight, "bloom");
    EXPECT_EQ(view.m_postProcessInUse, view.postProcess);
}

TEST(NullCameraView, PlaceholderStateAndIdentity) {
    NullCameraView view;
    EXPECT_STREQ(view.getViewTypeName(), "null");
    EXPECT_STREQ(view.getIdentifier(), "NullCameraView");
    EXPECT_EQ(view.getIdentifierHash(), cameraNameHash("NullCameraView"));
    EXPECT_EQ(view.getViewStateData().orientation.getW(), 1.0f);
    EXPECT_NEAR(view.getViewStateData().fov, 1.0471976f, 1e-6f);
    EXPECT_EQ(view.getViewStateData().nearPlane, 0.2f);
}

TEST(CameraNameHash, MatchesDjb2WithSignedBytes) {
    // Python: h = 5381; for b in text: h = (h * 33 + (b - 256 if b > 127 else b)) & 0xffffffff
    EXPECT_EQ(static_cast<std::uint32_t>(cameraNameHash("head-cam")), 0xbe9c1415u);
    EXPECT_EQ(static_cast<std::uint32_t>(cameraNameHash("\xe9t\xe9")), 0x0b865febu);
    EXPECT_EQ(cameraNameHash(""), 5381);
}
