#pragma once
// Walks a car tuning image (".ctf"): a version at byte 4, then entries whose
// presence depends only on that version. The image belongs to the caller.
// Every read is checked against the image's length: the first read that
// would leave the image (or a bad count, or a version this reader does not
// know) marks the reader failed, and later reads give their defaults without
// moving, so a builder can walk on and ask once at the end.

#include <cstdint>
#include <memory>

namespace vorn {
namespace vehiclePhysics {

// A graph as stored: a scalar (the spacing of its points) and the points.
struct CtfGraph {
    std::unique_ptr<float[]> points;
    std::int32_t count = 0;
    float scalar = 0.0f;
};

class CtfReader {
public:
    static constexpr std::int32_t kFirstEntryOffset = 8;
    static constexpr std::int32_t kNewestVersion = 46;

    CtfReader(char* data, int length);
    ~CtfReader() {}
    CtfReader(const CtfReader&) = delete;
    CtfReader& operator=(const CtfReader&) = delete;

    // Points the reader at another image.
    void init(char* data, int length);

    // Back to the first entry; clears a failure of an earlier walk (the
    // image's own faults are found again).
    void rewind();

    // Named lookup: every float entry whose key equals one of the names
    // (ignoring case) reports its value and offset; either output may be null.
    void setRequests(int count, const char** names, float* values, int* offsets);
    void clearRequests() { setRequests(0, nullptr, nullptr, nullptr); }

    // Entry readers; an entry is present when the version is at least
    // `firstVersion`. Absent entries give the default and do not move.
    float readFloat(const char* key, int firstVersion, float defaultValue);
    std::int32_t readInt(int firstVersion, std::int32_t defaultValue);
    bool readFlag(int firstVersion, bool defaultValue) { return readInt(firstVersion, defaultValue ? 1 : 0) != 0; }
    // A pointer into the image, or null when absent (or failed).
    const char* readString(int firstVersion);
    void skip(int firstVersion);
    // The graph, or null when absent (or failed); the caller owns it.
    std::unique_ptr<CtfGraph> read_graph(int firstVersion);
    // Marks the walk failed with `reason` at the cursor (the first one stays).
    void fail(const char* reason);

    bool failed() const { return m_failure != nullptr; }
    const char* failure() const { return m_failure; }
    std::int32_t failureOffset() const { return m_failureOffset; }
    std::int32_t version() const { return m_version; }
    std::int32_t cursor() const { return m_cursor; }
    std::int32_t length() const { return m_length; }
    const char* data() const { return m_data; }

private:
    bool take(std::int32_t size, const char* what);
    static unsigned filterBit(const char* name);
    bool mayBeRequested(const char* key, unsigned& bit) const;
    // The filter bit of each of the first requests, compared before their names.
    static constexpr std::int32_t kFilteredRequests = 64;

    std::int32_t m_requestCount;
    const char** m_requestNames;
    float* m_requestValues;
    std::int32_t* m_requestOffsets;
    char* m_data;
    std::int32_t m_length;
    std::int32_t m_cursor;
    std::int32_t m_version;
    const char* m_failure;
    std::int32_t m_failureOffset;
    std::uint64_t m_requestFilter[4];
    std::uint8_t m_requestBits[kFilteredRequests];
};

}  // namespace vehiclePhysics
}  // namespace vorn
