#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "binding/VoRegistry.h"

namespace {

using vorn::VoProperty;
using vorn::VoRegistry;

// An owner as the render task is one: a fixed pool and its free list.
struct Owner {
    explicit Owner(std::uint32_t count) : records(count), freeList(nullptr), registry(&freeList) {
        for (VoProperty& record : records) record.clear();
        freeList = count ? records.front().initPool(count) : nullptr;
    }
    ~Owner() { registry.delAllProperties(); }

    std::size_t freeCount() const {
        std::size_t n = 0;
        for (VoProperty* p = freeList; p; p = p->getParent()) ++n;
        return n;
    }

    std::vector<VoProperty> records;
    VoProperty* freeList;
    VoRegistry registry;
};

// Height of the subtree; fails the test on a wrong link, order or balance.
int CheckSubtree(const VoProperty* node, const VoProperty* parent, std::vector<std::string>& names) {
    if (!node) return 0;
    EXPECT_EQ(node->getParent(), parent);
    const int left = CheckSubtree(node->getLeft(), node, names);
    if (!names.empty()) {
        EXPECT_LT(names.back(), node->getName());
    }
    names.push_back(node->getName());
    const int right = CheckSubtree(node->getRight(), node, names);
    EXPECT_EQ(node->getBalance(), right - left) << node->getName();
    EXPECT_LE(std::abs(right - left), 1) << node->getName();
    return 1 + std::max(left, right);
}

std::vector<std::string> CheckTree(const VoRegistry& registry) {
    std::vector<std::string> names;
    CheckSubtree(registry.getRoot(), nullptr, names);
    return names;
}

TEST(VoRegistry, ThreeNamesGiveABalancedRootAndIncreasingNamesStayAVL) {
    Owner owner(1000);
    int data = 0;
    owner.registry.addProperty("b", 1, 1, &data, nullptr, 4, false);
    owner.registry.addProperty("a", 1, 1, &data, nullptr, 4, false);
    owner.registry.addProperty("c", 1, 1, &data, nullptr, 4, false);
    const VoProperty* root = owner.registry.getRoot();
    ASSERT_STREQ(root->getName(), "b");
    EXPECT_EQ(root->getBalance(), 0);
    EXPECT_EQ(root->getLeft()->getBalance(), 0);
    EXPECT_EQ(root->getRight()->getBalance(), 0);
    owner.registry.delAllProperties();
    EXPECT_EQ(owner.freeCount(), 1000u);

    std::vector<std::string> names(1000);
    for (int i = 0; i < 1000; ++i) {
        char text[8];
        std::snprintf(text, sizeof text, "%04d", i);
        names[i] = text;
        ASSERT_NE(owner.registry.addProperty(names[i].c_str(), 1, 1, &data, nullptr, 4, false), nullptr);
        if (i % 97 == 0) {
            ASSERT_EQ(CheckTree(owner.registry).size(), std::size_t(i + 1));
        }
    }
    EXPECT_EQ(CheckTree(owner.registry), names);
}

TEST(VoRegistry, FullPoolDuplicatesAndReuse) {
    Owner owner(2);
    int data[2] = {};
    VoProperty* a = owner.registry.addProperty("a", 7, 1, &data[0], nullptr, 4, false);
    ASSERT_NE(a, nullptr);
    // A taken name leaves the pool as it was.
    EXPECT_EQ(owner.registry.addProperty("a", 7, 1, &data[1], nullptr, 4, false), nullptr);
    EXPECT_EQ(owner.freeCount(), 1u);
    EXPECT_EQ(owner.registry.addProperty(nullptr, 7, 1, &data[1], nullptr, 4, false), nullptr);
    EXPECT_EQ(owner.freeCount(), 1u);
    VoProperty* b = owner.registry.addProperty("b", 7, 1, &data[1], nullptr, 4, false);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(owner.registry.addProperty("c", 7, 1, &data[1], nullptr, 4, false), nullptr);
    a->abandon();
    VoProperty* c = owner.registry.addProperty("c", 7, 1, &data[1], nullptr, 4, false);
    EXPECT_EQ(c, a);
    EXPECT_EQ(CheckTree(owner.registry), (std::vector<std::string>{"b", "c"}));
}

TEST(VoRegistry, ElementAddressesFollowTypeCountFlagAndMovingBlocks) {
    Owner owner(4);
    alignas(8) char block[256] = {};
    const char* base = block;
    VoProperty* packed = owner.registry.addProperty("packed", 3, 16, block, &base, 4, true);
    ASSERT_NE(packed, nullptr);
    EXPECT_EQ(packed->getPtr(3, 2, true), block + 8);
    base = block + 64;  // the block moved
    EXPECT_EQ(packed->getPtr(3, 2, true), block + 8 + 64);
    EXPECT_EQ(packed->getPtr(3, 16, true), nullptr);
    EXPECT_EQ(packed->getPtr(3, 2, false), nullptr);
    EXPECT_EQ(packed->getPtr(4, 2, true), nullptr);

    int values[3] = {};
    int* pointers[3] = {&values[2], &values[0], &values[1]};
    VoProperty* indirect = owner.registry.addProperty("pointers", 5, 3, pointers, nullptr, 0, false);
    EXPECT_EQ(indirect->getPtr(5, 0, false), &values[2]);
    EXPECT_EQ(indirect->getPtr(5, 0, true), &values[2]);
    // Unflagged properties refuse a flagged re-point; a count of 0 is refused.
    EXPECT_FALSE(indirect->setPtr(5, 2, pointers + 1, nullptr, 0, true));
    EXPECT_FALSE(indirect->setPtr(5, 0, pointers + 1, nullptr, 0, false));
    EXPECT_FALSE(indirect->setPtr(6, 2, pointers + 1, nullptr, 0, false));
    EXPECT_EQ(indirect->getCount(), 3u);
    ASSERT_TRUE(indirect->setPtr(5, 2, pointers + 1, nullptr, 0, false));
    EXPECT_EQ(indirect->getPtr(5, 1, false), &values[1]);
    EXPECT_EQ(indirect->getPtr(5, 2, false), nullptr);

    // Element offsets are 64-bit: index times stride past 4 GiB does not wrap.
    std::uintptr_t far = 0x100000;
    VoProperty* huge =
        owner.registry.addProperty("huge", 9, 0x10001, reinterpret_cast<void*>(far), nullptr, 0x10000, false);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(huge->getPtr(9, 0x10000, false)), far + (std::uint64_t(1) << 32));
}

