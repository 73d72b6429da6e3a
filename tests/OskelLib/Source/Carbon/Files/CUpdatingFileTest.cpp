#include "Carbon/Files/CUpdatingFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "OskelLib/Source/Carbon/Files/UpdatingTestSupport.h"

using namespace updating_test;

namespace {

std::unique_ptr<CUpdatingFile> Fetch(const std::string& target, const std::string& path, Recorder* recorder = nullptr,
                                     const CString& token = CString(), const std::string& fallback = "") {
    auto file = std::make_unique<CUpdatingFile>(fallback.empty() ? CFile() : File(fallback), File(target),
                                                CString((BaseURL() + path).c_str()), false, nullptr, token);
    if (recorder) file->AddListener(recorder);
    // Started after the listener is attached (the constructor's start-now
    // form would answer before it could be).
    file->ForceUpdate();
    return file;
}

}  // namespace

TEST(CUpdatingFile, ConditionalFetchWritesTargetAndEtagThenGetsNotModified) {
    ASSERT_TRUE(Server().IsRunning());
    const std::string local = NewFolder("conditional");
    Write(Www() + "config.xml", "<config version=\"1\"/>");
    ClearRequests();

    Recorder recorder;
    {
        // The first fetch holds no ETag and sends none.
        CUpdatingFile file(CFile(), File(local + "config.xml"), CString((BaseURL() + "config.xml").c_str()), true,
                           nullptr, CString());
        file.AddListener(&recorder);
        ASSERT_TRUE(RunUntil([&] { return file.IsFinished(); }));
        EXPECT_TRUE(file.HasUpdated());
        EXPECT_EQ(Read(local + "config.xml"), "<config version=\"1\"/>");
        EXPECT_EQ(Read(local + "config.xml.etag").front(), '"');
        EXPECT_EQ(recorder.messages, std::vector<NBroadcastMsg>{kMsgUpdatingFileReady});
    }
    const std::string etag = Read(local + "config.xml.etag");
    {
        CUpdatingFile file(CFile(), File(local + "config.xml"), CString((BaseURL() + "config.xml").c_str()), true,
                           nullptr, CString());
        ASSERT_TRUE(RunUntil([&] { return file.IsFinished(); }));
        EXPECT_TRUE(file.IsUpToDate());
        EXPECT_FALSE(file.HasUpdated());
        EXPECT_EQ(file.GetFile().GetFullPath(kCFURLPOSIXPathStyle), CString((local + "config.xml").c_str()));
    }
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].ifNoneMatch, "");
    EXPECT_EQ(requests[1].ifNoneMatch, etag);

    // A changed file on the server comes again in full.
    Write(Www() + "config.xml", "<config version=\"2\"/>");
    auto file = Fetch(local + "config.xml", "config.xml");
    ASSERT_TRUE(RunUntil([&] { return file->IsFinished(); }));
    EXPECT_TRUE(file->HasUpdated());
    EXPECT_EQ(Read(local + "config.xml"), "<config version=\"2\"/>");
    EXPECT_NE(Read(local + "config.xml.etag"), etag);
}

TEST(CUpdatingFile, AnswersWithoutFileOrEtag) {
    ASSERT_TRUE(Server().IsRunning());
    const std::string local = NewFolder("answers");
    Write(local + "shipped.txt", "shipped");

    {  // No ETag in the answer: the stale ETag file goes.
        Write(local + "noetag.txt.etag", "\"stale\"");
        auto file = Fetch(local + "noetag.txt", "_noetag");
        ASSERT_TRUE(RunUntil([&] { return file->IsFinished(); }));
        EXPECT_TRUE(file->HasUpdated());
        EXPECT_FALSE(Exists(local + "noetag.txt.etag"));
        EXPECT_EQ(Read(local + "noetag.txt"), "no etag here");
    }
    {  // An empty 200 is an empty file, and the fetch ends.
        Write(local + "empty.txt", "old contents");
        Recorder recorder;
        auto file = Fetch(local + "empty.txt", "_empty", &recorder);
        ASSERT_TRUE(RunUntil([&] { return file->IsFinished(); }));
        EXPECT_TRUE(file->HasUpdated());
        EXPECT_EQ(Read(local + "empty.txt"), "");
        EXPECT_EQ(recorder.messages, std::vector<NBroadcastMsg>{kMsgUpdatingFileReady});
    }
    struct Failure {
        const char* path;
        const char* earlier;  // an earlier download, or none
        const char* expected;
    };
    // 404, and a redirect (not followed): failed, and GetFile keeps the
    // earlier download, else the fallback.
    for (const Failure& f : {Failure{"missing.txt", nullptr, "shipped.txt"},
                             Failure{"missing.txt", "earlier", "missing.txt"},
                             Failure{"_redirect", nullptr, "shipped.txt"}}) {
        const std::string target = local + (f.path[0] == '_' ? "redirected.txt" : f.path);
        std::filesystem::remove(target);
        if (f.earlier) Write(target, f.earlier);
        Recorder recorder;
        auto file = Fetch(target, f.path, &recorder, CString(), local + "shipped.txt");
        ASSERT_TRUE(RunUntil([&] { return file->IsFinished(); })) << f.path;
        EXPECT_FALSE(file->IsUpToDate()) << f.path;
        EXPECT_EQ(recorder.messages, std::vector<NBroadcastMsg>{kMsgUpdatingFileFailed}) << f.path;
        EXPECT_EQ(file->GetFile().GetFileName(), CString(f.expected)) << f.path;
        if (f.earlier) {
            EXPECT_EQ(Read(target), f.earlier);
        }
    }
}

