#pragma once
// The game's downloaded-content handler: finds the package folders below the
// content folder that the built-in package table knows, checks every archive
// against the table (name and SHA-256 digest of its beginning), keeps one
// entry per package and mounts the archives of usable packages into the disc
// file stream device under "/data/download/<folder>".

#include <cstdint>

#include "core/kernel/VoArray.h"
#include "core/kernel/VoString.h"
#include "core/parallel/VoSignal.h"
#include "core/storage/VoContentHandler.h"
#include "core/storage/VoContentID.h"
#include "core/storage/VoDownloadedContentHandlerCommon.h"

namespace vorn {
class VoFileSystem;
}

namespace game {

namespace Content {

struct ContentInfo {
    static constexpr std::uint32_t kMaxFurtherArchives = 10;

    struct Archive {
        vorn::VoStringStatic<260> m_path;
        vorn::VoFileSystem* m_fileSystem = nullptr;
    };

    vorn::VoContentID m_id;
    vorn::VoStringStatic<260> m_rootPath;
    std::uint32_t m_state = 0;
    std::uint32_t m_packageIdentifier = 0;
    std::uint32_t m_contentNumber = 0;
    std::int32_t m_languageNumber = -1;
    vorn::VoStringStatic<260> m_mainArchivePath;
    vorn::VoFileSystem* m_mainArchiveFileSystem = nullptr;
    Archive m_furtherArchives[kMaxFurtherArchives];
    std::uint32_t m_furtherArchiveCount = 0;
};

}  // namespace Content

class DownloadedContentHandlerConstructorSteam;

class DownloadedContentHandlerSteam : public vorn::VoDownloadedContentHandlerCommon<Content::ContentInfo> {
public:
    static constexpr std::uint32_t kArchiveRecordSize = 20;
    static constexpr std::uint32_t kFileRecordSize = 36;
    static constexpr std::uint32_t kDigestSize = 32;
    // How much of an archive its digest covers.
    static constexpr std::uint32_t kDigestedBytes = 131072;

    DownloadedContentHandlerSteam(vorn::VoIContentManagerHandlerInterface& handlerInterface,
                                  const DownloadedContentHandlerConstructorSteam& constructor);
    ~DownloadedContentHandlerSteam() override;

    // Reads the record counts of the package table; VO_EINVAL when there is
    // no table or its size is not 24 + 20N + 36F bytes.
    vorn::VOerrno initialise() override;
    // Full rescan: undo the patches, unmount, merge a new scan, mount.
    vorn::VOerrno findContent() override;
    // Disc scan into `out`.
    vorn::VOerrno findContent(vorn::VoArray<Content::ContentInfo>& out) override;
    bool isContentSourceUnchanged(const Content::ContentInfo& previous,
                                  const Content::ContentInfo& current) const override;

    vorn::VOerrno getIDs(const vorn::VoContentID& id, std::uint32_t& packageIdentifier,
                         std::uint32_t& contentNumber, std::uint32_t& languageNumber) const;
    // Ends a mount in progress (program exit).
    void terminate();

    // h = 5381, then h = lower(c) ^ (h * 33) for at most 260 characters.
    static std::uint32_t nameHash(const char* name);

    std::uint32_t getNumArchiveRecords() const { return m_numArchiveRecords; }
    std::uint32_t getNumFileRecords() const { return m_numFileRecords; }
    // The first archive record with this name hash before the terminating
    // one, or null.
    const std::uint8_t* findArchiveRecord(std::uint32_t hash) const;
    // The file record an archive record points to; null when its index is
    // not below the number of file records.
    const std::uint8_t* getFileRecord(const std::uint8_t* archiveRecord) const;

private:
    vorn::VOerrno setupContentInfo(std::uint32_t folderHash, const char* folderName, const char* packagePath,
                                   const std::uint8_t* packageRecord, vorn::VoArray<Content::ContentInfo>& out);
    vorn::VOerrno validateFile(const char* path, const std::uint8_t* fileRecord);
    // The content manager's disc content root; "" when it has none.
    const char* discRoot() const;
    void unmountAll();
    vorn::VOerrno mountArchive(Content::ContentInfo& info, const char* path, const vorn::VoContentID& discContentId,
                               vorn::VoFileSystem*& fileSystem);
    void mountAll(const vorn::VoContentID& discContentId);

    vorn::VoStringStatic<32> m_contentFolderName;
    const std::uint8_t* m_packageTable;
    std::uint64_t m_packageTableSize;
    std::uint32_t m_numArchiveRecords = 0;
    std::uint32_t m_numFileRecords = 0;
    const std::uint8_t* m_archiveRecords = nullptr;
    const std::uint8_t* m_fileRecords = nullptr;
    vorn::VoSignal m_terminateSignal{false, false};
};

class DownloadedContentHandlerConstructorSteam : public vorn::VoIDownloadedContentHandlerConstructor {
public:
    DownloadedContentHandlerConstructorSteam(const char* contentFolderName, const void* packageTable,
                                             std::uint64_t packageTableSize);
    ~DownloadedContentHandlerConstructorSteam() override = default;

    // The one handler of the process, built on first use; VO_EPERM once
    // destroyContentHandler has been called.
    vorn::VOerrno createContentHandler(vorn::VoIContentManagerHandlerInterface& manager,
                                       vorn::VoIDownloadedContentHandler*& out) const override;
    // Only records the call: the handler lives to the end of the process.
    vorn::VOerrno destroyContentHandler(vorn::VoIContentManagerHandlerInterface& manager,
                                        vorn::VoIDownloadedContentHandler* handler) const override;

    const char* getContentFolderName() const { return m_contentFolderName.c_str(); }
    const void* getPackageTable() const { return m_packageTable; }
    std::uint64_t getPackageTableSize() const { return m_packageTableSize; }

private:
    vorn::VoStringStatic<32> m_contentFolderName;
    const void* m_packageTable;
    std::uint64_t m_packageTableSize;
    mutable bool m_created = false;
    mutable bool m_destroyed = false;
};

}  // namespace game
