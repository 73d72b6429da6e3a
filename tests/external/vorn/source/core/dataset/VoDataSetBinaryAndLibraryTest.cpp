// Definitions in the binary xml form, whole and damaged, and the "library"
// kind loading a real shared object through the content manager.

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "DataSetTestSupport.h"
#include "Tovrash/LibLoaderAPI.h"
#include "core/xml/VoXmlBinaryReader.h"
#include "external/vorn/source/core/storage/TestContent.h"
#include "external/vorn/source/core/xml/VoXmlTestSupport.h"

namespace datasettest {
namespace {

using Bytes = std::vector<std::uint8_t>;

// <dataset> with `children` call elements for "Rec", user data u0, u1, ...
Bytes BinaryDefinition(const char* root, int children, VoEndianType::Type order) {
    voxmltest::GrowingStream out;
    VoXmlBinaryWriter writer(out, voxmltest::pool(), 4096);
    EXPECT_EQ(writer.documentBegin(order), VO_EOK);
    EXPECT_EQ(writer.elementBegin(root), VO_EOK);
    for (int i = 0; i < children; ++i) {
        const std::string userData = "u" + std::to_string(i);
        EXPECT_EQ(writer.elementBegin("call"), VO_EOK);
        EXPECT_EQ(writer.elementAttribute("processor", "Rec"), VO_EOK);
        EXPECT_EQ(writer.elementAttribute("userdata", userData.c_str()), VO_EOK);
        EXPECT_EQ(writer.elementEnd(), VO_EOK);
    }
    EXPECT_EQ(writer.elementEnd(), VO_EOK);
    EXPECT_EQ(writer.documentEnd(false), VO_EOK);
    return out.data;
}

std::uint32_t LoadBytes(VoDataSetManager& manager, const Bytes& bytes) {
    return manager.load(reinterpret_cast<const char*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()), "inline", kNormal, nullptr,
                        nullptr);
}

}  // namespace

TEST_F(DataSetFixture, BinaryDefinitionsLoadInBothByteOrdersAndDamagedOnesLoadNothing) {
    Recorder recorder(manager.get(), "Rec");
    const std::vector<std::string> expected = {"call||u0||", "call||u1||", "call||u2||"};
    for (VoEndianType::Type order : {VoEndianType::Little, VoEndianType::Big}) {
        Finish(LoadBytes(*manager, BinaryDefinition("dataset", 3, order)));
    }
    std::vector<std::string> records = recorder.records();
    ASSERT_EQ(records.size(), 6u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(records[2 * i], expected[i]);
        EXPECT_EQ(records[2 * i + 1], expected[i]);
    }

    // Another root is refused in this form too.
    std::size_t errorsBefore = tracker.errors().size();
    Finish(LoadBytes(*manager, BinaryDefinition("datasets", 1, VoEndianType::Little)), true);
    ASSERT_GT(tracker.errors().size(), errorsBefore);
    EXPECT_EQ(tracker.errors().back(), "dataset:inline=EINVAL");
    EXPECT_EQ(recorder.calls.load(), 6);

    // Every cut: the children reach the monitor only once the whole document
    // was read, so a cut definition loads all of its children or none.
    const Bytes whole = BinaryDefinition("dataset", 3, VoEndianType::Big);
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        const int before = recorder.calls.load();
        errorsBefore = tracker.errors().size();
        const VOerrno waited =
            Settle(LoadBytes(*manager, Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut))));
        const int loaded = recorder.calls.load() - before;
        ASSERT_TRUE(loaded == 0 || loaded == 3) << "cut at " << cut << " loaded " << loaded;
        // The wait tells a definition that loaded nothing.
        EXPECT_EQ(waited != VO_EOK, loaded == 0) << "cut at " << cut;
        if (loaded == 3) {
            // The writer ends a document with two end records of six bytes;
            // the first is enough, a cut before it is not.
            EXPECT_GE(cut, whole.size() - 6) << "a definition cut before its end loaded";
        } else {
            EXPECT_GT(tracker.errors().size(), errorsBefore) << "cut at " << cut << " failed silently";
        }
    }

    // Flipped bytes never crash and never make more children than written.
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        Bytes damaged = whole;
        for (int flips = 0; flips < 3; ++flips)
            damaged[random() % damaged.size()] ^= static_cast<std::uint8_t>(1u << (random() % 8));
        const int before = recorder.calls.load();
        const VOerrno waited = Settle(LoadBytes(*manager, damaged));
        EXPECT_LE(recorder.calls.load() - before, 3) << "round " << round;
        if (waited != VO_EOK) EXPECT_EQ(recorder.calls.load(), before) << "round " << round;
    }
}

