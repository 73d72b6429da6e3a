#pragma once
// A buffer meant to live in protected memory, named and sized at creation.
// This build keeps no memory behind it: it only records what it was asked
// for and marks its type.

#include "core/kernel/VoString.h"

namespace vorn {

class VoIAllocPool;

class VoLiveProtectedBuffer {
public:
    enum Type : int { kTypeNone = 0, kTypeLive = 1 };

    VoLiveProtectedBuffer(unsigned long size, const char* name, VoIAllocPool& pool)
        : m_size(size), m_pool(pool), m_type(kTypeLive) {
        m_name = name ? name : "";
    }
    VoLiveProtectedBuffer(const VoLiveProtectedBuffer&) = delete;
    VoLiveProtectedBuffer& operator=(const VoLiveProtectedBuffer&) = delete;

    unsigned long getSize() const { return m_size; }
    const char* getName() const { return m_name.c_str(); }
    Type getType() const { return m_type; }

private:
    unsigned long m_size;
    VoStringStatic<64> m_name;
    [[maybe_unused]] VoIAllocPool& m_pool;
    Type m_type;
};

}  // namespace vorn
