#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/kernel/VoStreamMemory.h"
#include "core/memory/VoMemorySystem.h"
#include "core/xml/VoXmlTextReader.h"
#include "core/xml/VoXmlWriter.h"
#include "external/vorn/source/core/storage/VoFileSystemTestSupport.h"
#include "hardware_settings/VoHardwareSettingsConfig.h"
#include "hardware_settings/VoHardwareSettingsDocument.h"

using namespace vorn;
using namespace vorn::hardwareSettings;

namespace {

VoIAllocPool& pool() { return *VoMemorySystem::getSingleton(); }

VOerrno readText(Document& document, const std::string& text) {
    VoStreamMemoryRO in(const_cast<char*>(text.data()), text.size());
    VoXmlTextReader reader(in, pool(), 2816);
    return document.read(reader);
}

std::string writeText(Document& document, VOerrno* result = nullptr) {
    std::vector<char> memory(8192, 0);
    VoStreamMemory out(memory.data(), memory.size());
    VoXmlWriter writer(out, pool(), 768);
    const VOerrno written = document.write(writer);
    if (result) *result = written;
    return std::string(memory.data());
}

const char kConfig[] = R"(<?xml version="1.0" encoding="UTF-8" ?>
<!-- saved by the game -->
<hardware_settings_config version="21" Version="22">
  <graphics_card vendor="0x10de">
    <resolution width="1920" height="1080" aspect="auto"/>
    some text
  </graphics_card>
  <shadows enabled="TRUE" level="-1" bias="0.25"/>
  <option name="high" value="3"/>
  <option name="LOW" value="1"/>
</hardware_settings_config>
)";

}  // namespace

TEST(HardwareSettingsDocument, ReadsCursorsAndConversions) {
    Config config;
    config.init(&pool());
    ASSERT_EQ(readText(config, kConfig), VO_EOK);
    Node* root = config.getRoot();
    EXPECT_STREQ(root->getName(), "hardware_settings_config");
    // A repeated attribute (names ignore case) keeps one, holding the later value.
    EXPECT_EQ(root->getNumAttributes(), 1u);
    EXPECT_STREQ(root->getAttribute("VERSION"), "22");

    int width = 0;
    EXPECT_TRUE(config.get("GRAPHICS_CARD").get("resolution").getInt("width", width));
    EXPECT_EQ(width, 1920);
    const char* aspect = nullptr;
    EXPECT_TRUE(config.get("graphics_card").get("resolution").getString("aspect", aspect));
    EXPECT_STREQ(aspect, "auto");
    bool enabled = false;
    EXPECT_TRUE(config.get("shadows").getBool("enabled", enabled));
    EXPECT_TRUE(enabled);
    unsigned level = 0;
    EXPECT_TRUE(config.get("shadows").getUint("level", level));
    EXPECT_EQ(level, 4294967295u);
    float bias = 0;
    EXPECT_TRUE(config.get("shadows").getFloat("bias", bias));
    EXPECT_FLOAT_EQ(bias, 0.25f);

    // Missing steps: invalid cursor, outputs untouched, setters do nothing.
    NodeTrotter missing = config.get("graphics_card").get("nothing").get("resolution");
    EXPECT_FALSE(missing.valid());
    int untouched = 7;
    EXPECT_FALSE(missing.getInt("width", untouched));
    EXPECT_EQ(untouched, 7);
    missing.setInt("width", 3);
    EXPECT_FALSE(config.get(nullptr).valid());
    EXPECT_FALSE(config.get("shadows").getInt("absent", untouched));
    EXPECT_EQ(untouched, 7);

    // "LOW" matches "low"; only the first "name" of a child counts.
    Node* low = root->findNode("option", "name", "low");
    ASSERT_NE(low, nullptr);
    EXPECT_STREQ(low->getAttribute("value"), "1");
    EXPECT_EQ(root->findNode("option", "name", "medium"), nullptr);
    // Only the first attribute of the name counts.
    Node* later = root->addNode("option");
    later->findOrAddAttribute("name")->setValue("other");
    EXPECT_EQ(root->findNode("option", "name", "other"), later);
    EXPECT_EQ(root->findNode("option", "value", "1"), low);
}

