#include <gtest/gtest.h>

#include <cstdarg>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Files/CTovrashLocations.h"
#include "Tovrash/CRT.h"
#include "Tovrash/Source/Files/TovrashFilesTestSupport.h"
#include "Tovrash/WinTime.h"
#include "VFS/COskelVFS.h"
#include "core/kernel/VoErrno.h"
#include "core/kernel/VoLog.h"

using namespace vorn;

namespace {

std::int64_t ticksFor(std::int64_t milliseconds) {
    Tovrash::LARGE_INTEGER frequency{};
    Tovrash::QueryPerformanceFrequency(&frequency);
    return milliseconds * (frequency.QuadPart / 1000);
}

// A file log whose writes are kept instead of written, started back in time.
class CapturedLog : public VoLogFile {
public:
    explicit CapturedLog(bool timeStamps, std::int64_t agoMs = 0) : VoLogFile(timeStamps) {
        m_startCounter -= ticksFor(agoMs);
    }
    bool write(const char* text) override {
        writes.push_back(text ? text : "(null)");
        return true;
    }
    std::string all() const {
        std::string s;
        for (const auto& w : writes) s += w;
        return s;
    }
    std::vector<std::string> writes;
};

// Collects what reaches it through printArguments.
class TraceSink : public VoILog {
public:
    bool open(const char*) override { return true; }
    bool close() override { return true; }
    bool printArguments(const char* tag, const char* format, va_list arguments) override {
        char text[256];
        Tovrash::tovrash_vsnprintf(text, sizeof text, format, arguments);
        entries.push_back(std::string(tag) + "|" + text);
        return true;
    }
    bool write(const char*) override { return true; }
    std::vector<std::string> entries;
};

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Log names are Windows paths: C:\Game is a temporary folder.
class VoLogFiles : public tovrash_test::GameFolderTest {
protected:
    void SetUp() override {
        GameFolderTest::SetUp();
        folder = mFolder;
    }
    std::filesystem::path folder;
};

}  // namespace

TEST(VoLog, EntryFormat) {
    CapturedLog stamped(true, 12345);
    EXPECT_TRUE(stamped.print("APP", "%s\n", "x"));
    ASSERT_EQ(stamped.writes.size(), 3u) << "stamp, tag and message are separate writes";
    // 12,345 ms back, plus whatever the test itself took.
    EXPECT_EQ(stamped.writes[0].substr(0, 6), "0012.3");
    EXPECT_GE(std::stoi(stamped.writes[0].substr(6, 2)), 45) << stamped.writes[0];
    EXPECT_EQ(stamped.writes[0].size(), 9u);
    EXPECT_EQ(stamped.writes[1] + stamped.writes[2], "[APP] x\n");

    CapturedLog plain(false);
    plain.print("APP", "x\n");
    EXPECT_EQ(plain.all(), "[APP] x\n");
    ASSERT_EQ(plain.writes.size(), 2u);

    CapturedLog late(true, 10000LL * 1000);
    late.print("SYSTEM", "Shutting down application.");
    EXPECT_EQ(late.writes[0].substr(0, 7), "10000.0") << "the seconds field grows to five digits";
    EXPECT_EQ(late.writes[0].size(), 10u);
    EXPECT_EQ(late.writes[1] + late.writes[2], "[SYSTEM] Shutting down application.");

    CapturedLog cut(false);
    std::string longMessage(2000, 'm');
    cut.print("T", "%s", longMessage.c_str());
    EXPECT_EQ(cut.writes.back(), std::string(1023, 'm'));
    EXPECT_TRUE(cut.lineReturn());
    EXPECT_EQ(cut.writes.back(), "\n");
}

