#include "zndx_utilities/VoZNDXStorageRegister.h"

#include <new>

#include "core/kernel/VoSingleton.h"

namespace vorn {

std::uint32_t VoZNDXStorageRegister::NameHash::operator()(const Name& name) const {
    std::uint32_t hash = 5381;
    for (const char* c = name.c_str(); *c; ++c) {
        char lower = *c;
        if (lower >= 'A' && lower <= 'Z') lower = static_cast<char>(lower - 'A' + 'a');
        hash = hash * 33u + static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(lower)));
    }
    return hash;
}

VoZNDXStorageRegister& VoZNDXStorageRegister::it() { return VoSingleton<VoZNDXStorageRegister>::it(); }

VoZNDXStorageRegister::~VoZNDXStorageRegister() {
    VoCriticalSectionLock hold(m_lock);
    m_initialised = false;
    if (m_map) {
        m_map->~Map();
        m_pool->deallocate(m_map);
        m_map = nullptr;
    }
}

VOerrno VoZNDXStorageRegister::initialise(VoIAllocPool& pool) {
    VoCriticalSectionLock hold(m_lock);
    if (m_initialised) return voErrnoSilent(VO_EALREADY);
    void* memory = pool.allocate(sizeof(Map), alignof(Map));
    if (!memory) return voErrnoSilent(VO_ENOMEM);
    Map* map = new (memory) Map(pool, 100, kVoContainerUnlimited, 1.0f, false);
    if (map->tableSize() < 2) {
        map->~Map();
        pool.deallocate(memory);
        return voErrnoSilent(VO_ENOMEM);
    }
    m_pool = &pool;
    m_map = map;
    m_initialised = true;
    return VO_EOK;
}

bool VoZNDXStorageRegister::isInitialised() const {
    VoCriticalSectionLock hold(m_lock);
    return m_initialised;
}

VOerrno VoZNDXStorageRegister::registerInterface(const char* name, VoZNDXStorageInterface* storageInterface) {
    VoCriticalSectionLock hold(m_lock);
    if (!m_initialised) return voErrnoSilent(VO_EINVAL);
    const Name key(name ? name : "");
    if (m_map->find(key) != m_map->end()) return voErrnoSilent(VO_EALREADY);
    if (VOerrno result = m_map->insert({key, storageInterface})) return voErrnoSilent(result);
    return VO_EOK;
}

VOerrno VoZNDXStorageRegister::unregisterInterface(const char* name, const VoZNDXStorageInterface* storageInterface) {
    VoCriticalSectionLock hold(m_lock);
    if (!m_initialised) return voErrnoSilent(VO_ENOENT);
    const Name key(name ? name : "");
    Map::iterator found = m_map->find(key);
    if (found == m_map->end() || found->second != storageInterface) return voErrnoSilent(VO_ENOENT);
    m_map->erase(found);
    return VO_EOK;
}

VoZNDXStorageInterface* VoZNDXStorageRegister::findInterface(const char* typeName) const {
    VoCriticalSectionLock hold(m_lock);
    if (!m_initialised || !typeName) return nullptr;
    Name key(typeName);
    char* colon = std::strchr(key.getBuffer(), ':');
    if (colon) *colon = 0;
    Map::const_iterator found = m_map->find(key);
    return found != m_map->end() ? found->second : nullptr;
}

}  // namespace vorn
