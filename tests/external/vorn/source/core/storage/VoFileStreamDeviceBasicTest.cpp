#include "core/storage/VoFileStreamDeviceBasic.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Tovrash/Source/Files/TovrashFilesTestSupport.h"
#include "TestSupport/Tools.h"
#include "core/memory/VoMemorySystem.h"
#include "core/parallel/VoSignal.h"
#include "core/storage/VoFileReader.h"
#include "core/storage/VoFileStream.h"
#include "core/storage/VoFileWriter.h"
#include "core/storage/VoStorageDirectory.h"

using namespace vorn;

namespace {

constexpr std::uint32_t kBlock = 0x20000;

struct Aligned {
    explicit Aligned(std::size_t size) : storage(size + 64) {}
    std::uint8_t* data() { return storage.data() + (64 - reinterpret_cast<std::uintptr_t>(storage.data()) % 64) % 64; }
    std::string text(std::size_t offset, std::size_t size) {
        return std::string(reinterpret_cast<const char*>(data()) + offset, size);
    }
    std::vector<std::uint8_t> storage;
};

class BasicDeviceTest : public tovrash_test::GameFolderTest {
protected:
    void SetUp() override {
        GameFolderTest::SetUp();
        device = new VoFileStreamDeviceBasic("C:\\Game\\", kBlock, 8, pool, handler);
    }
    void TearDown() override {
        delete device;
        GameFolderTest::TearDown();
    }
    // What Python reads of the file.
    std::string pythonRead(const std::string& name, std::uint64_t offset, std::uint64_t size) {
        bool ok = false;
        const std::string hex = testsupport::RunCommand(
            "python3 -c \"import sys; f=open(sys.argv[1],'rb'); f.seek(" + std::to_string(offset) +
                "); sys.stdout.write(f.read(" + std::to_string(size) + ").hex())\" '" + Native(name) + "'",
            &ok);
        EXPECT_TRUE(ok);
        const std::vector<std::uint8_t> bytes = testsupport::FromHex(hex);
        return std::string(bytes.begin(), bytes.end());
    }
    // Reads blocks of an open file through the device.
    VOerrno readBlocks(std::uint32_t handle, std::uint32_t first, std::uint32_t count, Aligned& into,
                       std::uint32_t& dataSize) {
        std::uint32_t tag = 0xFFFFFFFFu, offset = 0;
        VOerrno started = device->read(handle, into.data(), static_cast<std::uint32_t>(into.storage.size() - 64),
                                       VoFileStreamBuffer::callerMemory, first, count, tag, offset, dataSize, cancel,
                                       ~0u);
        if (started != VO_EINPROGRESS) return started;
        return device->wait(VO_INFINITE);
    }

