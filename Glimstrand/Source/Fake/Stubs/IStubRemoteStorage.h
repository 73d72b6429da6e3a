#pragma once
// Answers every operation of ISteamRemoteStorage with zero of its type (or the
// fixed answer the service gives without a client) and does nothing else.

#include "steam/isteamremotestorage.h"
#include "Fake/Stubs/IFakeBase.h"

class IStubRemoteStorage : public ISteamRemoteStorage, public IFakeBase {
public:
    bool FileWrite(const char*, const void*, int32) override { return false; }
    int32 FileRead(const char*, void*, int32) override { return 0; }
    SteamAPICall_t FileWriteAsync(const char*, const void*, uint32) override { return 0; }
    SteamAPICall_t FileReadAsync(const char*, uint32, uint32) override { return 0; }
    bool FileReadAsyncComplete(SteamAPICall_t, void*, uint32) override { return false; }
    bool FileForget(const char*) override { return false; }
    bool FileDelete(const char*) override { return false; }
    SteamAPICall_t FileShare(const char*) override { return 0; }
    bool SetSyncPlatforms(const char*, ERemoteStoragePlatform) override { return false; }
    UGCFileWriteStreamHandle_t FileWriteStreamOpen(const char*) override { return k_UGCFileStreamHandleInvalid; }
    bool FileWriteStreamWriteChunk(UGCFileWriteStreamHandle_t, const void*, int32) override { return false; }
    bool FileWriteStreamClose(UGCFileWriteStreamHandle_t) override { return false; }
    bool FileWriteStreamCancel(UGCFileWriteStreamHandle_t) override { return false; }
    bool FileExists(const char*) override { return false; }
    bool FilePersisted(const char*) override { return false; }
    int32 GetFileSize(const char*) override { return 0; }
    int64 GetFileTimestamp(const char*) override { return 0; }
    ERemoteStoragePlatform GetSyncPlatforms(const char*) override { return k_ERemoteStoragePlatformWindows; }
    int32 GetFileCount() override { return 0; }
    const char* GetFileNameAndSize(int, int32*) override { return nullptr; }
    bool GetQuota(int32*, int32*) override { return false; }
    bool IsCloudEnabledForAccount() override { return false; }
    bool IsCloudEnabledForApp() override { return false; }
    void SetCloudEnabledForApp(bool) override {}
    SteamAPICall_t UGCDownload(UGCHandle_t, uint32) override { return 0; }
    bool GetUGCDownloadProgress(UGCHandle_t, int32*, int32*) override { return false; }
    bool GetUGCDetails(UGCHandle_t, AppId_t*, char**, int32*, CSteamID*) override { return false; }
    int32 UGCRead(UGCHandle_t, void*, int32, uint32, EUGCReadAction) override { return 0; }
    int32 GetCachedUGCCount() override { return 0; }
    UGCHandle_t GetCachedUGCHandle(int32) override { return k_UGCHandleInvalid; }
    SteamAPICall_t PublishWorkshopFile(const char*, const char*, AppId_t, const char*, const char*,
                                       ERemoteStoragePublishedFileVisibility, SteamParamStringArray_t*,
                                       EWorkshopFileType) override {
        return 0;
    }
    PublishedFileUpdateHandle_t CreatePublishedFileUpdateRequest(PublishedFileId_t) override { return 0; }
    bool UpdatePublishedFileFile(PublishedFileUpdateHandle_t, const char*) override { return false; }
    bool UpdatePublishedFilePreviewFile(PublishedFileUpdateHandle_t, const char*) override { return false; }
    bool UpdatePublishedFileTitle(PublishedFileUpdateHandle_t, const char*) override { return false; }
    bool UpdatePublishedFileDescription(PublishedFileUpdateHandle_t, const char*) override { return false; }
    bool UpdatePublishedFileVisibility(PublishedFileUpdateHandle_t, ERemoteStoragePublishedFileVisibility) override {
        return false;
    }
    bool UpdatePublishedFileTags(PublishedFileUpdateHandle_t, SteamParamStringArray_t*) override { return false; }
    SteamAPICall_t CommitPublishedFileUpdate(PublishedFileUpdateHandle_t) override { return 0; }
    SteamAPICall_t GetPublishedFileDetails(PublishedFileId_t, uint32) override { return 0; }
    SteamAPICall_t DeletePublishedFile(PublishedFileId_t) override { return 0; }
    SteamAPICall_t EnumerateUserPublishedFiles(uint32) override { return 0; }
    SteamAPICall_t SubscribePublishedFile(PublishedFileId_t) override { return 0; }
    SteamAPICall_t EnumerateUserSubscribedFiles(uint32) override { return 0; }
    SteamAPICall_t UnsubscribePublishedFile(PublishedFileId_t) override { return 0; }
    bool UpdatePublishedFileSetChangeDescription(PublishedFileUpdateHandle_t, const char*) override { return false; }
    SteamAPICall_t GetPublishedItemVoteDetails(PublishedFileId_t) override { return 0; }
    SteamAPICall_t UpdateUserPublishedItemVote(PublishedFileId_t, bool) override { return 0; }
    SteamAPICall_t GetUserPublishedItemVoteDetails(PublishedFileId_t) override { return 0; }
    SteamAPICall_t EnumerateUserSharedWorkshopFiles(CSteamID, uint32, SteamParamStringArray_t*,
                                                    SteamParamStringArray_t*) override {
        return 0;
    }
    SteamAPICall_t PublishVideo(EWorkshopVideoProvider, const char*, const char*, const char*, AppId_t, const char*,
                                const char*, ERemoteStoragePublishedFileVisibility,
                                SteamParamStringArray_t*) override {
        return 0;
    }
    SteamAPICall_t SetUserPublishedFileAction(PublishedFileId_t, EWorkshopFileAction) override { return 0; }
    SteamAPICall_t EnumeratePublishedFilesByUserAction(EWorkshopFileAction, uint32) override { return 0; }
    SteamAPICall_t EnumeratePublishedWorkshopFiles(EWorkshopEnumerationType, uint32, uint32, uint32,
                                                   SteamParamStringArray_t*, SteamParamStringArray_t*) override {
        return 0;
    }
    SteamAPICall_t UGCDownloadToLocation(UGCHandle_t, const char*, uint32) override { return 0; }
};
