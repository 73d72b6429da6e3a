#pragma once
// The value types the input system speaks in: interned names, device ids,
// calibration settings and axis specifiers.

#include <cstdint>

namespace vorn {

// An interned name: equal texts share one pointer, so ids compare and order
// by address. Null or empty text is the empty id.
class VoInput2NameId {
public:
    VoInput2NameId() = default;
    explicit VoInput2NameId(const char* text);

    const char* c_str() const { return m_name ? m_name : ""; }
    bool isEmpty() const { return m_name == nullptr; }
    bool operator==(const VoInput2NameId& other) const { return m_name == other.m_name; }
    bool operator!=(const VoInput2NameId& other) const { return m_name != other.m_name; }
    bool operator<(const VoInput2NameId& other) const { return m_name < other.m_name; }

private:
    const char* m_name = nullptr;
};

// The process-wide intern table; texts live until the process ends.
class VoInput2NameIdManager {
public:
    static VoInput2NameIdManager& it();
    // The interned copy of a non-empty text.
    const char* getName(const char* text);
    static std::uint32_t hash(const char* text);

private:
    VoInput2NameIdManager() = default;
};

class VoInput2DeviceId {
public:
    static constexpr std::uint32_t c_invalidUniqueId = 0xFFFFFFFF;

    VoInput2DeviceId() = default;
    VoInput2DeviceId(VoInput2NameId libraryId, VoInput2NameId deviceTypeId, std::uint32_t uniqueId)
        : m_libraryId(libraryId), m_deviceTypeId(deviceTypeId), m_uniqueId(uniqueId) {}

    VoInput2NameId getLibraryId() const { return m_libraryId; }
    void setLibraryId(VoInput2NameId id) { m_libraryId = id; }
    VoInput2NameId getDeviceTypeId() const { return m_deviceTypeId; }
    void setDeviceTypeId(VoInput2NameId id) { m_deviceTypeId = id; }
    std::uint32_t getUniqueId() const { return m_uniqueId; }
    void setUniqueId(std::uint32_t id) { m_uniqueId = id; }

    bool isValid() const {
        return !m_libraryId.isEmpty() && !m_deviceTypeId.isEmpty() && m_uniqueId != c_invalidUniqueId;
    }
    bool operator==(const VoInput2DeviceId& other) const {
        return m_libraryId == other.m_libraryId && m_deviceTypeId == other.m_deviceTypeId &&
               m_uniqueId == other.m_uniqueId;
    }
    // The type id takes no part.
    bool operator<(const VoInput2DeviceId& other) const {
        if (m_libraryId != other.m_libraryId) return m_libraryId < other.m_libraryId;
        return m_uniqueId < other.m_uniqueId;
    }

private:
    VoInput2NameId m_libraryId;
    VoInput2NameId m_deviceTypeId;
    std::uint32_t m_uniqueId = c_invalidUniqueId;
};

struct VoInput2CalibratorSettings {
    enum Type : std::int32_t { none = -1, uniDirPos = 0, uniDirNeg = 1, biDirUpper = 2, biDirLower = 3 };

    static const char* const s_typeAttribute;
    static const char* const s_deadzoneAttribute;
    static const char* const s_saturationAttribute;
    static const char* const s_thresholdAttribute;
    static const char* const s_typeUniDirPos;
    static const char* const s_typeUniDirNeg;
    static const char* const s_typeBiDirUpper;
    static const char* const s_typeBiDirLower;

    // Exactly one of the four type names (case-sensitive), else none.
    static Type getCalibrationType(const char* text);

    Type type = uniDirPos;
    float deadZone = 0.2f;
    float saturation = 1.0f;
    float threshold = 0.5f;
};

struct VoInput2AxisSpecifier {
    VoInput2AxisSpecifier() = default;
    VoInput2AxisSpecifier(VoInput2NameId axis, const VoInput2DeviceId& deviceId, VoInput2CalibratorSettings::Type kind)
        : axisId(axis), device(deviceId), type(kind) {}

    VoInput2NameId axisId;
    VoInput2DeviceId device;
    VoInput2CalibratorSettings::Type type = VoInput2CalibratorSettings::none;
};

}  // namespace vorn
