#!/usr/bin/python3
"""Writes a car tuning image (".ctf") of a chosen version with seeded values,
and a NumPy model of the car type built from it.

The entry sequence comes from ctf_entries.tsv (index, name, kind, first and
last version); this writer shares no code with the engine's reader.

    ctf_writer.py --version 36 --seed 7 --out /tmp/car [--set key=value ...]

writes
    /tmp/car.ctf     the image
    /tmp/car.layout  one line per entry present: name, kind, offset, value
                     (floats as the hexadecimal bits of their float32)
    /tmp/car.model   one line per car type member: name, type (F float,
                     B bool, I int32, U 32-bit word), value (F as float32 bits)

--set overrides an entry's value (a float, an int, or a text for strings);
"--set pad_lock_graph_present=1" forces the pad lock graph in.
"""
import argparse
import os
import struct

import numpy as np

f32 = np.float32
HERE = os.path.dirname(os.path.abspath(__file__))


def load_entries():
    rows = []
    with open(os.path.join(HERE, "ctf_entries.tsv")) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            index, name, kind, first, last = line.rstrip("\n").split("\t")
            rows.append((int(index), name, kind, int(first), int(last)))
    assert len(rows) == 332
    return rows


DRIVE = ["Front", "Rear", "Four", "All", "all", "rEaR", "Hover"]
ENGINE = ["Unknown", "Transverse", "Inline", "Rear Transverse", "rear inline", "Diagonal"]
NAMES = ["Pagoda GT", "Jupiter S", "Lola R9", "lol and dal", "Indigo Sport", "Dalmatian", "Plain Car"]

# Ranges (low, high) of the float entries whose value matters to a rule.
RANGES = {
    "mass": (800, 2000), "com_z": (0.35, 0.65), "com_y": (0.2, 0.5),
    "front_pressure": (25, 40), "rear_pressure": (25, 40),
    "front_width": (0.18, 0.32), "rear_width": (0.18, 0.32),
    "front_radius": (0.28, 0.36), "rear_radius": (0.28, 0.36),
    "downforce_central": (0.5, 3), "downforce_pressure_point_in_air_upwards": (5, 12),
    "abs_strength": (0, 1), "atc_strength": (0, 1),
    "brake_bias": (0.5, 0.7), "brake_torque_total": (1000, 4000),
    "front_peak_slip": (3, 10), "rear_peak_slip": (3, 10), "pad_linearity": (-2, 2),
    "visual_yaw_fade0": (-0.5, 1.5), "stating_wheelspin_grip_loss": (-1, 1),
    "centre_diff_full_effect_rate_speed": (0, 40), "centre_diff_no_effect_rate_speed": (-5, 40),
    "auto_clutch_gear_delay": (-1, 0.5), "clutch_gear_time": (0.1, 0.5),
    "max_wheel_height_front": (-0.1, 0.3), "max_wheel_height_rear": (-0.1, 0.3),
    "visual_front_max_height": (-0.1, 0.3), "visual_rear_max_height": (-0.1, 0.3),
    "road_angle_for_no_grip": (10, 60), "tyre_damping_factor_front": (0.1, 0.5),
    "tyre_damping_factor_rear": (0.1, 0.5), "front_tyre_spring_constant": (1e5, 3e5),
    "rear_tyre_spring_constant": (1e5, 3e5), "ambient_temperature": (-10, 40),
}
# Pairs whose equality triggers a rule: (entry, partner) — the entry is made
# equal to the partner now and then.
EQUAL_PAIRS = [
    ("visual_vib_top_speed", "visual_vib_bottom_speed"),
    ("visual_vib_max_threshold", "visual_vib_min_threshold"),
    ("rear_diff_full_effect_rate", "rear_diff_no_effect_rate"),
    ("centre_diff_full_effect_rate", "centre_diff_no_effect_rate"),
    ("front_diff_full_effect_rate", "front_diff_no_effect_rate"),
    ("speed_for_full_starting_wheelspin", "speed_for_no_starting_wheelspin"),
]