// The "library" kind over the shared content manager: a shared object built
// by gcc reaches its processor loaded; a missing one arrives as an error
// package; every handle is given back once the sets are reaped.
class LibraryDataSets : public DataSetFixture {
protected:
    void SetUp() override {
        // Before the test's file system, as the content tests do.
        tztest::sharedContent();
        DataSetFixture::SetUp();
        if (HasFatalFailure()) return;
        static int serial = 0;
        name = "dslib" + std::to_string(++serial);
        id = VoContentID::create(name.c_str());
        tztest::sharedContent().downloaded.setRoot(name, "C:\\Game");
        ASSERT_EQ(manager->registerContentManager(tztest::sharedContent().manager), VO_EOK);
    }
    // Eight hexadecimal digits of the number, then the name.
    std::string IdText() const {
        char digits[9];
        std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(id.getNumber()));
        return std::string(digits) + name;
    }

    std::string name;
    VoContentID id;
};

class LibraryProcessor : public VoIDataSetDataProcessor {
public:
    LibraryProcessor(VoDataSetManager* manager, const char* name) : VoIDataSetDataProcessor(manager, name) {}
    ~LibraryProcessor() override { leave(); }

    VOerrno process(VoIDataSetDataPackage& package) override {
        std::lock_guard<std::mutex> hold(lock);
        if (package.isTypeId(VoDataSetDataPackageLibrary::s_typeId)) {
            auto& library = static_cast<VoDataSetDataPackageLibrary&>(package);
            auto* handle = static_cast<VoContentLibraryHandleWin32*>(library.m_library.get());
            const Tovrash::HMODULE module = handle ? handle->getModule() : nullptr;
            auto answer = module ? reinterpret_cast<int (*)()>(
                                       reinterpret_cast<void*>(Tovrash::GetProcAddress(module, "answer")))
                                 : nullptr;
            records.push_back(std::string(package.getPath()) + "=" + (answer ? std::to_string(answer()) : "none"));
        } else if (package.isTypeId(VoDataSetDataPackageError::s_typeId)) {
            records.push_back(std::string(package.getPath()) + "=" +
                              CodeName(static_cast<VoDataSetDataPackageError&>(package).getError()));
        } else {
            records.push_back(std::string(package.getPath()) + "=" + package.getTypeId());
        }
        return VO_EOK;
    }

    std::mutex lock;
    std::vector<std::string> records;
};

TEST_F(LibraryDataSets, ALibraryBuiltByGccReachesItsProcessorLoaded) {
    const std::string source = mFolder + "/answer.c";
    std::ofstream(source) << "int answer(void) { return 42; }\n";
    ASSERT_EQ(std::system(("mkdir -p '" + Native("lib") + "'").c_str()), 0);
    bool ok = false;
    testsupport::RunCommand("gcc -shared -fPIC -o '" + Native("lib/answer.so") + "' '" + source + "' 2>&1", &ok);
    ASSERT_TRUE(ok);

    LibraryProcessor processor(manager.get(), "Lib");
    const std::string definition = "<dataset><library filename='lib/answer.so' processor='Lib' contentID='" +
                                   IdText() + "'/><library filename='lib/none.so' processor='Lib' contentID='" +
                                   IdText() + "'/></dataset>";
    Finish(LoadText(definition));
    std::vector<std::string> records;
    {
        std::lock_guard<std::mutex> hold(processor.lock);
        records = processor.records;
    }
    std::sort(records.begin(), records.end());
    EXPECT_EQ(records, (std::vector<std::string>{"lib/answer.so=42", "lib/none.so=none"}));

    for (int i = 0; i < 200 && manager->getDataSetCount() != 0; ++i) Tovrash::Sleep(1);
    EXPECT_EQ(manager->getDataSetCount(), 0u);
    // The monitor destroys reaped elements on its own thread: once it has
    // ended, every package has given its handle back.
    EXPECT_EQ(monitor->terminate(), VO_EOK);
    manager.reset();
    monitor.reset();
    taskThread.reset();
    EXPECT_EQ(VoContentHandleAllocatorWin32::get().getLibraryHandlesInUse(), 0u) << "the package gave its handle back";
}

}  // namespace datasettest
