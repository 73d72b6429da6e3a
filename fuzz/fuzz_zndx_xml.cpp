// The scene graph's XML reader over any bytes behind an XML declaration,
// loaded as a database the way the link resolver loads a file. A document
// that loads must save in both forms, and its saved text must load again and
// save to the same text and the same binary file (the input itself may hold
// values, such as NaN payloads, that the text form does not keep); a
// document that fails leaves no database behind.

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

// 0 with the saved text and binary, or the load result.
ZNDX::PResult loadAndSave(const std::string& input, std::string& text, std::string& binary) {
    BytesStream stream("fuzzed", reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
    unsigned id = 0;
    const ZNDX::PResult result = ZNDX::PLinkResolver::getDatabase(id, stream);
    ZNDX::PDatabase* database = id ? ZNDX::PLinkResolver::checkIfLoaded(id) : nullptr;
    if (result != ZNDX::PRESULT_OK && result != ZNDX::PRESULT_INVALID_TYPE && database) std::abort();
    if (database) {
        BytesStream outText("out", nullptr, 0), outBinary("out", nullptr, 0);
        if (database->save(outText, false) == ZNDX::PRESULT_OK && outText.flushPending()) text = outText.m_written;
        if (database->save(outBinary, true) == ZNDX::PRESULT_OK && outBinary.flushPending())
            binary = outBinary.m_written;
        if (ZNDX::unload(id) != ZNDX::PRESULT_OK) std::abort();
    }
    return database ? ZNDX::PRESULT_OK : result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = ZNDX::ZNDXInit() == ZNDX::PRESULT_OK;
    if (!started) std::abort();
    // Inputs that do not start as XML would be read by the binary reader.
    static const char kHead[] = "<?xml ";
    std::string input(kHead);
    input.append(reinterpret_cast<const char*>(data), size);
    if (size >= 5 && std::memcmp(data, "<?xml", 5) == 0) input.assign(reinterpret_cast<const char*>(data), size);
    std::string text, binary, text2, binary2, text3, binary3;
    if (loadAndSave(input, text, binary) != ZNDX::PRESULT_OK || text.empty()) return 0;
    // Our own text must read back and write the same text and binary.
    if (loadAndSave(text, text2, binary2) != ZNDX::PRESULT_OK || text2 != text || binary2.empty()) std::abort();
    if (loadAndSave(text2, text3, binary3) != ZNDX::PRESULT_OK || text3 != text || binary3 != binary2) std::abort();
    return 0;
}
