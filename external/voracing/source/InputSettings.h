#pragma once
// Per action-map handle: the wheel's steering angle and multi-turn setting.
// No wheel driver here can change them, so the setters only answer "not
// supported"; the values still travel with the input save.

#include <cstdint>

#include "core/kernel/VoArray.h"
#include "core/kernel/VoErrno.h"
#include "core/kernel/VoSerialiseBuffer.h"
#include "core/memory/VoIAllocPool.h"

namespace voRacing {

class Input2;

class InputSettings {
public:
    struct Entry {
        std::uint32_t handle = 0;
        std::int32_t steeringAngle = -1;  // -1: not set
        std::uint32_t multiturnEnabled = 0;
    };

    InputSettings(vorn::VoIAllocPool& pool, Input2* input) : m_entries(pool), m_input(input) {}

    // VO_ENOATTR when the handle has no entry.
    vorn::VOerrno getSteeringAngle(std::uint32_t handle, std::int32_t& angle) const;
    vorn::VOerrno getMultiturnEnabled(std::uint32_t handle, bool& enabled) const;
    // VO_ENOATTR without an entry, else VO_EOPNOTSUPP and nothing stored.
    vorn::VOerrno setSteeringAngle(std::uint32_t handle, std::int32_t angle);
    vorn::VOerrno setMultiturnEnabled(std::uint32_t handle, bool enabled);
    vorn::VOerrno getDefaultSteeringAngle(std::uint32_t, std::int32_t&) const { return vorn::VO_ENOATTR; }
    bool steeringAngleSupported(std::uint32_t, vorn::VoArray<std::int32_t>&) const { return false; }
    bool multiturnSupported(std::uint32_t) const { return false; }

    // Inserts (handle, -1, false) unless the handle has an entry.
    vorn::VOerrno insert(std::uint32_t handle);
    // Every entry back to angle -1, multi-turn off.
    void reset();
    // Count, then handle, angle and multi-turn word per entry, ascending
    // handle.
    vorn::VOerrno serialise(vorn::VoSerialiseBuffer& buffer) const;
    // Entries for missing handles are inserted; a read error is returned at
    // once (what was read before it stays).
    vorn::VOerrno deserialise(vorn::VoSerialiseBuffer& buffer, std::uint8_t version);

    std::uint64_t size() const { return m_entries.size(); }
    const Entry& at(std::uint64_t index) const { return m_entries[index]; }

private:
    // Index of the handle's entry, or where it would go.
    std::uint64_t lowerBound(std::uint32_t handle) const;
    const Entry* find(std::uint32_t handle) const;
    Entry* find(std::uint32_t handle) {
        return const_cast<Entry*>(static_cast<const InputSettings&>(*this).find(handle));
    }

    vorn::VoArray<Entry> m_entries;
    Input2* m_input;
};

}  // namespace voRacing
