// Car tuning images of several versions, written by an independent Python
// writer, read back by key and built into car types that must equal the
// writer's NumPy model of the same image.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <memory>
#include <set>

#include "TuningImages.h"
#include "physics_vehicle/CarTuning.h"
#include "physics_vehicle/CarType.h"
#include "physics_vehicle/CtfReader.h"

namespace {

using namespace tuningtest;
using vorn::vehiclePhysics::CarTuningSpec;
using vorn::vehiclePhysics::CarType;
using vorn::vehiclePhysics::CtfReader;

const int kVersions[] = {0, 6, 7, 8, 9, 16, 36, 46};

std::unique_ptr<CarType> Build(std::vector<char>& image, bool* ok = nullptr) {
    std::unique_ptr<CarType> car(new CarType);
    CtfReader reader(image.data(), static_cast<int>(image.size()));
    const bool built = car->buildFromCTFreader(reader);
    if (ok) *ok = built;
    return car;
}

// Every key of the table, whether or not the version holds it.
std::vector<std::string> AllKeys() {
    std::set<std::string> keys;
    for (const auto& row : ReadTable(Here() + "ctf_entries.tsv"))
        if (row.at(2) == "float") keys.insert(row.at(1));
    return {keys.begin(), keys.end()};
}

struct Lookup {
    std::vector<std::string> names;
    std::vector<const char*> pointers;
    std::vector<float> values;
    std::vector<int> offsets;
    explicit Lookup(std::vector<std::string> keys) : names(std::move(keys)) {
        for (const std::string& n : names) pointers.push_back(n.c_str());
        values.assign(names.size(), -12345.0f);
        offsets.assign(names.size(), 0);
    }
    bool run(std::vector<char>& image) {
        CtfReader reader(image.data(), static_cast<int>(image.size()));
        return CarType::readValues(reader, static_cast<int>(names.size()), pointers.data(), values.data(),
                                   offsets.data());
    }
    int index(const std::string& name) const {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return static_cast<int>(i);
        return -1;
    }
};

// The last entry of each float key in the layout (a key written twice
// reports its later entry).
std::map<std::string, const Entry*> LastFloatEntries(const Car& car) {
    std::map<std::string, const Entry*> last;
    for (const Entry& e : car.layout)
        if (e.kind == "float") last[e.name] = &e;
    return last;
}

TEST(CarTuningImages, EveryKeyReportsTheWrittenValueAndOffsetAndPatchesRoundTrip) {
    ScratchFolder folder;
    for (int version : kVersions) {
        SCOPED_TRACE("version " + std::to_string(version));
        Car car = WriteCar(folder, version, 100 + version);
        ASSERT_TRUE(car.ok);
        Lookup lookup(AllKeys());
        ASSERT_TRUE(lookup.run(car.image));
        const auto last = LastFloatEntries(car);
        for (std::size_t i = 0; i < lookup.names.size(); ++i) {
            const auto found = last.find(lookup.names[i]);
            if (found == last.end()) {
                EXPECT_EQ(0, lookup.offsets[i]) << lookup.names[i] << " is not in this version";
                EXPECT_EQ(-12345.0f, lookup.values[i]) << lookup.names[i];
                continue;
            }
            EXPECT_EQ(found->second->offset, lookup.offsets[i]) << lookup.names[i];
            EXPECT_EQ(Bits(FromBits(found->second->value)), Bits(lookup.values[i])) << lookup.names[i];
        }

        // Patch every key found with a new value; all read back, nothing moves.
        std::vector<char> patched = car.image;
        for (std::size_t i = 0; i < lookup.names.size(); ++i) {
            if (lookup.offsets[i] == 0) continue;
            char* at = patched.data() + lookup.offsets[i];
            CarTuningSpec::writeFloat(&at, static_cast<float>(i) + 0.25f);
            EXPECT_EQ(patched.data() + lookup.offsets[i] + 4, at);
        }
        Lookup again(AllKeys());
        ASSERT_TRUE(again.run(patched));
        EXPECT_EQ(lookup.offsets, again.offsets);
        for (std::size_t i = 0; i < lookup.names.size(); ++i)
            if (lookup.offsets[i] != 0) EXPECT_EQ(static_cast<float>(i) + 0.25f, again.values[i]) << again.names[i];
        EXPECT_EQ(car.image.size(), patched.size());
    }
}

TEST(CarTuningImages, CarTypesEqualTheModelInEveryVersion) {
    ScratchFolder folder;
    for (int version : kVersions)
        for (int seed : {1, 2, 3}) {
            const std::string what = "version " + std::to_string(version) + " seed " + std::to_string(seed);
            Car car = WriteCar(folder, version, seed * 1000 + version);
            ASSERT_TRUE(car.ok) << what;
            bool ok = false;
            auto built = Build(car.image, &ok);
            ASSERT_TRUE(ok) << what;
            ExpectModel(*built, car, what);
            EXPECT_STREQ(car.find("name")->value.c_str(), built->name);
            EXPECT_STREQ(car.find("model_name")->value.c_str(), built->model_name);
            if (seed == 1)
                std::printf("tuning image version %d: %zu bytes, %zu entries; car type \"%s\" mass %.1f kg, "
                            "front tyre damping %.1f, engine peak %.1f rad/s\n",
                            version, car.image.size(), car.layout.size(), built->name, built->mass,
                            built->front_tyre_damping, built->engine_peak_speed);
        }
}

TEST(CarTuningImages, PatchedValuesFlowIntoTheDerivedMembers) {
    ScratchFolder folder;
    Car car = WriteCar(folder, 46, 5);
    ASSERT_TRUE(car.ok);
    // The same image written with these values is the reference.
    const std::vector<std::string> sets = {"mass=1432.5", "brake_bias=0.6", "brake_torque_total=1000",
                                           "front_pressure=31", "com_z=0.45", "pad_linearity=-1"};
    Car reference = WriteCar(folder, 46, 5, sets);
    ASSERT_TRUE(reference.ok);
    std::vector<char> patched = car.image;
    for (const std::string& s : sets) {
        const std::string key = s.substr(0, s.find('='));
        const Entry* e = car.find(key);
        ASSERT_NE(nullptr, e) << key;
        char* at = patched.data() + e->offset;
        CarTuningSpec::writeFloat(&at, std::stof(s.substr(s.find('=') + 1)));
    }
    EXPECT_EQ(reference.image, patched);
    auto built = Build(patched);
    ExpectModel(*built, reference, "patched");
    EXPECT_FLOAT_EQ(600.0f, built->brake_torque_front);
    EXPECT_FLOAT_EQ(400.0f, built->brake_torque_rear);
    EXPECT_FLOAT_EQ(0.5f, built->pad_linearity);
}

TEST(CarTuningImages, LookupIgnoresCaseReportsTheLaterDuplicateAndLeavesUnknownKeys) {
    ScratchFolder folder;
    Car car = WriteCar(folder, 46, 9);
    ASSERT_TRUE(car.ok);
    Lookup lookup({"MASS", "jumpassist_fall_rate", "no_such_key", "", "mass", "front_tyre_value_after_min_side_grip"});
    lookup.offsets[2] = 77;
    ASSERT_TRUE(lookup.run(car.image));
    EXPECT_EQ(car.find("mass")->offset, lookup.offsets[0]);
    EXPECT_EQ(lookup.offsets[0], lookup.offsets[4]);
    EXPECT_EQ(car.find("jumpassist_fall_rate", 1)->offset, lookup.offsets[1]);
    EXPECT_EQ(77, lookup.offsets[2]);
    EXPECT_EQ(-12345.0f, lookup.values[2]);
    // The empty name matches graph scalars and points: the last one read is
    // the rear tyre's graph b's last point.
    EXPECT_EQ(car.find("rear_tyre_graph_b")->offset + 8 + 4 * 31, lookup.offsets[3]);
    EXPECT_EQ(0, lookup.offsets[5]) << "an entry without a key never matches";
}

TEST(CarTuningImages, OneReaderBuildsAgainAndMovesToAnotherImage) {
    ScratchFolder folder;
    Car a = WriteCar(folder, 46, 40, {"mass=1000"});
    Car b = WriteCar(folder, 9, 41, {"mass=2000"});
    ASSERT_TRUE(a.ok && b.ok);
    CtfReader reader(a.image.data(), static_cast<int>(a.image.size()));
    const char* names[] = {"mass"};
    int offsets[] = {0};
    reader.setRequests(1, names, nullptr, offsets);
    CarType car;
    ASSERT_TRUE(car.buildFromCTFreader(reader));
    EXPECT_EQ(a.find("mass")->offset, offsets[0]);
    ASSERT_TRUE(car.buildFromCTFreader(reader));  // starts again at the first entry
    EXPECT_EQ(1000.0f, car.mass);
    reader.init(b.image.data(), static_cast<int>(b.image.size()));
    offsets[0] = 0;
    ASSERT_TRUE(car.buildFromCTFreader(reader));
    EXPECT_EQ(2000.0f, car.mass);
    EXPECT_EQ(9, reader.version());
    EXPECT_EQ(0, offsets[0]) << "init drops the requests";
}

TEST(CarTuningImages, VersionZeroTakesTheDefaults) {
    ScratchFolder folder;
    Car car = WriteCar(folder, 0, 3, {"clutch_gear_time=0.4"});
    ASSERT_TRUE(car.ok);
    auto built = Build(car.image);
    EXPECT_EQ(0.0f, built->abs_strength);
    EXPECT_EQ(1000000.0f, built->atc_strength);
    EXPECT_EQ(298.0f, built->ambient_temperature);
    EXPECT_EQ(2.0f, built->boost_multiplier);
    EXPECT_EQ(0.75f, built->gear_all_downshift_multiple);
    EXPECT_EQ(60.0f, built->cs_tighest_corner_radius);
    EXPECT_FLOAT_EQ(0.2f, built->auto_clutch_gear_delay);
    EXPECT_TRUE(built->front_tyre.flag);
    EXPECT_TRUE(built->rear_tyre.flag);
    for (float p : built->front_tyre.graph_a) EXPECT_EQ(0.0f, p);
    EXPECT_FALSE(built->pad_lock_graph_present);
}

TEST(CarTuningImages, LayoutTextsIgnoreCaseAndNameSearchesDoNot) {
    ScratchFolder folder;
    struct Case {
        const char* drive;
        int driveValue;
        const char* engine;
        int engineValue;
        const char* name;
        bool lol;
    } cases[] = {{"all", 2, "rEAR inline", 4, "Lola", true},
                 {"Hover", 0, "Diagonal", 0, "lol", false},
                 {"FRONT", 1, "transverse", 1, "Dalek", true}};
    for (const Case& c : cases) {
        Car car = WriteCar(folder, 46, 4,
                           {std::string("drive_layout=") + c.drive, std::string("engine_layout=") + c.engine,
                            std::string("name=") + c.name});
        ASSERT_TRUE(car.ok);
        auto built = Build(car.image);
        EXPECT_EQ(c.driveValue, built->drive_layout) << c.drive;
        EXPECT_EQ(c.engineValue, built->engine_layout) << c.engine;
        EXPECT_EQ(c.lol, built->name_contains_ind_lol_dal) << c.name;
    }
}

TEST(CarTuningImages, OddValuesAreClippedClampedOrIgnoredAsTheModelSays) {
    ScratchFolder folder;
    const std::string longName(80, 'N');
    const std::vector<std::vector<std::string>> cases = {
        {"name=" + longName, "model_name=" + longName},
        {"abs_strength=1.5", "atc_strength=-0.5"},
        {"abs_strength=nan", "atc_strength=1e30"},
        {"untunable_setting_ids=3/200/-1/127/x//5", "setting_id_list_b=128/0/+7/ 31"},
        {"untunable_setting_ids=", "setting_id_list_b=/"},
        {"max_wheel_height_front=nan", "visual_yaw_fade0=7", "pad_linearity=0"},
        {"centre_diff_full_effect_rate_speed=10", "centre_diff_no_effect_rate_speed=20"},
        {"front_pressure=1", "front_width=0.01"},  // contact length beyond twice the radius
    };
    for (const auto& sets : cases) {
        Car car = WriteCar(folder, 46, 11, sets);
        ASSERT_TRUE(car.ok) << sets[0];
        bool ok = false;
        auto built = Build(car.image, &ok);
        ASSERT_TRUE(ok) << sets[0];
        ExpectModel(*built, car, sets[0]);
        // Entries after a clipped text are still found where they are.
        Lookup lookup({"visual_acc_cap_pitch"});
        ASSERT_TRUE(lookup.run(car.image));
        EXPECT_EQ(car.find("visual_acc_cap_pitch")->offset, lookup.offsets[0]);
    }
    Car named = WriteCar(folder, 46, 11, cases[0]);
    auto built = Build(named.image);
    EXPECT_EQ(longName.substr(0, 63), built->name);
    EXPECT_EQ(longName.substr(0, 63), built->model_name);
    Car diff = WriteCar(folder, 46, 11, cases[6]);
    EXPECT_FLOAT_EQ(8.9408f + 0.1f, Build(diff.image)->centre_diff_full_effect_rate_speed);
    Car flat = WriteCar(folder, 46, 11, cases[7]);
    EXPECT_EQ(0.0f, Build(flat.image)->front_tyre_spring_constant);
    EXPECT_EQ(0.0f, Build(flat.image)->front_tyre_damping);
}

TEST(CarTuningImages, ZeroDivisorsGiveZeroWithAWarning) {
    ScratchFolder folder;
    struct Case {
        std::vector<std::string> sets;
        const char* warning;
        float CarType::*member;
    } cases[] = {
        {{"downforce_central=0", "downforce_pressure_point_in_air_upwards=0"}, "downforce_central is 0",
         &CarType::downforce_pressure_point_in_air_upwards},
        {{"front_pressure=0"}, "front tyre's pressure or width is 0", &CarType::front_tyre_spring_constant},
        {{"rear_width=0"}, "rear tyre's pressure or width is 0", &CarType::rear_tyre_damping},
    };
    for (const Case& c : cases) {
        Car car = WriteCar(folder, 46, 12, c.sets);
        ASSERT_TRUE(car.ok);
        TraceCapture trace;
        bool ok = false;
        auto built = Build(car.image, &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(0.0f, (*built).*c.member) << c.warning;
        EXPECT_NE(std::string::npos, trace.text.find(c.warning)) << trace.text;
        ExpectModel(*built, car, c.warning);
    }

    // An engine curve without a positive point and an upgrade to scale it by,
    // and a curve whose step is 0.
    Car car = WriteCar(folder, 46, 12, {"engine_BHP_upgrade_modifier=50"});
    ASSERT_TRUE(car.ok);
    const int curve = car.find("engine_curve")->offset;
    std::vector<char> image = car.image;
    char* at = image.data() + curve + 4;
    CarTuningSpec::writeFloat(&at, 0.0f);  // step
    for (int i = 0; i < 32; ++i) CarTuningSpec::writeFloat(&at, -5.0f);
    TraceCapture trace;
    bool ok = false;
    auto built = Build(image, &ok);
    ASSERT_TRUE(ok);
    for (float p : built->engine_curve) EXPECT_EQ(0.0f, p);
    EXPECT_EQ(0.0f, built->engine_curve_max_ratio);
    EXPECT_EQ(0.0f, built->engine_peak_speed);  // index -1 times a step of 0
    EXPECT_NE(std::string::npos, trace.text.find("no positive point")) << trace.text;
    EXPECT_NE(std::string::npos, trace.text.find("step is 0")) << trace.text;
}

// A refused image builds nothing: the car type and the lookup outputs keep
// what they held, and the log says why.
void ExpectRefused(std::vector<char> image, const char* why, const std::string& what) {
    std::unique_ptr<CarType> car(new CarType);
    std::memset(static_cast<void*>(car.get()), 0x5A, sizeof(CarType));
    const std::vector<unsigned char> before(sizeof(CarType), 0x5A);
    TraceCapture trace;
    CtfReader reader(image.data(), static_cast<int>(image.size()));
    EXPECT_FALSE(car->buildFromCTFreader(reader)) << what;
    EXPECT_EQ(0, std::memcmp(before.data(), car.get(), before.size())) << what;
    EXPECT_NE(std::string::npos, trace.text.find(why)) << what << ": " << trace.text;
    Lookup lookup({"mass", "rear_rebound_zone_division", "abs_strength"});
    EXPECT_FALSE(lookup.run(image)) << what;
    EXPECT_EQ(std::vector<int>(3, 0), lookup.offsets) << what;
    EXPECT_EQ(std::vector<float>(3, -12345.0f), lookup.values) << what;
}

TEST(CarTuningImages, EveryTruncationIsRefused) {
    ScratchFolder folder;
    for (int version : {0, 46}) {
        Car car = WriteCar(folder, version, 21, {"pad_lock_graph_present=1"});
        ASSERT_TRUE(car.ok);
        for (std::size_t size = 0; size < car.image.size(); ++size) {
            std::vector<char> cut(car.image.begin(), car.image.begin() + static_cast<long>(size));
            ExpectRefused(cut, "refused", "version " + std::to_string(version) + " cut at " + std::to_string(size));
        }
        // Cut inside the last text: its zero is missing.
        const Entry* text = car.find("model_name");
        std::vector<char> cut(car.image.begin(), car.image.begin() + text->offset + 2);
        ExpectRefused(cut, "without its terminating zero", "model_name");
    }
}

TEST(CarTuningImages, BadVersionsAndGraphCountsAreRefused) {
    ScratchFolder folder;
    Car car = WriteCar(folder, 46, 22, {"pad_lock_graph_present=1"});
    ASSERT_TRUE(car.ok);
    for (std::int32_t version : {-1, 47, 1000, INT32_MIN}) {
        std::vector<char> image = car.image;
        std::memcpy(image.data() + 4, &version, 4);
        ExpectRefused(image, "version is outside", "version " + std::to_string(version));
    }
    struct Case {
        const char* graph;
        std::int32_t count;
        const char* why;
    } cases[] = {{"engine_curve", 31, "engine curve does not have 32"},
                 {"engine_curve", 33, "engine curve does not have 32"},
                 {"engine_curve", -1, "negative"},
                 {"engine_curve", INT32_MAX, "past the end"},
                 {"pad_lock_graph", 32, "pad lock graph does not have 25"},
                 {"pad_lock_graph", 0, "pad lock graph does not have 25"},
                 {"front_tyre_graph_a", 25, "tyre graph does not have 32"},
                 {"rear_tyre_graph_b", 1 << 29, "past the end"}};
    for (const Case& c : cases) {
        std::vector<char> image = car.image;
        std::memcpy(image.data() + car.find(c.graph)->offset, &c.count, 4);
        ExpectRefused(image, c.why, std::string(c.graph) + " " + std::to_string(c.count));
    }
}

TEST(CarTypeHelpers, AssistTableTyreNamesAndSteerDefaults) {
    const struct {
        float p, want;
    } assists[] = {{0.0f, 1000000.0f}, {0.5f, 5.0f}, {1.0f, 0.0f}, {0.05f, 500032.0f},
                   {-3.0f, 1000000.0f}, {2.0f, 0.0f}, {NAN, 1000000.0f}, {INFINITY, 0.0f}};
    for (const auto& a : assists) EXPECT_FLOAT_EQ(a.want, CarType::getATCParameterFromProportion(a.p)) << a.p;
    EXPECT_STREQ("gr", CarType::tyreTypeStringFromEnumGet(vorn::vehiclePhysics::TYRE_TYPE_GR));
    EXPECT_STREQ("sn", CarType::tyreTypeStringFromEnumGet(vorn::vehiclePhysics::TYRE_TYPE_SN));
    EXPECT_STREQ("Unknown", CarType::tyreTypeStringFromEnumGet(static_cast<vorn::vehiclePhysics::TYRE_TYPE>(3)));
    CarType::AutoSteerParams steer;
    EXPECT_EQ(35.0f, steer.highSpeed);
    EXPECT_EQ(60.0f, steer.angleForFullEffect);
    EXPECT_EQ(6.0f, steer.angleForNoEffect);
}

}  // namespace
