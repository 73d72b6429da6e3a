#include "VoHardwareSettingsLoader.h"

#include <cstdio>
#include <cstring>

#include "core/kernel/VoBuffer.h"
#include "core/kernel/VoLog.h"
#include "core/kernel/VoSingleton.h"
#include "core/kernel/VoStreamMemory.h"
#include "core/memory/VoIAllocPool.h"
#include "core/parallel/VoIWaitable.h"
#include "core/storage/VoStorageDeviceFS.h"
#include "core/storage/VoStorageManager.h"
#include "core/xml/VoXmlTextOrBinaryReader.h"
#include "core/xml/VoXmlWriter.h"
#include "global/VoGlobalStorageManager.h"
#include "hardware_settings/VoHardwareSettingsConfig.h"
#include "hardware_settings/VoHardwareSettingsDocument.h"
#include "Tovrash/OskelShell.h"

namespace voRacing {

using vorn::VOerrno;
using vorn::hardwareSettings::Config;
using vorn::hardwareSettings::Document;
using vorn::hardwareSettings::Info;
using vorn::hardwareSettings::Options;
using vorn::hardwareSettings::Restrictions;

char HardwareSettingsLoader::m_configName[64] = "hardware_settings_config.xml";
const char HardwareSettingsLoader::m_defaultConfigName[] = "hardware_settings_config.xml";

namespace {

constexpr unsigned long kXmlBufferSize = 768;
// The reader keeps a tag's raw text, and the writer turns a quote or an
// ampersand into an entity of up to six bytes: a reader this much larger
// takes back every tag the writer's buffer held.
constexpr unsigned long kXmlReadBufferSize = kXmlBufferSize * 6;
// A text that outgrows the document's save buffer gets a larger one, up to
// this many times the size; beyond that the file is left as it was.
constexpr std::uint64_t kSaveBufferGrowthLimit = 64;

using Path = vorn::VoStorageManager::Path;

// "%s/%s": inside "/hwsave/" this doubles the slash, which the storage
// manager accepts.
bool formPath(Path& path, const char* folder, const char* file) {
    char text[vorn::VoStorageManager::kPathCapacity];
    const int length = std::snprintf(text, sizeof text, "%s/%s", folder, file);
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof text) return false;
    path = text;
    return true;
}

VOerrno finish(const vorn::VoStorageOpRef& op) {
    if (!op) return vorn::voErrnoSilent(vorn::VO_ENOMEM);
    if (op->wait(vorn::VO_INFINITE) != vorn::VO_EOK) return vorn::voErrnoSilent(vorn::VO_EINPROGRESS);
    return op->m_result;
}

// The whole file with a zero byte behind it, from `pool`; the caller frees
// `buffer.data` when the result is VO_EOK.
VOerrno readText(vorn::VoIAllocPool& pool, const char* folder, const char* file, vorn::VoBuffer& buffer,
                 std::uint64_t& length) {
    vorn::VoStorageManager* storage = vorn::VoGlobalStorageManager::it();
    if (!storage) return vorn::voErrnoSilent(vorn::VO_ENXIO);
    Path path;
    if (!formPath(path, folder, file)) return vorn::voErrnoSilent(vorn::VO_ENAMETOOLONG);
    buffer = vorn::VoBuffer{};
    const VOerrno result =
        finish(storage->allocRead(path.c_str(), pool, buffer, 0, 0, vorn::VoFilePriority::low, 1, 16, ~0u));
    if (result != vorn::VO_EOK) {
        // A read that failed or is still running may hold a block: the block
        // of a running read stays with the device.
        if (buffer.data && result != vorn::VO_EINPROGRESS) pool.deallocate(buffer.data);
        buffer = vorn::VoBuffer{};
        return result;
    }
    length = buffer.size > 0 ? buffer.size - 1 : 0;
    if (buffer.data) buffer.data[length] = 0;
    return vorn::VO_EOK;
}

VOerrno readDocument(vorn::VoIAllocPool& pool, const vorn::VoBuffer& text, std::uint64_t length, Document& document) {
    vorn::VoStreamMemoryRO stream(text.data, length);
    vorn::VoXmlTextOrBinaryReader reader(stream, pool, kXmlReadBufferSize);
    return document.read(reader);
}

// Holds one mount of the storage manager and releases it on every way out.
class SaveMount {
public:
    SaveMount(const char* folder, vorn::VoIAllocPool* pool, bool writable) {
        m_storage = vorn::VoGlobalStorageManager::it();
        // Without the player's folder there is nothing to mount: the reads
        // fall back to the game's files and nothing is written.
        if (!m_storage || !pool || !folder || !*folder) return;
        vorn::VoStorageDeviceParamsFS params;
        params.pool = pool;
        params.rootPath = folder;
        params.absolute = true;
        if (m_storage->mount(HardwareSettingsLoader::kSaveMount, params, writable, false, m_mount, ~0u) !=
            vorn::VO_EOK)
            m_mount = nullptr;
    }
    virtual ~SaveMount() { release(); }
    SaveMount(const SaveMount&) = delete;
    SaveMount& operator=(const SaveMount&) = delete;

