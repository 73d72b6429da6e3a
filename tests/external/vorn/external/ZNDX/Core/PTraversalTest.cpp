#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ZNDX/Core/PDatabase.h"
#include "ZNDX/Core/PNode.h"
#include "ZNDX/Core/PShader.h"
#include "ZNDX/Core/PTraversal.h"
#include "ZNDX/Core/ZNDXInit.h"
#include "TestSupport/Tools.h"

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

// Notes the order in which visible traversals hand nodes over.
class TraceNode : public PNode {
public:
    static PElement s_element;
    TraceNode(PDatabase& database, const char* name) : PNode(database, name) {}
    const PElement& getType() const override { return s_element; }
    void postTransform(PVisibleTraversal&) override { *s_trace += std::string(getName()) + " "; }
    static std::string* s_trace;
};
PElement TraceNode::s_element("TRAVERSALTRACENODE", &createInstance<TraceNode>, &PNode::s_element, nullptr, 0, 0);
std::string* TraceNode::s_trace = nullptr;

TEST_F(Traversals, VisibleWalksStampEachNodeInTheirOrder) {
    // top (p (p1, p2), q (q1), r), plus a sibling of top that is never met.
    std::string trace;
    TraceNode::s_trace = &trace;
    auto make = [&](const char* name) {
        auto* made = static_cast<PNode*>(database->createObject(TraceNode::s_element, name, nullptr));
        database->postCreateObject(*made);
        return made;
    };
    PNode* holder = make("holder");
    PNode* top = make("top");
    holder->addChild(*make("beside"));
    holder->addChild(*top);
    PNode* p = make("p");
    PNode* q = make("q");
    for (PNode* child : {make("r"), q, p}) top->addChild(*child);
    p->addChild(*make("p2"));
    p->addChild(*make("p1"));
    q->addChild(*make("q1"));
    struct Walk {
        bool breadth;
        const char* order;
    } walks[] = {{false, "top p p1 p2 q q1 r "}, {true, "top p q r q1 p1 p2 "}};
    for (const Walk& w : walks) {
        trace.clear();
        const unsigned id = PTraversal::s_nextTraversalID++;
        PVisibleTraversal walk(id);
        q->setMark(true);
        if (w.breadth) walk.traverseBreadthFirst(*top);
        else walk.traverseDepthFirst(*top);
        EXPECT_EQ(trace, w.order);
        EXPECT_EQ(q->getTraversalID(), id);
        EXPECT_FALSE(q->getFlags() & PNode::FLAG_MARK);
        EXPECT_NE(database->getObject("beside")->isType(PNode::s_element) ? static_cast<PNode*>(database->getObject("beside"))->getTraversalID() : 0, id);
    }
    TraceNode::s_trace = nullptr;
}

TEST_F(Traversals, NicknameAndCameraVisitors) {
    a()->setNickname("wheel");
    static_cast<PNode*>(database->getObject("a2"))->setNickname("wheel");
    b()->setNickname("hub");
    PVisitorFindNicknamedNode find(*root);
    struct Case {
        const char* name;
        PNode* found;
    } cases[] = {{"wheel", a()}, {"wheel#left", a()}, {"hub#", b()}, {"#wheel", nullptr},
                 {"whee", nullptr}, {"wheels", nullptr}, {"", nullptr}};
    for (const Case& c : cases) EXPECT_EQ(find.findNode(c.name), c.found) << c.name;
    // Never above the root it was given, though siblings share the name.
    EXPECT_EQ(PVisitorFindNicknamedNode(*b()).findNode("wheel"), nullptr);

    const char* names[] = {"hub", "wheel#x", "none", "#hub"};
    PNode* results[4] = {a(), a(), a(), a()};
    PVisitorFindNicknamedNodes(*root).findNodes(names, results, 4);
    EXPECT_EQ(results[0], b());
    EXPECT_EQ(results[1], a());
    EXPECT_EQ(results[2], nullptr);
    EXPECT_EQ(results[3], nullptr);

    auto camera = [&](const char* name, bool perspective) {
        auto* made = static_cast<PCameraNode*>(database->createObject(PCameraNode::s_element, name, nullptr));
        database->postCreateObject(*made);
        made->setIsPerspective(perspective);
        return made;
    };
    PCameraNode* flat = camera("flat", false);
    PCameraNode* off = camera("off", true);
    PCameraNode* deep = camera("deep", true);
    off->setIsEnabled(false);
    b()->addChild(*deep);
    a()->addChild(*off);
    a()->addChild(*flat);
    EXPECT_EQ(PVisitorFindCamera(false).find(*root), deep);
    EXPECT_EQ(PVisitorFindCamera(true).find(*root), flat);
    EXPECT_EQ(PVisitorFindCamera(true).find(*static_cast<PNode*>(database->getObject("c"))), nullptr);
}

