#pragma once
// Name registry: (name, value) pairs sorted by descending strcmp, the
// greatest name first. Names are not copied; they must outlive the map.

#include <cstdint>
#include <cstring>

#include "core/kernel/VoArray.h"
#include "core/kernel/VoPair.h"

namespace vorn {

template <class T>
class VoStringMap {
public:
    using Entry = VoPair<const char*, T>;

    explicit VoStringMap(VoIAllocPool& pool) : m_entries(pool) {}

    std::uint64_t size() const { return m_entries.size(); }
    const Entry* begin() const { return m_entries.begin(); }
    const Entry* end() const { return m_entries.end(); }
    const Entry& operator[](std::uint64_t index) const { return m_entries[index]; }

    // False for a null name, a name already present (the first value stays)
    // or no room (VO_ENOMEM recorded).
    bool add(const char* key, const T& value) {
        if (!key) return false;
        const std::uint64_t index = lowerBound(key);
        if (index < m_entries.size() && std::strcmp(m_entries[index].first, key) == 0) return false;
        return m_entries.insert(index, Entry{key, value}) == VO_EOK;
    }

    const T* find(const char* key) const {
        if (!key) return nullptr;
        const std::uint64_t index = lowerBound(key);
        if (index < m_entries.size() && std::strcmp(m_entries[index].first, key) == 0) return &m_entries[index].second;
        return nullptr;
    }
    T* find(const char* key) { return const_cast<T*>(static_cast<const VoStringMap&>(*this).find(key)); }

    bool remove(const char* key) {
        if (!key) return false;
        const std::uint64_t index = lowerBound(key);
        if (index >= m_entries.size() || std::strcmp(m_entries[index].first, key) != 0) return false;
        m_entries.remove(index);
        return true;
    }

    // The first entry whose name is not greater than `key`.
    std::uint64_t lowerBound(const char* key) const {
        std::uint64_t position = 0;
        std::uint64_t count = m_entries.size();
        while (count > 0) {
            const std::uint64_t half = count / 2;
            if (std::strcmp(m_entries[position + half].first, key) <= 0) {
                count = half;
            } else {
                position += half + 1;
                count -= half + 1;
            }
        }
        return position;
    }

private:
    VoArray<Entry> m_entries;
};

}  // namespace vorn
