#include "Debugging/OskelLog.h"

#include <arpa/inet.h>
#include <regex.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Debugging/OskelRemoteLog.h"
#include "Dizi/NThread.h"
#include "System/Thread.h"

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Whole-text match of a POSIX extended expression; the groups go to `groups`
// (std::regex trips a false warning of g++ 12 under the sanitizers).
bool FullMatch(const std::string& text, const std::string& pattern, std::vector<std::string>* groups = nullptr) {
    regex_t expression;
    if (regcomp(&expression, ("^(" + pattern + ")$").c_str(), REG_EXTENDED) != 0) {
        ADD_FAILURE() << "bad pattern " << pattern;
        return false;
    }
    regmatch_t found[16];
    const bool matched = regexec(&expression, text.c_str(), 16, found, 0) == 0;
    if (matched && groups) {
        groups->clear();
        for (std::size_t i = 1; i < expression.re_nsub + 1 && i < 16; ++i)
            groups->push_back(found[i].rm_so < 0 ? "" : text.substr(found[i].rm_so, found[i].rm_eo - found[i].rm_so));
    }
    regfree(&expression);
    return matched;
}

std::string Hex(long value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%lX", value);
    return text;
}

// Seconds since midnight, local time.
long SecondsOfDay(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    return local.tm_hour * 3600L + local.tm_min * 60L + local.tm_sec;
}

