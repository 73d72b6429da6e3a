#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <thread>
#include <vector>

#include "System/TovrashCOM.h"
#include "TovrashWindows.h"

namespace {

std::atomic<int> gDestroyed{0};

class Counted : public IUnknown {
public:
    ~Counted() override { gDestroyed.fetch_add(1); }
    LONG Count() const { return mRefCount.load(); }
};

// The slot a virtual member function occupies (Itanium ABI: a virtual
// member pointer holds 1 + its byte offset in the table).
template <typename F>
std::ptrdiff_t SlotOf(F member) {
    struct Raw {
        std::ptrdiff_t pointer;
        std::ptrdiff_t adjust;
    } raw;
    static_assert(sizeof(F) == sizeof(Raw));
    std::memcpy(&raw, &member, sizeof(raw));
    return (raw.pointer - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
}

TEST(TovrashCOM, TableStartsWithDestructorsThenAddRefReleaseQueryInterface) {
    // Emulated interfaces are built against this layout.
    EXPECT_EQ(SlotOf(&IUnknown::AddRef), 2);
    EXPECT_EQ(SlotOf(&IUnknown::Release), 3);
    EXPECT_EQ(SlotOf(&IUnknown::QueryInterface), 4);
    EXPECT_EQ(sizeof(IUnknown), 16u);  // table pointer, then the 32-bit count
}

TEST(TovrashCOM, ReleaseOfUnheldObjectGivesMinusOneAndDestroysNothing) {
    gDestroyed = 0;
    auto* object = new Counted;
    EXPECT_EQ(object->Release(), 0xFFFFFFFFu);
    EXPECT_EQ(gDestroyed.load(), 0);
    EXPECT_EQ(object->AddRef(), 0u);
    EXPECT_EQ(object->AddRef(), 1u);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(gDestroyed.load(), 1);
}

TEST(TovrashCOM, AddRefReleaseCountAndLastReleaseDestroys) {
    gDestroyed = 0;
    auto* object = new Counted;
    EXPECT_EQ(object->AddRef(), 1u);
    EXPECT_EQ(object->AddRef(), 2u);
    EXPECT_EQ(object->Release(), 1u);
    EXPECT_EQ(gDestroyed.load(), 0);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(gDestroyed.load(), 1);
}

// With a plain count, concurrent increments and decrements lose updates:
// the object dies early (a use after free) or never.
TEST(TovrashCOM, CountsStayExactUnderManyThreads) {
    gDestroyed = 0;
    auto* object = new Counted;
    object->AddRef();
    constexpr int kThreads = 8;
    constexpr int kRounds = 20000;
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            while (!go.load()) std::this_thread::yield();
            for (int i = 0; i < kRounds; ++i) {
                object->AddRef();
                object->Release();
            }
        });
    }
    go = true;
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(object->Count(), 1);
    EXPECT_EQ(gDestroyed.load(), 0);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(gDestroyed.load(), 1);
}

// Holders on many threads release together: exactly one of them destroys,
// after every other holder is done with the object.
TEST(TovrashCOM, ConcurrentLastReleasesDestroyOnce) {
    constexpr int kThreads = 8;
    for (int round = 0; round < 200; ++round) {
        gDestroyed = 0;
        auto* object = new Counted;
        for (int t = 0; t < kThreads; ++t) object->AddRef();
        std::atomic<int> zeros{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&] {
                if (object->Release() == 0) zeros.fetch_add(1);
            });
        for (auto& thread : threads) thread.join();
        ASSERT_EQ(zeros.load(), 1);
        ASSERT_EQ(gDestroyed.load(), 1);
    }
}

TEST(TovrashCOM, DefaultQueryInterfaceClearsOutputAndRefuses) {
    Counted object;
    void* out = &object;
    EXPECT_EQ(object.QueryInterface(IID_IUnknown, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(object.QueryInterface(IID_IUnknown, nullptr), E_POINTER);
    EXPECT_EQ(object.Count(), 0);  // no reference taken
}

// ---- Registry ----------------------------------------------------------------

// Each test uses its own ids: the registry lives for the whole process.
constexpr GUID MakeId(std::uint32_t first, std::uint8_t last) {
    return {first, 0x1234, 0x5678, {0x9A, 0xBC, 0xDE, 0xF0, 0x11, 0x22, 0x33, last}};
}

GUID gRequested;
int gFactoryA = 0, gFactoryB = 0;

IUnknown* FactoryA(REFIID iid) {
    gRequested = iid;
    ++gFactoryA;
    auto* object = new Counted;
    object->AddRef();
    return object;
}
IUnknown* FactoryB(REFIID) {
    ++gFactoryB;
    return new Counted;
}
IUnknown* FactoryNull(REFIID) { return nullptr; }

TEST(TovrashCOM, CreateByClassAndInterfaceCallsFactoryWithInterfaceId) {
    constexpr IID iid = MakeId(0xC0C00001, 1);
    constexpr CLSID clsid = MakeId(0xC0C00001, 2);
    CoRegister(&FactoryA, iid);
    ASSERT_NE(gCreateMap, nullptr);

    gFactoryA = 0;
    void* out = nullptr;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, &out), S_OK);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(gFactoryA, 1);
    EXPECT_TRUE(IsEqualGUID(gRequested, iid));
    EXPECT_EQ(static_cast<IUnknown*>(out)->Release(), 0u);
}

