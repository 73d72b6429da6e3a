#include "Debugging/COskelDebugger.h"

#include <cxxabi.h>

#include <cstdlib>
#include <string>

#include "System/Backtrace.h"

const char* const OskelDebugger_ManglePattern = "\\s+(_.*?)\\s\\+";

namespace {

constexpr long kMaxCapture = 1024;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

struct Match {
    std::size_t start, length;
};

// The matches of the mangle pattern, found left to right as a regular
// expression engine would: a white-space run, "_" and the shortest text up
// to a white space followed by "+" (no line break inside).
std::vector<Match> FindManglePatterns(const std::string& text) {
    std::vector<Match> matches;
    const std::size_t n = text.size();
    std::size_t pos = 0;
    while (pos < n) {
        if (!IsSpace(text[pos])) {
            ++pos;
            continue;
        }
        std::size_t j = pos;
        while (j < n && IsSpace(text[j])) ++j;
        if (j >= n || text[j] != '_') {
            pos = j;
            continue;
        }
        std::size_t k = j + 1;
        bool found = false;
        for (; k + 1 < n && text[k] != '\n'; ++k)
            if (IsSpace(text[k]) && text[k + 1] == '+') {
                found = true;
                break;
            }
        if (!found) {
            pos = j;
            continue;
        }
        matches.push_back({j, k - j});
        pos = k + 2;
    }
    return matches;
}

}  // namespace

std::vector<NString> COskelDebugger::GetCallStack(long maxFrames, long skipFrames, bool demangle) {
    std::vector<NString> lines;
    if (skipFrames < 0) skipFrames = 0;
    long wanted = static_cast<NIndex>(maxFrames) == kNIndexMax ? kMaxCapture : maxFrames + skipFrames + 1;
    if (wanted > kMaxCapture) wanted = kMaxCapture;
    if (wanted <= 0) return lines;
    void* frames[kMaxCapture];
    const int count = platform::system::CaptureBacktrace(frames, static_cast<int>(wanted));
    const std::vector<std::string> symbols = platform::system::BacktraceSymbols(frames, count);
    for (std::size_t i = static_cast<std::size_t>(skipFrames) + 1; i < symbols.size(); ++i) {
        const NString line(symbols[i]);
        lines.push_back(demangle ? DemangleSymbol(line) : line);
    }
    return lines;
}

NString COskelDebugger::DemangleSymbol(const NString& line) {
    const std::string& text = line.GetString();
    const std::vector<Match> matches = FindManglePatterns(text);
    if (matches.size() != 1) return line;
    const Match& match = matches[0];
    int status = 0;
    char* demangled = abi::__cxa_demangle(text.substr(match.start, match.length).c_str(), nullptr, nullptr, &status);
    if (status != 0 || !demangled) {
        std::free(demangled);
        return line;
    }
    std::string result = text;
    result.replace(match.start, match.length, demangled);
    std::free(demangled);
    return NString(std::move(result));
}
