#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "CoreGraphics/CGDisplay.h"
#include "User Interface/COskelDisplayManager.h"

namespace {

CGHeadlessDisplayInfo Virtual(CGDirectDisplayID id, CGRect bounds, CGFloat scale = 1,
                              CGDirectDisplayID mirrors = kCGNullDirectDisplay) {
    return CGHeadlessDisplayInfo{id, bounds, {{0, 0}, {0, 0}}, scale, 60, mirrors, 1};
}

struct Recorder : NListener {
    std::atomic<int> changes{0};
    std::atomic<int> reconfigured{0};
    void DoMessage(NBroadcastMsg message, const void*) override {
        if (message == COskelDisplayManager::kScreenDeviceChanged) ++changes;
        if (message == COskelDisplayManager::kDisplaysReconfigured) ++reconfigured;
    }
    ~Recorder() override { StopListening(); }
};

class DisplayManagerTest : public ::testing::Test {
protected:
    void TearDown() override {
        CGHeadlessResetDisplays();
        COskelDisplayManager::OnScreenDeviceMayHaveChanged();
        COskelDisplayManager::SetScreenDevice(COskelDisplay(1));
        COskelDisplayManager::BuildDisplayList();
        COskelDisplayManager::SetGraphicsMemory(0);
    }
    void Install(std::initializer_list<CGHeadlessDisplayInfo> displays) {
        ASSERT_EQ(CGHeadlessSetDisplays(displays.begin(), static_cast<uint32_t>(displays.size())), kCGErrorSuccess);
    }
};

TEST_F(DisplayManagerTest, ListSkipsMirrorsAndPicksByIndex) {
    Install({Virtual(3, {{0, 0}, {1440, 900}}), Virtual(4, {{0, 0}, {1440, 900}}, 1, 3),
             Virtual(7, {{1440, 0}, {2560, 1440}}, 2)});
    Recorder recorder;
    COskelDisplayManager::GetMsgBroadcaster().AddListener(&recorder);

    ASSERT_EQ(COskelDisplayManager::CountPickableDisplays(), 2u);
    const std::vector<COskelDisplayInfo> list = COskelDisplayManager::GetDisplayList();
    EXPECT_EQ(list[0].display.GetDisplayID(), 3u);
    EXPECT_EQ(list[1].display.GetDisplayID(), 7u);
    EXPECT_TRUE(list[0].valid);
    EXPECT_EQ(COskelDisplayManager::GetMainScreenDevice().GetDisplayID(), 3u);
    EXPECT_TRUE(COskelDisplayManager::IsInDeviceList(COskelDisplay(7)));
    EXPECT_FALSE(COskelDisplayManager::IsInDeviceList(COskelDisplay(4)));  // a mirror

    EXPECT_EQ(COskelDisplayManager::SetScreenDeviceByIndex(2), -15);
    EXPECT_FALSE(COskelDisplayManager::PickDisplayByIndex(5));
    EXPECT_EQ(recorder.changes.load(), 0);
    EXPECT_TRUE(COskelDisplayManager::PickDisplayByIndex(1));
    EXPECT_EQ(COskelDisplayManager::GetScreenDevice().GetDisplayID(), 7u);
    EXPECT_EQ(recorder.changes.load(), 1);
    // The same display again changes nothing and says nothing.
    EXPECT_EQ(COskelDisplayManager::SetScreenDevice(COskelDisplay(7)), 0);
    EXPECT_EQ(recorder.changes.load(), 1);
    EXPECT_TRUE(COskelDisplayManager::CurrentScreenDeviceIsValid());

    // The renderer override replaces the mask of the screen device.
    COskelDisplayManager::SetRendererOverride(0x10);
    EXPECT_EQ(COskelDisplayManager::GetScreenDevice().GetOpenGLDisplayMask(), 0x10u);
    EXPECT_EQ(recorder.changes.load(), 2);
    COskelDisplayManager::SetRendererOverride(0);

    COskelDisplayManager::OnDisplayReconfiguration(1);  // begin: ignored
    COskelDisplayManager::OnDisplayReconfiguration(4);
    EXPECT_EQ(recorder.reconfigured.load(), 1);
}

TEST_F(DisplayManagerTest, UnpluggedScreenDeviceFallsBackToMainWhileUnsafe) {
    Install({Virtual(3, {{0, 0}, {1440, 900}}), Virtual(7, {{1440, 0}, {2560, 1440}}, 2)});
    ASSERT_TRUE(COskelDisplayManager::PickDisplayByIndex(1));
    Install({Virtual(3, {{0, 0}, {1440, 900}})});
    // Not yet marked unsafe: the stored display is answered as is.
    EXPECT_EQ(COskelDisplayManager::GetScreenDevice().GetDisplayID(), 7u);
    EXPECT_FALSE(COskelDisplayManager::CurrentScreenDeviceIsValid());
    COskelDisplayManager::OnScreenDeviceMayChange();
    EXPECT_EQ(COskelDisplayManager::GetScreenDevice().GetDisplayID(), 3u);
    COskelDisplayManager::OnScreenDeviceMayHaveChanged();

    // No display at all: empty list, a main screen device with no id.
    ASSERT_EQ(CGHeadlessSetDisplays(nullptr, 0), kCGErrorSuccess);
    EXPECT_EQ(COskelDisplayManager::CountPickableDisplays(), 0u);
    EXPECT_FALSE(COskelDisplayManager::GetMainScreenDevice().IsValid());
    EXPECT_EQ(COskelDisplayManager::SetScreenDeviceByIndex(0), -15);
    ResInfo untouched;
    untouched.width = 123;
    COskelDisplayManager::OnScreenDeviceMayChange();
    EXPECT_EQ(COskelDisplayManager::GetCurrentResolution(untouched), 0);
    EXPECT_EQ(untouched.width, 123u);  // no current mode: the record stays
    COskelDisplayManager::OnScreenDeviceMayHaveChanged();
}

TEST_F(DisplayManagerTest, CurrentResolutionRefreshPackingAndMemoryCheck) {
    Install({Virtual(3, {{0, 0}, {1440, 900}}, 2)});
    COskelDisplayManager::SetScreenDevice(COskelDisplay(3));
    ResInfo current;
    COskelDisplayManager::GetCurrentResolution(current);
    EXPECT_EQ(current.width, 1440u);
    EXPECT_EQ(current.height, 900u);
    EXPECT_EQ(current.scale, 2.0);
    EXPECT_EQ(current.refresh, 60.0f);

    ResInfo other = current;
    other.refresh = 59.94f;
    other.caption = "different";
    EXPECT_TRUE(COskelDisplayManager::IsResInfoEqual(current, other, false));
    EXPECT_FALSE(COskelDisplayManager::IsResInfoEqual(current, other, true));
    other.refresh = 60;
    EXPECT_TRUE(current == other);  // the caption does not count

    EXPECT_EQ(COskelDisplayManager::PackRefreshRate(60.0f, 0), 15360u);
    EXPECT_EQ(COskelDisplayManager::PackRefreshRate(60.0f, 1), (1u << 24) | 15360u);
    EXPECT_EQ(COskelDisplayManager::PackRefreshRate(60 * 65536, 0), 15360u);
    EXPECT_EQ(COskelDisplayManager::PackRefreshRate(-1.0f, 0), 0u);

    COskelDisplayManager::SetGraphicsMemory(20736000);
    EXPECT_TRUE(COskelDisplayManager::CheckVRAM(1920, 1080, 32, 0));
    EXPECT_FALSE(COskelDisplayManager::CheckVRAM(1920, 1080, 32, 1));
    EXPECT_FALSE(COskelDisplayManager::CheckVRAM(1920, 1080, 32, ~0ULL));
}

// Game threads rebuild the list and read the screen device while the main
// thread switches it and the platform's displays change.
TEST_F(DisplayManagerTest, ConcurrentRebuildsAndSwitches) {
    Install({Virtual(3, {{0, 0}, {1440, 900}}), Virtual(7, {{1440, 0}, {2560, 1440}}, 2)});
    ASSERT_TRUE(COskelDisplayManager::PickDisplayByIndex(0));  // the list of these displays from the start
    COskelDisplayManager::OnScreenDeviceMayChange();
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&stop] {
            while (!stop.load()) {
                COskelDisplayManager::BuildDisplayList();
                const unsigned long id = COskelDisplayManager::GetScreenDevice().GetDisplayID();
                EXPECT_TRUE(id == 3 || id == 7 || id == 0) << id;
                for (const COskelDisplayInfo& info : COskelDisplayManager::GetDisplayList())
                    EXPECT_TRUE(info.display.IsValid());
                (void)COskelDisplayManager::GetMainScreenDevice();
                // The resolution list changes with every switch.
                VideoOptions options;
                COskelDisplayManager::GetOptions(options);
                EXPECT_TRUE(options.width == 800 || options.width == 1440 || options.width == 2560) << options.width;
                ResInfo entry;
                if (COskelDisplayManager::GetResolution(0, entry))
                    EXPECT_TRUE(entry.width == 1440 || entry.width == 2560) << entry.width;
                COskelDisplayManager::FindClosestResolution(entry, 1440, 900, 32, 60, true,
                                                            [](const ResInfo&, const ResInfo&, float) { return 1u; });
            }
        });
    }
    for (int i = 0; i < 300; ++i) {
        COskelDisplayManager::PickDisplayByIndex(i % 2);
        if (i % 10 == 0) {
            VideoOptions options;
            options.width = 2560;
            options.height = 1440;
            options.depth = 32;
            COskelDisplayManager::SetOptions(options);
            COskelDisplayManager::ForceSupportResolution(800, 600);
        }
        if (i % 50 == 0) {
            Install({Virtual(7, {{0, 0}, {2560, 1440}}, 2)});
            Install({Virtual(3, {{0, 0}, {1440, 900}}), Virtual(7, {{1440, 0}, {2560, 1440}}, 2)});
        }
    }
    stop.store(true);
    for (std::thread& reader : readers) reader.join();
    COskelDisplayManager::OnScreenDeviceMayHaveChanged();
}

}  // namespace

