#include "core/network/VoNetworkControl.h"

#include <gtest/gtest.h>

#include "core/kernel/VoLiveUpdate.h"
#include "core/kernel/VoProfile.h"

using namespace vorn;

namespace {

TEST(VoNetworkControlTest, ShutdownWithoutUsersIsNetworkDown) {
    VoNetworkControl control;
    EXPECT_EQ(control.shutdown(), VO_ENETDOWN);
    EXPECT_EQ(control.getUserCount(), 0);
}

// The emulated WSACleanup answers 0 and keeps no count, so how often it is
// called cannot be seen here; the users' count can.
TEST(VoNetworkControlTest, UsersCountUpAndDownAndADestroyedControlMayHaveUsers) {
    VoNetworkControl control;
    EXPECT_EQ(control.startup(), VO_EOK);
    EXPECT_EQ(control.startup(), VO_EOK);
    EXPECT_EQ(control.shutdown(), VO_EOK);
    EXPECT_EQ(control.shutdown(), VO_EOK);
    EXPECT_EQ(control.getUserCount(), 0);
    EXPECT_EQ(control.shutdown(), VO_ENETDOWN);

    auto* counted = new VoNetworkControl;
    for (int i = 0; i < 3; ++i) counted->startup();
    EXPECT_EQ(counted->getUserCount(), 3);
    delete counted;
}

TEST(VoSmallServicesTest, FreshStateAndTheProfilersOwnPool) {
    VoLiveUpdate liveUpdate;
    EXPECT_EQ(liveUpdate.getInterval(), 5000u);

    VoProfile profile;
    EXPECT_EQ(profile.getFirstCounter(), 0u);
    EXPECT_EQ(profile.getSecondCounter(), 0u);
    EXPECT_NE(profile.getThreadSlot(), VoProfile::kInvalidSlot);
    // The pool lives inside the object.
    void* block = profile.getPool().allocate(100, 16);
    ASSERT_NE(block, nullptr);
    EXPECT_GE(static_cast<char*>(block), reinterpret_cast<char*>(&profile));
    EXPECT_LT(static_cast<char*>(block), reinterpret_cast<char*>(&profile) + sizeof(VoProfile));
    EXPECT_EQ(profile.getPool().deallocate(block), VO_EOK);
    EXPECT_EQ(VoProfile::getSingleton(), VoProfile::getSingleton());
    EXPECT_NE(VoNetworkControl::getSingleton(), nullptr);
}

}  // namespace
