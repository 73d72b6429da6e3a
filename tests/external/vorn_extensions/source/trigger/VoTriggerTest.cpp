#include <gtest/gtest.h>

#include <cstring>

#include "TriggerTestSupport.h"

using namespace triggertest;

TEST(VoTriggerFire, UpdateStepsThroughStartContinueEndIdle) {
    VoTriggerFire fire;
    std::vector<std::int32_t> seen;
    for (bool on : {true, true, true, false, false, true, false, true}) {
        fire.update(on);
        seen.push_back(fire.value);
    }
    EXPECT_EQ(seen, (std::vector<std::int32_t>{1, 2, 2, 4, 0, 1, 4, 1}));
}

// A switch on for three frames (1, 2, 2, 4) seen through relays whose
// "fire" words select the states.
TEST(VoTrigger, FireWordsOfASubscriptionSelectTheStatesItReceives) {
    Fixture f;
    ASSERT_EQ(f.load(R"(<triggers>
        <trigger type="Switch"><base_params id="0"/><params on="true"/></trigger>
        <trigger type="Relay"><base_params id="1"><subscribe id="0" fire="start end"/></base_params></trigger>
        <trigger type="Relay"><base_params id="2"><SUBSCRIBE id="0" fire="all"/></base_params></trigger>
        <trigger type="Relay"><base_params id="3"><subscribe id="0"/></base_params></trigger>
        <trigger type="Relay"><base_params id="4"><subscribe id="0" fire="nothing"/></base_params></trigger>
        <trigger type="Relay"><base_params id="5"><subscribe id="0" fire="continue"/></base_params></trigger>
    </triggers>)"),
              VO_EOK);
    std::vector<Recorder> relays(5);
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(f.manager.getDirect().subscribe(
                      subscription(VoTriggerSubscription::kByTriggerId, 2 + i, relays[i].delegate())),
                  VO_EOK);
    auto* switcher = f.trigger<SwitchTrigger>(0);
    for (int frame = 0; frame < 5; ++frame) {
        switcher->on = frame < 3;
        f.manager.update(0.1);
    }
    EXPECT_EQ(relays[0].fires(), (std::vector<std::int32_t>{1, 4}));
    EXPECT_EQ(relays[1].fires(), (std::vector<std::int32_t>{1, 2, 2, 4}));
    EXPECT_EQ(relays[2].fires(), (std::vector<std::int32_t>{1, 2, 2, 4}));
    EXPECT_TRUE(relays[3].got.empty());
    EXPECT_EQ(relays[4].fires(), (std::vector<std::int32_t>{2, 2}));
    // A relay sends as itself.
    EXPECT_EQ(relays[0].got[0].id, 2);
    EXPECT_EQ(relays[0].got[0].type, RelayTrigger::s_type);
    EXPECT_EQ(f.trigger<RelayTrigger>(2)->subscriptions.size(), 1u);
}

TEST(VoTrigger, IdsNamesAndSubscriptionsTakeTheDocumentsOffset) {
    Fixture f;
    VoTrigger::ConstructParams params{&pool(), &f.owner, &f.manager.getDirect()};
    struct Case {
        const char* element;
        int offset;
        std::int32_t id;
        const char* name;
    };
    for (const Case& c : {Case{"<trigger/>", 10, -1, ""},
                          Case{"<trigger><params/></trigger>", 10, -1, ""},
                          Case{"<trigger><base_params name=\"x\"/></trigger>", 10, 9, "x"},
                          Case{"<trigger><base_params id=\"4\" name=\"0123456789012345678901234567890123\"/></trigger>",
                               10, 14, "0123456789012345678901234567890"}}) {
        RelayTrigger trigger(params);
        Document document(c.element);
        VoXmlNode root;
        ASSERT_EQ(document.reader.documentBegin(), VO_EOK);
        ASSERT_EQ(document.reader.nodeBegin(root), VO_EOK);
        EXPECT_EQ(trigger.process(document.reader, c.offset, f.manager.getDataFactory()), VO_EOK) << c.element;
        EXPECT_EQ(trigger.getId(), c.id) << c.element;
        EXPECT_STREQ(trigger.getName(), c.name);
    }

    RelayTrigger trigger(params);
    Document document(R"(<trigger><base_params id="0"><other/><subscribe id="3" fire="end"/></base_params></trigger>)");
    VoXmlNode root;
    ASSERT_EQ(document.reader.documentBegin(), VO_EOK);
    ASSERT_EQ(document.reader.nodeBegin(root), VO_EOK);
    ASSERT_EQ(trigger.process(document.reader, 10, f.manager.getDataFactory()), VO_EOK);
    ASSERT_EQ(trigger.subscriptions.size(), 1u);
    EXPECT_EQ(trigger.subscriptions[0].triggerId, 13);
    EXPECT_EQ(trigger.subscriptions[0].fireMask, 4u);
    EXPECT_EQ(trigger.subscriptions[0].subscriberId, trigger.getSubscriberId());
    EXPECT_EQ(trigger.subscriptions[0].kind, VoTriggerSubscription::kByTriggerId);
}

