#include "Carbon/Internet/CiCloudContainer.h"

#include <atomic>

#include "Carbon/Files/CFileUtilities.h"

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

// The container's location: the identifier's, or the default container's
// when it is empty.
CFURLRef CiCloudContainer::ContainerURL() const {
    return FWGetICloudContainerURL(mContainerID.IsEmpty() ? nullptr : mContainerID.GetCFString());
}

bool CiCloudContainer::IsAvailable() const { return ContainerURL() != nullptr; }

int CiCloudContainer::Syncronise() const {
    CFURLRef url = ContainerURL();
    if (!url) return 0;  // no container: nothing to do
    CFile container;
    container.SetCFURL(url, false);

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
