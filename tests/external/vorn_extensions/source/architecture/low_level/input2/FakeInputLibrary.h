#pragma once
// An input library for tests, keeping the library contract: devices with
// their axes, raw readings set by the test (-1.0 for none), connections
// reported through the callback the device manager installs.

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "architecture/low_level/input2/VoInput2DeviceManager.h"

namespace tztest {

using namespace vorn;

class FakeInputLibrary : public VoInput2Library {
public:
    explicit FakeInputLibrary(const char* libraryId, VOerrno initialiseResult = VO_EOK)
        : m_id(libraryId), m_initialiseResult(initialiseResult) {}

    // A connected device of that type and number with those axes; added
    // before the library is registered it is not reported.
    VoInput2DeviceId addDevice(const char* typeId, std::uint32_t uniqueId, const std::set<std::string>& axes,
                               const char* locale = nullptr) {
        VoInput2DeviceId device(m_id, VoInput2NameId(typeId), uniqueId);
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_devices.push_back({device, axes, VoInput2NameId(locale)});
        }
        m_connection(true, device);
        return device;
    }
    void removeDevice(const VoInput2DeviceId& device) {
        m_connection(false, device);
        std::lock_guard<std::mutex> hold(m_lock);
        for (auto it = m_devices.begin(); it != m_devices.end(); ++it)
            if (it->id == device) {
                m_devices.erase(it);
                break;
            }
    }
    void setValue(const VoInput2DeviceId& device, const char* axis, float value) {
        std::lock_guard<std::mutex> hold(m_lock);
        m_values[{device.getUniqueId(), VoInput2NameId(axis)}] = value;
    }
    int updates() const { return m_updates; }
    int configured() const { return m_configured; }

    VOerrno initialise(VoDelegate1<bool, void>, VoDelegate2<bool, const VoInput2DeviceId&, void> connection) override {
        if (m_initialiseResult == VO_EOK) m_connection = connection;
        return m_initialiseResult;
    }
    VOerrno cleanup() override { return VO_EOK; }
    VOerrno update(double) override {
        ++m_updates;
        return VO_EOK;
    }
    VoInput2NameId getLibraryId() const override { return m_id; }
    VOerrno getConnectedDevices(VoArray<VoInput2DeviceId>& out) const override {
        std::lock_guard<std::mutex> hold(m_lock);
        out.clear();
        for (const auto& device : m_devices) out.pushBack(device.id);
        return VO_EOK;
    }
    bool getDeviceConnected(const VoInput2DeviceId& id) const override { return find(id) != nullptr; }
    VOerrno xmlConfig(VoXmlReader&) override {
        ++m_configured;
        return VO_EOK;
    }
    float getCurrentValue(const VoInput2DeviceId& id, const VoInput2NameId& axis) const override {
        if (!find(id)) return -1.0f;
        std::lock_guard<std::mutex> hold(m_lock);
        auto found = m_values.find({id.getUniqueId(), axis});
        return found == m_values.end() ? -1.0f : found->second;
    }
    bool deviceHasAxis(const VoInput2DeviceId& id, const VoInput2NameId& axis) const override {
        const Device* device = find(id);
        return device && device->axes.count(axis.c_str());
    }
    void getAxisIds(const VoInput2DeviceId& id, VoArray<VoInput2NameId>& out) const override {
        out.clear();
        if (const Device* device = find(id))
            for (const std::string& axis : device->axes) out.pushBack(VoInput2NameId(axis.c_str()));
    }
    void setTextEntryBuffer(VoInput2TextEntryBuffer*) override {}
    bool deviceSupportsVibration(const VoInput2DeviceId&) const override { return false; }
    bool deviceSupportsForceFeedback(const VoInput2DeviceId&) const override { return false; }
    VoInput2NameId getDeviceLocale(const VoInput2DeviceId& id) const override {
        const Device* device = find(id);
        return device ? device->locale : VoInput2NameId();
    }

private:
    struct Device {
        VoInput2DeviceId id;
        std::set<std::string> axes;
        VoInput2NameId locale;
    };
    // Devices are only removed by the test thread that also reads them.
    const Device* find(const VoInput2DeviceId& id) const {
        std::lock_guard<std::mutex> hold(m_lock);
        for (const auto& device : m_devices)
            if (device.id == id) return &device;
        return nullptr;
    }

    VoInput2NameId m_id;
    VOerrno m_initialiseResult;
    VoDelegate2<bool, const VoInput2DeviceId&, void> m_connection;
    mutable std::mutex m_lock;
    std::vector<Device> m_devices;
    std::map<std::pair<std::uint32_t, VoInput2NameId>, float> m_values;
    int m_updates = 0;
    int m_configured = 0;
};

}  // namespace tztest