Vectormath::Aos::Matrix4 rowMajor(const double* v) {
    Vectormath::Aos::Matrix4 m;
    for (int c = 0; c < 4; ++c)
        m.setCol(c, Vectormath::Aos::Vector4(float(v[c]), float(v[4 + c]), float(v[8 + c]), float(v[12 + c])));
    return m;
}

double relativeError(const Vectormath::Aos::Matrix4& got, const std::vector<double>& expected) {
    double scale = 1.0, worst = 0.0;
    for (int i = 0; i < 16; ++i) scale = std::max(scale, std::fabs(expected[i]));
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) worst = std::max(worst, std::fabs(got.getElem(c, r) - expected[r * 4 + c]));
    return worst / scale;
}

// Both the transform traversal and the transform-and-render walk give the
// global transforms NumPy computes for a random forest with a deep chain.
TEST_F(Traversals, GlobalTransformsMatchNumPy) {
    char folder[] = "/tmp/zndx_traversalXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/tree.txt";
    bool ok = false;
    testsupport::RunCommand(
        "/usr/bin/python3 " TZ_SOURCE_DIR "/tests/external/vorn/external/ZNDX/Core/node_transforms.py " + path, &ok);
    ASSERT_TRUE(ok);
    std::ifstream in(path);
    std::vector<PNode*> nodes;
    std::vector<PNode*> roots;
    std::map<int, std::vector<double>> expected;
    for (std::string line, word; std::getline(in, line);) {
        std::istringstream fields(line);
        fields >> word;
        if (word == "count") {
            unsigned count = 0;
            fields >> count;
            nodes.assign(count, nullptr);
        } else if (word == "node" || word == "camera") {
            int index = 0, parent = 0;
            double fov = 0, aspect = 0, local[16];
            fields >> index >> parent >> fov >> aspect;
            for (double& v : local) fields >> v;
            PNode* made = node(("t" + std::to_string(index)).c_str());
            made->setLocalMatrix(rowMajor(local));
            if (parent >= 0) ASSERT_EQ(nodes[parent]->addChild(*made), PRESULT_OK);
            else roots.push_back(made);
            nodes[index] = made;
        } else if (word == "before") {
            int index = 0;
            std::vector<double> m(16);
            fields >> index;
            for (double& v : m) fields >> v;
            expected[index] = m;
        }
    }
    testsupport::RunCommand(std::string("rm -rf '") + folder + "'");
    ASSERT_EQ(expected.size(), nodes.size());
    ASSERT_EQ(roots.size(), 3u);
    auto check = [&](const char* kind) {
        for (unsigned i = 0; i < nodes.size(); ++i)
            EXPECT_LT(relativeError(nodes[i]->getGlobalMatrix(), expected[int(i)]), 2e-5) << kind << i;
    };
    auto clear = [&] {
        for (PNode* n : nodes) n->setGlobalMatrix(Vectormath::Aos::Matrix4::identity());
    };
    clear();
    PTraversalTransform transform(PTraversal::s_nextTraversalID++);
    for (PNode* top : roots) EXPECT_EQ(transform.traverseDepthFirstRecurse(*top, 0), 1);
    check("transform ");
    clear();
    PVisibleTraversalTransformAndRender render(PTraversal::s_nextTraversalID++);
    for (PNode* top : roots) render.traverseDepthFirst(*top);
    check("render ");
    for (PNode* n : nodes) EXPECT_EQ(n->getTraversalID(), render.getTraversalID());
}

