#pragma once
// A log that keeps the lines printed under one tag.

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "core/kernel/VoLog.h"

namespace tasktest {

class RecordingLog : public vorn::VoILog {
public:
    explicit RecordingLog(const char* tag) : m_tag(tag) {}
    bool open(const char*) override { return true; }
    bool close() override { return true; }
    bool printArguments(const char* tag, const char* format, va_list arguments) override {
        char text[512];
        std::vsnprintf(text, sizeof text, format, arguments);
        if (m_tag == tag) lines.emplace_back(text);
        return true;
    }
    bool write(const char*) override { return true; }
    std::vector<std::string> lines;

private:
    std::string m_tag;
};

}  // namespace tasktest
