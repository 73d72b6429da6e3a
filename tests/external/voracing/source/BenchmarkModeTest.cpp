// Benchmark runs configured by XML that Python writes, measured with made-up
// frame times; the results files are checked with xmllint and Python's
// ElementTree.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "BatteryManager.h"
#include "BenchmarkMode.h"
#include "Core/COskelGPU.h"
#include "Files/TovrashRegistry.h"
#include "Tovrash/WinReg.h"
#include "Files/CTovrashLocations.h"
#include "PowerInfo.h"
#include "TestSupport/Tools.h"
#include "Tovrash/Source/Files/TovrashFilesTestSupport.h"
#include "VFS/COskelVFS.h"
#include "VoHardwareSettingsLoader.h"
#include "core/kernel/VoSingleton.h"
#include "core/memory/VoMemorySystem.h"
#include "core/storage/VoStorageDeviceFS.h"
#include "core/storage/VoStorageManager.h"
#include "global/VoGlobalStorageManager.h"
#include "hardware_settings/VoHardwareSettingsConfig.h"

using namespace vorn;
using voRacing::BatteryManager;
using voRacing::BenchmarkMode;
using voRacing::HardwareSettingsLoader;

namespace {

VoIAllocPool& pool() { return *VoMemorySystem::getSingleton(); }

const char* const kGameFolder = "C:\\Game\\Docs\\My Games\\TestGame";

// A machine running on its battery, which the test drains.
std::atomic<int> g_batteryPercent{90};
BOOL onBattery(SYSTEM_POWER_STATUS* status) {
    *status = SYSTEM_POWER_STATUS{0, 0, static_cast<BYTE>(g_batteryPercent.load()), 0, 5400, 0xFFFFFFFFu};
    return TRUE;
}

class BenchmarkModeTest : public tovrash_test::GameFolderTest {
protected:
    void SetUp() override {
        GameFolderTest::SetUp();
        if (HasFatalFailure()) return;
        std::filesystem::create_directories(Native("data"));
        std::filesystem::create_directories(Native("Docs/My Games/TestGame"));
        std::map<NString, NString> variables = {{NString("${VrashUserDataRoaming}"), NString("C:\\Game\\Docs\\")}};
        Tovrash::CTovrashLocations::InitLocationsFromVFS(variables, *COskelVFS::Get());

        VoGlobalStorageManager::initialise(pool(), false);
        storage = VoGlobalStorageManager::it();
        ASSERT_NE(storage, nullptr);
        VoStorageDeviceParamsFS params;
        params.pool = &pool();
        params.rootPath = "C:\\Game\\data";
        params.absolute = true;
        ASSERT_EQ(storage->mount("/data/", params, false, false, dataMount, ~0u), VO_EOK);
        previousDirectory = storage->cd();
        ASSERT_EQ(storage->cd("/data/", ~0u), VO_EOK);
        HardwareSettingsLoader::setConfigName(HardwareSettingsLoader::m_defaultConfigName);
    }
    void TearDown() override {
        VoSingleton<hardwareSettings::Config>::it().init(nullptr);
        PowerInfo::setStatusReader(nullptr);
        if (storage) {
            storage->cd(previousDirectory.c_str(), ~0u);
            if (dataMount) EXPECT_EQ(storage->unmount(dataMount, ~0u), VO_EOK);
        }
        HardwareSettingsLoader::setConfigName(HardwareSettingsLoader::m_defaultConfigName);
        Tovrash::CTovrashLocations::InitLocationsFromVFS({}, *COskelVFS::Get());
        GameFolderTest::TearDown();
    }

