#include "Application/COskelCmdLineArgsChecker.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "Debugging/OskelLog.h"
#include "Dizi/NCommandLine.h"
#include "Files/TovrashRegistry.h"
#include "Game/COskelGame.h"
#include "Text/TovrashMultiByte.h"
#include "Tovrash/WinReg.h"

using namespace Tovrash;

const char kCmdLineRegistryPrefix[] = "-setreg_";
const char kCmdLineRegistryKey[] = "key=\"";
const char kCmdLineRegistryName[] = "name=\"";
const char kCmdLineRegistryValue[] = "value=\"";
const char kCmdLineRegistryType[] = "type=\"";
const char kCmdLineRegistryD3DKey[] = "d3d";
const char kCmdLineRegistryDDrawKey[] = "ddraw";
const char kCmdLineTypeNameDouble[] = "double";
const char kCmdLineTypeNameInteger[] = "integer";
const char kCmdLineTypeNameString[] = "string";
const char kCmdLineTypeNameData[] = "data";
const char kDoublequote = '"';

namespace {

#define CMDLINE_WARNING(...) \
    COskelLog::GetDebugLog()->Log(0, kLogPriorityWarning, __FILE__, __func__, __LINE__, __VA_ARGS__)

constexpr std::uint32_t Code(const char (&c)[5]) {
    return std::uint32_t(std::uint8_t(c[0])) << 24 | std::uint32_t(std::uint8_t(c[1])) << 16 |
           std::uint32_t(std::uint8_t(c[2])) << 8 | std::uint32_t(std::uint8_t(c[3]));
}

enum class Found { kAbsent, kPresent, kUnclosed };

// The text after the marker's first occurrence up to the next double quote.
Found Attribute(const std::string& argument, const char* marker, std::string& text) {
    text.clear();
    const std::size_t at = argument.find(marker);
    if (at == std::string::npos) return Found::kAbsent;
    const std::size_t start = at + std::char_traits<char>::length(marker);
    const std::size_t end = argument.find(kDoublequote, start);
    if (end == std::string::npos) return Found::kUnclosed;
    text = argument.substr(start, end - start);
    return Found::kPresent;
}

bool IsDecimalInteger(const std::string& text) {
    std::size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
    if (i == text.size()) return false;
    return std::all_of(text.begin() + std::ptrdiff_t(i), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsHexDigits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(std::uint8_t(c)); });
}

// Decimal first; hexadecimal with "0x" and then without. The whole text must
// read, and the value must fit 32 bits (negative decimals as two's
// complement).
std::optional<std::uint32_t> ReadInteger(const std::string& text) {
    if (IsDecimalInteger(text)) {
        errno = 0;
        char* end = nullptr;
        const long long value = std::strtoll(text.c_str(), &end, 10);
        if (errno == ERANGE || value < INT32_MIN || value > UINT32_MAX) return std::nullopt;
        if (value != 0 || text.find_first_not_of("-0") == std::string::npos) return std::uint32_t(value);
    }
    std::string digits = text;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) digits = digits.substr(2);
    if (!IsHexDigits(digits)) return std::nullopt;
    errno = 0;
    const unsigned long long value = std::strtoull(digits.c_str(), nullptr, 16);
    if (errno == ERANGE || value > UINT32_MAX) return std::nullopt;
    return std::uint32_t(value);
}

std::optional<double> ReadDouble(const std::string& text) {
    if (text.empty() || std::isspace(std::uint8_t(text[0]))) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (*end != '\0' || !std::isfinite(value)) return std::nullopt;
    return value;
}

// The text in the Windows emulation's multi-byte encoding.
std::string MultiByte(const std::string& utf8) {
    CString text(utf8.c_str(), -2, kCFStringEncodingUTF8);
    std::string out;
    Tovrash::AppendInEncoding(out, text.GetUTF16(),
                              std::size_t(text.GetUTF16CodeUnitCount()), Tovrash::GetVrashMultiByteEncodingCF());
    return out;
}

std::string ApplicationKey() {
    COskelGame* game = COskelGame::Get();
    const char* key = game ? game->GetPropertyString(Code("regk")) : nullptr;
    return key ? key : "";
}

}  // namespace

bool COskelCmdLineArgsChecker::IsOskelCmdLineArg(const std::string& argument) {
    return argument.rfind(kCmdLineRegistryPrefix, 0) == 0;
}