class SortInstance : public PRenderInstance {
public:
    static PElement s_element;
    SortInstance(PDatabase& database, const char* name) : PRenderInstance(database, name) {}
    const PElement& getType() const override { return s_element; }
};
PElement SortInstance::s_element("TRAVERSALSORTINSTANCE", &createInstance<SortInstance>, &PRenderInstance::s_element,
                                 nullptr, 0, 0);

class Sorting : public Traversals {
protected:
    template <class T>
    T* make(const std::string& name) {
        auto* made = static_cast<T*>(database->createObject(T::s_element, name.c_str(), nullptr));
        database->postCreateObject(*made);
        return made;
    }
    PShaderGroup* group(const std::string& name, std::uint32_t priority) {
        auto* made = make<PShaderGroup>(name);
        made->setDefaultRenderSortPriority(priority);
        return made;
    }
    PShaderInstance* shader(const std::string& name, PShaderGroup* of) {
        auto* made = make<PShaderInstance>(name);
        made->setShader(of);
        made->updateRenderSortHash();
        return made;
    }
    // One record per instance, in the order given.
    void records(const std::vector<PShaderInstance*>& shaders, const std::vector<std::uint32_t>& sizes = {}) {
        list.assign(shaders.size(), PBTreeNode{});
        for (unsigned i = 0; i < shaders.size(); ++i) {
            auto* instance = make<SortInstance>("ri" + std::to_string(counter++));
            instance->setShaderInstanceLink(shaders[i]);
            instance->setProcessBufferSize(i < sizes.size() ? sizes[i] : 0);
            list[i] = PBTreeNode{i + 1 < shaders.size() ? &list[i + 1] : nullptr, nullptr, nullptr, instance};
        }
    }
    std::string order(PBTreeNode* first) const {
        std::string out;
        for (; first; first = first->next) out += std::to_string(first - list.data()) + " ";
        return out;
    }
    std::vector<PBTreeNode> list;
    unsigned counter = 0;
};

TEST_F(Sorting, RecordsGroupByShaderInstanceGroupAndBucket) {
    PShaderGroup* late = group("late", 0x30000000u);
    PShaderGroup* early = group("early", 0x0FFFFFFFu);
    PShaderGroup* alsoEarly = group("alsoEarly", 0x00000001u);
    PShaderInstance* s1 = shader("s1", late);
    PShaderInstance* s2 = shader("s2", late);
    PShaderInstance* e1 = shader("e1", early);
    PShaderInstance* f1 = shader("f1", alsoEarly);
    PShaderInstance* orphan = shader("orphan", nullptr);
    // 0 s1, 1 s2, 2 none, 3 s1, 4 e1, 5 f1, 6 none, 7 e1, 8 orphan
    records({s1, s2, nullptr, s1, e1, f1, nullptr, e1, orphan}, {5, 9, 1, 2, 3, 4, 7, 6, 8});
    PRenderInstanceSorter sorter;
    for (int i = int(list.size()) - 1; i >= 0; --i) sorter.add(list[unsigned(i)]);
    PProcessBufferSizeRequirements needs{10, 100};
    PBTreeNode* sorted = sorter.convertToLinearList(needs);
    // Unshaded newest first; bucket 0 groups newest first (f then e), the
    // records of each shader instance newest first; then bucket 3.
    EXPECT_EQ(order(sorted), "8 6 2 5 7 4 1 3 0 ");
    EXPECT_EQ(sorter.getTotalSize(), 45u);
    EXPECT_EQ(sorter.getLargestSize(), 9u);
    EXPECT_EQ(needs.m_total, 145u);
    EXPECT_EQ(needs.m_largest, 10u);
    // Converted again without new records: no re-sort, same list.
    EXPECT_EQ(sorter.convertToLinearList(needs), sorted);

    // Three records of two shader instances of one group.
    records({s1, s2, s1});
    PRenderInstanceSorter three;
    for (int i = 2; i >= 0; --i) three.add(list[unsigned(i)]);
    EXPECT_EQ(order(three.sort()), "1 2 0 ");
}

