#pragma once
// An input library for tests: a fixed set of connected devices, each with
// the axes given to it.

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "architecture/low_level/input2/VoInput2DeviceManager.h"

namespace tztest {

using namespace vorn;

class FakeInputLibrary : public VoInput2Library {
public:
    explicit FakeInputLibrary(const char* libraryId) : m_id(libraryId) {}

    // A device of that type and number with those axes.
    VoInput2DeviceId addDevice(const char* typeId, std::uint32_t uniqueId, const std::set<std::string>& axes) {
        VoInput2DeviceId device(m_id, VoInput2NameId(typeId), uniqueId);
        m_devices.push_back({device, axes});
        return device;
    }

    VOerrno initialise(VoDelegate1<bool, void>, VoDelegate2<bool, const VoInput2DeviceId&, void>) override {
        return VO_EOK;
    }
    VOerrno cleanup() override { return VO_EOK; }
    VOerrno update(double) override { return VO_EOK; }
    VoInput2NameId getLibraryId() const override { return m_id; }
    VOerrno getConnectedDevices(VoArray<VoInput2DeviceId>& out) const override {
        out.clear();
        for (const auto& device : m_devices) out.pushBack(device.first);
        return VO_EOK;
    }
    bool getDeviceConnected(const VoInput2DeviceId& id) const override { return find(id) != nullptr; }
    VOerrno xmlConfig(VoXmlReader&) override { return VO_EOK; }
    float getCurrentValue(const VoInput2DeviceId&, const VoInput2NameId&) const override { return -1.0f; }
    bool deviceHasAxis(const VoInput2DeviceId& id, const VoInput2NameId& axis) const override {
        const std::set<std::string>* axes = find(id);
        return axes && axes->count(axis.c_str());
    }
    void getAxisIds(const VoInput2DeviceId& id, VoArray<VoInput2NameId>& out) const override {
        out.clear();
        if (const std::set<std::string>* axes = find(id))
            for (const std::string& axis : *axes) out.pushBack(VoInput2NameId(axis.c_str()));
    }
    void setTextEntryBuffer(VoInput2TextEntryBuffer*) override {}
    bool deviceSupportsVibration(const VoInput2DeviceId&) const override { return false; }
    bool deviceSupportsForceFeedback(const VoInput2DeviceId&) const override { return false; }
    VoInput2NameId getDeviceLocale(const VoInput2DeviceId&) const override { return VoInput2NameId(); }

private:
    const std::set<std::string>* find(const VoInput2DeviceId& id) const {
        for (const auto& device : m_devices)
            if (device.first == id) return &device.second;
        return nullptr;
    }

    VoInput2NameId m_id;
    std::vector<std::pair<VoInput2DeviceId, std::set<std::string>>> m_devices;
};

}  // namespace tztest
