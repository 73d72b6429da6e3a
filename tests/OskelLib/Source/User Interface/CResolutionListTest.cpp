#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "CoreGraphics/CGDisplay.h"
#include "Dizi/NListener.h"
#include "Text/COskelStrings.h"
#include "User Interface/COskelDisplayManager.h"
#include "User Interface/CResolutionListGenerator.h"

namespace {

using Manager = COskelDisplayManager;

const char* const k32 = "--------RRRRRRRRGGGGGGGGBBBBBBBB";
const char* const k16 = "-RRRRRGGGGGBBBBB";

CGHeadlessDisplayMode Mode(uint32_t width, uint32_t height, double refresh, const char* encoding = k32,
                           uint32_t flags = kDisplayModeValidFlag) {
    CGHeadlessDisplayMode mode{};
    mode.width = width;
    mode.height = height;
    mode.refresh = refresh;
    mode.ioFlags = flags;
    std::strncpy(mode.encoding, encoding, sizeof mode.encoding - 1);
    return mode;
}

CGHeadlessDisplayInfo Virtual(CGDirectDisplayID id, CGFloat x, CGFloat width, CGFloat height, CGFloat scale,
                              double refresh) {
    return CGHeadlessDisplayInfo{id, {{x, 0}, {width, height}}, {{0, 0}, {0, 0}}, scale, refresh, 0, 1};
}

std::vector<ResInfo> List() {
    std::vector<ResInfo> list;
    for (unsigned i = 0; i < Manager::GetResolutionCount(); ++i) {
        ResInfo entry;
        EXPECT_TRUE(Manager::GetResolution(i, entry));
        list.push_back(entry);
    }
    ResInfo past;
    EXPECT_FALSE(Manager::GetResolution(Manager::GetResolutionCount(), past));
    return list;
}

class ResolutionTest : public ::testing::Test {
protected:
    void TearDown() override {
        Manager::SetMaxScreenResolution(0, 0);
        Manager::SetAddResolutionsCallback(nullptr);
        Manager::InitialiseDisplayCaptions(0, nullptr, nullptr, nullptr, nullptr, nullptr);
        CGHeadlessResetDisplays();
        Manager::SetScreenDevice(COskelDisplay(1));
        Manager::BuildDisplayList();
        Manager::SetGraphicsMemory(0);
    }
    // Display 3 at 1440 x 900 points, scale 2, 60 Hz, with `modes`; then the
    // screen device.
    void InstallRetina(const std::vector<CGHeadlessDisplayMode>& modes) {
        const CGHeadlessDisplayInfo display = Virtual(3, 0, 1440, 900, 2, 60);
        ASSERT_EQ(CGHeadlessSetDisplays(&display, 1), kCGErrorSuccess);
        ASSERT_EQ(CGHeadlessSetDisplayModes(3, modes.data(), static_cast<uint32_t>(modes.size())), kCGErrorSuccess);
        Manager::SetScreenDevice(COskelDisplay(3));
    }
};

struct Expected {
    uint32_t width, height, depth, flags;
    float refresh;
};

void ExpectList(const std::vector<Expected>& expected) {
    const std::vector<ResInfo> list = List();
    ASSERT_EQ(list.size(), expected.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list[i].width, expected[i].width);
        EXPECT_EQ(list[i].height, expected[i].height);
        EXPECT_EQ(list[i].depth, expected[i].depth);
        EXPECT_EQ(list[i].flags, expected[i].flags);
        EXPECT_FLOAT_EQ(list[i].refresh, expected[i].refresh);
        EXPECT_EQ(list[i].scale, 2.0);  // the current mode's scale
    }
}

