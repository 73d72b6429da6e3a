#pragma once
// Mirrors a fixed set of local files and folders into the application's
// cloud document container and back, through the file utilities'
// synchronising operations. This system has no cloud container service:
// the container is unavailable unless a test names a folder to stand for it.

#include "Carbon/Files/CMacFilePath.h"
#include "Carbon/Text/CString.h"
#include "CoreFoundation/CFURL.h"

class IFileCollisionResolver;

class CiCloudContainer {
public:
    explicit CiCloudContainer(const CString& containerID);

    void SetContainerID(const CString& containerID) { mContainerID = containerID; }
    bool IsAvailable() const;
    IFileCollisionResolver* GetCollisionResolver() const { return mResolver; }
    void SetCollisionResolver(IFileCollisionResolver* resolver) { mResolver = resolver; }
    // Item path inside the container ('/'-separated) -> local path (HFS style).
    void SetLocalSyncFilesMap(const CStringNoCaseMap& files) { mLocalSyncFiles = files; }

    // 0, or the first failing pair's status; every pair is tried.
    int Syncronise() const;

private:
    CFURLRef ContainerURL() const;

    CString mContainerID;
    CStringNoCaseMap mLocalSyncFiles;
    IFileCollisionResolver* mResolver = nullptr;
};

// The container's location, or null when there is none (always, here,
// unless a test set one). The caller does not own the result.
CFURLRef FWGetICloudContainerURL(CFStringRef containerID);
// Tests only: a folder that stands for every container (null: none).
void FWSetICloudContainerURLForTesting(CFURLRef url);
