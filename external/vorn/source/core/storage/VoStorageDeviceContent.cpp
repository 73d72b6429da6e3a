#include "core/storage/VoStorageDeviceContent.h"

#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "Tovrash/WinBase.h"
#include "core/parallel/VoWorkerSet.h"
#include "core/storage/VoContentFileReader.h"
#include "core/storage/VoContentManager.h"
#include "core/storage/VoStorageDirectory.h"

namespace vorn {
namespace {

constexpr std::uint32_t kRetryIntervalMs = 20;
// The reader takes 32-bit sizes: larger reads go in pieces.
constexpr std::uint64_t kReadPiece = 0x40000000;

// x raised to a multiple of the power of two g; false when it overflows.
bool padUp(std::uint64_t x, std::uint64_t g, std::uint64_t& out) {
    if (x > std::numeric_limits<std::uint64_t>::max() - (g - 1)) return false;
    out = (x + g - 1) & ~(g - 1);
    return true;
}

}  // namespace

// ---- jobs -----------------------------------------------------------------------------

VoStorageDeviceContent::IJob::IJob(VoContentManager& manager, VoIAllocPool& pool, const VoStorageOpRef& op,
                                   std::uint32_t pathType, const char* path)
    : m_manager(&manager), m_pool(&pool), m_op(op), m_pathType(pathType), m_path(path ? path : "") {}

VoStorageDeviceContent::IJob::~IJob() { destroyReader(m_reader.exchange(nullptr)); }

void VoStorageDeviceContent::IJob::destroyReader(VoContentFileReader* reader) {
    if (!reader) return;
    reader->~VoContentFileReader();
    m_pool->deallocate(reader);
}

void VoStorageDeviceContent::IJob::finish(VOerrno result, std::uint64_t bytes) {
    VoStorageOpRef op = m_op;
    m_op = nullptr;
    if (op) op->complete(result, bytes);
    // `op` goes last: it may be all that kept this job alive.
}

void VoStorageDeviceContent::IJob::abandon(VOerrno result) { finish(voErrnoSilent(result), 0); }

VOerrno VoStorageDeviceContent::IJob::stripContentID(VoStringBase& path, VoContentID& id) const {
    return stripContentID(path, id, m_pathType, m_manager);
}

VOerrno VoStorageDeviceContent::IJob::stripContentID(VoStringBase& path, VoContentID& id, std::uint32_t pathType,
                                                     const VoContentManager* manager) {
    char* text = path.getBuffer();
    char* at = text ? std::strrchr(text, '@') : nullptr;
    if (at) {
        *at = 0;
        const char* rest = at + 1;
        if (*rest) {
            // The id's own text ends where the path does.
            const std::uint32_t length = voStrSize(rest);
            if (VoContentID::read(rest, length, id) < 0) return VO_EINVAL;
            return VO_EOK;
        }
    }
    if (pathType == VoStorageDeviceParamsContent::PathTypeDisc && manager) return manager->getDiscContentID(id);
    return voErrnoSilent(VO_EINVAL);
}

bool VoStorageDeviceContent::IJob::start(VoContentID& id) {
    if (isCancelled()) {
        finish(voErrnoSilent(VO_ECANCELED), 0);
        return false;
    }
    if (VOerrno result = stripContentID(m_path, id)) {
        finish(result, 0);
        return false;
    }
    return true;
}

VoContentFileReader* VoStorageDeviceContent::IJob::openReader(const VoContentID& id) {
    void* memory = m_pool->allocate(sizeof(VoContentFileReader), alignof(VoContentFileReader));
    if (!memory) {
        finish(voErrnoSilent(VO_ENOMEM), 0);
        return nullptr;
    }
    auto* reader = new (memory) VoContentFileReader(*m_manager, id, kRetryIntervalMs);
    VoStringStatic<260u> path(m_path);
    path.replace("/", "\\");
    if (VOerrno result = reader->open(path.c_str(), 0)) {
        destroyReader(reader);
        finish(result, 0);
        return nullptr;
    }
    return reader;
}

VOerrno VoStorageDeviceContent::IJob::readAll(VoContentFileReader& reader, std::uint8_t* destination,
                                              std::uint64_t offset, std::uint64_t size, std::uint64_t& count) {
    count = 0;
    while (size > 0) {
        const std::uint32_t piece = static_cast<std::uint32_t>(size < kReadPiece ? size : kReadPiece);
        std::uint32_t got = 0;
        if (VOerrno result = reader.read(destination + count, offset + count, piece, &got, nullptr)) return result;
        if (VOerrno result = reader.wait(VO_INFINITE)) return result;
        if (VOerrno result = reader.getResult()) return result;
        count += got;
        size -= got;
        if (got < piece) break;  // the file ended
    }
    return VO_EOK;
}

void VoStorageDeviceContent::IJob::readInto(VoContentFileReader* reader, VoBuffer& buffer, std::uint64_t offset,
                                            std::uint64_t length, bool close, VOerrno rangeResult) {
    m_reader.store(reader);
    std::uint64_t fileSize = 0;
    reader->getOpenFileSize(&fileSize);
    VOerrno result = VO_EOK;
    std::uint64_t count = 0;
    if (offset > fileSize || (offset == fileSize && rangeResult == VO_ERANGE)) {
        // Nothing is there: no size is taken from an offset past the end.
        result = rangeResult == VO_ERANGE ? VO_ERANGE : voErrnoSilent(VO_ERANGE);
    } else {
        const std::uint64_t left = fileSize - offset;
        std::uint64_t wanted = left;
        if (length && length < wanted) wanted = length;
        std::uint64_t size;
        if (wanted > buffer.size) {
            size = buffer.size;
            result = VO_EFBIG;
        } else {
            size = length ? wanted : buffer.size;
        }
        // What lies past the end would not arrive anyway.
        if (size > left) size = left;
        if (size > 0) {
            VOerrno read = buffer.data ? readAll(*reader, buffer.data, offset, size, count) : voErrnoSilent(VO_EINVAL);
            if (read != VO_EOK)
                result = read;
            else
                m_nextPosition = offset + count;
        }
    }
    // Bytes are left: the reader waits for a readNext unless told to close.
    if (result != VO_EFBIG || close) destroyReader(m_reader.exchange(nullptr));
    finish(result, count);
}

class VoStorageDeviceContent::GetFileSizeJob final : public IJob {
public:
    GetFileSizeJob(VoContentManager& manager, VoIAllocPool& pool, const VoStorageOpRef& op, std::uint32_t pathType,
                   const char* path, std::uint64_t& size1, std::uint64_t& size2, std::uint64_t& size3)
        : IJob(manager, pool, op, pathType, path), m_sizes{&size1, &size2, &size3} {}

