#include "Carbon/Files/CFile.h"

#include <climits>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "Carbon/Files/CFileList.h"
#include "Carbon/Files/CFileServer.h"
#include "Carbon/Files/CFileSystem.h"
#include "Carbon/Files/CFileUtilities.h"
#include "System/CSystemUtilities.h"

namespace {

const CString& EmptyText() {
    static const CString* const empty = new CString();
    return *empty;
}

UniChar SeparatorFor(CFURLPathStyle style) {
    switch (style) {
    case kCFURLHFSPathStyle: return ':';
    case kCFURLWindowsPathStyle: return '\\';
    default: return '/';
    }
}

// The folder that holds the application: the running executable's path cut
// after its last ".app" folder (a bundle), else the executable itself; its
// parent is the base of relative paths.
CFURLRef MakeApplicationFolderURL(CFAllocatorRef allocator) {
    char buffer[PATH_MAX + 1];
    ssize_t length = readlink("/proc/self/exe", buffer, PATH_MAX);
    if (length <= 0) return nullptr;
    buffer[length] = 0;
    CString path(buffer, length, kCFStringEncodingUTF8);
    CString lower = path.GetLower();
    long bundleEnd = -1;
    for (long at = lower.Find(CString(".app")); at >= 0; at = lower.Find(CString(".app"), at + 1)) {
        long end = at + 4;
        if (end == lower.GetUTF16CodeUnitCount() || lower.GetAt(end) == '/') bundleEnd = end;
    }
    if (bundleEnd > 0) path = path.Left(bundleEnd);
    CFURLRef app = CFURLCreateWithFileSystemPath(allocator, path.GetCFString(), kCFURLPOSIXPathStyle, false);
    if (!app) return nullptr;
    CFURLRef folder = CFURLCreateCopyDeletingLastPathComponent(allocator, app);
    CFRelease(app);
    return folder;
}

// Made once; the executable does not move while it runs.
CFURLRef GetApplicationFolderURL() {
    static const CFURLRef folder = MakeApplicationFolderURL(CSystemUtilities::GetCFAllocator());
    return folder;
}

// ":a:b" -> "a/b"; each further ':' climbs one folder ("::a" -> "../a"); a
// '/' inside an HFS name is ':' in POSIX.
CString RelativeHFSToPOSIX(const CString& hfs) {
    CString rest = hfs.Mid(1);
    if (rest.EndsWith(CString(":"))) rest.TrimRightCount(1);   // a folder's trailing separator
    if (rest.IsEmpty()) return CString(".");
    std::vector<CString> components = rest.Split(CString(":"));
    CString posix;
    for (const CString& component : components) {
        CString name = component;
        if (name.IsEmpty()) name = CString("..");
        else name.ReplaceAll(CString("/"), CString(":"));
        if (!posix.IsEmpty()) posix.Append(CString("/"));
        posix.Append(name);
    }
    return posix;
}

}  // namespace

// ---------------------------------------------------------------------------
// construction and handle ownership

CFile::CFile() = default;

CFile::CFile(const CString& path, CFURLPathStyle style) {
    SetFullPath(path, style);
}

CFile::CFile(const NFile& file) {
    if (file.IsValid()) SetFullPath(CString(file.GetPath()), kCFURLPOSIXPathStyle);
}

CFile::CFile(const CFile& other) {
    NMutexLock lock(other.mLock);
    if (other.mHandle && other.mHandle->IsSpecified()) {
        other.mHandle->Retain();
        mHandle = other.mHandle;
    }
}

CFile::CFile(CFileHandle* handle) {
    TakeHandle(handle, false);
}

CFile::~CFile() {
    NMutexLock lock(mLock);
    DropHandle();
}

CFile& CFile::operator=(const CFile& other) {
    if (this == &other) return *this;
    CFileHandle* shared = nullptr;
    {
        NMutexLock lock(other.mLock);
        if (other.mHandle == mHandle) return *this;
        if (other.mHandle && other.mHandle->IsSpecified()) {
            other.mHandle->Retain();
            shared = other.mHandle;
        }
    }
    NMutexLock lock(mLock);
    DropHandle();
    mHandle = shared;
    if (mHandle) mHandle->Touched();
    return *this;
}

