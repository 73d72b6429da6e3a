#pragma once
// A local cache folder kept in step with one or more remote folders. Each
// remote folder publishes "sitemap.xml" (a Sitemaps-protocol URL set with a
// "lastmod" per file) and optionally "Archive.zip" with most of its files.
// Files listed newer than the date recorded in the cache's "meta.xml" are
// fetched (from the archive or one by one), their dates recorded, and the
// listeners told 'UDud' (ready) or 'UDuf' (something failed).
//
// Readers take GetRecursiveFileList: the cached copies first, then the
// shipped files that have no cached copy.

#include <list>
#include <map>
#include <vector>

#include "Carbon/Files/CFile.h"
#include "Carbon/Files/CFileList.h"
#include "Carbon/Files/CUpdatingFile.h"
#include "Carbon/Text/CString.h"
#include "Carbon/Time/CDateTime.h"
#include "CoreFoundation/CFRunLoop.h"
#include "Dizi/NBroadcaster.h"
#include "Dizi/NMutex.h"

inline constexpr NBroadcastMsg kMsgUpdatingFolderReady = 0x55447564;   // 'UDud'
inline constexpr NBroadcastMsg kMsgUpdatingFolderFailed = 0x55447566;  // 'UDuf'

class CUpdatingFolder : private NListener, public NBroadcaster {
public:
    struct SUpdateInfo {
        CDateTime localDate;   // of the copy a reader gets; zero when unrecorded
        CDateTime remoteDate;  // the site map's "lastmod"
        bool pending = false;
        CUpdatingFile* updater = nullptr;  // owned
    };

    struct SUpdateSourceInfo {
        CString baseURL;                     // ends with '/'
        CUpdatingFile* sitemapUpdater = nullptr;  // owned
        CUpdatingFile* archiveUpdater = nullptr;  // owned
        CDateTime archiveDate;
        std::vector<CString> files;  // relative paths to fetch from this source
        bool sitemapGood = false;
    };

    CUpdatingFolder(const CFile& shipped, const CFile& cache, const std::vector<CString>& urls, bool check,
                    CFRunLoopRef runLoop);
    CUpdatingFolder(const CFile& shipped, const CFile& cache, const CString& url, bool check, CFRunLoopRef runLoop);
    // A view of the shipped folder through the cache registered for it.
    explicit CUpdatingFolder(const CFile& shipped);
    ~CUpdatingFolder() override;

    bool IsReady() const;
    bool HasFailed() const;
    CFile GetCacheFolder() const { return mCacheFolder; }

    CFileList GetRecursiveFileList() const;

    static void MapCacheForFolder(const CFile& shipped, const CFile& cache);
    static CFile GetExistingCacheForFolder(const CFile& shipped);
    static CString StringForDateTime(const CDateTime& date);
    static CDateTime DateTimeForString(const CString& text);
    static CString RelativePOSIXPath(const CFile& base, const CFile& file);
    static CString RelativePOSIXPath(const CString& base, const CString& path);
    static CString URLWithoutDomainName(const CString& url);
    static void RemovePathPrefix(CString& url);
    // A relative path that stays inside its folder: no empty, "." or ".."
    // component, no backslash, not absolute.
    static bool IsContainedPath(const CString& path);

protected:
    void DoMessage(NBroadcastMsg message, const void* data) override;
    virtual void OnFolderReady();
    virtual void OnFail();

    void CheckForUpdates(const std::vector<CString>& urls);
    void ProcessSitemapUpdate(NBroadcastMsg message, SUpdateSourceInfo& source);
    void ProcessArchiveUpdate(NBroadcastMsg message, SUpdateSourceInfo& source);
    void ProcessIndvidualFileUpdate(NBroadcastMsg message, const CString& path, SUpdateInfo& entry);
    void DispatchUpdatesFromSitemap(SUpdateSourceInfo& source);
    void DispatchUpdates(SUpdateSourceInfo& source, bool useArchive);
    void BuildFileDateMap();
    void MapContainedFiles(const CFile& folder);
    void ParseMetaFile();
    void UpdateMetaFileForPaths(const std::vector<CString>& paths) const;
    void UpdateMetaFileForPath(const CString& path) const;

private:
    void Initialise(const CFile& shipped, const CFile& cache, const std::vector<CString>& urls, bool check,
                    CFRunLoopRef runLoop);
    void ContinueAfterSitemaps();
    bool AllFileUpdatersFinished() const;
    void Finish();
    void StartDownload(CUpdatingFile*& slot, const CFile& target, const CString& address);

    CFile mShippedFolder;
    CFile mCacheFolder;
    CFRunLoopRef mRunLoop = nullptr;
    std::map<CString, SUpdateInfo> mDateMap;
    std::list<SUpdateSourceInfo> mSources;
    mutable NMutex mLock;
    bool mChecking = false;
    bool mDispatching = false;
    bool mArchivesPending = false;
    bool mFailed = false;
    bool mReady = false;
    bool mFinished = false;
    bool mSitemapsDispatched = false;

    static std::map<CString, CString> sOriginalCacheMap;
};
