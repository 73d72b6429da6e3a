#include "InputSettings.h"

namespace voRacing {

using vorn::VOerrno;

std::uint64_t InputSettings::lowerBound(std::uint32_t handle) const {
    std::uint64_t low = 0, high = m_entries.size();
    while (low < high) {
        const std::uint64_t middle = low + (high - low) / 2;
        if (m_entries[middle].handle < handle)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

const InputSettings::Entry* InputSettings::find(std::uint32_t handle) const {
    const std::uint64_t index = lowerBound(handle);
    return index < m_entries.size() && m_entries[index].handle == handle ? &m_entries[index] : nullptr;
}

VOerrno InputSettings::getSteeringAngle(std::uint32_t handle, std::int32_t& angle) const {
    const Entry* entry = find(handle);
    if (!entry) return vorn::VO_ENOATTR;
    angle = entry->steeringAngle;
    return vorn::VO_EOK;
}

VOerrno InputSettings::getMultiturnEnabled(std::uint32_t handle, bool& enabled) const {
    const Entry* entry = find(handle);
    if (!entry) return vorn::VO_ENOATTR;
    enabled = (entry->multiturnEnabled & 0xFF) != 0;
    return vorn::VO_EOK;
}

VOerrno InputSettings::setSteeringAngle(std::uint32_t handle, std::int32_t) {
    return find(handle) ? vorn::VO_EOPNOTSUPP : vorn::VO_ENOATTR;
}

VOerrno InputSettings::setMultiturnEnabled(std::uint32_t handle, bool) {
    return find(handle) ? vorn::VO_EOPNOTSUPP : vorn::VO_ENOATTR;
}

VOerrno InputSettings::insert(std::uint32_t handle) {
    const std::uint64_t index = lowerBound(handle);
    if (index < m_entries.size() && m_entries[index].handle == handle) return vorn::VO_EOK;
    Entry entry;
    entry.handle = handle;
    return m_entries.insert(index, entry);
}

void InputSettings::reset() {
    for (Entry& entry : m_entries) {
        entry.steeringAngle = -1;
        entry.multiturnEnabled = 0;
    }
}

VOerrno InputSettings::serialise(vorn::VoSerialiseBuffer& buffer) const {
    const std::uint32_t count = static_cast<std::uint32_t>(m_entries.size());
    if (VOerrno result = buffer.write(&count, 4)) return result;
    for (const Entry& entry : m_entries) {
        if (VOerrno result = buffer.write(&entry.handle, 4)) return result;
        if (VOerrno result = buffer.write(&entry.steeringAngle, 4)) return result;
        const std::uint32_t multiturn = (entry.multiturnEnabled & 0xFF) != 0 ? 1 : 0;
        if (VOerrno result = buffer.write(&multiturn, 4)) return result;
    }
    return vorn::VO_EOK;
}

VOerrno InputSettings::deserialise(vorn::VoSerialiseBuffer& buffer, std::uint8_t) {
    std::uint32_t count = 0;
    if (VOerrno result = buffer.read(&count, 4)) return result;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t handle = 0;
        std::int32_t values[2] = {0, 0};
        if (VOerrno result = buffer.read(&handle, 4)) return result;
        if (VOerrno result = buffer.read(values, 8)) return result;
        if (VOerrno result = insert(handle)) return result;
        Entry* entry = find(handle);
        entry->steeringAngle = values[0];
        entry->multiturnEnabled = static_cast<std::uint32_t>(values[1]) & 0xFF;
    }
    return vorn::VO_EOK;
}

}  // namespace voRacing
