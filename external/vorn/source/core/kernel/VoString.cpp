#include "core/kernel/VoString.h"

#include <cstdlib>

#include "Tovrash/CRT.h"
#include "Tovrash/WideFormat.h"

namespace vorn {

namespace {

template <typename C>
std::size_t length(const C* text) {
    std::size_t n = 0;
    while (text[n]) ++n;
    return n;
}

template <typename C>
bool copy(C* destination, const C* source, std::size_t capacity) {
    if (capacity == 0) return false;
    if (!source) {
        destination[0] = 0;
        return true;
    }
    std::size_t i = 0;
    for (; i + 1 < capacity && source[i]; ++i) destination[i] = source[i];
    destination[i] = 0;
    return source[i] == 0;
}

template <typename C>
bool concat(C* destination, const C* source, std::size_t capacity) {
    if (!source) return true;
    // Reads no further than the capacity: text at or beyond it stays as it is.
    std::size_t used = 0;
    while (used < capacity && destination[used]) ++used;
    if (used >= capacity) return false;
    return copy(destination + used, source, capacity - used);
}

// The formatter's result taken as unsigned must lie below the capacity.
std::int32_t bounded(int result, std::size_t capacity) {
    return static_cast<std::size_t>(static_cast<unsigned int>(result)) < capacity ? result : -1;
}

bool lowerEqual(char a, char b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(a) == lower(b);
}

bool onlyStarsAndQuestions(const char* pattern) {
    for (; *pattern; ++pattern)
        if (*pattern != '*' && *pattern != '?') return false;
    return true;
}

template <typename C>
const C* find(const C* text, const C* search) {
    std::size_t n = length(search);
    if (n == 0) return text;
    for (; *text; ++text) {
        std::size_t i = 0;
        while (i < n && text[i] == search[i]) ++i;
        if (i == n) return text;
    }
    return nullptr;
}

}  // namespace

bool voStrCopy(char* destination, const char* source, std::size_t capacity) {
    return copy(destination, source, capacity);
}
bool voStrCopy(char16_t* destination, const char16_t* source, std::size_t capacity) {
    return copy(destination, source, capacity);
}
bool voStrConcat(char* destination, const char* source, std::size_t capacity) {
    return concat(destination, source, capacity);
}
bool voStrConcat(char16_t* destination, const char16_t* source, std::size_t capacity) {
    return concat(destination, source, capacity);
}

std::uint32_t voStrSize(const char* text) { return text ? static_cast<std::uint32_t>(length(text)) : 0; }
std::uint32_t voStrSize(const char16_t* text) { return text ? static_cast<std::uint32_t>(length(text)) : 0; }

std::uint32_t voStrNSize(const char* text, std::uint32_t maximum) {
    if (!text) return 0;
    std::uint32_t n = 0;
    while (n < maximum && text[n]) ++n;
    return n;
}

std::int32_t voStrSprintfArgs(char* buffer, std::size_t capacity, const char* format, va_list arguments) {
    if (capacity == 0) return 0;
    if (!format) {
        buffer[0] = 0;
        return 0;
    }
    int result = Tovrash::tovrash_vsnprintf(buffer, capacity, format, arguments);
    buffer[capacity - 1] = 0;
    return bounded(result, capacity);
}

std::int32_t voStrSprintf(char* buffer, std::size_t capacity, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::int32_t result = voStrSprintfArgs(buffer, capacity, format, arguments);
    va_end(arguments);
    return result;
}

std::int32_t voStrSprintfArgs(char16_t* buffer, std::size_t capacity, const char16_t* format, va_list arguments) {
    if (capacity == 0) return 0;
    if (!format) {
        buffer[0] = 0;
        return 0;
    }
    int result = Tovrash::tovrash_vsnwprintf(buffer, capacity, format, arguments);
    buffer[capacity - 1] = 0;
    return bounded(result, capacity);
}

std::int32_t voStrSprintf(char16_t* buffer, std::size_t capacity, const char16_t* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::int32_t result = voStrSprintfArgs(buffer, capacity, format, arguments);
    va_end(arguments);
    return result;
}

bool voStrWildCmp(const char* pattern, const char* text) {
    while (*text) {
        switch (*pattern) {
        case '*':
            for (const char* at = text; *at; ++at)
                if (voStrWildCmp(pattern + 1, at)) return true;
            return onlyStarsAndQuestions(pattern + 1);
        case '?':
            if (voStrWildCmp(pattern + 1, text)) return true;
            ++pattern;
            ++text;
            break;
        case '!':
            ++pattern;
            ++text;
            break;
        case '\\':
            if (pattern[1] != *text) return false;
            pattern += 2;
            ++text;
            break;
        default:
            if (*pattern != *text) return false;
            ++pattern;
            ++text;
            break;
        }
    }
    return onlyStarsAndQuestions(pattern);
}

bool voStrStartsWith(const char* text, const char* prefix) {
    if (!prefix || !*prefix) return true;
    if (!text) return false;
    for (; *prefix; ++prefix, ++text)
        if (*text != *prefix) return false;
    return true;
}

bool voStrIStartsWith(const char* text, const char* prefix) {
    if (!prefix || !*prefix) return true;
    if (!text) return false;
    for (; *prefix; ++prefix, ++text)
        if (!*text || !lowerEqual(*text, *prefix)) return false;
    return true;
}

bool voStrEndsWith(const char* text, const char* suffix) {
    std::size_t n = suffix ? length(suffix) : 0;
    if (n == 0) return true;
    std::size_t t = text ? length(text) : 0;
    if (n > t) return false;
    return std::memcmp(text + t - n, suffix, n) == 0;
}

bool voStrIsASCII(const char16_t* text) {
    if (!text) return true;
    for (; *text; ++text)
        if (*text > 127) return false;
    return true;
}

void voStrToUpper(char* text) {
    if (!text) return;
    for (; *text; ++text)
        if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 'a' + 'A');
}

