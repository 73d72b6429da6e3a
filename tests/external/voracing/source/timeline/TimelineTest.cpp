#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "core/memory/VoMemorySystem.h"
#include "core/xml/VoXmlTreeFactory.h"
#include "timeline/Timeline.h"

using namespace vorn;
using namespace vorn::timeline;

namespace {

VoIAllocPool& pool() { return *VoMemorySystem::getSingleton(); }

std::vector<std::string> g_log;

// Finishes after the number of updates its "steps" attribute gives (0: at once).
class StepEvent : public keyframe::Event {
public:
    void initialise(VoXmlTreeIterator& element) override {
        if (const char* text = element.getAttribute("steps")) steps = std::atoi(text);
        if (const char* text = element.getAttribute("tag")) tag = text;
    }
    int update(double time) override {
        g_log.push_back(tag + ":update:" + std::to_string(time));
        return ++calls > steps ? 1 : 0;
    }
    void onStart() override { g_log.push_back(tag + ":start"); }
    void reset() override { calls = 0; }
    void exit() override { g_log.push_back(tag + ":exit"); }
    void cleanup() override { g_log.push_back(tag + ":cleanup"); }
    Event* copy(VoIAllocPool& p) override { return new (p.allocate(sizeof(StepEvent), alignof(StepEvent))) StepEvent(); }
    const char* getType() const override { return "Step"; }

    int steps = 0;
    int calls = 0;
    std::string tag = "e";
};

// Passes when its "pass" attribute says "yes"; keeps that as its stored result.
class FlagCondition : public keyframe::Condition {
public:
    FlagCondition() : Condition("Flag") {}
    void initialise(VoXmlTreeIterator& element) override {
        const char* text = element.getAttribute("pass");
        result = text && std::string(text) == "yes";
    }
    bool test() override {
        g_log.push_back("test");
        return result;
    }
    Condition* copy(VoIAllocPool& p) override {
        return new (p.allocate(sizeof(FlagCondition), alignof(FlagCondition))) FlagCondition();
    }
};

class TimelineTest : public ::testing::Test {
protected:
    void SetUp() override {
        VoXmlTreeFactory::clearCreators();
        VoXmlTreeFactory::registerCreator(&VoXmlTreeFactoryCreators::createVoXmlTree);
        events.add(&stepPrototype);
        conditions.add(&flagPrototype);
        g_log.clear();
    }
    void TearDown() override { VoXmlTreeFactory::clearCreators(); }

    std::unique_ptr<Timeline> make(const std::string& text) {
        EXPECT_EQ(factory.open(pool(), text.data(), text.size()), VO_EOK);
        VoXmlTreeIterator root = factory.getIterator();
        return std::make_unique<Timeline>(pool(), events, conditions, root);
    }
    static std::vector<std::string> firedNames(const std::vector<Timeline::KeyframeInfo>& fired) {
        std::vector<std::string> out;
        for (const Timeline::KeyframeInfo& info : fired) out.push_back(info.keyframe->getName());
        return out;
    }

    StepEvent stepPrototype;
    FlagCondition flagPrototype;
    keyframe::KeyframeResourceManager<keyframe::Event> events{pool()};
    keyframe::KeyframeResourceManager<keyframe::Condition> conditions{pool()};
    VoXmlTreeFactory factory;
};

}  // namespace

TEST_F(TimelineTest, KeyframesFireOnceWhenTheClosedIntervalReachesThem) {
    auto timeline = make(R"(<Timeline>
        <Keyframe name="a" time="0.0" timeType="absolute"><Event type="step"/></Keyframe>
        <Keyframe name="b" time="1.0" timeType="ABSOLUTE"><Event type="Step"/></Keyframe>
    </Timeline>)");
    std::vector<Timeline::KeyframeInfo> fired;
    EXPECT_EQ(timeline->update(0.5, &fired, false), 1);
    EXPECT_EQ(firedNames(fired), (std::vector<std::string>{"a"}));
    fired.clear();
    EXPECT_EQ(timeline->update(0.5, &fired, false), 2);
    EXPECT_EQ(firedNames(fired), (std::vector<std::string>{"b"}));
    EXPECT_EQ(fired[0].state, Timeline::kDone);
    EXPECT_EQ(fired[0].timeFired, 1.0);
    fired.clear();
    EXPECT_EQ(timeline->update(0.5, &fired, false), 2);
    EXPECT_TRUE(fired.empty());
    // Events get the time since the due time.
    EXPECT_EQ(g_log, (std::vector<std::string>{"e:start", "e:update:0.500000", "e:start", "e:update:0.000000"}));

    timeline->resetToStart();
    EXPECT_EQ(timeline->getTotal(), 0.0);
    EXPECT_EQ(timeline->update(0.0, &fired, false), 1);
    EXPECT_EQ(firedNames(fired), (std::vector<std::string>{"a"}));
}

