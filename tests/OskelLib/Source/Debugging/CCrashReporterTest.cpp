#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Carbon/Debugging/CCrashReportPost.h"
#include "Carbon/Debugging/OskelCrashHandler.h"
#include "Core/COskelGPU.h"
#include "Debugging/CCrashReporter.h"
#include "System/CSystemUtilities.h"
#include "System/MachineFacts.h"
#include "System/OSVersion.h"

namespace fs = std::filesystem;

namespace {

const std::string kScript = std::string(TZ_SOURCE_DIR) + "/tests/OskelLib/Source/Debugging/crash_report_server.py";

// Runs a program with exactly these arguments; its standard output in `output`.
int RunProgram(const std::vector<std::string>& arguments, std::string* output = nullptr) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return -1;
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
        close(pipeEnds[0]);
        std::vector<char*> argv;
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    std::string text;
    char buffer[4096];
    ssize_t count;
    while ((count = read(pipeEnds[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(count));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (output) *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

CFStringRef MakeCF(const std::string& text) {
    return CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text.data()),
                                   static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8, false);
}

std::string FromCF(CFStringRef text) { return text ? std::string(CString(text).GetUTF8()) : std::string(); }

bool Send(const std::string& server, const std::string& log, const std::string& user = "user",
          const std::string& contact = "", const std::string& description = "machine") {
    CFStringRef values[] = {MakeCF(server), MakeCF(log), MakeCF(user), MakeCF(contact), MakeCF(description)};
    const bool sent = SendCrashReport(values[0], values[1], values[2], values[3], values[4]);
    for (CFStringRef value : values) CFRelease(value);
    return sent;
}

// A ".app" bundle whose Info.plist Python's plistlib writes from JSON.
CFBundleRef MakeBundle(const std::string& folder, const std::string& infoJSON) {
    fs::create_directories(folder + "/Contents");
    EXPECT_EQ(RunProgram({"python3", "-c",
                   "import json, plistlib, sys\n"
                   "plistlib.dump(json.loads(sys.argv[2]), open(sys.argv[1], 'wb'))",
                   folder + "/Contents/Info.plist", infoJSON}),
              0);
    CFURLRef url = CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(folder.c_str()),
                                                           static_cast<CFIndex>(folder.size()), true);
    CFBundleRef bundle = CFBundleCreate(nullptr, url);
    CFRelease(url);
    return bundle;
}

// What the submission framework's dialog was given.
struct Dialog {
    int calls = 0;
    bool sent = false;
    std::string server, path, user, contact, description;
};

// The test server and what it received.
struct Server {
    std::string folder;
    pid_t pid = -1;
    int port = 0;

    std::string Base(const std::string& tag, const char* host = "localhost") const {
        return "https://" + std::string(host) + ":" + std::to_string(port) + "/" + tag + "/";
    }
    bool Received(const std::string& tag) const { return fs::exists(folder + "/" + tag + ".req"); }

    // key -> value of the request the server kept for the tag.
    std::map<std::string, std::string> Parse(const std::string& tag) const {
        std::map<std::string, std::string> result;
        std::string output;
        EXPECT_EQ(RunProgram({"python3", kScript, "parse", folder + "/" + tag + ".req"}, &output), 0);
        std::istringstream lines(output);
        std::string line;
        while (std::getline(lines, line)) {
            const std::size_t equals = line.find('=');
            if (equals == std::string::npos) continue;
            std::string value;
            for (std::size_t i = equals + 1; i + 1 < line.size(); i += 2)
                value += static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16));
            result[line.substr(0, equals)] = value;
        }
        return result;
    }
};

class CrashReport : public ::testing::Test {
protected:
    static inline std::string sRoot;
    static inline Server sServer;
    static inline std::string sCA;

