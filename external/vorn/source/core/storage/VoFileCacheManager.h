#pragma once
#include <cstdint>

#include "Tovrash/StaticVariable.h"
#include "core/kernel/VoString.h"

namespace vorn {

enum VoFileCachePriority : std::int32_t;

// The file-cache manager's process-wide object, which readers and devices
// notify. It caches nothing on this platform: it keeps the settings its
// constructor gives and its notifications do nothing. Destroyed through its
// virtual destructor.
class VoFileCacheManager {
public:
    VoFileCacheManager() = default;
    virtual ~VoFileCacheManager() = default;

    static VoFileCacheManager* getSingleton();

    void setDriveInUse(bool) {}
    void preloadFiles(VoFileCachePriority, const char*, bool) {}

private:
    [[maybe_unused]] std::uint64_t m_settings[3] = {};
    [[maybe_unused]] std::uint32_t m_slots = 2;
    [[maybe_unused]] std::uint32_t m_enabled = 1;
    VoStringStatic<260u> m_folder;
    [[maybe_unused]] std::uint64_t m_limits[2] = {};
};

extern CHStaticVariable<VoFileCacheManager> g_fileCacheManager;

}  // namespace vorn
