#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport/ZNDXAllocationHooks.h"
#include "ZNDX/Core/PDatabase.h"
#include "ZNDX/Core/PNode.h"
#include "ZNDX/Core/PRenderInterface.h"
#include "ZNDX/Core/PShader.h"
#include "ZNDX/Core/ZNDXInit.h"

using namespace ZNDX;

namespace {

class Database : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(ZNDXInit(), PRESULT_OK);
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
    T* make(const char* objectName) {
        auto* object = static_cast<T*>(db->createObject(T::s_element, objectName, &result));
        if (object) {
            EXPECT_EQ(db->postCreateObject(*object), PRESULT_OK);
        }
        return object;
    }

    PResult result = PRESULT_FAILED;
    unsigned id = 0;
    PDatabase* db = nullptr;
};

}  // namespace

TEST_F(Database, NamesClashAndRename) {
    PNode* a = make<PNode>("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(db->createObject(PNode::s_element, "a", &result), nullptr);
    EXPECT_EQ(result, PRESULT_OUT_OF_MEMORY);  // a taken name
    EXPECT_EQ(a->setName("a"), PRESULT_ALREADY_EXISTS);
    EXPECT_EQ(a->setName(nullptr), PRESULT_INVALID_ARGUMENT);
    ASSERT_EQ(a->setName("renamed"), PRESULT_OK);
    EXPECT_EQ(db->getObject("a"), nullptr);
    EXPECT_EQ(db->getObject("renamed"), a);
    EXPECT_EQ(db->getObject(nullptr), nullptr);
}

TEST_F(Database, AnObjectThatLostANameClashLeavesTheHolderInPlace) {
    // Both are made before either enters the table.
    PObject* first = db->createObject(PNode::s_element, "twin", &result);
    PObject* second = db->createObject(PNode::s_element, "twin", &result);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(db->postCreateObject(*first), PRESULT_OK);
    EXPECT_EQ(db->postCreateObject(*second), PRESULT_ALREADY_EXISTS);
    delete second;
    EXPECT_EQ(db->getObject("twin"), first);  // destroyed with the database
}

TEST_F(Database, UniqueNamesTakeTheSharedCounter) {
    char out[64];
    EXPECT_EQ(db->generateUniqueName(out, "free", sizeof out, 5), PRESULT_OK);
    EXPECT_STREQ(out, "free");
    make<PNode>("taken");
    ASSERT_EQ(db->generateUniqueName(out, "taken", sizeof out, 5), PRESULT_OK);
    const std::string first = out;
    EXPECT_EQ(first.rfind("taken", 0), 0u);
    EXPECT_GT(first.size(), 5u);
    make<PNode>(first.c_str());
    ASSERT_EQ(db->generateUniqueName(out, "taken", sizeof out, 5), PRESULT_OK);
    EXPECT_NE(out, first);  // the counter moved past the taken one
    EXPECT_EQ(db->generateUniqueName(out, "taken", sizeof out, 0), PRESULT_UNAVAILABLE);
    EXPECT_EQ(db->generateUniqueName(out, "taken", 5, 5), PRESULT_BAD_DATA);
    EXPECT_EQ(db->generateUniqueName(nullptr, "taken", 5, 5), PRESULT_INVALID_ARGUMENT);

    PDatabaseUniqueNameHelper helper(*db, "%s", "taken");
    ASSERT_NE(helper.get(), nullptr);
    EXPECT_EQ(db->getObject(helper.get()), nullptr);
    const std::string longName(200, 'n');
    make<PNode>(longName.c_str());
    PDatabaseUniqueNameHelper heap(*db, "%s", longName.c_str());  // past the inline buffer
    ASSERT_NE(heap.get(), nullptr);
    EXPECT_EQ(std::string(heap.get()).substr(0, 200), longName);
}

TEST_F(Database, LinkTextsNameObjects) {
    PNode* body = make<PNode>("body");
    make<PNode>("other");
    EXPECT_EQ(db->link("body"), body);
    EXPECT_EQ(db->link("shader(body)"), body);
    EXPECT_EQ(db->link("shader(body"), nullptr);
    EXPECT_EQ(db->link("x(body)y)"), nullptr);  // the last ')' closes
    EXPECT_EQ(db->link(nullptr), nullptr);
    EXPECT_EQ(db->getRow(PHashBucket("body") & 0x1ff).m_head->object, body);
}

TEST_F(Database, ListableChainsHoldEachTypeAndItsSubtypes) {
    EXPECT_EQ(db->getListableSentinel(-1), nullptr);
    PNode* node = make<PNode>("node");
    PRootNode* root = make<PRootNode>("root");
    PDataBlock* block = make<PDataBlock>("block");
    make<PShaderGroup>("group");  // not listable
    std::vector<PObject*> nodes;
    for (PObject* o = db->getNextListable(PNode::s_element, nullptr); o; o = db->getNextListable(PNode::s_element, o))
        nodes.push_back(o);
    EXPECT_EQ(nodes.size(), 2u);
    EXPECT_NE(std::find(nodes.begin(), nodes.end(), node), nodes.end());
    EXPECT_NE(std::find(nodes.begin(), nodes.end(), root), nodes.end());
    EXPECT_EQ(db->getNextListable(PRootNode::s_element, nullptr), root);
    EXPECT_EQ(db->getNextListable(PDataBlock::s_element, nullptr), block);
    EXPECT_EQ(db->getNextListable(PDataBlock::s_element, block), nullptr);
    delete node;
    EXPECT_EQ(db->getNextListable(PNode::s_element, nullptr), root);
}

TEST_F(Database, DependantsCountReferences) {
    EXPECT_EQ(db->addDependant(77), PRESULT_OK);
    EXPECT_EQ(db->addDependant(77), PRESULT_OK);
    EXPECT_EQ(db->getDependantCount(), 2);
    EXPECT_EQ(db->removeDependant(77), PRESULT_OK);
    EXPECT_NE(db->getDependants(), nullptr);
    EXPECT_EQ(db->removeDependant(77), PRESULT_OK);
    EXPECT_EQ(db->getDependants(), nullptr);
    EXPECT_EQ(db->removeDependant(77), PRESULT_FAILED);
    EXPECT_EQ(db->removeDependency(77), PRESULT_FAILED);

    unsigned count = 9;
    EXPECT_EQ(db->decrementRemainingLinkCount(), PRESULT_BAD_DATA);
    db->getRemainingLinkCount(count);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(db->incrementRemainingLinkCount(), PRESULT_OK);
    db->getRemainingLinkCount(count);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(db->decrementRemainingLinkCount(), PRESULT_OK);
}

TEST_F(Database, UnloadWaitsForDependantsAndDestroysTopLevelObjects) {
    PRootNode* root = make<PRootNode>("root");
    PNode* child = make<PNode>("child");
    ASSERT_EQ(root->addChild(*child), PRESULT_OK);
    EXPECT_EQ(db->addSceneRoot(*root), PRESULT_OK);
    EXPECT_EQ(db->getSceneRoots().size(), 1u);

    const unsigned other = PDatabase::create("dependant.ZNDX", nullptr, &result);
    ASSERT_EQ(db->addDependant(other), PRESULT_OK);
    EXPECT_EQ(unload(id), PRESULT_UNSUPPORTED);
    EXPECT_EQ(db->removeDependant(other), PRESULT_OK);
    EXPECT_EQ(unload(other), PRESULT_OK);
    EXPECT_EQ(unload(other), PRESULT_NOT_FOUND);
    // TearDown unloads: the root goes and takes its child (ASan checks).
}

TEST_F(Database, DatabaseIdsAndTheInternalDatabase) {
    const unsigned internal = PDatabase::getInternalDatabase();
    EXPECT_NE(internal, 0u);
    EXPECT_EQ(PDatabase::getInternalDatabase(), internal);
    EXPECT_TRUE(PLinkResolver::checkIfLoaded(internal)->isLoaded());
    EXPECT_EQ(PDatabase::create(name().c_str(), nullptr, &result), id);
    EXPECT_EQ(result, PRESULT_ALREADY_EXISTS);
    unsigned found = 0;
    std::string upper = name();
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(PLinkResolver::getDatabase(found, ("a/b\\" + upper).c_str(), nullptr, false), PRESULT_OK);
    EXPECT_EQ(found, id);
    EXPECT_EQ(PLinkResolver::getDatabase(found, "nothing.ZNDX", nullptr, false), PRESULT_NOT_FOUND);
    EXPECT_EQ(found, 0u);
    unsigned ids[4] = {0, 0, 0, 0};
    EXPECT_EQ(PLinkResolver::getDatabase(ids, 4, ("x|" + name() + "|y#z").c_str()), PRESULT_OK);
    EXPECT_EQ(ids[0], id);
    EXPECT_EQ(ids[1], 0u);
    // Ids in order, 0 past the last.
    unsigned last = 0;
    for (unsigned next = PLinkResolver::getNextDatabaseID(0); next; next = PLinkResolver::getNextDatabaseID(next)) {
        EXPECT_GT(next, last);
        last = next;
    }
    EXPECT_EQ(PLinkResolver::getNextDatabaseID(last), 0u);
}

TEST(DatabaseNames, AlternativesSplitAtBarsBeforeTheHash) {
    struct Case {
        const char* text;
        std::vector<std::string> bases;
    } cases[] = {
        {"car|car_low#body", {"car", "car_low"}},
        {"dir/car|x\\car_low|third#o", {"car", "car_low", "third"}},
        {"no|hash", {"no|hash"}},
        {"#b", {""}},
        {"a|b|c|d|e#f", {"a", "b", "c", "d"}},
    };
    for (const Case& c : cases) {
        const PResourceNameRecord record = PLinkResolver::_findResourceName(c.text);
        ASSERT_EQ(record.count, c.bases.size()) << c.text;
        for (unsigned k = 0; k < record.count; ++k)
            EXPECT_EQ(std::string(c.text + record.start[k], record.end[k] - record.start[k]), c.bases[k]) << c.text;
    }
}

TEST(DatabaseMemory, FailedAllocationsGive13AndLeaveNothing) {
    ASSERT_EQ(ZNDXInit(), PRESULT_OK);
    const unsigned before = PLinkResolver::getDatabaseCount();
    for (long allowed = 0; allowed < 8; ++allowed) {
        PResult result = PRESULT_OK;
        unsigned id;
        {
            testsupport::ZNDXFailAllocationsAfter fail(allowed);
            id = PDatabase::create("starved.ZNDX", nullptr, &result);
        }
        if (result == PRESULT_OK) {
            EXPECT_EQ(unload(id), PRESULT_OK);
            continue;
        }
        EXPECT_EQ(result, PRESULT_OUT_OF_MEMORY) << allowed;
        EXPECT_EQ(id, 0u);
        EXPECT_EQ(PLinkResolver::getDatabaseCount(), before) << allowed;
    }
    const unsigned id = PDatabase::create("objects.ZNDX", nullptr, nullptr);
    PDatabase* db = PLinkResolver::checkIfLoaded(id);
    PResult result = PRESULT_OK;
    {
        testsupport::ZNDXFailAllocationsAfter fail(0);
        EXPECT_EQ(db->createObject(PNode::s_element, "node", &result), nullptr);
        EXPECT_EQ(result, PRESULT_OUT_OF_MEMORY);
    }
    {
        testsupport::ZNDXFailAllocationsAfter fail(1);  // the object, not its name
        EXPECT_EQ(db->createObject(PNode::s_element, "node", &result), nullptr);
        EXPECT_EQ(result, PRESULT_OUT_OF_MEMORY);
    }
    EXPECT_EQ(unload(id), PRESULT_OK);
}
