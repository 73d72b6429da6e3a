#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// The Dizi kit's string: immutable-style UTF-8 text value.
class NString {
public:
    NString() = default;
    NString(const char* utf8) : mText(utf8 ? utf8 : "") {}
    NString(std::string utf8) : mText(std::move(utf8)) {}
    NString(std::string_view utf8) : mText(utf8) {}

    // printf-style formatting.
    static NString Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

    const char* GetUTF8() const { return mText.c_str(); }
    const std::string& GetString() const { return mText; }
    std::size_t GetSize() const { return mText.size(); }
    bool IsEmpty() const { return mText.empty(); }

    bool StartsWith(std::string_view prefix) const { return mText.starts_with(prefix); }
    bool EndsWith(std::string_view suffix) const { return mText.ends_with(suffix); }
    bool Contains(std::string_view part) const { return mText.find(part) != std::string::npos; }

    NString& operator+=(const NString& other) {
        mText += other.mText;
        return *this;
    }
    friend NString operator+(NString a, const NString& b) { return a += b; }

    bool operator==(const NString& other) const { return mText == other.mText; }
    bool operator!=(const NString& other) const { return mText != other.mText; }
    bool operator<(const NString& other) const { return mText < other.mText; }

private:
    std::string mText;
};

template <>
struct std::hash<NString> {
    std::size_t operator()(const NString& s) const noexcept { return std::hash<std::string>()(s.GetString()); }
};
