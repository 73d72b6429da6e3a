#pragma once
// The half of a downloaded-content handler every platform shares: the list
// of content with a state per package, its lock, the queries on it and the
// merge of a new disc scan into it. The platform half supplies the scan
// (findContent into an array), initialise and isContentSourceUnchanged.
//
// Info needs the fields m_id (VoContentID), m_rootPath (a string with
// c_str()) and m_state (u32), and must be copyable.

#include <cstdint>

#include "core/kernel/VoArray.h"
#include "core/kernel/VoErrno.h"
#include "core/parallel/VoCriticalSection.h"
#include "core/storage/VoContentHandler.h"
#include "core/storage/VoContentID.h"

namespace vorn {

namespace DownloadedContentState {
inline constexpr std::uint32_t kAvailable = 1;
inline constexpr std::uint32_t kAvailabilityChanged = 2;
inline constexpr std::uint32_t kDamaged = 8;
inline constexpr std::uint32_t kDamageChanged = 16;
}  // namespace DownloadedContentState

template <class Info>
class VoDownloadedContentHandlerCommon : public VoIDownloadedContentHandler {
public:
    explicit VoDownloadedContentHandlerCommon(VoIContentManagerHandlerInterface& handlerInterface)
        : m_handlerInterface(handlerInterface), m_contentList(*handlerInterface.getTemporaryPool()) {}
    ~VoDownloadedContentHandlerCommon() override = default;

    const char* getRootPath(const VoContentID& id) const override {
        VoCriticalSectionLock lock(m_listLock);
        const Info* info = find(id);
        return info ? info->m_rootPath.c_str() : nullptr;
    }

    bool hasContentAvailable() const override {
        VoCriticalSectionLock lock(m_listLock);
        for (const Info& info : m_contentList)
            if (info.m_state & DownloadedContentState::kAvailable) return true;
        return false;
    }

    std::uint32_t getNumContent() const override {
        VoCriticalSectionLock lock(m_listLock);
        return static_cast<std::uint32_t>(m_contentList.size());
    }

    VOerrno getContentID(std::uint32_t index, VoContentID& id) const override {
        VoCriticalSectionLock lock(m_listLock);
        if (index >= m_contentList.size()) return VO_ERANGE;
        id = m_contentList[index].m_id;
        return VO_EOK;
    }

    bool isValidContent(const VoContentID& id) const override {
        VoCriticalSectionLock lock(m_listLock);
        return find(id) != nullptr;
    }

    VOerrno getContentState(const VoContentID& id, std::uint32_t& state) const override {
        VoCriticalSectionLock lock(m_listLock);
        const Info* info = find(id);
        if (!info) return VO_EINVAL;
        state = info->m_state;
        return VO_EOK;
    }

    VOerrno getContentState(std::uint32_t index, std::uint32_t& state, VoContentID* id) const override {
        VoCriticalSectionLock lock(m_listLock);
        if (index >= m_contentList.size()) return VO_ERANGE;
        state = m_contentList[index].m_state;
        if (id) *id = m_contentList[index].m_id;
        return VO_EOK;
    }

    bool isContentAvailable(const VoContentID& id) const override {
        VoCriticalSectionLock lock(m_listLock);
        const Info* info = find(id);
        return info && (info->m_state & DownloadedContentState::kAvailable);
    }

    bool isContentAvailable(std::uint32_t index, VoContentID* id) const override {
        VoCriticalSectionLock lock(m_listLock);
        if (index >= m_contentList.size()) return false;
        if (id) *id = m_contentList[index].m_id;
        return (m_contentList[index].m_state & DownloadedContentState::kAvailable) != 0;
    }

    bool hasDamagedContent() const override {
        VoCriticalSectionLock lock(m_listLock);
        for (const Info& info : m_contentList)
            if (info.m_state & DownloadedContentState::kDamaged) return true;
        return false;
    }

    VOerrno flagContentAsDamaged(const VoContentID& id) override {
        VoCriticalSectionLock lock(m_listLock);
        Info* info = find(id);
        if (!info) return VO_EINVAL;
        info->m_state |= DownloadedContentState::kDamaged | DownloadedContentState::kDamageChanged;
        return VO_EOK;
    }

