#include "database/GameDatabaseProcessor.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "DatabaseChecksumMonitor.h"
#include "core/dataset/VoDataSetManager.h"
#include "core/dataset/VoIDataSetDataPackage.h"
#include "core/kernel/VoGameResource.h"
#include "core/kernel/VoString.h"
#include "core/memory/VoIAllocPool.h"
#include "core/xml/VoXmlTree.h"
#include "database/Database.h"
#include "database/RestrictionsManager.h"

// The two bindings are defined with the update task's game resource.

namespace game::database {

const char* const Database::s_packageTypeMainGame = "main_game";
const char* const Database::s_packageTypeDLC = "extension";
Database* Database::s_instance = nullptr;
QueryExposure* QueryExposure::s_instance = nullptr;

namespace {

using vorn::VO_EDOOFUS;
using vorn::VO_EINPROGRESS;
using vorn::VO_EOK;
using vorn::VO_EPERM;

bool startsWith(const char* text, const char* prefix) { return strncasecmp(text, prefix, std::strlen(prefix)) == 0; }
bool equals(const char* text, const char* other) { return strcasecmp(text, other) == 0; }

// "patch" followed by exactly ",waitForDLC".
bool waitsForDLC(const char* name) { return equals(name + 5, ",waitForDLC"); }

// The extension id after "dlc_", read as C reads an integer of any base.
int extensionIdOf(const char* name) { return static_cast<int>(std::strtol(name + 4, nullptr, 0)); }

}  // namespace

Database::Database(vorn::VoIAllocPool& pool, DatabaseChecksumMonitor* checksumMonitor,
                   vorn::VoGameResource& gameResource)
    : vorn::VoIDataSetDataProcessor(vorn::VoGlobalDataSetManager::it(), kProcessorName),
      m_pool(pool),
      m_checksumMonitor(checksumMonitor),
      m_gameResource(gameResource) {
    s_instance = this;
}

Database::~Database() {
    // No package may arrive while the engine database goes.
    leave();
    m_listenerCount = 0;
    if (m_gameResource.get<vorn::database::Database>() == m_database) {
        m_gameResource.set<vorn::database::Database>(nullptr);
        m_gameResource.set<vorn::database::RestrictionsManager>(nullptr);
    }
    if (m_database != nullptr) {
        m_database->~Database();
        m_pool.deallocate(m_database);
        m_database = nullptr;
    }
    if (s_instance == this) s_instance = nullptr;
}

bool Database::skipsDatabaseProcessing(int extensionId) const {
    const vorn::database::Table* packages = m_database->getTable("packages");
    if (packages == nullptr) return false;
    vorn::database::Table::Iterator row(*packages);
    if (!row.initialise("extension_id", &extensionId, true) || *row == nullptr) return false;
    bool skip = false;
    if (packages->getValue(skip, *row, "skip_database_processing") != VO_EOK) return false;
    return skip;
}

vorn::VOerrno Database::process(vorn::VoIDataSetDataPackage& package) {
    const char* name = package.getUserData();
    const char* type = package.getTypeId();
    if (equals(type, vorn::VoDataSetDataPackageBinary::s_typeId))
        return processBinary(static_cast<vorn::VoDataSetDataPackageBinary&>(package), name);
    if (equals(type, vorn::VoDataSetDataPackageXml::s_typeId)) {
        vorn::VoXmlTreeIterator root = static_cast<vorn::VoDataSetDataPackageXml&>(package).getXmlTreeIterator();
        return processXml(package, root, name);
    }
    if (equals(type, vorn::VoDataSetDataPackageDataSet::s_typeId)) {
        if (equals(name, "dlc")) {
            m_dlcProcessed.store(true);
            return VO_EOK;
        }
        if (equals(name, "patch")) {
            m_patchProcessed.store(true);
            return VO_EOK;
        }
        return vorn::voErrnoSilent(VO_EPERM);
    }
    if (equals(type, vorn::VoDataSetDataPackageCall::s_typeId)) {
        if (startsWith(name, "patch") && waitsForDLC(name) && !m_dlcProcessed.load()) return VO_EINPROGRESS;
        return VO_EOK;
    }
    return vorn::voErrnoSilent(VO_EPERM);
}

vorn::VOerrno Database::processBinary(vorn::VoDataSetDataPackageBinary& package, const char* name) {
    if (m_database == nullptr) return VO_EINPROGRESS;
    vorn::VoBuffer* held = package.getBuffer();
    unsigned char* buffer = held != nullptr ? held->data : nullptr;
    const unsigned long size = static_cast<unsigned long>(package.getSize());
    // The engine database keeps a base or extension buffer it took; the
    // package must then forget it rather than give it back.
    auto handOver = [&package, held]() {
        if (held == nullptr) return;
        held->data = nullptr;
        held->size = 0;
        (void)package;
    };

    if (equals(name, "database")) {
        m_databaseBuffer = buffer;
        m_databaseBufferSize = size;
        const vorn::VOerrno result = m_database->populate(package.getPool(), buffer, size);
        if (buffer != nullptr && m_database->getMainBlock().data == buffer) handOver();
        if (result != VO_EOK) return VO_EDOOFUS;
        m_populated.store(true);
        return VO_EOK;
    }
    if (startsWith(name, "patch")) {
        if (!m_populated.load()) return VO_EINPROGRESS;
        if (waitsForDLC(name) && !m_dlcProcessed.load()) return VO_EINPROGRESS;
        const vorn::VOerrno result = m_database->patch(buffer, size);
        package.releaseBuffer();
        return result != VO_EOK ? VO_EDOOFUS : VO_EOK;
    }
    if (startsWith(name, "dlc_")) {
        if (!m_populated.load()) return VO_EINPROGRESS;
        const int id = extensionIdOf(name);
        if (skipsDatabaseProcessing(id)) {
            package.releaseBuffer();
            return VO_EOK;
        }
        const bool had = m_database->hasExtension(id);
        const vorn::VOerrno result = m_database->addExtension(package.getPool(), buffer, size, id);
        if (!had && m_database->hasExtension(id)) handOver();
        return result != VO_EOK ? VO_EDOOFUS : VO_EOK;
    }
    return VO_EOK;
}

vorn::VOerrno Database::processXml(vorn::VoIDataSetDataPackage& package, vorn::VoXmlTreeIterator& root,
                                   const char* name) {
    if (equals(name, "schema")) {
        if (m_database != nullptr) return vorn::voErrnoSilent(VO_EDOOFUS);
        void* memory = m_pool.allocate(sizeof(vorn::database::Database), alignof(vorn::database::Database));
        if (memory != nullptr) m_database = new (memory) vorn::database::Database(m_pool, root, 0);
        return VO_EOK;
    }
    if (equals(name, "database")) {
        if (m_database == nullptr) return VO_EINPROGRESS;
        if (m_database->populate(root) != VO_EOK) return VO_EDOOFUS;
        m_populated.store(true);
        return VO_EOK;
    }
    if (startsWith(name, "patch")) {
        if (m_database == nullptr || !m_populated.load()) return VO_EINPROGRESS;
        if (waitsForDLC(name) && !m_dlcProcessed.load()) return VO_EINPROGRESS;
        return m_database->patch(root) != VO_EOK ? VO_EDOOFUS : VO_EOK;
    }
    if (startsWith(name, "dlc_")) {
        if (m_database == nullptr || !m_populated.load()) return VO_EINPROGRESS;
        const int id = extensionIdOf(name);
        if (skipsDatabaseProcessing(id)) return VO_EOK;
        return m_database->addExtension(root, id, static_cast<vorn::database::Table::DuplicateBehaviour>(0)) !=
                       VO_EOK
                   ? VO_EDOOFUS
                   : VO_EOK;
    }
    if (equals(name, "base_restrictions")) {
        if (!m_markedPopulated.load() || m_database == nullptr) return VO_EINPROGRESS;
        m_database->getRestrictionsManager().processRestrictionsFile(root, 0);
        m_baseRestrictionsProcessed.store(true);
        return VO_EOK;
    }
    if (startsWith(name, "restrictions")) return processRestrictions(package, root, name);
    if (equals(name, "dynamic_schema")) {
        if (m_database == nullptr || !m_populated.load()) return VO_EINPROGRESS;
        m_database->createDynamicTables(root);
        m_dynamicSchemaProcessed.store(true);
        return VO_EOK;
    }
    if (equals(name, "queries")) {
        if (m_database == nullptr || !m_dynamicSchemaProcessed.load()) return VO_EINPROGRESS;
        m_database->loadQueries(root);
        return VO_EOK;
    }
    return VO_EOK;
}

vorn::VOerrno Database::processRestrictions(vorn::VoIDataSetDataPackage& package, vorn::VoXmlTreeIterator& root,
                                            const char* name) {
    if (!m_markedPopulated.load() || !m_baseRestrictionsProcessed.load() || m_database == nullptr)
        return VO_EINPROGRESS;

    // The file is named <anything>_<extension id>.<extension>.
    char path[260];
    std::strncpy(path, package.getPath(), sizeof path - 1);
    path[sizeof path - 1] = '\0';
    char* dot = std::strrchr(path, '.');
    if (dot == nullptr) return vorn::voErrnoSilent(vorn::VO_EINVAL), VO_EOK;
    *dot = '\0';
    const char* underscore = std::strrchr(path, '_');
    if (underscore == nullptr) return vorn::voErrnoSilent(vorn::VO_EINVAL), VO_EOK;
    const int id = static_cast<int>(std::strtol(underscore + 1, nullptr, 10));

    if (!skipsDatabaseProcessing(id) && !m_database->hasExtension(id)) return VO_EOK;

    // The group key is the name after "restrictions" and its separator; a
    // name too short for one has the empty key, which no group has.
    unsigned long group = 0;
    const std::size_t length = std::strlen(name);
    if (length > 13) {
        const vorn::VoStringStatic<32u> key(name + 13);
        if (const vorn::VoDataSetParameterMap* parameters = package.getParameters()) {
            auto found = parameters->find(key);
            if (found != parameters->end() && std::strcmp(found->first.c_str(), key.c_str()) == 0)
                group = found->second;
        }
    }
    m_database->getRestrictionsManager().processRestrictionsFile(root, static_cast<unsigned int>(group));
    return VO_EOK;
}

void Database::markDatabaseAsPopulated() {
    if (!m_populated.load() || !m_dlcProcessed.load() || !m_patchProcessed.load() ||
        !m_dynamicSchemaProcessed.load() || m_markedPopulated.load() || m_database == nullptr)
        return;
    m_database->collapseExtensions();
    m_markedPopulated.store(true);
    m_gameResource.set<vorn::database::Database>(m_database);
    m_gameResource.set<vorn::database::RestrictionsManager>(&m_database->getRestrictionsManager());
    if (m_checksumMonitor == nullptr) return;
    const auto& main = m_database->getMainBlock();
    m_checksumMonitor->monitor(main.data, static_cast<unsigned long>(main.dataSize), main.id);
    for (std::uint64_t i = 0; i < m_database->getExtensionCount(); ++i) {
        const vorn::database::Database::Layer* layer = m_database->getExtensionLayer(i);
        // A layer read from a document has no buffer to watch.
        if (layer == nullptr || layer->data == nullptr) continue;
        m_checksumMonitor->monitor(layer->data, static_cast<unsigned long>(layer->dataSize), layer->id);
    }
}

void Database::uninitialise() {
    if (!m_markedPopulated.load()) return;
    if (m_checksumMonitor != nullptr) {
        m_checksumMonitor->stopMonitoring(m_database->getMainBlock().id);
        for (std::uint64_t i = 0; i < m_database->getExtensionCount(); ++i) {
            const vorn::database::Database::Layer* layer = m_database->getExtensionLayer(i);
            if (layer != nullptr && layer->data != nullptr) m_checksumMonitor->stopMonitoring(layer->id);
        }
    }
    for (std::uint32_t i = 0; i < m_listenerCount; ++i) m_listeners[i]->databaseUninitialised();
    m_markedPopulated.store(false);
    m_gameResource.set<vorn::database::Database>(nullptr);
    m_gameResource.set<vorn::database::RestrictionsManager>(nullptr);
    m_dlcProcessed.store(false);
    m_patchProcessed.store(false);
    m_populated.store(false);
    m_baseRestrictionsProcessed.store(false);
    m_dynamicSchemaProcessed.store(false);
    m_database->getRestrictionsManager().clear();
    m_database->uninitialise();
}

void Database::notifyListenersDatabasePopulated() {
    for (std::uint32_t i = 0; i < m_listenerCount; ++i) m_listeners[i]->databasePopulated(m_database);
}

void Database::restrictionsWillBeReloaded() {
    for (std::uint32_t i = 0; i < m_listenerCount; ++i) m_listeners[i]->databaseUninitialised();
}

bool Database::addListener(DatabaseListener* listener) {
    if (listener == nullptr || m_listenerCount >= kMaxListeners) return false;
    for (std::uint32_t i = 0; i < m_listenerCount; ++i)
        if (m_listeners[i] == listener) return false;
    m_listeners[m_listenerCount++] = listener;
    if (m_markedPopulated.load()) listener->databasePopulated(m_database);
    return true;
}

void Database::removeListener(DatabaseListener* listener) {
    for (std::uint32_t i = 0; i < m_listenerCount; ++i) {
        if (m_listeners[i] != listener) continue;
        for (std::uint32_t j = i + 1; j < m_listenerCount; ++j) m_listeners[j - 1] = m_listeners[j];
        --m_listenerCount;
        return;
    }
}

}  // namespace game::database
