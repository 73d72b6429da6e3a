#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport/Tools.h"
#include "TestSupport/ZNDXAllocationHooks.h"
#include "ZNDX/Core/PDatabase.h"
#include "ZNDX/Core/PLink.h"
#include "ZNDX/Core/PNode.h"
#include "ZNDX/Core/PStream.h"
#include "ZNDX/Core/ZNDXInit.h"

using namespace ZNDX;
using Vectormath::Aos::Matrix4;
using Vectormath::Aos::Point3;
using Vectormath::Aos::Vector3;
using Vectormath::Aos::Vector4;

namespace {

class Nodes : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(ZNDXInit(), PRESULT_OK);
        PResult result = PRESULT_FAILED;
        id = PDatabase::create(name().c_str(), nullptr, &result);
        ASSERT_EQ(result, PRESULT_OK);
        db = PLinkResolver::checkIfLoaded(id);
        ASSERT_NE(db, nullptr);
    }
    void TearDown() override { EXPECT_EQ(unload(id), PRESULT_OK); }

    static std::string name() {
        return std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + ".ZNDX";
    }

    template <class T>
    T* make(const std::string& objectName, PDatabase* in = nullptr) {
        PDatabase& target = in ? *in : *db;
        PResult result = PRESULT_FAILED;
        auto* object = static_cast<T*>(target.createObject(T::s_element, objectName.c_str(), &result));
        EXPECT_EQ(result, PRESULT_OK) << objectName;
        if (object) EXPECT_EQ(target.postCreateObject(*object), PRESULT_OK);
        return object;
    }

    static std::vector<std::string> childNames(const PNode& node) {
        std::vector<std::string> names;
        for (const PNode* child : node.getChildren()) names.push_back(child->getName());
        return names;
    }

    unsigned id = 0;
    PDatabase* db = nullptr;
};

Matrix4 rowMajor(const double* v) {
    Matrix4 m;
    for (int c = 0; c < 4; ++c)
        m.setCol(c, Vector4(float(v[c]), float(v[4 + c]), float(v[8 + c]), float(v[12 + c])));
    return m;
}

// Largest difference relative to the largest entry of the expected matrix.
double relativeError(const Matrix4& got, const double* expected) {
    double scale = 1.0, worst = 0.0;
    for (int i = 0; i < 16; ++i) scale = std::max(scale, std::fabs(expected[i]));
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) worst = std::max(worst, std::fabs(got.getElem(c, r) - expected[r * 4 + c]));
    return worst / scale;
}

}  // namespace

TEST_F(Nodes, ChildrenGoFirstAndMoveBetweenParents) {
    PNode* a = make<PNode>("a");
    PNode* b = make<PNode>("b");
    PNode* c = make<PNode>("c");
    PNode* d = make<PNode>("d");
    ASSERT_TRUE(a && b && c && d);
    EXPECT_EQ(a->getFlags(), PNode::FLAG_ENABLED);
    EXPECT_EQ(a->getTraversalID(), 0xFFFFFFFFu);
    EXPECT_EQ(a->addChild(*b), PRESULT_OK);
    EXPECT_EQ(a->addChild(*c), PRESULT_OK);
    EXPECT_EQ(childNames(*a), (std::vector<std::string>{"c", "b"}));
    EXPECT_EQ(c->getParent(), a);

    // Moving b under c takes it out of a's list.
    EXPECT_EQ(c->addChild(*b), PRESULT_OK);
    EXPECT_EQ(childNames(*a), (std::vector<std::string>{"c"}));
    EXPECT_EQ(b->getParent(), c);
    // A node under itself or under its own subtree would be a cycle.
    EXPECT_EQ(b->addChild(*a), PRESULT_INVALID_ARGUMENT);
    EXPECT_EQ(b->addChild(*b), PRESULT_INVALID_ARGUMENT);
    EXPECT_EQ(b->getParent(), c);

    // A joint added to a node with children ends up first.
    PJointNode* joint = make<PJointNode>("joint");
    ASSERT_NE(joint, nullptr);
    a->addChild(*d);
    EXPECT_EQ(a->addChild(*joint), PRESULT_OK);
    EXPECT_EQ(childNames(*a), (std::vector<std::string>{"joint", "d", "c"}));
    // ...and a parent whose list does not hold it is refused.
    EXPECT_EQ(joint->setParent(c), PRESULT_BAD_DATA);
    EXPECT_EQ(joint->setParent(nullptr), PRESULT_OK);
    EXPECT_EQ(joint->setParent(a), PRESULT_OK);

    EXPECT_EQ(a->setNickname("front"), PRESULT_OK);
    EXPECT_STREQ(a->getNickname(), "front");
    {
        testsupport::ZNDXFailAllocationsAfter failing(0);
        EXPECT_EQ(a->setNickname("other"), PRESULT_OUT_OF_MEMORY);
    }
    EXPECT_STREQ(a->getNickname(), "front");
    EXPECT_EQ(a->setNickname(nullptr), PRESULT_OK);
    EXPECT_EQ(a->getNickname(), nullptr);
    a->setIsEnabled(false);
    EXPECT_FALSE(a->isEnabled());

    // Destroying a middle node takes its subtree and leaves its parent's list.
    delete c;
    EXPECT_EQ(childNames(*a), (std::vector<std::string>{"joint", "d"}));
    EXPECT_EQ(db->getObject("b"), nullptr);
    EXPECT_EQ(db->getObject("c"), nullptr);
    EXPECT_EQ(db->getObject("d"), d);
}

