// The service registry: bindings registered at static initialisation and
// instances with one slot per binding.

#include "core/kernel/VoGameResource.h"

#include <gtest/gtest.h>

#include <cstring>

#include "VoContainerTestPool.h"

namespace resourcetest {
struct Engine {};
struct Clock {};
struct SessionTag {};
struct LapTag {};
}  // namespace resourcetest

VO_RESOURCE_BINDING(vorn::VoGameResource, resourcetest::Engine, vorn::vo_resource_default,
                    "resourcetest::Engine ... (vo_resource_default)");
VO_RESOURCE_BINDING(vorn::VoGameResource, resourcetest::Clock, resourcetest::SessionTag,
                    "resourcetest::Clock ... (resourcetest::SessionTag)");
VO_RESOURCE_BINDING(vorn::VoGameResource, resourcetest::Clock, resourcetest::LapTag,
                    "resourcetest::Clock ... (resourcetest::LapTag)");

namespace vorn {
namespace {

using resourcetest::Clock;
using resourcetest::Engine;
using resourcetest::LapTag;
using resourcetest::SessionTag;

TEST(VoGameResource, EachBindingHasItsOwnSlotAndName) {
    const std::int32_t engine = VoResourceBinding<VoGameResource, Engine>::s_index;
    const std::int32_t session = VoResourceBinding<VoGameResource, Clock, SessionTag>::s_index;
    const std::int32_t lap = VoResourceBinding<VoGameResource, Clock, LapTag>::s_index;
    // Registered in the order of the initialisers, after whatever the
    // program's other libraries registered.
    EXPECT_EQ(session, engine + 1);
    EXPECT_EQ(lap, engine + 2);
    ASSERT_LT(lap, VoResource<VoGameResource>::s_numBindings);
    EXPECT_STREQ("resourcetest::Clock ... (resourcetest::LapTag)", VoResource<VoGameResource>::s_bindingNames[lap]);
}

TEST(VoGameResource, PublishesByTypeAndTagAndWithdraws) {
    test::FailingPool pool;
    VoGameResource resource(pool);
    EXPECT_EQ(VoResource<VoGameResource>::s_numBindings, resource.getSlotCount());
    EXPECT_EQ(nullptr, resource.get<Engine>());

    Engine engine;
    Clock session;
    Clock lap;
    resource.set(&engine);
    resource.set<Clock, SessionTag>(&session);
    resource.set<Clock, LapTag>(&lap);
    EXPECT_EQ(&engine, resource.get<Engine>());
    EXPECT_EQ(&session, (resource.get<Clock, SessionTag>()));
    EXPECT_EQ(&lap, (resource.get<Clock, LapTag>()));
    resource.set<Clock, SessionTag>(nullptr);
    EXPECT_EQ(nullptr, (resource.get<Clock, SessionTag>()));
    EXPECT_EQ(&lap, (resource.get<Clock, LapTag>()));
}

TEST(VoGameResource, WithoutMemoryForTheSlotsEveryLookUpIsNull) {
    test::FailingPool pool;
    pool.failAfter(0);
    VoGameResource resource(pool);
    EXPECT_EQ(0, resource.getSlotCount());
    Engine engine;
    resource.set(&engine);
    EXPECT_EQ(nullptr, resource.get<Engine>());
}

}  // namespace
}  // namespace vorn