CFile& CFile::operator=(CFileHandle* handle) {
    NMutexLock lock(mLock);
    if (handle == mHandle) return *this;
    DropHandle();
    TakeHandle(handle, true);
    return *this;
}

void CFile::TakeHandle(CFileHandle* handle, bool touch) {
    mHandle = handle;
    if (!mHandle) return;
    mHandle->ClaimOwner(this);
    if (touch) mHandle->Touched();
}

// Closes our open data and gives our count back. The owner mark is cleared
// so that a later reference at this address is not taken for the owner.
void CFile::DropHandle() {
    if (!mHandle) return;
    if (mHandle->GetOwner() == this) {
        CloseData();
        mHandle->SetOwner(nullptr);
    }
    mHandle->Release();
    mHandle = nullptr;
}

void CFile::ResolveFile() const {
    NMutexLock lock(mLock);
    if (!mHandle || mHandle->GetOwner() == this) return;
    // A handle whose owner let go of it is claimed, as at construction.
    if (mHandle->ClaimOwner(this)) return;
    CFileHandle* duplicate = mHandle->Duplicate();
    if (!duplicate) return;
    duplicate->SetOwner(this);
    mHandle->Release();
    mHandle = duplicate;
    mHandle->Touched();
}

int CFile::CloseData() {
    if (!mHandle || mHandle->GetFileForkRef(0) == -1) return -43;
    mHandle->FlushFileFork(0);
    return mHandle->CloseFileFork(0);
}

// ---------------------------------------------------------------------------
// naming

int CFile::SetFullPath(const CString& path, CFURLPathStyle style) {
    CFAllocatorRef allocator = CSystemUtilities::GetCFAllocator();
    CFURLRef url = nullptr;
    bool absolutePOSIX = false;
    if (!path.IsEmpty()) {
        bool relative = (style == kCFURLPOSIXPathStyle && path.GetAt(0) != '/') ||
                        (style == kCFURLHFSPathStyle && path.GetAt(0) == ':');
        if (relative) {
            CFURLRef base = GetApplicationFolderURL();
            if (base) {
                CString relativePath = style == kCFURLHFSPathStyle ? RelativeHFSToPOSIX(path) : path;
                CFURLRef relativeURL = CFURLCreateWithFileSystemPathRelativeToBase(
                    allocator, relativePath.GetCFString(), kCFURLPOSIXPathStyle, false, base);
                if (relativeURL) {
                    url = CFURLCopyAbsoluteURL(relativeURL);
                    CFRelease(relativeURL);
                }
            }
        } else if (style == kCFURLPOSIXPathStyle) {
            absolutePOSIX = true;
            CFStringRef escaped = CFURLCreateStringByAddingPercentEscapes(
                allocator, path.GetCFString(), nullptr, CFSTR("$&+,:;=?@"), kCFStringEncodingUTF8);
            if (escaped) {
                CString text = CString("file://localhost") + CString(escaped, true);
                url = CFURLCreateWithString(allocator, text.GetCFString(), nullptr);
            }
        } else {
            url = CFURLCreateWithFileSystemPath(allocator, path.GetCFString(), style, false);
        }
    }

    NMutexLock lock(mLock);
    DropHandle();
    if (!url) return -43;
    CFileHandle* handle =
        CFileServer::GetFileServer()->ResolveFileReference(url, absolutePOSIX ? path.GetCFString() : nullptr);
    CFRelease(url);
    if (!handle) return -43;
    handle->SetOwner(this);
    mHandle = handle;
    mHandle->Touched();
    return 0;
}

int CFile::SetCFURL(CFURLRef url, bool release) {
    CFileHandle* handle = url ? CFileServer::GetFileServer()->ResolveFileReference(url, nullptr) : nullptr;
    if (url && release) CFRelease(url);
    NMutexLock lock(mLock);
    DropHandle();
    if (!handle) return -43;
    handle->SetOwner(this);
    mHandle = handle;
    mHandle->Touched();
    return mHandle->Exists() ? 0 : -43;
}

