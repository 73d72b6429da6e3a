#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "ZNDX/Core/PDatabase.h"
#include "ZNDX/Core/PLink.h"
#include "ZNDX/Core/PNode.h"
#include "ZNDX/Core/PPrintf.h"
#include "ZNDX/Core/ZNDXInit.h"

using namespace ZNDX;

namespace {

class Links : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(ZNDXInit(), PRESULT_OK);
        holderDb = makeDatabase("holder.ZNDX");
        holder = make(holderDb, "holder");
    }
    void TearDown() override {
        // The holder's links keep their databases: it goes first.
        delete holder;
        for (unsigned id : databases) unload(id);
        EXPECT_EQ(PLinkResolver::countRequests(PLinkResolver::s_toResolveList), 0u);
        EXPECT_EQ(PLinkResolver::countRequests(PLinkResolver::s_unresolvableList), 0u);
    }

    unsigned makeDatabase(const char* name) {
        const unsigned id = PDatabase::create(name, nullptr, nullptr);
        databases.push_back(id);
        return id;
    }
    static PDatabase& db(unsigned id) { return *PLinkResolver::checkIfLoaded(id); }
    static PObject* make(unsigned id, const char* name) {
        PObject* object = db(id).createObject(PNode::s_element, name, nullptr);
        db(id).postCreateObject(*object);
        return object;
    }
    static unsigned remaining(unsigned id) {
        unsigned count = 0;
        db(id).getRemainingLinkCount(count);
        return count;
    }
    // What the loader does once a database has finished loading.
    static PResult loaded(unsigned id) {
        PResult result = PLinkResolver::resolveLinksInListToDatabase(PLinkResolver::s_toResolveList, db(id));
        if (result == PRESULT_OK)
            result = PLinkResolver::resolveLinksInListToDatabase(PLinkResolver::s_unresolvableList, db(id));
        return result;
    }

    std::vector<unsigned> databases;
    unsigned holderDb = 0;
    PObject* holder = nullptr;
};

}  // namespace

TEST_F(Links, OwnDatabaseLinksAreMadeAtOnce) {
    PObject* target = make(holderDb, "target");
    PObject* slot = nullptr;
    PLinkProxy<PObject> proxy(&slot);
    EXPECT_EQ(PLinkResolver::addLinkRequest(holder, "#target", proxy), PRESULT_OK);
    EXPECT_EQ(slot, target);
    EXPECT_EQ(remaining(holderDb), 0u);
    EXPECT_EQ(PLinkResolver::countRequests(PLinkResolver::s_toResolveList), 0u);
    char text[32];
    EXPECT_EQ(PLinkResolver::getLinkString(text, sizeof text, proxy), PRESULT_NOT_FOUND);
    EXPECT_EQ(PLinkResolver::addLinkRequest(holder, "", proxy), PRESULT_OK);
    EXPECT_EQ(PLinkResolver::addLinkRequest(nullptr, "#target", proxy), PRESULT_INVALID_ARGUMENT);
    EXPECT_EQ(PLinkResolver::addLinkRequest(holder, nullptr, proxy), PRESULT_INVALID_ARGUMENT);
    EXPECT_EQ(PLinkResolver::addLinkRequest(holder, "a|b|c|d|e#target", proxy), PRESULT_BAD_DATA);
    EXPECT_EQ(PLinkResolver::resolveLink(holder, "a|b|c|d|e#target", proxy, false), PRESULT_BAD_DATA);
    EXPECT_EQ(PLinkResolver::releaseLink(holder, proxy), PRESULT_OK);
    EXPECT_EQ(slot, nullptr);
}

