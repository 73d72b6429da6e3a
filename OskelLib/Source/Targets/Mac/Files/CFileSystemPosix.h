#pragma once
// The POSIX file system at "/": every URL gets a handle, whether the item
// exists or not. Moves and copies folders in one step.

#include <dirent.h>

#include <atomic>
#include <memory>

#include "Carbon/Files/CFileSystem.h"

class CFileSystemPosix : public CFileSystem {
public:
    CFileSystemPosix(CFURLRef url, CFAllocatorRef allocator);
    ~CFileSystemPosix() override;

    CFileHandle* CreateFileHandle(CFURLRef url) const override;
    // No platform file references on Linux: null.
    CFileHandle* CreateFileHandle(const FSRef& ref, const CString* name) const override;
    bool Mount() override { return true; }
    void Unmount() override {}

    // One asynchronous transfer: run on the high-priority global queue.
    struct CFileAsyncIOPosix {
        CFileAsyncCompletion completion;
        void* context;
        int fd;
        long long offset;
        void* buffer;
        long long count;
        int kind;   // 0 read, 1 write
        std::shared_ptr<std::atomic<int>> inFlight;  // the handle's count, lowered when the descriptor is free
        static void dispatch_function_aio(void* record);
    };

    class CFileSystemIteratorPosix : public CFileSystemIterator {
    public:
        // `folder` is retained. Check IsOpen: a folder that cannot be opened
        // makes no iterator.
        CFileSystemIteratorPosix(const CFileSystem* fileSystem, CFileHandle* folder);
        ~CFileSystemIteratorPosix() override;
        bool IsOpen() const { return mDir != nullptr; }
        bool Next(CFileHandle*& entry, bool& isFolder) override;

    private:
        const CFileSystem* mFileSystem;
        CFileHandle* mFolder;
        DIR* mDir = nullptr;
    };
};
