// Dictionaries: entries in insertion order plus an open-addressing index.

#include "CFInternal.h"
#include "CoreFoundation/CFDictionary.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace cfi;

namespace {
struct Entry {
    const void* key;
    const void* value;
    CFHashCode hash;
    bool alive;
};
} // namespace

struct __CFDictionary {
    CFRuntimeBase base;
    Entry* entries;       // insertion order; removed entries stay as dead ones until the next rebuild
    CFIndex used;         // entries[0, used)
    CFIndex live;
    CFIndex entryCapacity;
    int64_t* buckets;     // -1 empty, else an entry index
    CFIndex bucketCount;  // power of two, or 0
    CFDictionaryKeyCallBacks keyCallBacks;
    CFDictionaryValueCallBacks valueCallBacks;
    bool isMutable;
};

namespace {

const void* TypeRetain(CFAllocatorRef, const void* value) { return CFRetain(value); }
void TypeRelease(CFAllocatorRef, const void* value) { CFRelease(value); }
const void* CopyStringRetain(CFAllocatorRef allocator, const void* value) {
    if (value && CFGetTypeID(value) == CFStringGetTypeID()) {
        return CFStringCreateCopy(allocator, static_cast<CFStringRef>(value));
    }
    return CFRetain(value);
}

using Dict = __CFDictionary;

CFHashCode KeyHash(const Dict* d, const void* key) {
    return d->keyCallBacks.hash ? d->keyCallBacks.hash(key) : reinterpret_cast<CFHashCode>(key) >> 3;
}
bool KeyEqual(const Dict* d, const void* a, const void* b) {
    return a == b || (d->keyCallBacks.equal && d->keyCallBacks.equal(a, b));
}
bool ValueEqual(const Dict* d, const void* a, const void* b) {
    return a == b || (d->valueCallBacks.equal && d->valueCallBacks.equal(a, b));
}
const void* RetainKey(const Dict* d, const void* k) {
    return d->keyCallBacks.retain ? d->keyCallBacks.retain(d->base._allocator, k) : k;
}
const void* RetainValue(const Dict* d, const void* v) {
    return d->valueCallBacks.retain ? d->valueCallBacks.retain(d->base._allocator, v) : v;
}
void ReleaseKey(const Dict* d, const void* k) {
    if (d->keyCallBacks.release) d->keyCallBacks.release(d->base._allocator, k);
}
void ReleaseValue(const Dict* d, const void* v) {
    if (d->valueCallBacks.release) d->valueCallBacks.release(d->base._allocator, v);
}

void* Allocate(const Dict* d, void* old, CFIndex bytes) {
    void* block = CFAllocatorReallocate(d->base._allocator, old, bytes, 0);
    if (block == nullptr) {
        std::fprintf(stderr, "CoreFoundation: out of memory growing a dictionary\n");
        std::abort();
    }
    return block;
}

// Compacts the entries and rebuilds the index with room for at least `need` live entries.
void Rebuild(Dict* d, CFIndex need) {
    CFIndex w = 0;
    for (CFIndex r = 0; r < d->used; ++r) {
        if (d->entries[r].alive) d->entries[w++] = d->entries[r];
    }
    d->used = w;
    if (need > d->entryCapacity) {
        CFIndex capacity = std::max<CFIndex>({need, d->entryCapacity * 2, 8});
        d->entries = static_cast<Entry*>(Allocate(d, d->entries, capacity * CFIndex(sizeof(Entry))));
        d->entryCapacity = capacity;
    }
    CFIndex buckets = 16;
    while (buckets < d->entryCapacity * 2) buckets *= 2;
    if (buckets != d->bucketCount) {
        d->buckets = static_cast<int64_t*>(Allocate(d, d->buckets, buckets * CFIndex(sizeof(int64_t))));
        d->bucketCount = buckets;
    }
    std::memset(d->buckets, 0xFF, static_cast<size_t>(d->bucketCount) * sizeof(int64_t));
    for (CFIndex i = 0; i < d->used; ++i) {
        CFIndex b = static_cast<CFIndex>(d->entries[i].hash & static_cast<CFHashCode>(d->bucketCount - 1));
        while (d->buckets[b] >= 0) b = (b + 1) & (d->bucketCount - 1);
        d->buckets[b] = i;
    }
}

// Index of the live entry for the key, or -1.
CFIndex Find(const Dict* d, const void* key, CFHashCode hash) {
    if (d->bucketCount == 0) return -1;
    CFIndex b = static_cast<CFIndex>(hash & static_cast<CFHashCode>(d->bucketCount - 1));
    for (CFIndex probes = 0; probes < d->bucketCount; ++probes) {
        int64_t e = d->buckets[b];
        if (e < 0) return -1;
        const Entry& entry = d->entries[e];
        if (entry.alive && entry.hash == hash && KeyEqual(d, entry.key, key)) return static_cast<CFIndex>(e);
        b = (b + 1) & (d->bucketCount - 1);
    }
    return -1;
}

void Insert(Dict* d, const void* key, const void* value, CFHashCode hash) {
    if (d->used + 1 > d->entryCapacity || (d->used + 1) * 2 > d->bucketCount) Rebuild(d, d->live + 1);
    CFIndex i = d->used++;
    d->entries[i] = {RetainKey(d, key), RetainValue(d, value), hash, true};
    ++d->live;
    CFIndex b = static_cast<CFIndex>(hash & static_cast<CFHashCode>(d->bucketCount - 1));
    while (d->buckets[b] >= 0) b = (b + 1) & (d->bucketCount - 1);
    d->buckets[b] = i;
}

void DictFinalize(CFTypeRef cf) {
    auto* d = static_cast<Dict*>(const_cast<void*>(cf));
    for (CFIndex i = 0; i < d->used; ++i) {
        if (!d->entries[i].alive) continue;
        ReleaseKey(d, d->entries[i].key);
        ReleaseValue(d, d->entries[i].value);
    }
    CFAllocatorDeallocate(d->base._allocator, d->entries);
    CFAllocatorDeallocate(d->base._allocator, d->buckets);
}

Boolean DictEqual(CFTypeRef x, CFTypeRef y) {
    auto* a = static_cast<const Dict*>(x);
    auto* b = static_cast<const Dict*>(y);
    if (a->live != b->live) return false;
    for (CFIndex i = 0; i < a->used; ++i) {
        const Entry& e = a->entries[i];
        if (!e.alive) continue;
        CFIndex j = Find(b, e.key, KeyHash(b, e.key));
        if (j < 0 || !ValueEqual(a, e.value, b->entries[j].value)) return false;
    }
    return true;
}

CFHashCode DictHash(CFTypeRef cf) { return static_cast<CFHashCode>(static_cast<const Dict*>(cf)->live); }

Dict* NewDict(CFAllocatorRef allocator, const CFDictionaryKeyCallBacks* keys, const CFDictionaryValueCallBacks* values,
              bool isMutable) {
    auto* d = static_cast<Dict*>(const_cast<void*>(
        _CFRuntimeCreateInstance(allocator, kDictionaryTypeID, sizeof(Dict) - sizeof(CFRuntimeBase))));
    if (d == nullptr) return nullptr;
    if (keys) d->keyCallBacks = *keys;
    if (values) d->valueCallBacks = *values;
    d->isMutable = isMutable;
    return d;
}

bool CheckMutable(CFMutableDictionaryRef d, const char* function) {
    if (d == nullptr || !d->isMutable) {
        std::fprintf(stderr, "CoreFoundation: %s on an immutable or null dictionary\n", function);
        return false;
    }
    return true;
}

enum class Mode { Add, Set, Replace };

void Put(Dict* d, const void* key, const void* value, Mode mode) {
    CFHashCode hash = KeyHash(d, key);
    CFIndex i = Find(d, key, hash);
    if (i < 0) {
        if (mode != Mode::Replace) Insert(d, key, value, hash);
        return;
    }
    if (mode == Mode::Add) return;
    const void* retained = RetainValue(d, value);
    ReleaseValue(d, d->entries[i].value);
    d->entries[i].value = retained;
}

Dict* CopyInto(Dict* d, CFDictionaryRef source) {
    if (d == nullptr || source == nullptr) return d;
    for (CFIndex i = 0; i < source->used; ++i) {
        if (source->entries[i].alive) Put(d, source->entries[i].key, source->entries[i].value, Mode::Set);
    }
    return d;
}

} // namespace

