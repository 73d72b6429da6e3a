#include "GameFFB.h"

#include "core/dataset/VoDataSetManager.h"

namespace voRacing {

GameFFB::GameFFB(vorn::VoIAllocPool& pool, vorn::VoDataSetManager& dataSets, int, vorn::VoInput2System& input)
    : vorn::VoTask("FFB updateTask", nullptr),
      vorn::VoIDataSetDataProcessor(&dataSets, "GameFFB"),
      m_ownerPool(pool),
      m_setupBlock(pool.allocate(kHeapSize, 16)),
      m_frameBlock(pool.allocate(kHeapSize, 16)),
      m_setupHeap(m_setupBlock, m_setupBlock ? kHeapSize : 0, {"FFB setup", 0}),
      m_frameHeap(m_frameBlock, m_frameBlock ? kHeapSize : 0, {"FFB frames", 0}),
      m_input(input),
      m_pendingFrames(vorn::VoAllocSTL<FFBInputFrame*>(&m_frameHeap)),
      m_spareFrames(vorn::VoAllocSTL<FFBInputFrame*>(&m_frameHeap)),
      m_poppedFrames(vorn::VoAllocSTL<FFBInputFrame*>(&m_frameHeap)),
      m_lastFrames(vorn::VoAllocSTL<std::pair<vorn::VoIFFBInputDevice* const, FFBInputFrame*>>(&m_setupHeap)),
      m_oneShotSamples(vorn::VoAllocSTL<FFBSamplePlaying*>(&m_frameHeap)),
      m_loopingSamples(vorn::VoAllocSTL<std::pair<vorn::VoIFFBInputDevice* const, FFBSamplePlaying*>>(&m_frameHeap)),
      m_thread("FFB", kStackSize) {}

GameFFB::~GameFFB() {
    leave();
    if (m_setupBlock) m_ownerPool.deallocate(m_setupBlock);
    if (m_frameBlock) m_ownerPool.deallocate(m_frameBlock);
}

void GameFFB::pushInputFrame(const FFBInputFrame&, float) {}
vorn::VOerrno GameFFB::playSample(const vorn::VoStringStatic<32>&, float, float, float, vorn::VoIFFBInputDevice*) {
    return vorn::VO_ENOENT;
}
vorn::VoIFFBInputDevice* GameFFB::getFFBDevice(unsigned int) const { return nullptr; }
void GameFFB::setEnabled(bool enabled) { m_enabled = enabled; }
void GameFFB::setPaused(bool paused) { m_paused = paused; }
void GameFFB::reset() {}
void GameFFB::clearPendingEffects() {}
void GameFFB::deviceConnected(bool, const vorn::VoInput2DeviceId&) {}
vorn::VOerrno GameFFB::process(vorn::VoIDataSetDataPackage&) { return vorn::VO_EPERM; }
bool GameFFB::initialise() { return true; }
void GameFFB::update() {}
void GameFFB::update(const double&) {}
void GameFFB::popInputFrames(FrameList&) {}
void GameFFB::stopThread() {}
double GameFFB::getClock() const { return m_clock; }
void GameFFB::setClock(double clock) { m_clock = clock; }
std::size_t GameFFB::getPendingFrameCount() const { return 0; }
std::size_t GameFFB::getOneShotSampleCount() const { return 0; }
std::size_t GameFFB::getLoopingSampleCount() const { return 0; }

}  // namespace voRacing
