// Win32 file names, folder search and paths over the virtual file system.

#include <sys/statfs.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Carbon/Files/CFileUtilities.h"
#include "Files/CTovrashDrive.h"
#include "Files/CTovrashLocations.h"
#include "Files/TovrashFileHandle.h"
#include "Files/TovrashFileNames.h"
#include "Text/TovrashMultiByte.h"
#include "Tovrash/WinBase.h"
#include "Tovrash/WinError.h"
#include "Tovrash/WinNls.h"

namespace Tovrash {

namespace {

constexpr UInt32 kAttributeSelection = kFSCatInfoNodeFlags | kFSCatInfoInvisibleOnly;  // 0x800002
constexpr long long kMaxSearchEntries = 32767;

CString Wide(LPCWSTR text) { return text ? CString(text) : CString(); }
CString WideFromN(const NString& text) { return CString(text); }

std::string ToMultiByte(const CString& text) {
    std::string out;
    AppendInEncoding(out, text.GetUTF16(), static_cast<std::size_t>(text.GetUTF16CodeUnitCount()),
                     GetVrashMultiByteEncodingCF());
    return out;
}

// Copies at most `size` bytes; terminated when shorter.
void CopyNarrow(const std::string& text, char* out, std::size_t size) {
    const std::size_t n = std::min(text.size(), size);
    std::memcpy(out, text.data(), n);
    if (n < size) out[n] = 0;
}

UInt16 FinderFlagsOf(const FSCatalogInfo& info) {
    UInt16 flags = 0;  // after the type and creator of the Finder record
    std::memcpy(&flags, info.finderInfo + 8, sizeof flags);
    return flags;
}

bool IsMissing(int status) {
    return status == kVFileMoveCopyErr || status == kFileNotFoundErr || status == kFileDirNotFoundErr;
}

// Live searches, so that a stale search handle is refused, not followed.
std::mutex& SearchLock() {
    static std::mutex lock;
    return lock;
}
std::set<const void*>& LiveSearches() {
    static std::set<const void*> searches;
    return searches;
}

struct FindFileSearch {
    long long nextIndex = 1;
    long long count = 0;
    WIN32_FIND_DATAW* entries = nullptr;
    ~FindFileSearch() { delete[] entries; }
};

bool IsLiveSearch(HANDLE search) {
    std::lock_guard<std::mutex> guard(SearchLock());
    return LiveSearches().count(search) != 0;
}

// '*' any run, '?' any one character, ignoring case.
bool MatchWildcards(const std::u16string& pattern, const std::u16string& text) {
    std::size_t i = 0, j = 0, star = std::u16string::npos, mark = 0;
    while (j < text.size()) {
        if (i < pattern.size() && pattern[i] == u'*') {
            star = i++;
            mark = j;
        } else if (i < pattern.size() && (pattern[i] == u'?' || pattern[i] == text[j])) {
            ++i;
            ++j;
        } else if (star != std::u16string::npos) {
            i = star + 1;
            j = ++mark;
        } else {
            return false;
        }
    }
    while (i < pattern.size() && pattern[i] == u'*') ++i;
    return i == pattern.size();
}

std::u16string Units(const CString& text) {
    const char16_t* units = text.GetUTF16();
    return std::u16string(units, static_cast<std::size_t>(text.GetUTF16CodeUnitCount()));
}

struct FilterContext {
    std::u16string lowerPattern;
    bool all = false;
};

bool FindFirstFileFilter(const VFile& entry, void* context) {
    const auto* filter = static_cast<const FilterContext*>(context);
    const NString name = entry.GetName();
    if (name.GetString() == ".DS_Store") return false;
    if (filter->all) return true;
    return MatchWildcards(filter->lowerPattern, Units(WideFromN(name).GetLower()));
}

bool Describe(const VFile& entry, WIN32_FIND_DATAW& data) {
    std::memset(&data, 0, sizeof data);
    FSCatalogInfo info{};
    const UInt32 which = kAttributeSelection | kFSCatInfoCreateDate | kFSCatInfoContentMod | kFSCatInfoAccessDate |
                         kFSCatInfoDataSizes;
    const CFile system = entry.GetSystemFile();
    if (!system.IsSpecified() || system.GetFileInfo(which, info) != 0) return false;
    const CString name = WideFromN(entry.GetName());
    const long length = std::min<long>(name.GetUTF16CodeUnitCount(), MAX_PATH);
    std::memcpy(data.cFileName, name.GetUTF16(), static_cast<std::size_t>(length) * sizeof(WCHAR));
    if (length < static_cast<long>(MAX_PATH)) data.cFileName[length] = 0;
    data.dwFileAttributes = AttributesFromCatalog(info.nodeFlags, FinderFlagsOf(info));
    auto convert = [](UTCDateTime date, FILETIME& out) {
        MacSecondsToFileTime(static_cast<long long>(CDateTime(date).GetTimeInSeconds(true)), out);
    };
    convert(info.createDate, data.ftCreationTime);
    convert(info.accessDate, data.ftLastAccessTime);
    convert(info.contentModDate, data.ftLastWriteTime);
    data.nFileSizeHigh = static_cast<DWORD>(info.dataLogicalSize >> 32);
    data.nFileSizeLow = static_cast<DWORD>(info.dataLogicalSize);
    data.cAlternateFileName[0] = 0;
    return true;
}

void WideFindDataToMultiByte(const WIN32_FIND_DATAW& wide, WIN32_FIND_DATAA& narrow) {
    narrow.dwFileAttributes = wide.dwFileAttributes;
    narrow.ftCreationTime = wide.ftCreationTime;
    narrow.ftLastAccessTime = wide.ftLastAccessTime;
    narrow.ftLastWriteTime = wide.ftLastWriteTime;
    narrow.nFileSizeHigh = wide.nFileSizeHigh;
    narrow.nFileSizeLow = wide.nFileSizeLow;
    narrow.dwReserved0 = wide.dwReserved0;
    narrow.dwReserved1 = wide.dwReserved1;
    auto convert = [](const WCHAR* units, std::size_t capacity, char* out, std::size_t size) {
        std::size_t length = 0;
        while (length < capacity && units[length]) ++length;
        std::string text;
        AppendInEncoding(text, units, length, GetVrashMultiByteEncodingCF());
        // Keep room for the terminator: the narrow name is read as a C string.
        CopyNarrow(text.substr(0, size - 1), out, size);
    };
    convert(wide.cFileName, MAX_PATH, narrow.cFileName, sizeof narrow.cFileName);
    convert(wide.cAlternateFileName, 14, narrow.cAlternateFileName, sizeof narrow.cAlternateFileName);
}

}  // namespace

DWORD AttributesFromCatalog(unsigned short nodeFlags, unsigned short finderFlags) {
    DWORD attributes = 0;
    if (nodeFlags & kFSNodeLockedMask) attributes |= FILE_ATTRIBUTE_READONLY;
    if (nodeFlags & kFSNodeIsDirectoryMask) attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (finderFlags & kIsInvisible) attributes |= FILE_ATTRIBUTE_HIDDEN;
    return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

bool TovrashNTFSFileSorter(const WIN32_FIND_DATAW& a, const WIN32_FIND_DATAW& b) {
    auto codePoint = [](const WCHAR* name, std::size_t& i) -> unsigned {
        const unsigned unit = name[i];
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 >= MAX_PATH) return 0x10000 + (unit - 0xD800) * 1024;
            const unsigned low = name[++i];
            return 0x10000 + (unit - 0xD800) * 1024 + (low - 0xDC00);
        }
        return unit;
    };
    std::size_t i = 0, j = 0;
    while (i < MAX_PATH && j < MAX_PATH) {
        const unsigned ca = codePoint(a.cFileName, i);
        const unsigned cb = codePoint(b.cFileName, j);
        if (ca != cb) return ca < cb;
        if (ca == 0) return false;
        ++i;
        ++j;
    }
    return false;
}

