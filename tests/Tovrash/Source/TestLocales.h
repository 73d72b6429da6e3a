#pragma once
// POSIX locales the emulation's locale tests need. Debian ships only C and
// C.UTF-8, so they are compiled with localedef into the build folder (once,
// shared by the test processes) and found through LOCPATH.

#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace tovrash_test {

// Makes `name` ("de_DE.ISO8859-15") available to setlocale; false when
// localedef cannot build it here.
inline bool EnsureLocale(const char* input, const char* charmap, const char* name) {
    std::string root(TZ_BUILD_DIR);
    root.append("/test-locales");
    std::string target(root);
    target.append(1, '/').append(name);
    struct stat info {};
    if (stat((target + "/LC_CTYPE").c_str(), &info) != 0) {
        mkdir(root.c_str(), 0755);
        // Build beside the target and rename, so parallel test processes
        // never see half a locale.
        const std::string scratch = target + ".tmp" + std::to_string(getpid());
        const std::string command = "localedef -i " + std::string(input) + " -f " + charmap + " '" + scratch +
                                    "' >/dev/null 2>&1";
        (void)std::system(command.c_str());
        if (stat((scratch + "/LC_CTYPE").c_str(), &info) == 0) {
            if (rename(scratch.c_str(), target.c_str()) != 0) {
                (void)std::system(("rm -rf '" + scratch + "'").c_str());
            }
        }
    }
    setenv("LOCPATH", root.c_str(), 1);
    return stat((target + "/LC_CTYPE").c_str(), &info) == 0;
}

// Restores the C locale for LC_CTYPE when a test ends.
struct CTypeLocaleGuard {
    ~CTypeLocaleGuard() { std::setlocale(LC_CTYPE, "C"); }
};

}  // namespace tovrash_test
