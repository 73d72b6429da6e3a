#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/kernel/VoErrno.h"
#include "core/kernel/VoLog.h"
#include "core/kernel/VoStreamMemory.h"
#include "core/memory/VoMemorySystem.h"
#include "core/xml/VoXmlTextReader.h"
#include "hardware_settings/VoHardwareSettingsConfig.h"
#include "hardware_settings/VoHardwareSettingsDocument.h"

using namespace vorn;
using namespace vorn::hardwareSettings;

namespace {

VoIAllocPool& pool() { return *VoMemorySystem::getSingleton(); }

void readText(Document& document, const std::string& text) {
    document.init(&pool());
    VoStreamMemoryRO in(const_cast<char*>(text.data()), text.size());
    VoXmlTextReader reader(in, pool(), 2816);
    ASSERT_EQ(document.read(reader), VO_EOK) << text;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

const char* value(const Document& document, const char* element, const char* attribute) {
    NodeTrotter cursor = document.get(element);
    const char* text = nullptr;
    cursor.getString(attribute, text);
    return text;
}

int dx11Probe() { return 0xB000; }
int dx10Probe() { return 0xA100; }

struct ProbeScope {
    explicit ProbeScope(Options::FeatureLevelProbe probe) { Options::setFeatureLevelProbe(probe); }
    ~ProbeScope() { Options::setFeatureLevelProbe(nullptr); }
};

class CaptureLog : public VoILog {
public:
    bool open(const char*) override { return true; }
    bool close() override { return true; }
    bool printArguments(const char*, const char* format, va_list arguments) override {
        char line[1024];
        std::vsnprintf(line, sizeof line, format, arguments);
        text += line;
        return true;
    }
    bool write(const char* more) override {
        text += more;
        return true;
    }
    std::string text;
};

const char kOptions[] = R"(<hardware_settings_options>
  <category name="detail">
    <option name="high"><shadows quality="high"/></option>
    <option name="ultra"><shadows quality="ultra"/></option>
    <option name="auto">
      <ref category="DETAIL" option="high">
        <alt dx11Only="true" option="high"/>
        <alt dx11Only="true" option="ultra"/>
        <alt dx11Only="false" option="missing"/>
      </ref>
      <ref category="detail"/>
      <water quality="low"><reflection enabled="false"/></water>
    </option>
  </category>
  <category name="loop">
    <option name="a"><ref category="loop" option="b"/><trees quality="a"/></option>
    <option name="b"><ref category="loop" option="a"/></option>
  </category>
  <category name="slider">
    <shadows quality="x" bias="0.1"><cascade quality="y"/><far Quality="z"/></shadows>
    <trees quality="x"/>
  </category>
</hardware_settings_options>)";

}  // namespace

TEST(HardwareSettingsOptions, ReferencesPreferTheLastDx11AlternativeOnLevel11) {
    Options options;
    readText(options, kOptions);
    struct Case {
        Options::FeatureLevelProbe probe;
        const char* quality;
    };
    // Without a probe of its own the machine's device answers (10_0 when
    // none can be made, as on a machine without Direct3D 11).
    const char* machine = Options::probeDeviceFeatureLevel() >= 0xB000 ? "ultra" : "high";
    const Case cases[] = {{&dx11Probe, "ultra"}, {&dx10Probe, "high"}, {nullptr, machine}};
    for (const Case& c : cases) {
        ProbeScope scope(c.probe);
        Config config;
        readText(config, "<hardware_settings_config><shadows bias=\"2\"/></hardware_settings_config>");
        options.apply(config, "detail", "auto");
        EXPECT_STREQ(value(config, "shadows", "quality"), c.quality);
        EXPECT_STREQ(value(config, "shadows", "bias"), "2");  // merged, not replaced
        EXPECT_EQ(config.get("water").get("reflection").getNode() != nullptr, true);
        EXPECT_STREQ(value(config, "water", "quality"), "low");
    }
}

TEST(HardwareSettingsOptions, MissingOptionsAndRootsChangeNothing) {
    Options options;
    readText(options, kOptions);
    Config config;
    readText(config, "<hardware_settings_config><shadows quality=\"low\"/></hardware_settings_config>");
    options.apply(config, "detail", "nonexistent");
    options.apply(config, "nonexistent", "high");
    options.apply(config, nullptr, nullptr);
    Options empty;
    empty.apply(config, "detail", "high");
    Config rootless;
    options.apply(rootless, "detail", "high");
    EXPECT_EQ(config.getRoot()->getNumChildren(), 1u);
    EXPECT_STREQ(value(config, "shadows", "quality"), "low");
}

