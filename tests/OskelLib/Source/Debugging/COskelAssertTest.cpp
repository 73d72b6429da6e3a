#include "Debugging/COskelAssert.h"

#include <gtest/gtest.h>

#include <new>
#include <regex.h>
#include <string>

#include "Debugging/COskelDebugger.h"
#include "Debugging/OskelLog.h"
#include "System/Backtrace.h"
#include "User Interface/COskelAlert.h"

namespace {

bool Matches(const std::string& text, const char* pattern) {
    regex_t expression;
    if (regcomp(&expression, pattern, REG_EXTENDED | REG_NOSUB) != 0) return false;
    const bool matched = regexec(&expression, text.c_str(), 0, nullptr, 0) == 0;
    regfree(&expression);
    return matched;
}

class AssertLogTest : public testing::Test {
protected:
    void SetUp() override {
        mOutputs = COskelLog::GetDebugLog()->GetLogOutputs();
        COskelLog::GetDebugLog()->SetLogOutputs(kLogOutputStdout);
    }
    void TearDown() override { COskelLog::GetDebugLog()->SetLogOutputs(mOutputs); }
    unsigned int mOutputs = 0;
};

TEST_F(AssertLogTest, KindsMapToChannelZeroPrioritiesAndChannelsLetNothingPass) {
    testing::internal::CaptureStdout();
    COskelAssert_Log(3, "/src/Game/Thing.cpp", "Run", 12, "value %d", 5);
    COskelAssert_Log(7, "/src/Game/Thing.cpp", "Run", 13, "dropped");
    COskelAssert_Log(-1, "/src/Game/Thing.cpp", "Run", 14, "dropped too");
    COskelAssert_Log(0, "/JS", "", 0, "%s", "hello");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(Matches(out, " I: Thing.cpp:12, value 5\n")) << out;
    EXPECT_TRUE(Matches(out, "E: JS:0, hello\n")) << out;
    EXPECT_EQ(out.find("dropped"), std::string::npos) << out;
}

TEST_F(AssertLogTest, VisibleAssertsAskOnceThenRememberTheAnswer) {
    int shown = 0;
    std::string message;
    COskelAlert::SetResponder([&](const COskelAlert& alert) {
        ++shown;
        message = alert.GetMessage().GetString();
        EXPECT_EQ(alert.GetButtons().size(), 5u);
        return std::size_t{1};  // Ignore
    });
    testing::internal::CaptureStdout();
    sAssertsVisible = true;
    COskelAssert_Log(0, "/src/Game/Car.cpp", "Drive", 42, "speed %d", 300);
    COskelAssert_Log(0, "/src/Game/Car.cpp", "Drive", 42, "speed %d", 301);
    testing::internal::GetCapturedStdout();
    COskelAlert::SetResponder(nullptr);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(message, "speed 300 at /src/Game/Car.cpp:42");
    EXPECT_TRUE(sAssertsVisible);
    sAssertsVisible = false;
    sAssertActions.clear();
}

TEST(COskelDebuggerTest, DemanglesExactlyOneSymbolField) {
    const struct {
        const char* line;
        const char* expected;
    } cases[] = {
        {"3   tzk4                                0x00000001000a1b2c _ZN3foo3barEv + 29",
         "3   tzk4                                0x00000001000a1b2c foo::bar() + 29"},
        {"3   tzk4   0x1 _Znot_a_mangled_name + 2", "3   tzk4   0x1 _Znot_a_mangled_name + 2"},  // rejected
        {"no symbol field here", "no symbol field here"},
        {"1 a 0x1 _ZN1a1bEv + 1 _ZN1c1dEv + 2", "1 a 0x1 _ZN1a1bEv + 1 _ZN1c1dEv + 2"},  // two matches
    };
    for (const auto& c : cases) EXPECT_EQ(COskelDebugger::DemangleSymbol(NString(c.line)).GetString(), c.expected);

    // A real exported symbol, described in the Mac shape, demangles.
    void* address = reinterpret_cast<void*>(static_cast<void (*)()>(&std::__throw_bad_alloc));
    const std::string line = platform::system::DescribeFrame(0, address);
    EXPECT_NE(line.find("_ZSt17__throw_bad_allocv + 0"), std::string::npos) << line;
    EXPECT_NE(COskelDebugger::DemangleSymbol(NString(line)).GetString().find("std::__throw_bad_alloc() + 0"),
              std::string::npos);
}

TEST(COskelDebuggerTest, CallStackSkipsItsCallerAndStaysWithinTheMaximum) {
    const std::vector<NString> all = COskelDebugger::GetCallStack(static_cast<long>(kNIndexMax), 0, false);
    const std::vector<NString> some = COskelDebugger::GetCallStack(20, 4, true);
    ASSERT_GT(all.size(), 5u);
    EXPECT_LE(some.size(), 20u);
    EXPECT_EQ(some.size(), std::min<std::size_t>(20, all.size() - 4));
    // The frame addresses line up: skipping four frames drops the four innermost callers.
    auto address = [](const NString& line) { return line.GetString().substr(40, 18); };
    EXPECT_EQ(address(some[0]), address(all[4]));
}

}  // namespace
