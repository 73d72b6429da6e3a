#pragma once
// A fresh temporary folder per test, filled with real files by shell tools,
// and a way to run checks as an unprivileged user in a forked child.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <cstdlib>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Carbon/Files/CFile.h"

class CFileTestFolder : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/cfile-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mRoot = pattern;
        // Readable by the unprivileged user of the permission tests.
        chmod(mRoot.c_str(), 0755);
    }
    void TearDown() override {
        if (!mRoot.empty()) Shell("chmod -R u+rwx '" + mRoot + "' 2>/dev/null; rm -rf '" + mRoot + "'");
    }

    std::string Path(const std::string& relative) const { return mRoot + "/" + relative; }
    CFile At(const std::string& relative) const {
        return CFile(CString(Path(relative).c_str(), -2, kCFStringEncodingUTF8), kCFURLPOSIXPathStyle);
    }

    // Runs a shell command inside the folder; returns its exit status.
    int Shell(const std::string& command) const {
        std::string line = "cd '" + mRoot + "' && " + command;
        int status = std::system(line.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    static std::string ReadAll(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static bool PathExists(const std::string& path) {
        struct stat st;
        return lstat(path.c_str(), &st) == 0;
    }

    // Runs `body` in a forked child as the unprivileged user "nobody" (when
    // we are root) and returns the child's exit code: 0 when every check in
    // `body` held, else the number of the first one that failed.
    static int RunUnprivileged(const std::function<int()>& body) {
        pid_t child = fork();
        if (child == 0) {
            if (getuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
                _exit(99);
            _exit(body());
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    }

    std::string mRoot;
};