TEST(CUpdatingFile, FailedWriteIsNotCurrent) {
    ASSERT_TRUE(Server().IsRunning());
    const std::string local = NewFolder("unwritable");
    Write(Www() + "data.txt", "data");
    // The target's folder is a plain file: nothing can be written there.
    Write(local + "blocker", "x");
    Recorder recorder;
    auto file = Fetch(local + "blocker/data.txt", "data.txt", &recorder);
    ASSERT_TRUE(RunUntil([&] { return file->IsFinished(); }));
    EXPECT_FALSE(file->IsUpToDate());
    EXPECT_EQ(recorder.messages, std::vector<NBroadcastMsg>{kMsgUpdatingFileFailed});
}

TEST(CUpdatingFile, BearerTokenIsSentButNeverLogged) {
    ASSERT_TRUE(Server().IsRunning());
    const std::string local = NewFolder("token");
    Write(Www() + "private.txt", "secret data");
    Write(local + "NetworkDebug.txt", "");  // turns the exchange log on
    ClearRequests();
    auto file = Fetch(local + "private.txt", "private.txt", nullptr, CString("t0ken-value"));
    ASSERT_TRUE(RunUntil([&] { return file->IsFinished(); }));
    ASSERT_EQ(Requests().size(), 1u);
    EXPECT_EQ(Requests()[0].authorization, "Bearer t0ken-value");
    const std::string log = Read(local + "NetworkDebug.txt");
    EXPECT_NE(log.find("private.txt"), std::string::npos);
    EXPECT_NE(log.find("Authorization=(hidden)"), std::string::npos);
    EXPECT_EQ(log.find("t0ken-value"), std::string::npos);
}

TEST(CUpdatingFile, SynchronousAddresses) {
    CUpdatingFile::AddToListOfSynchronousFiles("specs.xml");
    CUpdatingFile::AddToListOfSynchronousFiles("http://Example.com/Whole/Address.XML");
    EXPECT_TRUE(CUpdatingFile::ShouldGetFileSynchronously("http://host/any/specs.xml"));
    EXPECT_FALSE(CUpdatingFile::ShouldGetFileSynchronously("http://host/any/SPECS.xml"));
    EXPECT_FALSE(CUpdatingFile::ShouldGetFileSynchronously("http://host/specs.xml.bak"));
    EXPECT_TRUE(CUpdatingFile::ShouldGetFileSynchronously("http://example.com/whole/address.xml"));
}

TEST(CUpdatingFile, FetchBeforeUseWaitsForTheOutcomeHandledOnAnotherThread) {
    ASSERT_TRUE(Server().IsRunning());
    const std::string local = NewFolder("gate");
    CUpdatingFile::AddToListOfSynchronousFiles("_slow");

    // The outcome is handled on a thread of its own; the gate taken by the
    // test's thread is given back there.
    std::atomic<CFRunLoopRef> loop{nullptr};
    std::thread runner([&] {
        loop = CFRunLoopGetCurrent();
        CFRunLoopRun();
    });
    while (!loop.load()) std::this_thread::yield();
    {
        CUpdatingFile file(CFile(), File(local + "slow.txt"), CString((BaseURL() + "_slow").c_str()), true, loop,
                           CString());
        EXPECT_EQ(file.GetFile().GetFileName(), CString("slow.txt"));
        EXPECT_TRUE(file.IsFinished());
        EXPECT_EQ(Read(local + "slow.txt"), "slow");
    }
    {  // On the thread whose run loop reports, GetFile keeps that loop running.
        std::filesystem::remove(local + "slow.txt");
        std::filesystem::remove(local + "slow.txt.etag");
        CUpdatingFile file(CFile(), File(local + "slow.txt"), CString((BaseURL() + "_slow").c_str()), true, nullptr,
                           CString());
        EXPECT_EQ(file.GetFile().GetFileName(), CString("slow.txt"));
        EXPECT_TRUE(file.IsFinished());
    }
    CFRunLoopStop(loop);
    runner.join();
}

TEST(CUpdatingFile, ForceUpdateAndEmptyAddress) {
    ASSERT_TRUE(Server().IsRunning());
    const std::string local = NewFolder("force");
    Write(Www() + "force.txt", "force");
    ClearRequests();
    CUpdatingFile file(CFile(), File(local + "force.txt"), CString((BaseURL() + "force.txt").c_str()), true, nullptr,
                       CString());
    Recorder recorder;
    file.AddListener(&recorder);  // messages come only when the run loop runs
    file.ForceUpdate();           // busy: nothing
    ASSERT_TRUE(RunUntil([&] { return recorder.messages.size() == 1; }));
    ASSERT_TRUE(Exists(local + "force.txt.etag"));
    file.ForceUpdate();  // again, without If-None-Match although an ETag is held
    ASSERT_TRUE(RunUntil([&] { return recorder.messages.size() == 2; }));
    ASSERT_EQ(Requests().size(), 2u);
    EXPECT_EQ(Requests()[1].ifNoneMatch, "");

    // No address: failed at once, and nothing is broadcast.
    CUpdatingFile none(CFile(), File(local + "none.txt"), CString(), true, nullptr, CString());
    EXPECT_TRUE(none.IsFinished());
    EXPECT_FALSE(none.IsUpToDate());
}
