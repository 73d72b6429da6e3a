// Data sets loaded end to end from real files through the storage manager:
// definitions and data written by Python (xml.etree), the records of the
// processors compared with what Python says the definitions hold.

#include "external/vorn/source/core/dataset/DataSetTestSupport.h"

#include "core/dataset/VoDataSet.h"
#include "core/dataset/VoDataSetElementDataSet.h"
#include "core/parallel/VoWorkerSet.h"
#include "core/memory/VoMemoryShared.h"
#include "zndx_utilities/VoZNDXStorageInterface.h"
#include "zndx_utilities/VoZNDXStorageRegister.h"

using namespace vorn;
using namespace datasettest;

namespace {

// Writes the tree and prints one expected record per package.
const char* const kWriter = R"PY(
import os, random
import xml.etree.ElementTree as ET
random.seed(22)
os.makedirs('blobs', exist_ok=True); os.makedirs('docs', exist_ok=True); os.makedirs('sets', exist_ok=True)
blobs = {}
for name, size in (('a.bin', 1000), ('b.bin', 70000), ('c.bin', 0)):
    data = bytes(random.getrandbits(8) for _ in range(size))
    open('blobs/' + name, 'wb').write(data)
    blobs['/data/blobs/' + name] = data.hex()
for name, root in (('one.xml', 'alpha'), ('two.xml', 'beta'), ('three.xml', 'gamma')):
    doc = ET.Element(root, {'n': name}); ET.SubElement(doc, 'child').text = 'x'
    ET.ElementTree(doc).write('docs/' + name, xml_declaration=True, encoding='utf-8')
records = []
def pack(kind, path, user, params, content):
    records.append('|'.join((kind, path, user, ','.join(sorted(k + '=' + str(v) for k, v in params.items())), content)))
top = {'vehicleIndex': 3, 'isHuman': 1}
tokens = {'dir': 'blobs'}
common = {'map': 'DATASET', 'pool': 'DATA', 'processor': 'Rec'}
def sub(text, table):
    for k, v in table.items(): text = text.replace('%' + k + '%', v)
    return text
main = ET.Element('dataset')
def element(parent, kind, attrs):
    ET.SubElement(parent, kind, attrs)
element(main, 'binary', dict(common, filename='/data/%dir%/a.bin', userdata='first'))
pack('binary', '/data/blobs/a.bin', 'first', top, blobs['/data/blobs/a.bin'])
element(main, 'BINARY', dict(common, filename='/data/blobs/b.bin', temporaryPool='TEMP', extrabytes='4'))
pack('binary', '/data/blobs/b.bin', '/data/blobs/b.bin', top, blobs['/data/blobs/b.bin'])
element(main, 'binary', dict(common, filename='/data/blobs/c.bin', temporaryPool='NOPE', userdata='empty'))
pack('binary', '/data/blobs/c.bin', 'empty', top, '')
for kind, name, root in (('xml', 'one.xml', 'alpha'), ('xmlreader', 'two.xml', 'beta'), ('xmltree', 'three.xml', 'gamma')):
    element(main, kind, dict(common, filename='/data/docs/' + name))
    pack(kind, '/data/docs/' + name, '/data/docs/' + name, top, root)
element(main, 'call', {'processor': 'Rec', 'userdata': 'callme'})
pack('call', '', 'callme', top, '')
element(main, 'texture', dict(common, filename='/data/blobs/a.bin'))
element(main, 'binary', dict(common, filename='/data/blobs/a.bin', enabled='%off%'))
element(main, 'binary', dict(common, filename='/data/missing.bin', userdata='missing'))
# The emulation's failed open reaches the plain device as ENOATTR.
pack('error', '/data/missing.bin', 'missing', top, 'ENOATTR')
inline = ET.SubElement(main, 'dataset', {'parameters': 'ignored'})
element(inline, 'binary', dict(common, filename='/data/%dir%/a.bin', userdata='inner'))
pack('binary', '/data/blobs/a.bin', 'inner', top, blobs['/data/blobs/a.bin'])
element(main, 'dataset', {'filename': '/data/sets/sub.xml', 'map': 'DATASET', 'pool': 'TEMP',
                          'tokens': 'dir=%dir%, extra=x', 'parameters': 'index=vehicleIndex',
                          'processor': 'Rec', 'userdata': 'sub'})
pack('dataset', '/data/sets/sub.xml', 'sub', {'index': 3}, '')
subset = ET.Element('dataset')
element(subset, 'binary', dict(common, filename='/data/%dir%/b.bin', userdata='%extra%'))
pack('binary', '/data/blobs/b.bin', 'x', {'index': 3}, blobs['/data/blobs/b.bin'])
ET.ElementTree(main).write('sets/main.xml')
ET.ElementTree(subset).write('sets/sub.xml', xml_declaration=True, encoding='utf-8')
print('\n'.join(records))
)PY";