    // Runs a Python script in the data folder; its output.
    std::string Python(const std::string& script) {
        bool ok = false;
        const std::string out =
            testsupport::RunCommand("cd '" + Native("data") + "' && python3 - <<'PYTHON'\n" + script + "\nPYTHON", &ok);
        EXPECT_TRUE(ok) << out;
        return out;
    }
    // A configuration written by ElementTree: root attributes, then per
    // track its attributes and cars.
    void WriteConfig(const std::string& file, const std::string& rootAttributes, const std::string& tracks) {
        Python("import xml.etree.ElementTree as ET\n"
               "root = ET.Element('benchmark', " + rootAttributes + ")\n"
               "for attributes, cars in " + tracks + ":\n"
               "    track = ET.SubElement(root, 'track', attributes)\n"
               "    for car in cars:\n"
               "        ET.SubElement(track, 'car', car)\n"
               "ET.ElementTree(root).write('" + file + "', encoding='utf-8', xml_declaration=True)\n");
    }
    void Init(BenchmarkMode& mode, std::vector<const char*> args, bool exitWhenDone = false) {
        args.insert(args.begin(), "tzk4");
        mode.init(static_cast<int>(args.size()), args.data(), exitWhenDone, false, kGameFolder, "TestGame");
    }
    // One race: frames of the given durations, then its end.
    static void Race(BenchmarkMode& mode, const std::vector<std::pair<int, float>>& frames, bool aborted = false) {
        mode.startTrackProfile();
        for (const auto& [count, dt] : frames)
            for (int i = 0; i < count; ++i) mode.frameProfile(dt);
        mode.endTrackProfile(aborted);
    }
    std::vector<std::string> Results() {
        std::vector<std::string> files;
        const std::string folder = Native("Docs/My Games/TestGame/benchmarks");
        if (!std::filesystem::exists(folder)) return files;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path().string());
        return files;
    }

    VoStorageManager* storage = nullptr;
    const VoStorageManager::Mount* dataMount = nullptr;
    VoStorageManager::Path previousDirectory;
};

