#pragma once
// A string over characters someone else owns: a capacity (counting the
// terminator) and a pointer. Copies share the characters.

#include <cstddef>

#include "core/kernel/VoString.h"

namespace vorn {

class VoStringBuffer : public VoStringBase {
public:
    VoStringBuffer() : VoStringBase(0, nullptr) {}
    VoStringBuffer(char* buffer, std::size_t capacity) : VoStringBase(buffer ? capacity : 0, buffer) {}
    VoStringBuffer(const VoStringBuffer& other) : VoStringBase(other.m_capacity, other.m_buffer) {}
    VoStringBuffer& operator=(const VoStringBuffer& other) {
        m_capacity = other.m_capacity;
        m_buffer = other.m_buffer;
        return *this;
    }
    ~VoStringBuffer() = default;
};

}  // namespace vorn