    bool mounted() const { return m_mount != nullptr; }
    VOerrno release() {
        if (!m_mount) return vorn::voErrnoSilent(vorn::VO_ENXIO);
        const VOerrno result = m_storage->unmount(m_mount, ~0u);
        m_mount = nullptr;
        return result;
    }

private:
    vorn::VoStorageManager* m_storage = nullptr;
    const vorn::VoStorageManager::Mount* m_mount = nullptr;
};

void logSeparator(vorn::VoLogWin* log) {
    log->printPlain("%s\n", "////////////////////////////////////////////////////////////////////////////////");
}

}  // namespace

HardwareSettingsLoader& HardwareSettingsLoader::it() { return vorn::VoSingleton<HardwareSettingsLoader>::it(); }

void HardwareSettingsLoader::setConfigName(const char* name) {
    vorn::voStrCopy(m_configName, name ? name : "", sizeof(m_configName));
}

void HardwareSettingsLoader::init(vorn::VoIAllocPool* pool, const char* folder) {
    m_pool = pool;
    if (!folder) return;
    char path[260];
    const int length = std::snprintf(path, sizeof path, "%s/%s", folder, "hardwaresettings/");
    // A path that does not fit is no folder: cut, it would name another one.
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof path) {
        m_folderPath = "";
        return;
    }
    m_folderPath = path;
    vorn::VoStorageManager* storage = vorn::VoGlobalStorageManager::it();
    SaveMount mount(folder, m_pool, true);
    if (!storage || !mount.mounted()) return;
    Path made;
    if (!formPath(made, kSaveMount, "hardwaresettings/")) return;
    if (finish(storage->exists(made.c_str(), ~0u)) != vorn::VO_EOK) finish(storage->mkdir(made.c_str(), ~0u));
}

VOerrno HardwareSettingsLoader::load(vorn::VoIAllocPool& pool, const char* folder, const char* file,
                                     Document& document) {
    vorn::VoBuffer text;
    std::uint64_t length = 0;
    if (VOerrno result = readText(pool, folder, file, text, length)) return result;
    // Read aside and taken only whole: a text that does not read leaves the
    // document as it was, so that the caller can fall back as for a missing
    // file.
    Document aside(document.getRootName(), document.getSaveBufferSize());
    aside.init(document.getPool());
    VOerrno result = aside.getRoot() ? readDocument(pool, text, length, aside) : vorn::voErrnoSilent(vorn::VO_ENXIO);
    if (result == vorn::VO_EOK) result = document.take(aside);
    pool.deallocate(text.data);
    return result;
}

VOerrno HardwareSettingsLoader::save(vorn::VoIAllocPool& pool, const char* folder, const char* file,
                                     Document& document) {
    const std::uint64_t initialSize = document.getSaveBufferSize();
    if (initialSize == 0) return vorn::voErrnoSilent(vorn::VO_EDOOFUS);
    vorn::VoStorageManager* storage = vorn::VoGlobalStorageManager::it();
    if (!storage) return vorn::voErrnoSilent(vorn::VO_ENXIO);
    Path path;
    if (!formPath(path, folder, file)) return vorn::voErrnoSilent(vorn::VO_ENAMETOOLONG);

    // Only a complete text with its terminator is written: a cut one would
    // replace the player's file with a document that no longer reads.
    for (std::uint64_t size = initialSize; size <= initialSize * kSaveBufferGrowthLimit; size *= 2) {
        auto* memory = static_cast<std::uint8_t*>(pool.allocate(static_cast<std::size_t>(size), 4));
        if (!memory) return vorn::voErrnoSilent(vorn::VO_ENOMEM);
        VOerrno written;
        {
            vorn::VoStreamMemory stream(memory, size);
            vorn::VoXmlWriter writer(stream, pool, kXmlBufferSize);
            written = document.write(writer);
        }
        if (written == vorn::VO_EOK) {
            const std::uint64_t length = strnlen(reinterpret_cast<const char*>(memory), size);
            vorn::VoBuffer buffer{memory, length};
            const VOerrno result =
                finish(storage->write(path.c_str(), buffer, length, vorn::VoFilePriority::low, true, ~0u));
            pool.deallocate(memory);
            return result;
        }
        pool.deallocate(memory);
        // Anything but a full buffer is the document's own error.
        if (written != vorn::VO_EOVERFLOW && written != vorn::VO_EIO) return written;
    }
    return vorn::voErrnoSilent(vorn::VO_ENOBUFS);
}

