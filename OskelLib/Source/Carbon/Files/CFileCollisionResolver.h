#pragma once
// Decisions of a folder synchronisation: which side is newer, and what to do
// with an updated, added or deleted item.

#include <memory>

#include "Carbon/Files/CFile.h"

// Both sides of a synchronisation step are folders: the caller descends.
enum : int { kFileSyncBothFolders = -9874 };

class IFileCollisionResolver {
public:
    virtual ~IFileCollisionResolver();
    // Positive: a is newer; negative: b is newer; 0: equal.
    virtual SInt8 DetermineNewer(const CFile& a, const CFile& b) = 0;
    virtual int OnFileUpdate(CFile& source, CFile& destination, bool sourceIsNewer) = 0;
    virtual int OnFileAdded(CFile& source, CFile& destination) = 0;
    virtual int OnFileDeleted(CFile& source, CFile& destination) = 0;
    virtual bool ShouldIgnore(CFile& file) = 0;

    // A synchronous CSimpleFileCollisionResolver made on first use.
    static IFileCollisionResolver* GetDefaultResolver();
};

// Newer by modification date; invisible items are left alone; copies replace
// the older item only once the copy is complete. An asynchronous resolver
// starts each copy on the asynchronous copy machinery and returns the start
// status; the copy replaces the destination when it has finished.
class CSimpleFileCollisionResolver : public IFileCollisionResolver {
public:
    explicit CSimpleFileCollisionResolver(bool copyAsync = false);
    ~CSimpleFileCollisionResolver() override;

    // Waits for the asynchronous copies started so far; the first failure
    // among those that ended since the last call, else 0.
    int WaitForPendingCopies();

    SInt8 DetermineNewer(const CFile& a, const CFile& b) override;
    int OnFileUpdate(CFile& source, CFile& destination, bool sourceIsNewer) override;
    int OnFileAdded(CFile& source, CFile& destination) override;
    int OnFileDeleted(CFile& source, CFile& destination) override;
    bool ShouldIgnore(CFile& file) override;

protected:
    // Copies source over destination (which may exist): into a hidden
    // neighbour first, so a failed copy leaves the destination as it was.
    int CopyOver(CFile& source, CFile& destination);

    bool mCopyAsync;

public:
    struct PendingCopies;  // shared with the completions of its copies

private:
    std::shared_ptr<PendingCopies> mPending;
};