TEST(VoTrigger, ReadingErrorsStopTheTriggerWithTheirCode) {
    Fixture f;
    VoTrigger::ConstructParams params{&pool(), &f.owner, &f.manager.getDirect()};
    struct Case {
        const char* element;
        VOerrno expected;
    };
    for (const Case& c : {Case{R"(<trigger><base_params><data type="unbound" name="n"/></base_params></trigger>)", VO_ENOATTR},
                          Case{R"(<trigger><base_params><data type="marker"/></base_params></trigger>)", VO_ENOATTR},
                          Case{R"(<trigger><base_params><subscribe fire="all"/></base_params></trigger>)", VO_ENOATTR},
                          Case{R"(<trigger><base_params id="x"/></trigger>)", VO_EIO},
                          Case{R"(<trigger><base_params><data type="auto" name="n"><v a="1"/></data></base_params></trigger>)", VO_EIO}}) {
        RelayTrigger trigger(params);
        Document document(c.element);
        VoXmlNode root;
        ASSERT_EQ(document.reader.documentBegin(), VO_EOK);
        ASSERT_EQ(document.reader.nodeBegin(root), VO_EOK);
        VoErrnoCatch caught;
        EXPECT_EQ(trigger.process(document.reader, 1, f.manager.getDataFactory()), c.expected) << c.element;
        EXPECT_EQ(caught.m_errno, c.expected) << c.element;
    }
}

// Own items first, then the received chain; both chains are whole again
// afterwards, and a disabled trigger sends nothing.
TEST(VoTrigger, RelayedChainsAreOwnItemsThenTheCausesAndAreCutAgain) {
    Fixture f;
    ASSERT_EQ(f.load(R"(<triggers>
        <trigger type="Relay"><base_params id="0"><data type="marker" name="carried"/></base_params></trigger>
        <trigger type="Relay"><base_params id="1">
            <subscribe id="0"/>
            <data type="marker" name="own_a"/><data type="marker" name="own_b"/>
        </base_params></trigger>
    </triggers>)"),
              VO_EOK);
    Recorder recorder;
    f.manager.getDirect().subscribe(subscription(VoTriggerSubscription::kByTriggerId, 2, recorder.delegate()));
    VoTriggerData::TypeRegistry& registry = VoTriggerData::TypeRegistry::it();
    const std::int32_t carried = registry.get("carried", false);
    const std::int32_t ownA = registry.get("own_a", false);
    const std::int32_t ownB = registry.get("own_b", false);
    auto* source = f.trigger<RelayTrigger>(0);
    auto* relay = f.trigger<RelayTrigger>(1);

    source->sendNotification(VoTriggerFire::kStart);
    ASSERT_EQ(recorder.got.size(), 1u);
    EXPECT_EQ(recorder.got[0].dataTypes, (std::vector<std::int32_t>{ownA, ownB, carried}));
    EXPECT_EQ(source->getChainTail()->next, nullptr);
    EXPECT_EQ(relay->getChainTail()->next, nullptr);
    EXPECT_EQ(relay->getChainHead()->next, relay->getChainTail());

    // A caller chain goes first, and only with both of its ends.
    VoTriggerDataDummy extra("extra");
    VoTriggerDataWrapper link(&extra);
    recorder.got.clear();
    relay->sendNotification(VoTriggerFire::kEnd, &link, &link);
    ASSERT_EQ(recorder.got.size(), 1u);
    EXPECT_EQ(recorder.got[0].dataTypes, (std::vector<std::int32_t>{extra.type, ownA, ownB}));
    EXPECT_EQ(recorder.got[0].fire, VoTriggerFire::kEnd);
    EXPECT_EQ(link.next, nullptr);
    recorder.got.clear();
    relay->sendNotification(VoTriggerFire::kEnd, &link, nullptr);
    ASSERT_EQ(recorder.got.size(), 1u);
    EXPECT_EQ(recorder.got[0].dataTypes, (std::vector<std::int32_t>{ownA, ownB}));

    // A caller's last link that already has a successor keeps it: the own
    // items are left out and the caller's chain is not cut.
    VoTriggerDataDummy more("more");
    VoTriggerDataWrapper second(&more);
    link.next = &second;
    recorder.got.clear();
    {
        VoErrnoCatch caught;
        relay->sendNotification(VoTriggerFire::kEnd, &link, &link);
        EXPECT_EQ(caught.m_errno, VO_ENOATTR);
    }
    ASSERT_EQ(recorder.got.size(), 1u);
    EXPECT_EQ(recorder.got[0].dataTypes, (std::vector<std::int32_t>{extra.type, more.type}));
    EXPECT_EQ(link.next, &second);
    link.next = nullptr;

    EXPECT_EQ(relay->getDataCount("own_a"), 1u);
    EXPECT_EQ(relay->getData("own_b", 0)->type, ownB);
    EXPECT_EQ(relay->getData("own_b", 1), nullptr);

    recorder.got.clear();
    relay->setEnabled(false);
    relay->sendNotification(VoTriggerFire::kStart);
    source->sendNotification(VoTriggerFire::kStart);
    EXPECT_TRUE(recorder.got.empty());
}

