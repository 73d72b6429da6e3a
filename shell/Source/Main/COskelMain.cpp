#include "Main/COskelMain.h"

#include <cstdio>

int COskelMain::sResults[kGameResultCount] = {0, 0, 0};

namespace {
std::vector<std::string>& Arguments() {
    static std::vector<std::string> args;
    return args;
}
}  // namespace

void COskelMain::InitialiseApp(int argc, const char* const* argv) {
    auto& args = Arguments();
    args.clear();
    for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
}

const std::vector<std::string>& COskelMain::GetArguments() { return Arguments(); }

int COskelMain::GetResultCode(FGameResult result) {
    if (result < 0 || result >= kGameResultCount) return 0;
    return sResults[result];
}

void COskelMain::SetResultCode(FGameResult result, int status) {
    if (result < 0 || result >= kGameResultCount) return;
    sResults[result] = status;
}

const char* COskelMain::StartupEndLine() {
    return "tzk4: start-up ends after the porting shell's entry: "
           "the game object and its start-up steps are not built yet";
}

int COskelMain::RunApp() {
    std::puts(StartupEndLine());
    std::fflush(stdout);
    return GetResultCode(kGameResultDidNotStart);
}

int oskel_main(int argc, const char* const* argv) {
    COskelMain::InitialiseApp(argc, argv);
    return COskelMain::RunApp();
}
