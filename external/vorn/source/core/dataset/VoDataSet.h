#pragma once
// The children of one parsed definition, owned by the data-set element that
// parsed it. Children are handed to the monitor only once the whole
// definition has been read, so a definition that fails part-way loads
// nothing; until then the set destroys them itself. Its own lock guards
// the child list: the owning element, the monitor's threads and inline
// loads on game threads use it.

#include <atomic>
#include <cstdint>

#include "core/dataset/VoDataSetResources.h"
#include "core/kernel/VoErrno.h"
#include "core/parallel/VoCriticalSection.h"
#include "core/storage/VoStorageDevice.h"

namespace vorn {

class VoIDataSetElement;
class VoXmlReader;

class VoDataSet {
public:
    static constexpr std::uint32_t kChildLimit = 64;

    // `depth` is the nesting depth its children are created at.
    explicit VoDataSet(const VoDataSetResources& resources, std::uint32_t depth = 1);
    ~VoDataSet();
    VoDataSet(const VoDataSet&) = delete;
    VoDataSet& operator=(const VoDataSet&) = delete;

    // Creates an element for each child of the reader's current node. A
    // child that cannot be made is left out; VO_ERANGE past 64 children;
    // a reader error is told to the tracker and returned.
    VOerrno initialise(VoXmlReader& reader, const VoDataSetTokenMap* tokens, const VoDataSetParameterMap* parameters,
                       VoFilePriority::Priority priority, const char* name, std::int32_t order);
    // Gives every child (and the children of inline nested sets) the order
    // number and hands it to the monitor.
    VOerrno registerElements(std::int32_t order);
    // Hands every child to the monitor for destruction and empties the set.
    VOerrno deregisterElements();
    // Some child (or a nested set) is idle or loading.
    bool anyLoadingLeftToDo() const;
    // 0 at once without children, else when all have ended (VO_ETIMEDOUT).
    VOerrno wait(std::uint32_t milliseconds) const;

    bool isFinished() const { return m_finished.load(std::memory_order_acquire); }
    void setFinished(bool finished) { m_finished.store(finished, std::memory_order_release); }
    // Clears the flag; whether it was set.
    bool takeFinished() { return m_finished.exchange(false, std::memory_order_acq_rel); }
    std::uint32_t getSetHandle() const { return m_setHandle; }
    std::uint32_t getChildCount() const;
    VoIDataSetElement* getChild(std::uint32_t index) const;

private:
    const VoDataSetResources& m_resources;
    std::atomic<bool> m_finished{false};
    VoIDataSetElement* m_children[kChildLimit] = {};
    std::uint32_t m_count = 0;
    std::uint32_t m_setHandle;
    mutable VoCriticalSection m_lock;
    bool m_registered = false;
    std::uint32_t m_depth;
};

}  // namespace vorn
