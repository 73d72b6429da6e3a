// Asynchronous copies: file sets through the file operation queue with
// "FOSt" progress, cancellation and stale identities; single copies of
// files and folders on the high-priority queue; the asynchronous collision
// resolver.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "Carbon/Files/CFileCollisionResolver.h"
#include "Carbon/Files/CFileOperationQueue.h"
#include "Carbon/Files/CFileServer.h"
#include "Carbon/Files/CFileUtilities.h"
#include "CFileTestFolder.h"
#include "Dizi/NListener.h"

namespace {

constexpr auto kGuard = std::chrono::seconds(60);

// Collects the records of "FOSt" messages; can act on the first record of
// a state.
class StatusListener : public NListener {
public:
    ~StatusListener() override { StopListening(); }

    void DoMessage(NBroadcastMsg message, const void* data) override {
        if (message != kFileOperationStatusMessage) return;
        const auto record = *static_cast<const CFileOperationStatusRecord*>(data);
        if (record.state == kFileOperationCopying && mOnCopying) {
            auto action = std::move(mOnCopying);
            mOnCopying = nullptr;
            action(record);
        }
        std::lock_guard<std::mutex> lock(mLock);
        mRecords.push_back(record);
        if (record.state == kFileOperationFinished) mDone.notify_all();
    }

    // The records once the operation has finished.
    std::vector<CFileOperationStatusRecord> WaitForEnd() {
        std::unique_lock<std::mutex> lock(mLock);
        const bool ended = mDone.wait_for(lock, kGuard, [this] {
            return !mRecords.empty() && mRecords.back().state == kFileOperationFinished;
        });
        EXPECT_TRUE(ended);
        std::vector<CFileOperationStatusRecord> records = mRecords;
        if (!ended) records.push_back(CFileOperationStatusRecord{0, -1, -1, 0, 0});
        return records;
    }

    std::function<void(const CFileOperationStatusRecord&)> mOnCopying;

private:
    std::mutex mLock;
    std::condition_variable mDone;
    std::vector<CFileOperationStatusRecord> mRecords;
};

// Waits (bounded) until the identity is no longer live.
bool WaitUntilGone(unsigned long operation) {
    const auto until = std::chrono::steady_clock::now() + kGuard;
    while (std::chrono::steady_clock::now() < until) {
        if (CFileUtilities::GetFileOperationStatus(operation).status == kFileNotFoundErr) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

class CFileAsyncOperations : public CFileTestFolder {
protected:
    void MakeFile(const std::string& name, size_t size, char fill) {
        std::ofstream(Path(name), std::ios::binary) << std::string(size, fill);
    }
    // No hidden staging files are left in a folder.
    bool NoHiddenLeftovers(const std::string& folder) {
        return Shell("test -z \"$(ls -A '" + folder + "' | grep '^\\.')\"") == 0;
    }
};

TEST_F(CFileAsyncOperations, CopiesASetWithProgressMessages) {
    MakeFile("big", 3 * 1048576, 'b');
    MakeFile("small", 10, 's');
    std::map<CFile, CFile, CFile_Less> files{{At("big"), At("out/deep/big")}, {At("small"), At("out/small")}};
    StatusListener listener;
    const unsigned long operation = CFileUtilities::AsyncCopyFiles(files, false);
    ASSERT_NE(operation, 0u);
    CFileUtilities::AddFileOperationListener(operation, &listener);
    CFileUtilities::BeginFileOperation(operation);
    const auto records = listener.WaitForEnd();

    // Earlier messages may have gone before the listener came; from then on
    // the states only grow, and three chunks plus one are copied.
    int copying = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].operation, operation);
        if (i > 0) {
            EXPECT_LE(records[i - 1].state, records[i].state);
        }
        if (records[i].state == kFileOperationCopying) ++copying;
    }
    EXPECT_EQ(copying, 4);
    const auto& last = records.back();
    EXPECT_EQ(last.state, kFileOperationFinished);
    EXPECT_EQ(last.status, 0);
    EXPECT_EQ(last.bytesTotal, 3145738);
    EXPECT_EQ(last.bytesDone, 3145738);
    EXPECT_EQ(ReadAll(Path("out/deep/big")), ReadAll(Path("big")));
    EXPECT_EQ(ReadAll(Path("out/small")), "ssssssssss");
    EXPECT_TRUE(NoHiddenLeftovers(Path("out/deep")));
    EXPECT_TRUE(WaitUntilGone(operation));
    EXPECT_EQ(CFileOperationQueue::GetInstance()->Get(operation), 0u);
}