// ---- Attributes -----------------------------------------------------------------------

DWORD GetFileAttributesW(LPCWSTR path) {
    const VFile file = FileApiTranslate(Wide(path));
    if (file.IsEmpty() || !file.Exists()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    if (file.IsGhost()) {
        const bool writeable = file.IsWriteable();
        if (file.IsDirectory()) return FILE_ATTRIBUTE_DIRECTORY | (writeable ? 0 : FILE_ATTRIBUTE_READONLY);
        return writeable ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
    }
    FSCatalogInfo info{};
    if (file.GetSystemFile().GetFileInfo(kAttributeSelection, info) != 0) return INVALID_FILE_ATTRIBUTES;
    return AttributesFromCatalog(info.nodeFlags, FinderFlagsOf(info));
}

DWORD GetFileAttributesA(LPCSTR path) { return GetFileAttributesW(FileApiNarrowText(path).GetUTF16()); }

BOOL GetFileAttributesExW(LPCWSTR path, GET_FILEEX_INFO_LEVELS, LPVOID output) {
    const DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return FALSE;
    if (!output) return TRUE;
    auto* data = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(output);
    data->dwFileAttributes = attributes;
    if (attributes != FILE_ATTRIBUTE_DIRECTORY) {
        const DWORD savedError = GetLastError();
        HANDLE file = CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            GetFileTime(file, &data->ftCreationTime, &data->ftLastAccessTime, &data->ftLastWriteTime);
            LARGE_INTEGER size{};
            if (GetFileSizeEx(file, &size)) {
                data->nFileSizeHigh = static_cast<DWORD>(size.QuadPart >> 32);
                data->nFileSizeLow = static_cast<DWORD>(size.QuadPart);
            }
            CloseHandle(file);
        }
        SetLastError(savedError);
    }
    return TRUE;
}

