#include "ZNDX/Core/PDatabase.h"

#include <algorithm>
#include <new>

#include "ZNDX/Core/PNode.h"

namespace ZNDX {

namespace {

// Recursive: create holds it across the constructor, which enters the
// new database in the list.
std::recursive_mutex& listLock() {
    static std::recursive_mutex lock;
    return lock;
}

std::map<unsigned, PDatabase*>& databaseList() {
    static std::map<unsigned, PDatabase*> list;
    return list;
}

unsigned s_nextDatabaseID = 1;

}  // namespace

const PElement PObject::s_element = {"OBJECT", nullptr, nullptr};

PObject::PObject(PDatabase& database, const char* name) : m_database(&database), m_name(name ? name : "") {}

PObject::~PObject() { m_database->removeObject(*this); }

unsigned PDatabase::create(const char* name, const char* directory, PResult* result) {
    // One lock from the name check to the entry: two threads creating the
    // same name get one database.
    std::lock_guard<std::recursive_mutex> hold(listLock());
    for (const auto& [key, database] : databaseList())
        if (name && database->m_name == name) {
            if (result) *result = PRESULT_ALREADY_EXISTS;
            return key;
        }
    PDatabase* database = new (std::nothrow) PDatabase(name, directory);
    if (result) *result = database ? PRESULT_OK : PRESULT_OUT_OF_MEMORY;
    return database ? database->m_id : 0;
}

PDatabase::PDatabase(const char* name, const char* directory)
    : m_name(name ? name : ""), m_directory(directory ? directory : "") {
    std::lock_guard<std::recursive_mutex> hold(listLock());
    m_id = s_nextDatabaseID++;
    databaseList()[m_id] = this;
}

PDatabase::~PDatabase() {
    {
        std::lock_guard<std::recursive_mutex> hold(listLock());
        databaseList().erase(m_id);
    }
    // Newest first: later objects may refer to earlier ones.
    while (!m_objects.empty()) delete m_objects.back();
}

PObject* PDatabase::createObject(const PElement& element, const char* name, PResult* result) {
    auto finish = [&](PObject* object, PResult code) {
        if (result) *result = code;
        return object;
    };
    if (!name) return finish(nullptr, PRESULT_INVALID_ARGUMENT);
    if (!element.create) return finish(nullptr, PRESULT_UNSUPPORTED);
    if (m_names.count(name)) return finish(nullptr, PRESULT_OUT_OF_MEMORY);
    PObject* object = element.create(*this, name);
    if (!object) return finish(nullptr, PRESULT_OUT_OF_MEMORY);
    m_objects.push_back(object);
    return finish(object, PRESULT_OK);
}

PResult PDatabase::postCreateObject(PObject& object) {
    if (!*object.getName()) return PRESULT_INVALID_TYPE;
    if (m_names.count(object.getName())) return PRESULT_ALREADY_EXISTS;
    m_names[object.getName()] = &object;
    return PRESULT_OK;
}

PResult PDatabase::removeObject(PObject& object) {
    auto owned = std::find(m_objects.begin(), m_objects.end(), &object);
    if (owned != m_objects.end()) m_objects.erase(owned);
    m_sceneRoots.erase(std::remove(m_sceneRoots.begin(), m_sceneRoots.end(), &object), m_sceneRoots.end());
    auto named = m_names.find(object.getName());
    if (named == m_names.end() || named->second != &object) return PRESULT_NOT_FOUND;
    m_names.erase(named);
    return PRESULT_OK;
}

PObject* PDatabase::getObject(const char* name) const {
    if (!name) return nullptr;
    auto found = m_names.find(name);
    return found == m_names.end() ? nullptr : found->second;
}

PResult PDatabase::addSceneRoot(const PRootNode& root) {
    if (!root.isType(PRootNode::s_element)) return PRESULT_INVALID_TYPE;
    m_sceneRoots.push_back(&root);
    return PRESULT_OK;
}

PResult PDatabase::setLoaded() {
    m_loaded = true;
    return PRESULT_OK;
}

PDatabase* PLinkResolver::checkIfLoaded(unsigned id) {
    std::lock_guard<std::recursive_mutex> hold(listLock());
    auto found = databaseList().find(id);
    return found == databaseList().end() ? nullptr : found->second;
}

PDatabase* PLinkResolver::writeLock(unsigned id, bool) {
    PDatabase* database = checkIfLoaded(id);
    if (database) database->m_writeLock.lock();
    return database;
}

void PLinkResolver::releaseWriteLock(PDatabase* database) {
    if (database) database->m_writeLock.unlock();
}

PResult PLinkResolver::unload(unsigned id) {
    PDatabase* database = checkIfLoaded(id);
    if (!database) return PRESULT_NOT_FOUND;
    delete database;
    return PRESULT_OK;
}

unsigned PLinkResolver::getDatabaseCount() {
    std::lock_guard<std::recursive_mutex> hold(listLock());
    return static_cast<unsigned>(databaseList().size());
}

}  // namespace ZNDX
