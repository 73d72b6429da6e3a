#include "application/VoGameVersion.h"

#include <cstring>

namespace vorn {

namespace {

void copyCut(char* target, std::uint32_t capacity, const char* source) {
    if (!source) source = "";
    std::size_t length = std::strlen(source);
    if (length >= capacity) length = capacity - 1;
    std::memcpy(target, source, length);
    target[length] = '\0';
}

}  // namespace

VoGameVersion::VoGameVersion() : m_version{}, m_region{}, m_date{}, m_number(kNotInitialised) {}

VOerrno VoGameVersion::initialise(const char* version, const char* region, const char* date, std::uint32_t number) {
    copyCut(m_version, kVersionCapacity, version);
    copyCut(m_region, kRegionCapacity, region);
    copyCut(m_date, kDateCapacity, date);
    m_number = number;
    return VO_EOK;
}

}  // namespace vorn

// The one holder of the record in the program.
template class vorn::VoSingleton<vorn::VoGameVersion>;
