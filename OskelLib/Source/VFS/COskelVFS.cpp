#include "VFS/COskelVFS.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "Carbon/Text/CString.h"
#include "VFS/COskelVFSXMLBuilder.h"

namespace {

std::atomic<COskelVFS*> gFileSystem{nullptr};

bool IsVirtualSeparator(char c) { return c == '\\' || c == '/'; }
bool IsSystemSeparator(char c) { return c == '/'; }

char LowerASCII(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Both stop at the first differing byte; a name ends with its NUL, so a
// longer name differs at the component's end and a shorter one before it.
bool EqualNoCaseASCII(std::string_view a, const char* b) {
    for (std::size_t i = 0; i < a.size(); ++i)
        if (b[i] == '\0' || LowerASCII(a[i]) != LowerASCII(b[i])) return false;
    return b[a.size()] == '\0';
}

bool EqualExactly(std::string_view a, const char* b) {
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] || b[i] == '\0') return false;
    return b[a.size()] == '\0';
}

// Lower-case of any text; ASCII without the detour through UTF-16.
std::string Lowered(const std::string& text) {
    bool ascii = true;
    for (unsigned char c : text)
        if (c >= 0x80) ascii = false;
    if (ascii) {
        std::string out = text;
        for (char& c : out) c = LowerASCII(c);
        return out;
    }
    CString wide(text.c_str(), -2, kCFStringEncodingUTF8);
    wide.MakeLower();
    return NString(wide).GetString();
}

// No "." or ".." step and no doubled separator (a trailing one is allowed).
bool IsPlainSubpath(const std::string& text) {
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = start;
        while (end < text.size() && !IsVirtualSeparator(text[end])) ++end;
        const std::size_t length = end - start;
        if ((length == 1 && text[start] == '.') || (length == 2 && text[start] == '.' && text[start + 1] == '.') ||
            (length == 0 && end < text.size()))
            return false;
        start = end + 1;
    }
    return true;
}