BOOL GetFileAttributesExA(LPCSTR path, GET_FILEEX_INFO_LEVELS level, LPVOID data) {
    return GetFileAttributesExW(FileApiNarrowText(path).GetUTF16(), level, data);
}

BOOL SetFileAttributesW(LPCWSTR path, DWORD attributes) {
    CFile file = FileApiTranslate(Wide(path)).GetSystemFile();
    FSCatalogInfo info{};
    const UInt32 which = kFSCatInfoNodeFlags | kFSCatInfoFinderInfo;  // 0x802
    if (!file.IsSpecified() || file.GetFileInfo(which, info) != 0) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return FALSE;
    }
    if (attributes & FILE_ATTRIBUTE_READONLY)
        info.nodeFlags |= kFSNodeLockedMask;
    else
        info.nodeFlags &= static_cast<UInt16>(~kFSNodeLockedMask);
    UInt16 finderFlags = FinderFlagsOf(info);
    if (attributes & FILE_ATTRIBUTE_HIDDEN)
        finderFlags |= kIsInvisible;
    else
        finderFlags &= static_cast<UInt16>(~kIsInvisible);
    std::memcpy(info.finderInfo + 8, &finderFlags, sizeof finderFlags);
    if (file.SetFileInfo(which, info) != 0) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return FALSE;
    }
    return TRUE;
}

BOOL SetFileAttributesA(LPCSTR path, DWORD attributes) {
    return SetFileAttributesW(FileApiNarrowText(path).GetUTF16(), attributes);
}

// ---- Names in the file system ---------------------------------------------------------

BOOL DeleteFileW(LPCWSTR path) {
    VFile file = FileApiTranslate(Wide(path));
    const int status = file.Delete(false);
    if (status == 0) return TRUE;
    SetLastError(IsMissing(status) ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_FUNCTION);
    return FALSE;
}

BOOL DeleteFileA(LPCSTR path) { return DeleteFileW(FileApiNarrowText(path).GetUTF16()); }

BOOL RemoveDirectoryW(LPCWSTR path) {
    VFile folder = FileApiTranslate(Wide(path));
    const int status = folder.Delete(true);
    if (status == 0) return TRUE;
    SetLastError(IsMissing(status) ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_FUNCTION);
    return FALSE;
}

BOOL RemoveDirectoryA(LPCSTR path) { return RemoveDirectoryW(FileApiNarrowText(path).GetUTF16()); }

BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES) {
    VFile folder = FileApiTranslate(Wide(path));
    const int status = folder.MakeDirectory();
    if (status == 0) return TRUE;
    SetLastError(status == kVFileExistsErr ? ERROR_ALREADY_EXISTS
                 : IsMissing(status)       ? ERROR_PATH_NOT_FOUND
                                           : ERROR_INVALID_FUNCTION);
    return FALSE;
}

BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES security) {
    return CreateDirectoryW(FileApiNarrowText(path).GetUTF16(), security);
}

BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD) {
    VFile source = FileApiTranslate(Wide(from));
    const VFile target = FileApiTranslate(Wide(to));
    // The virtual file's move says -13 for every failure; a missing source
    // is told apart here so the caller sees "not found".
    if (source.IsEmpty() || !source.Exists()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    const int status = source.MoveTo(target);
    if (status == 0) return TRUE;
    SetLastError(status == kFileNotFoundErr || status == kFileDirNotFoundErr ? ERROR_FILE_NOT_FOUND
                                                                            : ERROR_INVALID_FUNCTION);
    return FALSE;
}

BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags) {
    const CString wideFrom = FileApiNarrowText(from);
    const CString wideTo = FileApiNarrowText(to);
    return MoveFileExW(wideFrom.GetUTF16(), wideTo.GetUTF16(), flags);
}

