#pragma once
// The platform's per-user settings as the front end reads them. No profile
// change reaches it yet: its update produces nothing and the values read 0.

#include <cstdint>

#include "update/VoUpdateable.h"

namespace vorn {
class VoIAllocPool;
}

namespace TZK4 {

class ProfileSettings : public vorn::VoUpdateable {
public:
    explicit ProfileSettings(vorn::VoIAllocPool& pool) : m_pool(pool) {}
    ProfileSettings(const ProfileSettings&) = delete;
    ProfileSettings& operator=(const ProfileSettings&) = delete;

    void update(const double&) override {}
    std::int32_t getTransmissionType() const { return 0; }
    std::int32_t getCameraLocation() const { return 0; }

private:
    [[maybe_unused]] vorn::VoIAllocPool& m_pool;
};

}  // namespace TZK4
