// Tuning tables and tuning states: a Python writer makes the
// tuning table, the car image and a NumPy model of the state and of the
// tuned car type; small hand-built tuning tables cover the edge cases.

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <memory>

#include "TuningImages.h"
#include "core/memory/VoMemoryHeap.h"
#include "physics_vehicle/CarTuning.h"
#include "physics_vehicle/CarType.h"
#include "physics_vehicle/CtfReader.h"

namespace {

using namespace tuningtest;
using vorn::vehiclePhysics::CarTuningSpec;
using vorn::vehiclePhysics::CarTuningState;
using vorn::vehiclePhysics::CarType;
using vorn::vehiclePhysics::CtfReader;
using vorn::vehiclePhysics::SimulationSettings;
using vorn::vehiclePhysics::VehicleTuningSerialisedData;

struct Heap {
    Heap() : bytes(new unsigned char[kSize]), pool(bytes.get(), kSize, vorn::VoMemoryHeap::VoHeapInitialiser(0, "tuning", nullptr, 0)) {}
    static constexpr std::size_t kSize = 1 << 20;
    std::unique_ptr<unsigned char[]> bytes;
    vorn::VoMemoryHeap pool;
};

// A tuning-table image built by hand: header, string table, records.
struct SpecImage {
    std::vector<char> strings;
    std::vector<char> records;
    std::int32_t count = 0;