TEST(HardwareSettingsDocument, TextRulesForValuesAndNames) {
    Config config;
    config.init(&pool());
    NodeTrotter(config.getRoot()->addNode("t")).setFloat("f", 0.5f);
    NodeTrotter t = config.get("t");
    const char* text = nullptr;
    ASSERT_TRUE(t.getString("f", text));
    EXPECT_STREQ(text, "0.500000");
    t.setBool("b", false);
    ASSERT_TRUE(t.getString("b", text));
    EXPECT_STREQ(text, "false");
    t.setUint("u", 4000000000u);
    ASSERT_TRUE(t.getString("u", text));
    EXPECT_STREQ(text, "4000000000");
    struct BoolCase {
        const char* text;
        bool expected;
    };
    for (const BoolCase& c : {BoolCase{"TRUE", true}, {"true", true}, {"1", false}, {"yes", false}, {"", false},
                              {"truex", false}}) {
        t.setString("b", c.text);
        bool value = !c.expected;
        EXPECT_TRUE(t.getBool("b", value));
        EXPECT_EQ(value, c.expected) << c.text;
    }
    struct IntCase {
        const char* text;
        int expected;
    };
    for (const IntCase& c : {IntCase{"  42abc", 42}, {"-17", -17}, {"abc", 0}, {"+8", 8}}) {
        t.setString("i", c.text);
        int value = 99;
        EXPECT_TRUE(t.getInt("i", value));
        EXPECT_EQ(value, c.expected) << c.text;
    }
    // Values cut at 63 characters, names at 31 and matched over 31.
    const std::string seventy(70, 'v');
    t.setString("long", seventy.c_str());
    ASSERT_TRUE(t.getString("long", text));
    EXPECT_EQ(std::string(text), seventy.substr(0, 63));
    const std::string name31(31, 'n');
    config.getRoot()->addNode((name31 + "A").c_str());
    EXPECT_TRUE(config.get((name31 + "B").c_str()).valid());
    EXPECT_EQ(std::string(config.get((name31 + "b").c_str()).getNode()->getName()), name31);
    // findOrAdd does not duplicate; addNode always appends.
    Node* root = config.getRoot();
    EXPECT_EQ(root->findOrAddNode("T"), config.get("t").getNode());
    root->addNode("t")->setIntAttribute("n", 2);
    EXPECT_EQ(root->getNumChildren(), 3u);
    int n = 0;
    EXPECT_FALSE(config.get("t").getInt("n", n));  // the first "t" wins
}

// The written text reads back in Python's ElementTree and passes xmllint;
// it reads back here to the same text.
TEST(HardwareSettingsDocument, WritesXmlOthersRead) {
    Config config;
    config.init(&pool());
    ASSERT_EQ(readText(config, kConfig), VO_EOK);
    config.get("graphics_card").setString("name", "A&B <\"GPU\">");
    VOerrno result = VO_EDOOFUS;
    const std::string text = writeText(config, &result);
    ASSERT_EQ(result, VO_EOK);
    const std::string path = std::string(TZ_BUILD_DIR) + "/sv-hwsettings.xml";
    FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs(text.c_str(), file);
    std::fclose(file);
    EXPECT_EQ(std::system(("xmllint --noout '" + path + "'").c_str()), 0);
    const std::string script =
        "import xml.etree.ElementTree as ET\n"
        "r=ET.parse('" + path + "').getroot()\n"
        "assert r.tag=='hardware_settings_config' and r.attrib=={'version':'22'},r.attrib\n"
        "g=r.find('graphics_card'); assert g.attrib=={'vendor':'0x10de','name':'A&B <\\\"GPU\\\">'},g.attrib\n"
        "assert g.find('resolution').attrib=={'width':'1920','height':'1080','aspect':'auto'}\n"
        "assert [o.get('name') for o in r.findall('option')]==['high','LOW']\n";
    const std::string scriptPath = path + ".py";
    file = std::fopen(scriptPath.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs(script.c_str(), file);
    std::fclose(file);
    EXPECT_EQ(std::system(("python3 '" + scriptPath + "'").c_str()), 0);
    // xmllint --format's layout reads back to the same tree.
    const std::string formatted = path + ".fmt";
    ASSERT_EQ(std::system(("xmllint --format '" + path + "' > '" + formatted + "'").c_str()), 0);
    std::string reformatted;
    file = std::fopen(formatted.c_str(), "r");
    ASSERT_NE(file, nullptr);
    char block[4096];
    std::size_t got;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) reformatted.append(block, got);
    std::fclose(file);
    Config again;
    again.init(&pool());
    ASSERT_EQ(readText(again, reformatted), VO_EOK);
    EXPECT_EQ(writeText(again), text);
    std::remove(path.c_str());
    std::remove(scriptPath.c_str());
    std::remove(formatted.c_str());
}

