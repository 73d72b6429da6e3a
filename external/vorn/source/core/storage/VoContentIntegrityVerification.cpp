#include "core/storage/VoContentIntegrityVerification.h"

#include <atomic>
#include <cstring>
#include <new>

#include "Tovrash/WinBase.h"
#include "core/cryptography/VoHashSHA256.h"
#include "core/kernel/VoList.h"
#include "core/kernel/VoString.h"
#include "core/memory/VoIAllocPool.h"
#include "core/parallel/VoCriticalSection.h"
#include "core/parallel/VoIJob.h"
#include "core/parallel/VoMutex.h"
#include "core/parallel/VoSignal.h"
#include "core/parallel/VoTimer.h"
#include "core/parallel/VoWorkerSet.h"
#include "core/storage/VoContentFileReader.h"
#include "core/storage/VoContentManager.h"
#include "core/storage/VoFileSystem.h"

namespace vorn {

namespace {

constexpr std::uint32_t kKinds = 4;
constexpr std::uint32_t kReadSize = 32768;
constexpr std::uint32_t kBufferAlignment = 4096;
constexpr std::uint32_t kSliceMs = 500;
constexpr std::int64_t kIdleMs = 1000;
constexpr std::uint32_t kSchedulePeriod = 30;
constexpr std::int64_t kRecheckSeconds = 7200;
constexpr std::int64_t kNever = INT64_MAX;

std::uint32_t millisecondTick() {
    const std::int64_t count = voGetTickCount(), frequency = voGetTickFrequencyHz();
    return static_cast<std::uint32_t>(count / frequency * 1000 + count % frequency * 1000 / frequency);
}

// Knuth's MMIX generator, seeded once from the performance counter.
std::atomic<std::uint64_t> s_randomState{0};
std::atomic<bool> s_randomSeeded{false};

std::uint64_t getRandomTick() {
    bool expected = false;
    if (s_randomSeeded.compare_exchange_strong(expected, true))
        s_randomState.store(static_cast<std::uint64_t>(voGetTickCount()) * 858599509u);
    std::uint64_t state = s_randomState.load(), next;
    do {
        next = state * 6364136223846793005ull + 1442695040888963407ull;
    } while (!s_randomState.compare_exchange_weak(state, next));
    return next & ~(std::uint64_t(1) << 63);
}

std::uint32_t randomCountdown() { return static_cast<std::uint32_t>(getRandomTick() % 970 + 30); }

bool isSet(const VoContentIntegrityVerificationConfig& config) {
    return config.contentManager && config.pool && config.workerSet && !config.delayedFailureCallback.isEmpty();
}

}  // namespace

class VoContentIntegrityVerificationPrivate {
public:
    struct FileSystemInfo {
        const VoFileSystem* fileSystem = nullptr;
        VoStringStatic<260u> directory;
        VoContentID contentId;
        const void* userData = nullptr;
        std::uint32_t mismatches = 0;
        std::uint32_t errors = 0;
        bool complete = false;
        std::uint32_t countdown = 0;
        std::int64_t nextCheck = kNever;
        bool reported = false;
    };

    class VerificationJob : public VoIJob {
    public:
        VerificationJob(const VoContentIntegrityVerificationConfig& config, VoCriticalSection& entryLock)
            : m_config(config), m_entryLock(entryLock) {
            m_reader = new (m_readerStorage) VoContentFileReader(*config.contentManager, VoContentID(), 20);
            m_reader->setErrorHandlerAbortSignal(&m_stopSignal);
        }
        ~VerificationJob() override {
            closeReader();
            m_reader->~VoContentFileReader();
        }

        // The hasher's provider could be had.
        bool hasherWorks() { return m_hasher.reset() == VO_EOK; }
        // A push the set refused leaves the job marked pending; it never
        // runs, so nothing else would clear the mark.
        void clearPending() { setPending(0); }

        void doJob() override;
        const char* getId() const override { return ""; }
        std::uint32_t getSize() const override { return sizeof(*this); }