TEST_F(Nodes, DestroyingASubtreeReleasesTheLinksWithinIt) {
    PNode* top = make<PNode>("top");
    PNode* middle = make<PNode>("middle");
    PNode* leaf = make<PNode>("leaf");
    PNode* outside = make<PNode>("outside");
    ASSERT_TRUE(top && middle && leaf && outside);
    top->addChild(*middle);
    middle->addChild(*leaf);
    // Links up, down and out of the subtree, and from outside into it.
    ASSERT_EQ(leaf->addUserData(*top, PLinkHandlerLinkResolver::s_singleton), PRESULT_OK);
    ASSERT_EQ(top->addUserData(*leaf, PLinkHandlerLinkResolver::s_singleton), PRESULT_OK);
    ASSERT_EQ(middle->addUserData(*outside, PLinkHandlerLinkResolver::s_singleton), PRESULT_OK);
    ASSERT_EQ(outside->addUserData(*outside, PLinkHandlerLinkResolver::s_singleton), PRESULT_OK);
    EXPECT_EQ(leaf->getFirstUserData(), top);
    delete top;
    EXPECT_EQ(db->getObject("leaf"), nullptr);
    EXPECT_EQ(db->getObject("outside"), outside);
    EXPECT_EQ(outside->getFirstUserData(), outside);
}

TEST_F(Nodes, GlobalTransformsAndCameraMatricesMatchNumPy) {
    char folder[] = "/tmp/zndx_nodesXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/tree.txt";
    bool ok = false;
    testsupport::RunCommand("/usr/bin/python3 " TZ_SOURCE_DIR "/tests/external/vorn/external/ZNDX/Core/node_transforms.py " +
                                path,
                            &ok);
    ASSERT_TRUE(ok);
    std::ifstream in(path);
    std::string line, word;
    std::vector<PNode*> nodes;
    std::vector<int> order;
    double moved[16];
    std::map<std::string, std::map<int, std::vector<double>>> expected;
    while (std::getline(in, line)) {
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
            PNode* node = word == "camera" ? make<PCameraNode>("n" + std::to_string(index))
                                           : make<PNode>("n" + std::to_string(index));
            ASSERT_NE(node, nullptr);
            if (word == "camera") {
                static_cast<PCameraNode*>(node)->setFOV(float(fov));
                static_cast<PCameraNode*>(node)->setAspect(float(aspect));
                static_cast<PCameraNode*>(node)->updateProjectionMatrix();
            }
            node->setLocalMatrix(rowMajor(local));
            if (parent >= 0) ASSERT_EQ(nodes[parent]->addChild(*node), PRESULT_OK);
            nodes[index] = node;
        } else if (word == "order") {
            int index;
            while (fields >> index) order.push_back(index);
        } else if (word == "moved") {
            for (double& v : moved) fields >> v;
        } else {
            int index = 0;
            std::vector<double> m(16);
            fields >> index;
            for (double& v : m) fields >> v;
            expected[word][index] = m;
        }
    }
    testsupport::RunCommand(std::string("rm -rf '") + folder + "'");
    ASSERT_EQ(nodes.size(), 300u);
    ASSERT_EQ(order.size(), nodes.size());

    auto check = [&](const std::string& phase, unsigned identifier) {
        for (int index : order) nodes[index]->generateGlobalTransformWithID(identifier, nullptr);
        for (unsigned i = 0; i < nodes.size(); ++i) {
            EXPECT_EQ(nodes[i]->getTraversalID(), identifier);
            EXPECT_LT(relativeError(nodes[i]->getGlobalMatrix(), expected[phase][int(i)].data()), 2e-5) << phase << i;
            if (!nodes[i]->isType(PCameraNode::s_element)) continue;
            auto* camera = static_cast<PCameraNode*>(nodes[i]);
            camera->updateInverseGlobalMatrix();
            EXPECT_LT(relativeError(camera->getInverseGlobalMatrix(), expected[phase + "-inverse"][int(i)].data()),
                      1e-4)
                << phase << i;
            EXPECT_LT(relativeError(camera->getViewProjectionMatrix(), expected[phase + "-viewproj"][int(i)].data()),
                      1e-4)
                << phase << i;
        }
    };
    check("before", 1);
    // A stamped node is current: the same identifier changes nothing.
    nodes[0]->setLocalMatrix(rowMajor(moved));
    nodes[order.back()]->generateGlobalTransformWithID(1, nullptr);
    EXPECT_LT(relativeError(nodes[order.back()]->getGlobalMatrix(), expected["before"][order.back()].data()), 2e-5);
    check("after", 2);
}

