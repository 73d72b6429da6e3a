#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <ctime>
#include <string>

#include "TestSupport/Tools.h"
#include "Tovrash/WinSysInfo.h"
#include "ZNDX/Core/ZNDXOS.h"

using namespace ZNDX;

namespace {

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// Sets TZ for the scope and for the C library's conversions.
class ZoneScope {
public:
    explicit ZoneScope(const char* zone) {
        const char* old = getenv("TZ");
        m_had = old != nullptr;
        if (old) m_old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneScope() {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_had = false;
    std::string m_old;
};

TEST(ZNDXOS, UserNameIsTheLoginName) {
    char name[256];
    ZNDXOS::getUserNameString(name, sizeof name);
    EXPECT_EQ(std::string(name), Trimmed(testsupport::RunCommand("id -un")));
    // Too small: nothing written past the buffer, and a terminated text.
    char small[3] = {'x', 'x', 'x'};
    ZNDXOS::getUserNameString(small, 2);
    EXPECT_EQ(small[2], 'x');
    EXPECT_LT(std::strlen(small), 2u);
    ZNDXOS::getUserNameString(small, 0);
    ZNDXOS::getUserNameString(nullptr, 10);
}

TEST(ZNDXOS, MachineNameIsWhatTheSystemGivesForDnsNames) {
    char name[256] = "?";
    ZNDXOS::getUserMachineString(name, sizeof name);
    char expected[256] = "?";
    Tovrash::DWORD size = sizeof expected;
    Tovrash::GetComputerNameExA(3, expected, &size);
    EXPECT_STREQ(name, expected);
    char small[2] = {'x', 'x'};
    ZNDXOS::getUserMachineString(small, 1);
    EXPECT_EQ(small[0], 0);
    EXPECT_EQ(small[1], 'x');
}

TEST(ZNDXOS, TimeAndDateInTheLocalZone) {
    {
        ZoneScope utc("UTC");
        char text[64];
        // 7 March 2014, 09:05:03 UTC.
        ZNDXOS::formatTimeAndDateString(text, sizeof text, 1394183103);
        EXPECT_STREQ(text, "09:05:03 on 07/03/2014");
        char cut[10] = {};
        ZNDXOS::formatTimeAndDateString(cut, sizeof cut, 1394183103);
        EXPECT_STREQ(cut, "09:05:03 ");
        ZNDXOS::formatTimeAndDateString(text, sizeof text, -5);
        EXPECT_STREQ(text, "");
    }
    // A zone 5 h 45 min ahead, against date(1).
    ZoneScope zone("Asia/Kathmandu");
    const std::string command = "TZ=Asia/Kathmandu date '+%H:%M:%S on %d/%m/%Y'";
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::string before = Trimmed(testsupport::RunCommand(command));
        char text[64];
        ZNDXOS::getTimeAndDateString(text, sizeof text);
        const std::string after = Trimmed(testsupport::RunCommand(command));
        if (before != after) continue;  // a second passed in between
        EXPECT_EQ(std::string(text), before);
        return;
    }
    ADD_FAILURE() << "the clock kept moving";
}

}  // namespace
