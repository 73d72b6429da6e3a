#include "System/FolderEntries.h"

#include <dirent.h>

#include <algorithm>
#include <cstring>

namespace platform::system {

std::vector<std::string> FolderEntries(const std::string& path, bool* ok) {
    std::vector<std::string> names;
    DIR* dir = opendir(path.c_str());
    if (ok) *ok = dir != nullptr;
    if (!dir) return names;
    while (const dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        names.emplace_back(entry->d_name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace platform::system
