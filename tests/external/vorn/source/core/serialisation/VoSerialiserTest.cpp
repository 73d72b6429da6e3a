// The serialiser's walk through bindings, with a recording output
// serialiser and a scripted input one (the concrete formats belong to
// their users).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/serialisation/VoObjectTypeInfo.h"
#include "core/serialisation/VoOtiMember.h"
#include "core/serialisation/VoSerialiser.h"

using namespace vorn;

namespace {

class Recorder : public VoOutputSerialiser {
public:
    explicit Recorder(const char* binding) : VoOutputSerialiser(binding) {}

    VOerrno beginArray(const char* kind, const char* name, std::uint32_t& count) override {
        log.push_back(std::string(kind) + " " + name + " " + std::to_string(count));
        return VO_EOK;
    }
    VOerrno endArray() override {
        log.push_back("endarray");
        return VO_EOK;
    }
    VOerrno beginStruct(const VoOtiBinding& binding, const char* name, const VoObjectTypeInfo& record, bool flag) override {
        log.push_back(std::string("begin ") + record.getName().c_str() + " " + name + " " + binding.getName().c_str() +
                      (flag ? " 1" : " 0"));
        return VO_EOK;
    }
    VOerrno endStruct() override {
        log.push_back("end");
        return VO_EOK;
    }
    VOerrno transferValue(VoVariant& variant, const char* name) override {
        char text[64] = {};
        variant.getAsString(text, sizeof text);
        log.push_back(std::string(name) + " " + variant.getType().getName().c_str() + " " + text);
        return failValue;
    }
    VOerrno nextMemberHash(std::uint32_t&) override { return VO_ENOSPC; }

    std::vector<std::string> log;
    VOerrno failValue = VO_EOK;
};

// Member names with their texts; an empty name ends a struct.
class Script : public VoInputSerialiser {
public:
    struct Item {
        std::string name;
        std::string value;
    };
    Script(const char* binding, std::vector<Item> items) : VoInputSerialiser(binding), m_items(std::move(items)) {}

    VOerrno beginArray(const char*, const char*, std::uint32_t& count) override {
        count = static_cast<std::uint32_t>(std::stoul(m_items[m_current].value));
        return VO_EOK;
    }
    VOerrno endArray() override { return VO_EOK; }
    VOerrno beginStruct(const VoOtiBinding&, const char*, const VoObjectTypeInfo&, bool flag) override {
        flags.push_back(flag);
        return VO_EOK;
    }
    VOerrno endStruct() override { return VO_EOK; }
    VOerrno transferValue(VoVariant& variant, const char*) override {
        return variant.setFromString(m_items[m_current].value.c_str());
    }
    VOerrno nextMemberHash(std::uint32_t& hash) override {
        if (m_next >= m_items.size()) return failNext;
        m_current = m_next++;
        if (m_items[m_current].name.empty()) return VO_ENOSPC;
        hash = calculateHash(m_items[m_current].name.c_str(), m_items[m_current].name.size());
        return VO_EOK;
    }

