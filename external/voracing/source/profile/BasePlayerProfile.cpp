#include "profile/BasePlayerProfile.h"

#include <cstring>

#include "core/kernel/VoString.h"

namespace vorn {
namespace {

unsigned int seedOf(unsigned long long profileId) {
    return static_cast<unsigned int>((profileId >> 32) ^ (profileId & 0xFFFFFFFFu));
}

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::uint32_t valueWidth(unsigned char type) {
    switch (type) {
        case 1:
        case 5: return 4;
        case 2:
        case 3: return 8;
        default: return 0;
    }
}

}  // namespace

bool BasePlayerProfile::ProfileEntry::isNameValid(const char* name) {
    if (!name) return false;
    const std::size_t length = voStrNSize(name, kNameCapacity);
    if (length >= kNameCapacity) return false;
    if (length == 0) return true;
    if (!isLetter(name[0]) && name[0] != '_') return false;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = name[i];
        if (!isLetter(c) && !isDigit(c) && c != '-' && c != '.' && c != ':' && c != '_') return false;
    }
    return true;
}

BasePlayerProfile::BasePlayerProfile(VoIAllocPool& pool, const char* name, unsigned long long profileId)
    : Component(name, pool), m_entryPool(pool), m_profileId(profileId), m_entries(pool), m_random(seedOf(profileId)) {
    if (VOerrno result = m_aesKey.generateKey(seedOf(profileId))) voErrnoSilent(result);
    m_entries.reserve(kReservedEntries);
}

BasePlayerProfile::ProfileEntry* BasePlayerProfile::find(const char* name) {
    if (!name) return nullptr;
    for (ProfileEntry& entry : m_entries)
        if (std::strncmp(entry.name, name, kNameCapacity) == 0) return &entry;
    return nullptr;
}

VOerrno BasePlayerProfile::profileEntryAdd(const char* name, PROFILE_DATA* data, bool overwrite,
                                           ProfileVariant::Value kind) {
    if (ProfileEntry* entry = find(name)) {
        if (!data) return VO_EINVAL;
        if (!overwrite) return VO_EEXIST;
        if (data->type != entry->current.type) return voErrnoSilent(VO_EFTYPE);
        entry->current = *data;
        return VO_EEXIST;
    }
    if (!ProfileEntry::isNameValid(name)) return VO_EPERM;
    if (!data) return VO_EINVAL;
    if (m_entries.size() == m_entries.capacity() && m_entries.reserve(m_entries.size() + 1) != VO_EOK)
        return voErrnoSilent(VO_ENOMEM);
    ProfileEntry entry;
    std::memset(&entry, 0, sizeof entry);
    voStrCopy(entry.name, name, kNameCapacity);
    entry.current = *data;
    entry.defaultValue = *data;
    entry.kind = kind;
    if (m_entries.pushBack(entry) != VO_EOK) return voErrnoSilent(VO_ENOMEM);
    return VO_EOK;
}

VOerrno BasePlayerProfile::profileEntrySet(const char* name, PROFILE_DATA* data) {
    ProfileEntry* entry = find(name);
    if (!entry) return VO_ENOENT;
    if (data) entry->current = *data;
    return VO_EOK;
}

BasePlayerProfile::PROFILE_DATA* BasePlayerProfile::profileEntryGet(const char* name) {
    ProfileEntry* entry = find(name);
    return entry ? &entry->current : nullptr;
}

void BasePlayerProfile::defaultsSet(ProfileVariant::Value kind) {
    for (ProfileEntry& entry : m_entries)
        if (kind == ProfileVariant::All || entry.kind == kind) entry.current = entry.defaultValue;
}

VOerrno BasePlayerProfile::reset() {
    defaultsSet(ProfileVariant::All);
    return VO_EOK;
}

VOerrno BasePlayerProfile::resetOffline() {
    defaultsSet(ProfileVariant::Offline);
    return VO_EOK;
}

VOerrno BasePlayerProfile::resetOnline() {
    defaultsSet(ProfileVariant::Online);
    return VO_EOK;
}

VOerrno BasePlayerProfile::addDefaultEntries() {
    PROFILE_DATA data;
    std::memset(&data, 0, sizeof data);
    data.type = TypeInt64;
    const unsigned long long id = m_profileId + kProfileIdOffset;
    std::memcpy(data.value, &id, sizeof id);
    VOerrno result = profileEntryAdd("ProfileID", &data, true, ProfileVariant::Offline);
    if (result != VO_EOK && result != VO_EEXIST) return result;
    std::memset(&data, 0, sizeof data);
    data.type = TypeString;
    voStrCopy(reinterpret_cast<char*>(data.value), "DEFAULT", kValueSize);
    result = profileEntryAdd("GamerID", &data, true, ProfileVariant::Offline);
    if (result != VO_EOK && result != VO_EEXIST) return result;
    return VO_EOK;
}

