#include "Social/COskelNetManager.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace {
std::mutex& CreationLock() {
    static std::mutex lock;
    return lock;
}
}  // namespace

std::atomic<COskelNetManager*> COskelNetManager::sInstance{nullptr};

void COskelNetManager::Create(const OskelNetDelivery_t& delivery) {
    std::lock_guard guard(CreationLock());
    if (sInstance.load()) return;
    OskelNetCore::Init();
    auto* manager = new COskelNetManager(delivery);
    sInstance.store(manager);
    OskelNetUser::SetUseKeychains(true);
    OskelNetUser::AddListener(manager);
}

void COskelNetManager::Destroy() {
    std::lock_guard guard(CreationLock());
    COskelNetManager* manager = sInstance.exchange(nullptr);
    if (!manager) return;
    delete manager;
    OskelNetCore::Shutdown();
}

COskelNetManager::~COskelNetManager() { OskelNetUser::RemoveListener(this); }

void COskelNetManager::LogoutAndWait(double timeout) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    while (OskelNetUser::IsLoggedIn() && std::chrono::steady_clock::now() < end) {
        OskelNetCore::Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
