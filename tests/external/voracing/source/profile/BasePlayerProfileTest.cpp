#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/memory/VoMemorySystem.h"
#include "profile/BasePlayerProfile.h"

using namespace vorn;
using Profile = BasePlayerProfile;
using Data = BasePlayerProfile::PROFILE_DATA;

namespace {

Data int32(std::int32_t value) {
    Data data{};
    data.type = Profile::TypeInt32;
    std::memcpy(data.value, &value, 4);
    return data;
}
Data int64(std::int64_t value) {
    Data data{};
    data.type = Profile::TypeInt64;
    std::memcpy(data.value, &value, 8);
    return data;
}
Data text(const char* value, unsigned char type = Profile::TypeString) {
    Data data{};
    data.type = type;
    std::strncpy(reinterpret_cast<char*>(data.value), value, sizeof data.value);
    return data;
}
std::int32_t asInt32(const Data* data) {
    std::int32_t value;
    std::memcpy(&value, data->value, 4);
    return value;
}
const char* asText(const Data* data) { return reinterpret_cast<const char*>(data->value); }

struct Saved {
    std::vector<unsigned char> bytes = std::vector<unsigned char>(64 * 1024);
    unsigned long length = 0;
};

Saved save(Profile& profile) {
    Saved saved;
    VoSerialiseBuffer buffer(saved.bytes.data(), saved.bytes.size());
    EXPECT_EQ(profile.serialiseInternal(buffer), VO_EOK);
    saved.length = buffer.getHighestPosition();
    EXPECT_EQ(profile.calcFileSize(true), saved.length);
    return saved;
}

VOerrno load(Profile& profile, Saved& saved) {
    VoSerialiseBuffer buffer(saved.bytes.data(), saved.bytes.size(), saved.length);
    return profile.deserialiseInternal(buffer);
}

VoIAllocPool& pool() { return *VoMemorySystem::getSingleton(); }

}  // namespace

TEST(BasePlayerProfile, NameRules) {
    const std::string max(63, 'a');
    struct Case {
        std::string name;
        bool valid;
    } cases[] = {
        {max, true}, {max + "a", false}, {"", true},     {"_a:b.c-1", true}, {"9lives", false},
        {"-x", false}, {"a b", false},   {"caf\xC3\xA9", false}, {"Audio.Volume", true}, {":x", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Profile::ProfileEntry::isNameValid(c.name.c_str()), c.valid) << c.name;
        Profile profile(pool(), "profile", 1);
        Data data = int32(1);
        EXPECT_EQ(profile.profileEntryAdd(c.name.c_str(), &data, false, Profile::ProfileVariant::Offline),
                  c.valid ? VO_EOK : VO_EPERM)
            << c.name;
    }
    EXPECT_FALSE(Profile::ProfileEntry::isNameValid(nullptr));
}

TEST(BasePlayerProfile, AddSetAndGet) {
    Profile profile(pool(), "profile", 42);
    Data volume = int32(80);
    ASSERT_EQ(profile.profileEntryAdd("Volume", &volume, false, Profile::ProfileVariant::Offline), VO_EOK);
    Data other = int32(10);
    EXPECT_EQ(profile.profileEntryAdd("Volume", &other, false, Profile::ProfileVariant::Offline), VO_EEXIST);
    EXPECT_EQ(asInt32(profile.profileEntryGet("Volume")), 80);
    EXPECT_EQ(profile.profileEntryAdd("Volume", &other, true, Profile::ProfileVariant::Offline), VO_EEXIST);
    EXPECT_EQ(asInt32(profile.profileEntryGet("Volume")), 10);
    Data wrongType = text("loud");
    VoErrnoCatch caught;
    EXPECT_EQ(profile.profileEntryAdd("Volume", &wrongType, true, Profile::ProfileVariant::Offline), VO_EFTYPE);
    EXPECT_EQ(caught.m_errno, VO_EFTYPE);
    EXPECT_EQ(profile.profileEntryAdd("Volume", nullptr, true, Profile::ProfileVariant::Offline), VO_EINVAL);
    EXPECT_EQ(profile.profileEntryAdd("Fresh", nullptr, true, Profile::ProfileVariant::Offline), VO_EINVAL);
    EXPECT_EQ(profile.profileEntryGet("volume"), nullptr);
    EXPECT_EQ(profile.profileEntrySet("Missing", &volume), VO_ENOENT);
    EXPECT_EQ(profile.profileEntrySet("Volume", nullptr), VO_EOK);
    // Set may change the type.
    EXPECT_EQ(profile.profileEntrySet("Volume", &wrongType), VO_EOK);
    EXPECT_STREQ(asText(profile.profileEntryGet("Volume")), "loud");

    ASSERT_EQ(profile.addDefaultEntries(), VO_EOK);
    ASSERT_EQ(profile.addDefaultEntries(), VO_EOK);
    std::uint64_t id = 0;
    std::memcpy(&id, profile.profileEntryGet("ProfileID")->value, 8);
    EXPECT_EQ(id, 42 + Profile::kProfileIdOffset);
    EXPECT_STREQ(asText(profile.profileEntryGet("GamerID")), "DEFAULT");
}

