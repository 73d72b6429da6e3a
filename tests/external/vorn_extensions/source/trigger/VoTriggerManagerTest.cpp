#include <gtest/gtest.h>

#include "TriggerTestSupport.h"

using namespace triggertest;

namespace {

std::string fourSwitches(const char* extra = "") {
    std::string text = "<triggers>";
    for (int i = 0; i < 4; ++i)
        text += "<trigger type=\"Switch\"><base_params id=\"" + std::to_string(i) + "\" name=\"s" + std::to_string(i) +
                "\"/></trigger>";
    return text + extra + "</triggers>";
}

std::vector<std::int32_t> ids(const VoTriggerManager& manager) {
    std::vector<std::int32_t> out;
    for (const VoTrigger* trigger : manager.getTriggers()) out.push_back(trigger->getId());
    return out;
}

struct Counter {
    void onTrigger(const VoTrigger& trigger) { seen.push_back(trigger.getId()); }
    void onModify(VoTrigger& trigger) { trigger.setEnabled(false); seen.push_back(trigger.getId()); }
    std::vector<std::int32_t> seen;
};

}  // namespace

TEST(VoTriggerManager, EachDocumentsIdsComeAfterAllEarlierOnes) {
    Fixture f;
    ASSERT_EQ(f.load(fourSwitches()), VO_EOK);
    ASSERT_EQ(f.load(fourSwitches(R"(<trigger type="Relay"><base_params id="9"><subscribe id="2"/></base_params></trigger>)")),
              VO_EOK);
    EXPECT_EQ(ids(f.manager), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 14}));
    EXPECT_EQ(f.manager.getIdBase(), 14);
    EXPECT_EQ(f.trigger<RelayTrigger>(8)->subscriptions[0].triggerId, 7);
    // Kind 1 triggers are kept but not updated.
    EXPECT_EQ(f.manager.getUpdateList().size(), 8u);
    f.manager.update(0.1);
    EXPECT_EQ(f.trigger<RelayTrigger>(8)->updates, 0);
    EXPECT_EQ(f.trigger<SwitchTrigger>(0)->updates, 1);

    f.manager.clear();
    EXPECT_TRUE(f.manager.getTriggers().empty());
    EXPECT_EQ(f.manager.getIdBase(), 0);
    ASSERT_EQ(f.load(fourSwitches()), VO_EOK);
    EXPECT_EQ(ids(f.manager), (std::vector<std::int32_t>{1, 2, 3, 4}));
}

TEST(VoTriggerManager, BadDocumentsAndTriggersAreRefusedOrSkipped) {
    Fixture f;
    {
        VoErrnoCatch caught;
        EXPECT_EQ(f.load(R"(<trigger_list><trigger type="Switch"/></trigger_list>)"), VO_EINVAL);
        EXPECT_EQ(caught.m_errno, VO_EINVAL);
        EXPECT_TRUE(f.manager.getTriggers().empty());
    }
    // Unbound class and missing type are skipped; other elements are not read;
    // a trigger that fails inside stays loaded with what it read.
    ASSERT_EQ(f.load(R"(<triggers>
        <trigger type="Unbound"><base_params id="0"/></trigger>
        <trigger><base_params id="1"/></trigger>
        <note type="Switch"/>
        <trigger type="Switch"><base_params id="2" name="kept"><data type="nowhere" name="x"/></base_params></trigger>
        <trigger type="Relay"><base_params id="3" name="twin"/></trigger>
        <trigger type="Relay"><base_params id="4" name="twin"/></trigger>
    </triggers>)"),
              VO_EOK);
    ASSERT_EQ(f.manager.getTriggers().size(), 3u);
    EXPECT_EQ(f.manager.findTriggerByName("kept")->getId(), 3);
    EXPECT_EQ(f.manager.findTriggerByName("twin")->getId(), 4);
    EXPECT_EQ(f.manager.findTriggerByName("absent"), nullptr);
    EXPECT_EQ(f.manager.findTriggerByName(nullptr), nullptr);
}

TEST(VoTriggerManager, SystemDocumentsConfigureTheBufferedGateways) {
    struct Case {
        const char* text;
        VOerrno expected;
        std::uint64_t single;
        std::uint64_t multi;
    };
    for (const Case& c : {
             Case{R"(<trigger_system><gateway type="multi_threaded"><params buffer_size="512"/></gateway>
                     <gateway type="single_threaded"><params buffer_size="256"/></gateway></trigger_system>)",
                  VO_EOK, 256, 512},
             Case{R"(<trigger_system><gateway type="single_threaded"><params buffer_size="256"/></gateway>
                     <gateway type="Multi_Threaded"/></trigger_system>)",
                  VO_EINVAL, 256, 0},
             Case{R"(<trigger_system><gateways/></trigger_system>)", VO_EINVAL, 0, 0},
             Case{R"(<triggers/>)", VO_EINVAL, 0, 0},
             Case{R"(<trigger_system><gateway type="single_threaded"><params size="1"/></gateway></trigger_system>)",
                  VO_ENOATTR, 0, 0},
             Case{R"(<trigger_system><gateway><params buffer_size="1"/></gateway></trigger_system>)", VO_ENOMSG, 0, 0},
         }) {
        Fixture f;
        EXPECT_EQ(f.load(c.text, true), c.expected) << c.text;
        const VoTriggerBuffer* single = f.manager.getSingleThreaded().getBuffer();
        const VoTriggerBuffer* multi = f.manager.getMultiThreaded().getBuffer(1);
        EXPECT_EQ(single ? single->capacity : 0, c.single) << c.text;
        EXPECT_EQ(multi ? multi->capacity : 0, c.multi) << c.text;
    }
}

TEST(VoTriggerManager, QueriesResetAndEnumerationFollowLoadOrder) {
    Fixture f;
    ASSERT_EQ(f.load(R"(<triggers>
        <trigger type="Switch"><base_params id="0"><data type="marker" name="beacon"/><data type="marker" name="beacon"/></base_params></trigger>
        <trigger type="Relay"><base_params id="1"><data type="marker" name="other"/></base_params></trigger>
        <trigger type="Switch"><base_params id="2"><data type="marker" name="beacon"/></base_params></trigger>
    </triggers>)"),
              VO_EOK);
    const std::int32_t beacon = VoTriggerData::TypeRegistry::it().get("beacon", false);
    Counter counter;
    f.manager.enumerateByDataType(beacon, VoDelegate1<const VoTrigger&, void>(&counter, &Counter::onTrigger));
    EXPECT_EQ(counter.seen, (std::vector<std::int32_t>{1, 3}));
    counter.seen.clear();
    f.manager.modifyByTriggerType(SwitchTrigger::s_type, VoDelegate1<VoTrigger&, void>(&counter, &Counter::onModify));
    EXPECT_EQ(counter.seen, (std::vector<std::int32_t>{1, 3}));
    EXPECT_FALSE(f.trigger(0)->isEnabled());
    EXPECT_TRUE(f.trigger(1)->isEnabled());

    f.manager.reset();
    EXPECT_TRUE(f.trigger(0)->isEnabled());
    EXPECT_EQ(f.trigger<SwitchTrigger>(2)->resets, 1);

    // clear forgets the names once no other manager uses them.
    f.manager.clear();
    EXPECT_EQ(VoTriggerData::TypeRegistry::it().get("beacon", false), -1);
}
