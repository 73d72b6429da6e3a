#include "architecture/low_level/input2/VoInput2Types.h"

#include <cstring>
#include <map>
#include <mutex>

#include "core/memory/VoMemorySystem.h"

namespace vorn {

namespace {

std::mutex& internLock() {
    static std::mutex lock;
    return lock;
}

std::multimap<std::uint32_t, const char*>& internTable() {
    static auto* table = new std::multimap<std::uint32_t, const char*>;  // texts outlive every static id
    return *table;
}

}  // namespace

const char* const VoInput2CalibratorSettings::s_typeAttribute = "type";
const char* const VoInput2CalibratorSettings::s_deadzoneAttribute = "deadzone";
const char* const VoInput2CalibratorSettings::s_saturationAttribute = "saturation";
const char* const VoInput2CalibratorSettings::s_thresholdAttribute = "threshold";
const char* const VoInput2CalibratorSettings::s_typeUniDirPos = "uniDirPos";
const char* const VoInput2CalibratorSettings::s_typeUniDirNeg = "uniDirNeg";
const char* const VoInput2CalibratorSettings::s_typeBiDirUpper = "biDirUpper";
const char* const VoInput2CalibratorSettings::s_typeBiDirLower = "biDirLower";

VoInput2CalibratorSettings::Type VoInput2CalibratorSettings::getCalibrationType(const char* text) {
    if (!text) return none;
    const char* const names[] = {s_typeUniDirPos, s_typeUniDirNeg, s_typeBiDirUpper, s_typeBiDirLower};
    for (int i = 0; i < 4; ++i)
        if (std::strcmp(text, names[i]) == 0) return static_cast<Type>(i);
    return none;
}

VoInput2NameId::VoInput2NameId(const char* text)
    : m_name(text && *text ? VoInput2NameIdManager::it().getName(text) : nullptr) {}

VoInput2NameIdManager& VoInput2NameIdManager::it() {
    static VoInput2NameIdManager manager;
    return manager;
}

std::uint32_t VoInput2NameIdManager::hash(const char* text) {
    std::uint32_t value = 5381;
    for (; *text; ++text) value = (value * 33) ^ static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(*text)));
    return value;
}

const char* VoInput2NameIdManager::getName(const char* text) {
    const std::uint32_t key = hash(text);
    // Ids are made on several threads (static initialisers, data loading).
    std::lock_guard<std::mutex> hold(internLock());
    auto range = internTable().equal_range(key);
    for (auto entry = range.first; entry != range.second; ++entry)
        if (std::strcmp(entry->second, text) == 0) return entry->second;
    const std::size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(VoMemorySystem::getSingleton()->allocate(size, 1));
    if (!copy) {
        voErrnoSilent(VO_ENOMEM);
        return nullptr;
    }
    std::memcpy(copy, text, size);
    internTable().emplace_hint(range.second, key, copy);
    return copy;
}

}  // namespace vorn
