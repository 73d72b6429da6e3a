#pragma once
// The game's handler for disc content: answers 0 to every error so that the
// failing read or open simply reports it. The kind tells the handlers of the
// content types apart (1 disc, 2 downloaded, 0 patch).

#include <cstdint>

#include "core/parallel/VoSignal.h"
#include "core/storage/VoFileErrorHandler.h"

namespace TZK4 {

class FileErrorHandler : public vorn::VoFileErrorHandler {
public:
    explicit FileErrorHandler(std::uint32_t kind) : m_kind(kind) {}
    ~FileErrorHandler() override = default;

    int handleError(vorn::VOerrno error, Operation::Type operation, const char* path, int attempt,
                    const vorn::VoSignal* const* signals, std::uint32_t signalCount) override {
        (void)error, (void)operation, (void)path, (void)attempt, (void)signals, (void)signalCount;
        return 0;
    }

    std::uint32_t getKind() const { return m_kind; }
    vorn::VoSignal& getSignal() { return m_signal; }

private:
    std::uint32_t m_kind;
    vorn::VoSignal m_signal;
};

}  // namespace TZK4