    std::vector<bool> flags;
    VOerrno failNext = VO_EIO;

private:
    std::vector<Item> m_items;
    std::size_t m_next = 0;
    std::size_t m_current = 0;
};

struct Player {
    static VoObjectTypeInfo s_oti_classInfo;
    virtual ~Player() = default;
    virtual const VoObjectTypeInfo& instanceOtiInfo() const { return s_oti_classInfo; }
    int score = 7;
    unsigned int laps[5] = {61, 62, 63, 0, 0};
    unsigned int lapCount = 3;
};
struct MainPlayer : Player {
    static VoObjectTypeInfo s_oti_classInfo;
    const VoObjectTypeInfo& instanceOtiInfo() const override { return s_oti_classInfo; }
    float getBoost() const { return boost; }
    void setBoost(const float& value) { boost = value; }
    VoShortname nick{"ace"};
    float boost = 1.5f;
};
VoObjectTypeInfo Player::s_oti_classInfo("Player", &VoOtiNullClass::s_oti_classInfo);
VoObjectTypeInfo MainPlayer::s_oti_classInfo("MainPlayer", &Player::s_oti_classInfo);

// "Save" on both classes, "Extra" on MainPlayer only, as bind would build them.
const bool s_bound = [] {
    static VoOtiBindingStorage<3> playerSave("Save");
    static VoOtiValue<Player, int> score("score", &Player::score);
    static VoOtiValue<Player, unsigned int> lapCount("lapCount", &Player::lapCount);
    static VoOtiValue<Player, unsigned int, 5> laps("laps", &Player::laps);
    static VoOtiDynamicArrayIterator lapsIterator(lapCount);
    static VoOtiSerialiseVariant<int> ints;
    static VoOtiSerialiseVariant<unsigned int> uints;
    Player::s_oti_classInfo.addBinding(playerSave);
    playerSave.addMember(score);
    score.setSerialiser(&ints);
    playerSave.addMember(laps);
    laps.setSerialiser(&uints);
    laps.setIterator(&lapsIterator);
    playerSave.addMember(lapCount);
    lapCount.setSerialiser(&uints);

    static VoOtiBindingStorage<2> mainSave("Save");
    static VoOtiBindingStorage<1> mainExtra("Extra");
    static VoOtiValue<MainPlayer, VoShortname> nick("nick", &MainPlayer::nick);
    static VoOtiProperty<MainPlayer, float> boost("boost", &MainPlayer::getBoost, &MainPlayer::setBoost);
    static VoOtiSerialiseVariant<VoShortname> names;
    static VoOtiSerialiseVariant<float> floats;
    MainPlayer::s_oti_classInfo.addBinding(mainSave);
    MainPlayer::s_oti_classInfo.addBinding(mainExtra);
    mainSave.addMember(nick);
    nick.setSerialiser(&names);
    mainSave.addMember(boost);
    boost.setSerialiser(&floats);
    return true;
}();

}  // namespace

TEST(Serialiser, WritesParentClassesFirst) {
    const MainPlayer player;
    Recorder out("Save");
    ASSERT_EQ(out.serialiseInternal(player.instanceOtiInfo(), "main", &player, false), VO_EOK);
    const std::vector<std::string> expected = {
        "begin MainPlayer main Save 0",
        "begin Player OtiParent Save 0",
        "score int32 7",
        "arry laps 3",
        "laps uint32 61",
        "laps uint32 62",
        "laps uint32 63",
        "endarray",
        "lapCount uint32 3",
        "end",
        "nick shortname ace",
        "boost float 1.5",
        "end",
    };
    EXPECT_EQ(out.log, expected);

    // A binding the parent lacks fails once the outer struct has begun.
    Recorder extra("Extra");
    EXPECT_EQ(extra.serialiseInternal(player.instanceOtiInfo(), "main", &player, false), VO_EFAULT);
    EXPECT_EQ(extra.log, std::vector<std::string>{"begin MainPlayer main Extra 0"});
    Recorder none("Nothing");
    EXPECT_EQ(none.serialiseInternal(player.instanceOtiInfo(), "main", &player, false), VO_EFAULT);
    EXPECT_TRUE(none.log.empty());

    // The first failing transfer ends the walk.
    Recorder failing("Save");
    failing.failValue = VO_ENOSPC;
    EXPECT_EQ(failing.serialiseInternal(player.instanceOtiInfo(), "main", &player, false), VO_ENOSPC);
    EXPECT_EQ(failing.log.back(), "score int32 7");
}

