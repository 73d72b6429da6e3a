#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "TestSupport/Tools.h"
#include "Tovrash/Source/Files/TovrashFilesTestSupport.h"
#include "ZNDX/Core/PDatabase.h"
#include "ZNDX/Core/PDatabaseClone.h"
#include "ZNDX/Core/PLink.h"
#include "ZNDX/Core/PNode.h"
#include "ZNDX/Core/PStream.h"
#include "ZNDX/Core/PTraversal.h"
#include "ZNDX/Core/ZNDXInit.h"
#include "external/vorn/external/ZNDX/Core/PStreamTestSupport.h"

using namespace ZNDX;

namespace {

const std::string kCompare = TZ_SOURCE_DIR "/tests/external/vorn/external/ZNDX/Core/clone_compare.py";

// Appends what is written.
class SaveStream : public PStream {
public:
    SaveStream() : PStream("memory.test", "test:", 2048, 0) { m_status = PRESULT_OK; }
    unsigned getInternal(void*, unsigned) override { return 0; }
    bool skipInternal(unsigned) override { return false; }
    bool putInternal(const void* source, unsigned count) override {
        m_data.append(static_cast<const char*>(source), count);
        return true;
    }
    bool closeInternal() override { return true; }
    bool isOpen() const override { return true; }
    bool open(const char*, const char*, bool) override { return true; }
    std::string m_data;
};

class Clones : public tovrash_test::GameFolderTest {
protected:
    void SetUp() override {
        GameFolderTest::SetUp();
        ASSERT_EQ(ZNDXInit(), PRESULT_OK);
        source = database("clonesource");
        target = database("clonetarget");
        other = database("cloneother");
    }
    void TearDown() override {
        // Holders first: a database others depend on does not unload yet.
        for (bool unloaded = true; unloaded;) {
            unloaded = false;
            for (unsigned id : ids)
                if (PLinkResolver::checkIfLoaded(id) && unload(id) == PRESULT_OK) unloaded = true;
        }
        GameFolderTest::TearDown();
    }

    PDatabase* database(const char* name) {
        const unsigned id = PDatabase::create(name, nullptr, nullptr);
        ids.push_back(id);
        PDatabase* made = PLinkResolver::checkIfLoaded(id);
        made->setLoaded();
        return made;
    }
    // Nicknamed as named, so that clones can be found by nickname.
    template <class T>
    T* make(PDatabase& into, const char* name) {
        auto* object = static_cast<T*>(into.createObject(T::s_element, name, nullptr));
        into.postCreateObject(*object);
        if constexpr (std::is_base_of_v<PNode, T>) object->setNickname(name);
        return object;
    }
    static void link(PObject& holder, PObject& target) {
        ASSERT_EQ(holder.addUserData(target, PLinkHandlerLinkResolver::s_singleton), PRESULT_OK);
    }
    static std::vector<PObject*> links(const PObject& holder) {
        std::vector<PObject*> out;
        for (PObject* data = holder.getFirstUserData(); data; data = holder.getNextUserData(*data)) out.push_back(data);
        return out;
    }
    std::string save(PDatabase& database, const char* file) {
        SaveStream out;
        EXPECT_EQ(database.save(out, true), PRESULT_OK);
        EXPECT_TRUE(out.flushPending());
        Put(file, out.m_data);
        return Native(file);
    }

