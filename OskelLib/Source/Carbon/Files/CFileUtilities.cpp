#include "Carbon/Files/CFileUtilities.h"

#include "System/StandardFolders.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "Carbon/Files/CFileSystem.h"
#include "Carbon/System/CMemBuffer.h"
#include "Carbon/Text/CTextUtilities.h"
#include "Dizi/NMutex.h"
#include "System/CSystemUtilities.h"

namespace {

constexpr CFURLPathStyle kPOSIX = kCFURLPOSIXPathStyle;

CString Text(const char* utf8) { return CString(utf8, -2, kCFStringEncodingUTF8); }
CString Text(const std::string& utf8) {
    return CString(utf8.data(), static_cast<long>(utf8.size()), kCFStringEncodingUTF8);
}

// The POSIX path the system calls take: no trailing '/' except for the root.
// Opens the data for a scope when it is not open yet, with a status for a
// failure (the reference only says -1).
class ScopedOpen {
public:
    ScopedOpen(CFile& file, short permission, bool create) : mFile(file) {
        if (mFile.IsOpen()) return;
        if (mFile.Open(permission, create) == -1) {
            mStatus = !mFile.Exists() ? kFileNotFoundErr : mFile.DirectoryExists() ? kFileParamErr : kFilePermErr;
            return;
        }
        mOpened = true;
    }
    ~ScopedOpen() {
        if (mOpened) mFile.Close();
    }
    ScopedOpen(const ScopedOpen&) = delete;
    ScopedOpen& operator=(const ScopedOpen&) = delete;

    int Status() const { return mStatus; }

private:
    CFile& mFile;
    bool mOpened = false;
    int mStatus = 0;
};

// ---- standard folders (the XDG base and user folders on Linux) ----

// Without a home folder the folders live below /tmp.
std::string BaseFolder(const char* variable, const char* fallback) {
    const std::string folder = platform::system::XdgBaseFolder(variable, fallback);
    return folder.empty() ? "/tmp" + std::string(fallback) : folder;
}

std::string UserFolder(const char* key, const char* fallback) {
    const std::string folder = platform::system::XdgUserFolder(key, fallback);
    return folder.empty() ? "/tmp" + std::string(fallback) : folder;
}

CFile FolderMadeIfMissing(const std::string& path) {
    CFile folder(Text(path), kPOSIX);
    if (!folder.DirectoryExists()) CFileUtilities::CreateFullPath(folder);
    return folder;
}

struct ProcessFolders {
    NMutex lock;
    CFile remappedPreferences;
    CFile remappedApplicationSupport;
    CFile dataRoot;
    CString dataSubpath;
};

ProcessFolders& Folders() {
    static ProcessFolders* folders = new ProcessFolders;  // never destroyed: read during exit too
    return *folders;
}

// The executable's folder, or the outer ".app" bundle's resources when it runs
// from inside one.
CFile ResourcesFolder() {
    char buffer[PATH_MAX + 1] = {};
    ssize_t length = readlink("/proc/self/exe", buffer, PATH_MAX);
    std::string path = length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string("/");
    std::string lower = path;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t app = lower.rfind(".app/");
    if (app != std::string::npos) return CFile(Text(path.substr(0, app + 4) + "/Contents/Resources"), kPOSIX);
    path.erase(path.rfind('/') + 1);
    return CFile(Text(path), kPOSIX);
}

}  // namespace

// ---- path texts ---------------------------------------------------------------------

char CFileUtilities::PathSeparatorForPathStyle(CFURLPathStyle style) {
    switch (style) {
        case kCFURLHFSPathStyle:
            return ':';
        case kCFURLWindowsPathStyle:
            return '\\';
        default:
            return '/';
    }
}

const CString& CFileUtilities::PathSeparatorStringForPathStyle(CFURLPathStyle style) {
    static const CString* separators[3] = {new CString('/'), new CString(':'), new CString('\\')};
    switch (style) {
        case kCFURLHFSPathStyle:
            return *separators[1];
        case kCFURLWindowsPathStyle:
            return *separators[2];
        default:
            return *separators[0];
    }
}

