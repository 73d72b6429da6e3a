#include "database/VoQuery.h"

#include <cstring>
#include <new>

#include "core/kernel/VoHashingFunctor.h"
#include "core/kernel/VoString.h"
#include "core/xml/VoXmlTree.h"
#include "database/Database.h"

namespace vorn::database {

VoQuery::VoQuery(VoIAllocPool& pool, const char* name, Database& database, const char*, bool)
    : m_pool(pool), m_database(database) {
    voStrCopy(m_name, name ? name : "", kNameCapacity);
}

void VoQuery::setUserVariable(std::uint32_t index, int value) {
    if (index >= kUserVariables) return;
    m_variables[index] = value;
    m_variablesSet = static_cast<std::uint8_t>(m_variablesSet | (1u << index));
}

bool VoQuery::getUserVariable(std::uint32_t index, int& value) const {
    if (index >= kUserVariables || !(m_variablesSet & (1u << index))) return false;
    value = m_variables[index];
    return true;
}

VOerrno VoQueryMap::resize(std::uint32_t buckets) {
    auto* table = static_cast<VoQuery**>(m_pool.allocate(buckets * sizeof(VoQuery*), alignof(VoQuery*)));
    if (!table) return voErrnoSilent(VO_ENOMEM);
    for (std::uint32_t i = 0; i < buckets; ++i) table[i] = nullptr;
    // Relinked bucket by bucket, each chain kept in its order: equal names
    // stay newest first.
    for (std::uint32_t b = 0; b < m_bucketCount; ++b) {
        for (VoQuery* query = m_buckets[b]; query;) {
            VoQuery* next = query->m_next;
            VoQuery** link = &table[voHashString(query->m_name) % buckets];
            while (*link && std::strcmp((*link)->m_name, query->m_name) <= 0) link = &(*link)->m_next;
            query->m_next = *link;
            *link = query;
            query = next;
        }
    }
    if (m_buckets) m_pool.deallocate(m_buckets);
    m_buckets = table;
    m_bucketCount = buckets;
    return VO_EOK;
}

VOerrno VoQueryMap::insert(VoQuery& query) {
    if (m_count >= kMaximumQueries) return voErrnoSilent(VO_ENOSPC);
    if (!m_buckets) {
        if (VOerrno result = resize(kInitialBuckets)) return result;
    } else if (m_count + 1 > 4 * m_bucketCount) {
        resize(m_bucketCount * 2);  // a refused growth keeps the old buckets
    }
    VoQuery** link = &m_buckets[voHashString(query.m_name) % m_bucketCount];
    while (*link && std::strcmp((*link)->m_name, query.m_name) < 0) link = &(*link)->m_next;
    query.m_next = *link;
    *link = &query;
    ++m_count;
    return VO_EOK;
}

VoQuery* VoQueryMap::find(const char* name) const {
    if (!name || !m_buckets) return nullptr;
    for (VoQuery* query = m_buckets[voHashString(name) % m_bucketCount]; query; query = query->m_next) {
        const int order = std::strcmp(query->m_name, name);
        if (order == 0) return query;
        if (order > 0) break;
    }
    return nullptr;
}

void VoQueryMap::clear() {
    for (std::uint32_t b = 0; b < m_bucketCount; ++b)
        for (VoQuery* query = m_buckets[b]; query;) {
            VoQuery* next = query->m_next;
            VoIAllocPool& pool = query->m_pool;
            query->~VoQuery();
            pool.deallocate(query);
            query = next;
        }
    if (m_buckets) m_pool.deallocate(m_buckets);
    m_buckets = nullptr;
    m_bucketCount = 0;
    m_count = 0;
}

void Database::loadQueries(VoXmlTreeIterator& root) {
    for (VoXmlTreeIterator it = root.enumChildren(VoXmlTreeNodeType::Element, "query"); it.isValid(); ++it) {
        void* memory = m_pool.allocate(sizeof(VoQuery), alignof(VoQuery));
        if (!memory) {
            voErrnoSilent(VO_ENOMEM);
            continue;
        }
        auto* query = new (memory) VoQuery(m_pool, it.getAttribute("name"), *this, it.getAttribute("src"), false);
        // A query the map cannot hold is left out, and given back.
        if (m_queries.insert(*query) != VO_EOK) {
            query->~VoQuery();
            m_pool.deallocate(memory);
        }
    }
}

VoQuery* Database::findQuery(const char* name) const { return m_queries.find(name); }

}  // namespace vorn::database
