#pragma once
// The process-wide list of databases with its lock, the read and write
// locks on databases (a read lock covers everything the database depends
// on), the walks over the dependency graph, and unloading.

#include "ZNDX/Core/PList.h"
#include "ZNDX/Core/PResult.h"

namespace ZNDX {

class PDatabase;
class PRwLock;
struct PListElement;

struct PDatabaseListNode : PListNode {
    PDatabase* database;
};

// Where the alternatives of a name's database part lie: base names only.
struct PResourceNameRecord {
    unsigned start[4];
    unsigned end[4];
    unsigned count;
};

class PLinkResolver {
public:
    using DatabaseCallback = void (*)(PDatabase& database, void* data);

    static PResult initialize();
    static void terminate();

    // Called by the database constructor; 13 when it cannot be listed.
    static PResult addDatabase(const PDatabase* database);
    // The listed database with that id, or null.
    static PDatabase* checkIfLoaded(unsigned id);
    // Ids of listed databases matching the name, in list order, at most
    // maxCount; 1 for a null name.
    static PResult getDatabase(unsigned* ids, unsigned maxCount, const char* name);
    // The newest listed database matching the name: 0, or 19 with id 0.
    static PResult getDatabase(unsigned& id, const char* name, PDatabase* requester, bool load);
    static unsigned getNextDatabaseID(unsigned previous);
    static unsigned getDatabaseCount();
    // 0; 7 while other databases depend on it; 19 when none has that id.
    static PResult unload(unsigned id);
    static bool unloadNextUnloadable();
    static void setNonPersistentAllDatabases();
    static void releaseDatabaseLinks();

    static PResourceNameRecord _findResourceName(const char* name);

    // Calls back for the database and everything it depends on (or that
    // depends on it), each once, the database first.
    static PResult processDependendencies(PDatabase*& database, unsigned id, DatabaseCallback callback, void* data,
                                          bool waitForLoad);
    static PResult processDependants(PDatabase*& database, unsigned id, DatabaseCallback callback, void* data,
                                     bool waitForLoad);

    static PListHead& readLockDatabaseList();
    static void releaseReadLockDatabaseList();
    static PListHead& writeLockDatabaseList();
    static void releaseWriteLockDatabaseList();
    // Null (nothing locked) when the id names no listed database.
    static PDatabase* readLock(unsigned id, bool waitForLoad);
    static PResult releaseReadLock(PDatabase* database);
    static PDatabase* writeLock(unsigned id, bool waitForLoad);
    static void releaseWriteLock(PDatabase* database);

    static void readLockDatabaseCallback(PDatabase& database, void*);
    static void releaseReadLockDatabaseCallback(PDatabase& database, void*);
    static void addLocksDatabaseCallback(PDatabase& database, void* count);
    // Clears the bool at `flag` when the database still waits for links.
    static void fullyLinkedCheckDatabaseCallback(PDatabase& database, void* flag);
    // Tells every object of a database whose links are all made; the first
    // failure goes to the PResult at `result`.
    static void fullyLinkedDatabaseCallback(PDatabase& database, void* result);

    static void clearDatabaseDirectoryList(PListHead*& list);
    // The shared copy of a directory string that databases point at.
    static const char* shareDatabaseDirectory(const char* directory);

    static PListHead* s_databaseDirectoryList;
    // Serialises cloning.
    static PListElement* s_semaphore;

private:
    static PResult initializeRequestLists();
    static void terminateRequestLists();
    static void removeRequestsOfDatabase(PDatabase& database);
    static PListHead& getInternalDatabaseList();
    static PRwLock& getInternalDatabaseListRwLock();
    static PResult walk(PDatabase*& database, unsigned id, DatabaseCallback callback, void* data, bool waitForLoad,
                        bool dependants);
};

// The scene graph's global unload.
inline PResult unload(unsigned database) { return PLinkResolver::unload(database); }

}  // namespace ZNDX