// The lines only one side has, cut short.
std::string Differences(const std::vector<std::string>& got, const std::vector<std::string>& want) {
    std::string out;
    for (const std::string& line : got)
        if (std::find(want.begin(), want.end(), line) == want.end()) out += "\n got only:  " + line.substr(0, 140);
    for (const std::string& line : want)
        if (std::find(got.begin(), got.end(), line) == got.end()) out += "\n want only: " + line.substr(0, 140);
    return out;
}

}  // namespace

TEST_F(DataSetFixture, PackagesMatchWhatTheDefinitionHolds) {
    const std::vector<std::string> expected = Lines(Python(kWriter));
    ASSERT_EQ(expected.size(), 11u);
    Recorder recorder(manager.get(), "Rec");
    VoDataSetTokenMap tokens(*working, 8, 65535, 4.0f, true);
    tokens.insert({VoStringStatic<32u>("dir"), VoStringStatic<32u>("blobs")});
    tokens.insert({VoStringStatic<32u>("off"), VoStringStatic<32u>("0")});
    VoDataSetParameterMap parameters(*working, 8, 65535, 4.0f, true);
    parameters.insert({VoStringStatic<32u>("vehicleIndex"), 3ul});
    parameters.insert({VoStringStatic<32u>("isHuman"), 1ul});
    const std::size_t dataUsed = Pool("DATA").getSizeUsed();

    const std::uint32_t number =
        manager->load("/data/sets/main.xml", kNormal, &tokens, &parameters, false);
    EXPECT_EQ(number, 1u);
    Finish(number);
    const std::vector<std::string> records = recorder.records();
    EXPECT_EQ(records, expected) << Differences(records, expected);
    EXPECT_FALSE(recorder.isProcessing());
    // The processor freed every buffer it owned; the elements freed theirs.
    EXPECT_EQ(Pool("DATA").getSizeUsed(), dataUsed);
    EXPECT_EQ(Pool("TEMP").getSizeUsed(), 0u);
    const std::vector<std::string> errors = tracker.errors();
    EXPECT_NE(std::find(errors.begin(), errors.end(), "binary:/data/blobs/a.bin=ECANCELED"), errors.end());
    EXPECT_EQ(manager->wait(number, 0), VO_EOK) << "reaped: known no more";
    for (int i = 0; i < 200 && manager->getDataSetCount() != 0; ++i) Tovrash::Sleep(1);
    EXPECT_EQ(manager->getDataSetCount(), 0u);
}

TEST_F(DataSetFixture, NumbersCountUpAcrossBothForms) {
    Recorder recorder(manager.get(), "Rec");
    const std::string text = "<dataset><call processor='Rec' userdata='u'/></dataset>";
    EXPECT_EQ(LoadText(text), 1u);
    Python("open('empty.xml','w').write('<dataset/>')\n");
    EXPECT_EQ(manager->load("/data/empty.xml", kNormal, nullptr, nullptr, false), 2u);
    EXPECT_EQ(LoadText(text), 3u);
    const std::uint32_t numbers[] = {1, 2, 3, 99};
    EXPECT_EQ(manager->waitForMultiple(numbers, 4, 20000), VO_EOK);
    EXPECT_EQ(manager->wait(0, 0), VO_EOK);
    EXPECT_EQ(manager->wait(1234, 0), VO_EOK);
    manager->update();
    EXPECT_EQ(recorder.records(), (std::vector<std::string>{"call||u||", "call||u||"}));
}

