#pragma once
// Remote storage interface of the online services: the operations the porting layer and
// the game name, in the SDK's relative order.

#include "steam/steamclientpublic.h"


class ISteamRemoteStorage {
public:
    virtual bool FileWrite(const char* file, const void* data, int32 size) = 0;
    virtual int32 FileRead(const char* file, void* data, int32 size) = 0;
    virtual bool FileDelete(const char* file) = 0;
    virtual UGCFileWriteStreamHandle_t FileWriteStreamOpen(const char* file) = 0;
    virtual bool FileExists(const char* file) = 0;
    virtual int32 GetFileSize(const char* file) = 0;
    virtual uint32 GetSyncPlatforms(const char* file) = 0;
    virtual int32 GetFileCount() = 0;
    virtual const char* GetFileNameAndSize(int index, int32* size) = 0;
    virtual bool GetQuota(int32* totalBytes, int32* availableBytes) = 0;
    virtual bool IsCloudEnabledForAccount() = 0;
    virtual bool IsCloudEnabledForApp() = 0;
    virtual UGCHandle_t GetCachedUGCHandle(int32 index) = 0;

protected:
    ~ISteamRemoteStorage() = default;
};
