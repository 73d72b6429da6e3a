#pragma once
// Stamps a save with the save-format version and the time of saving. Its
// record carries no version byte: a save of another format is refused
// whole, never migrated.

#include <cstdint>

#include "savegame/Component.h"

namespace voRacing::savegame {

class VersionComponent : public Component {
public:
    static constexpr const char* c_name = "version";

    VersionComponent(vorn::VoIAllocPool& pool, std::uint32_t version) : Component(c_name, pool), m_version(version) {}

    // The version, then the current time (seconds since 1970 UTC).
    vorn::VOerrno serialise(vorn::VoSerialiseBuffer& buffer) override;
    // VO_EINVAL, reading no further, for another version.
    vorn::VOerrno deserialise(vorn::VoSerialiseBuffer& buffer, std::uint8_t version) override;
    vorn::VOerrno serialiseInternal(vorn::VoSerialiseBuffer& buffer) override { return serialise(buffer); }
    vorn::VOerrno deserialiseInternal(vorn::VoSerialiseBuffer& buffer) override { return deserialise(buffer, 0); }
    vorn::VOerrno reset() override { return vorn::VO_EOK; }

    std::uint32_t getVersion() const { return m_version; }
    std::uint64_t getLastSaveTime() const { return m_lastSaveTime; }

private:
    std::uint32_t m_version;
    std::uint64_t m_lastSaveTime = 0;
};

}  // namespace voRacing::savegame
