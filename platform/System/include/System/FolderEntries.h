#pragma once
// The names in a folder, without "." and "..", in byte order.

#include <string>
#include <vector>

namespace platform::system {

// Empty (and `ok` false) when the folder cannot be read.
std::vector<std::string> FolderEntries(const std::string& path, bool* ok = nullptr);

}  // namespace platform::system
