#include "Carbon/Files/CUpdatingFolder.h"

#include <expat.h>

#include <cstdio>
#include <memory>
#include <string>

#include "Carbon/Files/CFileUtilities.h"
#include "Carbon/Text/CTextUtilities.h"

namespace {

// A folder's full path with its closing '/' (also when the reference was
// made before the folder existed).
CString FolderPath(const CFile& folder) {
    CString path = folder.GetFullPath(kCFURLPOSIXPathStyle);
    if (!path.EndsWith("/")) path += "/";
    return path;
}

const CString kUpdateSitemapName("sitemap.xml");
const CString kUpdateArchiveName("Archive.zip");
const CString kUpdateMetaFileName("meta.xml");
const CString kEtagExtension(".etag");
const CString kDS_StoreExtension(".DS_Store");
const char* const kXmlUrlSet = "urlset";
const char* const kXmlUrl = "url";
const char* const kXmlLocation = "loc";
const char* const kXmlLastMod = "lastmod";
const char* const kXmlDateFormat = "%u-%u-%uT%u:%u:%u%c%u:%u";

bool IsBookkeepingFile(const CString& path) {
    for (const CString* suffix : {&kEtagExtension, &kUpdateArchiveName, &kUpdateSitemapName, &kUpdateMetaFileName,
                                  &kDS_StoreExtension})
        if (path.EndsWith(*suffix, false)) return true;
    return false;
}

// ---- a small element tree over expat ----------------------------------------------

struct XmlElement {
    std::string name;
    std::string text;
    std::vector<std::unique_ptr<XmlElement>> children;

    const XmlElement* Child(const char* wanted) const {
        for (const auto& child : children)
            if (child->name == wanted) return child.get();
        return nullptr;
    }
};

struct XmlBuilder {
    std::unique_ptr<XmlElement> root;
    std::vector<XmlElement*> open;
};

// The document's root element; null when the file is missing or no
// well-formed XML.
std::unique_ptr<XmlElement> ReadXml(CFile file) {
    NData data;
    if (!file.FileExists() || CFileUtilities::ReadData(file, data) != 0) return nullptr;
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser) return nullptr;
    XmlBuilder builder;
    XML_SetUserData(parser, &builder);
    XML_SetElementHandler(
        parser,
        [](void* context, const XML_Char* name, const XML_Char**) {
            auto* b = static_cast<XmlBuilder*>(context);
            auto element = std::make_unique<XmlElement>();
            element->name = name;
            XmlElement* raw = element.get();
            if (b->open.empty()) {
                b->root = std::move(element);
            } else {
                b->open.back()->children.push_back(std::move(element));
            }
            b->open.push_back(raw);
        },
        [](void* context, const XML_Char*) { static_cast<XmlBuilder*>(context)->open.pop_back(); });
    XML_SetCharacterDataHandler(parser, [](void* context, const XML_Char* text, int length) {
        auto* b = static_cast<XmlBuilder*>(context);
        if (!b->open.empty()) b->open.back()->text.append(text, std::size_t(length));
    });
    const bool ok = XML_Parse(parser, reinterpret_cast<const char*>(data.GetData()), int(data.GetSize()), 1) ==
                    XML_STATUS_OK;
    XML_ParserFree(parser);
    return ok ? std::move(builder.root) : nullptr;
}

std::string Trimmed(const std::string& text) {
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos) return {};
    return text.substr(start, text.find_last_not_of(" \t\r\n") - start + 1);
}


CString FromUTF8(const std::string& text) { return CString(text.c_str(), long(text.size()), kCFStringEncodingUTF8); }

}  // namespace

std::map<CString, CString> CUpdatingFolder::sOriginalCacheMap;

// ---- construction ----------------------------------------------------------------------

CUpdatingFolder::CUpdatingFolder(const CFile& shipped, const CFile& cache, const std::vector<CString>& urls,
                                 bool check, CFRunLoopRef runLoop) {
    Initialise(shipped, cache, urls, check, runLoop);
}

CUpdatingFolder::CUpdatingFolder(const CFile& shipped, const CFile& cache, const CString& url, bool check,
                                 CFRunLoopRef runLoop) {
    Initialise(shipped, cache, std::vector<CString>{url}, check, runLoop);
}