TEST(VoRegistry, AbandonedPropertiesStayUntilTheLastRelease) {
    Owner owner(3);
    int data = 0;
    VoProperty* p = owner.registry.addProperty("p", 1, 1, &data, nullptr, 4, false);
    p->addRef();
    p->addRef();
    p->abandon();
    EXPECT_EQ(CheckTree(owner.registry), (std::vector<std::string>{"p"}));
    EXPECT_EQ(p->getPtr(1, 0, false), nullptr);
    EXPECT_FALSE(p->setPtr(1, 1, &data, nullptr, 4, false));
    EXPECT_EQ(p->release(), 1u);
    EXPECT_EQ(owner.freeCount(), 2u);
    EXPECT_EQ(p->release(), 0u);
    EXPECT_EQ(owner.registry.getRoot(), nullptr);
    EXPECT_EQ(owner.freeCount(), 3u);
    // A second return of a free record changes nothing.
    EXPECT_EQ(p->release(), 0u);
    p->abandon();
    EXPECT_EQ(owner.freeCount(), 3u);

    // A live property without holders stays on release.
    VoProperty* q = owner.registry.addProperty("q", 1, 1, &data, nullptr, 4, false);
    EXPECT_EQ(q->release(), 0u);
    EXPECT_EQ(CheckTree(owner.registry), (std::vector<std::string>{"q"}));
}

// Seeded random traces against a std::map model; the tree is checked after
// every step.
TEST(VoRegistry, RandomTracesMatchAMapModel) {
    struct Model {
        VoProperty* property;
        int refs;
        bool abandoned;
    };
    std::vector<std::string> names;
    for (int i = 0; i < 160; ++i) names.push_back("prop" + std::to_string((i * 7919) % 1000));
    for (std::uint32_t seed : {1u, 2u, 3u, 42u, 1234u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        constexpr std::uint32_t kPool = 64;
        Owner owner(kPool);
        std::map<std::string, Model> model;
        int data[4] = {};
        for (int step = 0; step < 4000; ++step) {
            const int action = random() % 10;
            if (action < 4) {
                const std::string& name = names[random() % names.size()];
                VoProperty* added = owner.registry.addProperty(name.c_str(), 2, 4, data, nullptr, 4, false);
                const bool expected = !model.count(name) && model.size() < kPool;
                ASSERT_EQ(added != nullptr, expected) << name;
                if (added) model[name] = {added, 0, false};
            } else if (!model.empty()) {
                auto it = model.begin();
                std::advance(it, random() % model.size());
                Model& entry = it->second;
                if (action < 6) {
                    entry.property->addRef();
                    ++entry.refs;
                } else if (action < 8) {
                    const std::uint32_t left = entry.property->release();
                    if (entry.refs > 0) --entry.refs;
                    ASSERT_EQ(left, std::uint32_t(entry.refs));
                    if (entry.refs == 0 && entry.abandoned) model.erase(it);
                } else if (!entry.abandoned) {
                    entry.property->abandon();
                    entry.abandoned = true;
                    if (entry.refs == 0) model.erase(it);
                }
            }
            std::vector<std::string> expected;
            for (const auto& [name, entry] : model) {
                expected.push_back(name);
                ASSERT_EQ(entry.property->getPtr(2, 1, false) != nullptr, !entry.abandoned);
            }
            ASSERT_EQ(CheckTree(owner.registry), expected) << "step " << step;
            ASSERT_EQ(owner.freeCount() + model.size(), kPool);
        }
        owner.registry.delAllProperties();
        EXPECT_EQ(owner.freeCount(), kPool);
    }
}

}  // namespace