VOerrno BasePlayerProfile::writeEntry(VoSerialiseBuffer& buffer, const ProfileEntry& entry) {
    const unsigned char type = entry.current.type;
    if (type < TypeInt32 || type > TypeSecretString) return voErrnoSilent(VO_EINVAL);
    const std::uint32_t nameLength = voStrNSize(entry.name, kNameCapacity);
    if (VOerrno result = buffer.write(&type, 1)) return result;
    if (VOerrno result = buffer.write(&nameLength, 4)) return result;
    if (VOerrno result = buffer.write(entry.name, nameLength)) return result;
    if (const std::uint32_t width = valueWidth(type)) return buffer.write(entry.current.value, width);
    const char* text = reinterpret_cast<const char*>(entry.current.value);
    if (type == TypeString) {
        // At most 127 characters, as a load accepts: a longer value would
        // make the whole save unreadable.
        const std::uint32_t length = voStrNSize(text, kValueSize - 1);
        if (VOerrno result = buffer.write(&length, 4)) return result;
        return buffer.write(text, length);
    }
    // Random fill behind the string, so that equal strings never give equal
    // cipher text.
    unsigned char plain[kValueSize];
    for (unsigned char& byte : plain) byte = static_cast<unsigned char>(m_random.rand() & 0xFF);
    voStrCopy(reinterpret_cast<char*>(plain), text, kValueSize);
    unsigned char cipher[kValueSize];
    unsigned long written = 0;
    VoAESEncrypt encrypt(m_aesKey);
    if (VOerrno result = encrypt.encryptNoHeader(plain, kValueSize, cipher, kValueSize, &written)) return result;
    return buffer.write(cipher, kValueSize);
}

VOerrno BasePlayerProfile::serialise(VoSerialiseBuffer& buffer) {
    const std::uint32_t count = static_cast<std::uint32_t>(m_entries.size());
    if (VOerrno result = buffer.write(&count, 4)) return result;
    for (const ProfileEntry& entry : m_entries)
        if (VOerrno result = writeEntry(buffer, entry)) return result;
    return VO_EOK;
}

VOerrno BasePlayerProfile::deserialise(VoSerialiseBuffer& buffer, unsigned char) {
    std::uint32_t count = 0;
    if (VOerrno result = buffer.read(&count, 4)) return result;
    for (std::uint32_t i = 0; i < count; ++i) {
        PROFILE_DATA data;
        std::memset(&data, 0, sizeof data);
        if (VOerrno result = buffer.read(&data.type, 1)) return result;
        std::uint32_t nameLength = 0;
        if (VOerrno result = buffer.read(&nameLength, 4)) return result;
        if (nameLength == 0 || nameLength > kNameCapacity - 1) return voErrnoSilent(VO_EINVAL);
        char name[kNameCapacity];
        if (VOerrno result = buffer.read(name, nameLength)) return result;
        name[nameLength] = 0;
        if (const std::uint32_t width = valueWidth(data.type)) {
            if (VOerrno result = buffer.read(data.value, width)) return result;
        } else if (data.type == TypeString) {
            std::uint32_t length = 0;
            if (VOerrno result = buffer.read(&length, 4)) return result;
            if (length > kValueSize - 1) return voErrnoSilent(VO_EINVAL);
            if (VOerrno result = buffer.read(data.value, length)) return result;
        } else if (data.type == TypeSecretString) {
            unsigned char cipher[kValueSize];
            if (VOerrno result = buffer.read(cipher, kValueSize)) return result;
            unsigned long plain = 0;
            VoAESDecrypt decrypt(m_aesKey);
            if (VOerrno result = decrypt.decryptNoHeader(kValueSize, cipher, kValueSize, data.value, &plain))
                return result;
            // Under another profile's key (or damaged) the plain text has no
            // terminator of its own.
            data.value[kValueSize - 1] = 0;
        } else {
            return voErrnoSilent(VO_EINVAL);
        }
        const VOerrno result = profileEntryAdd(name, &data, true, ProfileVariant::Offline);
        if (result != VO_EOK && result != VO_EEXIST) return result;
    }
    return VO_EOK;
}

}  // namespace vorn