    VOerrno mountContent(const VoContentID& id, bool) override {
        VoCriticalSectionLock lock(m_listLock);
        const Info* info = find(id);
        if (!info) return VO_EINVAL;
        return (info->m_state & DownloadedContentState::kAvailable) ? VO_EOK : VO_ENXIO;
    }

    VOerrno unlockMountedContent(const VoContentID&) override { return VO_EOK; }

    VOerrno lockContentList() override {
        m_listLock.enter();
        return VO_EOK;
    }
    VOerrno unlockContentList() override {
        m_listLock.leave();
        return VO_EOK;
    }

    // The rescan: scan the disc with the downloaded-content file handler in
    // access mode, then merge the scan into the list. A scan error leaves
    // the list as it was.
    VOerrno findContent() override {
        VoIAllocPool& pool = *m_handlerInterface.getTemporaryPool();
        VoArray<Info> scanned(pool);
        VoIContentFileHandler* fileHandler = m_handlerInterface.getFileHandler(Content::Downloaded);
        if (fileHandler) fileHandler->setAccess(true);
        const VOerrno scanResult = findContent(scanned);
        if (fileHandler) fileHandler->setAccess(false);
        if (scanResult != VO_EOK) return scanResult;
        return mergeContent(scanned);
    }

    virtual VOerrno findContent(VoArray<Info>& out) = 0;
    virtual bool isContentSourceUnchanged(const Info& previous, const Info& current) const = 0;

protected:
    // Merges a scan into the list, setting the changed bits against the
    // previous list; packages gone from disc stay listed as changed only.
    VOerrno mergeContent(const VoArray<Info>& scanned) {
        using namespace DownloadedContentState;
        VoArray<Info> old(*m_handlerInterface.getTemporaryPool());
        VOerrno result = VO_EOK;
        {
            VoCriticalSectionLock lock(m_listLock);
            for (const Info& info : m_contentList)
                if (VOerrno error = old.pushBack(info)) return error;
            m_contentList.clear();
            for (const Info& fresh : scanned) {
                if (VOerrno error = m_contentList.pushBack(fresh)) {
                    result = error;
                    break;
                }
                Info& entry = m_contentList.back();
                std::uint32_t& state = entry.m_state;
                std::uint64_t oldIndex = 0;
                while (oldIndex < old.size() && !(old[oldIndex].m_id == entry.m_id)) ++oldIndex;
                if (oldIndex == old.size()) {
                    const bool available = state & kAvailable, damaged = state & kDamaged;
                    if (damaged && !available)
                        state |= kDamageChanged;
                    else if (available && !damaged)
                        state |= kAvailabilityChanged;
                    else
                        state = (state & ~kAvailable) | kDamaged | kDamageChanged;
                    continue;
                }
                const Info& previous = old[oldIndex];
                if (previous.m_state & kDamaged) {
                    if (state & kDamaged) {
                        if (previous.m_state & kAvailable) state |= kDamageChanged;
                    } else if (isContentSourceUnchanged(previous, entry)) {
                        state = (state & ~kAvailable) | kDamaged;
                    }
                } else if (state & kDamaged) {
                    state |= kDamageChanged;
                }
                if ((state & kAvailable) && !(previous.m_state & kAvailable)) state |= kAvailabilityChanged;
                old.remove(oldIndex);
            }
            for (const Info& gone : old) {
                if (result != VO_EOK) break;
                if (VOerrno error = m_contentList.pushBack(gone)) {
                    result = error;
                    break;
                }
                if (gone.m_state & kAvailable) m_contentList.back().m_state = kAvailabilityChanged;
            }
        }
        return result;
    }

    // Callers hold the list lock.
    Info* find(const VoContentID& id) {
        for (Info& info : m_contentList)
            if (info.m_id == id) return &info;
        return nullptr;
    }
    const Info* find(const VoContentID& id) const {
        for (const Info& info : m_contentList)
            if (info.m_id == id) return &info;
        return nullptr;
    }

    VoIContentManagerHandlerInterface& m_handlerInterface;
    VoArray<Info> m_contentList;
    mutable VoCriticalSection m_listLock;
};

}  // namespace vorn