void CFile::SetAsUnspecified() {
    NMutexLock lock(mLock);
    DropHandle();
}

bool CFile::IsSpecified() const {
    return mHandle && mHandle->IsSpecified();
}

CFURLRef CFile::CopyCFURL() const {
    if (!mHandle || !mHandle->GetCFURL()) return nullptr;
    return CFURLCopyAbsoluteURL(mHandle->GetCFURL());
}

const CString& CFile::GetFullPath(CFURLPathStyle style) const {
    if (!mHandle) return EmptyText();
    // The handle keeps one cache per known style; any other style is '/'-separated.
    if (style < kCFURLPOSIXPathStyle || style > kCFURLWindowsPathStyle) style = kCFURLPOSIXPathStyle;
    CString& path = mHandle->GetFullPath(style);
    if (path.IsEmpty()) return path;
    UniChar separator = SeparatorFor(style);
    if (path.GetAt(path.GetUTF16CodeUnitCount() - 1) != separator && mHandle->DirectoryExists() &&
        !(style == kCFURLPOSIXPathStyle && mHandle->IsSymbolicLink()))
        path.Append(CString(static_cast<unsigned short>(separator)));
    return path;
}

NString CFile::GetPath(CFURLPathStyle style) const {
    return GetFullPath(style);
}

const CString& CFile::GetFileName() const {
    if (!mHandle) return EmptyText();
    return mHandle->GetFileName();
}

CFile::operator NFile() const {
    return NFile(GetPath(kCFURLPOSIXPathStyle));
}

CString CFile::GetDisplayName() const {
    return GetFileName();
}

const CString& CFile::GetExtension() const {
    CFileUtilities::GetExtensionFromPath(GetFileName(), mExtension, kCFURLPOSIXPathStyle);
    return mExtension;
}

CFile CFile::GetAppendedExtension(const CString& suffix) const {
    // Without a path the suffix alone would read as a path relative to the
    // application's folder.
    if (!IsSpecified()) return CFile();
    CString path = GetFullPath(kCFURLPOSIXPathStyle);
    if (path.GetUTF16CodeUnitCount() > 1 && path.EndsWith(CString("/"))) path.TrimRightCount(1);
    return CFile(path + suffix, kCFURLPOSIXPathStyle);
}

CFile CFile::GetChild(const CString& name) const {
    if (!mHandle) return CFile();
    return CFile(mHandle->GetDirectoryChild(name));
}

CFile CFile::GetParent() const {
    if (!mHandle) return CFile();
    return CFile(mHandle->GetFileParent());
}

CFileSystemIterator* CFile::GetFileIterator() const {
    return mHandle ? mHandle->CreateFileIterator() : nullptr;
}

short CFile::GetVolRefNum() const {
    return mHandle ? mHandle->GetFileVolumeRefNum() : -1;
}

bool CFile::operator==(const CFile& other) const {
    if (this == &other) return true;
    if (!mHandle || !other.mHandle) return false;
    return *mHandle == *other.mHandle;
}

bool CFile_Less::operator()(const CFile& a, const CFile& b) const {
    int names = a.GetFileName().CompareNoCase(b.GetFileName());
    if (names != 0) return names < 0;
    return a.GetFullPath(kCFURLPOSIXPathStyle).CompareNoCase(b.GetFullPath(kCFURLPOSIXPathStyle)) < 0;
}

// ---------------------------------------------------------------------------
// kind and existence

bool CFile::Exists() const { return mHandle && mHandle->Exists(); }
bool CFile::FileExists() const { return mHandle && mHandle->FileExists(); }
bool CFile::DirectoryExists() const { return mHandle && mHandle->DirectoryExists(); }
bool CFile::IsSymbolicLink() const { return mHandle && mHandle->IsSymbolicLink(); }
bool CFile::IsAlias() const { return mHandle && mHandle->IsAlias(); }
bool CFile::IsVisible() const { return !mHandle || mHandle->IsVisible(); }
bool CFile::IsArchived() const { return mHandle && mHandle->IsArchived(); }
bool CFile::IsCompressed() const { return mHandle && mHandle->IsCompressed(); }

