#pragma once
// A private copy of the built bundle for one test process. Only one process
// runs a given bundle at a time, so tests that start the program in parallel
// each start their own copy (hard links in the build tree, removed at exit).

#include <cstdio>
#include <cstdlib>
#include <string>

#include <stdlib.h>

namespace testsupport {

inline std::string PrivateTzk4Bundle() {
    static const std::string sBundle = [] {
        char pattern[4096];
        std::snprintf(pattern, sizeof pattern, "%s/tzk4-copy-XXXXXX", TZ_BUILD_DIR);
        if (!mkdtemp(pattern)) return std::string(TZ_BUILD_DIR) + "/tzk4.app";
        static std::string sFolder = pattern;
        const std::string bundle = sFolder + "/tzk4.app";
        if (std::system(("cp -al '" TZ_BUILD_DIR "/tzk4.app' '" + bundle + "'").c_str()) != 0)
            return std::string(TZ_BUILD_DIR) + "/tzk4.app";
        std::atexit([] { std::system(("rm -rf '" + sFolder + "'").c_str()); });
        return bundle;
    }();
    return sBundle;
}

}  // namespace testsupport
