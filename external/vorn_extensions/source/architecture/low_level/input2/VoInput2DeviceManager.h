#pragma once
// Input libraries (keyboard, XInput, DirectInput, touch) enumerate devices
// and deliver raw axis values; the device manager owns them in creation
// order and answers for all of them.

#include <vector>

#include "architecture/low_level/input2/VoInput2Types.h"
#include "core/kernel/VoArray.h"
#include "core/kernel/VoErrno.h"
#include "core/memory/VoIAllocPool.h"
#include "core/parallel/VoDelegate.h"

namespace vorn {

class VoXmlReader;
class VoInput2TextEntryBuffer;

class VoInput2Library {
public:
    virtual ~VoInput2Library() = default;
    virtual VOerrno initialise(VoDelegate1<bool, void> inputInterception,
                               VoDelegate2<bool, const VoInput2DeviceId&, void> deviceConnection) = 0;
    virtual VOerrno cleanup() = 0;
    virtual VOerrno update(double elapsed) = 0;
    virtual VoInput2NameId getLibraryId() const = 0;
    // Clears the array, then one id per connected device.
    virtual VOerrno getConnectedDevices(VoArray<VoInput2DeviceId>& out) const = 0;
    virtual bool getDeviceConnected(const VoInput2DeviceId& device) const = 0;
    virtual VOerrno xmlConfig(VoXmlReader& reader) = 0;
    // -1.0 when the library has no value for that device and axis.
    virtual float getCurrentValue(const VoInput2DeviceId& device, const VoInput2NameId& axis) const = 0;
    virtual bool deviceHasAxis(const VoInput2DeviceId& device, const VoInput2NameId& axis) const = 0;
    virtual void getAxisIds(const VoInput2DeviceId& device, VoArray<VoInput2NameId>& out) const = 0;
    virtual void setTextEntryBuffer(VoInput2TextEntryBuffer* buffer) = 0;
    virtual bool deviceSupportsVibration(const VoInput2DeviceId& device) const = 0;
    virtual bool deviceSupportsForceFeedback(const VoInput2DeviceId& device) const = 0;
    virtual VoInput2NameId getDeviceLocale(const VoInput2DeviceId& device) const = 0;
};

class VoInput2DeviceManager {
public:
    explicit VoInput2DeviceManager(VoIAllocPool& pool) : m_pool(pool) {}
    // Libraries are destroyed in creation order.
    ~VoInput2DeviceManager();
    VoInput2DeviceManager(const VoInput2DeviceManager&) = delete;
    VoInput2DeviceManager& operator=(const VoInput2DeviceManager&) = delete;

    // Takes a library made by the caller with new; VO_EALREADY (and the
    // library deleted) when one of that id is there.
    VOerrno addLibrary(VoInput2Library* library);
    VoInput2Library* getLibrary(const VoInput2NameId& libraryId) const;
    unsigned getLibraryCount() const { return static_cast<unsigned>(m_libraries.size()); }
    VoInput2Library* getLibraryAt(unsigned index) const { return m_libraries[index]; }

    // Every library's devices in creation order; VO_EDOOFUS when one of
    // them failed (the others are still listed).
    VOerrno getAllConnectedDevices(VoArray<VoInput2DeviceId>& out) const;
    VoInput2DeviceId getDeviceId(const VoInput2NameId& libraryId, unsigned int uniqueId) const;

private:
    VoIAllocPool& m_pool;
    std::vector<VoInput2Library*> m_libraries;
};

}  // namespace vorn