TEST(HardwareSettingsOptions, ReferenceLoopStopsWithALoggedError) {
    Options options;
    readText(options, kOptions);
    Config config;
    readText(config, "<hardware_settings_config/>");
    CaptureLog log;
    VoILog* before = voGetGlobalErrnoLog();
    voSetGlobalErrnoLog(&log);
    VoErrnoCatch caught;
    options.apply(config, "loop", "a");
    voSetGlobalErrnoLog(before);
    EXPECT_EQ(caught.m_errno, VO_ELOOP);
    EXPECT_NE(log.text.find("nest too deep"), std::string::npos) << log.text;
    // What was reached before the limit stays merged, once.
    EXPECT_STREQ(value(config, "trees", "quality"), "a");
    EXPECT_EQ(config.getRoot()->getNumChildren(), 1u);
}

TEST(HardwareSettingsOptions, SliderFormSubstitutesTheExactAttributeAtEveryDepth) {
    Options options;
    readText(options, kOptions);
    Config config;
    readText(config, "<hardware_settings_config/>");
    options.apply(config, "slider", "quality", "medium");
    EXPECT_STREQ(value(config, "shadows", "quality"), "medium");
    EXPECT_STREQ(value(config, "shadows", "bias"), "0.1");
    const char* text = nullptr;
    ASSERT_TRUE(config.get("shadows").get("cascade").getString("quality", text));
    EXPECT_STREQ(text, "medium");
    // The substituted name is matched exactly.
    ASSERT_TRUE(config.get("shadows").get("far").getString("quality", text));
    EXPECT_STREQ(text, "z");
    EXPECT_FALSE(config.get("trees").valid());
}

TEST(HardwareSettingsOptions, GameDataPresetsApply) {
    Options& options = Options::it();
    EXPECT_EQ(&options, &Options::it());
    readText(options, readFile(TZ_SOURCE_DIR "/data/system/oskel_hardware_settings_options.xml"));
    Config config;
    readText(config, "<hardware_settings_config><graphics_card><resolution width=\"1920\"/></graphics_card>"
                     "</hardware_settings_config>");
    options.apply(config, "safe_mode", "on");
    NodeTrotter resolution = config.get("graphics_card").get("resolution");
    int width = 0;
    EXPECT_TRUE(resolution.getInt("width", width));
    EXPECT_EQ(width, 1024);
    EXPECT_STREQ(value(config, "shadows", "quality"), "off");
    EXPECT_STREQ(value(config, "water", "quality"), "low");
    options.init(nullptr);
}

namespace {

std::string restrictOne(const std::string& rules, const std::string& config, const std::string& info = "") {
    Restrictions restrictions;
    readText(restrictions, "<hardware_settings_restrictions>" + rules + "</hardware_settings_restrictions>");
    Config document;
    readText(document, "<hardware_settings_config>" + config + "</hardware_settings_config>");
    Config machine;
    if (!info.empty()) readText(machine, "<hardware_settings_info>" + info + "</hardware_settings_info>");
    restrictions.restrict(document, info.empty() ? nullptr : &machine);
    std::string out;
    for (std::uint64_t i = 0; i < document.getRoot()->getNumChildren(); ++i) {
        const Node* node = document.getRoot()->getChildAt(i);
        out += node->getName();
        for (std::uint64_t a = 0; a < node->getNumAttributes(); ++a)
            out += std::string(" ") + node->getAttributeAt(a)->getName() + "=" + node->getAttributeAt(a)->getValue();
        out += ";";
    }
    return out;
}

}  // namespace

TEST(HardwareSettingsRestrictions, RulesCorrectValues) {
    struct Case {
        const char* rules;
        const char* config;
        const char* expected;
    } cases[] = {
        {"<s><restrict_int_range name='v' min='1' max='3' default='2'/></s>", "<s v='7'/><s v='0'/><s v='abc'/><s v='2x'/><s/>",
         "s v=3;s v=1;s v=1;s v=2x;s v=2;"},
        {"<s><restrict_int_range name='v' max='3'/></s>", "<s v='-2147483648'/><s/>", "s v=-2147483648;s;"},
        {"<s><restrict_float_range name='f' min='0' max='1.5' default='1'/></s>", "<s f='2'/><s f='nan'/><s f='0.25'/><s/>",
         "s f=1.500000;s f=0.000000;s f=0.25;s f=1;"},
        {"<s><restrict_set name='aa' default='off'><m value='2xmsaa'/><m value='4xmsaa'/></restrict_set></s>",
         "<s aa='4XMSAA'/><s aa='8xmsaa'/><s aa='OFF'/><s/>", "s aa=4XMSAA;s aa=off;s aa=OFF;s aa=off;"},
        {"<s><restrict_set name='aa'><m value='2xmsaa'/></restrict_set></s>", "<s aa='8xmsaa'/><s/>", "s aa=8xmsaa;s;"},
        {"<s><restrict_bool name='b' default='TRUE'/></s>", "<s b='yes'/><s b='False'/><s/>", "s b=true;s b=False;s b=true;"},
        {"<s><restrict_bool name='b'/></s>", "<s b='yes'/>", "s b=yes;"},
        {"<restrict_add><s a='1' b='2'><ignored/></s><t c='3'/></restrict_add>", "<s a='0' z='9'/>",
         "s a=1 z=9 b=2;t c=3;"},
        // A scope added by restrict_add is restricted in the same pass.
        {"<restrict_add><s/></restrict_add><s><restrict_int_range name='v' default='5'/></s>", "", "s v=5;"},
    };
    for (const Case& c : cases) EXPECT_EQ(restrictOne(c.rules, c.config), c.expected) << c.rules;
}