    static void SetUpTestSuite() {
        char pattern[] = "/tmp/crashreportXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        sRoot = pattern;
        // A private CA and a certificate for "localhost" only, made now.
        const std::string tls = sRoot + "/tls";
        fs::create_directories(tls);
        sCA = tls + "/ca.pem";
        WriteFile(tls + "/server.ext",
                  "subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
        ASSERT_EQ(RunProgram({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                       "-nodes", "-keyout", tls + "/ca.key", "-out", sCA, "-days", "2", "-subj", "/CN=Crash Test CA",
                       "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                       "keyUsage=critical,keyCertSign,cRLSign"}),
                  0);
        ASSERT_EQ(RunProgram({"openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                       "-keyout", tls + "/server.key", "-out", tls + "/server.csr", "-subj", "/CN=localhost"}),
                  0);
        ASSERT_EQ(RunProgram({"openssl", "x509", "-req", "-in", tls + "/server.csr", "-CA", sCA, "-CAkey", tls + "/ca.key",
                       "-CAcreateserial", "-out", tls + "/server.pem", "-days", "2", "-extfile",
                       tls + "/server.ext"}),
                  0);

        sServer.folder = sRoot + "/server";
        fs::create_directories(sServer.folder);
        std::fflush(nullptr);
        sServer.pid = fork();
        if (sServer.pid == 0) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDERR_FILENO);
            execlp("python3", "python3", kScript.c_str(), "serve", sServer.folder.c_str(),
                   (tls + "/server.pem").c_str(), (tls + "/server.key").c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // Wait until it listens (bounded: it only starts Python).
        for (int i = 0; i < 600 && !fs::exists(sServer.folder + "/port"); ++i) usleep(50 * 1000);
        sServer.port = std::atoi(ReadFile(sServer.folder + "/port").c_str());
        ASSERT_GT(sServer.port, 0);
    }

    static void TearDownTestSuite() {
        if (sServer.pid > 0) {
            kill(sServer.pid, SIGTERM);
            waitpid(sServer.pid, nullptr, 0);
        }
        CCrashReportPost::SetCAFile("");
        CCrashReporter::SetInfoBundle(nullptr);
        std::error_code ignored;
        fs::remove_all(sRoot, ignored);
    }

    void SetUp() override {
        CCrashReportPost::SetCAFile(sCA);
        mCase = sRoot + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(mCase);
        mPending = mCase + "/pending";
        OskelCrashHandler::SetLogFolder(mPending);
        mBundle = MakeBundle(mCase + "/Crashy.app",
                             R"({"CFBundleExecutable": "Crashy", "CFBundleIdentifier": "com.example.crashy",
                                 "CFBundleVersion": "345", "CFBundleShortVersionString": "1.2.1b3"})");
        ASSERT_NE(mBundle, nullptr);
        CCrashReporter::SetInfoBundle(mBundle);
    }

    void TearDown() override {
        CCrashReporter::SetInfoBundle(nullptr);
        if (mBundle) CFRelease(mBundle);
    }

    // A crash of an earlier run: a child installs the reporter and dies.
    void CrashChild(const std::function<void()>& crash) {
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDERR_FILENO);  // the sanitizer's own report of the signal
            if (!InitCrashReporter()) _exit(3);
            crash();
            _exit(4);
        }
        int status = 0;
        waitpid(child, &status, 0);
        // Ends by the signal, or by the sanitizer's handler that had it before.
        EXPECT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 3 &&
                                            WEXITSTATUS(status) != 4 && WEXITSTATUS(status) != 0))
            << status;
        EXPECT_TRUE(HasCrashReport());
    }

