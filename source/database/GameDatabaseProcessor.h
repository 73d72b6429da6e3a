#pragma once
// The game's front door to the engine database: a data-set processor that
// builds it from the schema, fills it, layers extensions and patches over
// it, loads restrictions, dynamic tables and queries, and publishes it once
// everything is there.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/dataset/VoIDataSetDataProcessor.h"
#include "core/kernel/VoErrno.h"
#include "update/VoUpdateable.h"

namespace vorn {
class VoIAllocPool;
class VoGameResource;
class VoXmlTreeIterator;
class VoDataSetDataPackageBinary;
namespace database {
class Database;
class RestrictionsManager;
}  // namespace database
}  // namespace vorn

namespace game {

class DatabaseChecksumMonitor;

namespace database {

class DatabaseListener {
public:
    virtual ~DatabaseListener() = default;
    virtual void databasePopulated(vorn::database::Database* database) = 0;
    virtual void databaseUninitialised() = 0;
    virtual const char* getDatabaseListenerName() const = 0;
};

// Registered with the update task's manager so the queries can be looked at.
class QueryExposure : public vorn::VoUpdateable {
public:
    QueryExposure() { s_instance = this; }
    ~QueryExposure() override {
        if (s_instance == this) s_instance = nullptr;
    }
    void update(const double&) override {}
    // The debug query and the column its rows are keyed by; longer texts
    // are refused and leave the old one.
    static constexpr std::size_t kQueryCapacity = 512;
    static constexpr std::size_t kKeyColumnCapacity = 64;
    bool setQuery(const char* text) { return copyText(m_query, kQueryCapacity, text); }
    bool setKeyColumn(const char* name) { return copyText(m_keyColumn, kKeyColumnCapacity, name); }
    const char* getQuery() const { return m_query; }
    const char* getKeyColumn() const { return m_keyColumn; }
    static QueryExposure* s_instance;

private:
    static bool copyText(char* to, std::size_t capacity, const char* text) {
        if (!text) return false;
        std::size_t length = 0;
        while (length < capacity && text[length] != '\0') ++length;
        if (length == capacity) return false;
        for (std::size_t i = 0; i <= length; ++i) to[i] = text[i];
        return true;
    }
    char m_query[kQueryCapacity] = {};
    char m_keyColumn[kKeyColumnCapacity] = {};
};

class Database : public vorn::VoIDataSetDataProcessor {
public:
    static constexpr std::uint32_t kMaxListeners = 32;
    static constexpr const char* kProcessorName = "game_database_database";
    static const char* const s_packageTypeMainGame;  // "main_game"
    static const char* const s_packageTypeDLC;       // "extension"
    static Database* s_instance;

    Database(vorn::VoIAllocPool& pool, DatabaseChecksumMonitor* checksumMonitor, vorn::VoGameResource& gameResource);
    ~Database() override;

    vorn::VOerrno process(vorn::VoIDataSetDataPackage& package) override;

    void markDatabaseAsPopulated();
    void uninitialise();
    bool hasDLCAndPatchBeenProcessed() const { return m_patchProcessed.load() && m_dlcProcessed.load(); }
    void notifyListenersDatabasePopulated();
    void restrictionsWillBeReloaded();

    // False when the list is full or the listener is there already. A
    // listener added after publication hears databasePopulated at once.
    bool addListener(DatabaseListener* listener);
    void removeListener(DatabaseListener* listener);
    std::uint32_t getListenerCount() const { return m_listenerCount; }

    vorn::database::Database* getDatabase() const { return m_database; }
    bool isMarkedPopulated() const { return m_markedPopulated.load(); }
    bool isPopulated() const { return m_populated.load(); }
    bool isBaseRestrictionsProcessed() const { return m_baseRestrictionsProcessed.load(); }
    bool isDynamicSchemaProcessed() const { return m_dynamicSchemaProcessed.load(); }
    bool isDLCProcessed() const { return m_dlcProcessed.load(); }
    bool isPatchProcessed() const { return m_patchProcessed.load(); }

private:
    vorn::VOerrno processBinary(vorn::VoDataSetDataPackageBinary& package, const char* name);
    vorn::VOerrno processXml(vorn::VoIDataSetDataPackage& package, vorn::VoXmlTreeIterator& root, const char* name);
    vorn::VOerrno processRestrictions(vorn::VoIDataSetDataPackage& package, vorn::VoXmlTreeIterator& root,
                                      const char* name);
    // Whether the "packages" row of the extension says to leave its data out.
    bool skipsDatabaseProcessing(int extensionId) const;

    vorn::VoIAllocPool& m_pool;
    vorn::database::Database* m_database = nullptr;
    DatabaseListener* m_listeners[kMaxListeners] = {};
    std::uint32_t m_listenerCount = 0;
    // Set on the data-set thread and read by the front end's jobs.
    std::atomic<bool> m_markedPopulated{false};
    std::atomic<bool> m_populated{false};
    std::atomic<bool> m_baseRestrictionsProcessed{false};
    std::atomic<bool> m_dynamicSchemaProcessed{false};
    unsigned char* m_databaseBuffer = nullptr;
    std::uint64_t m_databaseBufferSize = 0;
    DatabaseChecksumMonitor* m_checksumMonitor;
    vorn::VoGameResource& m_gameResource;
    std::atomic<bool> m_dlcProcessed{false};
    std::atomic<bool> m_patchProcessed{false};
};

}  // namespace database
}  // namespace game