TEST(TovrashCOM, ClassIdIsLookedUpWhenInterfaceIdIsNotRegistered) {
    constexpr CLSID clsid = MakeId(0xC0C00002, 1);
    constexpr IID iid = MakeId(0xC0C00002, 2);
    constexpr IID other = MakeId(0xC0C00002, 3);
    CoRegister(&FactoryA, clsid);
    CoRegister(&FactoryB, other);

    gFactoryA = gFactoryB = 0;
    void* out = nullptr;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, &out), S_OK);
    EXPECT_EQ(gFactoryA, 1);
    EXPECT_TRUE(IsEqualGUID(gRequested, iid));  // the factory still gets the interface asked for
    static_cast<IUnknown*>(out)->Release();

    // The interface id wins over the class id.
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, other, &out), S_OK);
    EXPECT_EQ(gFactoryB, 1);
    EXPECT_EQ(gFactoryA, 1);
    delete static_cast<IUnknown*>(out);
}

TEST(TovrashCOM, FirstRegistrationStays) {
    constexpr IID iid = MakeId(0xC0C00003, 1);
    CoRegister(&FactoryA, iid);
    CoRegister(&FactoryB, iid);
    EXPECT_EQ(gCreateMap->at(iid), &FactoryA);
}

TEST(TovrashCOM, UnregisteredOrEmptyFactoryGivesNullAndNoInterface) {
    constexpr IID unknown = MakeId(0xC0C00004, 1);
    constexpr IID empty = MakeId(0xC0C00004, 2);
    CoRegister(&FactoryNull, empty);
    int marker = 0;
    void* out = &marker;
    EXPECT_EQ(CoCreateInstance(unknown, nullptr, CLSCTX_ALL, unknown, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    out = &marker;
    EXPECT_EQ(CoCreateInstance(unknown, nullptr, CLSCTX_ALL, empty, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);

    gFactoryA = 0;
    constexpr IID iid = MakeId(0xC0C00004, 3);
    CoRegister(&FactoryA, iid);
    EXPECT_EQ(CoCreateInstance(iid, nullptr, CLSCTX_ALL, iid, nullptr), E_POINTER);
    EXPECT_EQ(gFactoryA, 0);  // nothing made that could not be handed back
}

TEST(TovrashCOM, GuidsDifferingOnlyInLastByteAreDifferentKeys) {
    constexpr IID a = MakeId(0xC0C00005, 0x01);
    constexpr IID b = MakeId(0xC0C00005, 0x02);
    CoRegister(&FactoryA, a);
    CoRegister(&FactoryB, b);
    EXPECT_EQ(gCreateMap->at(a), &FactoryA);
    EXPECT_EQ(gCreateMap->at(b), &FactoryB);
    EXPECT_FALSE(IsEqualGUID(a, b));
}

TEST(TovrashCOM, GuidOrderIsFieldByFieldUnsigned) {
    LtGUID less;
    GUID low = MakeId(1, 0x7F), high = MakeId(1, 0x80);
    EXPECT_TRUE(less(low, high));  // Data4 bytes compare unsigned
    EXPECT_FALSE(less(high, low));
    EXPECT_FALSE(less(low, low));
    GUID big = MakeId(0x80000000u, 0), small = MakeId(0x7FFFFFFF, 0xFF);
    EXPECT_TRUE(less(small, big));  // Data1 unsigned, and before Data4
    GUID byData3 = low;
    byData3.Data3 = 0x5679;
    byData3.Data4[0] = 0;
    EXPECT_TRUE(less(high, byData3));  // Data3 before Data4
}

TEST(TovrashCOM, EntryPointsThatDoNothing) {
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    CoUninitialize();
    PROPVARIANT variant{};
    variant.vt = VT_UI4;
    variant.ulVal = 42;
    EXPECT_EQ(PropVariantClear(&variant), S_OK);
    EXPECT_EQ(variant.vt, VT_UI4);
    EXPECT_EQ(variant.ulVal, 42u);
}

}  // namespace