TEST(Serialiser, ReadsMembersByNameHashInAnyOrder) {
    MainPlayer player;
    Script in("Save", {{"lapCount", "2"}, {"ghost", "9"}, {"score", "41"}, {}, {"boost", "0.25"}, {}});
    ASSERT_EQ(in.serialiseInternal(player.instanceOtiInfo(), "main", &player, true), VO_EOK);
    EXPECT_EQ(player.score, 41);
    EXPECT_EQ(player.lapCount, 2u);
    EXPECT_EQ(player.boost, 0.25f);
    EXPECT_STREQ(player.nick.c_str(), "ace") << "members the input does not name keep their values";
    EXPECT_EQ(in.flags, (std::vector<bool>{true, false})) << "the parent struct is read with the flag false";

    // An input that ends inside the first struct leaves the rest alone.
    MainPlayer other;
    Script cut("Save", {{"score", "5"}});
    cut.failNext = VO_ENOSPC;
    EXPECT_EQ(cut.serialiseInternal(other.instanceOtiInfo(), "main", &other, true), VO_EOK);
    EXPECT_EQ(other.score, 5);
    EXPECT_EQ(other.boost, 1.5f);

    // Any other failure to name the next member is VO_EIO.
    Script broken("Save", {{"score", "5"}});
    VoErrnoCatch caught;
    EXPECT_EQ(broken.serialiseInternal(other.instanceOtiInfo(), "main", &other, true), VO_EIO);
    EXPECT_EQ(caught.m_errno, VO_EIO);
}

TEST(Serialiser, ArraysMustFitTheObject) {
    {
        MainPlayer player;
        player.lapCount = 2;
        Script in("Save", {{"laps", "3"}, {"laps", "1"}, {"laps", "2"}, {"laps", "3"}, {}, {}});
        EXPECT_EQ(in.serialiseInternal(player.instanceOtiInfo(), "main", &player, true), VO_ERANGE);
        EXPECT_EQ(player.laps[0], 61u) << "nothing read";
    }
    {
        // As many elements as the object holds are read.
        MainPlayer player;
        player.lapCount = 5;
        Script in("Save", {{"laps", "3"}, {"x", "1"}, {"x", "2"}, {"x", "3"}, {"x", "4"}, {"x", "5"}, {}, {}});
        EXPECT_EQ(in.serialiseInternal(player.instanceOtiInfo(), "main", &player, true), VO_EOK);
        EXPECT_EQ(std::vector<unsigned>(player.laps, player.laps + 5), (std::vector<unsigned>{1, 2, 3, 4, 5}));
    }
    {
        // A count past the field's own array reaches nothing beyond it.
        MainPlayer player;
        player.lapCount = 9;
        Recorder out("Save");
        EXPECT_EQ(out.serialiseInternal(player.instanceOtiInfo(), "main", &player, false), VO_ERANGE);
        EXPECT_EQ(out.log[out.log.size() - 2], "laps uint32 0") << "the fifth and last element";
        Script in("Save", {{"laps", "9"}, {"x", "1"}, {"x", "2"}, {"x", "3"}, {"x", "4"}, {"x", "5"}, {"x", "6"}});
        EXPECT_EQ(in.serialiseInternal(player.instanceOtiInfo(), "main", &player, true), VO_ERANGE);
        EXPECT_EQ(player.laps[4], 5u);
    }
}

TEST(Serialiser, MemberValuesThroughVariants) {
    MainPlayer player;
    const VoOtiBinding* save = Player::s_oti_classInfo.findBinding("Save");
    ASSERT_NE(save, nullptr);
    const auto& score = static_cast<const VoOtiMemberValue&>(*save->getMemberArray(0));
    ASSERT_TRUE(score.isValue());
    VoVariantValue<int> value(0);
    EXPECT_EQ(score.getValue(&player, value, 0), VO_EOK);
    EXPECT_EQ(value.getValue(), 7);
    value.setValue(12);
    EXPECT_EQ(score.setValue(&player, value, 0), VO_EOK);
    EXPECT_EQ(player.score, 12);
    VoVariantValue<unsigned int> wrong(3);
    EXPECT_EQ(score.setValue(&player, wrong, 0), VO_EDOOFUS);
    EXPECT_EQ(score.getValue(&player, wrong, 0), VO_EDOOFUS);
    EXPECT_EQ(player.score, 12);
    EXPECT_STREQ(score.getTypeDesc().c_str(), "int32");
}

