#include "core/parallel/VoWorkerMap.h"

#include <strings.h>

#include <cstring>
#include <new>
#include <utility>

#include "core/kernel/VoArray.h"
#include "core/kernel/VoLog.h"
#include "core/kernel/VoStreamMemory.h"
#include "core/parallel/VoJcJobChain.h"
#include "core/parallel/VoTask.h"
#include "core/parallel/VoWorker.h"
#include "core/parallel/VoWorkerSet.h"
#include "core/xml/VoXmlTextOrBinaryReader.h"
#include "core/xml/VoXmlTree.h"

namespace vorn {

namespace {

constexpr float kMaximumLoad = 4.0f;
// Room the tree's text store gets beyond the document, as the tree factory gives.
constexpr unsigned long kTreeTextSlack = 1024;

bool isElement(const VoXmlTreeNode* node, const char* name) {
    return node->getType() == VoXmlTreeNodeType::Element && node->getName() &&
           std::strcmp(node->getName(), name) == 0;
}

// Calls `visit` on each direct child element of that name, in document order.
template <class Visit>
void forEachChild(const VoXmlTreeNode& parent, const char* name, Visit visit) {
    for (VoXmlTreeNode* node = parent.getChild(); node; node = node->getSibling())
        if (isElement(node, name)) visit(*node);
}

// Integer attributes keep the caller's default when missing or unparsable.
void readInt(const VoXmlTreeNode& element, const char* name, std::int32_t& value) {
    VoXmlAttr attr;
    if (element.getAttribute(name, attr) != VO_EOK) return;
    int parsed = 0;
    if (attr.getInt(parsed) == VO_EOK) value = parsed;
}

bool readUint(const VoXmlTreeNode& element, const char* name, std::uint32_t& value) {
    VoXmlAttr attr;
    if (element.getAttribute(name, attr) != VO_EOK) return false;
    unsigned int parsed = 0;
    if (attr.getUint(parsed) != VO_EOK) return false;
    value = parsed;
    return true;
}

VoThread::Priority readPriority(const VoXmlTreeNode& element, const char* name, VoThread::Priority fallback) {
    const char* text = element.getAttribute(name);
    return text ? parseThreadPriority(text) : fallback;
}

}  // namespace

VoThread::Priority parseThreadPriority(const char* text) {
    static const char* const kNames[] = {"idle",        "lowest",  "belowNormal", "normal",
                                         "aboveNormal", "highest", "timeCritical"};
    if (!text) return VoThread::Priority::normal;
    for (std::uint32_t i = 0; i < sizeof kNames / sizeof kNames[0]; ++i)
        if (strcasecmp(text, kNames[i]) == 0) return static_cast<VoThread::Priority>(i);
    return VoThread::Priority::normal;
}

template <class T, class... Args>
T* VoWorkerMap::create(Args&&... arguments) {
    void* memory = m_pool->allocate(sizeof(T), alignof(T));
    if (!memory) {
        voErrnoSilent(VO_ENOMEM);
        return nullptr;
    }
    return new (memory) T(std::forward<Args>(arguments)...);
}

template <class T>
void VoWorkerMap::release(T* object) {
    if (!object) return;
    object->~T();
    m_pool->deallocate(object);
}

VoWorkerMap::VoWorkerMap(VoXmlTreeNode& root, VoIAllocPool& pool, const void* context)
    : m_pool(&pool),
      m_workersByThread(pool, kTableSlots, kMaxEntries, kMaximumLoad, true),
      m_workersByName(pool, kTableSlots, kMaxEntries, kMaximumLoad, true),
      m_workerSets(pool, kTableSlots, kMaxEntries, kMaximumLoad, true),
      m_jobChains(pool, kTableSlots, kMaxEntries, kMaximumLoad, true),
      m_threadLogs(VoAllocSTL<VoILog*>(&pool)),
      m_context(context) {
    initialise(root);
}

VoWorkerMap::~VoWorkerMap() {
    // Workers first: each raises its quit signal and waits for its loop, so
    // no thread still waits on a set's signal when the sets go.
    for (auto& entry : m_workersByThread) {
        release(entry.second);
        release(entry.first);
    }
    for (auto& entry : m_workerSets) release(entry.second);
    for (auto& entry : m_jobChains) release(entry.second);
    for (auto& entry : m_workersByName) m_pool->deallocate(const_cast<char*>(entry.first));
    for (auto& entry : m_workerSets) m_pool->deallocate(const_cast<char*>(entry.first));
    for (auto& entry : m_jobChains) m_pool->deallocate(const_cast<char*>(entry.first));
}

const char* VoWorkerMap::copyName(const char* name) {
    const std::size_t length = std::strlen(name);
    auto* copy = static_cast<char*>(m_pool->allocate(length + 1, 1));
    if (!copy) {
        voErrnoSilent(VO_ENOMEM);
        return nullptr;
    }
    std::memcpy(copy, name, length + 1);
    return copy;
}

void VoWorkerMap::initialise(VoXmlTreeNode& root) {
    parseWorkerThreads(root);
    parseWorkerSets(root);
    parseJcJobChains(root);
    for (auto& entry : m_workersByThread) entry.second->start(*entry.first);
}

void VoWorkerMap::parseWorkerThreads(VoXmlTreeNode& root) {
    forEachChild(root, "workerThread", [this](const VoXmlTreeNode& element) {
        std::int32_t core = 0;
        readInt(element, "core", core);
        const VoThread::Priority priority = readPriority(element, "priority", VoThread::Priority::normal);
        const char* nameText = element.getAttribute("name");
        std::int32_t stackSize = kDefaultStackSize;
        readInt(element, "stacksize", stackSize);
        // A negative stack size would read as a huge one: the default instead.
        if (stackSize < 0) stackSize = kDefaultStackSize;

        const char* name = copyName(nameText ? nameText : "");
        if (!name) return;
        auto* thread = create<VoThread>(name, static_cast<std::uint64_t>(stackSize));
        if (!thread) {
            m_pool->deallocate(const_cast<char*>(name));
            return;
        }
        thread->setProcessor(static_cast<std::uint32_t>(core));
        thread->setPriority(priority);
        auto* worker = create<VoWorker>(*m_pool, name, nullptr);
        if (!worker) {
            release(thread);
            m_pool->deallocate(const_cast<char*>(name));
            return;
        }
        worker->setPriority(static_cast<std::int32_t>(priority));
        worker->setStackSize(stackSize);
        WorkersByName::iterator byName;
        if (m_workersByName.insert({name, worker}, &byName) != VO_EOK) {
            voErrnoSilent(VO_ENOMEM);
            release(worker);
            release(thread);
            m_pool->deallocate(const_cast<char*>(name));
            return;
        }
        if (m_workersByThread.insert({thread, worker}) != VO_EOK) {
            voErrnoSilent(VO_ENOMEM);
            m_workersByName.erase(byName);
            release(worker);
            release(thread);
            m_pool->deallocate(const_cast<char*>(name));
        }
    });
}

void VoWorkerMap::parseWorkerSets(VoXmlTreeNode& root) {
    forEachChild(root, "workerSet", [this](const VoXmlTreeNode& element) {
        const char* nameText = element.getAttribute("name");
        std::uint32_t jobPoolSize = kDefaultJobPoolSize;
        readUint(element, "jobpoolsize", jobPoolSize);

        const char* name = copyName(nameText ? nameText : "");
        if (!name) return;
        auto* set = create<VoWorkerSet>(*m_pool, 2ul * jobPoolSize);
        if (!set) {
            m_pool->deallocate(const_cast<char*>(name));
            return;
        }
        if (m_workerSets.insert({name, set}) != VO_EOK) {
            voErrnoSilent(VO_ENOMEM);
            release(set);
            m_pool->deallocate(const_cast<char*>(name));
            return;
        }
        bool full = false;
        forEachChild(element, "worker", [this, set, name, &full](const VoXmlTreeNode& child) {
            if (full) return;
            const char* threadName = child.getAttribute("thread");
            if (!threadName) return;
            auto found = m_workersByName.find(threadName);
            if (found == m_workersByName.end()) return;
            // VO_EDOM (recorded by the set) ends this set's worker list.
            const VOerrno result = set->addWorker(*found->second);
            if (result == VO_EDOM) full = true;
            // The set works on without this worker (or on the pushing thread).
            if (result == VO_ENOMEM)
                voTrace("[VoWorkerMap] no memory to add worker '%s' to worker set '%s': skipped\n", threadName, name);
        });
    });
}

void VoWorkerMap::parseJcJobChains(VoXmlTreeNode& root) {
    forEachChild(root, "jobChain", [this](const VoXmlTreeNode& element) {
        std::uint32_t stackSize = 0;
        readUint(element, "stacksize", stackSize);
        std::uint32_t threadCount = 0;
        forEachChild(element, "thread", [&threadCount](const VoXmlTreeNode&) { ++threadCount; });
        const char* nameText = element.getAttribute("name");
        if (!nameText || threadCount == 0) return;

        const char* name = copyName(nameText);
        if (!name) return;
        auto* chain = create<VoJcJobChain>(m_pool, threadCount, name, stackSize);
        if (!chain) {
            m_pool->deallocate(const_cast<char*>(name));
            return;
        }
        if (VoThread* command = chain->getCommandThread()) {
            std::uint32_t core = 0;
            readUint(element, "commandCore", core);
            command->setProcessor(core);
            command->setPriority(readPriority(element, "commandPriority", VoThread::Priority::aboveNormal));
        }
        std::uint32_t index = 0;
        forEachChild(element, "thread", [chain, &index](const VoXmlTreeNode& child) {
            if (VoThread* thread = chain->getJobThread(index)) {
                std::uint32_t core = 0;
                if (readUint(child, "core", core)) thread->setProcessor(core);
                thread->setPriority(readPriority(child, "priority", VoThread::Priority::normal));
            }
            ++index;
        });
        if (m_jobChains.insert({name, chain}) != VO_EOK) {
            voErrnoSilent(VO_ENOMEM);
            release(chain);
            m_pool->deallocate(const_cast<char*>(name));
        }
    });
}

VoWorkerSet* VoWorkerMap::getWorkerSet(const char* name) const {
    if (!name || m_workerSets.empty()) return nullptr;
    auto found = m_workerSets.find(name);
    return found == m_workerSets.end() ? nullptr : found->second;
}

VoWorker* VoWorkerMap::getWorker(const char* name) const {
    if (!name || m_workersByName.empty()) return nullptr;
    auto found = m_workersByName.find(name);
    return found == m_workersByName.end() ? nullptr : found->second;
}

VoThread* VoWorkerMap::getWorkerThread(const VoWorker* worker) const {
    for (const auto& entry : m_workersByThread)
        if (entry.second == worker) return entry.first;
    return nullptr;
}

VoJcJobChain* VoWorkerMap::getJobChain(const char* name) const {
    if (!name || m_jobChains.empty()) return nullptr;
    auto found = m_jobChains.find(name);
    return found == m_jobChains.end() ? nullptr : found->second;
}

VoWorkerMap* VoWorkerMap::createFromDocument(const void* data, std::size_t size, VoIAllocPool& temporaryPool,
                                             VoIAllocPool& pool, const void* context) {
    if (!data || size == 0) {
        voErrnoSilent(VO_EINVAL);
        return nullptr;
    }
    VoStreamMemoryRO stream(data, size);
    VoXmlTextOrBinaryReader reader(stream, temporaryPool, size + kTreeTextSlack);
    VoXmlTree tree(temporaryPool, size + kTreeTextSlack, false);
    if (tree.parseDocument(reader) != VO_EOK) return nullptr;
    VoXmlTreeNode* root = tree.getRootElement();
    if (!root) {
        voErrnoSilent(VO_ENOENT);
        return nullptr;
    }
    void* memory = pool.allocate(sizeof(VoWorkerMap), alignof(VoWorkerMap));
    if (!memory) {
        voErrnoSilent(VO_ENOMEM);
        return nullptr;
    }
    return new (memory) VoWorkerMap(*root, pool, context);
}

void VoWorkerMap::destroy(VoWorkerMap* map) {
    if (!map) return;
    VoIAllocPool* pool = map->m_pool;
    map->~VoWorkerMap();
    pool->deallocate(map);
}

}  // namespace vorn
