#include <gtest/gtest.h>

#include <string>

#include "Debugging/OskelLog.h"
#include "User Interface/COskelAlert.h"

// While alerts are disabled none is put to the responder: the default button
// answers and the log says the alert was suppressed.
TEST(COskelAlert, DisabledAlertsAnswerTheDefaultButton) {
    int asked = 0;
    COskelAlert::SetResponder([&asked](const COskelAlert&) {
        ++asked;
        return std::size_t{1};
    });
    COskelAlert alert;
    alert.SetMessage(NString("Data location has changed"));
    alert.AddButton(NString("Quit"), 5, kAlertButtonFirst);
    alert.AddButton(NString("Cancel"), 6, kAlertButtonSecond);
    EXPECT_EQ(alert.DoDialog(), 6);
    EXPECT_EQ(asked, 1);

    COskelLog* log = COskelLog::GetDebugLog();
    const unsigned outputs = log->GetLogOutputs();
    log->SetLogOutputs(kLogOutputStdout);
    COskelAlert::SetDisabled(true);
    testing::internal::CaptureStdout();
    EXPECT_EQ(alert.DoDialog(), 5);
    const std::string out = testing::internal::GetCapturedStdout();
    COskelAlert::SetDisabled(false);
    log->SetLogOutputs(outputs);
    EXPECT_EQ(asked, 1);
    EXPECT_NE(out.find("suppressed): Data location has changed"), std::string::npos) << out;

    EXPECT_EQ(alert.DoDialog(), 6);
    COskelAlert::SetResponder(nullptr);
}
