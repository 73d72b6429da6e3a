// Feeds arbitrary bytes to the zip archive file system: each input is
// written as an archive, mounted, and every member it lists is read whole
// (stored, deflated and bzip2 members go through their decoders).

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Carbon/Files/CFile.h"
#include "Carbon/Files/CFileHandle.h"
#include "Carbon/Files/CFileServer.h"
#include "CoreFoundation/CFURL.h"

namespace {

const std::string& Folder() {
    static const std::string path = [] {
        const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/zip-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) abort();
        return pattern;
    }();
    return path;
}

CFURLRef URLFor(const std::string& path, bool folder) {
    CFStringRef text = CFStringCreateWithCString(nullptr, path.c_str(), kCFStringEncodingUTF8);
    CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, text, kCFURLPOSIXPathStyle, folder);
    CFRelease(text);
    return url;
}

volatile unsigned gSink;

void ReadTree(CFileHandle* folder, int depth) {
    if (depth > 16) return;
    CFileSystemIterator* iterator = folder->CreateFileIterator();
    if (!iterator) return;
    CFileHandle* entry = nullptr;
    bool isFolder = false;
    while (iterator->Next(entry, isFolder)) {
        if (isFolder) {
            ReadTree(entry, depth + 1);
        } else if (entry->OpenFileFork(kCFileDataFork, kCFilePermRead, false) != -1) {
            std::vector<char> buffer(65536);
            long long offset = 0;
            for (int rounds = 0; rounds < 64; ++rounds) {
                long long count = static_cast<long long>(buffer.size());
                const int status = entry->ReadFileFork(buffer.data(), &count, offset, kCFilePosFromStart);
                unsigned sum = 0;
                for (long long i = 0; i < count; ++i) sum += static_cast<unsigned char>(buffer[static_cast<std::size_t>(i)]);
                gSink = sum;
                if (status != 0 || count <= 0) break;
                offset += count;
            }
            entry->CloseFileFork(kCFileDataFork);
        }
        entry->Release();
    }
    delete iterator;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string archivePath = Folder() + "/input.zip";
    const int fd = open(archivePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) abort();
    for (std::size_t done = 0; done < size;) {
        const ssize_t wrote = write(fd, data + done, size - done);
        if (wrote <= 0) abort();
        done += static_cast<std::size_t>(wrote);
    }
    close(fd);

    const CFile archive(CString(archivePath.c_str(), -2, kCFStringEncodingUTF8), kCFURLPOSIXPathStyle);
    CFURLRef mount = URLFor(Folder() + "/m", true);
    if (CFileServer::GetFileServer()->CreateAndMountArchive(archive, mount)) {
        CFStringRef path = CFURLCopyFileSystemPath(mount, kCFURLPOSIXPathStyle);
        if (CFileHandle* root = CFileServer::GetFileServer()->ResolveFileReference(mount, path)) {
            ReadTree(root, 0);
            root->Release();
        }
        if (path) CFRelease(path);
        CFileServer::GetFileServer()->Unmount(mount);
    }
    CFRelease(mount);
    return 0;
}
