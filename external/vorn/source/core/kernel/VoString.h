#pragma once
// Bounded string functions and the engine's string objects. A capacity counts
// characters of the buffer's width and includes the terminator; every writer
// given a capacity of at least 1 leaves the buffer terminated and reports a
// cut (false or -1) instead of failing.

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/kernel/VoErrno.h"
#include "core/memory/VoIAllocPool.h"

namespace vorn {

bool voStrCopy(char* destination, const char* source, std::size_t capacity);
bool voStrCopy(char16_t* destination, const char16_t* source, std::size_t capacity);
bool voStrConcat(char* destination, const char* source, std::size_t capacity);
bool voStrConcat(char16_t* destination, const char16_t* source, std::size_t capacity);

std::uint32_t voStrSize(const char* text);
std::uint32_t voStrSize(const char16_t* text);
// Reads at most `maximum` bytes.
std::uint32_t voStrNSize(const char* text, std::uint32_t maximum);

// Characters written, or -1 when cut (the terminator is forced at capacity-1).
// Capacity 0 writes nothing and gives 0.
std::int32_t voStrSprintf(char* buffer, std::size_t capacity, const char* format, ...);
std::int32_t voStrSprintfArgs(char* buffer, std::size_t capacity, const char* format, va_list arguments);
// Windows wide conventions: "%s" is two-byte text, "%S" narrow.
std::int32_t voStrSprintf(char16_t* buffer, std::size_t capacity, const char16_t* format, ...);
std::int32_t voStrSprintfArgs(char16_t* buffer, std::size_t capacity, const char16_t* format, va_list arguments);

// '*' any run, '?' zero or one character, '!' exactly one, '\' escapes.
bool voStrWildCmp(const char* pattern, const char* text);
bool voStrStartsWith(const char* text, const char* prefix);
bool voStrIStartsWith(const char* text, const char* prefix);
bool voStrEndsWith(const char* text, const char* suffix);
bool voStrIsASCII(const char16_t* text);
void voStrToUpper(char* text);
void voStrToLower(char* text);

// Radix 2 to 35; 0, or -1 with "" when the text does not fit or the radix is refused.
int voStrItoa(std::int32_t value, char* buffer, std::size_t capacity, int radix);
long voStrToL(const char* text, char** end, int base);
unsigned long voStrToUL(const char* text, char** end, int base);
float voStrToFF(const char* text);
double voStrToF(const char* text);
// The value of a hexadecimal digit, or -1 for any other character.
int voHexDigitValue(char c);

// First occurrence only; a pointer just past the replacement, or null (string
// unchanged) when absent or when the result would reach the capacity.
char* voStrReplaceString(char* string, const char* search, const char* replacement, std::size_t capacity);

// ---- string objects -------------------------------------------------------------

template <typename C>
class VoStringBaseTemplate {
public:
    using CharType = C;

    std::size_t getCapacity() const { return m_capacity; }
    C* getBuffer() { return m_buffer; }
    const C* getBuffer() const { return m_buffer; }
    const C* c_str() const { return m_buffer; }
    std::uint32_t getLength() const { return voStrSize(m_buffer); }
    bool isEmpty() const { return !m_buffer || m_buffer[0] == 0; }

    bool set(const C* text) { return m_capacity != 0 && m_buffer && voStrCopy(m_buffer, text, m_capacity); }
    bool append(const C* text) { return m_capacity != 0 && m_buffer && voStrConcat(m_buffer, text, m_capacity); }

    // The formatter's result; the text is cut at the capacity and terminated.
    int sprintf(const C* format, ...);

    bool findLeft(const C* search, std::uint32_t& position) const;
    bool findLeft(const C* search, std::uint32_t start, std::uint32_t& position) const;

    // Every occurrence, left to right; VO_ERANGE (string unchanged) when the
    // result would not fit.
    VOerrno replace(const C* search, const C* replacement);

    VoStringBaseTemplate(const VoStringBaseTemplate&) = delete;
    VoStringBaseTemplate& operator=(const VoStringBaseTemplate&) = delete;

protected:
    VoStringBaseTemplate(std::size_t capacity, C* buffer) : m_capacity(capacity), m_buffer(buffer) {}
    ~VoStringBaseTemplate() = default;

