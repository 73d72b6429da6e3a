#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "camera_system/CameraParameterReader.h"
#include "camera_system/ParametersSetManager.h"
#include "external/voracing/source/camera_system/CameraTestSupport.h"

using namespace voRacing;
using Vectormath::Aos::Quat;
using Vectormath::Aos::Vector3;
using Vectormath::Aos::Vector4;

namespace {

class CameraParameters : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string text = camtest::cameraDocument("parameters");
        ASSERT_FALSE(text.empty());
        doc = std::make_unique<camtest::XmlDocument>(text);
        ASSERT_TRUE(doc->root().isValid());
    }
    std::unique_ptr<camtest::XmlDocument> doc;
};

}  // namespace

TEST_F(CameraParameters, IntegersReadInEveryBaseAndLeaveTheValueWhenAbsentOrOfAnotherType) {
    CameraParameterReader reader(doc->root(), nullptr);
    struct Case {
        const char* name;
        bool read;
        int value;
    } cases[] = {
        {"count", true, 42},       // names ignore case
        {"hex", true, 31},         {"octal", true, 8},
        {"junk", true, 0},         // text that is no number gives 0
        {"novalue", false, -5},    {"wrongType", false, -5},  // a scalar asked as int
        {"missing", false, -5},
    };
    for (const Case& c : cases) {
        int value = -5;
        EXPECT_EQ(reader.serialise(c.name, value), c.read) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
    }
    EXPECT_TRUE(reader.isReading());
    EXPECT_FALSE(reader.isWriting());
}

TEST_F(CameraParameters, ScalarsBoolsVectorsAndText) {
    CameraParameterReader reader(doc->root(), nullptr);
    float fov = 0.0f;
    EXPECT_TRUE(reader.serialise("fov", fov));  // the first match, FOV of type Scalar
    EXPECT_FLOAT_EQ(fov, 55.5f);

    struct BoolCase {
        const char* name;
        bool read;
        bool value;
    } bools[] = {{"flagTrue", true, true}, {"flagOne", true, true}, {"flagFalse", true, false},
                 {"flagYes", false, true}};
    for (const BoolCase& c : bools) {
        bool value = c.read ? !c.value : true;
        EXPECT_EQ(reader.serialise(c.name, value), c.read) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
    }

    Vector3 offset(7.0f, 8.0f, 9.0f);
    EXPECT_TRUE(reader.serialise("offset", offset));  // only y present
    EXPECT_EQ(offset.getX(), 7.0f);
    EXPECT_EQ(offset.getY(), 2.5f);
    EXPECT_EQ(offset.getZ(), 9.0f);
    Vector4 colour(0.0f);
    EXPECT_TRUE(reader.serialise("colour", colour));
    EXPECT_EQ(colour.getW(), 4.0f);
    EXPECT_EQ(colour.getZ(), 3.0f);
    Quat turn(1.0f, 2.0f, 3.0f, 4.0f);
    EXPECT_TRUE(reader.serialise("turn", turn));
    EXPECT_EQ(turn.getX(), 1.0f);
    EXPECT_EQ(turn.getW(), 0.5f);

    char post[32];
    std::memset(post, 'x', sizeof post);
    EXPECT_TRUE(reader.serialise("post", post, false));
    EXPECT_EQ(std::string(post), std::string(31, 'p'));
    EXPECT_FALSE(reader.serialise("post", nullptr, true));
    char untouched[32] = "keep";
    EXPECT_FALSE(reader.serialise("offset", untouched, false));  // a vector3, not a string
    EXPECT_STREQ(untouched, "keep");
}

TEST_F(CameraParameters, GroupsNestAndAMissingGroupReadsTheEnclosingElement) {
    CameraParameterReader reader(doc->root(), nullptr);
    float amount = 0.0f;
    int count = 0;
    EXPECT_FALSE(reader.serialiseGroupStart("NoSuchGroup"));
    EXPECT_TRUE(reader.serialise("count", count));  // still the view's parameters
    EXPECT_FALSE(reader.serialiseGroupEnd("NoSuchGroup"));
    EXPECT_EQ(reader.getDepth(), 0u);

    ASSERT_TRUE(reader.serialiseGroupStart("RollCamera"));
    EXPECT_FALSE(reader.serialise("count", count));  // not in the group
    EXPECT_TRUE(reader.serialise("amount", amount));
    EXPECT_FLOAT_EQ(amount, 3.25f);
    ASSERT_TRUE(reader.serialiseGroupStart("Inner"));
    int depth = 0;
    EXPECT_TRUE(reader.serialise("depth", depth));
    EXPECT_EQ(depth, 2);
    EXPECT_FALSE(reader.serialiseGroupEnd("RollCamera"));  // not the current group
    EXPECT_TRUE(reader.serialiseGroupEnd("Inner"));
    EXPECT_TRUE(reader.serialiseGroupEnd("RollCamera"));
    EXPECT_EQ(reader.getDepth(), 0u);
    EXPECT_TRUE(reader.serialise("count", count));
    EXPECT_EQ(count, 42);
}