    void doJob() override {
        VoContentID id;
        if (!start(id)) return;
        VOerrno result;
        std::uint64_t size = 0;
        {
            VoContentFileReader reader(*m_manager, id, kRetryIntervalMs);
            VoStringStatic<260u> path(m_path);
            path.replace("/", "\\");
            result = reader.open(path.c_str(), 0);
            if (result == VO_EOK) {
                reader.getOpenFileSize(&size);
                reader.close();
            }
        }
        if (result == VO_EOK) {
            *m_sizes[0] = size;
            *m_sizes[1] = size;
            std::uint64_t padded = size;
            padUp(size, 32768, padded);
            *m_sizes[2] = padded;
        }
        finish(result, 0);
    }

private:
    std::uint64_t* m_sizes[3];
};

class VoStorageDeviceContent::ExistsJob final : public IJob {
public:
    using IJob::IJob;

    void doJob() override {
        VoContentID id;
        if (!start(id)) return;
        VOerrno result;
        {
            VoContentFileReader reader(*m_manager, id, kRetryIntervalMs);
            VoStringStatic<260u> path(m_path);
            path.replace("/", "\\");
            result = reader.open(path.c_str(), 0);
            if (result == VO_EOK) reader.close();
        }
        finish(result, 0);
    }
};

class VoStorageDeviceContent::ReadJob final : public IJob {
public:
    ReadJob(VoContentManager& manager, VoIAllocPool& pool, const VoStorageOpRef& op, std::uint32_t pathType,
            const char* path, VoBuffer& buffer, std::uint64_t offset, std::uint64_t length, bool close)
        : IJob(manager, pool, op, pathType, path), m_buffer(&buffer), m_offset(offset), m_length(length),
          m_close(close) {}

