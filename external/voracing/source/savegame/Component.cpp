#include "savegame/Component.h"

namespace voRacing::savegame {

using namespace vorn;

std::uint32_t Component::makeKey(const char* name) {
    std::uint32_t h = 5381;
    for (const char* c = name ? name : ""; *c; ++c) {
        char lower = *c;
        if (lower >= 'A' && lower <= 'Z') lower = char(lower - 'A' + 'a');
        h = h * 33 + std::uint32_t(std::int32_t(std::int8_t(lower)));
    }
    return h;
}

Component::Component(const char* name, VoIAllocPool& pool)
    : m_name(name ? name : ""), m_key(makeKey(name)), m_pool(pool), m_registeredName(name ? name : "") {}

VOerrno Component::serialiseInternal(VoSerialiseBuffer& buffer) {
    const std::uint8_t version = getComponentVersion();
    if (VOerrno result = buffer.write(&version, 1)) return result;
    return serialise(buffer);
}

VOerrno Component::deserialiseInternal(VoSerialiseBuffer& buffer) {
    std::uint8_t stored = 0;
    if (VOerrno result = buffer.read(&stored, 1)) return result;
    if (stored > getComponentVersion()) return VO_E2BIG;
    return deserialise(buffer, stored);
}

std::uint32_t Component::calcFileSize(bool force) {
    const std::uint8_t version = getComponentVersion();
    if (!force && m_cachedFileSize != 0 && m_cachedFileVersion >= version) return m_cachedFileSize;
    VoDummySerialiseBuffer counter;
    serialiseInternal(counter);
    m_cachedFileSize = static_cast<std::uint32_t>(counter.getTotal());
    m_cachedFileVersion = version;
    return m_cachedFileSize;
}

}  // namespace voRacing::savegame