BOOL MoveFileW(LPCWSTR from, LPCWSTR to) { return MoveFileExW(from, to, 0); }
BOOL MoveFileA(LPCSTR from, LPCSTR to) { return MoveFileExA(from, to, 0); }

BOOL CopyFileW(LPCWSTR from, LPCWSTR to, BOOL failIfExists) {
    VFile source = FileApiTranslate(Wide(from));
    VFile target = FileApiTranslate(Wide(to));
    if (source.IsEmpty() || !source.Exists()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    if (target.Exists()) {
        if (failIfExists) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return FALSE;
        }
        target.Delete(false);
    }
    if (source.CopyTo(target) != 0) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return FALSE;
    }
    return TRUE;
}

BOOL CopyFileA(LPCSTR from, LPCSTR to, BOOL failIfExists) {
    const CString wideFrom = FileApiNarrowText(from);
    const CString wideTo = FileApiNarrowText(to);
    return CopyFileW(wideFrom.GetUTF16(), wideTo.GetUTF16(), failIfExists);
}

// ---- Folder search --------------------------------------------------------------------

HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data) {
    VFile folder = FileApiTranslate(Wide(pattern));
    std::string path = folder.GetVirtualPath().GetString();
    std::replace(path.begin(), path.end(), '/', '\\');
    if (!path.empty() && path.back() == '\\') path.pop_back();
    const std::size_t cut = path.rfind('\\');
    const std::string namePattern = cut == std::string::npos ? path : path.substr(cut + 1);
    const std::string folderPart = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    folder.SetVirtualPath(folderPart.empty() ? NString(CTovrashDrive::GetCurrentDir()) : NString(folderPart));
    if (!folder.IsDirectory()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }

    VFileList list;
    if (namePattern == "*.*" || namePattern == "*") {
        list.push_back(folder.GetChild(NString(".")));
        list.push_back(folder.GetChild(NString("..")));
    }
    FilterContext filter;
    filter.all = namePattern == "*.*";
    filter.lowerPattern = Units(CString(NString(namePattern)).GetLower());
    list.AddDirContents(folder, false, &FindFirstFileFilter, &filter);
    if (list.empty() || static_cast<long long>(list.size()) > kMaxSearchEntries) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }

    auto* search = new FindFileSearch;
    search->count = static_cast<long long>(list.size());
    search->entries = new WIN32_FIND_DATAW[list.size()];
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!Describe(list[i], search->entries[i])) {
            delete search;
            SetLastError(ERROR_FILE_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
    }
    std::sort(search->entries, search->entries + search->count, TovrashNTFSFileSorter);
    if (data) *data = search->entries[0];
    {
        std::lock_guard<std::mutex> guard(SearchLock());
        LiveSearches().insert(search);
    }
    return search;
}

HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) {
    WIN32_FIND_DATAW wide;
    HANDLE search = FindFirstFileW(FileApiNarrowText(pattern).GetUTF16(), &wide);
    if (search != INVALID_HANDLE_VALUE && data) WideFindDataToMultiByte(wide, *data);
    return search;
}

BOOL FindNextFileW(HANDLE handle, LPWIN32_FIND_DATAW data) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !IsLiveSearch(handle)) return FALSE;
    auto* search = static_cast<FindFileSearch*>(handle);
    if (search->nextIndex >= search->count) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    if (data) *data = search->entries[search->nextIndex];
    ++search->nextIndex;
    return TRUE;
}

BOOL FindNextFileA(HANDLE handle, LPWIN32_FIND_DATAA data) {
    WIN32_FIND_DATAW wide;
    if (!FindNextFileW(handle, &wide)) return FALSE;
    if (data) WideFindDataToMultiByte(wide, *data);
    return TRUE;
}

BOOL FindClose(HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return FALSE;
    {
        std::lock_guard<std::mutex> guard(SearchLock());
        if (LiveSearches().erase(handle) == 0) return FALSE;
    }
    delete static_cast<FindFileSearch*>(handle);
    return TRUE;
}

// ---- Volumes --------------------------------------------------------------------------