TEST_F(ResolutionTest, ModesAreFilteredSortedAndCollapsed) {
    InstallRetina({
        Mode(2880, 1800, 60),                                   // the scaled limit: kept
        Mode(2880, 1801, 60),                                   // one row over
        Mode(1280, 800, 60.3),                                  // within 0.4 Hz
        Mode(1280, 800, 59.5),                                  // 0.5 Hz off
        Mode(1152, 720, 75),
        Mode(800, 600, 60, "PPPPPPPP"),                         // 8 bits
        Mode(640, 480, 60, "-16R16G16B16"),                     // 64 bits
        Mode(1024, 768, 60),
        Mode(1024, 768, 60, k16, kDisplayModeValidFlag | kDisplayModeSafeFlag),
        Mode(1024, 768, 60),                                    // a repeat
        Mode(1280, 800, 60, k32, kDisplayModeStretchedFlag),
        Mode(1280, 720, 0, k32, kDisplayModeInterlacedFlag),   // reports 0: 60 Hz
    });
    ExpectList({{1024, 768, 16, 0, 60},
                {1024, 768, 32, 0, 60},
                {1280, 720, 32, 2, 60},
                {1280, 800, 32, 0, 60.3f},
                {1280, 800, 32, 1, 60},
                {2880, 1800, 32, 0, 60}});
    EXPECT_TRUE(Manager::HasSafeModes());
    // Nothing matched the previous display's 1920 x 1080: the largest entry.
    EXPECT_EQ(Manager::GetCurrentResolutionIndex(), 5);

    // A maximum width of 1000 still allows 1024 points.
    Manager::SetMaxScreenResolution(1000, 0);
    Manager::GetDisplayManager().BuildResInfoList();
    ExpectList({{1024, 768, 16, 0, 60}, {1024, 768, 32, 0, 60}});

    // The callback's entries come first and, with no modes, stay unsorted.
    Manager::SetMaxScreenResolution(0, 0);
    Manager::SetAddResolutionsCallback([](VideoOptions* options, std::vector<ResInfo>* list) {
        ASSERT_NE(options, nullptr);
        ResInfo added;
        added.scale = 2;
        added.width = 5000;
        added.height = 100;
        added.depth = 32;
        list->push_back(added);
        added.width = 10;
        list->push_back(added);
    });
    ASSERT_EQ(CGHeadlessSetDisplayModes(3, nullptr, 0), kCGErrorSuccess);  // back to its one mode
    Manager::GetDisplayManager().BuildResInfoList();
    ExpectList({{10, 100, 32, 0, 60}, {1440, 900, 32, 0, 60}, {5000, 100, 32, 0, 60}});
}

TEST_F(ResolutionTest, NoDisplayLeavesTheListEmptyAndOptionsAsTheyWere) {
    ASSERT_EQ(CGHeadlessSetDisplays(nullptr, 0), kCGErrorSuccess);
    Manager::OnScreenDeviceMayChange();
    Manager::GetDisplayManager().BuildResInfoList();
    EXPECT_EQ(Manager::GetResolutionCount(), 0u);
    ResInfo out;
    out.width = 7;
    EXPECT_FALSE(Manager::FindClosestResolution(out, 800, 600, 32, 60, false,
                                                [](const ResInfo&, const ResInfo&, float) { return 0u; }));
    EXPECT_EQ(out.width, 7u);
    Manager::OnScreenDeviceMayHaveChanged();
}

TEST_F(ResolutionTest, SwitchingDisplaysKeepsTheSizeWithinOneHertz) {
    const CGHeadlessDisplayInfo displays[] = {Virtual(3, 0, 1920, 1080, 1, 60),
                                              Virtual(7, 1920, 1920, 1080, 1, 59.95),
                                              Virtual(9, 3840, 1600, 900, 1, 75)};
    ASSERT_EQ(CGHeadlessSetDisplays(displays, 3), kCGErrorSuccess);
    const CGHeadlessDisplayMode on3[] = {Mode(1280, 720, 60), Mode(1920, 1080, 60)};
    const CGHeadlessDisplayMode on7[] = {Mode(1280, 720, 59.95), Mode(1920, 1080, 59.95)};
    const CGHeadlessDisplayMode on9[] = {Mode(1280, 720, 75), Mode(1600, 900, 75)};
    ASSERT_EQ(CGHeadlessSetDisplayModes(3, on3, 2), kCGErrorSuccess);
    ASSERT_EQ(CGHeadlessSetDisplayModes(7, on7, 2), kCGErrorSuccess);
    ASSERT_EQ(CGHeadlessSetDisplayModes(9, on9, 2), kCGErrorSuccess);
    Manager::SetScreenDevice(COskelDisplay(3));

    VideoOptions chosen;
    chosen.width = 1280;
    chosen.height = 720;
    chosen.depth = 32;
    chosen.fsaaLevel = 4;
    chosen.fullScreen = true;  // refresh 0: the display's own rate
    Manager::SetOptions(chosen);
    VideoOptions options;
    Manager::GetOptions(options);
    EXPECT_EQ(options.width, 1280u);
    EXPECT_EQ(options.height, 720u);
    EXPECT_EQ(options.depth, 32u);
    EXPECT_EQ(options.refreshRate, 15360u);
    EXPECT_EQ(options.fsaaLevel, 4u);
    EXPECT_TRUE(options.fullScreen);
    EXPECT_EQ(options.backingScaleFactor, 1.0);
    VideoOptions again;
    Manager::GetOptions(again);
    EXPECT_TRUE(again == options);

    // A size the list lacks leaves the choice as it was.
    VideoOptions missing = chosen;
    missing.width = 1366;
    Manager::SetOptions(missing);
    EXPECT_EQ(Manager::GetCurrentResolutionIndex(), 0);

    Manager::SetScreenDevice(COskelDisplay(7));  // 59.95 Hz: the size stays
    Manager::GetOptions(options);
    EXPECT_EQ(options.width, 1280u);
    EXPECT_EQ(options.fsaaLevel, 0u);  // a new screen device resets it
    Manager::SetScreenDevice(COskelDisplay(9));  // 75 Hz: the largest entry
    Manager::GetOptions(options);
    EXPECT_EQ(options.width, 1600u);
    EXPECT_EQ(options.height, 900u);
    EXPECT_EQ(options.refreshRate, 75u * 256u);
}

