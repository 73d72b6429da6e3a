#pragma once
// Remote storage interface of the online services, in the SDK's operation
// order (the library's own objects are used through this layout).

#include "steam/steamclientpublic.h"

enum ERemoteStoragePlatform : int {
    k_ERemoteStoragePlatformNone = 0,
    k_ERemoteStoragePlatformWindows = 1 << 0,
    k_ERemoteStoragePlatformOSX = 1 << 1,
    k_ERemoteStoragePlatformPS3 = 1 << 2,
    k_ERemoteStoragePlatformLinux = 1 << 3,
    k_ERemoteStoragePlatformReserved2 = 1 << 4,
    k_ERemoteStoragePlatformAll = -1,
};

enum ERemoteStoragePublishedFileVisibility {
    k_ERemoteStoragePublishedFileVisibilityPublic = 0,
    k_ERemoteStoragePublishedFileVisibilityFriendsOnly = 1,
    k_ERemoteStoragePublishedFileVisibilityPrivate = 2,
};

enum EWorkshopFileType { k_EWorkshopFileTypeFirst = 0, k_EWorkshopFileTypeCommunity = 0 };
enum EWorkshopVideoProvider { k_EWorkshopVideoProviderNone = 0, k_EWorkshopVideoProviderYoutube = 1 };
enum EWorkshopFileAction { k_EWorkshopFileActionPlayed = 0, k_EWorkshopFileActionCompleted = 1 };
enum EWorkshopEnumerationType { k_EWorkshopEnumerationTypeRankedByVote = 0 };
enum EUGCReadAction {
    k_EUGCRead_ContinueReadingUntilFinished = 0,
    k_EUGCRead_ContinueReading = 1,
    k_EUGCRead_Close = 2,
};

struct SteamParamStringArray_t {
    const char** m_ppStrings;
    int32 m_nNumStrings;
};

