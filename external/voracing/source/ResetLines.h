#pragma once
// The track's reset lines and limits. No track is loaded in this build:
// no vehicle crosses a line.

#include "VoMaterialManager.h"
#include "core/kernel/VoString.h"
#include "update/VoUpdateable.h"

namespace vorn {
class VoDebugRenderingInterface;
class VoIAllocPool;
class VoPhysicsWorld;
}  // namespace vorn

namespace voRacing {

class Vehicle;

class ResetLines : public vorn::VoUpdateable {
public:
    static constexpr std::uint32_t kMaterialEntrySize = 4;

    ResetLines(vorn::VoIAllocPool& pool, const vorn::VoStringBase& broadcasterName,
               vorn::VoDebugRenderingInterface* debug, vorn::VoPhysicsWorld* world)
        : m_pool(pool), m_debug(debug), m_world(world) {
        m_broadcasterName = broadcasterName.c_str();
    }
    ResetLines(const ResetLines&) = delete;
    ResetLines& operator=(const ResetLines&) = delete;

    int registerMaterialDataEntries(VoMaterialManager& materials) {
        m_materialHandle = materials.addMaterialDataEntry(kMaterialEntrySize);
        return m_materialHandle;
    }
    int getMaterialHandle() const { return m_materialHandle; }

    void update(const double&) override {}
    void initialise() { m_initialised = true; }
    void deInitialise() { m_initialised = false; }
    bool isInitialised() const { return m_initialised; }
    void registerVehicle(const Vehicle*) {}
    void unregisterVehicle(const Vehicle*) {}

private:
    [[maybe_unused]] vorn::VoIAllocPool& m_pool;
    vorn::VoStringStatic<32> m_broadcasterName;
    [[maybe_unused]] vorn::VoDebugRenderingInterface* m_debug;
    [[maybe_unused]] vorn::VoPhysicsWorld* m_world;
    int m_materialHandle = -1;
    bool m_initialised = false;
};

}  // namespace voRacing
