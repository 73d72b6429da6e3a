#pragma once
// NVIDIA NvAPI, as far as the game uses it. On this platform NvAPI is
// absent: initialisation fails, stereo is off, one GPU renders.

#include <cstdint>

using NvAPI_Status = std::int32_t;
inline constexpr NvAPI_Status NVAPI_OK = 0;
inline constexpr NvAPI_Status NVAPI_ERROR = -1;
inline constexpr NvAPI_Status NVAPI_API_NOT_INITIALIZED = -4;

using NvU8 = std::uint8_t;
using NvU32 = std::uint32_t;
using StereoHandle = void*;
using NvDisplayHandle = void*;
struct IUnknown;

// The SLI state record: version, then the maximum and current numbers of
// alternate-frame groups, then further fields.
struct NV_GET_CURRENT_SLI_STATE {
    NvU32 version;
    NvU32 maxNumAFRGroups;
    NvU32 numAFRGroups;
    NvU32 currentAFRIndex;
    NvU32 nextFrameAFRIndex;
    NvU32 previousFrameAFRIndex;
    NvU32 bIsCurAFRGroupNew;
    NvU32 numVRSLIGpus;
};

struct NV_RECT {
    NvU32 left, top, right, bottom;
};

struct NvAPI_ShortString {
    char text[64];
};

NvAPI_Status NvAPI_Initialize();
NvAPI_Status NvAPI_Stereo_IsEnabled(bool* enabled);
NvAPI_Status NvAPI_Stereo_IsActivated(StereoHandle handle, bool* active);
NvAPI_Status NvAPI_Stereo_GetConvergence(StereoHandle handle, float* convergence);
NvAPI_Status NvAPI_Stereo_GetEyeSeparation(StereoHandle handle, float* separation);
NvAPI_Status NvAPI_Stereo_GetSeparation(StereoHandle handle, float* percentage);
NvAPI_Status NvAPI_Stereo_SetConvergence(StereoHandle handle, float convergence);
NvAPI_Status NvAPI_Stereo_Activate(StereoHandle handle);
NvAPI_Status NvAPI_Stereo_Deactivate(StereoHandle handle);
NvAPI_Status NvAPI_Stereo_CreateHandleFromIUnknown(IUnknown* device, StereoHandle* handle);
NvAPI_Status NvAPI_DISP_GetGDIPrimaryDisplayId(NvU32* displayId);
NvAPI_Status NvAPI_SYS_GetDriverAndBranchVersion(NvU32* version, NvAPI_ShortString* branch);
NvAPI_Status NvAPI_Mosaic_GetDisplayViewportsByResolution(NvU32 displayId, NvU32 width, NvU32 height,
                                                          NV_RECT* viewports, NvU8* bezelCorrected);
NvAPI_Status NvAPI_D3D_GetCurrentSLIState(IUnknown* device, NV_GET_CURRENT_SLI_STATE* state);
NvAPI_Status NvAPI_Stereo_SetNotificationMessage(StereoHandle handle, std::uint64_t window, std::uint64_t message);
NvAPI_Status NvAPI_Stereo_SetSeparation(StereoHandle handle, float percentage);
NvAPI_Status NvAPI_Stereo_SetDriverMode(std::int32_t mode);
NvAPI_Status NvAPI_Stereo_SetActiveEye(StereoHandle handle, std::int32_t eye);
