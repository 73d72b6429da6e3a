#include <gtest/gtest.h>

#include <string>

#include "Legacy/COskelGameLegacy.h"

namespace {

// A product whose company name alone is longer than a 255-character key.
class LongNameGame : public COskelGameLegacy {
public:
    std::string company = std::string(300, 'C');
    const char* GetPropertyString(FPropertyCode code) override {
        if (code == NFourCharCode("cnam")) return company.c_str();
        if (code == NFourCharCode("pnam")) return "Game";
        return COskelGameLegacy::GetPropertyString(code);
    }
};

TEST(COskelGameLegacyRegistryKey, ALongKeyIsKeptWholeNotCutIntoAnotherKey) {
    LongNameGame game;
    const std::string expected = "Software\\" + game.company + "\\Game\\Setup";
    ASSERT_GT(expected.size(), 255u);
    EXPECT_EQ(std::string(game.GetPropertyString(NFourCharCode("regk"))), expected);
    // Built once: a later answer of 'cnam' does not change it.
    game.company = "Other";
    EXPECT_EQ(std::string(game.GetPropertyString(NFourCharCode("regk"))), expected);
}

}  // namespace