// Processors that ask to be called again, decline, refuse or fail.
TEST_F(DataSetFixture, ProcessorAnswersDecideTheElementsEnd) {
    Python("open('f.bin','wb').write(b'12345')\n");
    Recorder patient(manager.get(), "Patient", 3);
    Recorder declining(manager.get(), "Declining");
    declining.required = VO_ECANCELED;
    Recorder failing(manager.get(), "Failing");
    failing.answer = VO_EIO;
    const std::string text =
        "<dataset>"
        "<binary filename='/data/f.bin' map='DATASET' pool='DATA' processor='Patient'/>"
        "<binary filename='/data/f.bin' map='DATASET' pool='DATA' processor='Declining'/>"
        "<call processor='Failing'/>"
        "<call processor='Nobody'/>"
        "<binary filename='/data/f.bin' map='NOMAP' pool='DATA' processor='Patient'/>"
        "<binary filename='/data/f.bin' map='DATASET' processor='Patient'/>"
        "</dataset>";
    Finish(LoadText(text));
    EXPECT_EQ(patient.calls.load(), 4) << "three times in progress, then done";
    EXPECT_EQ(patient.records(), (std::vector<std::string>{"binary|/data/f.bin|/data/f.bin||3132333435"}));
    EXPECT_EQ(declining.records(), (std::vector<std::string>{"error|/data/f.bin|/data/f.bin||ECANCELED"}));
    std::vector<std::string> errors = tracker.errors();
    std::sort(errors.begin(), errors.end());
    EXPECT_EQ(errors, (std::vector<std::string>{"binary:/data/f.bin=EINVAL", "binary:/data/f.bin=ENOATTR",
                                                "call:=EINVAL", "call:=EIO"}));
}

TEST_F(DataSetFixture, BadDefinitionsLoadNothingAndSayWhy) {
    Recorder recorder(manager.get(), "Rec");
    Python("open('f.bin','wb').write(b'x')\n");
    const std::string child = "<call processor='Rec'/>";
    std::string many = "<dataset>";
    for (int i = 0; i < 65; ++i) many += child;
    many += "</dataset>";
    struct Case {
        std::string text;
        std::string error;
        bool rootFails = false;  // else only a child fails
    } cases[] = {
        {"<datasets>" + child + "</datasets>", "dataset:inline=EINVAL", true},
        {"<DataSet>" + child + "</DataSet>", "dataset:inline=EINVAL", true},
        {"<dataset>" + child + "<call processor='Rec'", "dataset:inline=", true},
        {"<dataset>" + child, "dataset:inline=", true},
        {"<dataset>" + child + "</wrong>", "dataset:inline=", true},
        {"", "dataset:inline=", true},
        {many, "dataset:inline=ERANGE", true},
        {"<dataset><dataset tokens='a=1'><dataset filename='/data/x.xml' map='DATASET' pool='DATA' tokens='a'/>"
         "</dataset></dataset>",
         "dataset:/data/x.xml=EINVAL"},
        {"<dataset><binary filename='/data/%nope%.bin' map='DATASET' pool='DATA' processor='Rec'/></dataset>",
         "binary:Unknown=EIO"},
        {"<dataset><call processor='Rec' userdata='" + std::string(256, 'u') + "'/></dataset>", "call:=ERANGE"},
        // Content ids are read with the checked reader: eight digits first.
        {"<dataset><library filename='lib' processor='Rec' contentID='abc'/></dataset>", "library:lib=EINVAL"},
        {"<dataset><library filename='lib' processor='Rec'/></dataset>", "library:lib=ENOATTR"},
    };
    for (const Case& c : cases) {
        const std::size_t before = tracker.errors().size();
        Finish(LoadText(c.text), c.rootFails);
        const std::vector<std::string> errors = tracker.errors();
        ASSERT_GT(errors.size(), before) << c.text.substr(0, 80);
        const std::string& last = errors.back();
        EXPECT_EQ(last.substr(0, c.error.size()), c.error) << c.text.substr(0, 80) << " gave " << last;
    }
    EXPECT_EQ(recorder.calls.load(), 0) << "no child of a bad definition loads";
    const std::vector<VOerrno> setErrors = tracker.setErrorCodes();
    EXPECT_NE(std::find(setErrors.begin(), setErrors.end(), VO_ERANGE), setErrors.end());

    // A missing definition file fails its root; the wait ends and says so.
    Finish(manager->load("/data/none.xml", kNormal, nullptr, nullptr, false), true);
    EXPECT_EQ(tracker.errors().back().substr(0, 23), "dataset:/data/none.xml=");
}