// ---------------------------------------------------------------------------
// changing the file system

int CFile::CreateNewDirectory() {
    ResolveFile();
    if (!mHandle) return -43;
    int status = mHandle->CreateDirectory();
    mHandle->Touched();
    return status;
}

int CFile::CreateNewFile() {
    ResolveFile();
    if (!mHandle) return -43;
    int status = mHandle->CreateFileFork(0, -1);
    mHandle->Touched();
    return status;
}

int CFile::CopyTo(const CFile& destination) const {
    ResolveFile();
    if (!mHandle || !destination.mHandle) return -43;
    return CFileServer::GetFileServer()->CopyTo(mHandle, destination.mHandle);
}

int CFile::MoveTo(const CFile& destination) {
    ResolveFile();
    if (!mHandle || !destination.IsSpecified()) return -43;
    int status = CFileServer::GetFileServer()->MoveTo(mHandle, destination.mHandle);
    mHandle->Touched();
    return status;
}

int CFile::Rename(const CString& newName, bool replaceExisting) {
    ResolveFile();
    if (!mHandle) return -43;
    int status = mHandle->RenameFile(newName, replaceExisting);
    mHandle->Touched();
    return status;
}

int CFile::Delete(bool recursive) {
    ResolveFile();
    if (!mHandle || !mHandle->GetFileSystem()) return -43;
    // A link to a folder is removed itself; emptying it would empty the
    // folder it points to.
    if (recursive && mHandle->IsSymbolicLink()) recursive = false;
    return mHandle->GetFileSystem()->Delete(mHandle, recursive);
}

// Walks over folder trees never go through symbolic links: a link may point
// outside the tree or back up into it.
static bool IsRealFolder(const CFile& entry) {
    return entry.DirectoryExists() && !entry.IsSymbolicLink();
}

int CFile::DeleteDirectoryContents() {
    ResolveFile();
    if (!mHandle) return -43;
    if (DirectoryExists()) CloseDirectoryContents();
    int status = 0;
    CFileList entries(*this, false);
    for (CFile& entry : entries) {
        if (IsRealFolder(entry)) entry.DeleteDirectoryContents();
        entry.ResolveFile();
        status = entry.mHandle && entry.mHandle->GetFileSystem()
                     ? entry.mHandle->GetFileSystem()->Delete(entry.mHandle, false)
                     : -43;
    }
    return status;
}

void CFile::CloseDirectoryContents() {
    CFileList entries(*this, false);
    for (CFile& entry : entries) {
        if (IsRealFolder(entry))
            entry.CloseDirectoryContents();
        else
            entry.Close();
    }
}

// ---------------------------------------------------------------------------
// information

CDateTime CFile::GetModificationDate() const {
    return mHandle ? mHandle->GetModificationDate() : CDateTime();
}

int CFile::GetFileInfo(FileInfo& info) const {
    if (!mHandle) return -43;
    FSCatalogInfo catalog;
    std::memset(&catalog, 0, sizeof catalog);
    int status = mHandle->GetFileInfo(kFSCatInfoFinderInfo, catalog);
    if (status == 0) std::memcpy(&info, catalog.finderInfo, sizeof info);
    return status;
}

int CFile::SetFileInfo(const FileInfo& info) {
    if (!mHandle) return -43;
    FSCatalogInfo catalog;
    std::memset(&catalog, 0, sizeof catalog);
    std::memcpy(catalog.finderInfo, &info, sizeof info);
    return mHandle->SetFileInfo(kFSCatInfoFinderInfo, catalog);
}

int CFile::GetFileInfo(unsigned int which, FSCatalogInfo& info) const {
    return mHandle ? mHandle->GetFileInfo(which, info) : -43;
}

int CFile::SetFileInfo(unsigned int which, const FSCatalogInfo& info) {
    return mHandle ? mHandle->SetFileInfo(which, info) : -43;
}

long long CFile::GetSize() const {
    return mHandle ? mHandle->GetFileForkSize(0, true) : 0;
}