void HardwareSettingsLoader::load(bool loadUserSettings) {
    if (!m_pool) return;
    Config& config = vorn::VoSingleton<Config>::it();
    SaveMount mount(m_folderPath.c_str(), m_pool, false);

    bool haveSaved = false;
    if (loadUserSettings) {
        VOerrno result = load(*m_pool, kSaveMount, m_configName, config);
        if (result != vorn::VO_EOK && std::strcmp(m_configName, m_defaultConfigName) != 0) {
            setConfigName(m_defaultConfigName);
            result = load(*m_pool, kSaveMount, m_configName, config);
        }
        haveSaved = result == vorn::VO_EOK && config.getVersion() == kConfigVersion;
    }
    if (haveSaved) {
        m_usingDefaultConfig = false;
    } else if (load(*m_pool, kSystemFolder, m_configName, config) == vorn::VO_EOK) {
        m_usingDefaultConfig = true;
    }

    Restrictions& restrictions = vorn::VoSingleton<Restrictions>::it();
    if (load(*m_pool, kSaveMount, kRestrictionsFileName, restrictions) != vorn::VO_EOK)
        load(*m_pool, kSystemFolder, kRestrictionsFileName, restrictions);
    load(*m_pool, kSystemFolder, kOptionsFileName, Options::it());
}

VOerrno HardwareSettingsLoader::save() {
    if (!m_saveEnabled) return vorn::VO_EOK;
    if (!m_pool) return vorn::voErrnoSilent(vorn::VO_ENXIO);
    SaveMount mount(m_folderPath.c_str(), m_pool, true);
    // Write failures are not the caller's concern: the next save tries again.
    save(*m_pool, kSaveMount, m_configName, vorn::VoSingleton<Config>::it());
    save(*m_pool, kSaveMount, kInfoFileName, vorn::VoSingleton<Info>::it());
    const VOerrno result = mount.release();
    // The porting shell keeps its copy of the quality settings in the registry.
    Save_quality_ToRegistry();
    return result;
}

void HardwareSettingsLoader::generateRatings() {
    if (!m_pool) return;
    Restrictions ratings;
    ratings.init(m_pool);
    if (ratings.getRoot() && load(*m_pool, kSystemFolder, kRatingsFileName, ratings) == vorn::VO_EOK) {
        Info& info = vorn::VoSingleton<Info>::it();
        ratings.restrict(info, &info);
    }
    ratings.init(nullptr);
}

void HardwareSettingsLoader::dumpHardwareSettingsToDebugLogger() {
    vorn::VoLogWin* log = vorn::VoSingleton<vorn::VoLogWin*>::it();
    if (!log) return;
    SaveMount mount(m_folderPath.c_str(), m_pool, false);
    const auto printFile = [&](const char* file) {
        if (!m_pool) return;
        vorn::VoBuffer text;
        std::uint64_t length = 0;
        if (readText(*m_pool, kSaveMount, file, text, length) != vorn::VO_EOK) return;
        log->printBuffer(text.data, static_cast<std::size_t>(strnlen(reinterpret_cast<char*>(text.data), length)));
        m_pool->deallocate(text.data);
    };
    log->printPlain("\n");
    logSeparator(log);
    log->printPlain("// Hardware Info\n");
    logSeparator(log);
    printFile(kInfoFileName);
    log->printPlain("\n");
    logSeparator(log);
    log->printPlain("\n");
    logSeparator(log);
    log->printPlain("// Hardware Config\n");
    logSeparator(log);
    printFile(m_configName);
    log->printPlain("\n");
    logSeparator(log);
    log->printPlain("\n");
}

}  // namespace voRacing
