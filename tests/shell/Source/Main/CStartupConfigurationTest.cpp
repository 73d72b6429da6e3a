#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "Carbon/Files/CFile.h"
#include "Carbon/Text/CString.h"
#include "Main/CStartupConfiguration.h"
#include "core/memory/VoMemoryMapDirectory.h"
#include "core/parallel/VoWorkerMap.h"
#include "core/parallel/VoWorkerSet.h"

namespace {

std::string ReadAll(std::FILE* file) {
    std::string text;
    std::rewind(file);
    char buffer[1024];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, file)) text.append(buffer, n);
    return text;
}

}  // namespace

// One run over a data folder whose application map refuses an oversized
// pool, whose update map is missing and whose worker map is good: each
// document fails or succeeds on its own, and the failures are logged.
TEST(CStartupConfiguration, BuildsWhatItCanAndLogsEachFailure) {
    char pattern[] = "/tmp/tzk4dataXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    const std::string root = pattern;
    ASSERT_EQ(0, mkdir((root + "/system").c_str(), 0700));
    std::ofstream(root + "/system/applicationMemoryMap64.xml")
        << "<memorymap name='APPLICATION'><memorypool name='WORKERS' type='HEAP' size='3mb'/>"
           "<memorypool name='HUGE' type='HEAP' size='9999999999999mb'/></memorymap>";
    std::ofstream(root + "/system/renderMemoryMap64.xml")
        << "<memorymap name='RENDER'><memorypool name='V' type='VRAM' size='3000mb' shared='0'/></memorymap>";
    std::ofstream(root + "/system/workerMap.xml")
        << "<workerMap><workerThread name='w'/><workerSet name='collision'><worker thread='w'/></workerSet>"
           "</workerMap>";

    std::FILE* log = std::tmpfile();
    ASSERT_NE(nullptr, log);
    const int failures = CStartupConfiguration::Build(CFile(CString(root.c_str()), kCFURLPOSIXPathStyle), log);
    const std::string text = ReadAll(log);
    std::fclose(log);
    EXPECT_EQ(2, failures) << text;
    EXPECT_NE(std::string::npos, text.find("pool HUGE: size \"9999999999999mb\" is negative or too large")) << text;
    EXPECT_NE(std::string::npos, text.find("memory map system/updateMemoryMap64.xml cannot be read")) << text;
    EXPECT_NE(std::string::npos, text.find("pool V: VRAM, 3145728000 bytes")) << text;
    EXPECT_NE(std::string::npos, text.find("memory map STORAGE from memory: 14 pools")) << text;

    vorn::VoMemoryMapDirectory* application = CStartupConfiguration::GetMemoryMap("APPLICATION");
    ASSERT_NE(nullptr, application);
    vorn::VoIAllocPool* workers = application->getPoolByName("WORKERS");
    ASSERT_NE(nullptr, workers);
    EXPECT_EQ(nullptr, application->getPoolByName("HUGE"));
    EXPECT_EQ(nullptr, CStartupConfiguration::GetMemoryMap("UPDATE"));

    // The workers live in the application's WORKERS pool.
    vorn::VoWorkerMap* map = CStartupConfiguration::GetWorkerMap();
    ASSERT_NE(nullptr, map);
    EXPECT_EQ(workers, &map->getPool());
    ASSERT_NE(nullptr, map->getWorkerSet("collision"));
    EXPECT_EQ(1u, map->getWorkerSet("collision")->getNumWorkers());
    CStartupConfiguration::Shutdown();
    EXPECT_EQ(nullptr, CStartupConfiguration::GetWorkerMap());
    std::system(("rm -rf '" + root + "'").c_str());
}