void CFileUtilities::StripTrailingSeparator(CString& path, CFURLPathStyle style) {
    if (path.EndsWith(PathSeparatorStringForPathStyle(style))) path.TrimRightCount(1);
}

void CFileUtilities::AddTrailingSeparator(CString& path, CFURLPathStyle style) {
    const CString& separator = PathSeparatorStringForPathStyle(style);
    if (!path.EndsWith(separator)) path.Append(separator);
}

bool CFileUtilities::GetFileNameFromPath(const CString& path, CString& name, CFURLPathStyle style) {
    const unsigned short separator = static_cast<unsigned short>(PathSeparatorForPathStyle(style));
    name.Clear();
    long length = path.GetUTF16CodeUnitCount();
    if (length == 2 && path.GetAt(1) == separator) return false;
    long end = length;
    if (end > 0 && path.GetAt(end - 1) == separator) --end;
    long start = end;
    while (start > 0 && path.GetAt(start - 1) != separator) --start;
    name = path.Range(start, end);
    return !name.IsEmpty();
}

bool CFileUtilities::GetExtensionFromPath(const CString& path, CString& extension, CFURLPathStyle) {
    extension.Clear();
    long length = path.GetUTF16CodeUnitCount();
    for (long i = length - 1; i >= 0; --i) {
        if (path.GetAt(i) == '.') {
            extension = path.Mid(i + 1);
            return true;
        }
    }
    return false;
}

void CFileUtilities::SetPathExtension(CString& path, const CString& extension, CFURLPathStyle style) {
    const unsigned short separator = static_cast<unsigned short>(PathSeparatorForPathStyle(style));
    long length = path.GetUTF16CodeUnitCount();
    long start = length;
    while (start > 0 && path.GetAt(start - 1) != separator) --start;
    for (long i = start; i < length; ++i) {
        if (path.GetAt(i) == '.') {
            path = path.Left(i);
            break;
        }
    }
    if (extension.IsEmpty()) return;
    if (extension.GetAt(0) != '.') path.Append(CString('.'));
    path.Append(extension);
}

CString CFileUtilities::CopyLastURLPathComponent(CFURLRef url) {
    if (url == nullptr) return CString();
    CFAllocatorRef allocator = CSystemUtilities::GetCFAllocator();
    CFURLRef absolute = CFURLCopyAbsoluteURL(url);
    CString text(CFURLGetString(absolute ? absolute : url));
    if (absolute) CFRelease(absolute);
    // Escapes come off first so that encoding does not double them; what is
    // left of '?', '#' or '%' in a name then survives the parse as escapes.
    if (CFStringRef plain = CFURLCreateStringByReplacingPercentEscapes(allocator, text.GetCFString(), CFSTR(""))) {
        text = CString(plain, true);
    }
    CString encoded = CTextUtilities::URLEncodeString(text, '/');
    CFURLRef parsed = CFURLCreateWithString(allocator, encoded.GetCFString(), nullptr);
    CFStringRef last = CFURLCopyLastPathComponent(parsed ? parsed : url);
    if (parsed) CFRelease(parsed);
    return last ? CString(last, true) : CString();
}

// ---- whole files ---------------------------------------------------------------------

int CFileUtilities::ReadData(CFile& file, NData& data) {
    data.Clear();
    if (!file.IsSpecified()) return kFileNotFoundErr;
    ScopedOpen open(file, kCFilePermRead, false);
    if (open.Status() != 0) return open.Status();
    long long size = file.GetSize();
    if (size <= 0) return 0;
    data.SetSize(static_cast<size_t>(size));
    long long count = size;
    int status = file.ReadData(data.GetData(), &count, 0, kCFilePosFromMark);
    if (count >= 0 && count < size) data.SetSize(static_cast<size_t>(count));
    return status;
}

CString CFileUtilities::ReadText(CFile& file, CFStringEncoding encoding) {
    if (!file.Exists()) return CString();
    NData data;
    if (ReadData(file, data) != 0) return CString();
    if (data.IsEmpty()) return CString();
    return CString(reinterpret_cast<const char*>(data.GetData()), static_cast<long>(data.GetSize()), encoding);
}

