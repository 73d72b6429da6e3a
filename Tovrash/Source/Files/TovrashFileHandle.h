#pragma once
// The object behind a Win32 file handle: the flags and path given to
// CreateFile and the CFile that does the work. Also the path intake shared by
// every Win32 file function.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "Carbon/Files/CFile.h"
#include "Carbon/Text/CString.h"
#include "System/CHObject.h"
#include "Tovrash/FileApi.h"
#include "VFS/VFile.h"

namespace Tovrash {

class FileHandle : public CHObject {
public:
    // What the completion of a started transfer needs besides the OVERLAPPED.
    struct AsyncTransfer;

    // Told at the end of every transfer started on the handle; what
    // GetOverlappedResult waits on for an OVERLAPPED without an event, as
    // Windows waits on the file handle itself. Shared with the transfers so
    // that closing the handle during one leaves it in place. Keeps ended
    // transfer records (under the lock) for the handle's next transfers, so
    // that steady transfers allocate nothing.
    struct CompletionSignal {
        ~CompletionSignal();
        std::mutex lock;
        std::condition_variable ended;
        std::vector<std::unique_ptr<AsyncTransfer>> spareTransfers;
    };

    FileHandle(DWORD flags, const CString& path, CFile* file, unsigned short modeBits);
    ~FileHandle() override;

    DWORD GetFlags() const { return mFlags; }
    const CString& GetPath() const { return mPath; }
    CFile& GetFile() { return *mFile; }
    unsigned short GetModeBits() const { return mModeBits; }
    bool IsOverlapped() const { return (mFlags & FILE_FLAG_OVERLAPPED) != 0; }
    const std::shared_ptr<CompletionSignal>& GetCompletionSignal() const { return mCompletion; }

    // Completion of CFile's asynchronous transfers; the context is the
    // caller's OVERLAPPED. The count is stored before the status, which is
    // published last (release): a caller that sees the status may free the
    // OVERLAPPED at once.
    static void OverlappedCallback(short status, long long count, void* overlapped);
    // Runs a queued completion routine on the thread that started the transfer.
    static void FileAPC(ULONG_PTR record);

private:
    DWORD mFlags;
    CString mPath;
    CFile* mFile;
    unsigned short mModeBits;
    std::shared_ptr<CompletionSignal> mCompletion = std::make_shared<CompletionSignal>();
};

struct FileHandle::AsyncTransfer {
    LPOVERLAPPED overlapped;
    std::shared_ptr<CompletionSignal> signal;
    long long asked;
    bool read;
};

// What is made for each overlapped transfer that has a completion routine.
struct OverlappedCompletion {
    LPOVERLAPPED overlapped;
    LPOVERLAPPED_COMPLETION_ROUTINE routine;
    HANDLE thread;
};

// The file handle object behind a handle with one reference taken (release
// it), or null for null, INVALID_HANDLE_VALUE and anything not a file handle.
FileHandle* RetainFileHandle(HANDLE handle);

// For tests: the next CreateFileW or InitTovrashOpenFileCount applies
// "NumOpenFiles" again.
void _ResetTovrashOpenFileSettingsForTesting();

// Narrow text of an "A" function in the multi-byte encoding.
CString FileApiNarrowText(LPCSTR text);
// A Windows path through the emulated drives into the virtual file system.
VFile FileApiTranslate(const CString& path);

}  // namespace Tovrash