TEST_F(DisplayManagerTest, ChangeCountMovesWithEveryChangeAndIsZeroWhileUnsafe) {
    Install({Virtual(3, {{0, 0}, {1440, 900}}), Virtual(7, {{1440, 0}, {2560, 1440}}, 2)});
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"pointer warp", [] { CGWarpMouseCursorPosition(CGPoint{10, 20}); }},
        {"main display size", [] { CGHeadlessSetMainDisplay(1280, 720, 2); }},
        {"display list", [this] { Install({Virtual(3, {{0, 0}, {1440, 900}}), Virtual(7, {{1440, 0}, {800, 600}})}); }},
        {"screen device", [] { ASSERT_TRUE(COskelDisplayManager::PickDisplayByIndex(1)); }},
        {"renderer override", [] { COskelDisplayManager::SetRendererOverride(0x10); }},
        {"unsafe and back", [] {
             COskelDisplayManager::OnScreenDeviceMayChange();
             EXPECT_EQ(COskelDisplayManager::GetChangeCount(), 0u);
             CGWarpMouseCursorPosition(CGPoint{30, 40});
             COskelDisplayManager::OnScreenDeviceMayChange();
             EXPECT_EQ(COskelDisplayManager::GetChangeCount(), 0u);
             COskelDisplayManager::OnScreenDeviceMayHaveChanged();
         }},
    };
    std::vector<std::uint64_t> seen{COskelDisplayManager::GetChangeCount()};
    ASSERT_NE(seen.back(), 0u);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        const std::uint64_t count = COskelDisplayManager::GetChangeCount();
        EXPECT_NE(count, 0u);
        EXPECT_GT(count, seen.back());  // a kept count never matches a later one
        seen.push_back(count);
    }
    COskelDisplayManager::SetRendererOverride(0);
}

