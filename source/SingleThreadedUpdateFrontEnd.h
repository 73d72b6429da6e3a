#pragma once
#include <cstdint>

#include "core/dataset/VoIDataSetDataProcessor.h"
#include "update/VoUpdateable.h"

namespace vorn {
class VoIAllocPool;
}

namespace FRONTIX {
class MessageQueue;
class DurationManager;
class RateAnimManager;
}  // namespace FRONTIX

namespace TZK4 {

class UpdateTask;
class RenderTask;

namespace SingleThreadedUpdate {

// Stage "FrontEnd": the front end's single-threaded work between frames.
// Its message queue, durations and rate animations come from its pool and
// are published to the glyph code; a member whose allocation failed stays
// null and its step is skipped.
class FrontEnd : public vorn::VoUpdateable {
public:
    static constexpr std::int32_t kMessageQueueSize = 0x5C000;

    // Reads the front end's "durations" and, once they are in, its
    // "rate_anims", which name durations.
    class SingleThreadedDataSetProcessor : public vorn::VoIDataSetDataProcessor {
    public:
        static constexpr const char* kProcessorName = "FE::SingleThreaded";

        explicit SingleThreadedDataSetProcessor(FrontEnd& frontEnd);
        ~SingleThreadedDataSetProcessor() override;
        vorn::VOerrno process(vorn::VoIDataSetDataPackage& package) override;
        bool areDurationsLoaded() const { return m_durationsLoaded; }

    private:
        FrontEnd& m_frontEnd;
        bool m_durationsLoaded = false;
    };

    FrontEnd(vorn::VoIAllocPool& pool, UpdateTask* updateTask, RenderTask* renderTask);
    ~FrontEnd() override;
    FrontEnd(const FrontEnd&) = delete;
    FrontEnd& operator=(const FrontEnd&) = delete;

    void update(const double& timeStep) override;

    FRONTIX::MessageQueue* getMessageQueue() const { return m_messageQueue; }
    FRONTIX::DurationManager* getDurationManager() const { return m_durationManager; }
    FRONTIX::RateAnimManager* getRateAnimManager() const { return m_rateAnimManager; }
    SingleThreadedDataSetProcessor* getDataSetProcessor() const { return m_dataSetProcessor; }

    static FrontEnd* s_tempSingleton;

private:
    vorn::VoIAllocPool& m_pool;
    [[maybe_unused]] UpdateTask* m_updateTask;
    [[maybe_unused]] RenderTask* m_renderTask;
    FRONTIX::MessageQueue* m_messageQueue = nullptr;
    FRONTIX::DurationManager* m_durationManager = nullptr;
    FRONTIX::RateAnimManager* m_rateAnimManager = nullptr;
    SingleThreadedDataSetProcessor* m_dataSetProcessor = nullptr;
};

}  // namespace SingleThreadedUpdate
}  // namespace TZK4
