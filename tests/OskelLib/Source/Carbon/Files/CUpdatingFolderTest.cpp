#include "Carbon/Files/CUpdatingFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "OskelLib/Source/Carbon/Files/UpdatingTestSupport.h"

using namespace updating_test;

namespace {

std::string SiteMap(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n";
    for (const auto& [loc, lastmod] : entries)
        text += "  <url><loc>" + loc + "</loc><lastmod>" + lastmod + "</lastmod></url>\n";
    return text + "</urlset>\n";
}

std::vector<std::string> Relative(const CFileList& list, const std::string& cache, const std::string& shipped) {
    std::vector<std::string> out;
    for (const CFile& file : list) {
        std::string path = file.GetFullPath(kCFURLPOSIXPathStyle).GetUTF8();
        if (path.rfind(cache, 0) == 0) {
            out.push_back("cache:" + path.substr(cache.size()));
        } else if (path.rfind(shipped, 0) == 0) {
            out.push_back("shipped:" + path.substr(shipped.size()));
        } else {
            out.push_back(path);
        }
    }
    return out;
}

std::vector<std::string> RequestedPaths() {
    std::vector<std::string> out;
    for (const Logged& r : Requests()) out.push_back(r.path);
    return out;
}

bool Requested(const std::string& path) {
    const auto paths = RequestedPaths();
    return std::find(paths.begin(), paths.end(), path) != paths.end();
}

}  // namespace

TEST(CUpdatingFolder, SiteMapFetchesNewerFilesAndStaysInsideTheCache) {
    ASSERT_TRUE(Server().IsRunning());
    const std::string shipped = NewFolder("shipped1");
    const std::string cache = Server().Folder() + "/cache1/";  // made by the folder
    std::filesystem::remove_all(cache);
    Write(shipped + "a.txt", "shipped a");
    Write(shipped + "b.txt", "shipped b");
    const std::string base = BaseURL() + "set1/";
    Write(Www() + "set1/a.txt", "remote a");
    Write(Www() + "set1/c/d.txt", "remote d");
    Write(Www() + "escape.txt", "outside");
    Write(Www() + "set1/sitemap.xml",
          SiteMap({{base + "a.txt", "2020-01-01T10:00:00+00:00"},
                   {base + "c/d.txt", "2020-01-02"},
                   {base + "folder/", "2020-01-02"},
                   {base + "../escape.txt", "2020-01-02"},         // leaves the folder
                   {base + "c/../../escape.txt", "2020-01-02"},    // leaves it further down
                   {BaseURL() + "other/x.txt", "2020-01-02"},      // another remote folder
                   {base + "meta.xml", "2030-01-01"}}));           // a bookkeeping name
    ClearRequests();

    Recorder recorder;
    {
        // The base address without its '/' works as with one.
        CUpdatingFolder folder(File(shipped), File(cache), CString((BaseURL() + "set1").c_str()), true, nullptr);
        folder.AddListener(&recorder);
        ASSERT_TRUE(RunUntil([&] { return folder.IsReady(); }));
        EXPECT_EQ(recorder.messages, std::vector<NBroadcastMsg>{kMsgUpdatingFolderReady});
        EXPECT_EQ(Read(cache + "a.txt"), "remote a");
        EXPECT_EQ(Read(cache + "c/d.txt"), "remote d");
        EXPECT_FALSE(Exists(Server().Folder() + "/escape.txt"));
        EXPECT_FALSE(Exists(cache + "x.txt"));
        EXPECT_FALSE(Requested("/escape.txt"));
        EXPECT_FALSE(Requested("/set1/meta.xml"));
        // Cached copies first; the shipped file without one after them.
        auto list = Relative(folder.GetRecursiveFileList(), cache, shipped);
        std::sort(list.begin(), list.end());
        EXPECT_EQ(list, (std::vector<std::string>{"cache:a.txt", "cache:c/d.txt", "shipped:b.txt"}));
    }
    // The recorded dates, in the folder's own format.
    const std::string meta = Read(cache + "meta.xml");
    EXPECT_NE(meta.find("<loc>a.txt</loc>"), std::string::npos);
    EXPECT_NE(meta.find("<lastmod>2020-1-1T10:0:0+0:0</lastmod>"), std::string::npos);
    EXPECT_NE(meta.find("<loc>c/d.txt</loc>"), std::string::npos);
    EXPECT_NE(meta.find("<lastmod>2020-1-2T0:0:0+0:0</lastmod>"), std::string::npos);
    EXPECT_EQ(std::system(("xmllint --noout " + cache + "meta.xml").c_str()), 0);

    // Nothing newer: only the site map is asked for (and not modified).
    ClearRequests();
    {
        CUpdatingFolder folder(File(shipped), File(cache), CString(base.c_str()), true, nullptr);
        ASSERT_TRUE(RunUntil([&] { return folder.IsReady(); }));
        EXPECT_EQ(RequestedPaths(), std::vector<std::string>{"/set1/sitemap.xml"});
    }
    // A later date fetches that file again; an equal one does not.
    Write(Www() + "set1/a.txt", "remote a, second");
    Write(Www() + "set1/sitemap.xml",
          SiteMap({{base + "a.txt", "2020-01-01T10:00:01+00:00"}, {base + "c/d.txt", "2020-01-02"}}));
    ClearRequests();
    {
        CUpdatingFolder folder(File(shipped), File(cache), CString(base.c_str()), true, nullptr);
        ASSERT_TRUE(RunUntil([&] { return folder.IsReady(); }));
        EXPECT_EQ(RequestedPaths(), (std::vector<std::string>{"/set1/sitemap.xml", "/set1/a.txt"}));
        EXPECT_EQ(Read(cache + "a.txt"), "remote a, second");
    }
    // A view made from the shipped folder alone uses the registered cache.
    ClearRequests();
    CUpdatingFolder view{File(shipped)};
    EXPECT_TRUE(view.IsReady());
    EXPECT_EQ(view.GetCacheFolder().GetFullPath(kCFURLPOSIXPathStyle).GetUTF8(), cache);
    EXPECT_EQ(view.GetRecursiveFileList().size(), 3u);
    EXPECT_TRUE(RequestedPaths().empty());
}