long long CFile::GetSizeOnDisk() const {
    if (!mHandle) return 0;
    if (!(mHandle->DirectoryExists() && !mHandle->IsAlias() && !mHandle->IsSymbolicLink()))
        return mHandle->GetFileForkSize(0, false);
    long long total = 0;
    CFileSystemIterator* iterator = mHandle->CreateFileIterator();
    if (!iterator) return 0;
    CFileHandle* entry = nullptr;
    bool isFolder = false;
    while (iterator->Next(entry, isFolder)) total += CFile(entry).GetSizeOnDisk();
    delete iterator;
    return total;
}

int CFile::SetSize(long long size, unsigned short mode) {
    ResolveFile();
    return mHandle ? mHandle->SetFileForkSize(0, size, mode) : -43;
}

// ---------------------------------------------------------------------------
// data

short CFile::Open(short permission, bool create) {
    ResolveFile();
    return mHandle ? mHandle->OpenFileFork(0, permission, create) : -1;
}

bool CFile::IsOpen() const {
    return mHandle && mHandle->GetFileForkRef(0) != -1;
}

int CFile::Close() {
    ResolveFile();
    return CloseData();
}

int CFile::Flush() {
    ResolveFile();
    if (!IsOpen()) return -43;
    return mHandle->FlushFileFork(0);
}

long long CFile::GetPosition() const {
    ResolveFile();
    if (!IsOpen()) return -1;
    return mHandle->GetFileForkPos(0);
}

int CFile::SetPosition(long long offset, unsigned short mode) {
    ResolveFile();
    if (!IsOpen()) return -43;
    return mHandle->SetFileForkPos(0, offset, mode);
}

int CFile::ReadData(void* buffer, long long* count, long long offset, unsigned short mode) {
    ResolveFile();
    if (!IsOpen()) return -38;
    return mHandle->ReadFileFork(buffer, count, offset, mode);
}

int CFile::WriteData(const void* buffer, long long* count, long long offset, unsigned short mode,
                     bool truncate) {
    ResolveFile();
    if (!IsOpen()) return -38;
    return mHandle->WriteFileFork(buffer, count, offset, mode, truncate);
}

void CFile::ReadDataAsync(void* context, CFileAsyncCompletion completion, void* buffer, long long count,
                          long long offset, unsigned short mode) {
    ResolveFile();
    if (!IsOpen()) return;
    mHandle->ReadFileForkAsync(context, completion, buffer, count, offset, mode);
}

void CFile::WriteDataAsync(void* context, CFileAsyncCompletion completion, const void* buffer, long long count,
                           long long offset, unsigned short mode, bool truncate) {
    ResolveFile();
    if (!IsOpen()) return;
    mHandle->WriteFileForkAsync(context, completion, buffer, count, offset, mode, truncate);
}

// ---------------------------------------------------------------------------
// memory maps

short CFile::OpenMap(short permission) {
    ResolveFile();
    return mHandle ? static_cast<short>(mHandle->OpenFileMap(permission)) : -1;
}

unsigned char* CFile::MapPage(short map, long long offset, long long length, short permission) {
    ResolveFile();
    return mHandle ? static_cast<unsigned char*>(mHandle->MapFilePage(map, offset, length, permission)) : nullptr;
}

int CFile::UnmapPage(short map, unsigned char* page, long long length, short flags) {
    ResolveFile();
    return mHandle ? mHandle->UnmapFilePage(map, page, length, flags) : -43;
}

int CFile::CloseMap(short map) {
    ResolveFile();
    return mHandle ? mHandle->CloseFileMap(map) : -43;
}

// ---------------------------------------------------------------------------

StOpenDataFile::StOpenDataFile(CFile& file, short permission) : mFile(file) {
    if (!mFile.FileExists() && (permission & 2)) {
        mFile.ResolveFile();
        if (mFile.mHandle) {
            mFile.mHandle->CreateFileFork(0, -1);
            mFile.mHandle->Touched();
        }
    }
    if (mFile.Exists() && !mFile.IsOpen()) mOpened = mFile.Open(permission, false) != -1;
}

StOpenDataFile::~StOpenDataFile() {
    if (mOpened) mFile.Close();
}
