#include "ZNDX/Core/PMemoryStream.h"

#include <cctype>
#include <cstdint>
#include <cstring>

namespace ZNDX {

const PElement PMemoryStream::s_element(&PStream::s_element);
PResourceType PMemoryStream::s_resourceType("memory", &PMemoryStream::create, nullptr);

PMemoryStream::PMemoryStream(const char* name, const char* type, bool) : PStream(name, type, 2048, 1) {
    if (m_status == PRESULT_OUT_OF_MEMORY) return;
    m_status = parse(name) ? PRESULT_OK : PRESULT_INVALID_TYPE;
}

PStream* PMemoryStream::create(const char* name, const char* type, bool read) {
    return new PMemoryStream(name, type, read);
}

namespace {

// Ignoring case: a path that differs from "memory" only in case is refused
// too, whatever the registry's comparison.
bool hasPrefix(const char* text, const char* prefix) {
    for (; *prefix; ++prefix, ++text) {
        const auto a = static_cast<unsigned char>(*text);
        const auto b = static_cast<unsigned char>(*prefix);
        if (std::tolower(a) != std::tolower(b)) return false;
    }
    return true;
}

}  // namespace

bool PMemoryStream::isMemoryPath(const char* path) {
    if (!path) return false;
    for (const PResourceType* type = PResourceType::s_list; type; type = type->getNext()) {
        const char* name = type->getName();
        if (name && hasPrefix(path, name)) return type == &s_resourceType;
    }
    return false;
}

bool PMemoryStream::parse(const char* name) {
    m_start = m_current = m_end = nullptr;
    if (!name || *name != '(') return false;
    const char* c = name + 1;
    if (c[0] == '0' && (c[1] == 'x' || c[1] == 'X')) c += 2;
    std::uintptr_t address = 0;
    int digits = 0;
    for (;; ++c, ++digits) {
        unsigned value;
        if (*c >= '0' && *c <= '9')
            value = unsigned(*c - '0');
        else if (*c >= 'a' && *c <= 'f')
            value = unsigned(*c - 'a' + 10);
        else if (*c >= 'A' && *c <= 'F')
            value = unsigned(*c - 'A' + 10);
        else
            break;
        if (address >> (sizeof address * 8 - 4)) return false;  // wider than a pointer
        address = (address << 4) | value;
    }
    if (!digits || *c++ != ':') return false;
    std::uint64_t length = 0;
    digits = 0;
    for (; *c >= '0' && *c <= '9'; ++c, ++digits) {
        length = length * 10 + unsigned(*c - '0');
        if (length > 0xFFFFFFFFu) return false;
    }
    if (!digits || *c++ != ')' || *c) return false;
    if (!address || address + length < address) return false;
    m_start = m_current = reinterpret_cast<unsigned char*>(address);
    m_end = m_start + length;
    return true;
}

bool PMemoryStream::open(const char* name, const char*, bool) {
    if (m_status == PRESULT_OUT_OF_MEMORY) return false;
    resetBuffer();
    if (!name) {
        m_start = m_current = m_end = nullptr;
        m_status = PRESULT_INVALID_ARGUMENT;
        return false;
    }
    const bool parsed = parse(name);
    m_status = parsed ? PRESULT_OK : PRESULT_INVALID_TYPE;
    return parsed;
}

bool PMemoryStream::isOpen() const { return m_start != nullptr; }

unsigned PMemoryStream::getInternal(void* destination, unsigned count) {
    const std::size_t left = std::size_t(m_end - m_current);
    const unsigned n = count < left ? count : static_cast<unsigned>(left);
    if (n) std::memcpy(destination, m_current, n);
    m_current += n;
    return n;
}

bool PMemoryStream::skipInternal(unsigned count) {
    // Skipping up to the very end is allowed; past it is not.
    if (count > std::size_t(m_end - m_current)) return false;
    m_current += count;
    return true;
}

bool PMemoryStream::putInternal(const void* source, unsigned count) {
    if (count > std::size_t(m_end - m_current)) return false;
    if (count) std::memcpy(m_current, source, count);
    m_current += count;
    return true;
}

bool PMemoryStream::closeInternal() { return true; }

}  // namespace ZNDX
