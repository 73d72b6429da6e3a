#pragma once
// The porting layer's "-setreg_" command-line arguments: each writes one
// value into the emulated registry before anything reads it and is then
// removed, so the game never sees it. Also decides whether an edited extra
// command line needs a relaunch.
// Main thread: start-up and the pre-game dialog.

#include <string>
#include <vector>

extern const char kCmdLineRegistryPrefix[];   // "-setreg_"
extern const char kCmdLineRegistryKey[];      // key="
extern const char kCmdLineRegistryName[];     // name="
extern const char kCmdLineRegistryValue[];    // value="
extern const char kCmdLineRegistryType[];     // type="
extern const char kCmdLineRegistryD3DKey[];   // "d3d"
extern const char kCmdLineRegistryDDrawKey[];  // "ddraw"
extern const char kCmdLineTypeNameDouble[];
extern const char kCmdLineTypeNameInteger[];
extern const char kCmdLineTypeNameString[];
extern const char kCmdLineTypeNameData[];
extern const char kDoublequote;

class COskelCmdLineArgsChecker {
public:
    static bool IsOskelCmdLineArg(const std::string& argument);
    // Writes the argument's value; a malformed one writes nothing and logs
    // a warning. True when a value was written.
    static bool ApplyOskelCmdLineArg(const std::string& argument);
    // True when at least one "-setreg_" argument was found.
    static bool ApplyOskelArguments(const std::vector<std::string>& arguments);
    static bool ApplyOskelArguments(const std::string& text);
    static std::vector<std::string> RemoveOskelArguments(const std::vector<std::string>& arguments);
    static std::string RemoveOskelArguments(const std::string& text);
    // Split at spaces; runs of spaces give no empty arguments.
    static std::vector<std::string> Split(const std::string& text);

    // Applies the process's arguments and, when any was found, replaces the
    // process's argument list with the rest (so the Windows command line no
    // longer holds them). True when any was found.
    static bool ApplyAndRemoveProcessArguments();

    void SetInitialCmdLineSettings(bool enabled, const std::string& text);
    void SetRelaunchArguments(const std::vector<std::string>& arguments);
    bool ChangesNeedRelaunch(bool enabled, const std::vector<std::string>& arguments) const;
    bool ChangesNeedRelaunch(bool enabled, const std::string& text) const;

private:
    bool mInitialEnabled = false;
    std::vector<std::string> mInitialArguments;
    std::vector<std::string> mRelaunchArguments;
};
