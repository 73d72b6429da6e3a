#pragma once
// Runs a Python loopback server for a test: the script gets a fresh
// temporary folder and the extra arguments, prints one JSON line of
// settings, and ends when its standard input closes.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

class LoopbackServer {
public:
    LoopbackServer(const std::string& script, std::vector<std::string> arguments = {}) {
        char pattern[] = "/tmp/tz-http-XXXXXX";
        if (!mkdtemp(pattern)) return;
        mFolder = pattern;
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        posix_spawn_file_actions_addclose(&actions, toChild[1]);
        posix_spawn_file_actions_addclose(&actions, fromChild[0]);
        std::vector<std::string> args{"python3", script, mFolder};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&mPid, "python3", &actions, nullptr, argv.data(), environ) != 0) mPid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(toChild[0]);
        close(fromChild[1]);
        mInput = toChild[1];
        // One line of JSON.
        char c;
        while (read(fromChild[0], &c, 1) == 1 && c != '\n') mLine += c;
        close(fromChild[0]);
    }

    ~LoopbackServer() {
        if (mInput >= 0) close(mInput);
        if (mPid > 0) {
            kill(mPid, SIGTERM);
            int status;
            waitpid(mPid, &status, 0);
        }
        if (!mFolder.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(mFolder, ignored);
        }
    }

    bool IsRunning() const { return mPid > 0 && !mLine.empty(); }
    const std::string& Folder() const { return mFolder; }

    // The value of a key of the JSON line (numbers and plain strings).
    std::string Value(const std::string& key) const {
        const std::string quoted = "\"" + key + "\": ";
        std::size_t at = mLine.find(quoted);
        if (at == std::string::npos) return {};
        at += quoted.size();
        if (mLine[at] == '"') {
            const std::size_t end = mLine.find('"', at + 1);
            return mLine.substr(at + 1, end - at - 1);
        }
        std::size_t end = at;
        while (end < mLine.size() && mLine[end] != ',' && mLine[end] != '}') ++end;
        return mLine.substr(at, end - at);
    }
    unsigned short Port(const std::string& key) const { return static_cast<unsigned short>(std::atoi(Value(key).c_str())); }

private:
    pid_t mPid = -1;
    int mInput = -1;
    std::string mFolder;
    std::string mLine;
};