TEST_F(Links, PendingLinksCompleteWhenTheirDatabaseLoads) {
    PObject* body = nullptr;
    PObject* object = nullptr;
    PObject* inParentheses = nullptr;
    PLinkProxy<PObject> bodyProxy(&body), objectProxy(&object), parenthesesProxy(&inParentheses);
    ASSERT_EQ(PLinkResolver::addLinkRequest(holder, "car|car_low#body", bodyProxy), PRESULT_OK);
    ASSERT_EQ(PLinkResolver::addLinkRequest(holder, "dir\\CAR_LOW", objectProxy), PRESULT_OK);
    ASSERT_EQ(PLinkResolver::addLinkRequest(holder, "car_low#shader(body)", parenthesesProxy), PRESULT_OK);
    EXPECT_EQ(remaining(holderDb), 3u);
    char text[64];
    ASSERT_EQ(PLinkResolver::getLinkString(text, sizeof text, bodyProxy), PRESULT_OK);
    EXPECT_STREQ(text, "car|car_low#body");
    EXPECT_EQ(PLinkResolver::getLinkString(text, 4, bodyProxy), PRESULT_BAD_DATA);

    const unsigned car = makeDatabase("car_low");
    PObject* targetBody = make(car, "body");
    PObject* targetObject = make(car, "object");
    EXPECT_EQ(loaded(car), PRESULT_OK);
    EXPECT_EQ(body, targetBody);
    EXPECT_EQ(object, targetObject);
    EXPECT_EQ(inParentheses, targetBody);
    EXPECT_EQ(remaining(holderDb), 0u);
    // Three links from holder into car_low: one dependant reference each.
    EXPECT_EQ(db(car).getDependantCount(), 3);
    EXPECT_EQ(unload(car), PRESULT_UNSUPPORTED);
    for (PLinkProxy<PObject>* proxy : {&bodyProxy, &objectProxy, &parenthesesProxy})
        PLinkResolver::releaseLink(holder, *proxy);
    EXPECT_EQ(db(car).getDependantCount(), 0);
}

TEST_F(Links, AMissingObjectMovesItsRequestAndTheWalkGoesOn) {
    // Newest first in the list: the missing one is met first.
    PObject* present = nullptr;
    PObject* missing = nullptr;
    PLinkProxy<PObject> presentProxy(&present), missingProxy(&missing);
    ASSERT_EQ(PLinkResolver::addLinkRequest(holder, "parts#here", presentProxy), PRESULT_OK);
    ASSERT_EQ(PLinkResolver::addLinkRequest(holder, "parts#later", missingProxy), PRESULT_OK);
    const unsigned parts = makeDatabase("parts");
    PObject* here = make(parts, "here");
    EXPECT_EQ(loaded(parts), PRESULT_INVALID_TYPE);
    EXPECT_EQ(present, here);  // not stranded behind the missing one
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(PLinkResolver::countRequests(PLinkResolver::s_unresolvableList), 1u);
    EXPECT_EQ(remaining(holderDb), 1u);
    char text[32];
    EXPECT_EQ(PLinkResolver::getLinkString(text, sizeof text, missingProxy), PRESULT_OK);

    // Retried on a later load.
    PObject* later = make(parts, "later");
    EXPECT_EQ(PLinkResolver::resolveLinksInListToDatabase(PLinkResolver::s_unresolvableList, db(parts)), PRESULT_OK);
    EXPECT_EQ(missing, later);
    EXPECT_EQ(remaining(holderDb), 0u);
    PLinkResolver::releaseLink(holder, presentProxy);
    PLinkResolver::releaseLink(holder, missingProxy);
}

TEST_F(Links, ReleasingOrDestroyingTheHolderEndsPendingRequests) {
    PObject* slot = nullptr;
    PLinkProxy<PObject> proxy(&slot);
    ASSERT_EQ(PLinkResolver::addLinkRequest(holder, "elsewhere#x", proxy), PRESULT_OK);
    EXPECT_EQ(remaining(holderDb), 1u);
    EXPECT_EQ(PLinkResolver::releaseLink(holder, proxy), PRESULT_OK);
    EXPECT_EQ(remaining(holderDb), 0u);
    EXPECT_EQ(PLinkResolver::countRequests(PLinkResolver::s_toResolveList), 0u);

    PObject* other = make(holderDb, "other");
    ASSERT_EQ(PLinkResolver::addLinkRequest(other, "elsewhere#x", proxy), PRESULT_OK);
    delete other;  // its request must not outlive it
    EXPECT_EQ(PLinkResolver::countRequests(PLinkResolver::s_toResolveList), 0u);
    EXPECT_EQ(remaining(holderDb), 0u);

    // Unloading the holder's database drops its requests too.
    const unsigned temporary = makeDatabase("temporary.ZNDX");
    PObject* temporaryHolder = make(temporary, "h");
    PObject* temporarySlot = nullptr;
    PLinkProxy<PObject> temporaryProxy(&temporarySlot);
    ASSERT_EQ(PLinkResolver::addLinkRequest(temporaryHolder, "elsewhere#y", temporaryProxy), PRESULT_OK);
    EXPECT_EQ(unload(temporary), PRESULT_OK);
    databases.pop_back();
    EXPECT_EQ(PLinkResolver::countRequests(PLinkResolver::s_toResolveList), 0u);
}