void voStrToLower(char* text) {
    if (!text) return;
    for (; *text; ++text)
        if (*text >= 'A' && *text <= 'Z') *text = static_cast<char>(*text - 'A' + 'a');
}

int voStrItoa(std::int32_t value, char* buffer, std::size_t capacity, int radix) {
    if (!buffer || capacity == 0) return -1;
    if (radix < 2 || radix > 35) {
        buffer[0] = 0;
        return -1;
    }
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::uint32_t magnitude =
        value < 0 ? static_cast<std::uint32_t>(0) - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    char reversed[34];
    std::size_t n = 0;
    do {
        reversed[n++] = digits[magnitude % static_cast<std::uint32_t>(radix)];
        magnitude /= static_cast<std::uint32_t>(radix);
    } while (magnitude != 0);
    if (value < 0) reversed[n++] = '-';
    if (n + 1 > capacity) {
        buffer[0] = 0;
        return -1;
    }
    for (std::size_t i = 0; i < n; ++i) buffer[i] = reversed[n - 1 - i];
    buffer[n] = 0;
    return 0;
}

long voStrToL(const char* text, char** end, int base) { return Tovrash::tovrash_strtol(text, end, base); }
unsigned long voStrToUL(const char* text, char** end, int base) { return Tovrash::tovrash_strtoul(text, end, base); }
float voStrToFF(const char* text) { return std::strtof(text, nullptr); }
double voStrToF(const char* text) { return std::atof(text); }

int voHexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

char* voStrReplaceString(char* string, const char* search, const char* replacement, std::size_t capacity) {
    if (!string || !search || !*search) return nullptr;
    if (!replacement) replacement = "";
    char* at = const_cast<char*>(find<char>(string, search));
    if (!at) return nullptr;
    std::size_t oldLength = length(string);
    std::size_t searchLength = length(search);
    std::size_t replacementLength = length(replacement);
    std::size_t newLength = oldLength - searchLength + replacementLength;
    if (newLength + 1 >= capacity) return nullptr;
    std::size_t tail = oldLength - static_cast<std::size_t>(at - string) - searchLength;
    std::memmove(at + replacementLength, at + searchLength, tail + 1);
    std::memcpy(at, replacement, replacementLength);
    return at + replacementLength;
}

// ---- string base ----------------------------------------------------------------

template <typename C>
int VoStringBaseTemplate<C>::sprintf(const C* format, ...) {
    if (!m_buffer || m_capacity == 0) return 0;
    va_list arguments;
    va_start(arguments, format);
    int result;
    if constexpr (sizeof(C) == 1)
        result = Tovrash::tovrash_vsnprintf(m_buffer, m_capacity, format, arguments);
    else
        result = Tovrash::tovrash_vsnwprintf(m_buffer, m_capacity, format, arguments);
    va_end(arguments);
    m_buffer[m_capacity - 1] = 0;
    return result;
}

template <typename C>
bool VoStringBaseTemplate<C>::findLeft(const C* search, std::uint32_t& position) const {
    return findLeft(search, 0, position);
}

template <typename C>
bool VoStringBaseTemplate<C>::findLeft(const C* search, std::uint32_t start, std::uint32_t& position) const {
    if (!m_buffer || !search) return false;
    if constexpr (sizeof(C) != 1) {
        if (m_buffer[0] == 0) return false;
    }
    if (start > length(m_buffer)) return false;
    const C* at = find<C>(m_buffer + start, search);
    if (!at) return false;
    position = static_cast<std::uint32_t>(at - m_buffer);
    return true;
}

template <typename C>
VOerrno VoStringBaseTemplate<C>::replace(const C* search, const C* replacement) {
    if (!m_buffer || !search || !search[0]) return VO_EOK;
    static const C empty[1] = {0};
    if (!replacement) replacement = empty;
    std::size_t searchLength = length(search);
    std::size_t replacementLength = length(replacement);
    std::size_t oldLength = length(m_buffer);
    std::size_t count = 0;
    for (const C* at = find<C>(m_buffer, search); at; at = find<C>(at + searchLength, search)) ++count;
    if (count == 0) return VO_EOK;
    std::size_t newLength = oldLength + count * replacementLength - count * searchLength;
    if (newLength >= m_capacity) return voErrnoSilent(VO_ERANGE);
    // In place: the text never grows past its final length on the way, which fits.
    std::size_t currentLength = oldLength;
    C* from = m_buffer;
    while (C* at = const_cast<C*>(find<C>(from, search))) {
        std::size_t tail = currentLength - static_cast<std::size_t>(at - m_buffer) - searchLength;
        std::memmove(at + replacementLength, at + searchLength, (tail + 1) * sizeof(C));
        std::memcpy(at, replacement, replacementLength * sizeof(C));
        currentLength = currentLength - searchLength + replacementLength;
        from = at + replacementLength;
    }
    return VO_EOK;
}

template class VoStringBaseTemplate<char>;
template class VoStringBaseTemplate<char16_t>;

const VoShortname VoShortname::cs_emptyName;

}  // namespace vorn
