#include "core/storage/VoStorageManager.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/memory/VoMemorySystem.h"
#include "core/storage/VoStorageDeviceRamDisc.h"

using namespace vorn;

namespace {

using Files = std::map<std::string, std::string>;

class AsyncParams : public VoStorageDeviceParams {
public:
    explicit AsyncParams(std::map<std::string, std::string> held) : files(std::move(held)) {
        pool = VoMemorySystem::getSingleton();
    }
    const char* getDeviceName() const override { return "testasync"; }
    std::map<std::string, std::string> files;
};

// Serves a fixed set of files and completes every request later, on a
// thread of its own, as the file-stream devices do.
class AsyncDevice : public VoStorageDevice {
public:
    explicit AsyncDevice(const AsyncParams& params) : m_files(params.files), m_thread([this] { run(); }) {}
    ~AsyncDevice() override {
        {
            std::lock_guard<std::mutex> hold(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }

    VOerrno exists(const char* path, VoStorageOpRef& op, std::uint32_t) override {
        std::string name = path;
        return later(op, [this, name](VoStorageOp& record) {
            record.complete(m_files.count(name) ? VO_EOK : VO_ENOENT, 0);
        });
    }
    VOerrno read(const char* path, VoBuffer& buffer, std::uint64_t, std::uint64_t, VoFilePriority::Priority, bool,
                 VoStorageOpRef& op, std::uint32_t) override {
        std::string name = path;
        VoBuffer target = buffer;
        return later(op, [this, name, target](VoStorageOp& record) {
            auto found = m_files.find(name);
            if (found == m_files.end()) return record.complete(VO_ENOENT, 0);
            if (found->second.size() > target.size) return record.complete(VO_EIO, 0);
            std::memcpy(target.data, found->second.data(), found->second.size());
            record.complete(VO_EOK, found->second.size());
        });
    }
    VOerrno dir(const char* path, VoStorageDirectory& directory, VoStorageOpRef& op, std::uint32_t) override {
        if (*path) return now(op, VO_ENOENT);
        return later(op, [this, &directory](VoStorageOp& record) {
            for (const auto& file : m_files) directory.addPath(directory.m_files, file.first.c_str());
            record.complete(VO_EOK, 0);
        });
    }

    VOerrno cancel(VoStorageOpRef&, std::uint32_t) override { return VO_ENOSYS; }
    VOerrno cancelAll(std::uint32_t) override { return VO_ENOSYS; }
    VOerrno updatePriority(VoStorageOpRef&, VoFilePriority::Priority) override { return VO_ENOSYS; }
    VOerrno mkdir(const char*, VoStorageOpRef& op, std::uint32_t) override { return now(op, VO_ENOSYS); }
    VOerrno freeSpace(const char*, std::uint64_t&, VoStorageOpRef& op, std::uint32_t) override { return now(op, VO_ENOSYS); }
    VOerrno readNext(VoStorageOpRef&, VoBuffer&, std::uint64_t, std::uint64_t, bool, bool, VoStorageOpRef& op,
                     std::uint32_t) override {
        return now(op, VO_ENOSYS);
    }
    VOerrno allocRead(const char*, VoIAllocPool&, std::uint64_t, std::uint32_t, VoBuffer&, std::uint64_t,
                      std::uint64_t, VoFilePriority::Priority, std::uint64_t, VoStorageOpRef& op,
                      std::uint32_t) override {
        return now(op, VO_ENOSYS);
    }
    VOerrno write(const char*, VoBuffer&, std::uint64_t, VoFilePriority::Priority, bool, VoStorageOpRef& op,
                  std::uint32_t) override {
        return now(op, VO_ENOSYS);
    }
    VOerrno writeNext(VoStorageOpRef&, VoBuffer&, std::uint64_t, bool, VoStorageOpRef& op, std::uint32_t) override {
        return now(op, VO_ENOSYS);
    }
    VOerrno resize(const char*, std::uint64_t, VoStorageOpRef& op, std::uint32_t) override { return now(op, VO_ENOSYS); }
    VOerrno rm(const char*, VoStorageOpRef& op, std::uint32_t) override { return now(op, VO_ENOSYS); }
    VOerrno open(const char*, bool, VoFilePriority::Priority, VoStorageOpRef& op, std::uint32_t) override {
        return now(op, VO_ENOSYS);
    }
    VOerrno close(VoStorageOpRef&, VoStorageOpRef& op, std::uint32_t) override { return now(op, VO_ENOSYS); }
    VOerrno cache(VoFileCachePriority, const char*, bool) override { return VO_EOK; }
    VOerrno cache(VoFileCachePriority, const char* const*, std::int32_t, bool) override { return VO_EOK; }
    VOerrno getFileSize(const char*, std::uint64_t&, std::uint64_t&, std::uint64_t&, VoStorageOpRef& op,
                        std::uint32_t) override {
        return now(op, VO_ENOSYS);
    }
    VOerrno getFileFlags(const char*, std::uint32_t&, VoStorageOpRef& op, std::uint32_t) override {
        return now(op, VO_ENOSYS);
    }
    VOerrno setFileFlags(const char*, std::uint32_t, VoStorageOpRef& op, std::uint32_t) override {
        return now(op, VO_ENOSYS);
    }

private:
    static VOerrno now(VoStorageOpRef& op, VOerrno result) {
        op->complete(result, 0);
        return result;
    }
    // The job holds its own reference: the caller may drop the record first.
    VOerrno later(VoStorageOpRef& op, std::function<void(VoStorageOp&)> job) {
        {
            std::lock_guard<std::mutex> hold(m_mutex);
            m_jobs.emplace_back(op, std::move(job));
        }
        m_wake.notify_one();
        return VO_EINPROGRESS;
    }
    void run() {
        std::unique_lock<std::mutex> hold(m_mutex);
        for (;;) {
            m_wake.wait(hold, [this] { return m_stop || !m_jobs.empty(); });
            if (m_jobs.empty()) return;
            auto job = std::move(m_jobs.front());
            m_jobs.pop_front();
            hold.unlock();
            job.second(*job.first);
            job.first = nullptr;
            hold.lock();
        }
    }

    const std::map<std::string, std::string> m_files;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::pair<VoStorageOpRef, std::function<void(VoStorageOp&)>>> m_jobs;
    bool m_stop = false;
    std::thread m_thread;
};

class AsyncRegister : public VoStorageDeviceRegister {
public:
    AsyncRegister() : VoStorageDeviceRegister("testasync", true) {}
    VoStorageDevice* deviceCreateImp(const VoStorageDeviceParams& params) override {
        void* memory = params.pool->allocate(sizeof(AsyncDevice), alignof(AsyncDevice));
        return memory ? new (memory) AsyncDevice(static_cast<const AsyncParams&>(params)) : nullptr;
    }
};
AsyncRegister gAsyncRegister;

// Eight threads read through a layer and its base, list the merged folder
// and keep files of their own on the RAM disc, while the devices complete
// on their own threads.
TEST(StorageManagerThreads, EightThreadsOnLayeredMounts) {
    VoIAllocPool& pool = *VoMemorySystem::getSingleton();
    VoStorageManager manager(pool, true);
    const VoStorageManager::Mount *ramdisc, *base, *layer, *network;
    VoStorageDeviceParamsRamDisc ramParams(&pool);
    ASSERT_EQ(manager.mount("/ramdisc/", ramParams, true, false, ramdisc, ~0u), VO_EOK);
    ASSERT_EQ(manager.mount("/data/", AsyncParams(Files{{"a", "base a"}, {"b", "base b"}}), false, false, base, ~0u), VO_EOK);
    ASSERT_EQ(manager.mount("/data/", AsyncParams(Files{{"b", "layer b"}, {"c", "layer c"}}), false, true, layer, ~0u),
              VO_EOK);
    ASSERT_EQ(manager.mount("/data/network/", AsyncParams(Files{{"n", "net n"}}), false, false, network, ~0u), VO_EOK);

    auto wait = [](const VoStorageOpRef& op) {
        if (!op) return VO_ENOMEM;
        op->wait(0xFFFFFFFF);
        return op->m_result;
    };
    std::vector<std::string> failures[8];
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            auto fail = [&](const std::string& what) { failures[t].push_back(what); };
            const std::string own = "/ramdisc/T" + std::to_string(t) + ".bin";
            for (int i = 0; i < 150; ++i) {
                const char* names[] = {"/data/a", "/data/b", "/data/c", "/data/network/n", "/data/none"};
                const char* expected[] = {"base a", "layer b", "layer c", "net n", nullptr};
                const int pick = (t + i) % 5;
                alignas(4) char bytes[32];
                VoBuffer buffer{reinterpret_cast<std::uint8_t*>(bytes), sizeof bytes};
                VoStorageOpRef op = manager.read(names[pick], buffer, 0, 0, VoFilePriority::normal, false, ~0u);
                const VOerrno result = wait(op);
                if (expected[pick] ? result != VO_EOK || std::string(bytes, op->m_byteCount) != expected[pick]
                                   : result != VO_ENOENT)
                    fail(std::string("read ") + names[pick]);
                if (wait(manager.exists(names[pick], ~0u)) != (expected[pick] ? VO_EOK : VO_ENOENT))
                    fail(std::string("exists ") + names[pick]);

                if (i % 10 == 0) {
                    VoStorageDirectory directory(pool);
                    VoStorageOpRef listing = manager.dir("/data/", directory, ~0u);
                    if (wait(listing) != VO_EOK || directory.m_files.size() != 3 || directory.m_directories.size() != 1)
                        fail("dir");
                }

                const std::string text = "thread " + std::to_string(t) + " pass " + std::to_string(i);
                alignas(4) char out[32];
                std::memcpy(out, text.data(), text.size());
                VoBuffer written{reinterpret_cast<std::uint8_t*>(out), text.size()};
                if (wait(manager.write(own.c_str(), written, text.size(), VoFilePriority::normal, true, ~0u)) != VO_EOK)
                    fail("write");
                std::string lower = own;
                for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
                VoStorageOpRef back = manager.read(lower.c_str(), buffer, 0, 0, VoFilePriority::normal, true, ~0u);
                if (wait(back) != VO_EOK || std::string(bytes, back->m_byteCount) != text) fail("read back");
                if (i % 3 == 0 && wait(manager.rm(own.c_str(), ~0u)) != VO_EOK) fail("rm");
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < 8; ++t) EXPECT_TRUE(failures[t].empty()) << t << ": " << failures[t].front();
    EXPECT_EQ(manager.unmount(network, ~0u), VO_EOK);
    EXPECT_EQ(manager.unmount(layer, ~0u), VO_EOK);
    EXPECT_EQ(manager.unmount(base, ~0u), VO_EOK);
    EXPECT_EQ(manager.unmount(ramdisc, ~0u), VO_EOK);
}

}  // namespace
