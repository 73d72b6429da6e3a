#pragma once
// Hash table whose entries all live in one list, grouped by bucket in index
// order and ascending by key inside a bucket; a table of n list positions
// marks where each of the n - 1 buckets starts.

#include <cstdint>

#include "core/kernel/VoArray.h"
#include "core/kernel/VoErrno.h"
#include "core/kernel/VoHashingFunctor.h"
#include "core/kernel/VoList.h"
#include "core/kernel/VoPair.h"

namespace vorn {

template <class K, class V, class Hash = VoHashingFunctor<K>, class Compare = VoHashCompareFunctor<K>>
class VoHashMap {
public:
    using Entry = VoPair<K, V>;
    using EntryList = VoList<Entry>;
    using iterator = typename EntryList::iterator;
    using const_iterator = typename EntryList::const_iterator;

    VoHashMap(VoIAllocPool& pool, std::uint64_t initialSize, std::uint64_t maximumEntries, float maximumLoad,
              bool duplicatesAllowed)
        : m_duplicatesAllowed(duplicatesAllowed),
          m_initialSize(initialSize),
          m_maximumEntries(maximumEntries),
          m_maximumLoad(maximumLoad),
          m_entries(pool),
          m_table(pool) {
        if (initialSize != 0 && m_table.capacitySet(initialSize, kVoContainerUnlimited) == VO_EOK)
            m_table.resize(initialSize, m_entries.end());
    }
    ~VoHashMap() { m_table.capacitySet(0, kVoContainerUnlimited); }
    VoHashMap(const VoHashMap&) = delete;
    VoHashMap& operator=(const VoHashMap&) = delete;

    std::uint64_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    std::uint64_t tableSize() const { return m_table.size(); }
    bool duplicatesAllowed() const { return m_duplicatesAllowed; }
    std::uint64_t maximumEntries() const { return m_maximumEntries; }
    float maximumLoad() const { return m_maximumLoad; }
    std::uint64_t initialSize() const { return m_initialSize; }
    const EntryList& entries() const { return m_entries; }

    iterator begin() { return m_entries.begin(); }
    iterator end() { return m_entries.end(); }
    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }

    // The table position of a key's bucket (valid with at least 2 slots).
    std::uint64_t bucketOf(const K& key) const { return m_hash(key) % (m_table.size() - 1); }

    VOerrno insert(const Entry& entry, iterator* inserted = nullptr) {
        if (m_entries.size() >= m_maximumEntries) return VO_ENOSPC;
        const std::uint64_t slots = m_table.size();
        const float load = slots < 2 ? 4294967296.0f : static_cast<float>(m_entries.size()) / static_cast<float>(slots);
        // Without a bucket nothing can go in, whatever the maximum load says.
        if (load > m_maximumLoad || slots < 2) {
            resize(slots >= 2 ? slots * 2 : 2);
            if (m_table.size() < 2) return VO_ENOMEM;
        }
        const std::uint64_t bucket = bucketOf(entry.first);
        iterator position;
        if (!placement(bucket, entry.first, position)) return VO_EEXIST;
        iterator node;
        if (VOerrno result = m_entries.insert(position, entry, &node)) return result;
        if (position == m_table[bucket]) takeBucketStart(bucket, position, node);
        if (inserted) *inserted = node;
        return VO_EOK;
    }

    // Relinks every entry into a table of the new length; nothing is copied
    // and nothing can be lost on the way.
    VOerrno resize(std::uint64_t slots) {
        // Entries need at least one bucket.
        if (slots < 2 && !m_entries.empty()) slots = 2;
        VOerrno result = VO_EOK;
        if (slots > m_table.capacity()) {
            result = m_table.reserve(slots);
        } else if (slots < m_table.size()) {
            result = m_table.capacitySet(slots, m_table.maximum());
        }
        if (result != VO_EOK) return result;  // the table and the entries stay as they were
        m_table.clear();
        m_table.resize(slots, m_entries.end());
        VoListLinks* chain = m_entries.detachAll();
        while (chain) {
            VoListLinks* next = chain->next;
            iterator node(chain);
            const std::uint64_t bucket = bucketOf(node->first);
            iterator position;
            placement(bucket, node->first, position, true);
            m_entries.linkDetached(chain, position);
            if (position == m_table[bucket]) takeBucketStart(bucket, position, node);
            chain = next;
        }
        return VO_EOK;
    }

