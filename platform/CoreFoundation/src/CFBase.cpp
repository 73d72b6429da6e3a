// Object runtime, reference counting and allocators.

#include "CFInternal.h"

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

using namespace cfi;

namespace {

constexpr int kMaxClasses = 512;

void* SystemAllocate(CFIndex size, CFOptionFlags, void*) {
    return std::malloc(size > 0 ? static_cast<size_t>(size) : 1);
}
void* SystemReallocate(void* ptr, CFIndex size, CFOptionFlags, void*) {
    return std::realloc(ptr, size > 0 ? static_cast<size_t>(size) : 1);
}
void SystemDeallocate(void* ptr, void*) { std::free(ptr); }

void* NullAllocate(CFIndex, CFOptionFlags, void*) { return nullptr; }
void* NullReallocate(void*, CFIndex, CFOptionFlags, void*) { return nullptr; }
void NullDeallocate(void*, void*) {}

// Built-in allocators live for the process (negative count = immortal).
Allocator sSystemAllocator = {
    {kAllocatorTypeID, nullptr, -1},
    {0, nullptr, nullptr, nullptr, nullptr, SystemAllocate, SystemReallocate, SystemDeallocate, nullptr}};
Allocator sMallocAllocator = {
    {kAllocatorTypeID, nullptr, -1},
    {0, nullptr, nullptr, nullptr, nullptr, SystemAllocate, SystemReallocate, SystemDeallocate, nullptr}};
Allocator sNullAllocator = {
    {kAllocatorTypeID, nullptr, -1},
    {0, nullptr, nullptr, nullptr, nullptr, NullAllocate, NullReallocate, NullDeallocate, nullptr}};
Allocator sUseContextAllocator = {
    {kAllocatorTypeID, nullptr, -1},
    {0, nullptr, nullptr, nullptr, nullptr, SystemAllocate, SystemReallocate, SystemDeallocate, nullptr}};

thread_local CFAllocatorRef tDefaultAllocator = nullptr;

void AllocatorFinalize(CFTypeRef cf) {
    auto* a = static_cast<Allocator*>(const_cast<void*>(cf));
    if (a->context.release) a->context.release(a->context.info);
}

const CFRuntimeClass sAllocatorClass = {"CFAllocator", AllocatorFinalize, nullptr, nullptr, nullptr};

struct ClassTable {
    std::atomic<const CFRuntimeClass*> classes[kMaxClasses] = {};
    std::atomic<CFTypeID> next{kFirstDynamicTypeID};
    std::mutex lock;
};

ClassTable& Classes() {
    static ClassTable* table = [] {
        auto* t = new ClassTable;
        t->classes[kAllocatorTypeID].store(&sAllocatorClass);
        t->classes[kStringTypeID].store(&kStringClass);
        t->classes[kDataTypeID].store(&kDataClass);
        t->classes[kNumberTypeID].store(&kNumberClass);
        t->classes[kBooleanTypeID].store(&kBooleanClass);
        t->classes[kArrayTypeID].store(&kArrayClass);
        t->classes[kDictionaryTypeID].store(&kDictionaryClass);
        return t;
    }();
    return *table;
}

CFRuntimeBase* Base(CFTypeRef cf) { return static_cast<CFRuntimeBase*>(const_cast<void*>(cf)); }

const Allocator* AsAllocator(CFAllocatorRef allocator) { return reinterpret_cast<const Allocator*>(allocator); }

} // namespace

const CFAllocatorRef kCFAllocatorSystemDefault = reinterpret_cast<CFAllocatorRef>(&sSystemAllocator);
const CFAllocatorRef kCFAllocatorMalloc = reinterpret_cast<CFAllocatorRef>(&sMallocAllocator);
const CFAllocatorRef kCFAllocatorNull = reinterpret_cast<CFAllocatorRef>(&sNullAllocator);
const CFAllocatorRef kCFAllocatorUseContext = reinterpret_cast<CFAllocatorRef>(&sUseContextAllocator);

namespace cfi {

CFAllocatorRef ResolveAllocator(CFAllocatorRef allocator) {
    if (allocator == nullptr || allocator == kCFAllocatorUseContext) return CFAllocatorGetDefault();
    return allocator;
}

} // namespace cfi

// ---- runtime ------------------------------------------------------------------

CFTypeID _CFRuntimeRegisterClass(const CFRuntimeClass* cls) {
    ClassTable& table = Classes();
    std::lock_guard<std::mutex> guard(table.lock);
    CFTypeID id = table.next.load();
    if (id >= static_cast<CFTypeID>(kMaxClasses)) {
        std::fprintf(stderr, "CoreFoundation: too many registered classes\n");
        return _kCFRuntimeNotATypeID;
    }
    table.classes[id].store(cls);
    table.next.store(id + 1);
    return id;
}