    std::int32_t text(const std::string& t) {
        const auto at = static_cast<std::int32_t>(strings.size());
        strings.insert(strings.end(), t.begin(), t.end());
        strings.push_back(0);
        return at;
    }
    template <typename T>
    void put(T v) {
        const char* p = reinterpret_cast<const char*>(&v);
        records.insert(records.end(), p, p + sizeof v);
    }
    struct Option {
        std::int32_t key;
        float x, y;
        std::uint8_t percent;
    };
    // A record keyed on `key` (or fixed at `fixed` when key is -1).
    void record(std::uint16_t id, std::int32_t key, float fixedOrMultiplier, std::int32_t rangeType, float low,
                float high, const std::vector<Option>& options = {}) {
        ++count;
        put<std::int32_t>(-1);
        put(id);
        put<std::int32_t>(key != -1 ? 1 : 0);
        if (key != -1) put(key);
        put(fixedOrMultiplier);
        put(rangeType);
        if (rangeType == 0 || rangeType == 1 || rangeType == 4) {
            put(low);
            put(high);
        } else if (rangeType == 2 || rangeType == 3) {
            put<std::int32_t>(-1);
        }
        put(static_cast<std::int32_t>(options.size()));
        for (const Option& o : options) {
            put(o.key);
            put(o.x);
            put(o.y);
            put(o.percent);
            put<std::uint8_t>(0);
            put<std::uint16_t>(0);
        }
    }
    std::vector<char> image() const {
        std::vector<char> out(12);
        const std::int32_t header[3] = {0, count, static_cast<std::int32_t>(strings.size())};
        std::memcpy(out.data(), header, 12);
        out.insert(out.end(), strings.begin(), strings.end());
        out.insert(out.end(), records.begin(), records.end());
        return out;
    }
};

Car WriteTuning(const ScratchFolder& folder, int version, int seed) {
    const std::string prefix = folder.path + "/tuning" + std::to_string(version) + "_" + std::to_string(seed);
    Car car = RunWriter("tuning_writer.py", "--version " + std::to_string(version) + " --seed " + std::to_string(seed),
                        prefix);
    return car;
}

TEST(CarTuningState, SettingsSlidersAndTheTunedCarTypeFollowTheModel) {
    ScratchFolder folder;
    for (int version : {0, 9, 46})
        for (int seed : {1, 2}) {
            const std::string what = "version " + std::to_string(version) + " seed " + std::to_string(seed);
            Car car = WriteTuning(folder, version, seed);
            ASSERT_TRUE(car.ok) << what;
            const std::string prefix = folder.path + "/tuning" + std::to_string(version) + "_" + std::to_string(seed);
            std::vector<char> specImage = ReadFile(prefix + ".spec");
            Car tuned;
            for (const auto& row : ReadTable(prefix + ".tuned.model")) tuned.model[row.at(0)] = {row.at(1)[0], row.at(2)};
            const auto state = ReadTable(prefix + ".state");
            ASSERT_FALSE(state.empty());
            Heap heap;
            {
                CarTuningSpec spec(specImage.data(), static_cast<int>(specImage.size()), heap.pool);
                ASSERT_TRUE(spec.isValid()) << what;
                std::vector<char> image = car.image;
                CtfReader reader(image.data(), static_cast<int>(image.size()));
                CarTuningState tuning(spec, reader, 0, heap.pool);
                std::fill(image.begin(), image.end(), 0);  // the state keeps its own copy

                for (const auto& row : state) {
                    const int i = std::stoi(row.at(0));
                    ASSERT_EQ(row.at(1) == "1", tuning.isAvailable(i)) << what << " setting " << i;
                    EXPECT_EQ(FromBits(row.at(2)), tuning.baseValue(i)) << what << " setting " << i;
                    if (i != 0) tuning.setValue(i, FromBits(row.at(4)));
                    EXPECT_PRED2(Near, tuning.currentValue(i), FromBits(row.at(3))) << what << " setting " << i;
                    EXPECT_PRED2(Near, tuning.getCurrentValueFromZeroToOne(i), FromBits(row.at(5)))
                        << what << " setting " << i;
                }
                for (int i = static_cast<int>(state.size()); i < 128; ++i) EXPECT_FALSE(tuning.isAvailable(i));

                std::unique_ptr<CarType> out(new CarType);
                ASSERT_TRUE(tuning.createTunedCarSpecification(*out)) << what;
                ExpectModel(*out, tuned, what);
                EXPECT_EQ(0, std::memcmp(tuning.activeImage(), car.image.data(), car.image.size()))
                    << "the stored image is never patched";

                // Saved settings: none restores every base value; a pair sets its id.
                VehicleTuningSerialisedData saved{};
                tuning.deserialise(saved);
                for (const auto& row : state)
                    EXPECT_EQ(tuning.baseValue(std::stoi(row.at(0))), tuning.currentValue(std::stoi(row.at(0))));
                saved.count = 1;
                saved.ids[0] = static_cast<std::uint16_t>(spec.record(5)->id);
                saved.values[0] = 42.0f;
                tuning.deserialise(saved);
                EXPECT_EQ(42.0f, tuning.currentValue(5));
                saved.count = 1000;  // more pairs than there are: the 128 read
                tuning.deserialise(saved);
            }
            EXPECT_EQ(0u, heap.pool.getSizeUsed()) << what;
        }
}

TEST(CarTuningState, RangeTypesMapSlidersAsDocumented) {
    ScratchFolder folder;
    Car car = WriteCar(folder, 46, 3);
    ASSERT_TRUE(car.ok);
    Heap heap;
    SpecImage s;
    s.record(1, -1, 100.0f, 0, 20.0f, 30.0f);  // percent of base
    s.record(2, -1, 10.0f, 1, 5.0f, 5.0f);     // offset from base
    s.record(3, -1, 10.0f, 4, 2.0f, 12.0f);    // absolute
    s.record(4, -1, 10.0f, 3, 0, 0);           // a text range: no slider
    s.record(5, -1, 0.0f, 0, 20.0f, 30.0f);    // an empty range
    const std::vector<char> image = s.image();
    CarTuningSpec spec(image.data(), static_cast<int>(image.size()), heap.pool);
    ASSERT_TRUE(spec.isValid());
    CtfReader reader(car.image.data(), static_cast<int>(car.image.size()));
    CarTuningState tuning(spec, reader, 0, heap.pool);

    EXPECT_FLOAT_EQ(0.4f, tuning.getCurrentValueFromZeroToOne(0));
    tuning.setValue(0, 0.0f);
    EXPECT_FLOAT_EQ(80.0f, tuning.currentValue(0));
    tuning.setValue(0, 1.0f);
    EXPECT_FLOAT_EQ(130.0f, tuning.currentValue(0));
    tuning.setValue(0, 1.7f);
    EXPECT_FLOAT_EQ(130.0f, tuning.currentValue(0));
    tuning.setValue(0, -2.0f);
    EXPECT_FLOAT_EQ(80.0f, tuning.currentValue(0));
    tuning.setValue(0, NAN);
    EXPECT_FLOAT_EQ(80.0f, tuning.currentValue(0));
    tuning.setValue(1, 0.5f);
    EXPECT_FLOAT_EQ(10.0f, tuning.currentValue(1));
    tuning.setValue(2, 0.25f);
    EXPECT_FLOAT_EQ(4.5f, tuning.currentValue(2));
    EXPECT_FLOAT_EQ(0.25f, tuning.getCurrentValueFromZeroToOne(2));
    tuning.setValue(3, 0.5f);
    EXPECT_EQ(10.0f, tuning.currentValue(3));
    EXPECT_EQ(0.0f, tuning.getCurrentValueFromZeroToOne(3));
    EXPECT_EQ(0.0f, tuning.getCurrentValueFromZeroToOne(4)) << "an empty range divides by nothing";
    for (int index : {-1, 128, 5, 127}) {
        tuning.setValue(index, 0.5f);
        EXPECT_EQ(0.0f, tuning.getCurrentValueFromZeroToOne(index));
    }
}

TEST(CarTuningState, OptionPointsInterpolateExtrapolateAndOnePointIsConstant) {
    ScratchFolder folder;
    Car car = WriteCar(folder, 46, 3, {"inertia_y=50", "mass=1000", "com_y=0.25"});
    ASSERT_TRUE(car.ok);
    Heap heap;
    SpecImage s;
    const std::int32_t inertia = s.text("INERTIA_Y"), mass = s.text("mass"), comY = s.text("com_y"),
                       missing = s.text("not_a_key");
    // Base 100 (fixed); points at x 90 and 110, y 80 % and 120 % of the file value.
    s.record(7, -1, 100.0f, 1, 50.0f, 50.0f,
             {{inertia, -10.0f, -20.0f, 2}, {inertia, 10.0f, 20.0f, 2}, {missing, 0, 1, 0}, {mass, 0.0f, 5.0f, 0}});
    s.record(8, comY, 2.0f, 4, 0.0f, 1.0f, {{comY, 50.0f, 0.0f, 1}, {comY, -50.0f, 1.0f, 1}});
    const std::vector<char> image = s.image();
    CarTuningSpec spec(image.data(), static_cast<int>(image.size()), heap.pool);
    ASSERT_TRUE(spec.isValid());
    CtfReader reader(car.image.data(), static_cast<int>(car.image.size()));
    CarTuningState tuning(spec, reader, 0, heap.pool);
    ASSERT_TRUE(tuning.isAvailable(1));
    EXPECT_EQ(0.5f, tuning.baseValue(1));  // com_y x 2

    CarType out;
    ASSERT_TRUE(tuning.createTunedCarSpecification(out));
    EXPECT_FLOAT_EQ(50.0f, out.inertia_y) << "at the base value the file value stays";
    EXPECT_FLOAT_EQ(1005.0f, out.mass) << "one point: its value";
    tuning.setValue(0, (120.0f - 50.0f) / 100.0f);  // V = 120, beyond the last point
    tuning.setValue(1, 0.0f);                          // V = 0: below x = 0.25, extrapolated
    ASSERT_TRUE(tuning.createTunedCarSpecification(out));
    EXPECT_FLOAT_EQ(50.0f * 1.4f, out.inertia_y);
    // Points (0.25, 0.5 + ... ) sorted: x 0.25 -> y = com_y + 1, x 0.75 -> com_y + 0.
    EXPECT_FLOAT_EQ(0.25f + 1.0f + 0.5f, out.com_y);
}

TEST(CarTuningState, SlotsFollowTheSimulationTypes) {
    ScratchFolder folder;
    Car a = WriteCar(folder, 46, 30, {"mass=1000"});
    Car b = WriteCar(folder, 46, 31, {"mass=2000"});
    Car c = WriteCar(folder, 46, 32, {"mass=3000"});
    ASSERT_TRUE(a.ok && b.ok && c.ok);
    Heap heap;
    {
        SpecImage s;
        s.record(1, s.text("mass"), 1.0f, 4, 0.0f, 5000.0f);
        const std::vector<char> image = s.image();
        CarTuningSpec spec(image.data(), static_cast<int>(image.size()), heap.pool);
        CtfReader ra(a.image.data(), static_cast<int>(a.image.size()));
        CtfReader rb(b.image.data(), static_cast<int>(b.image.size()));
        CtfReader rc(c.image.data(), static_cast<int>(c.image.size()));
        CarTuningState tuning(spec, ra, 1, heap.pool);
        CarType out;
        auto mass = [&] { return tuning.createTunedCarSpecification(out) ? out.mass : -1.0f; };
        EXPECT_EQ(1000.0f, mass());
        tuning.setActiveCTF(0);
        EXPECT_EQ(1000.0f, mass()) << "slot 0 is empty";
        tuning.setCTFBackup(rb, 0);
        EXPECT_EQ(2000.0f, mass());
        tuning.setCTFBackup(rc, 0);
        EXPECT_EQ(2000.0f, mass()) << "slot 0 is taken";
        tuning.setActiveCTF(1);
        EXPECT_EQ(1000.0f, mass());
        tuning.setCTFBackup(rc, 2);  // slot 0 taken: replaces slot 1
        EXPECT_EQ(3000.0f, mass());
        tuning.setActiveCTF(0);
        EXPECT_EQ(2000.0f, mass());
        tuning.setActiveCTF(5);
        EXPECT_EQ(2000.0f, mass());
        EXPECT_EQ(1000.0f, tuning.baseValue(0)) << "backups leave the values alone";
    }
    EXPECT_EQ(0u, heap.pool.getSizeUsed());
}

TEST(CarTuningState, ARefusedCarImageLeavesNothingToTune) {
    ScratchFolder folder;
    Car car = WriteCar(folder, 46, 3);
    ASSERT_TRUE(car.ok);
    car.image.resize(car.image.size() - 1);
    Heap heap;
    SpecImage s;
    s.record(1, s.text("mass"), 1.0f, 4, 0.0f, 5000.0f);
    s.record(2, -1, 3.0f, 4, 0.0f, 5.0f);
    const std::vector<char> image = s.image();
    CarTuningSpec spec(image.data(), static_cast<int>(image.size()), heap.pool);
    TraceCapture trace;
    CtfReader reader(car.image.data(), static_cast<int>(car.image.size()));
    CarTuningState tuning(spec, reader, 0, heap.pool);
    EXPECT_FALSE(tuning.isAvailable(0));
    EXPECT_FALSE(tuning.isAvailable(1));
    CarType out;
    out.mass = 123.0f;
    EXPECT_FALSE(tuning.createTunedCarSpecification(out));
    EXPECT_EQ(123.0f, out.mass);
    EXPECT_NE(std::string::npos, trace.text.find("refused")) << trace.text;
}

void ExpectSpecRefused(const std::vector<char>& image, const char* why, const std::string& what) {
    Heap heap;
    {
        TraceCapture trace;
        CarTuningSpec spec(image.data(), static_cast<int>(image.size()), heap.pool);
        EXPECT_FALSE(spec.isValid()) << what;
        for (int i = 0; i < 128; ++i) EXPECT_EQ(nullptr, spec.record(i)) << what;
        EXPECT_NE(std::string::npos, trace.text.find(why)) << what << ": " << trace.text;
    }
    EXPECT_EQ(0u, heap.pool.getSizeUsed()) << what;
}

TEST(CarTuningSpec, BadTuningTablesAreRefusedWhole) {
    SpecImage good;
    const std::int32_t key = good.text("mass");
    good.record(1, key, 1.0f, 0, 1.0f, 2.0f, {{key, 1, 2, 3}});
    good.record(2, -1, 5.0f, 2, 0, 0, {{key, 1, 2, 0}, {key, 3, 4, 0}});
    const std::vector<char> image = good.image();
    for (std::size_t size = 0; size < image.size(); ++size)
        ExpectSpecRefused(std::vector<char>(image.begin(), image.begin() + static_cast<long>(size)), "refused",
                          "cut at " + std::to_string(size));

    SpecImage many;
    for (int i = 0; i < 129; ++i) many.record(static_cast<std::uint16_t>(i), -1, 1.0f, 4, 0, 1);
    ExpectSpecRefused(many.image(), "more than 128", "129 records");

    for (std::int32_t bad : {-2, 5, INT32_MAX, INT32_MIN}) {
        SpecImage refs;
        refs.text("mass");
        refs.record(1, bad, 1.0f, 4, 0, 1);
        ExpectSpecRefused(refs.image(), "outside the string table", "key reference " + std::to_string(bad));
    }
    SpecImage unterminated;
    unterminated.text("mass");
    unterminated.strings.pop_back();
    unterminated.record(1, 0, 1.0f, 4, 0, 1);
    ExpectSpecRefused(unterminated.image(), "outside the string table", "a text without its zero");

    SpecImage options;
    options.record(1, -1, 1.0f, 4, 0, 1);
    options.records.resize(options.records.size() - 4);
    options.put<std::int32_t>(-3);
    ExpectSpecRefused(options.image(), "negative option count", "option count -3");

    std::vector<char> hugeTable = image;
    const std::int32_t size = INT32_MAX;
    std::memcpy(hugeTable.data() + 8, &size, 4);
    ExpectSpecRefused(hugeTable, "past the end", "string table size");

    Heap heap;
    CarTuningSpec spec(image.data(), static_cast<int>(image.size()), heap.pool);
    ASSERT_TRUE(spec.isValid());
    ASSERT_NE(nullptr, spec.record(1));
    EXPECT_EQ(nullptr, spec.record(2));
    EXPECT_STREQ("mass", spec.record(0)->key);
    EXPECT_TRUE(spec.record(0)->options[0].x_is_percent);
    EXPECT_TRUE(spec.record(0)->options[0].y_is_percent);
    EXPECT_EQ(nullptr, spec.record(1)->key);
    EXPECT_EQ(1.0f, spec.record(1)->multiplier);
    EXPECT_EQ(5.0f, spec.record(1)->fixed_value);
    EXPECT_EQ(2, spec.record(1)->optionCount);
}

TEST(SimulationSettings, DamageModifiersSetAndClearTheirBits) {
    SimulationSettings settings;
    using M = vorn::vehiclePhysics::ApplyDamageModifier;
    settings.setApplyDamage(static_cast<M>(2), true);
    settings.setApplyDamage(static_cast<M>(4), true);
    EXPECT_EQ(6, settings.damageModifiers);
    settings.setApplyDamage(static_cast<M>(2), false);
    EXPECT_EQ(4, settings.damageModifiers);
}

}  // namespace