TEST_F(ResolutionTest, ClosestResolutionKeepsTheFirstLowestScore) {
    InstallRetina({Mode(1024, 768, 60), Mode(1280, 800, 60), Mode(1440, 900, 60), Mode(1680, 1050, 60),
                   Mode(1920, 1200, 60)});
    const auto distance = [](const ResInfo& target, const ResInfo& candidate, float) {
        return static_cast<unsigned>(std::abs(int(target.width) - int(candidate.width)) +
                                     std::abs(int(target.height) - int(candidate.height)));
    };
    const struct {
        unsigned width, height, expected;
    } cases[] = {{1024, 768, 1024}, {1300, 810, 1280}, {5000, 5000, 1920}, {0, 0, 1024}, {1560, 975, 1440}};
    for (const auto& c : cases) {
        ResInfo out;
        EXPECT_TRUE(Manager::FindClosestResolution(out, c.width, c.height, 32, 60, false, distance)) << c.width;
        EXPECT_EQ(out.width, c.expected) << c.width;
    }
    // The aspect passed: the target's, or the current mode's when asked.
    float seen = 0;
    ResInfo out;
    Manager::FindClosestResolution(out, 1600, 1000, 32, 60, false, [&seen](const ResInfo&, const ResInfo&, float a) {
        seen = a;
        return 1u;
    });
    EXPECT_FLOAT_EQ(seen, 1.6f);
    EXPECT_EQ(out.width, 1024u);  // equal scores: the first entry
    Manager::FindClosestResolution(out, 1600, 1000, 32, 60, true, [&seen](const ResInfo&, const ResInfo&, float a) {
        seen = a;
        return 1u;
    });
    EXPECT_FLOAT_EQ(seen, 1440.0f / 900.0f);

    ResInfo untouched;
    untouched.width = 99;
    EXPECT_FALSE(Manager::FindClosestResolution(untouched, 1024, 768, 32, 60, false,
                                                [](const ResInfo&, const ResInfo&, float) { return 0xFFFFFFFFu; }));
    EXPECT_EQ(untouched.width, 99u);

    // Forcing a size already listed changes nothing; a new one is appended
    // from the current mode, unsorted.
    const unsigned count = Manager::GetResolutionCount();
    Manager::ForceSupportResolution(1280, 800);
    EXPECT_EQ(Manager::GetResolutionCount(), count);
    Manager::ForceSupportResolution(1000, 700);
    ASSERT_EQ(Manager::GetResolutionCount(), count + 1);
    ResInfo forced;
    ASSERT_TRUE(Manager::GetResolution(count, forced));
    EXPECT_EQ(forced.width, 1000u);
    EXPECT_EQ(forced.height, 700u);
    EXPECT_EQ(forced.depth, 32u);
    EXPECT_EQ(forced.scale, 2.0);
}

