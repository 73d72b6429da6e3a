#pragma once
// The engine's scene-graph storage over a plain folder, as the game has it:
// C:\Game on a temporary folder, "/data/" mounted on the "filesystem"
// device, the scene graph started, the register initialised once for the
// process and an interface on a worker set of the fixture's own (without
// workers unless a test starts some: jobs then run on the reading thread).

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "TestSupport/Tools.h"
#include "Tovrash/Source/Files/TovrashFilesTestSupport.h"
#include "ZNDX/Core/PLinkResolver.h"
#include "ZNDX/Core/ZNDXInit.h"
#include "core/memory/VoMemoryShared.h"
#include "core/memory/VoMemorySystem.h"
#include "core/parallel/VoWorkerSet.h"
#include "core/storage/VoStorageDeviceFS.h"
#include "core/storage/VoStorageManager.h"
#include "zndx_utilities/VoZNDXStorageInterface.h"
#include "zndx_utilities/VoZNDXStorageRegister.h"

namespace zndxstorage_test {

using namespace vorn;

constexpr auto kNormal = static_cast<VoFilePriority::Priority>(1);
using SharedPool = VoMemoryShared<VoMemorySystem>;

// The register lives as long as the process; so does its pool.
inline void InitialiseRegister() {
    static SharedPool* pool = new SharedPool(VoAllocInitialiser(0, "ZNDX_STORAGE_REGISTER", nullptr));
    const VOerrno result = VoZNDXStorageRegister::it().initialise(*pool);
    EXPECT_TRUE(result == VO_EOK || result == VO_EALREADY) << result;
}

class ZNDXStorageFixture : public tovrash_test::GameFolderTest {
protected:
    void SetUp() override {
        GameFolderTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(mkdir(Native("data").c_str(), 0755), 0);
        ASSERT_EQ(ZNDX::ZNDXInit(), ZNDX::PRESULT_OK);
        InitialiseRegister();
        storage = std::make_unique<VoStorageManager>(storagePool, false);
        VoStorageDeviceParamsFS params;
        params.pool = &storagePool;
        params.rootPath = "C:\\Game\\data";
        params.absolute = true;
        const VoStorageManager::Mount* mount = nullptr;
        ASSERT_EQ(storage->mount("/data/", params, false, false, mount, ~0u), VO_EOK);
    }
    void TearDown() override {
        storageInterface.reset();
        storage.reset();
        GameFolderTest::TearDown();
    }

    void MakeInterface(unsigned bufferSize, VoWorkerSet& set, const char* name = "vorn") {
        storageInterface = std::make_unique<VoZNDXStorageInterface>(*storage, set, name, bufferSize, interfacePool);
    }

    // Runs in the data folder; fails the test when the command fails.
    std::string Shell(const std::string& command) {
        bool ok = false;
        const std::string out = testsupport::RunCommand("cd '" + mFolder + "/data' && " + command, &ok);
        EXPECT_TRUE(ok) << command << "\n" << out;
        return out;
    }
    std::string Python(const std::string& script) {
        const std::string path = mFolder + "/script.py";
        std::ofstream(path, std::ios::binary) << script;
        return Shell("python3 ../script.py");
    }
    std::string Data(const std::string& name) const {
        std::ifstream in(Native("data/" + name), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    SharedPool storagePool{VoAllocInitialiser(0, "zndx_storage_manager", nullptr)};
    SharedPool interfacePool{VoAllocInitialiser(0, "ZNDX_STORAGE_INTERFACE", nullptr)};
    SharedPool jobPool{VoAllocInitialiser(0, "zndx_storage_jobs", nullptr)};
    std::unique_ptr<VoStorageManager> storage;
    std::unique_ptr<VoZNDXStorageInterface> storageInterface;
};

}  // namespace zndxstorage_test
