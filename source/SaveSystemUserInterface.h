#pragma once
// What the save system shows the player. This build has no overlay or
// dialog to show: no confirmation or notification is asked for, a list
// selection is cancelled, and the progress indications are dropped.

#include "architecture/high_level/save_system2/VoISaveSystem2UserInterface.h"
#include "update/VoUpdateable.h"

namespace game {

class LanguageDataManager;

class SaveSystemUserInterface : public vorn::VoISaveSystem2UserInterface, public vorn::VoUpdateable {
public:
    explicit SaveSystemUserInterface(const LanguageDataManager& languages) : m_languages(languages) {}
    SaveSystemUserInterface(const SaveSystemUserInterface&) = delete;
    SaveSystemUserInterface& operator=(const SaveSystemUserInterface&) = delete;

    bool isConfirmationRequired(vorn::VoSaveSystem2SaveOp const&, vorn::SaveSystem::Confirmation::Type) const override {
        return false;
    }
    std::uint32_t requestConfirmation(vorn::VoSaveSystem2SaveOp const&, vorn::SaveSystem::Confirmation::Type,
                                      vorn::VoSaveSystem2SaveInfo const*) override {
        return 1;
    }
    bool isNotificationRequired(vorn::VoSaveSystem2SaveOp const&, vorn::SaveSystem::Notification::Type) const override {
        return false;
    }
    void displayNotification(vorn::VoSaveSystem2SaveOp const&, vorn::SaveSystem::Notification::Type) override {}
    vorn::SaveSystem::ListSelectResult::Type selectFromList(vorn::VoSaveSystem2SaveOp const&,
                                                            vorn::SaveSystem::SaveInfoList const&,
                                                            vorn::SaveSystem::ListSelect::Type,
                                                            vorn::SaveSystem::ListPosition::Type,
                                                            vorn::SaveSystem::ListOrder::Type,
                                                            vorn::SaveSystem::ListSortKey::Type, std::uint32_t&,
                                                            Updater const&) override {
        return vorn::SaveSystem::ListSelectResult::cancelled;
    }
    void beginDisplayProgress(vorn::VoSaveSystem2SaveOp const&) override {}
    void updateDisplayProgress(float) override {}
    void endDisplayProgress() override {}
    void beginDisplayAutoNotification(vorn::VoSaveSystem2SaveOp const&) override {}
    void endDisplayAutoNotification() override {}

    void update(const double&) override {}

private:
    [[maybe_unused]] const LanguageDataManager& m_languages;
};

}  // namespace game
