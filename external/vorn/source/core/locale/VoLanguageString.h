#pragma once
// Compiled language string files: a hash table of identifiers and a blob of
// UTF-8 texts. Look-ups return pointers into the loaded blob.

#include <cstdint>

#include "core/dataset/VoIDataSetDataProcessor.h"
#include "core/kernel/VoArray.h"
#include "core/kernel/VoBuffer.h"
#include "core/kernel/VoErrno.h"
#include "core/kernel/VoIStream.h"
#include "core/kernel/VoList.h"
#include "core/memory/VoIAllocPool.h"

namespace vorn {

// The porting layer's overrides of game strings: text for an identifier, or
// null. Installed by the porting shell; null asks nobody.
using VoLanguageStringOverride = const char* (*)(const char* identifier);
void voLanguageStringOverrideSet(VoLanguageStringOverride function);
VoLanguageStringOverride voLanguageStringOverrideGet();

// The identifier hash of the files: h = h * multiplier + c over signed bytes.
std::uint32_t voLanguageStringHash(const char* identifier, std::uint32_t seed, std::uint32_t multiplier);

struct VoLanguageStringBucket {
    std::uint32_t first;  // index into the identifier array
    std::uint32_t count;  // 0: empty
};

struct VoLanguageStringEntry {
    std::uint32_t identifierOffset;  // into the identifier blob
    std::uint32_t textOffset;        // into the text blob
};

// One loaded file. The blobs belong to the file handler.
class VoLanguageStringData {
public:
    explicit VoLanguageStringData(VoIAllocPool& pool) : m_buckets(pool), m_entries(pool) {}
    ~VoLanguageStringData() = default;

    std::uint32_t m_bucketCount = 0;
    std::uint32_t m_seed = 0;
    std::uint32_t m_multiplier = 0;
    VoArray<VoLanguageStringBucket> m_buckets;
    VoArray<VoLanguageStringEntry> m_entries;
    char* m_identifierBlob = nullptr;
    std::uint32_t m_identifierBlobLength = 0;
    char* m_textBlob = nullptr;
    std::uint32_t m_textBlobLength = 0;
    std::uint32_t m_identifierCount = 0;
};

class VoLanguageStringHashMapFileReader {
public:
    explicit VoLanguageStringHashMapFileReader(VoIAllocPool& pool) : m_pool(pool) {}

    // Reads one file from the start of the stream into new data from the
    // pool. VO_EFTYPE for a wrong tag or a count or offset that does not fit
    // the file, VO_EOVERFLOW for a short file, VO_ENOMEM. After a failure
    // the data (if any) answers no look-up.
    VOerrno readFile(VoIStream& stream);
    VoLanguageStringData* getData() const { return m_data; }

private:
    VOerrno readChunks(VoIStream& stream);

    VoIAllocPool& m_pool;
    VoLanguageStringData* m_data = nullptr;
};

class VoLanguageStringTable {
public:
    explicit VoLanguageStringTable(const VoLanguageStringData* data) : m_data(data) {}
    // The text, or null.
    const char* find(const char* identifier) const;

private:
    const VoLanguageStringData* m_data;
};

class VoLanguageStringHandler {
public:
    virtual ~VoLanguageStringHandler() = default;
    virtual const char* find(const char* identifier) const = 0;
};

class VoLanguageStringFileHandler : public VoLanguageStringHandler {
public:
    explicit VoLanguageStringFileHandler(VoIAllocPool& pool) : m_pool(pool) {}
    ~VoLanguageStringFileHandler() override { release(); }
    VoLanguageStringFileHandler(const VoLanguageStringFileHandler&) = delete;
    VoLanguageStringFileHandler& operator=(const VoLanguageStringFileHandler&) = delete;

    // Drops what was loaded, then reads the stream; the reader's result.
    VOerrno readFile(VoIStream& stream);
    const char* find(const char* identifier) const override { return m_table ? m_table->find(identifier) : nullptr; }

private:
    void release();

    VoIAllocPool& m_pool;
    VoLanguageStringHashMapFileReader* m_reader = nullptr;
    VoLanguageStringTable* m_table = nullptr;
};

// The loaded files, greatest priority asked first.
class VoLanguageStringFileManager : public VoLanguageStringHandler {
public:
    struct FileHandlerInfo {
        VoLanguageStringFileHandler* handler;
        std::uint32_t priority;
        bool flag;
    };

    explicit VoLanguageStringFileManager(VoIAllocPool& pool) : m_pool(pool), m_files(pool) {}
    ~VoLanguageStringFileManager() override;
    VoLanguageStringFileManager(const VoLanguageStringFileManager&) = delete;
    VoLanguageStringFileManager& operator=(const VoLanguageStringFileManager&) = delete;

    // A file that fails to read is not added.
    VOerrno addLanguageFile(VoIStream& stream, std::uint32_t priority, bool flag);
    // What a binary language package of a data set brings: the file in
    // memory and its parameter text "priority[,flag]".
    VOerrno addLanguagePackage(const VoBufferRO& file, const char* parameters);
    // "priority[,flag]" (at most 15 characters are read): the priority in C
    // notation (0 when absent), the flag non-zero for true.
    static void parsePackageParameters(const char* parameters, std::uint32_t& priority, bool& flag);
    const char* find(const char* identifier) const override;

    const VoList<FileHandlerInfo>& getFiles() const { return m_files; }

protected:
    VoIAllocPool& m_pool;
    VoList<FileHandlerInfo> m_files;
};

// The data-set processor "LanguageDataManager": every binary package it is
// handed is one language file, its user data the text "priority[,flag]".
class VoLanguageDataManager : public VoLanguageStringFileManager, public VoIDataSetDataProcessor {
public:
    static constexpr const char* c_processorName = "LanguageDataManager";

    // Registers with the process-wide data-set manager, if there is one.
    explicit VoLanguageDataManager(VoIAllocPool& pool);
    ~VoLanguageDataManager() override = default;

    // Binary: adds the file and frees the package's buffer either way.
    // Error: the error carried. Anything else: VO_EPERM.
    VOerrno process(VoIDataSetDataPackage& package) override;
};

}  // namespace vorn
