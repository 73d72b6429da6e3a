// The scene graph's inflate stream over any bytes, read through the filter
// in pieces whose size the first input byte picks. Whenever zlib decodes the
// same gzip members without error, the stream must deliver exactly zlib's
// bytes with status 0; whatever the input, it never delivers more than the
// members' length fields allow or reads outside its buffers.

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#define TZ_DEFINE_ZNDX_ALLOCATION_HOOKS
#include "TestSupport/ZNDXAllocationHooks.h"
#include "ZNDX/Core/PInflateStream.h"
#include "ZNDX/Core/PMemoryStream.h"


namespace {

constexpr std::size_t kMostOutput = 8 << 20;

// zlib's reading of the members as the stream reads them: after a member,
// input that does not begin with 0x1F ends the data. False on any error.
bool zlibDecode(const unsigned char* data, std::size_t size, std::string& out) {
    std::size_t at = 0;
    std::vector<unsigned char> buffer(65536);
    do {
        z_stream z{};
        if (inflateInit2(&z, 31) != Z_OK) return false;
        z.next_in = const_cast<unsigned char*>(data + at);
        z.avail_in = uInt(size - at);
        int result = Z_OK;
        while (result == Z_OK) {
            z.next_out = buffer.data();
            z.avail_out = uInt(buffer.size());
            result = inflate(&z, Z_NO_FLUSH);
            out.append(reinterpret_cast<char*>(buffer.data()), buffer.size() - z.avail_out);
            if (out.size() > kMostOutput) result = Z_MEM_ERROR;
        }
        at = size - z.avail_in;
        inflateEnd(&z);
        if (result != Z_STREAM_END) return false;
    } while (at < size && data[at] == 0x1F);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    static const unsigned kPieces[] = {1, 7, 100, 2048, 4096, 7500, 40960, 65536};
    const unsigned piece = kPieces[data[0] & 7];
    ++data;
    --size;
    char name[64];
    std::snprintf(name, sizeof name, "(%llx:%zu)", (unsigned long long)(std::uintptr_t)(size ? data : (const std::uint8_t*)"x"),
                  size);
    ZNDX::PStream* source = ZNDX::PMemoryStream::create(name, "memory", true);
    ZNDX::PStream* stream = ZNDX::PInflateStream::create(source);
    if (!stream) {
        ZNDX::PStream::closeAndDestroy(source);
        return 0;
    }
    const bool wrapped = stream != source;
    std::string ours;
    std::vector<char> buffer(piece);
    while (unsigned n = stream->get(buffer.data(), piece)) {
        ours.append(buffer.data(), n);
        if (ours.size() > kMostOutput) break;
    }
    const ZNDX::PResult status = stream->getStatus();
    ZNDX::PStream::closeAndDestroy(stream);
    if (!wrapped || ours.size() > kMostOutput) return 0;
    std::string theirs;
    if (zlibDecode(data, size, theirs)) {
        if (status != 0 || ours != theirs) {
            std::fprintf(stderr, "zlib decodes %zu bytes, the stream %zu with status %u\n", theirs.size(),
                         ours.size(), status);
            std::abort();
        }
    }
    return 0;
}
