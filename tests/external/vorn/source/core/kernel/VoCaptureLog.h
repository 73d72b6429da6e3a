#pragma once
// A log that keeps everything written to it as one text, for tests that
// check what the engine reported.

#include <cstdarg>
#include <cstdio>
#include <string>

#include "core/kernel/VoLog.h"

namespace vorn::test {

class CaptureLog : public VoILog {
public:
    bool open(const char*) override { return true; }
    bool close() override { return true; }
    bool printArguments(const char*, const char* format, va_list arguments) override {
        char line[2048];
        std::vsnprintf(line, sizeof line, format, arguments);
        text += line;
        return true;
    }
    bool write(const char* more) override {
        text += more;
        return true;
    }
    std::string text;
};

}  // namespace vorn::test
