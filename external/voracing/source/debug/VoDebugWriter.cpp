#include "debug/VoDebugWriter.h"

#include <cstdarg>

#include "core/kernel/VoSingleton.h"
#include "core/kernel/VoString.h"
#include "graphics/VoDebugFontQueue.h"

namespace vorn {

VoDebugWriter::VoDebugWriter(float x_, float y_, VoColour colour_, int style_, float scale_, float lineSpacing_)
    : x(x_), y(y_), colour(colour_), style(style_), scale(scale_), lineSpacing(lineSpacing_) {}

void VoDebugWriter::writeLine(VoColour lineColour, const char* format, va_list arguments) {
    voStrSprintfArgs(m_line, sizeof m_line, format, arguments);
    m_lineColour = lineColour;
    VoSingleton<VoDebugFontQueue>::it();
    y -= lineSpacing;
}

void VoDebugWriter::write(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    writeLine(colour, format, arguments);
    va_end(arguments);
}

void VoDebugWriter::writeColour(VoColour lineColour, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    writeLine(lineColour, format, arguments);
    va_end(arguments);
}

}  // namespace vorn
