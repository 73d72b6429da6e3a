#include <cstring>

#include "amd_ags.h"
#include "dbox_live_motion.h"
#include "nvapi.h"

// ---- AMD GPU services: one GPU, nothing else to report ----

int agsInit() { return 1; }
void agsDeInit() {}
int agsDriverGetVersionInfo(AGSDriverVersionInfoStruct*) { return 0; }

int agsCrossfireGetGPUCount(int, int* count) {
    if (count) *count = 1;
    return 1;
}

int agsEyefinityGetConfigInfo(int, AGSAGSEyefinityInfoStruct*, int*, AGSAGSDisplayInfoStruct**) { return 0; }

// ---- NvAPI: absent ----

NvAPI_Status NvAPI_Initialize() { return NVAPI_ERROR; }

NvAPI_Status NvAPI_Stereo_IsEnabled(bool* enabled) {
    if (enabled) *enabled = false;
    return NVAPI_OK;
}

NvAPI_Status NvAPI_Stereo_IsActivated(StereoHandle, bool* active) {
    if (active) *active = false;
    return NVAPI_OK;
}

NvAPI_Status NvAPI_Stereo_GetConvergence(StereoHandle, float*) { return NVAPI_OK; }
NvAPI_Status NvAPI_Stereo_GetEyeSeparation(StereoHandle, float*) { return NVAPI_OK; }
NvAPI_Status NvAPI_Stereo_GetSeparation(StereoHandle, float*) { return NVAPI_OK; }
NvAPI_Status NvAPI_Stereo_SetConvergence(StereoHandle, float) { return NVAPI_OK; }
NvAPI_Status NvAPI_Stereo_Activate(StereoHandle) { return NVAPI_OK; }
NvAPI_Status NvAPI_Stereo_Deactivate(StereoHandle) { return NVAPI_OK; }
NvAPI_Status NvAPI_Stereo_CreateHandleFromIUnknown(IUnknown*, StereoHandle*) { return NVAPI_OK; }
NvAPI_Status NvAPI_DISP_GetGDIPrimaryDisplayId(NvU32*) { return NVAPI_OK; }
NvAPI_Status NvAPI_SYS_GetDriverAndBranchVersion(NvU32*, NvAPI_ShortString*) { return NVAPI_OK; }
NvAPI_Status NvAPI_Mosaic_GetDisplayViewportsByResolution(NvU32, NvU32, NvU32, NV_RECT*, NvU8*) { return NVAPI_OK; }

NvAPI_Status NvAPI_D3D_GetCurrentSLIState(IUnknown*, NV_GET_CURRENT_SLI_STATE* state) {
    if (state) {
        // A single-GPU state: everything clear, one alternate-frame group.
        std::memset(state, 0, 28);
        state->maxNumAFRGroups = 1;
        state->numAFRGroups = 1;
    }
    return NVAPI_API_NOT_INITIALIZED;
}

NvAPI_Status NvAPI_Stereo_SetNotificationMessage(StereoHandle, std::uint64_t, std::uint64_t) {
    return NVAPI_API_NOT_INITIALIZED;
}
NvAPI_Status NvAPI_Stereo_SetSeparation(StereoHandle, float) { return NVAPI_API_NOT_INITIALIZED; }
NvAPI_Status NvAPI_Stereo_SetDriverMode(std::int32_t) { return NVAPI_API_NOT_INITIALIZED; }
NvAPI_Status NvAPI_Stereo_SetActiveEye(StereoHandle, std::int32_t) { return NVAPI_API_NOT_INITIALIZED; }

// ---- Motion seat: no output ----

namespace dbox {

int LiveMotion::Initialize(const char*, unsigned long) { return 0; }
int LiveMotion::RegisterEvent(unsigned long, EEventMeaning, const StructInfo&) { return 0; }
int LiveMotion::Open(unsigned char) { return 0; }
int LiveMotion::Start() { return 0; }
int LiveMotion::PostEvent(unsigned long, const void*, unsigned long) { return 0; }
int LiveMotion::ResetState() { return 0; }
int LiveMotion::Stop() { return 0; }
int LiveMotion::Close() { return 0; }
int LiveMotion::Terminate() { return 0; }

}  // namespace dbox
