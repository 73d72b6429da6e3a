#include <cstring>
#include <mutex>

#include "ZNDX/Core/PDatabase.h"
#include "ZNDX/Core/PLink.h"
#include "ZNDX/Core/PLinkResolver.h"
#include "ZNDX/Core/PPrintf.h"

namespace ZNDX {

PFreeListThreadSafe* PLinkRequestBase::s_freeList = nullptr;
PFreeList* PCloneLinkRequestBase::s_freeList = nullptr;
PLinkHandlerLinkResolver PLinkHandlerLinkResolver::s_singleton;
PElement PDatabaseRequest::s_element(&PBase::s_element);

PLinkResolver::RequestList PLinkResolver::s_toResolveList;
PLinkResolver::RequestList PLinkResolver::s_inResolutionList;
PLinkResolver::RequestList PLinkResolver::s_unresolvableList;
PSemaphoreProtectedSimpleList<PDatabaseRequest> PLinkResolver::s_databaseRequestList;
PListElement* PLinkResolver::s_waitingRequestsSemaphore = nullptr;
std::atomic<bool> PLinkResolver::s_allLinkRequestsSaved{true};

namespace {

constexpr unsigned kMaxAlternatives = 4;

// Signals the waiting-requests semaphore could not take past its maximum;
// waits take these first, so more than 65,535 pending requests never block.
std::atomic<long> s_waitingOverflow{0};

std::mutex& waitingLock() {
    static std::mutex s_lock;
    return s_lock;
}

PListElement* waitingSemaphore() {
    std::lock_guard<std::mutex> hold(waitingLock());
    if (!PLinkResolver::s_waitingRequestsSemaphore)
        PSemaphore::create(PLinkResolver::s_waitingRequestsSemaphore, 0, 0xFFFF);
    return PLinkResolver::s_waitingRequestsSemaphore;
}

// The object part: after the first '#', or null ("object").
const char* objectPartOf(const char* text) {
    const char* hash = std::strchr(text, '#');
    return hash ? hash + 1 : nullptr;
}

// Read under the database list's lock, which an unload takes before it
// deletes the database.
bool isListedAndLoaded(unsigned id) {
    PListHead& list = PLinkResolver::readLockDatabaseList();
    bool loaded = false;
    for (PListNode* node = list.getHead(); node; node = node->next) {
        const PDatabase* database = static_cast<PDatabaseListNode*>(node)->database;
        if (database->getId() == id) {
            loaded = database->isLoaded();
            break;
        }
    }
    PLinkResolver::releaseReadLockDatabaseList();
    return loaded;
}

unsigned alternativeCount(const char* text) {
    const char* hash = std::strchr(text, '#');
    if (!hash || hash == text) return 1;
    unsigned count = 1;
    for (const char* c = text; c < hash; ++c) count += *c == '|';
    return count;
}

class Hold {
public:
    explicit Hold(const PLinkResolver::RequestList& list) : m_list(list) { m_list.lock(); }
    ~Hold() { m_list.unlock(); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    const PLinkResolver::RequestList& m_list;
};

void dropDependency(PObject& holder, PObject* old) {
    if (!old || &old->getDatabase() == &holder.getDatabase()) return;
    old->getDatabase().removeDependant(holder.getDatabase().getId());
    holder.getDatabase().removeDependency(old->getDatabase().getId());
}

PResult addDependencyBetween(PObject& holder, PDatabase& target) {
    if (&target == &holder.getDatabase()) return PRESULT_OK;
    PResult result = target.addDependant(holder.getDatabase().getId());
    if (result != PRESULT_OK) return result;
    return holder.getDatabase().addDependency(target.getId());
}

}  // namespace

void PLinkResolver::signalWaitingRequests() {
    if (PSemaphore::signal(waitingSemaphore()) != PRESULT_OK) ++s_waitingOverflow;
}

void PLinkResolver::waitWaitingRequests() {
    PListElement* semaphore = waitingSemaphore();
    for (long left = s_waitingOverflow.load(); left > 0;)
        if (s_waitingOverflow.compare_exchange_weak(left, left - 1)) return;
    PSemaphore::wait(semaphore);
}

PLinkRequestBase::PLinkRequestBase(PObject* holder, const char* text) : m_holder(holder), m_text(PStrdup(text)) {}

PLinkRequestBase::~PLinkRequestBase() { PFree(m_text); }

void* PLinkRequestBase::operator new(std::size_t size) noexcept {
    return s_freeList && size <= kItemSize ? s_freeList->allocate() : nullptr;
}

void PLinkRequestBase::operator delete(void* memory) noexcept {
    if (memory && s_freeList) s_freeList->deallocate(memory);
}

PResult PLinkRequestBase::initialize(unsigned itemsPerBlock) {
    if (s_freeList) return PRESULT_OK;
    void* memory = PMALLOC(sizeof(PFreeListThreadSafe));
    if (!memory) return PRESULT_OUT_OF_MEMORY;
    s_freeList = new (memory) PFreeListThreadSafe(kItemSize, itemsPerBlock, "PLinkRequests");
    if (!s_freeList->getSemaphore()) {
        terminate();
        return PRESULT_OUT_OF_MEMORY;
    }
    return PRESULT_OK;
}

void PLinkRequestBase::terminate() {
    if (!s_freeList) return;
    s_freeList->~PFreeListThreadSafe();
    PFree(s_freeList);
    s_freeList = nullptr;
}

void* PCloneLinkRequestBase::operator new(std::size_t size) noexcept {
    return s_freeList && size <= kItemSize ? s_freeList->allocate() : nullptr;
}

void PCloneLinkRequestBase::operator delete(void* memory) noexcept {
    if (memory && s_freeList) s_freeList->deallocate(memory);
}

PResult PCloneLinkRequestBase::initialize(unsigned itemsPerBlock) {
    if (s_freeList) return PRESULT_OK;
    void* memory = PMALLOC(sizeof(PFreeList));
    if (!memory) return PRESULT_OUT_OF_MEMORY;
    s_freeList = new (memory) PFreeList(kItemSize, itemsPerBlock, "PCloneLinkRequests");
    return PRESULT_OK;
}

void PCloneLinkRequestBase::terminate() {
    if (!s_freeList) return;
    s_freeList->~PFreeList();
    PFree(s_freeList);
    s_freeList = nullptr;
}

PDatabaseRequest::~PDatabaseRequest() { PFree(m_name); }

PResult PLinkHandlerLinkResolver::linkHandlerFn(PObject* holder, PObject* target, PLinkProxyBase& proxy) {
    return PLinkResolver::createLink(proxy, holder, target);
}

PResult PLinkResolver::initializeRequestLists() {
    RequestList* lists[] = {&s_toResolveList, &s_inResolutionList, &s_unresolvableList};
    for (RequestList* list : lists)
        if (!list->m_semaphore && list->createSemaphore() != PRESULT_OK) return PRESULT_OUT_OF_MEMORY;
    if (!s_databaseRequestList.m_semaphore && s_databaseRequestList.createSemaphore() != PRESULT_OK)
        return PRESULT_OUT_OF_MEMORY;
    return waitingSemaphore() ? PRESULT_OK : PRESULT_OUT_OF_MEMORY;
}

void PLinkResolver::terminateRequestLists() {
    {
        Hold held(s_toResolveList);
        for (PLinkRequestBase* request = s_toResolveList.m_head; request; request = request->m_next)
            ZNDX_PRINTF("PLinkResolver::terminate: Link to %s not resolved by application\n",
                        request->m_text ? request->m_text : "");
    }
    RequestList* lists[] = {&s_toResolveList, &s_unresolvableList, &s_inResolutionList};
    for (RequestList* list : lists) {
        list->clear();
        list->closeSemaphore();
    }
    s_databaseRequestList.clear();
    s_databaseRequestList.closeSemaphore();
    std::lock_guard<std::mutex> hold(waitingLock());
    if (s_waitingRequestsSemaphore) PSemaphore::close(s_waitingRequestsSemaphore);
    s_waitingRequestsSemaphore = nullptr;
    s_waitingOverflow = 0;
}

void PLinkResolver::removeRequestsOfDatabase(PDatabase& database) {
    removeLinkRequests(s_toResolveList, &database);
    removeLinkRequests(s_unresolvableList, &database);
}

PResult PLinkResolver::makeLink(PDatabase& database, const char* objectPart, PObject& holder,
                                const PLinkProxyBase& proxy, PObject*& target) {
    target = database.link(objectPart ? objectPart : "object");
    if (!target) return PRESULT_INVALID_TYPE;
    proxy.set(target);
    return addDependencyBetween(holder, database);
}

PResult PLinkResolver::addLinkRequest(PObject* holder, const char* text, const PLinkProxyBase& proxy) {
    if (!holder || !text) return PRESULT_INVALID_ARGUMENT;
    if (!*text) return PRESULT_OK;
    if (alternativeCount(text) > kMaxAlternatives) return PRESULT_BAD_DATA;
    PObject* target = nullptr;
    if (text[0] == '#') {
        if (makeLink(holder->getDatabase(), text + 1, *holder, proxy, target) == PRESULT_OK) {
            s_allLinkRequestsSaved = false;
            return PRESULT_OK;
        }
    } else {
        unsigned ids[kMaxAlternatives] = {};
        getDatabase(ids, kMaxAlternatives, text);
        for (unsigned id : ids) {
            if (!id) continue;
            PDatabase* database = nullptr;
            // Without waiting for a load: a database still loading completes
            // the request when it finishes.
            if (processDependendencies(database, id, &readLockDatabaseCallback, nullptr, false) != PRESULT_OK) continue;
            const PResult made = makeLink(*database, objectPartOf(text), *holder, proxy, target);
            releaseReadLock(database);
            if (made == PRESULT_OK) {
                s_allLinkRequestsSaved = false;
                return PRESULT_OK;
            }
        }
    }
    PLinkRequestBase* request = proxy.makeLinkRequest(holder, text);
    if (!request) return PRESULT_OUT_OF_MEMORY;
    if (!request->m_text) {
        delete request;
        return PRESULT_OUT_OF_MEMORY;
    }
    {
        Hold held(s_toResolveList);
        s_toResolveList.addElementToStart(*request);
        holder->getDatabase().incrementRemainingLinkCount();
        signalWaitingRequests();
    }
    // A named database may have finished loading, and completed the requests
    // queued for it, between the attempt above and the queuing: nothing
    // would complete this one then. Its load is marked before its loader
    // takes the list, so it shows here; complete the list against it as its
    // loader does (a request completed meanwhile is simply gone).
    if (text[0] != '#') {
        unsigned ids[kMaxAlternatives] = {};
        getDatabase(ids, kMaxAlternatives, text);
        for (unsigned id : ids) {
            if (!id || !isListedAndLoaded(id)) continue;
            PDatabase* database = nullptr;
            if (processDependendencies(database, id, &readLockDatabaseCallback, nullptr, false) != PRESULT_OK) continue;
            resolveLinksInListToDatabase(s_toResolveList, *database);
            releaseReadLock(database);
        }
    }
    return PRESULT_OK;
}

PResult PLinkResolver::resolveLink(PObject* holder, const char* text, const PLinkProxyBase& proxy, bool) {
    if (!holder || !text) return PRESULT_INVALID_ARGUMENT;
    if (alternativeCount(text) > kMaxAlternatives) return PRESULT_BAD_DATA;
    const char* objectPart = objectPartOf(text);
    const PResourceNameRecord record = _findResourceName(text);
    PResult result = PRESULT_NO_LINK_DATABASE;
    for (unsigned k = 0; k < record.count; ++k) {
        unsigned id = 0;
        if (text[0] == '#') {
            id = holder->getDatabase().getId();
        } else {
            // The alternative itself, with any directory in front of it.
            unsigned begin = record.start[k];
            while (begin > 0 && text[begin - 1] != '|') --begin;
            char alternative[1024];
            const unsigned length = record.end[k] - begin;
            if (length >= sizeof alternative) continue;
            std::memcpy(alternative, text + begin, length);
            alternative[length] = '\0';
            if (getDatabase(id, alternative, &holder->getDatabase(), true) != PRESULT_OK) id = 0;
        }
        if (!id) continue;
        PDatabase* database = nullptr;
        // Never for the holder's own database: its loader may be the caller.
        const bool wait = id != holder->getDatabase().getId();
        if (processDependendencies(database, id, &readLockDatabaseCallback, nullptr, wait) != PRESULT_OK) {
            result = PRESULT_NOT_FOUND;
            continue;
        }
        PObject* target = nullptr;
        result = makeLink(*database, objectPart, *holder, proxy, target) == PRESULT_OK ? PRESULT_OK
                                                                                        : PRESULT_INVALID_TYPE;
        releaseReadLock(database);
        if (result == PRESULT_OK) {
            s_allLinkRequestsSaved = false;
            return PRESULT_OK;
        }
    }
    return result;
}

PResult PLinkResolver::createLink(const PLinkProxyBase& proxy, PObject* holder, PObject* target) {
    if (!holder) return PRESULT_INVALID_ARGUMENT;
    dropDependency(*holder, proxy.get());
    s_allLinkRequestsSaved = false;
    proxy.set(target);
    if (!target) return PRESULT_OK;
    return addDependencyBetween(*holder, target->getDatabase());
}

PResult PLinkResolver::releaseLink(PObject* holder, const PLinkProxyBase& proxy) {
    if (!holder) return PRESULT_INVALID_ARGUMENT;
    if (PObject* old = proxy.get()) {
        dropDependency(*holder, old);
        proxy.set(nullptr);
    }
    // A pending request for the member goes with it, in either list that
    // may still complete it later.
    RequestList* lists[] = {&s_toResolveList, &s_unresolvableList};
    for (RequestList* list : lists) {
        Hold held(*list);
        PLinkRequestBase* previous = nullptr;
        for (PLinkRequestBase* request = list->m_head; request; previous = request, request = request->m_next) {
            if (!request->getLinkProxy().referencesSameLink(proxy)) continue;
            if (list == &s_toResolveList) waitWaitingRequests();
            request->m_holder->getDatabase().decrementRemainingLinkCount();
            list->unlinkAfter(previous, *request);
            delete request;
            return PRESULT_OK;
        }
    }
    return PRESULT_OK;
}

PResult PLinkResolver::moveLink(const PLinkProxyBase& from, const PLinkProxyBase& to) {
    to.set(from.get());
    return PRESULT_OK;
}

namespace {

template <class Match>
void removeMatching(PLinkResolver::RequestList& list, Match match) {
    Hold held(list);
    PLinkRequestBase* previous = nullptr;
    for (PLinkRequestBase* request = list.m_head; request;) {
        PLinkRequestBase* next = request->m_next;
        if (match(*request)) {
            list.unlinkAfter(previous, *request);
            delete request;
        } else {
            previous = request;
        }
        request = next;
    }
}

}  // namespace

void PLinkResolver::removeLinkRequests(RequestList& list, const PDatabase* database) {
    unsigned removed = 0;
    removeMatching(list, [&](const PLinkRequestBase& request) {
        const bool match = &request.m_holder->getDatabase() == database;
        removed += match;
        return match;
    });
    if (&list == &s_toResolveList)
        while (removed--) waitWaitingRequests();
}

void PLinkResolver::removeLinkRequestsByObject(RequestList& list, const PObject* holder) {
    unsigned removed = 0;
    removeMatching(list, [&](const PLinkRequestBase& request) {
        const bool match = request.m_holder == holder;
        removed += match;
        return match;
    });
    if (&list == &s_toResolveList)
        while (removed--) waitWaitingRequests();
}

PResult PLinkResolver::resolveLinksInListToDatabase(RequestList& list, PDatabase& database) {
    PResult result = PRESULT_OK;
    const char* name = database.getName() ? database.getName() : "";
    const std::size_t nameLength = std::strlen(name);
    Hold held(list);
    PLinkRequestBase* previous = nullptr;
    for (PLinkRequestBase* request = list.m_head; request;) {
        PLinkRequestBase* next = request->m_next;
        const char* text = request->m_text ? request->m_text : "";
        const char* objectPart = nullptr;
        bool candidate = false;
        if (text[0] == '#') {
            candidate = &request->m_holder->getDatabase() == &database;
            objectPart = text + 1;
        } else {
            const PResourceNameRecord record = _findResourceName(text);
            for (unsigned k = 0; k < record.count && !candidate; ++k) {
                const unsigned length = record.end[k] - record.start[k];
                if (length != nameLength) continue;
                candidate = true;
                for (unsigned i = 0; i < length && candidate; ++i) {
                    char a = text[record.start[k] + i], b = name[i];
                    if (a >= 'A' && a <= 'Z') a = char(a - 'A' + 'a');
                    if (b >= 'A' && b <= 'Z') b = char(b - 'A' + 'a');
                    candidate = a == b;
                }
            }
            objectPart = objectPartOf(text);
        }
        if (!candidate) {
            previous = request;
            request = next;
            continue;
        }
        if (makeLink(database, objectPart, *request->m_holder, request->getLinkProxy(), request->m_target) !=
            PRESULT_OK) {
            // Waits in the unresolvable list for a later load; the walk goes on
            // so that later requests of this database are not stranded.
            result = PRESULT_INVALID_TYPE;
            if (&list != &s_unresolvableList) {
                list.unlinkAfter(previous, *request);
                s_unresolvableList.lockAndAddElementToEnd(*request);
            } else {
                previous = request;
            }
            request = next;
            continue;
        }
        request->m_holder->getDatabase().decrementRemainingLinkCount();
        if (&list == &s_toResolveList) waitWaitingRequests();
        list.unlinkAfter(previous, *request);
        s_allLinkRequestsSaved = false;
        delete request;
        request = next;
    }
    return result;
}

void PLinkResolver::traverseAllRequests(PLinkRequestTraversal& traversal) {
    s_toResolveList.lock();
    s_inResolutionList.lock();
    s_unresolvableList.lock();
    const std::pair<RequestList*, PLinkRequestTraversal::PLinkResolverListID> order[] = {
        {&s_toResolveList, PLinkRequestTraversal::TO_RESOLVE},
        {&s_unresolvableList, PLinkRequestTraversal::UNRESOLVABLE},
        {&s_inResolutionList, PLinkRequestTraversal::IN_RESOLUTION},
    };
    for (const auto& [list, id] : order)
        for (PLinkRequestBase* request = list->m_head; request; request = request->m_next)
            if (!traversal.requestCallback(*request, id)) break;
    s_unresolvableList.unlock();
    s_inResolutionList.unlock();
    s_toResolveList.unlock();
}

PResult PLinkResolver::getLinkString(char* out, unsigned outSize, const PLinkProxyBase& proxy) {
    class Find : public PLinkRequestTraversal {
    public:
        explicit Find(const PLinkProxyBase& proxy) : m_proxy(proxy) {}
        bool requestCallback(const PLinkRequestBase& request, PLinkResolverListID) override {
            if (!request.getLinkProxy().referencesSameLink(m_proxy)) return true;
            m_found = &request;
            m_text = request.m_text;
            return false;
        }
        const PLinkProxyBase& m_proxy;
        const PLinkRequestBase* m_found = nullptr;
        const char* m_text = nullptr;
    } find(proxy);
    // The text is copied while the lists are held.
    s_toResolveList.lock();
    s_inResolutionList.lock();
    s_unresolvableList.lock();
    const RequestList* order[] = {&s_toResolveList, &s_unresolvableList, &s_inResolutionList};
    for (const RequestList* list : order)
        for (PLinkRequestBase* request = list->m_head; request; request = request->m_next)
            if (!find.requestCallback(*request, PLinkRequestTraversal::TO_RESOLVE)) break;
    PResult result = PRESULT_OK;
    if (!find.m_found) {
        result = PRESULT_NOT_FOUND;
    } else if (!find.m_text) {
        result = PRESULT_INVALID_TYPE;
    } else if (!out || std::strlen(find.m_text) + 1 > outSize) {
        result = PRESULT_BAD_DATA;
    } else {
        std::memcpy(out, find.m_text, std::strlen(find.m_text) + 1);
    }
    s_unresolvableList.unlock();
    s_inResolutionList.unlock();
    s_toResolveList.unlock();
    return result;
}

PResult PLinkResolver::countLinksToObject(unsigned& count, const PObject&) {
    if (!s_allLinkRequestsSaved) return PRESULT_UNSUPPORTED;
    count = 0;
    return PRESULT_OK;
}

bool PLinkResolver::validateNoLinks(PObject&) { return true; }

PResult PLinkResolver::addDatabaseRequest(PDatabaseRequest*& request, const char* name, PDatabase* requester) {
    request = nullptr;
    if (!name || !requester) return PRESULT_INVALID_ARGUMENT;
    s_databaseRequestList.lock();
    for (PDatabaseRequest* r = s_databaseRequestList.m_head; r; r = r->m_next) {
        if (r->m_state != 0 || !r->m_name || std::strlen(r->m_name) != std::strlen(name)) continue;
        bool same = true;
        for (std::size_t i = 0; name[i] && same; ++i) {
            char a = r->m_name[i], b = name[i];
            if (a >= 'A' && a <= 'Z') a = char(a - 'A' + 'a');
            if (b >= 'A' && b <= 'Z') b = char(b - 'A' + 'a');
            same = a == b;
        }
        if (same) {
            ++r->m_referenceCount;
            request = r;
            s_databaseRequestList.unlock();
            return PRESULT_OK;
        }
    }
    auto* created = new PDatabaseRequest;
    char* copy = created ? PStrdup(name) : nullptr;
    if (!created || !copy) {
        delete created;
        s_databaseRequestList.unlock();
        return PRESULT_OUT_OF_MEMORY;
    }
    created->m_name = copy;
    created->m_requester = requester;
    created->m_referenceCount = 1;
    s_databaseRequestList.addElementToEnd(*created);
    signalWaitingRequests();
    s_databaseRequestList.unlock();
    request = created;
    return PRESULT_OK;
}

void PLinkResolver::releaseRequestsHeldBy(const PObject& holder) {
    RequestList* lists[] = {&s_toResolveList, &s_unresolvableList};
    for (RequestList* list : lists) {
        if (!list->m_semaphore) continue;
        Hold held(*list);
        PLinkRequestBase* previous = nullptr;
        for (PLinkRequestBase* request = list->m_head; request;) {
            PLinkRequestBase* next = request->m_next;
            if (request->m_holder != &holder) {
                previous = request;
            } else {
                if (list == &s_toResolveList) waitWaitingRequests();
                request->m_holder->getDatabase().decrementRemainingLinkCount();
                list->unlinkAfter(previous, *request);
                delete request;
            }
            request = next;
        }
    }
}

unsigned PLinkResolver::countRequests(RequestList& list) {
    Hold held(list);
    unsigned count = 0;
    for (PLinkRequestBase* request = list.m_head; request; request = request->m_next) ++count;
    return count;
}

// The object's links.

PResult PObject::addUserData(PObject& target, PLinkHandler& handler) {
    PUserDataNode* node = appendUserDataNode();
    if (!node) return PRESULT_OUT_OF_MEMORY;
    PLinkProxy<PObject> proxy(&node->object);
    return handler.linkHandlerFn(this, &target, proxy);
}

PResult PObject::removeUserData(PObject& target) {
    for (PUserDataNode** link = &m_userData; *link; link = &(*link)->next) {
        PUserDataNode* node = *link;
        if (node->object != &target) continue;
        *link = node->next;
        const PResult result = PLinkResolver::releaseLink(this, PLinkProxy<PObject>(&node->object));
        PFree(node);
        return result;
    }
    return PRESULT_NOT_FOUND;
}

void PObject::releaseLinks() {
    while (PUserDataNode* node = m_userData) {
        m_userData = node->next;
        PLinkResolver::releaseLink(this, PLinkProxy<PObject>(&node->object));
        PFree(node);
    }
}

PResult PObject::cloneContent(PObject& clone, PLinkHandler& handler) const {
    for (const PUserDataNode* node = m_userData; node; node = node->next) {
        if (!node->object) continue;
        PUserDataNode* copy = clone.appendUserDataNode();
        if (!copy) return PRESULT_OUT_OF_MEMORY;
        PLinkProxy<PObject> proxy(&copy->object);
        const PResult result = handler.linkHandlerFn(&clone, node->object, proxy);
        if (result != PRESULT_OK) return result;
    }
    return PRESULT_OK;
}

PResult PObject::cloneHier(PObject* clone, PLinkHandler& handler) const {
    return clone ? cloneContent(*clone, handler) : PRESULT_INVALID_ARGUMENT;
}

PObject* PObject::clone(PDatabase* target, PLinkHandler& handler, PResult* result) {
    PDatabase& into = target ? *target : *m_database;
    auto finish = [result](PObject* object, PResult code) {
        if (result) *result = code;
        return object;
    };
    const PElement& element = getType();
    if (!element.getCreateFunction()) return finish(nullptr, PRESULT_INVALID_TYPE);
    // The name is taken literally, never as a format.
    PDatabaseUniqueNameHelper unique(into, "%s", m_name ? m_name : "");
    if (!unique.get()) return finish(nullptr, PRESULT_INVALID_ARGUMENT);
    PObject* copy = element.getCreateFunction()(into, unique.get());
    if (!copy) return finish(nullptr, PRESULT_OUT_OF_MEMORY);
    PResult code = copy->getName() ? PRESULT_OK : PRESULT_OUT_OF_MEMORY;
    if (code == PRESULT_OK) code = cloneHier(copy, handler);
    if (code == PRESULT_OK) code = handler.addClone(this, copy);
    if (code == PRESULT_OK && &handler == &PLinkHandlerLinkResolver::s_singleton) code = copy->fullyLinked();
    if (code == PRESULT_OK) code = into.postCreateObject(*copy);
    if (code != PRESULT_OK) {
        delete copy;
        return finish(nullptr, code);
    }
    return finish(copy, PRESULT_OK);
}

PObject* PObject::clone(PDatabase* target, PResult* result) {
    return clone(target, PLinkHandlerLinkResolver::s_singleton, result);
}

}  // namespace ZNDX
