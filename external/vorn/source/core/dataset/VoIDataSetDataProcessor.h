#pragma once
// A named receiver of data-set packages. Constructing one registers it with
// a data-set manager under its name; destroying it takes it out again and
// waits for a call in progress to return, so no element calls a processor
// that is gone.

#include <atomic>
#include <cstdint>

#include "core/kernel/VoErrno.h"

namespace vorn {

class VoDataSetManager;
class VoIDataSetDataPackage;

class VoIDataSetDataProcessor {
public:
    // A null manager (none initialised yet) or a name already taken leaves
    // the processor unregistered. It can be called as soon as this base is
    // built: construct processors before loading data sets that name them.
    VoIDataSetDataProcessor(VoDataSetManager* manager, const char* name);
    VoIDataSetDataProcessor(const VoIDataSetDataProcessor&) = delete;
    VoIDataSetDataProcessor& operator=(const VoIDataSetDataProcessor&) = delete;
    // Must not run on the processing thread inside this processor's own call.
    virtual ~VoIDataSetDataProcessor();

    // Leaves the registry and waits for calls under way to return; the
    // destructor does so too, but a derived processor whose calls use its
    // own members calls it first in its own destructor, before they go.
    void leave();

    // 0 done, VO_EINPROGRESS call again, anything else failed. Called on
    // the processing thread, or on the monitor's thread with an error
    // package of a scene-graph or data-set element whose load failed.
    virtual VOerrno process(VoIDataSetDataPackage& package) = 0;
    // 0 load now, VO_EINPROGRESS ask again later, VO_ECANCELED not needed.
    // Called on the monitor's thread.
    virtual VOerrno isRequired(const VoIDataSetDataPackage& package);

    bool isProcessing() const { return m_busy.load(std::memory_order_acquire) != 0; }

    // The manager this processor is registered with, or null.
    VoDataSetManager* getManager() const { return m_manager.load(std::memory_order_acquire); }

    // 1 while an element is being processed for this processor.
    std::atomic<std::int32_t> m_busy{0};

private:
    friend class VoDataSetManager;

    std::atomic<VoDataSetManager*> m_manager{nullptr};
    // Calls in progress, taken under the manager's lock by the elements.
    std::atomic<std::int32_t> m_calls{0};
};

}  // namespace vorn
