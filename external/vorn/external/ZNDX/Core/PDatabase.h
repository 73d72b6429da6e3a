#pragma once
// A named set of objects with its scene roots, found by id through the link
// resolver. Builders take the write lock, create objects, enter them with
// postCreateObject and mark the database loaded.

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "ZNDX/Core/PObject.h"

namespace ZNDX {

class PRootNode;

class PDatabase {
public:
    // The id of the database of that name: the existing one (result 18) or a
    // new empty one (result 0). 0 and 13 when it cannot be made.
    static unsigned create(const char* name, const char* directory, PResult* result);

    PDatabase(const char* name, const char* directory);
    ~PDatabase();
    PDatabase(const PDatabase&) = delete;
    PDatabase& operator=(const PDatabase&) = delete;

    unsigned getId() const { return m_id; }
    const char* getName() const { return m_name.c_str(); }

    // Makes an object of the element's class; it is not in the database
    // until postCreateObject. 1 for no name, 7 without a create function,
    // 13 when the name is taken or the object cannot be made.
    PObject* createObject(const PElement& element, const char* name, PResult* result);
    // Enters the object; 18 when its name is in use (it stays unnamed here).
    PResult postCreateObject(PObject& object);
    // Takes the object out; 19 when it was not in.
    PResult removeObject(PObject& object);
    PObject* getObject(const char* name) const;

    // 5 when the node is not a root node.
    PResult addSceneRoot(const PRootNode& root);
    const std::vector<const PRootNode*>& getSceneRoots() const { return m_sceneRoots; }

    PResult setLoaded();
    bool isLoaded() const { return m_loaded; }

private:
    friend class PLinkResolver;

    std::string m_name;
    std::string m_directory;
    unsigned m_id;
    bool m_loaded = false;
    std::map<std::string, PObject*> m_names;
    // Objects created here and not owned by a parent, in creation order.
    std::vector<PObject*> m_objects;
    std::vector<const PRootNode*> m_sceneRoots;
    std::mutex m_writeLock;
};

// The process-wide list of databases by id.
class PLinkResolver {
public:
    // The database, or null when no database has that id.
    static PDatabase* checkIfLoaded(unsigned id);
    // Takes the database's write lock; null when there is no such database.
    // A database still loading is not waited for in this form.
    static PDatabase* writeLock(unsigned id, bool waitForLoad);
    static void releaseWriteLock(PDatabase* database);
    // Removes the database from the list and destroys it with its objects;
    // 19 when there is none.
    static PResult unload(unsigned id);
    static unsigned getDatabaseCount();
};

// The scene graph's global unload.
inline PResult unload(unsigned database) { return PLinkResolver::unload(database); }

}  // namespace ZNDX
