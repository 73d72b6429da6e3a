#include "Tovrash/WinUser.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Text/COskelStrings.h"
#include "Tovrash/WinBase.h"
#include "Tovrash/WinError.h"
#include "User Interface/COskelAlert.h"

using namespace Tovrash;

namespace {

// Records every alert and presses the chosen button (the default when none is chosen).
class MessageBoxTest : public testing::Test {
protected:
    void SetUp() override {
        COskelAlert::SetResponder([this](const COskelAlert& alert) {
            std::vector<std::string> buttons;
            for (const auto& button : alert.GetButtons()) buttons.push_back(button.text.GetString());
            mSeen.push_back({alert.GetType(), alert.GetMessage().GetString(), alert.GetExplanation().GetString(),
                             buttons, alert.GetDefaultButtonIndex()});
            return mPress ? *mPress : alert.GetDefaultButtonIndex();
        });
    }
    void TearDown() override { COskelAlert::SetResponder(nullptr); }

    struct Seen {
        FAlertType type;
        std::string message, explanation;
        std::vector<std::string> buttons;
        std::size_t defaultIndex;
    };
    std::vector<Seen> mSeen;
    std::optional<std::size_t> mPress;
};

std::string Localised(const char* key) { return COskelStrings::Get()->GetString(NString(key)).GetString(); }

TEST_F(MessageBoxTest, MissingCaptionBecomesErrorWithOneOkButton) {
    EXPECT_EQ(MessageBoxA(nullptr, "x", nullptr, MB_OK), IDOK);
    ASSERT_EQ(mSeen.size(), 1u);
    EXPECT_EQ(mSeen[0].message, "Error");
    EXPECT_EQ(mSeen[0].explanation, "x");
    EXPECT_EQ(mSeen[0].buttons, std::vector<std::string>{Localised("Startup.OK")});
    EXPECT_EQ(mSeen[0].type, kAlertInformational);
    EXPECT_EQ(MessageBoxW(nullptr, u"y", u"", 0xF), IDOK);  // 7 to 15 show as MB_OK
    EXPECT_EQ(mSeen[1].message, "Error");
}

TEST_F(MessageBoxTest, ButtonSetsIconsAndDefaults) {
    const struct {
        UINT type;
        std::size_t press;
        int answer;
        std::size_t buttons;
        FAlertType alertType;
        std::size_t defaultIndex;
    } cases[] = {
        {MB_CANCELTRYCONTINUE, 1, IDRETRY, 3, kAlertInformational, 0},  // the middle button is retry
        {MB_YESNOCANCEL | MB_ICONHAND, 2, IDCANCEL, 3, kAlertCritical, 0},
        {MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2, 1, IDNO, 2, kAlertWarning, 1},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, 0, IDABORT, 3, kAlertInformational, 2},
        {MB_RETRYCANCEL | MB_ICONINFORMATION, 0, IDRETRY, 2, kAlertInformational, 0},
        {MB_OKCANCEL, 1, IDCANCEL, 2, kAlertInformational, 0},
    };
    for (const auto& c : cases) {
        mSeen.clear();
        mPress = c.press;
        EXPECT_EQ(MessageBoxW(nullptr, u"text", u"caption", c.type), c.answer) << c.type;
        ASSERT_EQ(mSeen.size(), 1u);
        EXPECT_EQ(mSeen[0].buttons.size(), c.buttons) << c.type;
        EXPECT_EQ(mSeen[0].type, c.alertType) << c.type;
        EXPECT_EQ(mSeen[0].defaultIndex, c.defaultIndex) << c.type;
    }
}

TEST_F(MessageBoxTest, LongTextsArriveWhole) {
    const std::string text(2000, 'a');
    MessageBoxA(nullptr, text.c_str(), "A caption that is well over thirty-one characters long", MB_OK);
    EXPECT_EQ(mSeen.at(0).explanation, text);
    EXPECT_EQ(mSeen.at(0).message, "A caption that is well over thirty-one characters long");
}

TEST(MessageBoxWindowTest, NoWindowIsADialogOrTakesMessages) {
    SetLastError(0);
    EXPECT_EQ(EndDialog(nullptr, 1), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_WINDOW_NOT_DIALOG);
    EXPECT_EQ(PostMessageA(reinterpret_cast<HWND>(0x1234), WM_QUIT, 0, 0), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

}  // namespace
