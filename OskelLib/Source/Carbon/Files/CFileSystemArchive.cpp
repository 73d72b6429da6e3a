#include "Carbon/Files/CFileSystemArchive.h"

CFileSystemArchive::CFileSystemArchive(CFURLRef archiveURL, CFURLRef mountURL, CFAllocatorRef allocator)
    : CFileSystem(mountURL, allocator),
      mArchiveURL(archiveURL ? static_cast<CFURLRef>(CFRetain(archiveURL)) : nullptr) {
    mArchiveFlag = true;
    mMovesFolders = false;
    mCopiesFolders = false;
}

CFileSystemArchive::~CFileSystemArchive() {
    RemoveAllMembers();
    if (mArchiveURL) CFRelease(mArchiveURL);
}

bool CFileSystemArchive::GetRelativePath(CFURLRef url, CString& relativePath) const {
    relativePath.Clear();
    if (!url) return false;
    CFURLRef absolute = CFURLCopyAbsoluteURL(url);
    CFStringRef text = absolute ? CFURLCopyFileSystemPath(absolute, kCFURLPOSIXPathStyle) : nullptr;
    if (absolute) CFRelease(absolute);
    if (!text) return false;
    const CString path(text, true);
    // The mount's own path is read as units made once: shared CStrings fill
    // their conversion buffers lazily and are not for several threads.
    const std::u16string& root = GetPathUnits();
    const long rootLength = static_cast<long>(root.size());
    const long length = path.GetUTF16CodeUnitCount();
    if (length < rootLength) return false;
    for (long i = 0; i < rootLength; ++i)
        if (path.GetAt(i) != root[static_cast<size_t>(i)]) return false;
    // "/" as the mount path ends with its own separator.
    const bool rootEndsWithSlash = rootLength > 0 && root.back() == u'/';
    long start = rootLength;
    if (length > rootLength && !rootEndsWithSlash) {
        if (path.GetAt(rootLength) != '/') return false;
        ++start;
    }
    long end = length;
    while (end > start && path.GetAt(end - 1) == '/') --end;
    if (end > start) relativePath = path.Mid(start, end - start);
    return true;
}

CFileHandle* CFileSystemArchive::CreateFileHandle(CFURLRef url) const {
    if (!mRoot || !url) return nullptr;
    if (mURL && CFEqual(url, mURL)) return mRoot->Duplicate();
    CString relativePath;
    if (!GetRelativePath(url, relativePath)) return nullptr;
    if (relativePath.IsEmpty()) return mRoot->Duplicate();
    const CFileHandleArchive* member = FindMember(relativePath);
    return member ? CreateMemberHandle(*member) : nullptr;
}

CFileHandle* CFileSystemArchive::CreateMemberHandle(const CFileHandleArchive& member) const {
    return member.Duplicate();
}

CFileHandle* CFileSystemArchive::CreateFileHandle(const FSRef&, const CString*) const { return nullptr; }

CFileHandleArchive* CFileSystemArchive::FindMember(const CString& relativePath) const {
    const auto found = mMembers.find(relativePath);
    return found == mMembers.end() ? nullptr : found->second;
}

bool CFileSystemArchive::AddMember(const CString& relativePath, CFileHandleArchive* member) {
    if (!member) return false;
    if (!mMembers.emplace(relativePath, member).second) {
        member->Release();
        return false;
    }
    return true;
}

void CFileSystemArchive::SetRoot(CFileHandleArchive* root) {
    if (mRoot) mRoot->Release();
    mRoot = root;
}

void CFileSystemArchive::RemoveAllMembers() {
    for (auto& entry : mMembers) entry.second->Release();
    mMembers.clear();
    SetRoot(nullptr);
}

// ---- folder iteration ----

CFileSystemArchive::CFileSystemIteratorArchive::CFileSystemIteratorArchive(const CFileSystemArchive* fileSystem,
                                                                           const CFileHandleArchive* folder)
    : mFileSystem(fileSystem), mFolder(const_cast<CFileHandleArchive*>(folder)) {
    mFolder->Retain();
    mPosition = mFolder->GetChildren().begin();
}

CFileSystemArchive::CFileSystemIteratorArchive::~CFileSystemIteratorArchive() { mFolder->Release(); }

bool CFileSystemArchive::CFileSystemIteratorArchive::Next(CFileHandle*& entry, bool& isFolder) {
    entry = nullptr;
    isFolder = false;
    const std::set<CString>& children = static_cast<const CFileHandleArchive*>(mFolder)->GetChildren();
    if (mPosition == children.end()) return false;
    const CFileHandleArchive* member = mFileSystem->FindMember(*mPosition);
    ++mPosition;
    if (!member) return false;
    isFolder = member->DirectoryExists();
    // A file goes through the file system, which may hand back a
    // decompressing handle in place of the stored bytes.
    entry = isFolder ? member->Duplicate() : mFileSystem->CreateFileHandle(member->GetCFURL());
    return entry != nullptr;
}
