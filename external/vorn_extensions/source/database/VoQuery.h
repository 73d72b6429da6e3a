#pragma once
// Named queries: read from the query document, kept in the database under
// their names and found by name. The query language's compiler is not
// built yet: a query keeps its name, its variables and no plan, so every
// iteration over it is empty.

#include <cstdint>

#include "core/kernel/VoErrno.h"
#include "core/memory/VoIAllocPool.h"

namespace vorn::database {

class Database;
class VoITableExpression;
class VoIStatement;

class VoQuery {
public:
    static constexpr std::uint32_t kNameCapacity = 32;
    static constexpr std::uint32_t kUserVariables = 8;

    // A missing name gives the empty name; a longer one is cut to 31
    // characters. Without a compiler, a text leaves the query empty.
    VoQuery(VoIAllocPool& pool, const char* name, Database& database, const char* text, bool print);
    VoQuery(const VoQuery&) = delete;
    VoQuery& operator=(const VoQuery&) = delete;

    const char* getName() const { return m_name; }
    VoIAllocPool& getPool() const { return m_pool; }
    Database& getDatabase() const { return m_database; }
    // Null when there is nothing to iterate.
    VoITableExpression* getPlan() const { return m_plan; }
    VoIStatement* getStatement() const { return m_statement; }

    // Indexes above 7 are ignored.
    void setUserVariable(std::uint32_t index, int value);
    // False while the variable was never set.
    bool getUserVariable(std::uint32_t index, int& value) const;
    std::uint8_t getUsedVariableMask() const { return m_usedVariables; }

private:
    friend class VoQueryMap;

    char m_name[kNameCapacity] = {};
    VoITableExpression* m_plan = nullptr;
    VoIStatement* m_statement = nullptr;
    VoIAllocPool& m_pool;
    Database& m_database;
    int m_variables[kUserVariables] = {};
    std::uint8_t m_variablesSet = 0;
    std::uint8_t m_usedVariables = 0;
    // The next query of the same bucket.
    VoQuery* m_next = nullptr;
};

// Queries by name: buckets by djb2 over the name (signed characters), each
// in strcmp order with a new query before the equal ones, so that the one
// loaded last is found. The buckets double once they hold more than four
// queries each on average.
class VoQueryMap {
public:
    static constexpr std::uint32_t kMaximumQueries = 65535;
    static constexpr std::uint32_t kInitialBuckets = 16;

    explicit VoQueryMap(VoIAllocPool& pool) : m_pool(pool) {}
    // Destroys the queries it holds.
    ~VoQueryMap() { clear(); }
    VoQueryMap(const VoQueryMap&) = delete;
    VoQueryMap& operator=(const VoQueryMap&) = delete;

    // VO_ENOSPC past 65,535 queries, VO_ENOMEM without buckets; the map
    // then does not hold the query.
    VOerrno insert(VoQuery& query);
    VoQuery* find(const char* name) const;
    // Destroys every query and gives the buckets back.
    void clear();

    std::uint32_t size() const { return m_count; }
    std::uint32_t getBucketCount() const { return m_bucketCount; }

private:
    VOerrno resize(std::uint32_t buckets);

    VoIAllocPool& m_pool;
    VoQuery** m_buckets = nullptr;
    std::uint32_t m_bucketCount = 0;
    std::uint32_t m_count = 0;
};

}  // namespace vorn::database
