#include "Tovrash/OskelShell.h"

#include <atomic>

#include "Threads/CProcessUtilities.h"

namespace Tovrash {

namespace {

std::atomic<const VrashShellServices*> gServices{nullptr};

}  // namespace

void VrashBlockWhileApplicationPaused() { CProcessUtilities::BlockWhileApplicationPaused(); }

void VrashSetShellServices(const VrashShellServices* services) { gServices.store(services, std::memory_order_release); }

bool VrashHasMacGame() {
    const VrashShellServices* services = gServices.load(std::memory_order_acquire);
    return services && services->hasMacGame && services->hasMacGame();
}

void VrashSuspendShaderWarmerJobs() {
    const VrashShellServices* services = gServices.load(std::memory_order_acquire);
    if (services && services->suspendShaderWarmerJobs && VrashHasMacGame()) services->suspendShaderWarmerJobs();
}

void VrashResumeShaderWarmerJobs() {
    const VrashShellServices* services = gServices.load(std::memory_order_acquire);
    if (services && services->resumeShaderWarmerJobs && VrashHasMacGame()) services->resumeShaderWarmerJobs();
}

}  // namespace Tovrash

void Set_quality_FromRegistry() {
    const Tovrash::VrashShellServices* services = Tovrash::gServices.load(std::memory_order_acquire);
    if (services && services->setQualityFromRegistry) services->setQualityFromRegistry();
}

void Save_quality_ToRegistry() {
    const Tovrash::VrashShellServices* services = Tovrash::gServices.load(std::memory_order_acquire);
    if (services && services->saveQualityToRegistry) services->saveQualityToRegistry();
}