// Text that does not read gives the reader's error instead of a silent
// half-filled tree.
TEST(HardwareSettingsDocument, MalformedTextIsAnError) {
    for (const char* text : {"<a><b></a>", "<a x=1/>", "not xml at all <", "<a>", "<?xml version=\"1.0\"?>", ""}) {
        Config config;
        config.init(&pool());
        const VOerrno result = readText(config, text);
        EXPECT_NE(result, VO_EOK) << text;
        EXPECT_NE(result, VO_ENXIO) << text;
    }
    Config config;
    config.init(&pool());
    EXPECT_EQ(readText(config, "<other_root a=\"1\"><x/></other_root>"), VO_EOK);
    EXPECT_STREQ(config.getRoot()->getName(), "other_root");
}

TEST(HardwareSettingsDocument, WithoutRootEverythingIsHarmless) {
    Config config;
    EXPECT_FALSE(config.get("graphics_card").valid());
    config.clear();
    EXPECT_EQ(readText(config, kConfig), VO_ENXIO);
    EXPECT_EQ(config.getSaveBufferSize(), 4096u);
    std::vector<char> memory(256);
    VoStreamMemory out(memory.data(), memory.size());
    VoXmlWriter writer(out, pool(), 768);
    EXPECT_EQ(config.write(writer), VO_ENXIO);
    EXPECT_EQ(config.writeRootNode(writer), VO_ENXIO);

    vofstest::CountingPool counting;
    config.init(&counting);
    ASSERT_NE(config.getRoot(), nullptr);
    ASSERT_EQ(readText(config, kConfig), VO_EOK);
    EXPECT_GT(counting.live, 1);
    config.init(&counting);  // the second init frees the first tree
    EXPECT_EQ(counting.live, 1);
    config.init(nullptr);
    EXPECT_EQ(config.getRoot(), nullptr);
    EXPECT_EQ(counting.live, 0);

    // A pool that refuses: nothing is added, nothing breaks.
    config.init(&counting);
    counting.refuse = true;
    EXPECT_EQ(config.getRoot()->addNode("x"), nullptr);
    NodeTrotter(config.getRoot()).setInt("a", 1);
    EXPECT_EQ(config.getRoot()->findOrAddAttribute("a"), nullptr);
    EXPECT_EQ(config.getRoot()->getNumAttributes(), 0u);
    counting.refuse = false;
    config.init(nullptr);
    EXPECT_EQ(counting.live, 0);

    Info info;
    Options options;
    Restrictions restrictions;
    EXPECT_STREQ(info.getRootName(), "hardware_settings_info");
    EXPECT_EQ(info.getSaveBufferSize(), 102400u);
    EXPECT_EQ(options.getSaveBufferSize(), 0u);
    EXPECT_STREQ(restrictions.getRootName(), "hardware_settings_restrictions");
}

namespace {

// A tree read aside replaces the document's content under the same root
// object, so that cursors on the root stay valid; other pools are refused.
TEST(HardwareSettingsDocument, TakesATreeReadAsideUnderItsOwnRoot) {
    Config config;
    config.init(&pool());
    ASSERT_EQ(readText(config, "<hardware_settings_config version=\"20\"><old/></hardware_settings_config>"), VO_EOK);
    Node* root = config.getRoot();
    Document aside(config.getRootName(), 0);
    aside.init(config.getPool());
    ASSERT_EQ(readText(aside, kConfig), VO_EOK);
    const std::string expected = writeText(aside);

    EXPECT_EQ(config.take(aside), VO_EOK);
    EXPECT_EQ(config.getRoot(), root);
    EXPECT_NE(config.get("shadows").getNode(), nullptr);
    EXPECT_EQ(config.get("old").getNode(), nullptr);
    EXPECT_EQ(writeText(config), expected);
    EXPECT_EQ(aside.getRoot()->getNumChildren(), 0u);
    EXPECT_EQ(aside.getRoot()->getNumAttributes(), 0u);

    VoMemorySystem other(VoAllocInitialiser(0, "other_pool", nullptr));
    Document elsewhere(config.getRootName(), 0);
    elsewhere.init(&other);
    EXPECT_EQ(config.take(elsewhere), VO_EINVAL);
    EXPECT_EQ(writeText(config), expected);
    Document empty(config.getRootName(), 0);
    EXPECT_EQ(config.take(empty), VO_EINVAL);
}

}  // namespace
