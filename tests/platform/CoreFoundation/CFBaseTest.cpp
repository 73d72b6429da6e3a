#include "CoreFoundation/CoreFoundation.h"
#include "CoreFoundation/CFRuntime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

struct Counts {
    std::atomic<int> live{0};
    std::atomic<int> allocations{0};
    std::atomic<int> retained{0};
};

void* CountingAllocate(CFIndex size, CFOptionFlags, void* info) {
    auto* c = static_cast<Counts*>(info);
    ++c->live;
    ++c->allocations;
    return std::malloc(static_cast<size_t>(size));
}
void* CountingReallocate(void* p, CFIndex size, CFOptionFlags, void*) {
    return std::realloc(p, static_cast<size_t>(size));
}
void CountingDeallocate(void* p, void* info) {
    --static_cast<Counts*>(info)->live;
    std::free(p);
}
const void* CountingRetain(const void* info) {
    ++static_cast<Counts*>(const_cast<void*>(info))->retained;
    return info;
}
void CountingRelease(const void* info) { --static_cast<Counts*>(const_cast<void*>(info))->retained; }

CFAllocatorContext Context(Counts& counts) {
    CFAllocatorContext context = {0, &counts, CountingRetain, CountingRelease, nullptr,
                                  CountingAllocate, CountingReallocate, CountingDeallocate, nullptr};
    return context;
}

TEST(CFBase, CustomAllocatorServesObjectsAndLivesAsLongAsThey) {
    Counts counts;
    CFAllocatorContext context = Context(counts);
    CFAllocatorRef allocator = CFAllocatorCreate(nullptr, &context);
    ASSERT_NE(allocator, nullptr);
    EXPECT_EQ(counts.retained, 1);

    CFMutableStringRef s = CFStringCreateMutable(allocator, 0);
    CFStringAppend(s, CFSTR("some text that needs storage"));
    EXPECT_EQ(CFGetAllocator(s), allocator);
    EXPECT_GE(counts.allocations, 2); // the object and its characters
    CFRelease(allocator);             // the string still holds it
    EXPECT_EQ(counts.retained, 1);

    CFStringRef copy = CFStringCreateCopy(CFGetAllocator(s), s); // a mutable source is copied
    CFRelease(s);
    EXPECT_GT(counts.live, 0);
    CFRelease(copy);
    EXPECT_EQ(counts.live, 0);
    EXPECT_EQ(counts.retained, 0); // the allocator went with its last object
}

TEST(CFBase, AllocatorFromItsOwnContext) {
    Counts counts;
    CFAllocatorContext context = Context(counts);
    CFAllocatorRef allocator = CFAllocatorCreate(kCFAllocatorUseContext, &context);
    ASSERT_NE(allocator, nullptr);
    EXPECT_EQ(counts.live, 1); // the allocator itself
    void* block = CFAllocatorAllocate(allocator, 100, 0);
    block = CFAllocatorReallocate(allocator, block, 200, 0);
    CFAllocatorDeallocate(allocator, block);
    CFRelease(allocator);
    EXPECT_EQ(counts.live, 0);
    EXPECT_EQ(counts.retained, 0);
}

TEST(CFBase, DefaultAllocatorAndNullSafety) {
    EXPECT_EQ(CFAllocatorGetDefault(), kCFAllocatorSystemDefault);
    EXPECT_EQ(CFAllocatorAllocate(kCFAllocatorNull, 10, 0), nullptr);
    EXPECT_EQ(CFRetain(nullptr), nullptr);
    CFRelease(nullptr);
    EXPECT_EQ(CFGetRetainCount(nullptr), 0);
    EXPECT_EQ(CFGetTypeID(CFSTR("x")), CFStringGetTypeID());
    EXPECT_EQ(CFGetTypeID(kCFAllocatorSystemDefault), CFAllocatorGetTypeID());
}

TEST(CFBase, ReferenceCountsAreAtomic) {
    CFStringRef s = CFStringCreateWithCString(nullptr, "shared", kCFStringEncodingUTF8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([s] {
            for (int i = 0; i < 20000; ++i) {
                CFRetain(s);
                CFRelease(s);
            }
            CFRetain(s);
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(CFGetRetainCount(s), 9);
    for (int t = 0; t < 9; ++t) CFRelease(s);
}

struct Widget {
    CFRuntimeBase base;
    int value;
};

int gFinalized = 0;

TEST(CFBase, RegisteredClassesGetEqualityHashAndFinalize) {
    static const CFRuntimeClass cls = {
        "Widget",
        [](CFTypeRef) { ++gFinalized; },
        [](CFTypeRef a, CFTypeRef b) -> Boolean {
            return static_cast<const Widget*>(a)->value == static_cast<const Widget*>(b)->value;
        },
        [](CFTypeRef a) -> CFHashCode { return static_cast<CFHashCode>(static_cast<const Widget*>(a)->value); },
        nullptr};
    CFTypeID id = _CFRuntimeRegisterClass(&cls);
    ASSERT_NE(id, static_cast<CFTypeID>(_kCFRuntimeNotATypeID));
    auto make = [id](int v) {
        auto* w = static_cast<Widget*>(const_cast<void*>(
            _CFRuntimeCreateInstance(nullptr, id, sizeof(Widget) - sizeof(CFRuntimeBase))));
        w->value = v;
        return w;
    };
    Widget* a = make(3);
    Widget* b = make(3);
    EXPECT_TRUE(CFEqual(a, b));
    EXPECT_EQ(CFHash(a), 3u);
    EXPECT_FALSE(CFEqual(a, CFSTR("3")));
    CFStringRef description = CFCopyDescription(a);
    EXPECT_GT(CFStringGetLength(description), 0);
    CFRelease(description);
    CFRelease(a);
    CFRelease(b);
    EXPECT_EQ(gFinalized, 2);
}

} // namespace
