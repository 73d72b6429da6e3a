#include "ZNDX/Core/PLinkResolver.h"

#include <cstring>

#include "ZNDX/Core/PDatabase.h"
#include "ZNDX/Core/PPrintf.h"
#include "ZNDX/Core/PRwLock.h"
#include "ZNDX/Core/PStream.h"

namespace ZNDX {

PListHead* PLinkResolver::s_databaseDirectoryList = nullptr;
PListElement* PLinkResolver::s_semaphore = nullptr;

namespace {

struct DirectoryNode : PListNode {
    char* directory;
};

bool equalIgnoringCase(const char* a, const char* b, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

bool matchesAlternative(const PDatabase& database, const char* name, const PResourceNameRecord& record,
                        unsigned k) {
    const char* own = database.getName();
    if (!own) return false;
    const std::size_t length = record.end[k] - record.start[k];
    return std::strlen(own) == length && equalIgnoringCase(own, name + record.start[k], length);
}

PDatabase* databaseOf(PListNode* node) { return static_cast<PDatabaseListNode*>(node)->database; }

}  // namespace

PListHead& PLinkResolver::getInternalDatabaseList() {
    static PListHead s_internalDatabaseList;
    return s_internalDatabaseList;
}

PRwLock& PLinkResolver::getInternalDatabaseListRwLock() {
    static PRwLock s_internalDatabaseListRwLock;
    return s_internalDatabaseListRwLock;
}

PListHead& PLinkResolver::readLockDatabaseList() {
    PListHead& list = getInternalDatabaseList();
    getInternalDatabaseListRwLock().getReadLock();
    return list;
}

void PLinkResolver::releaseReadLockDatabaseList() { getInternalDatabaseListRwLock().releaseReadLock(); }

PListHead& PLinkResolver::writeLockDatabaseList() {
    PListHead& list = getInternalDatabaseList();
    getInternalDatabaseListRwLock().getWriteLock();
    return list;
}

void PLinkResolver::releaseWriteLockDatabaseList() { getInternalDatabaseListRwLock().releaseWriteLock(); }

PResult PLinkResolver::addDatabase(const PDatabase* database) {
    auto* node = static_cast<PDatabaseListNode*>(PListHead::allocateNode(sizeof(PDatabaseListNode)));
    if (!node) return PRESULT_OUT_OF_MEMORY;
    node->database = const_cast<PDatabase*>(database);
    writeLockDatabaseList().addHead(*node);
    releaseWriteLockDatabaseList();
    return PRESULT_OK;
}

PDatabase* PLinkResolver::checkIfLoaded(unsigned id) {
    PDatabase* found = nullptr;
    PListHead& list = readLockDatabaseList();
    for (PListNode* node = list.getHead(); node && !found; node = node->next)
        if (databaseOf(node)->getId() == id) found = databaseOf(node);
    releaseReadLockDatabaseList();
    return found;
}

unsigned PLinkResolver::getDatabaseCount() {
    unsigned count = 0;
    PListHead& list = readLockDatabaseList();
    for (PListNode* node = list.getHead(); node; node = node->next) ++count;
    releaseReadLockDatabaseList();
    return count;
}

void PLinkResolver::displayDependencies(const char* filter) {
    PListHead& list = readLockDatabaseList();
    unsigned count = 0;
    for (PListNode* node = list.getHead(); node; node = node->next) ++count;
    if (!filter) ZNDX_PRINTF("%d databases\n", int(count));
    auto** databases =
        count ? static_cast<PDatabase**>(PMalloc(count * sizeof(PDatabase*), __FILE__, __LINE__)) : nullptr;
    if (count && !databases) {
        releaseReadLockDatabaseList();
        return;
    }
    unsigned index = 0;
    for (PListNode* node = list.getHead(); node; node = node->next) databases[index++] = databaseOf(node);
    const auto listed = [&](unsigned id) -> PDatabase* {
        for (unsigned k = 0; k < count; ++k)
            if (databases[k]->getId() == id) return databases[k];
        return nullptr;
    };
    const auto dependsOn = [](const PDatabase& database, unsigned id) {
        for (const PDatabaseIDNode* node = database.getDependencies(); node; node = node->next)
            if (node->id == id) return true;
        return false;
    };
    for (unsigned i = 0; i < count; ++i) {
        PDatabase& database = *databases[i];
        const char* name = database.getName() ? database.getName() : "";
        if (filter && !std::strstr(name, filter)) continue;
        ZNDX_PRINTF("DB %d: '%s' id=%d", int(i), name, int(database.getId()));
        if (PDatabase::s_dependencyListSemaphore) PSemaphore::wait(PDatabase::s_dependencyListSemaphore);
        bool first = true;
        for (const PDatabaseIDNode* node = database.getDependencies(); node; node = node->next)
            if (PDatabase* other = listed(node->id)) {
                if (first) ZNDX_PRINTF("\nDepends on : ");
                first = false;
                ZNDX_PRINTF("%s, ", other->getName() ? other->getName() : "");
            }
        first = true;
        for (unsigned j = 0; j < count; ++j)
            if (dependsOn(*databases[j], database.getId())) {
                if (first) ZNDX_PRINTF("\nDepended on by: ");
                first = false;
                ZNDX_PRINTF("%s, ", databases[j]->getName() ? databases[j]->getName() : "");
            }
        ZNDX_PRINTF("\n\n");
        if (PDatabase::s_dependencyListSemaphore) PSemaphore::signal(PDatabase::s_dependencyListSemaphore);
    }
    PFree(databases);
    releaseReadLockDatabaseList();
}

PResourceNameRecord PLinkResolver::_findResourceName(const char* name) {
    PResourceNameRecord record{};
    if (!name) return record;
    const char* hash = std::strchr(name, '#');
    const std::size_t partLength = hash ? std::size_t(hash - name) : std::strlen(name);
    if (hash == name) {
        record.count = 1;
        return record;
    }
    std::size_t begin = 0;
    while (record.count < 4) {
        std::size_t end = begin;
        if (hash)
            while (end < partLength && name[end] != '|') ++end;
        else
            end = partLength;
        std::size_t base = begin;
        for (std::size_t i = begin; i < end; ++i)
            if (name[i] == '/' || name[i] == '\\') base = i + 1;
        record.start[record.count] = unsigned(base);
        record.end[record.count] = unsigned(end);
        ++record.count;
        if (end >= partLength) break;
        begin = end + 1;
    }
    return record;
}

PResult PLinkResolver::getDatabase(unsigned* ids, unsigned maxCount, const char* name) {
    if (!name) return PRESULT_INVALID_ARGUMENT;
    const PResourceNameRecord record = _findResourceName(name);
    unsigned stored = 0;
    PListHead& list = readLockDatabaseList();
    for (PListNode* node = list.getHead(); node && stored < maxCount; node = node->next)
        for (unsigned k = 0; k < record.count && stored < maxCount; ++k)
            if (matchesAlternative(*databaseOf(node), name, record, k)) ids[stored++] = databaseOf(node)->getId();
    releaseReadLockDatabaseList();
    return PRESULT_OK;
}

PResult PLinkResolver::getDatabase(unsigned& id, const char* name, PDatabase* requester, bool load) {
    id = 0;
    if (!name) return PRESULT_INVALID_ARGUMENT;
    const PResourceNameRecord record = _findResourceName(name);
    PListHead& list = readLockDatabaseList();
    for (PListNode* node = list.getHead(); node && !id; node = node->next)
        for (unsigned k = 0; k < record.count && !id; ++k)
            if (matchesAlternative(*databaseOf(node), name, record, k)) id = databaseOf(node)->getId();
    releaseReadLockDatabaseList();
    if (id) return PRESULT_OK;
    if (!load) return PRESULT_NOT_FOUND;
    PStream* stream = getStream(name, true, requester, false);
    if (!stream) return PRESULT_FILE_NOT_OPENED;
    const PResult result = getDatabase(id, *stream);
    PStream::closeAndDestroy(stream);
    return result;
}

unsigned PLinkResolver::getNextDatabaseID(unsigned previous) {
    unsigned next = 0;
    PListHead& list = readLockDatabaseList();
    for (PListNode* node = list.getHead(); node; node = node->next) {
        const unsigned id = databaseOf(node)->getId();
        if (id > previous && (next == 0 || id < next)) next = id;
    }
    releaseReadLockDatabaseList();
    return next;
}

PResult PLinkResolver::unload(unsigned id) {
    PListHead& list = writeLockDatabaseList();
    PListNode* found = nullptr;
    for (PListNode* node = list.getHead(); node && !found; node = node->next)
        if (databaseOf(node)->getId() == id) found = node;
    if (found) list.remove(*found);
    releaseWriteLockDatabaseList();
    if (!found) return PRESULT_NOT_FOUND;
    PDatabase* database = databaseOf(found);
    PListHead::freeNode(found);
    if (database->getDependantCount() != 0) {
        addDatabase(database);
        return PRESULT_UNSUPPORTED;
    }
    removeRequestsOfDatabase(*database);
    delete database;
    return PRESULT_OK;
}

bool PLinkResolver::unloadNextUnloadable() {
    PListHead& list = writeLockDatabaseList();
    for (PListNode* node = list.getHead(); node; node = node->next) {
        PDatabase* database = databaseOf(node);
        if (database->isPersistent() || database->getDependantCount() != 0 || database == PDatabase::s_internalDatabase)
            continue;
        list.remove(*node);
        PListHead::freeNode(node);
        removeRequestsOfDatabase(*database);
        delete database;
        releaseWriteLockDatabaseList();
        return true;
    }
    releaseWriteLockDatabaseList();
    return false;
}

void PLinkResolver::setNonPersistentAllDatabases() {
    PListHead& list = writeLockDatabaseList();
    for (PListNode* node = list.getHead(); node; node = node->next) databaseOf(node)->m_persistent = false;
    releaseWriteLockDatabaseList();
}

void PLinkResolver::releaseDatabaseLinks() {
    PListHead& list = writeLockDatabaseList();
    for (PListNode* node = list.getHead(); node; node = node->next) databaseOf(node)->releaseLinks();
    releaseWriteLockDatabaseList();
}

PResult PLinkResolver::walk(PDatabase*& database, unsigned id, DatabaseCallback callback, void* data,
                            bool waitForLoad, bool dependants) {
    PListHead& list = readLockDatabaseList();
    auto finish = [](PResult result) {
        releaseReadLockDatabaseList();
        return result;
    };
    unsigned n = 0;
    for (PListNode* node = list.getHead(); node; node = node->next) ++n;
    if (!database) {
        if (id == 0) return finish(PRESULT_INVALID_TYPE);
        for (PListNode* node = list.getHead(); node && !database; node = node->next)
            if (databaseOf(node)->getId() == id) database = databaseOf(node);
        if (!database) return finish(PRESULT_NOT_FOUND);
    }
    if (waitForLoad && !database->isLoaded()) {
        // Not under the list lock: a load may need to list databases.
        PListElement* event = database->getLoadEvent();
        releaseReadLockDatabaseList();
        PEventFlag::wait(event);
        readLockDatabaseList();
        bool listed = false;
        n = 0;
        for (PListNode* node = list.getHead(); node; node = node->next, ++n) listed |= databaseOf(node) == database;
        if (!listed) return finish(PRESULT_NOT_FOUND);
    }

    constexpr unsigned kStack = 64;
    PDatabase* stackDatabases[kStack];
    unsigned char stackStates[kStack];
    PDatabase** databases = stackDatabases;
    unsigned char* states = stackStates;
    void* heap = nullptr;
    if (n > kStack) {
        heap = PMALLOC(n * (sizeof(PDatabase*) + 1));
        if (!heap) return finish(PRESULT_OUT_OF_MEMORY);
        databases = static_cast<PDatabase**>(heap);
        states = reinterpret_cast<unsigned char*>(databases + n);
    }
    unsigned start = n;
    unsigned i = 0;
    for (PListNode* node = list.getHead(); node; node = node->next, ++i) {
        databases[i] = databaseOf(node);
        states[i] = databases[i] == database ? 1 : 0;
        if (states[i] == 1 && start == n) start = i;
    }
    if (start == n) {
        PFree(heap);
        return finish(PRESULT_NOT_FOUND);
    }
    unsigned pending = 1;
    while (pending != 0) {
        unsigned nextStart = n;
        for (unsigned k = start; k < n; ++k) {
            if (states[k] != 1) continue;
            callback(*databases[k], data);
            states[k] = 2;
            --pending;
            PListElement* semaphore = PDatabase::s_dependencyListSemaphore;
            if (semaphore) PSemaphore::wait(semaphore);
            const PDatabaseIDNode* edges = dependants ? databases[k]->getDependants() : databases[k]->getDependencies();
            for (const PDatabaseIDNode* edge = edges; edge; edge = edge->next)
                for (unsigned j = 0; j < n; ++j)
                    if (databases[j]->getId() == edge->id && states[j] == 0) {
                        states[j] = 1;
                        ++pending;
                        if (j < nextStart) nextStart = j;
                        break;
                    }
            if (semaphore) PSemaphore::signal(semaphore);
        }
        start = nextStart;
    }
    PFree(heap);
    return finish(PRESULT_OK);
}

PResult PLinkResolver::processDependendencies(PDatabase*& database, unsigned id, DatabaseCallback callback, void* data,
                                              bool waitForLoad) {
    return walk(database, id, callback, data, waitForLoad, false);
}

PResult PLinkResolver::processDependants(PDatabase*& database, unsigned id, DatabaseCallback callback, void* data,
                                         bool waitForLoad) {
    return walk(database, id, callback, data, waitForLoad, true);
}

void PLinkResolver::readLockDatabaseCallback(PDatabase& database, void*) { database.getLock().getReadLock(); }

void PLinkResolver::releaseReadLockDatabaseCallback(PDatabase& database, void*) {
    database.getLock().releaseReadLock();
}

void PLinkResolver::addLocksDatabaseCallback(PDatabase& database, void* count) {
    for (unsigned i = 0, n = *static_cast<unsigned*>(count); i < n; ++i) database.getLock().getReadLock();
}

void PLinkResolver::fullyLinkedCheckDatabaseCallback(PDatabase& database, void* flag) {
    unsigned remaining = 0;
    database.getRemainingLinkCount(remaining);
    if (remaining != 0) *static_cast<bool*>(flag) = false;
}

void PLinkResolver::fullyLinkedDatabaseCallback(PDatabase& database, void* result) {
    bool fullyLinked = true;
    PDatabase* start = &database;
    if (processDependendencies(start, 0, &fullyLinkedCheckDatabaseCallback, &fullyLinked, false) != PRESULT_OK ||
        !fullyLinked)
        return;
    for (unsigned row = 0; row < PDatabase::kRowCount; ++row)
        for (PNameEntry* entry = database.getRow(row).m_head; entry; entry = entry->next) {
            if (!entry->object) return;
            const PResult answer = entry->object->fullyLinked();
            if (answer != PRESULT_OK) {
                *static_cast<PResult*>(result) = answer;
                return;
            }
        }
}

PDatabase* PLinkResolver::readLock(unsigned id, bool waitForLoad) {
    if (id == 0) return nullptr;
    PDatabase* database = nullptr;
    if (processDependendencies(database, id, &readLockDatabaseCallback, nullptr, waitForLoad) != PRESULT_OK)
        return nullptr;
    return database;
}

PResult PLinkResolver::releaseReadLock(PDatabase* database) {
    if (!database) return PRESULT_INVALID_ARGUMENT;
    return processDependendencies(database, 0, &releaseReadLockDatabaseCallback, nullptr, false);
}

PDatabase* PLinkResolver::writeLock(unsigned id, bool waitForLoad) {
    PDatabase* database = checkIfLoaded(id);
    if (!database) return nullptr;
    if (waitForLoad && !database->isLoaded()) PEventFlag::wait(database->getLoadEvent());
    database->getLock().getWriteLock();
    return database;
}

void PLinkResolver::releaseWriteLock(PDatabase* database) {
    if (database) database->getLock().releaseWriteLock();
}

PResult PLinkResolver::initialize() {
    if (!s_semaphore && PSemaphore::create(s_semaphore, 1, 1) != PRESULT_OK) return PRESULT_OUT_OF_MEMORY;
    return initializeRequestLists();
}

void PLinkResolver::terminate() {
    setNonPersistentAllDatabases();
    while (unloadNextUnloadable()) {
    }
    releaseDatabaseLinks();
    PListHead& list = writeLockDatabaseList();
    while (PListNode* node = list.getTail()) {
        PDatabase* database = databaseOf(node);
        list.remove(*node);
        PListHead::freeNode(node);
        ZNDX_PRINTF("PLinkResolver::terminate: Database %s (0x%p) not unloaded by application (from database list)\n",
                    database->getName() ? database->getName() : "", static_cast<void*>(database));
        for (const PDatabaseIDNode* dependant = database->getDependants(); dependant; dependant = dependant->next)
            if (dependant->id)
                ZNDX_PRINTF("\tDependant: %d (%d references)\n", int(dependant->id), dependant->referenceCount);
            else
                ZNDX_PRINTF("\tDependant: Application (%d references)\n", dependant->referenceCount);
        delete database;
    }
    releaseWriteLockDatabaseList();
    terminateRequestLists();
    clearDatabaseDirectoryList(s_databaseDirectoryList);
    clearDatabaseDirectoryList(s_lowPriorityDirectoryList);
    clearDatabaseDirectoryList(s_highPriorityDirectoryList);
    if (s_semaphore) PSemaphore::close(s_semaphore);
    s_semaphore = nullptr;
}

void PLinkResolver::clearDatabaseDirectoryList(PListHead*& list) {
    if (!list) return;
    while (PListNode* node = list->getHead()) {
        list->remove(*node);
        PFree(static_cast<DirectoryNode*>(node)->directory);
        PListHead::freeNode(node);
    }
    list->~PListHead();
    PFree(list);
    list = nullptr;
}

const char* PLinkResolver::shareDatabaseDirectory(const char* directory) {
    if (!directory) return nullptr;
    static PRwLock& lock = getInternalDatabaseListRwLock();
    lock.getWriteLock();
    const char* shared = nullptr;
    if (!s_databaseDirectoryList) {
        void* memory = PMALLOC(sizeof(PListHead));
        if (memory) s_databaseDirectoryList = new (memory) PListHead;
    }
    if (s_databaseDirectoryList) {
        for (PListNode* node = s_databaseDirectoryList->getHead(); node && !shared; node = node->next) {
            const char* known = static_cast<DirectoryNode*>(node)->directory;
            if (std::strlen(known) == std::strlen(directory) && equalIgnoringCase(known, directory, std::strlen(known)))
                shared = known;
        }
        if (!shared) {
            char* copy = PStrdup(directory);
            auto* node = static_cast<DirectoryNode*>(PListHead::allocateNode(sizeof(DirectoryNode)));
            if (copy && node) {
                node->directory = copy;
                s_databaseDirectoryList->addTail(*node);
                shared = copy;
            } else {
                PFree(copy);
                PListHead::freeNode(node);
            }
        }
    }
    lock.releaseWriteLock();
    return shared;
}

}  // namespace ZNDX

