#pragma once
// One list of the news items that exist, whoever supplies them: a handle per
// item (supplier id, item id), batched change notices to the listeners, and
// meta-data requests forwarded to the supplier that owns the item. Not
// locked: everything runs on the update task's thread.

#include <cstdint>

#include "core/kernel/VoArray.h"
#include "core/kernel/VoErrno.h"
#include "core/kernel/VoList.h"
#include "core/memory/VoIAllocPool.h"

namespace vorn {

class VoILog;
class VoValueDictionary;

struct VoNewsItemHandle {
    std::int32_t supplierId = 0;
    std::int32_t itemId = 0;

    bool operator==(const VoNewsItemHandle& other) const {
        return supplierId == other.supplierId && itemId == other.itemId;
    }
};

class VoNewsListener {
public:
    virtual ~VoNewsListener() = default;
    virtual void onNewsChange(const VoList<VoNewsItemHandle>& added, const VoList<VoNewsItemHandle>& removed) = 0;
};

class VoNewsSupplier {
public:
    virtual ~VoNewsSupplier() = default;
    virtual VOerrno getMetaData(std::int32_t itemId, const VoValueDictionary*& metaData) const = 0;
};

class VoNewsCoordinator {
public:
    // Never grows past the capacities given here.
    VoNewsCoordinator(VoIAllocPool& pool, VoILog* log, std::uint32_t itemCapacity, std::uint32_t listenerCapacity);
    ~VoNewsCoordinator() = default;
    VoNewsCoordinator(const VoNewsCoordinator&) = delete;
    VoNewsCoordinator& operator=(const VoNewsCoordinator&) = delete;

    VOerrno registerListener(VoNewsListener* listener);
    VOerrno deregisterListener(VoNewsListener* listener);
    // Stores the supplier under the next supplier id (from 1) and writes it.
    VOerrno registerSupplier(VoNewsSupplier* supplier, std::int32_t* id);
    void deregisterSupplier(std::int32_t supplierId);
    VOerrno registerNewsItem(std::int32_t supplierId, std::int32_t itemId);
    VOerrno deregisterNewsItem(std::int32_t supplierId, std::int32_t itemId);
    void removeAllNewsFromSupplier(std::int32_t supplierId);
    // Hands the pending additions and removals to every listener, then
    // empties both; nothing when both are empty.
    void notifyListenersOfChanges();
    VOerrno getMetaData(const VoNewsItemHandle& handle, const VoValueDictionary*& metaData) const;

    const VoList<VoNewsItemHandle>& getItems() const { return m_items; }

private:
    struct SupplierEntry {
        std::int32_t id;
        VoNewsSupplier* supplier;
    };

    // Removes every handle of the supplier (any item when `itemId` is null)
    // and queues each as removed; the number removed.
    std::uint32_t removeItems(std::int32_t supplierId, const std::int32_t* itemId);

    VoILog* m_log;
    std::uint32_t m_itemCapacity;
    VoArray<SupplierEntry> m_suppliers;
    VoList<VoNewsItemHandle> m_items;
    VoList<VoNewsItemHandle> m_pendingAdditions;
    VoList<VoNewsItemHandle> m_pendingRemovals;
    VoArray<VoNewsListener*> m_listeners;
    std::int32_t m_nextSupplierId = 1;
};

// The link of one supplier to a coordinator.
class VoNewsCoordinatorSupplier {
public:
    explicit VoNewsCoordinatorSupplier(VoNewsCoordinator& coordinator) : m_coordinator(coordinator) {}
    // Leaves the coordinator's supplier map and drops the supplier's items.
    ~VoNewsCoordinatorSupplier();
    VoNewsCoordinatorSupplier(const VoNewsCoordinatorSupplier&) = delete;
    VoNewsCoordinatorSupplier& operator=(const VoNewsCoordinatorSupplier&) = delete;

    // VO_EALREADY when already registered.
    VOerrno initialise(VoNewsSupplier& supplier);
    // VO_EDOOFUS while not registered.
    VOerrno registerNewsItem(std::int32_t itemId);
    VOerrno deregisterNewsItem(std::int32_t itemId);
    void deregisterAllNewsItems();

    std::int32_t getSupplierId() const { return m_supplierId; }

private:
    VoNewsCoordinator& m_coordinator;
    std::int32_t m_supplierId = 0;
};

}  // namespace vorn