const CFRuntimeClass* _CFRuntimeGetClassWithTypeID(CFTypeID typeID) {
    if (typeID >= static_cast<CFTypeID>(kMaxClasses)) return nullptr;
    return Classes().classes[typeID].load();
}

CFTypeRef _CFRuntimeCreateInstance(CFAllocatorRef allocator, CFTypeID typeID, CFIndex extraBytes) {
    if (extraBytes < 0 || _CFRuntimeGetClassWithTypeID(typeID) == nullptr) return nullptr;
    allocator = ResolveAllocator(allocator);
    CFIndex size = static_cast<CFIndex>(sizeof(CFRuntimeBase)) + extraBytes;
    void* memory = CFAllocatorAllocate(allocator, size, 0);
    if (memory == nullptr) return nullptr;
    std::memset(memory, 0, static_cast<size_t>(size));
    auto* base = static_cast<CFRuntimeBase*>(memory);
    base->_typeID = typeID;
    base->_allocator = static_cast<CFAllocatorRef>(CFRetain(allocator));
    base->_rc = 1;
    return memory;
}

void _CFRuntimeSetImmortal(CFTypeRef cf) {
    if (cf) std::atomic_ref<int64_t>(Base(cf)->_rc).store(-1, std::memory_order_relaxed);
}

// ---- polymorphic functions ------------------------------------------------------

CFTypeRef CFRetain(CFTypeRef cf) {
    if (cf == nullptr) return nullptr;
    CFRuntimeBase* base = Base(cf);
    std::atomic_ref<int64_t> rc(base->_rc);
    int64_t old = rc.load(std::memory_order_relaxed);
    while (old >= 0 && !rc.compare_exchange_weak(old, old + 1, std::memory_order_relaxed)) {
    }
    return cf;
}

void CFRelease(CFTypeRef cf) {
    if (cf == nullptr) return;
    CFRuntimeBase* base = Base(cf);
    std::atomic_ref<int64_t> rc(base->_rc);
    int64_t old = rc.load(std::memory_order_relaxed);
    do {
        if (old < 0) return; // immortal
        if (old == 0) {
            std::fprintf(stderr, "CoreFoundation: over-release of %p\n", cf);
            std::abort();
        }
    } while (!rc.compare_exchange_weak(old, old - 1, std::memory_order_acq_rel, std::memory_order_relaxed));
    if (old != 1) return;

    const CFRuntimeClass* cls = _CFRuntimeGetClassWithTypeID(base->_typeID);
    if (cls && cls->finalize) cls->finalize(cf);
    CFAllocatorRef allocator = base->_allocator;
    // An allocator made from its own context frees itself through that context.
    if (base->_typeID == kAllocatorTypeID && allocator == nullptr) {
        const Allocator* self = AsAllocator(static_cast<CFAllocatorRef>(cf));
        CFAllocatorDeallocateCallBack dealloc = self->context.deallocate;
        void* info = self->context.info;
        if (dealloc) dealloc(const_cast<void*>(cf), info);
        return;
    }
    CFAllocatorDeallocate(allocator, const_cast<void*>(cf));
    CFRelease(allocator);
}

CFIndex CFGetRetainCount(CFTypeRef cf) {
    if (cf == nullptr) return 0;
    int64_t rc = std::atomic_ref<int64_t>(Base(cf)->_rc).load(std::memory_order_relaxed);
    return rc < 0 ? LONG_MAX : static_cast<CFIndex>(rc);
}

CFTypeID CFGetTypeID(CFTypeRef cf) { return cf ? Base(cf)->_typeID : CFTypeID(_kCFRuntimeNotATypeID); }

CFAllocatorRef CFGetAllocator(CFTypeRef cf) {
    if (cf == nullptr) return kCFAllocatorSystemDefault;
    CFAllocatorRef a = Base(cf)->_allocator;
    return a ? a : kCFAllocatorSystemDefault;
}

Boolean CFEqual(CFTypeRef cf1, CFTypeRef cf2) {
    if (cf1 == cf2) return true;
    if (cf1 == nullptr || cf2 == nullptr) return false;
    if (Base(cf1)->_typeID != Base(cf2)->_typeID) return false;
    const CFRuntimeClass* cls = _CFRuntimeGetClassWithTypeID(Base(cf1)->_typeID);
    return cls && cls->equal ? cls->equal(cf1, cf2) : false;
}

CFHashCode CFHash(CFTypeRef cf) {
    if (cf == nullptr) return 0;
    const CFRuntimeClass* cls = _CFRuntimeGetClassWithTypeID(Base(cf)->_typeID);
    if (cls && cls->hash) return cls->hash(cf);
    return reinterpret_cast<CFHashCode>(cf);
}