// The shared walk of both trees.
template <class Node, class IsSeparator, class Equal>
int Walk(const Node* root, const char* path, const Node** node, const char** rest, IsSeparator isSeparator,
         Equal equal) {
    if (!root || !path || !node || !rest) return -1;
    *rest = path;
    *node = root;
    const Node* current = root;
    while (**rest) {
        const char* start = *rest;
        const char* end = start;
        while (*end && !isSeparator(*end)) ++end;
        const bool separatorFollows = *end != '\0';
        const std::string_view component(start, static_cast<std::size_t>(end - start));

        const Node* next = nullptr;
        if ((component.empty() && separatorFollows) || component == ".") {
            next = current;
        } else if (component == "..") {
            next = current->parent;
        } else {
            for (std::uint64_t i = 0; i < current->childCount; ++i)
                if (equal(component, current->children[i].name)) {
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

// Names from the top-level node down, joined by `separator` (with one in
// front when `leading`), written into one buffer from the leaf upwards. The
// sizes are summed from the names rather than read from the stored path
// lengths, so a tree made by hand with other lengths still gives its path.
template <class Node>
NString PathOf(const Node* node, char separator, bool leading) {
    if (!node || !node->parent) return NString();
    std::size_t total = 0;
    for (const Node* each = node; each->parent; each = each->parent) total += std::strlen(each->name) + 1;
    if (!leading) --total;
    std::string path(total, separator);
    std::size_t end = total;
    for (const Node* each = node; each->parent; each = each->parent) {
        const std::size_t length = std::strlen(each->name);
        end -= length;
        path.replace(end, length, each->name);
        if (end > 0) --end;  // the separator before it stays in place
    }
    return NString(std::move(path));
}

template <class Node>
void CollectBelow(const Node* node, std::vector<const Node*>& out) {
    for (std::uint64_t i = 0; i < node->childCount; ++i) {
        out.push_back(&node->children[i]);
        CollectBelow(&node->children[i], out);
    }
}

}  // namespace

int OskelVFS_GetVirtFile(const OskelVFS_VFilesystem_t* fileSystem, const char* path,
                         const OskelVFS_VFile_t** node, const char** rest) {
    if (!fileSystem) return -1;
    return Walk(fileSystem->virtualRoot, path, node, rest, [](char c) { return IsVirtualSeparator(c); },
                [](std::string_view a, const char* b) { return EqualNoCaseASCII(a, b); });
}

int OskelVFS_GetSysFile(const OskelVFS_VFilesystem_t* fileSystem, const char* path, const OskelVFS_SFile_t** node,
                        const char** rest) {
    if (!fileSystem) return -1;
    return Walk(fileSystem->systemRoot, path, node, rest, [](char c) { return IsSystemSeparator(c); },
                [](std::string_view a, const char* b) { return EqualExactly(a, b); });
}

COskelVFS::COskelVFS(OskelVFS_VFilesystem_t* fileSystem) : mFileSystem(fileSystem) {}

COskelVFS::~COskelVFS() { FreeFileSystem(mFileSystem); }

COskelVFS* COskelVFS::Create(COskelVFSXMLBuilder& builder) {
    OskelVFS_VFilesystem_t* trees = builder.Build();
    if (!trees) return nullptr;
    auto* vfs = new COskelVFS(trees);
    vfs->SetExtensions(builder.GetBuiltExtensions());
    return vfs;
}

void COskelVFS::FreeFileSystem(OskelVFS_VFilesystem_t* fileSystem) { COskelVFSXMLBuilder::Free(fileSystem); }

COskelVFS* COskelVFS::Get() { return gFileSystem.load(std::memory_order_acquire); }

void COskelVFS::Set(COskelVFS* fileSystem) { gFileSystem.store(fileSystem, std::memory_order_release); }

VFile COskelVFS::GetFile(const NString& path) {
    const OskelVFS_VFile_t* node = nullptr;
    const char* rest = nullptr;
    if (OskelVFS_GetVirtFile(mFileSystem, path.GetUTF8(), &node, &rest) != 0 || !node) return VFile();
    NString subpath(rest);
    const VFileType type = node->systemLink ? kVFileSystem : (subpath.IsEmpty() ? kVFileGhost : kVFileSystem);
    return VFile(this, node, std::move(subpath), type);
}

VFileInfo COskelVFS::GetDefaultGhostInfo() {
    VFileInfo info;
    info.exists = true;
    return info;
}

bool COskelVFS::MakeSystemSubpath(const OskelVFS_SFile_t* node, const NString& subpath, NString& out) const {
    out = NString();
    if (subpath.IsEmpty()) return true;
    const std::string& text = subpath.GetString();
    // Most sub-paths have no "." or ".." step and no doubled separator:
    // only the separators change.
    if (IsPlainSubpath(text)) {
        std::string joined = text;
        for (char& c : joined)
            if (c == '\\') c = '/';
        if (IsLowered(node)) joined = Lowered(joined);
        out = NString(std::move(joined));
        RemapExtension(mSystemExtensions, out);
        return true;
    }
    // Components, with "." dropped and ".." taking back the one before it.
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = start;
        while (end < text.size() && !IsVirtualSeparator(text[end])) ++end;
        const std::string part = text.substr(start, end - start);
        const bool last = end >= text.size();
        if (part == "..") {
            if (parts.empty()) return false;  // above the mapped folder
            parts.pop_back();
        } else if (part != "." && !(part.empty() && !last)) {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string joined;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) joined += '/';
        joined += parts[i];
    }
    if (IsLowered(node)) joined = Lowered(joined);
    out = NString(std::move(joined));
    RemapExtension(mSystemExtensions, out);
    return true;
}

NString COskelVFS::MakeSystemSubpath(const OskelVFS_SFile_t* node, const NString& subpath) const {
    NString out;
    MakeSystemSubpath(node, subpath, out);
    return out;
}

NString COskelVFS::MakeVirtualSubpath(const NString& name) const {
    NString out = name;
    if (!out.IsEmpty()) RemapExtension(mVirtualExtensions, out);
    return out;
}

void COskelVFS::RemapExtension(const ExtensionMap& map, NString& path) {
    if (map.empty()) return;
    const std::string& text = path.GetString();
    const std::size_t dot = text.rfind('.');
    if (dot == std::string::npos) return;
    auto found = map.find(NString(Lowered(text.substr(dot))));
    if (found == map.end()) return;
    path = NString(text.substr(0, dot)) + found->second;
}

void COskelVFS::SetExtensions(const ExtensionMap& extensions) {
    for (const auto& [virtualExtension, systemExtension] : extensions) {
        mSystemExtensions[NString(Lowered(virtualExtension.GetString()))] = systemExtension;
        // Two virtual extensions on one system extension: the first in
        // sorted order stays, so a listing shows one stable name.
        mVirtualExtensions.emplace(NString(Lowered(systemExtension.GetString())), virtualExtension);
    }
}

void COskelVFS::SetLoweredSubpaths(const OskelVFS_SFile_t* node, bool lower, bool recursive) {
    if (!node) return;
    std::vector<const OskelVFS_SFile_t*> nodes{node};
    if (recursive) CollectBelow(node, nodes);
    for (const OskelVFS_SFile_t* each : nodes) {
        if (lower)
            mLoweredNodes.insert(each);
        else
            mLoweredNodes.erase(each);
    }
}

void COskelVFS::SetLoweredSubpaths(const CFile& folder, bool lower, bool recursive) {
    NString path = folder.GetPath(kCFURLPOSIXPathStyle);
    // The file layer writes folders with a trailing '/'; the tree has no empty name.
    std::string text = path.GetString();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    const OskelVFS_SFile_t* node = nullptr;
    const char* rest = nullptr;
    if (OskelVFS_GetSysFile(mFileSystem, text.c_str(), &node, &rest) != 0 || !node) return;
    SetLoweredSubpaths(node, lower, recursive);
}

NString COskelVFS::FullpathOf(const OskelVFS_SFile_t* node) { return PathOf(node, '/', true); }

NString COskelVFS::FullpathOf(const OskelVFS_SFile_t* node, const NString& virtualSubpath) const {
    NString sub;
    if (!MakeSystemSubpath(node, virtualSubpath, sub)) return NString();
    return MakeFullpath(FullpathOf(node), '/', sub);
}

NString COskelVFS::FullpathOf(const OskelVFS_VFile_t* node) { return PathOf(node, '\\', false); }

NString COskelVFS::FullpathOf(const OskelVFS_VFile_t* node, const NString& subpath) {
    return MakeFullpath(FullpathOf(node), '\\', subpath);
}

NString COskelVFS::SystemPathOf(const OskelVFS_VFile_t* node, const NString& subpath) const {
    const OskelVFS_VFile_t* mapped = node;
    while (mapped && !mapped->systemLink) {
        if (!mapped->parent) return NString();  // the root has no link
        mapped = mapped->parent;
    }
    if (!mapped) return NString();
    const OskelVFS_SFile_t* link = mapped->systemLink;
    const std::string& sub = subpath.GetString();
    // The system root's path is empty: its sub-paths take the general way too.
    if (!link->parent || !IsPlainSubpath(sub)) {
        // "." and ".." steps need the component walk.
        const OskelVFS_VFile_t* climbed = node;
        NString whole = subpath;
        if (!VFile::Backtrack(climbed, whole)) return NString();
        return FullpathOf(link, whole);
    }

    // Lengths from the stored path lengths: the system part, the ghost
    // names climbed (each with its separator) and the sub-path.
    const std::size_t systemLength = static_cast<std::size_t>(link->pathLength);
    const std::size_t ghostLength = static_cast<std::size_t>(node->pathLength - mapped->pathLength);
    std::size_t total = systemLength + ghostLength + (sub.empty() ? 0 : 1 + sub.size());
    if (ghostLength && sub.empty()) --total;  // no separator after the last ghost name
    std::string path(total, '/');
    std::size_t end = systemLength;
    for (const OskelVFS_SFile_t* each = link; each->parent; each = each->parent) {
        const std::size_t length = std::strlen(each->name);
        end -= length;
        path.replace(end, length, each->name);
        if (end > 0) --end;
    }
    std::size_t tail = total;
    if (!sub.empty()) {
        tail -= sub.size();
        for (std::size_t i = 0; i < sub.size(); ++i) path[tail + i] = sub[i] == '\\' ? '/' : sub[i];
        --tail;
    }
    for (const OskelVFS_VFile_t* each = node; each != mapped; each = each->parent) {
        const std::size_t length = std::strlen(each->name);
        tail -= length;
        path.replace(tail, length, each->name);
        --tail;
    }
    if (IsLowered(link) && total > systemLength) {
        bool ascii = true;
        for (std::size_t i = systemLength; i < total; ++i)
            if (static_cast<unsigned char>(path[i]) >= 0x80) ascii = false;
        if (ascii)
            for (std::size_t i = systemLength; i < total; ++i) path[i] = LowerASCII(path[i]);
        else
            path.replace(systemLength, std::string::npos, Lowered(path.substr(systemLength)));
    }
    // The linked node's own name is a system name already: only what was
    // appended below it takes the extension map.
    if (total > systemLength + 1 && !mSystemExtensions.empty()) {
        const std::size_t dot = path.rfind('.');
        if (dot != std::string::npos && dot > systemLength) {
            auto found = mSystemExtensions.find(NString(Lowered(path.substr(dot))));
            if (found != mSystemExtensions.end()) path.replace(dot, std::string::npos, found->second.GetString());
        }
    }
    return NString(std::move(path));
}

NString COskelVFS::MakeFullpath(const NString& fullpath, char separator, const NString& subpath) {
    if (fullpath.IsEmpty() || subpath.IsEmpty()) return fullpath;
    std::string joined;
    joined.reserve(fullpath.GetSize() + 1 + subpath.GetSize());
    joined += fullpath.GetString();
    joined += separator;
    joined += subpath.GetString();
    return NString(std::move(joined));
}