TEST_F(ResolutionTest, ListGeneratorTrimsToGraphicsMemory) {
    InstallRetina({Mode(1024, 768, 60, k16), Mode(1024, 768, 60), Mode(1280, 800, 60), Mode(1440, 900, 60),
                   Mode(2880, 1800, 60)});
    // Depth 32 without anti-aliasing: 18 bytes a pixel. 1440 x 900 needs
    // 23,328,000 bytes, 2880 x 1800 93,312,000.
    Manager::SetGraphicsMemory(50000000);
    VideoOptions options;
    options.depth = 32;
    options.width = 1300;
    options.height = 850;
    std::vector<ResInfo> list;
    const CResolutionListGenerator generator(0, false, nullptr, 0);
    EXPECT_EQ(generator.GetResolutionList(options, list), 1);
    ASSERT_EQ(list.size(), 3u);  // one 1024 x 768, 1280 x 800, 1440 x 900
    EXPECT_EQ(list[0].depth, 16u);
    EXPECT_EQ(options.width, 1280u);
    EXPECT_EQ(options.height, 800u);

    // Doubled depth (26 bytes a pixel) and 25,000,000 extra: 1024 x 768 only
    // (45,447,232 bytes; 1280 x 800 would take 51,624,000).
    static bool flagSeen = false;
    const CResolutionListGenerator strict(25000000, true, [](unsigned, unsigned, bool flag) {
        flagSeen = flag;
        return true;
    }, 5);
    options.width = options.height = 0;  // nothing fits: the first entry
    EXPECT_EQ(strict.GetResolutionList(options, list), 0);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(options.width, 1024u);
    EXPECT_TRUE(flagSeen);

    const CResolutionListGenerator refusing(0, false, [](unsigned width, unsigned, bool) { return width > 1280; }, 0);
    options.width = 5000;
    options.height = 5000;
    EXPECT_EQ(refusing.GetResolutionList(options, list), 0);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].width, 1440u);

    Manager::SetGraphicsMemory(1000);  // too little for anything: the fallback
    EXPECT_EQ(generator.GetResolutionList(options, list), 0);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].width, 640u);
    EXPECT_EQ(list[0].height, 480u);
    EXPECT_EQ(list[0].depth, 32u);
    EXPECT_TRUE(list[0].safe);
    EXPECT_EQ(options.width, 640u);
    EXPECT_EQ(options.height, 480u);
}

class CaptionTest : public ResolutionTest {
protected:
    void SetUp() override {
        char folder[] = "/tmp/dm-captions-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        mFolder = folder;
        ASSERT_EQ(std::system(("mkdir -p '" + mFolder + "/en.lproj'").c_str()), 0);
        std::ofstream(mFolder + "/en.lproj/Localizable.strings")
            << "\"Startup.ResCaptionWidthHeight\" = \"%d x %d\";\n"
               "\"Startup.ResCaptionRefreshRate\" = \"%S Hz\";\n"
               "\"Startup.ResCaptionStretched\" = \"(stretched)\";\n"
               "\"Startup.Thousands\" = \"Thousands\";\n"
               "\"Startup.Millions\" = \"Millions\";\n"
               "\"Hostile.Size\" = \"%s%n %d by %d %x %%\";\n";
        mPreviousFolder = COskelStrings::GetResourcesFolder();
        mPreviousLanguage = COskelStrings::GetLanguageCode();
        COskelStrings::SetResourcesFolder(NString(mFolder));
        ASSERT_EQ(COskelStrings::Get()->SetLanguage("en"), 0);
        Manager::InitialiseDisplayCaptions(1, "Startup.ResCaptionWidthHeight", "Startup.ResCaptionRefreshRate",
                                           "Startup.ResCaptionStretched", "Startup.Thousands", "Startup.Millions");
    }
    void TearDown() override {
        COskelStrings::SetResourcesFolder(mPreviousFolder);
        COskelStrings::Get()->SetLanguage(mPreviousLanguage);
        std::system(("rm -rf '" + mFolder + "'").c_str());
        ResolutionTest::TearDown();
    }
    std::string mFolder;
    NString mPreviousFolder;
    NString mPreviousLanguage;
};