    std::size_t m_capacity;
    C* m_buffer;
};

extern template class VoStringBaseTemplate<char>;
extern template class VoStringBaseTemplate<char16_t>;

using VoStringBase = VoStringBaseTemplate<char>;
using VoStringBaseWide = VoStringBaseTemplate<char16_t>;

// A string with its N-character buffer inside the object.
template <typename C, std::size_t N>
class VoStringStaticTemplate : public VoStringBaseTemplate<C> {
    static_assert(N >= 1, "room for the terminator");

public:
    VoStringStaticTemplate() : VoStringBaseTemplate<C>(N, m_storage) { m_storage[0] = 0; }
    VoStringStaticTemplate(const C* text) : VoStringStaticTemplate() { voStrCopy(m_storage, text, N); }
    VoStringStaticTemplate(const VoStringStaticTemplate& other) : VoStringStaticTemplate() {
        voStrCopy(m_storage, other.m_storage, N);
    }
    VoStringStaticTemplate& operator=(const VoStringStaticTemplate& other) {
        if (this != &other) voStrCopy(m_storage, other.m_storage, N);
        return *this;
    }
    VoStringStaticTemplate& operator=(const C* text) {
        if (text != m_storage) voStrCopy(m_storage, text, N);
        return *this;
    }

private:
    C m_storage[N];
};

template <std::size_t N>
using VoStringStatic = VoStringStaticTemplate<char, N>;
template <std::size_t N>
using VoStringStaticWide = VoStringStaticTemplate<char16_t, N>;

// The growable string: its buffer comes from a pool; while nothing is
// allocated it holds "" in a one-character inline buffer (capacity 1).
template <typename C, typename Base>
class VoStringTemplate : public Base {
public:
    explicit VoStringTemplate(VoIAllocPool& pool) : Base(1, m_inline), m_pool(&pool) { m_inline[0] = 0; }
    ~VoStringTemplate() { resize(0); }
    VoStringTemplate(const VoStringTemplate&) = delete;
    VoStringTemplate& operator=(const VoStringTemplate&) = delete;

    VoIAllocPool& getPool() const { return *m_pool; }

    // VO_EOK or VO_ENOMEM (recorded; the string is then unchanged).
    VOerrno resize(std::size_t capacity);

private:
    bool isInline() const { return this->m_buffer == m_inline; }

    VoIAllocPool* m_pool;
    C m_inline[1];
};

using VoString = VoStringTemplate<char, VoStringBase>;

// A bare N-byte identifier built with printf.
template <std::size_t N>
class VoIDTemplate {
    static_assert(N >= 1, "room for the terminator");

public:
    VoIDTemplate() { m_text[0] = 0; }
    explicit VoIDTemplate(const char* format, ...) {
        m_text[0] = 0;
        if (!format) return;
        va_list arguments;
        va_start(arguments, format);
        voStrSprintfArgs(m_text, N, format, arguments);
        va_end(arguments);
    }
    std::int32_t sprintf(const char* format, ...) {
        m_text[0] = 0;
        if (!format) return 0;
        va_list arguments;
        va_start(arguments, format);
        std::int32_t result = voStrSprintfArgs(m_text, N, format, arguments);
        va_end(arguments);
        return result;
    }
    const char* c_str() const { return m_text; }
    operator const char*() const { return m_text; }
    bool operator==(const VoIDTemplate& other) const { return std::strcmp(m_text, other.m_text) == 0; }

private:
    char m_text[N];
};

// A 16-byte name (15 characters at most), zero-filled behind the text so
// that two equal names are equal byte for byte.
class VoShortname {
public:
    static constexpr std::size_t c_capacity = 16;
    static const VoShortname cs_emptyName;

    VoShortname() { std::memset(m_name, 0, sizeof m_name); }
    VoShortname(const char* name) { set(name); }
    bool set(const char* name) {
        std::memset(m_name, 0, sizeof m_name);
        return voStrCopy(m_name, name, c_capacity);
    }
    VoShortname& operator=(const char* name) {
        set(name);
        return *this;
    }
    const char* c_str() const { return m_name; }
    bool isEmpty() const { return m_name[0] == 0; }
    bool operator==(const VoShortname& other) const { return std::memcmp(m_name, other.m_name, c_capacity) == 0; }
    bool operator!=(const VoShortname& other) const { return !(*this == other); }
    bool operator<(const VoShortname& other) const { return std::memcmp(m_name, other.m_name, c_capacity) < 0; }

private:
    char m_name[c_capacity];
};

static_assert(sizeof(VoShortname) == 16, "inline 16-byte name");

template <typename C, typename Base>
VOerrno VoStringTemplate<C, Base>::resize(std::size_t capacity) {
    if (isInline()) {
        if (capacity == 0) return VO_EOK;
        C* buffer = static_cast<C*>(m_pool->allocate(capacity * sizeof(C), 1));
        if (!buffer) return voErrnoSilent(VO_ENOMEM);
        buffer[0] = 0;
        this->m_buffer = buffer;
        this->m_capacity = capacity;
        return VO_EOK;
    }
    if (capacity == 0) {
        m_pool->deallocate(this->m_buffer);
        m_inline[0] = 0;
        this->m_buffer = m_inline;
        this->m_capacity = 1;
        return VO_EOK;
    }
    if (capacity < this->m_capacity) {
        // A pool that cannot shrink in place keeps the larger block; the
        // smaller capacity is honoured either way.
        m_pool->reallocDown(this->m_buffer, capacity * sizeof(C));
        this->m_buffer[capacity - 1] = 0;
        this->m_capacity = capacity;
        return VO_EOK;
    }
    C* buffer = static_cast<C*>(m_pool->allocate(capacity * sizeof(C), 1));
    if (!buffer) return voErrnoSilent(VO_ENOMEM);
    voStrCopy(buffer, this->m_buffer, capacity);
    m_pool->deallocate(this->m_buffer);
    this->m_buffer = buffer;
    this->m_capacity = capacity;
    return VO_EOK;
}

}  // namespace vorn
