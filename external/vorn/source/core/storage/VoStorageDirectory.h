#pragma once
// What a directory listing fills: the names of the files and of the
// sub-directories found, each list unique and kept in strcmp order, so that
// listings of layered mounts merge into one.

#include <cstdint>

#include "core/kernel/VoErrno.h"
#include "core/kernel/VoList.h"
#include "core/kernel/VoPair.h"
#include "core/kernel/VoString.h"
#include "core/memory/VoIAllocPool.h"

namespace vorn {

class VoStorageDirectory {
public:
    using Name = VoStringStatic<260u>;
    using NameList = VoList<Name>;

    // Both lists start with room for `capacity` names and may grow to
    // `growthLimit`; their nodes come from `pool`.
    explicit VoStorageDirectory(VoIAllocPool& pool, std::uint64_t capacity = 0,
                                std::uint64_t growthLimit = kVoContainerUnlimited);
    VoStorageDirectory(const VoStorageDirectory&) = delete;
    VoStorageDirectory& operator=(const VoStorageDirectory&) = delete;

    // Adds `name` (cut to 259 characters) to `list` unless it is there
    // already; VO_ENOMEM (recorded, list unchanged) when the list is full
    // and may not or cannot grow.
    VOerrno addPath(NameList& list, const char* name);

    void clear() {
        m_files.removeAll();
        m_directories.removeAll();
    }
    bool isEmpty() const { return m_files.empty() && m_directories.empty(); }

    NameList m_files;
    NameList m_directories;
};

}  // namespace vorn
