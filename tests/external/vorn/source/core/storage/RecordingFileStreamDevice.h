#pragma once
// A file-stream device for tests: files in memory, every transfer done at
// once, each call the stream makes written to a log, and read advice
// (buffer state, distance, direction) scripted per path.

#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/storage/VoIFileStreamDevice.h"
#include "core/storage/VoStorageDirectory.h"

namespace tztest {

using namespace vorn;

class RecordingFileStreamDevice : public VoIFileStreamDevice {
public:
    struct Advice {
        VoFileStreamBufferedData::State state = VoFileStreamBufferedData::notBuffered;
        std::uint64_t distance = 0;
        bool forward = false;
        bool aligned = true;
    };

    std::uint32_t blockSize = 4096;
    std::uint32_t granularity = 2048;
    std::uint64_t alignment = 4;
    std::map<std::string, std::string> files;
    std::set<std::string> cacheable;
    std::map<std::string, Advice> advice;
    // Called (outside the lock) at the start of every read the stream makes.
    std::function<void(const std::string& path)> onRead;
    std::atomic<int> flagQueries{0};
    std::atomic<int> terminated{0};

    std::vector<std::string> takeLog() {
        std::lock_guard<std::mutex> hold(m_lock);
        std::vector<std::string> out;
        out.swap(m_log);
        return out;
    }
    int openCount() {
        std::lock_guard<std::mutex> hold(m_lock);
        return static_cast<int>(m_open.size());
    }
    std::string file(const std::string& path) {
        std::lock_guard<std::mutex> hold(m_lock);
        return files[path];
    }