TEST_F(Sorting, OneRecordKeepOrderAndEmpty) {
    PShaderInstance* s = shader("s", group("g", 0));
    records({s}, {42});
    PRenderInstanceSorter one;
    one.add(list[0]);
    EXPECT_EQ(one.sort(), &list[0]);
    EXPECT_EQ(one.getTotalSize(), 42u);
    EXPECT_EQ(one.getLargestSize(), 42u);

    records({s, nullptr, s}, {1, 2, 3});
    PRenderInstanceSorter keep(true);
    for (int i = 2; i >= 0; --i) keep.add(list[unsigned(i)]);
    EXPECT_EQ(order(keep.sort()), "0 1 2 ");
    EXPECT_EQ(keep.getTotalSize(), 6u);

    PRenderInstanceSorter empty;
    PProcessBufferSizeRequirements needs;
    EXPECT_EQ(empty.convertToLinearList(needs), nullptr);
    EXPECT_EQ(needs.m_total, 0u);
}

// The render walk hands each enabled visible node's instances to the sort
// tree once; the tree lists them by key, equal keys in insertion order.
TEST_F(Sorting, RenderWalkFillsTheSortTreeInKeyOrder) {
    PShaderGroup* g = group("g", 0);
    std::vector<PShaderInstance*> shaders;
    for (int i = 0; i < 4; ++i) shaders.push_back(shader("k" + std::to_string(i), g));
    auto* visible = make<PVisibleRenderNode>("visible");
    auto* hidden = make<PVisibleRenderNode>("hidden");
    hidden->setIsEnabled(false);
    root->addChild(*visible);
    a()->addChild(*hidden);
    std::vector<SortInstance*> instances;
    for (int i = 0; i < 7; ++i) {
        auto* instance = make<SortInstance>("v" + std::to_string(i));
        instance->setShaderInstanceLink(i == 6 ? nullptr : shaders[unsigned(i % 4)]);
        (i < 5 || i == 6 ? visible : hidden)->addRenderInstanceToList(*instance);
        instances.push_back(instance);
    }
    PVisibleTraversalTransformAndRender walk(PTraversal::s_nextTraversalID++, nullptr, 16, 0);
    walk.traverseDepthFirst(*root);
    visible->postTransform(walk);  // a second hand-over in one walk adds nothing
    EXPECT_EQ(walk.getSortAllocator().m_count, 5u);
    PProcessBufferSizeRequirements needs{3, 4};
    PBTreeNode* first = walk.getSortTree().convertToLinearList(needs);
    EXPECT_EQ(needs.m_total, 4u);
    std::vector<std::uint32_t> keys;
    std::vector<SortInstance*> got;
    for (PBTreeNode* r = first; r; r = r->next) {
        EXPECT_EQ(r->left, nullptr);
        EXPECT_EQ(r->right, nullptr);
        keys.push_back(r->instance->getSortKey());
        got.push_back(static_cast<SortInstance*>(r->instance));
    }
    ASSERT_EQ(keys.size(), 5u);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    // Instances 0 and 4 share a key: the one listed first stays first.
    const auto at0 = std::find(got.begin(), got.end(), instances[0]);
    const auto at4 = std::find(got.begin(), got.end(), instances[4]);
    ASSERT_TRUE(at0 != got.end() && at4 != got.end());
    EXPECT_EQ(std::abs(at0 - at4), 1);
    EXPECT_EQ(walk.getSortTree().m_root, first);

    // Past the capacity nothing more is collected, and it is reported.
    static unsigned reported = 0;
    PBTreeNodeAllocator::s_errorHandler = [](unsigned capacity) { reported = capacity + 1; };
    PVisibleTraversalRender small(PTraversal::s_nextTraversalID++, nullptr, 2, 0);
    small.traverseDepthFirst(*root);
    PBTreeNodeAllocator::s_errorHandler = nullptr;
    EXPECT_EQ(small.getSortAllocator().m_count, 2u);
    EXPECT_EQ(reported, 3u);
}