BOOL GetDiskFreeSpaceW(LPCWSTR root, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector, LPDWORD freeClusters,
                       LPDWORD totalClusters) {
    CFile file;
    if (root) {
        const CString path = Wide(root);
        file = FileApiTranslate(path).GetSystemFile();
        const bool bareDrive = path.GetUTF16CodeUnitCount() == 3 && path.GetAt(1) == ':' && path.GetAt(2) == '\\';
        if (bareDrive && !file.DirectoryExists()) file = CFileUtilities::GetApplicationSupportFolder();
    } else {
        file = CFileUtilities::GetApplicationFile();
    }
    struct statfs volume {};
    const std::string posix = file.IsSpecified() ? file.GetPath(kCFURLPOSIXPathStyle).GetString() : std::string();
    if (posix.empty() || statfs(posix.c_str(), &volume) != 0) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return FALSE;
    }
    if (sectorsPerCluster) *sectorsPerCluster = 1;
    if (bytesPerSector) *bytesPerSector = static_cast<DWORD>(volume.f_bsize);
    if (freeClusters) *freeClusters = static_cast<DWORD>(volume.f_bfree);
    if (totalClusters) *totalClusters = static_cast<DWORD>(volume.f_blocks);
    return TRUE;
}

BOOL GetDiskFreeSpaceA(LPCSTR root, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector, LPDWORD freeClusters,
                       LPDWORD totalClusters) {
    if (!root) return GetDiskFreeSpaceW(nullptr, sectorsPerCluster, bytesPerSector, freeClusters, totalClusters);
    return GetDiskFreeSpaceW(FileApiNarrowText(root).GetUTF16(), sectorsPerCluster, bytesPerSector, freeClusters,
                             totalClusters);
}

// ---- Paths ----------------------------------------------------------------------------

DWORD GetCurrentDirectoryW(DWORD length, LPWSTR buffer) {
    CString text = CTovrashDrive::GetCurrentDir();
    if (text.IsEmpty()) return 0;
    if (text.EndsWith(CString(u"\\"))) text.TrimRightCount(1);
    const DWORD size = static_cast<DWORD>(text.GetUTF16CodeUnitCount());
    if (length == 0) return size + 1;
    if (size < length && buffer) {
        std::memcpy(buffer, text.GetUTF16(), (size + 1) * sizeof(WCHAR));
        return size;
    }
    return size + 1;
}

DWORD GetCurrentDirectoryA(DWORD length, LPSTR buffer) {
    WCHAR wide[MAX_PATH * 4];
    const DWORD size = GetCurrentDirectoryW(MAX_PATH * 4, wide);
    if (size == 0 || size >= MAX_PATH * 4) return size;
    if (length == 0 || size >= length || !buffer) return size + 1;
    WideStringToMultiByte(wide, buffer);
    return size;
}

DWORD GetTempPathW(DWORD length, LPWSTR buffer) {
    std::string path = CTovrashLocations::GetLocation(kTovrash_LocationTemp).GetVirtualPath().GetString();
    if (path.empty() || path.back() != '\\') path += '\\';
    const CString text{NString(path)};
    text.GetWideInBuffer(buffer, static_cast<long>(length));
    return static_cast<DWORD>(text.GetUTF16CodeUnitCount());
}

DWORD GetTempPathA(DWORD length, LPSTR buffer) {
    const DWORD size = GetTempPathW(0, nullptr);
    std::vector<WCHAR> wide(size + 1);
    GetTempPathW(size + 1, wide.data());
    const std::string text = ToMultiByte(CString(wide.data()));
    if (buffer) CopyNarrow(text, buffer, length);
    return static_cast<DWORD>(text.size());
}

UINT GetTempFileNameW(LPCWSTR folder, LPCWSTR prefix, UINT unique, LPWSTR name) {
    CString folderText = Wide(folder);
    // A folder from GetTempPath ends with '\\': no second separator.
    if (folderText.EndsWith(CString(u"\\")) || folderText.EndsWith(CString(u"/"))) folderText.TrimRightCount(1);
    const CString prefixText = Wide(prefix).Left(3);
    auto makeName = [&](UINT number) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%04X.TMP", number);
        CString text = folderText + CString(u"\\") + prefixText + CString(digits);
        if (name) text.GetWideInBuffer(name, MAX_PATH);
        return text;
    };
    if (unique != 0) {
        makeName(unique);
        return unique;
    }
    for (UINT number = 1; number <= 0xFFFE; ++number) {
        const CString candidate = makeName(number);
        const VFile file = FileApiTranslate(candidate);
        if (file.Exists()) continue;
        CFile system = file.GetSystemFile();
        // A free number whose file cannot be made ends the search: the next
        // numbers would fail the same way.
        if (!system.IsSpecified() || system.CreateNewFile() != 0 || !system.FileExists()) return 0;
        return number;
    }
    return 0;
}