    std::vector<unsigned> ids;
    PDatabase* source = nullptr;
    PDatabase* target = nullptr;
    PDatabase* other = nullptr;
};

// root (a, b, c (d)) with links inside the subtree both ways, to a node
// outside it whose own links form a cycle, to a skeleton (not cloned
// along) and to a node of another database.
TEST_F(Clones, LinksEndAtTheClonesAndCyclesComplete) {
    using Vectormath::Aos::Matrix4;
    using Vectormath::Aos::Vector3;
    auto* root = make<PRootNode>(*source, "root");
    auto* a = make<PNode>(*source, "a");
    auto* b = make<PCameraNode>(*source, "b");
    auto* c = make<PJointNode>(*source, "c");
    auto* d = make<PNode>(*source, "d");
    auto* outside = make<PNode>(*source, "o");
    auto* outsideChild = make<PNode>(*source, "o1");
    auto* partner = make<PNode>(*source, "p");
    auto* skeleton = make<PSkeleton>(*source, "skeleton");
    auto* foreign = make<PNode>(*other, "x");
    for (PNode* child : {static_cast<PNode*>(c), static_cast<PNode*>(b), a}) root->addChild(*child);
    c->addChild(*d);
    outside->addChild(*outsideChild);
    a->setLocalMatrix(Matrix4::translation(Vector3(1, 2, 3)));
    d->setBoundingBox(Vector3(-1, -1, -1), Vector3(2, 3, 4));
    b->setFOV(60.0f);
    link(*a, *d);
    link(*a, *foreign);
    link(*d, *a);
    link(*b, *skeleton);
    link(*c, *outside);
    link(*outside, *partner);
    link(*partner, *outside);
    link(*outside, *root);
    link(*outsideChild, *outside);

    PResult result = PRESULT_FAILED;
    auto* copy = static_cast<PNode*>(root->clone(target, &result));
    ASSERT_EQ(result, PRESULT_OK);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(&copy->getDatabase(), target);
    auto find = [&](PNode& from, const char* nickname) {
        PNode* found = PVisitorFindNicknamedNode(from).findNode(nickname);
        EXPECT_NE(found, nullptr) << nickname;
        return found;
    };
    PNode* a2 = find(*copy, "a");
    PNode* c2 = find(*copy, "c");
    PNode* d2 = find(*copy, "d");
    PNode* b2 = find(*copy, "b");
    EXPECT_EQ(links(*a2), (std::vector<PObject*>{d2, foreign}));
    EXPECT_EQ(links(*d2), (std::vector<PObject*>{a2}));
    EXPECT_EQ(links(*b2), (std::vector<PObject*>{skeleton}));
    // The node outside was cloned at the end, into the holder's database,
    // with its child; its cycle with its partner ends at the clones.
    ASSERT_EQ(links(*c2).size(), 1u);
    auto* outside2 = static_cast<PNode*>(links(*c2)[0]);
    EXPECT_NE(outside2, outside);
    EXPECT_EQ(&outside2->getDatabase(), target);
    EXPECT_STREQ(outside2->getNickname(), "o");
    ASSERT_EQ(links(*outside2).size(), 2u);
    auto* partner2 = static_cast<PNode*>(links(*outside2)[0]);
    EXPECT_STREQ(partner2->getNickname(), "p");
    EXPECT_NE(partner2, partner);
    EXPECT_EQ(links(*outside2)[1], copy);
    EXPECT_EQ(links(*partner2), (std::vector<PObject*>{outside2}));
    EXPECT_EQ(links(*find(*outside2, "o1")), (std::vector<PObject*>{outside2}));
    // The originals keep their links.
    EXPECT_EQ(links(*a), (std::vector<PObject*>{d, foreign}));
    EXPECT_EQ(links(*outside), (std::vector<PObject*>{partner, root}));

    // Read back by the independent reader: the same subtree, apart from
    // names and each node's children, which the clone lists reversed.
    bool ok = false;
    const std::string same = testsupport::RunCommand("/usr/bin/python3 " + kCompare + " " + save(*source, "source") +
                                                         " root " + save(*target, "target") + " " + copy->getName(),
                                                     &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(same, "same\n");
    const std::string outsideSame = testsupport::RunCommand(
        "/usr/bin/python3 " + kCompare + " " + Native("source") + " o " + Native("target") + " " + outside2->getName(),
        &ok);
    EXPECT_EQ(outsideSame, "same\n");
}

// A stand-in cloner that clones nothing along: links stay on the targets.
class ShareAll : public PDatabaseClone {
public:
    ShareAll(PDatabase* source, PDatabase* target) : PDatabaseClone(source, target, "PClonedObjectRecord", 2) {}
    bool elementCloneCallback(const PElement&) override { return false; }
};

TEST_F(Clones, HandlerRecordsAndEmptyCompletion) {
    ShareAll empty(source, target);
    EXPECT_EQ(empty.completeLinks(), PRESULT_OK);

    auto* a = make<PNode>(*source, "a");
    auto* b = make<PNode>(*source, "b");
    link(*a, *b);
    ShareAll share(source, target);
    PResult result = PRESULT_FAILED;
    PObject* copy = a->PObject::clone(target, share, &result);
    ASSERT_EQ(result, PRESULT_OK);
    EXPECT_EQ(share.completeLinks(), PRESULT_OK);
    EXPECT_EQ(links(*copy), (std::vector<PObject*>{b}));
    EXPECT_EQ(share.findClone(a), copy);
    EXPECT_EQ(share.findClone(b), nullptr);
    // Records past one block grow the list by blocks.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(share.addClone(b, nullptr), PRESULT_OK);
    EXPECT_EQ(share.getRecordList().m_inUseCount, 6u);
    EXPECT_EQ(share.getRecordList().m_peakCount, 6u);
    EXPECT_EQ(share.getRecordList().getBlockCount(), 3u);
    {
        testsupport::ZNDXFailAllocationsAfter failing(0);
        EXPECT_EQ(share.addClone(b, nullptr), PRESULT_OUT_OF_MEMORY);
    }
}

// A node whose clone fails once its links and children are cloned: the
// clone is destroyed with its subtree while links from them still wait.
class FailingNode : public PNode {
public:
    static PElement s_element;
    FailingNode(PDatabase& database, const char* name) : PNode(database, name) {}
    const PElement& getType() const override { return s_element; }
    PResult cloneHier(PObject* clone, PLinkHandler& handler) const override {
        const PResult result = PNode::cloneHier(clone, handler);
        return result != PRESULT_OK ? result : PRESULT_FAILED;
    }
};
PElement FailingNode::s_element("CLONEFAILINGNODE", &createInstance<FailingNode>, &PNode::s_element, nullptr, 0, 0);

TEST_F(Clones, AFailedCloneWithWaitingLinksStopsCleanly) {
    for (bool failAtTop : {true, false}) {
        SCOPED_TRACE(failAtTop);
        const std::string tag = failAtTop ? "top" : "late";
        PNode* root = failAtTop ? make<FailingNode>(*source, (tag + "root").c_str())
                                : make<PNode>(*source, (tag + "root").c_str());
        auto* child = make<PNode>(*source, (tag + "child").c_str());
        root->addChild(*child);
        // Outside the subtree, cloned while links complete; failing there,
        // it leaves requests held by its clone's child and itself.
        PNode* outside = failAtTop ? make<PNode>(*source, (tag + "out").c_str())
                                   : make<FailingNode>(*source, (tag + "out").c_str());
        auto* outsideChild = make<PNode>(*source, (tag + "outchild").c_str());
        outside->addChild(*outsideChild);
        link(*child, *outside);
        link(*outside, *root);
        link(*outsideChild, *child);
        link(*child, *root);
        PResult result = PRESULT_OK;
        EXPECT_EQ(root->clone(target, &result), nullptr);
        EXPECT_EQ(result, PRESULT_FAILED);
        // The originals are untouched.
        EXPECT_EQ(links(*child), (std::vector<PObject*>{outside, root}));
        EXPECT_EQ(links(*outsideChild), (std::vector<PObject*>{child}));
    }
}

}  // namespace
