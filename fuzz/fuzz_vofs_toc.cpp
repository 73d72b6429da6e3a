// Tables of contents of packed archives (`vorn::VoFileSystem`) from outside.
// The first input byte picks the form (bits 0-1: 0 plain, 1 encrypted, 2 the
// two-part form) and whether the digest is written again before loading
// (bit 2), so that mutations reach the table checks instead of stopping at
// the digest. The rest is:
//   plain:     the TOC;
//   encrypted: a serialised "PUBK" public key (526 bytes), then the stored
//              TOC;
//   two-part:  the read-only part's size (u32, little-endian), the
//              read-only part, the writable part.
// A loaded TOC is walked whole (lists, children, duplicates, blocks,
// volumes, hash digests), every name is looked up by path, paths cut from
// the input are looked up, and a second copy of the TOC is applied to the
// first as a patch and taken off again. Every walk must end and every
// accessor stay within the TOC.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/cryptography/VoHashSHA256.h"
#include "core/cryptography/VoRSA.h"
#include "core/storage/VoFileSystem.h"
#include "external/vorn/source/core/storage/VoFileSystemTestSupport.h"

using namespace vorn;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Entry = VoFileSystemTocEntry;

vofstest::CountingPool& pool() {
    static vofstest::CountingPool s_pool;
    return s_pool;
}

std::uint32_t get32(const std::uint8_t* at) {
    std::uint32_t value;
    std::memcpy(&value, at, 4);
    return value;
}

void sealTwoPart(Bytes& ro, const Bytes& rw) {
    VoHashSHA256 hasher;
    hasher.add(ro.data(), 4);
    hasher.add(ro.data() + 36, ro.size() - 36);
    if (!rw.empty()) hasher.add(rw.data(), rw.size());
    VoHashSHA256::Digest digest{};
    hasher.getDigest(digest);
    std::memcpy(ro.data() + 4, digest.data, 32);
}

// Touches everything an entry reaches; the sum keeps the reads.
std::uint64_t touch(const VoFileSystem& fs, const Entry& entry) {
    std::uint64_t sum = fs.getSize(entry) + fs.getSizeInVolume(entry) + fs.getVolume(entry) + fs.getStart(entry);
    sum += fs.isTransformed(entry) + fs.isCacheable(entry) + fs.isDirectory(entry) + fs.isDuplicated(entry);
    const std::uint32_t blocks = fs.getNumBlocks(entry);
    for (std::uint32_t b = 0; b < blocks && b < 64; ++b) {
        sum += fs.getBlockStart(entry, b) + fs.getBlockSize(entry, b) + fs.getBlockTransformationType(entry, b);
    }
    if (blocks) sum += fs.getBlockRangeSize(entry, 0, blocks) + fs.getBlockStart(entry, blocks);
    const char* name = fs.getName(entry);
    if (name) sum += std::strlen(name);
    int duplicates = 0;
    for (const Entry* d = fs.getFirstDuplicateEntry(entry); d && duplicates < 64; d = fs.getNextDuplicateEntry(*d)) {
        sum += fs.getStart(*d);
        ++duplicates;
    }
    if (const Entry* close = fs.findClosestDuplicateEntry(entry, 0, 1000, fs.getVolume(entry))) sum += close->start;
    return sum;
}

// Walks lists and children to a bounded number of steps, collecting paths.
std::uint64_t walk(const VoFileSystem& fs, const Entry* entry, const std::string& prefix,
                   std::vector<std::string>& paths, int depth, int& budget) {
    std::uint64_t sum = 0;
    for (; entry && budget > 0; entry = fs.getNextSiblingEntry(*entry)) {
        --budget;
        sum += touch(fs, *entry);
        const char* name = fs.getName(*entry);
        const std::string path = prefix + (name ? name : "");
        if (paths.size() < 256) paths.push_back(path);
        if (fs.isDirectory(*entry) && depth < 16) {
            sum += walk(fs, fs.getFirstChildEntry(*entry), path + "/", paths, depth + 1, budget);
        }
    }
    return sum;
}