TEST(VoTriggerNotification, SerialiseDropsWhatDoesNotFitAndAlignsTheRecord) {
    Fixture f;
    VoTriggerDataDummy a("ser_a");
    VoTriggerDataDummy b("ser_b");
    VoTriggerDataWrapper la(&a), lb(&b);
    la.next = &lb;
    VoTriggerNotification source;
    source.id = 5;
    source.type = 6;
    source.fire = VoTriggerFire::kContinue;
    source.data = &la;
    const std::uint64_t item = a.getDataSize();
    const std::uint64_t link = sizeof(VoTriggerDataWrapper);

    {
        VoTriggerBuffer roomy(pool(), 256);
        VoTriggerNotification* copy = source.serialise(roomy);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(copy) % 16, 0u);
        EXPECT_EQ(copy->id, 5);
        EXPECT_EQ(copy->type, 6);
        EXPECT_EQ(copy->fire.value, VoTriggerFire::kContinue);
        EXPECT_EQ(copy->getDataCount("ser_a"), 1u);
        EXPECT_EQ(copy->getDataCount("ser_b"), 1u);
        EXPECT_NE(copy->getData("ser_a", 0), &a);
        EXPECT_EQ(copy->getData("ser_b", 0)->getDataClass(), VoTriggerDataDummy::m_dataClass);
    }
    {
        // An item larger than everything else of the copy: it alone is left out.
        struct Big : VoTriggerData {
            using VoTriggerData::VoTriggerData;
            std::uint64_t getDataSize() const override { return sizeof(Big); }
            std::int32_t getDataClass() const override { return 99; }
            char payload[64] = {};
        };
        Big big("ser_big");
        VoTriggerDataWrapper lbig(&big), lsmall(&a);
        lbig.next = &lsmall;
        VoTriggerNotification withBig = source;
        withBig.data = &lbig;
        ASSERT_GT(sizeof(Big), item + link + 32);
        VoTriggerBuffer tight(pool(), item + link + 32);
        VoTriggerNotification* copy = withBig.serialise(tight);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->getDataCount("ser_big"), 0u);
        EXPECT_EQ(copy->getDataCount("ser_a"), 1u);
        EXPECT_EQ(tight.highWater, tight.capacity);
    }
    {
        VoTriggerBuffer tiny(pool(), 2 * (item + link) + 16);
        EXPECT_EQ(source.serialise(tiny), nullptr);
        EXPECT_EQ(tiny.highWater, tiny.used);
        EXPECT_EQ(tiny.used, 2 * (item + link));
    }
}
