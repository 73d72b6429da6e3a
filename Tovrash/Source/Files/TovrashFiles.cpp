// Win32 file handles and transfers over the porting layer's CFile.

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>

#include "Carbon/Files/CFileUtilities.h"
#include "Files/CTovrashDrive.h"
#include "Files/TovrashFileHandle.h"
#include "Text/TovrashMultiByte.h"
#include "Tovrash/WinBase.h"
#include "Tovrash/WinError.h"
#include "Tovrash/WinReg.h"

namespace Tovrash {

namespace {

// Changed by opens and closes on any thread.
std::atomic<int> sOpenFileCount{0};
std::atomic<bool> sInitialisedSettings{false};
std::recursive_mutex sSettingsLock;
bool sApplyingSettings = false;  // under sSettingsLock: reading the registry may open files

constexpr DWORD kWriteAccessBits = 0x116;  // write data, append data, write EA, write attributes
constexpr DWORD kReadAccessBits = 0xA9;    // read data, read EA, execute, read attributes

bool IsNullHandle(HANDLE handle) { return handle == nullptr || handle == INVALID_HANDLE_VALUE; }

long long OverlappedOffset(const OVERLAPPED* overlapped) {
    return static_cast<long long>((static_cast<unsigned long long>(overlapped->OffsetHigh) << 32) |
                                  overlapped->Offset);
}

static_assert(alignof(ULONG_PTR) >= std::atomic_ref<ULONG_PTR>::required_alignment);

// The status of a transfer, read with acquire: a completed status comes with
// the count stored before it.
ULONG_PTR LoadStatus(LPOVERLAPPED overlapped) {
    return std::atomic_ref<ULONG_PTR>(overlapped->Internal).load(std::memory_order_acquire);
}

FileHandle::AsyncTransfer* TakeAsyncTransfer(const std::shared_ptr<FileHandle::CompletionSignal>& signal,
                                             LPOVERLAPPED overlapped, long long asked, bool read) {
    std::unique_ptr<FileHandle::AsyncTransfer> transfer;
    {
        std::lock_guard<std::mutex> hold(signal->lock);
        if (!signal->spareTransfers.empty()) {
            transfer = std::move(signal->spareTransfers.back());
            signal->spareTransfers.pop_back();
        }
    }
    if (!transfer) transfer = std::make_unique<FileHandle::AsyncTransfer>();
    *transfer = FileHandle::AsyncTransfer{overlapped, signal, asked, read};
    return transfer.release();
}

void AsyncTransferEnded(short status, long long count, void* context) {
    std::unique_ptr<FileHandle::AsyncTransfer> transfer(static_cast<FileHandle::AsyncTransfer*>(context));
    // A plain file reports a read that starts at or past the end as an empty
    // success; a reader looping until the result fails needs the end status.
    if (transfer->read && transfer->asked > 0 && count == 0 && status == 0) status = kFileEOFErr;
    FileHandle::OverlappedCallback(status, count, transfer->overlapped);
    // The record lets go of the signal before the signal keeps it; this
    // reference holds the signal (and its spares) until the end here.
    std::shared_ptr<FileHandle::CompletionSignal> signal = std::move(transfer->signal);
    transfer->overlapped = nullptr;
    std::lock_guard<std::mutex> hold(signal->lock);
    signal->spareTransfers.push_back(std::move(transfer));
    signal->ended.notify_all();
}

// Once per process, by whichever thread opens first; the others wait until
// the setting is in force.
void ApplyOpenFileSetting() {
    if (sInitialisedSettings.load(std::memory_order_acquire)) return;
    std::lock_guard<std::recursive_mutex> hold(sSettingsLock);
    if (sInitialisedSettings.load(std::memory_order_relaxed) || sApplyingSettings) return;
    sApplyingSettings = true;
    unsigned limit = 0;
    if (GetRegistryDWord(HKEY_CURRENT_USER, "Software\\Tovrash\\Config", "NumOpenFiles", limit))
        CFileUtilities::SetNumMaxOpenFiles(limit);
    sApplyingSettings = false;
    sInitialisedSettings.store(true, std::memory_order_release);
}

// Starts an asynchronous transfer; `fromPlainCall` when ReadFile or WriteFile
// started it (no routine: the caller waits on the event).
BOOL StartAsync(HANDLE handle, bool write, void* buffer, DWORD count, LPOVERLAPPED overlapped,
                LPOVERLAPPED_COMPLETION_ROUTINE routine, bool fromPlainCall) {
    if (IsNullHandle(handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    CHRef<FileHandle> file(RetainFileHandle(handle));
    if (!file) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!overlapped) return FALSE;
    if (write && !file->IsOverlapped()) return FALSE;

    overlapped->Internal = STATUS_PENDING;
    overlapped->InternalHigh = 0;
    BOOL result = TRUE;
    if (routine) {
        auto* record = new OverlappedCompletion{overlapped, routine, GetCurrentThread()};
        overlapped->InternalHigh = reinterpret_cast<ULONG_PTR>(record);
    } else if (fromPlainCall) {
        if (overlapped->hEvent) ResetEvent(overlapped->hEvent);
        SetLastError(ERROR_IO_PENDING);
        result = FALSE;
    }
    const unsigned short mode = kCFilePosFromStart | file->GetModeBits();
    CFile& data = file->GetFile();
    // The file layer starts nothing without open data (a folder handle), nor
    // for a negative offset or a missing buffer, and then never completes:
    // complete at once so that no waiter hangs on a transfer never begun.
    const long long offset = OverlappedOffset(overlapped);
    if (!data.IsOpen()) {
        FileHandle::OverlappedCallback(kFileNotOpenErr, 0, overlapped);
        return result;
    }
    if (offset < 0 || (count > 0 && !buffer)) {
        FileHandle::OverlappedCallback(kFileParamErr, 0, overlapped);
        return result;
    }
    FileHandle::AsyncTransfer* transfer = TakeAsyncTransfer(file->GetCompletionSignal(), overlapped, count, !write);
    if (write)
        data.WriteDataAsync(transfer, &AsyncTransferEnded, buffer, count, offset, mode, true);
    else
        data.ReadDataAsync(transfer, &AsyncTransferEnded, buffer, count, offset, mode);
    return result;
}

}  // namespace

// ---- The handle object ----------------------------------------------------------------

FileHandle::CompletionSignal::~CompletionSignal() = default;

FileHandle::FileHandle(DWORD flags, const CString& path, CFile* file, unsigned short modeBits)
    : CHObject(kHandleFile, NString()), mFlags(flags), mPath(path), mFile(file), mModeBits(modeBits) {}

FileHandle::~FileHandle() {
    if (mFile->IsOpen()) {
        mFile->Close();
        --sOpenFileCount;
    }
    delete mFile;
}

void FileHandle::OverlappedCallback(short status, long long count, void* context) {
    if (!context) return;
    auto* overlapped = static_cast<LPOVERLAPPED>(context);
    // All that is needed from the OVERLAPPED is taken before the status goes
    // out; the event is held so that a handle closed meanwhile (and its
    // value given to a new object) is not signalled.
    auto* record = reinterpret_cast<OverlappedCompletion*>(overlapped->InternalHigh);
    CHRef<CHObject> event(record || !overlapped->hEvent ? nullptr : CHObject::RetainHandle(overlapped->hEvent));
    const long long stored = (count > 0 && status == kFileEOFErr) ? 0 : static_cast<long long>(status);
    overlapped->InternalHigh = static_cast<ULONG_PTR>(count);
    std::atomic_ref<ULONG_PTR>(overlapped->Internal).store(static_cast<ULONG_PTR>(stored), std::memory_order_release);
    if (record) {
        if (!QueueUserAPC(&FileHandle::FileAPC, record->thread, reinterpret_cast<ULONG_PTR>(record)))
            delete record;  // an unknown thread: the routine cannot run anywhere
        return;
    }
    if (event) SetEvent(event->GetHandle());
}

void FileHandle::FileAPC(ULONG_PTR argument) {
    auto* record = reinterpret_cast<OverlappedCompletion*>(argument);
    LPOVERLAPPED overlapped = record->overlapped;
    record->routine(static_cast<DWORD>(overlapped->Internal), static_cast<DWORD>(overlapped->InternalHigh),
                    overlapped);
    delete record;
}

FileHandle* RetainFileHandle(HANDLE handle) {
    CHObject* object = CHObject::RetainHandle(handle);
    if (!object) return nullptr;
    if (object->GetType() != kHandleFile) {
        object->Release();
        return nullptr;
    }
    return static_cast<FileHandle*>(object);
}

CString FileApiNarrowText(LPCSTR text) { return DecodeVrashMultiByte(text); }

VFile FileApiTranslate(const CString& path) { return CTovrashDrive::TranslateToFile(path); }

void InitTovrashOpenFileCount() { ApplyOpenFileSetting(); }

int GetTovrashOpenFileCount() { return sOpenFileCount.load(); }

void _ResetTovrashOpenFileSettingsForTesting() { sInitialisedSettings.store(false); }

// ---- Opening --------------------------------------------------------------------------

HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES, DWORD disposition,
                   DWORD flags, HANDLE) {
    const CString text = path ? CString(path) : CString();
    // Named pipes do not exist here; the last error stays as it was.
    if (text.IsEmpty() || text.StartsWith(CString(u"\\\\.\\pipe\\"), true)) return INVALID_HANDLE_VALUE;
    ApplyOpenFileSetting();

    const VFile vfile = FileApiTranslate(text);
    CFile* file = new CFile(vfile.GetSystemFile());
    auto refuse = [&]() -> HANDLE {
        delete file;
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_HANDLE_VALUE;
    };

    const bool backup = (flags & FILE_FLAG_BACKUP_SEMANTICS) != 0;
    if (vfile.IsDirectory() && !(disposition == OPEN_EXISTING && backup)) return refuse();

    const bool exists = file->Exists();
    if (disposition == CREATE_NEW && exists) return refuse();
    if (disposition == OPEN_EXISTING && !exists) return refuse();
    if (!file->IsSpecified()) return refuse();
    if (disposition == CREATE_ALWAYS && exists && file->Delete(false) != 0) return refuse();
    const bool create = disposition == CREATE_NEW || disposition == CREATE_ALWAYS ||
                        (disposition == OPEN_ALWAYS && !exists);
    if (create && file->CreateNewFile() != 0) return refuse();

    const bool wantWrite = (access & GENERIC_WRITE) || (access & kWriteAccessBits) || (shareMode & FILE_SHARE_WRITE);
    const bool wantRead = (access & GENERIC_READ) || (access & kReadAccessBits) || (shareMode & FILE_SHARE_READ);
    const short permission = (wantRead && wantWrite) ? kCFilePermReadWrite
                             : wantWrite             ? kCFilePermWrite
                                                     : kCFilePermRead;

    const bool folderHandle = backup && disposition == OPEN_EXISTING && file->DirectoryExists();
    if (!folderHandle) {
        // A failed open (no permission, descriptor limit) is refused here
        // rather than handing out a handle whose every transfer fails.
        file->Open(permission, false);
        if (!file->IsOpen()) return refuse();
        ++sOpenFileCount;
        if (disposition == TRUNCATE_EXISTING && file->SetSize(0, kCFilePosFromStart) != 0) {
            file->Close();
            --sOpenFileCount;
            return refuse();
        }
    }

    SetLastError(ERROR_SUCCESS);
    const unsigned short modeBits = (flags & FILE_FLAG_NO_BUFFERING) ? kCFileNoCache : 0;
    return CHObject::New<FileHandle>(flags, text, file, modeBits)->GetHandle();
}

HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                   DWORD flags, HANDLE templateFile) {
    const CString wide = FileApiNarrowText(path);
    return CreateFileW(wide.GetUTF16(), access, shareMode, security, disposition, flags, templateFile);
}

