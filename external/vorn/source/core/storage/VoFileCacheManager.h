#pragma once
#include "Tovrash/StaticVariable.h"

namespace vorn {

// The file-cache manager's process-wide object; its caching grows with the
// storage system. Destroyed through its virtual destructor.
class VoFileCacheManager {
public:
    VoFileCacheManager() = default;
    virtual ~VoFileCacheManager() = default;

    static VoFileCacheManager* getSingleton();
};

extern CHStaticVariable<VoFileCacheManager> g_fileCacheManager;

}  // namespace vorn
