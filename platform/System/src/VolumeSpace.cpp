#include "System/VolumeSpace.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

namespace platform::system {

bool ReadVolumeSpace(const std::string& path, std::uint64_t& total, std::uint64_t& available) {
    struct statvfs info {};
    if (path.empty() || statvfs(path.c_str(), &info) != 0) return false;
    const std::uint64_t unit = info.f_frsize ? info.f_frsize : info.f_bsize;
    total = static_cast<std::uint64_t>(info.f_blocks) * unit;
    available = static_cast<std::uint64_t>(info.f_bavail) * unit;
    return true;
}

std::string NearestExistingFolder(const std::string& path) {
    std::string folder = path;
    struct stat info {};
    while (!folder.empty() && stat(folder.c_str(), &info) != 0) {
        const auto slash = folder.find_last_of('/');
        if (slash == std::string::npos) return "/";
        folder.resize(slash);
    }
    return folder.empty() ? "/" : folder;
}

}  // namespace platform::system