    VoIAllocPool& pool = *VoMemorySystem::getSingleton();
    VoFileErrorHandler handler;
    VoFileStreamDeviceBasic* device = nullptr;
    VoSignal cancel{false, false};
};

TEST_F(BasicDeviceTest, BlocksPastFourGibibytesReadWhatPythonReads) {
    const std::string big = Native("big.bin");
    bool ok = false;
    const std::uint64_t marker1 = (4ull << 30) + 12345, marker2 = (5ull << 30) - 8;
    testsupport::RunCommand("truncate -s 5G '" + big + "' && printf 'MARKER-ONE' | dd of='" + big +
                                "' bs=1 seek=" + std::to_string(marker1) + " conv=notrunc status=none && printf 'LAST-8.B' | dd of='" +
                                big + "' bs=1 seek=" + std::to_string(marker2) + " conv=notrunc status=none",
                            &ok);
    ASSERT_TRUE(ok);
    std::uint64_t size = 0, stored = 0;
    std::uint32_t blocks = 0;
    bool transformed = true;
    ASSERT_EQ(device->getInfo("big.bin", size, stored, blocks, transformed, ~0u), VO_EOK);
    EXPECT_EQ(size, 5ull << 30);
    EXPECT_EQ(blocks, (5ull << 30) / kBlock);
    EXPECT_FALSE(transformed);

    std::uint32_t handle = 0;
    ASSERT_EQ(device->open("big.bin", VoFileStreamOpen::forRead, handle, ~0u), VO_EOK);
    Aligned into(2 * kBlock);
    for (std::uint64_t marker : {marker1, marker2}) {
        const std::uint32_t first = static_cast<std::uint32_t>(marker / kBlock);
        std::uint32_t dataSize = 0;
        ASSERT_EQ(readBlocks(handle, first, 2, into, dataSize), VO_EOK);
        const std::uint64_t start = std::uint64_t(first) * kBlock;
        EXPECT_EQ(dataSize, std::min<std::uint64_t>(2 * kBlock, size - start));
        const std::size_t at = static_cast<std::size_t>(marker - start);
        const std::string expected = pythonRead("big.bin", marker - 20, 40);
        EXPECT_EQ(into.text(at - 20, expected.size()), expected);
        EXPECT_NE(expected.find("MARKER-ONE") == std::string::npos, expected.find("LAST-8.B") == std::string::npos);
    }
    EXPECT_EQ(into.text(kBlock - 8, 8), "LAST-8.B");
    // A first block at or past the end is refused.
    std::uint32_t dataSize = 0;
    EXPECT_EQ(readBlocks(handle, blocks, 1, into, dataSize), VO_ERANGE);
    EXPECT_EQ(device->close(handle, ~0u), VO_EOK);
}

TEST_F(BasicDeviceTest, WritingMakesTheMissingFoldersOfTheFileItself) {
    std::uint32_t handle = 0;
    ASSERT_EQ(device->open("a/b/c.bin", VoFileStreamOpen::forWrite, handle, ~0u), VO_EOK);
    EXPECT_EQ(device->close(handle, ~0u), VO_EOK);
    EXPECT_TRUE(NativeExists("a/b/c.bin"));

    // Without a root the path is relative to the current folder, and so are
    // the folders made for it: nothing appears at the top of the drive.
    ASSERT_TRUE(Tovrash::CTovrashDrive::ChangeDirectory(CString(u"C:\\Game")));
    VoFileStreamDeviceBasic relative("", kBlock, 4, pool, handler);
    ASSERT_EQ(relative.open("x/y/z.bin", VoFileStreamOpen::forWrite, handle, ~0u), VO_EOK);
    EXPECT_EQ(relative.close(handle, ~0u), VO_EOK);
    EXPECT_TRUE(NativeExists("x/y/z.bin"));
    EXPECT_EQ(Tovrash::GetFileAttributesA("C:\\x"), Tovrash::INVALID_FILE_ATTRIBUTES);
}

TEST_F(BasicDeviceTest, OpensShareReadersOnlyAndHandlesAreReused) {
    Put("f.bin", "content");
    std::uint32_t r1 = 0, r2 = 0, w = 0;
    ASSERT_EQ(device->open("f.bin", VoFileStreamOpen::forRead, r1, ~0u), VO_EOK);
    ASSERT_EQ(device->open("f.bin", VoFileStreamOpen::forRead, r2, ~0u), VO_EOK);
    EXPECT_EQ(device->open("f.bin", VoFileStreamOpen::forWrite, w, ~0u), VO_EACCES);
    EXPECT_EQ(w, 0xFFFFFFFFu);
    ASSERT_EQ(device->open("g.bin", VoFileStreamOpen::forWrite, w, ~0u), VO_EOK);
    EXPECT_EQ(device->open("g.bin", VoFileStreamOpen::forRead, r2 = 0, ~0u), VO_EACCES);
    EXPECT_EQ(device->open("none.bin", VoFileStreamOpen::forRead, r2, ~0u), VO_ENOENT);
    EXPECT_EQ(device->open("a", VoFileStreamOpen::forRead, r2, ~0u), VO_ENOENT);
    mkdir(Native("folder").c_str(), 0755);
    EXPECT_EQ(device->open("folder", VoFileStreamOpen::forRead, r2, ~0u), VO_EISDIR);
    Put("ro.bin", "x");
    chmod(Native("ro.bin").c_str(), 0444);
    EXPECT_EQ(device->open("ro.bin", VoFileStreamOpen::forWrite, r2, ~0u), VO_EROFS);

    std::vector<std::uint32_t> handles;
    std::uint32_t handle = 0;
    while (device->open("f.bin", VoFileStreamOpen::forRead, handle, ~0u) == VO_EOK) handles.push_back(handle);
    EXPECT_EQ(handles.size(), 8u - 3u);  // three held above
    EXPECT_EQ(device->open("f.bin", VoFileStreamOpen::forRead, handle, ~0u), VO_EMFILE);
    ASSERT_EQ(device->close(handles[2], ~0u), VO_EOK);
    ASSERT_EQ(device->open("f.bin", VoFileStreamOpen::forRead, handle, ~0u), VO_EOK);
    EXPECT_EQ(handle, handles[2]);
    EXPECT_EQ(device->close(99, ~0u), VO_EINVAL);
}

TEST_F(BasicDeviceTest, WritesAppendWholeGranulesAndCloseCutsTheFileToThem) {
    Put("out.bin", std::string(200000, 'z'));  // emptied by the writer
    std::uint32_t w = 0;
    ASSERT_EQ(device->open("out.bin", VoFileStreamOpen::forWrite, w, ~0u), VO_EOK);
    Aligned data(0x10000);
    for (std::size_t i = 0; i < 0x10000; ++i) data.data()[i] = static_cast<std::uint8_t>(i * 7);
    ASSERT_EQ(device->write(w, data.data(), 0x8000, ~0u), VO_EINPROGRESS);
    EXPECT_EQ(device->wait(VO_INFINITE), VO_EOK);
    ASSERT_EQ(device->write(w, data.data() + 0x8000, 100, ~0u), VO_EINPROGRESS);
    EXPECT_EQ(device->wait(VO_INFINITE), VO_EOK);
    EXPECT_EQ(device->write(w, data.data(), 100, ~0u), VO_EPERM);  // only the last write may be short
    EXPECT_EQ(device->write(w, data.data() + 1, 100, ~0u), VO_EINVAL);
    std::uint32_t tag, offset, size;
    EXPECT_EQ(device->read(w, data.data(), 0x10000, VoFileStreamBuffer::callerMemory, 0, 1, tag, offset, size, cancel,
                           ~0u),
              VO_EPERM);
    ASSERT_EQ(device->close(w, ~0u), VO_EOK);
    EXPECT_EQ(Get("out.bin"), data.text(0, 0x8000 + 100));
}

TEST_F(BasicDeviceTest, RemovingRefusesFoldersThatHoldAnything) {
    Put("f.bin", "x");
    mkdir(Native("full").c_str(), 0755);
    mkdir(Native("empty").c_str(), 0755);
    Put("full/keep.txt", "kept");
    EXPECT_EQ(device->rm("full", ~0u), VO_ENOTEMPTY);
    EXPECT_EQ(testsupport::RunCommand("cd '" + mFolder + "' && find full | sort"), "full\nfull/keep.txt\n");
    EXPECT_EQ(device->rm("empty", ~0u), VO_EOK);
    EXPECT_EQ(device->rm("f.bin", ~0u), VO_EOK);
    EXPECT_EQ(device->rm("f.bin", ~0u), VO_ENOENT);
    EXPECT_EQ(testsupport::RunCommand("cd '" + mFolder + "' && find . | sort"), ".\n./full\n./full/keep.txt\n");
}

TEST_F(BasicDeviceTest, ListingsMatchPythonUnderAPatternTable) {
    for (const char* name : {"data/a.xml", "data/b.xml", "data/ab.txt", "data/with blank.xml", "data/abc.bin",
                             "data/sub/inner.xml", "data/x"})
        Put(name, "."), void();
    mkdir(Native("data/sub").c_str(), 0755);
    mkdir(Native("data/nothing").c_str(), 0755);
    for (const char* name : {"data/a.xml", "data/b.xml", "data/ab.txt", "data/with blank.xml", "data/abc.bin",
                             "data/sub/inner.xml", "data/x"})
        Put(name, ".");
    // The patterns as voStrWildCmp reads them: '*' any run, '?' one
    // character or none, '!' exactly one.
    const char* patterns[] = {"data/*.xml", "data/", "data/*", "data/a?.*", "data/!.xml", "data/ab?.bin",
                              "data/sub/*", "data/nothing/*", "data/*.none"};
    for (const char* pattern : patterns) {
        VoStorageDirectory listing(pool);
        const VOerrno code = device->dir(pattern, listing, ~0u);
        std::string ours;
        for (auto& name : listing.m_files) ours += "f " + std::string(name.c_str()) + "\n";
        for (auto& name : listing.m_directories) ours += "d " + std::string(name.c_str()) + "\n";
        const std::string folder = std::string(pattern).substr(0, std::string(pattern).rfind('/'));
        std::string glob = std::string(pattern).substr(folder.size() + 1);
        if (glob.empty()) glob = "*";
        const std::string expected = testsupport::RunCommand(
            "python3 -c \"import os,re,sys\n"
            "g=sys.argv[2]; rx=''.join('.*' if c=='*' else '.?' if c=='?' else '.' if c=='!' else re.escape(c) for c in g)\n"
            "es=[e for e in os.scandir(sys.argv[1]) if re.fullmatch(rx, e.name)]\n"
            "print(''.join('f %s\\n'%n for n in sorted(e.name for e in es if e.is_file())) + "
            "''.join('d %s\\n'%n for n in sorted(e.name for e in es if e.is_dir())), end='')\" '" +
            Native(folder) + "' '" + glob + "'");
        EXPECT_EQ(ours, expected) << pattern;
        EXPECT_EQ(code, expected.empty() ? VO_ENOENT : VO_EOK) << pattern;
    }
    VoStorageDirectory listing(pool);
    EXPECT_EQ(device->dir("missing/*", listing, ~0u), VO_ENOENT);
}

TEST_F(BasicDeviceTest, ReadersReportShortAndEmptyTransfersAsErrors) {
    Put("f.bin", std::string(100000, 'q'));
    std::uint32_t handle = 0;
    ASSERT_EQ(device->open("f.bin", VoFileStreamOpen::forRead, handle, ~0u), VO_EOK);
    // Cut short after the open: the device expected more than is left.
    ASSERT_EQ(truncate(Native("f.bin").c_str(), 1000), 0);
    Aligned into(kBlock);
    std::uint32_t dataSize = 0;
    EXPECT_EQ(readBlocks(handle, 0, 1, into, dataSize), VO_EIO);
    EXPECT_EQ(device->close(handle, ~0u), VO_EOK);

    VoFileReader reader(handler, 20);
    std::uint64_t size = 0;
    EXPECT_EQ(reader.getOpenFileSize(&size), VO_EPERM);
    EXPECT_EQ(reader.read(into.data(), 0, 10, nullptr, nullptr), VO_EPERM);
    ASSERT_EQ(reader.open("C:\\Game\\f.bin", 4), VO_EOK);
    EXPECT_EQ(reader.open("C:\\Game\\f.bin", 4), VO_EALREADY);
    ASSERT_EQ(reader.getOpenFileSize(&size), VO_EOK);
    EXPECT_EQ(size, 1000u);
    std::uint32_t got = 0;
    ASSERT_EQ(reader.read(into.data(), 1000, 10, &got, nullptr), VO_EOK);  // at the end: nothing comes
    EXPECT_EQ(reader.read(into.data(), 0, 10, &got, nullptr), VO_EALREADY);
    EXPECT_EQ(reader.wait(VO_INFINITE), VO_EOK);
    EXPECT_EQ(reader.getResult(), VO_EIO);
    ASSERT_EQ(reader.read(into.data(), 990, 100, &got, nullptr), VO_EOK);
    EXPECT_EQ(reader.wait(VO_INFINITE), VO_EOK);
    EXPECT_EQ(reader.getResult(), VO_EOK);
    EXPECT_EQ(got, 10u);
    EXPECT_EQ(reader.close(), VO_EOK);
    EXPECT_EQ(reader.close(), VO_EPERM);
    EXPECT_EQ(reader.open("C:\\Game\\none.bin", 0), VO_ENOENT);
}

// An error handler that asks for a number of retries and counts its calls.
class Retrying : public VoFileErrorHandler {
public:
    int retries = 0;
    std::vector<std::pair<Operation::Type, VOerrno>> calls;
    int handleError(VOerrno error, Operation::Type operation, const char*, int, const VoSignal* const* signals,
                    std::uint32_t count) override {
        calls.emplace_back(operation, error);
        EXPECT_GE(count, 1u);
        EXPECT_NE(signals[0], nullptr);
        if (error != VO_EOK && retries > 0) {
            --retries;
            return 1;
        }
        return 0;
    }
};

TEST_F(BasicDeviceTest, TheErrorHandlerDecidesOnRetries) {
    Retrying retrying;
    retrying.retries = 2;
    VoFileReader reader(retrying, 1);
    EXPECT_EQ(reader.open("C:\\Game\\late.bin", 0), VO_ENOENT);
    ASSERT_EQ(retrying.calls.size(), 3u);  // two retries, then the failure stands
    retrying.calls.clear();
    Put("late.bin", "now here");
    ASSERT_EQ(reader.open("C:\\Game\\late.bin", 0), VO_EOK);
    ASSERT_EQ(retrying.calls.size(), 1u);
    EXPECT_EQ(retrying.calls[0], std::make_pair(VoFileErrorHandler::Operation::open, VO_EOK));

    VoFileWriter writer(retrying, 1);
    ASSERT_EQ(writer.open("C:\\Game\\w.bin", VoFileWriter::OpenAttributes::setEndBeforeWrite), VO_EOK);
    Aligned data(64);
    std::memcpy(data.data(), "written-bytes", 13);
    std::uint32_t written = 0;
    ASSERT_EQ(writer.write(data.data(), 0, 13, &written), VO_EOK);
    EXPECT_EQ(writer.write(data.data(), 0, 13, &written), VO_EALREADY);
    EXPECT_EQ(writer.wait(VO_INFINITE), VO_EOK);
    EXPECT_EQ(writer.getResult(), VO_EOK);
    EXPECT_EQ(written, 13u);
    EXPECT_EQ(writer.close(5), VO_EOK);  // the final size cuts
    EXPECT_EQ(Get("w.bin"), "writt");
    EXPECT_EQ(writer.close(0), VO_EPERM);
}

}  // namespace