CUpdatingFolder::CUpdatingFolder(const CFile& shipped) { Initialise(shipped, CFile(), {}, false, nullptr); }

CUpdatingFolder::~CUpdatingFolder() {
    StopListening();
    for (SUpdateSourceInfo& source : mSources) {
        delete source.sitemapUpdater;
        delete source.archiveUpdater;
    }
    for (auto& [path, entry] : mDateMap) delete entry.updater;
}

void CUpdatingFolder::Initialise(const CFile& shipped, const CFile& cache, const std::vector<CString>& urls,
                                 bool check, CFRunLoopRef runLoop) {
    NMutexLock hold(mLock);
    mShippedFolder = shipped;
    mRunLoop = runLoop;
    mChecking = mDispatching = mArchivesPending = mFailed = false;
    if (cache.IsSpecified()) {
        mCacheFolder = cache;
        MapCacheForFolder(shipped, cache);
        BuildFileDateMap();
        if (check) {
            if (!mCacheFolder.DirectoryExists()) CFileUtilities::CreateFullPath(mCacheFolder);
            CheckForUpdates(urls);
            return;
        }
    } else {
        mCacheFolder = GetExistingCacheForFolder(shipped);
        BuildFileDateMap();
    }
    mReady = true;
}

bool CUpdatingFolder::IsReady() const {
    NMutexLock hold(mLock);
    return mReady;
}

bool CUpdatingFolder::HasFailed() const {
    NMutexLock hold(mLock);
    return mFailed;
}

// ---- the date map -----------------------------------------------------------------------

void CUpdatingFolder::BuildFileDateMap() {
    MapContainedFiles(mShippedFolder);
    MapContainedFiles(mCacheFolder);
    ParseMetaFile();
}

void CUpdatingFolder::MapContainedFiles(const CFile& folder) {
    if (!folder.IsSpecified()) return;
    for (const CFile& file : CFileList(folder, true)) {
        if (!file.FileExists()) continue;
        const CString path = RelativePOSIXPath(folder, file);
        if (IsBookkeepingFile(path)) continue;
        mDateMap[path].localDate = CDateTime();
    }
}

void CUpdatingFolder::ParseMetaFile() {
    std::unique_ptr<XmlElement> root = ReadXml(mCacheFolder.GetChild(kUpdateMetaFileName));
    if (!root || root->name != kXmlUrlSet) return;
    for (const auto& url : root->children) {
        if (url->name != kXmlUrl) continue;
        const XmlElement* loc = url->Child(kXmlLocation);
        const XmlElement* lastmod = url->Child(kXmlLastMod);
        if (!loc || !lastmod) continue;
        auto it = mDateMap.find(FromUTF8(Trimmed(loc->text)));
        if (it != mDateMap.end()) it->second.localDate = DateTimeForString(FromUTF8(Trimmed(lastmod->text)));
    }
}

void CUpdatingFolder::UpdateMetaFileForPath(const CString& path) const { UpdateMetaFileForPaths({path}); }

void CUpdatingFolder::UpdateMetaFileForPaths(const std::vector<CString>& paths) const {
    CFile meta = mCacheFolder.GetChild(kUpdateMetaFileName);
    std::vector<std::pair<std::string, std::string>> entries;  // loc, lastmod
    if (std::unique_ptr<XmlElement> root = ReadXml(meta); root && root->name == kXmlUrlSet) {
        for (const auto& url : root->children) {
            if (url->name != kXmlUrl) continue;
            const XmlElement* loc = url->Child(kXmlLocation);
            const XmlElement* lastmod = url->Child(kXmlLastMod);
            if (loc) entries.emplace_back(loc->text, lastmod ? lastmod->text : std::string());
        }
    }
    for (const CString& path : paths) {
        auto it = mDateMap.find(path);
        const std::string date = StringForDateTime(it != mDateMap.end() ? it->second.localDate : CDateTime()).GetUTF8();
        const std::string loc = path.GetUTF8();
        bool found = false;
        for (auto& entry : entries) {
            if (entry.first == loc) {
                entry.second = date;
                found = true;
            }
        }
        if (!found) entries.emplace_back(loc, date);
    }
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<urlset>\n";
    for (const auto& [loc, lastmod] : entries)
        text += "  <url>\n    <loc>" + CTextUtilities::XMLEncodeUTF8(loc) + "</loc>\n    <lastmod>" + CTextUtilities::XMLEncodeUTF8(lastmod) +
                "</lastmod>\n  </url>\n";
    text += "</urlset>\n";
    CFileUtilities::WriteData(meta, NData(text.size(), text.data()));
}

