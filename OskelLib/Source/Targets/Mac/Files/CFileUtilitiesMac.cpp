// The half of CFileUtilities that asks the host: volumes, the application
// bundle, standard folders, aliases, the trash and content exchange. On Linux
// volumes come from /proc/self/mountinfo and statfs, standard folders are XDG
// folders, aliases are symbolic links and the trash is the freedesktop trash.

#include <fcntl.h>

#include "System/StandardFolders.h"
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "Carbon/Files/CFileList.h"
#include "Carbon/Files/CFileServer.h"
#include "Carbon/Files/CFileUtilities.h"
#include "CoreFoundation/CFBundle.h"
#include "System/CSystemUtilities.h"

namespace {

constexpr CFURLPathStyle kPOSIX = kCFURLPOSIXPathStyle;
constexpr int kNoSuchVolumeErr = -35;

// Application group of the maker's shared container (team identifier, ".",
// group name).
const char kSharedApplicationGroup[] = "TZK4TEAM.com.tovrash.shared";

constexpr unsigned int FourCC(const char (&code)[5]) {
    return (static_cast<unsigned>(static_cast<unsigned char>(code[0])) << 24) |
           (static_cast<unsigned>(static_cast<unsigned char>(code[1])) << 16) |
           (static_cast<unsigned>(static_cast<unsigned char>(code[2])) << 8) |
           static_cast<unsigned>(static_cast<unsigned char>(code[3]));
}

CString Text(const std::string& utf8) {
    return CString(utf8.data(), static_cast<long>(utf8.size()), kCFStringEncodingUTF8);
}

std::string UTF8(const CString& text) {
    const char* utf8 = text.GetUTF8();
    return utf8 ? utf8 : "";
}

int Status(int result) { return CFileServer::PosixToStatus(result, errno); }

// Without a home folder the folders live below /tmp.
std::string HomeFolder() {
    const std::string home = platform::system::HomeFolder();
    return home.empty() ? "/tmp" : home;
}

std::string BaseFolder(const char* variable, const char* fallback) {
    const std::string folder = platform::system::XdgBaseFolder(variable, fallback);
    return folder.empty() ? "/tmp" + std::string(fallback) : folder;
}

std::string UserDirectory(const char* key, const char* fallback) {
    const std::string folder = platform::system::XdgUserFolder(key, fallback);
    return folder.empty() ? "/tmp" + std::string(fallback) : folder;
}

// ---- mount table ----

struct Mount {
    int id = 0;
    std::string point;
    std::string type;
    std::string source;
};

// mountinfo escapes space, tab, newline and backslash as \ooo.
std::string Unescape(const std::string& field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && std::isdigit(static_cast<unsigned char>(field[i + 1]))) {
            out += static_cast<char>(std::strtol(field.substr(i + 1, 3).c_str(), nullptr, 8));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

std::vector<Mount> Mounts() {
    std::vector<Mount> mounts;
    std::ifstream file("/proc/self/mountinfo");
    std::string line;
    while (std::getline(file, line)) {
        std::vector<std::string> fields;
        size_t start = 0;
        while (start < line.size()) {
            size_t end = line.find(' ', start);
            if (end == std::string::npos) end = line.size();
            fields.push_back(line.substr(start, end - start));
            start = end + 1;
        }
        size_t dash = 6;
        while (dash < fields.size() && fields[dash] != "-") ++dash;
        if (fields.size() < 5 || dash + 2 >= fields.size()) continue;
        Mount mount;
        mount.id = std::atoi(fields[0].c_str());
        mount.point = Unescape(fields[4]);
        mount.type = fields[dash + 1];
        mount.source = Unescape(fields[dash + 2]);
        mounts.push_back(mount);
    }
    return mounts;
}

// The volumes HFS paths can name: the root, then "/Volumes/<name>" mounts.
// A later mount over the same point hides the earlier one.
std::vector<Mount> NamedVolumes() {
    std::vector<Mount> all = Mounts();
    std::vector<Mount> volumes;
    auto add = [&](const Mount& mount) {
        for (Mount& have : volumes)
            if (have.point == mount.point) {
                have = mount;
                return;
            }
        volumes.push_back(mount);
    };
    for (const Mount& mount : all)
        if (mount.point == "/") add(mount);
    for (const Mount& mount : all) {
        if (mount.point.compare(0, 9, "/Volumes/") == 0 && mount.point.size() > 9 &&
            mount.point.find('/', 9) == std::string::npos)
            add(mount);
    }
    return volumes;
}

CString BootVolumeName() { return CString(CFURLCopyBootVolumeName(), true); }

CString VolumeName(const Mount& mount) {
    if (mount.point == "/") return BootVolumeName();
    return Text(mount.point.substr(mount.point.rfind('/') + 1));
}

bool FindMount(short volume, Mount& out) {
    if (volume >= 0) return false;
    for (const Mount& mount : Mounts())
        if (mount.id == -static_cast<int>(volume)) {
            out = mount;
            return true;
        }
    return false;
}

short VolumeOfPath(const std::string& path) {
    CFile file(Text(path), kPOSIX);
    return file.GetVolRefNum();
}

// ---- folders ----

bool IsLink(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// True when some folder along the existing path is a symbolic link.
bool ThroughLinks(const std::string& path) {
    char resolved[PATH_MAX];
    if (!realpath(path.c_str(), resolved)) return false;
    return path != resolved;
}

std::string ParentOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}


CFile Folder(const std::string& path, bool create) {
    CFile folder(Text(path), kPOSIX);
    if (create && !folder.DirectoryExists()) CFileUtilities::CreateFullPath(folder);
    return folder;
}

std::string HomeTrash() { return BaseFolder("XDG_DATA_HOME", "/.local/share") + "/Trash"; }

// The trash of a volume: the home trash when the volume holds it, else
// "$topdir/.Trash-$uid". Empty for an unknown volume.
std::string TrashOfVolume(short volume) {
    if (volume == kFolderDomainOnSystemDisk || volume == kFolderDomainOnAppropriateDisk ||
        volume == kFolderDomainUser || volume == kFolderDomainLocal || volume == kFolderDomainSystem)
        return HomeTrash();
    const std::string home = HomeTrash();
    std::string probe = home;
    struct stat info;
    while (probe != "/" && stat(probe.c_str(), &info) != 0) probe = ParentOf(probe);
    if (VolumeOfPath(probe) == volume) return home;
    Mount mount;
    if (!FindMount(volume, mount)) return std::string();
    return (mount.point == "/" ? std::string() : mount.point) + "/.Trash-" + std::to_string(getuid());
}

// Folder types this layer knows, by domain kind. Empty: unknown.
std::string StandardFolder(short domain, unsigned int type) {
    const bool user = domain == kFolderDomainUser;
    if (type == FourCC("trsh")) return std::string();  // handled by the caller
    if (type == FourCC("apps")) return user ? HomeFolder() + "/Applications" : "/opt";
    if (type == FourCC("sdat")) return "/var/tmp/Shared";
    if (type == FourCC("pref")) return user ? BaseFolder("XDG_CONFIG_HOME", "/.config") : "/etc/xdg";
    if (type == FourCC("asup")) return user ? BaseFolder("XDG_DATA_HOME", "/.local/share") : "/usr/local/share";
    if (type == FourCC("cach")) return user ? BaseFolder("XDG_CACHE_HOME", "/.cache") : "/var/cache";
    if (type == FourCC("temp")) {
        const char* tmp = std::getenv("TMPDIR");
        return tmp && tmp[0] == '/' ? tmp : "/tmp";
    }
    if (type == FourCC("dlib")) return user ? BaseFolder("XDG_DATA_HOME", "/.local/share") : "/usr/local/lib";
    if (type == FourCC("desk")) return UserDirectory("XDG_DESKTOP_DIR", "/Desktop");
    if (type == FourCC("docs")) return UserDirectory("XDG_DOCUMENTS_DIR", "/Documents");
    if (type == FourCC("down")) return UserDirectory("XDG_DOWNLOAD_DIR", "/Downloads");
    if (type == FourCC("cusr")) return HomeFolder();
    return std::string();
}

// Retried while unspecified.
struct CachedFolder {
    NMutex lock;
    CFile folder;
    template <typename Make>
    CFile Get(Make make) {
        NMutexLock hold(lock);
        if (!folder.IsSpecified() || !folder.DirectoryExists()) {
            CFile made = make();
            if (made.IsSpecified() && made.DirectoryExists()) folder = made;
            return made;
        }
        return folder;
    }
};

// "a/b" relative to the folder `from` (both absolute, no trailing '/').
std::string RelativePath(const std::string& target, const std::string& from) {
    auto split = [](const std::string& path) {
        std::vector<std::string> parts;
        size_t start = 1;
        while (start <= path.size()) {
            size_t end = path.find('/', start);
            if (end == std::string::npos) end = path.size();
            if (end > start) parts.push_back(path.substr(start, end - start));
            start = end + 1;
        }
        return parts;
    };
    std::vector<std::string> to = split(target), base = split(from);
    size_t same = 0;
    while (same < to.size() && same < base.size() && to[same] == base[same]) ++same;
    std::string out;
    for (size_t i = same; i < base.size(); ++i) out += "../";
    for (size_t i = same; i < to.size(); ++i) out += to[i] + (i + 1 < to.size() ? "/" : "");
    return out.empty() ? "." : out;
}

// Escapes a path for a .trashinfo "Path=" line (RFC 2396, '/' kept).
std::string EscapePath(const std::string& path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if (std::isalnum(c) || std::strchr("/-_.!~*'()", c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace

// ---- volumes -------------------------------------------------------------------

int CFileUtilities::GetIndVolume(short index, CString& name, short& volume) {
    const std::vector<Mount> volumes = NamedVolumes();
    if (index < 1 || static_cast<size_t>(index) > volumes.size()) return kNoSuchVolumeErr;
    const Mount& mount = volumes[static_cast<size_t>(index - 1)];
    if (mount.id <= 0 || mount.id >= 0x7FFF) return kNoSuchVolumeErr;
    name = VolumeName(mount);
    volume = static_cast<short>(-mount.id);
    return 0;
}

int CFileUtilities::GetVolumeInfo(short volume, VolumeInfo& info) {
    Mount mount;
    if (!FindMount(volume, mount)) return kNoSuchVolumeErr;
    struct statfs space;
    if (statfs(mount.point.c_str(), &space) != 0) return Status(-1);
    VolumeInfo result;
    result.name = VolumeName(mount);
    result.root = CFile(Text(mount.point), kPOSIX);
    result.totalBytes = static_cast<UInt64>(space.f_blocks) * static_cast<UInt64>(space.f_frsize);
    result.freeBytes = static_cast<UInt64>(space.f_bavail) * static_cast<UInt64>(space.f_frsize);
    result.media = GetVolumeMedia(result.root);
    info = result;
    return 0;
}

int CFileUtilities::GetVolumeInfo(const CFile& file, VolumeInfo& info) {
    return GetVolumeInfo(file.GetVolRefNum(), info);
}

// No disc-emulation drivers on Linux: optical file systems count as real
// discs, and anything on a loop device as a mounted disk image.
UInt32 CFileUtilities::GetVolumeMedia(const CFile& file) {
    if (!file.IsSpecified()) return kVolumeMediaOther;
    Mount mount;
    if (!FindMount(file.GetVolRefNum(), mount)) return kVolumeMediaOther;
    if (mount.source.compare(0, 9, "/dev/loop") == 0) return kVolumeMediaDiskImage;
    if (mount.type == "iso9660") return kVolumeMediaCD;
    if (mount.type == "udf") return kVolumeMediaDVD;
    return kVolumeMediaOther;
}

// ---- application and bundles ---------------------------------------------------

CFile CFileUtilities::GetApplicationFileForBundlePath(const CString& posixPath) {
    std::string path = UTF8(posixPath);
    std::string lower = path;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The outermost ".app" component (a whole component: "x.apple" is no
    // bundle), so helpers nested inside the bundle still give the game.
    size_t cut = std::string::npos;
    for (size_t at = lower.find(".app"); at != std::string::npos; at = lower.find(".app", at + 1)) {
        const size_t end = at + 4;
        if (end == lower.size() || lower[end] == '/') {
            cut = end;
            break;
        }
    }
    if (cut != std::string::npos) path.erase(cut);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path.empty() ? CFile() : CFile(Text(path), kPOSIX);
}

CFile CFileUtilities::GetApplicationFile() {
    static CachedFolder cache;
    return cache.Get([] {
        CFURLRef url = CFBundleCopyBundleURL(CFBundleGetMainBundle());
        if (!url) return CFile();
        CFile bundle;
        bundle.SetCFURL(url, true);
        return GetApplicationFileForBundlePath(bundle.GetFullPath(kPOSIX));
    });
}

CFile CFileUtilities::GetFileInAppFolder(const CString& name) {
    CFile app = GetApplicationFile();
    return app.IsSpecified() ? app.GetParent().GetChild(name) : CFile();
}

CFile CFileUtilities::GetFileInResourcesOrAppFolder(const CString& name) {
    CFile resource = GetBundleResource(nullptr, name, CString(), CString());
    if (resource.IsSpecified() && resource.Exists()) return resource;
    CFile inResources = GetBundleResourcesFolder(nullptr).GetChild(name);
    if (inResources.IsSpecified() && inResources.Exists()) return inResources;
    return GetFileInAppFolder(name);
}

CFile CFileUtilities::GetBundleResource(CFBundleRef bundle, const CString& name, const CString& type,
                                       const CString& subFolder) {
    if (!bundle) bundle = CFBundleGetMainBundle();
    if (!bundle || name.IsEmpty()) return CFile();
    CFURLRef url = CFBundleCopyResourceURL(bundle, name.GetCFString(), type.IsEmpty() ? nullptr : type.GetCFString(),
                                           subFolder.IsEmpty() ? nullptr : subFolder.GetCFString());
    CFile file;
    if (url) file.SetCFURL(url, true);
    return file;
}

CFile CFileUtilities::GetBundleResource(const CString& name, const CString& type, const CString& subFolder) {
    return GetBundleResource(nullptr, name, type, subFolder);
}

CFile CFileUtilities::GetBundleResourcesFolder(CFBundleRef bundle) {
    if (!bundle) bundle = CFBundleGetMainBundle();
    CFile folder;
    if (CFURLRef url = bundle ? CFBundleCopyResourcesDirectoryURL(bundle) : nullptr) folder.SetCFURL(url, true);
    return folder;
}

CFile CFileUtilities::GetApplicationFrameworksFolder() {
    CFBundleRef bundle = CFBundleGetMainBundle();
    CFile folder;
    if (CFURLRef url = bundle ? CFBundleCopyPrivateFrameworksURL(bundle) : nullptr) folder.SetCFURL(url, true);
    return folder;
}

CString CFileUtilities::GetProgramBinary() {
    char buffer[PATH_MAX + 1];
    const ssize_t length = readlink("/proc/self/exe", buffer, PATH_MAX);
    return length > 0 ? Text(std::string(buffer, static_cast<size_t>(length))) : CString();
}

CString CFileUtilities::GetBundleInfoPListKeyValue(CFBundleRef bundle, const CString& key) {
    return GetBundleInfoPListKeyValue(bundle, key.GetCFString());
}

CString CFileUtilities::GetBundleInfoPListKeyValue(CFBundleRef bundle, CFStringRef key) {
    if (!bundle) bundle = CFBundleGetMainBundle();
    if (!bundle || !key) return CString();
    CFTypeRef value = CFBundleGetValueForInfoDictionaryKey(bundle, key);
    if (!value || CFGetTypeID(value) != CFStringGetTypeID()) return CString();
    return CString(static_cast<CFStringRef>(value));
}

CFile CFileUtilities::FindExecutable(const CFile& bundleFolder, ExecutableType type) {
    if (!bundleFolder.IsSpecified()) return CFile();
    CString wanted;
    CFile folder;
    switch (type) {
    case kExecutableClassic: folder = bundleFolder.GetChild(CString("Contents")).GetChild(CString("MacOSClassic")); break;
    case kExecutableMacByType:
    case kExecutableMacByName: folder = bundleFolder.GetChild(CString("Contents")).GetChild(CString("MacOS")); break;
    default: return CFile();
    }
    if (type == kExecutableMacByName) {
        CFURLRef url = bundleFolder.CopyCFURL();
        CFBundleRef bundle = url ? CFBundleCreate(CSystemUtilities::GetCFAllocator(), url) : nullptr;
        if (url) CFRelease(url);
        wanted = GetBundleInfoPListKeyValue(bundle ? bundle : CFBundleGetMainBundle(), kCFBundleExecutableKey);
        if (bundle) CFRelease(bundle);
        if (wanted.IsEmpty()) return CFile();
    }
    CFileList entries(folder, false);
    for (const CFile& entry : entries) {
        if (type == kExecutableMacByName) {
            if (entry.GetFileName() == wanted) return entry;
        } else {
            const std::string path = CFileUtilities::PosixPathOf(entry);
            struct stat info;
            if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0)
                return entry;
        }
    }
    return CFile();
}

CFile CFileUtilities::FindMacExecutable(const CFile& bundleFolder, ExecutableType type) {
    return FindExecutable(bundleFolder, type);
}

// ---- standard folders ----------------------------------------------------------

CFile CFileUtilities::FindFolder(short domain, unsigned int folderType, bool create, const CString& subFolder) {
    CFile folder;
    if (folderType == FourCC("trsh")) {
        const std::string trash = TrashOfVolume(domain);
        if (trash.empty()) return CFile();
        // A Mac volume always has its trash; the freedesktop one is made on
        // first use, with both of its folders.
        Folder(trash + "/info", true);
        folder = Folder(trash + "/files", true);
    } else {
        const std::string path = StandardFolder(domain, folderType);
        if (path.empty()) return CFile();
        folder = Folder(path, create);
    }
    if (!folder.DirectoryExists()) return CFile();
    return subFolder.IsEmpty() ? folder : folder.GetChild(subFolder);
}

CFile CFileUtilities::GetApplicationsFolder() {
    static CachedFolder cache;
    return cache.Get([] { return FindFolder(kFolderDomainOnSystemDisk, FourCC("apps"), true, CString()); });
}

CFile CFileUtilities::GetSharedFolder() {
    static CachedFolder cache;
    return cache.Get([] { return FindFolder(kFolderDomainLocal, FourCC("sdat"), true, CString()); });
}

CFile CFileUtilities::GetSandboxedSharedFolder() {
    static CachedFolder cache;
    return cache.Get([] {
        return Folder(BaseFolder("XDG_DATA_HOME", "/.local/share") + "/Group Containers/" + kSharedApplicationGroup,
                      true);
    });
}

CFile CFileUtilities::GetTrashFolder(short volume) { return FindFolder(volume, FourCC("trsh"), false, CString()); }

CFile CFileUtilities::GetTrashFolder(const CFile& file) { return GetTrashFolder(file.GetVolRefNum()); }

// ---- aliases, trash and exchange -----------------------------------------------

bool CFileUtilities::CreateBookmarkAliasToFile(const CFile& target, CFile& aliasFile, const CFile* relativeTo) {
    if (!target.IsSpecified() || !aliasFile.IsSpecified() || !target.Exists()) return false;
    const std::string targetPath = CFileUtilities::PosixPathOf(target);
    const std::string aliasPath = CFileUtilities::PosixPathOf(aliasFile);
    struct stat info;
    if (lstat(aliasPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return false;
    // Relative to a given location the link text is relative, so the two
    // move together.
    const std::string text =
        relativeTo && relativeTo->IsSpecified() ? RelativePath(targetPath, ParentOf(aliasPath)) : targetPath;
    // Written beside the alias and renamed over it: an existing alias is
    // replaced in one step.
    const std::string temporary = aliasPath + ".alias-" + std::to_string(getpid());
    unlink(temporary.c_str());
    if (symlink(text.c_str(), temporary.c_str()) != 0) return false;
    if (rename(temporary.c_str(), aliasPath.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    aliasFile.SetFullPath(Text(aliasPath), kPOSIX);
    return true;
}

bool CFileUtilities::ResolveAlias(CFile& file) {
    if (!file.IsSpecified() || file.IsArchived()) return false;
    const std::string path = CFileUtilities::PosixPathOf(file);
    if (!IsLink(path)) return false;
    std::vector<char> buffer(PATH_MAX + 1);
    const ssize_t length = readlink(path.c_str(), buffer.data(), PATH_MAX);
    if (length <= 0) return false;
    std::string target(buffer.data(), static_cast<size_t>(length));
    if (target[0] != '/') target = ParentOf(path) + "/" + target;
    char resolved[PATH_MAX];
    // A bookmark to nothing does not resolve.
    if (!realpath(target.c_str(), resolved)) return false;
    return file.SetFullPath(Text(resolved), kPOSIX) == 0;
}

bool CFileUtilities::ResolveAliasPath(CString& hfsPath) {
    if (hfsPath.IsEmpty()) return false;
    CFile file(hfsPath, kCFURLHFSPathStyle);
    if (!file.IsSpecified()) return false;
    const std::string posix = CFileUtilities::PosixPathOf(file);
    if (IsLink(posix)) {
        if (!ResolveAlias(file)) return false;
        hfsPath = file.GetFullPath(kCFURLHFSPathStyle);
        return true;
    }
    // The kernel follows links inside a path that the Mac would stop at: an
    // existing path counts as plain only when no link lies along it.
    if (file.Exists() && !ThroughLinks(posix)) return false;
    // Split off the last component (one trailing ':' ignored).
    CString path = hfsPath;
    if (path.GetUTF16CodeUnitCount() > 1 && path.GetAt(path.GetUTF16CodeUnitCount() - 1) == ':')
        path.TrimRightCount(1);
    long colon = -1;
    for (long i = path.GetUTF16CodeUnitCount() - 1; i >= 0; --i)
        if (path.GetAt(i) == ':') {
            colon = i;
            break;
        }
    if (colon <= 0) return false;
    CString parent = path.Left(colon);
    const CString name = path.Mid(colon + 1);
    if (name.IsEmpty() || !ResolveAliasPath(parent)) return false;
    CFile child = CFile(parent, kCFURLHFSPathStyle).GetChild(name);
    if (!child.IsSpecified()) return false;
    if (IsLink(CFileUtilities::PosixPathOf(child))) {
        if (!ResolveAlias(child)) return false;
    } else if (!child.Exists()) {
        return false;
    }
    hfsPath = child.GetFullPath(kCFURLHFSPathStyle);
    return true;
}

int CFileUtilities::MoveFileToTrash(CFile& file) {
    if (!file.IsSpecified() || !file.Exists()) return kFileNotFoundErr;
    CFile trash = GetTrashFolder(kFolderDomainOnSystemDisk);
    if (!trash.IsSpecified() || !trash.DirectoryExists()) return kFileNotFoundErr;
    CFile placeholder = GenerateUniqueName(trash, file.GetFileName(), false, false);
    if (!placeholder.IsSpecified()) return kFileNotFoundErr;
    const std::string original = CFileUtilities::PosixPathOf(file);
    const std::string trashed = CFileUtilities::PosixPathOf(placeholder);
    const std::string name = trashed.substr(trashed.rfind('/') + 1);
    // The freedesktop record of where the item came from, made first and
    // exclusively: it reserves the name.
    const std::string infoPath = ParentOf(CFileUtilities::PosixPathOf(trash)) + "/info/" + name + ".trashinfo";
    const int infoFD = open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (infoFD == -1) return Status(-1);
    char date[32] = {};
    const time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    const std::string record = "[Trash Info]\nPath=" + EscapePath(original) + "\nDeletionDate=" + date + "\n";
    const bool written = write(infoFD, record.data(), record.size()) == static_cast<ssize_t>(record.size());
    close(infoFD);
    auto undo = [&](int status) {
        unlink(infoPath.c_str());
        return status;
    };
    if (!written) return undo(kFileIOErr);
    int status = placeholder.CreateNewFile();
    if (status != 0) return undo(status);
    FileInfo finder;
    if (file.GetFileInfo(finder) == 0) placeholder.SetFileInfo(finder);  // no Finder record on Linux: best effort
    status = ExchangeWith(file, placeholder);
    const int error = errno;
    if (status == 0) return file.Delete(false);
    // File systems without an exchange still allow a plain move in place of the placeholder.
    if (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP) {
        if (rename(original.c_str(), trashed.c_str()) == 0) return 0;
        status = Status(-1);
    }
    unlink(trashed.c_str());
    return undo(status);
}

int CFileUtilities::ExchangeWith(const CFile& a, const CFile& b) {
    if (!a.IsSpecified() || !b.IsSpecified()) return kFileParamErr;
    const std::string first = CFileUtilities::PosixPathOf(a), second = CFileUtilities::PosixPathOf(b);
    return Status(renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE));
}
