#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <limits>
#include <map>
#include <string>

#include "Dizi/NMutex.h"
#include "Files/CTovrashDrive.h"
#include "Runtime/TovrashFile.h"
#include "Text/PrintfHelper.h"
#include "Text/TovrashMultiByte.h"
#include "Tovrash/FileApi.h"

namespace Tovrash {

namespace {

// Position modes of the file layer.
constexpr unsigned short kFromStart = 1;
constexpr unsigned short kFromEnd = 2;
constexpr unsigned short kFromMark = 3;

constexpr short kPermRead = 1;
constexpr short kPermWrite = 2;
constexpr short kPermReadWrite = 3;

constexpr int kStatusEOF = -39;
constexpr int kStatusIOError = -36;
constexpr int kStatusNotFound = -43;

struct FileSet {
    NMutex mutex;
    std::map<int, TovrashFile*> files;
};

// Kept for the whole process: a log object destroyed late at exit may still
// close its file through it.
FileSet& Files() {
    static FileSet* set = [] {
        auto* made = new FileSet;
        for (TovrashFile* standard :
             {TovrashFile::GetCStdOut(), TovrashFile::GetCStdIn(), TovrashFile::GetCStdErr()})
            made->files[standard->mFileNum] = standard;
        return made;
    }();
    return *set;
}

// Bytes of `count` items of `size`; false when the product does not fit.
bool ByteCount(std::size_t size, std::size_t count, long long& bytes) {
    if (size != 0 && count > static_cast<std::size_t>(std::numeric_limits<long long>::max()) / size) return false;
    bytes = static_cast<long long>(size * count);
    return true;
}

int ErrnoForStatus(int status) {
    switch (status) {
    case -54: return EACCES;
    case -50: return EINVAL;
    case -43: return ENOENT;
    default: return EIO;
    }
}

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Opens a member of a mounted archive or a compressed file through its file
// reference; 0 or the file layer's status (errno is set for the refusals
// decided here).
int OpenThroughReference(CFile& file, const std::string& mode, bool& errnoSet) {
    errnoSet = false;
    const bool exclusive = Contains(mode, "x");
    if (Contains(mode, "r")) {
        const short permission = Contains(mode, "r+") ? kPermReadWrite : kPermRead;
        return file.Open(permission, false) < 0 ? kStatusIOError : 0;
    }
    const bool write = Contains(mode, "w");
    if (write || Contains(mode, "a")) {
        const bool exists = file.Exists();
        if (exclusive && exists) {
            errno = EIO;
            errnoSet = true;
            return kStatusIOError;
        }
        const bool plus = Contains(mode, write ? "w+" : "a+");
        const bool create = write ? (!exists || exclusive) : true;
        if (file.Open(plus ? kPermReadWrite : kPermWrite, create) < 0) return kStatusIOError;
        return write ? file.SetSize(0, kFromStart) : file.SetPosition(0, kFromEnd);
    }
    errno = EINVAL;
    errnoSet = true;
    return -50;
}

}  // namespace

// ---- the standard streams ------------------------------------------------------------

int TovrashFile::sNextFileNum = 3;

TovrashFile* TovrashFile::GetCStdOut() {
    static TovrashFile* file = new TovrashFile(0, stdout);
    return file;
}

TovrashFile* TovrashFile::GetCStdIn() {
    static TovrashFile* file = new TovrashFile(1, stdin);
    return file;
}

TovrashFile* TovrashFile::GetCStdErr() {
    static TovrashFile* file = new TovrashFile(2, stderr);
    return file;
}

bool TovrashFile::IsStandardStream(const TovrashFile* file) {
    return file == GetCStdOut() || file == GetCStdIn() || file == GetCStdErr();
}

TovrashFile* tovrash_stdin = TovrashFile::GetCStdIn();
TovrashFile* tovrash_stdout = TovrashFile::GetCStdOut();
TovrashFile* tovrash_stderr = TovrashFile::GetCStdErr();

TovrashFileSetLock::TovrashFileSetLock() { Files().mutex.Lock(); }
TovrashFileSetLock::~TovrashFileSetLock() { Files().mutex.Unlock(); }

TovrashFile* TovrashFileSetLock::Find(int number) const {
    const auto found = Files().files.find(number);
    return found == Files().files.end() ? nullptr : found->second;
}

// ---- opening and closing ------------------------------------------------------------------

TovrashFile* tovrash_fopen(const char* path, const char* mode) {
    if (!path || !mode) {
        errno = EINVAL;
        return nullptr;
    }
    const CString widePath = DecodeVrashMultiByte(path);
    const CString wideMode = DecodeVrashMultiByte(mode);
    return tovrash_wfopen(widePath.GetUTF16(), wideMode.GetUTF16());
}

TovrashFile* tovrash_wfopen(const WCHAR* path, const WCHAR* mode) {
    if (!path || !mode) {
        errno = EINVAL;
        return nullptr;
    }
    InitTovrashOpenFileCount();

    auto* file = new TovrashFile;
    file->mFile = CTovrashDrive::TranslateToFile(CString(path)).GetSystemFile();
    const std::string modeText = CString(mode).GetUTF8();

    int error = 0;
    if (file->mFile.IsArchived() || file->mFile.IsCompressed()) {
        bool errnoSet = false;
        const int status = OpenThroughReference(file->mFile, modeText, errnoSet);
        if (status != 0) error = errnoSet ? errno : ErrnoForStatus(status);
    } else {
        const CString& systemPath = file->mFile.GetFullPath(kCFURLPOSIXPathStyle);
        errno = 0;
        file->mStream = std::fopen(systemPath.GetUTF8(), modeText.c_str());
        if (!file->mStream) error = errno ? errno : ENOENT;
    }
    if (error != 0) {
        delete file;
        errno = error;
        return nullptr;
    }

    FileSet& set = Files();
    NMutexLock lock(set.mutex);
    file->mFileNum = TovrashFile::sNextFileNum++;
    set.files[file->mFileNum] = file;
    return file;
}

int tovrash_fclose(TovrashFile* file) {
    if (!file) {
        errno = EINVAL;
        return -1;
    }
    if (TovrashFile::IsStandardStream(file)) return 0;
    int result = 0;
    int error = 0;
    if (file->mStream) {
        result = std::fclose(file->mStream);
        error = errno;
        file->mStream = nullptr;
    } else {
        const int status = file->mFile.Close();
        if (status != 0) {
            error = status == kStatusNotFound ? EBADF : EIO;
            result = -1;
        }
    }
    {
        FileSet& set = Files();
        NMutexLock lock(set.mutex);
        set.files.erase(file->mFileNum);
    }
    delete file;
    if (result != 0) errno = error;
    return result;
}

// ---- transfers ------------------------------------------------------------------------------

int tovrash_fflush(TovrashFile* file) {
    if (!file) {
        errno = EINVAL;
        return 0;
    }
    if (file->mStream) return std::fflush(file->mStream);
    if (file->mFile.Flush() != 0) {
        errno = EIO;
        return EIO;
    }
    return 0;
}

std::size_t tovrash_fread(void* buffer, std::size_t size, std::size_t count, TovrashFile* file) {
    if (!file || !buffer) {
        errno = EINVAL;
        return 0;
    }
    if (file->mStream) return std::fread(buffer, size, count, file->mStream);
    long long wanted = 0;
    if (!ByteCount(size, count, wanted)) {
        errno = EINVAL;
        return 0;
    }
    if (wanted == 0) return 0;
    const long long left = file->mFile.GetSize() - file->mFile.GetPosition();
    long long moved = wanted;
    const int status = file->mFile.ReadData(buffer, &moved, 0, kFromMark);
    if (status == kStatusEOF) {
        moved = std::min(wanted, std::max(left, 0LL));
    } else if (status != 0) {
        errno = EIO;
        return 0;
    }
    return static_cast<std::size_t>(moved) / size;
}

std::size_t tovrash_fwrite(const void* data, std::size_t size, std::size_t count, TovrashFile* file) {
    if (!file || !data) {
        errno = EINVAL;
        return 0;
    }
    if (file->mStream) return std::fwrite(data, size, count, file->mStream);
    long long bytes = 0;
    if (!ByteCount(size, count, bytes)) {
        errno = EINVAL;
        return 0;
    }
    if (bytes == 0) return 0;
    // From the mark; the file then ends after what was written.
    if (file->mFile.WriteData(data, &bytes, 0, kFromMark, true) != 0) {
        errno = EIO;
        return 0;
    }
    return static_cast<std::size_t>(bytes) / size;
}

int tovrash_fprintf(TovrashFile* file, const char* format, ...) {
    if (!file || !format) {
        errno = EINVAL;
        return EINVAL;
    }
    // The emulation's printf: the Windows conversions ("I64", "%S" in the
    // multi-byte encoding) that the host's vsnprintf reads otherwise.
    va_list arguments;
    va_start(arguments, format);
    va_list measure;
    va_copy(measure, arguments);
    const int length = PrintfHelper(nullptr, 0, format, measure);
    va_end(measure);
    std::string text;
    if (length > 0) {
        text.resize(static_cast<std::size_t>(length) + 1);
        PrintfHelper(text.data(), text.size(), format, arguments);
        text.resize(static_cast<std::size_t>(length));
    }
    va_end(arguments);
    if (length < 0) {
        errno = EINVAL;
        return 0;
    }
    if (text.empty()) return 0;
    if (file->mStream) return static_cast<int>(std::fwrite(text.data(), 1, text.size(), file->mStream));
    return static_cast<int>(tovrash_fwrite(text.data(), 1, text.size(), file));
}

// ---- positions and lengths ----------------------------------------------------------------------

int tovrash_fseek(TovrashFile* file, long offset, int origin) {
    if (!file) {
        errno = EINVAL;
        return -1;
    }
    if (file->mStream) return std::fseek(file->mStream, offset, origin);
    static const unsigned short modes[] = {kFromStart, kFromMark, kFromEnd};
    if (origin < 0 || origin > 2 || file->mFile.SetPosition(offset, modes[origin]) != 0) {
        errno = EINVAL;
        return -1;
    }
    return 0;
}

long tovrash_ftell(TovrashFile* file) {
    if (!file) {
        errno = EINVAL;
        return -1;
    }
    if (file->mStream) return std::ftell(file->mStream);
    return static_cast<long>(file->mFile.GetPosition());
}

int tovrash_fileno(TovrashFile* file) {
    if (!file) {
        errno = EINVAL;
        return -1;
    }
    return file->mFileNum;
}

long long _filelengthi64(int fileNumber) {
    TovrashFileSetLock lock;
    TovrashFile* file = lock.Find(fileNumber);
    if (!file) {
        errno = EINVAL;
        return 0;
    }
    if (file->mStream) {
        struct stat info {};
        return fstat(fileno(file->mStream), &info) == 0 ? static_cast<long long>(info.st_size) : 0;
    }
    return file->mFile.FileExists() ? file->mFile.GetSize() : 0;
}

long _filelength(int fileNumber) { return static_cast<long>(_filelengthi64(fileNumber)); }

}  // namespace Tovrash