class ISteamRemoteStorage {
public:
    virtual bool FileWrite(const char* file, const void* data, int32 size) = 0;
    virtual int32 FileRead(const char* file, void* data, int32 size) = 0;
    virtual SteamAPICall_t FileWriteAsync(const char* file, const void* data, uint32 size) = 0;
    virtual SteamAPICall_t FileReadAsync(const char* file, uint32 offset, uint32 size) = 0;
    virtual bool FileReadAsyncComplete(SteamAPICall_t call, void* buffer, uint32 size) = 0;
    virtual bool FileForget(const char* file) = 0;
    virtual bool FileDelete(const char* file) = 0;
    virtual SteamAPICall_t FileShare(const char* file) = 0;
    virtual bool SetSyncPlatforms(const char* file, ERemoteStoragePlatform platforms) = 0;
    virtual UGCFileWriteStreamHandle_t FileWriteStreamOpen(const char* file) = 0;
    virtual bool FileWriteStreamWriteChunk(UGCFileWriteStreamHandle_t stream, const void* data, int32 size) = 0;
    virtual bool FileWriteStreamClose(UGCFileWriteStreamHandle_t stream) = 0;
    virtual bool FileWriteStreamCancel(UGCFileWriteStreamHandle_t stream) = 0;
    virtual bool FileExists(const char* file) = 0;
    virtual bool FilePersisted(const char* file) = 0;
    virtual int32 GetFileSize(const char* file) = 0;
    virtual int64 GetFileTimestamp(const char* file) = 0;
    virtual ERemoteStoragePlatform GetSyncPlatforms(const char* file) = 0;
    virtual int32 GetFileCount() = 0;
    virtual const char* GetFileNameAndSize(int index, int32* size) = 0;
    virtual bool GetQuota(int32* totalBytes, int32* availableBytes) = 0;
    virtual bool IsCloudEnabledForAccount() = 0;
    virtual bool IsCloudEnabledForApp() = 0;
    virtual void SetCloudEnabledForApp(bool enabled) = 0;
    virtual SteamAPICall_t UGCDownload(UGCHandle_t content, uint32 priority) = 0;
    virtual bool GetUGCDownloadProgress(UGCHandle_t content, int32* downloaded, int32* expected) = 0;
    virtual bool GetUGCDetails(UGCHandle_t content, AppId_t* app, char** name, int32* size, CSteamID* owner) = 0;
    virtual int32 UGCRead(UGCHandle_t content, void* data, int32 size, uint32 offset, EUGCReadAction action) = 0;
    virtual int32 GetCachedUGCCount() = 0;
    virtual UGCHandle_t GetCachedUGCHandle(int32 index) = 0;
    virtual SteamAPICall_t PublishWorkshopFile(const char* file, const char* previewFile, AppId_t consumerApp,
                                               const char* title, const char* description,
                                               ERemoteStoragePublishedFileVisibility visibility,
                                               SteamParamStringArray_t* tags, EWorkshopFileType type) = 0;
    virtual PublishedFileUpdateHandle_t CreatePublishedFileUpdateRequest(PublishedFileId_t file) = 0;
    virtual bool UpdatePublishedFileFile(PublishedFileUpdateHandle_t update, const char* file) = 0;
    virtual bool UpdatePublishedFilePreviewFile(PublishedFileUpdateHandle_t update, const char* previewFile) = 0;
    virtual bool UpdatePublishedFileTitle(PublishedFileUpdateHandle_t update, const char* title) = 0;
    virtual bool UpdatePublishedFileDescription(PublishedFileUpdateHandle_t update, const char* description) = 0;
    virtual bool UpdatePublishedFileVisibility(PublishedFileUpdateHandle_t update,
                                               ERemoteStoragePublishedFileVisibility visibility) = 0;
    virtual bool UpdatePublishedFileTags(PublishedFileUpdateHandle_t update, SteamParamStringArray_t* tags) = 0;
    virtual SteamAPICall_t CommitPublishedFileUpdate(PublishedFileUpdateHandle_t update) = 0;
    virtual SteamAPICall_t GetPublishedFileDetails(PublishedFileId_t file, uint32 maxSecondsOld) = 0;
    virtual SteamAPICall_t DeletePublishedFile(PublishedFileId_t file) = 0;
    virtual SteamAPICall_t EnumerateUserPublishedFiles(uint32 startIndex) = 0;
    virtual SteamAPICall_t SubscribePublishedFile(PublishedFileId_t file) = 0;
    virtual SteamAPICall_t EnumerateUserSubscribedFiles(uint32 startIndex) = 0;
    virtual SteamAPICall_t UnsubscribePublishedFile(PublishedFileId_t file) = 0;
    virtual bool UpdatePublishedFileSetChangeDescription(PublishedFileUpdateHandle_t update,
                                                         const char* changeDescription) = 0;
    virtual SteamAPICall_t GetPublishedItemVoteDetails(PublishedFileId_t file) = 0;
    virtual SteamAPICall_t UpdateUserPublishedItemVote(PublishedFileId_t file, bool voteUp) = 0;
    virtual SteamAPICall_t GetUserPublishedItemVoteDetails(PublishedFileId_t file) = 0;
    virtual SteamAPICall_t EnumerateUserSharedWorkshopFiles(CSteamID user, uint32 startIndex,
                                                            SteamParamStringArray_t* requiredTags,
                                                            SteamParamStringArray_t* excludedTags) = 0;
    virtual SteamAPICall_t PublishVideo(EWorkshopVideoProvider provider, const char* videoAccount,
                                        const char* videoIdentifier, const char* previewFile, AppId_t consumerApp,
                                        const char* title, const char* description,
                                        ERemoteStoragePublishedFileVisibility visibility,
                                        SteamParamStringArray_t* tags) = 0;
    virtual SteamAPICall_t SetUserPublishedFileAction(PublishedFileId_t file, EWorkshopFileAction action) = 0;
    virtual SteamAPICall_t EnumeratePublishedFilesByUserAction(EWorkshopFileAction action, uint32 startIndex) = 0;
    virtual SteamAPICall_t EnumeratePublishedWorkshopFiles(EWorkshopEnumerationType type, uint32 startIndex,
                                                           uint32 count, uint32 days, SteamParamStringArray_t* tags,
                                                           SteamParamStringArray_t* userTags) = 0;
    virtual SteamAPICall_t UGCDownloadToLocation(UGCHandle_t content, const char* location, uint32 priority) = 0;

protected:
    ~ISteamRemoteStorage() = default;
};