namespace cfi {
const CFRuntimeClass kDictionaryClass = {"CFDictionary", DictFinalize, DictEqual, DictHash, nullptr};
}

const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks = {0, TypeRetain, TypeRelease, CFCopyDescription,
                                                                CFEqual, CFHash};
const CFDictionaryKeyCallBacks kCFCopyStringDictionaryKeyCallBacks = {0, CopyStringRetain, TypeRelease,
                                                                      CFCopyDescription, CFEqual, CFHash};
const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks = {0, TypeRetain, TypeRelease, CFCopyDescription,
                                                                    CFEqual};

CFTypeID CFDictionaryGetTypeID(void) { return kDictionaryTypeID; }

CFDictionaryRef CFDictionaryCreate(CFAllocatorRef allocator, const void** keys, const void** values, CFIndex numValues,
                                   const CFDictionaryKeyCallBacks* keyCallBacks,
                                   const CFDictionaryValueCallBacks* valueCallBacks) {
    if (numValues < 0 || (numValues > 0 && (keys == nullptr || values == nullptr))) return nullptr;
    Dict* d = NewDict(allocator, keyCallBacks, valueCallBacks, false);
    if (d == nullptr) return nullptr;
    for (CFIndex i = 0; i < numValues; ++i) Put(d, keys[i], values[i], Mode::Set);
    return d;
}