TEST_F(BenchmarkModeTest, OptionsChooseTheModeAndTheConfiguration) {
    WriteConfig("bench.xml", "{'hardwaresettings': 'bench_hw.xml'}",
                "[({'name': 'bench', 'number_cars': '1'}, [{'name': 'a'}])]");
    WriteConfig("example_benchmark.xml", "{}", "[({'name': 'example', 'number_cars': '1'}, [{'name': 'b'}])]");
    WriteConfig("attract.xml", "{}", "[({'name': 'showcase', 'number_cars': '1'}, [{'name': 'c'}])]");
    struct Case {
        std::vector<const char*> args;
        bool removeExample;
        int mode;
        bool demo;
        bool skipReplays;
        const char* firstTrack;
        const char* configName;
    };
    const Case cases[] = {
        {{"-windowed"}, false, BenchmarkMode::kOff, false, true, nullptr, "hardware_settings_config.xml"},
        {{"-BenchMARK", "bench.xml", "-demo"}, false, BenchmarkMode::kBenchmark, false, true, "bench", "bench_hw.xml"},
        {{"-benchmark"}, false, BenchmarkMode::kBenchmark, false, true, "example", "hardware_settings_config.xml"},
        {{"-benchmark", "missing.xml"}, false, BenchmarkMode::kBenchmark, false, true, "example",
         "hardware_settings_config.xml"},
        {{"-benchmark", "missing.xml"}, true, BenchmarkMode::kBenchmark, false, true, "chicago",
         "hardware_settings_config.xml"},
        {{"-demo"}, false, BenchmarkMode::kBenchmark, true, false, "chicago", "hardware_settings_config.xml"},
        {{"-demo", "missing.xml"}, false, BenchmarkMode::kBenchmark, true, false, "chicago",
         "hardware_settings_config.xml"},
        {{"-benchmarkAttract", "attract.xml"}, false, BenchmarkMode::kAttract, false, false, "showcase",
         "hardware_settings_config.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        if (c.removeExample) std::filesystem::remove(Native("data/example_benchmark.xml"));
        HardwareSettingsLoader::setConfigName(HardwareSettingsLoader::m_defaultConfigName);
        BenchmarkMode mode;
        Init(mode, c.args);
        EXPECT_EQ(mode.getMode(), c.mode);
        EXPECT_EQ(mode.isDemo(), c.demo);
        EXPECT_EQ(mode.getSkipReplays(), c.skipReplays);
        if (c.firstTrack) {
            ASSERT_EQ(mode.getNumTracks(), 1);
            EXPECT_STREQ(mode.getTrackName(0), c.firstTrack);
        } else {
            EXPECT_EQ(mode.getNumTracks(), 0);
        }
        EXPECT_STREQ(HardwareSettingsLoader::m_configName, c.configName);
    }
    // Benchmark mode made its results folder.
    EXPECT_TRUE(std::filesystem::is_directory(Native("Docs/My Games/TestGame/benchmarks")));
    // The default track in full.
    BenchmarkMode mode;
    Init(mode, {"-demo"});
    EXPECT_STREQ(mode.getCountryName(0), "cities");
    EXPECT_STREQ(mode.getRouteName(0), "route_0");
    EXPECT_STREQ(mode.getWeatherName(0), "dry");
    EXPECT_STREQ(mode.getLightingName(0), "day");
    EXPECT_EQ(mode.getNumLaps(0), 3);
    EXPECT_EQ(mode.getNumCars(0), 1);
    EXPECT_STREQ(mode.getCarName(0, 0), "mac");
    EXPECT_STREQ(mode.getLiveryName(0, 0), "00");
    EXPECT_STREQ(mode.getAiDriver(0, 0), "Cau_Demo_2_1");
}

TEST_F(BenchmarkModeTest, TracksAndCarsAsConfigured) {
    const std::string longName(40, 'n');
    WriteConfig("bench.xml",
                "{'skipreplays': 'false', 'outputfilename': 'Run', 'cycle_camera': 'true', 'infinite_loop': 'true'}",
                "[({'country': 'uk', 'name': 'first', 'route': 'r1', 'lighting': 'dusk', 'weather': 'wet', "
                "'laps': '5', 'number_cars': '2'}, [{'name': 'car_a', 'livery': '07', 'grid': '3'}, "
                "{'name': 'car_b', 'ai_driver': 'Someone'}, {'name': 'beyond'}]),"
                " ({'name': 'thirteen', 'number_cars': '13'}, [{'name': 'x'}] * 13),"
                " ({'name': 'none', 'number_cars': '0'}, [{'name': 'x'}]),"
                " ({'name': 'bad laps', 'laps': 'many', 'number_cars': '1'}, [{'name': 'x'}]),"
                " ({'name': 'fewer', 'number_cars': '3'}, [{'name': 'only'}]),"
                " ({'name': '" + longName + "', 'number_cars': '1'}, [{'name': 'x'}])]"
                " + [({'name': 'more%d' % i, 'number_cars': '1'}, [{'name': 'x'}]) for i in range(9)]");
    BenchmarkMode mode;
    Init(mode, {"-benchmark", "bench.xml"}, true);
    EXPECT_FALSE(mode.getSkipReplays());
    EXPECT_TRUE(mode.getCycleCamera());
    EXPECT_TRUE(mode.getLoop()) << "started from the command line";
    EXPECT_STREQ(mode.getOutputFileName(), "Run");

    ASSERT_EQ(mode.getNumTracks(), 10) << "the eleventh track is not read";
    EXPECT_STREQ(mode.getCountryName(0), "uk");
    EXPECT_STREQ(mode.getRouteName(0), "r1");
    EXPECT_STREQ(mode.getLightingName(0), "dusk");
    EXPECT_STREQ(mode.getWeatherName(0), "wet");
    EXPECT_EQ(mode.getNumLaps(0), 5);
    EXPECT_EQ(mode.getNumCars(0), 2);
    EXPECT_STREQ(mode.getCarName(0, 1), "car_b");
    EXPECT_STREQ(mode.getLiveryName(0, 0), "07");
    EXPECT_EQ(mode.getGridPos(0, 0), 3);
    EXPECT_STREQ(mode.getAiDriver(0, 0), "Cau_Demo_2_1");
    EXPECT_STREQ(mode.getAiDriver(0, 1), "Someone");
    // 13 cars and 0 cars leave no track; a bad number leaves the track out.
    EXPECT_STREQ(mode.getTrackName(1), "fewer");
    EXPECT_EQ(mode.getNumCars(1), 1) << "only cars with entries count";
    EXPECT_EQ(mode.getNumLaps(1), 1);
    EXPECT_EQ(std::string(mode.getTrackName(2)), longName.substr(0, 31));
    EXPECT_STREQ(mode.getTrackName(9), "more6");

    // Beyond the table.
    EXPECT_EQ(mode.getTrackName(10), nullptr);
    EXPECT_EQ(mode.getTrackName(-1), nullptr);
    EXPECT_EQ(mode.getNumLaps(10), 1);
    EXPECT_EQ(mode.getNumCars(10), 0);
    EXPECT_STREQ(mode.getCarName(0, 12), "car_a");
    EXPECT_STREQ(mode.getCarName(-1, 0), "car_a");
    EXPECT_EQ(mode.getGridPos(0, 99), 3);

    // From the front end the rotation never loops.
    BenchmarkMode frontEnd;
    Init(frontEnd, {"-benchmark", "bench.xml"}, false);
    EXPECT_FALSE(frontEnd.getLoop());
}

// "cycle_period" is whole seconds; anything else keeps the default.
TEST_F(BenchmarkModeTest, TheCameraCyclePeriodIsAPositiveWholeNumberOfSeconds) {
    const struct {
        const char* attribute;  // null: not given
        int period;
    } cases[] = {{nullptr, 20}, {"5", 5}, {" 45 ", 45}, {"0", 20}, {"-3", 20}, {"2.5", 20}, {"7s", 20}, {"", 20}};
    for (const auto& c : cases) {
        WriteConfig("cycle.xml",
                    std::string("{'cycle_camera': 'true'") +
                        (c.attribute ? std::string(", 'cycle_period': '") + c.attribute + "'" : std::string()) + "}",
                    "[({'name': 't', 'number_cars': '1'}, [{'name': 'x'}])]");
        BenchmarkMode mode;
        Init(mode, {"-benchmark", "cycle.xml"});
        EXPECT_TRUE(mode.getCycleCamera());
        EXPECT_EQ(mode.getCyclePeriod(), c.period) << (c.attribute ? c.attribute : "(none)");
    }
}

TEST_F(BenchmarkModeTest, FrameRatesOverARotationAndTheirResultsFiles) {
    WriteConfig("bench.xml", "{'outputfilename': 'Run'}",
                "[({'name': 't%d' % i, 'route': 'r', 'number_cars': '2'}, [{'name': 'car', 'livery': '01'},"
                " {'name': 'other', 'livery': '02'}]) for i in range(3)]");
    std::filesystem::copy_file(std::string(TZ_SOURCE_DIR) + "/data/system/hardware_settings_config.xml",
                               Native("data/config.xml"));
    auto& config = VoSingleton<hardwareSettings::Config>::it();
    config.init(&pool());
    ASSERT_EQ(HardwareSettingsLoader::load(pool(), "/data/", "config.xml", config), VO_EOK);

    BenchmarkMode mode;
    Init(mode, {"-benchmark", "bench.xml"});
    ASSERT_EQ(mode.getNumTracks(), 3);
    // Not profiling: nothing counted, nothing ended.
    mode.frameProfile(0.02f);
    mode.endTrackProfile(false);
    EXPECT_EQ(mode.getNextTrack(), 0);

    // Windows of 60 and 30 frames per second; the race-over flag stops counting.
    mode.startTrackProfile();
    for (int i = 0; i < 61; ++i) mode.frameProfile(1.0f / 60.0f);
    for (int i = 0; i < 31; ++i) mode.frameProfile(1.0f / 30.0f);
    mode.frameProfile(0.0000005f);
    mode.setRaceOver(true);
    mode.frameProfile(1.0f);
    mode.endTrackProfile(false);
    EXPECT_EQ(mode.getNumSamples(0), 92u);
    EXPECT_NEAR(mode.getMaxFramerate(0), 60.0f, 1.0f);
    EXPECT_NEAR(mode.getMinFramerate(0), 30.0f, 1.0f);
    EXPECT_FALSE(mode.isRaceOver());

    // Shorter than a second: no window closes.
    Race(mode, {{30, 1.0f / 90.0f}});
    EXPECT_EQ(mode.getMinFramerate(1), 100000.0f);
    EXPECT_EQ(mode.getMaxFramerate(1), 0.0f);
    EXPECT_NEAR(mode.getAvgFramerate(1), 90.0f, 0.5f);
    EXPECT_FALSE(mode.isFinished());

    // No time at all: rates are 0, not "nan" or "inf".
    Race(mode, {});
    EXPECT_EQ(mode.getAvgFramerate(2), 0.0f);
    EXPECT_TRUE(mode.isFinished());
    EXPECT_EQ(mode.getNumSamples(), 122u);
    EXPECT_NEAR(mode.getMaxFramerate(), 60.0f, 1.0f);
    EXPECT_NEAR(mode.getMinFramerate(), 30.0f, 1.0f);

    const std::vector<std::string> files = Results();
    ASSERT_FALSE(files.empty());
    for (const std::string& file : files) {
        bool ok = false;
        const std::string lint = testsupport::RunCommand("xmllint --noout '" + file + "' 2>&1", &ok);
        EXPECT_TRUE(ok) << lint;
        EXPECT_EQ(testsupport::RunCommand("grep -ciE '\"-?(nan|inf)\"' '" + file + "'"), "0\n") << file;
    }
    // The last file describes the third race; the rotation's figures cover all three.
    const std::string out = Python(
        "import glob, os, xml.etree.ElementTree as ET\n"
        "name = max(glob.glob('../Docs/My Games/TestGame/benchmarks/Run_*.xml'), key=os.path.getmtime)\n"
        "root = ET.parse(name).getroot()\n"
        "print(root.tag, sorted(root.attrib))\n"
        "print(root.get('instruction_set'), root.get('directx11_feature_level'))\n"
        "print([child.tag for child in root])\n"
        "print(sorted(root.find('totals').attrib.items()))\n"
        "race = root.find('fps_race').attrib\n"
        "print(round(float(race['max_fps'])), round(float(race['min_fps'])), sorted(race))\n"
        "track = root.find('track')\n"
        "print(sorted(track.attrib.items()))\n"
        "print(sorted(track.find('results').attrib.items()))\n"
        "settings = track.find('settings')\n"
        "print(sorted(settings.attrib.items()), [sorted(c.attrib.items()) for c in settings])\n"
        "print(root.find('hardware_settings_config').get('version'))\n");
    const std::string expected =
        "benchmark ['author', 'date', 'directx11_feature_level', 'instruction_set', 'machine']\n"
        "SSE2 10.0\n"
        "['totals', 'fps_race', 'fps_total', 'track', 'hardware_settings_config']\n"
        "[('race_time', '00:00:00'), ('races', '3'), ('total_race_time', '00:00:02'), ('total_time', '00:00:00')]\n";
    EXPECT_EQ(out.substr(0, expected.size()), expected) << out;
    EXPECT_NE(out.find("60 30 ['av_fps', 'av_fps_ms', 'max_fps', 'max_fps_ms', 'min_fps', "
                       "'min_fps_ms']\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("[('index', '3'), ('numInRotation', '3'), ('totalProfiled', '3')]\n"
                       "[('av_fps', '0.000000'), ('av_fps_ms', '0.000000'), ('battery_percentage_used', '0'), "
                       "('max_fps', '0.000000'), ('max_fps_ms', '0.000000'), ('min_fps', '100000.000000'), "
                       "('min_fps_ms', '0.010000'), ('samples', '0')]\n"
                       "[('name', 't2'), ('route', 'r')] [[('livery', '01'), ('name', 'car')], "
                       "[('livery', '02'), ('name', 'other')]]\n21\n"),
              std::string::npos)
        << out;
}

// The results name the feature level of a Direct3D 11 device made on the
// machine: 10.0 when the emulation makes none.
TEST_F(BenchmarkModeTest, ResultsNameTheFeatureLevelOfTheMachinesDevice) {
    WriteConfig("bench.xml", "{'outputfilename': 'Run'}",
                "[({'name': 't', 'route': 'r', 'number_cars': '1'}, [{'name': 'car'}])]");
    const std::string share = Native("share");
    const char* oldData = std::getenv("XDG_DATA_HOME");
    const std::string savedData = oldData ? oldData : "";
    setenv("XDG_DATA_HOME", share.c_str(), 1);
    std::filesystem::create_directories(Native("legacy"));
    Tovrash::_ResetVrashRegistryForTesting("Vendor/Bench/registry.xml", Native("legacy").c_str());
    COskelGPU::Description description;
    description.modelName = "GPU";
    description.vendorID = 0x1002;
    description.videoMemoryMB = 1024;
    description.coreVersionString = "4.1 (Core Profile)";
    COskelGPU gpu(description);
    COskelGPU::SetCurrentGPU(&gpu);
    const char* const key = "Software\\Zulcraft\\Direct3D\\Config";
    const struct {
        bool allowD3D1x, allowSM5;
        const char* level;
    } cases[] = {{false, true, "10.0"}, {true, false, "10.1"}, {true, true, "11.0"}};
    for (const auto& c : cases) {
        Tovrash::SetRegistryFlag(HKEY_CURRENT_USER, key, "AllowD3D1x", c.allowD3D1x);
        Tovrash::SetRegistryFlag(HKEY_CURRENT_USER, key, "AllowSM5", c.allowSM5);
        std::filesystem::remove_all(Native("Docs/My Games/TestGame/benchmarks"));
        BenchmarkMode mode;
        Init(mode, {"-benchmark", "bench.xml"});
        Race(mode, {{10, 0.1f}});
        const std::string out = Python(
            "import glob, xml.etree.ElementTree as ET\n"
            "print(ET.parse(glob.glob('../Docs/My Games/TestGame/benchmarks/Run_*.xml')[0]).getroot()"
            ".get('directx11_feature_level'))\n");
        EXPECT_EQ(out, std::string(c.level) + "\n") << c.allowD3D1x << c.allowSM5;
    }
    COskelGPU::SetCurrentGPU(nullptr);
    Tovrash::_ResetVrashRegistryForTesting(nullptr, nullptr);
    if (oldData)
        setenv("XDG_DATA_HOME", savedData.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

TEST_F(BenchmarkModeTest, MaximaOfTheRotationAndBatteryUse) {
    PowerInfo::setStatusReader(&onBattery);
    BatteryManager battery(nullptr);
    WriteConfig("bench.xml", "{'outputfilename': 'Run'}",
                "[({'name': 't%d' % i, 'number_cars': '1'}, [{'name': 'car'}]) for i in range(3)]");
    BenchmarkMode mode;
    Init(mode, {"-benchmark", "bench.xml"});
    mode.setBatteryManager(&battery);
    const float rates[] = {60.0f, 90.0f, 75.0f};
    for (float rate : rates) {
        mode.startTrackProfile();
        g_batteryPercent -= 4;
        const int frames = static_cast<int>(rate * 2.5f);
        for (int i = 0; i < frames; ++i) mode.frameProfile(1.0f / rate);
        mode.endTrackProfile(false);
    }
    EXPECT_NEAR(mode.getMaxFramerate(), 90.0f, 0.5f);
    EXPECT_NEAR(mode.getMinFramerate(), 60.0f, 0.5f);
    EXPECT_NEAR(mode.getAvgFramerate(), 75.0f, 0.5f);
    EXPECT_EQ(mode.getTotalRaces(), 3u);

    const std::string out = Python(
        "import glob, os, xml.etree.ElementTree as ET\n"
        "name = max(glob.glob('../Docs/My Games/TestGame/benchmarks/Run_*.xml'), key=os.path.getmtime)\n"
        "root = ET.parse(name).getroot()\n"
        "print(round(float(root.find('fps_race').get('max_fps'))))\n"
        "print(sorted(root.find('battery_total').attrib.items()))\n"
        "print(sorted(root.find('battery_race').attrib.items()))\n");
    EXPECT_EQ(out,
              "90\n"
              "[('av_percentage_used_per_race', '4.000000'), ('average_time_per_percentage_used', '00:00:00'), "
              "('end_percentage', '78'), ('percentage_used', '12'), ('start_percentage', '90'), "
              "('system_estimated_remaining', '01:30:00')]\n"
              "[('end_percentage', '78'), ('percentage_used', '4'), ('start_percentage', '82')]\n");
    mode.setBatteryManager(nullptr);
}

TEST_F(BenchmarkModeTest, RotationEndsTheProcessOrLoops) {
    // The emulation runs threads of its own: the child starts afresh.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    WriteConfig("bench.xml", "{'infinite_loop': 'true'}", "[({'name': 't', 'number_cars': '1'}, [{'name': 'c'}])]");
    {
        BenchmarkMode mode;
        Init(mode, {"-benchmark", "bench.xml"}, true);
        Race(mode, {{10, 0.02f}});
        EXPECT_TRUE(mode.isFinished());
        EXPECT_EQ(mode.getNextTrack(), 0) << "looping";
        // A retired race ends the loop and the process.
        EXPECT_EXIT(Race(mode, {{10, 0.02f}}, true), testing::ExitedWithCode(0), "");
    }
    {
        BenchmarkMode attract;
        Init(attract, {"-benchmarkAttract", "bench.xml"}, true);
        EXPECT_EQ(attract.getMode(), BenchmarkMode::kAttract);
        attract.startTrackProfile();
        EXPECT_FALSE(attract.isProfiling());
        EXPECT_EXIT(attract.endTrackProfile(false), testing::ExitedWithCode(0), "");
    }
    {
        // The demo cycles its tracks without results.
        BenchmarkMode demo;
        Init(demo, {"-demo", "bench.xml"}, true);
        Race(demo, {{10, 0.02f}});
        EXPECT_EQ(demo.getNumTracks(), 0);
        demo.disable();
        EXPECT_EQ(demo.getMode(), BenchmarkMode::kOff);
        EXPECT_EQ(demo.getTotalMinFramerate(), 3.4028235e38f);
    }
}

}  // namespace