TEST_F(Nodes, DeepChainsNeedNoStack) {
    // 100,000 levels: a recursive walk or destructor would overflow.
    constexpr int kDepth = 100000;
    PNode* root = make<PNode>("chain0");
    ASSERT_NE(root, nullptr);
    PNode* leaf = root;
    const Matrix4 step = Matrix4::translation(Vector3(1.0f, 0.0f, 0.0f));
    for (int i = 1; i < kDepth; ++i) {
        PNode* next = make<PNode>("chain" + std::to_string(i));
        ASSERT_NE(next, nullptr);
        next->setLocalMatrix(step);
        leaf->addChild(*next);
        leaf = next;
    }
    leaf->generateGlobalTransformWithID(7, nullptr);
    EXPECT_EQ(leaf->getGlobalMatrix().getTranslation().getX(), float(kDepth - 1));
    EXPECT_EQ(root->getTraversalID(), 7u);

    // Without memory for the path it goes by passes of 64 levels.
    PNode* middle = leaf;
    for (int i = 0; i < 10000; ++i) middle = middle->getParent();
    middle->setLocalMatrix(Matrix4::translation(Vector3(2.0f, 0.0f, 0.0f)));
    {
        testsupport::ZNDXFailAllocationsAfter failing(0);
        leaf->generateGlobalTransformWithID(8, nullptr);
    }
    EXPECT_EQ(leaf->getGlobalMatrix().getTranslation().getX(), float(kDepth));

    delete root;
    EXPECT_EQ(db->getObject("chain0"), nullptr);
    EXPECT_EQ(db->getObject("chain99999"), nullptr);
}

