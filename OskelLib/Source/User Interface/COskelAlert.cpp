#include "User Interface/COskelAlert.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "Debugging/OskelLog.h"
#include "Threads/MainThread.h"

namespace {

std::mutex gResponderLock;
std::atomic<bool> gDisabled{false};
COskelAlert::Responder& AlertResponder() {
    static COskelAlert::Responder* responder = new COskelAlert::Responder;
    return *responder;
}

}  // namespace

void COskelAlert::AddButton(const NString& text, int answer, FAlertButtonType kind) {
    mButtons.push_back(Button{text, answer, kind});
}

std::size_t COskelAlert::GetDefaultButtonIndex() const {
    for (std::size_t i = 0; i < mButtons.size(); ++i)
        if (mButtons[i].kind == mDefaultKind) return i;
    return 0;
}

void COskelAlert::SetResponder(Responder responder) {
    std::lock_guard<std::mutex> hold(gResponderLock);
    AlertResponder() = std::move(responder);
}

void COskelAlert::SetDisabled(bool disabled) { gDisabled.store(disabled); }
bool COskelAlert::IsDisabled() { return gDisabled.load(); }

int COskelAlert::Choose() const {
    if (mButtons.empty()) return 0;
    if (IsDisabled()) return mButtons[GetDefaultButtonIndex()].answer;
    std::size_t index = GetDefaultButtonIndex();
    {
        std::lock_guard<std::mutex> hold(gResponderLock);
        if (AlertResponder()) {
            index = AlertResponder()(*this);
        } else if (const char* setting = std::getenv("TZK4_ALERT_BUTTON")) {
            const long number = std::strtol(setting, nullptr, 10);
            if (number >= 1 && static_cast<std::size_t>(number) <= mButtons.size())
                index = static_cast<std::size_t>(number - 1);
        }
    }
    if (index >= mButtons.size()) index = GetDefaultButtonIndex();
    return mButtons[index].answer;
}

int COskelAlert::DoDialog() {
    int answer = 0;
    RunOnMainThreadSync([this, &answer] {
        NString buttons;
        for (const Button& button : mButtons) buttons = buttons + NString(" [") + button.text + NString("]");
        static const char* const kTypes[] = {"information", "warning", "critical"};
        const char* type = mType >= 0 && mType <= 2 ? kTypes[mType] : "information";
        answer = Choose();
        COskelLog::GetDebugLog()->Log(0, kLogPriorityWarning, __FILE__, __func__, __LINE__,
                                      "Alert (%s%s): %s / %s;%s -> %d", type, IsDisabled() ? ", suppressed" : "",
                                      mMessage.GetUTF8(),
                                      mExplanation.GetUTF8(), buttons.GetUTF8(), answer);
    });
    return answer;
}
