#include "dlc/DownloadedFileErrorHandler.h"

namespace game {

int DownloadedFileErrorHandler::handleError(vorn::VOerrno, Operation::Type, const char*, int,
                                            const vorn::VoSignal* const*, std::uint32_t) {
    return 0;
}

int PatchFileErrorHandler::handleError(vorn::VOerrno, Operation::Type, const char*, int,
                                       const vorn::VoSignal* const*, std::uint32_t) {
    return 0;
}

}  // namespace game
