#pragma once
// Registries behind creating an object of a class given by its name: one
// map per delegate type, filled by static initialisers.

#include "core/kernel/VoErrno.h"
#include "core/kernel/VoStringMap.h"
#include "core/memory/VoMemorySystem.h"
#include "core/parallel/VoDelegate.h"

namespace vorn {

template <class D>
class VoDelegateMap {
public:
    explicit VoDelegateMap(VoIAllocPool& pool) : m_pool(&pool), m_delegates(pool) {}

    VoIAllocPool& getPool() const { return *m_pool; }
    std::uint64_t size() const { return m_delegates.size(); }

    // False when the name is taken: the first creator stays.
    bool add(const char* className, const D& delegate) { return m_delegates.add(className, delegate); }

    // Null for a missing or unregistered name.
    const D* find(const char* className) const { return m_delegates.find(className); }

    // Calls the creator registered under the name; a default (null) result
    // when there is none.
    template <class... Args>
    typename D::Result create(const char* className, Args&&... arguments) const {
        const D* delegate = find(className);
        if (!delegate) return typename D::Result();
        return (*delegate)(std::forward<Args>(arguments)...);
    }

private:
    VoIAllocPool* m_pool;
    VoStringMap<D> m_delegates;
};

struct VoStaticObjectFactoryVariantID {};

struct VoStaticDelegateMap {
    // The family's single map, built on first use on the root pool.
    template <class D, class Tag = VoStaticObjectFactoryVariantID>
    static VoDelegateMap<D>& getDelegateMap() {
        static VoDelegateMap<D> s_factory(*VoMemorySystem::getSingleton());
        return s_factory;
    }

    // Registration from a static initialiser; a taken name records VO_EEXIST.
    template <class D, class Tag = VoStaticObjectFactoryVariantID>
    static bool registerCreator(const char* className, const D& delegate) {
        if (getDelegateMap<D, Tag>().add(className, delegate)) return true;
        voErrnoSilent(VO_EEXIST);
        return false;
    }
};

}  // namespace vorn
