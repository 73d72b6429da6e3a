#include "core/kernel/VoRedBlackTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

namespace vorn {
namespace {

// Shaped like the free-block index: links first, then one word holding the
// key in bits 1 to 31 and the colour in bit 0 (1 = red).
struct Block {
    Block* parent;
    Block* left;
    Block* right;
    std::uint32_t word;
};

struct BlockInterface {
    static Block* getParent(Block* n) { return n->parent; }
    static void setParent(Block* n, Block* p) { n->parent = p; }
    static Block* getLeft(Block* n) { return n->left; }
    static void setLeft(Block* n, Block* l) { n->left = l; }
    static Block* getRight(Block* n) { return n->right; }
    static void setRight(Block* n, Block* r) { n->right = r; }
    static std::uint32_t getKey(Block* n) { return n->word >> 1; }
    static bool isRed(Block* n) { return n->word & 1; }
    static void setRed(Block* n, bool red) { n->word = (n->word & ~1u) | (red ? 1u : 0u); }
};

using Tree = VoRedBlackTree<BlockInterface, Block*>;

struct Owner {
    Block sentinels[2] = {};  // nil, then the header
    Tree tree{&sentinels[0]};
    Owner() { tree.initialise(); }
};

// Black height of a subtree, or -1 when a rule is broken below it.
int checkSubtree(const Tree& tree, Block* node, Block* parent, std::vector<std::uint32_t>& keys) {
    Block* nil = tree.getNil();
    if (node == nil) return 1;
    if (node->parent != parent) return -1;
    if (BlockInterface::isRed(node) && (BlockInterface::isRed(node->left) || BlockInterface::isRed(node->right)))
        return -1;
    const int left = checkSubtree(tree, node->left, node, keys);
    keys.push_back(BlockInterface::getKey(node));
    const int right = checkSubtree(tree, node->right, node, keys);
    if (left < 0 || right < 0 || left != right) return -1;
    return left + (BlockInterface::isRed(node) ? 0 : 1);
}

void expectValid(const Tree& tree, const std::multiset<std::uint32_t>& model) {
    Block* nil = tree.getNil();
    ASSERT_FALSE(BlockInterface::isRed(nil));
    ASSERT_EQ(BlockInterface::getKey(nil), 0u);
    ASSERT_FALSE(BlockInterface::isRed(tree.getRoot()));
    ASSERT_EQ(tree.getHeader()->right, nil);
    std::vector<std::uint32_t> keys;
    ASSERT_GT(checkSubtree(tree, tree.getRoot(), tree.getHeader(), keys), 0) << "colours, links or black height";
    ASSERT_EQ(keys, std::vector<std::uint32_t>(model.begin(), model.end()));
    // The successor walk visits the same keys.
    std::vector<std::uint32_t> walked;
    if (!tree.isEmpty())
        for (Block* node = tree.minimum(tree.getRoot()); node != nil; node = tree.successor(node))
            walked.push_back(BlockInterface::getKey(node));
    ASSERT_EQ(walked, keys);
}

TEST(VoRedBlackTree, RandomInsertionsAndDeletionsKeepTheInvariants) {
    Owner owner;
    std::vector<Block> blocks(600);
    std::vector<Block*> inTree;
    std::vector<Block*> spare;
    for (Block& block : blocks) spare.push_back(&block);
    std::multiset<std::uint32_t> model;
    std::mt19937 random(11);
    for (int step = 0; step < 5000; ++step) {
        const bool insert = !spare.empty() && (inTree.empty() || random() % 100 < (step < 2500 ? 65 : 35));
        if (insert) {
            Block* block = spare.back();
            spare.pop_back();
            const std::uint32_t key = static_cast<std::uint32_t>(random() % 300) + 1;
            block->word = key << 1;
            Block* root = owner.tree.insert(block);
            EXPECT_EQ(root, owner.tree.getRoot());
            inTree.push_back(block);
            model.insert(key);
        } else {
            const std::size_t index = random() % inTree.size();
            Block* block = inTree[index];
            inTree.erase(inTree.begin() + static_cast<std::ptrdiff_t>(index));
            model.erase(model.find(BlockInterface::getKey(block)));
            owner.tree.deleteNode(block);
            spare.push_back(block);
        }
        ASSERT_NO_FATAL_FAILURE(expectValid(owner.tree, model)) << "step " << step;
        const std::uint32_t probe = static_cast<std::uint32_t>(random() % 310);
        Block* found = owner.tree.lowerBound(probe);
        auto expected = model.lower_bound(probe);
        if (expected == model.end()) {
            ASSERT_EQ(found, owner.tree.getNil());
        } else {
            ASSERT_EQ(BlockInterface::getKey(found), *expected);
            // The leftmost of equal keys: as many nodes before it as smaller keys.
            std::ptrdiff_t before = 0;
            for (Block* node = owner.tree.minimum(owner.tree.getRoot()); node != found; node = owner.tree.successor(node))
                ++before;
            ASSERT_EQ(before, std::distance(model.begin(), expected));
        }
    }
}

TEST(VoRedBlackTree, DeletingARootWithTwoChildren) {
    Owner owner;
    std::vector<Block> blocks(15);
    std::multiset<std::uint32_t> model;
    for (std::uint32_t i = 0; i < blocks.size(); ++i) {
        blocks[i].word = (i + 1) << 1;
        owner.tree.insert(&blocks[i]);
        model.insert(i + 1);
    }
    while (!owner.tree.isEmpty()) {
        Block* root = owner.tree.getRoot();
        const bool twoChildren = root->left != owner.tree.getNil() && root->right != owner.tree.getNil();
        model.erase(model.find(BlockInterface::getKey(root)));
        owner.tree.deleteNode(root);
        ASSERT_NE(owner.tree.getRoot(), root);
        ASSERT_NO_FATAL_FAILURE(expectValid(owner.tree, model)) << (twoChildren ? "two children" : "one child");
    }
    EXPECT_TRUE(model.empty());
}

TEST(VoRedBlackTree, EqualKeysGoRight) {
    Owner owner;
    Block a{}, b{}, c{};
    a.word = b.word = c.word = 5 << 1;
    owner.tree.insert(&a);
    owner.tree.insert(&b);
    owner.tree.insert(&c);
    // In-order: insertion order, since an equal key goes right.
    Block* node = owner.tree.minimum(owner.tree.getRoot());
    EXPECT_EQ(node, &a);
    node = owner.tree.successor(node);
    EXPECT_EQ(node, &b);
    EXPECT_EQ(owner.tree.successor(node), &c);
}

}  // namespace
}  // namespace vorn
