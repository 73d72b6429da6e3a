#include "Game/COskelGraphicsQuality.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Game/COskelGameProperties.h"
#include "core/kernel/VoSingleton.h"
#include "hardware_settings/VoHardwareSettingsConfig.h"
#include "hardware_settings/VoHardwareSettingsDocument.h"

namespace COskelGraphicsQuality {

namespace {

namespace hw = vorn::hardwareSettings;

enum class Kind { Bool, Int, Text };

struct Attribute {
    const char* name;
    Kind kind;
};

// The values one level writes, in the row's attribute order; a level may use
// fewer attributes than the row lists (the trees' lower levels leave
// "meshes_in_all_passes" alone).
struct Level {
    const char* keyword;
    std::vector<const char*> values;
};

struct Row {
    const char* registryName;
    const char* node;
    const char* child;  // below "graphics_card", or null
    std::vector<Attribute> attributes;
    std::vector<Level> levels;
};

constexpr Kind B = Kind::Bool;
constexpr Kind I = Kind::Int;
constexpr Kind T = Kind::Text;

const std::vector<Row>& Rows() {
    static const std::vector<Row> rows = {
        {"gfxconfig_night_lighting", "night_lighting", nullptr,
         {{"volumes", B}, {"lights", I}, {"shadows", B}, {"onlyHeadlights", B}, {"shadowSize", I}},
         {{"low", {"false", "100", "false", "true", "1024"}},
          {"medium", {"false", "0", "false", "false", "1024"}},
          {"high", {"true", "0", "true", "false", "1024"}},
          {"ultra", {"true", "0", "true", "false", "2048"}}}},
        {"gfxconfig_shadows", "shadows", nullptr,
         {{"enabled", B}, {"size", I}, {"maskQuality", I}, {"particles", B}},
         {{"ultralow", {"false", "512", "0", "false"}},
          {"low", {"true", "768", "0", "false"}},
          {"medium", {"true", "1024", "0", "false"}},
          {"high", {"true", "3072", "1", "true"}},
          {"ultra", {"true", "4096", "2", "true"}}}},
        {"gfxconfig_advanced_fog", "advanced_fog", nullptr, {{"enabled", B}}, {{"off", {"false"}}, {"on", {"true"}}}},
        {"gfxconfig_particles", "particles", nullptr,
         {{"enabled", B}, {"wind", B}, {"dynamicRes", B}, {"lowResScalar", I}, {"nearFadeBias", I}},
         {{"off", {"false", "false", "true", "8", "1"}},
          {"low", {"true", "false", "true", "8", "1"}},
          {"medium", {"true", "true", "true", "4", "0"}},
          {"high", {"true", "true", "false", "4", "0"}},
          {"ultra", {"true", "true", "false", "2", "0"}}}},
        {"gfxconfig_crowd", "crowd", nullptr, {{"enabled", B}, {"detail", I}},
         {{"off", {"false", "0"}},
          {"ultralow", {"true", "0"}},
          {"low", {"true", "1"}},
          {"medium", {"true", "2"}},
          {"high", {"true", "3"}},
          {"ultra", {"true", "4"}}}},
        {"gfxconfig_cloth", "cloth", nullptr, {{"enabled", B}}, {{"off", {"false"}}, {"high", {"true"}}}},
        {"gfxconfig_dynamic_ambient_occ", "dynamic_ambient_occ", nullptr, {{"enabled", B}, {"quality", I}},
         {{"ultralow", {"true", "0"}}, {"low", {"true", "1"}}, {"high", {"true", "2"}}, {"ultra", {"true", "3"}}}},
        {"gfxconfig_dynamic_ambient_occ_soft", "dynamic_ambient_occ_soft", nullptr, {{"enabled", B}},
         {{"off", {"false"}}, {"on", {"true"}}}},
        {"gfxconfig_groundCover", "groundcover", nullptr, {{"mode", T}, {"clutter", B}},
         {{"off", {"off", "false"}},
          {"low", {"atoc", "false"}},
          {"high", {"blended", "true"}},
          {"ultra", {"ultra", "true"}}}},
        {"gfxconfig_vehicles", "vehicles", nullptr, {{"lodQuality", I}, {"characterQuality", I}},
         {{"ultralow", {"0", "0"}},
          {"low", {"0", "1"}},
          {"medium", {"1", "2"}},
          {"high", {"2", "3"}},
          {"ultra", {"3", "4"}}}},
        {"gfxconfig_track", "track", nullptr, {{"quality", I}},
         {{"medium", {"0"}}, {"high", {"1"}}, {"ultra", {"2"}}}},
        {"gfxconfig_trees", "trees", nullptr,
         {{"lod", T}, {"maxlod", I}, {"meshes", B}, {"meshes_in_all_passes", B}},
         {{"ultralow", {"1.0", "0", "false"}},
          {"medium", {"1.0", "0", "true"}},
          {"high", {"1.5", "0", "true"}},
          {"ultra", {"3.0", "0", "true", "true"}}}},
        {"gfxconfig_objects", "objects", nullptr, {{"lod", T}, {"maxlod", I}},
         {{"low", {"0.1", "1"}}, {"medium", {"1.0", "0"}}, {"high", {"1.25", "0"}}, {"ultra", {"1.5", "0"}}}},
        {"gfxconfig_car_reflection", "envmap", nullptr,
         {{"faces", I}, {"size", I}, {"drawallobjects", B}, {"scaleminsize", T}, {"mindistance", T}},
         {{"low", {"0", "128", "false", "2.0", "0.0"}},
          {"medium", {"6", "256", "false", "1.5", "0.0"}},
          {"high", {"6", "512", "false", "1.0", "100.0"}},
          {"ultra", {"6", "1024", "true", "0.1", "200.0"}}}},
        {"gfxconfig_water", "water", nullptr,
         {{"update", B}, {"detail", I}, {"scale", I}, {"tessellation", B}, {"drawallobjects", B}},
         {{"low", {"false", "0", "8", "false", "false"}},
          {"medium", {"true", "1", "8", "true", "false"}},
          {"high", {"true", "2", "4", "true", "false"}},
          {"ultra", {"true", "3", "2", "true", "true"}}}},
        {"gfxconfig_mirrors", "mirrors", nullptr, {{"enabled", B}, {"width", I}, {"height", I}, {"car_maxlod", I}},
         {{"off", {"false", "256", "64", "4"}},
          {"low", {"true", "256", "64", "4"}},
          {"medium", {"true", "512", "128", "3"}},
          {"high", {"true", "768", "192", "1"}},
          {"ultra", {"true", "1024", "256", "0"}}}},
        {"gfxconfig_skidmarks", "skidmarks", nullptr, {{"enabled", B}}, {{"off", {"false"}}, {"on", {"true"}}}},
        {"gfxconfig_advanced_lighting", "graphics_card", "advanced", {{"forward", B}},
         {{"off", {"false"}}, {"on", {"true"}}}},
        {"gfxconfig_global_illumination", "graphics_card", "advanced", {{"global_illumination", B}},
         {{"off", {"false"}}, {"on", {"true"}}}},
        {"gfxconfig_textures", "textures", nullptr, {{"resolution", I}},
         {{"low", {"0"}}, {"medium", {"1"}}, {"high", {"2"}}}},
        {"gfxconfig_shaders", "shaders", nullptr, {{"quality", I}, {"low_quality", B}},
         {{"ultralow", {"0", "true"}}, {"low", {"0", "false"}}, {"medium", {"1", "false"}}, {"high", {"2", "false"}}}},
        {"gfxconfig_anisotropic_filtering", "anisotropic", nullptr, {{"min", I}, {"max", I}},
         {{"off", {"1", "1"}}, {"low", {"1", "2"}}, {"high", {"1", "8"}}, {"ultra", {"4", "16"}}}},
        {"gfxconfig_avsm", "graphics_card", "avsm", {{"enabled", B}}, {{"off", {"false"}}, {"on", {"true"}}}},
        {"gfxconfig_intel_aoit", "graphics_card", "intel", {{"tree_aoit", B}}, {{"off", {"false"}}, {"on", {"true"}}}},
        {"gfxconfig_second_screen", "second_screen", nullptr, {{"quality", I}},
         {{"low", {"0"}}, {"high", {"1"}}, {"ultra", {"2"}}}},
    };
    return rows;
}

hw::NodeTrotter RowNode(const Row& row) {
    hw::NodeTrotter node = vorn::VoSingleton<hw::Config>::it().get(row.node);
    if (row.child) node.get(row.child);
    return node;
}

bool BeginsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

void Write(hw::NodeTrotter& node, const Attribute& attribute, const char* value) {
    switch (attribute.kind) {
        case Kind::Bool: node.setBool(attribute.name, std::strcmp(value, "true") == 0); break;
        case Kind::Int: node.setInt(attribute.name, std::atoi(value)); break;
        case Kind::Text: node.setString(attribute.name, value); break;
    }
}

// A missing attribute reads as false, 0 or no text (which matches no level).
bool Matches(const hw::NodeTrotter& node, const Attribute& attribute, const char* value) {
    switch (attribute.kind) {
        case Kind::Bool: {
            bool actual = false;
            node.getBool(attribute.name, actual);
            return actual == (std::strcmp(value, "true") == 0);
        }
        case Kind::Int: {
            int actual = 0;
            node.getInt(attribute.name, actual);
            return actual == std::atoi(value);
        }
        case Kind::Text: {
            // Compared over the expected text only: "1.05" counts as "1.0".
            const char* actual = nullptr;
            return node.getString(attribute.name, actual) && actual && BeginsWith(actual, value);
        }
    }
    return false;
}

}  // namespace

void SetFromRegistry() {
    COskelGameProperties* properties = COskelGameProperties::Get();
    for (const Row& row : Rows()) {
        const std::string text = properties->GetRegistryString(NString(row.registryName)).GetUTF8();
        for (const Level& level : row.levels) {
            if (!BeginsWith(text.c_str(), level.keyword)) continue;
            hw::NodeTrotter node = RowNode(row);
            for (std::size_t i = 0; i < level.values.size(); ++i) Write(node, row.attributes[i], level.values[i]);
            break;
        }
    }
}

void SaveToRegistry() {
    COskelGameProperties* properties = COskelGameProperties::Get();
    for (const Row& row : Rows()) {
        const hw::NodeTrotter node = RowNode(row);
        const char* name = "custom";
        for (const Level& level : row.levels) {
            bool all = true;
            for (std::size_t i = 0; all && i < level.values.size(); ++i)
                all = Matches(node, row.attributes[i], level.values[i]);
            if (all) {
                name = level.keyword;
                break;
            }
        }
        properties->SetRegistryValue(NString(row.registryName), name);
    }
}

}  // namespace COskelGraphicsQuality
