#pragma once
// The vocabulary the save system, its storage, its list wrappers and the
// save collections share: what a save and its files are, and the answers
// that pass between them.

#include <cstdint>

#include "architecture/high_level/save_system2/VoAutoBuffer.h"
#include "core/kernel/VoArray.h"
#include "core/kernel/VoString.h"
#include "core/memory/VoSmartPointer.h"

namespace vorn {

namespace SaveSystem {

namespace Operation {
enum Type : std::uint32_t {
    enumerate = 0,
    load = 1,
    save = 2,
    autoSave = 3,
    listLoad = 4,
    listSave = 5,
    deleteSpecific = 6,
    listDelete = 7,
};
}

namespace AutoNotification {
enum Type : std::uint32_t { withList = 0, withoutList = 1 };
}

namespace ListSelect {
enum Type : std::uint32_t { existingOnly = 0, existingOrNew = 1 };
}

namespace ListSelectResult {
enum Type : std::uint32_t { chosen = 0, chosenNew = 1, cancelled = 2 };
}

namespace UpdateResult {
enum Type : std::uint32_t { unchanged = 0, listChanged = 1, stop = 2 };
}

namespace ConvertSaveInfoResult {
enum Type : std::uint32_t { converted = 0, failed = 1 };
}

namespace Confirmation {
enum Type : std::uint32_t {
    load = 0,
    overwrite = 1,
    overwriteCorrupt = 2,
    createNew = 3,
    deleteSave = 4,
    retry = 5,
};
}

namespace Notification {
enum Type : std::uint32_t {
    loaded = 0,
    saved = 1,
    deleted = 2,
    deviceRemoved = 3,
    corrupt = 4,
    loadFailed = 5,
    saveFailed = 6,
    deleteFailed = 7,
    noSaves = 8,
    incompatible = 10,
};
}

// Chosen by the caller or the serialiser and carried unchanged.
namespace ListPosition {
enum Type : std::uint32_t { defaultPosition = 0 };
}
namespace ListOrder {
enum Type : std::uint32_t { defaultOrder = 0 };
}
namespace ListSortKey {
enum Type : std::uint32_t { defaultKey = 0 };
}
namespace File {
enum Type : std::uint32_t { defaultType = 0 };
}

// One file of a save. Files listed from storage carry type 0.
struct FileInfo {
    VoStringStatic<32> name;
    std::uint32_t size = 0;
    File::Type type = File::defaultType;
};

}  // namespace SaveSystem

// One save found in storage.
class VoSaveSystem2SaveInfo {
public:
    VoSaveSystem2SaveInfo() = default;
    VoSaveSystem2SaveInfo(const VoSaveSystem2SaveInfo&) = default;
    VoSaveSystem2SaveInfo& operator=(const VoSaveSystem2SaveInfo&) = default;
    virtual ~VoSaveSystem2SaveInfo() = default;

    // The folder name of the save.
    VoStringStatic<32> name;
    // The save exists but its name or display name is unusable.
    bool damaged = false;
    VoStringStaticWide<128> displayName;
    std::uint32_t userValue = 0;
};

// A save's information with its thumbnail.
class VoSaveSystem2SaveInfoExtra : public VoSaveSystem2SaveInfo {
public:
    static constexpr std::uint32_t c_thumbnailCapacity = 16384;

    VoSaveSystem2SaveInfoExtra() = default;
    ~VoSaveSystem2SaveInfoExtra() override = default;
    VoSaveSystem2SaveInfoExtra& operator=(const VoSaveSystem2SaveInfo& info) {
        VoSaveSystem2SaveInfo::operator=(info);
        return *this;
    }

    // A fresh 16 KiB buffer from the pool in place of any previous one; null
    // (and no buffer kept) when the pool has no room.
    void* createNewThumbnailBuffer(VoIAllocPool& pool);

    const VoSmartPointer<VoAutoBuffer>& getThumbnailBuffer() const { return m_thumbnail; }
    std::uint32_t getThumbnailSize() const { return m_thumbnailSize; }
    void setThumbnailSize(std::uint32_t size) { m_thumbnailSize = size; }

private:
    VoSmartPointer<VoAutoBuffer> m_thumbnail;
    std::uint32_t m_thumbnailSize = 0;
};

namespace SaveSystem {
using SaveInfoList = VoArray<VoSaveSystem2SaveInfo>;
using FileInfoList = VoArray<FileInfo>;
}  // namespace SaveSystem

}  // namespace vorn
