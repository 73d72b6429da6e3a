#include "core/locale/VoLanguageString.h"

#include <atomic>
#include <cstring>
#include <new>

#include "Tovrash/CRT.h"
#include "core/dataset/VoDataSetManager.h"
#include "core/dataset/VoIDataSetDataPackage.h"
#include "core/kernel/VoStreamMemory.h"
#include "core/kernel/VoString.h"

namespace vorn {
namespace {

std::atomic<VoLanguageStringOverride> gOverride{nullptr};

constexpr std::uint32_t tag(const char (&text)[5]) {
    return std::uint32_t(std::uint8_t(text[0])) << 24 | std::uint32_t(std::uint8_t(text[1])) << 16 |
           std::uint32_t(std::uint8_t(text[2])) << 8 | std::uint32_t(std::uint8_t(text[3]));
}

// A failed read leaves 0 and is recorded by the stream.
std::uint32_t readU32(VoIStream& stream) {
    std::uint8_t bytes[4] = {0, 0, 0, 0};
    if (stream.read(bytes, 4) != VO_EOK) return 0;
    return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 | bytes[3];
}

std::uint64_t remaining(const VoIStream& stream) {
    const std::uint64_t size = stream.getSize(), position = stream.getPosition();
    return size > position ? size - position : 0;
}

}  // namespace

void voLanguageStringOverrideSet(VoLanguageStringOverride function) { gOverride.store(function); }
VoLanguageStringOverride voLanguageStringOverrideGet() { return gOverride.load(); }

std::uint32_t voLanguageStringHash(const char* identifier, std::uint32_t seed, std::uint32_t multiplier) {
    std::uint32_t h = seed;
    for (const char* c = identifier; *c; ++c) h = h * multiplier + std::uint32_t(std::int32_t(std::int8_t(*c)));
    return h;
}

VOerrno VoLanguageStringHashMapFileReader::readFile(VoIStream& stream) {
    VoErrnoCatch caught;
    stream.reset();
    void* record = m_pool.allocate(sizeof(VoLanguageStringData), 8);
    if (!record) {
        m_data = nullptr;
        return voErrnoSilent(VO_ENOMEM);
    }
    m_data = new (record) VoLanguageStringData(m_pool);
    VOerrno result = readChunks(stream);
    if (result == VO_EOK) result = caught.m_errno;
    // Whatever was read of a bad file must not be looked up.
    if (result != VO_EOK) m_data->m_bucketCount = 0;
    return result;
}

// Every count and offset is checked against the bytes the file really has
// before anything is reserved or looked up through it.
VOerrno VoLanguageStringHashMapFileReader::readChunks(VoIStream& stream) {
    VoLanguageStringData& data = *m_data;
    if (readU32(stream) != tag("LNGT")) return voErrnoSilent(VO_EFTYPE);
    readU32(stream);
    if (readU32(stream) != tag("HSHS")) return voErrnoSilent(VO_EFTYPE);
    readU32(stream);
    const std::uint32_t bucketCount = readU32(stream);
    data.m_seed = readU32(stream);
    data.m_multiplier = readU32(stream);

    if (readU32(stream) != tag("HSHT")) return voErrnoSilent(VO_EFTYPE);
    readU32(stream);
    if (std::uint64_t(bucketCount) * 8 > remaining(stream)) return voErrnoSilent(VO_EOVERFLOW);
    if (VOerrno reserved = data.m_buckets.reserve(bucketCount)) return reserved;
    for (std::uint32_t i = 0; i < bucketCount; ++i) {
        VoLanguageStringBucket bucket;
        bucket.first = readU32(stream);
        bucket.count = readU32(stream);
        if (VOerrno pushed = data.m_buckets.pushBack(bucket)) return pushed;
    }

    if (readU32(stream) != tag("SIDA")) return voErrnoSilent(VO_EFTYPE);
    readU32(stream);
    const std::uint32_t count = readU32(stream);
    if (std::uint64_t(count) * 8 > remaining(stream)) return voErrnoSilent(VO_EOVERFLOW);
    if (VOerrno reserved = data.m_entries.reserve(count)) return reserved;
    for (std::uint32_t i = 0; i < count; ++i) {
        VoLanguageStringEntry entry;
        entry.identifierOffset = readU32(stream);
        entry.textOffset = readU32(stream);
        if (VOerrno pushed = data.m_entries.pushBack(entry)) return pushed;
    }
    data.m_identifierCount = count;

    if (readU32(stream) != tag("SIDB")) return voErrnoSilent(VO_EFTYPE);
    const std::uint32_t identifierLength = readU32(stream);
    if (identifierLength > remaining(stream)) return voErrnoSilent(VO_EOVERFLOW);
    if (identifierLength) {
        data.m_identifierBlob = static_cast<char*>(m_pool.allocate(identifierLength, 1));
        if (!data.m_identifierBlob) return voErrnoSilent(VO_ENOMEM);
        data.m_identifierBlobLength = identifierLength;
        if (VOerrno read = stream.read(data.m_identifierBlob, identifierLength)) return read;
    }

    if (readU32(stream) != tag("LNGB")) return voErrnoSilent(VO_EFTYPE);
    const std::uint32_t textLength = readU32(stream);
    if (textLength > remaining(stream)) return voErrnoSilent(VO_EOVERFLOW);
    if (textLength) {
        data.m_textBlob = static_cast<char*>(m_pool.allocate(textLength, 1));
        if (!data.m_textBlob) return voErrnoSilent(VO_ENOMEM);
        data.m_textBlobLength = textLength;
        if (VOerrno read = stream.read(data.m_textBlob, textLength)) return read;
    }

    // Strings that start inside a blob must end inside it.
    if (identifierLength && data.m_identifierBlob[identifierLength - 1] != 0) return voErrnoSilent(VO_EFTYPE);
    if (textLength && data.m_textBlob[textLength - 1] != 0) return voErrnoSilent(VO_EFTYPE);
    for (const VoLanguageStringEntry& entry : data.m_entries)
        if (entry.identifierOffset >= identifierLength || entry.textOffset >= textLength)
            return voErrnoSilent(VO_EFTYPE);
    for (const VoLanguageStringBucket& bucket : data.m_buckets)
        if (bucket.count && std::uint64_t(bucket.first) + bucket.count > count) return voErrnoSilent(VO_EFTYPE);
    data.m_bucketCount = bucketCount;
    return VO_EOK;
}

const char* VoLanguageStringTable::find(const char* identifier) const {
    if (!identifier) return nullptr;
    if (VoLanguageStringOverride override = voLanguageStringOverrideGet())
        if (const char* text = override(identifier)) return text;
    if (!m_data || m_data->m_bucketCount == 0) return nullptr;
    const std::uint32_t h = voLanguageStringHash(identifier, m_data->m_seed, m_data->m_multiplier);
    const VoLanguageStringBucket& bucket = m_data->m_buckets[h % m_data->m_bucketCount];
    for (std::uint32_t i = 0; i < bucket.count; ++i) {
        const VoLanguageStringEntry& entry = m_data->m_entries[std::uint64_t(bucket.first) + i];
        if (std::strcmp(identifier, m_data->m_identifierBlob + entry.identifierOffset) == 0)
            return m_data->m_textBlob + entry.textOffset;
    }
    return nullptr;
}

void VoLanguageStringFileHandler::release() {
    if (m_table) {
        m_table->~VoLanguageStringTable();
        m_pool.deallocate(m_table);
        m_table = nullptr;
    }
    if (m_reader) {
        if (VoLanguageStringData* data = m_reader->getData()) {
            if (data->m_identifierBlob) m_pool.deallocate(data->m_identifierBlob);
            if (data->m_textBlob) m_pool.deallocate(data->m_textBlob);
            data->~VoLanguageStringData();
            m_pool.deallocate(data);
        }
        m_reader->~VoLanguageStringHashMapFileReader();
        m_pool.deallocate(m_reader);
        m_reader = nullptr;
    }
}

VOerrno VoLanguageStringFileHandler::readFile(VoIStream& stream) {
    release();
    void* reader = m_pool.allocate(sizeof(VoLanguageStringHashMapFileReader), 8);
    if (!reader) return VO_ENOMEM;
    m_reader = new (reader) VoLanguageStringHashMapFileReader(m_pool);
    const VOerrno result = m_reader->readFile(stream);
    void* table = m_pool.allocate(sizeof(VoLanguageStringTable), 8);
    if (!table) return VO_ENOMEM;
    m_table = new (table) VoLanguageStringTable(m_reader->getData());
    return result;
}

VoLanguageStringFileManager::~VoLanguageStringFileManager() {
    for (FileHandlerInfo& info : m_files) {
        info.handler->~VoLanguageStringFileHandler();
        m_pool.deallocate(info.handler);
    }
}

VOerrno VoLanguageStringFileManager::addLanguageFile(VoIStream& stream, std::uint32_t priority, bool flag) {
    void* memory = m_pool.allocate(sizeof(VoLanguageStringFileHandler), 8);
    if (!memory) return VO_ENOMEM;
    VoLanguageStringFileHandler* handler = new (memory) VoLanguageStringFileHandler(m_pool);
    VOerrno result = handler->readFile(stream);
    if (result == VO_EOK) result = m_files.pushFront(FileHandlerInfo{handler, priority, flag});
    if (result != VO_EOK) {
        handler->~VoLanguageStringFileHandler();
        m_pool.deallocate(memory);
        return result;
    }
    // Equal priorities come out reversed: the order the game has always had.
    VoListImpl::sort(m_files.begin(), m_files.end(),
                     [](const FileHandlerInfo& a, const FileHandlerInfo& b) { return a.priority > b.priority; });
    return VO_EOK;
}

void VoLanguageStringFileManager::parsePackageParameters(const char* parameters, std::uint32_t& priority,
                                                         bool& flag) {
    priority = 0;
    flag = false;
    char text[16];
    voStrCopy(text, parameters ? parameters : "", sizeof text);
    char* context = nullptr;
    if (const char* first = Tovrash::strtok_s(text, ",", &context)) {
        priority = static_cast<std::uint32_t>(voStrToUL(first, nullptr, 0));
        if (const char* second = Tovrash::strtok_s(nullptr, ",", &context)) flag = voStrToUL(second, nullptr, 0) != 0;
    }
}

VOerrno VoLanguageStringFileManager::addLanguagePackage(const VoBufferRO& file, const char* parameters) {
    VoStreamMemoryRO stream(file);
    std::uint32_t priority = 0;
    bool flag = false;
    parsePackageParameters(parameters, priority, flag);
    return addLanguageFile(stream, priority, flag);
}

const char* VoLanguageStringFileManager::find(const char* identifier) const {
    for (const FileHandlerInfo& info : m_files)
        if (const char* text = info.handler->find(identifier)) return text;
    return nullptr;
}

VoLanguageDataManager::VoLanguageDataManager(VoIAllocPool& pool)
    : VoLanguageStringFileManager(pool), VoIDataSetDataProcessor(VoGlobalDataSetManager::it(), c_processorName) {}

VOerrno VoLanguageDataManager::process(VoIDataSetDataPackage& package) {
    if (package.isTypeId(VoDataSetDataPackageBinary::s_typeId)) {
        auto& binary = static_cast<VoDataSetDataPackageBinary&>(package);
        const VOerrno result = addLanguagePackage(binary.getData(), binary.getUserData());
        // A file that failed to read is dropped; its buffer goes back too.
        binary.releaseBuffer();
        return result;
    }
    if (package.isTypeId(VoDataSetDataPackageError::s_typeId))
        return static_cast<VoDataSetDataPackageError&>(package).getError();
    return VO_EPERM;
}

}  // namespace vorn
