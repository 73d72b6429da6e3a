#include <gtest/gtest.h>

#include <cstring>

#include "amd_ags.h"
#include "dbox_live_motion.h"
#include "nvapi.h"

namespace {

TEST(VendorStubsTest, GPUServicesReportOneGPU) {
    EXPECT_EQ(agsInit(), 1);
    EXPECT_EQ(agsCrossfireGetGPUCount(0, nullptr), 1);
    int count = 7;
    EXPECT_EQ(agsCrossfireGetGPUCount(0, &count), 1);
    EXPECT_EQ(count, 1);
    AGSDriverVersionInfoStruct info;
    std::memset(&info, 0x5A, sizeof info);
    EXPECT_EQ(agsDriverGetVersionInfo(&info), 0);
    EXPECT_EQ(static_cast<unsigned char>(info.strDriverVersion[0]), 0x5A);  // not written
    int displays = 3;
    EXPECT_EQ(agsEyefinityGetConfigInfo(0, nullptr, &displays, nullptr), 0);
    EXPECT_EQ(displays, 3);
    agsDeInit();
}

TEST(VendorStubsTest, NvAPIIsAbsentAndStereoOff) {
    EXPECT_EQ(NvAPI_Initialize(), NVAPI_ERROR);
    EXPECT_EQ(NvAPI_Stereo_IsEnabled(nullptr), NVAPI_OK);
    bool flag = true;
    EXPECT_EQ(NvAPI_Stereo_IsEnabled(&flag), NVAPI_OK);
    EXPECT_FALSE(flag);
    flag = true;
    EXPECT_EQ(NvAPI_Stereo_IsActivated(nullptr, &flag), NVAPI_OK);
    EXPECT_FALSE(flag);
    float value = 2.5f;
    EXPECT_EQ(NvAPI_Stereo_GetConvergence(nullptr, &value), NVAPI_OK);
    EXPECT_EQ(value, 2.5f);
    StereoHandle handle = reinterpret_cast<StereoHandle>(0x10);
    EXPECT_EQ(NvAPI_Stereo_CreateHandleFromIUnknown(nullptr, &handle), NVAPI_OK);
    EXPECT_EQ(handle, reinterpret_cast<StereoHandle>(0x10));
    for (NvAPI_Status status : {NvAPI_Stereo_SetSeparation(nullptr, 1.0f), NvAPI_Stereo_SetDriverMode(1),
                                NvAPI_Stereo_SetActiveEye(nullptr, 1), NvAPI_Stereo_SetNotificationMessage(nullptr, 1, 2)})
        EXPECT_EQ(status, NVAPI_API_NOT_INITIALIZED);
}

TEST(VendorStubsTest, SLIStateIsASingleGPU) {
    NV_GET_CURRENT_SLI_STATE state;
    std::memset(&state, 0xFF, sizeof state);
    state.version = 0x10020;
    EXPECT_EQ(NvAPI_D3D_GetCurrentSLIState(nullptr, &state), NVAPI_API_NOT_INITIALIZED);
    EXPECT_EQ(state.version, 0u);
    EXPECT_EQ(state.maxNumAFRGroups, 1u);
    EXPECT_EQ(state.numAFRGroups, 1u);
    EXPECT_EQ(state.previousFrameAFRIndex, 0u);
    EXPECT_EQ(state.bIsCurAFRGroupNew, 0u);
    EXPECT_EQ(state.numVRSLIGpus, 0xFFFFFFFFu);  // beyond the first 28 bytes: untouched
}

TEST(VendorStubsTest, MotionSeatAcceptsAndDropsEverything) {
    const char payload[4] = {1, 2, 3, 4};
    EXPECT_EQ(dbox::LiveMotion::Initialize("game", 1), 0);
    EXPECT_EQ(dbox::LiveMotion::RegisterEvent(1, dbox::EM_FRAME_UPDATE, dbox::StructInfo{nullptr, 0}), 0);
    EXPECT_EQ(dbox::LiveMotion::Open(0), 0);
    EXPECT_EQ(dbox::LiveMotion::Start(), 0);
    EXPECT_EQ(dbox::LiveMotion::PostEvent(1, payload, sizeof payload), 0);
    EXPECT_EQ(dbox::LiveMotion::ResetState(), 0);
    EXPECT_EQ(dbox::LiveMotion::Stop(), 0);
    EXPECT_EQ(dbox::LiveMotion::Close(), 0);
    EXPECT_EQ(dbox::LiveMotion::Terminate(), 0);
}

}  // namespace
