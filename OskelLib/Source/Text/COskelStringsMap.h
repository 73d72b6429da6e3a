#pragma once
// One localised string table: the entries of ".strings" files, key to text.
//
// A file holds lines of the form   "key" = "text";   (blanks allowed around
// '=' and ';', anything before the first quotation mark). In the text a
// backslash escapes the next character (\n line feed, \t tab). Files in
// UTF-8 or in UTF-16 with a byte-order mark are read; a later key replaces
// an earlier one.

#include <cstddef>
#include <string_view>
#include <unordered_map>

#include "Dizi/NString.h"

class CFile;

class COskelStringsMap {
public:
    typedef std::unordered_map<NString, NString> Entries;

    COskelStringsMap() = default;
    COskelStringsMap(const COskelStringsMap&) = default;
    COskelStringsMap& operator=(const COskelStringsMap&) = default;
    COskelStringsMap(COskelStringsMap&&) noexcept = default;
    COskelStringsMap& operator=(COskelStringsMap&&) noexcept = default;

    // Adds the entries of one file; false when it cannot be read. (Takes the
    // Dizi kit's NFile once the kit has one.)
    bool ParseFile(const CFile& file);
    // The same for a file named by its POSIX path.
    bool ParsePath(const NString& posixPath);
    // The same for a file's bytes, in any of the encodings above.
    void ParseData(const void* bytes, std::size_t length);
    // The same for text already in UTF-8.
    void ParseText(std::string_view utf8);

    const Entries& GetEntries() const { return mEntries; }
    Entries& GetEntries() { return mEntries; }
    // Null when the key is absent; valid until the table changes.
    const NString* Find(const NString& key) const;
    bool Has(const NString& key) const { return mEntries.find(key) != mEntries.end(); }
    void Set(const NString& key, const NString& text) { mEntries[key] = text; }
    std::size_t GetCount() const { return mEntries.size(); }
    void Clear() { mEntries.clear(); }

    // The file's text as UTF-8, its encoding recognised: a byte-order mark
    // (UTF-8, UTF-16 either order), else UTF-8 when valid, else UTF-16 when
    // the zero bytes say so, else ISO Latin 1.
    static std::string DecodeText(const void* bytes, std::size_t length);

private:
    Entries mEntries;
};
