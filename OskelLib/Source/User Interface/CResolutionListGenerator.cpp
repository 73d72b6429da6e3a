#include "User Interface/CResolutionListGenerator.h"

#include <cstdint>

CResolutionListGenerator::CResolutionListGenerator(unsigned extraBytes, bool doubleDepth, AcceptCallback accept,
                                                   unsigned acceptFlag)
    : mExtraBytes(extraBytes), mDoubleDepth(doubleDepth), mAccept(accept), mAcceptFlag(acceptFlag) {}

ResInfo CResolutionListGenerator::GetFallbackResInfo() {
    ResInfo fallback;
    fallback.scale = 1;
    fallback.refresh = 0;
    fallback.width = 640;
    fallback.height = 480;
    fallback.depth = 32;
    fallback.flags = 0;
    fallback.safe = true;
    return fallback;
}

int CResolutionListGenerator::GetResolutionList(VideoOptions& options, std::vector<ResInfo>& out) const {
    out.clear();
    const std::uint32_t depth = options.depth;
    const std::uint32_t antiAliasing = options.fsaaLevel;
    const short depthArgument = static_cast<short>(depth * antiAliasing + (antiAliasing ? 32 * antiAliasing : 32) +
                                                   (mDoubleDepth ? depth * 2 : depth));
    int chosen = -1;
    const unsigned count = COskelDisplayManager::GetResolutionCount();
    for (unsigned i = 0; i < count; ++i) {
        ResInfo record;
        if (!COskelDisplayManager::GetResolution(i, record)) break;  // the list shrank meanwhile
        if (!out.empty() && out.back().width == record.width && out.back().height == record.height) continue;
        if (!COskelDisplayManager::CheckVRAM(static_cast<short>(record.width), static_cast<short>(record.height),
                                             depthArgument, mExtraBytes))
            continue;
        if (mAccept && !mAccept(record.width, record.height, mAcceptFlag != 0)) continue;
        if (record.width <= options.width && record.height <= options.height) chosen = static_cast<int>(out.size());
        out.push_back(record);
    }
    if (chosen >= 0) {
        options.width = out[chosen].width;
        options.height = out[chosen].height;
        return chosen;
    }
    if (out.empty()) out.push_back(GetFallbackResInfo());
    options.width = out.front().width;
    options.height = out.front().height;
    return 0;
}