// A root whose own definition is missing or does not read has loaded
// nothing: the wait says so (the start-up treats it as fatal), while a root
// whose children fail has still finished. Both forms of wait agree.
TEST_F(DataSetFixture, TheWaitReportsARootThatFailed) {
    Recorder recorder(manager.get(), "Rec");
    Python("open('bad.xml','w').write('<dataset><call processor=\"Rec\"')\n"
           "open('good.xml','w').write('<dataset><call processor=\"Rec\" userdata=\"u\"/></dataset>')\n");
    const std::uint32_t missing = manager->load("/data/none.xml", kNormal, nullptr, nullptr, false);
    const std::uint32_t malformed = manager->load("/data/bad.xml", kNormal, nullptr, nullptr, false);
    const std::uint32_t childFails = LoadText("<dataset><call processor='Nobody'/></dataset>");
    const std::uint32_t good = manager->load("/data/good.xml", kNormal, nullptr, nullptr, false);
    const std::uint32_t both[] = {good, malformed};
    EXPECT_NE(manager->waitForMultiple(both, 2, 20000), VO_EOK);
    const std::uint32_t fine[] = {good, childFails};
    EXPECT_EQ(manager->waitForMultiple(fine, 2, 20000), VO_EOK);
    // Asked before any reaping: a reaped number is known no more.
    EXPECT_NE(manager->wait(missing, 20000), VO_EOK);
    EXPECT_NE(manager->wait(malformed, 20000), VO_EOK);
    EXPECT_EQ(manager->wait(childFails, 20000), VO_EOK);
    EXPECT_EQ(manager->wait(good, 20000), VO_EOK);
    manager->update();
    EXPECT_EQ(recorder.records(), (std::vector<std::string>{"call||u||"}));
}

// A definition naming itself, directly or through another, nests until the
// bound and fails there; everything ends.
TEST_F(DataSetFixture, DefinitionsNamingThemselvesStopAtTheNestingBound) {
    Recorder recorder(manager.get(), "Rec");
    Python(R"PY(
import xml.etree.ElementTree as ET
for name, other in (('self.xml', 'self.xml'), ('ping.xml', 'pong.xml'), ('pong.xml', 'ping.xml')):
    root = ET.Element('dataset')
    ET.SubElement(root, 'call', {'processor': 'Rec', 'userdata': name})
    ET.SubElement(root, 'dataset', {'filename': '/data/' + other, 'map': 'DATASET', 'pool': 'TEMP'})
    ET.ElementTree(root).write(name)
)PY");
    Finish(manager->load("/data/self.xml", kNormal, nullptr, nullptr, false));
    Finish(manager->load("/data/ping.xml", kNormal, nullptr, nullptr, false));
    const std::vector<std::string> errors = tracker.errors();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), "dataset:/data/self.xml=ELOOP"), 1);
    EXPECT_EQ(std::count(errors.begin(), errors.end(), "dataset:/data/ping.xml=ELOOP") +
                  std::count(errors.begin(), errors.end(), "dataset:/data/pong.xml=ELOOP"),
              1);
    EXPECT_EQ(recorder.calls.load(), 2 * static_cast<int>(VoIDataSetElement::kNestingLimit));
    EXPECT_EQ(Pool("TEMP").getSizeUsed(), 0u);
}

// A processor that goes before its element is ready is never called: the
// element fails instead.
TEST_F(DataSetFixture, AProcessorGoneBeforeItsPackageIsNeverCalled) {
    auto waiting = std::make_unique<Recorder>(manager.get(), "Gone");
    waiting->required = VO_EINPROGRESS;
    const std::uint32_t number = LoadText("<dataset><call processor='Gone' userdata='late'/></dataset>");
    EXPECT_EQ(manager->wait(number, 30), VO_ETIMEDOUT) << "asked again and again";
    waiting.reset();
    Finish(number);
    EXPECT_EQ(tracker.errors(), (std::vector<std::string>{"call:=EINVAL"}));
}

// Ordered roots are processed one after the other, in load order.
TEST_F(DataSetFixture, OrderedDataSetsAreProcessedInLoadOrder) {
    Python("open('o.bin','wb').write(b'o')\n"
           "open('first.xml','w').write(\"<dataset><binary filename='/data/o.bin' map='DATASET' pool='DATA' "
           "processor='Slow' userdata='A'/></dataset>\")\n"
           "open('second.xml','w').write(\"<dataset><binary filename='/data/o.bin' map='DATASET' pool='DATA' "
           "processor='Fast' userdata='B'/></dataset>\")\n");
    struct Ordered : Recorder {
        using Recorder::Recorder;
        ~Ordered() override { leave(); }
        VOerrno process(VoIDataSetDataPackage& package) override {
            std::lock_guard<std::mutex> hold(*lock);
            order->push_back(package.getUserData());
            return Recorder::process(package);
        }
        std::mutex* lock;
        std::vector<std::string>* order;
    };
    std::mutex lock;
    std::vector<std::string> order;
    Ordered slow(manager.get(), "Slow", 20);
    Ordered fast(manager.get(), "Fast");
    slow.lock = fast.lock = &lock;
    slow.order = fast.order = &order;
    const std::uint32_t a = manager->load("/data/first.xml", kNormal, nullptr, nullptr, true);
    const std::uint32_t b = manager->load("/data/second.xml", kNormal, nullptr, nullptr, true);
    Finish(a);
    Finish(b);
    ASSERT_EQ(order.size(), 22u);
    EXPECT_EQ(order.back(), "B") << "B waits until every A element has left the queue";
}