// Every test gets its own application-support folder, so the log file lands
// in a temporary folder.
class OskelLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/oskel-log-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mFolder = pattern;
        const char* previous = std::getenv("XDG_DATA_HOME");
        mHadPrevious = previous != nullptr;
        if (previous) mPrevious = previous;
        setenv("XDG_DATA_HOME", mFolder.c_str(), 1);
    }
    void TearDown() override {
        if (mHadPrevious)
            setenv("XDG_DATA_HOME", mPrevious.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        std::string command = "rm -rf '" + mFolder + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    std::string LogFile() const { return COskelLog::GetLogFilePath().GetString(); }
    std::string LogFileText() const { return ReadFile(LogFile()); }

    std::unique_ptr<COskelLog> MakeFileLog() { return std::make_unique<COskelLog>(kLogOutputFile); }

    std::string mFolder;
    std::string mPrevious;
    bool mHadPrevious = false;
};

TEST_F(OskelLogTest, LineCarriesTimeThreadLetterAndSourcePlace) {
    auto log = MakeFileLog();
    // The precise clock, as the log reads it: time() is the kernel's coarse
    // clock and can still show the last second when the line shows the next.
    const std::time_t before = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    log->Log(0, kLogPriorityWarning, "/src/a/b.cpp", "Fn", 12, "x");
    const std::time_t after = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    log.reset();

    const std::string text = LogFileText();
    std::vector<std::string> m;  // m[0] is the whole match
    ASSERT_TRUE(FullMatch(text, R"(\[([0-9]{2}):([0-9]{2}):([0-9]{2}):([0-9]{6})\] ([0-9A-F]+) W: b\.cpp:12, x
)", &m)) << text;
    EXPECT_EQ(m[5], Hex(platform::system::CurrentKernelThreadId()));
    const long seconds = std::stol(m[1]) * 3600 + std::stol(m[2]) * 60 + std::stol(m[3]);
    const long lo = SecondsOfDay(before), hi = SecondsOfDay(after);
    if (lo <= hi) {  // not across midnight
        EXPECT_GE(seconds, lo);
        EXPECT_LE(seconds, hi);
    }
}

TEST_F(OskelLogTest, FileIsNamedAfterTheProcessInsideTheDebugFolder) {
    const std::string app = COskelLog::GetAppNameFromOS().GetString();
    EXPECT_EQ(app, "OskelLib_tests");
    EXPECT_EQ(COskelLog::GetFileLogDir().GetString(), mFolder + "/Oskel/Oskel_Debug/" + app);
    EXPECT_EQ(LogFile(), mFolder + "/Oskel/Oskel_Debug/" + app + "/" + app + " log.txt");
    auto log = MakeFileLog();
    struct stat info {};
    EXPECT_EQ(stat(LogFile().c_str(), &info), 0);
}

TEST_F(OskelLogTest, SourceFileNameAndPriorityLetter) {
    struct Case {
        const char* file;
        LogPriority priority;
        const char* expected;  // what follows the thread tag
    };
    const Case cases[] = {
        {"/src/a/b.cpp", kLogPriorityInfo, " I: b.cpp:7, m"},
        {"C:\\src\\win.cpp", kLogPriorityDebug, " D: win.cpp:7, m"},
        {"/a\\b/c\\d.cpp", kLogPriorityError, " E: c\\d.cpp:7, m"},
        {"plain.cpp", kLogPriorityUnimplemented, " U: UNKNOWN:7, m"},
        {"/JS", kLogPriorityError, " E: JS:7, m"},
        {"folder/", kLogPriorityWarning, " W: UNKNOWN:7, m"},
        {nullptr, 5, " ?: UNKNOWN:7, m"},
        {"/x.cpp", 100, " ?: x.cpp:7, m"},
        {"/y.cpp", -1, nullptr},  // below channel 0's minimum: dropped
    };
    auto log = MakeFileLog();
    for (const Case& c : cases) log->Log(0, c.priority, c.file, "", 7, "m");
    log.reset();
    const auto lines = SplitLines(LogFileText());
    ASSERT_EQ(lines.size(), std::size(cases) - 1);
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_THAT(lines[i], ::testing::EndsWith(cases[i].expected)) << "case " << i;
}

TEST_F(OskelLogTest, ChannelMinimumPriorities) {
    auto log = MakeFileLog();
    // Channel 0 lets every priority through, every other channel nothing.
    for (LogPriority p = kLogPriorityInfo; p <= kLogPriorityUnimplemented; ++p) {
        EXPECT_TRUE(log->IsLogOutputVisible(0, p));
        EXPECT_FALSE(log->IsLogOutputVisible(1, p));
        EXPECT_FALSE(log->IsLogOutputVisible(599, p));
    }
    EXPECT_EQ(log->GetChannelMinimumPriority(599), COskelLog::kChannelClosed);
    EXPECT_FALSE(log->IsLogOutputVisible(600, kLogPriorityError));
    EXPECT_FALSE(log->IsLogOutputVisible(0xFFFFFFFFu, kLogPriorityError));

    log->SetChannelMinimumPriority(42, kLogPriorityWarning);
    EXPECT_FALSE(log->IsLogOutputVisible(42, kLogPriorityDebug));
    EXPECT_TRUE(log->IsLogOutputVisible(42, kLogPriorityWarning));

    log->Log(1, kLogPriorityUnimplemented, "/f.cpp", "", 1, "dropped 1");
    log->Log(599, kLogPriorityError, "/f.cpp", "", 1, "dropped 599");
    log->Log(600, kLogPriorityError, "/f.cpp", "", 1, "dropped 600");
    log->Log(42, kLogPriorityDebug, "/f.cpp", "", 1, "dropped 42");
    log->Log(42, kLogPriorityError, "/f.cpp", "", 1, "kept 42");
    log->Log(0, kLogPriorityInfo, "/f.cpp", "", 1, "kept 0");
    log.reset();
    const auto lines = SplitLines(LogFileText());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_THAT(lines[0], ::testing::EndsWith("kept 42"));
    EXPECT_THAT(lines[1], ::testing::EndsWith("kept 0"));

    COskelLog silent(0);
    EXPECT_FALSE(silent.IsLogOutputVisible(0, kLogPriorityError));
}

TEST_F(OskelLogTest, LineEnds) {
    auto log = MakeFileLog();
    log->Log(0, kLogPriorityInfo, "/p/f.cpp", "", 3, "a\nb");
    log->Log(0, kLogPriorityInfo, "/p/f.cpp", "", 4, "a\n");
    log->Log(0, kLogPriorityInfo, "/p/f.cpp", "", 5, "\n");
    log->Log(0, kLogPriorityInfo, "/p/f.cpp", "", 6, "%s", "");
    log.reset();
    const std::string tag = Hex(platform::system::CurrentKernelThreadId());
    const std::string expected("\\[[0-9:]{15}\\] " + tag + " I: f\\.cpp:3,\na\nb\n"     // own line
                              "\\[[0-9:]{15}\\] " + tag + " I: f\\.cpp:4, a\n"         // final \n dropped
                              "\\[[0-9:]{15}\\] " + tag + " I: f\\.cpp:5, \n"
                              "\\[[0-9:]{15}\\] " + tag + " I: f\\.cpp:6, \n");
    const std::string text = LogFileText();
    EXPECT_TRUE(FullMatch(text, expected)) << text;
}

TEST_F(OskelLogTest, LongMessageIsCutToTheBuffer) {
    auto log = MakeFileLog();
    const std::string big(300000, 'x');
    log->Log(0, kLogPriorityInfo, "/p/f.cpp", "", 1, "%s", big.c_str());
    log->Log(0, kLogPriorityInfo, "/p/f.cpp", "", 2, "%s", big.c_str() + 200000);  // fits whole
    log.reset();
    const auto lines = SplitLines(LogFileText());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), COskelLog::kLineBufferSize - 1);
    EXPECT_THAT(lines[0], ::testing::EndsWith("xxxx"));
    EXPECT_THAT(lines[1], ::testing::EndsWith(", " + big.substr(200000)));
}