TEST_F(TimelineTest, FailedConditionsCompleteTheKeyframeWithoutItsEvents) {
    auto timeline = make(R"(<Timeline>
        <Keyframe name="blocked" time="0"><Condition type="flag" pass="no"/><Event type="Step"/></Keyframe>
        <Keyframe name="open" time="0"><Condition type="Flag" pass="yes"/><Condition type="Unknown"/><Event type="Step" steps="1"/></Keyframe>
        <Keyframe time="0"><Event type="Nothing"/></Keyframe>
    </Timeline>)");
    std::vector<Timeline::KeyframeInfo> fired;
    EXPECT_EQ(timeline->update(0.1, &fired, false), 1);
    EXPECT_EQ(firedNames(fired), (std::vector<std::string>{"blocked", "open", "UNNAMED KEYFRAME"}));
    EXPECT_EQ(fired[0].state, Timeline::kDone);
    EXPECT_EQ(fired[1].state, Timeline::kRunning);
    EXPECT_EQ(g_log, (std::vector<std::string>{"test", "test", "e:start", "e:update:0.100000"}));
    EXPECT_EQ(timeline->update(0.1, &fired, false), 2);

    // Stored results decide without calling test.
    timeline->resetToStart();
    g_log.clear();
    fired.clear();
    timeline->update(0.1, &fired, true);
    EXPECT_EQ(g_log, (std::vector<std::string>{"e:start", "e:update:0.100000"}));
}

TEST_F(TimelineTest, RelativeKeyframesWaitForTheirBaseAndResolveToTheFirstOfAName) {
    auto timeline = make(R"(<Timeline>
        <Keyframe name="after" time="0.5" timeType="relative" relativeTo="BASE"/>
        <Keyframe name="base" time="1.0"><Event type="Step" steps="2"/></Keyframe>
        <Keyframe name="base" time="0.0"/>
        <Keyframe name="lost" time="0.25" timeType="relative" relativeTo="nowhere"/>
        <Keyframe name="never"/>
    </Timeline>)");
    ASSERT_EQ(timeline->getKeyframes().size(), 5u);
    EXPECT_EQ(timeline->getKeyframes()[0].relativeIndex, 1);
    EXPECT_EQ(timeline->getKeyframes()[3].relativeIndex, -1);
    std::vector<Timeline::KeyframeInfo> fired;
    std::vector<std::string> timeline_;
    // base fires at 1.0 and runs until 2.0; after is due at 2.5.
    for (int step = 1; step <= 6; ++step) {
        fired.clear();
        timeline->update(0.5, &fired, false);
        for (const std::string& name : firedNames(fired)) timeline_.push_back(std::to_string(step) + name);
    }
    EXPECT_EQ(timeline->getKeyframes()[1].timeFired, 2.0);
    EXPECT_EQ(timeline_, (std::vector<std::string>{"1base", "1lost", "2base", "5after"}));
    // "never" has no due time and keeps the timeline running.
    EXPECT_EQ(timeline->update(100.0, nullptr, false), 1);
}

TEST_F(TimelineTest, ExitEndsRunningEventsAndCleansUpAll) {
    auto timeline = make(R"(<Timeline>
        <Keyframe name="long" time="0"><Event type="Step" steps="5" tag="l"/></Keyframe>
        <Keyframe name="short" time="0"><Event type="Step" tag="s"/></Keyframe>
        <Keyframe name="later" time="9"><Event type="Step" tag="w"/></Keyframe>
    </Timeline>)");
    timeline->update(0.1, nullptr, false);
    g_log.clear();
    timeline->exit();
    EXPECT_EQ(g_log, (std::vector<std::string>{"l:exit", "l:cleanup", "s:cleanup", "w:cleanup"}));
}
