// Feeds arbitrary bytes as the downloaded-content package table. A table is
// accepted only when its size is exactly 24 + 20N + 36F (N from its first
// word, F from byte 19 of the terminating record); an accepted table is
// walked whole: every archive record is found again by its name hash and
// every file-record look-up stays inside the table or answers none.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "dlc/DownloadedContentHandlerSteam.h"
#include "source/dlc/DlcTestSupport.h"

using namespace vorn;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

std::uint32_t u32(const std::uint8_t* bytes) {
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
           std::uint32_t(bytes[3]) << 24;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static dltest::FakeContentManager manager;
    // A copy of exactly the input's size, so that any read past it is seen.
    std::vector<std::uint8_t> table(data, data + size);
    const std::uint8_t* bytes = table.empty() ? nullptr : table.data();
    game::DownloadedContentHandlerConstructorSteam constructor("download", bytes, table.size());
    game::DownloadedContentHandlerSteam handler(manager, constructor);
    const VOerrno result = handler.initialise();

    // The rule, restated in 64 bits.
    bool valid = size >= 4;
    std::uint64_t n = 0, f = 0;
    if (valid) {
        n = u32(bytes);
        valid = size >= 24 + 20 * n;
    }
    if (valid) {
        f = bytes[4 + 20 * n + 19];
        valid = size == 24 + 20 * n + 36 * f;
    }
    check((result == VO_EOK) == valid);
    if (!valid) {
        check(result == VO_EINVAL);
        return 0;
    }
    check(handler.getNumArchiveRecords() == n && handler.getNumFileRecords() == f);
    const std::uint8_t* end = bytes + size;
    for (std::uint64_t i = 0; i < n; ++i) {
        const std::uint8_t* record = bytes + 4 + 20 * i;
        const std::uint8_t* found = handler.findArchiveRecord(u32(record));
        check(found && found <= record && u32(found) == u32(record));
        const std::uint8_t* file = handler.getFileRecord(record);
        if (record[19] >= f) {
            check(file == nullptr);
        } else {
            check(file == bytes + 24 + 20 * n + 36 * std::uint64_t(record[19]) && file + 36 <= end);
            (void)u32(file);
        }
    }
    return 0;
}
