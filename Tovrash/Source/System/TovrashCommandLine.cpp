// GetCommandLineW/A, the argument splitting of CommandLineToArgvW/A and the
// option test the game uses for its switches.

#include "System/TovrashCommandLine.h"

#include <unistd.h>

#include <cstring>
#include <mutex>
#include <string>

#include "Dizi/NCommandLine.h"
#include "Text/TovrashMultiByte.h"
#include "Tovrash/CommandLine.h"
#include "Tovrash/WinBase.h"

namespace Tovrash {
namespace {

constexpr DWORD kErrorInvalidAddress = 487;
constexpr std::size_t kWideBufferBytes = 16384;
constexpr std::size_t kNarrowBufferBytes = 8192;
constexpr std::size_t kCopyLimitBytes = 8190;

char16_t gCommandLineW[kWideBufferBytes / sizeof(char16_t)];
char gCommandLineA[kNarrowBufferBytes];
std::size_t gArgumentsHash = 0;

std::mutex& StateMutex() {
    static auto* mutex = new std::mutex();
    return *mutex;
}

NString& AddedArguments() {
    static auto* arguments = new NString();
    return *arguments;
}

CommandLineSources& Sources() {
    static auto* sources = new CommandLineSources();
    return *sources;
}

CString FromUTF8(const char* text) { return CString(text, -2, kCFStringEncodingUTF8); }

// Until the locations are wired in: the program's file in the installation folder.
CString LegacyExecutablePath() {
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string name = "game";
    if (n > 0) {
        path[n] = 0;
        const char* slash = std::strrchr(path, '/');
        name = slash ? slash + 1 : path;
    }
    return FromUTF8(("C:\\oskel_installdir\\" + name + ".exe").c_str());
}

// Word characters of a pattern's word boundary; bytes of UTF-8 sequences
// count as letters.
bool IsWordByte(int c) {
    return c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80;
}

// The pattern "-*<name>\b" with the name taken literally: the leading dashes
// may be absent, so a match is an occurrence of the name with a word boundary
// right after it.
bool ContainsOption(const std::string& text, const std::string& name) {
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        const std::size_t end = at + name.size();
        const int before = end > 0 ? static_cast<unsigned char>(text[end - 1]) : -1;
        const int after = end < text.size() ? static_cast<unsigned char>(text[end]) : -1;
        const bool wordBefore = before >= 0 && IsWordByte(before);
        const bool wordAfter = after >= 0 && IsWordByte(after);
        if (wordBefore != wordAfter) return true;
    }
    return false;
}

template <typename Char>
Char** SplitCommandLine(const Char* commandLine, int* countOut, const std::basic_string<Char>& executable) {
    if (!commandLine || !countOut) {
        SetLastError(kErrorInvalidAddress);
        return nullptr;
    }
    std::basic_string<Char> text = *commandLine ? std::basic_string<Char>(commandLine) : executable;
    std::vector<std::size_t> starts;
    bool inQuotes = false;
    bool inArgument = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const Char c = text[i];
        if (c == Char('"')) {
            inQuotes = !inQuotes;
            inArgument = true;
        } else if (c == Char(' ')) {
            if (!inQuotes && inArgument) {
                starts.push_back(start);
                text[i] = 0;
                start = i + 1;
                inArgument = false;
            }
        } else {
            inArgument = true;
        }
    }
    if (inArgument) starts.push_back(start);

    const std::size_t pointerBytes = starts.size() * sizeof(Char*);
    const std::size_t textBytes = (text.size() + 1) * sizeof(Char);
    auto* block = static_cast<unsigned char*>(LocalAlloc(LMEM_FIXED, pointerBytes + textBytes));
    if (!block) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto** vector = reinterpret_cast<Char**>(block);
    auto* copy = reinterpret_cast<Char*>(block + pointerBytes);
    std::memcpy(copy, text.c_str(), textBytes);
    for (std::size_t i = 0; i < starts.size(); ++i) vector[i] = copy + starts[i];
    *countOut = static_cast<int>(starts.size());
    return vector;
}

}  // namespace

void SetCommandLineSources(CommandLineSources sources) {
    std::lock_guard<std::mutex> hold(StateMutex());
    Sources() = std::move(sources);
    gArgumentsHash = 0;
}

NString GetGlobalArguments() {
    std::lock_guard<std::mutex> hold(StateMutex());
    return AddedArguments();
}

void AddVrashCommandLineArgument(const CString& argument) {
    if (argument.IsEmpty()) return;
    std::lock_guard<std::mutex> hold(StateMutex());
    NString& added = AddedArguments();
    if (!added.IsEmpty()) added += NString(" ");
    added += NString(argument.GetUTF8());
    gArgumentsHash = 0;
}

