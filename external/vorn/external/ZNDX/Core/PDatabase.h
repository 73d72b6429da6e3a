#pragma once
// A named set of objects: a 512-row name table, one chain of the objects of
// listable types (each type's sentinel followed by its objects), the scene
// roots, a process-unique id and the dependency counts the link resolver
// keeps between databases. Builders take the write lock, create objects,
// enter them with postCreateObject and mark the database loaded.

#include <atomic>
#include <cstdint>

#include "ZNDX/Core/PList.h"
#include "ZNDX/Core/PObject.h"
#include "ZNDX/Core/PRwLock.h"

namespace ZNDX {

class PRootNode;
class PStream;

// Loaders of foreign XML formats, tried in list order; the game registers
// none.
struct PColladaLoaderRegister {
    using LoaderFn = PResult (*)(PStream& stream, PDatabase& database);
    PColladaLoaderRegister* next;
    LoaderFn loader;

    static PColladaLoaderRegister* s_registeredLoader;
};

struct PHashTableRow {
    PNameEntry* m_head;

    // The object of the entry matching the name (its first `length`
    // characters when length is not 0), moved to the front; null if none.
    PObject* getAndMoveToStart(const char* name, unsigned length);
};

// A node of a dependant or dependency list.
struct PDatabaseIDNode {
    int referenceCount;
    unsigned id;
    PDatabaseIDNode* next;
};

struct PSceneRootNode : PListNode {
    const PRootNode* root;
};

class PDatabase : public PBase {
public:
    static PElement s_element;
    static PElement s_libraryElement;
    static unsigned s_libraryTypeAttributeIndex;
    static constexpr unsigned kRowCount = 512;

    // The id of the database of that name: the existing one (result 18) or a
    // new empty one (result 0). 0 and 13 when it cannot be made.
    static unsigned create(const char* name, const char* directory, PResult* result);
    static unsigned getInternalDatabase();
    static unsigned getNextDatabaseID();

    PDatabase(const char* name, const char* directory);
    ~PDatabase() override;
    PDatabase(const PDatabase&) = delete;
    PDatabase& operator=(const PDatabase&) = delete;

    const PElement& getType() const override { return s_element; }

    unsigned getId() const { return m_id; }
    const char* getName() const { return m_name; }
    const char* getDirectory() const { return m_directory; }
    PResult setName(const char* name);

    // Makes an object of the element's class; it is not in the database
    // until postCreateObject. 1 for no name, 7 without a create function,
    // 13 when the name is taken or the object cannot be made.
    PObject* createObject(const PElement& element, const char* name, PResult* result);
    // Enters the object in its type's listable chain and the name table;
    // 5 without a name, 18 when the name is in use.
    PResult postCreateObject(PObject& object);
    void addObjectToListables(PObject& object);
    // Takes the object out of the chain and the name table; 19 when its
    // name was not in the table.
    PResult removeObject(PObject& object);
    PObject* getObject(const char* name) const;
    // The object a link's object part names: "a(b)" names b. Safe under a
    // read lock: nothing is reordered.
    PObject* link(const char* text);
    // A name not in use: `name`, or `name` followed by the shared counter.
    PResult generateUniqueName(char* out, const char* name, unsigned outSize, unsigned attempts) const;

    PListableSentinel* getListableSentinel(int index);
    // Objects of the element's type and its listed subtypes, in chain
    // order: start with null, null at the end.
    PObject* getNextListable(const PElement& element, PObject* previous);

    // 5 when the node is not a root node, 13 when it cannot be listed.
    PResult addSceneRoot(const PRootNode& root);
    // Nodes are PSceneRootNode, in the order the roots were added.
    const PListHead& getSceneRoots() const { return m_sceneRoots; }

    // Fills this new, empty database from the stream, whose form is told by
    // its first bytes: XML text, the binary form, or anything else (at least
    // 8 bytes) as one binary object named "object". 11 for fewer than 8
    // bytes; 6 or 17 for a damaged or cut file; 7 for a foreign form no
    // loader takes; 13 when memory runs out; else the first failing
    // object's result. Objects loaded before a failure stay: the caller
    // unloads the database.
    PResult load(PStream& stream);
    // Writes the database element, then per top-level type a library of its
    // objects with their children, in the binary form or as XML text.
    PResult save(PStream& stream, bool binary);

    PResult setLoaded();
    bool isLoaded() const { return m_loaded; }
    bool isPersistent() const { return m_persistent; }
    PListElement* getLoadEvent() const { return m_loadEvent; }
    PRwLock& getLock() { return m_lock; }

    void releaseLinks();

    PResult incrementRemainingLinkCount();
    PResult decrementRemainingLinkCount();
    PResult getRemainingLinkCount(unsigned& count) const;

    PResult addDependant(unsigned id);
    PResult removeDependant(unsigned id);
    PResult addDependency(unsigned id);
    PResult removeDependency(unsigned id);
    int getDependantCount() const { return m_dependantCount; }
    const PDatabaseIDNode* getDependants() const { return m_dependants; }
    const PDatabaseIDNode* getDependencies() const { return m_dependencies; }

    const PHashTableRow& getRow(unsigned index) const { return m_rows[index]; }

    static PListElement* s_remainingLinkSemaphore;
    static PListElement* s_dependencyListSemaphore;
    static PListElement* s_createDatabaseSemaphore;
    static PDatabase* s_internalDatabase;
    static int s_databaseCount;
    static unsigned s_nextDatabaseID;

private:
    friend class PLinkResolver;
    friend class PObject;

    const char* m_directory = nullptr;
    PRwLock m_lock;
    int m_remainingLinkCount = 0;
    PListHead m_sceneRoots;
    PListableSentinel* m_listables = nullptr;
    int m_listableCount = 0;
    PHashTableRow m_rows[kRowCount] = {};
    unsigned m_id = 0;
    char* m_name = nullptr;
    int m_dependantCount = 0;
    PDatabaseIDNode* m_dependants = nullptr;
    PDatabaseIDNode* m_dependencies = nullptr;
    PListElement* m_loadEvent = nullptr;
    std::atomic<bool> m_loaded{false};
    bool m_persistent = true;

    PNameEntry* findEntry(const char* name) const;
    void enterName(PObject& object);
    bool isSentinel(const PListableLink* link) const;
};

// Keeps a unique name for an object of a database: inline up to 127 bytes.
class PDatabaseUniqueNameHelper {
public:
    PDatabaseUniqueNameHelper(const PDatabase& database, const char* format, ...)
        __attribute__((format(printf, 3, 4)));
    ~PDatabaseUniqueNameHelper();
    PDatabaseUniqueNameHelper(const PDatabaseUniqueNameHelper&) = delete;
    PDatabaseUniqueNameHelper& operator=(const PDatabaseUniqueNameHelper&) = delete;

    // Null when no unique name could be made.
    const char* get() const { return m_name; }

private:
    char m_buffer[128];
    char* m_name = nullptr;
};

}  // namespace ZNDX

#include "ZNDX/Core/PLinkResolver.h"
