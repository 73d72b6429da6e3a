#include "core/message_dialog/VoMessageDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "User Interface/COskelAlert.h"

using namespace vorn;
using namespace vorn::MessageDialog;

namespace {

std::vector<std::string> gJournal;
void Listener(bool open) { gJournal.push_back(open ? "open" : "close"); }

Result::Type Replacement(std::uint32_t context, const char* text, const char* title, Button::Type buttons,
                         Default::Type, Notification::Type) {
    gJournal.push_back(std::string("replacement ") + std::to_string(context) + " " + title + " " + text + " " +
                       std::to_string(buttons));
    return Result::No;
}

class VoMessageDialogTest : public testing::Test {
protected:
    void SetUp() override {
        gJournal.clear();
        ASSERT_TRUE(voMessageDialogGetShowEvent().addListener(&Listener));
        COskelAlert::SetResponder([this](const COskelAlert& alert) {
            gJournal.push_back("box " + alert.GetMessage().GetString() + " / " + alert.GetExplanation().GetString());
            return mPress;
        });
    }
    void TearDown() override {
        voMessageDialogGetShowEvent().removeListener(&Listener);
        voMessageDialogSetShowReplacementDelegate(VoMessageDialogShowDelegate());
        COskelAlert::SetResponder(nullptr);
    }
    std::size_t mPress = 0;
};

TEST(VoMessageDialogStyleTest, ButtonsDefaultsAndIcons) {
    EXPECT_EQ(voMessageDialogStyle(Button::YesNo, Default::Second, Notification::Error), 0x114u);
    EXPECT_EQ(voMessageDialogStyle(Button::YesNoCancel, Default::Third, Notification::Information), 0x243u);
    EXPECT_EQ(voMessageDialogStyle(Button::Ok, Default::Second, Notification::None), 0u);
    EXPECT_EQ(voMessageDialogStyle(Button::OkCancel, Default::Third, Notification::None), 0x101u);
    EXPECT_EQ(voMessageDialogStyle(static_cast<Button::Type>(9), Default::First, Notification::None), 0u);
}

TEST_F(VoMessageDialogTest, SystemBoxAnswersMapToResults) {
    mPress = 0;
    EXPECT_EQ(voMessageDialogShow(0, "Save failed", "Saving", Button::YesNoCancel, Default::First,
                                  Notification::Error),
              Result::First);
    mPress = 1;
    EXPECT_EQ(voMessageDialogShow(0, "t", "c", Button::YesNoCancel, Default::First, Notification::Error), Result::No);
    mPress = 2;
    EXPECT_EQ(voMessageDialogShow(0, "t", "c", Button::YesNoCancel, Default::First, Notification::Error),
              Result::Cancel);
    mPress = 1;
    EXPECT_EQ(voMessageDialogShow(0, "t", "c", Button::OkCancel, Default::First, Notification::None), Result::Cancel);
    ASSERT_GE(gJournal.size(), 3u);
    EXPECT_EQ(gJournal[0], "open");
    EXPECT_EQ(gJournal[1], "box Saving / Save failed");
    EXPECT_EQ(gJournal[2], "close");
}

TEST_F(VoMessageDialogTest, LongTitlesAndTextsAreShownWhole) {
    const std::string title(100, 'T');
    const std::string text(1000, 'x');
    voMessageDialogShow(0, text.c_str(), title.c_str(), Button::Ok, Default::First, Notification::None);
    EXPECT_EQ(gJournal.at(1), "box " + title + " / " + text);
    // Invalid UTF-8 leaves the text empty.
    voMessageDialogShow(0, "\xC3\x28", "Bad", Button::Ok, Default::First, Notification::None);
    EXPECT_EQ(gJournal.at(4), "box Bad / ");
}

TEST_F(VoMessageDialogTest, ReplacementDelegateTakesOverTheBox) {
    voMessageDialogSetShowReplacementDelegate(&Replacement);
    EXPECT_EQ(voMessageDialogShow(0, "text", "title", Button::YesNo, Default::Second, Notification::Error),
              Result::No);
    EXPECT_EQ(gJournal, (std::vector<std::string>{"open", "replacement 0 title text 2", "close"}));
}

TEST(VoMessageDialogDeathTest, DataErrorWithoutParentWindowEndsTheProcess) {
    EXPECT_EXIT(voMessageDialogShowDirtyDisc(), testing::ExitedWithCode(255), "");
}

TEST(VoMessageDialogTextTest, DataErrorTextsAreTheSystemsOwn) {
    EXPECT_EQ(std::u16string(s_messageDialogDiscError[s_messageDialogConfig]),
              u"Error reading data. Please verify the integrity of the game cache.");
    EXPECT_EQ(std::u16string(s_messageDialogDiscError[4]).back(), u' ');
}

}  // namespace
