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

    // A stored member name as UTF-8. Names that are not UTF-8 come from DOS
    // tools, which write code page 437 (and leave the UTF-8 flag clear);
    // valid UTF-8 stays as it is, flag or not, as Mac tools write it
    // without the flag. Shared by every zip reader so that they agree.
    static std::string NameAsUTF8(const std::string& stored);

    // The start of the end-of-central-directory record within `tail`, the
    // last `size` bytes of an archive, which begin at `tailOffset`; -1 when
    // there is none. Searches back from the end: the record whose comment
    // ends the archive wins, else the last one. Bytes after the record or
    // a comment length that disagrees with them are tolerated, as other
    // readers do; a record whose one-volume directory would not end before
    // the record itself is no candidate (a signature inside a comment).
    static long FindEndRecord(const unsigned char* tail, size_t size, uint64_t tailOffset);

private:
    int Refuse(const std::string& why);

    std::vector<CZipCatalogMember> mMembers;
    std::string mProblem;
};
