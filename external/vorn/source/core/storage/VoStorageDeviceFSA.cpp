#include "core/storage/VoStorageDeviceFSA.h"

#include <iterator>
#include <new>

#include "Tovrash/FileApi.h"
#include "Tovrash/WinBase.h"
#include "Tovrash/WinError.h"
#include "Tovrash/WinSysInfo.h"
#include "core/parallel/VoWorkerSet.h"
#include "core/storage/VoStorageDirectory.h"

namespace vorn {

using namespace Tovrash;
using fsdevice::Path;
using fsdevice::Transfer;

namespace {

// Failures are VO_EIO apart from the named cases, all recorded.
constexpr fsdevice::Policy kPolicy{false, true, true};

constexpr std::uint64_t kJobBlock = 16;

VOerrno ioError() { return voErrnoSilent(VO_EIO); }

std::uint64_t sizeOf(const LARGE_INTEGER& size) { return static_cast<std::uint64_t>(size.QuadPart); }

bool isMissing(DWORD lastError) { return lastError == ERROR_FILE_NOT_FOUND || lastError == ERROR_PATH_NOT_FOUND; }

// An open failure: VO_ENOENT, VO_EMFILE or VO_EIO. Writes take only
// "path not found" as missing.
VOerrno openFailure(DWORD lastError, bool forWriting) {
    if (lastError == ERROR_PATH_NOT_FOUND || (!forWriting && lastError == ERROR_FILE_NOT_FOUND))
        return voErrnoSilent(VO_ENOENT);
    if (lastError == ERROR_TOO_MANY_OPEN_FILES) return voErrnoSilent(VO_EMFILE);
    return ioError();
}

// Room for one more record, in blocks of 16.
VOerrno makeRoom(VoList<VoStorageDeviceFSA::Job>& list) {
    if (list.size() < list.capacity()) return VO_EOK;
    return list.capacitySetIncrease(list.capacity() + kJobBlock, kVoContainerUnlimited);
}

}  // namespace

// What the worker set runs: one per run in flight. A runner is free again
// once the worker has cleared its pending mark, the last thing a worker
// does with a job, so the device knows when the workers are done with it.
class VoStorageDeviceFSA::Runner final : public VoIJob {
public:
    explicit Runner(VoStorageDeviceFSA& device) : m_device(device) {}
    void doJob() override { m_device.doJob(); }
    const char* getId() const override { return "VoStorageDeviceFSA"; }
    std::uint32_t getSize() const override { return sizeof(Runner); }
    void free() { setPending(0); }

