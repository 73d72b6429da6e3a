#pragma once
// The career's awards, read from the database and found by id. The database
// holds none yet: every look-up finds nothing.

namespace vorn {
class VoGameResource;
class VoIAllocPool;
class VoLanguageStringHandler;
}  // namespace vorn

namespace game {
namespace database {
class Database;
}

class Awards {
public:
    Awards(vorn::VoIAllocPool& pool, database::Database* database, vorn::VoGameResource& gameResource,
           const vorn::VoLanguageStringHandler& languages)
        : m_pool(pool), m_database(database), m_gameResource(gameResource), m_languages(languages) {}
    Awards(const Awards&) = delete;
    Awards& operator=(const Awards&) = delete;

    // The award of that id, or null.
    const void* findAward(int) const { return nullptr; }

private:
    [[maybe_unused]] vorn::VoIAllocPool& m_pool;
    [[maybe_unused]] database::Database* m_database;
    [[maybe_unused]] vorn::VoGameResource& m_gameResource;
    [[maybe_unused]] const vorn::VoLanguageStringHandler& m_languages;
};

}  // namespace game