TEST(CUpdatingFolder, ArchiveCarriesFilesNotNewerThanItself) {
    ASSERT_TRUE(Server().IsRunning());
    const std::string shipped = NewFolder("shipped2");
    const std::string cache = NewFolder("cache2");
    const std::string base = BaseURL() + "set2/";
    // The archive made by the zip tool, holding x.txt and an old z.txt.
    const std::string staging = NewFolder("staging2");
    Write(staging + "x.txt", "x from archive");
    Write(staging + "z.txt", "z from archive");
    std::filesystem::create_directories(Www() + "set2");
    ASSERT_EQ(std::system(("cd " + staging + " && zip -q " + Www() + "set2/Archive.zip x.txt z.txt").c_str()), 0);
    Write(Www() + "set2/x.txt", "x single");
    Write(Www() + "set2/z.txt", "z single");
    Write(Www() + "set2/w.txt", "w single");
    Write(Www() + "set2/sitemap.xml", SiteMap({{base + "Archive.zip", "2021-01-01"},
                                               {base + "x.txt", "2020-06-01"},     // in the archive
                                               {base + "z.txt", "2022-01-01"},     // newer than the archive
                                               {base + "w.txt", "2020-06-01"}}));  // not in the archive
    ClearRequests();
    CUpdatingFolder folder(File(shipped), File(cache), CString(base.c_str()), true, nullptr);
    ASSERT_TRUE(RunUntil([&] { return folder.IsReady(); }));
    EXPECT_FALSE(folder.HasFailed());
    EXPECT_EQ(Read(cache + "x.txt"), "x from archive");
    EXPECT_EQ(Read(cache + "z.txt"), "z single");
    EXPECT_EQ(Read(cache + "w.txt"), "w single");
    EXPECT_TRUE(Requested("/set2/Archive.zip"));
    EXPECT_FALSE(Requested("/set2/x.txt"));
    EXPECT_TRUE(Requested("/set2/w.txt"));
    // The archive and the site map are bookkeeping, never listed.
    auto list = Relative(folder.GetRecursiveFileList(), cache, shipped);
    std::sort(list.begin(), list.end());
    EXPECT_EQ(list, (std::vector<std::string>{"cache:w.txt", "cache:x.txt", "cache:z.txt"}));
}