TEST(HardwareSettingsRestrictions, ConditionsOnMachineAndDocument) {
    const std::string rules =
        "<gpu><restrict_info>"
        "<restrict_if name='name' op='str_str' value='Radeon'><restrict_add><x v='radeon'/></restrict_add></restrict_if>"
        "<restrict_if name='memory' op='int_ge' value='2048'><restrict_add><x v='big'/></restrict_add></restrict_if>"
        "<restrict_if name='memory' op='bogus' value='1'><restrict_add><x v='bogus'/></restrict_add></restrict_if>"
        "<restrict_else><restrict_add><x v='else'/></restrict_add></restrict_else>"
        "</restrict_info></gpu>";
    auto x = [&](const std::string& info) {
        Restrictions restrictions;
        readText(restrictions, "<r>" + rules + "</r>");
        Config document;
        readText(document, "<c><gpu/></c>");
        Config machine;
        readText(machine, "<i>" + info + "</i>");
        restrictions.restrict(document, info == "none" ? nullptr : &machine);
        const char* text = nullptr;
        document.get("gpu").get("x").getString("v", text);
        return std::string(text ? text : "-");
    };
    EXPECT_EQ(x("<gpu name='AMD Radeon HD 6970M' memory='4096'/>"), "radeon");
    EXPECT_EQ(x("<gpu name='radeon hd' memory='4096'/>"), "big");
    EXPECT_EQ(x("<gpu name='radeon hd' memory='1024'/>"), "else");
    EXPECT_EQ(x("<gpu name='radeon hd'/>"), "else");  // missing attribute does not hold
    // No machine node at this depth, or no description at all: skipped.
    EXPECT_EQ(x("<other/>"), "-");
    EXPECT_EQ(x("none"), "-");

    struct Case {
        const char* op;
        const char* have;
        const char* value;
        bool holds;
    } ops[] = {
        {"int_eq", "21", "21", true},   {"int_eq", "21", "22", false}, {"int_le", "-3", "-3", true},
        {"INT_GE", "2", "3", false},    {"bo_eq", "TRUE", "true", true}, {"bo_eq", "yes", "false", true},
        {"str_cmp", "Intel", "INTEL", true}, {"str_str", "AMD Radeon", "radeon", false},
    };
    for (const Case& c : ops) {
        const std::string logical = std::string("<s><restrict_logical><restrict_if name='k' op='") + c.op + "' value='" +
                                    c.value + "'><restrict_bool name='hit' default='true'/></restrict_if></restrict_logical></s>";
        const std::string out = restrictOne(logical, std::string("<s k='") + c.have + "'/>");
        EXPECT_EQ(out == std::string("s k=") + c.have + " hit=true;", c.holds) << c.op << " " << c.have << " " << c.value << out;
    }
}

TEST(HardwareSettingsRestrictions, SameNamedChildrenShareTheFirstScope) {
    EXPECT_EQ(restrictOne("<s><restrict_bool name='b' default='false'/></s><s><restrict_bool name='c' default='true'/></s>",
                          "<s/><S b='true'/>"),
              "s b=false;S b=true;");
}

TEST(HardwareSettingsRestrictions, GameDataRulesRepairAConfiguration) {
    Restrictions restrictions;
    readText(restrictions, readFile(TZ_SOURCE_DIR "/data/system/hardware_settings_restrictions.xml"));
    Config config;
    readText(config, "<hardware_settings_config version='3'><graphics_card><resolution width='100000' "
                     "fullscreen='maybe'/></graphics_card><shadows quality='extreme'/></hardware_settings_config>");
    restrictions.restrict(config, nullptr);
    const char* text = nullptr;
    NodeTrotter resolution = config.get("graphics_card").get("resolution");
    ASSERT_TRUE(resolution.getString("width", text));
    EXPECT_STREQ(text, "16384");
    ASSERT_TRUE(resolution.getString("height", text));
    EXPECT_STREQ(text, "720");
    ASSERT_TRUE(resolution.getString("fullscreen", text));
    EXPECT_STREQ(text, "false");
    EXPECT_STREQ(value(config, "shadows", "quality"), "medium");
    EXPECT_STREQ(config.getRoot()->getAttribute("version"), "21");
}
