#include "Input2.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "InputActions.h"
#include "architecture/low_level/input2/VoInput2Libraries.h"
#include "core/dataset/VoDataSetManager.h"
#include "core/dataset/VoIDataSetDataPackage.h"
#include "core/kernel/VoLog.h"
#include "core/system_events/VoSystemEventMonitor.h"
#include "debug/DevInputSystem.h"

namespace voRacing {

using vorn::VoArray;
using vorn::VoInput2DeviceId;
using vorn::VoInput2NameId;
using vorn::VOerrno;

const char* const Input2::s_componentName = "Input2Save";
const char* const Input2::s_processorName = "Input";

namespace {

// Comb sort with the 1/1.2473 shrink, ascending by `before(b, a)` swaps:
// element i and i+gap swap when less(list[i+gap], list[i]).
template <class T, class Less>
void combSort(VoArray<T>& list, Less less) {
    std::uint64_t gap = list.size();
    bool swapped = true;
    while (gap > 1 || swapped) {
        if (gap > 1) gap = static_cast<std::uint64_t>(static_cast<double>(gap) * 0.80171186);
        if (gap < 1) gap = 1;
        swapped = false;
        for (std::uint64_t i = 0; i + gap < list.size(); ++i) {
            if (less(list[i + gap], list[i])) {
                std::swap(list[i], list[i + gap]);
                swapped = true;
            }
        }
    }
}

VoInput2DeviceId keyboardDevice() {
    return VoInput2DeviceId(vorn::VoInput2LibraryKeyboardWin::s_libraryId,
                            vorn::VoInput2LibraryKeyboardWin::s_deviceTypeId, 0);
}

bool isKeyboard(const VoInput2DeviceId& device) {
    return device.getDeviceTypeId() == vorn::VoInput2LibraryKeyboardWin::s_deviceTypeId;
}

}  // namespace

bool Input2::DeviceIsWheel::test(const VoInput2DeviceId& device) const {
    if (!device.isValid()) return false;
    const VoInput2NameId type = device.getDeviceTypeId();
    if (type == vorn::VoInput2LibraryXInput::s_wheelTypeId || type == vorn::VoInput2LibraryXInput::s_speedWheelTypeId)
        return true;
    if (device.getLibraryId() != vorn::VoInput2LibraryDirectInput::s_libraryId) return false;
    auto* library = dynamic_cast<vorn::VoInput2LibraryDirectInput*>(m_system.getLibrary(device.getLibraryId()));
    return library && library->deviceTypeDriving(device);
}

bool Input2::DeviceSupportsFFB::test(const VoInput2DeviceId& device) const {
    return m_system.deviceSupportsForceFeedback(device);
}

bool Input2::DeviceSupportsVibration::test(const VoInput2DeviceId& device) const {
    return m_system.deviceSupportsVibration(device);
}

int Input2::AxisCalibrationSorter::score(const vorn::VoInput2AxisSpecifier& specifier) const {
    const VoInput2DeviceId& device = specifier.device;
    if (!device.isValid()) return 0;
    int score = 0;
    if (m_system.deviceSupportsForceFeedback(device)) score += 4;
    if (DeviceIsWheel(m_system).test(device)) score += 2;
    if (m_system.deviceSupportsVibration(device)) score += 1;
    return score;
}

Input2::Input2(vorn::VoIAllocPool& pool, bool createDevelopmentSystem)
    : savegame::Component(s_componentName, pool),
      vorn::VoIDataSetDataProcessor(vorn::VoGlobalDataSetManager::it(), s_processorName),
      m_primaryActionMapHandle(vorn::VoInput2System::s_defaultActionMapHandle),
      m_system(pool),
      m_stringManager(pool),
      m_settings(pool, this),
      m_presetListBuilder(pool, this),
      m_axisMonitor(pool, m_system) {
    m_stringManager.setInput(this);
    for (const VoInput2NameId& action : InputActions::s_allActions) {
        m_enabledActionsFirstPlayer.emplace(action, true);
        m_enabledActionsOthers.emplace(action, true);
    }
    if (createDevelopmentSystem) {
        vorn::voTrace("Creating development input system...\n");
        void* memory = pool.allocate(sizeof(vorn::DevInputSystem), alignof(vorn::DevInputSystem));
        if (memory) m_devSystem = new (memory) vorn::DevInputSystem(pool, m_system);
    }
}

Input2::~Input2() {
    // Packages must not reach a half-destroyed mapping.
    leave();
    if (m_devSystem) {
        m_devSystem->~DevInputSystem();
        getPool().deallocate(m_devSystem);
        m_devSystem = nullptr;
    }
    cleanup();
}

VOerrno Input2::createLibraries(bool enableTouch) {
    vorn::VoInput2DeviceManager& devices = m_system.getDeviceManager();
    // Headless there is no game window: the libraries get a null one.
    vorn::VoWindow* window = nullptr;
    VOerrno result = vorn::VO_EOK;
    if (devices.createLibrary<vorn::VoInput2LibraryKeyboardWin>({window}) != vorn::VO_EOK) result = vorn::VO_EDOOFUS;
    if (devices.createLibrary<vorn::VoInput2LibraryTiltTouchWin>({window, enableTouch}) != vorn::VO_EOK)
        result = vorn::VO_EDOOFUS;
    if (devices.createLibrary<vorn::VoInput2LibraryXInput>({}) != vorn::VO_EOK) result = vorn::VO_EDOOFUS;
    if (devices.createLibrary<vorn::VoInput2LibraryDirectInput>({nullptr}) != vorn::VO_EOK) result = vorn::VO_EDOOFUS;
    return result;
}

VOerrno Input2::cleanup() { return vorn::VO_EOK; }

void Input2::update(const double& timeStep) {
    m_elapsedTime += timeStep < 0.0 ? -timeStep : timeStep;
    if (!m_deviceUpdatesSuspended) m_system.updateDevices(timeStep);
    m_system.updateActionMaps();
    // The monitor advances an event's time stamp whenever its state changes.
    const vorn::VoSystemEventMonitor& monitor = vorn::VoSingleton<vorn::VoSystemEventMonitor>::it();
    for (std::uint32_t i = 0; i < monitor.getEventCount(); ++i) {
        const vorn::VoISystemEvent* event = monitor.getEvent(i);
        if (!event || event->getType() != m_lastUIEvent.getType() || event->getTime() <= m_lastUIEvent.getTime())
            continue;
        m_lastUIEvent = *static_cast<const vorn::VoUIEvent*>(event);
        break;
    }
}

VOerrno Input2::process(vorn::VoIDataSetDataPackage& package) {
    if (package.isTypeId(vorn::VoDataSetDataPackageXmlReader::s_typeId)) {
        const char* text = package.getUserData();
        if (!text || !*text) return vorn::VO_EFAULT;
        vorn::VoXmlReader* reader = static_cast<vorn::VoDataSetDataPackageXmlReader&>(package).getReader();
        if (!reader) return vorn::VO_EFAULT;
        if (std::strcmp(text, "presets") == 0) return m_system.createPresets(*reader);
        if (std::strcmp(text, "lib_config") == 0) return m_system.libraryConfig(*reader);
        return vorn::VO_EINVAL;
    }
    if (package.isTypeId(vorn::VoDataSetDataPackageDataSet::s_typeId)) {
        const VOerrno result = m_system.buildDefaultActionMap(vorn::VoInput2System::s_defaultActionMapHandle);
        if (m_devSystem) m_devSystem->addDevActions(vorn::VoInput2System::s_defaultActionMapHandle);
        return result;
    }
    if (package.isTypeId(vorn::VoDataSetDataPackageError::s_typeId))
        return static_cast<vorn::VoDataSetDataPackageError&>(package).getError();
    return vorn::VO_EINVAL;
}

// --- save ---

namespace {

constexpr std::uint32_t kSavedNameLimit = 128;

VOerrno writeWord(vorn::VoSerialiseBuffer& buffer, std::uint32_t value) { return buffer.write(&value, 4); }

// Length with terminator, then the characters and terminator unless empty.
VOerrno writeString(vorn::VoSerialiseBuffer& buffer, const char* text) {
    const std::uint32_t length = static_cast<std::uint32_t>(std::strlen(text)) + 1;
    if (VOerrno result = writeWord(buffer, length)) return result;
    return length > 1 ? buffer.write(text, length) : vorn::VO_EOK;
}

// Before version 4 only a length of 0 meant an empty string. At most 128
// bytes are kept; the rest of a longer one is passed over so the reading
// stays in step.
VOerrno readString(vorn::VoSerialiseBuffer& buffer, std::uint8_t version, char (&text)[kSavedNameLimit]) {
    text[0] = 0;
    std::uint32_t length = 0;
    if (VOerrno result = buffer.read(&length, 4)) return result;
    if (length <= (version >= 4 ? 1u : 0u)) return vorn::VO_EOK;
    const std::uint32_t kept = length < kSavedNameLimit ? length : kSavedNameLimit;
    if (VOerrno result = buffer.read(text, kept)) return result;
    text[kept - 1] = 0;
    char skipped[64];
    for (std::uint32_t left = length - kept; left > 0;) {
        const std::uint32_t part = left < sizeof skipped ? left : sizeof skipped;
        if (VOerrno result = buffer.read(skipped, part)) return result;
        left -= part;
    }
    return vorn::VO_EOK;
}

}  // namespace

VOerrno Input2::serialise(vorn::VoSerialiseBuffer& buffer) {
    if (VOerrno result = m_settings.serialise(buffer)) return result;
    vorn::VoCriticalSectionLock hold(m_system.getCriticalSection());
    const unsigned int handle = m_primaryActionMapHandle;

    VoArray<VoInput2DeviceId> devices(getPool());
    m_system.getBoundDevices(handle, devices);
    if (VOerrno result = writeWord(buffer, static_cast<std::uint32_t>(devices.size()))) return result;
    for (const VoInput2DeviceId& device : devices) {
        if (VOerrno result = writeString(buffer, device.getLibraryId().c_str())) return result;
        if (VOerrno result = writeString(buffer, device.getDeviceTypeId().c_str())) return result;
        if (VOerrno result = writeWord(buffer, device.getUniqueId())) return result;
    }

    VoArray<VoInput2NameId> actions(getPool());
    m_system.getActionIds(handle, actions);
    if (VOerrno result = writeWord(buffer, static_cast<std::uint32_t>(actions.size()))) return result;
    VoArray<vorn::VoInput2AxisSpecifier> specs(getPool());
    for (const VoInput2NameId& action : actions) {
        if (VOerrno result = writeString(buffer, action.c_str())) return result;
        if (action.isEmpty()) continue;
        specs.clear();
        m_system.getAxisSpecs(handle, action, specs, false);
        if (VOerrno result = writeWord(buffer, static_cast<std::uint32_t>(specs.size()))) return result;
        for (const vorn::VoInput2AxisSpecifier& spec : specs) {
            if (VOerrno result = writeString(buffer, spec.axisId.c_str())) return result;
            if (spec.axisId.isEmpty()) continue;
            // A redirected action answers calibration for its target: an
            // axis the target lacks keeps its type with default values.
            vorn::VoInput2CalibratorSettings calibration;
            calibration.type = spec.type;
            m_system.getCalibrationSettings(handle, action, spec, calibration);
            VoInput2DeviceId device;
            if (m_system.getBoundDevice(handle, action, spec, device) != vorn::VO_EOK || !device.isValid())
                return vorn::VO_ENODEV;
            const VoInput2DeviceId* found = std::find(devices.begin(), devices.end(), device);
            if (found == devices.end()) return vorn::VO_EDOOFUS;
            const std::int32_t type = calibration.type;
            const float values[3] = {calibration.deadZone, calibration.saturation, calibration.threshold};
            if (VOerrno result = buffer.write(&type, 4)) return result;
            if (VOerrno result = buffer.write(values, 12)) return result;
            if (VOerrno result = writeWord(buffer, static_cast<std::uint32_t>(found - devices.begin()))) return result;
        }
    }
    return vorn::VO_EOK;
}

VOerrno Input2::deserialise(vorn::VoSerialiseBuffer& buffer, std::uint8_t version) {
    if (VOerrno result = m_settings.deserialise(buffer, version)) return result;
    vorn::VoCriticalSectionLock hold(m_system.getCriticalSection());
    const unsigned int handle = m_primaryActionMapHandle;
    // Only a backup made here is destroyed here: one an options screen holds
    // stays.
    if (VOerrno result = m_system.createActionMapBackup(handle)) return result;

    VoArray<VoInput2DeviceId> connected(getPool());
    m_system.getAllConnectedDevices(connected);
    m_system.removeAllAxes(handle);

    VOerrno readError = vorn::VO_EOK;
    bool failed = false;
    char first[kSavedNameLimit], second[kSavedNameLimit];
    VoArray<VoInput2DeviceId> saved(getPool());
    std::uint32_t count = 0;
    readError = buffer.read(&count, 4);
    for (std::uint32_t i = 0; i < count && readError == vorn::VO_EOK; ++i) {
        std::uint32_t unique = 0;
        if ((readError = readString(buffer, version, first)) || (readError = readString(buffer, version, second)) ||
            (readError = buffer.read(&unique, 4)))
            break;
        if (saved.pushBack(VoInput2DeviceId(VoInput2NameId(first), VoInput2NameId(second), unique)) != vorn::VO_EOK)
            failed = true;
    }

    if (readError == vorn::VO_EOK) readError = buffer.read(&count, 4);
    for (std::uint32_t i = 0; i < count && readError == vorn::VO_EOK; ++i) {
        if ((readError = readString(buffer, version, first))) break;
        if (!first[0]) continue;
        const VoInput2NameId action(first);
        std::uint32_t axes = 0;
        if ((readError = buffer.read(&axes, 4))) break;
        for (std::uint32_t a = 0; a < axes && readError == vorn::VO_EOK; ++a) {
            if ((readError = readString(buffer, version, second))) break;
            if (!second[0]) continue;
            std::int32_t type = 0;
            float values[3] = {0.0f, 0.0f, 0.0f};
            std::uint32_t index = 0;
            if ((readError = buffer.read(&type, 4)) || (readError = buffer.read(values, 12)) ||
                (readError = buffer.read(&index, 4)))
                break;
            if (failed) continue;
            // The saved device's type picks a live device: the title-screen
            // device first, else the first connected one of that type.
            VoInput2DeviceId device;
            if (index < saved.size()) {
                const VoInput2NameId savedType = saved[index].getDeviceTypeId();
                if (m_pressStartDevice.isValid() && savedType == m_pressStartDevice.getDeviceTypeId()) {
                    device = m_pressStartDevice;
                } else {
                    for (const VoInput2DeviceId& live : connected)
                        if (live.getDeviceTypeId() == savedType) {
                            device = live;
                            break;
                        }
                }
            }
            if (!device.isValid()) {
                failed = true;
                continue;
            }
            vorn::VoInput2CalibratorSettings calibration;
            calibration.type = static_cast<vorn::VoInput2CalibratorSettings::Type>(type);
            calibration.deadZone = values[0];
            calibration.saturation = values[1];
            calibration.threshold = values[2];
            m_system.addAction(handle, action);
            if (m_system.addAxis(handle, action, vorn::VoInput2AxisSpecifier(VoInput2NameId(second), device, calibration.type),
                                 calibration) != vorn::VO_EOK)
                failed = true;
        }
    }

    if (readError == vorn::VO_EOK && !failed) {
        // The title-screen device must still work the menus.
        for (const VoInput2NameId& action : InputActions::s_requiredPressStartActions) {
            bool bound = false;
            if (m_system.hasBoundDevice(handle, action, m_pressStartDevice, bound) != vorn::VO_EOK || !bound) {
                failed = true;
                break;
            }
        }
    }
    if (readError != vorn::VO_EOK || failed) m_system.restoreActionMapFromBackup(handle);
    m_system.destroyActionMapBackup(handle);
    return readError;
}
VOerrno Input2::reset() {
    m_settings.reset();
    return vorn::VO_EOK;
}

// --- player maps ---

VOerrno Input2::addPlayerActionMap(unsigned int& handle, bool makePrimary) {
    if (VOerrno result = m_system.createActionMap(handle)) return result;
    m_settings.insert(handle);
    if (m_swapSelectAndBack) {
        m_system.redirectAction(handle, InputActions::s_menuSelect, InputActions::s_menuBack);
        m_system.redirectAction(handle, InputActions::s_menuBack, InputActions::s_menuSelect);
        m_system.redirectAction(handle, InputActions::s_replayPause, InputActions::s_replayExit);
        m_system.redirectAction(handle, InputActions::s_replayExit, InputActions::s_replayPause);
    }
    if (makePrimary) m_primaryActionMapHandle = handle;
    return vorn::VO_EOK;
}

VOerrno Input2::removePlayerActionMap(unsigned int handle) {
    const VOerrno result = m_system.destroyActionMap(handle);
    if (result == vorn::VO_EOK && handle == m_primaryActionMapHandle)
        m_primaryActionMapHandle = vorn::VoInput2System::s_defaultActionMapHandle;
    return result;
}

VOerrno Input2::bindPlayerActionMapToDevice(unsigned int handle, const VoInput2DeviceId& device, bool removeUnbound) {
    const VOerrno result = m_system.bindDevice(handle, device);
    if (removeUnbound) m_system.removeUnboundAxes(handle);
    return result;
}

void Input2::fillForDeviceType(unsigned int handle, const VoInput2DeviceId& device) {
    const bool tiltTouchZero = device.getLibraryId() == vorn::VoInput2LibraryTiltTouchWin::s_libraryId &&
                               device.getUniqueId() == 0;
    if (!isKeyboard(device) && !tiltTouchZero) {
        addRequiredKeyboardActions(handle);
    } else if (tiltTouchZero) {
        if (handle == m_primaryActionMapHandle) m_system.mergeActionMaps(handle, keyboardDevice());
    } else if (handle != m_primaryActionMapHandle) {
        // Only the primary player pauses with Escape.
        m_system.removeAxis(handle, InputActions::s_pause,
                            vorn::VoInput2AxisSpecifier(InputNames::s_escapeKey, device,
                                                        vorn::VoInput2CalibratorSettings::uniDirPos));
        m_system.addAxis(handle, InputActions::s_pause,
                         vorn::VoInput2AxisSpecifier(InputNames::s_pauseKey, device,
                                                     vorn::VoInput2CalibratorSettings::uniDirPos),
                         vorn::VoInput2CalibratorSettings());
    }
}

VOerrno Input2::setPlayerActionMapToDefaultForDevice(unsigned int handle, const VoInput2DeviceId& device) {
    VOerrno result = vorn::VO_EDOOFUS;
    VoInput2NameId preset;
    if (getHighestPriorityPresetForDevice(device, preset) == vorn::VO_EOK) {
        result = m_system.setActionMapToPreset(handle, preset);
        if (result == vorn::VO_EOK) {
            result = m_system.bindDevice(handle, device);
            if (result == vorn::VO_EOK) result = bindAdditionalDevices(handle, preset, device);
            m_system.removeUnboundAxes(handle);
        }
    }
    fillForDeviceType(handle, device);
    if (m_devSystem) m_devSystem->addDevActions(handle);
    return result;
}

VOerrno Input2::setPlayerActionMapToPreset(unsigned int handle,
                                           const vorn::VoPair<VoInput2DeviceId, VoInput2NameId>& devicePreset) {
    const VoInput2DeviceId& device = devicePreset.first;
    const VoInput2NameId& preset = devicePreset.second;
    if (!device.isValid() || preset.isEmpty()) {
        if (m_devSystem) m_devSystem->addDevActions(handle);
        return vorn::VO_EDOOFUS;
    }
    VOerrno result = m_system.setActionMapToPreset(handle, preset);
    if (result == vorn::VO_EOK) {
        result = m_system.bindDevice(handle, device);
        if (result == vorn::VO_EOK) result = bindAdditionalDevices(handle, preset, device);
        m_system.removeUnboundAxes(handle);
    }
    fillForDeviceType(handle, device);
    if (m_devSystem) m_devSystem->addDevActions(handle);
    return result;
}

VOerrno Input2::getHighestPriorityPresetForDevice(const VoInput2DeviceId& device, VoInput2NameId& preset) {
    VoArray<VoInput2NameId> types(getPool());
    if (types.pushBack(device.getDeviceTypeId()) != vorn::VO_EOK) vorn::voErrnoSilent(vorn::VO_ENOMEM);
    VoArray<VoInput2NameId> names(getPool());
    m_system.getPresetNames(names, types);

    vorn::VoInput2Library* library = m_system.getLibrary(device.getLibraryId());
    const VoInput2NameId locale = library ? library->getDeviceLocale(device) : VoInput2NameId();
    if (library && !locale.isEmpty()) {
        VoArray<VoInput2NameId> locales(getPool());
        for (std::uint64_t i = 0; i < names.size();) {
            locales.clear();
            m_system.getLocaleIdsForPreset(names[i], locales);
            const bool keep = locales.empty() || std::find(locales.begin(), locales.end(), locale) != locales.end();
            if (keep)
                ++i;
            else
                names.remove(i);
        }
    }
    combSort(names, [this](const VoInput2NameId& a, const VoInput2NameId& b) {
        return static_cast<std::int32_t>(m_system.getPriorityForPreset(a)) <
               static_cast<std::int32_t>(m_system.getPriorityForPreset(b));
    });
    if (names.empty()) return vorn::VO_ENOENT;
    preset = names[0];
    return vorn::VO_EOK;
}

VOerrno Input2::bindAdditionalDevices(unsigned int handle, const VoInput2NameId& preset,
                                      const VoInput2DeviceId& device) {
    bool bindAll = false;
    if (m_system.getShouldBindAllDevicesForPreset(preset, bindAll) != vorn::VO_EOK || !bindAll) return vorn::VO_EOK;
    VoArray<VoInput2NameId> types(getPool());
    m_system.getDeviceTypeIdsForPreset(preset, types);
    VoArray<VoInput2DeviceId> connected(getPool());
    m_system.getAllConnectedDevices(connected);
    VOerrno result = vorn::VO_EOK;
    for (const VoInput2NameId& type : types) {
        if (type == device.getDeviceTypeId()) continue;
        const VoInput2DeviceId* only = nullptr;
        unsigned count = 0;
        for (const VoInput2DeviceId& candidate : connected) {
            if (candidate.getDeviceTypeId() != type) continue;
            only = &candidate;
            ++count;
        }
        if (count != 1) continue;
        result = m_system.bindDevice(handle, *only);
        if (result != vorn::VO_EOK) break;
    }
    return result;
}

VOerrno Input2::addRequiredKeyboardActions(unsigned int handle) {
    if (handle != m_primaryActionMapHandle) return vorn::VO_EOK;
    VoArray<VoInput2NameId> actions(getPool());
    if (actions.reserve(InputActions::kRequiredKbActionCount) != vorn::VO_EOK) return vorn::VO_ENOMEM;
    for (const VoInput2NameId& action : InputActions::s_requiredKbActions) actions.pushBack(action);
    m_system.addActionsFromPreset(handle, InputNames::s_keyboardDefaultPreset, actions);
    return m_system.bindDevice(handle, keyboardDevice());
}

// --- queries ---

bool Input2::inputBlocked() const { return !m_inputEnabled || (getBlockedSources() & 0xFFu) != 0; }

bool Input2::buttonGate(unsigned int handle, const VoInput2NameId& action, unsigned int source) const {
    if (!m_inputEnabled) return false;
    if ((source & getBlockedSources()) > 0) return false;
    return isActionEnabled(handle, action);
}

float Input2::getCurrentValue(unsigned int handle, const VoInput2NameId& action) {
    if (inputBlocked() || !isActionEnabled(handle, action)) return 0.0f;
    return m_system.getCurrentValue(handle, action);
}

float Input2::getCurrentValueAboveThreshold(unsigned int handle, const VoInput2NameId& action) {
    if (inputBlocked() || !isActionEnabled(handle, action)) return 0.0f;
    return m_system.getCurrentValueAboveThreshold(handle, action);
}

float Input2::getCurrentValue(const VoInput2DeviceId& device, const VoInput2NameId& axis) {
    if (inputBlocked()) return 0.0f;
    return m_system.getCurrentValue(device, axis);
}

bool Input2::isActionHeld(unsigned int handle, const VoInput2NameId& action, unsigned int source) {
    return buttonGate(handle, action, source) && m_system.isActionHeld(handle, action);
}

bool Input2::isActionReleased(unsigned int handle, const VoInput2NameId& action, unsigned int source) {
    return buttonGate(handle, action, source) && m_system.isActionReleased(handle, action);
}

bool Input2::isActionPressed(unsigned int handle, const VoInput2NameId& action, unsigned int source) {
    if (action == InputActions::s_replayYoutube) return false;
    return buttonGate(handle, action, source) && m_system.isActionPressed(handle, action);
}

bool Input2::isInputEnabled(unsigned int source) const {
    return (source & getBlockedSources()) == 0 && m_inputEnabled;
}

bool Input2::isActionEnabled(unsigned int handle, const VoInput2NameId& action) const {
    const EnableTable& table = tableFor(handle);
    auto found = table.find(action);
    return found == table.end() || found->second;
}

void Input2::setActionEnabled(unsigned int handle, const VoInput2NameId& action, bool enabled) {
    EnableTable& table = tableFor(handle);
    auto found = table.find(action);
    if (found != table.end()) found->second = enabled;
}

bool Input2::isActionBound(unsigned int handle, const VoInput2NameId& action) {
    VoArray<VoInput2DeviceId> devices(getPool());
    if (m_system.getBoundDevices(handle, action, devices) != vorn::VO_EOK) return false;
    return !devices.empty();
}

VoInput2DeviceId Input2::getDeviceWithActiveAction(unsigned int handle, const VoInput2NameId& action) {
    VoInput2NameId redirected = action;
    m_system.getActionRedirect(handle, redirected);
    VoArray<vorn::VoInput2AxisSpecifier> specs(getPool());
    m_system.getAxisSpecs(handle, redirected, specs, false);
    for (const vorn::VoInput2AxisSpecifier& spec : specs)
        if (m_system.isAxisHeld(handle, action, spec)) return spec.device;
    return VoInput2DeviceId();
}

void Input2::setDirectInputConnectionUpdatesEnabled(bool enabled) {
    auto* library = dynamic_cast<vorn::VoInput2LibraryDirectInput*>(
        m_system.getLibrary(vorn::VoInput2LibraryDirectInput::s_libraryId));
    if (library) library->setConnectionUpdatesEnabled(enabled);
}

bool Input2::isDeviceBoundToActionMap(const VoInput2DeviceId& device, unsigned int handle) {
    bool bound = false;
    m_system.hasBoundDevice(handle, device, bound);
    return bound;
}

bool Input2::isDeviceBoundToAnyPlayerActionMap(const VoInput2DeviceId& device) {
    VoArray<unsigned int> handles(getPool());
    m_system.getActionMapHandles(handles);
    for (unsigned int handle : handles) {
        if (handle == vorn::VoInput2System::s_defaultActionMapHandle) continue;
        if (isDeviceBoundToActionMap(device, handle)) return true;
    }
    return false;
}

void Input2::getActionMapsWithBoundDevice(const VoInput2DeviceId& device, VoArray<unsigned int>& out) {
    VoArray<unsigned int> handles(getPool());
    m_system.getActionMapHandles(handles);
    for (unsigned int handle : handles)
        if (isDeviceBoundToActionMap(device, handle) && out.pushBack(handle) != vorn::VO_EOK)
            vorn::voErrnoSilent(vorn::VO_ENOMEM);
}

bool Input2::deviceSupportsFFB(const VoInput2DeviceId& device) const {
    return device.isValid() && m_system.deviceSupportsForceFeedback(device);
}

VoInput2DeviceId Input2::getSteeringDevice(unsigned int handle) {
    VoArray<VoInput2DeviceId> devices(getPool());
    m_system.getBoundDevices(handle, InputActions::s_steerLeft, devices);
    for (const VoInput2DeviceId& device : devices)
        if (device.getLibraryId() != vorn::VoInput2LibraryKeyboardWin::s_libraryId) return device;
    return devices.empty() ? VoInput2DeviceId() : devices[0];
}

bool Input2::steeringDeviceTest(unsigned int handle, const IDeviceTest* test) {
    if (!test) return false;
    auto side = [&](const VoInput2NameId& action) {
        VoArray<VoInput2DeviceId> devices(getPool());
        if (m_system.getBoundDevices(handle, action, devices) != vorn::VO_EOK) return false;
        for (const VoInput2DeviceId& device : devices)
            if (test->test(device)) return true;
        return false;
    };
    return side(InputActions::s_steerLeft) && side(InputActions::s_steerRight);
}

bool Input2::steeringDeviceIsWheel(unsigned int handle) {
    DeviceIsWheel test(m_system);
    return steeringDeviceTest(handle, &test);
}

bool Input2::steeringDeviceSupportsFFB(unsigned int handle) {
    DeviceSupportsFFB test(m_system);
    return steeringDeviceTest(handle, &test);
}

bool Input2::steeringDeviceSupportsVibration(unsigned int handle) {
    DeviceSupportsVibration test(m_system);
    return steeringDeviceTest(handle, &test);
}

VOerrno Input2::getCalibratorSettings(unsigned int handle, const VoInput2NameId& action,
                                      vorn::VoInput2CalibratorSettings& settings) {
    VoArray<vorn::VoInput2AxisSpecifier> specs(getPool());
    m_system.getAxisSpecs(handle, action, specs, false);
    if (specs.empty()) return vorn::VO_EDOOFUS;
    AxisCalibrationSorter sorter(m_system);
    // Higher scores first.
    combSort(specs, [&sorter](const vorn::VoInput2AxisSpecifier& a, const vorn::VoInput2AxisSpecifier& b) {
        return sorter.score(a) > sorter.score(b);
    });
    m_system.getCalibrationSettings(handle, action, specs[0], settings);
    return vorn::VO_EOK;
}

VOerrno Input2::setCalibratorSettings(unsigned int handle, const VoInput2NameId& action,
                                      const vorn::VoInput2CalibratorSettings& settings) {
    VoArray<vorn::VoInput2AxisSpecifier> specs(getPool());
    m_system.getAxisSpecs(handle, action, specs, false);
    bool updated = false;
    for (const vorn::VoInput2AxisSpecifier& spec : specs) {
        vorn::VoInput2CalibratorSettings current;
        if (m_system.getCalibrationSettings(handle, action, spec, current) != vorn::VO_EOK) continue;
        current.deadZone = settings.deadZone;
        current.saturation = settings.saturation;
        current.threshold = settings.threshold;
        if (m_system.setCalibrationSettings(handle, action, spec, current) == vorn::VO_EOK) updated = true;
    }
    return updated ? vorn::VO_EOK : vorn::VO_EDOOFUS;
}

bool Input2::keyboardGameActionsBoundToPlayer(unsigned int handle) {
    VoArray<unsigned int> handles(getPool());
    m_system.getActionMapHandles(handles);
    if (std::find(handles.begin(), handles.end(), handle) == handles.end()) return false;
    const VoInput2DeviceId keyboard = keyboardDevice();
    VoArray<VoInput2DeviceId> devices(getPool());
    for (const VoInput2NameId& action : InputActions::s_gameActions) {
        if (action == InputActions::s_pause || action == InputActions::s_pushToSpeak) continue;
        devices.clear();
        if (m_system.getBoundDevices(handle, action, devices) != vorn::VO_EOK) continue;
        if (std::find(devices.begin(), devices.end(), keyboard) != devices.end()) return true;
    }
    return false;
}

void Input2::getChangedAxes(VoArray<Input2AxisChange>& changes) {
    if (inputBlocked()) return;
    m_axisMonitor.getChangedAxes(changes);
}

bool Input2::keyboardGameActionsBoundToAnyPlayer() {
    return keyboardGameActionsBoundToPlayer(0) || keyboardGameActionsBoundToPlayer(1);
}

}  // namespace voRacing
