#include "physics_vehicle/CarTuning.h"

#include <cfloat>
#include <cstring>
#include <new>
#include <vector>

#include "core/kernel/VoLog.h"
#include "core/memory/VoIAllocPool.h"
#include "physics_vehicle/CarType.h"
#include "physics_vehicle/CtfReader.h"
#include "physics_vehicle/VehicleDataText.h"

namespace vorn {
namespace vehiclePhysics {

namespace {

// The image read byte by byte, little-endian; any read past `size` fails
// the whole parse.
struct SpecCursor {
    const unsigned char* bytes;
    std::int64_t size;
    std::int64_t at = 0;
    const char* error = nullptr;

    bool need(std::int64_t count) {
        if (error) return false;
        if (count < 0 || count > size - at) {
            error = "a record runs past the end of the image";
            return false;
        }
        return true;
    }
    std::int32_t int32() {
        if (!need(4)) return 0;
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | bytes[at + i];
        at += 4;
        return static_cast<std::int32_t>(v);
    }
    std::uint16_t uint16() {
        if (!need(2)) return 0;
        const std::uint16_t v = static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
        at += 2;
        return v;
    }
    float float32() {
        const std::uint32_t v = static_cast<std::uint32_t>(int32());
        float f;
        std::memcpy(&f, &v, sizeof f);
        return f;
    }
    std::uint8_t byte() {
        if (!need(1)) return 0;
        return bytes[at++];
    }
};

}  // namespace

void CarTuningSpec::writeFloat(char** cursor, float value) {
    std::uint32_t v;
    std::memcpy(&v, &value, sizeof v);
    for (int i = 0; i < 4; ++i) (*cursor)[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    *cursor += 4;
}

CarTuningSpec::CarTuningSpec(const char* image, int size, VoIAllocPool& pool)
    : m_pool(pool), m_strings(nullptr), m_stringSize(0), m_records(), m_error(nullptr) {
    SpecCursor in{reinterpret_cast<const unsigned char*>(image), image != nullptr && size > 0 ? size : 0};
    in.need(12);
    in.at = 4;
    std::int32_t count = in.int32();
    const std::int32_t stringSize = in.int32();
    if (count > kMaxSettings && !in.error) in.error = "more than 128 records";
    if (stringSize < 0 && !in.error) in.error = "a negative string table size";
    if (count < 0) count = 0;
    if (!in.error && in.need(stringSize)) {
        m_strings = static_cast<char*>(pool.allocate(stringSize > 0 ? stringSize : 1, 1));
        if (m_strings == nullptr) {
            in.error = "no memory for the string table";
        } else {
            std::memcpy(m_strings, image + in.at, static_cast<std::size_t>(stringSize));
            m_stringSize = stringSize;
            in.at += stringSize;
        }
    }
    // A reference is -1 or the start of a text that ends inside the table.
    auto text = [&](std::int32_t reference) -> const char* {
        if (in.error || reference == -1) return nullptr;
        if (reference < 0 || reference >= m_stringSize ||
            std::memchr(m_strings + reference, 0, static_cast<std::size_t>(m_stringSize - reference)) == nullptr) {
            in.error = "a text reference lies outside the string table";
            return nullptr;
        }
        return m_strings + reference;
    };
    for (std::int32_t i = 0; i < count && !in.error; ++i) {
        void* memory = pool.allocate(sizeof(CarTuningRecord), alignof(CarTuningRecord));
        if (memory == nullptr) {
            in.error = "no memory for a record";
            break;
        }
        std::memset(memory, 0, sizeof(CarTuningRecord));
        CarTuningRecord* record = new (memory) CarTuningRecord();
        m_records[i] = record;
        record->name = text(in.int32());
        record->id = in.uint16();
        const std::int32_t fromKey = in.int32();
        if (fromKey != 0) {
            record->key = text(in.int32());
            record->multiplier = in.float32();
        } else {
            record->fixed_value = in.float32();
            record->multiplier = 1.0f;
        }
        record->range_type = in.int32();
        if (record->range_type == 0 || record->range_type == 1 || record->range_type == 4) {
            record->range_low = in.float32();
            record->range_high = in.float32();
        } else if (record->range_type == 2 || record->range_type == 3) {
            record->range_text = text(in.int32());
        }
        const std::int32_t options = in.int32();
        if (in.error) break;
        if (options < 0 || !in.need(static_cast<std::int64_t>(options) * 16)) {
            if (!in.error) in.error = "a negative option count";
            break;
        }
        if (options > 0) {
            record->options = static_cast<CarTuningOption*>(
                pool.allocate(sizeof(CarTuningOption) * static_cast<std::size_t>(options), 4));
            if (record->options == nullptr) {
                in.error = "no memory for a record's options";
                break;
            }
            record->optionCount = options;
            for (std::int32_t k = 0; k < options; ++k) {
                CarTuningOption& option = record->options[k];
                option.key = text(in.int32());
                option.x = in.float32();
                option.y = in.float32();
                const std::uint8_t bits = in.byte();
                option.x_is_percent = (bits & 1) != 0;
                option.y_is_percent = (bits & 2) != 0;
                in.at += 3;
            }
        }
    }
    if (in.error) {
        m_error = in.error;
        voTrace("Tuning table refused at byte %lld: %s\n", static_cast<long long>(in.at), in.error);
        release();
    }
}

CarTuningSpec::~CarTuningSpec() { release(); }

void CarTuningSpec::release() {
    for (CarTuningRecord*& record : m_records) {
        if (record == nullptr) continue;
        if (record->options) m_pool.deallocate(record->options);
        m_pool.deallocate(record);
        record = nullptr;
    }
    if (m_strings) m_pool.deallocate(m_strings);
    m_strings = nullptr;
    m_stringSize = 0;
}

// ---- tuning state ------------------------------------------------------------

CarTuningState::CarTuningState(CarTuningSpec& spec, CtfReader& reader, SimulationType type, VoIAllocPool& pool)
    : m_pool(pool), m_spec(&spec), m_slotData{nullptr, nullptr}, m_slotSize{0, 0}, m_base(), m_current(),
      m_available() {
    const int slot = type == 1 ? 1 : 0;
    m_activeData = &m_slotData[slot];
    m_activeSize = &m_slotSize[slot];
    store(slot, reader);

    const char* keys[128];
    float values[128];
    int settingOf[128];
    int queued = 0;
    for (int j = 0; j < 128; ++j) {
        const CarTuningRecord* record = spec.record(j);
        if (record == nullptr) continue;
        m_available[j] = true;
        if (record->key != nullptr) {
            keys[queued] = record->key;
            values[queued] = FLT_MAX;
            settingOf[queued++] = j;
        } else {
            m_base[j] = m_current[j] = record->fixed_value;
        }
    }
    CtfReader copy(*m_activeData, *m_activeSize);
    copy.setRequests(queued, keys, values, nullptr);
    CarType carType;
    const bool built = carType.buildFromCTFreader(copy);
    copy.clearRequests();
    if (!built) {
        // Nothing can be tuned on an image that does not build.
        for (bool& available : m_available) available = false;
        return;
    }
    for (int q = 0; q < queued; ++q) {
        const int j = settingOf[q];
        if (values[q] == FLT_MAX) {
            m_available[j] = false;
        } else {
            m_base[j] = m_current[j] = values[q] * spec.record(j)->multiplier;
        }
    }
    for (int j = 0; j < 128; ++j)
        if (m_available[j] && carType.isUntunable(static_cast<int>(spec.record(j)->id))) m_available[j] = false;
}

CarTuningState::~CarTuningState() {
    for (char* data : m_slotData)
        if (data) m_pool.deallocate(data);
}

bool CarTuningState::store(int slot, CtfReader& reader) {
    if (m_slotData[slot]) m_pool.deallocate(m_slotData[slot]);
    m_slotData[slot] = nullptr;
    m_slotSize[slot] = 0;
    const std::int32_t size = reader.length() > 0 && reader.data() != nullptr ? reader.length() : 0;
    if (size == 0) return false;
    char* copy = static_cast<char*>(m_pool.allocate(static_cast<std::size_t>(size), 16));
    if (copy == nullptr) {
        voTrace("Tuning state: no memory for a copy of a %d-byte tuning image\n", size);
        return false;
    }
    std::memcpy(copy, reader.data(), static_cast<std::size_t>(size));
    m_slotData[slot] = copy;
    m_slotSize[slot] = size;
    return true;
}

void CarTuningState::setCTFBackup(CtfReader& reader, SimulationType type) {
    int slot;
    if (type == 1 || type == 0) {
        slot = type;
        if (m_slotData[slot] != nullptr) return;
    } else {
        slot = m_slotData[0] == nullptr ? 0 : 1;
    }
    store(slot, reader);
    m_activeData = &m_slotData[slot];
    m_activeSize = &m_slotSize[slot];
}

void CarTuningState::setActiveCTF(SimulationType type) {
    if ((type != 0 && type != 1) || m_slotData[type] == nullptr) return;
    m_activeData = &m_slotData[type];
    m_activeSize = &m_slotSize[type];
}

float CarTuningState::getCurrentValueFromZeroToOne(int index) const {
    if (!isAvailable(index)) return 0.0f;
    const CarTuningRecord* record = m_spec->record(index);
    const float B = m_base[index], V = m_current[index];
    const float a = record->range_low, b = record->range_high;
    float numerator, denominator;
    switch (record->range_type) {
        case 0:
            numerator = V - B * 0.01f * (100.0f - a);
            denominator = (a + b) * B * 0.01f;
            break;
        case 1:
            numerator = a - B + V;
            denominator = a + b;
            break;
        case 4:
            numerator = V - a;
            denominator = b - a;
            break;
        default: return 0.0f;
    }
    // An empty range has no slider position but its start.
    return denominator != 0.0f ? numerator / denominator : 0.0f;
}

void CarTuningState::setValue(int index, float position) {
    if (!isAvailable(index)) return;
    const CarTuningRecord* record = m_spec->record(index);
    const float p = position > 1.0f ? 1.0f : (position >= 0.0f ? position : 0.0f);
    const float B = m_base[index];
    const float a = record->range_low, b = record->range_high;
    switch (record->range_type) {
        case 0: m_current[index] = ((100.0f - a) + (a + b) * p) * B * 0.01f; break;
        case 1: m_current[index] = (B - a) + (a + b) * p; break;
        case 4: m_current[index] = a + (b - a) * p; break;
        default: break;
    }
}

void CarTuningState::deserialise(const VehicleTuningSerialisedData& data) {
    for (int j = 0; j < 128; ++j)
        if (m_available[j]) m_current[j] = m_base[j];
    const int count = data.count < 0 ? 0 : (data.count > 128 ? 128 : data.count);
    for (int i = 0; i < count; ++i)
        for (int j = 0; j < 128; ++j)
            if (m_available[j] && m_spec->record(j)->id == data.ids[i]) m_current[j] = data.values[i];
}

bool CarTuningState::createTunedCarSpecification(CarType& out) {
    const std::int32_t size = *m_activeSize;
    if (*m_activeData == nullptr || size <= 0) return false;
    char* image = static_cast<char*>(m_pool.allocate(static_cast<std::size_t>(size), 16));
    if (image == nullptr) {
        voTrace("Tuning state: no memory for a %d-byte tuning image\n", size);
        return false;
    }
    std::memcpy(image, *m_activeData, static_cast<std::size_t>(size));
    CtfReader reader(image, size);

    std::vector<const char*> keys;
    for (int j = 0; j < 128; ++j) {
        if (!m_available[j]) continue;
        const CarTuningRecord* record = m_spec->record(j);
        for (int k = 0; k < record->optionCount; ++k) {
            const char* key = record->options[k].key;
            if (key == nullptr) continue;
            bool known = false;
            for (const char* seen : keys) known = known || sameKey(seen, key);
            if (!known) keys.push_back(key);
        }
    }
    std::vector<int> offsets(keys.size(), -1);
    bool ok = keys.empty() ||
              CarType::readValues(reader, static_cast<int>(keys.size()), keys.data(), nullptr, offsets.data());

    struct Point {
        float x, y;
    };
    std::vector<Point> points;
    for (int j = 0; ok && j < 128; ++j) {
        if (!m_available[j]) continue;
        const CarTuningRecord* record = m_spec->record(j);
        const float B = m_base[j], V = m_current[j];
        for (int k = 0; k < record->optionCount; ++k) {
            const char* key = record->options[k].key;
            if (key == nullptr) continue;
            bool handled = false;
            for (int e = 0; e < k && !handled; ++e)
                handled = record->options[e].key != nullptr && sameKey(record->options[e].key, key);
            if (handled) continue;
            int offset = -1;
            for (std::size_t q = 0; q < keys.size(); ++q)
                if (sameKey(keys[q], key)) offset = offsets[q];
            if (offset < 0) continue;
            const float T = loadFloat(image + offset);
            points.clear();
            for (int e = k; e < record->optionCount; ++e) {
                const CarTuningOption& option = record->options[e];
                if (option.key == nullptr || !sameKey(option.key, key)) continue;
                const float x = option.x_is_percent ? B * 0.01f * (option.x + 100.0f) : B + option.x;
                const float y = option.y_is_percent ? (option.y + 100.0f) * T * 0.01f : option.y + T;
                points.push_back({x, y});
            }
            // Stable: equal x keep their order.
            for (std::size_t i = 1; i < points.size(); ++i)
                for (std::size_t m = i; m > 0 && points[m - 1].x > points[m].x; --m) std::swap(points[m - 1], points[m]);
            float value;
            if (points.size() == 1) {
                // One point gives no slope: the key takes that point's value.
                value = points[0].y;
            } else {
                std::size_t s = 0;
                while (s + 2 < points.size() && V > points[s + 1].x) ++s;
                const Point& p0 = points[s];
                const Point& p1 = points[s + 1];
                const float u = p1.x != p0.x ? (V - p0.x) / (p1.x - p0.x) : 0.5f;
                value = u * p1.y + (1.0f - u) * p0.y;
            }
            char* at = image + offset;
            CarTuningSpec::writeFloat(&at, value);
        }
    }
    if (ok) ok = out.buildFromCTFreader(reader);
    m_pool.deallocate(image);
    return ok;
}

}  // namespace vehiclePhysics
}  // namespace vorn