int CFileUtilities::WriteData(CFile& file, const NData& data) {
    if (!file.IsSpecified()) return kFileNotFoundErr;
    ScopedOpen open(file, kCFilePermReadWrite, true);
    if (open.Status() != 0) return open.Status();
    long long count = static_cast<long long>(data.GetSize());
    return file.WriteData(data.GetData(), &count, 0, kCFilePosFromStart, true);
}

int CFileUtilities::WriteText(CFile& file, const CString& text, CFStringEncoding encoding) {
    CFStringRef string = text.GetCFString();
    CFRange all = CFRangeMake(0, CFStringGetLength(string));
    CFIndex needed = 0;
    CFIndex converted = CFStringGetBytes(string, all, encoding, 0, false, nullptr, 0, &needed);
    if (converted != all.length) return kFileParamErr;  // a character the encoding cannot hold
    NData data;
    try {
        data.SetSize(static_cast<size_t>(needed));
    } catch (const std::bad_alloc&) {
        return kFileMemFullErr;
    }
    CFStringGetBytes(string, all, encoding, 0, false, data.GetData(), needed, &needed);
    return WriteData(file, data);
}

int CFileUtilities::ReadDataAndSignature(CFile& file, CMemBuffer& data, CMemBuffer& signature,
                                         unsigned int length) {
    if (!file.Exists() || !file.IsOpen()) return -1;
    NData bytes;
    int status = ReadData(file, bytes);
    if (status != 0) return status;
    if (bytes.GetSize() < length) return kFileParamErr;
    size_t body = bytes.GetSize() - length;
    if (body && data.AddToBuffer(static_cast<unsigned long>(body), bytes.GetData()) == nullptr) return kFileMemFullErr;
    if (length && signature.AddToBuffer(length, bytes.GetData() + body) == nullptr) return kFileMemFullErr;
    return 0;
}

int CFileUtilities::CopyTo(const CFile& source, const CFile& destination) { return source.CopyTo(destination); }

// ---- names and folders ---------------------------------------------------------------

namespace {

// "base n" + extension: the n-th numbered form of a name.
CString NumberedName(const CString& base, const CString& extension, long n) {
    return base + CString(' ') + CString(n) + extension;
}

void SplitName(const CString& name, bool keepExtension, CString& base, CString& extension) {
    base = name;
    extension.Clear();
    if (!keepExtension) return;
    for (long i = name.GetUTF16CodeUnitCount() - 1; i >= 0; --i) {
        if (name.GetAt(i) == '.') {
            base = name.Left(i);
            extension = name.Mid(i);
            return;
        }
    }
}

}  // namespace

CFile CFileUtilities::GenerateUniqueName(const CFile& folder, const CString& name, bool keepExtension,
                                         bool alwaysNumber) {
    CFile result;
    if (!folder.DirectoryExists()) return result;
    result = folder.GetChild(name);
    if (!result.Exists() && !result.GetFileName().IsEmpty() && !alwaysNumber) return result;
    CString base, extension;
    SplitName(name, keepExtension, base, extension);
    for (long n = 1; n < LONG_MAX; ++n) {
        result = folder.GetChild(NumberedName(base, extension, n));
        if (!result.Exists() && !result.GetFileName().IsEmpty()) break;
    }
    return result;
}

