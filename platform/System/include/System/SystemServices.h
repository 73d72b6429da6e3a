#pragma once
// Services the porting layer asks of the system: running a program for its
// output, and functions of system libraries by the Mac framework they live in.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::system {

// Runs arguments[0] (looked up in PATH when it has no '/') with exactly these
// arguments, no shell in between, standard input from /dev/null, standard
// error shared with ours; collects its standard output until it ends. False
// when the program could not be started (output then empty). The exit status
// (as waitpid gives it) goes to *status when asked.
bool RunProgramForOutput(const std::vector<std::string>& arguments, std::string& output,
                         int* status = nullptr);

// A system library standing in for a Mac framework. "System.framework" (the C
// library, always loaded) answers with the process's own symbols, so "free"
// is the free that matches this process's allocations, sanitizers included.
// Frameworks without a Linux library give null.
class SystemLibrary {
public:
    static std::unique_ptr<SystemLibrary> Open(std::string_view frameworkName);
    ~SystemLibrary();
    SystemLibrary(const SystemLibrary&) = delete;
    SystemLibrary& operator=(const SystemLibrary&) = delete;

    // The address of a function; null when the library has none of that name.
    void* Find(const char* name) const;

private:
    explicit SystemLibrary(void* handle) : mHandle(handle) {}
    void* mHandle;  // dlopen handle; null means the global namespace
};

}  // namespace platform::system
