#pragma once
// A temporary folder with real files for the file-handle and file-server
// tests, and a way to run a check in a child process as an unprivileged user
// or under a resource limit (CI runs as root, where permissions never fail).

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "Carbon/Files/CFileServer.h"
#include "Carbon/Files/CFileHandle.h"

namespace fstest {

class TempFolder {
public:
    TempFolder() {
        char pattern[] = "/tmp/fs-handle-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (made) mPath = made;
        // Readable by the unprivileged user of the child-process checks.
        chmod(mPath.c_str(), 0755);
    }
    ~TempFolder() {
        if (!mPath.empty()) std::system(("chmod -R u+rwx '" + mPath + "' 2>/dev/null; rm -rf '" + mPath + "'").c_str());
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string operator/(const std::string& name) const { return mPath + "/" + name; }
    const std::string& Path() const { return mPath; }

private:
    std::string mPath;
};

inline void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline int Shell(const std::string& command) { return std::system(command.c_str()); }

inline CFURLRef URLFor(const std::string& path, bool isFolder = false) {
    return CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(path.data()),
                                                   static_cast<CFIndex>(path.size()), isFolder);
}

// A handle from the file server (count 1), released at the end of the scope.
class Handle {
public:
    explicit Handle(const std::string& path, bool isFolder = false) {
        CFURLRef url = URLFor(path, isFolder);
        mHandle = CFileServer::GetFileServer()->ResolveFileReference(url, nullptr);
        CFRelease(url);
    }
    explicit Handle(CFileHandle* adopted) : mHandle(adopted) {}
    ~Handle() {
        if (mHandle) mHandle->Release();
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    CFileHandle* operator->() const { return mHandle; }
    CFileHandle* get() const { return mHandle; }

private:
    CFileHandle* mHandle = nullptr;
};

// Runs `check` in a forked child; its return value is the child's exit code
// (-1 when the child could not be made or did not exit normally).
inline int InChild(const std::function<int()>& check) {
    fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) _exit(check() & 0xFF);
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// As InChild, with the user and group of "nobody" (exit 99 if that fails).
inline int AsNobody(const std::function<int()>& check) {
    const passwd* nobody = getpwnam("nobody");
    const uid_t uid = nobody ? nobody->pw_uid : 65534;
    const gid_t gid = nobody ? nobody->pw_gid : 65534;
    return InChild([&] {
        if (setgid(gid) != 0 || setuid(uid) != 0 || geteuid() == 0) return 99;
        return check();
    });
}

// A status as an exit code (statuses are negative).
inline int Code(int status) { return -status; }

}  // namespace fstest