TEST_F(OskelLogTest, WideStringMessagesGoThroughTheStringFormatter) {
    auto log = MakeFileLog();
    const char16_t* wide = u"caf\u00e9 \u6f22";
    log->Log(0, kLogPriorityInfo, "/p/f.cpp", "", 1, "[%S] %d [%5S]", wide, 42, u"ab");
    log.reset();
    EXPECT_THAT(LogFileText(), ::testing::EndsWith(", [caf\xc3\xa9 \xe6\xbc\xa2] 42 [   ab]\n"));
}

TEST_F(OskelLogTest, FailingFormatIsReportedAndTheLineKeptAsFarAsFormatted) {
    // In the C locale a wide character outside ASCII cannot be converted.
    auto log = MakeFileLog();
    const wchar_t bad[] = {wchar_t(0xE9), 0};
    log->Log(0, kLogPriorityWarning, "/p/f.cpp", "", 9, "before %ls after", bad);
    log->Log(0, kLogPriorityInfo, "/p/f.cpp", "", 10, "next");
    log.reset();
    const auto lines = SplitLines(LogFileText());
    // The report carries its own line end, and the output adds one.
    ASSERT_EQ(lines.size(), 4u) << LogFileText();
    EXPECT_EQ(lines[0], "vsnprintf returned negative, is there an error in formating parameters?");
    EXPECT_EQ(lines[1], "");
    EXPECT_THAT(lines[2], ::testing::EndsWith(" W: f.cpp:9, before "));
    EXPECT_THAT(lines[3], ::testing::EndsWith(" I: f.cpp:10, next"));
}

TEST_F(OskelLogTest, SwitchingTheFileOffAndOnStartsItEmpty) {
    auto log = MakeFileLog();
    log->Log(0, kLogPriorityInfo, "/p/f.cpp", "", 1, "first");
    log->SetLogOutputs(0);
    EXPECT_THAT(LogFileText(), ::testing::EndsWith("first\n"));
    log->Log(0, kLogPriorityInfo, "/p/f.cpp", "", 2, "while off");
    log->SetLogOutputs(kLogOutputFile);
    log->Log(0, kLogPriorityInfo, "/p/f.cpp", "", 3, "second");
    // Flushed after each line: readable before the log closes.
    const auto lines = SplitLines(LogFileText());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], ::testing::EndsWith("second"));
}

