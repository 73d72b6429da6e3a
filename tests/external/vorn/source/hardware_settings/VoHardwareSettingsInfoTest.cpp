#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/kernel/VoSingletonInstances.h"
#include "core/kernel/VoStreamMemory.h"
#include "core/memory/VoMemorySystem.h"
#include "core/xml/VoXmlWriter.h"
#include "hardware_settings/VoHardwareInfo.h"
#include "hardware_settings/VoHardwareSettingsDocument.h"

using namespace vorn;
using namespace vorn::hardwareSettings;

namespace {

VoIAllocPool& pool() { return *VoMemorySystem::getSingleton(); }

std::string run(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
        pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

// A scripted adapter: the modes, vendor and quality levels a test sets.
struct FakeAdapter {
    std::vector<VoDisplayMode> modes;
    std::uint32_t vendor = 0x10DE;
    int levels = 32;
};
FakeAdapter g_fake;

int fakeLevels(unsigned, unsigned samples) { return samples == 16 ? 0 : g_fake.levels; }

bool fakeQuery(VoAdapterFacts& facts) {
    std::snprintf(facts.description, sizeof facts.description, "Fake Adapter \xC3\xA9");
    facts.vendorId = g_fake.vendor;
    facts.deviceId = 0x1b80;
    facts.dedicatedVideoMemory = std::uint64_t(4096) << 20;
    for (const VoDisplayMode& mode : g_fake.modes) EXPECT_EQ(facts.modes.pushBack(mode), VO_EOK);
    facts.currentWidth = 1920;
    facts.currentHeight = 1080;
    facts.qualityLevels = &fakeLevels;
    return true;
}

struct AdapterScope {
    explicit AdapterScope(FakeAdapter fake) {
        g_fake = std::move(fake);
        VoHardwareInfoWin32::setAdapterQuery(&fakeQuery);
    }
    ~AdapterScope() { VoHardwareInfoWin32::setAdapterQuery(nullptr); }
};

VoDisplayMode mode(unsigned w, unsigned h, unsigned num, unsigned den = 1, unsigned scanline = 1) {
    VoDisplayMode m;
    m.width = w;
    m.height = h;
    m.refreshNumerator = num;
    m.refreshDenominator = den;
    m.scanlineOrdering = scanline;
    return m;
}

std::string describe(const Node& card) {
    std::string out;
    for (std::uint64_t i = 0; i < card.getNumChildren(); ++i) {
        const Node& r = *card.getChildAt(i);
        if (std::strcmp(r.getName(), "resolution") != 0) continue;
        out += std::string(r.getAttribute("width")) + "x" + r.getAttribute("height");
        for (std::uint64_t k = 0; k < r.getNumChildren(); ++k)
            out += std::string("@") + r.getChildAt(k)->getAttribute("rate") +
                   (std::strcmp(r.getChildAt(k)->getAttribute("interlaced"), "true") == 0 ? "i" : "p");
        out += " ";
    }
    return out;
}

std::vector<std::string> modeNames(const Info& info) {
    std::vector<std::string> names;
    const Node* list = NodeTrotter(info.get("graphics_card")).get("capabilities").get("multisampling").getNode();
    for (std::uint64_t i = 0; list && i < list->getNumChildren(); ++i)
        names.push_back(list->getChildAt(i)->getAttribute("name"));
    return names;
}

}  // namespace

bool noDevice(VoAdapterFacts&) { return false; }

TEST(HardwareSettingsInfo, WithoutADeviceTheDocumentStaysAsItWas) {
    VoHardwareInfoWin32::setAdapterQuery(&noDevice);
    Info info;
    info.init(&pool());
    info.getRoot()->addNode("kept");
    EXPECT_TRUE(info.generate());
    EXPECT_TRUE(info.get("kept").valid());
    Info rootless;
    EXPECT_TRUE(rootless.generate());
    VoHardwareInfoWin32::setAdapterQuery(nullptr);
}

TEST(HardwareSettingsInfo, ConfigurationRootNamesTheDevice) {
    AdapterScope adapter({});
    Config& config = VoSingleton<Config>::it();
    config.init(&pool());
    Info info;
    info.init(&pool());
    ASSERT_FALSE(info.generate());
    const char* text = config.getRoot()->getAttribute("deviceId");
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "0x1B80");
    config.init(nullptr);
}

