#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport/Tools.h"
#include "core/serialisation/VoObjectTypeInfo.h"
#include "core/serialisation/VoOtiMember.h"
#include "core/serialisation/VoSerialiser.h"

using namespace vorn;

namespace {

// Five reflected levels and a class beside them; C++'s own dynamic_cast is
// the model typeIsA is held against.
struct Level0 {
    static VoObjectTypeInfo s_oti_classInfo;
    virtual ~Level0() = default;
    virtual const VoObjectTypeInfo& instanceOtiInfo() const { return s_oti_classInfo; }
};
#define TEST_LEVEL(Name, Parent, text)                                                             \
    struct Name : Parent {                                                                         \
        static VoObjectTypeInfo s_oti_classInfo;                                                   \
        const VoObjectTypeInfo& instanceOtiInfo() const override { return s_oti_classInfo; }       \
    };                                                                                             \
    VoObjectTypeInfo Name::s_oti_classInfo(text, &Parent::s_oti_classInfo);
VoObjectTypeInfo Level0::s_oti_classInfo("Level0", &VoOtiNullClass::s_oti_classInfo);
TEST_LEVEL(Level1, Level0, "Level1")
TEST_LEVEL(Level2, Level1, "Level2")
TEST_LEVEL(Level3, Level2, "Level3")
TEST_LEVEL(Level4, Level3, "Level4")
TEST_LEVEL(Beside, Level0, "Beside")
#undef TEST_LEVEL

// Ancestors of each record, from the records' parent fields.
std::set<const VoObjectTypeInfo*> ancestors(const VoObjectTypeInfo& record) {
    std::set<const VoObjectTypeInfo*> out;
    for (const VoObjectTypeInfo* r = &record; r != &VoOtiNullClass::s_oti_classInfo; r = r->getParent()) out.insert(r);
    return out;
}

const VoObjectTypeInfo* findRecord(const char* name) {
    for (const VoObjectTypeInfo* r = VoObjectTypeInfo::m_firstType; r; r = r->getNext())
        if (std::strcmp(r->getName().c_str(), name) == 0) return r;
    return nullptr;
}

}  // namespace

TEST(ObjectTypeInfo, TypeIsAOnAFiveLevelChain) {
    const Level0 o0;
    const Level1 o1;
    const Level2 o2;
    const Level3 o3;
    const Level4 o4;
    const Beside ob;
    const Level0* objects[] = {&o0, &o1, &o2, &o3, &o4, &ob};
    const VoObjectTypeInfo* records[] = {&Level0::s_oti_classInfo, &Level1::s_oti_classInfo, &Level2::s_oti_classInfo,
                                         &Level3::s_oti_classInfo, &Level4::s_oti_classInfo, &Beside::s_oti_classInfo,
                                         &VoOtiNullClass::s_oti_classInfo, &VoObjectTypeInfo::s_oti_classInfo};
    for (const Level0* object : objects) {
        const VoObjectTypeInfo& record = object->instanceOtiInfo();
        const auto table = ancestors(record);
        const bool casts[] = {dynamic_cast<const Level0*>(object) != nullptr, dynamic_cast<const Level1*>(object) != nullptr,
                              dynamic_cast<const Level2*>(object) != nullptr, dynamic_cast<const Level3*>(object) != nullptr,
                              dynamic_cast<const Level4*>(object) != nullptr, dynamic_cast<const Beside*>(object) != nullptr,
                              false, false};
        for (std::size_t i = 0; i < std::size(records); ++i) {
            EXPECT_EQ(record.typeIsA(*records[i]), table.count(records[i]) == 1)
                << record.getName().c_str() << " is a " << records[i]->getName().c_str();
            EXPECT_EQ(record.typeIsA(*records[i]), casts[i])
                << record.getName().c_str() << " against dynamic_cast to " << records[i]->getName().c_str();
        }
        EXPECT_TRUE(record.hasParent() == (&record != &Level0::s_oti_classInfo));
    }
    EXPECT_FALSE(VoOtiNullClass::s_oti_classInfo.typeIsA(VoOtiNullClass::s_oti_classInfo)) << "answers false for everything";
    EXPECT_FALSE(VoOtiNullClass::s_oti_classInfo.hasParent());
    EXPECT_EQ(VoOtiNullClass::s_oti_classInfo.getParent(), &VoOtiNullClass::s_oti_classInfo);
}

TEST(ObjectTypeInfo, PlayersAndCutNames) {
    static VoObjectTypeInfo player("Player", &VoOtiNullClass::s_oti_classInfo);
    static VoObjectTypeInfo mainPlayer("MainPlayer", &player);
    static VoObjectTypeInfo secondary("SecondaryPlayer", &player);
    static VoObjectTypeInfo longName("TwentyCharacterName1", &VoOtiNullClass::s_oti_classInfo);
    EXPECT_TRUE(mainPlayer.typeIsA(player));
    EXPECT_TRUE(mainPlayer.typeIsA(mainPlayer));
    EXPECT_FALSE(mainPlayer.typeIsA(secondary));
    EXPECT_FALSE(player.typeIsA(mainPlayer));
    EXPECT_STREQ(longName.getName().c_str(), "TwentyCharacter");
    EXPECT_EQ(VoObjectTypeInfo::m_firstType, &longName) << "new records go at the head";
    EXPECT_EQ(findRecord("SecondaryPlayer"), &secondary);
    EXPECT_EQ(mainPlayer.findBinding(VoShortname("Metadata")), nullptr);
}

TEST(ObjectTypeInfo, MemberNameHashesAreDjb2) {
    struct {
        const char* text;
        std::uint32_t hash;
    } published[] = {
        {"", 5381u}, {"a", 177670u}, {"hello", 261238937u}, {"otiName", 0u}, {"numMembers", 0u}, {"\xC3\xA9t\xE9", 0u},
    };
    // The zeros are filled by an independent model of the function, with
    // bytes from 0x80 counted negative.
    std::string command = "python3 - ";
    for (const auto& p : published) command += " '" + testsupport::Hex(p.text, std::strlen(p.text)) + "'";
    command += " <<'EOF'\nimport sys\nfor t in sys.argv[1:]:\n    h = 5381\n    for c in bytes.fromhex(t):\n"
               "        h = (h * 33 + (c - 256 if c > 127 else c)) & 0xFFFFFFFF\n    print(h)\nEOF\n";
    std::istringstream model(testsupport::RunCommand(command));
    for (const auto& p : published) {
        std::uint32_t expected = 0;
        ASSERT_TRUE(model >> expected) << p.text;
        if (p.hash) {
            EXPECT_EQ(expected, p.hash) << "the model agrees with the published value of " << p.text;
        }
        EXPECT_EQ(VoSerialiser::calculateHash(p.text, std::strlen(p.text)), expected) << p.text;
    }
    const VoOtiBinding* metadata = VoObjectTypeInfo::s_oti_classInfo.findBinding(VoShortname("Metadata"));
    ASSERT_NE(metadata, nullptr);
    EXPECT_EQ(metadata->getMemberArray(0)->getHashName(), VoSerialiser::calculateHash("otiName", 7));
}
