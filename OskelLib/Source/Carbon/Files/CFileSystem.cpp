#include "Carbon/Files/CFileSystem.h"

#include <vector>

#include "Carbon/Files/CFileUtilities.h"

CFileSystemIterator::~CFileSystemIterator() = default;

CFileSystem::CFileSystem(CFURLRef url, CFAllocatorRef allocator)
    : mAllocator(allocator ? static_cast<CFAllocatorRef>(CFRetain(allocator)) : nullptr),
      mURL(url ? static_cast<CFURLRef>(CFRetain(url)) : nullptr) {
    if (mURL) {
        std::vector<UInt8> buffer(4096);
        if (CFURLGetFileSystemRepresentation(mURL, true, buffer.data(), static_cast<CFIndex>(buffer.size())))
            mPath = CString(reinterpret_cast<const char*>(buffer.data()), -2, kCFStringEncodingUTF8);
        mPathUnits.assign(mPath.GetUTF16(), static_cast<size_t>(mPath.GetUTF16CodeUnitCount()));
    }
}

CFileSystem::~CFileSystem() {
    if (mURL) CFRelease(mURL);
    if (mAllocator) CFRelease(mAllocator);
}

CString CFileSystem::GetFullPath(CFileHandle* handle, long style) const {
    if (!handle) return CString();
    CString path = handle->GetFullPath(style);
    const CFURLRef url = handle->GetCFURL();
    if (url && CFURLHasDirectoryPath(url)) {
        const unsigned short separator =
            static_cast<unsigned char>(CFileUtilities::PathSeparatorForPathStyle(static_cast<CFURLPathStyle>(style)));
        const long length = path.GetUTF16CodeUnitCount();
        if (length == 0 || path.GetAt(length - 1) != separator) path += CString(separator);
    }
    return path;
}

int CFileSystem::Delete(CFileHandle* handle, bool recursive) const {
    if (!handle) return kFileParamErr;
    // A link to a folder is removed itself: its target's contents stay.
    if (recursive && handle->DirectoryExists() && !handle->IsSymbolicLink()) {
        const int status = DeleteDirectoryContents(handle);
        if (status != 0) return status;
    }
    return handle->DeleteFile();
}

int CFileSystem::DeleteDirectoryContents(CFileHandle* folder) const {
    if (!folder || !folder->DirectoryExists() || folder->IsSymbolicLink()) return 0;
    CFileSystemIterator* iterator = folder->CreateFileIterator();
    if (!iterator) return folder->Exists() ? kFilePermErr : kFileNotFoundErr;
    int status = 0;
    CFileHandle* entry = nullptr;
    bool isFolder = false;
    while (iterator->Next(entry, isFolder)) {
        if (isFolder)
            DeleteDirectoryContents(entry);
        else if (entry->GetFileForkRef(kCFileDataFork) != -1)
            entry->CloseFileFork(kCFileDataFork);
        status = entry->DeleteFile();
        entry->Release();
    }
    delete iterator;
    return status;
}
