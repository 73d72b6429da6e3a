#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "VoContainerTestPool.h"
#include "core/kernel/VoAggregatedObject.h"
#include "core/memory/VoMemorySystem.h"

using namespace vorn;

namespace {

VoIAllocPool& pool() { return *VoMemorySystem::getSingleton(); }

struct Animal {
    static const VoClassID s_baseClassID;
};
struct Dog : Animal {
    static const VoClassID s_baseClassID;
};
struct Puppy : Dog {
    static const VoClassID s_classID;
    int tag = 0;
};
struct Cat : Animal {
    static const VoClassID s_classID;
};
const VoClassID Animal::s_baseClassID(nullptr, "Animal");
const VoClassID Dog::s_baseClassID(&Animal::s_baseClassID, "Dog");
const VoClassID Puppy::s_classID(&Dog::s_baseClassID, nullptr);
const VoClassID Cat::s_classID(&Animal::s_baseClassID, nullptr);

template <class T>
std::vector<T*> all(const VoAggregatedObject& object, bool recursive) {
    std::vector<T*> out;
    for (T* found : object.objects<T>(recursive)) out.push_back(found);
    return out;
}

}  // namespace

TEST(VoClassID, IsTypeOfWalksTheParentChain) {
    EXPECT_TRUE(Puppy::s_classID.isTypeOf(Puppy::s_classID));
    EXPECT_TRUE(Puppy::s_classID.isTypeOf(Dog::s_baseClassID));
    EXPECT_TRUE(Puppy::s_classID.isTypeOf(Animal::s_baseClassID));
    EXPECT_FALSE(Dog::s_baseClassID.isTypeOf(Puppy::s_classID));
    EXPECT_FALSE(Puppy::s_classID.isTypeOf(Cat::s_classID));
    // Same parent, different object: a different class.
    const VoClassID lookalike(&Dog::s_baseClassID, "Puppy");
    EXPECT_FALSE(Puppy::s_classID.isTypeOf(lookalike));
}

TEST(VoAggregatedObject, ObjectsAreFoundByEveryAncestorAndRemovedFromAll) {
    VoAggregatedObject object(pool());
    Puppy puppy;
    object.addObject(&Puppy::s_classID, &puppy);
    EXPECT_EQ(object.getRegistry().size(), 3u);
    EXPECT_EQ(object.findFirst<Puppy>(false), &puppy);
    EXPECT_EQ(object.findFirst<Dog>(false), static_cast<Dog*>(&puppy));
    EXPECT_EQ(object.findFirst<Animal>(false), static_cast<Animal*>(&puppy));
    EXPECT_EQ(object.findFirst<Cat>(true), nullptr);

    object.addObject(&Cat::s_classID, nullptr);
    EXPECT_EQ(object.getRegistry().size(), 3u);

    EXPECT_TRUE(object.removeObject(&Puppy::s_classID, &puppy));
    EXPECT_EQ(object.getRegistry().size(), 0u);
    EXPECT_EQ(object.findFirst<Animal>(false), nullptr);
    EXPECT_FALSE(object.removeObject(&Puppy::s_classID, &puppy));
}

TEST(VoAggregatedObject, RemovalWithAnAncestorGoneStillRemovesTheRest) {
    VoAggregatedObject object(pool());
    Puppy puppy;
    Cat cat;
    object.addObject(&Puppy::s_classID, &puppy);
    object.addObject(&Cat::s_classID, &cat);
    // The Dog and Animal levels of the puppy go.
    EXPECT_TRUE(object.removeObject(&Dog::s_baseClassID, &puppy));
    EXPECT_EQ(object.getRegistry().size(), 3u);  // puppy, cat, cat's animal
    EXPECT_FALSE(object.removeObject(&Puppy::s_classID, &puppy));
    EXPECT_EQ(object.getRegistry().size(), 2u);
    EXPECT_EQ(object.findFirst<Animal>(false), static_cast<Animal*>(&cat));
}

TEST(VoAggregatedObject, RecursiveIterationVisitsTheOuterLevelFirstAndStopsAtFiveLevels) {
    VoAggregatedObject outer(pool());
    Puppy first, second, inner1, inner2;
    first.tag = 1;
    second.tag = 2;
    inner1.tag = 3;
    inner2.tag = 4;
    VoAggregatedObject nested(pool());
    nested.addObject(&Puppy::s_classID, &inner1);
    outer.addObject(&VoAggregatedObject::s_baseClassID, &nested);
    outer.addObject(&Puppy::s_classID, &first);
    outer.addObject(&Puppy::s_classID, &second);
    nested.addObject(&Puppy::s_classID, &inner2);

    std::vector<int> tags;
    for (Puppy* p : all<Puppy>(outer, true)) tags.push_back(p->tag);
    ASSERT_EQ(tags.size(), 4u);
    EXPECT_TRUE((tags[0] == 1 && tags[1] == 2) || (tags[0] == 2 && tags[1] == 1));
    EXPECT_TRUE((tags[2] == 3 && tags[3] == 4) || (tags[2] == 4 && tags[3] == 3));
    EXPECT_EQ(all<Puppy>(outer, false).size(), 2u);
    EXPECT_EQ(all<Animal>(outer, true).size(), 4u);

    // Six levels deep: one object at each; the sixth is never reached.
    std::vector<std::unique_ptr<VoAggregatedObject>> chain;
    std::vector<Puppy> puppies(6);
    for (int level = 0; level < 6; ++level) {
        chain.push_back(std::make_unique<VoAggregatedObject>(pool()));
        puppies[level].tag = level + 1;
        chain.back()->addObject(&Puppy::s_classID, &puppies[level]);
        if (level > 0) chain[level - 1]->addObject(&VoAggregatedObject::s_baseClassID, chain[level].get());
    }
    std::vector<int> depthTags;
    for (Puppy* p : all<Puppy>(*chain[0], true)) depthTags.push_back(p->tag);
    EXPECT_EQ(depthTags, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(VoAggregatedObject, WithoutItsTableNothingIsEverRegistered) {
    test::FailingPool failing;
    failing.failAfter(0);
    VoErrnoCatch caught;
    VoAggregatedObject object(failing);
    EXPECT_EQ(caught.m_errno, VO_ENOMEM);
    failing.neverFail();
    Puppy puppy;
    object.addObject(&Puppy::s_classID, &puppy);
    EXPECT_EQ(object.getRegistry().size(), 0u);
    EXPECT_EQ(object.findFirst<Puppy>(true), nullptr);
}