TEST_F(Links, ResolveLinkLooksUpLoadedDatabasesNow) {
    PObject* slot = nullptr;
    PLinkProxy<PObject> proxy(&slot);
    EXPECT_EQ(PLinkResolver::resolveLink(holder, "absent.ZNDX#a", proxy, true), PRESULT_NO_LINK_DATABASE);
    const unsigned present = makeDatabase("present.ZNDX");
    PObject* a = make(present, "a");
    db(present).setLoaded();  // resolveLink waits for loads
    EXPECT_EQ(PLinkResolver::resolveLink(holder, "absent.ZNDX|present.ZNDX#missing", proxy, true), PRESULT_INVALID_TYPE);
    EXPECT_EQ(PLinkResolver::resolveLink(holder, "absent.ZNDX|dir/present.ZNDX#a", proxy, true), PRESULT_OK);
    EXPECT_EQ(slot, a);
    EXPECT_EQ(db(present).getDependantCount(), 1);
    PLinkResolver::releaseLink(holder, proxy);
    EXPECT_EQ(db(present).getDependantCount(), 0);
    EXPECT_EQ(PLinkResolver::resolveLink(holder, "#holder", proxy, true), PRESULT_OK);
    EXPECT_EQ(slot, holder);
    PLinkResolver::releaseLink(holder, proxy);
}

TEST_F(Links, MoreThan65535PendingRequestsCompleteWithoutBlocking) {
    constexpr unsigned kCount = 70000;
    std::vector<PObject*> slots(kCount, nullptr);
    for (unsigned i = 0; i < kCount; ++i)
        ASSERT_EQ(PLinkResolver::addLinkRequest(holder, "bulk#item", PLinkProxy<PObject>(&slots[i])), PRESULT_OK);
    EXPECT_EQ(remaining(holderDb), kCount);
    const unsigned bulk = makeDatabase("bulk");
    PObject* item = make(bulk, "item");
    EXPECT_EQ(loaded(bulk), PRESULT_OK);
    EXPECT_EQ(remaining(holderDb), 0u);
    EXPECT_EQ(slots.front(), item);
    EXPECT_EQ(slots.back(), item);
    for (PObject*& slot : slots) PLinkResolver::releaseLink(holder, PLinkProxy<PObject>(&slot));
}

TEST_F(Links, UserDataAndClonesFollowTheirLinks) {
    const unsigned shared = makeDatabase("shared.ZNDX");
    PObject* note = make(shared, "note");
    PObject* local = make(holderDb, "local");
    ASSERT_EQ(holder->addUserData(*note, PLinkHandlerLinkResolver::s_singleton), PRESULT_OK);
    ASSERT_EQ(holder->addUserData(*local, PLinkHandlerLinkResolver::s_singleton), PRESULT_OK);
    EXPECT_EQ(holder->getFirstUserData(), note);
    EXPECT_EQ(holder->getNextUserData(*note), local);
    EXPECT_EQ(holder->getNextUserData(*local), nullptr);
    EXPECT_EQ(db(shared).getDependantCount(), 1);

    PResult result = PRESULT_FAILED;
    PObject* copy = holder->clone(nullptr, &result);
    ASSERT_NE(copy, nullptr) << result;
    EXPECT_NE(std::string(copy->getName()), "holder");
    EXPECT_EQ(std::string(copy->getName()).rfind("holder", 0), 0u);
    EXPECT_EQ(copy->getFirstUserData(), note);
    EXPECT_EQ(db(shared).getDependantCount(), 2);

    EXPECT_EQ(holder->removeUserData(*note), PRESULT_OK);
    EXPECT_EQ(holder->removeUserData(*note), PRESULT_NOT_FOUND);
    EXPECT_EQ(db(shared).getDependantCount(), 1);
    delete copy;  // its links go with it
    EXPECT_EQ(db(shared).getDependantCount(), 0);

    PDatabaseRequest* request = nullptr;
    EXPECT_EQ(PLinkResolver::addDatabaseRequest(request, "x", nullptr), PRESULT_INVALID_ARGUMENT);
    EXPECT_EQ(request, nullptr);
    PDatabaseRequest* again = nullptr;
    ASSERT_EQ(PLinkResolver::addDatabaseRequest(request, "Wanted.ZNDX", &db(holderDb)), PRESULT_OK);
    ASSERT_EQ(PLinkResolver::addDatabaseRequest(again, "WANTED.zndx", &db(holderDb)), PRESULT_OK);
    EXPECT_EQ(again, request);
    EXPECT_EQ(request->m_referenceCount, 2u);
    EXPECT_TRUE(request->isType(PDatabaseRequest::s_element));
}

