#pragma once
// One request to the save system: what it is about, how it went, and a
// signal raised once when it completes. Always held through a smart
// pointer; the caller reads the results only after wait or poll said done.

#include <cstdint>

#include "architecture/high_level/save_system2/VoISaveSystem2DataSerialiser.h"
#include "architecture/high_level/save_system2/VoISaveSystem2UserInterface.h"
#include "architecture/high_level/save_system2/VoSaveSystem2Types.h"
#include "core/kernel/VoErrno.h"
#include "core/kernel/VoString.h"
#include "core/memory/VoSmartPointer.h"
#include "core/parallel/VoDelegate.h"
#include "core/parallel/VoSignal.h"

namespace vorn {

class VoPresence;
struct VoSaveSystem2TitleInfo;
class VoSaveSystem2SaveOp;

namespace SaveSystem {
using FilterList = SaveInfoList;
using Converter = VoDelegate<ConvertSaveInfoResult::Type, VoSaveSystem2SaveInfo const&, VoSaveSystem2SaveInfoExtra&>;
using EnumerateDelegate = VoDelegate<void, VoSmartPointer<VoSaveSystem2SaveOp>, SaveInfoList&, Converter>;
using FilterDelegate = VoDelegate<void, VoSmartPointer<VoSaveSystem2SaveOp>, FilterList&, Converter>;
using ListSelectDelegate =
    VoDelegate<ListSelectResult::Type, VoSmartPointer<VoSaveSystem2SaveOp>, SaveInfoList&, ListSelect::Type,
               std::uint32_t&, VoISaveSystem2UserInterface::Updater, Converter>;
}  // namespace SaveSystem

class VoSaveSystem2SaveOp : public VoIWaitable {
public:
    enum Flags : std::uint8_t {
        FLAG_RETRY = 1 << 0,
        // Ignore the files of the existing save.
        FLAG_WRITE_ALL_FILES = 1 << 1,
        FLAG_EXISTING_CORRUPT = 1 << 2,
    };
    static constexpr std::uint32_t c_defaultMaxSaveCount = 2048;

    VoSaveSystem2SaveOp(VoPresence const* presence, VoSaveSystem2TitleInfo const* titleInfo,
                        SaveSystem::Operation::Type type, SaveSystem::AutoNotification::Type autoNotification)
        : m_presence(presence), m_titleInfo(titleInfo), m_type(type), m_autoNotification(autoNotification) {}
    ~VoSaveSystem2SaveOp() override = default;
    VoSaveSystem2SaveOp(const VoSaveSystem2SaveOp&) = delete;
    VoSaveSystem2SaveOp& operator=(const VoSaveSystem2SaveOp&) = delete;

    // VO_EOK once complete; VO_ETIMEDOUT before.
    VOerrno wait(std::uint32_t milliseconds) const override;
    VOerrno poll() const override { return wait(0); }
    Tovrash::HANDLE getWaitableHandle() const override { return m_signal.getWaitableHandle(); }
    bool operator==(Tovrash::HANDLE const& handle) const override { return getWaitableHandle() == handle; }

    // The save thread's last word: the final result, then the signal.
    void complete(VOerrno result);

    VoPresence const* getPresence() const { return m_presence; }
    VoSaveSystem2TitleInfo const* getTitleInfo() const { return m_titleInfo; }
    SaveSystem::Operation::Type getType() const { return m_type; }
    SaveSystem::AutoNotification::Type getAutoNotification() const { return m_autoNotification; }
    VOerrno getResult() const { return m_result; }

    VOerrno m_workingResult = VO_EINPROGRESS;
    VoStringStatic<32> m_saveName;
    VoISaveSystem2DataSerialiser* m_serialiser = nullptr;
    SaveSystem::ListSelectDelegate m_listSelectDelegate;
    std::uint8_t m_flags = 0;
    std::uint32_t m_userValue = 0;
    SaveSystem::EnumerateDelegate m_enumerateDelegate;
    // The operation whose save a save-again writes into.
    VoSmartPointer<VoSaveSystem2SaveOp> m_previousOp;
    VoStringStatic<32> m_listName;
    std::uint32_t m_maxSaveCount = c_defaultMaxSaveCount;
    SaveSystem::FilterDelegate m_filterDelegate;
    SaveSystem::ListPosition::Type m_listPosition = SaveSystem::ListPosition::defaultPosition;
    SaveSystem::ListOrder::Type m_listOrder = SaveSystem::ListOrder::defaultOrder;
    SaveSystem::ListSortKey::Type m_listSortKey = SaveSystem::ListSortKey::defaultKey;

private:
    VoPresence const* m_presence;
    VoSaveSystem2TitleInfo const* m_titleInfo;
    SaveSystem::Operation::Type m_type;
    SaveSystem::AutoNotification::Type m_autoNotification;
    // Manual reset: every later wait sees the completion.
    VoSignal m_signal{false, false};
    VOerrno m_result = VO_EINPROGRESS;
};

}  // namespace vorn
