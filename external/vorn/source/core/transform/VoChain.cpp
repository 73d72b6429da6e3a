#include "core/transform/VoChain.h"

#include <cstring>
#include <new>
#include <thread>

#include "core/memory/VoIAllocPool.h"
#include "core/parallel/VoWorkerSet.h"
#include "core/transform/VoTransforms.h"

namespace vorn::Transform {

// One per slot: runs the slot's pipeline for the current request.
class VoChain::TransformJob : public VoIJob {
public:
    void doJob() override {
        std::uint32_t n = 0;
        const VOerrno result = steps[stepCount - 1]->transform(output, outputCapacity, n);
        if (result == VO_EOK) *produced = n;
        op->m_error.store(result, std::memory_order_release);
        op->m_signal.raise();
    }
    const char* getId() const override { return "VoChain::TransformJob"; }
    std::uint32_t getSize() const override { return sizeof(*this); }

    // A push the set refused leaves the job marked; nobody will clear it.
    void clearPending() { setPending(0); }

    VoChainOp* op = nullptr;
    VoTransformSource** steps = nullptr;
    std::uint8_t** buffers = nullptr;
    std::uint32_t stepCount = 0;
    void* output = nullptr;
    std::uint32_t outputCapacity = 0;
    std::uint32_t* produced = nullptr;
};

namespace {

template <class T, class... Args>
T* chainCreate(VoIAllocPool& pool, Args&&... args) {
    void* memory = pool.allocate(sizeof(T), alignof(T));
    return memory ? new (memory) T(static_cast<Args&&>(args)...) : nullptr;
}

template <class T>
void chainDestroy(VoIAllocPool& pool, T* object) {
    if (!object) return;
    object->~T();
    pool.deallocate(object);
}

template <class T>
T* chainArray(VoIAllocPool& pool, std::uint32_t count) {
    void* memory = pool.allocate(sizeof(T) * (count ? count : 1), alignof(T));
    if (memory) std::memset(memory, 0, sizeof(T) * (count ? count : 1));
    return static_cast<T*>(memory);
}

}  // namespace

// ---------------------------------------------------------------- op

VoChainOp::VoChainOp() = default;
VoChainOp::~VoChainOp() = default;

void VoChainOp::garbageCollect() {
    m_signal.wait(VO_INFINITE);
    // The worker clears the job's mark just after raising the signal.
    while (m_job && m_job->isPending()) std::this_thread::yield();
    if (!m_chain) {
        VoIAllocPool* pool = m_pool;
        this->~VoChainOp();
        pool->deallocate(this);
        return;
    }
    m_busy.store(0, std::memory_order_release);
}

VOerrno VoChainOp::wait() { return m_signal.wait(VO_INFINITE); }

VOerrno VoChainOp::poll() { return m_signal.wait(0); }

// ---------------------------------------------------------------- chain

VoChain::VoChain(const char* description, const std::uint32_t* bufferSizes, std::uint32_t jobCount,
                 VoIAllocPool& pool, const VoChainTransformOptions& options)
    : m_description(pool), m_jobCount(jobCount), m_pool(pool), m_options(options) {
    if (bufferSizes) std::memcpy(m_bufferSizes, bufferSizes, sizeof m_bufferSizes);
    const std::uint32_t length = description ? static_cast<std::uint32_t>(std::strlen(description)) : 0;
    if (description && m_description.resize(length + 1) == VO_EOK) m_description.set(description);
    m_stepCount = description ? length : 0;
    m_error = initialise(options);
    if (m_error != VO_EOK) voErrnoSilent(m_error);
}

VOerrno VoChain::initialise(const VoChainTransformOptions& options) {
    if (m_description.getLength() != m_stepCount) return VO_ENOMEM;
    if (m_jobCount == 0) return VO_EINVAL;
    m_ops = chainArray<VoChainOp*>(m_pool, m_jobCount);
    m_jobs = static_cast<TransformJob*>(m_pool.allocate(sizeof(TransformJob) * m_jobCount, alignof(TransformJob)));
    if (!m_ops || !m_jobs) {
        m_pool.deallocate(m_jobs);
        m_jobs = nullptr;
        return VO_ENOMEM;
    }
    for (std::uint32_t i = 0; i < m_jobCount; ++i) new (&m_jobs[i]) TransformJob;
    for (std::uint32_t i = 0; i < m_jobCount; ++i) {
        m_ops[i] = chainCreate<VoChainOp>(m_pool);
        if (!m_ops[i]) return VO_ENOMEM;
        m_ops[i]->m_chain = this;
        m_ops[i]->m_pool = &m_pool;
        m_ops[i]->m_job = &m_jobs[i];
        m_jobs[i].op = m_ops[i];
    }
    if (m_stepCount == 0) return VO_EINVAL;

    const char* codes = m_description.c_str();
    for (std::uint32_t i = 0; i < m_jobCount; ++i) {
        TransformJob& job = m_jobs[i];
        job.steps = chainArray<VoTransformSource*>(m_pool, m_stepCount);
        job.buffers = chainArray<std::uint8_t*>(m_pool, m_stepCount);
        if (!job.steps || !job.buffers) return VO_ENOMEM;
        job.stepCount = m_stepCount;
        for (std::uint32_t j = 0; j < m_stepCount; ++j) {
            VOerrno error = VO_EOK;
            VoTransformSource* step = makeStep(codes[j], options, error);
            if (!step) return error;
            job.steps[j] = step;
            if (j > 0) step->setSource(*job.steps[j - 1]);  // a step without its codec fails each request
            const std::uint32_t size = m_bufferSizes[codes[j] - 1];
            if (j + 1 < m_stepCount && size != 0) {
                job.buffers[j] = static_cast<std::uint8_t*>(m_pool.allocate(size, 16));
                if (!job.buffers[j]) return VO_ENOMEM;
                step->setBuffer(job.buffers[j], size);
            }
        }
    }
    return VO_EOK;
}

VoTransformSource* VoChain::makeStep(char code, const VoChainTransformOptions& options, VOerrno& error) {
    VoIAllocPool& contextPool = options.pool ? *options.pool : m_pool;
    VoTransformSource* step = nullptr;
    error = VO_ENOMEM;
    switch (code) {
        case kStepCopy: step = chainCreate<VoCopy<VoTransformSource>>(m_pool); break;
        case kStepLZSSCompress: step = chainCreate<VoLZSSCompress<VoTransformSource>>(m_pool); break;
        case kStepLZSSDecompress: step = chainCreate<VoLZSSDecompress<VoTransformSource>>(m_pool); break;
        case kStepAESEncrypt:
        case kStepAESDecrypt:
            // A key whose text was refused is no key at all.
            if (!options.aesKey || !options.aesKey->isValid()) {
                error = VO_EINVAL;
                return nullptr;
            }
            if (code == kStepAESEncrypt)
                step = chainCreate<VoAESEncrypt<VoTransformSource>>(m_pool, options.aesKey);
            else
                step = chainCreate<VoAESDecrypt<VoTransformSource>>(m_pool, options.aesKey);
            break;
        case kStepLZMACompress: {
            VoLZMAEncodeContext* context = nullptr;
            voLZMAInitialiseEncoder(context, contextPool, options.lzmaDictionarySize);
            step = chainCreate<VoLZMACompress<VoTransformSource>>(m_pool, context);
            if (!step && context) voLZMADeinitialiseEncoder(*context);
            break;
        }
        case kStepLZMADecompress: {
            VoLZMADecodeContext* context = nullptr;
            voLZMAInitialiseDecoder(context, contextPool, options.lzmaDictionarySize);
            step = chainCreate<VoLZMADecompress<VoTransformSource>>(m_pool, context);
            if (!step && context) voLZMADeinitialiseDecoder(*context);
            break;
        }
        case kStepZlibCompress: {
            VoZlibEncodeContext* context = nullptr;
            voZlibInitialiseEncoder(context, contextPool, options.zlibLevel, options.zlibWindowBits,
                                    options.zlibMemoryLevel, ZLIB_COMPRESSION_RAW);
            step = chainCreate<VoZlibCompress<VoTransformSource>>(m_pool, context);
            if (!step && context) voZlibDeinitialiseEncoder(*context);
            break;
        }
        case kStepZlibDecompress: {
            VoZlibDecodeContext* context = nullptr;
            voZlibInitialiseDecoder(context, contextPool, options.zlibWindowBits, ZLIB_COMPRESSION_RAW);
            step = chainCreate<VoZlibDecompress<VoTransformSource>>(m_pool, context);
            if (!step && context) voZlibDeinitialiseDecoder(*context);
            break;
        }
        default: error = VO_EINVAL; return nullptr;
    }
    if (step) error = VO_EOK;
    return step;
}

VoChain::~VoChain() {
    if (m_ops) {
        // Requests still running finish first: their steps go below.
        for (std::uint32_t i = 0; i < m_jobCount; ++i) {
            VoChainOp* op = m_ops[i];
            if (!op || !op->isBusy()) continue;
            op->m_signal.wait(VO_INFINITE);
            while (m_jobs[i].isPending()) std::this_thread::yield();
        }
        // Under the lock every release of an op takes, so that an op is
        // either released already or frees itself when it is.
        VoCriticalSectionLock lock(VoRefPointerShared<VoChainOp>::criticalSection());
        for (std::uint32_t i = 0; i < m_jobCount; ++i) {
            VoChainOp* op = m_ops[i];
            if (!op) continue;
            if (op->getRefCount() > 0) {
                op->m_chain = nullptr;
                op->m_job = nullptr;
            } else {
                chainDestroy(m_pool, op);
            }
        }
    }
    if (m_jobs) {
        for (std::uint32_t i = 0; i < m_jobCount; ++i) {
            TransformJob& job = m_jobs[i];
            for (std::uint32_t j = 0; job.steps && j < job.stepCount; ++j) chainDestroy(m_pool, job.steps[j]);
            for (std::uint32_t j = 0; job.buffers && j < job.stepCount; ++j) m_pool.deallocate(job.buffers[j]);
            if (job.steps) m_pool.deallocate(job.steps);
            if (job.buffers) m_pool.deallocate(job.buffers);
            job.~TransformJob();
        }
        m_pool.deallocate(m_jobs);
    }
    if (m_ops) m_pool.deallocate(m_ops);
}

VoRefPointerShared<VoChainOp> VoChain::transform(const void* input, std::uint32_t inputLength, void* output,
                                                 std::uint32_t outputCapacity, std::uint32_t* produced) {
    if (m_error != VO_EOK) return {};
    std::uint32_t slot = 0;
    for (; slot < m_jobCount; ++slot) {
        std::uint32_t expected = 0;
        if (m_ops[slot]->m_busy.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) break;
    }
    if (slot == m_jobCount) return {};
    VoChainOp* op = m_ops[slot];
    TransformJob& job = m_jobs[slot];
    op->m_error.store(VO_EINPROGRESS, std::memory_order_relaxed);
    op->m_signal.reset();
    VoRefPointerShared<VoChainOp> reference(op);

    auto finish = [&](VOerrno error) {
        op->m_error.store(voErrnoSilent(error), std::memory_order_release);
        op->m_signal.raise();
        return reference;
    };
    if (outputCapacity == 0 || inputLength == 0 || !input || !output || !produced) return finish(VO_EINVAL);
    *produced = 0;
    VOerrno result = job.steps[0]->setSource(input, inputLength);
    if (result == VO_EOK) result = job.steps[m_stepCount - 1]->reset();
    if (result != VO_EOK) return finish(result);

    job.output = output;
    job.outputCapacity = outputCapacity;
    job.produced = produced;
    if (m_workerSet) {
        result = m_workerSet->pushJob(job);
        if (result != VO_EOK) {
            job.clearPending();
            return finish(result);
        }
    } else {
        job.doJob();
    }
    return reference;
}

}  // namespace vorn::Transform
