#include <gtest/gtest.h>

#include "architecture/high_level/save_system2/VoISaveSystem2UserInterface.h"
#include "architecture/high_level/save_system2/VoSaveSystem2.h"
#include "core/transform/VoAESKey.h"
#include "external/vorn/source/core/storage/VoFileSystemTestSupport.h"

using namespace vorn;

namespace {

class SilentUserInterface : public VoISaveSystem2UserInterface {
public:
    bool isConfirmationRequired(VoSaveSystem2SaveOp const&, SaveSystem::Confirmation::Type) const override {
        return false;
    }
    std::uint32_t requestConfirmation(VoSaveSystem2SaveOp const&, SaveSystem::Confirmation::Type,
                                      VoSaveSystem2SaveInfo const*) override {
        return 1;
    }
    bool isNotificationRequired(VoSaveSystem2SaveOp const&, SaveSystem::Notification::Type) const override {
        return false;
    }
    void displayNotification(VoSaveSystem2SaveOp const&, SaveSystem::Notification::Type) override {}
    SaveSystem::ListSelectResult::Type selectFromList(VoSaveSystem2SaveOp const&, SaveSystem::SaveInfoList const&,
                                                      SaveSystem::ListSelect::Type, SaveSystem::ListPosition::Type,
                                                      SaveSystem::ListOrder::Type, SaveSystem::ListSortKey::Type,
                                                      std::uint32_t&, Updater const&) override {
        return SaveSystem::ListSelectResult::cancelled;
    }
    void beginDisplayProgress(VoSaveSystem2SaveOp const&) override {}
    void updateDisplayProgress(float) override {}
    void endDisplayProgress() override {}
    void beginDisplayAutoNotification(VoSaveSystem2SaveOp const&) override {}
    void endDisplayAutoNotification() override {}
};

}  // namespace

// Start takes the operation slots from the pool once; a second start is
// refused, a pool without room fails the start and leaves it unstarted,
// and terminating (or destroying) gives the slots back.
TEST(SaveSystem, StartsOnceTakingItsSlotsAndGivesThemBack) {
    vofstest::CountingPool pool;
    SilentUserInterface ui;
    VoSaveSystem2TitleInfo title;
    title.m_titleName = "Title";
    const Transform::VoAESKey key;
    {
        VoSaveSystem2 saves(pool, ui, title, key, 16);
        EXPECT_STREQ("Title", saves.getTitleInfo().m_titleName.c_str());
        EXPECT_EQ(VO_ENOSYS, saves.getWriteLock(0));
        pool.refuse = true;
        EXPECT_EQ(VO_ENOMEM, saves.start());
        EXPECT_FALSE(saves.isStarted());
        pool.refuse = false;
        EXPECT_EQ(VO_EOK, saves.start());
        EXPECT_TRUE(saves.isStarted());
        EXPECT_EQ(1, pool.live.load());
        EXPECT_EQ(VO_EALREADY, saves.start());
        EXPECT_EQ(VO_EOK, saves.getWriteLock(0));
        saves.terminate();
        EXPECT_FALSE(saves.isStarted());
        EXPECT_EQ(0, pool.live.load());
        saves.terminate();
        EXPECT_EQ(VO_EOK, saves.start());
    }
    EXPECT_EQ(0, pool.live.load());
}