bool COskelCmdLineArgsChecker::ApplyOskelCmdLineArg(const std::string& argument) {
    if (!IsOskelCmdLineArg(argument)) return false;
    std::string key, name, value, type;
    const Found keyFound = Attribute(argument, kCmdLineRegistryKey, key);
    const Found nameFound = Attribute(argument, kCmdLineRegistryName, name);
    const Found valueFound = Attribute(argument, kCmdLineRegistryValue, value);
    const Found typeFound = Attribute(argument, kCmdLineRegistryType, type);
    for (Found f : {keyFound, nameFound, valueFound, typeFound}) {
        if (f == Found::kUnclosed) {
            CMDLINE_WARNING("%s: an attribute lacks its closing quote; nothing written: %s", kCmdLineRegistryPrefix,
                            argument.c_str());
            return false;
        }
    }
    if (keyFound == Found::kAbsent) key = ApplicationKey();
    else if (key == kCmdLineRegistryD3DKey) key = "Software\\Zulcraft\\Direct3D\\Config";
    else if (key == kCmdLineRegistryDDrawKey) key = "Software\\Zulcraft\\DirectDraw\\Config";
    if (typeFound == Found::kAbsent && IsDecimalInteger(value)) type = kCmdLineTypeNameInteger;
    if (key.empty() || name.empty() || value.empty()) {
        CMDLINE_WARNING("%s: needs a key, a name and a value; nothing written: %s", kCmdLineRegistryPrefix,
                        argument.c_str());
        return false;
    }
    const std::string path = MultiByte(key);
    const std::string valueName = MultiByte(name);
    LSTATUS status = 0;
    if (type == kCmdLineTypeNameDouble) {
        const std::optional<double> number = ReadDouble(value);
        if (!number) {
            CMDLINE_WARNING("%s: \"%s\" is not a number; nothing written", kCmdLineRegistryPrefix, value.c_str());
            return false;
        }
        status = Tovrash::SetRegistryDouble(HKEY_CURRENT_USER, path.c_str(), valueName.c_str(), *number);
    } else if (type == kCmdLineTypeNameInteger) {
        const std::optional<std::uint32_t> number = ReadInteger(value);
        if (!number) {
            CMDLINE_WARNING("%s: \"%s\" is not a 32-bit integer; nothing written", kCmdLineRegistryPrefix,
                            value.c_str());
            return false;
        }
        status = Tovrash::SetRegistryDWord(HKEY_CURRENT_USER, path.c_str(), valueName.c_str(), *number);
    } else if (type == kCmdLineTypeNameString) {
        status = Tovrash::SetRegistryString(HKEY_CURRENT_USER, path.c_str(), valueName.c_str(),
                                            CString(value.c_str(), -2, kCFStringEncodingUTF8));
    } else if (type == kCmdLineTypeNameData) {
        const std::string digits = MultiByte(value);
        if (digits.size() < 2 || digits.size() % 2 != 0 || !IsHexDigits(digits)) {
            CMDLINE_WARNING("%s: data needs pairs of hexadecimal digits, not \"%s\"; nothing written",
                            kCmdLineRegistryPrefix, value.c_str());
            return false;
        }
        std::vector<std::uint8_t> bytes;
        for (std::size_t i = 0; i < digits.size(); i += 2)
            bytes.push_back(std::uint8_t(std::strtoul(digits.substr(i, 2).c_str(), nullptr, 16)));
        status = Tovrash::SetRegistryData(HKEY_CURRENT_USER, path.c_str(), valueName.c_str(), bytes.data(),
                                          DWORD(bytes.size()), REG_BINARY);
    } else {
        CMDLINE_WARNING("%s: no known type for \"%s\"; nothing written: %s", kCmdLineRegistryPrefix, value.c_str(),
                        argument.c_str());
        return false;
    }
    return status == 0;
}

bool COskelCmdLineArgsChecker::ApplyOskelArguments(const std::vector<std::string>& arguments) {
    bool found = false;
    for (const std::string& argument : arguments) {
        if (!IsOskelCmdLineArg(argument)) continue;
        found = true;
        ApplyOskelCmdLineArg(argument);
    }
    return found;
}

bool COskelCmdLineArgsChecker::ApplyOskelArguments(const std::string& text) { return ApplyOskelArguments(Split(text)); }

std::vector<std::string> COskelCmdLineArgsChecker::RemoveOskelArguments(const std::vector<std::string>& arguments) {
    std::vector<std::string> rest;
    for (const std::string& argument : arguments)
        if (!IsOskelCmdLineArg(argument)) rest.push_back(argument);
    return rest;
}

std::string COskelCmdLineArgsChecker::RemoveOskelArguments(const std::string& text) {
    std::string joined;
    for (const std::string& argument : RemoveOskelArguments(Split(text))) {
        if (!joined.empty()) joined += ' ';
        joined += argument;
    }
    return joined;
}

std::vector<std::string> COskelCmdLineArgsChecker::Split(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

bool COskelCmdLineArgsChecker::ApplyAndRemoveProcessArguments() {
    NCommandLine* commandLine = NCommandLine::Get();
    std::vector<std::string> arguments;
    for (const NString& argument : commandLine->GetArguments()) arguments.emplace_back(argument.GetString());
    if (!ApplyOskelArguments(arguments)) return false;
    std::vector<NString> rest;
    for (const std::string& argument : RemoveOskelArguments(arguments)) rest.emplace_back(argument.c_str());
    commandLine->SetArguments(rest);
    return true;
}

void COskelCmdLineArgsChecker::SetInitialCmdLineSettings(bool enabled, const std::string& text) {
    mInitialEnabled = enabled;
    mInitialArguments = Split(text);
}

void COskelCmdLineArgsChecker::SetRelaunchArguments(const std::vector<std::string>& arguments) {
    mRelaunchArguments = arguments;
}

bool COskelCmdLineArgsChecker::ChangesNeedRelaunch(bool enabled, const std::vector<std::string>& arguments) const {
    if (enabled && mInitialEnabled && arguments == mInitialArguments) return false;
    auto present = [](bool on, const std::vector<std::string>& list, const std::string& argument) {
        return on && std::find(list.begin(), list.end(), argument) != list.end();
    };
    return std::any_of(mRelaunchArguments.begin(), mRelaunchArguments.end(), [&](const std::string& argument) {
        return present(mInitialEnabled, mInitialArguments, argument) != present(enabled, arguments, argument);
    });
}

bool COskelCmdLineArgsChecker::ChangesNeedRelaunch(bool enabled, const std::string& text) const {
    return ChangesNeedRelaunch(enabled, Split(text));
}
