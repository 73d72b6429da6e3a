#include "architecture/high_level/save_system2/VoSaveSystem2SaveOp.h"

namespace vorn {

VOerrno VoSaveSystem2SaveOp::wait(std::uint32_t milliseconds) const { return m_signal.wait(milliseconds); }

void VoSaveSystem2SaveOp::complete(VOerrno result) {
    m_result = result;
    m_signal.raise();
}

}  // namespace vorn