namespace {

// Random reads, readNext chains, cancels and priorities through a file
// stream over the basic device, and write chains; Python reads the same
// slices of the same files.
TEST_F(BasicDeviceTest, StreamTransfersMatchPythonSlices) {
    std::mt19937 rng(20);
    std::string content(1024 * 1024 + 777, '\0');
    for (char& c : content) c = static_cast<char>(rng());
    Put("rnd.bin", content);
    const int openBefore = Tovrash::GetTovrashOpenFileCount();
    VoFileStreamDeviceBasic gameDevice("C:\\Game\\", kBlock, 512, pool, handler);
    VoFileStream stream(gameDevice, pool, 3, 4);

    struct Request {
        VoFileStreamOpRef op;
        std::vector<std::uint8_t> storage;
        std::uint8_t* data;
        std::uint64_t offset;  // where its bytes must come from
        bool cancelled;
    };
    std::vector<Request> requests;
    requests.reserve(400);
    auto bufferFor = [&](Request& r, std::size_t size) {
        r.storage.resize(size + 8);
        r.data = r.storage.data() + (rng() % 2 ? 0 : 1 + rng() % 3);
        return VoBuffer{r.data, size};
    };
    const std::uint64_t fileSize = content.size();
    auto lengthOf = [&](std::uint64_t offset, std::uint32_t size, std::size_t buffer) {
        const std::uint64_t available = offset < fileSize ? fileSize - offset : 0;
        std::uint64_t length = size && available >= size ? size : available;
        return length > buffer ? buffer : length;
    };
    for (int chain = 0; chain < 50; ++chain) {
        const auto priority = VoFilePriority::Priority(rng() % 3);
        const int links = 1 + static_cast<int>(rng() % 4);
        std::uint64_t offset = rng() % fileSize;
        std::uint32_t size = rng() % 4 == 0 ? 0 : 1 + rng() % 400000;
        std::size_t bufferSize = (size ? size : 500000) - (rng() % 8 == 0 ? 1000 : 0);
        requests.emplace_back();
        Request* r = &requests.back();
        VoBuffer buffer = bufferFor(*r, bufferSize);
        r->offset = offset;
        r->op = stream.read("rnd.bin", buffer, priority, offset, size, links == 1, ~0u);
        std::uint64_t end = offset + lengthOf(offset, size, bufferSize);
        for (int link = 1; link < links && end < fileSize; ++link) {
            VoFileStreamOpRef previous = r->op;
            const bool absolute = rng() % 2 == 0;
            const std::uint64_t position = absolute ? rng() % fileSize : end + rng() % 5000;
            size = 1 + rng() % 200000;
            bufferSize = size;
            requests.emplace_back();
            r = &requests.back();
            buffer = bufferFor(*r, bufferSize);
            r->offset = position;
            r->op = stream.readNext(previous, buffer, absolute ? position : position - end, size, link == links - 1,
                                    absolute, ~0u);
            end = position + lengthOf(position, size, bufferSize);
            if (position >= fileSize) {
                EXPECT_EQ(r->op->wait(0), VO_EOK);
                EXPECT_EQ(r->op->m_result, VO_ERANGE);
                // The chain's file is still open: close it.
                EXPECT_EQ(stream.close(previous, ~0u)->wait(10000), VO_EOK);
                break;
            }
        }
        if (rng() % 6 == 0) {
            requests.back().cancelled = true;
            stream.cancel(requests.back().op, ~0u);
        }
        if (rng() % 5 == 0) stream.updatePriority(requests.back().op, VoFilePriority::Priority(rng() % 3));
    }
    // Chains that ended open (a cut chain's last link kept its file) are closed.
    std::string requestsText;
    std::vector<std::string> ours;
    for (Request& r : requests) {
        ASSERT_EQ(r.op->wait(30000), VO_EOK);
        const VOerrno result = r.op->m_result;
        if (result == VO_EOK || result == VO_EFBIG) {
            requestsText += std::to_string(r.offset) + " " + std::to_string(r.op->getByteCount()) + "\n";
            ours.emplace_back(reinterpret_cast<char*>(r.data), r.op->getByteCount());
        } else {
            EXPECT_TRUE(result == VO_ECANCELED || result == VO_ERANGE || result == VO_EINVAL) << result;
        }
        if (r.op->m_transferState == VoFileStreamOp::keepOpen && result != VO_ERANGE)
            stream.close(r.op, ~0u)->wait(10000);
    }
    std::ofstream(Native("requests.txt")) << requestsText;
    bool ok = false;
    testsupport::RunCommand("python3 -c \"import sys\n"
                            "f=open(sys.argv[1],'rb'); o=open(sys.argv[3],'wb')\n"
                            "for line in open(sys.argv[2]):\n"
                            "  off,n=map(int,line.split()); f.seek(off); o.write(f.read(n))\" '" +
                                Native("rnd.bin") + "' '" + Native("requests.txt") + "' '" + Native("slices.bin") + "'",
                            &ok);
    ASSERT_TRUE(ok);
    std::string joined;
    for (const std::string& part : ours) joined += part;
    EXPECT_GT(ours.size(), 25u);
    EXPECT_TRUE(Get("slices.bin") == joined);

    // Write chains: whole granules, then a short tail.
    std::string expected[3];
    for (int file = 0; file < 3; ++file) {
        const std::string name = "w" + std::to_string(file) + ".bin";
        VoFileStreamOpRef previous;
        std::vector<std::vector<std::uint8_t>> parts;
        const int links = 1 + file;
        for (int link = 0; link < links; ++link) {
            const std::uint32_t length = link + 1 < links ? 0x8000u * (1 + rng() % 40) : 1 + rng() % 100000;
            parts.emplace_back(length + 16);
            std::uint8_t* data = parts.back().data() + (4 - reinterpret_cast<std::uintptr_t>(parts.back().data()) % 4) % 4;
            for (std::uint32_t i = 0; i < length; ++i) data[i] = static_cast<std::uint8_t>(rng());
            expected[file].append(reinterpret_cast<char*>(data), length);
            VoBuffer buffer{data, length};
            const bool last = link + 1 == links;
            VoFileStreamOpRef op = previous ? stream.writeNext(previous, buffer, length, last, ~0u)
                                            : stream.write(name.c_str(), buffer, length, VoFilePriority::Priority(1),
                                                           last, ~0u);
            ASSERT_TRUE(op);
            previous = op;
        }
        ASSERT_EQ(previous->wait(30000), VO_EOK);
        ASSERT_EQ(previous->m_result, VO_EOK);
        const std::string written = testsupport::RunCommand(
            "python3 -c \"import sys; sys.stdout.write(open(sys.argv[1],'rb').read().hex())\" '" + Native(name) + "'");
        const std::vector<std::uint8_t> bytes = testsupport::FromHex(written);
        EXPECT_TRUE(std::string(bytes.begin(), bytes.end()) == expected[file]) << name;
    }
    stream.terminate();
    EXPECT_EQ(Tovrash::GetTovrashOpenFileCount(), openBefore);
}

}  // namespace

