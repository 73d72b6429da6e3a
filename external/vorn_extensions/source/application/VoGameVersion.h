#pragma once
// The game's version record, filled once at start-up and read by whoever
// reports the version (logs, network, crash reports). Reached through
// VoSingleton<VoGameVersion>::it().

#include <cstdint>

#include "core/kernel/VoErrno.h"
#include "core/kernel/VoSingleton.h"

namespace vorn {

class VoGameVersion {
public:
    static constexpr std::uint32_t kVersionCapacity = 32;
    static constexpr std::uint32_t kRegionCapacity = 16;
    static constexpr std::uint32_t kDateCapacity = 20;
    static constexpr std::uint32_t kNotInitialised = 0xFFFFFFFFu;

    VoGameVersion();

    // Texts longer than their room are cut; a null text is stored empty.
    VOerrno initialise(const char* version, const char* region, const char* date, std::uint32_t number);

    const char* getVersion() const { return m_version; }
    const char* getRegion() const { return m_region; }
    const char* getDate() const { return m_date; }
    std::uint32_t getNumber() const { return m_number; }

private:
    char m_version[kVersionCapacity];
    char m_region[kRegionCapacity];
    char m_date[kDateCapacity];
    std::uint32_t m_number;
};

}  // namespace vorn

extern template class vorn::VoSingleton<vorn::VoGameVersion>;
