#include "core/locale/VoLocale.h"

#include <gtest/gtest.h>

#include <unicode/uloc.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "Fake/Stubs/IStubUtils.h"
#include "Linker/GlimLinker.h"

using namespace vorn;

namespace {

struct FakeUtils : IStubUtils {
    const char* GetIPCountry() override { return country; }
    AppId_t GetAppID() override { return 0; }
    const char* country = nullptr;
};

struct FakeApps : ISteamApps {
    const char* GetCurrentGameLanguage() override { return language; }
    const char* language = nullptr;
};

struct FakeLinker : GlimLinkerStubs {
    GlimLinkage_t GetLinkageType() override { return 1; }
    ISteamUtils* SteamUtils() override { return &utils; }
    ISteamApps* SteamApps() override { return &apps; }
    FakeUtils utils;
    FakeApps apps;
};

class VoLocaleTest : public testing::Test {
protected:
    void SetUp() override { GlimLinker::sCurrent = &mLinker; }
    void TearDown() override {
        GlimLinker::sCurrent = nullptr;
        voLocaleResetConfig();
    }
    FakeLinker mLinker;
};

constexpr Locale::Type Pack(const char* code) {
    return static_cast<Locale::Type>(static_cast<unsigned char>(code[0]) + 256 * static_cast<unsigned char>(code[1]));
}

TEST_F(VoLocaleTest, CountryFromTheOnlineServiceIsCheckedAndFiltered) {
    const struct {
        const char* country;
        Locale::Type locale;
    } cases[] = {
        {"gb", Pack("GB")},     // upper-cased
        {"SS", Pack("SS")},     // newer assignments are known
        {"XK", Locale::US},     // not assigned: unknown, which the default filter makes 'US'
        {nullptr, Locale::US},  // a null text counts as empty
        {"fr-extra-long", Pack("FR")},
    };
    for (const auto& c : cases) {
        mLinker.utils.country = c.country;
        EXPECT_EQ(voLocaleGetLocale(), c.locale) << (c.country ? c.country : "(null)");
    }
    EXPECT_EQ(voLocaleGetRegionFromLocale(Pack("GB")), 1);
    EXPECT_EQ(voLocaleGetRegionFromLocale(Pack("JP")), 2);
    EXPECT_EQ(voLocaleGetRegionFromLocale(Pack("ZW")), 6);
    EXPECT_EQ(voLocaleGetRegionFromLocale(Locale::Unknown), Region::Unknown);
}

Locale::Type sSourceLocale = Pack("DE");
Locale::Type GermanSource() { return sSourceLocale; }
Locale::Type PassThrough(Locale::Type locale) { return locale; }

TEST_F(VoLocaleTest, WithoutTheServiceAFailingSystemQueryGivesTheSourceUnchecked) {
    GlimLinker::sCurrent = nullptr;  // the none linker: no service
    // The emulated locale functions do not answer the ISO country query.
    EXPECT_EQ(voLocaleGetLocale(), Locale::US);
    VoLocaleConfig config;
    config.localeSource = &GermanSource;
    voLocaleSetConfig(config);
    EXPECT_EQ(voLocaleGetLocale(), Pack("DE"));
    // Not checked against the assigned codes, but still filtered.
    sSourceLocale = Pack("XK");
    EXPECT_EQ(voLocaleGetLocale(), Pack("XK"));
    config.localeFilter = &PassThrough;
    sSourceLocale = Locale::Unknown;
    voLocaleSetConfig(config);
    EXPECT_EQ(voLocaleGetLocale(), Locale::Unknown);
    sSourceLocale = Pack("DE");
}

Region::Type sFilterCalls;
Region::Type CountingRegionFilter(Region::Type region) {
    sFilterCalls = region;
    return static_cast<Region::Type>(5);
}

TEST_F(VoLocaleTest, EmptyDelegatesKeepTheDefaults) {
    VoLocaleConfig config;
    config.regionFilter = &CountingRegionFilter;
    voLocaleSetConfig(config);
    EXPECT_EQ(voLocaleGetRegion(), 5);
    EXPECT_EQ(sFilterCalls, 0);  // the default region source
    mLinker.utils.country = "xk";
    EXPECT_EQ(voLocaleGetLocale(), Locale::US);
    EXPECT_EQ(voLocaleFilterLanguage(Language::Unknown), Language::EnglishDefault);
    voLocaleResetConfig();
    EXPECT_EQ(voLocaleGetRegion(), 0);
}

TEST_F(VoLocaleTest, LanguageFromTheOnlineServiceOrTheSystem) {
    const struct {
        const char* name;
        Language::Type language;
    } cases[] = {{"English", Language::English},    {"Brazilian", Language::BrazilianPortuguese},
                 {"german", Language::German},      {"POLISH", Language::Polish},
                 {"korean", Language::EnglishDefault},  // falls through; the system query fails here
                 {nullptr, Language::EnglishDefault}};
    for (const auto& c : cases) {
        mLinker.apps.language = c.name;
        EXPECT_EQ(voLocaleGetLanguage(), c.language) << (c.name ? c.name : "(null)");
    }
}

// The table of assigned codes must be exactly ICU's list of ISO 3166-1
// codes, less the ones ICU adds that are not officially assigned: the
// exceptionally reserved DG, EA and IC and the user-assigned XK.
TEST(VoLocaleCountryTest, AssignedCodesAreICUsList) {
    std::set<std::string> icu;
    for (const char* const* code = uloc_getISOCountries(); *code; ++code) icu.insert(*code);
    for (const char* extra : {"DG", "EA", "IC", "XK"}) icu.erase(extra);
    std::set<std::string> ours;
    for (int a = 'A'; a <= 'Z'; ++a)
        for (int b = 'A'; b <= 'Z'; ++b) {
            const char code[3] = {static_cast<char>(a), static_cast<char>(b), 0};
            if (voLocaleIsAssignedCountry(Pack(code))) ours.insert(code);
        }
    EXPECT_EQ(ours.size(), 249u);
    std::string onlyOurs, onlyICU;
    for (const std::string& code : ours)
        if (!icu.count(code)) onlyOurs += code + " ";
    for (const std::string& code : icu)
        if (!ours.count(code)) onlyICU += code + " ";
    EXPECT_EQ(onlyOurs, "");
    EXPECT_EQ(onlyICU, "");
}

TEST(VoLocaleUnitTest, ConversionsUseTheStoredFactors) {
    EXPECT_EQ(voMPSToKPH(1.0f), 3.6000001f);
    EXPECT_NE(voMPSToKPH(1.0f), 3.6f);
    EXPECT_EQ(voMilesToKilometres(1.0f), 1.609344f);
    std::uint32_t bits;
    float value = voMPHToMPS(1.0f);
    std::memcpy(&bits, &value, 4);
    EXPECT_EQ(bits, 0x3EE4E26Cu);
    value = voKPHToMPS(1.0f);
    std::memcpy(&bits, &value, 4);
    EXPECT_EQ(bits, 0x3E8E38E3u);
    value = voMPSToKPH(1.0f);
    std::memcpy(&bits, &value, 4);
    EXPECT_EQ(bits, 0x40666667u);
    EXPECT_FLOAT_EQ(voKilometresToMiles(voMilesToKilometres(10.0f)), 10.0f);
    EXPECT_FLOAT_EQ(voMetresToFeet(1.0f), 3.28084f);
}

std::int64_t PythonMktime(int year, int month, int day, int hour, int minute, int second) {
    char command[256];
    std::snprintf(command, sizeof command,
                  "python3 -c 'import time; print(int(time.mktime((%d,%d,%d,%d,%d,%d,0,0,-1))))'", year, month, day,
                  hour, minute, second);
    FILE* pipe = popen(command, "r");
    if (!pipe) return -1;
    long long value = -1;
    if (std::fscanf(pipe, "%lld", &value) != 1) value = -1;
    pclose(pipe);
    return value;
}

TEST(VoLocaleTimeTest, TimeStampsAgreeWithPythonsMktime) {
    const int cases[][6] = {{2026, 12, 17, 13, 30, 0}, {2000, 2, 29, 23, 59, 59}, {2023, 2, 31, 12, 0, 0},
                            {1999, 12, 31, 0, 0, 0},   {2038, 1, 19, 3, 14, 8}};
    for (const auto& c : cases) {
        std::tm date{};
        date.tm_year = c[0] - 1900;
        date.tm_mon = c[1] - 1;
        date.tm_mday = c[2];
        date.tm_hour = c[3];
        date.tm_min = c[4];
        date.tm_sec = c[5];
        date.tm_isdst = -1;
        std::int64_t stamp = 0;
        ASSERT_TRUE(voMakeTimeStamp(date, stamp));
        EXPECT_EQ(stamp, PythonMktime(c[0], c[1], c[2], c[3], c[4], c[5])) << c[0] << "-" << c[1] << "-" << c[2];
        EXPECT_EQ(date.tm_mday, c[2]);  // taken by value: the caller's record is not normalised

        std::tm back{};
        ASSERT_TRUE(voMakeDateTime(stamp, back));
        if (c[1] == 2 && c[2] == 31) {
            // 31 February 2023 normalises as mktime does: 3 March.
            EXPECT_EQ(back.tm_mon, 2);
            EXPECT_EQ(back.tm_mday, 3);
        } else {
            EXPECT_EQ(back.tm_mday, c[2]);
            EXPECT_EQ(back.tm_hour, c[3]);
        }
    }
    EXPECT_GT(voGetCurrentTimeStamp(), 1700000000);
}

}  // namespace