// The processing queue holds 2048 elements; one more is refused and its
// element fails with VO_ENOBUFS, told to the tracker.
TEST_F(DataSetFixture, AFullProcessingQueueRefusesTheElement) {
    struct Holder : VoIDataSetElement {
        Holder(const VoDataSetResources& resources, std::atomic<bool>& release)
            : VoIDataSetElement(resources, nullptr, kNormal, 0, 0), m_release(release) {
            setState(Processing);
        }
        VOerrno initialise(VoDataSetElementAttributeMap&) override { return VO_EOK; }
        VOerrno beginLoad() override { return VO_EOK; }
        VOerrno pollLoadStatus() override { return VO_EOK; }
        VOerrno process() override {
            if (m_release.load()) setState(Complete);
            return VO_EOK;
        }
        std::atomic<bool>& m_release;
    };
    std::atomic<bool> release{false};
    std::vector<std::unique_ptr<Holder>> holders;
    for (std::uint32_t i = 0; i < VoDataSetMonitor::kQueueCapacity; ++i) {
        holders.push_back(std::make_unique<Holder>(manager->getResources(), release));
        ASSERT_EQ(monitor->queueForProcessing(holders.back().get()), VO_EOK);
    }
    Holder extra(manager->getResources(), release);
    EXPECT_EQ(monitor->queueForProcessing(&extra), VO_ENOBUFS);
    Recorder recorder(manager.get(), "Rec");
    const std::uint32_t number = LoadText("<dataset><call processor='Rec'/></dataset>");
    EXPECT_EQ(manager->wait(number, 20000), VO_ENOBUFS);
    EXPECT_EQ(tracker.errors(), (std::vector<std::string>{"dataset:inline=ENOBUFS"}));
    release = true;
    for (int i = 0; i < 5000 && monitor->getQueueLength() != 0; ++i) Tovrash::Sleep(1);
    EXPECT_EQ(monitor->getQueueLength(), 0);
    manager->update();
    EXPECT_EQ(recorder.calls.load(), 0);
}

// A "zndx" element whose file is missing or no scene-graph file fails to
// load, and says why to its processor.
TEST_F(DataSetFixture, SceneGraphFilesFailToLoadAndSayWhy) {
    Python("open('scene.zndx','wb').write(b'ZNDX')\n");
    Recorder recorder(manager.get(), "Rec");
    const std::string text =
        "<dataset>"
        "<zndx filename='/data/scene.zndx' processor='Rec' userdata='there'/>"
        "<zndx filename='/data/none.zndx' processor='Rec' userdata='gone'/>"
        "</dataset>";
    Finish(LoadText(text));
    EXPECT_EQ(recorder.calls.load(), 0) << "no scene-graph interface: nothing starts";

    // The game initialises the register at start-up; it lives as long as
    // the process.
    static auto* registerPool =
        new VoMemoryShared<VoMemorySystem>(VoAllocInitialiser(0, "ZNDX_STORAGE_REGISTER", nullptr));
    const VOerrno initialised = VoZNDXStorageRegister::it().initialise(*registerPool);
    ASSERT_TRUE(initialised == VO_EOK || initialised == VO_EALREADY);
    VoWorkerSet workers(*working, 4096);
    VoMemoryShared<VoMemorySystem> operations(VoAllocInitialiser(0, "zndx_operations", nullptr));
    VoZNDXStorageInterface zndx(*storage, workers, "zndx", 65536, operations);
    const std::size_t interfaceUsed = operations.getSizeUsed();
    ASSERT_EQ(manager->registerZNDXStorageInterface(zndx), VO_EOK);
    Finish(LoadText(text));
    EXPECT_EQ(recorder.records(), (std::vector<std::string>{"error|/data/none.zndx|gone||ENOENT",
                                                            "error|/data/scene.zndx|there||EIO"}));
    for (int i = 0; i < 200 && manager->getDataSetCount() != 0; ++i) Tovrash::Sleep(1);
    EXPECT_EQ(operations.getSizeUsed(), interfaceUsed) << "the operations went back to their pool";
}
