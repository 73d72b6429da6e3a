#pragma once
// Mud on the cars: amounts per car slot taken from the surfaces driven on.
// No car is added in this build; the material entry is registered so the
// surfaces can carry mud settings.

#include <cstdint>

#include "VoMaterialManager.h"
#include "update/VoUpdateable.h"

namespace vorn {
class VoDebugRenderingInterface;
class VoIAllocPool;
}  // namespace vorn

namespace voRacing {

class VehicleMudUpdate : public vorn::VoUpdateable {
public:
    static constexpr std::uint32_t kMaterialEntrySize = 32;

    VehicleMudUpdate(VoMaterialManager& materials, vorn::VoIAllocPool* pool, vorn::VoDebugRenderingInterface* debug)
        : m_materials(materials), m_pool(pool), m_debug(debug) {}
    VehicleMudUpdate(const VehicleMudUpdate&) = delete;
    VehicleMudUpdate& operator=(const VehicleMudUpdate&) = delete;

    // The handle of the 32-byte mud entry, remembered for every instance.
    static int registerMaterialDataEntries(VoMaterialManager& materials) {
        s_materialHandle = materials.addMaterialDataEntry(kMaterialEntrySize);
        return s_materialHandle;
    }
    static int getMaterialHandle() { return s_materialHandle; }

    void update(const double&) override {}
    void removeAllCars() {}
    void resetAllCars() {}
    void unload() {}

private:
    inline static int s_materialHandle = -1;
    [[maybe_unused]] VoMaterialManager& m_materials;
    [[maybe_unused]] vorn::VoIAllocPool* m_pool;
    [[maybe_unused]] vorn::VoDebugRenderingInterface* m_debug;
};

}  // namespace voRacing