TEST(BasePlayerProfile, ResetsRestoreTheirKind) {
    Profile profile(pool(), "profile", 7);
    Data a = int32(1), b = int32(2);
    profile.profileEntryAdd("offline", &a, false, Profile::ProfileVariant::Offline);
    profile.profileEntryAdd("online", &b, false, Profile::ProfileVariant::Online);
    Data changed = int32(99);
    profile.profileEntrySet("offline", &changed);
    profile.profileEntrySet("online", &changed);
    EXPECT_EQ(profile.resetOnline(), VO_EOK);
    EXPECT_EQ(asInt32(profile.profileEntryGet("online")), 2);
    EXPECT_EQ(asInt32(profile.profileEntryGet("offline")), 99);
    profile.profileEntrySet("online", &changed);
    profile.defaultsSet(Profile::ProfileVariant::All);
    EXPECT_EQ(asInt32(profile.profileEntryGet("online")), 2);
    EXPECT_EQ(asInt32(profile.profileEntryGet("offline")), 1);
}

TEST(BasePlayerProfile, TheTableGrowsPastItsReservation) {
    Profile profile(pool(), "profile", 7);
    for (int i = 0; i < 400; ++i) {
        Data data = int32(i);
        ASSERT_EQ(profile.profileEntryAdd(("entry" + std::to_string(i)).c_str(), &data, false,
                                          Profile::ProfileVariant::Offline),
                  VO_EOK);
    }
    EXPECT_EQ(profile.getEntryCount(), 400u);
    EXPECT_EQ(asInt32(profile.profileEntryGet("entry0")), 0);
    EXPECT_EQ(asInt32(profile.profileEntryGet("entry399")), 399);
}

