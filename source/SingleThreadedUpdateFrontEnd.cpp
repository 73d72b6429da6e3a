#include "SingleThreadedUpdateFrontEnd.h"

#include <strings.h>

#include <new>

#include "FrontixDurations.h"
#include "FrontixMessageQueue.h"
#include "core/dataset/VoDataSetManager.h"
#include "core/dataset/VoIDataSetDataPackage.h"
#include "core/memory/VoIAllocPool.h"
#include "global/VoGlobalStorageManager.h"
#include "UpdateTaskPools.h"

namespace TZK4::SingleThreadedUpdate {

FrontEnd* FrontEnd::s_tempSingleton = nullptr;

namespace {

template <typename T, typename... Args>
T* createIn(vorn::VoIAllocPool& pool, Args&&... args) {
    void* memory = pool.allocate(sizeof(T), alignof(T));
    return memory ? new (memory) T(static_cast<Args&&>(args)...) : nullptr;
}

}  // namespace

FrontEnd::SingleThreadedDataSetProcessor::SingleThreadedDataSetProcessor(FrontEnd& frontEnd)
    : vorn::VoIDataSetDataProcessor(vorn::VoGlobalDataSetManager::it(), kProcessorName), m_frontEnd(frontEnd) {}

FrontEnd::SingleThreadedDataSetProcessor::~SingleThreadedDataSetProcessor() {
    // No package may reach the managers while the stage takes them down.
    leave();
}

vorn::VOerrno FrontEnd::SingleThreadedDataSetProcessor::process(vorn::VoIDataSetDataPackage& package) {
    if (!package.isTypeId(vorn::VoDataSetDataPackageXml::s_typeId)) return vorn::voErrnoSilent(vorn::VO_EPERM);
    const char* name = package.getUserData();
    const vorn::VoXmlTreeIterator root = static_cast<vorn::VoDataSetDataPackageXml&>(package).getXmlTreeIterator();
    if (strcasecmp(name, "durations") == 0) {
        const vorn::VOerrno result =
            m_frontEnd.m_durationManager ? m_frontEnd.m_durationManager->createFromXML(root) : vorn::VO_ENOMEM;
        m_durationsLoaded = true;
        return result;
    }
    if (strcasecmp(name, "rate_anims") == 0) {
        // Rate animations name durations: the data-set manager asks again.
        if (!m_durationsLoaded) return vorn::VO_EINPROGRESS;
        return m_frontEnd.m_rateAnimManager ? m_frontEnd.m_rateAnimManager->createFromXML(root) : vorn::VO_ENOMEM;
    }
    return vorn::voErrnoSilent(vorn::VO_EPERM);
}

FrontEnd::FrontEnd(vorn::VoIAllocPool& pool, UpdateTask* updateTask, RenderTask* renderTask)
    : m_pool(pool), m_updateTask(updateTask), m_renderTask(renderTask) {
    m_messageQueue = createIn<FRONTIX::MessageQueue>(m_pool, m_pool, kMessageQueueSize);
    if (vorn::VoStorageManager* storage = vorn::VoGlobalStorageManager::it()) {
        m_durationManager = createIn<FRONTIX::DurationManager>(m_pool, m_pool, *storage);
        m_rateAnimManager = createIn<FRONTIX::RateAnimManager>(m_pool, m_pool, *storage, m_durationManager);
    }
    m_dataSetProcessor = createIn<SingleThreadedDataSetProcessor>(m_pool, *this);
    FRONTIX::UIZNDXSingleton::s_durationManager = m_durationManager;
    FRONTIX::UIZNDXSingleton::s_rateAnimManager = m_rateAnimManager;
    s_tempSingleton = this;
}

FrontEnd::~FrontEnd() {
    FRONTIX::UIZNDXSingleton::s_durationManager = nullptr;
    FRONTIX::UIZNDXSingleton::s_rateAnimManager = nullptr;
    if (s_tempSingleton == this) s_tempSingleton = nullptr;
    // The processor first: it reads the managers.
    pools::destroyIn(&m_pool, m_dataSetProcessor);
    pools::destroyIn(&m_pool, m_rateAnimManager);
    pools::destroyIn(&m_pool, m_durationManager);
    pools::destroyIn(&m_pool, m_messageQueue);
}

void FrontEnd::update(const double& timeStep) {
    FRONTIX::TimeStepControl::getSingleton();
    const float step = static_cast<float>(timeStep);
    if (m_messageQueue) m_messageQueue->singleThreadedUpdate();
    if (m_durationManager) m_durationManager->singleThreadedUpdate(step);
    if (m_rateAnimManager) m_rateAnimManager->singleThreadedUpdate(step);
    // The hand-over of queued screen transitions to the render side comes
    // with the update task's transition manager and the game renderer's
    // capture targets; neither exists yet.
}

}  // namespace TZK4::SingleThreadedUpdate