UINT GetTempFileNameA(LPCSTR folder, LPCSTR prefix, UINT unique, LPSTR name) {
    WCHAR wide[MAX_PATH + 1] = {};
    const CString wideFolder = FileApiNarrowText(folder);
    const CString widePrefix = FileApiNarrowText(prefix);
    const UINT result = GetTempFileNameW(wideFolder.GetUTF16(), widePrefix.GetUTF16(), unique, wide);
    if (result != 0 && name) CopyNarrow(ToMultiByte(CString(wide)).substr(0, MAX_PATH - 1), name, MAX_PATH);
    return result;
}

bool GetFullPathName_CString(const CString& path, long bufferLength, CString& result, long& filePartIndex) {
    const bool absolute = CTovrashDrive::IsAbsolute(path);
    std::u16string text;
    if (absolute) {
        text = Units(path);
    } else {
        text = Units(CTovrashDrive::GetCurrentDir());
        if (text.empty() || text.back() != u'\\') text += u'\\';
        text += Units(path);
    }
    std::replace(text.begin(), text.end(), u'/', u'\\');
    auto replaceAll = [&text](const std::u16string& what, const std::u16string& with) {
        // Until none is left: "\\.\\.\\" and runs of separators collapse whole.
        for (std::size_t at = text.find(what); at != std::u16string::npos; at = text.find(what))
            text.replace(at, what.size(), with);
    };
    replaceAll(u"\\.\\", u"\\");
    const bool unc = text.size() >= 2 && text[0] == u'\\' && text[1] == u'\\';
    replaceAll(u"\\\\", u"\\");
    if (unc) text.insert(text.begin(), u'\\');

    std::vector<std::u16string> parts;
    for (std::size_t start = 0;;) {
        const std::size_t at = text.find(u'\\', start);
        parts.push_back(text.substr(start, at == std::u16string::npos ? std::u16string::npos : at - start));
        if (at == std::u16string::npos) break;
        start = at + 1;
    }
    // The drive, the server of a UNC path, or the root before a single
    // leading separator.
    const long root = unc ? 2 : 0;
    for (long i = static_cast<long>(parts.size()) - 1; i >= 0;) {
        if (parts[static_cast<std::size_t>(i)] != u"..") {
            --i;
            continue;
        }
        long j = i;
        while (j >= 0 && parts[static_cast<std::size_t>(j)] == u"..") --j;
        const long run = i - j;
        const long first = j - run + 1;  // first component the run removes
        if (first < 0 || (root >= first && root <= j)) return false;  // "Root path has no parent"
        parts.erase(parts.begin() + first, parts.begin() + i + 1);
        i = first - 1;
    }
    std::u16string joined;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) joined += u'\\';
        joined += parts[i];
    }
    if (absolute && parts.size() == 1) joined += u'\\';
    result = CString(joined.c_str(), static_cast<long>(joined.size()));
    const long length = std::min<long>(static_cast<long>(joined.size()), bufferLength);
    const std::size_t slash = joined.rfind(u'\\');
    filePartIndex = (slash != std::u16string::npos && static_cast<long>(slash) + 1 < length)
                        ? static_cast<long>(slash) + 1
                        : 0;
    return true;
}

DWORD GetFullPathNameA(LPCSTR path, DWORD length, LPSTR buffer, LPSTR* filePart) {
    CString result;
    long filePartIndex = 0;
    if (!path || !GetFullPathName_CString(FileApiNarrowText(path), static_cast<long>(length), result, filePartIndex))
        return 0;
    const std::string text = ToMultiByte(result);
    // The Win32 size protocol: too small a buffer gets nothing and the size
    // it needs, terminator included.
    if (!buffer || text.size() >= length) return static_cast<DWORD>(text.size() + 1);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    if (filePart) {
        // The index counts UTF-16 units; find the narrow offset of that part.
        const std::string head = ToMultiByte(result.Left(filePartIndex));
        *filePart = filePartIndex ? buffer + head.size() : nullptr;
    }
    return static_cast<DWORD>(text.size());
}

}  // namespace Tovrash