TEST_F(DisplayManagerTest, RacingUnsafeMarksLoseNoChange) {
    // Marks from several threads, and screen device switches alongside: each
    // mark is one step of the count and the last one decides the unsafe bit.
    Install({Virtual(3, {{0, 0}, {1440, 900}}), Virtual(7, {{1440, 0}, {2560, 1440}}, 2)});
    Recorder recorder;  // counts the real switches of the screen device
    COskelDisplayManager::GetMsgBroadcaster().AddListener(&recorder);
    const std::uint64_t before = COskelDisplayManager::GetChangeCount();
    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < kRounds; ++i) {
                COskelDisplayManager::OnScreenDeviceMayChange();
                COskelDisplayManager::OnScreenDeviceMayHaveChanged();
            }
        });
    for (int i = 0; i < 200; ++i) COskelDisplayManager::PickDisplayByIndex(i % 2);
    for (auto& thread : threads) thread.join();
    COskelDisplayManager::OnScreenDeviceMayHaveChanged();
    const std::uint64_t after = COskelDisplayManager::GetChangeCount();
    ASSERT_NE(after, 0u);
    ASSERT_GT(recorder.changes.load(), 0);
    const std::uint64_t marks = 2u * kThreads * kRounds + 1u;
    EXPECT_EQ(after - before, 2u * (marks + static_cast<std::uint64_t>(recorder.changes.load())));
}