TEST_F(OskelLogTest, FolderThatCannotBeMadeIsReportedAndFileLinesSkipped) {
    const std::string blocker = mFolder + "/file";
    std::ofstream(blocker) << "not a folder";
    setenv("XDG_DATA_HOME", blocker.c_str(), 1);
    ::testing::internal::CaptureStderr();
    auto log = MakeFileLog();
    log->Log(0, kLogPriorityError, "/p/f.cpp", "", 1, "lost");
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "COskelLog::FileInitialise error: 20");  // ENOTDIR
    EXPECT_EQ(log->GetLogOutputs(), unsigned(kLogOutputFile));
}

TEST_F(OskelLogTest, ConsoleLinesWithoutColourByDefault) {
    if (COskelLog::ShouldShowColor()) GTEST_SKIP() << "OSKEL_LOG_COLOR is set for this run";
    COskelLog log(kLogOutputStdout);
    ::testing::internal::CaptureStdout();
    log.Log(0, kLogPriorityError, "/p/f.cpp", "", 1, "plain");
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_THAT(out, ::testing::MatchesRegex("\\[[0-9:]{15}\\] [0-9A-F]+ E: f\\.cpp:1, plain\n"));
}

// The colour switch is read once per process: check it in a fresh one.
TEST_F(OskelLogTest, ColourWrapsConsoleLinesWhenAsked) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("OSKEL_LOG_COLOR", "1", 1);
            dup2(STDERR_FILENO, STDOUT_FILENO);  // death tests read the child's stderr
            COskelLog log(kLogOutputStdout);
            log.Log(0, kLogPriorityError, "/p/f.cpp", "", 1, "red");
            log.Log(0, kLogPriorityInfo, "/p/f.cpp", "", 2, "white");
            log.Log(0, 7, "/p/f.cpp", "", 3, "none");
            std::exit(COskelLog::ShouldShowColor() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0),
        "\x1b\\[1;31m\\[[0-9:]{15}\\] [0-9A-F]+ E: f\\.cpp:1, red\x1b\\[0m\n"
        "\x1b\\[37m\\[[0-9:]{15}\\] [0-9A-F]+ I: f\\.cpp:2, white\x1b\\[0m\n"
        "\\[[0-9:]{15}\\] [0-9A-F]+ \\?: f\\.cpp:3, none\n");
}

TEST_F(OskelLogTest, UndecoratedLinesAreWrittenAsTheyCome) {
    auto log = MakeFileLog();
    log->SetDecorate(false);
    log->Log(0, kLogPriorityInfo, "/p/f.cpp", "", 1, "one");
    log->Log(0, kLogPriorityInfo, "/p/f.cpp", "", 1, "two\n");
    log.reset();
    EXPECT_EQ(LogFileText(), "onetwo\n");
}

TEST_F(OskelLogTest, ThreadTagModes) {
    auto log = MakeFileLog();
    std::thread([&] {
        NThread::SetName("log worker");
        const std::string id = Hex(platform::system::CurrentKernelThreadId());
        for (unsigned mode : {0u, 1u, 2u, 3u}) {
            log->SetThreadTagMode(mode);
            log->Log(0, kLogPriorityInfo, "/p/f.cpp", "", mode, "m");
        }
        log.reset();
        const auto lines = SplitLines(LogFileText());
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_THAT(lines[0], ::testing::EndsWith("]  I: f.cpp:0, m"));
        EXPECT_THAT(lines[1], ::testing::EndsWith("] " + id + " I: f.cpp:1, m"));
        EXPECT_THAT(lines[2], ::testing::EndsWith("] " + id + "log worker I: f.cpp:2, m"));
        EXPECT_THAT(lines[3], ::testing::EndsWith("] " + id + ":log worker I: f.cpp:3, m"));
    }).join();
}

