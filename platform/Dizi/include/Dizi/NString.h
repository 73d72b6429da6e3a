#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// The Dizi kit's string: immutable-style UTF-8 text value.
class NString {
public:
    NString() = default;
    NString(const char* utf8) : mText(utf8 ? utf8 : "") {}
    NString(std::string utf8) : mText(std::move(utf8)) {}
    NString(std::string_view utf8) : mText(utf8) {}

    const char* GetUTF8() const { return mText.c_str(); }
    const std::string& GetString() const { return mText; }
    std::size_t GetSize() const { return mText.size(); }
    bool IsEmpty() const { return mText.empty(); }

    bool operator==(const NString& other) const { return mText == other.mText; }
    bool operator!=(const NString& other) const { return mText != other.mText; }
    bool operator<(const NString& other) const { return mText < other.mText; }

private:
    std::string mText;
};