    Runner* next = nullptr;

private:
    VoStorageDeviceFSA& m_device;
};

VoStorageDeviceFSA::VoStorageDeviceFSA(const VoStorageDeviceParamsFSA& params, VOerrno& err)
    : m_workerSet(params.workerSet),
      m_pool(params.pool),
      m_lockedPool(*params.pool, m_lock),
      m_pending(m_lockedPool),
      m_started(m_lockedPool),
      m_handles(m_lockedPool),
      m_writeThrough(params.writeThrough) {
    const char* path = params.rootPath ? params.rootPath : "";
    if (!params.absolute) {
        char current[260];
        const DWORD length = GetCurrentDirectoryA(sizeof current, current);
        if (length >= 1 && length <= 259) m_root = current;
        const std::uint32_t held = m_root.getLength();
        if (held == 0 || (m_root.c_str()[held - 1] != '/' && m_root.c_str()[held - 1] != '\\')) m_root.append("\\");
        while (*path == '/') ++path;
    }
    m_root.append(path);
    fsdevice::toBackslashes(m_root);
    const std::uint32_t length = m_root.getLength();
    if (length == 0 || m_root.c_str()[length - 1] != '\\') m_root.append("\\");
    if (!m_workerSet) err = voErrnoSilent(VO_EINVAL);
}

VoStorageDeviceFSA::~VoStorageDeviceFSA() {
    {
        VoCriticalSectionLock hold(m_lock);
        for (Job& job : m_pending)
            if (job.op) job.op->complete(VO_ECANCELED, 0);
        m_pending.removeAll();
        for (Job& job : m_started) job.cancelled = true;
    }
    // Runs still queued find nothing to do; running ones close their files.
    for (;;) {
        bool busy = false;
        {
            VoCriticalSectionLock hold(m_lock);
            for (Runner* runner = m_runners; runner && !busy; runner = runner->next) busy = runner->isPending();
        }
        if (!busy) break;
        Sleep(1);
    }
    VoStorageOpRef op;
    HANDLE handle;
    while (m_handles.takeFirst(op, handle)) {
        CloseHandle(handle);
        if (op) op->complete(VO_ECANCELED, op->m_byteCount);
    }
    while (Runner* runner = m_runners) {
        m_runners = runner->next;
        runner->~Runner();
        m_pool->deallocate(runner);
    }
}

std::uint64_t VoStorageDeviceFSA::getOpenCount() const {
    VoCriticalSectionLock hold(m_lock);
    return m_handles.size();
}

std::uint64_t VoStorageDeviceFSA::getPendingCount() const {
    VoCriticalSectionLock hold(m_lock);
    return m_pending.size();
}

// ---- queueing -------------------------------------------------------------------------

bool VoStorageDeviceFSA::push() {
    Runner* runner = m_runners;
    while (runner && runner->isPending()) runner = runner->next;
    if (!runner) {
        if (void* memory = m_lockedPool.allocate(sizeof(Runner), alignof(Runner))) {
            runner = new (memory) Runner(*this);
            runner->next = m_runners;
            m_runners = runner;
        }
    }
    if (runner && m_workerSet->pushJob(*runner) == VO_EOK) return true;
    // Not pushed, so not run: the job is still the newest one.
    if (runner) runner->free();
    m_pending.remove(--m_pending.end());
    return false;
}

VOerrno VoStorageDeviceFSA::queue(const Job& job, const char* path) {
    VOerrno result = VO_EOK;
    if (!path) {
        result = voErrnoSilent(VO_EINVAL);
    } else if (!m_workerSet) {
        result = voErrnoSilent(VO_ENODEV);
    } else {
        VoCriticalSectionLock hold(m_lock);
        // A cut path would name another file.
        if (makeRoom(m_pending) != VO_EOK || m_pending.pushBack(job) != VO_EOK) {
            result = voErrnoSilent(VO_ENOMEM);
        } else if (!m_pending.back().path.set(path)) {
            m_pending.remove(--m_pending.end());
            result = voErrnoSilent(VO_ENAMETOOLONG);
        } else if (!push()) {
            result = voErrnoSilent(VO_ENOMEM);
        }
    }
    if (result != VO_EOK && job.op) job.op->complete(result, 0);
    return result;
}

VOerrno VoStorageDeviceFSA::queueRelease(const VoStorageOpRef& op) {
    Job release;
    release.kind = Job::HandleRelease;
    release.op = op;
    if (makeRoom(m_pending) != VO_EOK || m_pending.pushBack(release) != VO_EOK || !push())
        return voErrnoSilent(VO_ENOMEM);
    return VO_EOK;
}

VOerrno VoStorageDeviceFSA::dir(const char* path, VoStorageDirectory& directory, VoStorageOpRef& op, std::uint32_t) {
    Job job;
    job.kind = Job::Dir;
    job.op = op;
    job.directory = &directory;
    return queue(job, path);
}

VOerrno VoStorageDeviceFSA::mkdir(const char* path, VoStorageOpRef& op, std::uint32_t) {
    Job job;
    job.kind = Job::Mkdir;
    job.op = op;
    return queue(job, path);
}

VOerrno VoStorageDeviceFSA::freeSpace(const char* path, std::uint64_t& bytes, VoStorageOpRef& op, std::uint32_t) {
    Job job;
    job.kind = Job::FreeSpace;
    job.op = op;
    job.outputs[0] = &bytes;
    return queue(job, path);
}

VOerrno VoStorageDeviceFSA::exists(const char* path, VoStorageOpRef& op, std::uint32_t) {
    Job job;
    job.kind = Job::Exists;
    job.op = op;
    return queue(job, path);
}

VOerrno VoStorageDeviceFSA::read(const char* path, VoBuffer& buffer, std::uint64_t offset, std::uint64_t length,
                                 VoFilePriority::Priority, bool close, VoStorageOpRef& op, std::uint32_t) {
    Job job;
    job.kind = Job::Read;
    job.op = op;
    job.offset = offset;
    job.length = length;
    job.bufferData = buffer.data;
    job.bufferSize = buffer.size;
    job.close = close;
    return queue(job, path);
}

VOerrno VoStorageDeviceFSA::readNext(VoStorageOpRef& previous, VoBuffer& buffer, std::uint64_t offset,
                                     std::uint64_t length, bool close, bool second, VoStorageOpRef& op,
                                     std::uint32_t) {
    Job job;
    job.kind = Job::ReadNext;
    job.op = op;
    job.previous = previous;
    job.offset = offset;
    job.length = length;
    job.bufferData = buffer.data;
    job.bufferSize = buffer.size;
    job.close = close;
    job.second = second;
    return queue(job, "");
}

VOerrno VoStorageDeviceFSA::allocRead(const char* path, VoIAllocPool& pool, std::uint64_t alignment,
                                      std::uint32_t granularity, VoBuffer& buffer, std::uint64_t offset,
                                      std::uint64_t length, VoFilePriority::Priority, std::uint64_t extra,
                                      VoStorageOpRef& op, std::uint32_t) {
    Job job;
    job.kind = Job::AllocRead;
    job.op = op;
    job.pool = &pool;
    job.alignment = alignment;
    job.granularity = granularity;
    job.target = &buffer;
    job.offset = offset;
    job.length = length;
    job.newSize = extra;
    return queue(job, path);
}

VOerrno VoStorageDeviceFSA::write(const char* path, VoBuffer& buffer, std::uint64_t length, VoFilePriority::Priority,
                                  bool close, VoStorageOpRef& op, std::uint32_t) {
    Job job;
    job.kind = Job::Write;
    job.op = op;
    job.bufferData = buffer.data;
    job.bufferSize = buffer.size;
    job.writeLength = length;
    job.close = close;
    return queue(job, path);
}

VOerrno VoStorageDeviceFSA::writeNext(VoStorageOpRef& previous, VoBuffer& buffer, std::uint64_t length, bool close,
                                      VoStorageOpRef& op, std::uint32_t) {
    Job job;
    job.kind = Job::WriteNext;
    job.op = op;
    job.previous = previous;
    job.bufferData = buffer.data;
    job.bufferSize = buffer.size;
    job.writeLength = length;
    job.close = close;
    return queue(job, "");
}

VOerrno VoStorageDeviceFSA::resize(const char* path, std::uint64_t size, VoStorageOpRef& op, std::uint32_t) {
    Job job;
    job.kind = Job::Resize;
    job.op = op;
    job.newSize = size;
    return queue(job, path);
}

VOerrno VoStorageDeviceFSA::rm(const char* path, VoStorageOpRef& op, std::uint32_t) {
    Job job;
    job.kind = Job::Rm;
    job.op = op;
    return queue(job, path);
}

VOerrno VoStorageDeviceFSA::getFileSize(const char* path, std::uint64_t& size1, std::uint64_t& size2,
                                        std::uint64_t& size3, VoStorageOpRef& op, std::uint32_t) {
    Job job;
    job.kind = Job::GetFileSize;
    job.op = op;
    job.outputs[0] = &size1;
    job.outputs[1] = &size2;
    job.outputs[2] = &size3;
    return queue(job, path);
}

VOerrno VoStorageDeviceFSA::getFileFlags(const char* path, std::uint32_t& flags, VoStorageOpRef& op, std::uint32_t) {
    Job job;
    job.kind = Job::GetFileFlags;
    job.op = op;
    job.flagsOut = &flags;
    return queue(job, path);
}

VOerrno VoStorageDeviceFSA::setFileFlags(const char* path, std::uint32_t flags, VoStorageOpRef& op, std::uint32_t) {
    Job job;
    job.kind = Job::SetFileFlags;
    job.op = op;
    job.flags = flags;
    return queue(job, path);
}

VOerrno VoStorageDeviceFSA::open(const char*, bool, VoFilePriority::Priority, VoStorageOpRef& op, std::uint32_t) {
    if (op) op->complete(VO_ENOSYS, 0);
    return VO_ENOSYS;
}

VOerrno VoStorageDeviceFSA::close(VoStorageOpRef&, VoStorageOpRef& op, std::uint32_t) {
    if (op) op->complete(VO_ENOSYS, 0);
    return VO_ENOSYS;
}

VOerrno VoStorageDeviceFSA::updatePriority(VoStorageOpRef&, VoFilePriority::Priority) {
    return voErrnoSilent(VO_ENODEV);
}

// ---- cancelling -----------------------------------------------------------------------

VOerrno VoStorageDeviceFSA::cancel(VoStorageOpRef& op, std::uint32_t) {
    VoCriticalSectionLock hold(m_lock);
    if (!op) return voErrnoSilent(VO_EINVAL);
    if (!op->hasEnded()) {
        for (auto job = m_pending.begin(); job != m_pending.end(); ++job) {
            if (job->op.get() != op.get()) continue;
            if (m_handles.contains(op.get()))
                job->kind = Job::HandleRelease;
            else
                m_pending.remove(job);
            op->complete(VO_ECANCELED, 0);
            return VO_EOK;
        }
        for (Job& job : m_started) {
            if (job.op.get() != op.get()) continue;
            job.cancelled = true;
            return voErrnoSilent(VO_EINPROGRESS);
        }
        return voErrnoSilent(VO_EINVAL);
    }
    if (m_handles.contains(op.get())) queueRelease(op);
    return VO_EOK;
}

VOerrno VoStorageDeviceFSA::cancelAll(std::uint32_t) {
    VoCriticalSectionLock hold(m_lock);
    for (Job& job : m_pending)
        if (job.op) job.op->complete(VO_ECANCELED, 0);
    m_pending.removeAll();
    for (Job& job : m_started) job.cancelled = true;
    // A set without threads runs each release at once, taking its entry.
    auto& entries = m_handles.entries();
    for (auto entry = entries.begin(); entry != entries.end();) {
        const auto next = std::next(entry);
        queueRelease(entry->op);
        entry = next;
    }
    return voErrnoSilent(VO_EINPROGRESS);
}

// ---- running --------------------------------------------------------------------------

void VoStorageDeviceFSA::doJob() {
    m_lock.enter();
    if (m_pending.empty()) {
        m_lock.leave();
        return;
    }
    if (makeRoom(m_started) != VO_EOK || m_started.pushBack(m_pending.front()) != VO_EOK) {
        // No room to run it: it ends here.
        if (m_pending.front().op) m_pending.front().op->complete(voErrnoSilent(VO_ENOMEM), 0);
        m_pending.remove(m_pending.begin());
        m_lock.leave();
        return;
    }
    const auto mine = --m_started.end();
    m_pending.remove(m_pending.begin());
    if (m_pending.empty()) m_pending.capacitySetDecrease(0, kVoContainerUnlimited);
    m_lock.leave();

    Job& job = *mine;
    std::uint64_t bytes = job.op ? job.op->m_byteCount : 0;
    bool ended = false;
    const VOerrno result = job.kind == Job::HandleRelease ? runRelease(job, ended) : run(job, bytes, ended);
    if (!ended && job.op) job.op->complete(result, bytes);

    m_lock.enter();
    mine->finished = true;
    while (!m_started.empty() && m_started.front().finished &&
           (!m_started.front().op || m_started.front().op->hasEnded()))
        m_started.remove(m_started.begin());
    if (m_started.empty()) m_started.capacitySetDecrease(0, kVoContainerUnlimited);
    m_lock.leave();
}

VOerrno VoStorageDeviceFSA::fullPath(const Job& job, Path& out) const {
    if (VOerrno result = fsdevice::joinPath(m_root.c_str(), job.path.c_str(), out)) return result;
    fsdevice::toBackslashes(out);
    return VO_EOK;
}

VOerrno VoStorageDeviceFSA::keep(Job& job, HANDLE handle, VOerrno result, std::uint64_t bytes, bool& ended) {
    VoCriticalSectionLock hold(m_lock);
    if (job.cancelled) {
        CloseHandle(handle);
        result = VO_ECANCELED;
    } else if (VOerrno refused = m_handles.enter(job.op, handle)) {
        CloseHandle(handle);
        result = refused;
    }
    if (job.op) job.op->complete(result, bytes);
    ended = true;
    return result;
}

VOerrno VoStorageDeviceFSA::runRelease(Job& job, bool& ended) {
    HANDLE handle;
    bool found;
    {
        VoCriticalSectionLock hold(m_lock);
        found = m_handles.take(job.op.get(), handle);
    }
    // Nothing left to release: the operation keeps the result it ended with.
    if (!found) {
        ended = true;
        return VO_EOK;
    }
    CloseHandle(handle);
    return VO_ECANCELED;
}

VOerrno VoStorageDeviceFSA::run(Job& job, std::uint64_t& bytes, bool& ended) {
    switch (job.kind) {
        case Job::Read: return runRead(job, bytes, ended);
        case Job::ReadNext: return runReadNext(job, bytes, ended);
        case Job::AllocRead: return runAllocRead(job, bytes);
        case Job::Write:
        case Job::WriteNext: return runWrite(job, bytes, ended);
        default: break;
    }
    Path full;
    if (job.kind == Job::Dir || job.kind == Job::Rm) {
        if (VOerrno result = fsdevice::joinPath(m_root.c_str(), job.path.c_str(), full)) return result;
        if (job.kind == Job::Dir) return fsdevice::listFolder(full.c_str(), *job.directory, kPolicy);
        return fsdevice::removeMatching(m_lockedPool, m_root.c_str(), job.path.c_str(), kPolicy);
    }
    if (VOerrno result = fullPath(job, full)) return result;
    switch (job.kind) {
        case Job::Mkdir: {
            if (CreateDirectoryA(full.c_str(), nullptr)) return VO_EOK;
            const DWORD lastError = GetLastError();
            if (lastError == ERROR_PATH_NOT_FOUND) return voErrnoSilent(VO_ENOENT);
            if (lastError == ERROR_ALREADY_EXISTS) return voErrnoSilent(VO_EEXIST);
            return ioError();
        }
        case Job::FreeSpace: {
            ULARGE_INTEGER available{};
            if (!GetDiskFreeSpaceExA(full.c_str(), &available, nullptr, nullptr)) return ioError();
            *job.outputs[0] = available.QuadPart;
            return VO_EOK;
        }
        case Job::Exists:
            return GetFileAttributesA(full.c_str()) == INVALID_FILE_ATTRIBUTES ? VO_ENOENT : VO_EOK;
        case Job::Resize: {
            HANDLE handle = CreateFileA(full.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            if (handle == INVALID_HANDLE_VALUE) return openFailure(GetLastError(), false);
            LARGE_INTEGER size{};
            size.QuadPart = static_cast<std::int64_t>(job.newSize);
            const bool resized = job.newSize <= static_cast<std::uint64_t>(INT64_MAX) &&
                                 SetFilePointerEx(handle, size, nullptr, FILE_BEGIN) && SetEndOfFile(handle);
            CloseHandle(handle);
            return resized ? VO_EOK : ioError();
        }
        case Job::GetFileSize: {
            WIN32_FIND_DATAA data;
            HANDLE search = FindFirstFileA(full.c_str(), &data);
            if (search == INVALID_HANDLE_VALUE) {
                const DWORD lastError = GetLastError();
                return isMissing(lastError) ? voErrnoSilent(VO_ENOENT) : ioError();
            }
            if (!FindClose(search)) return ioError();
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return voErrnoSilent(VO_EISDIR);
            const std::uint64_t size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
            for (std::uint64_t* output : job.outputs) *output = size;
            return VO_EOK;
        }
        case Job::GetFileFlags: {
            *job.flagsOut = 0;
            const DWORD attributes = GetFileAttributesA(full.c_str());
            if (attributes == INVALID_FILE_ATTRIBUTES) return VO_ENOENT;
            if (attributes & FILE_ATTRIBUTE_DIRECTORY) return voErrnoSilent(VO_EISDIR);
            if (attributes & FILE_ATTRIBUTE_READONLY) *job.flagsOut = 1;
            return VO_EOK;
        }
        case Job::SetFileFlags: {
            if (SetFileAttributesA(full.c_str(), job.flags & FILE_ATTRIBUTE_READONLY)) return VO_EOK;
            return isMissing(GetLastError()) ? voErrnoSilent(VO_ENOENT) : ioError();
        }
        default: return voErrnoSilent(VO_EINVAL);
    }
}

VOerrno VoStorageDeviceFSA::runRead(Job& job, std::uint64_t& bytes, bool& ended) {
    Path full;
    if (VOerrno result = fullPath(job, full)) return result;
    HANDLE handle = CreateFileA(full.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return openFailure(GetLastError(), false);
    const std::uint64_t length =
        job.length == 0 || job.length >= job.bufferSize ? job.bufferSize : job.length;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle, &size)) {
        CloseHandle(handle);
        return ioError();
    }
    // In 64 bits, and nothing past the end: size - offset would wrap.
    if (job.offset > sizeOf(size)) {
        CloseHandle(handle);
        return voErrnoSilent(VO_ERANGE);
    }
    const std::uint64_t remaining = sizeOf(size) - job.offset;
    const std::uint64_t toRead = length < remaining ? length : remaining;
    const VOerrno result = length < remaining ? VO_EFBIG : VO_EOK;
    if (toRead > 0 && !job.bufferData) {
        CloseHandle(handle);
        return voErrnoSilent(VO_EINVAL);
    }
    DWORD lastError = 0;
    if ((job.offset != 0 && !fsdevice::seekFromStart(handle, job.offset)) ||
        fsdevice::readAll(handle, job.bufferData, toRead, lastError) != Transfer::Done) {
        CloseHandle(handle);
        return ioError();
    }
    bytes = toRead;
    if (job.close || toRead == remaining) {
        CloseHandle(handle);
        return result;
    }
    return keep(job, handle, result, bytes, ended);
}

VOerrno VoStorageDeviceFSA::runReadNext(Job& job, std::uint64_t& bytes, bool& ended) {
    HANDLE handle;
    {
        VoCriticalSectionLock hold(m_lock);
        if (!m_handles.take(job.previous.get(), handle)) return ioError();
        if (job.cancelled) {
            CloseHandle(handle);
            return VO_ECANCELED;
        }
    }
    LARGE_INTEGER size{};
    LARGE_INTEGER position{};
    LARGE_INTEGER zero{};
    if (!GetFileSizeEx(handle, &size) || !SetFilePointerEx(handle, zero, &position, FILE_CURRENT)) {
        CloseHandle(handle);
        return ioError();
    }
    if (sizeOf(position) > sizeOf(size)) {
        CloseHandle(handle);
        return voErrnoSilent(VO_ERANGE);
    }
    // Continues where the handle stands and fills at most the buffer.
    const std::uint64_t length = job.bufferSize;
    const std::uint64_t remaining = sizeOf(size) - sizeOf(position);
    const std::uint64_t toRead = length < remaining ? length : remaining;
    const VOerrno result = length < remaining ? VO_EFBIG : VO_EOK;
    if (toRead > 0 && !job.bufferData) {
        CloseHandle(handle);
        return voErrnoSilent(VO_EINVAL);
    }
    DWORD lastError = 0;
    if (fsdevice::readAll(handle, job.bufferData, toRead, lastError) != Transfer::Done) {
        CloseHandle(handle);
        return ioError();
    }
    bytes += toRead;
    if (job.close || toRead == remaining) {
        CloseHandle(handle);
        return result;
    }
    return keep(job, handle, result, bytes, ended);
}

VOerrno VoStorageDeviceFSA::runAllocRead(Job& job, std::uint64_t& bytes) {
    Path full;
    if (VOerrno result = fullPath(job, full)) return result;
    HANDLE handle = CreateFileA(full.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return openFailure(GetLastError(), false);
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle, &size)) {
        CloseHandle(handle);
        return ioError();
    }
    // Nothing past the end, and no block size that wraps.
    const std::uint64_t extra = job.newSize;
    if (job.offset > sizeOf(size)) {
        CloseHandle(handle);
        return voErrnoSilent(VO_ERANGE);
    }
    std::uint64_t length = sizeOf(size) - job.offset;
    if (job.length != 0 && job.length < length) length = job.length;
    if (extra > SIZE_MAX - length) {
        CloseHandle(handle);
        return voErrnoSilent(VO_ERANGE);
    }
    const std::uint64_t total = length + extra;
    void* block =
        job.pool->allocate(static_cast<std::size_t>(total ? total : 1), static_cast<std::size_t>(job.alignment));
    if (!block) {
        CloseHandle(handle);
        return voErrnoSilent(VO_ENOMEM);
    }
    job.target->data = static_cast<std::uint8_t*>(block);
    job.target->size = total;
    DWORD lastError = 0;
    if ((job.offset != 0 && !fsdevice::seekFromStart(handle, job.offset)) ||
        fsdevice::readAll(handle, job.target->data, length, lastError) != Transfer::Done) {
        job.pool->deallocate(block);
        job.target->data = nullptr;
        job.target->size = 0;
        CloseHandle(handle);
        return ioError();
    }
    bytes = length;
    CloseHandle(handle);
    return VO_EOK;
}