TEST_F(Nodes, CameraProjections) {
    PCameraNode* camera = make<PCameraNode>("camera");
    ASSERT_NE(camera, nullptr);
    EXPECT_TRUE(camera->isPerspective());
    EXPECT_FLOAT_EQ(camera->getFOV(), 45.0f);
    EXPECT_FLOAT_EQ(camera->getNearPlane(), 0.1f);
    EXPECT_FLOAT_EQ(camera->getFarPlane(), 10000.0f);
    camera->setFOV(90.0f);
    camera->setAspect(2.0f);
    camera->setNearPlane(1.0f);
    camera->setFarPlane(100.0f);
    camera->updateProjectionMatrix();
    camera->updateInverseGlobalMatrix();
    EXPECT_NEAR(camera->getProjectionMatrix().getElem(0, 0), 0.5f, 1e-6f);
    EXPECT_NEAR(camera->getProjectionMatrix().getElem(1, 1), 1.0f, 1e-6f);
    // Depth runs from -1 at the near plane to 1 at the far one.
    EXPECT_NEAR(camera->getDepthOfPoint(Point3(0, 0, -1)), -1.0f, 1e-5f);
    EXPECT_NEAR(camera->getDepthOfPoint(Point3(3, 2, -100)), 1.0f, 1e-5f);
    // The whole window is the camera's own projection.
    Matrix4 window;
    camera->getProjectionMatrix(window, -1, -1, 1, 1);
    EXPECT_LT(relativeError(window, std::vector<double>{0.5, 0, 0, 0, 0, 1, 0, 0, 0, 0, -101.0 / 99, -200.0 / 99, 0, 0,
                                                        -1, 0}
                                        .data()),
              1e-6);
    // The right half of the window, stretched over the whole view.
    camera->getProjectionMatrix(window, 0, -1, 1, 1);
    EXPECT_NEAR(window.getElem(0, 0), 1.0f, 1e-6f);
    EXPECT_NEAR(window.getElem(2, 0), 1.0f, 1e-6f);

    // Orthographic: the near plane at depth 0 and the far one at 1.
    camera->setIsPerspective(false);
    camera->setOrthographicBounds(2, -2, -4, 4);
    camera->updateProjectionMatrix();
    camera->updateInverseGlobalMatrix();
    EXPECT_NEAR(camera->getProjectionMatrix().getElem(0, 0), 0.25f, 1e-6f);
    EXPECT_NEAR(camera->getProjectionMatrix().getElem(1, 1), 0.5f, 1e-6f);
    EXPECT_NEAR(camera->getDepthOfPoint(Point3(1, 1, -1)), 0.0f, 1e-5f);
    EXPECT_NEAR(camera->getDepthOfPoint(Point3(1, 1, -100)), 1.0f, 1e-5f);
    // The window form keeps the (n, f) pair: -1 to 1.
    camera->getProjectionMatrix(window, -1, -1, 1, 1);
    const Vector4 nearPoint = window * Point3(0, 0, -1);
    const Vector4 farPoint = window * Point3(0, 0, -100);
    EXPECT_NEAR(nearPoint.getZ(), -1.0f, 1e-5f);
    EXPECT_NEAR(farPoint.getZ(), 1.0f, 1e-5f);
    EXPECT_NEAR(window.getElem(0, 0), 0.25f, 1e-6f);

    // A moved camera sees through its inverse global matrix.
    camera->setIsPerspective(true);
    camera->updateProjectionMatrix();
    camera->setLocalMatrix(Matrix4::translation(Vector3(0, 0, 50)));
    camera->generateGlobalTransformWithID(3, nullptr);
    camera->updateInverseGlobalMatrix();
    EXPECT_NEAR(camera->getDepthOfPoint(Point3(0, 0, 49)), -1.0f, 1e-5f);
}

TEST_F(Nodes, SkeletonMatrixCounts) {
    PSkeleton* skeleton = make<PSkeleton>("skeleton");
    ASSERT_NE(skeleton, nullptr);
    EXPECT_FALSE(skeleton->isType(PNode::s_element));
    ASSERT_EQ(skeleton->setMatrixCount(2), PRESULT_OK);
    skeleton->getInverseBindMatrices()[1] = Matrix4::translation(Vector3(1, 2, 3));
    ASSERT_EQ(skeleton->setMatrixCount(5), PRESULT_OK);
    EXPECT_EQ(skeleton->getInverseBindMatrices()[1].getTranslation().getY(), 2.0f);
    EXPECT_EQ(skeleton->getInverseBindMatrices()[4].getElem(3, 3), 1.0f);
    EXPECT_EQ(skeleton->getInverseBindMatrices()[4].getTranslation().getX(), 0.0f);
    Matrix4* array = skeleton->getInverseBindMatrices();
    ASSERT_EQ(skeleton->setMatrixCount(2), PRESULT_OK);
    EXPECT_EQ(skeleton->getMatrixCount(), 2u);
    EXPECT_EQ(skeleton->getInverseBindMatrices(), array);
    {
        testsupport::ZNDXFailAllocationsAfter failing(0);
        EXPECT_EQ(skeleton->setMatrixCount(9), PRESULT_OUT_OF_MEMORY);
    }
    EXPECT_EQ(skeleton->getMatrixCount(), 2u);
}