    // The submission framework, with a dialog that hands its arguments to `sDialog`.
    void InstallFramework(bool flattened) {
        const std::string framework = mCase + "/Crashy.app/Contents/Frameworks/OskelCrashSubmitter.framework";
        fs::create_directories(framework + "/Versions/A/Resources");
        WriteFile(mCase + "/dialog.c",
                  "typedef _Bool (*Send)(const void*, const void*, const void*, const void*, const void*);\n"
                  "typedef void (*Hook)(Send, const void*, const void*, const void*, const void*, const void*);\n"
                  "Hook gOskelTestDialogHook;\n"
                  "void OskelShowCrashSubmissionDialog(Send send, const void* server, const void* path,\n"
                  "    const void* user, const void* contact, const void* description) {\n"
                  "  if (gOskelTestDialogHook) gOskelTestDialogHook(send, server, path, user, contact, description);\n"
                  "}\n");
        const std::string library = framework + "/Versions/A/OskelCrashSubmitter";
        ASSERT_EQ(RunProgram({"cc", "-shared", "-fPIC", "-o", library, mCase + "/dialog.c"}), 0);
        if (flattened) {
            // What an unzip without links leaves: copies in place of links.
            fs::copy(framework + "/Versions/A", framework + "/Versions/Current", fs::copy_options::recursive);
            fs::copy_file(library, framework + "/OskelCrashSubmitter");
            fs::create_directories(framework + "/Resources");
        }
        mFramework = framework;
        mDialogLibrary = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(mDialogLibrary, nullptr);
        using Hook = void (*)(CrashReportSendFunction, CFStringRef, CFStringRef, CFStringRef, CFStringRef, CFStringRef);
        *reinterpret_cast<Hook*>(dlsym(mDialogLibrary, "gOskelTestDialogHook")) =
            [](CrashReportSendFunction send, CFStringRef server, CFStringRef path, CFStringRef user, CFStringRef contact,
               CFStringRef description) {
                sDialog.calls++;
                sDialog.server = FromCF(server);
                sDialog.path = FromCF(path);
                sDialog.user = FromCF(user);
                sDialog.contact = FromCF(contact);
                sDialog.description = FromCF(description);
                // The user agrees: the dialog sends the report file's text.
                CFStringRef text = MakeCF(ReadFile(sDialog.path));
                sDialog.sent = send(server, text, user, contact, description);
                CFRelease(text);
            };
    }

    void CloseFramework() {
        if (mDialogLibrary) dlclose(mDialogLibrary);
        mDialogLibrary = nullptr;
    }

    std::vector<std::string> ReportFiles(const std::string& folder) {
        std::vector<std::string> names;
        if (!fs::exists(folder)) return names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    static inline Dialog sDialog;

    std::string mCase, mPending, mFramework;
    CFBundleRef mBundle = nullptr;
    void* mDialogLibrary = nullptr;
};

// ---- the upload ----

TEST_F(CrashReport, UploadWireFormatAndEveryValueEscaped) {
    CFBundleRef odd = MakeBundle(mCase + "/Odd.app",
                                 R"({"CFBundleExecutable": "Crashy & <Co>", "CFBundleIdentifier": "com.ex\"am'ple",
                                     "CFBundleVersion": "3<4>5", "CFBundleShortVersionString": "1.2.1b3"})");
    CCrashReporter::SetInfoBundle(odd);
    const std::string log =
        "Process: Crashy\nHardware Model:  \tMac<&>Pro 1,1 \nApp Version: 9.9 <beta> & co\n"
        "OS Version:  Mac OS X 10.9.5 (13F34)\nlog ]]> tail & <b> \x01 end\n";
    ASSERT_TRUE(Send(sServer.Base("s200-wire"), log, "O'Brien <Ann> & \"Co\"", "a&b<c>", "desc ]]> end"));
    CCrashReporter::SetInfoBundle(mBundle);
    CFRelease(odd);

    auto received = sServer.Parse("s200-wire");
    EXPECT_EQ(received["requestline"], "POST /s200-wire/crash_report.php HTTP/1.1");
    EXPECT_EQ(received["header:User-Agent"], CCrashReporter::kUserAgent);
    EXPECT_EQ(received["header:Accept-Encoding"], "gzip");
    EXPECT_EQ(received.count("header:Accept"), 0u);
    const std::string boundary = received["boundary"];
    EXPECT_EQ(received["header:Content-type"], "multipart/form-data; boundary=" + boundary);
    EXPECT_NE(boundary, "----FOO");
    EXPECT_GE(boundary.size(), 32u);
    EXPECT_EQ(received["framed"], "1");
    EXPECT_EQ(received.count("parseerror"), 0u) << received["parseerror"] << "\n" << received["xml"];
    EXPECT_EQ(received["root"], "crash");
    EXPECT_EQ(received["children"],
              "applicationname,bundleidentifier,systemversion,platform,senderversion,version,log,userid,contact,"
              "description");
    EXPECT_EQ(received["field:applicationname"], "Crashy & <Co>");
    EXPECT_EQ(received["field:bundleidentifier"], "com.ex\"am'ple");
    EXPECT_EQ(received["field:systemversion"], "10.9.5 (13F34)");
    EXPECT_EQ(received["field:platform"], "Mac<&>Pro 1,1");
    EXPECT_EQ(received["field:senderversion"], "3<4>5");
    EXPECT_EQ(received["field:version"], "9.9 <beta> & cob3");
    // "]]>" split across two CDATA sections; a control character XML cannot
    // carry at all becomes U+FFFD.
    std::string expectedLog = log;
    expectedLog.replace(expectedLog.find('\x01'), 1, "\xEF\xBF\xBD");
    EXPECT_EQ(received["field:log"], expectedLog);
    EXPECT_NE(received["xml"].find("]]]]><![CDATA[>"), std::string::npos);
    EXPECT_EQ(received["field:userid"], "O'Brien <Ann> & \"Co\"");
    EXPECT_EQ(received["field:contact"], "a&b<c>");
    EXPECT_EQ(received["field:description"], "desc ]]> end");