def present(version, first, last):
    return first <= version <= last


def seeded_values(entries, version, rng, overrides):
    """Value of every entry (present or not) by index."""
    values = {}
    by_name = {}
    for index, name, kind, first, last in entries:
        if kind.startswith("float"):
            lo, hi = RANGES.get(name, (0.1, 10.0))
            v = f32(rng.uniform(lo, hi))
        elif kind == "int32":
            if name == "engine_flag_bits":
                v = int(rng.randint(0, 1 << 16))
            elif name in ("int_after_front_width", "percent_after_front_width"):
                v = int(rng.randint(-100, 200))
            else:
                v = int(rng.randint(0, 2))
        elif kind == "string":
            if name == "drive_layout":
                v = DRIVE[rng.randint(len(DRIVE))]
            elif name == "engine_layout":
                v = ENGINE[rng.randint(len(ENGINE))]
            elif name == "name":
                v = NAMES[rng.randint(len(NAMES))]
            elif name == "model_name":
                v = "model %d" % rng.randint(1000)
            elif name in ("untunable_setting_ids", "setting_id_list_b"):
                ids = sorted(set(int(x) for x in rng.randint(0, 128, size=rng.randint(0, 6))))
                v = "/".join(str(i) for i in ids)
            else:
                v = "note"
        elif kind == "skip":
            v = int(rng.randint(-1000, 1000))
        else:  # graphs
            if name == "engine_curve":
                pts = rng.uniform(50, 400, size=32)
                scalar = rng.uniform(20, 60)
            elif name.startswith("pad_lock_graph"):
                pts = rng.uniform(3, 30, size=25)
                scalar = rng.uniform(1, 5)
            else:
                pts = rng.uniform(-1.5, 1.5, size=32)
                scalar = rng.uniform(0.5, 2)
            v = (f32(scalar), [f32(p) for p in pts])
        values[index] = v
        by_name.setdefault(name, []).append(index)
    if version >= 45 and rng.randint(2):
        values[by_name["engine_BHP_upgrade_modifier"][0]] = f32(0)
    for a, b in EQUAL_PAIRS:
        if rng.randint(3) == 0:
            values[by_name[a][0]] = values[by_name[b][0]]
    for text in overrides:
        key, _, value = text.partition("=")
        for index in by_name[key]:
            kind = entries[index - 1][2]
            if kind.startswith("float"):
                values[index] = f32(float(value))
            elif kind in ("int32", "skip"):
                values[index] = int(value, 0)
            elif kind == "string":
                values[index] = value
    return values, by_name


def write_image(entries, version, values):
    out = bytearray(struct.pack("<ii", 0x46544321, version))
    layout = []
    pad_present = False
    for index, name, kind, first, last in entries:
        if kind == "graph_if_present_flag":
            if not pad_present:
                continue
            kind = "graph"
        elif not present(version, first, last):
            continue
        v = values[index]
        offset = len(out)
        if kind.startswith("float"):
            out += struct.pack("<f", v)
            layout.append((name, kind, offset, "%08x" % struct.unpack("<I", struct.pack("<f", v))[0]))
        elif kind in ("int32", "skip"):
            out += struct.pack("<i", v)
            layout.append((name, kind, offset, str(v)))
            if name == "pad_lock_graph_present":
                pad_present = v != 0
        elif kind == "string":
            out += v.encode("latin-1") + b"\0"
            layout.append((name, kind, offset, v))
        else:
            scalar, pts = v
            out += struct.pack("<if", len(pts), scalar)
            for p in pts:
                out += struct.pack("<f", p)
            layout.append((name, kind, offset, "%d" % len(pts)))
    return bytes(out), layout