// ---- checking --------------------------------------------------------------------------

void CUpdatingFolder::StartDownload(CUpdatingFile*& slot, const CFile& target, const CString& address) {
    delete slot;
    slot = new CUpdatingFile(CFile(), target, address, false, mRunLoop, CString());
    slot->AddListener(this);
    // Started once it is known and listened to: a request that cannot start
    // fails at once, and that message must find its sender.
    slot->Start();
}

void CUpdatingFolder::CheckForUpdates(const std::vector<CString>& urls) {
    NMutexLock hold(mLock);
    mChecking = true;
    for (const CString& url : urls) {
        SUpdateSourceInfo& source = mSources.emplace_back();
        source.baseURL = url;
        if (!source.baseURL.EndsWith("/")) source.baseURL += "/";
        // Every source keeps its own site map: the first as "sitemap.xml",
        // the others named after their address.
        CString name = kUpdateSitemapName;
        if (mSources.size() > 1) name = CString((unsigned int)source.baseURL.GetHash()) + kUpdateSitemapName;
        StartDownload(source.sitemapUpdater, mCacheFolder.GetChild(name), source.baseURL + kUpdateSitemapName);
    }
    mChecking = false;
    // Site maps that failed before the loop ended said so while it ran.
    ContinueAfterSitemaps();
}

void CUpdatingFolder::DoMessage(NBroadcastMsg message, const void* data) {
    if (message != kMsgUpdatingFileReady && message != kMsgUpdatingFileFailed) return;
    const auto* sender = static_cast<const CUpdatingFile*>(data);
    NMutexLock hold(mLock);
    for (auto& [path, entry] : mDateMap) {
        if (entry.updater == sender) {
            ProcessIndvidualFileUpdate(message, path, entry);
            return;
        }
    }
    for (SUpdateSourceInfo& source : mSources) {
        if (source.sitemapUpdater == sender) {
            ProcessSitemapUpdate(message, source);
            return;
        }
        if (source.archiveUpdater == sender) {
            ProcessArchiveUpdate(message, source);
            return;
        }
    }
}

void CUpdatingFolder::ProcessSitemapUpdate(NBroadcastMsg message, SUpdateSourceInfo& source) {
    if (message == kMsgUpdatingFileFailed) {
        source.sitemapGood = false;
        mFailed = true;
    } else if (message == kMsgUpdatingFileReady) {
        source.sitemapGood = true;
    }
    ContinueAfterSitemaps();
}

void CUpdatingFolder::ContinueAfterSitemaps() {
    if (mChecking || mDispatching || mFinished) return;
    for (const SUpdateSourceInfo& source : mSources)
        if (!source.sitemapUpdater || !source.sitemapUpdater->IsFinished()) return;
    // Once only: the last site map's outcome gets here.
    if (mSitemapsDispatched) return;
    mSitemapsDispatched = true;
    mDispatching = true;
    mArchivesPending = true;
    for (SUpdateSourceInfo& source : mSources)
        if (source.sitemapGood) DispatchUpdatesFromSitemap(source);
    mDispatching = false;
    for (const SUpdateSourceInfo& source : mSources)
        if (source.archiveUpdater && !source.archiveUpdater->IsFinished()) return;
    mArchivesPending = false;
    if (AllFileUpdatersFinished()) Finish();
}

bool CUpdatingFolder::AllFileUpdatersFinished() const {
    for (const auto& [path, entry] : mDateMap)
        if (entry.updater && !entry.updater->IsFinished()) return false;
    return true;
}

