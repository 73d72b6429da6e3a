#pragma once
#include <cstdint>
#include <mutex>
#include <vector>

#include "Dizi/NString.h"
#include "Dizi/NUncopyable.h"

// The process arguments, kept once at start-up. Arguments are as given, the
// program path first. A flag is an argument "-name" or "-name=value".
class NCommandLine : public NUncopyable {
public:
    static NCommandLine* Get();

    void SetArguments(int argc, const char* const* argv);
    void SetArguments(const std::vector<NString>& arguments);
    std::vector<NString> GetArguments() const;

    // An argument equal to `argument` (compared whole, case-sensitive).
    bool HasArgument(const NString& argument) const;

    // Flags: `name` without the leading '-'. A flag without "=value" has the
    // empty text; numbers that do not parse give 0.
    bool HasFlag(const NString& name) const;
    NString GetFlagString(const NString& name) const;
    std::int64_t GetFlagInt64(const NString& name) const;
    double GetFlagFloat64(const NString& name) const;

private:
    NCommandLine() = default;
    bool FindFlag(const NString& name, NString* value) const;

    mutable std::mutex mLock;
    std::vector<NString> mArguments;
};
