// Loads from eight threads at once, inline and from files, ordered and
// not, with processors that ask to be called again and processors that
// register and go while elements look names up.

#include "external/vorn/source/core/dataset/DataSetTestSupport.h"

#include <thread>

using namespace vorn;
using namespace datasettest;

TEST_F(DataSetFixture, LoadsFromEightThreads) {
    Python(R"PY(
import xml.etree.ElementTree as ET
open('t.bin', 'wb').write(bytes(range(256)) * 16)
for i in range(4):
    root = ET.Element('dataset')
    ET.SubElement(root, 'binary', {'filename': '/data/t.bin', 'map': 'DATASET', 'pool': 'DATA', 'processor': 'Slow',
                                   'userdata': 'file%d' % i})
    ET.SubElement(root, 'xmltree', {'filename': '/data/set%d.xml' % i, 'map': 'DATASET', 'pool': 'DATA',
                                    'processor': 'Fast'})
    ET.ElementTree(root).write('set%d.xml' % i)
)PY");
    Recorder slow(manager.get(), "Slow", 40);
    Recorder fast(manager.get(), "Fast");
    constexpr int kThreads = 8;
    constexpr int kEach = 6;
    std::atomic<bool> done{false};
    // Names come and go while elements resolve theirs. (A processor is
    // found from the moment its base is built, so none that a loading set
    // names may still be under construction: these names are never used.)
    std::thread churn([&] {
        for (int i = 0; !done.load(); ++i) {
            Recorder passing(manager.get(), ("Churn" + std::to_string(i % 4)).c_str());
            Tovrash::Sleep(1);
        }
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::vector<std::uint32_t> numbers;
            for (int i = 0; i < kEach; ++i) {
                if ((t + i) % 2 == 0) {
                    const std::string text = "<dataset><call processor='Fast' userdata='inline" + std::to_string(t) +
                                             "'/><call processor='Absent" + std::to_string(i % 4) +
                                             "'/><dataset><call processor='Slow'/></dataset></dataset>";
                    numbers.push_back(manager->load(text.data(), static_cast<std::uint32_t>(text.size()), "inline",
                                                    kNormal, nullptr, nullptr));
                } else {
                    const std::string name = "/data/set" + std::to_string((t + i) % 4) + ".xml";
                    numbers.push_back(manager->load(name.c_str(), kNormal, nullptr, nullptr, (i % 3) == 0));
                }
            }
            EXPECT_EQ(manager->waitForMultiple(numbers.data(), static_cast<std::uint32_t>(numbers.size()), 60000),
                      VO_EOK);
            for (std::uint32_t number : numbers) EXPECT_EQ(manager->wait(number, 0), VO_EOK);
        });
    }
    for (std::thread& thread : threads) thread.join();
    done = true;
    churn.join();
    manager->update();
    const int files = kThreads * kEach / 2;
    EXPECT_EQ(fast.records().size(), static_cast<std::size_t>(files + kThreads * kEach / 2));
    EXPECT_EQ(slow.records().size(), static_cast<std::size_t>(files + kThreads * kEach / 2));
    EXPECT_EQ(slow.calls.load(), 40 + files + kThreads * kEach / 2);
    EXPECT_FALSE(slow.isProcessing());
}
