#include "news/VoNewsCoordinator.h"

namespace vorn {

VoNewsCoordinator::VoNewsCoordinator(VoIAllocPool& pool, VoILog* log, std::uint32_t itemCapacity,
                                     std::uint32_t listenerCapacity)
    : m_log(log),
      m_itemCapacity(itemCapacity),
      m_suppliers(pool),
      m_items(pool),
      m_pendingAdditions(pool),
      m_pendingRemovals(pool),
      m_listeners(pool) {
    m_items.capacitySetIncrease(itemCapacity, itemCapacity);
    m_pendingAdditions.capacitySetIncrease(itemCapacity, itemCapacity);
    m_pendingRemovals.capacitySetIncrease(itemCapacity, itemCapacity);
    m_listeners.capacitySet(listenerCapacity, listenerCapacity);
}

VOerrno VoNewsCoordinator::registerListener(VoNewsListener* listener) {
    if (!listener) return VO_EINVAL;
    if (m_listeners.size() >= m_listeners.maximum()) return VO_ENOMEM;
    return m_listeners.pushBack(listener);
}

VOerrno VoNewsCoordinator::deregisterListener(VoNewsListener* listener) {
    if (!listener) return VO_EINVAL;
    for (std::uint64_t i = 0; i < m_listeners.size(); ++i)
        if (m_listeners[i] == listener) {
            m_listeners.remove(i);
            return VO_EOK;
        }
    return voErrnoSilent(VO_ENOENT);
}

VOerrno VoNewsCoordinator::registerSupplier(VoNewsSupplier* supplier, std::int32_t* id) {
    if (!supplier || !id) return VO_EINVAL;
    if (VOerrno result = m_suppliers.pushBack(SupplierEntry{m_nextSupplierId, supplier})) return result;
    *id = m_nextSupplierId++;
    return VO_EOK;
}

void VoNewsCoordinator::deregisterSupplier(std::int32_t supplierId) {
    for (std::uint64_t i = 0; i < m_suppliers.size(); ++i)
        if (m_suppliers[i].id == supplierId) {
            m_suppliers.remove(i);
            return;
        }
}

VOerrno VoNewsCoordinator::registerNewsItem(std::int32_t supplierId, std::int32_t itemId) {
    const VoNewsItemHandle handle{supplierId, itemId};
    if (m_items.size() >= m_itemCapacity) return VO_ENOMEM;
    if (VOerrno result = m_items.pushBack(handle)) return result;
    // A full pending list only loses the notice.
    if (m_pendingAdditions.size() < m_itemCapacity) m_pendingAdditions.pushBack(handle);
    return VO_EOK;
}

std::uint32_t VoNewsCoordinator::removeItems(std::int32_t supplierId, const std::int32_t* itemId) {
    std::uint32_t removed = 0;
    for (auto it = m_items.begin(); it != m_items.end();) {
        if (it->supplierId == supplierId && (!itemId || it->itemId == *itemId)) {
            if (m_pendingRemovals.size() < m_itemCapacity) m_pendingRemovals.pushBack(*it);
            it = m_items.remove(it);
            ++removed;
        } else {
            ++it;
        }
    }
    return removed;
}

VOerrno VoNewsCoordinator::deregisterNewsItem(std::int32_t supplierId, std::int32_t itemId) {
    return removeItems(supplierId, &itemId) ? VO_EOK : VO_ENOENT;
}

void VoNewsCoordinator::removeAllNewsFromSupplier(std::int32_t supplierId) { removeItems(supplierId, nullptr); }

void VoNewsCoordinator::notifyListenersOfChanges() {
    if (m_pendingAdditions.empty() && m_pendingRemovals.empty()) return;
    for (VoNewsListener* listener : m_listeners) listener->onNewsChange(m_pendingAdditions, m_pendingRemovals);
    m_pendingAdditions.removeAll();
    m_pendingRemovals.removeAll();
}

VOerrno VoNewsCoordinator::getMetaData(const VoNewsItemHandle& handle, const VoValueDictionary*& metaData) const {
    for (const SupplierEntry& entry : m_suppliers)
        if (entry.id == handle.supplierId) return entry.supplier->getMetaData(handle.itemId, metaData);
    return VO_ENOENT;
}

VoNewsCoordinatorSupplier::~VoNewsCoordinatorSupplier() {
    m_coordinator.deregisterSupplier(m_supplierId);
    m_coordinator.removeAllNewsFromSupplier(m_supplierId);
}

VOerrno VoNewsCoordinatorSupplier::initialise(VoNewsSupplier& supplier) {
    if (m_supplierId != 0) return VO_EALREADY;
    return m_coordinator.registerSupplier(&supplier, &m_supplierId);
}

VOerrno VoNewsCoordinatorSupplier::registerNewsItem(std::int32_t itemId) {
    if (m_supplierId == 0) return VO_EDOOFUS;
    return m_coordinator.registerNewsItem(m_supplierId, itemId);
}

VOerrno VoNewsCoordinatorSupplier::deregisterNewsItem(std::int32_t itemId) {
    if (m_supplierId == 0) return VO_EDOOFUS;
    return m_coordinator.deregisterNewsItem(m_supplierId, itemId);
}

void VoNewsCoordinatorSupplier::deregisterAllNewsItems() {
    if (m_supplierId != 0) m_coordinator.removeAllNewsFromSupplier(m_supplierId);
}

}  // namespace vorn