TEST_F(Sorting, DegenerateTreesConvertInKeyOrder) {
    PShaderGroup* g = group("g", 0);
    constexpr unsigned kCount = 20000;
    std::vector<SortInstance*> instances;
    for (unsigned i = 0; i < kCount; ++i) {
        auto* instance = make<SortInstance>("deep" + std::to_string(i));
        instance->setShaderInstanceLink(shader("ds" + std::to_string(i), g));
        instance->updateRenderSortHash();
        instances.push_back(instance);
    }
    // Rising keys make a tree as deep as it is long; falling ones, the
    // mirror; each key twice makes chains.
    std::sort(instances.begin(), instances.end(),
              [](const SortInstance* x, const SortInstance* y) { return x->getSortKey() < y->getSortKey(); });
    for (bool rising : {true, false}) {
        std::vector<PBTreeNode> nodes(2 * kCount);
        PRenderInstanceBTree tree;
        for (unsigned i = 0; i < 2 * kCount; ++i) {
            SortInstance* instance = instances[rising ? i / 2 : kCount - 1 - i / 2];
            nodes[i].instance = instance;
            tree.insert(nodes[i], instance->getSortKey());
        }
        PProcessBufferSizeRequirements needs;
        std::vector<std::uint32_t> keys;
        for (PBTreeNode* r = tree.convertToLinearList(needs); r; r = r->next) keys.push_back(r->instance->getSortKey());
        ASSERT_EQ(keys.size(), 2u * kCount);
        EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    }
}

// Instances whose shader group sorts them go into the depth tree, which
// lists them back to front.
TEST_F(Sorting, SortedGroupsGoBackToFrontByScreenDepth) {
    using Vectormath::Aos::Matrix4;
    using Vectormath::Aos::Vector3;
    PShaderGroup* glass = group("glass", 0);
    glass->setInstancesRequireSorting(true);
    PShaderInstance* s = shader("glassy", glass);
    auto* camera = make<PCameraNode>("eye");
    camera->updateProjectionMatrix();
    camera->updateInverseGlobalMatrix();
    const float distances[] = {5, 50, 20, 20};
    std::vector<SortInstance*> instances;
    for (unsigned i = 0; i < 4; ++i) {
        auto* holder = make<PVisibleRenderNode>("pane" + std::to_string(i));
        holder->setLocalMatrix(Matrix4::translation(Vector3(0, 0, -distances[i])));
        holder->setBoundingBox(Vector3(-1, -1, -1), Vector3(1, 1, 1));
        root->addChild(*holder);
        auto* instance = make<SortInstance>("glass" + std::to_string(i));
        instance->setShaderInstanceLink(s);
        holder->addRenderInstanceToList(*instance);
        instances.push_back(instance);
    }
    PVisibleTraversalTransformAndRender walk(PTraversal::s_nextTraversalID++, camera, 0, 8);
    walk.traverseDepthFirst(*root);
    EXPECT_EQ(walk.getSortAllocator().m_count, 0u);
    PProcessBufferSizeRequirements needs;
    std::vector<SortInstance*> order;
    for (PBTreeNode* r = walk.getDepthTree().convertToLinearList(needs); r; r = r->next)
        order.push_back(static_cast<SortInstance*>(r->instance));
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order[0], instances[1]);
    EXPECT_EQ(order[3], instances[0]);
    EXPECT_GT(instances[1]->getSortDepth(), instances[2]->getSortDepth());
    EXPECT_GT(instances[2]->getSortDepth(), instances[0]->getSortDepth());
}

}  // namespace
