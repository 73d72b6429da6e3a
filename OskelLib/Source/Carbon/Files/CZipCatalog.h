#pragma once
// What an unpacker must know of a zip archive before it writes anything:
// every member's name, kind, size and CRC-32, read from the central
// directory (ZIP64 records and split volumes data.z01, data.z02, ... data.zip
// included) and checked against each member's local header. The archive is
// refused whole when a name could leave the target folder ("..", ".",
// empty components, absolute names, backslashes, NUL), when a local header
// names its member differently, when a member is encrypted or compressed by
// a method other than stored, deflate or bzip2, or when the records are
// damaged.

#include <cstdint>
#include <string>
#include <vector>

struct CZipCatalogMember {
    std::string path;  // UTF-8, '/'-separated, no trailing '/'
    bool isFolder = false;
    uint32_t crc = 0;
    uint64_t size = 0;  // uncompressed
    uint16_t method = 0;
};

class CZipCatalog {
public:
    // 0, or -206 (refused: `problem` says why, naming the member) or the
    // status of a failed read.
    int Read(const std::string& archivePath);

    const std::vector<CZipCatalogMember>& GetMembers() const { return mMembers; }
    const std::string& GetProblem() const { return mProblem; }

    // A member name (as stored, folders with their trailing '/') that stays
    // inside the folder it is unpacked into.
    static bool IsSafeName(const std::string& name);

private:
    int Refuse(const std::string& why);

    std::vector<CZipCatalogMember> mMembers;
    std::string mProblem;
};
