#pragma once
// Size and free space of the volume that holds a path (statvfs).

#include <cstdint>
#include <string>

namespace platform::system {

// `total` is the volume's size, `available` what an unprivileged caller may
// still write (the Mac's free-bytes figure leaves the reserve out too). False
// when the path cannot be examined.
bool ReadVolumeSpace(const std::string& path, std::uint64_t& total, std::uint64_t& available);

// `path` itself when it exists, else its nearest existing ancestor ("/" at
// worst). Linux desktops do not always have the folders a Mac always has.
std::string NearestExistingFolder(const std::string& path);

}  // namespace platform::system
