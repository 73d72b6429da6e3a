#pragma once
#include <atomic>
#include <cstdint>

namespace vorn {

class VoWorker;

// A unit of work pushed onto a worker set. The job belongs to the caller,
// is never copied, and must stay alive until it has run.
class VoIJob {
public:
    constexpr VoIJob() = default;
    virtual ~VoIJob() = default;
    VoIJob(const VoIJob&) = delete;
    VoIJob& operator=(const VoIJob&) = delete;

    virtual void doJob() = 0;
    // Called by a worker with itself, or with null when a set without
    // workers runs the job on the pushing thread.
    virtual void doJob(VoWorker* worker) {
        (void)worker;
        doJob();
    }
    virtual const char* getId() const = 0;
    virtual std::uint32_t getSize() const = 0;

    // 1 from the push until the job has run; then 0 (with everything the
    // job wrote visible to whoever reads the 0).
    bool isPending() const { return m_pending.load(std::memory_order_acquire) != 0; }

protected:
    friend class VoWorkerSet;
    friend class VoWorker;
    void setPending(std::int32_t value) { m_pending.store(value, std::memory_order_release); }

    // Written by the pushing thread and cleared by the worker that ran it.
    std::atomic<std::int32_t> m_pending{0};
};

// A job that does nothing; one shared instance.
class DummyJob final : public VoIJob {
public:
    constexpr DummyJob() = default;
    void doJob() override {}
    const char* getId() const override { return "DummyJob"; }
    std::uint32_t getSize() const override { return sizeof(DummyJob); }

    static DummyJob& getInstance();
};

}  // namespace vorn
