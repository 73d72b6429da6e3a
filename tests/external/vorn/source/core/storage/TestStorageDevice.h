#pragma once
// A storage device for tests, registered as "testdevice": serves files from
// a folder on disk or from memory, completes every request at once and
// remembers what it was asked. Writes, removals and listings work on the
// files in memory.

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "core/kernel/VoString.h"
#include "core/storage/VoStorageDevice.h"
#include "core/storage/VoStorageDirectory.h"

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
    std::vector<std::string> seen;           // every path handed over, in order
    std::vector<std::string> folders;        // made by mkdir
    std::vector<VoStorageOpRef> heldRecords; // records kept when holdRecords is set
    bool holdRecords = false;
    VOerrno dirError = VO_EOK;               // what a listing answers when not VO_EOK
    std::map<std::string, std::string>& files() { return m_files; }

    VOerrno cancel(VoStorageOpRef&, std::uint32_t value) override {
        ++cancels;
        lastCancelValue = value;
        return VO_EOK;
    }
    VOerrno cancelAll(std::uint32_t) override { return VO_ENOSYS; }
    VOerrno updatePriority(VoStorageOpRef&, VoFilePriority::Priority) override { return VO_ENOSYS; }
    // Names directly in the folder of the pattern's last component that
    // match it; deeper names give their first folder.
    VOerrno dir(const char* path, VoStorageDirectory& directory, VoStorageOpRef& op, std::uint32_t) override {
        note(path, op);
        if (dirError != VO_EOK) return end(op, dirError);
        std::string folder = path, pattern = "*";
        if (auto slash = folder.rfind('/'); slash != std::string::npos) {
            pattern = folder.substr(slash + 1);
            folder.resize(slash + 1);
        } else {
            pattern = folder;
            folder.clear();
        }
        if (pattern.empty()) pattern = "*";
        bool any = false;
        for (const auto& file : m_files) {
            if (file.first.compare(0, folder.size(), folder) != 0) continue;
            std::string rest = file.first.substr(folder.size());
            const auto slash = rest.find('/');
            const bool isFolder = slash != std::string::npos;
            if (isFolder) rest.resize(slash);
            if (!voStrWildCmp(pattern.c_str(), rest.c_str())) continue;
            directory.addPath(isFolder ? directory.m_directories : directory.m_files, rest.c_str());
            any = true;
        }
        return end(op, any ? VO_EOK : VO_ENOENT);
    }
    VOerrno mkdir(const char* path, VoStorageOpRef& op, std::uint32_t) override {
        note(path, op);
        folders.push_back(path);
        return end(op, VO_EOK);
    }
    VOerrno freeSpace(const char*, std::uint64_t&, VoStorageOpRef& op, std::uint32_t) override { return end(op, VO_ENOSYS); }
    VOerrno exists(const char* path, VoStorageOpRef& op, std::uint32_t) override {
        std::string data;
        note(path, op);
        return end(op, load(path, data) ? VO_EOK : VO_ENOENT);
    }
    VOerrno read(const char* path, VoBuffer& buffer, std::uint64_t offset, std::uint64_t length,
                 VoFilePriority::Priority, bool, VoStorageOpRef& op, std::uint32_t) override {
        note(path, op);
        std::string data;
        if (!load(path, data)) return end(op, VO_ENOENT);
        if (offset > data.size()) return end(op, VO_EIO);
        std::uint64_t n = data.size() - offset;
        if (length && length < n) n = length;
        if (!buffer.data || buffer.size < n) return end(op, VO_EIO);
        std::memcpy(buffer.data, data.data() + offset, n);
        return end(op, VO_EOK, n);
    }
    // Remembers the previous record's path and completes with the bytes asked.
    VOerrno readNext(VoStorageOpRef& previous, VoBuffer&, std::uint64_t, std::uint64_t length, bool, bool,
                     VoStorageOpRef& op, std::uint32_t) override {
        lastPrevious = previous;
        return end(op, VO_EOK, length);
    }
    VOerrno allocRead(const char* path, VoIAllocPool& pool, std::uint64_t alignment, std::uint32_t flags,
                      VoBuffer& buffer, std::uint64_t offset, std::uint64_t length, VoFilePriority::Priority,
                      std::uint64_t extra, VoStorageOpRef& op, std::uint32_t) override {
        note(path, op);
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
    VOerrno write(const char* path, VoBuffer& buffer, std::uint64_t length, VoFilePriority::Priority, bool,
                  VoStorageOpRef& op, std::uint32_t) override {
        note(path, op);
        if (length > buffer.size) return end(op, VO_EINVAL);
        m_files[path].assign(reinterpret_cast<const char*>(buffer.data), length);
        return end(op, VO_EOK, length);
    }
    VOerrno writeNext(VoStorageOpRef& previous, VoBuffer&, std::uint64_t length, bool, VoStorageOpRef& op,
                      std::uint32_t) override {
        lastPrevious = previous;
        return end(op, VO_EOK, length);
    }
    VOerrno resize(const char*, std::uint64_t, VoStorageOpRef& op, std::uint32_t) override { return end(op, VO_ENOSYS); }
    VOerrno rm(const char* path, VoStorageOpRef& op, std::uint32_t) override {
        note(path, op);
        bool removed = false;
        for (auto file = m_files.begin(); file != m_files.end();) {
            if (voStrWildCmp(path, file->first.c_str())) {
                file = m_files.erase(file);
                removed = true;
            } else {
                ++file;
            }
        }
        return end(op, removed ? VO_EOK : VO_ENOENT);
    }
    VOerrno open(const char*, bool, VoFilePriority::Priority, VoStorageOpRef& op, std::uint32_t) override {
        return end(op, VO_ENOSYS);
    }
    VOerrno close(VoStorageOpRef& target, VoStorageOpRef& op, std::uint32_t) override {
        lastPrevious = target;
        return end(op, VO_EOK);
    }

    VoStorageOpRef lastPrevious;
    VOerrno cache(VoFileCachePriority, const char*, bool) override { return VO_EOK; }
    VOerrno cache(VoFileCachePriority, const char* const*, std::int32_t, bool) override { return VO_EOK; }
    // A plain file system gives the size three times.
    VOerrno getFileSize(const char* path, std::uint64_t& size, std::uint64_t& stored, std::uint64_t& buffered,
                        VoStorageOpRef& op, std::uint32_t) override {
        note(path, op);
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
    void note(const char* path, VoStorageOpRef& op) {
        lastPath = path;
        seen.push_back(path);
        if (holdRecords) heldRecords.push_back(op);
    }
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
