#pragma once
// A named receiver of data-set packages. Constructing one registers it with
// a data-set manager under its name; destroying it takes it out again, so
// the manager never hands a package to a processor that is gone.

#include <atomic>
#include <cstdint>

#include "core/kernel/VoErrno.h"

namespace vorn {

class VoDataSetManager;
class VoIDataSetDataPackage;

class VoIDataSetDataProcessor {
public:
    // A null manager (none initialised yet) or a name already taken leaves
    // the processor unregistered.
    VoIDataSetDataProcessor(VoDataSetManager* manager, const char* name);
    VoIDataSetDataProcessor(const VoIDataSetDataProcessor&) = delete;
    VoIDataSetDataProcessor& operator=(const VoIDataSetDataProcessor&) = delete;
    virtual ~VoIDataSetDataProcessor();

    // 0 done, VO_EINPROGRESS call again, anything else failed.
    virtual VOerrno process(VoIDataSetDataPackage& package) = 0;
    // 0 load now, VO_EINPROGRESS ask again later, VO_ECANCELED not needed.
    virtual VOerrno isRequired(const VoIDataSetDataPackage& package);

    // The manager this processor is registered with, or null.
    VoDataSetManager* getManager() const { return m_manager; }

    // 1 while an element is being processed for this processor.
    std::atomic<std::int32_t> m_busy{0};

private:
    friend class VoDataSetManager;
    VoDataSetManager* m_manager = nullptr;
};

}  // namespace vorn
