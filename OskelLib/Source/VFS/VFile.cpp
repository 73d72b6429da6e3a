#include "VFS/VFile.h"

#include <unistd.h>

#include <cstring>
#include <string>

#include "Carbon/Files/CFileList.h"
#include "Carbon/Files/CFileTypes.h"
#include "Carbon/Files/CFileUtilities.h"
#include "Carbon/Files/CMacFilePath.h"
#include "Carbon/Text/CString.h"
#include "VFS/COskelVFS.h"

namespace {

CString Wide(const NString& text) { return CString(text.GetUTF8(), -2, kCFStringEncodingUTF8); }

bool EqualNoCaseASCII(const char* a, const std::string& b) {
    if (std::strlen(a) != b.size()) return false;
    for (std::size_t i = 0; i < b.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// The file layer writes existing folders with a trailing '/'.
std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

VFile::VFile(COskelVFS* fileSystem, const OskelVFS_VFile_t* node, NString subpath, VFileType type)
    : mFileSystem(fileSystem), mNode(node), mSubpath(std::move(subpath)), mType(type) {}

VFile::~VFile() = default;

VFile VFile::LegacyVFile(const NString& path) {
    VFile file;
    file.mLegacyPath = path;
    file.mType = kVFileLegacy;
    file.FindLegacyFile();
    return file;
}

void VFile::ClearCaches() const {
    mName = NString();
    mSystemFile = CFile();
    mSystemPath = NString();
}

bool VFile::Backtrack(const OskelVFS_VFile_t*& node, NString& subpath) {
    while (node && !node->systemLink) {
        if (!node->parent) return false;  // the root has no link: climbed past it
        const NString name(node->name ? node->name : "");
        subpath = subpath.IsEmpty() ? name : name + NString("\\") + subpath;
        node = node->parent;
    }
    return node != nullptr;
}

void VFile::FindSystemFile() const {
    if (mSystemFile.IsSpecified()) return;
    if (mType == kVFileGhost) return;
    if (mType == kVFileLegacy) return FindLegacyFile();
    if (!mNode || !mFileSystem) return;
    const NString path = mFileSystem->SystemPathOf(mNode, mSubpath);
    if (path.IsEmpty()) return;  // the sub-path climbs out of the mapped folder
    mSystemPath = path;
    mSystemFile = CFile(Wide(path), kCFURLPOSIXPathStyle);
}

void VFile::FindLegacyFile() const {
    const CMacFilePath converted(Wide(mLegacyPath), kConvertPath);
    mSystemFile = converted.GetFile();
    mSystemPath = mSystemFile.IsSpecified()
                      ? NString(WithoutTrailingSlash(mSystemFile.GetPath(kCFURLPOSIXPathStyle).GetString()))
                      : NString();
}

bool VFile::IsDirectory() const {
    if (mType == kVFileGhost) return GetFileInfo().exists;
    FindSystemFile();
    return mSystemFile.IsSpecified() && mSystemFile.DirectoryExists();
}

bool VFile::Exists() const { return GetFileInfo().exists; }

bool VFile::IsWriteable() const {
    if (mType == kVFileGhost) return true;
    FindSystemFile();
    if (!mSystemFile.IsSpecified() || mSystemPath.IsEmpty()) return false;
    return access(mSystemPath.GetUTF8(), W_OK) == 0;
}

VFileInfo VFile::GetFileInfo() const {
    if (mType == kVFileGhost) return COskelVFS::GetDefaultGhostInfo();
    FindSystemFile();
    VFileInfo info;
    if (!mSystemFile.IsSpecified()) {
        CDateTime now;
        now.GetTimeNow();
        info.creationDate = info.accessDate = info.modificationDate = now;
        return info;
    }
    info.exists = mSystemFile.Exists();
    if (info.exists) {
        FSCatalogInfo catalog{};
        if (mSystemFile.GetFileInfo(kFSCatInfoCreateDate | kFSCatInfoAccessDate | kFSCatInfoContentMod, catalog) ==
            0) {
            info.creationDate = CDateTime(catalog.createDate);
            info.accessDate = CDateTime(catalog.accessDate);
            info.modificationDate = CDateTime(catalog.contentModDate);
        }
    }
    return info;
}

VFileList VFile::GetChildren() const {
    VFileList list;
    if (mType != kVFileGhost) {
        FindSystemFile();
        if (!mSystemFile.IsSpecified() || !mSystemFile.DirectoryExists()) return list;
    }
    if (mSubpath.IsEmpty() && mType != kVFileLegacy && mNode) {
        for (std::uint64_t i = 0; i < mNode->childCount; ++i) {
            const OskelVFS_VFile_t& child = mNode->children[i];
            if (!child.systemLink || mType == kVFileGhost) list.push_back(GetChild(NString(child.name)));
        }
        if (mType == kVFileGhost) return list;
    }
    const CFileList entries(mSystemFile, false);
    for (const CFile& entry : entries) {
        NString name = NString(WithoutTrailingSlash(NString(entry.GetFileName()).GetString()));
        if (mFileSystem) name = mFileSystem->MakeVirtualSubpath(name);
        list.push_back(GetChild(name));
    }
    return list;
}

NString VFile::GetVirtualPath() const {
    if (mFileSystem) return COskelVFS::FullpathOf(mNode, mSubpath);
    return mLegacyPath;
}

void VFile::SetVirtualPath(const NString& path) {
    if (mType == kVFileLegacy) {
        mLegacyPath = path;
        ClearCaches();
    } else if (mFileSystem) {
        *this = mFileSystem->GetFile(path);
    }
}

void VFile::SetVirtualPath(const NString& path, COskelVFS* fileSystem) {
    if (fileSystem)
        *this = fileSystem->GetFile(path);
    else
        SetVirtualPath(path);
}

NString VFile::GetName() const {
    if (!mName.IsEmpty()) return mName;
    if (mSubpath.IsEmpty()) {
        if (mType == kVFileLegacy) {
            FindSystemFile();
            if (mSystemFile.IsSpecified())
                mName = NString(WithoutTrailingSlash(NString(mSystemFile.GetFileName()).GetString()));
        } else if (mNode) {
            mName = NString(mNode->name ? mNode->name : "");
        }
    } else {
        const std::string& text = mSubpath.GetString();
        const std::size_t cut = text.find_last_of("\\/");
        mName = cut == std::string::npos ? mSubpath : NString(text.substr(cut + 1));
    }
    return mName;
}

CFile VFile::GetSystemFile() const {
    FindSystemFile();
    return mSystemFile;
}

NString VFile::GetSystemPath() const {
    FindSystemFile();
    return mSystemFile.IsSpecified() ? mSystemPath : NString();
}

VFile VFile::GetParent() const {
    if (!mNode) return VFile();
    const OskelVFS_VFile_t* node = mNode;
    NString subpath;
    if (mSubpath.IsEmpty()) {
        if (!mNode->parent) return VFile();
        node = mNode->parent;
    } else {
        const std::size_t cut = mSubpath.GetString().rfind('\\');
        if (cut != std::string::npos) subpath = NString(mSubpath.GetString().substr(0, cut));
    }
    VFileType type = kVFileSystem;
    if (!mFileSystem)
        type = kVFileNone;
    else if (!node->systemLink && subpath.IsEmpty())
        type = kVFileGhost;
    return VFile(mFileSystem, node, subpath, type);
}

VFile VFile::GetChild(const NString& name) const {
    if (mType == kVFileLegacy) {
        VFile child;
        child.mType = kVFileLegacy;
        child.mLegacyPath = AppendChild(mLegacyPath, name);
        FindSystemFile();
        if (mSystemFile.IsSpecified()) {
            child.mSystemFile = mSystemFile.GetChild(Wide(name));
            std::string base = WithoutTrailingSlash(mSystemPath.GetString());
            if (base != "/") base += '/';
            child.mSystemPath = NString(base + name.GetString());
        }
        return child;
    }
    if (!mSubpath.IsEmpty()) return VFile(mFileSystem, mNode, AppendChild(mSubpath, name), kVFileSystem);
    if (mNode) {
        for (std::uint64_t i = 0; i < mNode->childCount; ++i) {
            const OskelVFS_VFile_t& child = mNode->children[i];
            if (!EqualNoCaseASCII(child.name, name.GetString())) continue;
            const VFileType type = !mFileSystem ? kVFileNone : (child.systemLink ? kVFileSystem : kVFileGhost);
            return VFile(mFileSystem, &child, NString(), type);
        }
        return VFile(mFileSystem, mNode, name, kVFileSystem);
    }
    VFile empty;
    empty.mFileSystem = mFileSystem;
    return empty;
}

int VFile::Delete(bool withContents) {
    if (mType == kVFileGhost) return kVFileNoSystemFileErr;
    FindSystemFile();
    if (!mSystemFile.IsSpecified()) return kVFileNoSystemFileErr;
    if (withContents) {
        const int status = mSystemFile.DeleteDirectoryContents();
        if (status != 0) return status;
    }
    return mSystemFile.Delete(false);
}

int VFile::MakeDirectory() {
    FindSystemFile();
    if (GetFileInfo().exists) return kVFileExistsErr;
    if (!mSystemFile.IsSpecified()) return kVFileNoSystemFileErr;
    return CFileUtilities::CreateFullPath(mSystemFile);
}

int VFile::MoveTo(const VFile& other) {
    CFile from = GetSystemFile();
    const CFile to = other.GetSystemFile();
    if (!from.IsSpecified() || !to.IsSpecified()) return kVFileMoveCopyErr;
    const int status = from.MoveTo(to);
    ClearCaches();
    return status == 0 ? 0 : kVFileMoveCopyErr;
}

int VFile::CopyTo(const VFile& other) {
    const CFile from = GetSystemFile();
    const CFile to = other.GetSystemFile();
    if (!from.IsSpecified() || !to.IsSpecified()) return kVFileMoveCopyErr;
    return from.CopyTo(to) == 0 ? 0 : kVFileMoveCopyErr;
}

NString VFile::AppendChild(const NString& base, const NString& name) {
    if (base.EndsWith("\\") || base.EndsWith("/")) return base + name;
    return base + NString("\\") + name;
}

VFileList::~VFileList() = default;

void VFileList::AddDirContents(const VFile& folder, bool recursive, VFile::Filter filter, void* context) {
    if (!folder.IsDirectory()) return;
    for (const VFile& entry : folder.GetChildren()) {
        // A link to a folder is not followed: it may lead back up the tree.
        if (recursive && entry.IsDirectory() && !entry.GetSystemFile().IsSymbolicLink())
            AddDirContents(entry, true, filter, context);
        if (!filter || filter(entry, context)) push_back(entry);
    }
}
