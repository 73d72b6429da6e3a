#include <gtest/gtest.h>

#include "core/kernel/VoLiveUpdate.h"
#include "core/storage/VoFileCacheManager.h"

using namespace vorn;

// Static initialisers ran before the emulation started: both holders wait in
// the registry, and the start-up pass (or a first access) creates them.
TEST(VoEngineSingletons, HeldByTheStaticRegistry) {
    if (IStaticVariable::sDelayingInit) {
        EXPECT_EQ(g_liveUpdate.Peek(), nullptr);
        EXPECT_EQ(g_fileCacheManager.Peek(), nullptr);
        IStaticVariable::DelayInitializeAll(true);
        EXPECT_NE(g_liveUpdate.Peek(), nullptr);
        EXPECT_NE(g_fileCacheManager.Peek(), nullptr);
    }
    // Whatever passes ran before in this process, an access answers.
    EXPECT_EQ(VoLiveUpdate::getSingleton()->getInterval(), 5000u);
    VoFileCacheManager* manager = VoFileCacheManager::getSingleton();
    EXPECT_EQ(manager, g_fileCacheManager.Peek());

    IStaticVariable::DestroyAll();
    EXPECT_NE(VoLiveUpdate::getSingleton(), nullptr) << "a later access makes a new one";
}
