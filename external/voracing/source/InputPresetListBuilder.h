#pragma once
// The (device, preset) choices the controls screens offer one player: the
// devices that player may use, each with its presets, and the DirectInput
// fallback preset for DirectInput devices that have none.

#include "architecture/low_level/input2/VoInput2Types.h"
#include "core/kernel/VoArray.h"
#include "core/kernel/VoErrno.h"
#include "core/kernel/VoPair.h"
#include "core/memory/VoIAllocPool.h"

namespace voRacing {

class Input2;

class InputPresetListBuilder {
public:
    using DevicePreset = vorn::VoPair<vorn::VoInput2DeviceId, vorn::VoInput2NameId>;

    static const vorn::VoInput2NameId& s_defaultDirectInputPreset;  // "di_default"

    InputPresetListBuilder(vorn::VoIAllocPool& pool, Input2* input) : m_pool(pool), m_input(input) {}

    // VO_EFAULT without Input2.
    vorn::VOerrno getDevicePresets(unsigned int handle, vorn::VoArray<DevicePreset>& pairs);
    // Connected devices not bound to another player's map, plus the
    // keyboard while no other player drives with it. VO_EFAULT without
    // Input2.
    vorn::VOerrno getUsableDevices(unsigned int handle, vorn::VoArray<vorn::VoInput2DeviceId>& devices);
    // Appends "di_default" for each DirectInput device that has no pair.
    void handleUnknownDevices(const vorn::VoArray<vorn::VoInput2DeviceId>& devices,
                              vorn::VoArray<DevicePreset>& pairs);

private:
    vorn::VoIAllocPool& m_pool;
    Input2* m_input;
};

}  // namespace voRacing
