#include "Debugging/COskelAssert.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Carbon/Security/CDataEncrypt.h"
#include "Carbon/Text/CString.h"
#include "Debugging/COskelDebugger.h"
#include "Debugging/OskelLog.h"
#include "Dizi/NMutex.h"
#include "User Interface/COskelAlert.h"

bool sAssertsVisible = false;
std::map<std::uint32_t, FAssertAction> sAssertActions;

namespace {

NMutex& GetLock() {
    static NMutex* lock = new NMutex;  // never destroyed: asserts may come during exit
    return *lock;
}

void ShowAssertAlert(char const* file, int line, char const* format, va_list arguments) {
    std::string identity = file ? file : "";
    const std::uint32_t lineNumber = static_cast<std::uint32_t>(line);
    identity.append(reinterpret_cast<const char*>(&lineNumber), sizeof lineNumber);
    const std::uint32_t id =
        CDataEncrypt::ChecksumAdler32(identity.data(), static_cast<std::uint32_t>(identity.size()), 1);
    auto known = sAssertActions.find(id);
    if (known != sAssertActions.end() && known->second != 0) return;
    sAssertsVisible = false;

    CString message;
    message.VFormat(CString(format), arguments);
    char text[2048];
    std::snprintf(text, sizeof text, "%s at %s:%d", message.GetUTF8(), file ? file : "", line);
    const std::vector<NString> stack = COskelDebugger::GetCallStack(20, 4, true);
    std::string explanation;
    for (std::size_t i = 0; i < stack.size(); ++i) {
        if (i) explanation += "\n";
        explanation += stack[i].GetString();
    }
    if (stack.size() == 20) explanation += "\n... truncated ...";

    COskelAlert alert;
    alert.SetType(kAlertCritical);
    alert.SetMessage(NString(text));
    alert.SetExplanation(NString(explanation));
    alert.AddButton(NString("Continue"), kAssertActionContinue, kAlertButtonFirst);
    alert.AddButton(NString("Ignore"), kAssertActionIgnore, kAlertButtonSecond);
    alert.AddButton(NString("Ignore All"), kAssertActionIgnoreAll, kAlertButtonThird);
    alert.AddButton(NString("Debug"), kAssertActionDebug, kAlertButtonThird);
    alert.AddButton(NString("Quit"), kAssertActionQuit, kAlertButtonThird);
    const FAssertAction answer = alert.DoDialog();
    if (answer == kAssertActionQuit) std::_Exit(-1);
    sAssertActions[id] = answer;
    if (answer != kAssertActionIgnoreAll) sAssertsVisible = true;
}

}  // namespace

void COskelAssert_Log(int kind, char const* file, char const* function, int line, char const* format, ...) {
    static const LogPriority kPriorities[] = {kLogPriorityError, kLogPriorityWarning, kLogPriorityDebug,
                                              kLogPriorityInfo, kLogPriorityUnimplemented};
    const bool isKind = kind >= 0 && kind <= 4;
    const unsigned int channel = isKind ? 0u : static_cast<unsigned int>(kind);
    const LogPriority priority = isKind ? kPriorities[kind] : kLogPriorityError;
    COskelLog* log = COskelLog::GetDebugLog();
    if (!log->IsLogOutputVisible(channel, priority)) return;

    NMutexLock hold(GetLock());
    va_list arguments;
    va_start(arguments, format);
    log->LogString(channel, priority, file, function, static_cast<unsigned int>(line < 0 ? 0 : line), format,
                   arguments);
    va_end(arguments);
    if (sAssertsVisible) {
        va_start(arguments, format);
        ShowAssertAlert(file, line, format, arguments);
        va_end(arguments);
    }
}