TEST_F(Links, ThreadsQueueAndCompleteLinksAtOnce) {
    constexpr int kThreads = 4, kEach = 300;
    std::vector<std::vector<PObject*>> slots(kThreads, std::vector<PObject*>(kEach, nullptr));
    std::vector<std::thread> threads;
    const unsigned target = makeDatabase("racing.ZNDX");
    PObject* goal = make(target, "goal");
    std::atomic<bool> done{false};
    std::thread resolver([&] {
        while (!done) loaded(target);
    });
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i)
                PLinkResolver::addLinkRequest(holder, "racing.ZNDX#goal", PLinkProxy<PObject>(&slots[t][i]));
        });
    for (std::thread& thread : threads) thread.join();
    done = true;
    resolver.join();
    loaded(target);
    for (auto& row : slots)
        for (PObject*& slot : row) {
            EXPECT_EQ(slot, goal);
            PLinkResolver::releaseLink(holder, PLinkProxy<PObject>(&slot));
        }
    EXPECT_EQ(remaining(holderDb), 0u);
}

namespace {
class CapturePrints : public PPrintfCallback {
public:
    CapturePrints() : m_previous(ZNDXGetPrintfCallback()) { ZNDXSetPrintfCallback(*this); }
    ~CapturePrints() override { ZNDXSetPrintfCallback(m_previous); }
    void printPrintf(const char* text) override { printed += text; }
    std::string printed;

private:
    PPrintfCallback& m_previous;
};
}  // namespace

// The dependency listing names both directions; a database that could not
// be unloaded because others depend on it comes first afterwards.
TEST_F(Links, DependenciesAreListedBothWaysAndFiltered) {
    PObject* body = nullptr;
    PLinkProxy<PObject> proxy(&body);
    ASSERT_EQ(PLinkResolver::addLinkRequest(holder, "car_low#body", proxy), PRESULT_OK);
    const unsigned car = makeDatabase("car_low");
    make(car, "body");
    ASSERT_EQ(loaded(car), PRESULT_OK);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(unload(car), PRESULT_UNSUPPORTED);
    const std::string holderId = std::to_string(holderDb), carId = std::to_string(car);
    {
        CapturePrints capture;
        PLinkResolver::displayDependencies(nullptr);
        const std::string count = std::to_string(PLinkResolver::getDatabaseCount()) + " databases\n";
        EXPECT_EQ(capture.printed.rfind(count, 0), 0u) << capture.printed;
        EXPECT_NE(capture.printed.find("DB 0: 'car_low' id=" + carId + "\nDepended on by: holder.ZNDX, \n\n"),
                  std::string::npos)
            << capture.printed;
        EXPECT_NE(capture.printed.find(": 'holder.ZNDX' id=" + holderId + "\nDepends on : car_low, \n\n"),
                  std::string::npos)
            << capture.printed;
    }
    {
        CapturePrints capture;
        PLinkResolver::displayDependencies("holder");
        EXPECT_EQ(capture.printed.find("databases"), std::string::npos);
        EXPECT_EQ(capture.printed.find("car_low' id"), std::string::npos);
        EXPECT_NE(capture.printed.find("'holder.ZNDX'"), std::string::npos);
    }
    PLinkResolver::releaseLink(holder, proxy);
}
