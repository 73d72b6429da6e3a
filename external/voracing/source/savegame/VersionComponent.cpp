#include "savegame/VersionComponent.h"

#include "core/locale/VoLocale.h"

namespace voRacing::savegame {

using namespace vorn;

VOerrno VersionComponent::serialise(VoSerialiseBuffer& buffer) {
    if (VOerrno result = buffer.write(&m_version, sizeof m_version)) return result;
    m_lastSaveTime = static_cast<std::uint64_t>(voGetCurrentTimeStamp());
    return buffer.write(&m_lastSaveTime, sizeof m_lastSaveTime);
}

VOerrno VersionComponent::deserialise(VoSerialiseBuffer& buffer, std::uint8_t) {
    std::uint32_t stored = 0;
    if (VOerrno result = buffer.read(&stored, sizeof stored)) return result;
    if (stored != m_version) return VO_EINVAL;
    return buffer.read(&m_lastSaveTime, sizeof m_lastSaveTime);
}

}  // namespace voRacing::savegame