std::uint64_t explore(const VoFileSystem& fs, const std::uint8_t* data, std::size_t size) {
    std::uint64_t sum = 0;
    for (unsigned v = 0; v <= fs.getNumVolumes() && v < 64; ++v) {
        sum += fs.getVolumeSize(v) + fs.getVolumeDataOffset(v);
        if (const char* name = fs.getVolumeName(v)) sum += std::strlen(name);
    }
    unsigned char digest[32];
    for (std::uint64_t k = 0; k <= fs.getNumHashBlocks() && k < 64; ++k) {
        if (fs.getHashDigest(k, digest, sizeof digest) == VO_EOK) sum += digest[0];
    }
    std::vector<std::string> paths;
    int budget = 4096;
    sum += walk(fs, fs.getFirstRootEntry(), "", paths, 0, budget);
    for (const std::string& path : paths) {
        if (const Entry* found = fs.getEntryByPath(path.c_str())) sum += touch(fs, *found);
    }
    // Paths cut from the input itself.
    for (std::size_t at = 0; at + 1 < size && at < 4096; at += 97) {
        const std::size_t length = std::min<std::size_t>(data[at] % 32, size - at - 1);
        const std::string path(reinterpret_cast<const char*>(data + at + 1), length);
        if (const Entry* found = fs.getEntryByPath(path.c_str())) sum += touch(fs, *found);
    }
    const VoFileSystem* owner = nullptr;
    for (unsigned i = 0; i < 8; ++i) {
        if (const Entry* e = fs.getPatchedEntryAndFileSystemByIndex(i * 7919u, owner)) sum += touch(fs, *e);
    }
    return sum;
}

volatile std::uint64_t g_sink;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const unsigned form = data[0] & 3;
    const bool reseal = data[0] & 4;
    Bytes body(data + 1, data + size);
    VoRSAPublicKey key;
    VoFileSystem fs(pool(), key);
    VoFileSystem patch(pool(), key);
    VOerrno loaded = VO_EINVAL;
    Bytes copy, ro, rw;
    if (form == 0) {
        if (body.size() < 256) return 0;
        // The reader reads the TOC size the header gives: it must be there.
        const std::uint32_t tocSize = get32(body.data() + 100);
        if (tocSize > body.size()) return 0;
        if (reseal) vofstest::Reseal(body, tocSize);
        loaded = fs.processToc<false>(body.data());
        if (loaded == VO_EOK && patch.processToc<false>(body.data()) == VO_EOK) {
            if (fs.patch(patch, data[0] & 8) == VO_EOK) {
                g_sink = explore(fs, data, size);
                if (fs.unpatch() != VO_EOK) std::abort();
            }
        }
    } else if (form == 1) {
        if (body.size() < VoRSAPublicKey::kMaxSerialisedSize + 256) return 0;
        if (key.deserialise(body.data()) != VO_EOK) return 0;
        // Keys as archives use them: a long exponent only spends the run in
        // the big-number power, which is not this target's subject.
        if (std::abs(key.exponent.getBits()) > 32 || std::abs(key.modulus.getBits()) > 1024) return 0;
        const std::uint8_t* stored = body.data() + VoRSAPublicKey::kMaxSerialisedSize;
        const std::size_t storedSize = body.size() - VoRSAPublicKey::kMaxSerialisedSize;
        alignas(8) unsigned char header[256];
        if (VoFileSystem::decryptHeader(key, stored, header) != VO_EOK) return 0;
        if (!VoFileSystem::validHeader(header) || get32(header + 100) > storedSize) return 0;
        loaded = fs.processToc<true>(stored);
    } else {
        if (body.size() < 4) return 0;
        const std::uint32_t roSize = get32(body.data());
        if (roSize < 256 || roSize > body.size() - 4) return 0;
        ro.assign(body.begin() + 4, body.begin() + 4 + roSize);
        rw.assign(body.begin() + 4 + roSize, body.end());
        if (reseal) sealTwoPart(ro, rw);
        loaded = fs.processToc(ro.data(), static_cast<unsigned>(ro.size()), rw.data(), static_cast<unsigned>(rw.size()));
    }
    if (loaded == VO_EOK) {
        g_sink = explore(fs, data, size);
    } else if (fs.isLoaded() || fs.getFirstRootEntry()) {
        std::abort();  // a refused TOC leaves the reader empty
    }
    return 0;
}