    void doJob() override {
        VoContentID id;
        if (!start(id)) return;
        VoContentFileReader* reader = openReader(id);
        if (!reader) return;
        // At the very end there is nothing to read; past it is an error.
        readInto(reader, *m_buffer, m_offset, m_length, m_close, VO_EOK);
    }

private:
    VoBuffer* m_buffer;
    std::uint64_t m_offset;
    std::uint64_t m_length;
    bool m_close;
};

class VoStorageDeviceContent::ReadNextJob final : public IJob {
public:
    ReadNextJob(VoContentManager& manager, VoIAllocPool& pool, const VoStorageOpRef& op, std::uint32_t,
                VoStorageOpRef& previous, VoBuffer& buffer, std::uint64_t offset, std::uint64_t length, bool close,
                bool absolute)
        : IJob(manager, pool, op, 0, ""), m_previous(previous), m_buffer(&buffer), m_offset(offset), m_length(length),
          m_close(close), m_absolute(absolute) {}

    void doJob() override {
        VOerrno result = VO_EOK;
        VoContentFileReader* reader = nullptr;
        std::uint64_t offset = m_offset;
        if (isCancelled()) {
            result = voErrnoSilent(VO_ECANCELED);
        } else if (!m_previous) {
            result = voErrnoSilent(VO_EINVAL);
        } else if (m_previous->wait(VO_INFINITE) != VO_EOK) {
            result = VO_EINPROGRESS;
        } else if (m_previous->m_result == VO_EOK) {
            result = voErrnoSilent(VO_ERANGE);  // the previous read reached the end
        } else if (m_previous->m_result != VO_EFBIG) {
            result = m_previous->m_result;
        } else if (m_buffer->size < (m_previous->m_byteCount & 0xFFFFFFFFu)) {
            result = voErrnoSilent(VO_EINVAL);
        } else {
            auto* previousJob = dynamic_cast<IJob*>(m_previous->m_deviceData);
            reader = previousJob ? previousJob->m_reader.exchange(nullptr) : nullptr;
            if (!reader) {
                result = voErrnoSilent(VO_EINVAL);
            } else if (!m_absolute) {
                const std::uint64_t next = previousJob->m_nextPosition;
                if (offset > std::numeric_limits<std::uint64_t>::max() - next) {
                    result = voErrnoSilent(VO_ERANGE);
                    m_reader.store(reader);  // destroyed with this job
                    reader = nullptr;
                } else {
                    offset += next;
                }
            }
        }
        m_previous = nullptr;
        if (!reader) {
            finish(result, 0);
            return;
        }
        readInto(reader, *m_buffer, offset, m_length, m_close, VO_ERANGE);
    }

private:
    VoStorageOpRef m_previous;
    VoBuffer* m_buffer;
    std::uint64_t m_offset;
    std::uint64_t m_length;
    bool m_close;
    bool m_absolute;
};

class VoStorageDeviceContent::AllocReadJob final : public IJob {
public:
    AllocReadJob(VoContentManager& manager, VoIAllocPool& pool, const VoStorageOpRef& op, std::uint32_t pathType,
                 const char* path, VoIAllocPool& target, std::uint64_t alignment, std::uint32_t granularity,
                 VoBuffer& buffer, std::uint64_t offset, std::uint64_t length, std::uint64_t extra)
        : IJob(manager, pool, op, pathType, path), m_target(&target), m_alignment(alignment),
          m_granularity(granularity), m_buffer(&buffer), m_offset(offset), m_length(length), m_extra(extra) {}