    // A fresh boundary for every upload.
    ASSERT_TRUE(Send(sServer.Base("s200-wire2"), "second"));
    EXPECT_NE(sServer.Parse("s200-wire2")["boundary"], boundary);
}

TEST_F(CrashReport, ValuesMissingFromTheLogComeFromTheMachineAndBundle) {
    ASSERT_TRUE(Send(sServer.Base("s200-fallback"), "no markers here\n"));
    auto received = sServer.Parse("s200-fallback");
    const platform::system::OSVersion os = platform::system::GetConfiguredOSVersion();
    EXPECT_EQ(received["field:systemversion"],
              std::to_string(os.major) + "." + std::to_string(os.minor) + "." + std::to_string(os.patch));
    EXPECT_EQ(received["field:platform"], platform::system::ReadModelName());
    EXPECT_EQ(received["field:version"], "345b3");
    EXPECT_EQ(received["field:senderversion"], "345");
    EXPECT_EQ(received["field:applicationname"], "Crashy");
    EXPECT_EQ(received["field:bundleidentifier"], "com.example.crashy");
}

TEST_F(CrashReport, VersionSuffixFromTheBundle) {
    struct Case {
        const char* info;
        const char* version;
    } cases[] = {
        {R"({"CFBundleVersion": "7", "CFBundleShortVersionString": "1.2.1"})", "7"},
        {R"({"CFBundleVersion": "7", "CFBundleShortVersionString": "1.2.1b3"})", "7b3"},
        {R"({"CFBundleVersion": "7", "CFBundleShortVersionString": "2.0RC1"})", "7RC1"},
        {R"({"CFBundleVersion": "7", "CFBundleShortVersionString": "1.0b2a1"})", "7a1"},
        {R"({"CFBundleVersion": "7", "CFBundleShortVersionString": "1.0B2rc1"})", "7"},  // case-sensitive
        {R"({"CFBundleVersion": "7", "CFBundleShortVersionString": "1.0b2", "OskelVersionSuffix": "-beta"})",
         "7-beta"},
        {R"({"CFBundleVersion": "7", "CFBundleShortVersionString": "1.0b2", "OskelVersionSuffix": ""})", "7b2"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string tag = "s200-suffix" + std::to_string(n);
        CFBundleRef bundle = MakeBundle(mCase + "/B" + std::to_string(n++) + ".app", c.info);
        CCrashReporter::SetInfoBundle(bundle);
        EXPECT_TRUE(Send(sServer.Base(tag), "log"));
        CCrashReporter::SetInfoBundle(mBundle);
        CFRelease(bundle);
        EXPECT_EQ(sServer.Parse(tag)["field:version"], c.version) << c.info;
    }
}

// Only a 2xx reply counts as sent: a redirect did not deliver the report.
TEST_F(CrashReport, OnlyTwoHundredRepliesCountAsSent) {
    struct Case {
        const char* tag;
        bool sent;
    } cases[] = {{"s200-status", true}, {"s201-status", true}, {"s204-status", true}, {"s302-status", false},
                 {"s304-status", false}, {"s400-status", false}, {"s404-status", false}, {"s500-status", false},
                 {"close-status", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(Send(sServer.Base(c.tag), "log"), c.sent) << c.tag;
        EXPECT_TRUE(sServer.Received(c.tag)) << c.tag;
    }
}

TEST_F(CrashReport, PlainHTTPIsRefusedAndNothingLeaves) {
    const std::string port = std::to_string(sServer.port);
    EXPECT_FALSE(Send("http://localhost:" + port + "/s200-plain/", "log"));
    EXPECT_FALSE(Send("HTTP://localhost:" + port + "/s200-plain2/", "log"));
    EXPECT_FALSE(Send("localhost:" + port + "/s200-plain3/", "log"));
    EXPECT_FALSE(sServer.Received("s200-plain"));
    EXPECT_FALSE(sServer.Received("s200-plain2"));
    EXPECT_FALSE(sServer.Received("s200-plain3"));
    // The scheme is matched without regard to case.
    EXPECT_TRUE(Send("HTTPS://localhost:" + port + "/s200-upper/", "log"));
}

TEST_F(CrashReport, ServerCertificateIsVerified) {
    // An address the certificate does not name.
    EXPECT_FALSE(Send(sServer.Base("s200-wronghost", "127.0.0.1"), "log"));
    EXPECT_FALSE(sServer.Received("s200-wronghost"));
    // A CA the client does not trust.
    CCrashReportPost::SetCAFile("");
    EXPECT_FALSE(Send(sServer.Base("s200-untrusted"), "log"));
    EXPECT_FALSE(sServer.Received("s200-untrusted"));
}

TEST_F(CrashReport, MachineDescriptionListsEveryGPU) {
    const std::string text = CCrashReporter::CreateMachineDescription().GetUTF8();
    const std::string head = std::string("Model: ") + CSystemUtilities::GetModelName().GetUTF8() +
                             "\nProcessor: " + CSystemUtilities::GetCPUBrandString().GetUTF8() + " x " +
                             std::to_string(CSystemUtilities::GetNumPhysicalCPUs()) +
                             "\nRAM: " + std::to_string(CSystemUtilities::GetPhysicalMemory()) + "\n\nGPUs:\n";
    ASSERT_EQ(text.substr(0, head.size()), head);
    std::vector<const COskelGPU*> gpus;
    COskelGPU::GetGPUList(gpus);
    std::string blocks;
    for (const COskelGPU* gpu : gpus) {
        if (gpu == COskelGPU::GetCurrentGPU()) blocks += "  Current GPU\n";
        blocks += std::string("  Model: ") + gpu->GetModelName().GetUTF8() + "\n  Device: " +
                  gpu->GetDriverClass().GetUTF8() + "\n  VRAM: " + std::to_string(gpu->GetVideoMemoryMB()) +
                  "MB\n  Texture RAM: " + std::to_string(gpu->GetTextureMemoryMB()) + "MB\n  Core GL Version: " +
                  gpu->GetCoreVersionString().GetUTF8() + "\n  Legacy GL Version: " +
                  gpu->GetLegacyVersionString().GetUTF8() + "\n\n";
    }
    EXPECT_EQ(text.substr(head.size()), blocks);
}

// ---- set-up at start ----

TEST_F(CrashReport, FirstRunOnlyEnablesTheReporter) {
    CCrashReporter reporter;
    const std::string folder = mCase + "/Reports";
    reporter.Init(CFile(CString(folder.c_str(), -2, kCFStringEncodingUTF8), kCFURLPOSIXPathStyle),
                  CString(sServer.Base("s200-first").c_str()), CCrashReporter::kSendAutomatically, nullptr);
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_FALSE(sServer.Received("s200-first"));
    EXPECT_TRUE(OskelCrashHandler::IsInstalled());
    EXPECT_STREQ(reporter.GetCrashReportFolder().GetFullPath(kCFURLPOSIXPathStyle).GetUTF8(), folder.c_str());
    stack_t stack {};
    ASSERT_EQ(sigaltstack(nullptr, &stack), 0);
    EXPECT_FALSE(stack.ss_flags & SS_DISABLE);
}

TEST_F(CrashReport, CrashesOfEarlierRunsBecomeNumberedReportFiles) {
    const std::string folder = mCase + "/Reports";
    const CString prefix("App Version: 7.7 (77)\n");
    CrashChild([] { raise(SIGSEGV); });
    {
        CCrashReporter reporter;
        reporter.Init(CFile(CString(folder.c_str()), kCFURLPOSIXPathStyle), CString(), 0, &prefix);
    }
    EXPECT_FALSE(HasCrashReport());
    CrashChild([] { abort(); });
    {
        CCrashReporter reporter;
        reporter.Init(CFile(CString(folder.c_str()), kCFURLPOSIXPathStyle), CString(), 0, &prefix);
    }
    EXPECT_FALSE(HasCrashReport());
    ASSERT_EQ(ReportFiles(folder), (std::vector<std::string>{"Crashy 1.crash", "Crashy 2.crash"}));
    const std::string first = ReadFile(folder + "/Crashy 1.crash");
    const std::string second = ReadFile(folder + "/Crashy 2.crash");
    EXPECT_EQ(first.rfind("App Version: 7.7 (77)\nProcess:", 0), 0u) << first;
    EXPECT_NE(first.find("Exception Type:        EXC_BAD_ACCESS (SIGSEGV)"), std::string::npos) << first;
    EXPECT_NE(second.find("Exception Type:        EXC_CRASH (SIGABRT)"), std::string::npos) << second;
    for (const std::string& text : {first, second}) {
        EXPECT_NE(text.find("Identifier:            com.example.crashy\n"), std::string::npos);
        EXPECT_NE(text.find("Version:               1.2.1b3 (345)\n"), std::string::npos);
        EXPECT_NE(text.find("\nOS Version:            Mac OS X "), std::string::npos);
        EXPECT_NE(text.find("\nHardware Model:        "), std::string::npos);
        EXPECT_NE(text.find("Thread 0 Crashed:\n0   "), std::string::npos);
        EXPECT_NE(text.find("\nBinary Images:\n"), std::string::npos);
    }
}

// A crash on another thread names that thread.
TEST_F(CrashReport, CrashOnAWorkerThreadNamesTheThread) {
    CrashChild([] {
        std::thread worker([] {
            pthread_setname_np(pthread_self(), "CrashWorker");
            raise(SIGFPE);
        });
        worker.join();
    });
    CFStringRef report = GetCrashReport();
    ASSERT_NE(report, nullptr);
    const std::string text = FromCF(report);
    CFRelease(report);
    EXPECT_NE(text.find("Exception Type:        EXC_ARITHMETIC (SIGFPE)"), std::string::npos) << text;
    EXPECT_NE(text.find("Crashed Thread:        0  CrashWorker (thread id "), std::string::npos) << text;
}

namespace {
volatile int gRecursionStop = 0;
__attribute__((noinline)) int Recurse(int depth) {
    volatile char pad[4096];
    pad[0] = static_cast<char>(depth);
    if (gRecursionStop) return pad[0];
    return Recurse(depth + 1) + pad[0];
}
}  // namespace

// The handler runs on its own stack, so even a stack overflow is reported.
TEST_F(CrashReport, StackOverflowIsCaughtOnTheAlternateStack) {
    CrashChild([] { Recurse(0); });
    CFStringRef report = GetCrashReport();
    ASSERT_NE(report, nullptr);
    EXPECT_NE(FromCF(report).find("EXC_BAD_ACCESS (SIGSEGV)"), std::string::npos);
    CFRelease(report);
    EXPECT_TRUE(PurgeCrashReport());
    EXPECT_FALSE(HasCrashReport());
}

TEST_F(CrashReport, UndecodableLogIsPurgedWithoutAFile) {
    fs::create_directories(mPending);
    WriteFile(OskelCrashHandler::GetPendingLogPath(), "not a crash log\n");
    EXPECT_TRUE(HasCrashReport());
    EXPECT_EQ(GetCrashReport(), nullptr);
    CCrashReporter reporter;
    const std::string folder = mCase + "/Reports";
    reporter.Init(CFile(CString(folder.c_str()), kCFURLPOSIXPathStyle), CString(), 0, nullptr);
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_FALSE(HasCrashReport());
}

// The log is purged only once its text is kept or sent: with a folder that
// cannot be made it waits for the next run.
TEST_F(CrashReport, LogIsKeptWhenTheReportCannotBeWritten) {
    WriteFile(mCase + "/blocker", "a file where the folder's parent should be");
    CrashChild([] { raise(SIGBUS); });
    CCrashReporter reporter;
    reporter.Init(CFile(CString((mCase + "/blocker/Reports").c_str()), kCFURLPOSIXPathStyle), CString(), 0, nullptr);
    EXPECT_TRUE(HasCrashReport());
    // A later run with a usable folder keeps it.
    reporter.Init(CFile(CString((mCase + "/Reports").c_str()), kCFURLPOSIXPathStyle), CString(), 0, nullptr);
    EXPECT_FALSE(HasCrashReport());
    EXPECT_EQ(ReportFiles(mCase + "/Reports"), std::vector<std::string>{"Crashy 1.crash"});
}

TEST_F(CrashReport, AutomaticSendingNeedsTheSubmissionFramework) {
    CrashChild([] { raise(SIGSEGV); });
    CCrashReporter reporter;
    reporter.Init(CFile(CString((mCase + "/Reports").c_str()), kCFURLPOSIXPathStyle),
                  CString(sServer.Base("s200-noframework").c_str()), CCrashReporter::kSendAutomatically, nullptr);
    EXPECT_EQ(ReportFiles(mCase + "/Reports"), std::vector<std::string>{"Crashy 1.crash"});
    EXPECT_FALSE(sServer.Received("s200-noframework"));
    EXPECT_FALSE(HasCrashReport());
}

TEST_F(CrashReport, AutomaticSendingRepairsTheFrameworkAndSendsTheCrashText) {
    InstallFramework(true);
    sDialog = Dialog();
    CrashChild([] { raise(SIGSEGV); });
    const CString prefix("Build\nApp Version: 7.7 (77)\n");
    {
        CCrashReporter reporter;
        reporter.Init(CFile(CString((mCase + "/Reports").c_str()), kCFURLPOSIXPathStyle),
                      CString(sServer.Base("s200-auto").c_str()),
                      CCrashReporter::kSendAutomatically | CCrashReporter::kAskUser, &prefix);
    }
    CloseFramework();
    EXPECT_EQ(sDialog.calls, 0);  // automatic sending wins over asking
    EXPECT_EQ(fs::read_symlink(mFramework + "/Versions/Current"), "A/");
    EXPECT_EQ(fs::read_symlink(mFramework + "/OskelCrashSubmitter"), "Versions/Current/OskelCrashSubmitter");
    EXPECT_EQ(fs::read_symlink(mFramework + "/Resources"), "Versions/Current/Resources");
    ASSERT_TRUE(sServer.Received("s200-auto"));
    auto received = sServer.Parse("s200-auto");
    EXPECT_EQ(received["field:log"], ReadFile(mCase + "/Reports/Crashy 1.crash"));
    EXPECT_EQ(received["field:version"], "7.7 (77)b3");
    EXPECT_EQ(received["field:platform"], CSystemUtilities::GetModelName().GetUTF8());
    EXPECT_EQ(received["field:userid"], CSystemUtilities::GetCurrentUserName(false).GetUTF8());
    EXPECT_EQ(received["field:contact"], "");
    EXPECT_EQ(received["field:description"], CCrashReporter::CreateMachineDescription().GetUTF8());
    EXPECT_FALSE(HasCrashReport());
}

TEST_F(CrashReport, AskingHandsTheReportFileToTheDialog) {
    InstallFramework(false);
    sDialog = Dialog();
    CrashChild([] { raise(SIGILL); });
    const std::string server = sServer.Base("s200-dialog");
    {
        CCrashReporter reporter;
        reporter.Init(CFile(CString((mCase + "/Reports").c_str()), kCFURLPOSIXPathStyle), CString(server.c_str()),
                      CCrashReporter::kAskUser, nullptr);
    }
    CloseFramework();
    EXPECT_EQ(sDialog.calls, 1);
    EXPECT_EQ(sDialog.server, server);
    EXPECT_EQ(sDialog.path, mCase + "/Reports/Crashy 1.crash");
    EXPECT_EQ(sDialog.contact, "");
    EXPECT_TRUE(sDialog.sent);
    EXPECT_NE(sServer.Parse("s200-dialog")["field:log"].find("EXC_BAD_INSTRUCTION (SIGILL)"), std::string::npos);
    EXPECT_FALSE(HasCrashReport());
}

}  // namespace