    // Removes the first entry of the key's run.
    VOerrno remove(const K& key) {
        iterator node = find(key);
        if (node == end()) return VO_ENOENT;
        erase(node);
        return VO_EOK;
    }

    // Removes the entry at a position; returns the one after it.
    iterator erase(iterator node) {
        iterator next = node;
        ++next;
        const std::uint64_t bucket = bucketOf(node->first);
        for (std::uint64_t slot = bucket + 1; slot-- > 0 && m_table[slot] == node;) m_table[slot] = next;
        m_entries.remove(node);
        return next;
    }

    void removeAll() {
        m_entries.removeAll();
        for (iterator& slot : m_table) slot = m_entries.end();
    }

    iterator find(const K& key) { return iterator(findLinks(key)); }
    const_iterator find(const K& key) const { return const_iterator(findLinks(key)); }

    std::uint64_t count(const K& key) const {
        std::uint64_t n = 0;
        for (const_iterator node = find(key); node != end() && equal(node->first, key); ++node) ++n;
        return n;
    }

    // Copies the settings and the entries, in the same order.
    VOerrno assign(const VoHashMap& other) {
        if (&other == this) return voErrnoSilent(VO_EINVAL);
        if (VOerrno result = m_entries.capacitySetIncrease(
                other.size() > m_entries.capacity() ? other.size() : m_entries.capacity(), m_entries.maximum()))
            return result;
        if (other.m_table.size() > m_table.capacity())
            if (VOerrno result = m_table.reserve(other.m_table.size())) return result;
        m_duplicatesAllowed = other.m_duplicatesAllowed;
        m_initialSize = other.m_initialSize;
        m_maximumEntries = other.m_maximumEntries;
        m_maximumLoad = other.m_maximumLoad;
        m_entries.removeAll();
        for (const Entry& entry : other.m_entries) m_entries.pushBack(entry);
        m_table.clear();
        m_table.resize(other.m_table.size(), m_entries.end());
        std::uint64_t nextBucket = 0;
        for (iterator node = m_entries.begin(); node != m_entries.end(); ++node) {
            const std::uint64_t bucket = bucketOf(node->first);
            while (nextBucket <= bucket) m_table[nextBucket++] = node;
        }
        return VO_EOK;
    }

    // For tests and debugging: the list position the slot holds.
    const_iterator slot(std::uint64_t index) const { return m_table[index]; }

private:
    bool equal(const K& a, const K& b) const { return !m_less(a, b) && !m_less(b, a); }

    VoListLinks* findLinks(const K& key) const {
        if (m_table.size() < 2) return endLinks();
        const std::uint64_t bucket = bucketOf(key);
        const iterator stop = m_table[bucket + 1];
        for (iterator node = m_table[bucket]; node != stop; ++node) {
            if (m_less(node->first, key)) continue;
            return m_less(key, node->first) ? endLinks() : node.links();
        }
        return endLinks();
    }
    VoListLinks* endLinks() const { return const_cast<EntryList&>(m_entries).end().links(); }

    // Where a key goes in its bucket: after the last smaller key, or before
    // the last equal one. False for a duplicate the map refuses.
    bool placement(std::uint64_t bucket, const K& key, iterator& position, bool relinking = false) {
        const iterator start = m_table[bucket];
        position = m_table[bucket + 1];
        while (position != start) {
            iterator previous = position;
            --previous;
            if (m_less(key, previous->first)) {
                position = previous;
                continue;
            }
            if (m_less(previous->first, key)) break;
            if (!m_duplicatesAllowed && !relinking) return false;
            position = previous;
            break;
        }
        return true;
    }

    // A node that became the first of its bucket starts it and every empty
    // bucket before it.
    void takeBucketStart(std::uint64_t bucket, iterator oldStart, iterator node) {
        for (std::uint64_t slot = bucket + 1; slot-- > 0 && m_table[slot] == oldStart;) m_table[slot] = node;
    }

    bool m_duplicatesAllowed;
    std::uint64_t m_initialSize;
    std::uint64_t m_maximumEntries;
    float m_maximumLoad;
    EntryList m_entries;
    VoArray<iterator> m_table;
    Hash m_hash;
    Compare m_less;
};

}  // namespace vorn