CString GetExecutableArgument() {
    std::function<CString()> source;
    {
        std::lock_guard<std::mutex> hold(StateMutex());
        source = Sources().executablePath;
    }
    CString path = source ? source() : LegacyExecutablePath();
    CString quoted = FromUTF8("\"");
    quoted.Append(path);
    quoted.Append(FromUTF8("\""));
    return quoted;
}

void FilterVrashNativeArgs(std::vector<NString>& arguments) {
    std::erase_if(arguments, [](const NString& a) { return a.StartsWith("-psn"); });
    for (std::size_t i = 0; i < arguments.size();) {
        if (arguments[i] == NString("-NSDocumentRevisionsDebugMode")) {
            const bool pairedYes = i + 1 < arguments.size() && arguments[i + 1] == NString("YES");
            arguments.erase(arguments.begin() + static_cast<std::ptrdiff_t>(i),
                            arguments.begin() + static_cast<std::ptrdiff_t>(i + (pairedYes ? 2 : 1)));
        } else {
            ++i;
        }
    }
}

CString GetCurrentArguments() {
    std::vector<NString> arguments = NCommandLine::Get()->GetArguments();
    NString executable(GetExecutableArgument().GetUTF8());
    if (arguments.empty()) arguments.push_back(executable);
    else arguments[0] = executable;
    FilterVrashNativeArgs(arguments);

    std::string text;
    for (const NString& argument : arguments) {
        if (argument.IsEmpty()) continue;
        if (!text.empty()) text += ' ';
        text += argument.GetString();
    }
    CommandLineSources sources;
    NString added;
    {
        std::lock_guard<std::mutex> hold(StateMutex());
        sources = Sources();
        added = AddedArguments();
    }
    if (text.empty()) {
        text = added.GetString();
    } else if (!added.IsEmpty()) {
        text += ' ';
        text += added.GetString();
    }
    if (sources.extraCommandLineEnabled && sources.extraCommandLine && sources.extraCommandLineEnabled()) {
        CString extra = sources.extraCommandLine();
        if (!extra.IsEmpty()) {
            text += ' ';
            text += extra.GetUTF8();
        }
    }
    return FromUTF8(text.c_str());
}

void UpdateCommandLine() {
    CString text = GetCurrentArguments();
    const std::size_t hash = std::hash<NString>()(NString(text.GetUTF8()));
    std::lock_guard<std::mutex> hold(StateMutex());
    if (hash == gArgumentsHash) return;

    // At most 8,190 bytes each; the buffers' last bytes stay zero. Whole
    // characters only: a surrogate pair is not split.
    std::memset(gCommandLineW, 0, sizeof gCommandLineW);
    constexpr long kUnits = static_cast<long>(kCopyLimitBytes / sizeof(char16_t));
    long units = text.GetUTF16CodeUnitCount();
    if (units > kUnits) {
        units = kUnits;
        const char16_t last = static_cast<char16_t>(text.GetAt(units - 1));
        if (last >= 0xD800 && last <= 0xDBFF) --units;
    }
    text.GetWideInBuffer(gCommandLineW, units);

    std::memset(gCommandLineA, 0, sizeof gCommandLineA);
    text.GetNarrowInBuffer(gCommandLineA, static_cast<long>(kCopyLimitBytes),
                           GetCFEncodingForVrashEncoding(GetVrashMultiByteEncoding()));
    gCommandLineA[kCopyLimitBytes] = 0;
    gArgumentsHash = hash;
}

bool HasVrashCommandLineArgument(const CString& name) {
    // The option name is matched literally: characters that would mean
    // something in a pattern ("+", ".", "(") match only themselves.
    return ContainsOption(GetCurrentArguments().GetUTF8(), GetTrimmedArgument(name).GetUTF8());
}

CString GetTrimmedArgument(const CString& name) {
    const char* text = name.GetUTF8();
    while (*text == '-') ++text;
    return FromUTF8(text);
}

LPWSTR GetCommandLineW() {
    UpdateCommandLine();
    return gCommandLineW;
}

LPSTR GetCommandLineA() {
    UpdateCommandLine();
    return gCommandLineA;
}

LPWSTR* CommandLineToArgvW(LPCWSTR commandLine, int* countOut) {
    std::u16string executable;
    if (commandLine && !*commandLine) {
        CString argument = GetExecutableArgument();
        executable.assign(argument.GetUTF16(), static_cast<std::size_t>(argument.GetUTF16CodeUnitCount()));
    }
    return SplitCommandLine<char16_t>(commandLine, countOut, executable);
}

LPSTR* CommandLineToArgvA(LPCSTR commandLine, int* countOut) {
    std::string executable;
    if (commandLine && !*commandLine) {
        CFStringEncoding encoding = GetVrashMultiByteEncodingCF();
        if (encoding == kCFStringEncodingInvalidId) encoding = kCFStringEncodingUTF8;
        executable = GetExecutableArgument().GetNarrow(encoding);
    }
    return SplitCommandLine<char>(commandLine, countOut, executable);
}

}  // namespace Tovrash
