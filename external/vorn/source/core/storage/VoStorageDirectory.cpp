#include "core/storage/VoStorageDirectory.h"

#include <cstring>

namespace vorn {

VoStorageDirectory::VoStorageDirectory(VoIAllocPool& pool, std::uint64_t capacity, std::uint64_t growthLimit)
    : m_files(pool), m_directories(pool) {
    // A refused first block leaves empty lists that grow on the first add.
    m_files.capacitySetIncrease(capacity, growthLimit);
    m_directories.capacitySetIncrease(capacity, growthLimit);
}

VOerrno VoStorageDirectory::addPath(NameList& list, const char* name) {
    if (!name) return voErrnoSilent(VO_EINVAL);
    Name entry(name);
    for (const Name& held : list)
        if (std::strcmp(held.c_str(), entry.c_str()) == 0) return VO_EOK;
    // Grows by half the count, at least one, up to the list's limit.
    if (VOerrno result = list.pushBack(entry)) return result;
    VoListImpl::sort(list.begin(), list.end(),
                     [](const Name& a, const Name& b) { return std::strcmp(a.c_str(), b.c_str()) < 0; });
    return VO_EOK;
}

}  // namespace vorn
