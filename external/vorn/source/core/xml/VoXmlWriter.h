#pragma once
// Push writer of xml text: declaration, nested elements laid out with line
// breaks and tabs, escaped attribute values, comments and raw text.

#include <cstdarg>
#include <cstdint>

#include "core/kernel/VoErrno.h"
#include "core/kernel/VoIStream.h"
#include "core/kernel/VoStackText.h"
#include "core/memory/VoIAllocPool.h"

namespace vorn {

// The references of the five characters xml reserves, indexed by character;
// null for every character written as it is.
extern const char* const c_xmlCharMap[256];

class VoXmlWriter {
public:
    // `size` bytes of name stack come from `pool` (callers use 768).
    VoXmlWriter(VoIStream& stream, VoIAllocPool& pool, unsigned long size);
    ~VoXmlWriter() = default;
    VoXmlWriter(const VoXmlWriter&) = delete;
    VoXmlWriter& operator=(const VoXmlWriter&) = delete;

    VOerrno documentBegin();
    VOerrno elementBegin(const char* name);
    VOerrno elementAttribute(const char* name, const char* value);
    VOerrno elementAttribute(const char* name, float value);
    VOerrno elementAttribute(const char* name, int value);
    VOerrno elementAttribute(const char* name, unsigned int value);
    VOerrno elementAttribute(const char* name, bool value);
    VOerrno elementEnd();
    VOerrno addComment(const char* format, ...) __attribute__((format(printf, 2, 3)));
    VOerrno addCustom(const char* format, ...) __attribute__((format(printf, 2, 3)));
    VOerrno documentEnd(bool terminate);
    VOerrno elementClose();

    // 0 idle, 1 in a document, 1 + n inside n elements.
    std::uint32_t getState() const { return m_state; }

    static bool isValidName(const char* name);

private:
    static constexpr unsigned kMaxIndent = 61;

    VOerrno addText(bool comment, const char* format, va_list arguments);
    VOerrno put(const void* data, unsigned long size);
    VOerrno put(const char* text);
    VOerrno putEscaped(const char* text);
    VOerrno putLineBreak(std::uint32_t level);
    void dropAttributeNames();
    VOerrno abandon(VOerrno code);

    VoIStream& m_stream;
    std::uint32_t m_state = 0;
    bool m_startTagOpen = false;
    std::uint32_t m_formatFlags = 3;
    std::uint8_t m_indentChar = 9;
    std::uint8_t m_indentCount = 1;
    VoStackText<char> m_names;
};

}  // namespace vorn
