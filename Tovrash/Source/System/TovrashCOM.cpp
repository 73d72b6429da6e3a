#include "System/TovrashCOM.h"

namespace Tovrash {

CoCreateMap* gCreateMap = nullptr;

IUnknown::~IUnknown() = default;

ULONG IUnknown::AddRef() {
    return static_cast<ULONG>(mRefCount.fetch_add(1, std::memory_order_relaxed) + 1);
}

ULONG IUnknown::Release() {
    // Every holder's use of the object happens before the destructor that
    // the last release runs.
    LONG previous = mRefCount.fetch_sub(1, std::memory_order_acq_rel);
    if (previous == 1) {
        delete this;
        return 0;
    }
    return static_cast<ULONG>(previous - 1);
}

HRESULT IUnknown::QueryInterface(REFIID, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    return E_NOINTERFACE;
}

void CoRegister(CoCreateFunction factory, REFIID iid) {
    // Registration runs from start-up code, before any thread creates
    // objects, so the map is not locked.
    if (gCreateMap == nullptr) gCreateMap = new CoCreateMap;
    gCreateMap->emplace(iid, factory);
}

HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN, DWORD, REFIID iid, LPVOID* object) {
    if (object == nullptr) return E_POINTER;
    CoCreateFunction factory = nullptr;
    if (gCreateMap != nullptr) {
        auto found = gCreateMap->find(iid);
        if (found == gCreateMap->end()) found = gCreateMap->find(clsid);
        if (found != gCreateMap->end()) factory = found->second;
    }
    IUnknown* made = factory != nullptr ? factory(iid) : nullptr;
    *object = made;
    return made != nullptr ? S_OK : E_NOINTERFACE;
}

HRESULT CoInitializeEx(LPVOID, DWORD) { return S_OK; }

void CoUninitialize() {}

HRESULT PropVariantClear(PROPVARIANT*) { return S_OK; }

}  // namespace Tovrash