// ---- Transfers ------------------------------------------------------------------------

BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD count, LPDWORD read, LPOVERLAPPED overlapped) {
    CHRef<FileHandle> file(IsNullHandle(handle) ? nullptr : RetainFileHandle(handle));
    if (!file) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (file->IsOverlapped()) return StartAsync(handle, false, buffer, count, overlapped, nullptr, true);
    CFile& data = file->GetFile();
    if (overlapped) data.SetPosition(OverlappedOffset(overlapped), kCFilePosFromStart);
    long long moved = count;
    // Without open data (a folder handle) the file layer leaves the count as given.
    const int status = data.IsOpen() ? data.ReadData(buffer, &moved, 0, kCFilePosFromMark | file->GetModeBits())
                                     : kFileNotOpenErr;
    if (status != 0 && (moved < 0 || status == kFileNotOpenErr)) moved = 0;
    if (read) *read = static_cast<DWORD>(moved);
    if (moved > 0 || status == 0 || (status == kFileEOFErr && !overlapped)) return TRUE;
    SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
}

BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD count, LPDWORD written, LPOVERLAPPED overlapped) {
    CHRef<FileHandle> file(IsNullHandle(handle) ? nullptr : RetainFileHandle(handle));
    if (!file) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (file->IsOverlapped())
        return StartAsync(handle, true, const_cast<void*>(buffer), count, overlapped, nullptr, true);
    CFile& data = file->GetFile();
    if (overlapped) data.SetPosition(OverlappedOffset(overlapped), kCFilePosFromStart);
    long long moved = count;
    const int status = data.IsOpen()
                           ? data.WriteData(buffer, &moved, 0, kCFilePosFromMark | file->GetModeBits(), false)
                           : kFileNotOpenErr;
    if (status != 0 && (moved < 0 || status == kFileNotOpenErr)) moved = 0;
    if (written) *written = static_cast<DWORD>(moved);
    if (status == 0) return TRUE;
    SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
}

