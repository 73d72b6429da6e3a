#include "VFS/COskelVFS.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::atomic<COskelVFS*> gFileSystem{nullptr};

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool EqualNoCaseASCII(std::string_view a, const char* b) {
    if (std::strlen(b) != a.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

template <class Node>
void FreeChildren(Node* node) {
    if (!node) return;
    for (std::uint64_t i = 0; i < node->childCount; ++i) {
        FreeChildren(&node->children[i]);
        std::free(node->children[i].name);
    }
    std::free(node->children);
    node->children = nullptr;
    node->childCount = 0;
}

template <class Node>
void FreeRoot(Node* root) {
    if (!root) return;
    FreeChildren(root);
    std::free(root->name);
    std::free(root);
}

// Names from the top-level node down, joined by `separator` (with one in
// front when `leading`); empty for the root.
template <class Node>
NString PathOf(const Node* node, char separator, bool leading) {
    std::vector<const char*> names;
    for (; node && node->parent; node = node->parent) names.push_back(node->name ? node->name : "");
    std::string path;
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        if (leading || name != names.rbegin()) path += separator;
        path += *name;
    }
    return NString(std::move(path));
}

}  // namespace

int OskelVFS_GetVirtFile(const OskelVFS_VFilesystem_t* fileSystem, const char* path,
                         const OskelVFS_VFile_t** node, const char** rest) {
    if (!fileSystem || !fileSystem->virtualRoot || !path || !node || !rest) return -1;
    *rest = path;
    *node = fileSystem->virtualRoot;
    const OskelVFS_VFile_t* current = fileSystem->virtualRoot;
    while (**rest) {
        const char* start = *rest;
        const char* end = start;
        while (*end && !IsSeparator(*end)) ++end;
        const bool separatorFollows = *end != '\0';
        const std::string_view component(start, static_cast<std::size_t>(end - start));

        const OskelVFS_VFile_t* next = nullptr;
        if ((component.empty() && separatorFollows) || component == ".") {
            next = current;
        } else if (component == "..") {
            next = current->parent;
        } else {
            for (std::uint64_t i = 0; i < current->childCount; ++i)
                if (EqualNoCaseASCII(component, current->children[i].name)) {
                    next = &current->children[i];
                    break;
                }
        }
        if (!next) return 0;
        *rest = separatorFollows ? end + 1 : end;
        *node = current = next;
    }
    return 0;
}

COskelVFS::COskelVFS(OskelVFS_VFilesystem_t* fileSystem) : mFileSystem(fileSystem) {}

COskelVFS::~COskelVFS() { FreeFileSystem(mFileSystem); }

void COskelVFS::FreeFileSystem(OskelVFS_VFilesystem_t* fileSystem) {
    if (!fileSystem) return;
    FreeRoot(fileSystem->virtualRoot);
    FreeRoot(fileSystem->systemRoot);
    std::free(fileSystem);
}

COskelVFS* COskelVFS::Get() { return gFileSystem.load(std::memory_order_acquire); }

void COskelVFS::Set(COskelVFS* fileSystem) { gFileSystem.store(fileSystem, std::memory_order_release); }

VFile COskelVFS::GetFile(const NString& path) {
    const OskelVFS_VFile_t* node = nullptr;
    const char* rest = nullptr;
    if (OskelVFS_GetVirtFile(mFileSystem, path.GetUTF8(), &node, &rest) != 0 || !node) return VFile();
    const NString subpath(rest);
    const VFileType type = node->systemLink ? kVFileSystem : (subpath.IsEmpty() ? kVFileGhost : kVFileSystem);
    return VFile(this, node, subpath, type);
}

NString COskelVFS::FullpathOf(const OskelVFS_VFile_t* node) { return PathOf(node, '\\', false); }

NString COskelVFS::FullpathOf(const OskelVFS_VFile_t* node, const NString& subpath) {
    NString full = FullpathOf(node);
    if (full.IsEmpty()) return full;
    if (subpath.IsEmpty()) return full;
    return full + NString("\\") + subpath;
}

NString COskelVFS::FullpathOf(const OskelVFS_SFile_t* node) { return PathOf(node, '/', true); }

NString COskelVFS::FullpathOf(const OskelVFS_SFile_t* node, const NString& virtualSubpath) const {
    NString full = FullpathOf(node);
    if (full.IsEmpty()) return full;
    const NString sub = MakeSystemSubpath(node, virtualSubpath);
    if (sub.IsEmpty()) return full;
    return full + NString("/") + sub;
}

NString COskelVFS::MakeSystemSubpath(const OskelVFS_SFile_t*, const NString& subpath) const {
    std::string text = subpath.GetString();
    for (char& c : text)
        if (c == '\\') c = '/';
    return NString(std::move(text));
}
