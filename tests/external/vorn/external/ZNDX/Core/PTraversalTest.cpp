#include <gtest/gtest.h>

#include <string>

#include "ZNDX/Core/PDatabase.h"
#include "ZNDX/Core/PNode.h"
#include "ZNDX/Core/PTraversal.h"
#include "ZNDX/Core/ZNDXInit.h"

using namespace ZNDX;

namespace {

// Records the walk as "+name" (pre) and "-name" (post), answering the pre
// callback of a named node with a chosen value.
class Recorder : public PTraversal {
public:
    int preTraversalCallback(PNode& node) override {
        trace += "+" + std::string(node.getName());
        return node.getName() == steer ? answer : 1;
    }
    int postTraversalCallback(PNode& node) override {
        trace += "-" + std::string(node.getName());
        return 1;
    }
    std::string trace;
    std::string steer;
    int answer = 1;
};

class Traversals : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(ZNDXInit(), PRESULT_OK);
        id = PDatabase::create("traversals", nullptr, nullptr);
        database = PLinkResolver::checkIfLoaded(id);
        // root: a (a1, a2), b (b1), c; addChild puts each child first.
        root = node("root");
        for (const char* name : {"c", "b", "a"}) root->addChild(*node(name));
        a()->addChild(*node("a2"));
        a()->addChild(*node("a1"));
        b()->addChild(*node("b1"));
    }
    void TearDown() override { unload(id); }

    PNode* node(const char* name) {
        auto* made = static_cast<PNode*>(database->createObject(PNode::s_element, name, nullptr));
        database->postCreateObject(*made);
        return made;
    }
    PNode* a() const { return static_cast<PNode*>(database->getObject("a")); }
    PNode* b() const { return static_cast<PNode*>(database->getObject("b")); }

    unsigned id = 0;
    PDatabase* database = nullptr;
    PNode* root = nullptr;
};

TEST_F(Traversals, PreCallbackResultsSteerTheWalk) {
    struct Case {
        const char* steer;
        int answer;
        int walked;
        const char* trace;
    } cases[] = {
        {"", 1, 1, "+root+a+a1-a1+a2-a2-a+b+b1-b1-b+c-c-root"},
        {"a", 2, 1, "+root+a-a+b+b1-b1-b+c-c-root"},          // children skipped
        {"a", 3, 0, "+root+a+a1-a1+a2-a2-a"},                  // the subtree, then stop
        {"b1", 0, 0, "+root+a+a1-a1+a2-a2-a+b+b1"},            // stop at once
    };
    for (const Case& c : cases) {
        Recorder walk;
        walk.steer = c.steer;
        walk.answer = c.answer;
        EXPECT_EQ(walk.traverseDepthFirstRecurse(*root, 0), c.walked) << c.steer << c.answer;
        EXPECT_EQ(walk.trace, c.trace) << c.steer << c.answer;
    }
    // Started on a node, the walk never visits its siblings.
    Recorder walk;
    EXPECT_EQ(walk.traverseDepthFirstRecurse(*b(), 0), 1);
    EXPECT_EQ(walk.trace, "+b+b1-b1-b");
    // Below the top level the siblings that follow are walked.
    Recorder siblings;
    EXPECT_EQ(siblings.traverseDepthFirstRecurse(*b(), 1), 1);
    EXPECT_EQ(siblings.trace, "+b+b1-b1-b+c-c");
}

TEST_F(Traversals, DeleteDestroysASubtreeBottomUpAtAnyDepth) {
    PTraversalDelete remove(PTraversal::s_nextTraversalID++);
    EXPECT_EQ(remove.traverseDepthFirstRecurse(*a(), 0), 1);
    EXPECT_EQ(a()->getFirstChild(), nullptr);
    EXPECT_EQ(database->getObject("a1"), nullptr);
    EXPECT_EQ(database->getObject("a2"), nullptr);

    // A chain far deeper than any stack would allow recursion for.
    PNode* deepest = b();
    for (int i = 0; i < 100000; ++i) {
        PNode* child = node(("deep" + std::to_string(i)).c_str());
        deepest->addChild(*child);
        deepest = child;
    }
    Recorder count;
    EXPECT_EQ(count.traverseDepthFirstRecurse(*b(), 0), 1);
    EXPECT_EQ(remove.traverseDepthFirstRecurse(*b(), 0), 1);
    EXPECT_EQ(b()->getFirstChild(), nullptr);
    EXPECT_EQ(database->getObject("deep99999"), nullptr);
}

}  // namespace
