#pragma once
// Makes C:\Bench the process-wide virtual file system's mapping onto a real
// folder, for benchmarks of the Win32 file functions.

#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

#include "VFS/COskelVFS.h"

namespace benchvfs {

inline char* Dup(const char* text) {
    char* copy = static_cast<char*>(std::malloc(std::strlen(text) + 1));
    std::strcpy(copy, text);
    return copy;
}

template <class Node>
Node* AddChild(Node* parent, const char* name) {
    parent->children = static_cast<Node*>(std::calloc(1, sizeof(Node)));
    parent->childCount = 1;
    Node& child = parent->children[0];
    child.name = Dup(name);
    child.parent = parent;
    // As the builder stores them: system paths count their leading '/',
    // virtual paths start at the drive ("C:" is 2).
    if constexpr (std::is_same_v<Node, OskelVFS_SFile_t>)
        child.pathLength = parent->pathLength + 1 + static_cast<std::int64_t>(std::strlen(name));
    else
        child.pathLength = parent->pathLength + (parent->parent ? 1 : 0) + static_cast<std::int64_t>(std::strlen(name));
    return &child;
}

// C:\Bench mapped onto `folder` (an absolute POSIX path).
inline void MountFolder(const std::string& folder) {
    auto* tree = static_cast<OskelVFS_VFilesystem_t*>(std::calloc(1, sizeof(OskelVFS_VFilesystem_t)));
    tree->virtualRoot = static_cast<OskelVFS_VFile_t*>(std::calloc(1, sizeof(OskelVFS_VFile_t)));
    tree->virtualRoot->name = Dup("");
    tree->systemRoot = static_cast<OskelVFS_SFile_t*>(std::calloc(1, sizeof(OskelVFS_SFile_t)));
    tree->systemRoot->name = Dup("");
    OskelVFS_VFile_t* bench = AddChild(AddChild(tree->virtualRoot, "C:"), "Bench");
    OskelVFS_SFile_t* node = tree->systemRoot;
    std::string rest = folder.substr(1);
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        node = AddChild(node, rest.substr(0, slash).c_str());
        rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
    }
    bench->systemLink = node;
    node->virtualLink = bench;
    COskelVFS::Set(new COskelVFS(tree));
}

}  // namespace benchvfs
