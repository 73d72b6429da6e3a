#pragma once
// The emulated Windows command line: built from the process arguments with
// the executable's Windows path first, macOS's own arguments removed, the
// porting shell's added arguments and the registry's extra command line.

#include <functional>
#include <vector>

#include "Carbon/Text/CString.h"
#include "Dizi/NString.h"

namespace Tovrash {

// What the command line takes from other parts of the emulation. Each may be
// left empty: the executable path then falls back to a legacy path in the
// installation folder, and the extra command line counts as disabled.
struct CommandLineSources {
    std::function<CString()> executablePath;     // Windows path of the game's executable (location 1)
    std::function<bool()> extraCommandLineEnabled;  // registry "ExtraCommandLineEnabled"
    std::function<CString()> extraCommandLine;   // registry "ExtraCommandLine"
};
void SetCommandLineSources(CommandLineSources sources);

// The arguments the porting shell added, separated by single spaces.
NString GetGlobalArguments();
void AddVrashCommandLineArgument(const CString& argument);

void UpdateCommandLine();
CString GetCurrentArguments();
CString GetExecutableArgument();
void FilterVrashNativeArgs(std::vector<NString>& arguments);
// The option anywhere in the current arguments, with any number of leading
// "-" and a word boundary after it.
bool HasVrashCommandLineArgument(const CString& name);
CString GetTrimmedArgument(const CString& name);

}  // namespace Tovrash
