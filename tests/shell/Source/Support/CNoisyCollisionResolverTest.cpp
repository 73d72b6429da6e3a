#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <string>

#include "Debugging/OskelLog.h"
#include "Support/CNoisyCollisionResolver.h"

// A file the synchronisation deletes is gone and named in the log; a file
// that was not there is not reported.
TEST(CNoisyCollisionResolver, LogsTheFilesItDeletes) {
    char pattern[] = "/tmp/noisyXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    std::ofstream(folder + "/save.dat") << "progress";

    COskelLog* log = COskelLog::GetDebugLog();
    const unsigned outputs = log->GetLogOutputs();
    log->SetLogOutputs(kLogOutputStdout);
    CNoisyCollisionResolver resolver;
    CFile source(CString((folder + "/cloud-save.dat").c_str()), kCFURLPOSIXPathStyle);
    CFile destination(CString((folder + "/save.dat").c_str()), kCFURLPOSIXPathStyle);
    testing::internal::CaptureStdout();
    EXPECT_EQ(resolver.OnFileDeleted(source, destination), 0);
    CFile missing(CString((folder + "/never.dat").c_str()), kCFURLPOSIXPathStyle);
    resolver.OnFileDeleted(source, missing);
    const std::string out = testing::internal::GetCapturedStdout();
    log->SetLogOutputs(outputs);

    EXPECT_FALSE(destination.Exists());
    EXPECT_NE(out.find("deleted \"" + folder + "/save.dat\""), std::string::npos) << out;
    EXPECT_EQ(out.find("never.dat"), std::string::npos) << out;
    std::system(("rm -rf '" + folder + "'").c_str());
}
