#pragma once
// A storage device for tests, registered as "testdevice": serves files from
// a folder on disk or from memory, completes every request at once and
// remembers what it was asked.

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "core/storage/VoStorageDevice.h"

namespace tztest {

using namespace vorn;

class TestStorageParams : public VoStorageDeviceParams {
public:
    explicit TestStorageParams(VoIAllocPool* devicePool, const char* name = "testdevice") : m_name(name) {
        pool = devicePool;
    }
    const char* getDeviceName() const override { return m_name; }

    std::string root;  // a folder on disk; empty: memory only
    std::map<std::string, std::string> files;

private:
    const char* m_name;
};

class TestStorageDevice : public VoStorageDevice {
public:
    explicit TestStorageDevice(const TestStorageParams& params) : m_root(params.root), m_files(params.files) {}

    std::string lastPath;
    std::uint64_t lastAlignment = 0;
    std::uint64_t lastExtra = 0;
    std::uint32_t lastFlags = 0;
    int cancels = 0;
    std::uint32_t lastCancelValue = 0;

    VOerrno cancel(VoStorageOpRef&, std::uint32_t value) override {
        ++cancels;
        lastCancelValue = value;
        return VO_EOK;
    }
    VOerrno cancelAll(std::uint32_t) override { return VO_ENOSYS; }
    VOerrno updatePriority(VoStorageOpRef&, VoFilePriority::Priority) override { return VO_ENOSYS; }
    VOerrno dir(const char*, VoStorageDirectory&, VoStorageOpRef& op, std::uint32_t) override { return end(op, VO_ENOSYS); }
    VOerrno mkdir(const char*, VoStorageOpRef& op, std::uint32_t) override { return end(op, VO_ENOSYS); }
    VOerrno freeSpace(const char*, std::uint64_t&, VoStorageOpRef& op, std::uint32_t) override { return end(op, VO_ENOSYS); }
    VOerrno exists(const char* path, VoStorageOpRef& op, std::uint32_t) override {
        std::string data;
        lastPath = path;
        return end(op, load(path, data) ? VO_EOK : VO_ENOENT);
    }
    VOerrno read(const char* path, VoBuffer& buffer, std::uint64_t offset, std::uint64_t length,
                 VoFilePriority::Priority, bool, VoStorageOpRef& op, std::uint32_t) override {
        lastPath = path;
        std::string data;
        if (!load(path, data)) return end(op, VO_ENOENT);
        if (offset > data.size()) return end(op, VO_EIO);
        std::uint64_t n = data.size() - offset;
        if (length && length < n) n = length;
        if (!buffer.data || buffer.size < n) return end(op, VO_EIO);
        std::memcpy(buffer.data, data.data() + offset, n);
        return end(op, VO_EOK, n);
    }
    VOerrno readNext(VoStorageOpRef&, VoBuffer&, std::uint64_t, std::uint64_t, bool, bool, VoStorageOpRef& op,
                     std::uint32_t) override {
        return end(op, VO_ENOSYS);
    }
    VOerrno allocRead(const char* path, VoIAllocPool& pool, std::uint64_t alignment, std::uint32_t flags,
                      VoBuffer& buffer, std::uint64_t offset, std::uint64_t length, VoFilePriority::Priority,
                      std::uint64_t extra, VoStorageOpRef& op, std::uint32_t) override {
        lastPath = path;
        lastAlignment = alignment;
        lastExtra = extra;
        lastFlags = flags;
        std::string data;
        if (!load(path, data)) return end(op, VO_ENOENT);
        if (offset > data.size()) return end(op, VO_EIO);
        std::uint64_t n = data.size() - offset;
        if (length && length < n) n = length;
        void* block = pool.allocate(n + extra, alignment);
        if (!block) return end(op, VO_ENOMEM);
        std::memcpy(block, data.data() + offset, n);
        buffer.data = static_cast<std::uint8_t*>(block);
        buffer.size = n + extra;
        return end(op, VO_EOK, n);
    }
    VOerrno write(const char*, VoBuffer&, std::uint64_t, VoFilePriority::Priority, bool, VoStorageOpRef& op,
                  std::uint32_t) override {
        return end(op, VO_ENOSYS);
    }
    VOerrno writeNext(VoStorageOpRef&, VoBuffer&, std::uint64_t, bool, VoStorageOpRef& op, std::uint32_t) override {
        return end(op, VO_ENOSYS);
    }
    VOerrno resize(const char*, std::uint64_t, VoStorageOpRef& op, std::uint32_t) override { return end(op, VO_ENOSYS); }
    VOerrno rm(const char*, VoStorageOpRef& op, std::uint32_t) override { return end(op, VO_ENOSYS); }
    VOerrno open(const char*, bool, VoFilePriority::Priority, VoStorageOpRef& op, std::uint32_t) override {
        return end(op, VO_ENOSYS);
    }
    VOerrno close(VoStorageOpRef&, VoStorageOpRef& op, std::uint32_t) override { return end(op, VO_ENOSYS); }
    VOerrno cache(VoFileCachePriority, const char*, bool) override { return VO_EOK; }
    VOerrno cache(VoFileCachePriority, const char* const*, std::int32_t, bool) override { return VO_EOK; }
    // A plain file system gives the size three times.
    VOerrno getFileSize(const char* path, std::uint64_t& size, std::uint64_t& stored, std::uint64_t& buffered,
                        VoStorageOpRef& op, std::uint32_t) override {
        lastPath = path;
        std::string data;
        if (!load(path, data)) return end(op, VO_ENOENT);
        size = stored = buffered = data.size();
        return end(op, VO_EOK);
    }
    VOerrno getFileFlags(const char*, std::uint32_t&, VoStorageOpRef& op, std::uint32_t) override {
        return end(op, VO_ENOSYS);
    }
    VOerrno setFileFlags(const char*, std::uint32_t, VoStorageOpRef& op, std::uint32_t) override {
        return end(op, VO_ENOSYS);
    }

private:
    static VOerrno end(VoStorageOpRef& op, VOerrno result, std::uint64_t bytes = 0) {
        if (op) op->complete(result, bytes);
        return result;
    }
    bool load(const char* path, std::string& data) const {
        auto found = m_files.find(path);
        if (found != m_files.end()) {
            data = found->second;
            return true;
        }
        if (m_root.empty()) return false;
        std::ifstream in(m_root + "/" + path, std::ios::binary);
        if (!in) return false;
        data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return true;
    }

    std::string m_root;
    std::map<std::string, std::string> m_files;
};

class TestStorageRegister : public VoStorageDeviceRegister {
public:
    TestStorageRegister(const char* name, bool nesting) : VoStorageDeviceRegister(name, nesting) {}
    VoStorageDevice* deviceCreateImp(const VoStorageDeviceParams& params) override {
        void* memory = params.pool->allocate(sizeof(TestStorageDevice), alignof(TestStorageDevice));
        return memory ? new (memory) TestStorageDevice(static_cast<const TestStorageParams&>(params)) : nullptr;
    }
};

// One layerable and one plain registration per test program.
inline TestStorageRegister g_testDeviceRegister("testdevice", true);
inline TestStorageRegister g_testDevicePlainRegister("testplain", false);

}  // namespace tztest
