#pragma once
// Player tuning: the tuning table shared by every car (which settings
// exist, how a 0-to-1 slider maps to a value, which tuning entries each one
// moves) and each car's tuning state (its tuning images per simulation type,
// the base and current value of every setting), which patches a copy of the
// active image and builds a tuned car type from it.

#include <cstdint>

namespace vorn {

class VoIAllocPool;

namespace vehiclePhysics {

class CtfReader;
struct CarType;

using SimulationType = std::int32_t;

// Bits of the damage-modifier word; the callers use 2 and 4.
enum ApplyDamageModifier : std::int32_t {};

struct SimulationSettings {
    std::int32_t flags = 0;            // bit 0: the car uses its fuel record
    std::int32_t damageModifiers = 0;  // ApplyDamageModifier bits
    void setApplyDamage(ApplyDamageModifier modifier, bool on) {
        if (on)
            damageModifiers |= modifier;
        else
            damageModifiers &= ~static_cast<std::int32_t>(modifier);
    }
};

struct VehicleTuningSerialisedData {
    std::uint16_t ids[128];
    float values[128];
    std::int32_t count;
};

struct CarTuningOption {
    const char* key;
    float x;
    float y;
    bool x_is_percent;
    bool y_is_percent;
};

struct CarTuningRecord {
    const char* key;  // null: the base value is fixed_value
    float multiplier;
    float fixed_value;
    std::uint32_t id;
    std::int32_t range_type;
    float range_low;
    float range_high;
    const char* range_text;
    const char* name;
    std::int32_t optionCount;
    CarTuningOption* options;
};

class CarTuningSpec {
public:
    static constexpr int kMaxSettings = 128;

    // Reads a tuning-table image of `size` bytes. One with more than 128
    // records, a record cut short or a text reference outside its string
    // table is refused whole: it holds no records and says why in the log.
    CarTuningSpec(const char* image, int size, VoIAllocPool& pool);
    ~CarTuningSpec();
    CarTuningSpec(const CarTuningSpec&) = delete;
    CarTuningSpec& operator=(const CarTuningSpec&) = delete;

    bool isValid() const { return m_error == nullptr; }
    const char* error() const { return m_error; }
    // Null for an empty slot or an index outside 0..127.
    const CarTuningRecord* record(int index) const {
        return index >= 0 && index < kMaxSettings ? m_records[index] : nullptr;
    }

    // Writes the four bytes of `value`, least significant first, and moves on.
    static void writeFloat(char** cursor, float value);

private:
    void release();

    VoIAllocPool& m_pool;
    char* m_strings;
    std::int32_t m_stringSize;
    CarTuningRecord* m_records[kMaxSettings];
    const char* m_error;
};

class CarTuningState {
public:
    // Keeps a copy of the reader's image for `type` and finds each
    // setting's base value in it.
    CarTuningState(CarTuningSpec& spec, CtfReader& reader, SimulationType type, VoIAllocPool& pool);
    ~CarTuningState();
    CarTuningState(const CarTuningState&) = delete;
    CarTuningState& operator=(const CarTuningState&) = delete;

    void setCTFBackup(CtfReader& reader, SimulationType type);
    void setActiveCTF(SimulationType type);

    float getCurrentValueFromZeroToOne(int index) const;
    void setValue(int index, float position);
    void deserialise(const VehicleTuningSerialisedData& data);
    // Builds `out` from the active image with the current values applied;
    // false (and `out` untouched) without an image or when it is refused.
    bool createTunedCarSpecification(CarType& out);

    bool isAvailable(int index) const { return index >= 0 && index < 128 && m_available[index]; }
    float baseValue(int index) const { return index >= 0 && index < 128 ? m_base[index] : 0.0f; }
    float currentValue(int index) const { return index >= 0 && index < 128 ? m_current[index] : 0.0f; }
    const char* activeImage() const { return *m_activeData; }
    std::int32_t activeSize() const { return *m_activeSize; }

private:
    bool store(int slot, CtfReader& reader);

    VoIAllocPool& m_pool;
    CarTuningSpec* m_spec;
    char** m_activeData;
    std::int32_t* m_activeSize;
    char* m_slotData[2];
    std::int32_t m_slotSize[2];
    float m_base[128];
    float m_current[128];
    bool m_available[128];
};

}  // namespace vehiclePhysics
}  // namespace vorn