BOOL ReadFileEx(HANDLE handle, LPVOID buffer, DWORD count, LPOVERLAPPED overlapped,
                LPOVERLAPPED_COMPLETION_ROUTINE routine) {
    return StartAsync(handle, false, buffer, count, overlapped, routine, false);
}

BOOL WriteFileEx(HANDLE handle, LPCVOID buffer, DWORD count, LPOVERLAPPED overlapped,
                 LPOVERLAPPED_COMPLETION_ROUTINE routine) {
    return StartAsync(handle, true, const_cast<void*>(buffer), count, overlapped, routine, false);
}

BOOL GetOverlappedResult(HANDLE handle, LPOVERLAPPED overlapped, LPDWORD transferred, BOOL wait) {
    if (!overlapped) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (wait && overlapped->hEvent) {
        WaitForSingleObject(overlapped->hEvent, INFINITE);
    } else if (wait && LoadStatus(overlapped) == STATUS_PENDING) {
        // No event: wait on the file handle, as Windows does. Returning while
        // the transfer runs would let it complete into the caller's freed
        // OVERLAPPED and buffer.
        std::shared_ptr<FileHandle::CompletionSignal> signal;
        {
            CHRef<FileHandle> file(IsNullHandle(handle) ? nullptr : RetainFileHandle(handle));
            if (!file) {
                SetLastError(ERROR_INVALID_HANDLE);
                return FALSE;
            }
            signal = file->GetCompletionSignal();
        }
        std::unique_lock<std::mutex> hold(signal->lock);
        // Looks again now and then, in case the transfer was started on
        // another handle than the one given, whose signal this never hears.
        while (LoadStatus(overlapped) == STATUS_PENDING) signal->ended.wait_for(hold, std::chrono::milliseconds(50));
    }
    if (LoadStatus(overlapped) == STATUS_PENDING) {
        if (!wait) SetLastError(ERROR_IO_INCOMPLETE);
        return FALSE;
    }
    if (transferred) *transferred = static_cast<DWORD>(overlapped->InternalHigh);
    const DWORD status = static_cast<DWORD>(overlapped->Internal);
    overlapped->Internal = 0;
    SetLastError(status);
    return status == 0;
}