    void doJob() override {
        VoContentID id;
        if (!start(id)) return;
        VoContentFileReader* reader = openReader(id);
        if (!reader) return;
        std::uint64_t count = 0;
        const VOerrno result = run(*reader, count);
        destroyReader(reader);
        finish(result, count);
    }

private:
    VOerrno run(VoContentFileReader& reader, std::uint64_t& count) {
        std::uint64_t fileSize = 0;
        reader.getOpenFileSize(&fileSize);
        if (m_offset > fileSize) return voErrnoSilent(VO_ERANGE);
        const std::uint64_t length = (m_length && m_length <= fileSize) ? m_length : fileSize;
        const std::uint64_t granularity = m_granularity ? m_granularity : 1;
        if (granularity & (granularity - 1)) return voErrnoSilent(VO_EINVAL);
        std::uint64_t paddedLength = 0, blockSize = 0;
        if (length > std::numeric_limits<std::uint64_t>::max() - m_extra || !padUp(length, granularity, paddedLength) ||
            !padUp(length + m_extra, granularity, blockSize))
            return voErrnoSilent(VO_EOVERFLOW);
        if (blockSize > std::numeric_limits<std::size_t>::max()) return voErrnoSilent(VO_ENOMEM);
        void* block = nullptr;
        if (blockSize) {
            block = m_target->allocate(static_cast<std::size_t>(blockSize), static_cast<std::size_t>(m_alignment));
            if (!block) return voErrnoSilent(VO_ENOMEM);
        }
        m_buffer->data = static_cast<std::uint8_t*>(block);
        m_buffer->size = blockSize;
        // The padded read stays inside the block; what lies past the end of
        // the file would not arrive anyway.
        std::uint64_t size = paddedLength;
        if (size > fileSize - m_offset) size = fileSize - m_offset;
        std::uint64_t got = 0;
        if (size > 0) {
            if (VOerrno result = readAll(reader, m_buffer->data, m_offset, size, got)) return result;
        }
        count = got < fileSize ? got : fileSize;
        m_nextPosition = m_offset + count;
        return VO_EOK;
    }

    VoIAllocPool* m_target;
    std::uint64_t m_alignment;
    std::uint32_t m_granularity;
    VoBuffer* m_buffer;
    std::uint64_t m_offset;
    std::uint64_t m_length;
    std::uint64_t m_extra;
};

class VoStorageDeviceContent::DirJob final : public IJob {
public:
    DirJob(VoContentManager& manager, VoIAllocPool& pool, const VoStorageOpRef& op, std::uint32_t pathType,
           const char* path, VoStorageDirectory& directory)
        : IJob(manager, pool, op, pathType, path), m_directory(&directory) {}

    void doJob() override {
        VoContentID id;
        if (!start(id)) return;
        VoStringStatic<260u> folder;
        VoStringStatic<260u> pattern;
        char* text = m_path.getBuffer();
        char* slash = std::strrchr(text, '/');
        if (slash) {
            pattern = slash + 1;
            *slash = 0;
            folder = text;
        } else {
            pattern = text;
        }
        if (pattern.isEmpty()) pattern = "*";
        const std::uint32_t folderLength = folder.getLength();
        if (folderLength && folder.getBuffer()[folderLength - 1] == '/') folder.getBuffer()[folderLength - 1] = 0;
        folder.replace("/", "\\");

        VOerrno result;
        std::uint32_t matched = 0;
        {
            VoContentDirectoryEntry entry(*m_pool);
            VoContentFindHandleRef find;
            result = m_manager->findFirstEntry(folder.c_str(), id, find, entry);
            while (result == VO_EOK && find) {
                if (voStrWildCmp(pattern.c_str(), entry.m_name)) {
                    const bool isFolder = entry.m_type == Content::DirectoryEntry::Directory;
                    m_directory->addPath(isFolder ? m_directory->m_directories : m_directory->m_files, entry.m_name);
                    ++matched;
                }
                result = m_manager->findNextEntry(find, entry);
            }
        }
        if (result == VO_ENOENT && matched) result = VO_EOK;
        finish(result, 0);
    }

private:
    VoStorageDirectory* m_directory;
};

// ---- runners ----------------------------------------------------------------------------

class VoStorageDeviceContent::Runner final : public VoIJob {
public:
    explicit Runner(VoStorageDeviceContent& device) : m_device(device) {}

