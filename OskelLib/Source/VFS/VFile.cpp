#include "VFS/VFile.h"

#include <sys/stat.h>

#include "VFS/COskelVFS.h"

VFile::VFile(COskelVFS* fileSystem, const OskelVFS_VFile_t* node, const NString& subpath, VFileType type)
    : mFileSystem(fileSystem), mNode(node), mSubpath(subpath), mType(type) {}

VFile::~VFile() = default;

VFile VFile::LegacyVFile(const NString& path) {
    VFile file;
    file.mLegacyPath = path;
    file.mType = kVFileLegacy;
    return file;
}

NString VFile::GetVirtualPath() const {
    if (mFileSystem) return COskelVFS::FullpathOf(mNode, mSubpath);
    return mLegacyPath;
}

NString VFile::GetSystemPath() const {
    if (!mSystemPath.IsEmpty()) return mSystemPath;
    if (mType == kVFileGhost || !mFileSystem || !mNode) return NString();
    // Climb to the nearest mapped node, carrying the names passed as sub-path.
    const OskelVFS_VFile_t* node = mNode;
    NString subpath = mSubpath;
    while (node && !node->systemLink) {
        if (!node->parent) return NString();  // climbed past the root
        const NString name(node->name ? node->name : "");
        subpath = subpath.IsEmpty() ? name : name + NString("\\") + subpath;
        node = node->parent;
    }
    if (!node) return NString();
    mSystemPath = mFileSystem->FullpathOf(node->systemLink, subpath);
    return mSystemPath;
}

bool VFile::IsDirectory() const {
    if (mType == kVFileGhost) return true;
    const NString path = GetSystemPath();
    struct stat info {};
    return !path.IsEmpty() && stat(path.GetUTF8(), &info) == 0 && S_ISDIR(info.st_mode);
}

NString VFile::AppendChild(const NString& base, const NString& name) {
    if (base.EndsWith("\\") || base.EndsWith("/")) return base + name;
    return base + NString("\\") + name;
}