BOOL CancelIo(HANDLE) { return FALSE; }

// ---- Positions and sizes --------------------------------------------------------------

namespace {

// Whether the move's target lies before the start of the file.
bool IsNegativeTarget(CFile& data, long long distance, DWORD method) {
    switch (method) {
        case FILE_BEGIN: return distance < 0;
        case FILE_CURRENT: return data.GetPosition() + distance < 0;
        case FILE_END: return distance < 0 && -distance > data.GetSize();
        default: return false;
    }
}

unsigned short PositionMode(DWORD method) {
    switch (method) {
        case FILE_CURRENT: return kCFilePosFromMark;
        case FILE_END: return kCFilePosFromLEOF;
        default: return kCFilePosFromStart;
    }
}

}  // namespace

DWORD SetFilePointer(HANDLE handle, LONG low, PLONG high, DWORD method) {
    CHRef<FileHandle> file(IsNullHandle(handle) ? nullptr : RetainFileHandle(handle));
    if (!file) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_SET_FILE_POINTER;
    }
    const long long distance =
        high ? static_cast<long long>((static_cast<unsigned long long>(static_cast<DWORD>(*high)) << 32) |
                                      static_cast<DWORD>(low))
             : static_cast<long long>(low);
    CFile& data = file->GetFile();
    if (IsNegativeTarget(data, distance, method)) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    const long long old = data.GetPosition();
    if (data.SetPosition(distance, PositionMode(method)) != 0) {
        data.SetPosition(old, kCFilePosFromStart);
        SetLastError(ERROR_INVALID_FUNCTION);
        return INVALID_SET_FILE_POINTER;
    }
    const unsigned long long now = static_cast<unsigned long long>(data.GetPosition());
    if (high) *high = static_cast<LONG>(now >> 32);
    return static_cast<DWORD>(now);
}

