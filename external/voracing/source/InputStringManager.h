#pragma once
// The data-set processor "InputStrings": icons and localisation keys by
// which the front end shows actions and axes for each device type, read
// from XML, and their look-ups.

#include <cstdint>

#include "architecture/low_level/input2/VoInput2Types.h"
#include "core/dataset/VoIDataSetDataProcessor.h"
#include "core/kernel/VoArray.h"
#include "core/kernel/VoErrno.h"
#include "core/memory/VoIAllocPool.h"

namespace vorn {
class VoIDataSetDataPackage;
class VoXmlReader;
}  // namespace vorn

namespace voRacing {

class Input2;

class InputStringManager : public vorn::VoIDataSetDataProcessor {
public:
    static const char* const s_processorName;  // "InputStrings"
    static const vorn::VoInput2NameId s_axisDescKeyLeft;     // "lng_left"
    static const vorn::VoInput2NameId s_axisDescKeyRight;    // "lng_right"
    static const vorn::VoInput2NameId s_axisDescKeyUp;       // "lng_up"
    static const vorn::VoInput2NameId s_axisDescKeyDown;     // "lng_down"
    static const vorn::VoInput2NameId s_axisDescKeyLower;    // "lng_lower"
    static const vorn::VoInput2NameId s_axisDescKeyUpper;    // "lng_upper"
    static const vorn::VoInput2NameId s_axisDescKeyInverse;  // "lng_inverse"

    explicit InputStringManager(vorn::VoIAllocPool& pool);
    ~InputStringManager() override;

    void setInput(Input2* input) { m_input = input; }

    // "xmlreader" packages whose user data is "strings".
    vorn::VOerrno process(vorn::VoIDataSetDataPackage& package) override;
    // Only a failure to begin the document is reported; missing elements or
    // attributes are passed over and a key already present keeps its first
    // value.
    vorn::VOerrno addStrings(vorn::VoXmlReader& reader);

    // The empty name when there is none.
    vorn::VoInput2NameId getAxisIcon(const vorn::VoInput2DeviceId& device, const vorn::VoInput2NameId& axis,
                                     std::int32_t type) const;
    vorn::VoInput2NameId getActionIcon(const vorn::VoInput2NameId& action) const;
    vorn::VoInput2NameId getAxisLngKey(const vorn::VoInput2NameId& deviceType, const vorn::VoInput2NameId& axis) const;
    vorn::VoInput2NameId getActionLngKey(const vorn::VoInput2NameId& action) const;
    // The direction word of a calibration type on an axis.
    static vorn::VoInput2NameId getAxisDescriptionKey(const vorn::VoInput2NameId& axis, std::int32_t type);

private:
    struct AxisIconKey {
        vorn::VoInput2NameId axis;
        std::int32_t type;
        vorn::VoInput2NameId deviceType;
        bool wheel;
        bool operator<(const AxisIconKey& other) const;
        bool operator==(const AxisIconKey& other) const {
            return axis == other.axis && type == other.type && deviceType == other.deviceType && wheel == other.wheel;
        }
    };
    struct AxisNameKey {
        vorn::VoInput2NameId deviceType;
        vorn::VoInput2NameId axis;
        bool operator<(const AxisNameKey& other) const {
            return deviceType != other.deviceType ? deviceType < other.deviceType : axis < other.axis;
        }
        bool operator==(const AxisNameKey& other) const {
            return deviceType == other.deviceType && axis == other.axis;
        }
    };
    struct NameKey {
        vorn::VoInput2NameId name;
        bool operator<(const NameKey& other) const { return name < other.name; }
        bool operator==(const NameKey& other) const { return name == other.name; }
    };
    template <class K>
    struct Entry {
        K key;
        vorn::VoInput2NameId value;
    };

    template <class K>
    static void insert(vorn::VoArray<Entry<K>>& list, const K& key, const vorn::VoInput2NameId& value);
    template <class K>
    static vorn::VoInput2NameId find(const vorn::VoArray<Entry<K>>& list, const K& key);

    void buildIconMaps(vorn::VoXmlReader& reader);
    void buildNameMaps(vorn::VoXmlReader& reader);

    vorn::VoArray<Entry<AxisIconKey>> m_axisIcons;
    vorn::VoArray<Entry<NameKey>> m_actionIcons;
    vorn::VoArray<Entry<AxisNameKey>> m_axisNames;
    vorn::VoArray<Entry<NameKey>> m_actionNames;
    Input2* m_input = nullptr;
    vorn::VoIAllocPool& m_pool;
};

}  // namespace voRacing
