#pragma once
// Every handling parameter of one car, built in one pass from its tuning
// image. Members named after a tuning key hold that entry (0 when the image's
// version lacks it) unless the builder documents a rule or a default.

#include <cstdint>

namespace vorn {
namespace vehiclePhysics {

class CtfReader;

enum TYRE_TYPE { TYRE_TYPE_GR = 0, TYRE_TYPE_TM = 1, TYRE_TYPE_SN = 2 };

struct CarType {
    struct AutoSteerParams {
        AutoSteerParams();
        float effectAtHighSpeed;
        float effectAtZeroSpeed;
        float highSpeed;
        float angleForFullEffect;
        float angleForNoEffect;
    };

    struct TyreConfiguration {
        bool flag;
        float graph_b_peak;
        float graph_b_peak_low;
        float graph_b[32];
        float graph_a_peak;
        float graph_a_peak_low;
        float graph_a[32];
        float value_after_min_side_grip;
        float min_side_grip;
        float unused_after_min_side_grip;
        float grip_boost_when_skidding;
        float unused_after_grip_boost;
    };

    char name[64];
    float mass;
    float inertia_x;
    float inertia_y;
    float inertia_z;
    float air_resistance_x;
    float air_resistance_y;
    float air_resistance_z;
    float com_y;
    float com_z;
    float downforce_central;
    float chase_cam_velocity_prop;
    bool flag_before_selfsteer_effect;
    float grip_weight_1;
    float grip_weight_2;
    float grip_weight_3;
    float wiper_cycle_offset;
    float front_peak_slip;
    float rear_peak_slip;
    float front_peak_slp_ratio;
    float rear_peak_slp_ratio;
    float front_tyre_spring_constant;
    float rear_tyre_spring_constant;
    float front_tyre_damping;
    float rear_tyre_damping;
    float front_peak_tyre_depth;
    float rear_peak_tyre_depth;
    AutoSteerParams selfsteer;
    bool selfsteer_enabled;
    AutoSteerParams driftsteer;
    bool driftsteer_enabled;
    float tyre_inertia_multiple_with_drift_steer;
    float third_spring_str_front;
    float third_spring_dmp_front;
    float inerter_front;
    float third_spring_str_rear;
    float third_spring_dmp_rear;
    float inerter_rear;
    float pad_min_lock;
    float speed_for_full_pad_lock;
    bool pad_lock_graph_present;
    float pad_lock_graph[25];
    float pad_lock_graph_step;
    float front_castor;
    float rear_castor;
    float front_rollcentre;
    float rear_rollcentre;
    float gsteer_lock_reduce_rate;
    float gsteer_proportion;
    float cs_tighest_corner_radius;
    float cs_maximum_boost;
    float cs_history_time;
    float da_enable_speed;
    float da_full_speed;
    float da_drift_angle;
    float da_additional_acc;
    float da_proportion_to_turn_acc;
    float jumpassist_fall_rate;
    float jumpassist_multiple_cap;
    float jumpassist_fall_rate_2;
    float jump_anti_gravity;
    float stability_control_max_angle;
    float stability_control_max_atc;
    float stability_control_on_speed;
    float stability_control_off_speed;
    float abs_strength;
    float atc_strength;
    bool has_turbo;
    float engine_inertia;
    float idle_rate;
    float rev_limit;
    float engine_friction;
    float engine_curve[32];
    bool flag_after_downforce_rear_and_front;
    float lowspeed_engine_momentum_boost;
    float wear_rate_multiple;
    std::int32_t engine_layout;
    std::int32_t drive_layout;
    float unused_after_drive_layout;
    float gear_ratios[10];
    float gear_power_mods[11];
    float max_steering_lock;
    float diff_off_throttle_multiplier;
    float wheel_force_bottom_factor;
    float skidding_grip_drop;
    float magic_brake;
    float engine_curve_max_ratio;
    float ambient_temperature;
    bool flag_after_tyre_inertia_2;
    float clutch_max_torque;
    float clutch_lift_rate;
    float clutch_gear_time;
    float auto_clutch_gear_delay;
    float gear_change_throttle_off_time;
    float gear_change_throttle_on_time;
    float auto_clutch_full_point;
    float auto_clutch_zero_point;
    float auto_clutch_full_point_reverse;
    float auto_clutch_zero_point_reverse;
    float gear_downshift_skid;
    std::uint32_t setting_id_set_b[4];
    std::uint32_t untunable_setting_set[4];
    std::uint64_t unused_after_setting_sets[3];
    float low_speed_steering_rate;
    float low_speed_for_steering_rate;
    float high_speed_steering_rate;
    float high_speed_for_steering_rate;
    float steering_rate_to_centre_mult;
    float steering_rate_to_desired_mult;
    bool flag_after_com_z;
    float ride_height_adjust_front;
    float ride_height_adjust_rear;
    float brake_torque_front;
    float brake_torque_rear;
    float wheel_inertia_front;
    float wheel_inertia_rear;
    float max_wheel_height_front;
    float max_wheel_height_rear;
    float min_wheel_height_front;
    float min_wheel_height_rear;
    float grip_front;
    float grip_rear;
    float suspension_strength_front;
    float suspension_strength_rear;
    float anti_roll_front;
    float anti_roll_rear;
    float toe_in_front;
    float toe_in_rear;
    float visual_wheel_xv_limit;
    float weight_grip_power;
    float bumpy_surface_factor;
    float bumpy_amplification;
    float front_fast_bump;
    float front_fast_rebound;
    float front_slow_rebound;
    float rear_fast_bump;
    float rear_fast_rebound;
    float rear_slow_rebound;
    float damping_front;
    float damping_rear;
    float front_damper_zone_division;
    float rear_damper_zone_division;
    float front_rebound_zone_division;
    float rear_rebound_zone_division;
    float edamp_g_sensor;
    float edamp_accel_damping;
    float edamp_accel_threshold;
    float edamp_deccel_damping;
    float edamp_deccel_threshold;
    float edamp_lateral_multiple;
    float edamp_lateral_threshold;
    float weather_power_multiple;
    float air_density_multiple;
    float front_radius;
    float rear_radius;
    float front_width;
    float front_pressure;
    float rear_width;
    float rear_pressure;
    bool engine_flag_bits[16];
    float front_visual_sqsh_lin;
    float front_visual_sqsh_quad;
    float front_visual_sqsh_cam;
    float front_visual_stch_lin;
    float front_visual_stch_quad;
    float front_visual_stch_cam;
    float rear_visual_sqsh_lin;
    float rear_visual_sqsh_quad;
    float rear_visual_sqsh_cam;
    float rear_visual_stch_lin;
    float rear_visual_stch_quad;
    float rear_visual_stch_cam;
    float rear_visual_camber;
    float front_visual_camber;
    float rear_diff_no_effect_rate;
    float rear_diff_full_effect_rate;
    float rear_diff_max_torque;
    float centre_diff_no_effect_rate;
    float centre_diff_full_effect_rate;
    float centre_diff_max_torque;
    float centre_diff_full_effect_rate_speed;
    float centre_diff_no_effect_rate_speed;
    float front_diff_no_effect_rate;
    float front_diff_full_effect_rate;
    float front_diff_max_torque;
    bool fixed_flag;
    float boost_duration;
    float boost_multiplier;
    float fixed_engine_factor;
    bool flag_before_pad_auto_steer;
    bool flag_after_diff_off_throttle_multiplier;
    float handbrake_grip_loss;
    float handbrake_strength_multiple;
    float handbrake_front_grip_loss;
    float handbrake_front_strength_multiple;
    float visual_turn_rate;
    std::int32_t int_before_low_speed_for_steering_rate;
    bool flag_after_jumpassist;
    bool flag_before_front_burst_tyre_grip_multiple;
    float downforce_directionality;
    float reverse_to_1st_transition_speed;
    float first_to_reverse_transition_speed;      // key "1st_to_reverse_transition_speed"
    float first_to_reverse_transition_threshold;  // key "1st_to_reverse_transition_threshold"
    float road_angle_for_no_grip;
    float pad_linearity;
    float rear_drive_proportion;
    float downforce_pressure_point;
    float downforce_pressure_point_in_air;
    float downforce_pressure_point_in_air_upwards;
    float camber_back_left;
    float camber_back_right;
    float camber_front_left;
    float camber_front_right;
    float starter_motor_strength_multiple;
    float front_burst_tyre_grip_multiple;
    float rear_burst_tyre_grip_multiple;
    float visual_front_max_height;
    float visual_rear_max_height;
    float tyre_inertia_multiple_base;
    float tyre_x_inertia_multiple_mid;
    float tyre_y_inertia_multiple_mid;
    float tyre_z_inertia_multiple_mid;
    float tyre_x_inertia_multiple_high;
    float tyre_y_inertia_multiple_high;
    float tyre_z_inertia_multiple_high;
    float tyre_inertias_lowest_speed;
    float tyre_inertias_mid_speed;
    float tyre_inertias_high_speed;
    float tyre_patch_shape_front;
    float tyre_patch_shape_rear;
    float tyre_patch_temp_spread_rate;
    float tyre_patch_temp_road_rate;
    float tyre_patch_temp_work_rate;
    float tyre_patch_temp_roll_rate;
    float engine_curve_step;
    float int_after_front_width;
    float percent_after_front_width;
    float speed_for_full_starting_wheelspin;
    float speed_for_no_starting_wheelspin;
    float stating_wheelspin_grip_loss;
    float speed_for_optimal_launch;
    bool starting_grip_loss_negative;
    float downforce_proportion_spoiler;
    float downforce_proportion_front_bumper;
    float downforce_proportion_front_wing;
    float rear_rolling_resistance;
    float front_rolling_resistance;
    bool flag_before_rear_rollcentre;
    bool flag_before_front_rollcentre;
    float gear_1st_downshift_multiple;
    float gear_all_downshift_multiple;
    char model_name[64];
    float visual_acc_new_rate;
    float visual_acc_cap_roll;
    float visual_acc_cap_pitch;
    float visual_acc_scale_roll;
    float visual_acc_scale_pitch;
    float visual_vib_top_speed;
    float visual_vib_bottom_speed;
    float visual_vib_top_amount;
    float visual_vib_bottom_amount;
    float visual_amplification_roll;
    float visual_amplification_pitch;
    float visual_vib_max_threshold;
    float visual_vib_min_threshold;
    float visual_vib_interval;
    float visual_vib_frequency;
    float visual_yaw_angularScale;
    float visual_yaw_fadeout;
    float visual_yaw_fade1;
    float visual_yaw_startVel;
    bool visual_yaw_flag;
    float visual_yaw_yawMax;
    float visual_yaw_yawRate;
    float visual_yaw_yawRateFinal;
    float visual_yaw_yawThreshold;
    float visual_yaw_fade0;
    float wheel_side_force_to_shift;
    float wheel_max_side_shift;
    float camber_back_grip;
    float camber_front_grip;
    TyreConfiguration front_tyre;
    TyreConfiguration rear_tyre;
    bool flag_after_tyre_inertia;
    float engine_BHP_upgrade_modifier;
    float additional_wheel_offset_front;
    float additional_wheel_offset_rear;
    float engine_peak_speed;
    bool name_contains_pag;
    bool name_contains_jup;
    bool name_contains_ind_lol_dal;

    // Builds every member from the reader's image, starting again at its
    // first entry; requests set on the reader are answered on the way. A
    // refused image (cut short, a text without its zero, a graph count other
    // than the format's, an unknown version) leaves this car type as it was,
    // logs why and gives false.
    bool buildFromCTFreader(CtfReader& reader);

    // Value and offset in the image of each named float entry (case is
    // ignored; a name found twice reports the later entry). Outputs of names
    // not found are left as they were; a refused image changes none and gives
    // false.
    static bool readValues(CtfReader& reader, int count, const char** names, float* values, int* offsets);

    static const char* tyreTypeStringFromEnumGet(TYRE_TYPE type);
    // The assist parameter of a proportion, clamped to 0..1 first (NaN as 0).
    static float getATCParameterFromProportion(float proportion);

    bool isUntunable(int settingId) const {
        return settingId >= 0 && settingId < 128 &&
               ((untunable_setting_set[settingId / 32] >> (settingId % 32)) & 1u) != 0;
    }
};

}  // namespace vehiclePhysics
}  // namespace vorn