TEST_F(CameraParameters, AGroupBeyondAFullStackIsTreatedAsMissing) {
    CameraParameterReader reader(doc->root(), nullptr, 2);
    ASSERT_TRUE(reader.serialiseGroupStart("RollCamera"));
    ASSERT_TRUE(reader.serialiseGroupStart("Inner"));
    EXPECT_FALSE(reader.serialiseGroupStart("Deeper"));
    int depth = 0;
    EXPECT_TRUE(reader.serialise("depth", depth));
    EXPECT_EQ(depth, 2);  // read from Inner, the enclosing group
    EXPECT_FALSE(reader.serialiseGroupEnd("Deeper"));
    EXPECT_TRUE(reader.serialiseGroupEnd("Inner"));
    EXPECT_TRUE(reader.serialiseGroupEnd("RollCamera"));
    int count = 0;
    EXPECT_TRUE(reader.serialise("count", count));  // back on the view
}

namespace {

// The live parameters of a view with alternative sets.
struct CraneParameters {
    float fov = 0.0f;
    int height = 0;
    bool spin = true;
    char post[32] = "";
    Vector3 offset{0.0f};
    Quat turn{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 tint{0.0f};

    void read(CameraParameterSerialiser& s) {
        s.serialise("fov", fov);
        s.serialise("height", height);
        s.serialise("spin", spin);
        s.serialise("post", post, true);
        s.serialise("offset", offset);
        s.serialise("turn", turn);
        s.serialise("tint", tint);
    }
};

struct Loaded {
    explicit Loaded(const char* document) : doc(camtest::cameraDocument(document)), manager(camtest::pool()) {
        manager.initialize(doc.root());
        CameraParameterReader reader(doc.root(), manager.hasSets() ? &manager : nullptr);
        live.read(reader);
        manager.releaseElement();
    }
    camtest::XmlDocument doc;
    ParametersSetManager manager;
    CraneParameters live;
};

}  // namespace

TEST(CameraParametersSets, SelectingASetRestoresTheOneBeforeAndAppliesTheNew) {
    auto loaded = std::make_unique<Loaded>("sets");
    ParametersSetManager& m = loaded->manager;
    CraneParameters& p = loaded->live;
    ASSERT_TRUE(m.hasSets());
    ASSERT_EQ(m.getSetCount(), 2u);
    EXPECT_FALSE(m.isRecording());
    EXPECT_FLOAT_EQ(p.fov, 45.0f);
    EXPECT_STREQ(p.post, "abc");

    m.selectParametersSet(1);
    EXPECT_FLOAT_EQ(p.fov, 70.0f);
    EXPECT_EQ(p.height, -1);  // no alternativeValue
    EXPECT_STREQ(p.post, "wxy");  // cut to the base text's length
    EXPECT_EQ(p.offset.getX(), 0.0f);
    EXPECT_EQ(p.offset.getZ(), 0.0f);
    EXPECT_EQ(p.turn.getW(), 1.0f);  // "quaternion" is not the swappable type name
    EXPECT_FALSE(p.spin);
    EXPECT_EQ(m.getActivePosition(), 0);

    m.selectParametersSet(2);
    EXPECT_FLOAT_EQ(p.fov, 45.0f);  // FOV does not name fov here
    EXPECT_EQ(p.height, 10);
    EXPECT_STREQ(p.post, "abc");
    EXPECT_EQ(p.offset.getY(), 2.0f);
    EXPECT_TRUE(p.spin);
    EXPECT_EQ(p.turn.getX(), 1.0f);
    EXPECT_EQ(p.turn.getW(), 0.0f);
    EXPECT_EQ(p.tint.getY(), 0.25f);
    EXPECT_EQ(m.getActivePosition(), 1);

    m.selectParametersSet(0);  // no such set: the base values, position kept
    EXPECT_FALSE(p.spin);
    EXPECT_EQ(p.tint.getY(), 1.0f);
    EXPECT_EQ(m.getActivePosition(), 1);

    m.selectParametersSet(1);
    CraneParameters* live = &loaded->live;
    loaded->manager.deinitialize();  // destroying an applied set restores the base
    EXPECT_FLOAT_EQ(live->fov, 45.0f);
    EXPECT_EQ(live->height, 10);
    EXPECT_STREQ(live->post, "abc");
    EXPECT_FALSE(m.hasSets());
}

TEST(CameraParametersSets, SharedIndicesRecordInTheFirstSetAndASixthSetIsIgnored) {
    Loaded loaded("crowded");
    ASSERT_EQ(loaded.manager.getSetCount(), 5u);
    loaded.manager.selectParametersSet(1);
    EXPECT_EQ(loaded.live.height, 12);  // both records in the first set, in order
    EXPECT_EQ(loaded.manager.getActivePosition(), 1);
    loaded.manager.selectParametersSet(4);
    EXPECT_EQ(loaded.live.height, 4);
    loaded.manager.selectParametersSet(5);  // the ignored sixth element
    EXPECT_EQ(loaded.live.height, 10);
    EXPECT_EQ(loaded.manager.getActivePosition(), 4);
}

TEST(CameraParametersSets, AViewWithoutSetsRecordsNothing) {
    camtest::XmlDocument doc(camtest::cameraDocument("parameters"));
    ParametersSetManager manager(camtest::pool());
    manager.initialize(doc.root());
    EXPECT_FALSE(manager.hasSets());
    int count = 0;
    manager.lookUpParameter("count", &count);
    manager.selectParametersSet(0);
    EXPECT_EQ(count, 0);
    manager.initialize(vorn::VoXmlTreeIterator());
    EXPECT_FALSE(manager.isRecording());
}
