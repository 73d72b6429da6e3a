#pragma once
// A news supplier whose items are placed by hand rather than fetched from
// the online service: one value dictionary of meta data per item, in item
// order. The update task creates it next to the news coordinator.

#include <cstdint>

#include "core/kernel/VoArray.h"
#include "core/kernel/VoErrno.h"
#include "core/memory/VoIAllocPool.h"
#include "news/VoNewsCoordinator.h"

namespace vorn {
class VoValueDictionary;
}

namespace game {

class ManualNewsSupplier : public vorn::VoNewsSupplier {
public:
    // Room for `capacity` items (none when that allocation fails), growing to
    // `maximumCapacity`; registers with the coordinator.
    ManualNewsSupplier(vorn::VoIAllocPool& pool, vorn::VoNewsCoordinator& coordinator, unsigned long capacity,
                       unsigned long maximumCapacity);
    ~ManualNewsSupplier() override;
    ManualNewsSupplier(const ManualNewsSupplier&) = delete;
    ManualNewsSupplier& operator=(const ManualNewsSupplier&) = delete;

    // Deregisters every item of this supplier, then frees their meta data.
    void removeAll();
    // VO_EINVAL, `metaData` untouched, for an index outside the items.
    vorn::VOerrno getMetaData(std::int32_t index, const vorn::VoValueDictionary*& metaData) const override;

    std::uint64_t getNumItems() const { return m_metaData.size(); }
    // Null when the link could not be allocated.
    vorn::VoNewsCoordinatorSupplier* getCoordinatorLink() const { return m_coordinatorLink; }

private:
    void destroyMetaData();

    vorn::VoIAllocPool& m_pool;
    vorn::VoNewsCoordinatorSupplier* m_coordinatorLink = nullptr;
    vorn::VoArray<vorn::VoValueDictionary*> m_metaData;
};

}  // namespace game
