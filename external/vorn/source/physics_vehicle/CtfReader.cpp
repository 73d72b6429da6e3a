#include "physics_vehicle/CtfReader.h"

#include <cstring>
#include <new>

#include "physics_vehicle/VehicleDataText.h"

namespace vorn {
namespace vehiclePhysics {

CtfReader::CtfReader(char* data, int length)
    : m_requestCount(0), m_requestNames(nullptr), m_requestValues(nullptr), m_requestOffsets(nullptr), m_requestFilter() {
    init(data, length);
}

void CtfReader::init(char* data, int length) {
    clearRequests();
    m_data = data;
    m_length = length;
    m_version = 0;
    if (data != nullptr && length >= kFirstEntryOffset) m_version = loadInt32(data + 4);
    rewind();
}

void CtfReader::rewind() {
    m_cursor = kFirstEntryOffset;
    m_failure = nullptr;
    m_failureOffset = 0;
    if (m_data == nullptr || m_length < kFirstEntryOffset)
        fail("the image is shorter than its 8-byte header");
    else if (m_version < 0 || m_version > kNewestVersion)
        fail("the version is outside 0 to 46");
}

void CtfReader::setRequests(int count, const char** names, float* values, int* offsets) {
    m_requestCount = count > 0 && names != nullptr ? count : 0;
    m_requestNames = m_requestCount ? names : nullptr;
    m_requestValues = m_requestCount ? values : nullptr;
    m_requestOffsets = m_requestCount ? offsets : nullptr;
    for (std::uint64_t& word : m_requestFilter) word = 0;
    for (std::int32_t i = 0; i < m_requestCount; ++i)
        if (m_requestNames[i] != nullptr) {
            const unsigned bit = filterBit(m_requestNames[i]);
            m_requestFilter[bit / 64] |= std::uint64_t{1} << (bit % 64);
            if (i < kFilteredRequests) m_requestBits[i] = static_cast<std::uint8_t>(bit);
        }
}

// Case-folded first two letters: a key whose bit no request set needs no
// comparison with each of them.
unsigned CtfReader::filterBit(const char* name) {
    const unsigned first = static_cast<unsigned char>(name[0] | 0x20);
    const unsigned second = name[0] != 0 ? static_cast<unsigned char>(name[1] | 0x20) : 0u;
    return (first * 31u + second) & 255u;
}

bool CtfReader::mayBeRequested(const char* key, unsigned& bit) const {
    bit = filterBit(key);
    return (m_requestFilter[bit / 64] >> (bit % 64)) & 1u;
}

void CtfReader::fail(const char* reason) {
    if (m_failure != nullptr) return;
    m_failure = reason;
    m_failureOffset = m_cursor;
}

bool CtfReader::take(std::int32_t size, const char* what) {
    if (m_failure != nullptr) return false;
    if (size > m_length - m_cursor) {
        fail(what);
        return false;
    }
    return true;
}

float CtfReader::readFloat(const char* key, int firstVersion, float defaultValue) {
    if (m_version < firstVersion || !take(4, "the image ends inside a float entry")) return defaultValue;
    const float value = loadFloat(m_data + m_cursor);
    unsigned bit;
    if (key != nullptr && m_requestCount > 0 && mayBeRequested(key, bit)) {
        for (std::int32_t i = 0; i < m_requestCount; ++i) {
            const char* name = m_requestNames[i];
            if (i < kFilteredRequests && m_requestBits[i] != bit) continue;
            if (name == nullptr || !sameKey(key, name)) continue;
            if (m_requestValues) m_requestValues[i] = value;
            if (m_requestOffsets) m_requestOffsets[i] = m_cursor;
        }
    }
    m_cursor += 4;
    return value;
}

std::int32_t CtfReader::readInt(int firstVersion, std::int32_t defaultValue) {
    if (m_version < firstVersion || !take(4, "the image ends inside an integer entry")) return defaultValue;
    const std::int32_t value = loadInt32(m_data + m_cursor);
    m_cursor += 4;
    return value;
}

const char* CtfReader::readString(int firstVersion) {
    if (m_version < firstVersion || m_failure != nullptr) return nullptr;
    const void* end = std::memchr(m_data + m_cursor, 0, static_cast<std::size_t>(m_length - m_cursor));
    if (end == nullptr) {
        fail("a text runs to the end of the image without its terminating zero");
        return nullptr;
    }
    const char* text = m_data + m_cursor;
    m_cursor += static_cast<std::int32_t>(static_cast<const char*>(end) - text) + 1;
    return text;
}

void CtfReader::skip(int firstVersion) {
    if (m_version < firstVersion || !take(4, "the image ends inside a skipped entry")) return;
    m_cursor += 4;
}

std::unique_ptr<CtfGraph> CtfReader::read_graph(int firstVersion) {
    if (m_version < firstVersion || !take(8, "the image ends inside a graph's header")) return nullptr;
    const std::int32_t count = loadInt32(m_data + m_cursor);
    if (count < 0) {
        fail("a graph's point count is negative");
        return nullptr;
    }
    // The points must lie in the image before anything is allocated for them.
    if (count > (m_length - m_cursor - 8) / 4) {
        fail("a graph's points run past the end of the image");
        return nullptr;
    }
    std::unique_ptr<CtfGraph> graph(new (std::nothrow) CtfGraph);
    if (graph) graph->points.reset(new (std::nothrow) float[count > 0 ? count : 1]);
    if (!graph || !graph->points) {
        fail("no memory for a graph's points");
        return nullptr;
    }
    m_cursor += 4;
    graph->count = count;
    graph->scalar = readFloat("", 0, 0.0f);
    for (std::int32_t i = 0; i < count; ++i) graph->points[i] = readFloat("", 0, 0.0f);
    return graph;
}

}  // namespace vehiclePhysics
}  // namespace vorn
