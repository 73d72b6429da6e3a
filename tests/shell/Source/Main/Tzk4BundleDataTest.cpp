// Copies of the built bundle with damaged data: start-up says which document
// it could not use and goes on to its end; the build's own bundle is left as
// it was.

#include <gtest/gtest.h>

#include "TestSupport/Tzk4Bundle.h"

#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Runs the program of a bundle with a private home; its output and status.
std::string RunProgram(const std::string& bundle, const std::string& home, int& status) {
    const std::string command = "env HOME='" + home + "' XDG_CONFIG_HOME='" + home + "/.config' XDG_DATA_HOME='" +
                                home + "/.local/share' '" + bundle + "/Contents/MacOS/tzk4'";
    return testsupport::RunTzk4UntilQuit(command, status);
}

}  // namespace

TEST(Tzk4BundleData, DamagedDocumentsAreReportedAndStartUpGoesOn) {
    const std::string built = std::string(TZ_BUILD_DIR) + "/tzk4.app";
    const std::string system = "/Contents/Resources/Data/system/";
    const std::string original = ReadFile(built + system + "applicationmemorymap64.xml");
    ASSERT_FALSE(original.empty()) << "the bundle's data root is lower-cased";
    char pattern[] = "/tmp/tzk4bundleXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    ASSERT_EQ(std::system(("cp -R '" + built + "' '" + folder + "/'").c_str()), 0);
    const std::string copy = folder + "/tzk4.app";

    const struct {
        const char* file;
        std::string text;
        const char* line;
    } cases[] = {
        {"applicationmemorymap64.xml", original.substr(0, original.size() / 2),
         "memory map system/applicationMemoryMap64.xml failed (VO_EDOOFUS)"},
        {"updatememorymap64.xml", "not xml at all", "memory map system/updateMemoryMap64.xml failed (VO_EDOOFUS)"},
        {"rendermemorymap64.xml", "<notamap><memorypool name='A' type='HEAP' size='1mb'/></notamap>",
         "the root element is <notamap>, not <memorymap>"},
        {"workermap.xml", "", "worker map system/workerMap.xml cannot be read: no workers"},
    };
    for (const auto& c : cases) WriteFile(copy + system + c.file, c.text);
    int status = -1;
    const std::string out = RunProgram(copy, folder + "/home", status);
    EXPECT_EQ(status, 0) << out;
    for (const auto& c : cases) EXPECT_NE(out.find(c.line), std::string::npos) << c.line << "\n" << out;
    EXPECT_NE(out.find("memory map STORAGE from memory: 14 pools"), std::string::npos) << out;
    EXPECT_NE(out.find("start-up ends"), std::string::npos) << out;
    EXPECT_EQ(ReadFile(built + system + "applicationmemorymap64.xml"), original);
    std::system(("rm -rf '" + folder + "'").c_str());
}
