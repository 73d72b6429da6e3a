#include "core/kernel/VoCommandlineArgs.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/memory/VoIAllocPool.h"

namespace vorn {

namespace {

void* take(VoIAllocPool* pool, std::size_t size) {
    return pool ? pool->allocate(size, alignof(void*)) : std::malloc(size);
}

void give(VoIAllocPool* pool, void* memory) {
    if (!memory) return;
    if (pool)
        pool->deallocate(memory);
    else
        std::free(memory);
}

bool equalIgnoringCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
        if (!x) return true;
    }
}

}  // namespace

VoCommandlineArgs::VoCommandlineArgs(int count, const char* const* arguments, VoIAllocPool& pool) {
    if (arguments && count > 0) assign(static_cast<std::size_t>(count), arguments, &pool);
}

VoCommandlineArgs::VoCommandlineArgs(int count, const char* const* arguments) {
    if (arguments && count > 0) assign(static_cast<std::size_t>(count), arguments, nullptr);
}

VoCommandlineArgs::VoCommandlineArgs(const VoCommandlineArgs& other) {
    assign(other.m_count, other.m_arguments, nullptr);
}

VoCommandlineArgs& VoCommandlineArgs::operator=(const VoCommandlineArgs& other) {
    if (this != &other) {
        release();
        assign(other.m_count, other.m_arguments, nullptr);
    }
    return *this;
}

VoCommandlineArgs::~VoCommandlineArgs() { release(); }

int VoCommandlineArgs::find(const char* text, std::size_t from) const {
    if (!text) return -1;
    for (std::size_t i = from; i < m_count; ++i)
        if (equalIgnoringCase(m_arguments[i], text)) return static_cast<int>(i);
    return -1;
}

void VoCommandlineArgs::assign(std::size_t count, const char* const* arguments, VoIAllocPool* pool) {
    m_pool = pool;
    if (!count) return;
    m_arguments = static_cast<char**>(take(pool, count * sizeof(char*)));
    if (!m_arguments) return;
    for (std::size_t i = 0; i < count; ++i) {
        const char* source = arguments[i] ? arguments[i] : "";
        std::size_t length = std::strlen(source);
        char* copy = static_cast<char*>(take(pool, length + 1));
        if (!copy) break;
        std::memcpy(copy, source, length + 1);
        m_arguments[m_count++] = copy;
    }
}

void VoCommandlineArgs::release() {
    for (std::size_t i = 0; i < m_count; ++i) give(m_pool, m_arguments[i]);
    give(m_pool, m_arguments);
    m_arguments = nullptr;
    m_count = 0;
}

}  // namespace vorn
