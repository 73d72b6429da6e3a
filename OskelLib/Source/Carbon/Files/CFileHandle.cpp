#include "Carbon/Files/CFileHandle.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

namespace {
// The URL's file-system representation lives in a buffer of this size.
constexpr CFIndex kPOSIXPathBufferSize = 1024;

long StyleIndex(long style) { return style >= 0 && style <= 2 ? style : 0; }
}  // namespace

CFileHandle::CFileHandle() = default;

CFileHandle::CFileHandle(CFURLRef url, const CFileSystem* fileSystem)
    : mURL(url ? static_cast<CFURLRef>(CFRetain(url)) : nullptr), mFileSystem(fileSystem) {}

CFileHandle::CFileHandle(const CFileHandle& other) { CopyFrom(other); }

CFileHandle& CFileHandle::operator=(const CFileHandle& other) {
    if (this == &other) return *this;
    if (mForkRef != -1) CloseFileFork(kCFileDataFork);
    CopyFrom(other);
    return *this;
}

void CFileHandle::CopyFrom(const CFileHandle& other) {
    std::scoped_lock lock(mCacheLock, other.mCacheLock);
    if (other.mURL) CFRetain(other.mURL);
    if (mURL) CFRelease(mURL);
    mURL = other.mURL;
    mFileSystem = other.mFileSystem;
    // Caches of the old URL are stale now.
    mFileName.Clear();
    for (CString& path : mFullPath) path.Clear();
    std::free(mPOSIXPath);
    mPOSIXPath = nullptr;
    if (other.mPOSIXPath) {
        const size_t length = std::strlen(other.mPOSIXPath);
        mPOSIXPath = static_cast<char*>(std::malloc(length + 1));
        if (mPOSIXPath) std::memcpy(mPOSIXPath, other.mPOSIXPath, length + 1);
    }
}

CFileHandle::~CFileHandle() {
    std::free(mPOSIXPath);
    if (mURL) CFRelease(mURL);
}

bool CFileHandle::operator==(const CFileHandle& other) const {
    if (this == &other) return true;
    if (!mURL || !other.mURL) return false;
    struct stat mine, theirs;
    if (stat(GetPOSIXPathUTF8(), &mine) != 0 || stat(other.GetPOSIXPathUTF8(), &theirs) != 0) return false;
    return mine.st_dev == theirs.st_dev && mine.st_ino == theirs.st_ino;
}

const char* CFileHandle::GetPOSIXPathUTF8() const {
    std::lock_guard<std::recursive_mutex> lock(mCacheLock);
    if (!mPOSIXPath) {
        mPOSIXPath = static_cast<char*>(std::calloc(kPOSIXPathBufferSize, 1));
        if (!mPOSIXPath) return "";
        if (!mURL || !CFURLGetFileSystemRepresentation(mURL, true, reinterpret_cast<UInt8*>(mPOSIXPath),
                                                       kPOSIXPathBufferSize))
            mPOSIXPath[0] = '\0';
    }
    return mPOSIXPath;
}

CString& CFileHandle::GetFullPath(long style) const {
    std::lock_guard<std::recursive_mutex> lock(mCacheLock);
    CString& path = mFullPath[StyleIndex(style)];
    if (path.IsEmpty() && mURL) {
        CFURLRef absolute = CFURLCopyAbsoluteURL(mURL);
        CFStringRef text = absolute ? CFURLCopyFileSystemPath(absolute, StyleIndex(style)) : nullptr;
        if (absolute) CFRelease(absolute);
        if (text) path.SetCFString(text, true);
    }
    return path;
}

void CFileHandle::SetCFURL(CFURLRef url) {
    std::lock_guard<std::recursive_mutex> lock(mCacheLock);
    if (url == mURL) return;
    mFileName.Clear();
    for (CString& path : mFullPath) path.Clear();
    std::free(mPOSIXPath);
    mPOSIXPath = nullptr;
    if (url) CFRetain(url);
    if (mURL) CFRelease(mURL);
    mURL = url;
}

void CFileHandle::Retain() { mRetainCount.fetch_add(1, std::memory_order_relaxed); }

void CFileHandle::Release() {
    if (mRetainCount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}