namespace {

// "C:\Game\" and the 251 characters below fill the 259 a path may hold; a
// longer name must be refused, not cut to the name of another file.
const std::string kFull = "d/" + std::string(249, 'a');

TEST_F(BasicDeviceTest, PathsTooLongAreRefusedRatherThanCutToAnotherFile) {
    mkdir(Native("d").c_str(), 0755);
    Put(kFull, "precious");
    const std::string longer = kFull + "-new";
    std::uint32_t handle = 0;
    EXPECT_EQ(device->open(longer.c_str(), VoFileStreamOpen::forWrite, handle, ~0u), VO_ENAMETOOLONG);
    EXPECT_EQ(handle, 0xFFFFFFFFu);
    EXPECT_EQ(device->open(longer.c_str(), VoFileStreamOpen::forRead, handle, ~0u), VO_ENAMETOOLONG);
    EXPECT_EQ(device->rm(longer.c_str(), ~0u), VO_ENAMETOOLONG);
    EXPECT_EQ(device->exists(longer.c_str(), ~0u), VO_ENOENT);
    std::uint32_t flags = 0;
    EXPECT_EQ(device->getFileFlags(longer.c_str(), flags, ~0u), VO_ENOENT);
    std::uint64_t size = 1, stored = 1;
    std::uint32_t blocks = 1;
    bool transformed = true;
    EXPECT_EQ(device->getInfo(longer.c_str(), size, stored, blocks, transformed, ~0u), VO_ENOENT);
    EXPECT_EQ(size, 0u);
    VoStorageDirectory listing(pool);
    EXPECT_EQ(device->dir((longer + "/*").c_str(), listing, ~0u), VO_ENAMETOOLONG);
    EXPECT_TRUE(listing.isEmpty());
    EXPECT_EQ(Get(kFull), "precious");

    // The longest path that fits still works.
    EXPECT_EQ(device->exists(kFull.c_str(), ~0u), VO_EOK);
    ASSERT_EQ(device->open(kFull.c_str(), VoFileStreamOpen::forRead, handle, ~0u), VO_EOK);
    EXPECT_EQ(device->close(handle, ~0u), VO_EOK);
}

TEST_F(BasicDeviceTest, ReadersAndWritersRefuseAPathTheyCannotKeepWhole) {
    mkdir(Native("d").c_str(), 0755);
    Put(kFull, "precious");
    const std::string game = "C:\\Game\\d\\" + std::string(249, 'a');
    const std::string longer = game + "x";
    VoFileWriter writer(handler, 1);
    EXPECT_EQ(writer.open(longer.c_str(), 0), VO_ENAMETOOLONG);
    EXPECT_FALSE(writer.isOpen());
    VoFileReader reader(handler, 1);
    EXPECT_EQ(reader.open(longer.c_str(), 4), VO_ENAMETOOLONG);
    EXPECT_FALSE(reader.isOpen());
    EXPECT_EQ(Get(kFull), "precious");
    EXPECT_FALSE(NativeExists(kFull + "x"));

    // The longest that fits: the final size cuts that file and no other.
    ASSERT_EQ(writer.open(game.c_str(), VoFileWriter::OpenAttributes::keepContent), VO_EOK);
    EXPECT_EQ(writer.close(3), VO_EOK);
    EXPECT_EQ(Get(kFull), "pre");
}

// Records the signals each attempt hands over.
class SignalsSeen : public VoFileErrorHandler {
public:
    std::vector<std::vector<const VoSignal*>> calls;
    int handleError(VOerrno, Operation::Type, const char*, int, const VoSignal* const* signals,
                    std::uint32_t count) override {
        calls.emplace_back(signals, signals + count);
        return 0;
    }
};

// A read's abort signal is the handler's to watch only while that read
// runs: a later open or read must not hand over one its owner has destroyed.
TEST_F(BasicDeviceTest, AReadsAbortSignalIsForgottenOnceTheReadEnds) {
    Put("a.bin", std::string(100, 'a'));
    SignalsSeen seen;
    VoFileReader reader(seen, 1);
    Aligned into(4096);
    auto abort = std::make_unique<VoSignal>(false, false);
    const VoSignal* gone = abort.get();
    ASSERT_EQ(reader.open("C:\\Game\\a.bin", 4), VO_EOK);
    ASSERT_EQ(reader.read(into.data(), 0, 100, nullptr, abort.get()), VO_EOK);
    ASSERT_FALSE(seen.calls.empty());
    EXPECT_EQ(seen.calls.back().size(), 2u) << "the read's own abort signal is watched while it runs";
    EXPECT_EQ(reader.wait(VO_INFINITE), VO_EOK);
    EXPECT_EQ(reader.getResult(), VO_EOK);
    EXPECT_EQ(reader.close(), VO_EOK);
    abort.reset();
    seen.calls.clear();
    ASSERT_EQ(reader.open("C:\\Game\\a.bin", 4), VO_EOK);
    for (const auto& signals : seen.calls) {
        ASSERT_FALSE(signals.empty());
        for (const VoSignal* signal : signals) EXPECT_NE(signal, gone);
    }
    EXPECT_EQ(reader.close(), VO_EOK);
}

}  // namespace
