#pragma once
// The game's threading from an XML description: engine threads that each
// run a worker, named worker sets served by chosen workers, and job chains.
//
//   <workers>
//     <workerThread name="w0" core="1" priority="aboveNormal" stacksize="65536"/>
//     <workerSet name="collision" jobpoolsize="4096"><worker thread="w0"/></workerSet>
//     <jobChain name="physics" stacksize="65536" commandPriority="highest">
//       <thread core="2"/><thread priority="belowNormal"/>
//     </jobChain>
//   </workers>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>

#include "core/kernel/VoHashMap.h"
#include "core/memory/VoAllocSTL.h"
#include "core/memory/VoIAllocPool.h"
#include "core/parallel/VoThread.h"

namespace vorn {

class VoILog;
class VoJcJobChain;
class VoWorker;
class VoWorkerSet;
struct VoXmlTreeNode;

// Case-insensitive: idle, lowest, belowNormal, normal, aboveNormal, highest,
// timeCritical; anything else (or null) gives normal.
VoThread::Priority parseThreadPriority(const char* text);

class VoWorkerMap {
public:
    // Used when an element has no valid value: a stack size of 0 is the
    // thread's default, and a set's job pool must hold the 328-byte queue.
    static constexpr std::int32_t kDefaultStackSize = 0;
    static constexpr std::uint32_t kDefaultJobPoolSize = 4096;
    static constexpr std::uint64_t kTableSlots = 8;
    static constexpr std::uint64_t kMaxEntries = 65535;

    using WorkersByThread = VoHashMap<VoThread*, VoWorker*>;
    using WorkersByName = VoHashMap<const char*, VoWorker*>;
    using WorkerSets = VoHashMap<const char*, VoWorkerSet*>;
    using JobChains = VoHashMap<const char*, VoJcJobChain*>;

    // Builds everything the root's children describe and starts the workers.
    VoWorkerMap(VoXmlTreeNode& root, VoIAllocPool& pool, const void* context);
    // The game keeps its map for the whole run; destruction is for owners
    // that end in order (tests, the shell): it stops the workers and the
    // chains and gives every object back to the pool.
    ~VoWorkerMap();
    VoWorkerMap(const VoWorkerMap&) = delete;
    VoWorkerMap& operator=(const VoWorkerMap&) = delete;

    // Null for a name no set has. Safe from any thread after construction.
    VoWorkerSet* getWorkerSet(const char* name) const;

    // Look-ups by the description's names, for owners and diagnostics.
    VoWorker* getWorker(const char* name) const;
    VoThread* getWorkerThread(const VoWorker* worker) const;
    VoJcJobChain* getJobChain(const char* name) const;

    const WorkersByThread& getWorkersByThread() const { return m_workersByThread; }
    const WorkersByName& getWorkersByName() const { return m_workersByName; }
    const WorkerSets& getWorkerSets() const { return m_workerSets; }
    const JobChains& getJobChains() const { return m_jobChains; }
    VoIAllocPool& getPool() const { return *m_pool; }
    const void* getContext() const { return m_context; }

    // Parses a document held in memory (text or binary xml) into a tree from
    // `temporaryPool` and builds a map from its root element in `pool`. Null,
    // with the code recorded, when the text has no root element or the map's
    // memory cannot be had; the tree is gone when this returns.
    static VoWorkerMap* createFromDocument(const void* data, std::size_t size, VoIAllocPool& temporaryPool,
                                           VoIAllocPool& pool, const void* context);
    // Destroys a map made by createFromDocument; null is ignored.
    static void destroy(VoWorkerMap* map);

private:
    void initialise(VoXmlTreeNode& root);
    void parseWorkerThreads(VoXmlTreeNode& root);
    void parseWorkerSets(VoXmlTreeNode& root);
    void parseJcJobChains(VoXmlTreeNode& root);
    const char* copyName(const char* name);
    template <class T, class... Args>
    T* create(Args&&... arguments);
    template <class T>
    void release(T* object);

    VoIAllocPool* m_pool;
    WorkersByThread m_workersByThread;
    WorkersByName m_workersByName;
    WorkerSets m_workerSets;
    JobChains m_jobChains;
    // Per-thread trace logs; none are made, so workers log nothing.
    std::set<VoILog*, std::less<VoILog*>, VoAllocSTL<VoILog*>> m_threadLogs;
    const void* m_context;
};

}  // namespace vorn
