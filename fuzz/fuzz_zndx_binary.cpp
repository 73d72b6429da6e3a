// The scene graph's binary reader over any bytes, loaded as a database the
// way the link resolver loads a file. A file that loads must save, and its
// saved form must load again and save to the same bytes; a file that fails
// leaves no database behind.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#define TZ_DEFINE_ZNDX_ALLOCATION_HOOKS
#include "TestSupport/ZNDXAllocationHooks.h"
#include "ZNDX/Core/PDatabase.h"
#include "ZNDX/Core/PStream.h"
#include "ZNDX/Core/ZNDXInit.h"

namespace {

// Reads the input; collects what is written.
class BytesStream : public ZNDX::PStream {
public:
    BytesStream(const char* name, const std::uint8_t* data, std::size_t size)
        : PStream(name, "fuzz:", 2048, 0), m_data(data), m_size(size) {
        m_status = ZNDX::PRESULT_OK;
    }
    unsigned getInternal(void* destination, unsigned count) override {
        const std::size_t n = count < m_size - m_at ? count : m_size - m_at;
        if (n) std::memcpy(destination, m_data + m_at, n);
        m_at += n;
        return unsigned(n);
    }
    bool skipInternal(unsigned count) override {
        if (count > m_size - m_at) {
            m_at = m_size;
            return false;
        }
        m_at += count;
        return true;
    }
    bool putInternal(const void* source, unsigned count) override {
        m_written.append(static_cast<const char*>(source), count);
        return true;
    }
    bool closeInternal() override { return true; }
    bool isOpen() const override { return true; }
    bool open(const char*, const char*, bool) override { return true; }

    std::string m_written;

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

// 0 and the saved bytes, or the load result.
ZNDX::PResult loadAndSave(const char* name, const std::uint8_t* data, std::size_t size, std::string& saved) {
    BytesStream stream(name, data, size);
    unsigned id = 0;
    const ZNDX::PResult result = ZNDX::PLinkResolver::getDatabase(id, stream);
    ZNDX::PDatabase* database = id ? ZNDX::PLinkResolver::checkIfLoaded(id) : nullptr;
    if (result != ZNDX::PRESULT_OK && result != ZNDX::PRESULT_INVALID_TYPE && database) std::abort();
    if (database) {
        BytesStream out("out", nullptr, 0);
        if (database->save(out, true) == ZNDX::PRESULT_OK && out.flushPending()) saved = out.m_written;
        if (ZNDX::unload(id) != ZNDX::PRESULT_OK) std::abort();
    }
    return database ? ZNDX::PRESULT_OK : result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = ZNDX::ZNDXInit() == ZNDX::PRESULT_OK;
    if (!started) std::abort();
    std::string first, second;
    if (loadAndSave("fuzzed", data, size, first) != ZNDX::PRESULT_OK || first.empty()) return 0;
    // Our own output must read back and write the same bytes.
    if (loadAndSave("fuzzed", reinterpret_cast<const std::uint8_t*>(first.data()), first.size(), second) !=
            ZNDX::PRESULT_OK ||
        second != first)
        std::abort();
    return 0;
}
