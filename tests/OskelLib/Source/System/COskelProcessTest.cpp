#include "System/COskelProcess.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "OskelLib/Source/System/ForkedChild.h"
#include "System/COskelProcessActivity.h"

namespace {

void Say(const char* text) { (void)!write(STDOUT_FILENO, text, std::char_traits<char>::length(text)); }

struct LoudStatic {
    ~LoudStatic() {
        if (armed) Say("static ");
    }
    bool armed = false;
};
LoudStatic sLoud;

}  // namespace

TEST(COskelProcessTest, TerminateRunsTerminatorsInOrderThenEndsByMode) {
    struct Case {
        FTerminateMode mode;
        int status;
        const char* expected;
    };
    // Normal: the standard library's exit runs atexit functions and static
    // destructors after the terminators; fast: nothing after them, but
    // buffered standard output still arrives.
    const Case cases[] = {
        {kTerminateNormal, 5, "first second third atexit static "},
        {kTerminateFast, 6, "first second third buffered "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        auto result = RunInForkedChild([&c] {
            sLoud.armed = true;
            std::atexit([] { Say("atexit "); });
            COskelProcess& process = COskelProcess::Get();
            EXPECT_FALSE(process.IsFastTerminate()) << "normal at creation";
            process.AddTerminator([] { Say("first "); });
            process.AddTerminator([&process] {
                Say("second ");
                // Added while terminating: still runs, last.
                process.AddTerminator([] {
                    Say("third ");
                    if (COskelProcess::Get().IsFastTerminate()) std::printf("buffered ");
                });
            });
            process.SetTerminateMode(c.mode);
            process.Terminate(c.status);
        });
        ASSERT_TRUE(result.exited);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.output, c.expected);
    }
}

TEST(COskelProcessTest, ActivitiesRepeatedWithinTwoSecondsStartNothing) {
    COskelProcess& process = COskelProcess::Get();
    const std::size_t before = COskelCountActivities();

    unsigned long first = process.BeginActivity(3, NString());
    ASSERT_NE(first, 0ul);
    COskelActivityRecord record;
    ASSERT_TRUE(COskelGetActivity(first, record));
    EXPECT_EQ(record.reason.GetString(), "COskelProcess");
    EXPECT_EQ(record.systemOptions, 0xC000ull | (1ull << 20));

    unsigned long repeated = process.BeginActivity(3, NString("again"));
    EXPECT_EQ(repeated, 0ul);
    process.EndActivity(repeated);  // a null handle ends nothing
    EXPECT_EQ(COskelCountActivities(), before + 1);

    // Other options are another activity.
    unsigned long display = process.BeginActivity(4, NString("Rendering"));
    ASSERT_NE(display, 0ul);
    ASSERT_TRUE(COskelGetActivity(display, record));
    EXPECT_EQ(record.reason.GetString(), "Rendering");
    EXPECT_EQ(record.systemOptions, 1ull << 40);

    process.EndActivity(first);
    process.EndActivity(display);
    EXPECT_EQ(first, 0ul);
    EXPECT_EQ(display, 0ul);
    EXPECT_EQ(COskelCountActivities(), before);
}

TEST(COskelProcessTest, ScopedActivityEndsWithItsScope) {
    const std::size_t before = COskelCountActivities();
    {
        StOskelActivity activity(kOskelActivityIdleSystemSleepDisabled | kOskelActivityIdleDisplaySleepDisabled,
                                 NString("Downloading"));
        ASSERT_NE(activity.GetActivity(), 0ul);
        EXPECT_EQ(COskelCountActivities(), before + 1);
    }
    EXPECT_EQ(COskelCountActivities(), before);
}