TEST_F(OskelLogTest, FilterKeepsOnlyMatchingLines) {
    auto log = MakeFileLog();
    EXPECT_FALSE(log->SetFilter("(unclosed"));
    ASSERT_TRUE(log->SetFilter("keep|E: "));
    log->Log(0, kLogPriorityInfo, "/p/f.cpp", "", 1, "keep me");
    log->Log(0, kLogPriorityInfo, "/p/f.cpp", "", 2, "drop me");
    log->Log(0, kLogPriorityError, "/p/f.cpp", "", 3, "an error");
    ASSERT_TRUE(log->SetFilter(""));
    log->Log(0, kLogPriorityInfo, "/p/f.cpp", "", 4, "unfiltered");
    log.reset();
    const auto lines = SplitLines(LogFileText());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_THAT(lines[0], ::testing::EndsWith("keep me"));
    EXPECT_THAT(lines[1], ::testing::EndsWith("an error"));
    EXPECT_THAT(lines[2], ::testing::EndsWith("unfiltered"));
}

// Lines from many threads come out whole and in each thread's order.
TEST_F(OskelLogTest, ConcurrentWritersDoNotInterleave) {
    constexpr int kThreads = 8;
    constexpr int kLines = 1500;
    auto log = MakeFileLog();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&log, t] {
            for (int n = 0; n < kLines; ++n) {
                const std::string pad(std::size_t((n * 37 + t * 11) % 300), char('a' + t));
                log->Log(0, LogPriority(n % 5), "/p/worker.cpp", "Run", unsigned(t), "t=%d n=%d pad=%s end", t,
                         n, pad.c_str());
            }
        });
    }
    for (auto& thread : threads) thread.join();
    log.reset();

    const auto lines = SplitLines(LogFileText());
    ASSERT_EQ(lines.size(), std::size_t(kThreads * kLines));
    const std::string shape(R"(\[[0-9:]{15}\] ([0-9A-F]+) ([IDWEU]): worker\.cpp:([0-9]+), t=([0-9]+) n=([0-9]+) pad=([a-z]*) end)");
    std::map<int, int> next;
    std::map<int, std::string> tagOf;
    for (const std::string& line : lines) {
        std::vector<std::string> m;
        ASSERT_TRUE(FullMatch(line, shape, &m)) << line;
        const int t = std::stoi(m[4]), n = std::stoi(m[5]);
        EXPECT_EQ(std::stoi(m[3]), t);
        EXPECT_EQ(m[2][0], "IDWEU"[n % 5]);
        EXPECT_EQ(m[6], std::string(std::size_t((n * 37 + t * 11) % 300), char('a' + t)));
        EXPECT_EQ(next[t], n) << "thread " << t << " out of order";
        next[t] = n + 1;
        if (tagOf.count(t)) {
            EXPECT_EQ(tagOf[t], m[1]);
        }
        tagOf[t] = m[1];
    }
    EXPECT_EQ(next.size(), std::size_t(kThreads));
}

// Outputs switched while other threads log: every line that lands is whole.
TEST_F(OskelLogTest, SwitchingOutputsWhileOthersLog) {
    auto log = MakeFileLog();
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&log, &stop, t] {
            for (int n = 0; !stop.load() || n < 200; ++n) {
                if (log->IsLogOutputVisible(0, kLogPriorityInfo))
                    log->Log(0, kLogPriorityInfo, "/p/w.cpp", "", 1, "t=%d n=%d whole", t, n);
            }
        });
    }
    for (int i = 0; i < 200; ++i) log->SetLogOutputs(i % 2 ? unsigned(kLogOutputFile) : 0u);
    log->SetLogOutputs(kLogOutputFile);
    stop = true;
    for (auto& writer : writers) writer.join();
    log.reset();
    const std::string shape(R"(\[[0-9:]{15}\] [0-9A-F]+ I: w\.cpp:1, t=[0-9] n=[0-9]+ whole)");
    for (const std::string& line : SplitLines(LogFileText())) EXPECT_TRUE(FullMatch(line, shape)) << line;
}