bool CFileUtilities::CreateTemporaryFile(CFile& out, bool folder, CFile near) {
    CFile base;
    if (!near.IsSpecified()) {
        base = CFile(Text("/tmp/"), kPOSIX);
    } else {
        base = near.DirectoryExists() ? near : near.GetParent();
    }
    out.SetAsUnspecified();
    if (!base.DirectoryExists()) return false;
    const CString name = Text("ZL_tmp");
    // The name is predictable and may sit in a shared folder: create it with
    // exclusive POSIX calls (no following of a planted link) and move on to
    // the next number when someone else got there first.
    for (long n = 0; n < 10000; ++n) {
        CFile candidate = base.GetChild(n == 0 ? name : NumberedName(name, CString(), n));
        if (candidate.Exists() || candidate.IsSymbolicLink() || candidate.GetFileName().IsEmpty()) continue;
        std::string path = PosixPathOf(candidate);
        int result;
        if (folder) {
            result = mkdir(path.c_str(), 0777);
        } else {
            result = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (result >= 0) result = close(result);
        }
        if (result == 0) {
            out = base.GetChild(candidate.GetFileName());
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

std::string CFileUtilities::PosixPathOf(const CFile& file) {
    const char* utf8 = file.GetFullPath(kCFURLPOSIXPathStyle).GetUTF8();
    std::string path = utf8 ? utf8 : "";
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

int CFileUtilities::CreateFullPath(CFile& folder) {
    if (!folder.IsSpecified()) return kFileNotFoundErr;
    if (folder.DirectoryExists()) return 0;
    CFile parent = folder.GetParent();
    if (parent.IsSpecified() && parent != folder && !parent.DirectoryExists()) {
        int status = CreateFullPath(parent);
        if (status != 0) return status;
    }
    return folder.CreateNewDirectory();
}

int CFileUtilities::CreateNewDirectoryFromPath(const CFile& base, const CString& relativePath, CFile& out,
                                               bool* existed, CFURLPathStyle style) {
    CString path = relativePath;
    StripTrailingSeparator(path, style);
    if (path.IsEmpty()) {
        out = base;
        if (existed) *existed = base.DirectoryExists();
        return 0;
    }
    const unsigned short separator = static_cast<unsigned short>(PathSeparatorForPathStyle(style));
    long split = path.GetUTF16CodeUnitCount();
    while (split > 0 && path.GetAt(split - 1) != separator) --split;
    CString name = path.Mid(split);
    CFile parent;
    int status = CreateNewDirectoryFromPath(base, path.Left(split), parent, nullptr, style);
    if (status != 0) return status;
    if (name.IsEmpty()) {  // doubled separators name no folder of their own
        out = parent;
        if (existed) *existed = true;
        return 0;
    }
    out = parent.GetChild(name);
    if (out.Exists()) {
        if (existed) *existed = true;
        return 0;
    }
    if (existed) *existed = false;
    return out.CreateNewDirectory();
}

void CFileUtilities::RemapUserFolders(const CFile& preferences, const CFile& applicationSupport) {
    ProcessFolders& folders = Folders();
    NMutexLock lock(folders.lock);
    folders.remappedPreferences = preferences;
    folders.remappedApplicationSupport = applicationSupport;
}

CFile CFileUtilities::GetPreferencesFolder() {
    {
        ProcessFolders& folders = Folders();
        NMutexLock lock(folders.lock);
        if (folders.remappedPreferences.IsSpecified()) return folders.remappedPreferences;
    }
    static const CFile folder = FolderMadeIfMissing(BaseFolder("XDG_CONFIG_HOME", "/.config"));
    return folder;
}

CFile CFileUtilities::GetApplicationSupportFolder() {
    {
        ProcessFolders& folders = Folders();
        NMutexLock lock(folders.lock);
        if (folders.remappedApplicationSupport.IsSpecified()) return folders.remappedApplicationSupport;
    }
    static const CFile folder = FolderMadeIfMissing(BaseFolder("XDG_DATA_HOME", "/.local/share"));
    return folder;
}

CFile CFileUtilities::GetDownloadsFolder() {
    static const CFile folder = FolderMadeIfMissing(UserFolder("XDG_DOWNLOAD_DIR", "/Downloads"));
    return folder;
}

CFile CFileUtilities::GetDesktopFolder() { return CFile(Text(UserFolder("XDG_DESKTOP_DIR", "/Desktop")), kPOSIX); }

CFile CFileUtilities::GetPicturesFolder() { return CFile(Text(UserFolder("XDG_PICTURES_DIR", "/Pictures")), kPOSIX); }

void CFileUtilities::SetDataRoot(const CFile& root) {
    ProcessFolders& folders = Folders();
    NMutexLock lock(folders.lock);
    folders.dataRoot = root;
}

CFile CFileUtilities::GetDataRoot() {
    ProcessFolders& folders = Folders();
    NMutexLock lock(folders.lock);
    return folders.dataRoot;
}

void CFileUtilities::SetDataSubpath(const CString& subpath) {
    ProcessFolders& folders = Folders();
    NMutexLock lock(folders.lock);
    folders.dataSubpath = subpath;
}

CString CFileUtilities::GetDataSubpath() {
    ProcessFolders& folders = Folders();
    NMutexLock lock(folders.lock);
    return folders.dataSubpath;
}

CFile CFileUtilities::GetApplicationResourcesFolder() {
    static const CFile folder = ResourcesFolder();
    return folder;
}

// ---- links ---------------------------------------------------------------------------

CString CFileUtilities::ReadLink(const CFile& link) {
    if (!link.IsSpecified() || !link.IsSymbolicLink()) return CString();
    char buffer[1024] = {};
    if (readlink(PosixPathOf(link).c_str(), buffer, sizeof buffer - 1) < 0) return CString();
    return Text(buffer);
}

int CFileUtilities::CreateLink(const CFile& target, CFile& link) {
    if (!target.Exists() || !link.IsSpecified()) return -1;
    return symlink(PosixPathOf(target).c_str(), PosixPathOf(link).c_str()) == 0 ? 0 : -1;
}

int CFileUtilities::CreateLink(const CString& targetPath, CFile& link) {
    const char* target = targetPath.GetUTF8();
    return symlink(target ? target : "", PosixPathOf(link).c_str()) == 0 ? 0 : -1;
}

namespace {

struct Entry {
    CFile file;
    bool isFolder;
};

// A folder's entries, taken before the caller changes anything in it.
std::vector<Entry> ListFolder(const CFile& folder) {
    std::vector<Entry> entries;
    CFileSystemIterator* iterator = folder.GetFileIterator();
    if (iterator == nullptr) return entries;
    CFileHandle* handle = nullptr;
    bool isFolder = false;
    while (iterator->Next(handle, isFolder)) entries.push_back(Entry{CFile(handle), isFolder});
    delete iterator;
    return entries;
}

}  // namespace

int CFileUtilities::SelectivelyCopyAndLink(const CFile& source, CFile& destination, long long threshold) {
    if (!destination.Exists()) CreateFullPath(destination);
    int status = 0;
    for (Entry& entry : ListFolder(source)) {
        CFile target = destination.GetChild(entry.file.GetFileName());
        if (entry.isFolder) {
            status = SelectivelyCopyAndLink(entry.file, target, threshold);
        } else if (entry.file.GetSize() < threshold) {
            status = entry.file.CopyTo(target);
        } else {
            status = CreateLink(entry.file, target);
        }
    }
    return status;
}

// ---- checks and permissions -----------------------------------------------------------

bool CFileUtilities::AreAllFilesWritable(const CFile& item) {
    if (!item.IsVisible()) return true;
    if (item.DirectoryExists()) {
        for (Entry& entry : ListFolder(item)) {
            if (!AreAllFilesWritable(entry.file)) return false;
        }
        return true;
    }
    CFile probe(item);
    StOpenDataFile open(probe, kCFilePermWrite);
    return probe.IsOpen();
}

bool CFileUtilities::SetPermissionsOfFile(const CFile& file, AccessClass owner, AccessClass group,
                                          AccessClass others) {
    std::string path = PosixPathOf(file);
    struct stat status;
    if (path.empty() || stat(path.c_str(), &status) != 0) return false;
    mode_t mode = status.st_mode;
    auto apply = [&mode](AccessState state, mode_t bit) {
        if (state == kAccessGrant) mode |= bit;
        if (state == kAccessRevoke) mode &= ~bit;
    };
    apply(owner.read, S_IRUSR);
    apply(owner.write, S_IWUSR);
    apply(owner.execute, S_IXUSR);
    apply(group.read, S_IRGRP);
    apply(group.write, S_IWGRP);
    apply(group.execute, S_IXGRP);
    apply(others.read, S_IROTH);
    apply(others.write, S_IWOTH);
    apply(others.execute, S_IXOTH);
    if (mode == status.st_mode) return true;
    return chmod(path.c_str(), mode & 07777) == 0;
}

// ---- standard I/O and process limits -----------------------------------------------

int CFileUtilities::SetNumMaxOpenFiles(unsigned int count) {
    rlimit limit{count, count};
    return setrlimit(RLIMIT_NOFILE, &limit) == 0 ? 0 : kFileParamErr;
}

FILE* CFileUtilities::OpenStdioFile(const CFile& file, const char* mode) {
    std::string path = PosixPathOf(file);
    return path.empty() ? nullptr : std::fopen(path.c_str(), mode);
}

char* CFileUtilities::ReadLine(char* buffer, int size, FILE* file) {
    if (size <= 0 || buffer == nullptr || file == nullptr) return nullptr;
    int stored = 0;
    for (;;) {
        int c = std::getc(file);
        if (c == EOF) {
            if (stored == 0) return nullptr;
            buffer[stored] = 0;
            return buffer;
        }
        bool lineEnd = c == '\r' || c == '\n';
        if (lineEnd) {
            int next = std::getc(file);
            if (next != EOF && next != c && (next == '\r' || next == '\n')) {
                // the other half of a CR LF or LF CR pair
            } else if (next != EOF) {
                std::ungetc(next, file);
            }
        }
        buffer[stored++] = static_cast<char>(c);
        if (stored == size) {
            buffer[size - 1] = 0;
            return buffer;
        }
        if (lineEnd) {
            buffer[stored] = 0;
            return buffer;
        }
    }
}

// ---- synchronisation ------------------------------------------------------------------

int CFileUtilities::SynchroniseWith(const CFile& a, const CFile& b, IFileCollisionResolver* resolver) {
    if (resolver == nullptr) resolver = IFileCollisionResolver::GetDefaultResolver();
    SInt8 newer = resolver->DetermineNewer(a, b);
    CFile source = newer >= 0 ? a : b;
    CFile destination = newer >= 0 ? b : a;
    bool sourceExists = source.Exists(), destinationExists = destination.Exists();
    if (sourceExists && destinationExists) return resolver->OnFileUpdate(source, destination, newer != 0);
    if (sourceExists) return resolver->OnFileAdded(source, destination);
    if (destinationExists) return resolver->OnFileDeleted(source, destination);
    return kFileNotFoundErr;
}

int CFileUtilities::RecursiveSynchroniseWith(const CFile& a, const CFile& b, IFileCollisionResolver* resolver) {
    IFileCollisionResolver* active = resolver ? resolver : IFileCollisionResolver::GetDefaultResolver();
    SInt8 newer = active->DetermineNewer(a, b);
    CFile source = newer >= 0 ? a : b;
    CFile destination = newer >= 0 ? b : a;
    if (source.FileExists() || destination.FileExists()) return kFileParamErr;
    if (!source.DirectoryExists()) {
        return destination.DirectoryExists() ? active->OnFileDeleted(source, destination) : kFileNotFoundErr;
    }
    if (!destination.Exists()) return active->OnFileAdded(source, destination);
    int result = active->OnFileUpdate(source, destination, newer != 0);
    if (result != kFileSyncBothFolders) return result;

    int status = 0;
    for (Entry& entry : ListFolder(destination)) {
        CFile sourceChild = source.GetChild(entry.file.GetFileName());
        bool gone = entry.isFolder ? !sourceChild.DirectoryExists() : !sourceChild.FileExists();
        if (!gone) continue;
        int r = active->OnFileDeleted(sourceChild, entry.file);
        if (status == 0) status = r;
    }
    for (Entry& entry : ListFolder(source)) {
        CFile destinationChild = destination.GetChild(entry.file.GetFileName());
        int r = entry.isFolder ? RecursiveSynchroniseWith(entry.file, destinationChild, resolver)
                               : SynchroniseWith(entry.file, destinationChild, resolver);
        if (status == 0) status = r;
    }
    return status;
}
