#pragma once
// A resource of a module as the Win32 resource functions hand it out. It
// keeps its own copy of the data, so a holder's resource stays readable after
// the module is unloaded (the module's mapping goes with the module).

#include <vector>

#include "Carbon/Win32/CWinResourceID.h"
#include "System/CHObject.h"

namespace Tovrash {

class CHResource : public CHObject {
public:
    CHResource(HMODULE module, const CWinResourceInfo& info, const void* data);
    ~CHResource() override;

    HMODULE GetModule() const { return mModule; }
    CWinResourceInfo GetInfo() const { return mInfo; }
    // Null when the module had no data for it.
    const void* GetData() const { return mHasData ? mData.data() : nullptr; }
    bool IsSwapped() const { return mSwapped; }

private:
    HMODULE mModule;
    CWinResourceInfo mInfo;
    bool mSwapped = false;
    bool mHasData;
    std::vector<unsigned char> mData;
};

}  // namespace Tovrash
