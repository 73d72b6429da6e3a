// The adapter's one output: the display manager's screen device.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "Core/COskelGPU.h"
#include "Direct3D/DXGI/ZulDXGI.h"
#include "Tovrash/WinError.h"
#include "User Interface/COskelDisplayManager.h"

using Tovrash::HRESULT;
using Tovrash::REFIID;
using Tovrash::UINT;

namespace {

// The colour depth a format's modes are listed under.
std::uint32_t DepthOfFormat(DXGI_FORMAT format) {
    switch (format) {
        case DXGI_FORMAT_R32G32B32A32_FLOAT: return 128;
        case DXGI_FORMAT_R16G16B16A16_FLOAT: return 64;
        case DXGI_FORMAT_R10G10B10A2_UNORM:
        case DXGI_FORMAT_R8G8B8A8_UNORM:
        case DXGI_FORMAT_R8G8B8A8_UNORM_SRGB: return 32;
        default: return 0;
    }
}

DXGI_MODE_DESC ModeOf(const ResInfo& info, DXGI_FORMAT format, DXGI_MODE_SCALING scaling) {
    DXGI_MODE_DESC mode{};
    mode.Width = info.width;
    mode.Height = info.height;
    mode.RefreshRate = {info.refresh > 0 ? static_cast<UINT>(info.refresh) : 0u, 1};
    mode.Format = format;
    mode.ScanlineOrdering = DXGI_MODE_SCANLINE_ORDER_UNSPECIFIED;
    mode.Scaling = scaling;
    return mode;
}

bool SameMode(const DXGI_MODE_DESC& a, const DXGI_MODE_DESC& b) {
    return a.Width == b.Width && a.Height == b.Height && a.RefreshRate.Numerator == b.RefreshRate.Numerator &&
           a.RefreshRate.Denominator == b.RefreshRate.Denominator && a.Format == b.Format &&
           a.ScanlineOrdering == b.ScanlineOrdering && a.Scaling == b.Scaling;
}

double RateOf(const DXGI_RATIONAL& rate) { return double(rate.Numerator) / double(rate.Denominator); }

// Keeps, in order, the modes nearest the target in size, then in rate.
void FilterByClosest(std::vector<DXGI_MODE_DESC>& list, const DXGI_MODE_DESC& target) {
    if (target.Height != 0) {
        const auto distance = [&](const DXGI_MODE_DESC& mode) {
            const std::uint64_t dw = mode.Width > target.Width ? mode.Width - target.Width : target.Width - mode.Width;
            const std::uint64_t dh =
                mode.Height > target.Height ? mode.Height - target.Height : target.Height - mode.Height;
            return dw * dw + dh * dh;
        };
        std::uint64_t best = std::numeric_limits<std::uint64_t>::max();
        for (const DXGI_MODE_DESC& mode : list) best = std::min(best, distance(mode));
        std::erase_if(list, [&](const DXGI_MODE_DESC& mode) { return distance(mode) != best; });
    }
    if (target.RefreshRate.Numerator != 0 || target.RefreshRate.Denominator != 0) {
        const double wanted = RateOf(target.RefreshRate);
        const auto distance = [&](const DXGI_MODE_DESC& mode) { return std::fabs(RateOf(mode.RefreshRate) - wanted); };
        double best = std::numeric_limits<double>::infinity();
        for (const DXGI_MODE_DESC& mode : list) best = std::min(best, distance(mode));
        std::erase_if(list, [&](const DXGI_MODE_DESC& mode) { return distance(mode) != best; });
    }
}

}  // namespace

Tovrash::ULONG ZulDXGIOutput::AddRef() { return mFactory.AddRef(); }
Tovrash::ULONG ZulDXGIOutput::Release() { return mFactory.Release(); }

HRESULT ZulDXGIOutput::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_IDXGIOutput) {
        AddRef();
        *object = static_cast<IDXGIOutput*>(this);
        return Tovrash::S_OK;
    }
    return ZulDXGIObject::QueryInterface(this, iid, object);
}

HRESULT ZulDXGIOutput::SetPrivateData(Tovrash::REFGUID, UINT, const void*) { return DXGI_ERROR_UNSUPPORTED; }
HRESULT ZulDXGIOutput::SetPrivateDataInterface(Tovrash::REFGUID, const Tovrash::IUnknown*) {
    return DXGI_ERROR_UNSUPPORTED;
}
HRESULT ZulDXGIOutput::GetPrivateData(Tovrash::REFGUID, UINT*, void*) { return DXGI_ERROR_UNSUPPORTED; }
HRESULT ZulDXGIOutput::GetParent(REFIID, void** parent) { return ZulDXGIObject::GetParent(parent); }

HRESULT ZulDXGIOutput::GetDesc(DXGI_OUTPUT_DESC* desc) {
    if (!desc) return DXGI_ERROR_UNSUPPORTED;
    std::memset(desc, 0, sizeof *desc);
    ZulDXGIAdapter::DescribeDriver(COskelGPU::GetCurrentGPU(), desc->DeviceName);
    VideoOptions options;
    COskelDisplayManager::GetOptions(options);
    desc->DesktopCoordinates = {0, 0, Tovrash::LONG(options.width), Tovrash::LONG(options.height)};
    desc->AttachedToDesktop = 1;
    desc->Rotation = DXGI_MODE_ROTATION_UNSPECIFIED;
    desc->Monitor = reinterpret_cast<Tovrash::HMONITOR>(std::uintptr_t(1));
    return Tovrash::S_OK;
}

