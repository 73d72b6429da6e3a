#include "NSWrappers.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "AppKit/NSFont.h"
#include "AppKit/NSImage.h"
#include "Carbon/Text/CString.h"

// ---- fonts --------------------------------------------------------------------

bool FWGetNSFontMetrics(CFStringRef fontName, double size, FWFontMetric* metric) {
    if (fontName == nullptr || metric == nullptr) {
        return false;
    }
    CString const name(fontName, false);
    if (name.IsEmpty()) {
        return false;
    }
    NSFontMetrics read{};
    if (!NSFontGetMetrics(name.GetUTF8(), size, &read)) {
        return false;
    }
    metric->xHeight = read.xHeight;
    metric->ascender = read.ascender;
    metric->descender = read.descender;
    metric->leading = read.leading;
    return true;
}

// ---- autorelease pools ----------------------------------------------------------

namespace {

struct AutoreleasePool {
    std::vector<std::pair<void*, void (*)(void*)>> objects;
};

void Drain(AutoreleasePool& pool) {
    // Releasing may autorelease more into the same pool.
    while (!pool.objects.empty()) {
        auto batch = std::move(pool.objects);
        pool.objects.clear();
        for (auto& [object, release] : batch) {
            release(object);
        }
    }
}

struct PoolStack {
    std::vector<AutoreleasePool*> pools;
    ~PoolStack() {
        while (!pools.empty()) {
            Drain(*pools.back());
            delete pools.back();
            pools.pop_back();
        }
    }
};

thread_local PoolStack tPools;

} // namespace

void* FWCreateAutoreleasePool() {
    auto* pool = new AutoreleasePool;
    tPools.pools.push_back(pool);
    return pool;
}

void FWDeleteAutoreleasePool(void* pool) {
    if (pool == nullptr) {
        return;
    }
    auto& pools = tPools.pools;
    auto const it = std::find(pools.begin(), pools.end(), static_cast<AutoreleasePool*>(pool));
    if (it == pools.end()) {
        // Another thread's pool, or one already deleted: touching it would
        // race with its owner or free it twice.
        std::fprintf(stderr, "FWDeleteAutoreleasePool: pool %p does not belong to this thread\n", pool);
        return;
    }
    // Deleting an outer pool drains and deletes the pools inside it first.
    while (!pools.empty()) {
        AutoreleasePool* top = pools.back();
        Drain(*top);
        pools.pop_back();
        delete top;
        if (top == pool) {
            break;
        }
    }
}

bool FWAutorelease(void* object, void (*release)(void*)) {
    if (release == nullptr || tPools.pools.empty()) {
        return false;
    }
    tPools.pools.back()->objects.emplace_back(object, release);
    return true;
}

// ---- registered defaults ------------------------------------------------------------

namespace {

std::mutex gDefaultsMutex;

std::map<std::string, std::string>& RegisteredDefaults() {
    static auto* defaults = new std::map<std::string, std::string>;
    return *defaults;
}

} // namespace

void FWRegisterDefault(std::string const& key, std::string const& value) {
    std::lock_guard<std::mutex> lock(gDefaultsMutex);
    RegisteredDefaults()[key] = value;
}

bool FWGetRegisteredDefault(std::string const& key, std::string& value) {
    std::lock_guard<std::mutex> lock(gDefaultsMutex);
    auto const& defaults = RegisteredDefaults();
    auto const it = defaults.find(key);
    if (it == defaults.end()) {
        return false;
    }
    value = it->second;
    return true;
}

void FWDisableMomentumScrolling() {
    void* pool = FWCreateAutoreleasePool();
    FWRegisterDefault("AppleMomentumScrollSupported", "NO");
    FWDeleteAutoreleasePool(pool);
}

// ---- images ---------------------------------------------------------------------

CGImageRef GetCGImageRefFromNSImage(NSImage* image) {
    return image ? image->CGImageForProposedRect(nullptr, nullptr, nullptr) : nullptr;
}
