#include "core/kernel/VoError.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "core/kernel/VoLog.h"
#include "User Interface/COskelAlert.h"

using namespace vorn;

namespace {

class RecordingLog : public VoILog {
public:
    bool open(const char*) override { return true; }
    bool close() override { return true; }
    bool printArguments(const char* tag, const char* format, va_list arguments) override {
        char text[4096];
        std::vsnprintf(text, sizeof text, format, arguments);
        entries.push_back(std::string(tag) + "|" + text);
        return true;
    }
    bool write(const char*) override { return true; }
    std::vector<std::string> entries;
};

TEST(VoErrorTest, BoxedReportGoesToTheAssertLogAndAnErrorBox) {
    RecordingLog log;
    VoILog* previous = voGetGlobalAssertLog();
    voSetGlobalAssertLog(&log);
    std::string caption;
    COskelAlert::SetResponder([&caption](const COskelAlert& alert) {
        caption = alert.GetMessage().GetString() + "|" + alert.GetExplanation().GetString();
        return std::size_t{0};
    });
    EXPECT_EQ(voError("disk %d", 3), 1);
    voSetGlobalAssertLog(previous);
    COskelAlert::SetResponder(nullptr);

    const std::string opening = "--- Vorn Error " + std::string(52, '-');
    ASSERT_EQ(opening.size(), 67u);
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0], "ERROR|\n" + opening + "\ndisk 3\n" + std::string(67, '-') + "\n");
    EXPECT_EQ(caption, "Vorn Error|disk 3");
}

std::uint32_t FirstCallback(const char*, const char*, std::int32_t, const char*, bool, const char*) { return 1; }

TEST(VoErrorTest, AssertCallbackIsExchanged) {
    EXPECT_EQ(voAssertSetCB(&FirstCallback), nullptr);
    EXPECT_EQ(voAssertSetCB(nullptr), &FirstCallback);
}

TEST(VoErrorDeathTest, ExitAndKill) {
    EXPECT_EXIT(voExit(7), testing::ExitedWithCode(7), "");
    EXPECT_DEATH(voKill(), "");
}

}  // namespace