HRESULT ZulDXGIOutput::GetDisplayModeList(DXGI_FORMAT format, UINT, UINT* count, DXGI_MODE_DESC* modes) {
    const std::uint32_t depth = DepthOfFormat(format);
    // With an array, the count given is its capacity: nothing is written past it.
    const UINT capacity = modes ? (count ? *count : 0) : 0;
    UINT matches = 0;
    for (unsigned i = 0; i < COskelDisplayManager::GetResolutionCount(); ++i) {
        ResInfo info;
        if (!COskelDisplayManager::GetResolution(i, info) || info.depth != depth) continue;
        if (matches < capacity) modes[matches] = ModeOf(info, format, DXGI_MODE_SCALING_UNSPECIFIED);
        ++matches;
    }
    if (count) *count = matches;
    return Tovrash::S_OK;
}

HRESULT ZulDXGIOutput::FindClosestMatchingMode(const DXGI_MODE_DESC* request, DXGI_MODE_DESC* closest,
                                               Tovrash::IUnknown* concernedDevice) {
    if (!request || !closest) return DXGI_ERROR_INVALID_CALL;
    if ((request->Width == 0) != (request->Height == 0)) return DXGI_ERROR_INVALID_CALL;
    if (request->RefreshRate.Denominator == 0 && request->RefreshRate.Numerator != 0) return DXGI_ERROR_INVALID_CALL;
    if (!concernedDevice && request->Format == DXGI_FORMAT_UNKNOWN) return DXGI_ERROR_INVALID_CALL;

    const DXGI_FORMAT format = request->Format == DXGI_FORMAT_UNKNOWN ? DXGI_FORMAT_R8G8B8A8_UNORM : request->Format;
    std::vector<DXGI_MODE_DESC> list;
    for (unsigned i = 0; i < COskelDisplayManager::GetResolutionCount(); ++i) {
        ResInfo info;
        if (!COskelDisplayManager::GetResolution(i, info)) break;
        const DXGI_MODE_DESC mode = ModeOf(info, format, DXGI_MODE_SCALING_STRETCHED);
        bool listed = false;
        for (const DXGI_MODE_DESC& other : list) listed = listed || SameMode(other, mode);
        if (!listed) list.push_back(mode);
    }
    FilterByClosest(list, *request);
    ResInfo current;
    COskelDisplayManager::GetCurrentResolution(current);
    FilterByClosest(list, ModeOf(current, format, DXGI_MODE_SCALING_STRETCHED));
    if (list.empty()) return DXGI_ERROR_UNSUPPORTED;
    *closest = list.front();
    return Tovrash::S_OK;
}

HRESULT ZulDXGIOutput::WaitForVBlank() { return DXGI_ERROR_UNSUPPORTED; }

HRESULT ZulDXGIOutput::TakeOwnership(Tovrash::IUnknown*, Tovrash::BOOL exclusive) {
    mOwned = exclusive != 0;
    return Tovrash::S_OK;
}

void ZulDXGIOutput::ReleaseOwnership() {
    mOwned = false;
    COskelDisplayManager::ResetUserGammaTable();
}

HRESULT ZulDXGIOutput::GetGammaControlCapabilities(DXGI_GAMMA_CONTROL_CAPABILITIES* caps) {
    if (!mOwned || !caps) return DXGI_ERROR_INVALID_CALL;
    caps->ScaleAndOffsetSupported = 0;
    caps->MaxConvertedValue = 1.0f;
    caps->MinConvertedValue = 0.0f;
    caps->NumGammaControlPoints = 256;
    return Tovrash::S_OK;
}

HRESULT ZulDXGIOutput::SetGammaControl(const DXGI_GAMMA_CONTROL* gamma) {
    if (!mOwned || !gamma) return DXGI_ERROR_INVALID_CALL;
    GammaTable table{};
    for (unsigned i = 0; i < 256; ++i) {
        table.red[i] = gamma->GammaCurve[i].Red;
        table.green[i] = gamma->GammaCurve[i].Green;
        table.blue[i] = gamma->GammaCurve[i].Blue;
    }
    table.count = 256;
    COskelDisplayManager::SetGammaTable(COskelDisplayManager::GetScreenDevice(), table);
    return Tovrash::S_OK;
}

HRESULT ZulDXGIOutput::GetGammaControl(DXGI_GAMMA_CONTROL*) { return DXGI_ERROR_UNSUPPORTED; }
HRESULT ZulDXGIOutput::SetDisplaySurface(IDXGISurface*) { return DXGI_ERROR_UNSUPPORTED; }
HRESULT ZulDXGIOutput::GetDisplaySurfaceData(IDXGISurface*) { return DXGI_ERROR_UNSUPPORTED; }
HRESULT ZulDXGIOutput::GetFrameStatistics(DXGI_FRAME_STATISTICS*) { return DXGI_ERROR_UNSUPPORTED; }
