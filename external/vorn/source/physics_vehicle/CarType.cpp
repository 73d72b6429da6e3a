#include "physics_vehicle/CarType.h"

#include <cmath>
#include <cstring>

#include "Tovrash/CRT.h"
#include "core/kernel/VoLog.h"
#include "core/kernel/VoString.h"
#include "core/locale/VoLocale.h"
#include "physics_vehicle/CtfReader.h"
#include "physics_vehicle/VehicleDataText.h"

namespace vorn {
namespace vehiclePhysics {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kMphToMps = 0.44704f;
constexpr float kPascalsPerPsi = 6894.7573f;
constexpr float kHalfGravity = 4.905f;

// Texts of the layouts with their values; the last match wins.
struct LayoutWord {
    const char* text;
    std::int32_t value;
};
constexpr LayoutWord kDriveLayouts[] = {{"Front", 1}, {"Four", 2}, {"All", 2}, {"Rear", 3}};
constexpr LayoutWord kEngineLayouts[] = {
    {"Unknown", 0}, {"Transverse", 1}, {"Inline", 2}, {"Rear Transverse", 3}, {"Rear Inline", 4}};

template <std::size_t N>
void matchLayout(const char* text, const LayoutWord (&words)[N], std::int32_t& layout) {
    if (text == nullptr) return;
    for (const LayoutWord& word : words)
        if (sameKey(text, word.text)) layout = word.value;
}

// Decimal ids separated by '/'; pieces without digits and ids outside
// 0..127 set nothing.
void parseSettingIds(const char* text, std::uint32_t (&set)[4]) {
    if (text == nullptr) return;
    const char* piece = text;
    for (;;) {
        char* end = nullptr;
        const long id = Tovrash::tovrash_strtol(piece, &end, 10);
        if (end != piece && id >= 0 && id < 128) set[id / 32] |= 1u << (id % 32);
        const char* slash = std::strchr(piece, '/');
        if (slash == nullptr) break;
        piece = slash + 1;
    }
}

float atLeastHundredth(float value) { return value >= 0.01f ? value : 0.01f; }

// Index of the first strict maximum over points [0, count), the running
// maximum starting at `floor` and the index at `index`.
int firstMaximum(const float* points, int count, float floor, int index) {
    float best = floor;
    for (int i = 0; i < count; ++i)
        if (points[i] > best) {
            best = points[i];
            index = i;
        }
    return index;
}

// Copies a tyre graph (32 points required) and its peak positions.
void readTyreGraph(CtfReader& reader, float (&points)[32], float& peak, float& peakLow) {
    std::unique_ptr<CtfGraph> graph = reader.read_graph(37);
    if (!graph) return;
    if (graph->count != 32) {
        reader.fail("a tyre graph does not have 32 points");
        return;
    }
    std::memcpy(points, graph->points.get(), sizeof points);
    peak = static_cast<float>(firstMaximum(points, 32, -1.0f, -1)) / 32.0f;
    // The low peak's position starts from the whole graph's, its running
    // maximum from -1.
    float best = -1.0f;
    peakLow = peak;
    for (int i = 0; i < 8; ++i)
        if (points[i] > best) {
            best = points[i];
            peakLow = static_cast<float>(i) / 32.0f;
        }
}

}  // namespace

CarType::AutoSteerParams::AutoSteerParams()
    : effectAtHighSpeed(0.0f), effectAtZeroSpeed(0.0f), highSpeed(35.0f), angleForFullEffect(60.0f),
      angleForNoEffect(6.0f) {}

const char* CarType::tyreTypeStringFromEnumGet(TYRE_TYPE type) {
    switch (type) {
        case TYRE_TYPE_GR: return "gr";
        case TYRE_TYPE_TM: return "tm";
        case TYRE_TYPE_SN: return "sn";
    }
    return "Unknown";
}

float CarType::getATCParameterFromProportion(float proportion) {
    static const float abs_atc_params[12] = {1000000.0f, 64.0f, 32.0f, 16.0f, 8.0f, 5.0f,
                                             4.0f,       3.0f,  2.0f,  1.0f,  0.0f, 0.0f};
    // Outside 0..1 the table would be read past its ends.
    const float p = proportion > 1.0f ? 1.0f : (proportion >= 0.0f ? proportion : 0.0f);
    const float scaled = 10.0f * p;
    const int i = static_cast<int>(scaled);
    const float t = scaled - static_cast<float>(i);
    return (1.0f - t) * abs_atc_params[i] + t * abs_atc_params[i + 1];
}

bool CarType::buildFromCTFreader(CtfReader& reader) {
    reader.rewind();
    CarType c;
    std::memset(static_cast<void*>(&c), 0, sizeof c);
    for (float& ratio : c.gear_ratios) ratio = 0.0f;
    for (float& mod : c.gear_power_mods) mod = 1.0f;

    CtfReader& r = reader;
    const int version = r.version();

    c.first_to_reverse_transition_speed = r.readFloat("1st_to_reverse_transition_speed", 36, 3.0f);
    c.first_to_reverse_transition_threshold = r.readFloat("1st_to_reverse_transition_threshold", 36, 0.05f);
    c.abs_strength = r.readFloat("abs_strength", 10, 1.0f);
    c.additional_wheel_offset_front = r.readFloat("additional_wheel_offset_front", 45, 0.0f);
    c.additional_wheel_offset_rear = r.readFloat("additional_wheel_offset_rear", 45, 0.0f);
    c.air_density_multiple = r.readFloat("air_density_multiple", 8, 1.0f);
    c.air_resistance_x = r.readFloat("air_resistance_x", 0, 0.0f);
    c.air_resistance_y = r.readFloat("air_resistance_y", 0, 0.0f);
    c.air_resistance_z = r.readFloat("air_resistance_z", 0, 0.0f);
    c.ambient_temperature = version >= 12 ? r.readFloat("ambient_temperature", 12, 0.0f) + 273.0f : 298.0f;
    c.anti_roll_front = r.readFloat("anti_roll_front", 0, 0.0f);
    c.anti_roll_rear = r.readFloat("anti_roll_rear", 0, 0.0f);
    c.atc_strength = r.readFloat("atc_strength", 10, 0.0f);
    c.auto_clutch_full_point = r.readFloat("auto_clutch_full_point", 0, 0.0f);
    c.auto_clutch_full_point_reverse =
        r.readFloat("auto_clutch_full_point_reverse", 41, c.auto_clutch_full_point);
    c.auto_clutch_gear_delay = r.readFloat("auto_clutch_gear_delay", 14, -1.0f);
    c.auto_clutch_zero_point = r.readFloat("auto_clutch_zero_point", 0, 0.0f);
    c.auto_clutch_zero_point_reverse =
        r.readFloat("auto_clutch_zero_point_reverse", 41, c.auto_clutch_zero_point);
    c.boost_duration = r.readFloat("boost_duration", 28, 6.0f);
    c.boost_multiplier = r.readFloat("boost_multiplier", 28, 2.0f);
    r.skip(0);
    if (version <= 8) {
        c.brake_torque_front = r.readFloat("brake_torque_front", 0, 0.0f);
        c.brake_torque_rear = r.readFloat("brake_torque_rear", 0, 0.0f);
    } else {
        const float bias = r.readFloat("brake_bias", 9, 0.0f);
        const float total = r.readFloat("brake_torque_total", 9, 0.0f);
        c.brake_torque_front = total * bias;
        c.brake_torque_rear = (1.0f - bias) * total;
    }
    c.bumpy_amplification = r.readFloat("bumpy_amplification", 21, 1.0f);
    c.bumpy_surface_factor = r.readFloat("bumpy_surface_factor", 0, 0.0f);
    c.camber_back_grip = r.readFloat("camber_back_grip", 30, 1.0f);
    c.camber_back_left = r.readFloat("camber_back_left", 0, 0.0f);
    c.camber_back_right = r.readFloat("camber_back_right", 0, 0.0f);
    c.camber_front_grip = r.readFloat("camber_front_grip", 30, 1.0f);
    c.camber_front_left = r.readFloat("camber_front_left", 0, 0.0f);
    c.camber_front_right = r.readFloat("camber_front_right", 0, 0.0f);
    c.centre_diff_full_effect_rate = r.readFloat("centre_diff_full_effect_rate", 0, 0.0f);
    c.centre_diff_full_effect_rate_speed = voMPHToMPS(r.readFloat("centre_diff_full_effect_rate_speed", 38, 0.0f));
    c.centre_diff_max_torque = r.readFloat("centre_diff_max_torque", 0, 0.0f);
    c.centre_diff_no_effect_rate = r.readFloat("centre_diff_no_effect_rate", 0, 0.0f);
    {
        const float noEffect = voMPHToMPS(r.readFloat("centre_diff_no_effect_rate_speed", 38, 0.0f));
        c.centre_diff_no_effect_rate_speed = noEffect > 0.0f ? noEffect : 0.0f;
        if (c.centre_diff_full_effect_rate_speed < c.centre_diff_no_effect_rate_speed + 0.1f)
            c.centre_diff_full_effect_rate_speed = c.centre_diff_no_effect_rate_speed + 0.1f;
    }
    c.chase_cam_velocity_prop = r.readFloat("chase_cam_velocity_prop", 0, 0.0f);
    c.clutch_gear_time = r.readFloat("clutch_gear_time", 0, 0.0f);
    if (c.auto_clutch_gear_delay < 0.0f) c.auto_clutch_gear_delay = c.clutch_gear_time * 0.5f;
    c.clutch_lift_rate = r.readFloat("clutch_lift_rate", 0, 0.0f);
    c.clutch_max_torque = r.readFloat("clutch_max_torque", 0, 0.0f);
    r.readString(0);
    c.com_y = r.readFloat("com_y", 0, 0.0f);
    c.com_z = r.readFloat("com_z", 0, 0.0f);
    c.flag_after_com_z = r.readFlag(42, false);
    c.cs_history_time = r.readFloat("cs_history_time", 24, 0.3f);
    c.cs_maximum_boost = r.readFloat("cs_maximum_boost", 24, 0.0f);
    c.cs_tighest_corner_radius = r.readFloat("cs_tighest_corner_radius", 24, 60.0f);
    c.da_additional_acc = r.readFloat("da_additional_acc", 26, 0.0f);
    c.da_drift_angle = r.readFloat("da_drift_angle", 26, 0.25f);
    c.da_enable_speed = r.readFloat("da_enable_speed", 26, 4.0f);
    c.da_full_speed = r.readFloat("da_full_speed", 26, 8.0f);
    c.da_proportion_to_turn_acc = r.readFloat("da_proportion_to_turn_acc", 26, 0.0f);
    c.damping_front = r.readFloat("damping_front", 0, 0.0f);
    c.damping_rear = r.readFloat("damping_rear", 0, 0.0f);
    c.diff_off_throttle_multiplier = r.readFloat("diff_off_throttle_multiplier", 0, 0.0f);
    c.flag_after_diff_off_throttle_multiplier = r.readFlag(0, false);
    c.downforce_central = r.readFloat("downforce_central", 0, 0.0f);
    c.downforce_directionality = r.readFloat("downforce_directionality", 0, 0.0f);
    c.downforce_pressure_point = r.readFloat("downforce_pressure_point", 0, 0.0f);
    c.downforce_pressure_point_in_air = r.readFloat("downforce_pressure_point_in_air", 0, 0.0f);
    c.downforce_pressure_point_in_air_upwards =
        r.readFloat("downforce_pressure_point_in_air_upwards", 0, 0.0f) - 10.0f;
    c.downforce_proportion_front_bumper = r.readFloat("downforce_proportion_front_bumper", 0, 0.0f) * 0.01f;
    c.downforce_proportion_front_wing = r.readFloat("downforce_proportion_front_wing", 0, 0.0f) * 0.005f;
    c.downforce_proportion_spoiler = r.readFloat("downforce_proportion_spoiler", 0, 0.0f) * 0.01f;
    r.readFloat("downforce_rear_and_front", 0, 0.0f);
    c.flag_after_downforce_rear_and_front = r.readFlag(0, false);
    c.driftsteer.angleForFullEffect = r.readFloat("driftsteer_angleForFullEffect", 44, 0.0f);
    c.driftsteer.angleForNoEffect = r.readFloat("driftsteer_angleForNoEffect", 44, 0.0f);
    c.driftsteer.effectAtHighSpeed = r.readFloat("driftsteer_effectAtHighSpeed", 44, 0.0f);
    c.driftsteer.effectAtZeroSpeed = r.readFloat("driftsteer_effectAtZeroSpeed", 44, 0.0f);
    c.driftsteer.highSpeed = r.readFloat("driftsteer_highSpeed", 44, 0.0f);
    c.driftsteer_enabled = r.readFlag(44, false);
    matchLayout(r.readString(0), kDriveLayouts, c.drive_layout);
    c.engine_BHP_upgrade_modifier = r.readFloat("engine_BHP_upgrade_modifier", 45, 0.0f);
    c.engine_friction = r.readFloat("engine_friction", 0, 0.0f);
    c.engine_inertia = r.readFloat("engine_inertia", 0, 0.0f);
    matchLayout(r.readString(0), kEngineLayouts, c.engine_layout);
    {
        const std::uint32_t bits = static_cast<std::uint32_t>(r.readInt(0, 0));
        for (int k = 0; k < 16; ++k) c.engine_flag_bits[k] = ((bits >> k) & 1u) != 0;
    }
    c.flag_before_front_burst_tyre_grip_multiple = r.readFlag(0, false);
    c.front_burst_tyre_grip_multiple = r.readFloat("front_burst_tyre_grip_multiple", 0, 0.0f);
    c.front_castor = r.readFloat("front_castor", 0, 0.0f) * kDegreesToRadians;
    const float front_damper_post_zone_scale =
        version <= 6 ? r.readFloat("front_damper_post_zone_scale", 0, 0.0f) : 0.0f;
    c.front_damper_zone_division = r.readFloat("front_damper_zone_division", 0, 0.0f);
    c.front_diff_full_effect_rate = r.readFloat("front_diff_full_effect_rate", 0, 0.0f);
    c.front_diff_max_torque = r.readFloat("front_diff_max_torque", 0, 0.0f);
    c.front_diff_no_effect_rate = r.readFloat("front_diff_no_effect_rate", 0, 0.0f);
    c.front_fast_bump = r.readFloat("front_fast_bump", 7, 0.0f);
    c.front_fast_rebound = r.readFloat("front_fast_rebound", 7, 0.0f);
    c.front_peak_slip = r.readFloat("front_peak_slip", 0, 0.0f) * kDegreesToRadians;
    c.front_peak_slp_ratio = r.readFloat("front_peak_slp_ratio", 22, std::tan(c.front_peak_slip));
    c.front_peak_tyre_depth = r.readFloat("front_peak_tyre_depth", 0, 0.0f);
    c.front_pressure = r.readFloat("front_pressure", 4, 0.0f);
    c.front_radius = r.readFloat("front_radius", 0, 0.0f);
    const float front_rebound_damper_multiplier =
        version <= 6 ? r.readFloat("front_rebound_damper_multiplier", 0, 0.0f) : 0.0f;
    c.flag_before_front_rollcentre = r.readFlag(0, false);
    c.front_rollcentre = r.readFloat("front_rollcentre", 0, 0.0f);
    c.front_rolling_resistance = r.readFloat("front_rolling_resistance", 0, 0.0f);
    c.front_slow_rebound = r.readFloat("front_slow_rebound", 7, 0.0f);
    c.front_tyre.grip_boost_when_skidding = r.readFloat("front_tyre_grip_boost_when_skidding", 37, 0.0f);
    readTyreGraph(r, c.front_tyre.graph_a, c.front_tyre.graph_a_peak, c.front_tyre.graph_a_peak_low);
    readTyreGraph(r, c.front_tyre.graph_b, c.front_tyre.graph_b_peak, c.front_tyre.graph_b_peak_low);
    c.front_tyre.min_side_grip = r.readFloat("front_tyre_min_side_grip", 37, 0.0f);
    c.front_tyre.value_after_min_side_grip = r.readFloat(nullptr, 37, 0.0f);
    c.front_tyre.flag = r.readFlag(37, true);
    if (version <= 3) c.front_tyre_spring_constant = r.readFloat("front_tyre_spring_constant", 0, 0.0f);
    c.front_visual_camber = r.readFloat("front_visual_camber", 0, 0.0f);
    c.front_visual_sqsh_cam = r.readFloat("front_visual_sqsh_cam", 0, 0.0f);
    c.front_visual_sqsh_lin = r.readFloat("front_visual_sqsh_lin", 0, 0.0f);
    c.front_visual_sqsh_quad = r.readFloat("front_visual_sqsh_quad", 0, 0.0f);
    c.front_visual_stch_cam = r.readFloat("front_visual_stch_cam", 0, 0.0f);
    c.front_visual_stch_lin = r.readFloat("front_visual_stch_lin", 0, 0.0f);
    c.front_visual_stch_quad = r.readFloat("front_visual_stch_quad", 0, 0.0f);
    c.front_width = r.readFloat("front_width", 4, 0.0f);
    c.int_after_front_width = static_cast<float>(r.readInt(0, 0));
    c.percent_after_front_width = static_cast<float>(r.readInt(0, 0)) * 0.01f;
    c.gear_ratios[0] = r.readFloat("gear_1st", 0, 0.0f);
    c.gear_1st_downshift_multiple = r.readFloat("gear_1st_downshift_multiple", 0, 0.0f);
    c.gear_ratios[1] = r.readFloat("gear_2nd", 0, 0.0f);
    c.gear_ratios[2] = r.readFloat("gear_3rd", 0, 0.0f);
    c.gear_ratios[3] = r.readFloat("gear_4th", 0, 0.0f);
    c.gear_ratios[4] = r.readFloat("gear_5th", 0, 0.0f);
    c.gear_ratios[5] = r.readFloat("gear_6th", 0, 0.0f);
    c.gear_ratios[6] = r.readFloat("gear_7th", 0, 0.0f);
    c.gear_ratios[7] = r.readFloat("gear_8th", 0, 0.0f);
    c.gear_all_downshift_multiple = r.readFloat("gear_all_downshift_multiple", 17, 0.75f);
    c.gear_change_throttle_off_time = r.readFloat("gear_change_throttle_off_time", 0, 0.0f);
    c.gear_change_throttle_on_time = r.readFloat("gear_change_throttle_on_time", 0, 0.0f);
    {
        static const char* const kPowerMods[7] = {"gear_power_mod_1", "gear_power_mod_2", "gear_power_mod_3",
                                                  "gear_power_mod_4", "gear_power_mod_5", "gear_power_mod_6",
                                                  "gear_power_mod_7"};
        for (int g = 0; g < 7; ++g) c.gear_power_mods[g + 1] = r.readFloat(kPowerMods[g], 35, 1.0f);
    }
    c.gear_ratios[9] = r.readFloat("gear_reverse", 0, 0.0f);
    c.grip_front = r.readFloat("grip_front", 0, 0.0f);
    c.grip_rear = r.readFloat("grip_rear", 0, 0.0f);
    c.grip_weight_1 = r.readFloat("grip_weight_1", 29, 0.7f);
    c.grip_weight_2 = r.readFloat("grip_weight_2", 29, 0.2f);
    c.grip_weight_3 = r.readFloat("grip_weight_3", 29, 0.0f);
    c.gsteer_lock_reduce_rate = r.readFloat("gsteer_lock_reduce_rate", 27, 0.1f);
    c.gsteer_proportion = r.readFloat("gsteer_proportion", 27, 0.0f);
    c.handbrake_front_grip_loss = r.readFloat("handbrake_front_grip_loss", 46, 0.0f);
    c.handbrake_front_strength_multiple = r.readFloat("handbrake_front_strength_multiple", 46, 0.0f);
    c.handbrake_grip_loss = r.readFloat("handbrake_grip_loss", 0, 0.0f);
    c.handbrake_strength_multiple = r.readFloat("handbrake_strength_multiple", 0, 0.0f);
    c.has_turbo = r.readFlag(0, false);
    c.high_speed_for_steering_rate = r.readFloat("high_speed_for_steering_rate", 0, 0.0f);
    c.high_speed_steering_rate = r.readFloat("high_speed_steering_rate", 0, 0.0f);
    c.idle_rate = r.readFloat("idle_rate", 0, 0.0f);
    c.inerter_front = r.readFloat("inerter_front", 23, 0.0f);
    c.inerter_rear = r.readFloat("inerter_rear", 23, 0.0f);
    c.inertia_x = r.readFloat("inertia_x", 0, 0.0f);
    c.inertia_y = r.readFloat("inertia_y", 0, 0.0f);
    c.inertia_z = r.readFloat("inertia_z", 0, 0.0f);
    c.jump_anti_gravity = r.readFloat("jump_anti_gravity", 19, 0.0f);
    c.jumpassist_fall_rate = r.readFloat("jumpassist_fall_rate", 18, 1.0f);
    c.jumpassist_multiple_cap = r.readFloat("jumpassist_multiple_cap", 18, 1.0f);
    c.jumpassist_fall_rate_2 = r.readFloat("jumpassist_fall_rate", 18, 0.0f);
    c.flag_after_jumpassist = r.readFlag(0, false);
    c.pad_lock_graph_present = r.readFlag(13, false);
    c.int_before_low_speed_for_steering_rate = r.readInt(0, 0);
    c.low_speed_for_steering_rate = r.readFloat("low_speed_for_steering_rate", 0, 0.0f);
    c.low_speed_steering_rate = r.readFloat("low_speed_steering_rate", 0, 0.0f);
    c.lowspeed_engine_momentum_boost = r.readFloat("lowspeed_engine_momentum_boost", 0, 0.0f);
    c.magic_brake = r.readFloat("magic_brake", 0, 0.0f);
    c.mass = r.readFloat("mass", 0, 0.0f);
    c.max_steering_lock = r.readFloat("max_steering_lock", 0, 0.0f) * kDegreesToRadians;
    c.max_wheel_height_front = atLeastHundredth(r.readFloat("max_wheel_height_front", 0, 0.0f));
    c.max_wheel_height_rear = atLeastHundredth(r.readFloat("max_wheel_height_rear", 0, 0.0f));
    c.min_wheel_height_front = r.readFloat("min_wheel_height_front", 0, 0.0f);
    c.min_wheel_height_rear = r.readFloat("min_wheel_height_rear", 0, 0.0f);
    voStrCopy(c.name, r.readString(0), sizeof c.name);
    c.flag_before_pad_auto_steer = r.readFlag(0, false);
    r.readFloat("pad_auto_steer", 0, 0.0f);
    {
        const float linearity = r.readFloat("pad_linearity", 0, 0.0f);
        c.pad_linearity = linearity >= 0.0f ? 1.0f + linearity : 1.0f / (1.0f - linearity);
    }
    bool padGraphRead = false;
    if (c.pad_lock_graph_present) {
        std::unique_ptr<CtfGraph> graph = r.read_graph(0);
        if (graph && graph->count != 25) {
            r.fail("the pad lock graph does not have 25 points");
        } else if (graph) {
            for (int i = 0; i < 25; ++i) c.pad_lock_graph[i] = graph->points[i] * kDegreesToRadians;
            c.pad_lock_graph_step = graph->scalar;
            padGraphRead = true;
        }
    }
    c.pad_min_lock = r.readFloat("pad_min_lock", 0, 0.0f) * kDegreesToRadians;
    if (padGraphRead) {
        float smallest = c.pad_lock_graph[0];
        for (int i = 1; i < 25; ++i)
            if (c.pad_lock_graph[i] < smallest) smallest = c.pad_lock_graph[i];
        c.pad_min_lock = smallest;
    }
    r.skip(0);
    {
        std::unique_ptr<CtfGraph> curve = r.read_graph(0);
        if (curve && curve->count != 32) {
            r.fail("the engine curve does not have 32 points");
        } else if (curve) {
            float maximum = 0.0f;
            const int peak = firstMaximum(curve->points.get(), 32, 0.0f, -1);
            if (peak >= 0) maximum = curve->points[peak];
            c.engine_peak_speed = static_cast<float>(peak) * curve->scalar;
            float scale = 1.0f;
            if (c.engine_BHP_upgrade_modifier > 0.0f) {
                if (maximum > 0.0f) {
                    scale = (c.engine_BHP_upgrade_modifier * 745.7f + maximum) / maximum;
                } else {
                    // No positive point to scale by: no infinity reaches the engine.
                    voTrace("Car type \"%s\": the engine curve has no positive point to scale; it reads 0\n",
                            c.name);
                    scale = 0.0f;
                }
            }
            for (int i = 0; i < 32; ++i) c.engine_curve[i] = curve->points[i] * scale;
            c.engine_curve_step = curve->scalar;
        }
    }
    c.rear_burst_tyre_grip_multiple = r.readFloat("rear_burst_tyre_grip_multiple", 0, 0.0f);
    c.rear_castor = r.readFloat("rear_castor", 0, 0.0f) * kDegreesToRadians;
    const float rear_damper_post_zone_scale =
        version <= 6 ? r.readFloat("rear_damper_post_zone_scale", 0, 0.0f) : 0.0f;
    c.rear_damper_zone_division = r.readFloat("rear_damper_zone_division", 0, 0.0f);
    c.rear_diff_full_effect_rate = r.readFloat("rear_diff_full_effect_rate", 0, 0.0f);
    c.rear_diff_max_torque = r.readFloat("rear_diff_max_torque", 0, 0.0f);
    c.rear_diff_no_effect_rate = r.readFloat("rear_diff_no_effect_rate", 0, 0.0f);
    c.rear_drive_proportion = r.readFloat("rear_drive_proportion", 0, 0.0f);
    c.rear_fast_bump = r.readFloat("rear_fast_bump", 7, 0.0f);
    c.rear_fast_rebound = r.readFloat("rear_fast_rebound", 7, 0.0f);
    c.rear_peak_slip = r.readFloat("rear_peak_slip", 0, 0.0f) * kDegreesToRadians;
    c.rear_peak_slp_ratio = r.readFloat("rear_peak_slp_ratio", 22, std::tan(c.rear_peak_slip));
    c.rear_peak_tyre_depth = r.readFloat("rear_peak_tyre_depth", 0, 0.0f);
    c.rear_pressure = r.readFloat("rear_pressure", 4, 0.0f);
    c.rear_radius = r.readFloat("rear_radius", 0, 0.0f);
    c.flag_before_rear_rollcentre = r.readFlag(0, false);
    c.rear_rollcentre = r.readFloat("rear_rollcentre", 0, 0.0f);
    c.rear_rolling_resistance = r.readFloat("rear_rolling_resistance", 0, 0.0f);
    c.rear_slow_rebound = r.readFloat("rear_slow_rebound", 7, 0.0f);
    c.rear_tyre.grip_boost_when_skidding = r.readFloat("rear_tyre_grip_boost_when_skidding", 37, 0.0f);
    readTyreGraph(r, c.rear_tyre.graph_a, c.rear_tyre.graph_a_peak, c.rear_tyre.graph_a_peak_low);
    readTyreGraph(r, c.rear_tyre.graph_b, c.rear_tyre.graph_b_peak, c.rear_tyre.graph_b_peak_low);
    c.rear_tyre.min_side_grip = r.readFloat("rear_tyre_min_side_grip", 37, 0.0f);
    c.rear_tyre.value_after_min_side_grip = r.readFloat(nullptr, 37, 0.0f);
    c.rear_tyre.flag = r.readFlag(37, true);
    if (version <= 3) c.rear_tyre_spring_constant = r.readFloat("rear_tyre_spring_constant", 0, 0.0f);
    c.rear_visual_camber = r.readFloat("rear_visual_camber", 0, 0.0f);
    c.rear_visual_sqsh_cam = r.readFloat("rear_visual_sqsh_cam", 0, 0.0f);
    c.rear_visual_sqsh_lin = r.readFloat("rear_visual_sqsh_lin", 0, 0.0f);
    c.rear_visual_sqsh_quad = r.readFloat("rear_visual_sqsh_quad", 0, 0.0f);
    c.rear_visual_stch_cam = r.readFloat("rear_visual_stch_cam", 0, 0.0f);
    c.rear_visual_stch_lin = r.readFloat("rear_visual_stch_lin", 0, 0.0f);
    c.rear_visual_stch_quad = r.readFloat("rear_visual_stch_quad", 0, 0.0f);
    c.rear_width = r.readFloat("rear_width", 4, 0.0f);
    const float rebound_damping_multiple = version <= 6 ? r.readFloat("rebound_damping_multiple", 0, 0.0f) : 0.0f;
    c.rev_limit = r.readFloat("rev_limit", 0, 0.0f);
    c.reverse_to_1st_transition_speed = r.readFloat("reverse_to_1st_transition_speed", 0, 0.0f);
    c.ride_height_adjust_front = r.readFloat("ride_height_adjust_front", 0, 0.0f);
    c.ride_height_adjust_rear = r.readFloat("ride_height_adjust_rear", 5, c.ride_height_adjust_front);
    c.road_angle_for_no_grip = std::sin(r.readFloat("road_angle_for_no_grip", 0, 0.0f) * kDegreesToRadians);
    r.readFloat("selfsteer_angle_threshold", 0, 0.0f);
    c.selfsteer.angleForFullEffect = r.readFloat("selfsteer_angleForFullEffect", 44, 0.0f);
    c.selfsteer.angleForNoEffect = r.readFloat("selftsteer_angleForNoEffect", 44, 0.0f);
    c.flag_before_selfsteer_effect = r.readFlag(0, false);
    c.selfsteer.effectAtHighSpeed = r.readFloat("selfsteer_effectAtHighSpeed", 44, 0.0f);
    c.selfsteer.effectAtZeroSpeed = r.readFloat("selfsteer_effectAtZeroSpeed", 44, 0.0f);
    c.selfsteer.highSpeed = r.readFloat("selfsteer_highSpeed", 44, 0.0f);
    c.selfsteer_enabled = r.readFlag(44, false);
    r.readFloat("selfsteer_low_speeds", 0, 0.0f);
    r.readFloat("selfsteer_lowangle_threshold", 0, 0.0f);
    r.readFloat("selfsteer_max_return_rate", 16, 0.0f);
    r.readFloat("selfsteer_min_return_rate", 16, 0.0f);
    r.readFloat("selfsteer_only_if_correcting", 2, 0.0f);
    r.readFloat("selfsteer_only_when_needed", 0, 0.0f);
    r.skip(16);
    r.readFloat("selfsteer_speed_threshold", 0, 0.0f);
    c.skidding_grip_drop = r.readFloat("skidding_grip_drop", 0, 0.0f);
    c.speed_for_full_pad_lock = r.readFloat("speed_for_full_pad_lock", 0, 0.0f);
    c.speed_for_full_starting_wheelspin = r.readFloat("speed_for_full_starting_wheelspin", 0, 0.0f) * kMphToMps;
    c.speed_for_no_starting_wheelspin = r.readFloat("speed_for_no_starting_wheelspin", 0, 0.0f) * kMphToMps;
    if (c.speed_for_full_starting_wheelspin == c.speed_for_no_starting_wheelspin)
        c.speed_for_full_starting_wheelspin -= 0.001f;
    c.speed_for_optimal_launch = r.readFloat("speed_for_optimal_launch", 34, -1.0f);
    c.stability_control_max_angle = r.readFloat("stability_control_max_angle", 25, 0.125f);
    c.stability_control_max_atc = r.readFloat("stability_control_max_atc", 25, 0.0f);
    c.stability_control_off_speed = r.readFloat("stability_control_off_speed", 25, 10.0f);
    c.stability_control_on_speed = r.readFloat("stability_control_on_speed", 25, 20.0f);
    c.starter_motor_strength_multiple = r.readFloat("starter_motor_strength_multiple", 0, 0.0f);
    {
        const float loss = r.readFloat("stating_wheelspin_grip_loss", 0, 0.0f);
        c.starting_grip_loss_negative = loss < 0.0f;
        c.stating_wheelspin_grip_loss = loss < 0.0f ? -loss : loss;
    }
    c.steering_rate_to_centre_mult = r.readFloat("steering_rate_to_centre_mult", 0, 0.0f);
    c.steering_rate_to_desired_mult = r.readFloat("steering_rate_to_desired_mult", 0, 0.0f);
    c.suspension_strength_front = r.readFloat("suspension_strength_front", 0, 0.0f);
    c.suspension_strength_rear = r.readFloat("suspension_strength_rear", 0, 0.0f);
    c.third_spring_dmp_front = r.readFloat("third_spring_dmp_front", 23, 0.0f);
    c.third_spring_dmp_rear = r.readFloat("third_spring_dmp_rear", 23, 0.0f);
    c.third_spring_str_front = r.readFloat("third_spring_str_front", 23, 0.0f);
    c.third_spring_str_rear = r.readFloat("third_spring_str_rear", 23, 0.0f);
    c.toe_in_front = r.readFloat("toe_in_front", 0, 0.0f);
    c.toe_in_rear = r.readFloat("toe_in_rear", 0, 0.0f);
    parseSettingIds(r.readString(11), c.untunable_setting_set);
    parseSettingIds(r.readString(11), c.setting_id_set_b);
    const float tyre_damping_factor_front = r.readFloat("tyre_damping_factor_front", 6, 0.2f);
    const float tyre_damping_factor_rear = r.readFloat("tyre_damping_factor_rear", 6, 0.2f);
    c.tyre_inertia_multiple_with_drift_steer = r.readFloat("tyre_inertia_multiple_with_drift_steer", 13, 1.0f);
    c.tyre_inertias_high_speed = r.readFloat("tyre_inertias_high_speed", 0, 0.0f);
    c.tyre_inertias_lowest_speed = r.readFloat("tyre_inertias_lowest_speed", 0, 0.0f);
    c.tyre_inertias_mid_speed = r.readFloat("tyre_inertias_mid_speed", 0, 0.0f);
    c.tyre_patch_shape_front = r.readFloat("tyre_patch_shape_front", 12, 0.0f);
    c.tyre_patch_shape_rear = r.readFloat("tyre_patch_shape_rear", 12, 0.0f);
    c.tyre_patch_temp_road_rate = r.readFloat("tyre_patch_temp_road_rate", 12, 0.005f);
    c.tyre_patch_temp_roll_rate = r.readFloat("tyre_patch_temp_roll_rate", 12, 1.0f);
    c.tyre_patch_temp_spread_rate = r.readFloat("tyre_patch_temp_spread_rate", 12, 0.01f);
    c.tyre_patch_temp_work_rate = r.readFloat("tyre_patch_temp_work_rate", 12, 1.0f);
    c.tyre_x_inertia_multiple_high = r.readFloat("tyre_x_inertia_multiple_high", 0, 0.0f);
    c.tyre_x_inertia_multiple_mid = r.readFloat("tyre_x_inertia_multiple_mid", 0, 0.0f);
    c.tyre_y_inertia_multiple_high = r.readFloat("tyre_y_inertia_multiple_high", 0, 0.0f);
    c.tyre_y_inertia_multiple_mid = r.readFloat("tyre_y_inertia_multiple_mid", 0, 0.0f);
    c.tyre_z_inertia_multiple_high = r.readFloat("tyre_z_inertia_multiple_high", 0, 0.0f);
    c.tyre_z_inertia_multiple_mid = r.readFloat("tyre_z_inertia_multiple_mid", 0, 0.0f);
    c.flag_after_tyre_inertia = r.readFlag(43, false);
    c.flag_after_tyre_inertia_2 = r.readFlag(15, true);
    voStrCopy(c.model_name, r.readString(0), sizeof c.model_name);
    c.visual_acc_cap_pitch = r.readFloat("visual_acc_cap_pitch", 0, 0.0f);
    c.visual_acc_cap_roll = r.readFloat("visual_acc_cap_roll", 0, 0.0f);
    c.visual_acc_new_rate = r.readFloat("visual_acc_new_rate", 0, 0.0f);
    c.visual_acc_scale_pitch = r.readFloat("visual_acc_scale_pitch", 0, 0.0f);
    c.visual_acc_scale_roll = r.readFloat("visual_acc_scale_roll", 0, 0.0f);
    c.visual_amplification_pitch = r.readFloat("visual_amplification_pitch", 0, 0.0f) + 1.0f;
    c.visual_amplification_roll = r.readFloat("visual_amplification_roll", 0, 0.0f) + 1.0f;
    c.visual_front_max_height = atLeastHundredth(r.readFloat("visual_front_max_height", 0, 0.0f));
    c.visual_rear_max_height = atLeastHundredth(r.readFloat("visual_rear_max_height", 0, 0.0f));
    c.visual_turn_rate = r.readFloat("visual_turn_rate", 0, 0.0f);
    c.visual_vib_bottom_amount = r.readFloat("visual_vib_bottom_amount", 0, 0.0f);
    c.visual_vib_bottom_speed = r.readFloat("visual_vib_bottom_speed", 0, 0.0f);
    c.visual_vib_frequency = r.readFloat("visual_vib_frequency", 0, 0.0f);
    c.visual_vib_interval = r.readFloat("visual_vib_interval", 0, 0.0f);
    c.visual_vib_max_threshold = r.readFloat("visual_vib_max_threshold", 0, 0.0f);
    c.visual_vib_min_threshold = r.readFloat("visual_vib_min_threshold", 0, 0.0f);
    c.visual_vib_top_amount = r.readFloat("visual_vib_top_amount", 0, 0.0f);
    c.visual_vib_top_speed = r.readFloat("visual_vib_top_speed", 0, 0.0f);
    c.visual_wheel_xv_limit = r.readFloat("visual_wheel_xv_limit", 0, 0.0f);
    c.visual_yaw_angularScale = r.readFloat("visual_yaw_angularScale", 39, 0.1f);
    {
        const float fade0 = r.readFloat("visual_yaw_fade0", 40, 0.0f);
        c.visual_yaw_fade0 = fade0 > 1.0f ? 1.0f : (fade0 >= 0.0f ? fade0 : 0.0f);
    }
    c.visual_yaw_fade1 = r.readFloat("visual_yaw_fade1", 40, 10.0f);
    c.visual_yaw_fadeout = r.readFloat("visual_yaw_fadeout", 39, 0.93f);
    c.visual_yaw_startVel = r.readFloat("visual_yaw_startVel", 39, -1.0f);
    c.visual_yaw_flag = r.readFlag(39, false);
    c.visual_yaw_yawMax = r.readFloat("visual_yaw_yawMax", 39, 60.0f);
    c.visual_yaw_yawRate = r.readFloat("visual_yaw_yawRate", 39, 7.5f);
    c.visual_yaw_yawRateFinal = r.readFloat("visual_yaw_yawRateFinal", 39, 2.0f);
    c.visual_yaw_yawThreshold = r.readFloat("visual_yaw_yawThreshold", 39, 2.0f);
    c.wear_rate_multiple = r.readFloat("wear_rate_multiple", 0, 0.0f) * 1.5f;
    c.weather_power_multiple = r.readFloat("weather_power_multiple", 8, 1.0f);
    c.weight_grip_power = r.readFloat("weight_grip_power", 0, 0.0f);
    c.wheel_force_bottom_factor = r.readFloat("wheel_force_bottom_factor", 20, 0.0f);
    c.wheel_inertia_front = r.readFloat("wheel_inertia_front", 0, 0.0f);
    c.wheel_inertia_rear = r.readFloat("wheel_inertia_rear", 0, 0.0f);
    c.wheel_max_side_shift = r.readFloat("wheel_max_side_shift", 3, 1.0f);
    c.wheel_side_force_to_shift = r.readFloat("wheel_side_force_to_shift", 3, 0.0000666f);
    c.wiper_cycle_offset = r.readFloat("wiper_cycle_offset", 0, 0.0f);
    c.edamp_accel_damping = r.readFloat("edamp_accel_damping", 32, 0.0f);
    c.edamp_accel_threshold = r.readFloat("edamp_accel_threshold", 32, 0.0f);
    c.edamp_deccel_damping = r.readFloat("edamp_deccel_damping", 32, 0.0f);
    c.edamp_deccel_threshold = r.readFloat("edamp_deccel_threshold", 32, 0.0f);
    c.edamp_g_sensor = r.readFloat("edamp_g_sensor", 32, 0.0f);
    c.edamp_lateral_multiple = r.readFloat("edamp_lateral_multiple", 32, 1.0f);
    c.edamp_lateral_threshold = r.readFloat("edamp_lateral_threshold", 32, 0.0f);
    r.readFloat("front_rebound_cutoff", 30, 0.0f);
    c.front_rebound_zone_division = r.readFloat("front_rebound_zone_division", 31, 0.0f);
    c.gear_downshift_skid = r.readFloat("gear_downshift_skid", 33, 10.0f);
    r.readFloat("rear_rebound_cutoff", 30, 0.0f);
    c.rear_rebound_zone_division = r.readFloat("rear_rebound_zone_division", 31, 0.0f);

    if (r.failed()) {
        voTrace("Car tuning image refused at byte %d of %d (version %d): %s\n", r.failureOffset(), r.length(),
                r.version(), r.failure());
        return false;
    }

    // Derived values, in order.
    if (version <= 6) {
        c.front_fast_bump = c.damping_front * front_damper_post_zone_scale;
        c.front_fast_rebound = front_damper_post_zone_scale * front_rebound_damper_multiplier * c.damping_front;
        c.front_slow_rebound = c.damping_front * front_rebound_damper_multiplier;
        c.rear_fast_bump = c.damping_rear * rear_damper_post_zone_scale;
        c.rear_fast_rebound = rear_damper_post_zone_scale * rebound_damping_multiple * c.damping_rear;
        c.rear_slow_rebound = c.damping_rear * rebound_damping_multiple;
    }
    c.atc_strength = getATCParameterFromProportion(c.atc_strength);
    c.abs_strength = getATCParameterFromProportion(c.abs_strength);
    if (c.visual_vib_top_speed == c.visual_vib_bottom_speed) c.visual_vib_top_speed += 1.0f;
    if (c.visual_vib_max_threshold == c.visual_vib_min_threshold) c.visual_vib_max_threshold += 0.1f;
    c.engine_curve_max_ratio = 0.0f;
    if (c.engine_curve_step != 0.0f) {
        for (int i = 1; i < 32; ++i) {
            const float ratio = c.engine_curve[i] / (static_cast<float>(i) * c.engine_curve_step);
            if (ratio > c.engine_curve_max_ratio) c.engine_curve_max_ratio = ratio;
        }
    } else {
        voTrace("Car type \"%s\": the engine curve's step is 0; its largest ratio reads 0\n", c.name);
    }
    if (c.downforce_pressure_point_in_air_upwards < -1.0f) {
        if (c.downforce_central != 0.0f) {
            c.downforce_pressure_point_in_air_upwards = -0.18f / c.downforce_central + c.com_z;
        } else {
            voTrace("Car type \"%s\": downforce_central is 0; the upwards pressure point in the air reads 0\n",
                    c.name);
            c.downforce_pressure_point_in_air_upwards = 0.0f;
        }
    }
    if (c.rear_diff_full_effect_rate == c.rear_diff_no_effect_rate) c.rear_diff_full_effect_rate += 1.0f;
    if (c.centre_diff_full_effect_rate == c.centre_diff_no_effect_rate) c.centre_diff_full_effect_rate += 1.0f;
    if (c.front_diff_full_effect_rate == c.front_diff_no_effect_rate) c.front_diff_full_effect_rate += 1.0f;
    if (version >= 4) {
        struct Axle {
            const char* which;
            float load, pressure, width, radius;
            float* spring;
        };
        const Axle axles[2] = {
            {"front", c.mass * kHalfGravity * c.com_z, c.front_pressure, c.front_width, c.front_radius,
             &c.front_tyre_spring_constant},
            {"rear", c.mass * kHalfGravity * (1.0f - c.com_z), c.rear_pressure, c.rear_width, c.rear_radius,
             &c.rear_tyre_spring_constant},
        };
        for (const Axle& a : axles) {
            const float footprint = a.pressure * kPascalsPerPsi * a.width;
            if (footprint == 0.0f) {
                voTrace("Car type \"%s\": the %s tyre's pressure or width is 0; its spring rate reads 0\n", c.name,
                        a.which);
                *a.spring = 0.0f;
                continue;
            }
            const float length = a.load / footprint;
            const float R = a.radius;
            *a.spring = length >= 2.0f * R ? 0.0f : a.load / (R - std::sqrt(R * R - length * length / 4.0f));
        }
    }
    c.front_tyre_damping =
        2.0f * std::sqrt(tyre_damping_factor_front * 0.5f * c.com_z * c.mass * c.front_tyre_spring_constant);
    c.rear_tyre_damping =
        2.0f * std::sqrt(tyre_damping_factor_rear * 0.5f * c.mass * (1.0f - c.com_z) * c.rear_tyre_spring_constant);
    c.name_contains_pag = std::strstr(c.name, "Pag") != nullptr;
    c.name_contains_jup = std::strstr(c.name, "Jup") != nullptr;
    c.name_contains_ind_lol_dal = std::strstr(c.name, "Ind") != nullptr || std::strstr(c.name, "Lol") != nullptr ||
                                  std::strstr(c.name, "Dal") != nullptr;
    c.fixed_flag = true;
    c.fixed_engine_factor = 1.2f;
    c.tyre_inertia_multiple_base = 1.0f;

    *this = c;
    return true;
}

bool CarType::readValues(CtfReader& reader, int count, const char** names, float* values, int* offsets) {
    // A refused image must leave the caller's outputs as they were.
    constexpr int kKept = 64;
    float keptValues[kKept];
    int keptOffsets[kKept];
    std::unique_ptr<float[]> heapValues;
    std::unique_ptr<int[]> heapOffsets;
    float* savedValues = keptValues;
    int* savedOffsets = keptOffsets;
    const int n = count > 0 ? count : 0;
    if (n > kKept) {
        heapValues.reset(new float[n]);
        heapOffsets.reset(new int[n]);
        savedValues = heapValues.get();
        savedOffsets = heapOffsets.get();
    }
    if (values) std::memcpy(savedValues, values, sizeof(float) * static_cast<std::size_t>(n));
    if (offsets) std::memcpy(savedOffsets, offsets, sizeof(int) * static_cast<std::size_t>(n));

    reader.setRequests(count, names, values, offsets);
    std::unique_ptr<CarType> scratch(new CarType);
    const bool built = scratch->buildFromCTFreader(reader);
    reader.clearRequests();
    if (!built) {
        if (values) std::memcpy(values, savedValues, sizeof(float) * static_cast<std::size_t>(n));
        if (offsets) std::memcpy(offsets, savedOffsets, sizeof(int) * static_cast<std::size_t>(n));
    }
    return built;
}

}  // namespace vehiclePhysics
}  // namespace vorn