class Model:
    """The car type of the image, computed in float32 in the order the
    builder's text gives."""

    def __init__(self, entries, version, values):
        self.m = {}
        self.version = version
        self.val = {}
        pad_present = version >= 13 and values[163] != 0
        for index, name, kind, first, last in entries:
            if kind == "graph_if_present_flag":
                here = pad_present
            else:
                here = present(version, first, last)
            if here:
                key = name if index != 161 else "jumpassist_fall_rate_2"
                self.val[key] = values[index]

    def get(self, key, default=0.0):
        v = self.val.get(key)
        return f32(default) if v is None else v

    def has(self, key):
        return key in self.val

    def build(self):
        m, g = self.m, self.get
        D = f32(0.017453292)
        MPH = f32(0.44704)
        plain = [
            "mass", "inertia_x", "inertia_y", "inertia_z", "air_resistance_x", "air_resistance_y",
            "air_resistance_z", "com_y", "com_z", "downforce_central", "chase_cam_velocity_prop",
            "grip_weight_3", "wiper_cycle_offset", "front_peak_tyre_depth", "rear_peak_tyre_depth",
            "third_spring_str_front", "third_spring_dmp_front", "inerter_front", "third_spring_str_rear",
            "third_spring_dmp_rear", "inerter_rear", "speed_for_full_pad_lock", "front_rollcentre",
            "rear_rollcentre", "gsteer_proportion", "cs_maximum_boost", "da_additional_acc",
            "da_proportion_to_turn_acc", "jump_anti_gravity", "stability_control_max_atc", "engine_inertia",
            "idle_rate", "rev_limit", "engine_friction", "lowspeed_engine_momentum_boost",
            "diff_off_throttle_multiplier", "wheel_force_bottom_factor", "skidding_grip_drop", "magic_brake",
            "clutch_max_torque", "clutch_lift_rate", "clutch_gear_time", "gear_change_throttle_off_time",
            "gear_change_throttle_on_time", "auto_clutch_full_point", "auto_clutch_zero_point",
            "low_speed_steering_rate", "low_speed_for_steering_rate", "high_speed_steering_rate",
            "high_speed_for_steering_rate", "steering_rate_to_centre_mult", "steering_rate_to_desired_mult",
            "ride_height_adjust_front", "wheel_inertia_front", "wheel_inertia_rear", "min_wheel_height_front",
            "min_wheel_height_rear", "grip_front", "grip_rear", "suspension_strength_front",
            "suspension_strength_rear", "anti_roll_front", "anti_roll_rear", "toe_in_front", "toe_in_rear",
            "visual_wheel_xv_limit", "weight_grip_power", "bumpy_surface_factor", "damping_front",
            "damping_rear", "front_damper_zone_division", "rear_damper_zone_division",
            "front_rebound_zone_division", "rear_rebound_zone_division", "edamp_g_sensor",
            "edamp_accel_damping", "edamp_accel_threshold", "edamp_deccel_damping", "edamp_deccel_threshold",
            "edamp_lateral_threshold", "front_radius", "rear_radius", "front_width", "front_pressure",
            "rear_width", "rear_pressure", "front_visual_sqsh_lin", "front_visual_sqsh_quad",
            "front_visual_sqsh_cam", "front_visual_stch_lin", "front_visual_stch_quad", "front_visual_stch_cam",
            "rear_visual_sqsh_lin", "rear_visual_sqsh_quad", "rear_visual_sqsh_cam", "rear_visual_stch_lin",
            "rear_visual_stch_quad", "rear_visual_stch_cam", "rear_visual_camber", "front_visual_camber",
            "rear_diff_no_effect_rate", "rear_diff_max_torque", "centre_diff_no_effect_rate",
            "centre_diff_max_torque", "front_diff_no_effect_rate", "front_diff_max_torque",
            "handbrake_grip_loss", "handbrake_strength_multiple", "handbrake_front_grip_loss",
            "handbrake_front_strength_multiple", "visual_turn_rate", "downforce_directionality",
            "reverse_to_1st_transition_speed", "rear_drive_proportion", "downforce_pressure_point",
            "downforce_pressure_point_in_air", "camber_back_left", "camber_back_right", "camber_front_left",
            "camber_front_right", "starter_motor_strength_multiple", "front_burst_tyre_grip_multiple",
            "rear_burst_tyre_grip_multiple", "tyre_x_inertia_multiple_mid", "tyre_y_inertia_multiple_mid",
            "tyre_z_inertia_multiple_mid", "tyre_x_inertia_multiple_high", "tyre_y_inertia_multiple_high",
            "tyre_z_inertia_multiple_high", "tyre_inertias_lowest_speed", "tyre_inertias_mid_speed",
            "tyre_inertias_high_speed", "tyre_patch_shape_front", "tyre_patch_shape_rear",
            "rear_rolling_resistance", "front_rolling_resistance", "gear_1st_downshift_multiple",
            "visual_acc_new_rate", "visual_acc_cap_roll", "visual_acc_cap_pitch", "visual_acc_scale_roll",
            "visual_acc_scale_pitch", "visual_vib_bottom_speed", "visual_vib_top_amount",
            "visual_vib_bottom_amount", "visual_vib_min_threshold", "visual_vib_interval",
            "visual_vib_frequency", "engine_BHP_upgrade_modifier", "additional_wheel_offset_front",
            "additional_wheel_offset_rear", "jumpassist_fall_rate_2",
        ]
        for k in plain:
            m[k] = g(k)
        defaults = {
            "grip_weight_1": 0.7, "grip_weight_2": 0.2, "tyre_inertia_multiple_with_drift_steer": 1,
            "gsteer_lock_reduce_rate": 0.1, "cs_tighest_corner_radius": 60, "cs_history_time": 0.3,
            "da_enable_speed": 4, "da_full_speed": 8, "da_drift_angle": 0.25, "jumpassist_fall_rate": 1,
            "jumpassist_multiple_cap": 1, "stability_control_max_angle": 0.125,
            "stability_control_on_speed": 20, "stability_control_off_speed": 10, "gear_downshift_skid": 10,
            "bumpy_amplification": 1, "edamp_lateral_multiple": 1, "weather_power_multiple": 1,
            "air_density_multiple": 1, "boost_duration": 6, "boost_multiplier": 2,
            "1st_to_reverse_transition_speed": 3, "1st_to_reverse_transition_threshold": 0.05,
            "speed_for_optimal_launch": -1, "gear_all_downshift_multiple": 0.75,
            "tyre_patch_temp_spread_rate": 0.01, "tyre_patch_temp_road_rate": 0.005,
            "tyre_patch_temp_work_rate": 1, "tyre_patch_temp_roll_rate": 1, "visual_yaw_angularScale": 0.1,
            "visual_yaw_fadeout": 0.93, "visual_yaw_fade1": 10, "visual_yaw_startVel": -1,
            "visual_yaw_yawMax": 60, "visual_yaw_yawRate": 7.5, "visual_yaw_yawRateFinal": 2,
            "visual_yaw_yawThreshold": 2, "wheel_side_force_to_shift": 0.0000666, "wheel_max_side_shift": 1,
            "camber_back_grip": 1, "camber_front_grip": 1,
        }
        for k, d in defaults.items():
            m[k.replace("1st_to", "first_to")] = g(k, d)
        m["fixed_engine_factor"] = f32(1.2)
        m["tyre_inertia_multiple_base"] = f32(1)

        # Steering assists: absent before 44 means 0.
        for which in ("selfsteer", "driftsteer"):
            no_effect = "selftsteer_angleForNoEffect" if which == "selfsteer" else "driftsteer_angleForNoEffect"
            m[which + ".effectAtHighSpeed"] = g(which + "_effectAtHighSpeed")
            m[which + ".effectAtZeroSpeed"] = g(which + "_effectAtZeroSpeed")
            m[which + ".highSpeed"] = g(which + "_highSpeed")
            m[which + ".angleForFullEffect"] = g(which + "_angleForFullEffect")
            m[which + ".angleForNoEffect"] = g(no_effect)

        # Unit conversions.
        for k in ("front_peak_slip", "rear_peak_slip", "front_castor", "rear_castor", "max_steering_lock"):
            m[k] = f32(g(k) * D)
        for k in ("front_peak_slp_ratio", "rear_peak_slp_ratio"):
            slip = m[k.replace("slp_ratio", "slip")]
            m[k] = g(k) if self.has(k) else f32(np.tan(slip))
        m["ambient_temperature"] = f32(g("ambient_temperature") + f32(273)) if self.has(
            "ambient_temperature") else f32(298)
        m["wear_rate_multiple"] = f32(g("wear_rate_multiple") * f32(1.5))
        m["downforce_proportion_spoiler"] = f32(g("downforce_proportion_spoiler") * f32(0.01))
        m["downforce_proportion_front_bumper"] = f32(g("downforce_proportion_front_bumper") * f32(0.01))
        m["downforce_proportion_front_wing"] = f32(g("downforce_proportion_front_wing") * f32(0.005))
        m["int_after_front_width"] = f32(self.val.get("int_after_front_width", 0))
        m["percent_after_front_width"] = f32(f32(self.val.get("percent_after_front_width", 0)) * f32(0.01))
        m["road_angle_for_no_grip"] = f32(np.sin(f32(g("road_angle_for_no_grip") * D)))
        m["visual_amplification_roll"] = f32(g("visual_amplification_roll") + f32(1))
        m["visual_amplification_pitch"] = f32(g("visual_amplification_pitch") + f32(1))
        for k in ("max_wheel_height_front", "max_wheel_height_rear", "visual_front_max_height",
                  "visual_rear_max_height"):
            v = g(k)
            m[k] = v if v >= f32(0.01) else f32(0.01)
        fade0 = g("visual_yaw_fade0")
        m["visual_yaw_fade0"] = f32(min(max(fade0, f32(0)), f32(1)))

        # Partners.
        m["auto_clutch_full_point_reverse"] = g("auto_clutch_full_point_reverse", g("auto_clutch_full_point"))
        m["auto_clutch_zero_point_reverse"] = g("auto_clutch_zero_point_reverse", g("auto_clutch_zero_point"))
        m["ride_height_adjust_rear"] = g("ride_height_adjust_rear", g("ride_height_adjust_front"))
        delay = g("auto_clutch_gear_delay", -1)
        m["auto_clutch_gear_delay"] = f32(g("clutch_gear_time") * f32(0.5)) if delay < 0 else delay

        # Brakes.
        if self.version >= 9:
            bias, total = g("brake_bias"), g("brake_torque_total")
            m["brake_torque_front"] = f32(total * bias)
            m["brake_torque_rear"] = f32((f32(1) - bias) * total)
        else:
            m["brake_torque_front"] = g("brake_torque_front")
            m["brake_torque_rear"] = g("brake_torque_rear")

        # Centre differential speeds.
        full = f32(g("centre_diff_full_effect_rate_speed") * MPH)
        none = f32(g("centre_diff_no_effect_rate_speed") * MPH)
        none = max(none, f32(0))
        if full < f32(none + f32(0.1)):
            full = f32(none + f32(0.1))
        m["centre_diff_full_effect_rate_speed"] = full
        m["centre_diff_no_effect_rate_speed"] = none

        # Differential full-effect rates.
        for d in ("rear", "centre", "front"):
            fe, ne = g(d + "_diff_full_effect_rate"), g(d + "_diff_no_effect_rate")
            m[d + "_diff_full_effect_rate"] = f32(fe + f32(1)) if fe == ne else fe

        # Starting wheelspin.
        sf = f32(g("speed_for_full_starting_wheelspin") * MPH)
        sn = f32(g("speed_for_no_starting_wheelspin") * MPH)
        if sf == sn:
            sf = f32(sf - f32(0.001))
        m["speed_for_full_starting_wheelspin"], m["speed_for_no_starting_wheelspin"] = sf, sn
        loss = g("stating_wheelspin_grip_loss")
        m["stating_wheelspin_grip_loss"] = f32(abs(loss))
        m["starting_grip_loss_negative"] = int(loss < 0)

        # Pad.
        lin = g("pad_linearity")
        m["pad_linearity"] = f32(f32(1) + lin) if lin >= 0 else f32(f32(1) / f32(f32(1) - lin))
        pad_min = f32(g("pad_min_lock") * D)
        pad = [f32(0)] * 25
        step = f32(0)
        if self.has("pad_lock_graph"):
            step, pts = self.val["pad_lock_graph"]
            pad = [f32(p * D) for p in pts]
            pad_min = min(pad)
        for i in range(25):
            m["pad_lock_graph[%d]" % i] = pad[i]
        m["pad_lock_graph_step"] = step
        m["pad_min_lock"] = pad_min

        # Engine curve.
        scalar, pts = self.val["engine_curve"]
        best, index = f32(0), -1
        for i, p in enumerate(pts):
            if p > best:
                best, index = p, i
        m["engine_peak_speed"] = f32(f32(index) * scalar)
        mod = g("engine_BHP_upgrade_modifier")
        s = f32(1)
        if mod > 0:
            s = f32(f32(mod * f32(745.7) + best) / best) if best > 0 else f32(0)
        curve = [f32(p * s) for p in pts]
        for i in range(32):
            m["engine_curve[%d]" % i] = curve[i]
        m["engine_curve_step"] = scalar
        ratio = f32(0)
        if scalar != 0:
            for i in range(1, 32):
                r = f32(curve[i] / f32(f32(i) * scalar))
                if r > ratio:
                    ratio = r
        m["engine_curve_max_ratio"] = ratio

        # Gears.
        names = ["gear_1st", "gear_2nd", "gear_3rd", "gear_4th", "gear_5th", "gear_6th", "gear_7th", "gear_8th"]
        for i, k in enumerate(names):
            m["gear_ratios[%d]" % i] = g(k)
        m["gear_ratios[8]"] = f32(0)
        m["gear_ratios[9]"] = g("gear_reverse")
        m["gear_power_mods[0]"] = f32(1)
        for i in range(1, 8):
            m["gear_power_mods[%d]" % i] = g("gear_power_mod_%d" % i, 1)
        for i in range(8, 11):
            m["gear_power_mods[%d]" % i] = f32(1)

        # Strengths become assist parameters.
        table = [1000000, 64, 32, 16, 8, 5, 4, 3, 2, 1, 0, 0]

        def assist(p):
            # Clamped to 0..1 before the table; NaN counts as 0.
            p = f32(0) if np.isnan(p) else f32(min(max(p, f32(0)), f32(1)))
            scaled = f32(f32(10) * p)
            i = int(scaled)
            t = f32(scaled - f32(i))
            return f32(f32(f32(1) - t) * f32(table[i]) + f32(t * f32(table[i + 1])))

        m["atc_strength"] = assist(g("atc_strength", 0))
        m["abs_strength"] = assist(g("abs_strength", 1))

        top, bottom = g("visual_vib_top_speed"), g("visual_vib_bottom_speed")
        m["visual_vib_top_speed"] = f32(top + f32(1)) if top == bottom else top
        mx, mn = g("visual_vib_max_threshold"), g("visual_vib_min_threshold")
        m["visual_vib_max_threshold"] = f32(mx + f32(0.1)) if mx == mn else mx

        up = f32(g("downforce_pressure_point_in_air_upwards") - f32(10))
        if up < -1:
            dc = g("downforce_central")
            up = f32(f32(f32(-0.18) / dc) + g("com_z")) if dc != 0 else f32(0)
        m["downforce_pressure_point_in_air_upwards"] = up

        # Dampers of the old versions.
        for k in ("front_fast_bump", "front_fast_rebound", "front_slow_rebound", "rear_fast_bump",
                  "rear_fast_rebound", "rear_slow_rebound"):
            m[k] = g(k)
        if self.version <= 6:
            df, dr = g("damping_front"), g("damping_rear")
            fz, fr = g("front_damper_post_zone_scale"), g("front_rebound_damper_multiplier")
            rz, rr = g("rear_damper_post_zone_scale"), g("rebound_damping_multiple")
            m["front_fast_bump"] = f32(df * fz)
            m["front_fast_rebound"] = f32(f32(fz * fr) * df)
            m["front_slow_rebound"] = f32(df * fr)
            m["rear_fast_bump"] = f32(dr * rz)
            m["rear_fast_rebound"] = f32(f32(rz * rr) * dr)
            m["rear_slow_rebound"] = f32(dr * rr)

        # Tyre springs and damping.
        mass, com_z = g("mass"), g("com_z")
        if self.version >= 4:
            for axle, load in (("front", f32(f32(mass * f32(4.905)) * com_z)),
                               ("rear", f32(f32(mass * f32(4.905)) * f32(f32(1) - com_z)))):
                footprint = f32(f32(g(axle + "_pressure") * f32(6894.7573)) * g(axle + "_width"))
                R = g(axle + "_radius")
                if footprint == 0:
                    k = f32(0)
                else:
                    L = f32(load / footprint)
                    if L >= f32(2) * R:
                        k = f32(0)
                    else:
                        k = f32(load / f32(R - np.sqrt(f32(f32(R * R) - f32(f32(L * L) / f32(4))))))
                m[axle + "_tyre_spring_constant"] = k
        else:
            m["front_tyre_spring_constant"] = g("front_tyre_spring_constant")
            m["rear_tyre_spring_constant"] = g("rear_tyre_spring_constant")
        ff, fr_ = g("tyre_damping_factor_front", 0.2), g("tyre_damping_factor_rear", 0.2)
        m["front_tyre_damping"] = f32(f32(2) * np.sqrt(
            f32(f32(f32(f32(ff * f32(0.5)) * com_z) * mass) * m["front_tyre_spring_constant"])))
        m["rear_tyre_damping"] = f32(f32(2) * np.sqrt(
            f32(f32(f32(f32(fr_ * f32(0.5)) * mass) * f32(f32(1) - com_z)) * m["rear_tyre_spring_constant"])))

        # Tyre configurations.
        for axle in ("front", "rear"):
            t = axle + "_tyre."
            m[t + "flag"] = int(self.val.get(axle + "_tyre_flag", 1) != 0)
            m[t + "min_side_grip"] = g(axle + "_tyre_min_side_grip")
            m[t + "value_after_min_side_grip"] = g(axle + "_tyre_value_after_min_side_grip")
            m[t + "grip_boost_when_skidding"] = g(axle + "_tyre_grip_boost_when_skidding")
            for gname in ("a", "b"):
                key = "%s_tyre_graph_%s" % (axle, gname)
                pts = self.val[key][1] if self.has(key) else [f32(0)] * 32
                peak_i, best = -1, f32(-1)
                for i, p in enumerate(pts):
                    if p > best:
                        best, peak_i = p, i
                peak = f32(f32(peak_i) / f32(32)) if self.has(key) else f32(0)
                low, best = peak, f32(-1)
                for i in range(8):
                    if pts[i] > best:
                        best, low = pts[i], f32(f32(i) / f32(32))
                if not self.has(key):
                    low = f32(0)
                m[t + "graph_%s_peak" % gname] = peak
                m[t + "graph_%s_peak_low" % gname] = low
                for i in range(32):
                    m[t + "graph_%s[%d]" % (gname, i)] = pts[i]

        # Layouts, texts and sets.
        layout = 0
        for text, value in (("front", 1), ("four", 2), ("all", 2), ("rear", 3)):
            if self.val["drive_layout"].lower() == text:
                layout = value
        m["drive_layout"] = layout
        layout = 0
        for text, value in (("unknown", 0), ("transverse", 1), ("inline", 2), ("rear transverse", 3),
                            ("rear inline", 4)):
            if self.val["engine_layout"].lower() == text:
                layout = value
        m["engine_layout"] = layout
        name = self.val["name"][:63]
        m["name_contains_pag"] = int("Pag" in name)
        m["name_contains_jup"] = int("Jup" in name)
        m["name_contains_ind_lol_dal"] = int(any(s in name for s in ("Ind", "Lol", "Dal")))
        for member, key in (("untunable_setting_set", "untunable_setting_ids"),
                            ("setting_id_set_b", "setting_id_list_b")):
            words = [0, 0, 0, 0]
            for piece in self.val.get(key, "").split("/"):
                digits = piece.strip()
                sign = 1
                if digits[:1] in "+-" and digits[:1]:
                    sign, digits = (-1 if digits[0] == "-" else 1), digits[1:]
                lead = ""
                for ch in digits:
                    if not ch.isdigit():
                        break
                    lead += ch
                if lead:
                    n = sign * int(lead)
                    if 0 <= n < 128:
                        words[n // 32] |= 1 << (n % 32)
            for i in range(4):
                m["%s[%d]" % (member, i)] = words[i]
        bits = self.val.get("engine_flag_bits", 0)
        for k in range(16):
            m["engine_flag_bits[%d]" % k] = (bits >> k) & 1

        # Flags and integers.
        flags = {
            "flag_before_selfsteer_effect": 0, "selfsteer_enabled": 0, "driftsteer_enabled": 0,
            "pad_lock_graph_present": 0, "has_turbo": 0, "flag_after_downforce_rear_and_front": 0,
            "flag_after_tyre_inertia_2": 1, "flag_after_com_z": 0, "flag_before_pad_auto_steer": 0,
            "flag_after_diff_off_throttle_multiplier": 0, "flag_after_jumpassist": 0,
            "flag_before_front_burst_tyre_grip_multiple": 0, "flag_before_rear_rollcentre": 0,
            "flag_before_front_rollcentre": 0, "visual_yaw_flag": 0, "flag_after_tyre_inertia": 0,
        }
        for k, d in flags.items():
            m[k] = int(self.val.get(k, d) != 0)
        m["fixed_flag"] = 1
        m["int_before_low_speed_for_steering_rate"] = self.val.get("int_before_low_speed_for_steering_rate", 0)
        return m


def bits(x):
    return "%08x" % struct.unpack("<I", struct.pack("<f", f32(x)))[0]


def write_model(f, model):
    for k in sorted(model):
        v = model[k]
        if isinstance(v, (np.floating, float)):
            f.write("%s\tF\t%s\n" % (k, bits(v)))
        elif k.startswith(("untunable_setting_set", "setting_id_set_b")):
            f.write("%s\tU\t%d\n" % (k, v))
        elif k in ("drive_layout", "engine_layout", "int_before_low_speed_for_steering_rate"):
            f.write("%s\tI\t%d\n" % (k, v))
        else:
            f.write("%s\tB\t%d\n" % (k, v))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--version", type=int, required=True)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--out", required=True)
    ap.add_argument("--set", action="append", default=[])
    a = ap.parse_args()
    entries = load_entries()
    rng = np.random.RandomState(a.seed)
    values, _ = seeded_values(entries, a.version, rng, a.set)
    image, layout = write_image(entries, a.version, values)
    with open(a.out + ".ctf", "wb") as f:
        f.write(image)
    with open(a.out + ".layout", "w", encoding="latin-1") as f:
        for name, kind, offset, value in layout:
            f.write("%s\t%s\t%d\t%s\n" % (name, kind, offset, value))
    model = Model(entries, a.version, values).build()
    with open(a.out + ".model", "w") as f:
        write_model(f, model)

if __name__ == "__main__":
    main()
