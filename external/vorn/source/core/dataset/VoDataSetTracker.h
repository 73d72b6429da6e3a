#pragma once
// Where the data-set pipeline reports every set and element event. The
// defaults do nothing; setError and elementError hand back the code they
// are given, since the element operations return what the tracker answers.

#include <cstdint>

#include "core/kernel/VoErrno.h"

namespace vorn {

class VoIDataSetTracker {
public:
    virtual ~VoIDataSetTracker() = default;

    // A definition is parsed; the result is the set handle.
    virtual std::uint32_t registerSet(const char* /*name*/) { return 0; }
    virtual void unregisterSet(std::uint32_t /*setHandle*/) {}
    virtual VOerrno setError(std::uint32_t /*setHandle*/, VOerrno code) { return code; }
    // An element is constructed; the result is the element handle.
    virtual std::uint32_t registerElement(std::uint32_t /*setHandle*/, const char* /*kind*/,
                                          const char* /*processor*/, const char* /*path*/,
                                          const char* /*userData*/) {
        return 0;
    }
    virtual void unregisterElement(std::uint32_t /*handle*/) {}
    virtual void beginLoad(std::uint32_t /*handle*/) {}
    virtual void beginProcess(std::uint32_t /*handle*/) {}
    virtual void endProcess(std::uint32_t /*handle*/) {}
    virtual void deferProcess(std::uint32_t /*handle*/) {}
    virtual void resumeProcess(std::uint32_t /*handle*/) {}
    virtual void endProcess_fromThread(std::uint32_t /*handle*/) {}
    virtual void deferProcess_fromThread(std::uint32_t /*handle*/) {}
    virtual void resumeProcess_fromThread(std::uint32_t /*handle*/) {}
    virtual VOerrno elementError(std::uint32_t /*handle*/, VOerrno code) { return code; }
    virtual std::uint32_t getInvalidSetHandle() { return 0; }
    virtual std::uint32_t getInvalidElementHandle() { return 0; }
};

// The storage system's tracker: sets have no handle of their own, elements
// take their set's.
class VoDataSetStorageTracker : public VoIDataSetTracker {
public:
    std::uint32_t registerSet(const char*) override { return 0xFFFFFFFFu; }
    void unregisterSet(std::uint32_t) override {}
    VOerrno setError(std::uint32_t, VOerrno code) override { return code; }
    std::uint32_t registerElement(std::uint32_t setHandle, const char*, const char*, const char*,
                                  const char*) override {
        return setHandle;
    }
    void unregisterElement(std::uint32_t) override {}
    void beginLoad(std::uint32_t) override {}
    void beginProcess(std::uint32_t) override {}
    void endProcess(std::uint32_t) override {}
    void deferProcess(std::uint32_t) override {}
    void resumeProcess(std::uint32_t) override {}
    void endProcess_fromThread(std::uint32_t) override {}
    void deferProcess_fromThread(std::uint32_t) override {}
    void resumeProcess_fromThread(std::uint32_t) override {}
    VOerrno elementError(std::uint32_t, VOerrno code) override { return code; }
    std::uint32_t getInvalidSetHandle() override { return 0xFFFFFFFFu; }
    std::uint32_t getInvalidElementHandle() override { return 0xFFFFFFFFu; }
};

}  // namespace vorn
