#pragma once
// A component container: objects are registered under their class id and
// every ancestor id, so callers find them by any of their base types, also
// inside nested aggregated objects. The container never owns its objects.

#include <cstdint>

#include "core/kernel/VoClassID.h"
#include "core/kernel/VoHashMap.h"
#include "core/memory/VoIAllocPool.h"

namespace vorn {

class VoILog;

class VoAggregatedObject {
public:
    using Registry = VoHashMap<const VoClassID*, void*>;
    using Position = Registry::const_iterator;

    static const VoClassID s_baseClassID;

    // Walks one class id's registrations, optionally descending into nested
    // aggregated objects (at most 5 levels, outermost included); all its
    // state lives inside it.
    class iterator_common {
    public:
        static constexpr std::uint32_t kMaxDepth = 5;

        struct Level {
            const Registry* registry;
            Position node;
            // 0: the wanted id's run; 1: the nested aggregated objects.
            std::uint32_t mode;
        };

        iterator_common(const Registry& registry, Position start, bool recursive);

        // Moves to the first valid position at or after the current one;
        // returns the depth (0 when exhausted).
        std::uint32_t nextValid(const VoClassID* id);
        // Steps past the current position and finds the next valid one.
        std::uint32_t advance(const VoClassID* id);

        Level* getCurrent() { return m_depth ? &m_levels[m_depth - 1] : nullptr; }
        const Level* getCurrent() const { return m_depth ? &m_levels[m_depth - 1] : nullptr; }
        void* getValue() const { return m_depth ? m_levels[m_depth - 1].node->second : nullptr; }

        bool operator==(const iterator_common& other) const;
        bool operator!=(const iterator_common& other) const { return !(*this == other); }

    private:
        bool m_recursive;
        std::uint32_t m_depth;
        Level m_levels[kMaxDepth];
    };

    // Iterates the objects of type T (registered under T's id or a
    // descendant's).
    template <class T>
    class iterator {
    public:
        iterator(const iterator_common& common) : m_common(common) {}
        T* operator*() const { return static_cast<T*>(m_common.getValue()); }
        iterator& operator++() {
            m_common.advance(voClassIdOf<T>());
            return *this;
        }
        bool operator==(const iterator& other) const { return m_common == other.m_common; }
        bool operator!=(const iterator& other) const { return !(m_common == other.m_common); }

    private:
        iterator_common m_common;
    };

    template <class T>
    struct range {
        iterator<T> first;
        iterator<T> last;
        iterator<T> begin() const { return first; }
        iterator<T> end() const { return last; }
    };

    explicit VoAggregatedObject(VoIAllocPool& pool);
    virtual const VoClassID* getClassID() const { return &s_baseClassID; }
    virtual ~VoAggregatedObject() = default;
    virtual void objectChanged(bool) {}

    VoAggregatedObject(const VoAggregatedObject&) = delete;
    VoAggregatedObject& operator=(const VoAggregatedObject&) = delete;

    // Registers under `id` and every ancestor; failures are skipped silently.
    void addObject(const VoClassID* id, void* object);
    // True only when an entry was removed at every level of the id's chain.
    bool removeObject(const VoClassID* id, void* object);
    void debugPrint(VoILog& log) const;

    const Registry& getRegistry() const { return m_registry; }

    iterator_common beginCommon(const VoClassID* id, bool recursive) const {
        iterator_common it(m_registry, m_registry.find(id), recursive);
        it.nextValid(id);
        return it;
    }
    iterator_common endCommon(const VoClassID* id) const {
        iterator_common it(m_registry, m_registry.end(), false);
        it.nextValid(id);
        return it;
    }

    template <class T>
    range<T> objects(bool recursive) const {
        return {iterator<T>(beginCommon(voClassIdOf<T>(), recursive)), iterator<T>(endCommon(voClassIdOf<T>()))};
    }

    template <class T>
    T* findFirst(bool recursive) const {
        return static_cast<T*>(beginCommon(voClassIdOf<T>(), recursive).getValue());
    }

private:
    Registry m_registry;
    // The bucket table could not be allocated: nothing is ever registered.
    bool m_withoutTable;
};

}  // namespace vorn