TEST(OskelDebugLog, OneLogForTheProcessStartingWithoutOutputs) {
    COskelLog* seen[4] = {};
    std::vector<std::thread> threads;
    for (auto& slot : seen) threads.emplace_back([&slot] { slot = COskelLog::GetDebugLog(); });
    for (auto& thread : threads) thread.join();
    for (COskelLog* log : seen) EXPECT_EQ(log, seen[0]);
    ASSERT_NE(seen[0], nullptr);
    EXPECT_EQ(seen[0]->GetLogOutputs(), 0u);
}

TEST(OskelLogHexDump, MatchesTheDumpLayout) {
    const unsigned char abc[] = {0x41, 0x42, 0x0A};
    EXPECT_EQ(COskelLog::GetHexDump(3, abc, '\0', false).GetString(),
              "00000000  41 42 0A" + std::string(44, ' ') + "AB." + std::string(13, ' ') + "\n");
    EXPECT_EQ(COskelLog::GetHexDump(3, abc, '\0', true).GetString(), " 41 42 0A" + std::string(43, ' ') + "\n");
    EXPECT_EQ(COskelLog::GetHexDump(3, abc, '>', false).GetString(),
              "> 00000000  41 42 0A" + std::string(44, ' ') + "AB." + std::string(13, ' ') + "\n");
    EXPECT_EQ(COskelLog::GetHexDump(0, abc, '\0', false).GetString(), "");

    unsigned char bytes[18];
    for (unsigned i = 0; i < sizeof(bytes); ++i) bytes[i] = static_cast<unsigned char>(0x1E + i * 5);
    const auto lines = SplitLines(COskelLog::GetHexDump(sizeof(bytes), bytes, '\0', false).GetString());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0],
              "00000000  1E 23 28 2D  32 37 3C 41  46 4B 50 55  5A 5F 64 69  .#(-27<AFKPUZ_di");
    EXPECT_EQ(lines[1], "00000010  6E 73" + std::string(46, ' ') + " ns" + std::string(14, ' '));
    const unsigned char high[] = {0x7E, 0x7F, 0x80, 0xFF, 0x20};
    EXPECT_THAT(COskelLog::GetHexDump(5, high, '\0', false).GetString(), ::testing::HasSubstr(" ~... "));
}

// A viewer listening on loopback, as the remote log viewer would.
class LoopbackViewer {
public:
    LoopbackViewer() {
        mListener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(mListener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        listen(mListener, 4);
        socklen_t length = sizeof(address);
        getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &length);
        mPort = ntohs(address.sin_port);
    }
    ~LoopbackViewer() {
        if (mPeer >= 0) close(mPeer);
        if (mListener >= 0) close(mListener);
    }
    std::string Address() const { return "127.0.0.1:" + std::to_string(mPort); }

    bool Accept() {
        mPeer = accept(mListener, nullptr, nullptr);
        timeval guard{10, 0};  // a broken client must not hang the test run
        setsockopt(mPeer, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof(guard));
        return mPeer >= 0;
    }

    struct Message {
        std::string file, function, tag, text;
        std::uint32_t line = 0;
        std::int32_t level = -1;
    };

    bool Read(Message& message) {
        std::string frame;
        if (!ReadExactly(4, frame)) return false;
        const std::uint32_t size = U32(frame, 0);
        if (!ReadExactly(size, frame)) return false;
        std::size_t at = 0;
        message.file = Text(frame, at);
        message.line = U32(frame, at);
        at += 4;
        message.function = Text(frame, at);
        message.tag = Text(frame, at);
        message.level = std::int32_t(U32(frame, at));
        at += 4;
        message.text = Text(frame, at);
        return at == frame.size();
    }

private:
    bool ReadExactly(std::size_t size, std::string& out) {
        out.assign(size, '\0');
        std::size_t got = 0;
        while (got < size) {
            const ssize_t n = recv(mPeer, out.data() + got, size - got, 0);
            if (n <= 0) return false;
            got += std::size_t(n);
        }
        return true;
    }
    static std::uint32_t U32(const std::string& s, std::size_t at) {
        return std::uint32_t(std::uint8_t(s[at])) << 24 | std::uint32_t(std::uint8_t(s[at + 1])) << 16 |
               std::uint32_t(std::uint8_t(s[at + 2])) << 8 | std::uint32_t(std::uint8_t(s[at + 3]));
    }
    static std::string Text(const std::string& s, std::size_t& at) {
        const std::uint32_t size = U32(s, at);
        std::string text = s.substr(at + 4, size);
        at += 4 + size;
        return text;
    }

