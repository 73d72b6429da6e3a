#pragma once
// Answers every operation of ISteamRemoteStorage with zero of its type (or the
// fixed answer the service gives without a client) and does nothing else.

#include "steam/isteamremotestorage.h"
#include "Fake/Stubs/IFakeBase.h"

class IStubRemoteStorage : public ISteamRemoteStorage, public IFakeBase {
public:
    bool FileWrite(const char*, const void*, int32) override { return false; }
    int32 FileRead(const char*, void*, int32) override { return 0; }
    bool FileDelete(const char*) override { return false; }
    UGCFileWriteStreamHandle_t FileWriteStreamOpen(const char*) override { return k_UGCFileStreamHandleInvalid; }
    bool FileExists(const char*) override { return false; }
    int32 GetFileSize(const char*) override { return 0; }
    uint32 GetSyncPlatforms(const char*) override { return 1; }
    int32 GetFileCount() override { return 0; }
    const char* GetFileNameAndSize(int, int32*) override { return nullptr; }
    bool GetQuota(int32*, int32*) override { return false; }
    bool IsCloudEnabledForAccount() override { return false; }
    bool IsCloudEnabledForApp() override { return false; }
    UGCHandle_t GetCachedUGCHandle(int32) override { return k_UGCHandleInvalid; }
};
