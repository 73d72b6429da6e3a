// Feeds arbitrary bytes to the resource reader of Windows executables. The
// reader maps files, so each input goes through a file in a private folder.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "Carbon/Win32/CWinResourceFile.h"

namespace {

const std::string& InputPath() {
    static const std::string path = [] {
        const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/winres-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) abort();
        return pattern + "/input.exe";
    }();
    return path;
}

}  // namespace

// Keeps the reads of the delivered bytes from being optimised away.
volatile unsigned gSink;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = InputPath();
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) abort();
    for (std::size_t done = 0; done < size;) {
        const ssize_t wrote = write(fd, data + done, size - done);
        if (wrote <= 0) abort();
        done += static_cast<std::size_t>(wrote);
    }
    close(fd);

    CWinResourceFile file;
    const CFile input(CString(path.c_str(), -2, kCFStringEncodingUTF8), kCFURLPOSIXPathStyle);
    if (file.LoadFile(input) != 0) {
        if (file.IsLoaded() || !file.GetResources().empty()) abort();
        return 0;
    }
    // Touch every byte the reader hands out, so ASan sees any bad range.
    unsigned sum = 0;
    for (const CWinResourceInfo& info : file.GetResources()) {
        const auto* bytes = static_cast<const std::uint8_t*>(file.GetResourceData(info));
        if (!bytes) continue;
        for (long long i = 0; i < info.GetSize(); ++i) sum += bytes[i];
        CWinResourceInfo found;
        if (!file.GetResourceInfo(info.GetID(), info.GetType(), found)) abort();
    }
    gSink = sum;
    return 0;
}