    int mListener = -1;
    int mPeer = -1;
    int mPort = 0;
};

TEST_F(OskelLogTest, RemoteViewerTakesOverTheOutputsWhileItRuns) {
    COskelRemoteLogClient& client = COskelRemoteLogClient::Get();
    const NString previous = client.GetViewerAddress();
    {
        LoopbackViewer viewer;
        client.SetViewerAddress(NString(viewer.Address()));
        auto log = std::make_unique<COskelLog>(kLogOutputStdout | kLogOutputRemote);
        EXPECT_EQ(log->GetLogOutputs(), unsigned(kLogOutputRemote));
        ASSERT_TRUE(viewer.Accept());

        log->Log(0, kLogPriorityWarning, "/src/a/b.cpp", "Func", 12, "x");
        log->Log(0, kLogPriorityUnimplemented, "/src/a/b.cpp", "Other", 13, "two\nlines");
        log->Log(0, 9, "/src/a/b.cpp", "", 14, "odd");
        LoopbackViewer::Message m;
        ASSERT_TRUE(viewer.Read(m));
        EXPECT_EQ(m.file, "/src/a/b.cpp");
        EXPECT_EQ(m.line, 12u);
        EXPECT_EQ(m.function, "Func");
        EXPECT_EQ(m.tag, "Warning");
        EXPECT_EQ(m.level, 0);
        EXPECT_EQ(m.text, "x");  // without the prefix
        ASSERT_TRUE(viewer.Read(m));
        EXPECT_EQ(m.tag, "Unimplemented");
        EXPECT_EQ(m.text, "two\nlines");
        ASSERT_TRUE(viewer.Read(m));
        EXPECT_EQ(m.tag, " ");
        EXPECT_EQ(m.text, "odd");
    }
    // With nothing listening the viewer does not run: both outputs stay on and
    // remote lines are dropped without harm.
    {
        int port = 0;
        {
            LoopbackViewer gone;
            port = std::stoi(gone.Address().substr(10));
        }
        client.SetViewerAddress(NString("127.0.0.1:" + std::to_string(port)));
        auto log = std::make_unique<COskelLog>(kLogOutputFile | kLogOutputRemote);
        EXPECT_EQ(log->GetLogOutputs(), unsigned(kLogOutputFile | kLogOutputRemote));
        log->Log(0, kLogPriorityInfo, "/p/f.cpp", "", 1, "still in the file");
        log.reset();
        EXPECT_THAT(LogFileText(), ::testing::EndsWith("still in the file\n"));
    }
    client.SetViewerAddress(previous);
}

TEST(OskelRemoteLog, FrameLayout) {
    const std::string frame = COskelRemoteLogClient::EncodeFrame("f", 258, "fn", "Info", -2, "hi");
    const std::string expected("\x00\x00\x00\x21"
                               "\x00\x00\x00\x01"
                               "f"
                               "\x00\x00\x01\x02"
                               "\x00\x00\x00\x02"
                               "fn"
                               "\x00\x00\x00\x04"
                               "Info"
                               "\xFF\xFF\xFF\xFE"
                               "\x00\x00\x00\x02"
                               "hi",
                               37);
    EXPECT_EQ(frame, expected);
}

}  // namespace
