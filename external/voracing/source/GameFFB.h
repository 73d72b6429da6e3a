#pragma once
// The force-feedback task: its own thread "FFB" ticks about a hundred times
// a second, takes the car-state frames the game queued for their due time,
// runs the configured effects over them, plays samples and drives up to
// eight force-feedback devices. It also loads the force-feedback documents
// as the data-set processor "GameFFB".

#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

#include "architecture/low_level/input2/VoIFFBInputDevice.h"
#include "architecture/low_level/input2/VoInput2System.h"
#include "core/dataset/VoIDataSetDataProcessor.h"
#include "core/kernel/VoString.h"
#include "core/memory/VoAllocSTL.h"
#include "core/memory/VoMemoryHeap.h"
#include "core/parallel/VoCriticalSection.h"
#include "core/parallel/VoTask.h"
#include "core/parallel/VoThread.h"
#include "core/parallel/VoTimer.h"

namespace vorn {
class VoDataSetManager;
class VoIDataSetDataPackage;
}  // namespace vorn

namespace voRacing {

class FFBInputFrame;
class GameFFBSetup;
struct FFBSamplePlaying;
struct FFBDeviceConfig;

class GameFFB : public vorn::VoTask, public vorn::VoIDataSetDataProcessor {
public:
    static constexpr std::size_t kHeapSize = 0x10000;
    static constexpr std::uint32_t kStackSize = 0x8000;
    static constexpr unsigned kSlotCount = 8;

    struct FFBDeviceSlot {
        vorn::VoIFFBInputDevice* device = nullptr;
        float duckScale = 1.0f;
        bool soloActive = false;
    };

    template <class T>
    using HeapVector = std::vector<T, vorn::VoAllocSTL<T>>;
    using FrameList = HeapVector<FFBInputFrame*>;

    GameFFB(vorn::VoIAllocPool& pool, vorn::VoDataSetManager& dataSets, int processor,
            vorn::VoInput2System& input);
    ~GameFFB() override;

    // On the game's update thread: queues a copy due after `delay`.
    void pushInputFrame(const FFBInputFrame& frame, float delay);
    // 0, VO_EPERM without device and slots, VO_ENOENT for an unknown name.
    vorn::VOerrno playSample(const vorn::VoStringStatic<32>& name, float length, float frequency, float amplitude,
                             vorn::VoIFFBInputDevice* device);
    vorn::VoIFFBInputDevice* getFFBDevice(unsigned int player) const;
    void setEnabled(bool enabled);
    void setPaused(bool paused);
    bool isEnabled() const { return m_enabled.load(std::memory_order_acquire); }
    bool isPaused() const { return m_paused.load(std::memory_order_acquire); }
    void reset();
    void clearPendingEffects();
    void deviceConnected(bool connected, const vorn::VoInput2DeviceId& id);

    vorn::VOerrno process(vorn::VoIDataSetDataPackage& package) override;

    // The task, on the FFB thread.
    bool initialise() override;
    void update() override;
    void cleanup() override {}

    // One tick's work for a time step, under the lock.
    void update(const double& dt);
    // A tick without its sleep: frames and samples, then the devices.
    void tick(double dt);
    void popInputFrames(FrameList& out);

    // Stops the thread and waits for it; the destructor does so too.
    void stopThread();

    // The clock; the race loader sets it from the input mapping's running
    // time. Written under the lock.
    double getClock() const;
    void setClock(double clock);
    // The race loader's start: the clock from the input mapping's running
    // time and a fresh tick timer.
    void restartClock(double clock);

    const FFBDeviceSlot& getSlot(unsigned index) const { return m_slots[index]; }
    vorn::VoCriticalSection& getLock() { return m_lock; }
    GameFFBSetup& getSetup() { return *m_setup; }
    vorn::VoThread& getThread() { return m_thread; }
    vorn::VoMemoryHeap& getSetupHeap() { return m_setupHeap; }
    vorn::VoMemoryHeap& getFrameHeap() { return m_frameHeap; }
    std::size_t getPendingFrameCount() const;
    std::size_t getOneShotSampleCount() const;
    std::size_t getLoopingSampleCount() const;

    const char* getDeviceDocumentName() const { return m_deviceDocumentName.c_str(); }
    const char* getEffectDocumentName() const { return m_effectDocumentName.c_str(); }
    const char* getCarDocumentName() const { return m_carDocumentName.c_str(); }

    // Settings other parts read and write without calls.
    std::atomic<bool> m_drivesInputDevices{false};
    bool m_timedFrames = true;
    bool m_steeringPrediction = true;
    float m_steeringPredictionLead = 0.075f;
    float m_steeringSaturation = 1.0f;
    float m_steeringLinearity = 1.0f;
    float m_duckRate = 1000.0f;
    float m_duckFloor = 0.0f;

private:
    static std::uint32_t threadEntry(vorn::VoIWaitable& stopSignal, void* task);
    void zeroDeviceOutputs();
    void processFrame(FFBInputFrame& frame);
    void playSamples(double dt);
    void playOne(FFBSamplePlaying& playing, FFBDeviceSlot& slot, float t, bool& stillPlaying);
    int findSlot(const vorn::VoIFFBInputDevice* device) const;
    void freeSample(FFBSamplePlaying* sample);
    void freeFrame(FFBInputFrame* frame, vorn::VoMemoryHeap& heap);
    FFBSamplePlaying* newSample(const FFBSamplePlaying& value);

    vorn::VoIAllocPool& m_ownerPool;
    void* m_setupBlock;
    void* m_frameBlock;
    vorn::VoMemoryHeap m_setupHeap;
    vorn::VoMemoryHeap m_frameHeap;
    vorn::VoInput2System& m_input;
    double m_clock = 0.0;
    vorn::VoTimer m_tickTimer;
    mutable vorn::VoCriticalSection m_lock;
    GameFFBSetup* m_setup = nullptr;
    FrameList m_pendingFrames;
    FrameList m_spareFrames;
    FrameList m_poppedFrames;
    std::map<vorn::VoIFFBInputDevice*, FFBInputFrame*, std::less<vorn::VoIFFBInputDevice*>,
             vorn::VoAllocSTL<std::pair<vorn::VoIFFBInputDevice* const, FFBInputFrame*>>>
        m_lastFrames;
    HeapVector<FFBSamplePlaying*> m_oneShotSamples;
    std::multimap<vorn::VoIFFBInputDevice*, FFBSamplePlaying*, std::less<vorn::VoIFFBInputDevice*>,
                  vorn::VoAllocSTL<std::pair<vorn::VoIFFBInputDevice* const, FFBSamplePlaying*>>>
        m_loopingSamples;
    // Read by pushInputFrame before it takes the lock while other threads
    // write them.
    std::atomic<bool> m_enabled{true};
    std::atomic<bool> m_paused{false};
    vorn::VoThread m_thread;
    vorn::VoStringStatic<128> m_deviceDocumentName;
    vorn::VoStringStatic<128> m_effectDocumentName;
    vorn::VoStringStatic<128> m_carDocumentName;
    FFBDeviceSlot m_slots[kSlotCount];
    bool m_delegateRegistered = false;
};

}  // namespace voRacing