VOerrno VoStorageDeviceFSA::runWrite(Job& job, std::uint64_t bytes, bool& ended) {
    // Never past the caller's bytes; checked before the file is truncated.
    const bool writable = job.writeLength <= job.bufferSize && (job.writeLength == 0 || job.bufferData);
    HANDLE handle;
    if (job.kind == Job::Write) {
        if (!writable) return voErrnoSilent(VO_EINVAL);
        Path full;
        if (VOerrno result = fullPath(job, full)) return result;
        handle = CreateFileA(full.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             m_writeThrough ? FILE_FLAG_WRITE_THROUGH : 0, nullptr);
        if (handle == INVALID_HANDLE_VALUE) return openFailure(GetLastError(), true);
    } else {
        VoCriticalSectionLock hold(m_lock);
        if (!m_handles.take(job.previous.get(), handle)) return ioError();
        if (job.cancelled) {
            CloseHandle(handle);
            return VO_ECANCELED;
        }
    }
    if (!writable) {
        CloseHandle(handle);
        return voErrnoSilent(VO_EINVAL);
    }
    DWORD lastError = 0;
    if (fsdevice::writeAll(handle, job.bufferData, job.writeLength, lastError) != Transfer::Done) {
        CloseHandle(handle);
        return ioError();
    }
    if (job.close) {
        CloseHandle(handle);
        return VO_EOK;
    }
    return keep(job, handle, VO_EOK, bytes, ended);
}

VoStorageDevice* VoStorageDeviceFSAStorageReg2018::deviceCreateImp(const VoStorageDeviceParams& params) {
    if (!params.pool) return nullptr;
    void* memory = params.pool->allocate(sizeof(VoStorageDeviceFSA), 8);
    if (!memory) return nullptr;
    VOerrno err = VO_EOK;
    auto* device = new (memory) VoStorageDeviceFSA(static_cast<const VoStorageDeviceParamsFSA&>(params), err);
    if (err != VO_EOK) {
        device->~VoStorageDeviceFSA();
        params.pool->deallocate(memory);
        return nullptr;
    }
    return device;
}

}  // namespace vorn
