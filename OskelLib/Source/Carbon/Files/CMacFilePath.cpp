#include "Carbon/Files/CMacFilePath.h"

#include <pthread.h>

#include <algorithm>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "Carbon/Files/CFileUtilities.h"

namespace {

constexpr char16_t kColon = u':';

// Readers (conversions) run all the time on game threads; the shell's rare
// changes must not wait behind them forever, so writers go first.
class TablesLock {
public:
    TablesLock() {
        pthread_rwlockattr_t attributes;
        pthread_rwlockattr_init(&attributes);
        pthread_rwlockattr_setkind_np(&attributes, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
        pthread_rwlock_init(&mLock, &attributes);
        pthread_rwlockattr_destroy(&attributes);
    }
    ~TablesLock() { pthread_rwlock_destroy(&mLock); }
    TablesLock(const TablesLock&) = delete;
    TablesLock& operator=(const TablesLock&) = delete;

    void lock() { pthread_rwlock_wrlock(&mLock); }
    void unlock() { pthread_rwlock_unlock(&mLock); }
    void lock_shared() { pthread_rwlock_rdlock(&mLock); }
    void unlock_shared() { pthread_rwlock_unlock(&mLock); }

private:
    pthread_rwlock_t mLock;
};

struct Tables {
    TablesLock lock;
    CString currentDir;
    std::vector<CString> volumes;
    std::vector<CString> absolutePaths;
    std::vector<CString> shieldedFolders;
    std::vector<CString> dataDMGVolumes;
    CStringNoCaseMap fileMappings;
    CStringNoCaseMap extensionMappings;
    CStringNoCaseMap editableFileMappings;
    std::vector<DirNames> directoryMappings;
    CString appPathOrig;
    CString appPathMapsTo;
    CString appPathMapsToBaseDirPath;
    CString masterSharedPath;
    CString resourcesOverridePath;
    bool libraryConvertsPaths = false;
    bool useLowerCasePaths = false;
};

Tables& T() {
    static Tables* tables = new Tables;  // never destroyed: conversions may run during exit
    return *tables;
}

std::u16string U16(const CString& text) {
    const char16_t* units = text.GetUTF16();
    return units ? std::u16string(units, static_cast<size_t>(text.GetUTF16CodeUnitCount())) : std::u16string();
}

CString Str(const std::u16string& units) { return CString(units.data(), static_cast<long>(units.size())); }

long Length(const CString& text) { return text.GetUTF16CodeUnitCount(); }

bool IsSeparator(char16_t c) { return c == u'/' || c == u':' || c == u'\\'; }

// The walk of NormalisePath; false when the input is too long or has too
// many components.
bool Normalise(const CString& input, long prefixLength, bool alwaysTrailing, CString& out, char16_t separator) {
    const std::u16string in = U16(input);
    const long n = static_cast<long>(in.size());
    if (n == 0 || n <= prefixLength) {
        out = input;
        return true;
    }
    if (n > CMacFilePath::kMaxPathLength) return false;
    long prefix = prefixLength > 0 ? prefixLength : 0;
    if (prefix > 0 && n > prefix + 3) {
        const std::u16string after = in.substr(static_cast<size_t>(prefix), 3);
        auto parentStep = [](const std::u16string& t, size_t at) {
            return t.compare(at, 2, u"..") == 0 || t.compare(at, 2, u"::") == 0;
        };
        if (parentStep(after, 0) || (IsSeparator(after[0]) && parentStep(after, 1))) prefix = 0;
    }
    std::vector<std::u16string> done;
    std::u16string current;
    bool consumed = false;
    long lastConsumed = 0;
    auto complete = [&]() {
        done.push_back(current);
        current.clear();
        return static_cast<long>(done.size()) <= CMacFilePath::kMaxPathComponents;
    };
    long i = prefix;
    while (i < n) {
        const char16_t c = in[static_cast<size_t>(i)];
        const char16_t d = i + 1 < n ? in[static_cast<size_t>(i + 1)] : 0;
        if (IsSeparator(c) && IsSeparator(d) && !(c == kColon && d == kColon)) {
            i += 1;  // runs of separators collapse
        } else if (c == u'.' && d == u'.' && current.empty()) {
            if (!done.empty()) done.pop_back();
            i += 3;
        } else if (c == kColon && d == kColon) {
            current.clear();
            if (!done.empty()) done.pop_back();
            i += 2;
            while (i < n && in[static_cast<size_t>(i)] == kColon) {
                if (!done.empty()) done.pop_back();
                ++i;
            }
        } else if (IsSeparator(c)) {
            if (!complete()) return false;
            i += 1;
        } else if (c == u'.' && IsSeparator(d) && current.empty()) {
            i += 2;
        } else {
            current += c;
            ++i;
            continue;
        }
        consumed = true;
        lastConsumed = std::min(i, n);
    }
    const char16_t last = in[static_cast<size_t>(n - 1)];
    const bool endsInSeparator = IsSeparator(last);
    if (!done.empty()) {
        if (!endsInSeparator && last != u'.' && !current.empty() && !complete()) return false;
        std::u16string result = in.substr(0, static_cast<size_t>(prefix));
        for (const std::u16string& component : done) {
            result += component;
            result += separator;
        }
        if (!endsInSeparator && !alwaysTrailing) result.pop_back();
        out = Str(result);
        return true;
    }
    out = consumed ? Str(in.substr(static_cast<size_t>(lastConsumed))) : input;
    return true;
}

bool Digest(const CString& input, CString& out) {
    const std::u16string in = U16(input);
    const size_t n = in.size();
    auto isLetter = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    if (n >= 3 && isLetter(in[0]) && in[1] == kColon && (in[2] == u'/' || in[2] == u'\\') &&
        in.find(kColon, 3) == std::u16string::npos)
        return Normalise(Str(in.substr(3)), 0, false, out, kColon);
    if (n == 2 && (in[0] == u'c' || in[0] == u'C') && in[1] == kColon) return Normalise(CString("/"), 0, false, out, kColon);
    if (in.find(kColon) != std::u16string::npos || n == 0 || (in[0] != u'/' && in[0] != u'\\')) {
        out = input;
        return true;
    }
    return Normalise(Str(in.substr(1)), 0, false, out, kColon);
}

long FindInList(const CString& path, const std::vector<CString>& list) {
    if (path.IsEmpty()) return 0;
    CString normal;
    if (!Normalise(path, 0, true, normal, kColon)) return 0;
    const long length = Length(normal);
    for (const CString& entry : list) {
        const long l = Length(entry);
        if (l > 0 && l <= length && normal.Left(l).EqualNoCase(entry)) return l - 1;
    }
    return 0;
}

void AddAbsolute(Tables& t, const CString& path) {
    if (path.IsEmpty() || FindInList(path, t.absolutePaths) != 0) return;
    CString normal;
    if (Normalise(path, 0, true, normal, kColon) && !normal.IsEmpty()) t.absolutePaths.push_back(normal);
}

void SortDirectoryMappings(Tables& t) {
    std::stable_sort(t.directoryMappings.begin(), t.directoryMappings.end(),
                     [](const DirNames& a, const DirNames& b) { return Length(a.from) > Length(b.from); });
    for (const DirNames& pair : t.directoryMappings) AddAbsolute(t, pair.to);
}

void StripOneTrailingColon(CString& path) {
    const long n = Length(path);
    if (n > 0 && path.GetAt(n - 1) == kColon) path.TrimRightCount(1);
}

const CString& UserLibraryFolderPath() {
    static const CString path = CFileUtilities::GetApplicationSupportFolder().GetParent().GetFullPath(kCFURLHFSPathStyle);
    return path;
}

void MapFile(const Tables& t, const CString& name, CString& out) {
    auto found = t.fileMappings.find(name);
    out = found != t.fileMappings.end() ? found->second : name;
}

void MapExt(const Tables& t, const CString& name, CString& out) {
    out = name;
    if (t.extensionMappings.empty()) return;
    const long dot = name.ReverseFind(CString("."));
    if (dot < 0 || dot + 1 >= Length(name)) return;
    const CString extension = name.Mid(dot + 1);
    auto found = t.extensionMappings.find(extension);
    if (found != t.extensionMappings.end()) out = name.Left(dot + 1) + found->second;
}

bool StartsWithNoCaseAt(const CString& text, long at, const CString& what) {
    const long l = Length(what);
    return at >= 0 && at + l <= Length(text) && text.Mid(at, l).EqualNoCase(what);
}

bool MapDirectory(const Tables& t, CString& path) {
    if (path.IsEmpty()) {
        path = t.appPathMapsTo;
        return true;
    }
    CString normal;
    if (!Normalise(path, 0, true, normal, kColon)) return false;
    path = normal;
    const long s = Length(path) > 0 && path.GetAt(0) == kColon ? 1 : 0;
    for (const DirNames& pair : t.directoryMappings) {
        CString key = pair.from;
        StripOneTrailingColon(key);
        const long keyLength = Length(key);
        if (keyLength == 0 || !StartsWithNoCaseAt(path, s, key)) continue;
        if (!pair.to.IsEmpty() && StartsWithNoCaseAt(path, s, pair.to)) continue;  // already mapped
        const long end = s + keyLength;
        if (end < Length(path) && path.GetAt(end) != kColon) continue;
        if (end + 1 >= Length(path)) {
            path = pair.to;
            return true;
        }
        CString rest = path.Mid(end + 1);
        CString to = pair.to;
        // A target named without its trailing ':' still joins as a folder.
        if (!to.IsEmpty() && to.GetAt(Length(to) - 1) != kColon) to += CString(":");
        path = to + rest;
        if (MapDirectory(t, rest)) path = rest;
        return true;
    }
    return false;
}

void ApplyMappings(const Tables& t, const CString& in, CString& out, bool applyAppFolderMapping) {
    CString result = in;
    // 1. file name (only names longer than 31 characters are mapped)
    long k = -1;
    for (long i = Length(in) - 1; i >= 0; --i)
        if (in.GetAt(i) == kColon) {
            k = i;
            break;
        }
    if (Length(in) - k > 32) {
        result = in.Left(k + 1);
        const CString name = in.Mid(k + 1);
        if (!name.IsEmpty()) {
            CString m;
            MapFile(t, name, m);
            const long mColon = m.ReverseFind(CString(":"));
            if (mColon >= 0 && m.EndsWith(name, true) && result.EndsWith(m.Left(mColon + 1), true)) m = name;
            CString mapped;
            MapExt(t, m, mapped);
            m = mapped;
            if (!m.IsEmpty() && m.GetAt(0) != u'.' && m.GetAt(0) != kColon && FindInList(m, t.absolutePaths) != 0) {
                out = m;
                return;
            }
            result += m;
        }
    }
    // 2. directory
    CString c;
    bool keep = false;
    bool chosen = true;
    if (Length(result) > 0 && result.GetAt(0) == kColon) {
        c = result;
        keep = true;
    } else if (!t.appPathMapsTo.IsEmpty() && result.Contains(t.appPathMapsTo, false)) {
        c = result.Mid(Length(t.appPathMapsTo));
    } else if (!t.currentDir.IsEmpty() && result.Contains(t.currentDir, false)) {
        c = result.Mid(Length(t.currentDir));
    } else if (result.StartsWith(t.appPathOrig, true)) {
        keep = true;
        const CString& library = UserLibraryFolderPath();
        c = !library.IsEmpty() && result.Contains(library, false) ? result : result.Mid(Length(t.appPathOrig));
    } else {
        chosen = false;
    }
    if (chosen && MapDirectory(t, c)) {
        const bool plain = !c.IsEmpty() && c.GetAt(0) != u'.' && c.GetAt(0) != kColon;
        if (plain)
            result = FindInList(c, t.absolutePaths) != 0 || keep ? c : t.appPathMapsTo + CString(":") + c;
        else
            result = keep ? c : t.appPathMapsTo + CString(":") + c;
    }
    // 3. application folder
    if (applyAppFolderMapping && !t.appPathMapsTo.IsEmpty() &&
        !result.Contains(CString(".app:Contents:Resources:"), false) &&
        !(!UserLibraryFolderPath().IsEmpty() && result.Contains(UserLibraryFolderPath(), false)) &&
        !result.Contains(t.appPathMapsTo, false)) {
        if (!t.appPathOrig.IsEmpty() && result.StartsWith(t.appPathOrig, true))
            result = t.appPathMapsTo + result.Mid(Length(t.appPathOrig));
        else if (Length(result) > 0 && result.GetAt(0) == kColon)
            result = t.appPathMapsTo + result;
    }
    // 4. editable files
    auto editable = t.editableFileMappings.find(result);
    if (editable != t.editableFileMappings.end()) result = editable->second;
    out = result;
}

void DestroyCase(const Tables& t, const CString& in, CString& out, bool lower) {
    out = in;
    const long p = FindInList(in, t.shieldedFolders);
    if (p == 0 || p >= Length(in) - 1) return;
    CString tail = in.Mid(p);
    if (lower)
        tail.MakeLower();
    else
        tail.MakeUpper();
    out = in.Left(p) + tail;
}

bool IsVolumeName(const Tables& t, const CString& name) {
    for (const CString& volume : t.volumes)
        if (volume.EqualNoCase(name)) return true;
    return false;
}

void Translate(const Tables& t, bool convert, const CString& in, CString& out) {
    if (!convert) {
        out = in;
        return;
    }
    CString d;
    if (!Digest(in, d)) {
        out = CString();
        return;
    }
    out = d;
    long prefix = 0;
    bool absolute = false;
    const long volumesAt = out.Find(CString("\\Volumes\\"));
    if (volumesAt >= 0) {
        out = out.Mid(9);
        absolute = true;
    } else if (!t.absolutePaths.empty()) {
        const long p = FindInList(d, t.absolutePaths);
        absolute = p > 0;
        prefix = absolute ? p : 0;
    } else {
        const long p = FindInList(d, t.shieldedFolders);
        const CString from = d.Mid(p);
        if (from.Find(CString(":")) >= 0 && from.Find(CString("\\")) < 0 && from.Find(CString("/")) < 0) return;
        if (p > 0) {
            absolute = true;
            prefix = p;
        } else if (Length(d) > 0 && (d.GetAt(0) == u'.' || d.GetAt(0) == kColon)) {
            absolute = false;
        } else {
            long cut = d.Find(CString(":"));
            if (cut < 0) cut = d.Find(CString("\\"));
            if (cut < 0) cut = d.Find(CString("/"));
            absolute = cut >= 0 && IsVolumeName(t, d.Left(cut));
        }
    }
    if (!absolute) {
        out = Length(out) > 0 && out.GetAt(0) == kColon ? t.currentDir + out : t.currentDir + CString(":") + out;
        prefix = Length(t.currentDir);
    }
    const bool applyAppFolderMapping =
        t.appPathMapsToBaseDirPath.IsEmpty() || !out.Contains(t.appPathMapsToBaseDirPath, false);
    CString normal;
    if (!Normalise(out, prefix, false, normal, kColon)) {
        out = CString();
        return;
    }
    ApplyMappings(t, normal, out, applyAppFolderMapping);
    if (t.useLowerCasePaths) {
        CString lowered;
        DestroyCase(t, out, lowered, true);
        out = lowered;
    }
}

void FillVolumes(Tables& t, bool reset) {
    if (reset) t.volumes.clear();
    if (!t.volumes.empty()) return;
    for (short index = 1; index < 0x7FFF; ++index) {
        CString name;
        short volume = 0;
        if (CFileUtilities::GetIndVolume(index, name, volume) != 0) break;
        t.volumes.push_back(name);
    }
}

}  // namespace

// ---- objects -------------------------------------------------------------------

CMacFilePath::CMacFilePath() = default;

CMacFilePath::CMacFilePath(const CString& path, ConvertPathMode mode) { SetPath(path, mode); }

CMacFilePath::~CMacFilePath() = default;

void CMacFilePath::SetPath(const CString& path, ConvertPathMode mode) {
    UpdateVolumeList(false);
    Tables& t = T();
    CString resolved;
    bool belowDataImage = false;
    {
        std::shared_lock<TablesLock> hold(t.lock);
        switch (mode) {
        case kConvertPathNone: mConvert = false; break;
        case kConvertPath: mConvert = true; break;
        case kConvertPathIfLibraryConverts: mConvert = t.libraryConvertsPaths; break;
        default: break;
        }
        if (path.IsEmpty()) {
            mTranslatedPath.Clear();
            mFile.SetAsUnspecified();
            return;
        }
        Translate(t, mConvert, path, mTranslatedPath);
        belowDataImage = FindInList(mTranslatedPath, t.dataDMGVolumes) != 0;
    }
    // Too long to convert: no file rather than a shortened one.
    if (mTranslatedPath.IsEmpty()) {
        mFile.SetAsUnspecified();
        return;
    }
    resolved = mTranslatedPath;
    if (!belowDataImage) CFileUtilities::ResolveAliasPath(resolved);
    if (mFile.SetFullPath(resolved, kCFURLHFSPathStyle) != 0) mFile.SetAsUnspecified();
}

void CMacFilePath::TranslatePath(const CString& in, CString& out) const {
    Tables& t = T();
    std::shared_lock<TablesLock> hold(t.lock);
    Translate(t, mConvert, in, out);
}

// ---- static steps --------------------------------------------------------------

void CMacFilePath::NormalisePath(const CString& in, long prefixLength, bool alwaysTrailing, CString& out,
                                 unsigned short separator) {
    CString result;
    if (!Normalise(in, prefixLength, alwaysTrailing, result, static_cast<char16_t>(separator))) result.Clear();
    out = result;
}

void CMacFilePath::DigestDOSPath(const CString& in, CString& out) {
    CString result;
    if (!Digest(in, result)) result.Clear();
    out = result;
}

bool CMacFilePath::PathAsHFS(CString& path) {
    CString normal;
    NormalisePath(path, 0, false, normal, ':');
    if (normal == path) return false;
    path = normal;
    return true;
}

long CMacFilePath::FindPathInList(const CString& path, const std::vector<CString>& list) {
    return FindInList(path, list);
}

void CMacFilePath::ApplyMappingsToPath(const CString& in, const CString& separator, CString& out,
                                       bool applyAppFolderMapping) {
    (void)separator;  // always ":" on this layer
    Tables& t = T();
    std::shared_lock<TablesLock> hold(t.lock);
    ApplyMappings(t, in, out, applyAppFolderMapping);
}

void CMacFilePath::MapFileName(const CString& name, CString& out) {
    Tables& t = T();
    std::shared_lock<TablesLock> hold(t.lock);
    MapFile(t, name, out);
}

void CMacFilePath::MapExtension(const CString& name, CString& out) {
    Tables& t = T();
    std::shared_lock<TablesLock> hold(t.lock);
    MapExt(t, name, out);
}

bool CMacFilePath::MapDirectoryName(CString& path) {
    Tables& t = T();
    std::shared_lock<TablesLock> hold(t.lock);
    return MapDirectory(t, path);
}

void CMacFilePath::DestroyCaseInPath(const CString& in, CString& out, bool lower) {
    Tables& t = T();
    std::shared_lock<TablesLock> hold(t.lock);
    DestroyCase(t, in, out, lower);
}

// ---- configuration -------------------------------------------------------------

bool CMacFilePath::SetCurrentDir(const CString& path, bool asIs, ConvertPathMode mode) {
    Tables& t = T();
    bool result = true;
    if (asIs) {
        std::unique_lock<TablesLock> hold(t.lock);
        t.currentDir = path;
    } else if (path != CString(".")) {
        CMacFilePath converted(path, mode);  // takes the lock itself
        if (converted.GetFile().DirectoryExists()) {
            std::unique_lock<TablesLock> hold(t.lock);
            t.currentDir = converted.GetTranslatedPath();
        } else {
            result = false;
        }
    }
    std::unique_lock<TablesLock> hold(t.lock);
    StripOneTrailingColon(t.currentDir);
    return result;
}

CString& CMacFilePath::GetCurrentDir() { return T().currentDir; }

void CMacFilePath::AddAbsolutePath(const CString& path) {
    Tables& t = T();
    std::unique_lock<TablesLock> hold(t.lock);
    AddAbsolute(t, path);
}

void CMacFilePath::AddShieldedFolder(const CString& path) {
    Tables& t = T();
    CString normal;
    if (!Normalise(path, 0, true, normal, kColon)) return;
    std::unique_lock<TablesLock> hold(t.lock);
    t.shieldedFolders.push_back(normal);
}

void CMacFilePath::AddDataDMGVolumeName(const CString& path) {
    Tables& t = T();
    std::unique_lock<TablesLock> hold(t.lock);
    t.dataDMGVolumes.push_back(path);
    AddAbsolute(t, path);
}

void CMacFilePath::SetLibraryConvertsPaths(bool on) {
    Tables& t = T();
    std::unique_lock<TablesLock> hold(t.lock);
    t.libraryConvertsPaths = on;
}

void CMacFilePath::SetUseLowerCasePaths(bool on) {
    Tables& t = T();
    std::unique_lock<TablesLock> hold(t.lock);
    t.useLowerCasePaths = on;
}

void CMacFilePath::SetFileMappings(const CStringNoCaseMap& mappings) {
    Tables& t = T();
    std::unique_lock<TablesLock> hold(t.lock);
    t.fileMappings = mappings;
}

void CMacFilePath::SetExtensionMappings(const CStringNoCaseMap& mappings) {
    Tables& t = T();
    std::unique_lock<TablesLock> hold(t.lock);
    t.extensionMappings = mappings;
}

void CMacFilePath::AppendToCurrentFileMappings(const CString& from, const CString& to) {
    Tables& t = T();
    std::unique_lock<TablesLock> hold(t.lock);
    t.fileMappings.emplace(from, to);
}

void CMacFilePath::AppendToEditableFileMappings(const CString& from, const CString& to) {
    Tables& t = T();
    std::unique_lock<TablesLock> hold(t.lock);
    t.editableFileMappings.emplace(from, to);
}

void CMacFilePath::SetDirectoryMappings(const CStringNoCaseMap& mappings) {
    Tables& t = T();
    std::unique_lock<TablesLock> hold(t.lock);
    for (const auto& pair : mappings) t.directoryMappings.push_back(DirNames{pair.first, pair.second});
    SortDirectoryMappings(t);
}

void CMacFilePath::AppendToCurrentDirectoryMappings(const CString& from, const CString& to) {
    Tables& t = T();
    std::unique_lock<TablesLock> hold(t.lock);
    t.directoryMappings.push_back(DirNames{from, to});
    SortDirectoryMappings(t);
}

void CMacFilePath::SetAppFolderMapping(const CString& applicationFolder, const CString& targetFolder) {
    Tables& t = T();
    std::unique_lock<TablesLock> hold(t.lock);
    t.appPathOrig = applicationFolder;
    StripOneTrailingColon(t.appPathOrig);
    t.appPathMapsTo = targetFolder;
    StripOneTrailingColon(t.appPathMapsTo);
    AddAbsolute(t, t.appPathMapsTo);
    if (t.appPathOrig.IsEmpty() || !t.appPathMapsTo.StartsWith(t.appPathOrig, true)) return;
    CString remainder;
    if (!Normalise(t.appPathMapsTo.Mid(Length(t.appPathOrig)), 0, false, remainder, kColon)) return;
    for (long i = 1; i < Length(remainder); ++i)
        if (remainder.GetAt(i) == kColon) {
            t.appPathMapsToBaseDirPath = t.appPathOrig + remainder.Left(i);
            return;
        }
}

void CMacFilePath::SetResourceOverrideFolderPath(const CString& path) {
    Tables& t = T();
    std::unique_lock<TablesLock> hold(t.lock);
    t.resourcesOverridePath = path;
}

CString CMacFilePath::GetResourceOverrideFolderPath() {
    Tables& t = T();
    std::shared_lock<TablesLock> hold(t.lock);
    return t.resourcesOverridePath;
}

CString CMacFilePath::GetMasterSharedFolderPath() {
    Tables& t = T();
    std::shared_lock<TablesLock> hold(t.lock);
    return t.masterSharedPath;
}

void CMacFilePath::SetMasterSharedFolderPath(const CString& path) {
    Tables& t = T();
    std::unique_lock<TablesLock> hold(t.lock);
    t.masterSharedPath = path;
}

void CMacFilePath::UpdateVolumeList(bool reset) {
    Tables& t = T();
    {
        std::shared_lock<TablesLock> hold(t.lock);
        if (!reset && !t.volumes.empty()) return;
    }
    std::unique_lock<TablesLock> hold(t.lock);
    FillVolumes(t, reset);
}

void CMacFilePath::ResetTables() {
    Tables& t = T();
    std::unique_lock<TablesLock> hold(t.lock);
    t.currentDir.Clear();
    t.volumes.clear();
    t.absolutePaths.clear();
    t.shieldedFolders.clear();
    t.dataDMGVolumes.clear();
    t.fileMappings.clear();
    t.extensionMappings.clear();
    t.editableFileMappings.clear();
    t.directoryMappings.clear();
    t.appPathOrig.Clear();
    t.appPathMapsTo.Clear();
    t.appPathMapsToBaseDirPath.Clear();
    t.masterSharedPath.Clear();
    t.resourcesOverridePath.Clear();
    t.libraryConvertsPaths = false;
    t.useLowerCasePaths = false;
}