TEST_F(VoLogFiles, FileLogWritesFlushesAndReplaces) {
    std::string path = (folder / "game.txt").string();
    { std::ofstream(path) << "old contents that must go"; }
    VoLogFile log(false);
    EXPECT_FALSE(log.write("closed"));
    EXPECT_TRUE(log.close()) << "closing a closed log";
    EXPECT_FALSE(log.open(nullptr));
    ASSERT_TRUE(log.open("C:\\Game\\game.txt"));
    EXPECT_FALSE(log.write(nullptr));
    EXPECT_TRUE(log.print("APP", "%d apples\n", 3));
    EXPECT_EQ(readFile(path), "[APP] 3 apples\n") << "flushed at once, old file replaced";
    std::string longMessage(2000, 'z');
    log.print("T", "%s", longMessage.c_str());
    EXPECT_EQ(readFile(path), "[APP] 3 apples\n[T] " + std::string(1023, 'z'));

    ASSERT_TRUE(log.open("c:/game/second.txt")) << "opening again closes the first file";
    log.write("two");
    EXPECT_TRUE(log.close());
    EXPECT_EQ(readFile(folder / "second.txt"), "two");
    EXPECT_FALSE(log.open("C:\\Game\\missing\\x.txt"));
    EXPECT_FALSE(log.isOpen());
}

TEST_F(VoLogFiles, LogsFolderLog) {
    std::filesystem::create_directories(folder / "logs");
    { std::ofstream(folder / "logs" / "game.txt") << "previous run"; }
    VoLogWin log;
    EXPECT_FALSE(log.open(nullptr, "C:\\Game"));
    ASSERT_TRUE(log.open("game.txt", "C:\\Game"));
    EXPECT_TRUE(log.printPlain("plain %s %d|", "text", 5));
    EXPECT_TRUE(log.print("TAG", "m"));
    const char bytes[] = {'a', 0, 'b'};
    EXPECT_TRUE(log.printBuffer(bytes, sizeof bytes));
    EXPECT_EQ(readFile(folder / "logs" / "game.txt"), std::string("plain text 5|[TAG] ma\0b", 23));
    log.close();
    EXPECT_FALSE(log.printBuffer(bytes, 1));

    std::filesystem::path fresh = folder / "fresh";
    std::filesystem::create_directories(fresh);
    ASSERT_TRUE(log.open("new.txt", "C:\\Game\\fresh")) << "the logs folder is created";
    EXPECT_TRUE(std::filesystem::is_directory(fresh / "logs"));
}

TEST_F(VoLogFiles, LogsFolderInTheDocumentsFolder) {
    VoLogWin log;
    EXPECT_FALSE(log.open("game.txt", nullptr)) << "no documents location: nowhere to put it";

    std::map<NString, NString> locations = {{NString("${VrashUserDataRoaming}"), NString("C:\\Game\\Docs")}};
    Tovrash::CTovrashLocations::InitLocationsFromVFS(locations, *COskelVFS::Get());
    std::filesystem::create_directories(folder / "Docs");
    ASSERT_TRUE(log.open("game.txt", nullptr));
    log.write("first");
    ASSERT_TRUE(log.open("game.txt", nullptr)) << "an existing file is replaced";
    log.write("second");
    log.close();
    EXPECT_EQ(readFile(folder / "Docs" / "Quendarloft" / "logs" / "game.txt"), "second");
    Tovrash::CTovrashLocations::InitLocationsFromVFS({}, *COskelVFS::Get());
}

TEST(VoLog, TraceGoesWhereThePointerSays) {
    EXPECT_NE(voGetGlobalErrnoLog(), nullptr) << "the process-wide logs exist from start-up";
    EXPECT_NE(voGetGlobalAssertLog(), nullptr);
    VoILog* original = voGetGlobalTraceLog();
    ASSERT_NE(original, nullptr);
    voTrace("into the default trace log %d", 1);  // produces nothing, must not fail

    TraceSink sink;
    voSetGlobalTraceLog(&sink);
    voTrace("value %d", 42);
    VoLogTrace trace(false);
    EXPECT_TRUE(trace.write("100%d"));
    EXPECT_TRUE(trace.print("X", "not shown %d", 1));
    EXPECT_TRUE(trace.open("name"));
    EXPECT_TRUE(trace.close());
    std::vector<std::string> expected = {"TRACE|value 42", "TRACE|100%d", "TRACE|\n", "TRACE|\n"};
    EXPECT_EQ(sink.entries, expected) << "write passes plain text; print produces nothing";

    voSetGlobalTraceLog(nullptr);
    voTrace("nowhere %d", 2);
    voSetGlobalTraceLog(original);
    EXPECT_EQ(sink.entries.size(), 4u);
}