void CUpdatingFolder::DispatchUpdatesFromSitemap(SUpdateSourceInfo& source) {
    std::unique_ptr<XmlElement> root = ReadXml(source.sitemapUpdater->GetFile());
    if (!root || root->name != kXmlUrlSet) return;
    const CString basePath = URLWithoutDomainName(source.baseURL);
    bool archiveListed = false;
    for (const auto& url : root->children) {
        if (url->name != kXmlUrl) continue;
        const XmlElement* loc = url->Child(kXmlLocation);
        const XmlElement* lastmod = url->Child(kXmlLastMod);
        if (!loc || !lastmod) continue;
        const CString locPath = URLWithoutDomainName(FromUTF8(Trimmed(loc->text)));
        // Only what lies under the source's own folder, and only paths that
        // stay inside the cache folder.
        if (!locPath.StartsWith(basePath)) continue;
        const CString path = RelativePOSIXPath(basePath, locPath);
        const CDateTime date = DateTimeForString(FromUTF8(Trimmed(lastmod->text)));
        if (path == kUpdateArchiveName) {
            archiveListed = true;
            source.archiveDate = date;
            continue;
        }
        if (path.IsEmpty() || path.EndsWith("/")) continue;
        // Bookkeeping names would overwrite the folder's own files.
        if (!IsContainedPath(path) || IsBookkeepingFile(path)) continue;
        SUpdateInfo& entry = mDateMap[path];
        if (!entry.pending && entry.localDate < date) {
            source.files.push_back(path);
            entry.remoteDate = date;
            entry.pending = true;
        }
    }
    DispatchUpdates(source, archiveListed);
}

void CUpdatingFolder::DispatchUpdates(SUpdateSourceInfo& source, bool useArchive) {
    if (source.files.empty()) return;
    std::vector<CString> single;
    if (useArchive) {
        std::vector<CString> fromArchive;
        for (const CString& path : source.files)
            (mDateMap[path].remoteDate > source.archiveDate ? single : fromArchive).push_back(path);
        source.files = fromArchive;
        const CString name = CString((unsigned int)source.baseURL.GetHash()) + kUpdateArchiveName;
        StartDownload(source.archiveUpdater, mCacheFolder.GetChild(name), source.baseURL + kUpdateArchiveName);
    } else {
        single.swap(source.files);
    }
    for (const CString& path : single) {
        CFile target(FolderPath(mCacheFolder) + path, kCFURLPOSIXPathStyle);
        CFile parent = target.GetParent();
        if (!parent.DirectoryExists()) CFileUtilities::CreateFullPath(parent);
        StartDownload(mDateMap[path].updater, target, source.baseURL + path);
    }
}

void CUpdatingFolder::ProcessArchiveUpdate(NBroadcastMsg message, SUpdateSourceInfo& source) {
    if (message == kMsgUpdatingFileFailed) mFailed = true;
    if (message == kMsgUpdatingFileReady) {
        CFile archive = source.archiveUpdater->GetFile();
        std::vector<CString> remaining = source.files;
        CFileUtilities::UnArchiveSpecificFilesFromZip(archive, remaining);
        std::vector<CString> unpacked;
        for (const CString& path : source.files) {
            bool missing = false;
            for (const CString& left : remaining) missing |= left == path;
            if (missing) continue;
            SUpdateInfo& entry = mDateMap[path];
            entry.pending = false;
            entry.localDate = source.archiveDate;
            unpacked.push_back(path);
        }
        if (!unpacked.empty()) UpdateMetaFileForPaths(unpacked);
        source.files = remaining;
    }
    DispatchUpdates(source, false);
    if (mDispatching) return;
    for (const SUpdateSourceInfo& other : mSources)
        if (other.archiveUpdater && !other.archiveUpdater->IsFinished()) return;
    mArchivesPending = false;
    if (AllFileUpdatersFinished()) Finish();
}

void CUpdatingFolder::ProcessIndvidualFileUpdate(NBroadcastMsg message, const CString& path, SUpdateInfo& entry) {
    if (message == kMsgUpdatingFileFailed) mFailed = true;
    if (message == kMsgUpdatingFileReady && entry.updater->HasUpdated()) {
        entry.pending = false;
        entry.localDate = entry.remoteDate;
        UpdateMetaFileForPath(path);
    }
    if (mArchivesPending || mDispatching) return;
    if (AllFileUpdatersFinished()) Finish();
}

