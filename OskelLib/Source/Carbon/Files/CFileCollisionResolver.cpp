#include "Carbon/Files/CFileCollisionResolver.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "Carbon/Files/CFileAsyncCopy.h"
#include "Carbon/Files/CFileUtilities.h"

// Copies still running, shared with their completions (which may outlive
// the resolver).
struct CSimpleFileCollisionResolver::PendingCopies {
    std::mutex lock;
    std::condition_variable idle;
    int running = 0;
    int firstFailure = 0;
};

namespace {

struct AsyncCopyOver {
    std::shared_ptr<CSimpleFileCollisionResolver::PendingCopies> pending;
    CFile staging;
    CFile destination;
};

}  // namespace

IFileCollisionResolver::~IFileCollisionResolver() = default;

IFileCollisionResolver* IFileCollisionResolver::GetDefaultResolver() {
    static CSimpleFileCollisionResolver* resolver = new CSimpleFileCollisionResolver(false);
    return resolver;
}

CSimpleFileCollisionResolver::CSimpleFileCollisionResolver(bool copyAsync)
    : mCopyAsync(copyAsync), mPending(std::make_shared<PendingCopies>()) {}

CSimpleFileCollisionResolver::~CSimpleFileCollisionResolver() = default;

int CSimpleFileCollisionResolver::WaitForPendingCopies() {
    std::unique_lock<std::mutex> lock(mPending->lock);
    mPending->idle.wait(lock, [this] { return mPending->running == 0; });
    const int status = mPending->firstFailure;
    mPending->firstFailure = 0;
    return status;
}

SInt8 CSimpleFileCollisionResolver::DetermineNewer(const CFile& a, const CFile& b) {
    if (!b.Exists()) return 1;
    if (!a.Exists()) return -1;
    CDateTime dateA = a.GetModificationDate();
    CDateTime dateB = b.GetModificationDate();
    if (dateA > dateB) return 1;
    if (dateA < dateB) return -1;
    return 0;
}

bool CSimpleFileCollisionResolver::ShouldIgnore(CFile& file) { return !file.IsVisible(); }

int CSimpleFileCollisionResolver::CopyOver(CFile& source, CFile& destination) {
    CFile parent = destination.GetParent();
    CString hiddenName = CString('.') + destination.GetFileName() + CString::CreateFromStringLiteral(".sync");
    if (mCopyAsync) {
        // Copies in flight have not made their staging file yet: a number
        // of their own keeps two of them apart.
        static std::atomic<unsigned> sCopyNumber{0};
        char number[24];
        std::snprintf(number, sizeof number, "-%u", sCopyNumber.fetch_add(1) + 1);
        hiddenName.Append(CString(number));
    }
    CFile staging = CFileUtilities::GenerateUniqueName(parent, hiddenName, false, false);
    if (!staging.IsSpecified()) return source.CopyTo(destination);
    if (mCopyAsync) {
        auto* context = new AsyncCopyOver{mPending, staging, destination};
        {
            std::lock_guard<std::mutex> lock(mPending->lock);
            ++mPending->running;
        }
        const int status = CFileUtilities::FSAsyncCopy(
            source, staging,
            [](CFileAsyncCopy*, const CFileCopyProgress& progress, void* info) {
                if (progress.stage != kFileCopyStageComplete) return;
                auto* copy = static_cast<AsyncCopyOver*>(info);
                int result = progress.status;
                if (result == 0) {
                    // Rename replaces the older item in one step.
                    const char* from = copy->staging.GetFullPath(kCFURLPOSIXPathStyle).GetUTF8();
                    const char* to = copy->destination.GetFullPath(kCFURLPOSIXPathStyle).GetUTF8();
                    if (!from || !to || std::rename(from, to) != 0) {
                        result = kFileIOErr;
                        copy->staging.Delete(true);
                    }
                }
                {
                    std::lock_guard<std::mutex> lock(copy->pending->lock);
                    if (result != 0 && copy->pending->firstFailure == 0) copy->pending->firstFailure = result;
                    if (--copy->pending->running == 0) copy->pending->idle.notify_all();
                }
                delete copy;
            },
            context);
        if (status != 0) {
            std::lock_guard<std::mutex> lock(mPending->lock);
            if (--mPending->running == 0) mPending->idle.notify_all();
            delete context;
        }
        return status;
    }
    int status = source.CopyTo(staging);
    if (status != 0) {
        if (staging.Exists()) staging.Delete(true);
        return status;
    }
    if (destination.Exists()) {
        status = destination.Delete(false);
        if (status != 0) {
            staging.Delete(true);
            return status;
        }
    }
    status = staging.Rename(destination.GetFileName(), false);
    if (status != 0) staging.Delete(true);
    return status;
}

int CSimpleFileCollisionResolver::OnFileUpdate(CFile& source, CFile& destination, bool sourceIsNewer) {
    if (ShouldIgnore(destination) || ShouldIgnore(source)) return 0;
    if (destination.FileExists() && !source.FileExists()) return kFileParamErr;
    if (destination.DirectoryExists() && !source.DirectoryExists()) return kFileParamErr;
    if (source.FileExists()) return sourceIsNewer ? CopyOver(source, destination) : 0;
    if (source.DirectoryExists()) return kFileSyncBothFolders;
    return kFileParamErr;
}

int CSimpleFileCollisionResolver::OnFileAdded(CFile& source, CFile& destination) {
    if (ShouldIgnore(source) || ShouldIgnore(destination)) return 0;
    return CopyOver(source, destination);
}

int CSimpleFileCollisionResolver::OnFileDeleted(CFile& source, CFile& destination) {
    if (ShouldIgnore(source) || ShouldIgnore(destination)) return 0;
    return destination.Delete(false);
}