TEST_F(CFileAsyncOperations, EmptySourceReplacesALongerDestination) {
    MakeFile("empty", 0, 'x');
    MakeFile("old", 5000, 'o');
    StatusListener listener;
    // Administrator rights are refused here: the copy goes on without them.
    const unsigned long operation = CFileUtilities::AsyncCopyFiles({{At("empty"), At("old")}}, true);
    CFileUtilities::AddFileOperationListener(operation, &listener);
    CFileUtilities::BeginFileOperation(operation);
    EXPECT_EQ(listener.WaitForEnd().back().status, 0);
    EXPECT_EQ(ReadAll(Path("old")), "");
}

TEST_F(CFileAsyncOperations, FolderSourceEndsAtOnceAndItsStaleIdentityIsIgnored) {
    Shell("mkdir folder && echo x > file");
    const unsigned long operation =
        CFileUtilities::AsyncCopyFiles({{At("folder"), At("copy-of-folder")}, {At("file"), At("copy-of-file")}}, false);
    // Never begun: the work ends by itself with -36 and copies nothing.
    ASSERT_TRUE(WaitUntilGone(operation));
    EXPECT_FALSE(PathExists(Path("copy-of-folder")));
    EXPECT_FALSE(PathExists(Path("copy-of-file")));

    // Beginning, cancelling or listening to the ended operation does nothing,
    // and the queue is not held up by it.
    StatusListener stale;
    CFileUtilities::BeginFileOperation(operation);
    CFileUtilities::CancelFileOperation(operation);
    CFileUtilities::AddFileOperationListener(operation, &stale);
    EXPECT_EQ(CFileOperationQueue::GetInstance()->Get(operation), 0u);
    const CFileOperationStatusRecord gone = CFileUtilities::GetFileOperationStatus(operation);
    EXPECT_EQ(gone.state, kFileOperationFinished);
    EXPECT_EQ(gone.status, kFileNotFoundErr);

    StatusListener listener;
    const unsigned long next = CFileUtilities::AsyncCopyFiles({{At("file"), At("copy-of-file")}}, false);
    CFileUtilities::AddFileOperationListener(next, &listener);
    CFileUtilities::BeginFileOperation(next);
    EXPECT_EQ(listener.WaitForEnd().back().status, 0);
    EXPECT_EQ(ReadAll(Path("copy-of-file")), "x\n");
}

TEST_F(CFileAsyncOperations, FolderSourceAfterBeginReportsIOError) {
    Shell("mkdir folder");
    StatusListener listener;
    // This work does not wait for its turn: it could end before the listener
    // is added. While the registry of live operations is held (here through
    // another live operation), no operation can end.
    CFileOperation anchor;
    CFileOperation::WithLiveOperation(anchor.GetIdentity(), [&](CFileOperation&) {
        const unsigned long operation = CFileUtilities::AsyncCopyFiles({{At("folder"), At("copy")}}, false);
        CFileUtilities::AddFileOperationListener(operation, &listener);
        CFileUtilities::BeginFileOperation(operation);
    });
    const auto records = listener.WaitForEnd();
    EXPECT_EQ(records.back().status, kFileIOErr);
    EXPECT_FALSE(PathExists(Path("copy")));
}

TEST_F(CFileAsyncOperations, CancelWhileWaitingForItsTurnCopiesNothing) {
    MakeFile("a", 100, 'a');
    // Another operation holds the turn.
    CFileOperationQueue* queue = CFileOperationQueue::GetInstance();
    auto* holder = new CFileOperation;
    queue->Add(holder->GetIdentity());
    ASSERT_TRUE(holder->Wait(60.0));

    StatusListener listener;
    const unsigned long operation = CFileUtilities::AsyncCopyFiles({{At("a"), At("b")}}, false);
    CFileUtilities::AddFileOperationListener(operation, &listener);
    CFileUtilities::BeginFileOperation(operation);
    EXPECT_EQ(queue->Get(operation), operation);
    CFileUtilities::CancelFileOperation(operation);
    const auto records = listener.WaitForEnd();
    EXPECT_EQ(records.back().status, kFileUserCanceled);
    EXPECT_EQ(records.back().bytesDone, 0);
    EXPECT_FALSE(PathExists(Path("b")));
    EXPECT_EQ(queue->GetCurrent(), holder->GetIdentity());  // the holder keeps its turn

    holder->Retire(queue);
    delete holder;
}

