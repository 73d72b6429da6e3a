#pragma once
// Input libraries (keyboard, XInput, DirectInput, touch) enumerate devices
// and deliver raw axis values; the device manager owns them in creation
// order and answers for all of them.

#include <new>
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

    // Creates, registers and initialises a library of class T on the pool:
    // VO_ENOMEM without room, VO_EALREADY (the first stays) for an id
    // already registered, the library's own code when it cannot start.
    template <class T>
    VOerrno createLibrary(const typename T::CreationParams& params) {
        void* memory = m_pool.allocate(sizeof(T), alignof(T));
        if (!memory) return voErrnoSilent(VO_ENOMEM);
        T* library = new (memory) T(m_pool, params);
        return registerLibrary(library, [](VoIAllocPool& pool, VoInput2Library* made) {
            made->~VoInput2Library();
            pool.deallocate(made);
        });
    }

    // Takes a library made by the caller with new; VO_EALREADY (and the
    // library deleted) when one of that id is there.
    VOerrno addLibrary(VoInput2Library* library);
    VoInput2Library* getLibrary(const VoInput2NameId& libraryId) const;
    unsigned getLibraryCount() const { return static_cast<unsigned>(m_libraries.size()); }
    VoInput2Library* getLibraryAt(unsigned index) const { return m_libraries[index].library; }

    // Every library's devices in creation order; VO_EDOOFUS when one of
    // them failed (the others are still listed).
    VOerrno getAllConnectedDevices(VoArray<VoInput2DeviceId>& out) const;
    VoInput2DeviceId getDeviceId(const VoInput2NameId& libraryId, unsigned int uniqueId) const;

    // What libraries report goes through these to the installed callbacks.
    void inputIntercepted(bool intercepted);
    void deviceConnection(bool connected, const VoInput2DeviceId& device);
    void setCallbacks(VoDelegate1<bool, void> inputInterception,
                      VoDelegate2<bool, const VoInput2DeviceId&, void> deviceConnection) {
        m_inputInterception = inputInterception;
        m_deviceConnection = deviceConnection;
    }

private:
    using Destroy = void (*)(VoIAllocPool&, VoInput2Library*);
    struct Entry {
        VoInput2Library* library;
        Destroy destroy;  // null for libraries made with new
    };
    VOerrno registerLibrary(VoInput2Library* library, Destroy destroy);
    void destroy(const Entry& entry);

    VoIAllocPool& m_pool;
    std::vector<Entry> m_libraries;
    VoDelegate2<bool, const VoInput2DeviceId&, void> m_deviceConnection;
    VoDelegate1<bool, void> m_inputInterception;
};

}  // namespace vorn