TEST(BasePlayerProfile, EveryTypeSavesAndLoads) {
    Profile writer(pool(), "profile", 0x0123456789ABCDEFull);
    writer.addDefaultEntries();
    Data values[] = {int32(-5), int64(-1234567890123ll), text("player one"), text("s3cret", Profile::TypeSecretString)};
    Data eight{}, four{};
    eight.type = Profile::TypeValue8;
    four.type = Profile::TypeValue4;
    std::memcpy(eight.value, "\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    std::memcpy(four.value, "\xF1\xF2\xF3\xF4", 4);
    const char* names[] = {"int", "long", "name", "secret"};
    for (int i = 0; i < 4; ++i) writer.profileEntryAdd(names[i], &values[i], false, Profile::ProfileVariant::Offline);
    writer.profileEntryAdd("eight", &eight, false, Profile::ProfileVariant::Offline);
    writer.profileEntryAdd("four", &four, false, Profile::ProfileVariant::Offline);
    Saved saved = save(writer);
    EXPECT_EQ(saved.bytes[0], 3) << "the component version comes first";

    // A profile with the same id reads every value; names it does not know
    // become entries of their own.
    Profile reader(pool(), "profile", 0x0123456789ABCDEFull);
    Data old = int32(77);
    reader.profileEntryAdd("int", &old, false, Profile::ProfileVariant::Online);
    ASSERT_EQ(load(reader, saved), VO_EOK);
    EXPECT_EQ(asInt32(reader.profileEntryGet("int")), -5);
    reader.defaultsSet(Profile::ProfileVariant::Online);
    EXPECT_EQ(asInt32(reader.profileEntryGet("int")), 77) << "loading keeps the entry's default";
    std::int64_t big = 0;
    std::memcpy(&big, reader.profileEntryGet("long")->value, 8);
    EXPECT_EQ(big, -1234567890123ll);
    EXPECT_STREQ(asText(reader.profileEntryGet("name")), "player one");
    EXPECT_STREQ(asText(reader.profileEntryGet("secret")), "s3cret");
    EXPECT_STREQ(asText(reader.profileEntryGet("GamerID")), "DEFAULT");
    EXPECT_EQ(std::memcmp(reader.profileEntryGet("eight")->value, eight.value, 8), 0);
    EXPECT_EQ(std::memcmp(reader.profileEntryGet("four")->value, four.value, 4), 0);
}

TEST(BasePlayerProfile, SecretStringsAreEncipheredWithRandomFill) {
    Profile writer(pool(), "profile", 99);
    Data secret = text("password", Profile::TypeSecretString);
    writer.profileEntryAdd("secret", &secret, false, Profile::ProfileVariant::Offline);
    Saved first = save(writer), second = save(writer);
    ASSERT_EQ(first.length, second.length);
    EXPECT_NE(first.bytes, second.bytes);
    const std::string saved(first.bytes.begin(), first.bytes.begin() + first.length);
    EXPECT_EQ(saved.find("password"), std::string::npos);
    for (Saved* copy : {&first, &second}) {
        Profile reader(pool(), "profile", 99);
        ASSERT_EQ(load(reader, *copy), VO_EOK);
        EXPECT_STREQ(asText(reader.profileEntryGet("secret")), "password");
    }
    // Under another id's key the text is garbage, but it ends inside its
    // 128 bytes.
    Profile stranger(pool(), "profile", 100);
    ASSERT_EQ(load(stranger, first), VO_EOK);
    const Data* garbage = stranger.profileEntryGet("secret");
    ASSERT_NE(garbage, nullptr);
    EXPECT_LT(strnlen(asText(garbage), 128), 128u);
    EXPECT_STRNE(asText(garbage), "password");
}

TEST(BasePlayerProfile, BadSavesStopLoading) {
    // A name length of 64, a string length of 128, an unknown type.
    auto build = [](unsigned char type, std::uint32_t nameLength, std::uint32_t valueLength) {
        Saved saved;
        std::vector<unsigned char> out = {3, 1, 0, 0, 0, type};
        for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(nameLength >> (8 * i)));
        out.insert(out.end(), nameLength, 'n');
        for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(valueLength >> (8 * i)));
        out.insert(out.end(), 200, 'v');
        std::copy(out.begin(), out.end(), saved.bytes.begin());
        saved.length = out.size();
        return saved;
    };
    struct Case {
        const char* what;
        Saved saved;
        VOerrno expected;
    } cases[] = {
        {"name of 64", build(4, 64, 4), VO_EINVAL},    {"name of 0", build(4, 0, 4), VO_EINVAL},
        {"string of 128", build(4, 5, 128), VO_EINVAL}, {"type 7", build(7, 5, 4), VO_EINVAL},
        {"type 0", build(0, 5, 4), VO_EINVAL},         {"short data", build(2, 5, 4), VO_EOK},
    };
    cases[5].saved.length = 6 + 4 + 5 + 3;  // the 8-byte value is cut
    cases[5].expected = VO_ENOBUFS;
    for (Case& c : cases) {
        Profile profile(pool(), "profile", 1);
        EXPECT_EQ(load(profile, c.saved), c.expected) << c.what;
        EXPECT_EQ(profile.getEntryCount(), 0u) << c.what;
    }

    // A type changed by set makes the old save fail on that entry; entries
    // before it stay applied.
    Profile writer(pool(), "profile", 1);
    Data first = int32(5), second = int32(6);
    writer.profileEntryAdd("first", &first, false, Profile::ProfileVariant::Offline);
    writer.profileEntryAdd("second", &second, false, Profile::ProfileVariant::Offline);
    Saved saved = save(writer);
    Profile reader(pool(), "profile", 1);
    Data zero = int32(0), word = text("x");
    reader.profileEntryAdd("first", &zero, false, Profile::ProfileVariant::Offline);
    reader.profileEntryAdd("second", &zero, false, Profile::ProfileVariant::Offline);
    reader.profileEntrySet("second", &word);
    EXPECT_EQ(load(reader, saved), VO_EFTYPE);
    EXPECT_EQ(asInt32(reader.profileEntryGet("first")), 5);

    // An entry of an unknown type cannot be written.
    Profile broken(pool(), "profile", 1);
    Data bad = int32(1);
    bad.type = 9;
    broken.profileEntryAdd("bad", &bad, false, Profile::ProfileVariant::Offline);
    unsigned char memory[64];
    VoSerialiseBuffer buffer(memory, sizeof memory);
    EXPECT_EQ(broken.serialiseInternal(buffer), VO_EINVAL);
}

// A string value that fills all 128 bytes is saved with 127 of them, which
// a load accepts, instead of a length that would stop the whole load.
TEST(BasePlayerProfile, AFullStringValueStillLoads) {
    Profile writer(pool(), "profile", 3);
    Data name = text("x");
    writer.profileEntryAdd("name", &name, false, Profile::ProfileVariant::Offline);
    Data full{};
    full.type = Profile::TypeString;
    std::memset(full.value, 'q', sizeof full.value);
    writer.profileEntrySet("name", &full);
    Data after = int32(4);
    writer.profileEntryAdd("after", &after, false, Profile::ProfileVariant::Offline);
    Saved saved = save(writer);
    Profile reader(pool(), "profile", 3);
    ASSERT_EQ(load(reader, saved), VO_EOK);
    EXPECT_EQ(std::string(asText(reader.profileEntryGet("name"))), std::string(127, 'q'));
    EXPECT_EQ(asInt32(reader.profileEntryGet("after")), 4);
}
