#pragma once
// A transform chain: a fixed number of complete pipelines (job slots) built
// from a string of step codes, so that several buffers are transformed at
// once. Each request returns an operation to wait on.

#include <atomic>
#include <cstdint>

#include "core/kernel/VoErrno.h"
#include "core/kernel/VoRefCount.h"
#include "core/kernel/VoString.h"
#include "core/memory/VoRefPointerShared.h"
#include "core/parallel/VoIJob.h"
#include "core/parallel/VoSignal.h"
#include "core/transform/VoAESKey.h"

namespace vorn {
class VoIAllocPool;
class VoTransformSource;
class VoWorkerSet;
}  // namespace vorn

namespace vorn::Transform {

// Step codes of a chain description, in pipeline order, ended by 0.
enum : char {
    kStepCopy = 1,
    kStepLZSSCompress = 2,
    kStepLZSSDecompress = 3,
    kStepAESEncrypt = 4,
    kStepAESDecrypt = 5,
    kStepLZMACompress = 6,
    kStepLZMADecompress = 7,
    kStepZlibCompress = 8,
    kStepZlibDecompress = 9,
};

struct VoChainTransformOptions {
    VoIAllocPool* pool = nullptr;  // codec contexts; the chain's pool when null
    const VoAESKey* aesKey = nullptr;
    std::uint32_t lzmaDictionarySize = 0;
    std::int32_t zlibLevel = 0;
    std::int32_t zlibWindowBits = 0;
    std::int32_t zlibMemoryLevel = 0;
};

class VoChain;

class VoChainOp : public VoRefCount {
public:
    VoChainOp();
    ~VoChainOp() override;

    // Runs when the last reference goes: waits for the request, then frees
    // the slot (or, once the chain is gone, the op itself).
    void garbageCollect() override;
    // The wait's result (VO_ETIMEDOUT from poll while running); the
    // request's own result is getError.
    virtual VOerrno wait();
    virtual VOerrno poll();

    VOerrno getError() const { return m_error.load(std::memory_order_acquire); }
    bool isBusy() const { return m_busy.load(std::memory_order_acquire) != 0; }

private:
    friend class VoChain;

    VoSignal m_signal{false, false};
    std::atomic<VOerrno> m_error{VO_EOK};
    std::atomic<std::uint32_t> m_busy{0};
    VoChain* m_chain = nullptr;  // null once the chain has been destroyed
    VoIAllocPool* m_pool = nullptr;
    VoIJob* m_job = nullptr;
};

class VoChain {
public:
    static constexpr std::uint32_t kStepKinds = 9;

    // Builds every slot's pipeline; read getError afterwards. bufferSizes
    // (9 values, one per code, null for none) sizes the output buffer of a
    // step that is not the last. A key that is not valid fails the chain as a
    // missing one does (VO_EINVAL), as does a job count of 0.
    VoChain(const char* description, const std::uint32_t* bufferSizes, std::uint32_t jobCount, VoIAllocPool& pool,
            const VoChainTransformOptions& options);
    // No request may be running. Ops still referenced outlive the chain and
    // free themselves when released.
    ~VoChain();
    VoChain(const VoChain&) = delete;
    VoChain& operator=(const VoChain&) = delete;

    // Null when the chain failed or every slot is busy. `produced` receives
    // the output length on success and must live until the op completes.
    VoRefPointerShared<VoChainOp> transform(const void* input, std::uint32_t inputLength, void* output,
                                            std::uint32_t outputCapacity, std::uint32_t* produced);

    // Requests then run as jobs of the set (null: on the calling thread).
    void setWorkerSet(VoWorkerSet* workerSet) { m_workerSet = workerSet; }
    VoWorkerSet* getWorkerSet() const { return m_workerSet; }

    VOerrno getError() const { return m_error; }
    std::uint32_t getJobCount() const { return m_jobCount; }
    std::uint32_t getStepCount() const { return m_stepCount; }
    const char* getDescription() const { return m_description.c_str(); }

private:
    friend class VoChainOp;
    class TransformJob;
    VOerrno initialise(const VoChainTransformOptions& options);
    VoTransformSource* makeStep(char code, const VoChainTransformOptions& options, VOerrno& error);

    VoString m_description;
    std::uint32_t m_bufferSizes[kStepKinds] = {};
    std::uint32_t m_jobCount;
    VoIAllocPool& m_pool;
    VoChainOp** m_ops = nullptr;
    VoWorkerSet* m_workerSet = nullptr;
    TransformJob* m_jobs = nullptr;
    std::uint32_t m_stepCount = 0;
    VOerrno m_error = VO_EOK;
    VoChainTransformOptions m_options;
};

}  // namespace vorn::Transform
