#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <thread>

#include <pthread.h>

#include "System/Errno.h"
#include "System/OSVersion.h"
#include "System/Thread.h"

using namespace platform::system;

TEST(Errno, LinuxToBsd) {
    struct Case { int linuxValue; int bsd; };
    const Case cases[] = {
        {ENOENT, 2}, {EDEADLK, 11}, {EINVAL, 22},       {ERANGE, 34},      {EAGAIN, 35},
        {EINPROGRESS, 36}, {ECONNREFUSED, 61}, {ETIMEDOUT, 60},   {ENOTEMPTY, 66},
        {ENOSYS, 78},     {ECANCELED, 89},    {EOPNOTSUPP, 102}, {ENAMETOOLONG, 63},
        {4095, kBsdEIO},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToBsdErrno(c.linuxValue), c.bsd) << c.linuxValue;
    }
}

TEST(Errno, RoundTripsAndWinsock) {
    for (int e : {EPERM, EWOULDBLOCK, EADDRINUSE, ECONNRESET, EHOSTUNREACH, EILSEQ})
        EXPECT_EQ(ToLinuxErrno(ToBsdErrno(e)), e);
    EXPECT_EQ(ToWinsockError(EWOULDBLOCK), 10035);    // WSAEWOULDBLOCK
    EXPECT_EQ(ToWinsockError(ECONNREFUSED), 10061);   // WSAECONNREFUSED
    EXPECT_EQ(ToLinuxErrno(kBsdENOTSUP), ENOTSUP);
}

TEST(Thread, KernelNameCutsAt15BytesOnCharacterBoundary) {
    EXPECT_EQ(KernelThreadName("WinMain"), "WinMain");
    EXPECT_EQ(KernelThreadName("FileOperationQueue"), "FileOperationQu");
    // "é" is two bytes at offset 14-15: it must not be split.
    EXPECT_EQ(KernelThreadName("abcdefghijklmn\xC3\xA9xyz"), "abcdefghijklmn");
}

TEST(Thread, NameReadBackFromProc) {
    std::string comm;
    std::thread t([&] {
        ASSERT_TRUE(SetCurrentThreadKernelName("WinHTTP Async Tasks"));
        EXPECT_EQ(GetCurrentThreadKernelName(), "WinHTTP Async T");
        std::ifstream f("/proc/self/task/" + std::to_string(CurrentKernelThreadId()) + "/comm");
        std::getline(f, comm);
    });
    t.join();
    EXPECT_EQ(comm, "WinHTTP Async T");
}

TEST(Thread, StackSizeClampedToLinuxFloor) {
    EXPECT_GE(ClampThreadStackSize(8 * 1024), static_cast<std::size_t>(PTHREAD_STACK_MIN));
    EXPECT_EQ(ClampThreadStackSize(4 * 1024 * 1024), 4u * 1024 * 1024);
    EXPECT_EQ(ClampThreadStackSize(4 * 1024 * 1024 + 1) % 4096, 0u);
}

TEST(OSVersion, ParsesAndRejects) {
    OSVersion v{};
    EXPECT_TRUE(ParseOSVersion("10.15.7", v));
    EXPECT_EQ(v.major, 10); EXPECT_EQ(v.minor, 15); EXPECT_EQ(v.patch, 7);
    EXPECT_TRUE(ParseOSVersion("11", v));
    EXPECT_EQ(v.major, 11); EXPECT_EQ(v.minor, 0);
    for (const char* bad : {"", "x", "10.", "10..1", "10.15.7.1", "10.15a", "99999"})
        EXPECT_FALSE(ParseOSVersion(bad, v)) << bad;
}
