#include "Carbon/Internet/CiCloudContainer.h"

#include <atomic>

#include "Carbon/Files/CFileUtilities.h"
#include "Carbon/System/StCFRef.h"

namespace {
std::atomic<CFURLRef> gTestContainer{nullptr};
}

CFURLRef FWGetICloudContainerURL(CFStringRef) { return gTestContainer.load(); }

void FWSetICloudContainerURLForTesting(CFURLRef url) {
    if (url) CFRetain(url);
    CFURLRef previous = gTestContainer.exchange(url);
    if (previous) CFRelease(previous);
}

CiCloudContainer::CiCloudContainer(const CString& containerID) : mContainerID(containerID) {}

bool CiCloudContainer::IsAvailable() const {
    CFStringRef id = mContainerID.IsEmpty() ? nullptr : CFStringCreateWithCharacters(
        nullptr, reinterpret_cast<const UniChar*>(mContainerID.GetUTF16()), mContainerID.GetUTF16CodeUnitCount());
    const bool available = FWGetICloudContainerURL(id) != nullptr;
    if (id) CFRelease(id);
    return available;
}

int CiCloudContainer::Syncronise() const {
    CFStringRef id = mContainerID.IsEmpty() ? nullptr : CFStringCreateWithCharacters(
        nullptr, reinterpret_cast<const UniChar*>(mContainerID.GetUTF16()), mContainerID.GetUTF16CodeUnitCount());
    CFURLRef url = FWGetICloudContainerURL(id);
    if (id) CFRelease(id);
    if (!url) return 0;  // no container: nothing to do
    CFStringRef path = CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle);
    const CFile container(CString(path), kCFURLPOSIXPathStyle);
    if (path) CFRelease(path);

    int result = 0;
    for (const auto& [itemPath, localPath] : mLocalSyncFiles) {
        const CFile cloud = container.GetChild(itemPath);
        const CFile local(localPath, kCFURLHFSPathStyle);
        int status = 0;
        if (local.Exists() && !cloud.Exists()) {
            const CFile parent = cloud.GetParent();
            if (!parent.DirectoryExists()) {
                long split = itemPath.GetUTF16CodeUnitCount();
                while (split > 0 && itemPath.GetAt(split - 1) != '/') --split;
                CFile made;
                status = CFileUtilities::CreateNewDirectoryFromPath(container, itemPath.Left(split), made, nullptr,
                                                                    kCFURLPOSIXPathStyle);
            }
        }
        if (status == 0) {
            if (cloud.DirectoryExists() || local.DirectoryExists())
                status = CFileUtilities::RecursiveSynchroniseWith(cloud, local, mResolver);
            else if (cloud.FileExists() || local.FileExists())
                status = CFileUtilities::SynchroniseWith(cloud, local, mResolver);
        }
        if (status != 0 && result == 0) result = status;
    }
    return result;
}
