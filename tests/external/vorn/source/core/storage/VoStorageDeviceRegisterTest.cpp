#include "core/storage/VoStorageDevice.h"

#include <gtest/gtest.h>

#include <string>

#include "TestStorageDevice.h"

using namespace vorn;
using tztest::TestStorageRegister;

namespace {

// Registered during static initialisation, in this order; never removed.
TestStorageRegister gFirst("replaced", false);
TestStorageRegister gBehind("behind", false);
TestStorageRegister gSecond("replaced", true);
TestStorageRegister gLong("a-name-over-fifteen-characters", false);

TEST(VoStorageDeviceRegisterTest, ASecondRegistrationOfANameTakesTheFirstOnesPlace) {
    EXPECT_EQ(VoStorageDeviceRegister::find("replaced"), &gSecond);
    EXPECT_TRUE(VoStorageDeviceRegister::find("replaced")->allowsNesting());
    EXPECT_EQ(gSecond.getNext(), &gBehind);  // the entries behind the replaced one stay
    int seen = 0;
    for (VoStorageDeviceRegister* entry = VoStorageDeviceRegister::getFirst(); entry; entry = entry->getNext()) {
        EXPECT_NE(entry, &gFirst);
        if (std::string(entry->getName()) == "replaced") ++seen;
    }
    EXPECT_EQ(seen, 1);
}

TEST(VoStorageDeviceRegisterTest, NamesAreCutToFifteenCharacters) {
    EXPECT_STREQ(gLong.getName(), "a-name-over-fif");
    EXPECT_EQ(VoStorageDeviceRegister::find("a-name-over-fif"), &gLong);
    EXPECT_EQ(VoStorageDeviceRegister::find("a-name-over-fifteen-characters"), nullptr);
}

}  // namespace
