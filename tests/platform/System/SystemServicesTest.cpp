#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "System/SystemServices.h"

using namespace platform::system;
namespace fs = std::filesystem;

TEST(RunProgramForOutput, HostileArgumentsStayPlainText) {
    char pattern[] = "/tmp/runprogram-XXXXXX";
    const fs::path dir = mkdtemp(pattern);
    const std::string marker = (dir / "pwned").string();
    const std::vector<std::string> hostile = {
        "; touch " + marker,
        "$(touch " + marker + ")",
        "`touch " + marker + "`",
        "' ; touch " + marker + " ; '",
        "\" && touch " + marker + " && \"",
        "| touch " + marker,
        "a b\tc\nd",
        "*",
        "$HOME",
        "-n",
    };
    std::vector<std::string> arguments = {"printf", "[%s]"};
    arguments.insert(arguments.end(), hostile.begin(), hostile.end());
    std::string output;
    int status = -1;
    ASSERT_TRUE(RunProgramForOutput(arguments, output, &status));
    std::string expected;
    for (const std::string& argument : hostile) expected += "[" + argument + "]";
    EXPECT_EQ(output, expected);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(fs::exists(marker));
    fs::remove_all(dir);
}

TEST(RunProgramForOutput, StatusesAndFailures) {
    std::string output = "stale";
    int status = 0;
    EXPECT_FALSE(RunProgramForOutput({"/nonexistent/program"}, output, &status));
    EXPECT_EQ(output, "");
    EXPECT_FALSE(RunProgramForOutput({"no-such-program-anywhere-in-path"}, output));
    EXPECT_FALSE(RunProgramForOutput({}, output));
    EXPECT_FALSE(RunProgramForOutput({""}, output));

    // A failing program still gives what it wrote, and its status.
    ASSERT_TRUE(RunProgramForOutput({"sh", "-c", "echo partial; exit 3"}, output, &status));
    EXPECT_EQ(output, "partial\n");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3);

    // Writes nothing: empty text.
    ASSERT_TRUE(RunProgramForOutput({"true"}, output));
    EXPECT_EQ(output, "");
}

TEST(RunProgramForOutput, LargeOutputAndClosedInput) {
    std::string output;
    ASSERT_TRUE(RunProgramForOutput({"head", "-c", "3000000", "/dev/zero"}, output));
    EXPECT_EQ(output.size(), 3000000u);
    // Standard input is /dev/null: cat ends at once instead of waiting.
    ASSERT_TRUE(RunProgramForOutput({"cat"}, output));
    EXPECT_EQ(output, "");
}

TEST(RunProgramForOutput, ChildGetsNoOtherDescriptors) {
    char name[] = "/tmp/runprogram-fd-XXXXXX";
    int fd = mkstemp(name);  // inheritable: no close-on-exec
    ASSERT_GE(fd, 0);
    std::string output;
    ASSERT_TRUE(RunProgramForOutput({"ls", "-l", "/proc/self/fd/"}, output));
    EXPECT_EQ(output.find(name), std::string::npos) << output;
    close(fd);
    unlink(name);
}

TEST(SystemLibrary, SystemFrameworkGivesTheProcessFree) {
    auto library = SystemLibrary::Open("System.framework");
    ASSERT_NE(library, nullptr);
    auto systemFree = reinterpret_cast<void (*)(void*)>(library->Find("free"));
    ASSERT_NE(systemFree, nullptr);
    // Must match this process's allocator (the sanitizers' one under ASan).
    void* block = nullptr;
    ASSERT_EQ(posix_memalign(&block, 64, 1000), 0);
    systemFree(block);
    EXPECT_EQ(library->Find("no_such_function_anywhere"), nullptr);
    EXPECT_EQ(library->Find(""), nullptr);
    EXPECT_EQ(SystemLibrary::Open("ApplicationServices.framework"), nullptr);
    EXPECT_EQ(SystemLibrary::Open(""), nullptr);
}