TEST(CUpdatingFolder, FailedDownloadsEndTheCheckWithFailure) {
    ASSERT_TRUE(Server().IsRunning());
    const std::string base = BaseURL() + "set3/";
    Write(Www() + "set3/good.txt", "good");
    Write(Www() + "set3/sitemap.xml",
          SiteMap({{base + "good.txt", "2020-01-01"}, {base + "gone.txt", "2020-01-01"}}));
    {
        const std::string cache = NewFolder("cache3");
        Recorder recorder;
        CUpdatingFolder folder(File(NewFolder("shipped3")), File(cache), CString(base.c_str()), true, nullptr);
        folder.AddListener(&recorder);
        ASSERT_TRUE(RunUntil([&] { return folder.IsReady(); }));
        EXPECT_EQ(recorder.messages, std::vector<NBroadcastMsg>{kMsgUpdatingFolderFailed});
        EXPECT_EQ(Read(cache + "good.txt"), "good");
    }
    {  // No site map at all; a second source still counts.
        Recorder recorder;
        CUpdatingFolder folder(File(NewFolder("shipped4")), File(NewFolder("cache4")),
                               std::vector<CString>{(BaseURL() + "nothing-here/").c_str(), base.c_str()}, true,
                               nullptr);
        folder.AddListener(&recorder);
        ASSERT_TRUE(RunUntil([&] { return folder.IsReady(); }));
        EXPECT_TRUE(folder.HasFailed());
        EXPECT_EQ(recorder.messages, std::vector<NBroadcastMsg>{kMsgUpdatingFolderFailed});
    }
    {  // An address that cannot even be tried fails at once, and still ends.
        CUpdatingFolder folder(File(NewFolder("shipped5")), File(NewFolder("cache5")), CString("ftp://nowhere/"),
                               true, nullptr);
        EXPECT_TRUE(folder.IsReady());
        EXPECT_TRUE(folder.HasFailed());
    }
}

TEST(CUpdatingFolder, ShippedFolderAloneServesAsBoth) {
    const std::string shipped = NewFolder("alone");
    Write(shipped + "pad.xml", "p");
    Write(shipped + "meta.xml", "m");  // a bookkeeping name
    CUpdatingFolder view{File(shipped)};
    EXPECT_TRUE(view.IsReady());
    auto list = Relative(view.GetRecursiveFileList(), shipped, "/nowhere/");
    // First pass: the non-bookkeeping files; second pass: those not yet seen.
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(std::count(list.begin(), list.end(), "cache:meta.xml"), 1);
}

TEST(CUpdatingFolder, PathsDatesAndAddresses) {
    EXPECT_EQ(CUpdatingFolder::URLWithoutDomainName("http://host:8080/a/b/"), CString("/a/b/"));
    EXPECT_EQ(CUpdatingFolder::URLWithoutDomainName("HTTPS://host"), CString());
    EXPECT_EQ(CUpdatingFolder::URLWithoutDomainName("host/x"), CString("/x"));
    EXPECT_EQ(CUpdatingFolder::RelativePOSIXPath(CString("/a/b/"), CString("/a/b/c/d.txt")), CString("c/d.txt"));

    EXPECT_EQ(CUpdatingFolder::StringForDateTime(CDateTime(2014, 6, 9, 7, 5, 0)), CString("2014-6-9T7:5:0+0:0"));
    const CDateTime midnight = CUpdatingFolder::DateTimeForString("2014-06-09");
    EXPECT_EQ(midnight, CDateTime(2014, 6, 9, 0, 0, 0));
    EXPECT_EQ(CUpdatingFolder::DateTimeForString("2014-06-09T10:11:12-05:00"), CDateTime(2014, 6, 9, 10, 11, 12));
    EXPECT_FALSE(CUpdatingFolder::DateTimeForString("yesterday").IsValid());

    for (const char* good : {"a.txt", "c/d.txt", "a..b/c", ".hidden"})
        EXPECT_TRUE(CUpdatingFolder::IsContainedPath(good)) << good;
    for (const char* bad : {"", "/etc/passwd", "../x", "a/../../x", "a/./b", "a//b", "a\\..\\b", ".."})
        EXPECT_FALSE(CUpdatingFolder::IsContainedPath(bad)) << bad;
}