        // Takes an entry; the caller holds the job's lock.
        void reset(FileSystemInfo* entry) {
            m_hasher.reset();
            m_stopSignal.reset();
            closeReader();
            // A content reader keeps the content id it was made with.
            m_reader->~VoContentFileReader();
            m_reader = new (m_readerStorage) VoContentFileReader(*m_config.contentManager, entry->contentId, 20);
            m_reader->setErrorHandlerAbortSignal(&m_stopSignal);
            m_volume = 0;
            m_finishedBlocks = 0;
            m_block = 0;
            m_blockBytes = 0;
            m_current.store(entry);
        }

        const VoContentIntegrityVerificationConfig& m_config;
        VoCriticalSection& m_entryLock;
        std::atomic<FileSystemInfo*> m_current{nullptr};
        VoMutex m_lock;
        VoHashSHA256 m_hasher;
        alignas(VoContentFileReader) unsigned char m_readerStorage[sizeof(VoContentFileReader)];
        VoContentFileReader* m_reader;
        std::atomic<std::uint32_t> m_deadline{0};
        std::uint8_t* m_buffer = nullptr;
        VoSignal m_stopSignal{false, false};
        std::uint32_t m_volume = 0;
        std::uint64_t m_finishedBlocks = 0;
        std::uint64_t m_block = 0;
        std::uint32_t m_blockBytes = 0;
        bool m_readerOpen = false;

    private:
        void closeReader() {
            if (!m_readerOpen) return;
            m_reader->cancel();
            m_reader->wait(VO_INFINITE);
            m_reader->close();
            m_readerOpen = false;
        }
        // Ends the entry (under the entry lock), counting what was found.
        void complete(FileSystemInfo& entry, std::uint32_t errors, std::uint32_t mismatches, bool clean);
    };

    const VoContentIntegrityVerificationConfig* m_config = nullptr;
    // Serialises the public functions, so that a job is never destroyed while
    // the scheduler looks at it. Order: this, a job's lock, the entry lock.
    VoCriticalSection m_apiLock;
    VoCriticalSection m_lock;
    VoList<FileSystemInfo>* m_entries = nullptr;
    std::uint32_t m_entryCounts[kKinds] = {};
    VerificationJob* m_jobs[kKinds] = {};
    bool m_discFailureReported = false;

    ~VoContentIntegrityVerificationPrivate() { deinitialise(); }

