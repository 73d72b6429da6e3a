#pragma once
// The process-wide list of databases with its lock, the read and write
// locks on databases (a read lock covers everything the database depends
// on), the walks over the dependency graph, and unloading.

#include <atomic>

#include "ZNDX/Core/PList.h"
#include "ZNDX/Core/PResult.h"
#include "ZNDX/Core/PSemaphore.h"

namespace ZNDX {

class PDatabase;
class PDatabaseRequest;
class PLinkProxyBase;
class PLinkRequestBase;
class PLinkRequestTraversal;
class PObject;
class PRwLock;
class PStream;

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
    // Creates a database named after the stream (its directory the stream's
    // type string) and loads it: 18 with the existing id when the name is
    // taken; a failed load unloads it again and sets id to 0.
    static PResult getDatabase(unsigned& id, PStream& stream);
    static unsigned getNextDatabaseID(unsigned previous);
    static unsigned getDatabaseCount();
    // Prints the databases whose name contains the filter (all when null) and
    // what they depend on and are depended on by.
    static void displayDependencies(const char* filter);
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
    // Folders searched for database files, in the order added; 13 when out
    // of memory.
    static PResult addDirectory(const char* path, bool highPriority);
    // Every entry equal ignoring case, low list first: 0, or 5 when none.
    static PResult removeDirectory(const char* path);
    // An open stream for the database file `name`: an absolute path (one
    // holding ':'), then the high-priority folders, the requester's folder,
    // the low-priority folders. Names never open the "memory" type: they
    // come from files, which must not choose addresses to read.
    static PStream* getStream(const char* name, bool filter, PDatabase* requester, bool);
    static PResult getDatabaseFromAbsolutePath(const char* path, PStream*& stream);
    static PResult getDatabaseFromDirectoryList(const PListHead& list, const char* fileName, const char* subDirectory,
                                                PStream*& stream);
    // Links (the text "database#object"; "#object" for the holder's own
    // database; up to four databases separated by '|').
    // Links now, or queues a request until the named database loads; 1 for
    // no holder or text, 13 when it cannot be queued, 17 for more than four
    // alternatives.
    static PResult addLinkRequest(PObject* holder, const char* text, const PLinkProxyBase& proxy);
    // Links now: 0, 5, 19 or 25 (no database found); 1 and 17 as above.
    static PResult resolveLink(PObject* holder, const char* text, const PLinkProxyBase& proxy, bool record);
    static PResult makeLink(PDatabase& database, const char* objectPart, PObject& holder, const PLinkProxyBase& proxy,
                            PObject*& target);
    static PResult createLink(const PLinkProxyBase& proxy, PObject* holder, PObject* target);
    static PResult releaseLink(PObject* holder, const PLinkProxyBase& proxy);
    static PResult moveLink(const PLinkProxyBase& from, const PLinkProxyBase& to);
    using RequestList = PSemaphoreProtectedSimpleList<PLinkRequestBase>;
    static void removeLinkRequests(RequestList& list, const PDatabase* database);
    static void removeLinkRequestsByObject(RequestList& list, const PObject* holder);
    // Completes the list's requests that name the database; a request whose
    // object is missing moves to the unresolvable list, the walk goes on,
    // and the answer is 5.
    static PResult resolveLinksInListToDatabase(RequestList& list, PDatabase& database);
    static void traverseAllRequests(PLinkRequestTraversal& traversal);
    // The text of the pending request for that member: 5 without text, 17
    // when it does not fit, 19 when none is pending.
    static PResult getLinkString(char* out, unsigned outSize, const PLinkProxyBase& proxy);
    static PResult countLinksToObject(unsigned& count, const PObject& object);
    static bool validateNoLinks(PObject& object);
    static PResult addDatabaseRequest(PDatabaseRequest*& request, const char* name, PDatabase* requester);
    static unsigned countRequests(RequestList& list);
    // Destroys the pending requests the object holds, as releaseLink does.
    static void releaseRequestsHeldBy(const PObject& holder);

    static RequestList s_toResolveList;
    static RequestList s_inResolutionList;
    static RequestList s_unresolvableList;
    static PSemaphoreProtectedSimpleList<PDatabaseRequest> s_databaseRequestList;
    static PListElement* s_waitingRequestsSemaphore;
    static std::atomic<bool> s_allLinkRequestsSaved;

    // The shared copy of a directory string that databases point at.
    static const char* shareDatabaseDirectory(const char* directory);

    static PListHead* s_databaseDirectoryList;
    static PListHead* s_highPriorityDirectoryList;
    static PListHead* s_lowPriorityDirectoryList;
    static char s_fileSeparator;
    // Serialises cloning.
    static PListElement* s_semaphore;

private:
    static PResult initializeRequestLists();
    static void terminateRequestLists();
    static void removeRequestsOfDatabase(PDatabase& database);
    static void signalWaitingRequests();
    static void waitWaitingRequests();
    static PListHead& getInternalDatabaseList();
    static PRwLock& getInternalDatabaseListRwLock();
    static PResult walk(PDatabase*& database, unsigned id, DatabaseCallback callback, void* data, bool waitForLoad,
                        bool dependants);
};

// The scene graph's global unload.
inline PResult unload(unsigned database) { return PLinkResolver::unload(database); }

}  // namespace ZNDX
