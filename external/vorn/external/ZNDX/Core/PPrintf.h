#pragma once
// Diagnostics of the scene graph: formatted text goes to a replaceable
// callback (the debugger output by default).

namespace ZNDX {

class PPrintfCallback {
public:
    virtual ~PPrintfCallback() = default;
    virtual void printPrintf(const char* text);
};

// Formats into 16384 bytes (longer text is cut to 16383 characters).
void ZNDX_PRINTF(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Prints the text with a newline, breaks into the debugger and returns true.
bool ZNDXAssertFailed(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The caller keeps ownership of the callback.
void ZNDXSetPrintfCallback(PPrintfCallback& callback);
PPrintfCallback& ZNDXGetPrintfCallback();

}  // namespace ZNDX