    void update(Content::Type kind);
    void checkErrors();
    VOerrno addFileSystem(const VoFileSystem& fileSystem, const VoContentID& id, const char* directory,
                          const void* userData);
    VOerrno removeFileSystem(const VoFileSystem& fileSystem);
    void deinitialise();
    void destroyJob(std::uint32_t kind);
    bool isIdle(Content::Type kind) const {
        const std::int64_t ticks = m_config->contentManager->getNumTicksSinceLastAccess(kind);
        const std::int64_t perMs = voGetTickFrequencyHz() / 1000;
        return perMs > 0 && ticks / perMs > kIdleMs;
    }
    bool suppressed(const FileSystemInfo& entry) const {
        return !m_config->suppressCallback.isEmpty() && m_config->suppressCallback(entry.contentId, entry.userData);
    }
};

namespace {

VoContentIntegrityVerificationConfig s_civConfig;
VoContentIntegrityVerificationPrivate s_civPrivate;
std::atomic<std::uint32_t> s_civNumGeneralErrors{0};
std::uint32_t s_civUpdateCount = 0;
bool s_civCheckFailed = false;
std::uint32_t s_civUpdatesUntilNotification = 0;

VOerrno generalError(VOerrno code) {
    s_civNumGeneralErrors.fetch_add(1);
    return code;
}

}  // namespace

using Private = VoContentIntegrityVerificationPrivate;

// ---------------------------------------------------------------- the job

void Private::VerificationJob::complete(FileSystemInfo& entry, std::uint32_t errors, std::uint32_t mismatches,
                                        bool clean) {
    closeReader();
    {
        VoCriticalSectionLock hold(m_entryLock);
        entry.errors += errors;
        entry.mismatches += mismatches;
        if (clean && entry.errors == 0 && entry.mismatches == 0) {
            const std::int64_t period = kRecheckSeconds * voGetTickFrequencyHz();
            entry.nextCheck = voGetTickCount() + period + static_cast<std::int64_t>(getRandomTick() % period);
        }
        entry.complete = true;
    }
    m_current.store(nullptr);
}

void Private::VerificationJob::doJob() {
    m_lock.wait(VO_INFINITE);
    FileSystemInfo* entry = m_current.load();
    if (!entry) {
        closeReader();
        m_lock.release();
        return;
    }
    const VoFileSystem& archive = *entry->fileSystem;
    const std::uint64_t H = archive.getHashBlockSize();
    if (H == 0) {
        complete(*entry, 1, 0, false);
        m_lock.release();
        return;
    }
    std::uint32_t mismatches = 0;
    for (;;) {
        if (static_cast<std::int32_t>(millisecondTick() - m_deadline.load()) >= 0) {
            // The slice is over; the next one goes on from here.
            if (mismatches) {
                VoCriticalSectionLock hold(m_entryLock);
                entry->mismatches += mismatches;
            }
            m_lock.release();
            return;
        }
        const std::uint64_t dataOffset = archive.getUnpatchedVolumeDataOffset(m_volume);
        const std::uint64_t volumeSize = archive.getUnpatchedVolumeSize(m_volume);
        if (m_block == 0 && m_blockBytes == 0) {
            if (m_volume >= archive.getUnpatchedNumVolumes()) break;
            if (volumeSize <= dataOffset) {
                ++m_volume;  // a volume without data has no hash blocks
                continue;
            }
            char path[260];
            const char* directory = entry->directory.c_str();
            const std::size_t length = std::strlen(directory);
            const char* name = archive.getUnpatchedVolumeName(m_volume);
            // Each volume name is one path component: one that could lead
            // out of the archive's folder is not opened.
            const bool plain = name && *name && !std::strchr(name, '/') && !std::strchr(name, '\\') &&
                               !std::strstr(name, "..");
            const bool fits = plain && voStrCopy(path, directory, sizeof path) &&
                              (length == 0 || directory[length - 1] == '\\' || voStrConcat(path, "\\", sizeof path)) &&
                              name && voStrConcat(path, name, sizeof path);
            if (!fits || m_reader->open(path, 0) != VO_EOK) {
                complete(*entry, 1, mismatches, false);
                m_lock.release();
                return;
            }
            m_readerOpen = true;
        }
        const std::uint64_t offset = dataOffset + m_block * H + m_blockBytes;
        std::uint32_t bytes = 0;
        VOerrno code = m_reader->read(m_buffer, offset, kReadSize, &bytes, &m_stopSignal);
        if (code == VO_EOK) {
            code = m_reader->wait(VO_INFINITE);
            if (code == VO_EOK) code = m_reader->getResult();
        }
        if (code != VO_EOK) {
            complete(*entry, code == VO_ECANCELED ? 0 : 1, mismatches, false);
            m_lock.release();
            return;
        }
        const bool last = offset + kReadSize >= volumeSize;
        // A volume shorter than its table says is a read failure, not data.
        const std::uint64_t wanted = last ? volumeSize - offset : kReadSize;
        if (bytes != wanted) {
            complete(*entry, 1, mismatches, false);
            m_lock.release();
            return;
        }
        std::uint32_t hashed = bytes;
        bool zeroApart = false;
        if (last && m_blockBytes + bytes < H) {
            if (bytes < kReadSize)
                m_buffer[hashed++] = 0;
            else
                zeroApart = true;
        }
        static const std::uint8_t kZero = 0;
        if (m_hasher.add(m_buffer, hashed) != VO_EOK || (zeroApart && m_hasher.add(&kZero, 1) != VO_EOK)) {
            complete(*entry, 1, mismatches, false);
            m_lock.release();
            return;
        }
        m_blockBytes += hashed + (zeroApart ? 1 : 0);
        if (last || m_blockBytes >= H) {
            VoHashSHA256::Digest digest;
            unsigned char stored[32];
            if (m_hasher.getDigest(digest) != VO_EOK ||
                archive.getHashDigest(m_finishedBlocks + m_block, stored, sizeof stored) != VO_EOK) {
                complete(*entry, 1, mismatches, false);
                m_lock.release();
                return;
            }
            if (std::memcmp(digest.data, stored, sizeof stored) != 0) ++mismatches;
            ++m_block;
            m_blockBytes = 0;
            if (last) {
                m_finishedBlocks += m_block;
                m_block = 0;
                closeReader();
                ++m_volume;
            }
        }
    }
    complete(*entry, 0, mismatches, true);
    m_lock.release();
}

// ---------------------------------------------------------------- scheduling

void Private::update(Content::Type kind) {
    VerificationJob* job = m_jobs[kind];
    if (!job) return;
    const std::uint32_t deadline = millisecondTick() + kSliceMs;
    if (job->m_lock.wait(0) != VO_EOK) {
        // Running: give it another slice while the drive stays idle.
        FileSystemInfo* entry = job->m_current.load();
        if (!entry || !isIdle(kind)) return;
        bool going;
        {
            VoCriticalSectionLock hold(m_lock);
            going = !entry->complete;
        }
        if (going && !suppressed(*entry)) job->m_deadline.store(deadline);
        return;
    }
    FileSystemInfo* entry = job->m_current.load();
    if (!entry) {
        VoCriticalSectionLock hold(m_lock);
        const std::int64_t now = voGetTickCount();
        for (FileSystemInfo& candidate : *m_entries) {
            if (candidate.complete && now >= candidate.nextCheck) {
                candidate.complete = false;
                candidate.nextCheck = kNever;
            }
            if (!entry && !candidate.complete &&
                m_config->contentManager->getContentType(candidate.contentId) == kind)
                entry = &candidate;
        }
        if (entry) job->reset(entry);
    }
    if (entry && isIdle(kind) && !suppressed(*entry) && !job->isPending()) {
        job->m_deadline.store(deadline);
        // A busy queue says nothing about the data, so it counts no error:
        // the slice is pushed again at the next scheduling, and removal must
        // not wait for a run that never comes.
        if (m_config->workerSet->pushJob(*job) != VO_EOK) job->clearPending();
    }
    job->m_lock.release();
}

void Private::checkErrors() {
    VoCriticalSectionLock hold(m_lock);
    for (FileSystemInfo& entry : *m_entries) {
        if (entry.reported) {
            if (entry.countdown > 0) --entry.countdown;
            if (entry.countdown == 0)
                m_config->delayedFailureCallback(entry.contentId, entry.userData,
                                                 entry.errors ? CIVFailure::ReadError : CIVFailure::HashMismatch);
        } else if (entry.errors || entry.mismatches) {
            entry.reported = true;
            entry.countdown = randomCountdown();
            if (m_config->contentManager->getContentType(entry.contentId) == Content::Disc)
                m_discFailureReported = true;
            for (std::uint32_t i = 0; i < m_config->numInitialFailureCallbacks; ++i)
                m_config->initialFailureCallbacks[i](entry.contentId, entry.userData);
        }
    }
}

// ---------------------------------------------------------------- entries

VOerrno Private::addFileSystem(const VoFileSystem& fileSystem, const VoContentID& id, const char* directory,
                               const void* userData) {
    VoCriticalSectionLock hold(m_lock);
    if (!m_config) return VO_EPERM;
    for (const FileSystemInfo& entry : *m_entries)
        if (entry.fileSystem == &fileSystem) return VO_EALREADY;
    FileSystemInfo info;
    info.fileSystem = &fileSystem;
    info.directory = directory ? directory : "";
    info.contentId = id;
    info.userData = userData;
    const std::int32_t kind = m_config->contentManager->getContentType(id);
    if (kind < 0 || kind >= static_cast<std::int32_t>(kKinds)) return VO_EINVAL;
    VoIAllocPool& pool = *m_config->pool;
    bool madeJob = false;
    if (!m_jobs[kind]) {
        void* memory = pool.allocate(sizeof(VerificationJob), alignof(VerificationJob));
        if (!memory) return VO_ENOMEM;
        auto* job = new (memory) VerificationJob(*m_config, m_lock);
        job->m_buffer = static_cast<std::uint8_t*>(pool.allocate(kReadSize + 1, kBufferAlignment));
        VOerrno refused = !job->m_buffer ? VO_ENOMEM : !job->hasherWorks() ? VO_EPERM : VO_EOK;
        if (refused != VO_EOK) {
            if (job->m_buffer) pool.deallocate(job->m_buffer);
            job->~VerificationJob();
            pool.deallocate(job);
            return refused;
        }
        m_jobs[kind] = job;
        madeJob = true;
    }
    if (m_entries->pushBack(info) != VO_EOK) {
        if (madeJob) destroyJob(static_cast<std::uint32_t>(kind));
        return VO_ENOMEM;
    }
    ++m_entryCounts[kind];
    return VO_EOK;
}

void Private::destroyJob(std::uint32_t kind) {
    VerificationJob* job = m_jobs[kind];
    if (!job) return;
    m_jobs[kind] = nullptr;
    // Pushed and not yet run: it will find no entry and end.
    while (job->isPending()) Tovrash::Sleep(0);
    job->m_lock.wait(VO_INFINITE);
    job->m_lock.release();
    VoIAllocPool& pool = *m_config->pool;
    pool.deallocate(job->m_buffer);
    job->~VerificationJob();
    pool.deallocate(job);
}

VOerrno Private::removeFileSystem(const VoFileSystem& fileSystem) {
    std::int32_t kind = -1;
    FileSystemInfo* found = nullptr;
    {
        VoCriticalSectionLock hold(m_lock);
        if (!m_config) return VO_EPERM;
        for (FileSystemInfo& entry : *m_entries)
            if (entry.fileSystem == &fileSystem) found = &entry;
        if (!found) return VO_ENOENT;
        kind = m_config->contentManager->getContentType(found->contentId);
    }
    // The job's lock before the entry lock, as the scheduler and the job
    // take them.
    if (VerificationJob* job = m_jobs[kind]) {
        // Only the job clears its entry, and the scheduler waits for this
        // function: a slice on this entry ends at its next read.
        const bool verifying = job->m_current.load() == found;
        if (verifying) job->m_stopSignal.raise();
        job->m_lock.wait(VO_INFINITE);
        if (job->m_current.load() == found) job->m_current.store(nullptr);
        if (verifying) job->m_stopSignal.reset();
        job->m_lock.release();
    }
    bool lastOfKind;
    {
        VoCriticalSectionLock hold(m_lock);
        for (auto it = m_entries->begin(); it != m_entries->end(); ++it) {
            if (&*it != found) continue;
            m_entries->remove(it);
            break;
        }
        lastOfKind = --m_entryCounts[kind] == 0;
    }
    // Outside the entry lock: destroying waits for the job's lock, which is
    // always taken before the entry lock. The API lock keeps the scheduler
    // out meanwhile.
    if (lastOfKind) destroyJob(static_cast<std::uint32_t>(kind));
    return VO_EOK;
}

void Private::deinitialise() {
    VoCriticalSectionLock api(m_apiLock);
    if (!m_config) return;
    for (std::uint32_t kind = 0; kind < kKinds; ++kind) {
        VerificationJob* job = m_jobs[kind];
        if (!job) continue;
        job->m_stopSignal.raise();
        job->m_lock.wait(VO_INFINITE);
        job->m_current.store(nullptr);
        job->m_lock.release();
        destroyJob(kind);
        m_entryCounts[kind] = 0;
    }
    VoCriticalSectionLock hold(m_lock);
    VoIAllocPool& pool = m_entries->getPool();
    m_entries->~VoList<FileSystemInfo>();
    pool.deallocate(m_entries);
    m_entries = nullptr;
    m_config = nullptr;
    m_discFailureReported = false;
}

// ---------------------------------------------------------------- functions

VOerrno voCIVInitialise(const VoContentIntegrityVerificationConfig& config) {
    VoCriticalSectionLock api(s_civPrivate.m_apiLock);
    if (s_civPrivate.m_config) return generalError(VO_EALREADY);
    s_civConfig = config;
    if (!isSet(s_civConfig)) return generalError(VO_EINVAL);
    if (s_civConfig.numInitialFailureCallbacks > VoContentIntegrityVerificationConfig::kMaxInitialFailureCallbacks)
        return generalError(VO_EINVAL);
    void* memory = s_civConfig.pool->allocate(sizeof(VoList<Private::FileSystemInfo>), 8);
    if (!memory) return generalError(VO_ENOMEM);
    s_civPrivate.m_entries = new (memory) VoList<Private::FileSystemInfo>(*s_civConfig.pool);
    s_civPrivate.m_config = &s_civConfig;
    return VO_EOK;
}

VOerrno voCIVDeinitialise() {
    s_civPrivate.deinitialise();
    VoCriticalSectionLock api(s_civPrivate.m_apiLock);
    s_civConfig = VoContentIntegrityVerificationConfig();
    return VO_EOK;
}

VOerrno voCIVUpdate() {
    VoCriticalSectionLock api(s_civPrivate.m_apiLock);
    const std::uint32_t count = s_civUpdateCount++;
    if (count % kSchedulePeriod == 0) {
        for (std::int32_t kind = 0; kind < static_cast<std::int32_t>(kKinds); ++kind) {
            if (s_civPrivate.m_config)
                s_civPrivate.update(static_cast<Content::Type>(kind));
            else
                generalError(VO_EPERM);
        }
    }
    if (s_civPrivate.m_config)
        s_civPrivate.checkErrors();
    else
        generalError(VO_EPERM);
    if (!s_civPrivate.m_config) return VO_EOK;  // nobody to tell
    VoContentID disc;
    if (s_civCheckFailed) {
        if (s_civUpdatesUntilNotification > 0 && --s_civUpdatesUntilNotification > 0) return VO_EOK;
        s_civConfig.contentManager->getDiscContentID(disc);
        s_civConfig.delayedFailureCallback(disc, nullptr, CIVFailure::ReadError);
    } else if (s_civNumGeneralErrors.load() != 0 && !s_civPrivate.m_discFailureReported) {
        s_civCheckFailed = true;
        s_civUpdatesUntilNotification = randomCountdown();
        s_civConfig.contentManager->getDiscContentID(disc);
        for (std::uint32_t i = 0; i < s_civConfig.numInitialFailureCallbacks; ++i)
            s_civConfig.initialFailureCallbacks[i](disc, nullptr);
    }
    return VO_EOK;
}

VOerrno voCIVAddFileSystem(const VoFileSystem& fileSystem, const VoContentID& id, const char* directory,
                           const void* userData) {
    VoCriticalSectionLock api(s_civPrivate.m_apiLock);
    const VOerrno result = s_civPrivate.addFileSystem(fileSystem, id, directory, userData);
    return result == VO_EOK ? VO_EOK : generalError(result);
}

VOerrno voCIVRemoveFileSystem(const VoFileSystem& fileSystem) {
    VoCriticalSectionLock api(s_civPrivate.m_apiLock);
    const VOerrno result = s_civPrivate.removeFileSystem(fileSystem);
    return result == VO_EOK ? VO_EOK : generalError(result);
}

std::uint32_t voCIVGetNumGeneralErrors() { return s_civNumGeneralErrors.load(); }

VOerrno voCIVGetStatus(const VoFileSystem& fileSystem, bool& complete, std::uint32_t& errors,
                       std::uint32_t& mismatches) {
    VoCriticalSectionLock api(s_civPrivate.m_apiLock);
    VoCriticalSectionLock hold(s_civPrivate.m_lock);
    if (!s_civPrivate.m_entries) return VO_ENOENT;
    for (const Private::FileSystemInfo& entry : *s_civPrivate.m_entries) {
        if (entry.fileSystem != &fileSystem) continue;
        complete = entry.complete;
        errors = entry.errors;
        mismatches = entry.mismatches;
        return VO_EOK;
    }
    return VO_ENOENT;
}

}  // namespace vorn
