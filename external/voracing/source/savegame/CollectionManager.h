#pragma once
// The named save collections and the components registered in each. This
// build writes no collection to storage: it keeps the collections' set-up
// and which component is registered where, so that saving can find them.

#include <cstdint>

#include "core/kernel/VoErrno.h"
#include "core/kernel/VoString.h"

namespace vorn {
class VoIAllocPool;
class VoIProtectedDataContext;
}  // namespace vorn

namespace voRacing::savegame {

class Component;

class CollectionManager {
public:
    static constexpr int kMaxCollections = 8;
    static constexpr int kMaxComponents = 32;

    CollectionManager(vorn::VoIAllocPool& pool, vorn::VoIAllocPool& temporaryPool, std::uint32_t bufferSize);
    CollectionManager(const CollectionManager&) = delete;
    CollectionManager& operator=(const CollectionManager&) = delete;

    // VO_EEXIST for a name already there, VO_ENOSPC when the table is full,
    // VO_EINVAL for a missing name.
    vorn::VOerrno addCollection(const char* name, const char* title, const char* description, const char* separator,
                                bool required, vorn::VoIProtectedDataContext* context, bool userSpecific,
                                bool cloud, std::uint32_t flags);
    // VO_EINVAL (22) when there is no such collection; VO_EEXIST when the
    // component is there already; VO_ENOSPC when the collection is full.
    // A failure text, when given, goes to the log of the collection's user.
    vorn::VOerrno registerComponent(const char* collection, Component& component, const char* failureText = nullptr);
    // By the component's name; VO_EINVAL without the collection, VO_ENOENT
    // without the component.
    vorn::VOerrno unregisterComponent(const char* collection, const char* componentName);

    bool hasCollection(const char* name) const { return find(name) != nullptr; }
    int getComponentCount(const char* collection) const;
    Component* findComponent(const char* collection, const char* componentName) const;
    std::uint32_t getBufferSize() const { return m_bufferSize; }

private:
    struct Collection {
        vorn::VoStringStatic<32> name;
        vorn::VoStringStatic<64> title;
        vorn::VoIProtectedDataContext* context = nullptr;
        std::uint32_t flags = 0;
        Component* components[kMaxComponents] = {};
        int count = 0;
    };
    Collection* find(const char* name);
    const Collection* find(const char* name) const;

    [[maybe_unused]] vorn::VoIAllocPool& m_pool;
    [[maybe_unused]] vorn::VoIAllocPool& m_temporaryPool;
    std::uint32_t m_bufferSize;
    Collection m_collections[kMaxCollections];
    int m_collectionCount = 0;
};

}  // namespace voRacing::savegame