TEST(HardwareSettingsInfo, MachineFactsAgreeWithTheHost) {
    AdapterScope adapter({});
    Info info;
    info.init(&pool());
    ASSERT_FALSE(info.generate());
    NodeTrotter cpu = info.get("cpu");
    unsigned cores = 0;
    ASSERT_TRUE(cpu.getUint("cores", cores));
    EXPECT_EQ(std::to_string(cores), run("nproc --all"));
    bool sse3 = false;
    ASSERT_TRUE(cpu.getBool("sse3Supported", sse3));
    const bool pni = run("grep -m1 '^flags' /proc/cpuinfo | grep -cw pni") == "1";
    EXPECT_EQ(sse3, pni);
    const char* text = nullptr;
    ASSERT_TRUE(info.get("systemInfo").getString("OS", text));
    EXPECT_STREQ(text, "OSX");
    ASSERT_TRUE(cpu.getString("avxSupported", text));
    EXPECT_STREQ(text, "false");
    // The emulation's processor keys carry the kernel's name and a clock.
    ASSERT_TRUE(cpu.getString("name", text));
    const std::string modelName = run("grep -m1 '^model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'");
    if (!modelName.empty()) EXPECT_EQ(std::string(text), modelName);
    int speed = 0;
    ASSERT_TRUE(cpu.getInt("speed", speed));
    if (!run("grep -m1 '^cpu MHz' /proc/cpuinfo").empty()) EXPECT_GT(speed, 0);
    VoHardwareInfoWin32 hardware(pool());
    EXPECT_EQ(hardware.getCPUSpeed(hardware.getNumProcessors()), -3);
    EXPECT_EQ(hardware.getCPUID(hardware.getNumProcessors()), nullptr);

    NodeTrotter card = info.get("graphics_card");
    ASSERT_TRUE(card.getString("vendorId", text));
    EXPECT_STREQ(text, "0x10DE");
    ASSERT_TRUE(card.getString("deviceId", text));
    EXPECT_STREQ(text, "0x1B80");
    unsigned memory = 0;
    ASSERT_TRUE(card.getUint("memory", memory));
    EXPECT_EQ(memory, 4096u);
    EXPECT_TRUE(info.get("audio_card").valid());
    // Children of the root in the tabled order.
    const char* order[] = {"systemInfo", "cpu", "graphics_card", "audio_card"};
    ASSERT_EQ(info.getRoot()->getNumChildren(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_STREQ(info.getRoot()->getChildAt(i)->getName(), order[i]);
}

TEST(HardwareSettingsInfo, DisplayModesAreMergedAndOrdered) {
    FakeAdapter fake;
    fake.modes = {mode(1920, 1080, 60, 1, 2), mode(1024, 768, 60), mode(800, 600, 75), mode(640, 480, 60),
                  mode(1280, 720, 60000, 1001), mode(1920, 1080, 60, 1, 1), mode(1920, 1080, 50, 0, 2),
                  mode(1280, 720, 60, 1, 2)};
    AdapterScope adapter(fake);
    Info info;
    info.init(&pool());
    ASSERT_FALSE(info.generate());
    EXPECT_EQ(describe(*info.get("graphics_card").getNode()),
              "800x600@75p 1024x768@60p 1280x720@59p@60i 1920x1080@60p@50i ");
    EXPECT_TRUE(info.isDisplayModeSupported(1280, 720, 59));
    EXPECT_FALSE(info.isDisplayModeSupported(1280, 720, 75));
    EXPECT_FALSE(info.isDisplayModeSupported(640, 480, 60));

    unsigned rate = 1, w = 2, h = 3;
    info.findResolutionMatchingAspectRatio(1600, 900, 16.0f / 9.0f, rate, w, h);
    // 1280x720 is the closest 16:9 area but below seven tenths: the second
    // pass still prefers it (score 0.36 against 0.44 for 1920x1080).
    EXPECT_EQ(w, 1280u);
    EXPECT_EQ(rate, 60u);
}

TEST(HardwareSettingsInfo, AspectMatchingPasses) {
    FakeAdapter fake;
    fake.modes = {mode(1024, 768, 60), mode(1600, 900, 60), mode(1600, 1200, 85)};
    {
        AdapterScope adapter(fake);
        Info info;
        info.init(&pool());
        ASSERT_FALSE(info.generate());
        unsigned rate = 0, w = 0, h = 0;
        info.findResolutionMatchingAspectRatio(1600, 900, 16.0f / 9.0f, rate, w, h);
        EXPECT_EQ(w, 1600u);
        EXPECT_EQ(h, 900u);
    }
    fake.modes = {mode(1024, 768, 60), mode(1600, 1200, 85), mode(800, 600, 60)};
    AdapterScope adapter(fake);
    Info info;
    info.init(&pool());
    ASSERT_FALSE(info.generate());
    unsigned rate = 7, w = 7, h = 7;
    info.findResolutionMatchingAspectRatio(1600, 900, 16.0f / 9.0f, rate, w, h);
    // Scores: 1024x768 0.444+0.454, 1600x1200 0.444+0.333, 800x600 0.444+0.667.
    EXPECT_EQ(w, 1600u);
    EXPECT_EQ(h, 1200u);
    EXPECT_EQ(rate, 85u);
}

TEST(HardwareSettingsInfo, MultisampleModesFollowVendorAndLevels) {
    EXPECT_STREQ(getMultisampleString(17), "8xcsaa");
    EXPECT_STREQ(getMultisampleString(3), "0");
    struct Case {
        std::uint32_t vendor;
        int levels;
        std::vector<std::string> names;
    } cases[] = {
        {0x10DE, 32, {"off", "cmaa", "2xmsaa", "4xmsaa", "6xmsaa", "8xmsaa", "8xcsaa", "8xqcsaa", "16xcsaa", "16xqcsaa"}},
        {0x10DE, 9, {"off", "cmaa", "2xmsaa", "4xmsaa", "6xmsaa", "8xmsaa", "8xcsaa", "8xqcsaa"}},
        {0x1002, 5, {"off", "cmaa", "2xmsaa", "4xmsaa", "6xmsaa", "8xmsaa", "2f4xeqaa"}},
        {0x8086, 0, {"off", "cmaa"}},
        {0x8086, -1, {"off", "cmaa"}},
    };
    for (const Case& c : cases) {
        FakeAdapter fake;
        fake.vendor = c.vendor;
        fake.levels = c.levels;
        AdapterScope adapter(fake);
        Info info;
        info.init(&pool());
        ASSERT_FALSE(info.generate());
        EXPECT_EQ(modeNames(info), c.names) << c.vendor << " " << c.levels;
    }
}

TEST(HardwareSettingsInfo, WrittenDescriptionReadsInElementTree) {
    FakeAdapter fake;
    fake.modes = {mode(1920, 1080, 60), mode(1280, 720, 60)};
    AdapterScope adapter(fake);
    Info info;
    info.init(&pool());
    ASSERT_FALSE(info.generate());
    std::vector<char> memory(info.getSaveBufferSize(), 0);
    VoStreamMemory out(memory.data(), memory.size());
    VoXmlWriter writer(out, pool(), 768);
    ASSERT_EQ(info.write(writer), VO_EOK);
    const std::string path = testing::TempDir() + "hw_info.xml";
    std::ofstream(path) << memory.data();
    EXPECT_EQ(std::system(("xmllint --noout '" + path + "'").c_str()), 0);
    const std::string check = run(
        "python3 -c \"import xml.etree.ElementTree as E,os;r=E.parse('" + path +
        "').getroot();c=r.find('cpu');print(r.tag,c.get('cores')==str(os.cpu_count()),"
        "[x.get('width') for x in r.find('graphics_card').findall('resolution')],"
        "r.find('graphics_card').get('name'))\"");
    EXPECT_EQ(check, "hardware_settings_info True ['1280', '1920'] Fake Adapter \xC3\xA9");
}
