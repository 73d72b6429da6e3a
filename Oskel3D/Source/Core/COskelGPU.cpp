#include "Core/COskelGPU.h"

#include <atomic>
#include <mutex>

namespace {

CString FromUTF8(const std::string& text) { return CString(text.c_str(), -2, kCFStringEncodingUTF8); }

std::once_flag sListOnce;
std::vector<const COskelGPU*>* sGPUList = nullptr;  // never destroyed: the GPUs live for the run
std::atomic<const COskelGPU*> sCurrentGPU{nullptr};

const std::vector<const COskelGPU*>& List() {
    std::call_once(sListOnce, [] {
        auto* list = new std::vector<const COskelGPU*>();
        COskelGPU::InitGPUList(*list);
        sGPUList = list;
    });
    return *sGPUList;
}

}  // namespace

COskelGPU::COskelGPU()
    : mModelName(CString::CreateFromStringLiteral("unknown")),
      mDriverClass(CString::CreateFromStringLiteral("unknown")) {}

COskelGPU::COskelGPU(const Description& d)
    : mModelName(FromUTF8(d.modelName.empty() ? std::string("unknown") : d.modelName)),
      mDriverClass(FromUTF8(d.driverClass.empty() ? std::string("unknown") : d.driverClass)),
      mVendorID(d.vendorID),
      mDeviceID(d.deviceID),
      mRevisionID(d.revisionID),
      mSubsystemID(d.subsystemID),
      mVideoMemoryMB(d.videoMemoryMB),
      mTextureMemoryMB(d.textureMemoryMB),
      mValid(!d.coreVersionString.empty() || !d.legacyVersionString.empty()),
      mSoftware(d.software),
      mRendererName(FromUTF8(d.rendererName)),
      mVendorName(FromUTF8(d.vendorName)),
      mCoreVersionString(FromUTF8(d.coreVersionString)),
      mLegacyVersionString(FromUTF8(d.legacyVersionString)) {}

COskelGPU::~COskelGPU() = default;

void COskelGPU::GetGPUList(std::vector<const COskelGPU*>& list) {
    const std::vector<const COskelGPU*>& all = List();
    if (&list != &all) list = all;
}

const COskelGPU* COskelGPU::GetCurrentGPU() {
    const std::vector<const COskelGPU*>& all = List();
    if (const COskelGPU* chosen = sCurrentGPU.load()) return chosen;
    return ChooseCurrentGPU(all);
}

void COskelGPU::SetCurrentGPU(const COskelGPU* gpu) { sCurrentGPU.store(gpu); }

const COskelGPU* COskelGPU::ChooseCurrentGPU(const std::vector<const COskelGPU*>& list) {
    for (const COskelGPU* gpu : list)
        if (gpu && !gpu->IsSoftwareRenderer()) return gpu;
    return list.empty() ? nullptr : list.front();
}