TEST_F(CaptionTest, CaptionsFromTheLocalisedTexts) {
    const struct {
        unsigned width, height, depth, packed;
        const char* expected;
    } cases[] = {
        {1440, 900, 32, Manager::PackRefreshRate(59.94f, 0), "1440 x 900 59.9 Hz, 32"},
        {1440, 900, 0, Manager::PackRefreshRate(60.0f, 0), "1440 x 900 60 Hz"},
        {1440, 900, 0, Manager::PackRefreshRate(60.0f, 1), "1440 x 900 60 Hz (stretched)"},
        {0, 0, 0, Manager::PackRefreshRate(75.5f, 1), "75.5 Hz (stretched)"},
        {0, 0, 16, 0, "Thousands"},
        {0, 0, 32, 0, "Millions"},
        {1024, 0, 32, 0, "Millions"},  // a size needs both
        {1024, 768, 32, 0, "1024 x 768, 32"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Manager::GetScreenResCaption(c.width, c.height, c.depth, c.packed, 1), c.expected);

    // Listed entries carry their captions.
    InstallRetina({Mode(1024, 768, 60, k16)});
    ResInfo entry;
    ASSERT_TRUE(Manager::GetResolution(0, entry));
    EXPECT_EQ(entry.caption, "1024 x 768 60 Hz, 16");

    // A translator's text is never a printf format: only the two numbers go in.
    Manager::InitialiseDisplayCaptions(1, "Hostile.Size", nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(Manager::GetScreenResCaption(3, 4, 0, 0, 1), "%s%n 3 by 4 %x %");
    Manager::InitialiseDisplayCaptions(0, "Startup.ResCaptionWidthHeight", nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(Manager::GetScreenResCaption(1440, 900, 32, 15360, 1), "");
}

TEST_F(ResolutionTest, GammaIsSavedRestoredAndReset) {
    const COskelDisplay display(1);
    GammaTable table;
    ASSERT_EQ(Manager::GetGammaTable(display, table), kCGErrorSuccess);
    ASSERT_EQ(table.count, 256u);
    EXPECT_FLOAT_EQ(table.red[255], 1.0f);
    // Nothing saved yet: nothing written.
    EXPECT_EQ(Manager::RestoreLastGammaTable(display), 0);

    GammaTable dim = table;
    for (int i = 0; i < 256; ++i) dim.red[i] = dim.green[i] = dim.blue[i] = table.red[i] / 2;
    ASSERT_EQ(Manager::SetGammaTable(display, dim), kCGErrorSuccess);
    GammaTable read;
    ASSERT_EQ(Manager::GetGammaTable(display, read), kCGErrorSuccess);
    EXPECT_EQ(read.count, 256u);
    EXPECT_FLOAT_EQ(read.green[255], 0.5f);

    Manager::ResetUserGammaTable();  // the colour profile's table
    Manager::GetGammaTable(display, read);
    EXPECT_FLOAT_EQ(read.green[255], 1.0f);
    EXPECT_EQ(Manager::RestoreLastGammaTable(display), kCGErrorSuccess);  // ours again
    Manager::GetGammaTable(display, read);
    EXPECT_FLOAT_EQ(read.blue[255], 0.5f);

    // A count past the arrays writes only what they hold.
    dim.count = 100000;
    EXPECT_EQ(Manager::SetGammaTable(display, dim), kCGErrorSuccess);
    Manager::GetGammaTable(display, read);
    EXPECT_EQ(read.count, 256u);

    read.count = 9;
    EXPECT_NE(Manager::GetGammaTable(COskelDisplay(42), read), kCGErrorSuccess);
    EXPECT_EQ(read.count, 0u);
    Manager::ResetUserGammaTable();
}

struct Reconfigured : NListener {
    int count = 0;
    void DoMessage(NBroadcastMsg message, const void*) override {
        if (message == COskelDisplayManager::kDisplaysReconfigured) ++count;
    }
    ~Reconfigured() override { StopListening(); }
};

TEST_F(ResolutionTest, PlatformReconfigurationReachesListeners) {
    Manager::GetDisplayManager();  // registers with the platform
    Reconfigured listener;
    Manager::GetMsgBroadcaster().AddListener(&listener);
    const CGHeadlessDisplayInfo two[] = {Virtual(3, 0, 1440, 900, 1, 60), Virtual(7, 1440, 1920, 1080, 1, 60)};
    ASSERT_EQ(CGHeadlessSetDisplays(two, 2), kCGErrorSuccess);
    // Display 1 removed, 3 and 7 added; the begin notices say nothing.
    EXPECT_EQ(listener.count, 3);
}

}  // namespace
