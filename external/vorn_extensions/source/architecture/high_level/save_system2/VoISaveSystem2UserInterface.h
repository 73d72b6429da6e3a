#pragma once
// What the save system asks of the game's save screens. Every call comes on
// the save thread and may block it while the player answers.

#include <cstdint>

#include "architecture/high_level/save_system2/VoSaveSystem2Types.h"
#include "core/parallel/VoDelegate.h"

namespace vorn {

class VoSaveSystem2SaveOp;

class VoISaveSystem2UserInterface {
public:
    using Updater = VoDelegate<SaveSystem::UpdateResult::Type>;

    virtual ~VoISaveSystem2UserInterface() = default;
    // False: go ahead without asking.
    virtual bool isConfirmationRequired(VoSaveSystem2SaveOp const& op, SaveSystem::Confirmation::Type type) const = 0;
    // 0: the player agrees (for a retry: try again); 1: declines.
    virtual std::uint32_t requestConfirmation(VoSaveSystem2SaveOp const& op, SaveSystem::Confirmation::Type type,
                                              VoSaveSystem2SaveInfo const* info) = 0;
    virtual bool isNotificationRequired(VoSaveSystem2SaveOp const& op, SaveSystem::Notification::Type type) const = 0;
    virtual void displayNotification(VoSaveSystem2SaveOp const& op, SaveSystem::Notification::Type type) = 0;
    // Blocks until the player chooses, calling the updater meanwhile: 1 shows
    // the (same) list again, 2 ends the selection as cancelled.
    virtual SaveSystem::ListSelectResult::Type selectFromList(VoSaveSystem2SaveOp const& op,
                                                              SaveSystem::SaveInfoList const& saves,
                                                              SaveSystem::ListSelect::Type select,
                                                              SaveSystem::ListPosition::Type position,
                                                              SaveSystem::ListOrder::Type order,
                                                              SaveSystem::ListSortKey::Type sortKey,
                                                              std::uint32_t& chosen, Updater const& updater) = 0;
    virtual void beginDisplayProgress(VoSaveSystem2SaveOp const& op) = 0;
    virtual void updateDisplayProgress(float fraction) = 0;
    virtual void endDisplayProgress() = 0;
    virtual void beginDisplayAutoNotification(VoSaveSystem2SaveOp const& op) = 0;
    virtual void endDisplayAutoNotification() = 0;
};

}  // namespace vorn