TEST_F(CFileAsyncOperations, CancelDuringCopyKeepsTheOldDestination) {
    MakeFile("big", 3 * 1048576, 'n');
    MakeFile("later", 10, 'l');
    MakeFile("dest", 7, 'o');
    StatusListener listener;
    unsigned long operation = 0;
    // At the first chunk: cancel, and wait until the cancel has landed.
    listener.mOnCopying = [&operation](const CFileOperationStatusRecord&) {
        CFileUtilities::CancelFileOperation(operation);
        const auto until = std::chrono::steady_clock::now() + kGuard;
        while (CFileUtilities::GetFileOperationStatus(operation).status != kFileUserCanceled &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    // "big" sorts before "later" (by name): the later pair is never touched.
    operation = CFileUtilities::AsyncCopyFiles({{At("big"), At("dest")}, {At("later"), At("later-copy")}}, false);
    CFileUtilities::AddFileOperationListener(operation, &listener);
    CFileUtilities::BeginFileOperation(operation);
    const auto records = listener.WaitForEnd();
    EXPECT_EQ(records.back().status, kFileUserCanceled);
    EXPECT_LT(records.back().bytesDone, 3 * 1048576);
    EXPECT_EQ(ReadAll(Path("dest")), "ooooooo");
    EXPECT_FALSE(PathExists(Path("later-copy")));
    EXPECT_TRUE(NoHiddenLeftovers(mRoot));
}

// ---- single asynchronous copies ----

struct CopyReports {
    std::mutex lock;
    std::vector<CFileCopyProgress> reports;
    bool cancelWhenRunning = false;
};

void Collect(CFileAsyncCopy* copy, const CFileCopyProgress& progress, void* info) {
    auto* reports = static_cast<CopyReports*>(info);
    if (progress.stage == kFileCopyStageRunning && reports->cancelWhenRunning) copy->Cancel();
    std::lock_guard<std::mutex> lock(reports->lock);
    reports->reports.push_back(progress);
}

TEST_F(CFileAsyncOperations, FSAsyncCopyCopiesAFolderTreeWithModesDatesAndLinks) {
    Shell("mkdir -p src/sub && head -c 300000 /dev/urandom > src/sub/data && echo hi > src/run && chmod 751 src/run"
          " && ln -s sub/data src/link && touch -d '2001-02-03 04:05:06' src/sub/data");
    CopyReports reports;
    CFileAsyncCopy* copy = nullptr;
    ASSERT_EQ(CFileUtilities::FSAsyncCopy(At("src"), At("dst"), &Collect, &reports, &copy), 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->WaitUntilComplete(), 0);
    const CFileCopyProgress final = copy->GetProgress();
    copy->Release();
    EXPECT_EQ(final.totalBytes, 300003);
    EXPECT_EQ(final.bytesCompleted, 300003);
    EXPECT_EQ(final.objectsCompleted, final.totalObjects);
    EXPECT_EQ(final.totalObjects, 5);
    EXPECT_EQ(Shell("cmp src/sub/data dst/sub/data && cmp src/run dst/run"), 0);
    EXPECT_EQ(Shell("test \"$(readlink dst/link)\" = sub/data"), 0);
    struct stat info;
    ASSERT_EQ(stat(Path("dst/run").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0751u);
    ASSERT_EQ(stat(Path("dst/sub/data").c_str(), &info), 0);
    struct stat original;
    ASSERT_EQ(stat(Path("src/sub/data").c_str(), &original), 0);
    EXPECT_EQ(info.st_mtim.tv_sec, original.st_mtim.tv_sec);

    std::lock_guard<std::mutex> lock(reports.lock);
    ASSERT_GE(reports.reports.size(), 2u);
    EXPECT_EQ(reports.reports.front().stage, kFileCopyStagePreflighting);
    EXPECT_EQ(reports.reports.back().stage, kFileCopyStageComplete);
    for (size_t i = 1; i + 1 < reports.reports.size(); ++i) EXPECT_EQ(reports.reports[i].stage, kFileCopyStageRunning);
}

TEST_F(CFileAsyncOperations, FSAsyncCopyRefusesBeforeStarting) {
    MakeFile("a", 5, 'a');
    MakeFile("exists", 3, 'e');
    CopyReports reports;
    const struct {
        const char* source;
        const char* destination;
        int status;
    } cases[] = {
        {"missing", "b", kFileNotFoundErr},
        {"a", "exists", kFileDupErr},
        {"a", "no-folder/b", kFileDirNotFoundErr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.destination);
        EXPECT_EQ(CFileUtilities::FSAsyncCopy(At(c.source), At(c.destination), &Collect, &reports), c.status);
    }
    EXPECT_EQ(ReadAll(Path("exists")), "eee");
    std::lock_guard<std::mutex> lock(reports.lock);
    EXPECT_TRUE(reports.reports.empty());
}

TEST_F(CFileAsyncOperations, FSAsyncCopyCancelledRemovesWhatItMade) {
    Shell("mkdir -p src/sub && head -c 100000 /dev/zero > src/sub/a && echo b > src/b");
    CopyReports reports;
    // Reports after every step (interval 0): the first comes once the
    // destination folder exists.
    reports.cancelWhenRunning = true;
    CFileAsyncCopy* copy = nullptr;
    ASSERT_EQ(CFileAsyncCopy::Start(At("src"), At("dst"), &Collect, &reports, 0.0, &copy), 0);
    EXPECT_EQ(copy->WaitUntilComplete(), kFileUserCanceled);
    copy->Release();
    EXPECT_FALSE(PathExists(Path("dst")));
    std::lock_guard<std::mutex> lock(reports.lock);
    ASSERT_GE(reports.reports.size(), 3u);
    EXPECT_EQ(reports.reports[1].objectsCompleted, 1);
}

TEST_F(CFileAsyncOperations, FSAsyncCopyReadsMembersOfAMountedArchive) {
    ASSERT_EQ(Shell("mkdir -p src/in && seq 1 50000 > src/in/numbers && echo top > src/top"
                    " && cd src && zip -qr ../pack.zip in top"),
              0);
    const std::string mountPath = Path("mounted");
    CFURLRef url = CFURLCreateFromFileSystemRepresentation(
        nullptr, reinterpret_cast<const UInt8*>(mountPath.data()), static_cast<CFIndex>(mountPath.size()), true);
    CFURLRef mounted = CFileServer::GetFileServer()->CreateAndMountArchive(At("pack.zip"), url);
    CFRelease(url);
    ASSERT_NE(mounted, nullptr);
    CFURLRef mount = static_cast<CFURLRef>(CFRetain(mounted));

    CFileAsyncCopy* copy = nullptr;
    ASSERT_EQ(CFileUtilities::FSAsyncCopy(At("mounted/in"), At("out"), nullptr, nullptr, &copy), 0);
    EXPECT_EQ(copy->WaitUntilComplete(), 0);
    EXPECT_EQ(copy->GetProgress().bytesCompleted, static_cast<long long>(ReadAll(Path("src/in/numbers")).size()));
    copy->Release();
    // Into the archive: refused (a member that does not exist cannot even be
    // named inside a mount).
    EXPECT_EQ(CFileUtilities::FSAsyncCopy(At("src/top"), At("mounted/new"), nullptr, nullptr), kFileParamErr);
    CFileServer::GetFileServer()->Unmount(mount);
    CFRelease(mount);
    EXPECT_EQ(Shell("diff -r src/in out"), 0);
}

TEST_F(CFileAsyncOperations, AsyncResolverCopiesOffTheCallersThread) {
    Shell("mkdir a b && echo new > a/f && echo older > b/f && touch -d '2000-01-01' b/f && echo added > a/g");
    CSimpleFileCollisionResolver resolver(true);
    EXPECT_EQ(CFileUtilities::RecursiveSynchroniseWith(At("a"), At("b"), &resolver), 0);
    EXPECT_EQ(resolver.WaitForPendingCopies(), 0);
    EXPECT_EQ(ReadAll(Path("b/f")), "new\n");
    EXPECT_EQ(ReadAll(Path("b/g")), "added\n");
    EXPECT_TRUE(NoHiddenLeftovers(Path("b")));
    // Dates came along: a second pass finds nothing to copy.
    EXPECT_EQ(CFileUtilities::RecursiveSynchroniseWith(At("a"), At("b"), &resolver), 0);
    EXPECT_EQ(resolver.WaitForPendingCopies(), 0);
    EXPECT_EQ(ReadAll(Path("b/f")), "new\n");
}

}  // namespace