TEST_F(Nodes, ClonesCopyTheSubtreeReversed) {
    PNode* top = make<PNode>("top");
    ASSERT_NE(top, nullptr);
    for (const char* child : {"third", "second", "first"}) top->addChild(*make<PNode>(child));
    ASSERT_EQ(childNames(*top), (std::vector<std::string>{"first", "second", "third"}));
    top->setIsEnabled(false);
    top->setStopTraversal(true);
    top->setNickname("nick");
    top->setLocalMatrix(Matrix4::translation(Vector3(4, 5, 6)));
    top->setBoundingBox(Vector3(-1, -2, -3), Vector3(1, 2, 3));

    PResult result = PRESULT_FAILED;
    auto* copy = static_cast<PNode*>(static_cast<PObject*>(top)->clone(nullptr, PLinkHandlerLinkResolver::s_singleton,
                                                                        &result));
    ASSERT_EQ(result, PRESULT_OK);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, top);
    EXPECT_TRUE(copy->isEnabled());
    EXPECT_TRUE(copy->getStopTraversal());
    EXPECT_STREQ(copy->getNickname(), "nick");
    EXPECT_EQ(copy->getLocalMatrix().getTranslation().getY(), 5.0f);
    EXPECT_EQ(copy->getBoundingBoxMax().getZ(), 3.0f);
    std::vector<std::string> order;
    for (const PNode* child : copy->getChildren()) order.push_back(std::string(child->getName()).substr(0, 5));
    EXPECT_EQ(order, (std::vector<std::string>{"third", "secon", "first"}));

    // Through the scene cloner, the same copy.
    auto* deep = static_cast<PNode*>(top->clone(nullptr, &result));
    ASSERT_EQ(result, PRESULT_OK);
    ASSERT_NE(deep, nullptr);
    order.clear();
    for (const PNode* child : deep->getChildren()) order.push_back(std::string(child->getName()).substr(0, 5));
    EXPECT_EQ(order, (std::vector<std::string>{"third", "secon", "first"}));
}

namespace {

// Reads what it was given; appends what is written. Each is named anew: the
// name becomes the loaded database's.
class StringStream : public PStream {
public:
    explicit StringStream(std::string data = {})
        : PStream(("nodes" + std::to_string(++s_count) + ".test").c_str(), "test:", 2048, 0), m_data(std::move(data)) {
        m_status = PRESULT_OK;
    }
    unsigned getInternal(void* destination, unsigned count) override {
        const std::size_t n = std::min<std::size_t>(count, m_data.size() - m_position);
        std::memcpy(destination, m_data.data() + m_position, n);
        m_position += n;
        return unsigned(n);
    }
    bool skipInternal(unsigned count) override {
        if (m_position + count > m_data.size()) {
            m_position = m_data.size();
            return false;
        }
        m_position += count;
        return true;
    }
    bool putInternal(const void* source, unsigned count) override {
        m_data.append(static_cast<const char*>(source), count);
        return true;
    }
    bool closeInternal() override { return true; }
    bool isOpen() const override { return true; }
    bool open(const char*, const char*, bool) override { return true; }

    std::string m_data;
    std::size_t m_position = 0;
    static inline int s_count = 0;
};

// The files of node_files.py, written once for the suite.
class NodeFiles : public testing::Test {
protected:
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/zndx_nodefilesXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        s_folder = pattern;
        bool ok = false;
        testsupport::RunCommand("/usr/bin/python3 " TZ_SOURCE_DIR
                                "/tests/external/vorn/external/ZNDX/Core/node_files.py " +
                                    s_folder,
                                &ok);
        ASSERT_TRUE(ok);
    }
    static void TearDownTestSuite() { testsupport::RunCommand("rm -rf '" + s_folder + "'"); }
    void SetUp() override { ASSERT_EQ(ZNDXInit(), PRESULT_OK); }

    static std::string read(const std::string& name) {
        std::ifstream in(s_folder + "/" + name, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    // The database loaded from the bytes, or null with the result.
    static PDatabase* load(const std::string& bytes, PResult& result) {
        StringStream stream(bytes);
        unsigned id = 0;
        result = PLinkResolver::getDatabase(id, stream);
        return result == PRESULT_OK ? PLinkResolver::checkIfLoaded(id) : nullptr;
    }
    static std::string save(PDatabase& database) {
        StringStream out;
        EXPECT_EQ(database.save(out, true), PRESULT_OK);
        EXPECT_TRUE(out.flushPending());
        return out.m_data;
    }
    template <class T>
    static T* get(PDatabase& database, const char* name) {
        PObject* object = database.getObject(name);
        EXPECT_TRUE(object && object->isType(T::s_element)) << name;
        return object && object->isType(T::s_element) ? static_cast<T*>(object) : nullptr;
    }

    static std::string s_folder;
};

std::string NodeFiles::s_folder;

}  // namespace

TEST_F(NodeFiles, TreesFromAnotherWriterLoadAndSaveBackTheSame) {
    PResult result = PRESULT_FAILED;
    PDatabase* database = load(read("tree"), result);
    ASSERT_EQ(result, PRESULT_OK);
    ASSERT_NE(database, nullptr);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        auto* top = get<PRootNode>(*database, "top");
        ASSERT_NE(top, nullptr);
        EXPECT_TRUE(top->getStopTraversal());
        EXPECT_STREQ(top->getNickname(), "nick");
        EXPECT_EQ(top->getLocalMatrix().getTranslation().getX(), 10.0f);
        EXPECT_EQ(top->getBoundingBoxMin().getZ(), -3.0f);
        EXPECT_EQ(top->getBoundingBoxMax().getY(), 2.0f);
        // Children come in reverse file order; the unregistered element and
        // the kind without objects are passed over with what they hold.
        std::vector<std::string> children;
        for (const PNode* child : top->getChildren()) children.push_back(child->getName());
        EXPECT_EQ(children, (std::vector<std::string>{"third", "second", "first"}));
        EXPECT_EQ(database->getObject("hidden"), nullptr);
        EXPECT_EQ(database->getObject("skin"), nullptr);
        EXPECT_EQ(database->getObject("underskin"), nullptr);
        auto* first = get<PNode>(*database, "first");
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->getLocalMatrix().getTranslation().getZ(), 3.0f);
        EXPECT_TRUE(get<PJointNode>(*database, "third") != nullptr);

