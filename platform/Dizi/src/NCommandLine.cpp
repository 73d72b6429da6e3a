#include "Dizi/NCommandLine.h"

#include <cstdlib>

NCommandLine* NCommandLine::Get() {
    static NCommandLine* commandLine = new NCommandLine();
    return commandLine;
}

void NCommandLine::SetArguments(int argc, const char* const* argv) {
    std::vector<NString> arguments;
    for (int i = 0; argv != nullptr && i < argc; ++i)
        if (argv[i] != nullptr) arguments.emplace_back(argv[i]);
    SetArguments(arguments);
}

void NCommandLine::SetArguments(const std::vector<NString>& arguments) {
    std::lock_guard lock(mLock);
    mArguments = arguments;
}

std::vector<NString> NCommandLine::GetArguments() const {
    std::lock_guard lock(mLock);
    return mArguments;
}

bool NCommandLine::HasArgument(const NString& argument) const {
    std::lock_guard lock(mLock);
    for (const NString& each : mArguments)
        if (each == argument) return true;
    return false;
}

bool NCommandLine::FindFlag(const NString& name, NString* value) const {
    if (name.IsEmpty()) return false;
    const std::string flag = "-" + name.GetString();
    std::lock_guard lock(mLock);
    // The program path is not a flag.
    for (std::size_t i = 1; i < mArguments.size(); ++i) {
        const std::string& text = mArguments[i].GetString();
        if (text == flag) {
            if (value) *value = NString();
            return true;
        }
        if (text.size() > flag.size() && text.compare(0, flag.size(), flag) == 0 && text[flag.size()] == '=') {
            if (value) *value = NString(text.substr(flag.size() + 1));
            return true;
        }
    }
    return false;
}

bool NCommandLine::HasFlag(const NString& name) const { return FindFlag(name, nullptr); }

NString NCommandLine::GetFlagString(const NString& name) const {
    NString value;
    FindFlag(name, &value);
    return value;
}

std::int64_t NCommandLine::GetFlagInt64(const NString& name) const {
    NString value;
    if (!FindFlag(name, &value) || value.IsEmpty()) return 0;
    char* end = nullptr;
    const long long number = std::strtoll(value.GetUTF8(), &end, 0);
    return end != nullptr && *end == '\0' ? number : 0;
}

double NCommandLine::GetFlagFloat64(const NString& name) const {
    NString value;
    if (!FindFlag(name, &value) || value.IsEmpty()) return 0.0;
    char* end = nullptr;
    const double number = std::strtod(value.GetUTF8(), &end);
    return end != nullptr && *end == '\0' ? number : 0.0;
}
