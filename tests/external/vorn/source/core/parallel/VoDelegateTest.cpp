#include "core/parallel/VoDelegate.h"

#include <gtest/gtest.h>

#include <string>

#include "core/parallel/VoDelegateMap.h"

namespace vorn {
namespace {

int answer() { return 42; }
int add(int a, int b) { return a + b; }
std::string joinSix(int a, char b, const std::string& c, double d, long e, const char* f) {
    return std::to_string(a) + b + c + std::to_string(static_cast<int>(d)) + std::to_string(e) + f;
}

struct Shape {
    virtual ~Shape() = default;
    virtual int sides(int scale) { return 0 * scale; }
    int id = 7;
    int getId() const { return id; }
};
struct Square : Shape {
    int sides(int scale) override { return 4 * scale; }
};

struct Padding {
    virtual ~Padding() = default;
    long pad[3] = {};
};
// The member lives in a base that is not at offset 0.
struct Counter : Padding {
    int total = 0;
    void bump(int by) { total += by; }
};
struct Extra {
    virtual ~Extra() = default;
    long more = 0;
};
struct Widget : Extra, Counter {};

TEST(VoDelegate, FreeFunctionsAndCopies) {
    VoDelegate0<int> first(&answer);
    VoDelegate0<int> copy = first;
    EXPECT_EQ(first(), 42);
    EXPECT_EQ(copy(), 42);
    EXPECT_TRUE(copy == first);

    VoDelegate2<int, int, int> sum(&add);
    EXPECT_EQ(sum(2, 3), 5);
    EXPECT_FALSE(VoDelegate0<int>(&answer) == VoDelegate0<int>());

    VoDelegate6<int, char, const std::string&, double, long, const char*, std::string> six(&joinSix);
    EXPECT_EQ(six(1, '-', "x", 2.9, 3, "!"), "1-x23!");
}

TEST(VoDelegate, MembersCallTheDynamicType) {
    Square square;
    Shape* shape = &square;
    VoDelegate1<int, int> sides(shape, &Shape::sides);
    EXPECT_EQ(sides(2), 8) << "the override of the object's dynamic type";

    const Shape plain;
    VoDelegate0<int> id(&plain, &Shape::getId);
    EXPECT_EQ(id(), 7);

    Widget widget;
    Counter* counter = &widget;
    VoDelegate1<int, void> bump(counter, &Counter::bump);
    bump(3);
    bump(4);
    EXPECT_EQ(widget.total, 7);
    Counter another;
    EXPECT_TRUE((bump == VoDelegate1<int, void>(counter, &Counter::bump)));
    EXPECT_FALSE((bump == VoDelegate1<int, void>(&another, &Counter::bump)));
}

TEST(VoDelegate, EmptyDelegatesGiveADefault) {
    VoDelegate1<int, int> empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_FALSE(empty);
    EXPECT_EQ(empty(5), 0);
    VoDelegate0<void> nothing;
    nothing();
    Shape* none = nullptr;
    EXPECT_TRUE((VoDelegate1<int, int>(none, &Shape::sides).isEmpty()));
}

// Creators of one family, keyed by class name.
struct Made {
    const char* by;
};
using Creator = VoDelegate2<VoIAllocPool&, const char*, Made*>;
Made madeX1{"x1"}, madeX2{"x2"}, madeA{"a"}, madeB{"b"}, madeC{"c"};
Made* createX1(VoIAllocPool&, const char*) { return &madeX1; }
Made* createX2(VoIAllocPool&, const char*) { return &madeX2; }
Made* createA(VoIAllocPool&, const char*) { return &madeA; }
Made* createB(VoIAllocPool&, const char*) { return &madeB; }
Made* createC(VoIAllocPool&, const char*) { return &madeC; }

struct FamilyTag {};

// Registered before main, as the engine's families are.
const bool registeredX = VoStaticDelegateMap::registerCreator<Creator, FamilyTag>("X", Creator(&createX1));

TEST(VoDelegateMap, RegistersOnceAndCreatesByName) {
    ASSERT_TRUE(registeredX);
    VoDelegateMap<Creator>& map = VoStaticDelegateMap::getDelegateMap<Creator, FamilyTag>();
    EXPECT_EQ(&map, &(VoStaticDelegateMap::getDelegateMap<Creator, FamilyTag>()));
    EXPECT_EQ(&map.getPool(), VoMemorySystem::getSingleton());
    {
        VoErrnoCatch catcher;
        EXPECT_FALSE((VoStaticDelegateMap::registerCreator<Creator, FamilyTag>("X", Creator(&createX2))));
        EXPECT_EQ(catcher.m_errno, VO_EEXIST);
    }
    VoIAllocPool& pool = *VoMemorySystem::getSingleton();
    EXPECT_EQ(map.create("X", pool, "n"), &madeX1) << "the first creator stays";

    for (auto [name, creator] : {std::pair{"b", &createB}, std::pair{"c", &createC}, std::pair{"a", &createA}})
        EXPECT_TRUE((VoStaticDelegateMap::registerCreator<Creator, FamilyTag>(name, Creator(creator))));
    EXPECT_EQ(map.create("bb", pool, "n"), nullptr);
    EXPECT_EQ(map.create("b", pool, "n"), &madeB);
    EXPECT_EQ(map.create("a", pool, "n"), &madeA);
    EXPECT_EQ(map.create("c", pool, "n"), &madeC);
    EXPECT_EQ(map.create(nullptr, pool, "n"), nullptr);
    EXPECT_EQ(map.create("", pool, "n"), nullptr);

    // Another family (the default tag) has its own map.
    EXPECT_EQ(VoStaticDelegateMap::getDelegateMap<Creator>().find("X"), nullptr);
}

}  // namespace
}  // namespace vorn