CFDictionaryRef CFDictionaryCreateCopy(CFAllocatorRef allocator, CFDictionaryRef theDict) {
    if (theDict == nullptr) return nullptr;
    return CopyInto(NewDict(allocator, &theDict->keyCallBacks, &theDict->valueCallBacks, false), theDict);
}

CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef allocator, CFIndex,
                                                 const CFDictionaryKeyCallBacks* keyCallBacks,
                                                 const CFDictionaryValueCallBacks* valueCallBacks) {
    return NewDict(allocator, keyCallBacks, valueCallBacks, true);
}

CFMutableDictionaryRef CFDictionaryCreateMutableCopy(CFAllocatorRef allocator, CFIndex, CFDictionaryRef theDict) {
    return CopyInto(NewDict(allocator, theDict ? &theDict->keyCallBacks : nullptr,
                            theDict ? &theDict->valueCallBacks : nullptr, true),
                    theDict);
}

CFIndex CFDictionaryGetCount(CFDictionaryRef theDict) { return theDict ? theDict->live : 0; }

Boolean CFDictionaryGetValueIfPresent(CFDictionaryRef theDict, const void* key, const void** value) {
    if (theDict == nullptr) return false;
    CFIndex i = Find(theDict, key, KeyHash(theDict, key));
    if (i < 0) return false;
    if (value) *value = theDict->entries[i].value;
    return true;
}

const void* CFDictionaryGetValue(CFDictionaryRef theDict, const void* key) {
    const void* value = nullptr;
    return CFDictionaryGetValueIfPresent(theDict, key, &value) ? value : nullptr;
}

Boolean CFDictionaryContainsKey(CFDictionaryRef theDict, const void* key) {
    return CFDictionaryGetValueIfPresent(theDict, key, nullptr);
}

Boolean CFDictionaryContainsValue(CFDictionaryRef theDict, const void* value) {
    if (theDict == nullptr) return false;
    for (CFIndex i = 0; i < theDict->used; ++i) {
        if (theDict->entries[i].alive && ValueEqual(theDict, theDict->entries[i].value, value)) return true;
    }
    return false;
}

void CFDictionaryGetKeysAndValues(CFDictionaryRef theDict, const void** keys, const void** values) {
    if (theDict == nullptr) return;
    CFIndex n = 0;
    for (CFIndex i = 0; i < theDict->used; ++i) {
        if (!theDict->entries[i].alive) continue;
        if (keys) keys[n] = theDict->entries[i].key;
        if (values) values[n] = theDict->entries[i].value;
        ++n;
    }
}

void CFDictionaryApplyFunction(CFDictionaryRef theDict, CFDictionaryApplierFunction applier, void* context) {
    if (theDict == nullptr || applier == nullptr) return;
    for (CFIndex i = 0; i < theDict->used; ++i) {
        if (theDict->entries[i].alive) applier(theDict->entries[i].key, theDict->entries[i].value, context);
    }
}

void CFDictionaryAddValue(CFMutableDictionaryRef theDict, const void* key, const void* value) {
    if (CheckMutable(theDict, "CFDictionaryAddValue")) Put(theDict, key, value, Mode::Add);
}

void CFDictionarySetValue(CFMutableDictionaryRef theDict, const void* key, const void* value) {
    if (CheckMutable(theDict, "CFDictionarySetValue")) Put(theDict, key, value, Mode::Set);
}

void CFDictionaryReplaceValue(CFMutableDictionaryRef theDict, const void* key, const void* value) {
    if (CheckMutable(theDict, "CFDictionaryReplaceValue")) Put(theDict, key, value, Mode::Replace);
}

void CFDictionaryRemoveValue(CFMutableDictionaryRef theDict, const void* key) {
    if (!CheckMutable(theDict, "CFDictionaryRemoveValue")) return;
    CFIndex i = Find(theDict, key, KeyHash(theDict, key));
    if (i < 0) return;
    Entry old = theDict->entries[i];
    theDict->entries[i].alive = false; // stays in the index as a tombstone
    --theDict->live;
    ReleaseKey(theDict, old.key);
    ReleaseValue(theDict, old.value);
}

void CFDictionaryRemoveAllValues(CFMutableDictionaryRef theDict) {
    if (!CheckMutable(theDict, "CFDictionaryRemoveAllValues")) return;
    CFIndex used = theDict->used;
    Entry* entries = theDict->entries;
    theDict->used = 0;
    theDict->live = 0;
    if (theDict->bucketCount) std::memset(theDict->buckets, 0xFF, static_cast<size_t>(theDict->bucketCount) * 8);
    for (CFIndex i = 0; i < used; ++i) {
        if (!entries[i].alive) continue;
        ReleaseKey(theDict, entries[i].key);
        ReleaseValue(theDict, entries[i].value);
    }
}