// The reflection records describe themselves through their "Metadata"
// bindings.
TEST(Serialiser, ReflectionRecordsAndTheirMetadata) {
    struct {
        const VoObjectTypeInfo* record;
        const char* name;
        const VoObjectTypeInfo* parent;
        std::uint32_t count, capacity;
    } records[] = {
        {&VoObjectTypeInfo::s_oti_classInfo, "ObjectTypeInfo", &VoOtiNullClass::s_oti_classInfo, 1, 1},
        {&VoOtiMember::s_oti_classInfo, "OtiMember", &VoOtiNullClass::s_oti_classInfo, 1, 1},
        {&VoOtiMemberValue::s_oti_classInfo, "OtiMemberValue", &VoOtiMember::s_oti_classInfo, 1, 1},
        {&VoOtiMemberContainer::s_oti_classInfo, "OtiMemberCont", &VoOtiMember::s_oti_classInfo, 0, 1},
        {&VoOtiBinding::s_oti_classInfo, "OtiBinding", &VoOtiNullClass::s_oti_classInfo, 2, 3},
    };
    EXPECT_STREQ(VoOtiNullClass::s_oti_classInfo.getName().c_str(), "NoOtiInfo");
    EXPECT_EQ(VoOtiNullClass::s_oti_classInfo.getFirstBinding(), nullptr);
    for (const auto& r : records) {
        EXPECT_STREQ(r.record->getName().c_str(), r.name);
        EXPECT_EQ(r.record->getParent(), r.parent) << r.name;
        const VoOtiBinding* metadata = r.record->findBinding("Metadata");
        ASSERT_NE(metadata, nullptr) << r.name;
        EXPECT_EQ(metadata->getCount(), r.count) << r.name;
        EXPECT_EQ(metadata->getCapacity(), r.capacity) << r.name;
        EXPECT_EQ(metadata->getNext(), nullptr) << r.name;
        bool listed = false;
        for (const VoObjectTypeInfo* t = VoObjectTypeInfo::m_firstType; t; t = t->getNext()) listed |= t == r.record;
        EXPECT_TRUE(listed) << r.name;
    }

    const VoOtiBinding& bindingMetadata = *VoOtiBinding::s_oti_classInfo.findBinding("Metadata");
    const auto& numMembers = static_cast<const VoOtiMemberValue&>(*bindingMetadata.getMemberArray(0));
    VoOtiMemberValue& mutableNumMembers = const_cast<VoOtiMemberValue&>(numMembers);
    EXPECT_STREQ(mutableNumMembers.getName().c_str(), "numMembers");
    const auto& memberType = static_cast<const VoOtiMemberValue&>(
        *VoOtiMemberValue::s_oti_classInfo.findBinding("Metadata")->getMemberArray(0));
    VoVariantValue<VoShortname> typeName;
    EXPECT_EQ(memberType.getValue(&mutableNumMembers, typeName, 0), VO_EOK);
    EXPECT_STREQ(typeName.getValue().c_str(), "uint32");
    typeName.setValue("float");
    EXPECT_EQ(memberType.setValue(&mutableNumMembers, typeName, 0), VO_EOK);
    EXPECT_STREQ(numMembers.getTypeDesc().c_str(), "uint32") << "setting the type description changes nothing";

    // The binding of "OtiBinding" written through its own description.
    Recorder out("Metadata");
    ASSERT_EQ(out.serialiseInternal(bindingMetadata.instanceOtiInfo(), "meta", &bindingMetadata, false), VO_EOK);
    const std::vector<std::string> expected = {
        "begin OtiBinding meta Metadata 0",
        "numMembers uint32 2",
        "arry members 2",
        "begin OtiMemberValue members Metadata 0",
        "begin OtiMember OtiParent Metadata 0",
        "memberName shortname numMembers",
        "end",
        "memberType shortname uint32",
        "end",
        "begin OtiMemberCont members Metadata 0",
        "begin OtiMember OtiParent Metadata 0",
        "memberName shortname members",
        "end",
        "end",
        "endarray",
        "end",
    };
    EXPECT_EQ(out.log, expected);
    EXPECT_FALSE(bindingMetadata.getMemberArray(1)->isValue());
    EXPECT_TRUE(bindingMetadata.getMemberArray(0)->isValue());
    EXPECT_EQ(bindingMetadata.getMemberArray(2), nullptr);
}
