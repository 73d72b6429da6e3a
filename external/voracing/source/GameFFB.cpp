#include "GameFFB.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <new>
#include <strings.h>
#include <thread>

#include "FFBFrames.h"
#include "GameFFBSetup.h"
#include "InputActions.h"
#include "core/dataset/VoDataSetManager.h"
#include "core/dataset/VoIDataSetDataPackage.h"

namespace voRacing {

using vorn::VoCriticalSectionLock;
using vorn::VoIFFBInputDevice;
using vorn::VOerrno;

namespace {

template <class T>
vorn::VoAllocSTL<T> on(vorn::VoMemoryHeap& heap) {
    return vorn::VoAllocSTL<T>(&heap);
}

// A full heap drops the new entry without throwing: the task allocates
// nothing outside its heaps, an exception object included.
template <class V>
bool ensureCapacity(V& list, std::size_t needed, vorn::VoMemoryHeap& heap) {
    if (list.capacity() >= needed) return true;
    const std::size_t grown = std::max(needed, list.capacity() * 2);
    if (heap.getLargestFreeBlock(16) < grown * sizeof(typename V::value_type) + 64) return false;
    try {
        list.reserve(grown);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Room for one node of the task's maps.
bool nodeRoom(vorn::VoMemoryHeap& heap) { return heap.getLargestFreeBlock(16) >= 256; }

}  // namespace

GameFFB::GameFFB(vorn::VoIAllocPool& pool, vorn::VoDataSetManager& dataSets, int processor,
                 vorn::VoInput2System& input)
    : vorn::VoTask("FFB updateTask", nullptr),
      vorn::VoIDataSetDataProcessor(&dataSets, "GameFFB"),
      m_ownerPool(pool),
      m_setupBlock(pool.allocate(kHeapSize, 16)),
      m_frameBlock(pool.allocate(kHeapSize, 16)),
      m_setupHeap(m_setupBlock, m_setupBlock ? kHeapSize : 0, {"FFB setup", 0}),
      m_frameHeap(m_frameBlock, m_frameBlock ? kHeapSize : 0, {"FFB frames", 0}),
      m_input(input),
      m_pendingFrames(on<FFBInputFrame*>(m_frameHeap)),
      m_spareFrames(on<FFBInputFrame*>(m_frameHeap)),
      m_poppedFrames(on<FFBInputFrame*>(m_frameHeap)),
      m_lastFrames(on<std::pair<VoIFFBInputDevice* const, FFBInputFrame*>>(m_setupHeap)),
      m_oneShotSamples(on<FFBSamplePlaying*>(m_frameHeap)),
      m_loopingSamples(on<std::pair<VoIFFBInputDevice* const, FFBSamplePlaying*>>(m_frameHeap)),
      m_thread("FFB", kStackSize) {
    for (FFBDeviceSlot& slot : m_slots) {
        void* memory = m_setupHeap.allocate(sizeof(VoIFFBInputDevice), alignof(VoIFFBInputDevice));
        if (memory) slot.device = new (memory) VoIFFBInputDevice(m_setupHeap, vorn::VoInput2DeviceId(), input);
    }
    // A pool without room for the heaps leaves a task that drops every
    // frame and sample instead of failing later.
    try {
        m_pendingFrames.reserve(64);
        m_spareFrames.reserve(64);
        m_poppedFrames.reserve(64);
        m_oneShotSamples.reserve(32);
    } catch (const std::bad_alloc&) {
        vorn::voErrnoSilent(vorn::VO_ENOMEM);
    }
    if (void* memory = m_setupHeap.allocate(sizeof(GameFFBSetup), alignof(GameFFBSetup))) {
        try {
            m_setup = new (memory) GameFFBSetup(m_setupHeap);
        } catch (const std::bad_alloc&) {
            m_setupHeap.deallocate(memory);
            vorn::voErrnoSilent(vorn::VO_ENOMEM);
        }
    }

    m_thread.setProcessor(static_cast<std::uint32_t>(processor));
    if (m_thread.start(&GameFFB::threadEntry, this) == vorn::VO_EOK) {
        getInitialisedSignal().wait(0xFFFFFFFF);
        m_thread.setPriority(vorn::VoThread::Priority::timeCritical);
    }
    m_delegateRegistered = m_input.addDeviceConnectionDelegate(
        vorn::VoInput2System::DeviceConnectionDelegate(this, &GameFFB::deviceConnected));
}

GameFFB::~GameFFB() {
    leave();
    // The input system outlives the task in the game, not always in tests.
    if (m_delegateRegistered)
        m_input.removeDeviceConnectionDelegate(
            vorn::VoInput2System::DeviceConnectionDelegate(this, &GameFFB::deviceConnected));
    stopThread();
    {
        VoCriticalSectionLock hold(m_lock);
        clearPendingEffects();
        for (FFBDeviceSlot& slot : m_slots) {
            if (!slot.device) continue;
            slot.device->deinitialisePlatform();
            slot.device->~VoIFFBInputDevice();
            m_setupHeap.deallocate(slot.device);
            slot.device = nullptr;
        }
        if (m_setup) {
            m_setup->~GameFFBSetup();
            m_setupHeap.deallocate(m_setup);
            m_setup = nullptr;
        }
        // The containers give their buffers back while the heaps exist.
        FrameList().swap(m_pendingFrames);
        FrameList().swap(m_spareFrames);
        FrameList().swap(m_poppedFrames);
        HeapVector<FFBSamplePlaying*>().swap(m_oneShotSamples);
    }
    if (m_setupBlock) m_ownerPool.deallocate(m_setupBlock);
    if (m_frameBlock) m_ownerPool.deallocate(m_frameBlock);
}

std::uint32_t GameFFB::threadEntry(vorn::VoIWaitable& stopSignal, void* task) {
    return vorn::VoTask::threadFunction(stopSignal, task);
}

void GameFFB::stopThread() {
    if (m_thread.getState() == vorn::VoThread::State::idle) return;
    stop();
    m_thread.wait(0xFFFFFFFF);
}

bool GameFFB::initialise() {
    VoCriticalSectionLock hold(m_lock);
    m_tickTimer.reset();
    return true;
}

void GameFFB::update() {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    double dt;
    {
        VoCriticalSectionLock hold(m_lock);
        dt = m_tickTimer.getElapsedMilliseconds() * 0.001;
        m_tickTimer.reset();
    }
    tick(dt);
}

void GameFFB::tick(double dt) {
    update(dt);
    const bool drives = m_drivesInputDevices.load(std::memory_order_acquire);
    if (drives) m_input.updateDevices(dt);
    VoCriticalSectionLock hold(m_lock);
    for (FFBDeviceSlot& slot : m_slots) {
        if (!slot.device) continue;
        slot.device->updateSteeringPrediction(dt, drives);
        slot.device->update(dt);
    }
}

void GameFFB::update(const double& dt) {
    VoCriticalSectionLock hold(m_lock);
    m_clock += dt;
    if (isEnabled() && !isPaused()) {
        m_poppedFrames.clear();
        popInputFrames(m_poppedFrames);
        for (FFBInputFrame* frame : m_poppedFrames) {
            processFrame(*frame);
            freeFrame(frame, m_frameHeap);
        }
        m_poppedFrames.clear();
    }
    playSamples(dt);
}

void GameFFB::processFrame(FFBInputFrame& frame) {
    VoIFFBInputDevice* device = frame.m_device;
    FFBOutputFrame out(isWheelInForceMode(device) ? 0.0f : 1.0f);
    const int kind = device ? device->getConnectionKind() : 0;
    if (m_setup) {
        for (FFBEffectConfig* effect : m_setup->m_effects) {
            if ((kind == 0 || kind == 1) && effect->connection == FFBEffectConfig::wireless) continue;
            if (kind == 2 && effect->connection == FFBEffectConfig::wired) continue;
            effect->apply(&frame, &out, m_setup);
        }
        if (const FFBCarConfig* car = m_setup->findCarConfig(frame.m_carTypeName.c_str())) {
            out.m_forceScale *= car->scaleForce;
            out.m_frictionScale *= car->scaleFriction;
            out.m_effectsScale *= car->scaleEffects;
        }
    }
    const FFBDeviceConfig* config = m_setup ? m_setup->findDeviceConfig(frame.m_deviceTypeName) : nullptr;
    out.combineAndDriveDevice(config, device);
    if (device) device->m_effect[0] = device->m_effect[1] = 0.0f;

    for (unsigned i = out.m_oneShot.count; i-- > 0;) {
        const FFBItem& item = out.m_oneShot.items[i];
        FFBSamplePlaying* playing = newSample({item.sample, item.amplitude * out.m_effectsScale, item.frequency,
                                               item.length, item.device, static_cast<float>(m_clock)});
        if (!playing) continue;
        if (ensureCapacity(m_oneShotSamples, m_oneShotSamples.size() + 1, m_frameHeap))
            m_oneShotSamples.push_back(playing);
        else
            freeSample(playing);
    }
    // The frame's looping samples replace those of its device. Entries
    // already there are overwritten in place, in the order new ones would
    // be added, which spares the heap a free and an allocation per sample.
    auto kept = m_loopingSamples.lower_bound(device);
    for (unsigned i = out.m_looping.count; i-- > 0;) {
        const FFBItem& item = out.m_looping.items[i];
        if (!item.device) continue;
        const FFBSamplePlaying value{item.sample, item.amplitude * out.m_effectsScale, item.frequency, item.length,
                                     item.device, static_cast<float>(m_clock)};
        if (kept != m_loopingSamples.end() && kept->first == device) {
            *kept->second = value;
            ++kept;
            continue;
        }
        FFBSamplePlaying* playing = newSample(value);
        if (!playing) continue;
        if (nodeRoom(m_frameHeap))
            kept = std::next(m_loopingSamples.emplace_hint(kept, device, playing));
        else
            freeSample(playing);
    }
    while (kept != m_loopingSamples.end() && kept->first == device) {
        freeSample(kept->second);
        kept = m_loopingSamples.erase(kept);
    }
}

void GameFFB::popInputFrames(FrameList& out) {
    VoCriticalSectionLock hold(m_lock);
    m_spareFrames.clear();
    // pushInputFrame keeps room in both lists for every pending frame.
    for (FFBInputFrame* frame : m_pendingFrames) {
        if (static_cast<double>(frame->m_dueTime) > m_clock)
            m_spareFrames.push_back(frame);
        else
            out.push_back(frame);
    }
    m_pendingFrames.swap(m_spareFrames);
    m_spareFrames.clear();
}

void GameFFB::playOne(FFBSamplePlaying& playing, FFBDeviceSlot& slot, float t, bool& stillPlaying) {
    const float amplitude = playing.amplitude;
    if (playing.definition && playing.definition->solo) {
        playing.amplitude = amplitude * (1.0f - slot.duckScale + m_duckFloor * 0.01f);
        slot.soloActive = true;
    } else {
        playing.amplitude = amplitude * slot.duckScale;
    }
    stillPlaying = playing.sample(t);
    playing.amplitude = amplitude;
}

void GameFFB::playSamples(double dt) {
    const float t = static_cast<float>(m_clock);
    for (FFBSamplePlaying* playing : m_oneShotSamples)
        if (playing->device) playing->device->m_effect[0] = playing->device->m_effect[1] = 0.0f;
    for (auto& entry : m_loopingSamples)
        if (entry.second->device) entry.second->device->m_effect[0] = entry.second->device->m_effect[1] = 0.0f;
    for (FFBDeviceSlot& slot : m_slots) slot.soloActive = false;

    for (std::size_t i = 0; i < m_oneShotSamples.size();) {
        FFBSamplePlaying* playing = m_oneShotSamples[i];
        const int slot = findSlot(playing->device);
        if (slot < 0) {
            ++i;
            continue;
        }
        bool stillPlaying = false;
        playOne(*playing, m_slots[slot], t, stillPlaying);
        if (stillPlaying) {
            ++i;
        } else {
            freeSample(playing);
            m_oneShotSamples.erase(m_oneShotSamples.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    for (auto& entry : m_loopingSamples) {
        FFBSamplePlaying* playing = entry.second;
        const int slot = findSlot(playing->device);
        if (slot < 0) continue;
        // Repeats with its length as period.
        if (playing->length > 0.0f) playing->start = std::floor(t / playing->length) * playing->length;
        bool stillPlaying = false;
        playOne(*playing, m_slots[slot], t, stillPlaying);
    }
    const float step = m_duckRate * 0.01f * static_cast<float>(dt);
    const float floor = m_duckFloor * 0.01f;
    for (FFBDeviceSlot& slot : m_slots) {
        slot.duckScale += slot.soloActive ? -step : step;
        slot.duckScale = std::max(floor, std::min(1.0f, slot.duckScale));
    }
}

void GameFFB::pushInputFrame(const FFBInputFrame& frame, float delay) {
    if (!isEnabled() || isPaused()) return;
    VoCriticalSectionLock hold(m_lock);
    // A pause may have cleared the queue since the test above.
    if (!isEnabled() || isPaused()) return;
    auto last = m_lastFrames.find(frame.m_device);
    if (last == m_lastFrames.end()) {
        if (!nodeRoom(m_setupHeap)) return;
        last = m_lastFrames.emplace(frame.m_device, nullptr).first;
    }
    void* memory = m_frameHeap.allocate(sizeof(FFBInputFrame), alignof(FFBInputFrame));
    if (!memory) return;
    FFBInputFrame* copy = new (memory) FFBInputFrame(frame, last->second);
    float due = static_cast<float>(m_clock) + delay;
    if (const FFBDeviceConfig* config = m_setup ? m_setup->findDeviceConfig(frame.m_deviceTypeName) : nullptr)
        due += config->delay;
    copy->m_dueTime = due;
    copy->m_steeringSaturation = m_steeringSaturation;
    // Room for every pending frame in the other two lists as well, so a
    // tick never grows them.
    const std::size_t needed = m_pendingFrames.size() + 1;
    if (!ensureCapacity(m_pendingFrames, needed, m_frameHeap) || !ensureCapacity(m_spareFrames, needed, m_frameHeap) ||
        !ensureCapacity(m_poppedFrames, needed, m_frameHeap)) {
        freeFrame(copy, m_frameHeap);
        return;
    }
    m_pendingFrames.push_back(copy);
    if (last->second) {
        *last->second = *copy;
    } else if (void* kept = m_setupHeap.allocate(sizeof(FFBInputFrame), alignof(FFBInputFrame))) {
        last->second = new (kept) FFBInputFrame(*copy);
    }
}

FFBSamplePlaying* GameFFB::newSample(const FFBSamplePlaying& value) {
    void* memory = m_frameHeap.allocate(sizeof(FFBSamplePlaying), alignof(FFBSamplePlaying));
    return memory ? new (memory) FFBSamplePlaying(value) : nullptr;
}

void GameFFB::freeSample(FFBSamplePlaying* sample) {
    if (!sample) return;
    sample->~FFBSamplePlaying();
    m_frameHeap.deallocate(sample);
}

void GameFFB::freeFrame(FFBInputFrame* frame, vorn::VoMemoryHeap& heap) {
    if (!frame) return;
    frame->~FFBInputFrame();
    heap.deallocate(frame);
}

int GameFFB::findSlot(const VoIFFBInputDevice* device) const {
    if (!device) return -1;
    for (unsigned i = 0; i < kSlotCount; ++i)
        if (m_slots[i].device == device) return static_cast<int>(i);
    return -1;
}

VOerrno GameFFB::playSample(const vorn::VoStringStatic<32>& name, float length, float frequency, float amplitude,
                            VoIFFBInputDevice* device) {
    VoCriticalSectionLock hold(m_lock);
    if (!device) {
        device = m_slots[0].device;
        if (!device) return vorn::VO_EPERM;
    }
    if (!m_setup) return vorn::VO_ENOENT;
    const FFBSample* sample =
        isWheelInForceMode(device) ? m_setup->getWheelSample(name) : m_setup->getRumblerSample(name);
    if (!sample) return vorn::VO_ENOENT;
    FFBSamplePlaying* playing =
        newSample({sample, amplitude, frequency, length, device, static_cast<float>(m_clock)});
    if (!playing) return vorn::voErrnoSilent(vorn::VO_ENOMEM);
    if (!ensureCapacity(m_oneShotSamples, m_oneShotSamples.size() + 1, m_frameHeap)) {
        freeSample(playing);
        return vorn::voErrnoSilent(vorn::VO_ENOMEM);
    }
    m_oneShotSamples.push_back(playing);
    return vorn::VO_EOK;
}

VoIFFBInputDevice* GameFFB::getFFBDevice(unsigned int player) const {
    VoCriticalSectionLock hold(m_lock);
    auto& heap = const_cast<vorn::VoMemoryHeap&>(m_frameHeap);
    vorn::VoArray<vorn::VoInput2DeviceId> left(heap), right(heap);
    m_input.getBoundDevices(player, InputActions::s_steerLeft, left);
    m_input.getBoundDevices(player, InputActions::s_steerRight, right);
    for (const vorn::VoArray<vorn::VoInput2DeviceId>* list : {&left, &right}) {
        for (const FFBDeviceSlot& slot : m_slots) {
            if (!slot.device || !slot.device->getDeviceId().isValid()) continue;
            if (std::find(list->begin(), list->end(), slot.device->getDeviceId()) != list->end()) return slot.device;
        }
    }
    return nullptr;
}

void GameFFB::zeroDeviceOutputs() {
    VoCriticalSectionLock hold(m_lock);
    for (FFBDeviceSlot& slot : m_slots)
        if (slot.device) slot.device->zeroOutputs();
}

void GameFFB::reset() {
    VoCriticalSectionLock hold(m_lock);
    clearPendingEffects();
    zeroDeviceOutputs();
}

void GameFFB::setEnabled(bool enabled) {
    const bool was = m_enabled.exchange(enabled, std::memory_order_acq_rel);
    if (was && !enabled) reset();
}

void GameFFB::setPaused(bool paused) {
    VoCriticalSectionLock hold(m_lock);
    if (m_paused.load(std::memory_order_acquire) == paused) return;
    m_paused.store(paused, std::memory_order_release);
    if (paused) reset();
}

void GameFFB::clearPendingEffects() {
    VoCriticalSectionLock hold(m_lock);
    for (FFBInputFrame* frame : m_pendingFrames) freeFrame(frame, m_frameHeap);
    m_pendingFrames.clear();
    for (auto& entry : m_lastFrames) freeFrame(entry.second, m_setupHeap);
    m_lastFrames.clear();
    for (FFBSamplePlaying* playing : m_oneShotSamples) freeSample(playing);
    m_oneShotSamples.clear();
    for (auto& entry : m_loopingSamples) freeSample(entry.second);
    m_loopingSamples.clear();
}

void GameFFB::deviceConnected(bool connected, const vorn::VoInput2DeviceId& id) {
    if (!id.isValid()) return;
    if (!connected) {
        VoCriticalSectionLock hold(m_lock);
        for (FFBDeviceSlot& slot : m_slots) {
            if (!slot.device || !(slot.device->getDeviceId() == id)) continue;
            reset();
            slot.device->deinitialisePlatform();
            slot.device->setDeviceId(vorn::VoInput2DeviceId());
            return;
        }
        return;
    }
    if (!m_input.deviceSupportsForceFeedback(id) && !m_input.deviceSupportsVibration(id)) return;
    VoCriticalSectionLock hold(m_lock);
    for (const FFBDeviceSlot& slot : m_slots)
        if (slot.device && slot.device->getDeviceId() == id) return;
    reset();
    for (FFBDeviceSlot& slot : m_slots) {
        if (!slot.device || slot.device->getDeviceId().isValid()) continue;
        VoIFFBInputDevice& device = *slot.device;
        device.setDeviceId(id);
        device.initialisePlatform();
        device.m_wirelessScale[0] = device.m_wirelessScale[1] = 1.0f;
        if (device.getConnectionKind() == 2) {
            if (const FFBDeviceConfig* config = m_setup ? m_setup->findDeviceConfig(id.getDeviceTypeId()) : nullptr) {
                device.m_wirelessScale[0] = config->wirelessScale0;
                device.m_wirelessScale[1] = config->wirelessScale1;
            }
        }
        return;
    }
}

VOerrno GameFFB::process(vorn::VoIDataSetDataPackage& package) {
    vorn::VoXmlTreeIterator document;
    if (package.isTypeId(vorn::VoDataSetDataPackageXml::s_typeId)) {
        document = static_cast<vorn::VoDataSetDataPackageXml&>(package).getXmlTreeIterator();
    } else if (package.isTypeId(vorn::VoDataSetDataPackageXmlTree::s_typeId)) {
        vorn::VoXmlTree* tree = static_cast<vorn::VoDataSetDataPackageXmlTree&>(package).getTree();
        if (tree) document = tree->getIterator();
    } else if (package.isTypeId(vorn::VoDataSetDataPackageError::s_typeId)) {
        return static_cast<vorn::VoDataSetDataPackageError&>(package).getError();
    } else {
        return vorn::VO_EPERM;
    }
    const char* kind = package.getUserData();
    // The FFB thread reads the store while it processes frames.
    VoCriticalSectionLock hold(m_lock);
    if (!m_setup) return vorn::VO_ENOMEM;
    if (strcasecmp(kind, "device") == 0) {
        m_deviceDocumentName = package.getPath();
        GameFFBSetup::parseDevicesXML(m_setup, document);
    } else if (strcasecmp(kind, "effect") == 0) {
        m_effectDocumentName = package.getPath();
        GameFFBSetup::parseEffectsXML(m_setup, document);
    } else if (strcasecmp(kind, "car") == 0) {
        m_carDocumentName = package.getPath();
        GameFFBSetup::parseCarsXML(m_setup, document);
    } else {
        return vorn::VO_EPERM;
    }
    return vorn::VO_EOK;
}

double GameFFB::getClock() const {
    VoCriticalSectionLock hold(m_lock);
    return m_clock;
}

void GameFFB::setClock(double clock) {
    VoCriticalSectionLock hold(m_lock);
    m_clock = clock;
}

void GameFFB::restartClock(double clock) {
    VoCriticalSectionLock hold(m_lock);
    m_clock = clock;
    m_tickTimer.reset();
}

std::size_t GameFFB::getPendingFrameCount() const {
    VoCriticalSectionLock hold(m_lock);
    return m_pendingFrames.size();
}

std::size_t GameFFB::getOneShotSampleCount() const {
    VoCriticalSectionLock hold(m_lock);
    return m_oneShotSamples.size();
}

std::size_t GameFFB::getLoopingSampleCount() const {
    VoCriticalSectionLock hold(m_lock);
    return m_loopingSamples.size();
}

}  // namespace voRacing
