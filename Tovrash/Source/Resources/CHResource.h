#pragma once
// A resource of a module as the Win32 resource functions hand it out. The
// data lies in the module's mapped file and is not owned.

#include "Carbon/Win32/CWinResourceID.h"
#include "System/CHObject.h"

namespace Tovrash {

class CHResource : public CHObject {
public:
    CHResource(HMODULE module, const CWinResourceInfo& info, const void* data);
    ~CHResource() override;

    HMODULE GetModule() const { return mModule; }
    CWinResourceInfo GetInfo() const { return mInfo; }
    const void* GetData() const { return mData; }
    bool IsSwapped() const { return mSwapped; }

private:
    HMODULE mModule;
    CWinResourceInfo mInfo;
    bool mSwapped = false;
    const void* mData;
};

}  // namespace Tovrash
