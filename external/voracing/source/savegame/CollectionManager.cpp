#include "savegame/CollectionManager.h"

#include <cstring>

#include "savegame/Component.h"

namespace voRacing::savegame {

CollectionManager::CollectionManager(vorn::VoIAllocPool& pool, vorn::VoIAllocPool& temporaryPool,
                                     std::uint32_t bufferSize)
    : m_pool(pool), m_temporaryPool(temporaryPool), m_bufferSize(bufferSize) {}

CollectionManager::Collection* CollectionManager::find(const char* name) {
    if (!name) return nullptr;
    for (int i = 0; i < m_collectionCount; ++i)
        if (std::strcmp(m_collections[i].name.c_str(), name) == 0) return &m_collections[i];
    return nullptr;
}

const CollectionManager::Collection* CollectionManager::find(const char* name) const {
    return const_cast<CollectionManager*>(this)->find(name);
}

vorn::VOerrno CollectionManager::addCollection(const char* name, const char* title, const char*, const char*, bool,
                                               vorn::VoIProtectedDataContext* context, bool, bool,
                                               std::uint32_t flags) {
    if (!name || !*name) return vorn::VO_EINVAL;
    if (find(name)) return vorn::VO_EEXIST;
    if (m_collectionCount == kMaxCollections) return vorn::VO_ENOSPC;
    Collection& collection = m_collections[m_collectionCount++];
    collection.name = name;
    collection.title = title ? title : "";
    collection.context = context;
    collection.flags = flags;
    collection.count = 0;
    return vorn::VO_EOK;
}

vorn::VOerrno CollectionManager::registerComponent(const char* name, Component& component, const char*) {
    Collection* collection = find(name);
    if (!collection) return vorn::VO_EINVAL;
    for (int i = 0; i < collection->count; ++i)
        if (collection->components[i] == &component) return vorn::VO_EEXIST;
    if (collection->count == kMaxComponents) return vorn::VO_ENOSPC;
    collection->components[collection->count++] = &component;
    component.setRegisteredName(component.getName());
    return vorn::VO_EOK;
}

vorn::VOerrno CollectionManager::unregisterComponent(const char* name, const char* componentName) {
    Collection* collection = find(name);
    if (!collection) return vorn::VO_EINVAL;
    for (int i = 0; i < collection->count; ++i) {
        if (!componentName || std::strcmp(collection->components[i]->getName(), componentName) != 0) continue;
        for (int j = i + 1; j < collection->count; ++j) collection->components[j - 1] = collection->components[j];
        collection->components[--collection->count] = nullptr;
        return vorn::VO_EOK;
    }
    return vorn::VO_ENOENT;
}

int CollectionManager::getComponentCount(const char* name) const {
    const Collection* collection = find(name);
    return collection ? collection->count : 0;
}

Component* CollectionManager::findComponent(const char* name, const char* componentName) const {
    const Collection* collection = find(name);
    if (!collection || !componentName) return nullptr;
    for (int i = 0; i < collection->count; ++i)
        if (std::strcmp(collection->components[i]->getName(), componentName) == 0) return collection->components[i];
    return nullptr;
}

}  // namespace voRacing::savegame