void CUpdatingFolder::Finish() {
    if (mFinished) return;
    mFinished = true;
    mReady = true;
    if (mFailed) {
        OnFail();
    } else {
        OnFolderReady();
    }
}

void CUpdatingFolder::OnFolderReady() { BroadcastMessage(kMsgUpdatingFolderReady, this); }

void CUpdatingFolder::OnFail() { BroadcastMessage(kMsgUpdatingFolderFailed, this); }

// ---- the merged list ----------------------------------------------------------------------

CFileList CUpdatingFolder::GetRecursiveFileList() const {
    NMutexLock hold(mLock);
    CFileList result;
    std::map<CString, bool> cached;
    if (mCacheFolder.IsSpecified()) {
        for (const CFile& file : CFileList(mCacheFolder, true)) {
            if (!file.FileExists()) continue;
            const CString path = RelativePOSIXPath(mCacheFolder, file);
            if (IsBookkeepingFile(path)) continue;
            cached[path] = true;
            result.push_back(file);
        }
    }
    if (mShippedFolder.IsSpecified()) {
        for (const CFile& file : CFileList(mShippedFolder, true)) {
            if (!file.FileExists()) continue;
            if (cached.count(RelativePOSIXPath(mShippedFolder, file))) continue;
            result.push_back(file);
        }
    }
    return result;
}

// ---- static helpers -------------------------------------------------------------------------

void CUpdatingFolder::MapCacheForFolder(const CFile& shipped, const CFile& cache) {
    sOriginalCacheMap[shipped.GetFullPath(kCFURLPOSIXPathStyle)] = cache.GetFullPath(kCFURLPOSIXPathStyle);
}

CFile CUpdatingFolder::GetExistingCacheForFolder(const CFile& shipped) {
    auto it = sOriginalCacheMap.find(shipped.GetFullPath(kCFURLPOSIXPathStyle));
    if (it == sOriginalCacheMap.end()) return shipped;
    return CFile(it->second, kCFURLPOSIXPathStyle);
}

CString CUpdatingFolder::StringForDateTime(const CDateTime& date) {
    char text[96];
    std::snprintf(text, sizeof text, "%u-%u-%uT%u:%u:%u+0:0", unsigned(date.GetYear()), unsigned(date.GetMonth()),
                  unsigned(date.GetDay()), unsigned(date.GetHour()), unsigned(date.GetMinute()),
                  unsigned(date.GetSecond()));
    return CString(text);
}

CDateTime CUpdatingFolder::DateTimeForString(const CString& text) {
    unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, offsetHours = 0, offsetMinutes = 0;
    char sign = '+';
    std::sscanf(text.GetUTF8(), kXmlDateFormat, &year, &month, &day, &hour, &minute, &second, &sign, &offsetHours,
                &offsetMinutes);
    // The offset is read and ignored: the fields are local time.
    if (year == 0) return CDateTime();
    return CDateTime(int(year), int(month), int(day), int(hour), int(minute), int(second));
}

CString CUpdatingFolder::RelativePOSIXPath(const CFile& base, const CFile& file) {
    return RelativePOSIXPath(FolderPath(base), file.GetFullPath(kCFURLPOSIXPathStyle));
}

CString CUpdatingFolder::RelativePOSIXPath(const CString& base, const CString& path) {
    return path.Mid(base.GetUTF16CodeUnitCount());
}

void CUpdatingFolder::RemovePathPrefix(CString& url) {
    const long at = url.Find("://");
    if (at >= 0) url = url.Mid(at + 3);
}

CString CUpdatingFolder::URLWithoutDomainName(const CString& url) {
    CString text = url;
    RemovePathPrefix(text);
    const long slash = text.Find("/");
    return slash < 0 ? CString() : text.Mid(slash);
}

bool CUpdatingFolder::IsContainedPath(const CString& path) {
    if (path.IsEmpty() || path.StartsWith("/") || path.Contains("\\")) return false;
    for (const CString& part : path.Split("/"))
        if (part.IsEmpty() || part == CString(".") || part == CString("..")) return false;
    return true;
}
