#include "ZNDX/Core/PDatabase.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "ZNDX/Core/PNode.h"

namespace ZNDX {

PListElement* PDatabase::s_remainingLinkSemaphore = nullptr;
PListElement* PDatabase::s_dependencyListSemaphore = nullptr;
PListElement* PDatabase::s_createDatabaseSemaphore = nullptr;
PDatabase* PDatabase::s_internalDatabase = nullptr;
int PDatabase::s_databaseCount = 0;
unsigned PDatabase::s_nextDatabaseID = 1;
unsigned PDatabase::s_libraryTypeAttributeIndex = 0;

namespace {

const PAttribute kLibraryAttributes[] = {
    {"type", &PDatabase::s_libraryTypeAttributeIndex, PAttribute::PATTRIBUTE_STRING}};

// Shared by every database: the number behind a taken name.
std::atomic<unsigned> s_uniqueNameCounter{0};

// The live-database count and the semaphores it owns change under this, as
// databases are built on several threads at once.
std::mutex& lifetimeLock() {
    static std::mutex s_lock;
    return s_lock;
}

// Makes finding a name and creating its database one step.
std::mutex& createLock() {
    static std::mutex s_lock;
    return s_lock;
}

class SemaphoreHold {
public:
    explicit SemaphoreHold(PListElement* semaphore) : m_semaphore(semaphore) {
        if (m_semaphore) PSemaphore::wait(m_semaphore);
    }
    ~SemaphoreHold() {
        if (m_semaphore) PSemaphore::signal(m_semaphore);
    }
    SemaphoreHold(const SemaphoreHold&) = delete;
    SemaphoreHold& operator=(const SemaphoreHold&) = delete;

private:
    PListElement* m_semaphore;
};

unsigned rowOf(const char* name) { return PHashBucket(name) & (PDatabase::kRowCount - 1); }

void freeIdList(PDatabaseIDNode*& list) {
    while (PDatabaseIDNode* node = list) {
        list = node->next;
        PFree(node);
    }
}

}  // namespace

PElement PDatabase::s_element("ZNDXDATABASE", nullptr, &PBase::s_element, nullptr, 0, 0);
PElement PDatabase::s_libraryElement("LIBRARY", nullptr, nullptr, kLibraryAttributes, 1, 0);

PObject* PHashTableRow::getAndMoveToStart(const char* name, unsigned length) {
    if (!name) return nullptr;
    for (PNameEntry** link = &m_head; *link; link = &(*link)->next) {
        PNameEntry* entry = *link;
        const bool match = length ? std::strncmp(entry->name, name, length) == 0 && entry->name[length] == '\0'
                                  : std::strcmp(entry->name, name) == 0;
        if (!match) continue;
        *link = entry->next;
        entry->next = m_head;
        m_head = entry;
        return entry->object;
    }
    return nullptr;
}

unsigned PDatabase::create(const char* name, const char* directory, PResult* result) {
    auto finish = [result](unsigned id, PResult code) {
        if (result) *result = code;
        return id;
    };
    std::lock_guard<std::mutex> hold(createLock());
    unsigned existing = 0;
    if (name && PLinkResolver::getDatabase(existing, name, nullptr, false) == PRESULT_OK && existing)
        return finish(existing, PRESULT_ALREADY_EXISTS);
    auto* database = new PDatabase(name, directory);
    if (!database) return finish(0, PRESULT_OUT_OF_MEMORY);
    // A database missing its name, lock, event or listing is no database.
    const unsigned id = database->m_id;
    const bool listed = PLinkResolver::checkIfLoaded(id) == database;
    if ((name && !database->m_name) || !database->m_loadEvent || !database->m_listables ||
        !database->m_lock.isValid() || !listed) {
        if (listed)
            PLinkResolver::unload(id);
        else
            delete database;
        return finish(0, PRESULT_OUT_OF_MEMORY);
    }
    return finish(database->m_id, PRESULT_OK);
}

unsigned PDatabase::getInternalDatabase() {
    static std::mutex s_lock;
    std::lock_guard<std::mutex> hold(s_lock);
    if (!s_internalDatabase) {
        PResult result = PRESULT_OK;
        const unsigned id = create("ZNDXInternalDatabase", nullptr, &result);
        PDatabase* database = PLinkResolver::checkIfLoaded(id);
        if (!database) return 0;
        database->setLoaded();
        s_internalDatabase = database;
    }
    return s_internalDatabase->m_id;
}

unsigned PDatabase::getNextDatabaseID() {
    SemaphoreHold held(s_createDatabaseSemaphore);
    return s_nextDatabaseID++;
}

PDatabase::PDatabase(const char* name, const char* directory) {
    {
        std::lock_guard<std::mutex> hold(lifetimeLock());
        if (s_databaseCount++ == 0) {
            PSemaphore::create(s_remainingLinkSemaphore, 1, 1);
            PSemaphore::create(s_dependencyListSemaphore, 1, 1);
            PSemaphore::create(s_createDatabaseSemaphore, 1, 1);
        }
    }
    m_name = PStrdup(name);
    PEventFlag::create(m_loadEvent);
    m_id = getNextDatabaseID();
    if (directory) m_directory = PLinkResolver::shareDatabaseDirectory(directory);

    m_listableCount = PElement::m_databaseListableElementCount;
    m_listables = static_cast<PListableSentinel*>(PMALLOC(sizeof(PListableSentinel) * unsigned(m_listableCount + 1)));
    if (m_listables) {
        for (int i = 0; i <= m_listableCount; ++i) {
            m_listables[i].next = i < m_listableCount ? &m_listables[i + 1] : nullptr;
            m_listables[i].object = nullptr;
            m_listables[i].depth = i < m_listableCount ? PElement::m_databaseListableElements[i].depth : 0;
        }
    }
    PLinkResolver::addDatabase(this);
}

PDatabase::~PDatabase() {
    releaseLinks();
    {
        SemaphoreHold held(s_dependencyListSemaphore);
        freeIdList(m_dependants);
        freeIdList(m_dependencies);
    }
    for (PHashTableRow& row : m_rows)
        while (PNameEntry* entry = row.m_head) {
            row.m_head = entry->next;
            entry->next = nullptr;
            PObject* object = entry->object;
            if (!object || object->getParent()) continue;
            // Out of the chain first: the destructor finds nothing to undo.
            object->m_nameEntry = {};
            removeObject(*object);
            delete object;
        }
    PFree(m_listables);
    m_listables = nullptr;
    if (s_internalDatabase == this) s_internalDatabase = nullptr;
    PFree(m_name);
    m_name = nullptr;
    if (m_loadEvent) PEventFlag::close(m_loadEvent);
    m_loadEvent = nullptr;
    m_sceneRoots.freeAll();
    std::lock_guard<std::mutex> hold(lifetimeLock());
    if (--s_databaseCount == 0) {
        PSemaphore::close(s_remainingLinkSemaphore);
        PSemaphore::close(s_dependencyListSemaphore);
        PSemaphore::close(s_createDatabaseSemaphore);
        s_remainingLinkSemaphore = s_dependencyListSemaphore = s_createDatabaseSemaphore = nullptr;
    }
}

PResult PDatabase::setName(const char* name) {
    if (!name) return PRESULT_INVALID_ARGUMENT;
    char* copy = PStrdup(name);
    if (!copy) return PRESULT_OUT_OF_MEMORY;
    PFree(m_name);
    m_name = copy;
    return PRESULT_OK;
}

PNameEntry* PDatabase::findEntry(const char* name) const {
    const std::uint32_t hash = PHashFull(name);
    for (PNameEntry* entry = m_rows[rowOf(name)].m_head; entry; entry = entry->next)
        if (entry->hash == hash && std::strcmp(entry->name, name) == 0) return entry;
    return nullptr;
}

void PDatabase::enterName(PObject& object) {
    PHashTableRow& row = m_rows[rowOf(object.m_name)];
    object.m_nameEntry = {row.m_head, object.m_name, &object, PHashFull(object.m_name)};
    row.m_head = &object.m_nameEntry;
}

bool PDatabase::isSentinel(const PListableLink* link) const { return link && !link->object; }

PObject* PDatabase::createObject(const PElement& element, const char* name, PResult* result) {
    auto finish = [result](PObject* object, PResult code) {
        if (result) *result = code;
        return object;
    };
    if (!name) return finish(nullptr, PRESULT_INVALID_ARGUMENT);
    if (!element.getCreateFunction()) return finish(nullptr, PRESULT_UNSUPPORTED);
    PObject* object = element.getCreateFunction()(*this, name);
    if (!object) return finish(nullptr, PRESULT_OUT_OF_MEMORY);
    if (!object->getName()) {
        delete object;
        return finish(nullptr, PRESULT_OUT_OF_MEMORY);
    }
    return finish(object, PRESULT_OK);
}

void PDatabase::addObjectToListables(PObject& object) {
    if (object.m_listableLink.next || !m_listables) return;
    for (const PElement* e = &object.getType(); e; e = e->getParent()) {
        const int index = e->getListableIndex();
        if (index >= 0 && index < m_listableCount) {
            object.m_listableLink.object = &object;
            object.m_listableLink.next = m_listables[index].next;
            m_listables[index].next = &object.m_listableLink;
            return;
        }
    }
}

PResult PDatabase::postCreateObject(PObject& object) {
    addObjectToListables(object);
    if (!object.m_name) return PRESULT_INVALID_TYPE;
    if (findEntry(object.m_name)) return PRESULT_ALREADY_EXISTS;
    enterName(object);
    return PRESULT_OK;
}

PResult PDatabase::removeObject(PObject& object) {
    if (object.m_listableLink.next && m_listables) {
        PListableLink* sentinel = nullptr;
        for (const PElement* e = &object.getType(); e && !sentinel; e = e->getParent())
            if (e->getListableIndex() >= 0 && e->getListableIndex() < m_listableCount)
                sentinel = &m_listables[e->getListableIndex()];
        bool unlinked = false;
        for (PListableLink* link = sentinel; link && !unlinked; link = link->next)
            if (link->next == &object.m_listableLink) {
                link->next = object.m_listableLink.next;
                unlinked = true;
            }
        for (PListableLink* link = &m_listables[0]; link && link != sentinel && !unlinked; link = link->next)
            if (link->next == &object.m_listableLink) {
                link->next = object.m_listableLink.next;
                unlinked = true;
            }
        object.m_listableLink = {};
    }
    // A root node that goes leaves no dangling scene root behind.
    for (PListNode* node = m_sceneRoots.getHead(); node;) {
        PListNode* next = node->next;
        if (static_cast<const PObject*>(static_cast<PSceneRootNode*>(node)->root) == &object) {
            m_sceneRoots.remove(*node);
            PListHead::freeNode(node);
        }
        node = next;
    }
    if (!object.m_name) return PRESULT_INVALID_TYPE;
    // Only the object's own entry: another object may hold the name.
    for (PNameEntry** link = &m_rows[rowOf(object.m_name)].m_head; *link; link = &(*link)->next)
        if (*link == &object.m_nameEntry) {
            *link = object.m_nameEntry.next;
            object.m_nameEntry = {};
            return PRESULT_OK;
        }
    return PRESULT_NOT_FOUND;
}

PObject* PDatabase::getObject(const char* name) const {
    if (!name) return nullptr;
    PNameEntry* entry = findEntry(name);
    return entry ? entry->object : nullptr;
}

PObject* PDatabase::link(const char* text) {
    // Links are made under read locks, several threads at once: the row is
    // only read, never reordered.
    if (!text) return nullptr;
    const char* open = std::strchr(text, '(');
    if (!open) return getObject(text);
    const char* close = std::strrchr(open, ')');
    if (!close) return nullptr;
    if (close == open + 1) return getObject(open + 1);
    const unsigned length = unsigned(close - open - 1);
    char name[4096];
    if (length >= sizeof name) return nullptr;
    std::memcpy(name, open + 1, length);
    name[length] = '\0';
    return getObject(name);
}

PResult PDatabase::generateUniqueName(char* out, const char* name, unsigned outSize, unsigned attempts) const {
    if (!out || !name) return PRESULT_INVALID_ARGUMENT;
    const std::size_t length = std::strlen(name);
    if (outSize == 0 || length > outSize - 1) return PRESULT_BAD_DATA;
    std::memcpy(out, name, length + 1);
    if (!findEntry(out)) return PRESULT_OK;
    for (unsigned attempt = 0; attempt < attempts; ++attempt) {
        const unsigned counter = s_uniqueNameCounter.load();
        const int written = std::snprintf(out + length, outSize - length, "%d", int(counter));
        if (written < 0 || unsigned(written) >= outSize - length) return PRESULT_BAD_DATA;
        if (!findEntry(out)) return PRESULT_OK;
        s_uniqueNameCounter.fetch_add(1);
    }
    return PRESULT_UNAVAILABLE;
}

PListableSentinel* PDatabase::getListableSentinel(int index) {
    if (index < 0 || index > m_listableCount || !m_listables) return nullptr;
    return &m_listables[index];
}

PObject* PDatabase::getNextListable(const PElement& element, PObject* previous) {
    int index = -1;
    for (const PElement* e = &element; e && index < 0; e = e->getParent()) index = e->getListableIndex();
    if (index < 0 || index >= m_listableCount || !m_listables) return nullptr;
    const int depth = m_listables[index].depth;
    PListableLink* link = previous ? previous->m_listableLink.next : m_listables[index].next;
    for (; link; link = link->next) {
        if (isSentinel(link)) {
            if (static_cast<PListableSentinel*>(link)->depth <= depth) return nullptr;
            continue;
        }
        if (link->object->isType(element)) return link->object;
    }
    return nullptr;
}

PResult PDatabase::addSceneRoot(const PRootNode& root) {
    if (!root.isType(PRootNode::s_element)) return PRESULT_INVALID_TYPE;
    auto* node = static_cast<PSceneRootNode*>(PListHead::allocateNode(sizeof(PSceneRootNode)));
    if (!node) return PRESULT_OUT_OF_MEMORY;
    node->root = &root;
    m_sceneRoots.addTail(*node);
    return PRESULT_OK;
}

PResult PDatabase::setLoaded() {
    // The event stays open, signalled, until the database ends: a thread
    // that saw it unloaded may be about to wait on it.
    m_loaded = true;
    PEventFlag::signal(m_loadEvent);
    return PRESULT_OK;
}

void PDatabase::releaseLinks() {
    for (PHashTableRow& row : m_rows)
        for (PNameEntry* entry = row.m_head; entry; entry = entry->next)
            if (entry->object) entry->object->releaseLinks();
}

PResult PDatabase::incrementRemainingLinkCount() {
    if (!s_remainingLinkSemaphore) return PRESULT_UNAVAILABLE;
    SemaphoreHold held(s_remainingLinkSemaphore);
    ++m_remainingLinkCount;
    return PRESULT_OK;
}

PResult PDatabase::decrementRemainingLinkCount() {
    if (!s_remainingLinkSemaphore) return PRESULT_UNAVAILABLE;
    int count;
    {
        SemaphoreHold held(s_remainingLinkSemaphore);
        if (m_remainingLinkCount == 0) return PRESULT_BAD_DATA;
        count = --m_remainingLinkCount;
    }
    if (count != 0) return PRESULT_OK;
    bool fullyLinked = true;
    PDatabase* self = this;
    if (PLinkResolver::processDependendencies(self, 0, &PLinkResolver::fullyLinkedCheckDatabaseCallback, &fullyLinked,
                                              false) != PRESULT_OK ||
        !fullyLinked)
        return PRESULT_OK;
    PResult result = PRESULT_OK;
    self = this;
    PLinkResolver::processDependants(self, 0, &PLinkResolver::fullyLinkedDatabaseCallback, &result, false);
    return result;
}

PResult PDatabase::getRemainingLinkCount(unsigned& count) const {
    SemaphoreHold held(s_remainingLinkSemaphore);
    count = unsigned(m_remainingLinkCount);
    return PRESULT_OK;
}

namespace {

// Adds a reference to the node of `id`; true when a node was made.
PResult addReference(PDatabaseIDNode*& list, unsigned id, bool& created) {
    created = false;
    for (PDatabaseIDNode* node = list; node; node = node->next)
        if (node->id == id) {
            ++node->referenceCount;
            return PRESULT_OK;
        }
    auto* node = static_cast<PDatabaseIDNode*>(PMALLOC(sizeof(PDatabaseIDNode)));
    if (!node) return PRESULT_OUT_OF_MEMORY;
    *node = {1, id, list};
    list = node;
    created = true;
    return PRESULT_OK;
}

PResult removeReference(PDatabaseIDNode*& list, unsigned id) {
    for (PDatabaseIDNode** link = &list; *link; link = &(*link)->next)
        if ((*link)->id == id) {
            PDatabaseIDNode* node = *link;
            if (--node->referenceCount <= 0) {
                *link = node->next;
                PFree(node);
            }
            return PRESULT_OK;
        }
    return PRESULT_FAILED;
}

}  // namespace

PResult PDatabase::addDependant(unsigned id) {
    SemaphoreHold held(s_dependencyListSemaphore);
    bool created = false;
    const PResult result = addReference(m_dependants, id, created);
    if (result == PRESULT_OK) ++m_dependantCount;
    return result;
}

PResult PDatabase::removeDependant(unsigned id) {
    SemaphoreHold held(s_dependencyListSemaphore);
    const PResult result = removeReference(m_dependants, id);
    if (result == PRESULT_OK) --m_dependantCount;
    return result;
}

PResult PDatabase::addDependency(unsigned id) {
    bool created = false;
    {
        SemaphoreHold held(s_dependencyListSemaphore);
        const PResult result = addReference(m_dependencies, id, created);
        if (result != PRESULT_OK) return result;
    }
    const int held = m_lock.getCount();
    unsigned locks = held > 0 ? unsigned(held) : 0;
    if (created && this != s_internalDatabase && locks > 0) {
        PDatabase* dependency = nullptr;
        PLinkResolver::processDependendencies(dependency, id, &PLinkResolver::addLocksDatabaseCallback, &locks, false);
    }
    return PRESULT_OK;
}

PResult PDatabase::removeDependency(unsigned id) {
    SemaphoreHold held(s_dependencyListSemaphore);
    return removeReference(m_dependencies, id);
}

PDatabaseUniqueNameHelper::PDatabaseUniqueNameHelper(const PDatabase& database, const char* format, ...) {
    if (!format) return;
    char formatted[1024];
    const char* name = format;
    if (std::strchr(format, '%')) {
        va_list arguments;
        va_start(arguments, format);
        const int written = std::vsnprintf(formatted, sizeof formatted, format, arguments);
        va_end(arguments);
        if (written < 0) return;
        name = formatted;
    }
    const unsigned size = unsigned(std::strlen(name)) + 32;
    char* buffer = size <= 127 ? m_buffer : static_cast<char*>(PMALLOC(size));
    if (!buffer) return;
    if (database.generateUniqueName(buffer, name, size, 0xFFFFFFFFu) != PRESULT_OK) {
        if (buffer != m_buffer) PFree(buffer);
        return;
    }
    m_name = buffer;
}

PDatabaseUniqueNameHelper::~PDatabaseUniqueNameHelper() {
    if (m_name != m_buffer) PFree(m_name);
}

}  // namespace ZNDX
