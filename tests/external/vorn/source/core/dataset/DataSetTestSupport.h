#pragma once
// The data-set pipeline as the game wires it, over a plain folder: C:\Game
// on a temporary folder, "/data/" mounted on the "filesystem" device, a
// memory map "DATASET" with pools "DATA" and "TEMP", the manager with its
// monitor, whose task runs on a thread of the fixture's own. Processors
// record every package; a tracker records every error.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "TestSupport/Tools.h"
#include "Tovrash/Source/Files/TovrashFilesTestSupport.h"
#include "core/dataset/VoDataSetElementKinds.h"
#include "core/dataset/VoDataSetManager.h"
#include "core/dataset/VoDataSetMonitor.h"
#include "core/dataset/VoDataSetTracker.h"
#include "core/memory/VoMemoryMapDirectory.h"
#include "core/memory/VoMemorySystem.h"
#include "core/parallel/VoThread.h"
#include "core/storage/VoStorageDeviceFS.h"
#include "core/storage/VoStorageManager.h"
#include "core/xml/VoXmlReader.h"
#include "core/xml/VoXmlTree.h"
#include "core/xml/VoXmlTreeFactory.h"
#include "external/vorn/source/core/memory/VoMemoryMapTestSupport.h"

namespace datasettest {

using namespace vorn;

// (The Windows headers of the file support leave a macro named Normal.)
constexpr auto kNormal = static_cast<VoFilePriority::Priority>(1);

// A code's name without its "VO_".
inline std::string CodeName(VOerrno code) {
    const std::string name = voErrnoString(code);
    return name.rfind("VO_", 0) == 0 ? name.substr(3) : name;
}

// Every package as one line: kind|path|user data|parameters|content.
class Recorder : public VoIDataSetDataProcessor {
public:
    Recorder(VoDataSetManager* manager, const char* name, int inProgressAnswers = 0)
        : VoIDataSetDataProcessor(manager, name), m_inProgress(inProgressAnswers) {}
    // Out of the registry before the members the calls use go.
    ~Recorder() override { leave(); }

    VOerrno process(VoIDataSetDataPackage& package) override {
        calls.fetch_add(1);
        if (m_inProgress.load() > 0) {
            m_inProgress.fetch_sub(1);
            return VO_EINPROGRESS;
        }
        const std::string line = describe(package);
        std::lock_guard<std::mutex> hold(m_lock);
        m_records.push_back(line);
        return answer;
    }
    VOerrno isRequired(const VoIDataSetDataPackage&) override { return required; }

    std::vector<std::string> records() {
        std::lock_guard<std::mutex> hold(m_lock);
        std::vector<std::string> sorted = m_records;
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }

    static std::string describe(VoIDataSetDataPackage& package) {
        std::string parameters;
        if (const VoDataSetParameterMap* map = package.getParameters()) {
            std::vector<std::string> pairs;
            for (const auto& entry : *map)
                pairs.push_back(std::string(entry.first.c_str()) + "=" + std::to_string(entry.second));
            std::sort(pairs.begin(), pairs.end());
            for (const std::string& pair : pairs) parameters += (parameters.empty() ? "" : ",") + pair;
        }
        std::string content;
        if (package.isTypeId(VoDataSetDataPackageBinary::s_typeId)) {
            auto& binary = static_cast<VoDataSetDataPackageBinary&>(package);
            const VoBufferRO data = binary.getData();
            content = testsupport::Hex(data.data, data.size);
            // The processor owns the buffer.
            binary.releaseBuffer();
        } else if (package.isTypeId(VoDataSetDataPackageXml::s_typeId)) {
            const VoXmlTreeIterator root = static_cast<VoDataSetDataPackageXml&>(package).getXmlTreeIterator();
            content = root.isValid() ? root.getName() : "(none)";
        } else if (package.isTypeId(VoDataSetDataPackageXmlReader::s_typeId)) {
            VoXmlReader* reader = static_cast<VoDataSetDataPackageXmlReader&>(package).getReader();
            VoXmlNode node;
            if (reader && reader->documentBegin() == VO_EOK &&
                reader->nodeFind(node, VoXmlNodeType::Element) == VO_EOK)
                content = node.text;
            if (reader) reader->reset();
        } else if (package.isTypeId(VoDataSetDataPackageXmlTree::s_typeId)) {
            VoXmlTree* tree = static_cast<VoDataSetDataPackageXmlTree&>(package).getTree();
            content = tree && tree->getRootElement() ? tree->getRootElement()->getName() : "(none)";
        } else if (package.isTypeId(VoDataSetDataPackageError::s_typeId)) {
            content = CodeName(static_cast<VoDataSetDataPackageError&>(package).getError());
        }
        return std::string(package.getTypeId()) + "|" + package.getPath() + "|" + package.getUserData() + "|" +
               parameters + "|" + content;
    }

