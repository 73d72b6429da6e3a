#pragma once
// The program's arguments as 8-bit strings: entry 0 is the program path as the
// command line gives it, the switches follow in order. The strings live in
// the pool given at construction (or, for a copy, in the process heap).

#include <cstddef>

namespace vorn {

class VoIAllocPool;

class VoCommandlineArgs {
public:
    VoCommandlineArgs() = default;
    // Copies `count` strings; a null array leaves the record empty. Entries
    // the pool cannot hold are left out.
    VoCommandlineArgs(int count, const char* const* arguments, VoIAllocPool& pool);
    // The same with the strings in the process heap.
    VoCommandlineArgs(int count, const char* const* arguments);
    VoCommandlineArgs(const VoCommandlineArgs& other);
    VoCommandlineArgs& operator=(const VoCommandlineArgs& other);
    ~VoCommandlineArgs();

    std::size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    // Null past the end.
    const char* operator[](std::size_t index) const { return index < m_count ? m_arguments[index] : nullptr; }
    // Index of the first entry from `from` on equal to `text` ignoring case; -1 when none.
    int find(const char* text, std::size_t from = 0) const;
    bool contains(const char* text, std::size_t from = 0) const { return find(text, from) >= 0; }

private:
    void assign(std::size_t count, const char* const* arguments, VoIAllocPool* pool);
    void release();

    char** m_arguments = nullptr;
    std::size_t m_count = 0;
    VoIAllocPool* m_pool = nullptr;  // null: the process heap
};

}  // namespace vorn