CFStringRef CFCopyDescription(CFTypeRef cf) {
    if (cf == nullptr) return nullptr;
    const CFRuntimeClass* cls = _CFRuntimeGetClassWithTypeID(Base(cf)->_typeID);
    if (cls && cls->copyDescription) return cls->copyDescription(cf);
    char text[128];
    std::snprintf(text, sizeof text, "<%s %p [%p]>", cls && cls->className ? cls->className : "CFType", cf,
                  static_cast<const void*>(CFGetAllocator(cf)));
    return CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8);
}

CFStringRef CFCopyTypeIDDescription(CFTypeID typeID) {
    const CFRuntimeClass* cls = _CFRuntimeGetClassWithTypeID(typeID);
    if (cls == nullptr || cls->className == nullptr) return nullptr;
    return CFStringCreateWithCString(nullptr, cls->className, kCFStringEncodingUTF8);
}

// ---- allocators -------------------------------------------------------------------

CFTypeID CFAllocatorGetTypeID(void) { return kAllocatorTypeID; }

CFAllocatorRef CFAllocatorGetDefault(void) {
    return tDefaultAllocator ? tDefaultAllocator : kCFAllocatorSystemDefault;
}

void CFAllocatorSetDefault(CFAllocatorRef allocator) {
    if (allocator == nullptr || allocator == kCFAllocatorUseContext) return;
    if (allocator == tDefaultAllocator) return;
    // The default of a thread is kept for the thread's life (like the original).
    CFRetain(allocator);
    tDefaultAllocator = allocator;
}

CFAllocatorRef CFAllocatorCreate(CFAllocatorRef allocator, CFAllocatorContext* context) {
    if (context == nullptr || context->allocate == nullptr) return nullptr;
    Allocator* result = nullptr;
    if (allocator == kCFAllocatorUseContext) {
        void* memory = context->allocate(static_cast<CFIndex>(sizeof(Allocator)), 0, context->info);
        if (memory == nullptr) return nullptr;
        std::memset(memory, 0, sizeof(Allocator));
        result = static_cast<Allocator*>(memory);
        result->base._typeID = kAllocatorTypeID;
        result->base._allocator = nullptr; // frees itself through its context
        result->base._rc = 1;
    } else {
        result = static_cast<Allocator*>(const_cast<void*>(_CFRuntimeCreateInstance(
            allocator, kAllocatorTypeID, static_cast<CFIndex>(sizeof(Allocator) - sizeof(CFRuntimeBase)))));
        if (result == nullptr) return nullptr;
    }
    result->context = *context;
    if (context->retain) result->context.info = const_cast<void*>(context->retain(context->info));
    return reinterpret_cast<CFAllocatorRef>(result);
}

void* CFAllocatorAllocate(CFAllocatorRef allocator, CFIndex size, CFOptionFlags hint) {
    allocator = ResolveAllocator(allocator);
    if (size <= 0) return nullptr;
    const Allocator* a = AsAllocator(allocator);
    return a->context.allocate(size, hint, a->context.info);
}

void* CFAllocatorReallocate(CFAllocatorRef allocator, void* ptr, CFIndex newsize, CFOptionFlags hint) {
    allocator = ResolveAllocator(allocator);
    const Allocator* a = AsAllocator(allocator);
    if (ptr == nullptr) return newsize > 0 ? a->context.allocate(newsize, hint, a->context.info) : nullptr;
    if (newsize <= 0) {
        if (a->context.deallocate) a->context.deallocate(ptr, a->context.info);
        return nullptr;
    }
    if (a->context.reallocate) return a->context.reallocate(ptr, newsize, hint, a->context.info);
    return nullptr; // cannot grow a block without knowing its size
}

void CFAllocatorDeallocate(CFAllocatorRef allocator, void* ptr) {
    if (ptr == nullptr) return;
    allocator = ResolveAllocator(allocator);
    const Allocator* a = AsAllocator(allocator);
    if (a->context.deallocate) a->context.deallocate(ptr, a->context.info);
}

CFIndex CFAllocatorGetPreferredSizeForSize(CFAllocatorRef allocator, CFIndex size, CFOptionFlags hint) {
    allocator = ResolveAllocator(allocator);
    const Allocator* a = AsAllocator(allocator);
    if (a->context.preferredSize) {
        CFIndex preferred = a->context.preferredSize(size, hint, a->context.info);
        return preferred >= size ? preferred : size;
    }
    return size;
}

void CFAllocatorGetContext(CFAllocatorRef allocator, CFAllocatorContext* context) {
    if (context == nullptr) return;
    *context = AsAllocator(ResolveAllocator(allocator))->context;
}
