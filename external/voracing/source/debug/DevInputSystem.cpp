#include "debug/DevInputSystem.h"

#include "core/kernel/VoStreamMemory.h"
#include "core/storage/VoStorageManager.h"
#include "core/xml/VoXmlTextOrBinaryReader.h"
#include "global/VoGlobalStorageManager.h"

namespace vorn {

#define VO_DEFINE_DEV_ACTION(member, text) const VoInput2NameId DevInputActions::member(text);
VO_DEV_INPUT_ACTIONS(VO_DEFINE_DEV_ACTION)
#undef VO_DEFINE_DEV_ACTION

const VoInput2NameId* const* DevInputActions::getAll() {
#define VO_LIST_DEV_ACTION(member, text) &DevInputActions::member,
    static const VoInput2NameId* const all[] = {VO_DEV_INPUT_ACTIONS(VO_LIST_DEV_ACTION)};
#undef VO_LIST_DEV_ACTION
    static_assert(sizeof all / sizeof all[0] == kCount);
    return all;
}

bool DevInputActions::isPlayerAction(const VoInput2NameId& action) {
    const VoInput2NameId* const players[] = {&s_tempLeftShoulder,  &s_tempRightShoulder, &s_tempButtonLeftStick,
                                             &s_tempButtonRightStick, &s_tempAButton,     &s_tempBButton,
                                             &s_selectOrBack,      &s_tempLeftStickUp,   &s_tempLeftStickDown};
    for (const VoInput2NameId* name : players)
        if (*name == action) return true;
    return false;
}

const char* const DevInputSystem::s_devInputFile = "/data/actionmap/devInput.xml";

namespace {
constexpr unsigned long kReaderBufferSize = 768;
}

DevInputSystem::DevInputSystem(VoIAllocPool& pool, VoInput2System& input)
    : m_pool(pool), m_input(input), m_devActionMap(pool, &input.getDeviceManager()) {
    loadDevActionMap();
}

void DevInputSystem::loadDevActionMap() {
    VoStorageManager* storage = VoGlobalStorageManager::it();
    if (!storage) return;
    VoBuffer buffer;
    VoStorageOpRef op = storage->allocRead(s_devInputFile, m_pool, buffer, 0, 0, VoFilePriority::high, 1, 16,
                                           0xFFFFFFFF);
    if (!op) return;
    if (op->wait(0xFFFFFFFF) != VO_ETIMEDOUT && op->m_result == VO_EOK && buffer.data &&
        op->m_byteCount < buffer.size) {
        buffer.data[op->m_byteCount] = 0;
        VoStreamMemoryRO stream(buffer.data, op->m_byteCount);
        VoXmlTextOrBinaryReader reader(stream, m_pool, kReaderBufferSize);
        if (reader.documentBegin() == VO_EOK) {
            m_devActionMap.configure(reader);
            reader.documentEnd();
        }
    }
    if (buffer.data) m_pool.deallocate(buffer.data);
}

void DevInputSystem::addDevActions(unsigned int actionMapHandle) {
    const bool isDefault = actionMapHandle == VoInput2System::s_defaultActionMapHandle;
    VoArray<VoInput2NameId> actions(m_pool);
    m_devActionMap.getActionIds(actions);
    VoArray<VoInput2AxisSpecifier> specifiers(m_pool);
    for (const VoInput2NameId& action : actions) {
        if (DevInputActions::isPlayerAction(action) == isDefault) continue;
        m_input.addAction(actionMapHandle, action);
        specifiers.clear();
        m_devActionMap.getAxisSpecs(action, specifiers, false);
        for (const VoInput2AxisSpecifier& specifier : specifiers) {
            VoInput2CalibratorSettings settings;
            m_devActionMap.getCalibrationSettings(action, specifier, settings);
            m_input.addAxis(actionMapHandle, action, specifier, settings);
        }
    }
    VoArray<VoInput2DeviceId> devices(m_pool);
    if (isDefault) m_input.getAllConnectedDevices(devices);
    else m_input.getBoundDevices(actionMapHandle, devices);
    for (const VoInput2DeviceId& device : devices) m_input.bindDevice(actionMapHandle, device);
    m_input.removeUnboundAxes(actionMapHandle);
}

}  // namespace vorn
