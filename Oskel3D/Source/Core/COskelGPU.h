#pragma once
// One GPU of the machine, and the process-wide list of them. The list is
// built once, on first use, from the OpenGL renderers; the objects live for
// the whole run.

#include <cstdint>
#include <string>
#include <vector>

#include "Carbon/Text/CString.h"

class COskelGPU {
public:
    // What the list builder found for one renderer; anything it could not
    // find keeps its default.
    struct Description {
        std::string modelName = "unknown";
        std::string driverClass = "unknown";
        std::uint32_t vendorID = 0;
        std::uint32_t deviceID = 0;
        std::uint32_t revisionID = 0;
        std::uint32_t subsystemID = 0;
        std::uint32_t videoMemoryMB = 0;
        std::uint32_t textureMemoryMB = 0;
        std::string rendererName;
        std::string vendorName;
        std::string coreVersionString;
        std::string legacyVersionString;
        bool software = false;  // a CPU renderer (llvmpipe, softpipe ...)
    };

    COskelGPU();
    explicit COskelGPU(const Description& description);
    virtual ~COskelGPU();

    COskelGPU(const COskelGPU&) = delete;
    COskelGPU& operator=(const COskelGPU&) = delete;

    // Copies the list into `list` (nothing to copy when it is the list itself).
    static void GetGPUList(std::vector<const COskelGPU*>& list);
    // The GPU set with SetCurrentGPU, else the automatic choice; null when
    // the machine offers no renderer at all.
    static const COskelGPU* GetCurrentGPU();
    // Null restores the automatic choice.
    static void SetCurrentGPU(const COskelGPU* gpu);
    // The automatic choice: nothing drives a display we could ask about, so
    // the first hardware renderer, else the first renderer.
    static const COskelGPU* ChooseCurrentGPU(const std::vector<const COskelGPU*>& list);
    // Fills `list` with new GPUs for the machine's renderers (the caller owns them).
    static void InitGPUList(std::vector<const COskelGPU*>& list);
    // The PCI identity, kernel driver, video memory and (with a PCI ID
    // database) model of a DRM card folder such as "/sys/class/drm/card0".
    static void DescribeDRMCard(const std::string& cardFolder, Description& description);

    const CString& GetModelName() const { return mModelName; }
    // The device name of reports: the kernel driver serving the GPU.
    const CString& GetDriverClass() const { return mDriverClass; }
    std::uint32_t GetVendorID() const { return mVendorID; }
    std::uint32_t GetDeviceID() const { return mDeviceID; }
    std::uint32_t GetRevisionID() const { return mRevisionID; }
    std::uint32_t GetSubsystemID() const { return mSubsystemID; }
    std::uint32_t GetVideoMemoryMB() const { return mVideoMemoryMB; }
    std::uint32_t GetTextureMemoryMB() const { return mTextureMemoryMB; }
    bool IsValid() const { return mValid; }
    bool IsSoftwareRenderer() const { return mSoftware; }
    const CString& GetRendererName() const { return mRendererName; }
    const CString& GetVendorName() const { return mVendorName; }
    const CString& GetCoreVersionString() const { return mCoreVersionString; }
    const CString& GetLegacyVersionString() const { return mLegacyVersionString; }

private:
    CString mModelName;
    CString mDriverClass;
    std::uint32_t mVendorID = 0;
    std::uint32_t mDeviceID = 0;
    std::uint32_t mRevisionID = 0;
    std::uint32_t mSubsystemID = 0;
    std::uint32_t mVideoMemoryMB = 0;
    std::uint32_t mTextureMemoryMB = 0;
    bool mValid = false;
    bool mSoftware = false;
    CString mRendererName;
    CString mVendorName;
    CString mCoreVersionString;
    CString mLegacyVersionString;
};