BOOL SetFilePointerEx(HANDLE handle, LARGE_INTEGER distance, PLARGE_INTEGER newPosition, DWORD method) {
    CHRef<FileHandle> file(IsNullHandle(handle) ? nullptr : RetainFileHandle(handle));
    if (!file) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    CFile& data = file->GetFile();
    if (IsNegativeTarget(data, distance.QuadPart, method)) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return FALSE;
    }
    const long long old = data.GetPosition();
    const int status = data.SetPosition(distance.QuadPart, PositionMode(method));
    if (status == 0) {
        if (newPosition) newPosition->QuadPart = data.GetPosition();
        return TRUE;
    }
    if (status == kFileEOFErr) {
        // The handle refuses a position past the end: stand at the end and
        // report the requested target, as the game expects of NTFS.
        const long long size = data.GetSize();
        const long long target = method == FILE_CURRENT ? old + distance.QuadPart
                                 : method == FILE_END   ? size + distance.QuadPart
                                                        : distance.QuadPart;
        if (data.SetPosition(0, kCFilePosFromLEOF) == 0 && target > size) {
            if (newPosition) newPosition->QuadPart = target;
            return TRUE;
        }
    }
    data.SetPosition(old, kCFilePosFromStart);
    SetLastError(0xFFFFFFFF);
    return FALSE;
}

BOOL SetEndOfFile(HANDLE handle) {
    CHRef<FileHandle> file(IsNullHandle(handle) ? nullptr : RetainFileHandle(handle));
    if (!file) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    CFile& data = file->GetFile();
    if (data.SetSize(data.GetPosition(), kCFilePosFromStart) != 0 || data.SetPosition(0, kCFilePosFromLEOF) != 0) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return FALSE;
    }
    return TRUE;
}

BOOL GetFileSizeEx(HANDLE handle, PLARGE_INTEGER size) {
    CHRef<FileHandle> file(IsNullHandle(handle) ? nullptr : RetainFileHandle(handle));
    if (!file) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!size) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return FALSE;
    }
    size->QuadPart = file->GetFile().GetSize();
    return TRUE;
}

DWORD GetFileSize(HANDLE handle, LPDWORD sizeHigh) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle, &size)) return INVALID_FILE_SIZE;
    if (sizeHigh) *sizeHigh = static_cast<DWORD>(size.QuadPart >> 32);
    return static_cast<DWORD>(size.QuadPart);
}

BOOL FlushFileBuffers(HANDLE handle) {
    CHRef<FileHandle> file(IsNullHandle(handle) ? nullptr : RetainFileHandle(handle));
    if (!file) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (file->GetFile().Flush() != 0) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return FALSE;
    }
    return TRUE;
}

BOOL GetFileTime(HANDLE handle, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite) {
    CHRef<FileHandle> file(IsNullHandle(handle) ? nullptr : RetainFileHandle(handle));
    if (!file) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    unsigned int which = 0;
    if (creation) which |= kFSCatInfoCreateDate;
    if (lastWrite) which |= kFSCatInfoContentMod;
    if (lastAccess) which |= kFSCatInfoAccessDate;
    FSCatalogInfo info{};
    if (file->GetFile().GetFileInfo(which, info) != 0) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return FALSE;
    }
    auto convert = [](UTCDateTime date, LPFILETIME out) {
        const long long seconds = static_cast<long long>(CDateTime(date).GetTimeInSeconds(false));
        MacSecondsToFileTime(seconds, *out);
    };
    if (creation) convert(info.createDate, creation);
    if (lastAccess) convert(info.accessDate, lastAccess);
    if (lastWrite) convert(info.contentModDate, lastWrite);
    return TRUE;
}

}  // namespace Tovrash
