#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "application/VoGameVersion.h"
#include "application/VoTitleID.h"

namespace vorn {
namespace {

TEST(GameVersion, StartsUnsetAndKeepsTextsCutToTheirRoom) {
    VoGameVersion version;
    EXPECT_EQ(version.getNumber(), VoGameVersion::kNotInitialised);
    EXPECT_STREQ(version.getVersion(), "");

    ASSERT_EQ(version.initialise("vq4.mainline", "US", "00/00/00 00:00", 0), VO_EOK);
    EXPECT_STREQ(version.getVersion(), "vq4.mainline");
    EXPECT_STREQ(version.getRegion(), "US");
    EXPECT_STREQ(version.getDate(), "00/00/00 00:00");
    EXPECT_EQ(version.getNumber(), 0u);

    const std::string longText(100, 'x');
    ASSERT_EQ(version.initialise(longText.c_str(), longText.c_str(), longText.c_str(), 3), VO_EOK);
    EXPECT_EQ(std::string(version.getVersion()), longText.substr(0, 31));
    EXPECT_EQ(std::string(version.getRegion()), longText.substr(0, 15));
    EXPECT_EQ(std::string(version.getDate()), longText.substr(0, 19));
    ASSERT_EQ(version.initialise(nullptr, nullptr, nullptr, 4), VO_EOK);
    EXPECT_STREQ(version.getVersion(), "");
    EXPECT_EQ(version.getNumber(), 4u);
}

TEST(GameVersion, SingletonIsOneRecord) {
    VoGameVersion& version = VoSingleton<VoGameVersion>::it();
    EXPECT_EQ(&version, &VoSingleton<VoGameVersion>::it());
}

class Title : public VoTitleID {};

TEST(TitleID, LatestConstructedIsTheInstanceUntilItEnds) {
    EXPECT_EQ(VoTitleID::getInstance(), nullptr);
    auto first = std::make_unique<Title>();
    EXPECT_EQ(VoTitleID::getInstance(), first.get());
    {
        Title second;
        EXPECT_EQ(VoTitleID::getInstance(), &second);
    }
    EXPECT_EQ(VoTitleID::getInstance(), nullptr);  // never a dangling identity
    Title third;
    first.reset();  // an older one ending leaves the current one in place
    EXPECT_EQ(VoTitleID::getInstance(), &third);
}

}  // namespace
}  // namespace vorn
