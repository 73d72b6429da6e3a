#pragma once
// Names of content: the four kinds, the id that picks one piece of content,
// and one result of a directory search through a content file handler.
// Plain values with no shared state.

#include <cstdint>

#include "core/kernel/VoErrno.h"
#include "core/kernel/VoString.h"
#include "core/memory/VoIAllocPool.h"

namespace vorn {

namespace Content {

// Indexes every per-kind table of the content manager.
enum Type : std::int32_t { Disc = 0, Patch = 1, Downloaded = 2, Installed = 3 };
inline constexpr std::uint32_t kTypeCount = 4;

struct DirectoryEntry {
    enum Type : std::int32_t { File = 1, Directory = 3 };
};

// Bit 0 of a content state: the content can be opened, listed and loaded from.
inline constexpr std::uint32_t kStateAvailable = 1;

}  // namespace Content

class VoContentID {
public:
    static constexpr std::uint32_t kNameCapacity = 32;
    static constexpr std::uint32_t kNumberDigits = 8;

    // The empty id: name "" and number -1; it names no content.
    VoContentID() = default;
    VoContentID(const char* name, std::int32_t number) : m_name(name ? name : ""), m_number(number) {}

    // The id of a built-in kind: number k, name k in hexadecimal.
    static VoContentID builtIn(Content::Type kind);
    // Downloaded content: the name (cut to 31 characters) and its djb2 hash
    // over signed characters as number.
    static VoContentID create(const char* name);

    // Text form: eight hexadecimal digits of the number, then the name (cut
    // to 31 characters). Reads no further than `length` characters or the
    // terminator, whichever comes first. Gives the characters taken (8 + the
    // stored name's length), or -1 with VO_EINVAL recorded when the text does
    // not start with eight hexadecimal digits; `out` is then left alone.
    static std::int32_t read(const char* text, std::uint32_t length, VoContentID& out);

    const char* getName() const { return m_name.c_str(); }
    std::int32_t getNumber() const { return m_number; }
    bool isEmpty() const { return m_number == -1 && m_name.isEmpty(); }

    bool operator==(const VoContentID& other) const;
    bool operator!=(const VoContentID& other) const { return !(*this == other); }

private:
    VoStringStatic<kNameCapacity> m_name;
    std::int32_t m_number = -1;
};

// One entry of a directory search; the path string allocates from the pool
// given at construction.
class VoContentDirectoryEntry {
public:
    explicit VoContentDirectoryEntry(VoIAllocPool& pool) : m_path(pool) {}
    VoContentDirectoryEntry(const VoContentDirectoryEntry&) = delete;
    VoContentDirectoryEntry& operator=(const VoContentDirectoryEntry&) = delete;

    // The directory as given to the search, the separator and the name; just
    // the name for an empty directory.
    VoString m_path;
    // Points at the name inside the path.
    const char* m_name = "";
    std::uint64_t m_size = 0;
    Content::DirectoryEntry::Type m_type = Content::DirectoryEntry::File;
};

// Whether a path taken from data stays below the folder it is joined to: not
// absolute (no leading separator, no drive) and no ".." component. Null is
// refused; the empty path names the folder itself.
bool voContentPathStaysInside(const char* path);

}  // namespace vorn