        auto* camera = get<PCameraNode>(*database, "camera");
        ASSERT_NE(camera, nullptr);
        EXPECT_EQ(camera->getParent(), database->getObject("third"));
        EXPECT_FALSE(camera->isPerspective());
        EXPECT_EQ(camera->getNearPlane(), 0.5f);
        EXPECT_EQ(camera->getFarPlane(), 50.0f);
        EXPECT_EQ(camera->getTop(), 3.0f);
        EXPECT_EQ(camera->getRight(), 4.0f);
        EXPECT_EQ(camera->getFOV(), 45.0f);  // not read for an orthographic camera

        auto* skeleton = get<PSkeleton>(*database, "skeleton");
        ASSERT_NE(skeleton, nullptr);
        ASSERT_EQ(skeleton->getMatrixCount(), 2u);
        EXPECT_EQ(skeleton->getInverseBindMatrices()[1].getTranslation().getY(), 2.0f);

        // Saved and loaded again: the same model, and the same bytes.
        const std::string saved = save(*database);
        PDatabase* again = load(saved, result);
        ASSERT_EQ(result, PRESULT_OK);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(save(*again), saved);
        EXPECT_EQ(unload(database->getId()), PRESULT_OK);
        database = again;
    }
    EXPECT_EQ(unload(database->getId()), PRESULT_OK);
}

TEST_F(NodeFiles, DamagedTreesFailWithTheirCode) {
    struct Case {
        const char* file;
        PResult expected;
    } cases[] = {
        {"bad_6_no_transform", PRESULT_FORMAT_ERROR},
        {"bad_6_no_bounds", PRESULT_FORMAT_ERROR},
        {"bad_6_skeleton_without_count", PRESULT_FORMAT_ERROR},
        {"bad_6_skeleton_other_element", PRESULT_FORMAT_ERROR},
        {"bad_17_skeleton_short", PRESULT_BAD_DATA},
        {"bad_17_child_cut", PRESULT_BAD_DATA},
        {"bad_17_skeleton_count_past_file", PRESULT_BAD_DATA},
    };
    for (const Case& c : cases) {
        const std::string bytes = read(c.file);
        ASSERT_FALSE(bytes.empty()) << c.file;
        PResult result = PRESULT_OK;
        EXPECT_EQ(load(bytes, result), nullptr) << c.file;
        EXPECT_EQ(result, c.expected) << c.file;
    }
}

TEST_F(NodeFiles, CutOrFlippedTreesNeverCrashAndCutOnesNeverLoad) {
    const std::string tree = read("tree");
    ASSERT_GT(tree.size(), 100u);
    PResult result = PRESULT_OK;
    for (std::size_t size = 0; size < tree.size(); ++size) {
        EXPECT_EQ(load(tree.substr(0, size), result), nullptr) << size;
        EXPECT_NE(result, PRESULT_OK) << size;
    }
    for (std::size_t at = 0; at < tree.size(); ++at)
        for (unsigned char mask : {0x01, 0x80, 0xFF}) {
            std::string flipped = tree;
            flipped[at] = char(flipped[at] ^ mask);
            if (PDatabase* database = load(flipped, result)) EXPECT_EQ(unload(database->getId()), PRESULT_OK);
        }
}
