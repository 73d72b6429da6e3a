#pragma once
// A text cursor for on-screen debug lines: each write formats one line at
// the cursor and moves it down one line spacing.

#include "core/xml/VoXmlUtility.h"

namespace vorn {

class VoDebugWriter {
public:
    static constexpr unsigned kLineCapacity = 128;  // 127 characters and the terminator

    VoDebugWriter(float x, float y, VoColour colour, int style, float scale, float lineSpacing);

    // printf-style; longer lines are cut at 127 characters.
    void write(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void writeColour(VoColour colour, const char* format, ...) __attribute__((format(printf, 3, 4)));

    // The line last written and its colour; no renderer draws them yet.
    const char* getLastLine() const { return m_line; }
    VoColour getLastColour() const { return m_lineColour; }

    float x;
    float y;
    VoColour colour;
    int style;
    float scale;
    float lineSpacing;

private:
    void writeLine(VoColour lineColour, const char* format, va_list arguments);

    char m_line[kLineCapacity] = "";
    VoColour m_lineColour;
};

}  // namespace vorn
