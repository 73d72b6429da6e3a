#pragma once
// File-error handlers of downloaded and patch content: every error is
// reported to the caller as it is, with no retry.

#include <cstdint>

#include "core/parallel/VoSignal.h"
#include "core/storage/VoFileErrorHandler.h"

namespace vorn {
class VoLanguageDataManager;
}

namespace game {

class DownloadedFileErrorHandler : public vorn::VoFileErrorHandler {
public:
    // The kind number the storage system gives it (2).
    explicit DownloadedFileErrorHandler(int kind = 2) : m_kind(kind) {}
    ~DownloadedFileErrorHandler() override = default;

    int handleError(vorn::VOerrno error, Operation::Type operation, const char* path, int attempt,
                    const vorn::VoSignal* const* signals, std::uint32_t signalCount) override;

    // The application hands it the language data once that exists, for the
    // messages a waiting handler would show.
    void setLanguageDataManager(vorn::VoLanguageDataManager* manager) { m_languageDataManager = manager; }
    void setLanguageDataManager(vorn::VoLanguageDataManager& manager) { m_languageDataManager = &manager; }
    vorn::VoLanguageDataManager* getLanguageDataManager() const { return m_languageDataManager; }
    int getKind() const { return m_kind; }

private:
    int m_kind;
    vorn::VoLanguageDataManager* m_languageDataManager = nullptr;
};

class PatchFileErrorHandler : public vorn::VoFileErrorHandler {
public:
    // The kind number the storage system gives it (0).
    explicit PatchFileErrorHandler(int kind = 0) : m_kind(kind) {}
    ~PatchFileErrorHandler() override = default;

    int handleError(vorn::VOerrno error, Operation::Type operation, const char* path, int attempt,
                    const vorn::VoSignal* const* signals, std::uint32_t signalCount) override;

    int getKind() const { return m_kind; }
    vorn::VoSignal& getSignal() { return m_signal; }

private:
    int m_kind;
    vorn::VoSignal m_signal;
};

}  // namespace game
