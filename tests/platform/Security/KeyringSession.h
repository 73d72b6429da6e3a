#pragma once
// A private Secret Service for keychain tests: a D-Bus session bus and an
// unlocked gnome-keyring in a temporary home, started once per test process
// and pointed to through DBUS_SESSION_BUS_ADDRESS before anything connects.

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "TestSupport/Tools.h"

// libsecret keeps a few bytes of its D-Bus proxies for the life of the
// process (without frame pointers in glib the stack ends there, so it is
// named by glib), and glib's threads synchronise in ways ThreadSanitizer does
// not see: its own leaks and races are not ours. Once per test executable.
#define KEYRING_TEST_SANITIZER_SUPPRESSIONS()                                                                      \
    extern "C" const char* __lsan_default_suppressions() { return "leak:libsecret-1.so\nleak:libglib-2.0.so\n"; } \
    extern "C" const char* __tsan_default_suppressions() {                                                        \
        return "called_from_lib:libglib-2.0.so\ncalled_from_lib:libgio-2.0.so\ncalled_from_lib:libsecret-1.so\n"   \
               "called_from_lib:libgobject-2.0.so\nmutex:libgobject-2.0.so\nmutex:libglib-2.0.so\n"               \
               "race:libgobject-2.0.so\nrace:libglib-2.0.so\nrace:libgio-2.0.so\nrace:libsecret-1.so\n";          \
    }

namespace keyringtest {

class KeyringSession {
public:
    static KeyringSession& Get() {
        static KeyringSession session;
        return session;
    }
    bool Ready() const { return mReady; }
    const std::string& Why() const { return mWhy; }

    // Runs a shell command in the session's environment; its standard output.
    std::string Run(const std::string& command, bool* ok = nullptr) const { return testsupport::RunCommand(command, ok); }

private:
    KeyringSession() {
        char pattern[] = "/tmp/keyring-test-XXXXXX";
        if (!mkdtemp(pattern)) {
            mWhy = "no temporary folder";
            return;
        }
        mHome = pattern;
        setenv("HOME", mHome.c_str(), 1);
        setenv("XDG_DATA_HOME", (mHome + "/data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", mHome.c_str(), 1);
        // The bus prints its address and process id; it forks into the background.
        FILE* bus = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null", "r");
        char address[512] = {}, pid[32] = {};
        if (!bus || !std::fgets(address, sizeof address, bus) || !std::fgets(pid, sizeof pid, bus)) {
            if (bus) pclose(bus);
            mWhy = "dbus-daemon is not available";
            return;
        }
        pclose(bus);
        std::string text = address;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        setenv("DBUS_SESSION_BUS_ADDRESS", text.c_str(), 1);
        mBusPid = std::atoi(pid);
        bool started = false;
        Run("printf test | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1", &started);
        // Ours are the keyring daemons started with this session's home (other
        // test processes run keyrings of their own at the same time).
        const std::string all = Run("pgrep -x gnome-keyring-d");
        std::size_t start = 0;
        while (start < all.size()) {
            std::size_t end = all.find('\n', start);
            if (end == std::string::npos) end = all.size();
            const std::string pid = all.substr(start, end - start);
            std::ifstream environ("/proc/" + pid + "/environ", std::ios::binary);
            const std::string variables((std::istreambuf_iterator<char>(environ)), std::istreambuf_iterator<char>());
            if (!pid.empty() && variables.find(std::string("HOME=") + mHome + '\0') != std::string::npos)
                mKeyringPids += pid + " ";
            start = end + 1;
        }
        if (!started) {
            mWhy = "gnome-keyring-daemon could not start";
            return;
        }
        // The daemon may still be claiming its bus name; a request sent before
        // that would start a second, locked keyring through bus activation.
        for (int tries = 0; tries < 100; ++tries) {
            const std::string owner = Run(
                "dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
                "org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null");
            if (owner.find("boolean true") != std::string::npos) {
                mReady = true;
                return;
            }
            usleep(50000);
        }
        mWhy = "the keyring never appeared on the session bus";
    }
    ~KeyringSession() {
        if (!mKeyringPids.empty()) Run("kill " + mKeyringPids + " >/dev/null 2>&1; true");
        if (mBusPid > 0) kill(mBusPid, SIGTERM);
        if (!mHome.empty()) Run("rm -rf '" + mHome + "'");
    }

    bool mReady = false;
    std::string mWhy;
    std::string mHome;
    std::string mKeyringPids;
    int mBusPid = 0;
};

}  // namespace keyringtest
