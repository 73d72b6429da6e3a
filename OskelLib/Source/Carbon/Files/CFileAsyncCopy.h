#pragma once
// Asynchronous copy of one file or folder (the host has no object copy of
// its own): the copy runs on the high-priority global dispatch queue, moves
// file data with copy_file_range where the kernel can (read and write where
// it cannot, and for sources inside mounted archives), keeps modes and
// modification dates, and reports through a callback on its own thread:
// once when measured, at most once per interval while running, and once at
// the end. A cancelled or failed copy removes what it made; an existing
// destination is an error, so nothing that was there is ever touched.

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "Carbon/Files/CFile.h"

enum CFileCopyStage : int {
    kFileCopyStagePreflighting = 1,
    kFileCopyStageRunning = 2,
    kFileCopyStageComplete = 3,
};

struct CFileCopyProgress {
    int stage;
    int status;  // Mac OS error number; -27 when cancelled
    long long bytesCompleted;
    long long totalBytes;
    long long objectsCompleted;
    long long totalObjects;
};

class CFileAsyncCopy;
typedef void (*CFileAsyncCopyCallback)(CFileAsyncCopy* copy, const CFileCopyProgress& progress, void* info);

class CFileAsyncCopy {
public:
    // Checks and starts the copy of `source` to `destination` (whose parent
    // folder must exist and which must not). Returns 0 and starts, or the
    // status that stopped it (-43 no source, -120 no destination folder, -48
    // destination exists, -54 destination not writable by this layer); then
    // the callback is never called. With `copy`, the caller gets a reference
    // it releases.
    static int Start(const CFile& source, const CFile& destination, CFileAsyncCopyCallback callback, void* info,
                     double interval, CFileAsyncCopy** copy);

    // Stops the copy at the next piece; it then ends with -27.
    void Cancel();
    CFileCopyProgress GetProgress() const;
    // Waits until the last callback has returned; the final status.
    int WaitUntilComplete();

    void Retain();
    void Release();

private:
    CFileAsyncCopy() = default;
    ~CFileAsyncCopy() = default;
    struct Job;
    static void RunJob(void* context);

    std::atomic<int> mRefCount{1};
    std::atomic<bool> mCancelled{false};
    mutable std::mutex mLock;
    std::condition_variable mDoneCondition;
    CFileCopyProgress mProgress{kFileCopyStagePreflighting, 0, 0, 0, 0, 0};
    bool mDone = false;
};