    std::atomic<int> calls{0};
    VOerrno required = VO_EOK;
    VOerrno answer = VO_EOK;

private:
    std::atomic<int> m_inProgress;
    std::mutex m_lock;
    std::vector<std::string> m_records;
};

class RecordingTracker : public VoIDataSetTracker {
public:
    VOerrno setError(std::uint32_t, VOerrno code) override {
        std::lock_guard<std::mutex> hold(m_lock);
        setErrors.push_back(code);
        return code;
    }
    std::uint32_t registerElement(std::uint32_t, const char* kind, const char*, const char* path,
                                  const char*) override {
        std::lock_guard<std::mutex> hold(m_lock);
        const std::uint32_t handle = ++m_next;
        names[handle] = std::string(kind) + ":" + path;
        return handle;
    }
    VOerrno elementError(std::uint32_t handle, VOerrno code) override {
        std::lock_guard<std::mutex> hold(m_lock);
        elementErrors.push_back(names[handle] + "=" + CodeName(code));
        return code;
    }
    std::vector<std::string> errors() {
        std::lock_guard<std::mutex> hold(m_lock);
        return elementErrors;
    }
    std::vector<VOerrno> setErrorCodes() {
        std::lock_guard<std::mutex> hold(m_lock);
        return setErrors;
    }

private:
    std::mutex m_lock;
    std::uint32_t m_next = 0;
    std::map<std::uint32_t, std::string> names;
    std::vector<std::string> elementErrors;
    std::vector<VOerrno> setErrors;
};

class DataSetFixture : public tovrash_test::GameFolderTest {
protected:
    void SetUp() override {
        GameFolderTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(mkdir(Native("data").c_str(), 0755), 0);
        VoXmlTreeFactory::clearCreators();
        VoXmlTreeFactory::registerCreator(&VoXmlTreeFactoryCreators::createVoXmlTree);
        map = new VoMemoryMapDirectory(objects, nullptr, nullptr, nullptr, false, "dataset");
        const std::string text =
            "<memorymap name='DATASET'>"
            "<memorypool name='DATA' type='HEAP' size='16mb' align='16' shared='1'/>"
            "<memorypool name='TEMP' type='HEAP' size='16mb' align='16' shared='1'/>"
            "<memorypool name='WORKING' type='HEAP' size='16mb' align='16' shared='1'/>"
            "<memorypool name='APP_TEMPORARY' type='HEAP' size='16mb' align='16' shared='1'/>"
            "</memorymap>";
        ASSERT_EQ(map->parseDocument(text.data(), text.size()), VO_EOK);
        ASSERT_NE(map->getPoolByName("DATA"), nullptr);
        // The pipeline's threads share these: pools that take a lock.
        working = map->getPoolByName("WORKING");
        temporary = map->getPoolByName("APP_TEMPORARY");
        ASSERT_NE(working, nullptr);
        ASSERT_NE(temporary, nullptr);

        storage = std::make_unique<VoStorageManager>(storagePool, false);
        VoStorageDeviceParamsFS params;
        params.pool = &storagePool;
        params.rootPath = "C:\\Game\\data";
        params.absolute = true;
        const VoStorageManager::Mount* mount = nullptr;
        ASSERT_EQ(storage->mount("/data/", params, false, false, mount, ~0u), VO_EOK);

        manager = std::make_unique<VoDataSetManager>(*working, *temporary, nullptr, nullptr);
        manager->registerStorageManager(*storage);
        manager->registerMemoryMap(*map);
        manager->setDataSetTracker(&tracker);
        monitor = std::make_unique<VoDataSetMonitor>(*working);
        ASSERT_EQ(manager->registerMonitor(*monitor), VO_EOK);
        taskThread = std::make_unique<VoThread>("Data Set Monitor", 0);
        ASSERT_EQ(taskThread->start(&VoTask::threadFunction, monitor.get()), VO_EOK);
        ASSERT_EQ(monitor->getInitialisedSignal().wait(10000), VO_EOK);
    }
    void TearDown() override {
        if (monitor) EXPECT_EQ(monitor->terminate(), VO_EOK);
        manager.reset();
        monitor.reset();
        taskThread.reset();
        storage.reset();
        if (map) {
            vomemorymaptest::MemoryMapFixture::releasePools(*map, objects);
            delete map;
        }
        VoXmlTreeFactory::clearCreators();
        GameFolderTest::TearDown();
    }

    // A Python script run in the data folder; its standard output.
    std::string Python(const std::string& script) {
        const std::string path = mFolder + "/script.py";
        FILE* file = std::fopen(path.c_str(), "w");
        EXPECT_NE(file, nullptr);
        if (!file) return "";
        std::fwrite(script.data(), 1, script.size(), file);
        std::fclose(file);
        bool ok = false;
        const std::string out = testsupport::RunCommand("cd '" + mFolder + "/data' && python3 ../script.py", &ok);
        EXPECT_TRUE(ok) << out;
        return out;
    }
    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> lines;
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            if (end > start) lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    std::uint32_t LoadText(const std::string& text, const VoDataSetTokenMap* tokens = nullptr,
                           const VoDataSetParameterMap* parameters = nullptr) {
        return manager->load(text.data(), static_cast<std::uint32_t>(text.size()), "inline", kNormal,
                             tokens, parameters);
    }
    // Waits, then reaps; the map forgets the number. The wait answers 0, or
    // the error of a root whose own definition failed (`rootFails`).
    VOerrno Finish(std::uint32_t number, bool rootFails = false) {
        const VOerrno result = Settle(number);
        if (rootFails)
            EXPECT_NE(result, VO_EOK);
        else
            EXPECT_EQ(result, VO_EOK);
        return result;
    }
    // As Finish, the answer left to the caller.
    VOerrno Settle(std::uint32_t number) {
        const VOerrno result = manager->wait(number, 20000);
        EXPECT_NE(result, VO_ETIMEDOUT);
        manager->update();
        return result;
    }
    VoIAllocPool& Pool(const char* name) { return *map->getPoolByName(name); }

    VoMemorySystem objects{VoAllocInitialiser(0, "dataset_map_objects", nullptr)};
    VoMemorySystem storagePool{VoAllocInitialiser(0, "dataset_storage", nullptr)};
    VoIAllocPool* working = nullptr;
    VoIAllocPool* temporary = nullptr;
    VoMemoryMapDirectory* map = nullptr;
    std::unique_ptr<VoStorageManager> storage;
    RecordingTracker tracker;
    std::unique_ptr<VoDataSetManager> manager;
    std::unique_ptr<VoDataSetMonitor> monitor;
    std::unique_ptr<VoThread> taskThread;
};

}  // namespace datasettest