    std::uint32_t getBlockSize() const override { return blockSize; }
    VOerrno exists(const char* path, std::uint32_t) override {
        std::lock_guard<std::mutex> hold(m_lock);
        return files.count(path) ? VO_EOK : VO_ENOENT;
    }
    VOerrno getFileFlags(const char* path, std::uint32_t& flags, std::uint32_t) override {
        ++flagQueries;
        std::lock_guard<std::mutex> hold(m_lock);
        flags = 0;
        if (!files.count(path)) return VO_ENOENT;
        if (cacheable.count(path)) flags |= 2;
        return VO_EOK;
    }
    VOerrno getInfo(const char* path, std::uint64_t& size, std::uint64_t& storedSize, std::uint32_t& blockCount,
                    bool& transformed, std::uint32_t) override {
        std::lock_guard<std::mutex> hold(m_lock);
        size = storedSize = 0;
        blockCount = 0;
        transformed = false;
        auto found = files.find(path);
        if (found == files.end()) return VO_ENOENT;
        size = storedSize = found->second.size();
        blockCount = static_cast<std::uint32_t>((size + blockSize - 1) / blockSize);
        return VO_EOK;
    }
    VOerrno dir(const char* path, VoStorageDirectory& directory, std::uint32_t) override {
        std::lock_guard<std::mutex> hold(m_lock);
        for (const auto& entry : files)
            if (voStrWildCmp(path, entry.first.c_str())) directory.addPath(directory.m_files, entry.first.c_str());
        return directory.isEmpty() ? VO_ENOENT : VO_EOK;
    }
    std::uint64_t getBufferAlignment() const override { return alignment; }
    std::uint32_t getGranularity() const override { return granularity; }
    std::uint32_t getNumGranulesPerBlock() const override { return blockSize / granularity; }
    VOerrno getReadInfo(const char* path, std::uint32_t, std::uint32_t, std::uint32_t,
                        VoFileStreamBufferedData::State& state, std::uint64_t& seekDistance, bool& forward,
                        bool& aligned, std::uint32_t) override {
        std::lock_guard<std::mutex> hold(m_lock);
        const Advice given = advice.count(path) ? advice[path] : Advice();
        state = given.state;
        seekDistance = given.distance;
        forward = given.forward;
        aligned = given.aligned;
        return VO_EOK;
    }
    VOerrno open(const char* path, VoFileStreamOpen::Flags flags, std::uint32_t& handle, std::uint32_t) override {
        std::lock_guard<std::mutex> hold(m_lock);
        m_log.push_back(std::string("open ") + path);
        if (flags == VoFileStreamOpen::forWrite) files[path].clear();
        else if (!files.count(path)) return VO_ENOENT;
        handle = m_nextHandle++;
        m_open[handle] = path;
        return VO_EOK;
    }
    VOerrno read(std::uint32_t handle, std::uint8_t* destination, std::uint32_t capacity,
                 VoFileStreamBuffer::Type buffer, std::uint32_t firstBlock, std::uint32_t blockCount,
                 std::uint32_t& bufferTag, std::uint32_t& dataOffset, std::uint32_t& dataSize, const VoSignal&,
                 std::uint32_t) override {
        std::string path;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            if (!m_open.count(handle)) return VO_EINVAL;
            path = m_open[handle];
        }
        if (onRead) onRead(path);
        std::lock_guard<std::mutex> hold(m_lock);
        const std::string& data = files[path];
        const std::uint64_t start = std::uint64_t(firstBlock) * blockSize;
        std::uint64_t size = std::uint64_t(blockCount) * blockSize;
        if (start >= data.size()) return VO_ERANGE;
        if (size > data.size() - start) size = data.size() - start;
        if (size > capacity) return VO_EINVAL;
        std::memcpy(destination, data.data() + start, size);
        dataOffset = 0;
        dataSize = static_cast<std::uint32_t>(size);
        bufferTag = firstBlock;
        m_log.push_back("read " + path + " " + std::to_string(firstBlock) + "+" + std::to_string(blockCount) +
                        (buffer == VoFileStreamBuffer::callerMemory ? " direct" : " buffer"));
        return VO_EINPROGRESS;
    }
    VOerrno write(std::uint32_t handle, std::uint8_t* data, std::uint32_t size, std::uint32_t) override {
        std::lock_guard<std::mutex> hold(m_lock);
        if (!m_open.count(handle)) return VO_EINVAL;
        files[m_open[handle]].append(reinterpret_cast<const char*>(data), size);
        m_log.push_back("write " + m_open[handle] + " " + std::to_string(size));
        return VO_EINPROGRESS;
    }
    VOerrno close(std::uint32_t handle, std::uint32_t) override {
        std::lock_guard<std::mutex> hold(m_lock);
        auto found = m_open.find(handle);
        if (found == m_open.end()) return VO_EINVAL;
        m_log.push_back("close " + found->second);
        m_open.erase(found);
        return VO_EOK;
    }
    VOerrno rm(const char* path, std::uint32_t) override {
        std::lock_guard<std::mutex> hold(m_lock);
        m_log.push_back(std::string("rm ") + path);
        return files.erase(path) ? VO_EOK : VO_ENOENT;
    }
    VOerrno getTransformedBlockInfo(std::uint32_t, std::uint32_t, std::uint32_t&,
                                    VoFileTransformationTypes::TransformationTypes&, std::uint32_t) override {
        return VO_ENOSYS;
    }
    VOerrno setTransformedBlockInfo(std::uint32_t, std::uint32_t, std::uint32_t,
                                    VoFileTransformationTypes::TransformationTypes, std::uint32_t) override {
        return VO_ENOSYS;
    }
    VOerrno poll() override { return VO_EOK; }
    VOerrno wait(std::uint32_t) override { return VO_EOK; }
    VOerrno startTransform(std::uint32_t, std::uint8_t*, std::uint32_t, const std::uint8_t*, std::uint32_t,
                           std::uint32_t, std::uint32_t) override {
        return VO_ENOSYS;
    }
    VOerrno endTransform(std::uint32_t, std::uint32_t& produced, std::uint32_t) override {
        produced = 0;
        return VO_ENOSYS;
    }
    VOerrno cache(VoFileCachePriority, const char*, bool, std::uint32_t) override { return VO_EOK; }
    VOerrno cache(VoFileCachePriority, const char**, int, bool, std::uint32_t) override { return VO_EOK; }
    void terminate() override { ++terminated; }

private:
    std::mutex m_lock;
    std::vector<std::string> m_log;
    std::map<std::uint32_t, std::string> m_open;
    std::uint32_t m_nextHandle = 1;
};

}  // namespace tztest
