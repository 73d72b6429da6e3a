#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/memory/VoMemorySystem.h"
#include "savegame/Component.h"

using namespace vorn;
using voRacing::savegame::Component;

namespace {

class Counter : public Component {
public:
    Counter(const char* name, std::uint8_t version = 3) : Component(name, *VoMemorySystem::getSingleton()), m_version(version) {}
    VOerrno serialise(VoSerialiseBuffer& buffer) override {
        ++serialised;
        return buffer.write(&value, sizeof value);
    }
    VOerrno deserialise(VoSerialiseBuffer& buffer, std::uint8_t version) override {
        readVersion = version;
        return buffer.read(&value, sizeof value);
    }
    VOerrno reset() override {
        value = 0;
        return VO_EOK;
    }
    std::uint8_t getComponentVersion() const override { return m_version; }

    std::uint64_t value = 0;
    int serialised = 0;
    int readVersion = -1;
    std::uint8_t m_version;
};

}  // namespace

TEST(SaveComponent, KeysIgnoreCaseAndNamesAreCut) {
    EXPECT_EQ(Component::makeKey("version"), 0x73006C4Bu);
    EXPECT_EQ(Counter("VERSION").getKey(), 0x73006C4Bu);
    EXPECT_EQ(Counter("Career").getKey(), Counter("career").getKey());
    EXPECT_EQ(Component::makeKey(""), 5381u);
    // Bytes above 127 count as negative values.
    EXPECT_EQ(Component::makeKey("\xC3"), 5381u * 33 - 61);
    const char* longName = "a_name_of_more_than_thirty_one_characters";
    Counter named(longName);
    EXPECT_EQ(std::strlen(named.getName()), 31u);
    EXPECT_EQ(named.getKey(), Component::makeKey(longName));
    EXPECT_STREQ(named.getRegisteredName(), named.getName());
    EXPECT_TRUE(named.isPresent());
    EXPECT_EQ(named.getFileType(), 0u);
    EXPECT_TRUE(named.isRequired());
}

TEST(SaveComponent, TheVersionByteFramesTheData) {
    unsigned char memory[32];
    VoSerialiseBuffer buffer(memory, sizeof memory);
    Counter writer("career", 4);
    writer.value = 0x1122334455667788ull;
    ASSERT_EQ(writer.serialiseInternal(buffer), VO_EOK);
    EXPECT_EQ(buffer.getHighestPosition(), 9u);
    EXPECT_EQ(memory[0], 4);

    // A reader of version 3 refuses data of version 4 and reads no further.
    VoSerialiseBuffer reading(memory, sizeof memory, 9);
    Counter older("career", 3);
    EXPECT_EQ(older.deserialiseInternal(reading), VO_E2BIG);
    EXPECT_EQ(older.value, 0u);
    EXPECT_EQ(reading.getPosition(), 1u);
    VoSerialiseBuffer again(memory, sizeof memory, 9);
    Counter newer("career", 5);
    EXPECT_EQ(newer.deserialiseInternal(again), VO_EOK);
    EXPECT_EQ(newer.readVersion, 4);
    EXPECT_EQ(newer.value, writer.value);

    // No room for the version byte: nothing else is written.
    VoSerialiseBuffer full(memory, 0);
    EXPECT_EQ(writer.serialiseInternal(full), VO_ENOBUFS);
}

TEST(SaveComponent, SizeIsMeasuredOncePerVersion) {
    Counter component("size");
    EXPECT_EQ(component.calcFileSize(false), 9u);
    EXPECT_EQ(component.calcFileSize(false), 9u);
    EXPECT_EQ(component.serialised, 1);
    EXPECT_EQ(component.calcFileSize(true), 9u);
    EXPECT_EQ(component.serialised, 2);
    component.m_version = 4;
    EXPECT_EQ(component.calcFileSize(false), 9u);
    EXPECT_EQ(component.serialised, 3);

    VoDummySerialiseBuffer counter;
    std::uint8_t byte = 0;
    EXPECT_EQ(counter.read(&byte, 1), VO_EPERM);
    EXPECT_EQ(counter.peek(&byte, 1), VO_EPERM);
    EXPECT_EQ(counter.getSpaceRemaining(), ~0ul);
}
