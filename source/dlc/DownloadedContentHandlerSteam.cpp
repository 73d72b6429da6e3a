#include "dlc/DownloadedContentHandlerSteam.h"

#include <algorithm>
#include <cstring>

#include "Tovrash/FileApi.h"
#include "Tovrash/WinBase.h"
#include "Tovrash/WinError.h"
#include "core/cryptography/VoHashSHA256.h"
#include "core/storage/VoContentIntegrityVerification.h"
#include "core/storage/VoFileStreamDeviceFileSystem.h"
#include "storage/FileSystemPatchManager.h"
#include "storage/StorageGlobals.h"

namespace game {

using namespace vorn;
using namespace vorn::DownloadedContentState;

namespace {

constexpr std::uint32_t kHeaderSize = 4;
constexpr std::uint32_t kNameHashLimit = 260;
constexpr const char kArchiveExtension[] = ".vofs";

std::uint32_t readU32(const std::uint8_t* bytes) {
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
           std::uint32_t(bytes[3]) << 24;
}

// Archive record fields.
std::uint32_t recordNameHash(const std::uint8_t* record) { return readU32(record); }
std::uint32_t recordPackageHash(const std::uint8_t* record) { return readU32(record + 4); }
std::uint32_t recordPackageIdentifier(const std::uint8_t* record) { return readU32(record + 8); }
std::uint8_t recordContentNumber(const std::uint8_t* record) { return record[17]; }
std::uint8_t recordLanguageNumber(const std::uint8_t* record) { return record[18]; }
std::uint8_t recordFileIndex(const std::uint8_t* record) { return record[19]; }

bool isDirectory(const Tovrash::WIN32_FIND_DATAA& data) {
    return (data.dwFileAttributes & Tovrash::FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Closes a Win32 search when it goes out of scope.
class FindScope {
public:
    FindScope(const char* pattern, Tovrash::WIN32_FIND_DATAA& data) : m_handle(Tovrash::FindFirstFileA(pattern, &data)) {}
    ~FindScope() {
        if (valid()) Tovrash::FindClose(m_handle);
    }
    FindScope(const FindScope&) = delete;
    FindScope& operator=(const FindScope&) = delete;
    bool valid() const { return m_handle != Tovrash::INVALID_HANDLE_VALUE; }
    bool next(Tovrash::WIN32_FIND_DATAA& data) const { return Tovrash::FindNextFileA(m_handle, &data) != 0; }

private:
    Tovrash::HANDLE m_handle;
};

}  // namespace

DownloadedContentHandlerSteam::DownloadedContentHandlerSteam(
    VoIContentManagerHandlerInterface& handlerInterface, const DownloadedContentHandlerConstructorSteam& constructor)
    : VoDownloadedContentHandlerCommon(handlerInterface),
      m_contentFolderName(constructor.getContentFolderName()),
      m_packageTable(static_cast<const std::uint8_t*>(constructor.getPackageTable())),
      m_packageTableSize(constructor.getPackageTableSize()) {}

DownloadedContentHandlerSteam::~DownloadedContentHandlerSteam() = default;

std::uint32_t DownloadedContentHandlerSteam::nameHash(const char* name) {
    std::uint32_t hash = 5381;
    if (!name) return hash;
    for (std::uint32_t i = 0; i < kNameHashLimit && name[i]; ++i) {
        std::uint32_t c = static_cast<unsigned char>(name[i]);
        if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
        hash = c ^ (hash * 33u);
    }
    return hash;
}

VOerrno DownloadedContentHandlerSteam::initialise() {
    m_numArchiveRecords = m_numFileRecords = 0;
    m_archiveRecords = m_fileRecords = nullptr;
    if (!m_packageTable || m_packageTableSize < kHeaderSize) return VO_EINVAL;
    const std::uint64_t archiveCount = readU32(m_packageTable);
    // The terminating record must lie inside the table before F is read from it.
    const std::uint64_t fileRecordsOffset = kHeaderSize + kArchiveRecordSize * (archiveCount + 1);
    if (m_packageTableSize < fileRecordsOffset) return VO_EINVAL;
    const std::uint64_t fileCount = m_packageTable[fileRecordsOffset - 1];
    if (m_packageTableSize != fileRecordsOffset + kFileRecordSize * fileCount) return VO_EINVAL;
    m_numArchiveRecords = static_cast<std::uint32_t>(archiveCount);
    m_numFileRecords = static_cast<std::uint32_t>(fileCount);
    m_archiveRecords = m_packageTable + kHeaderSize;
    m_fileRecords = m_packageTable + fileRecordsOffset;
    return VO_EOK;
}

const std::uint8_t* DownloadedContentHandlerSteam::findArchiveRecord(std::uint32_t hash) const {
    for (std::uint32_t i = 0; i < m_numArchiveRecords; ++i) {
        const std::uint8_t* record = m_archiveRecords + std::uint64_t(i) * kArchiveRecordSize;
        if (recordNameHash(record) == hash) return record;
    }
    return nullptr;
}

const std::uint8_t* DownloadedContentHandlerSteam::getFileRecord(const std::uint8_t* archiveRecord) const {
    const std::uint32_t index = recordFileIndex(archiveRecord);
    if (index >= m_numFileRecords) return nullptr;
    return m_fileRecords + std::uint64_t(index) * kFileRecordSize;
}

bool DownloadedContentHandlerSteam::isContentSourceUnchanged(const Content::ContentInfo&,
                                                             const Content::ContentInfo&) const {
    return true;
}

VOerrno DownloadedContentHandlerSteam::getIDs(const VoContentID& id, std::uint32_t& packageIdentifier,
                                              std::uint32_t& contentNumber, std::uint32_t& languageNumber) const {
    VoCriticalSectionLock lock(m_listLock);
    const Content::ContentInfo* info = find(id);
    if (!info) return VO_EINVAL;
    packageIdentifier = info->m_packageIdentifier;
    contentNumber = info->m_contentNumber;
    languageNumber = static_cast<std::uint32_t>(info->m_languageNumber);
    return VO_EOK;
}

void DownloadedContentHandlerSteam::terminate() { m_terminateSignal.raise(); }

const char* DownloadedContentHandlerSteam::discRoot() const {
    const char* root = m_handlerInterface.getDiscContentRootPath();
    return root ? root : "";
}

VOerrno DownloadedContentHandlerSteam::findContent(VoArray<Content::ContentInfo>& out) {
    if (!m_archiveRecords) return VO_EOK;
    VoStringStatic<260> pattern;
    if (pattern.sprintf("%s\\%s\\*", discRoot(), m_contentFolderName.c_str()) >= 260) return VO_EOK;
    Tovrash::WIN32_FIND_DATAA data{};
    FindScope search(pattern.c_str(), data);
    if (!search.valid()) return VO_EOK;  // no content folder: no content
    do {
        if (!isDirectory(data) || data.cFileName[0] == '.') continue;
        const std::uint32_t hash = nameHash(data.cFileName);
        const std::uint8_t* record = findArchiveRecord(hash);
        if (!record) continue;
        VoStringStatic<260> packagePath;
        packagePath.sprintf("%s\\%s\\", m_contentFolderName.c_str(), data.cFileName);
        if (VOerrno result = setupContentInfo(hash, data.cFileName, packagePath.c_str(), record, out)) return result;
    } while (search.next(data));
    return VO_EOK;
}

VOerrno DownloadedContentHandlerSteam::setupContentInfo(std::uint32_t folderHash, const char* folderName,
                                                        const char* packagePath, const std::uint8_t* packageRecord,
                                                        VoArray<Content::ContentInfo>& out) {
    Content::ContentInfo info;
    info.m_id = m_handlerInterface.createContentID(folderName);
    info.m_rootPath.sprintf("/data/download/%s", folderName);
    info.m_state = kAvailable;
    info.m_packageIdentifier = recordPackageIdentifier(packageRecord);
    info.m_contentNumber = recordContentNumber(packageRecord);
    const std::uint8_t language = recordLanguageNumber(packageRecord);
    info.m_languageNumber = language == 255 ? -1 : language;

    VOerrno result = VO_EOK;
    bool nameMismatch = false;
    // Listed below the disc root, the same folder the archives are read from.
    VoStringStatic<260> pattern;
    Tovrash::WIN32_FIND_DATAA data{};
    if (pattern.sprintf("%s\\%s*%s", discRoot(), packagePath, kArchiveExtension) < 260) {
        FindScope search(pattern.c_str(), data);
        for (bool more = search.valid(); more && result == VO_EOK; more = search.next(data)) {
            if (isDirectory(data)) continue;
            char stem[Tovrash::MAX_PATH];
            std::strncpy(stem, data.cFileName, sizeof(stem) - 1);
            stem[sizeof(stem) - 1] = 0;
            const std::size_t length = std::strlen(stem);
            const std::size_t extension = sizeof(kArchiveExtension) - 1;
            if (length >= extension && std::strcmp(stem + length - extension, kArchiveExtension) == 0)
                stem[length - extension] = 0;
            const std::uint8_t* record = findArchiveRecord(nameHash(stem));
            if (!record) continue;
            if (recordPackageHash(record) != folderHash && recordNameHash(record) != folderHash) {
                result = VO_EIO;  // an archive of another package
                break;
            }
            const std::uint8_t* fileRecord = getFileRecord(record);
            if (!fileRecord) {
                result = VO_EIO;  // the table points past its file records
                break;
            }
            if (nameHash(data.cFileName) != recordNameHash(fileRecord)) {
                result = VO_EIO;
                nameMismatch = true;
                break;
            }
            VoStringStatic<260> path;
            path.sprintf("%s%s", packagePath, data.cFileName);
            result = validateFile(path.c_str(), fileRecord);
            if (recordNameHash(record) == folderHash) {
                info.m_mainArchivePath = path.c_str();
            } else if (info.m_furtherArchiveCount < Content::ContentInfo::kMaxFurtherArchives) {
                info.m_furtherArchives[info.m_furtherArchiveCount++].m_path = path.c_str();
            }
        }
    }
    const bool recorded = !info.m_mainArchivePath.isEmpty() || info.m_furtherArchiveCount != 0;
    if (!recorded && (result == VO_EOK || nameMismatch)) return result;
    if (result != VO_EOK) info.m_state = kDamaged;
    return out.pushBack(info);
}

VOerrno DownloadedContentHandlerSteam::validateFile(const char* path, const std::uint8_t* fileRecord) {
    VoHashSHA256 hasher;
    VoIAllocPool& pool = *m_handlerInterface.getTemporaryPool();
    auto* buffer = static_cast<std::uint8_t*>(pool.allocate(kDigestedBytes, 16));
    if (!buffer) return VO_EIO;
    VOerrno result = VO_EOK;
    VoStringStatic<260> fullPath;
    if (fullPath.sprintf("%s\\%s", discRoot(), path) >= 260) {
        result = VO_EIO;
    } else {
        const Tovrash::HANDLE file = Tovrash::CreateFileA(fullPath.c_str(), Tovrash::GENERIC_READ, Tovrash::FILE_SHARE_READ,
                                                          nullptr, Tovrash::OPEN_EXISTING, 0, nullptr);
        if (file == Tovrash::INVALID_HANDLE_VALUE) {
            const Tovrash::DWORD error = Tovrash::GetLastError();
            result = error == Tovrash::ERROR_FILE_NOT_FOUND || error == Tovrash::ERROR_PATH_NOT_FOUND ? VO_ENOENT
                                                                                                    : VO_EIO;
        } else {
            Tovrash::DWORD bytes = 0;
            VoHashSHA256::Digest digest{};
            if (!Tovrash::ReadFile(file, buffer, kDigestedBytes, &bytes, nullptr) || bytes == 0 ||
                hasher.add(buffer, bytes) != VO_EOK || hasher.getDigest(digest) != VO_EOK ||
                std::memcmp(digest.data, fileRecord + 4, kDigestSize) != 0)
                result = VO_EIO;
            Tovrash::CloseHandle(file);
        }
    }
    pool.deallocate(buffer);
    return result;
}

void DownloadedContentHandlerSteam::unmountAll() {
    VoFileStreamDeviceFileSystem* device = StorageGlobals::s_discFileStreamDevice;
    VoCriticalSectionLock lock(m_listLock);
    auto release = [device](VoFileSystem*& fileSystem) {
        if (!fileSystem) return;
        if (VOerrno error = voCIVRemoveFileSystem(*fileSystem)) voErrnoSilent(error);
        if (device)
            if (VOerrno error = device->unpatch(fileSystem)) voErrnoSilent(error);
        fileSystem = nullptr;
    };
    for (std::uint64_t i = m_contentList.size(); i-- > 0;) {
        Content::ContentInfo& info = m_contentList[i];
        for (std::uint32_t a = 0; a < info.m_furtherArchiveCount; ++a) release(info.m_furtherArchives[a].m_fileSystem);
        release(info.m_mainArchiveFileSystem);
    }
}

VOerrno DownloadedContentHandlerSteam::mountArchive(Content::ContentInfo& info, const char* path,
                                                    const VoContentID& discContentId, VoFileSystem*& fileSystem) {
    VoFileStreamDeviceFileSystem* device = StorageGlobals::s_discFileStreamDevice;
    if (!device) return VO_EDOOFUS;
    VoFileSystem* mounted = nullptr;
    if (VOerrno result =
            device->patchFromEncryptedVolume(path, discContentId, 0, &m_terminateSignal, false, &mounted))
        return result;
    if (!mounted) return VO_EIO;
    // The folder part of the path: up to its last '\\', empty without one.
    char folder[260] = {};
    if (const char* lastSeparator = std::strrchr(path, '\\')) {
        const std::size_t length = std::min<std::size_t>(lastSeparator - path, sizeof(folder) - 1);
        std::memcpy(folder, path, length);
    }
    if (VOerrno result = voCIVAddFileSystem(*mounted, discContentId, folder, &info)) {
        if (VOerrno error = device->unpatch(mounted)) voErrnoSilent(error);
        return result;
    }
    fileSystem = mounted;
    return VO_EOK;
}

void DownloadedContentHandlerSteam::mountAll(const VoContentID& discContentId) {
    VoCriticalSectionLock lock(m_listLock);
    for (Content::ContentInfo& info : m_contentList) {
        if ((info.m_state & (kAvailable | kDamaged)) != kAvailable) continue;
        VOerrno result = VO_EOK;
        for (std::uint32_t a = 0; a < info.m_furtherArchiveCount && result == VO_EOK; ++a)
            result = mountArchive(info, info.m_furtherArchives[a].m_path.c_str(), discContentId,
                                  info.m_furtherArchives[a].m_fileSystem);
        if (result == VO_EOK && !info.m_mainArchivePath.isEmpty())
            result = mountArchive(info, info.m_mainArchivePath.c_str(), discContentId, info.m_mainArchiveFileSystem);
        if (result != VO_EOK)
            info.m_state = ((info.m_state & ~kAvailable) | kDamaged | kDamageChanged) ^ kAvailabilityChanged;
    }
}

VOerrno DownloadedContentHandlerSteam::findContent() {
    if (FileSystemPatchManager* patches = StorageGlobals::s_fileSystemPatchManager) {
        const bool useWorkers = FileSystemPatchManager::s_useWorkerSet;
        FileSystemPatchManager::s_useWorkerSet = false;
        VOerrno result = patches->unpatch(FileSystemPatchManager::All);
        if (result == VO_EOK) result = patches->m_idleSignal.wait(VO_INFINITE);
        if (result == VO_EOK) result = static_cast<VOerrno>(patches->m_jobResult.load());
        FileSystemPatchManager::s_useWorkerSet = useWorkers;
        if (result != VO_EOK) return result;
    }
    unmountAll();
    if (VOerrno result = VoDownloadedContentHandlerCommon::findContent()) return result;
    VoContentID discContentId;
    if (VOerrno result = m_handlerInterface.getDiscContentID(discContentId)) return result;
    mountAll(discContentId);
    return VO_EOK;
}

DownloadedContentHandlerConstructorSteam::DownloadedContentHandlerConstructorSteam(const char* contentFolderName,
                                                                                   const void* packageTable,
                                                                                   std::uint64_t packageTableSize)
    : m_contentFolderName(contentFolderName), m_packageTable(packageTable), m_packageTableSize(packageTableSize) {}

VOerrno DownloadedContentHandlerConstructorSteam::createContentHandler(VoIContentManagerHandlerInterface& manager,
                                                                       VoIDownloadedContentHandler*& out) const {
    if (m_destroyed) return VO_EPERM;
    static DownloadedContentHandlerSteam handler(manager, *this);
    m_created = true;
    out = &handler;
    return VO_EOK;
}

VOerrno DownloadedContentHandlerConstructorSteam::destroyContentHandler(VoIContentManagerHandlerInterface&,
                                                                        VoIDownloadedContentHandler*) const {
    m_destroyed = true;
    return VO_EOK;
}

}  // namespace game