    void doJob() override {
        m_device.doJob();
        VoCriticalSectionLock hold(m_device.m_queueLock);
        m_busy = false;
    }
    const char* getId() const override { return "VoStorageDeviceContent"; }
    std::uint32_t getSize() const override { return sizeof(Runner); }

    // Ready for another push once the worker has let go of it.
    bool isIdle() const { return !m_busy && !isPending(); }
    // A push the set refused leaves the mark of a push behind.
    void unpush() { setPending(0); }

    VoStorageDeviceContent& m_device;
    bool m_busy = false;
    Runner* m_next = nullptr;
};

// ---- the device ----------------------------------------------------------------------------

VoStorageDeviceContent::VoStorageDeviceContent(const VoStorageDeviceParamsContent& params, VOerrno&)
    : m_pool(params.pool),
      m_manager(params.contentManager),
      m_workerSet(params.workerSet),
      m_queueCapacity(params.queueCapacity),
      m_pathType(params.pathType),
      m_queue(*params.pool) {
    // Without its nodes the queue still grows when jobs come.
    m_queue.capacitySetIncrease(m_queueCapacity, kVoContainerUnlimited);
    if (!params.workerSet && params.workerSetRequest)
        params.workerSetRequest(VoStorageDeviceParamsContent::SetWorkerSet(this, &VoStorageDeviceContent::setWorkerSet));
}

VoStorageDeviceContent::~VoStorageDeviceContent() {
    // Jobs that never ran end their operations, which the callers may still
    // wait on, and let go of them.
    for (;;) {
        IJob* job = nullptr;
        {
            VoCriticalSectionLock hold(m_queueLock);
            if (m_queue.empty()) break;
            job = m_queue.front();
            m_queue.remove(m_queue.begin());
        }
        job->abandon(VO_ECANCELED);
    }
    // The workers run no job of an empty queue, but still touch the runners.
    for (;;) {
        bool idle = true;
        {
            VoCriticalSectionLock hold(m_queueLock);
            for (Runner* runner = m_runners; runner && idle; runner = runner->m_next) idle = runner->isIdle();
        }
        if (idle) break;
        Tovrash::Sleep(1);
    }
    while (Runner* runner = m_runners) {
        m_runners = runner->m_next;
        runner->~Runner();
        m_pool->deallocate(runner);
    }
}

void VoStorageDeviceContent::setWorkerSet(VoWorkerSet& workerSet) { m_workerSet.store(&workerSet); }

VoStorageDeviceContent::Runner* VoStorageDeviceContent::takeRunner() {
    for (Runner* runner = m_runners; runner; runner = runner->m_next)
        if (runner->isIdle()) {
            runner->m_busy = true;
            return runner;
        }
    void* memory = m_pool->allocate(sizeof(Runner), alignof(Runner));
    if (!memory) return nullptr;
    auto* runner = new (memory) Runner(*this);
    runner->m_next = m_runners;
    m_runners = runner;
    runner->m_busy = true;
    return runner;
}

VOerrno VoStorageDeviceContent::endAtOnce(VoStorageOpRef& op, VOerrno result) {
    voErrnoSilent(result);
    if (op) op->complete(result, 0);
    return result;
}

template <class Job, class... Args>
VOerrno VoStorageDeviceContent::queue(VoStorageOpRef& op, Args&&... arguments) {
    if (!op) return voErrnoSilent(VO_EINVAL);
    // The operation owns one job at most.
    if (op->m_deviceData) return endAtOnce(op, VO_EINVAL);
    void* memory = m_pool->allocate(sizeof(Job), alignof(Job) < 8 ? 8 : alignof(Job));
    if (!memory) return endAtOnce(op, VO_ENOMEM);
    Job* job = new (memory) Job(*m_manager, *m_pool, op, m_pathType, std::forward<Args>(arguments)...);
    op->m_deviceData = job;
    op->m_deviceDataPool = m_pool;

    VoWorkerSet* workerSet = m_workerSet.load();
    Runner* runner = nullptr;
    VOerrno refused = VO_EOK;
    {
        VoCriticalSectionLock hold(m_queueLock);
        // A full queue grows by half its capacity, at least one, in pushBack.
        if (workerSet) {
            runner = takeRunner();
            if (!runner) refused = voErrnoSilent(VO_ENOMEM);
        }
        if (refused == VO_EOK) refused = m_queue.pushBack(job);
        if (refused != VO_EOK && runner) runner->m_busy = false;
    }
    if (refused != VO_EOK) {
        job->abandon(refused);
        return refused;
    }
    if (workerSet && workerSet->pushJob(*runner) == VO_EOK) return VO_EOK;
    if (runner) {
        // The set took no run: this thread runs one instead.
        VoCriticalSectionLock hold(m_queueLock);
        runner->unpush();
        runner->m_busy = false;
    }
    doJob();
    return VO_EOK;
}

void VoStorageDeviceContent::doJob() {
    IJob* job = nullptr;
    {
        VoCriticalSectionLock hold(m_queueLock);
        if (m_queue.empty()) {
            voErrnoSilent(VO_ENOENT);
            return;
        }
        job = m_queue.front();
        m_queue.remove(m_queue.begin());
    }
    job->doJob();
}

std::uint64_t VoStorageDeviceContent::getQueuedCount() const {
    VoCriticalSectionLock hold(m_queueLock);
    return m_queue.size();
}

VOerrno VoStorageDeviceContent::cancel(VoStorageOpRef& op, std::uint32_t) {
    if (!op || op->hasEnded()) return VO_EOK;
    auto* job = op->m_deviceDataPool == m_pool ? dynamic_cast<IJob*>(op->m_deviceData) : nullptr;
    if (!job) return VO_EOK;
    job->addCancel();
    return voErrnoSilent(VO_EINPROGRESS);
}

VOerrno VoStorageDeviceContent::cancelAll(std::uint32_t) {
    VoCriticalSectionLock hold(m_queueLock);
    if (m_queue.empty()) return VO_EOK;
    for (IJob* job : m_queue) job->addCancel();
    return voErrnoSilent(VO_EINPROGRESS);
}

VOerrno VoStorageDeviceContent::updatePriority(VoStorageOpRef&, VoFilePriority::Priority) {
    return voErrnoSilent(VO_ENOSYS);
}

VOerrno VoStorageDeviceContent::dir(const char* path, VoStorageDirectory& directory, VoStorageOpRef& op,
                                    std::uint32_t) {
    return queue<DirJob>(op, path, directory);
}

VOerrno VoStorageDeviceContent::exists(const char* path, VoStorageOpRef& op, std::uint32_t) {
    return queue<ExistsJob>(op, path);
}

VOerrno VoStorageDeviceContent::read(const char* path, VoBuffer& buffer, std::uint64_t offset, std::uint64_t length,
                                     VoFilePriority::Priority, bool close, VoStorageOpRef& op, std::uint32_t) {
    return queue<ReadJob>(op, path, buffer, offset, length, close);
}

VOerrno VoStorageDeviceContent::readNext(VoStorageOpRef& previous, VoBuffer& buffer, std::uint64_t offset,
                                         std::uint64_t length, bool close, bool absolute, VoStorageOpRef& op,
                                         std::uint32_t) {
    return queue<ReadNextJob>(op, previous, buffer, offset, length, close, absolute);
}

VOerrno VoStorageDeviceContent::allocRead(const char* path, VoIAllocPool& pool, std::uint64_t alignment,
                                          std::uint32_t granularity, VoBuffer& buffer, std::uint64_t offset,
                                          std::uint64_t length, VoFilePriority::Priority, std::uint64_t extra,
                                          VoStorageOpRef& op, std::uint32_t) {
    return queue<AllocReadJob>(op, path, pool, alignment, granularity, buffer, offset, length, extra);
}

VOerrno VoStorageDeviceContent::getFileSize(const char* path, std::uint64_t& size1, std::uint64_t& size2,
                                            std::uint64_t& size3, VoStorageOpRef& op, std::uint32_t) {
    return queue<GetFileSizeJob>(op, path, size1, size2, size3);
}

VOerrno VoStorageDeviceContent::mkdir(const char*, VoStorageOpRef& op, std::uint32_t) {
    return endAtOnce(op, VO_ENOSYS);
}
VOerrno VoStorageDeviceContent::freeSpace(const char*, std::uint64_t&, VoStorageOpRef& op, std::uint32_t) {
    return endAtOnce(op, VO_ENOSYS);
}
VOerrno VoStorageDeviceContent::write(const char*, VoBuffer&, std::uint64_t, VoFilePriority::Priority, bool,
                                      VoStorageOpRef& op, std::uint32_t) {
    return endAtOnce(op, VO_ENOSYS);
}
VOerrno VoStorageDeviceContent::writeNext(VoStorageOpRef&, VoBuffer&, std::uint64_t, bool, VoStorageOpRef& op,
                                          std::uint32_t) {
    return endAtOnce(op, VO_ENOSYS);
}
VOerrno VoStorageDeviceContent::resize(const char*, std::uint64_t, VoStorageOpRef& op, std::uint32_t) {
    return endAtOnce(op, VO_ENOSYS);
}
VOerrno VoStorageDeviceContent::rm(const char*, VoStorageOpRef& op, std::uint32_t) { return endAtOnce(op, VO_ENOSYS); }
VOerrno VoStorageDeviceContent::open(const char*, bool, VoFilePriority::Priority, VoStorageOpRef& op, std::uint32_t) {
    return endAtOnce(op, VO_ENOSYS);
}
VOerrno VoStorageDeviceContent::close(VoStorageOpRef&, VoStorageOpRef& op, std::uint32_t) {
    return endAtOnce(op, VO_ENOSYS);
}
VOerrno VoStorageDeviceContent::getFileFlags(const char*, std::uint32_t&, VoStorageOpRef& op, std::uint32_t) {
    return endAtOnce(op, VO_ENOSYS);
}
VOerrno VoStorageDeviceContent::setFileFlags(const char*, std::uint32_t, VoStorageOpRef& op, std::uint32_t) {
    return endAtOnce(op, VO_ENOSYS);
}

// ---- registration -----------------------------------------------------------------------------

VoStorageDevice* VoStorageDeviceContentStorageReg1070::deviceCreateImp(const VoStorageDeviceParams& params) {
    const auto* content = dynamic_cast<const VoStorageDeviceParamsContent*>(&params);
    if (!content || !content->pool || !content->contentManager) return nullptr;
    void* memory = content->pool->allocate(sizeof(VoStorageDeviceContent), 8);
    if (!memory) return nullptr;
    VOerrno err = VO_EOK;
    return new (memory) VoStorageDeviceContent(*content, err);
}

}  // namespace vorn
