#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../kernel/VoContainerTestPool.h"
#include "TransformTestSupport.h"
#include "core/memory/VoMemorySystem.h"
#include "core/parallel/VoThread.h"
#include "core/parallel/VoWorker.h"
#include "core/parallel/VoWorkerSet.h"
#include "core/transform/VoAESKey.h"
#include "core/transform/VoChain.h"

using namespace vorn;
using namespace vorn::Transform;
using transformtest::Bytes;

namespace {

const char kKey[] = "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4";

struct ChainFixture : ::testing::Test {
    VoMemorySystem pool{VoAllocInitialiser(0, "chain_test", nullptr)};
    VoAESKey key{kKey};
    VoChainTransformOptions options() {
        VoChainTransformOptions o;
        o.pool = &pool;
        o.aesKey = &key;
        o.lzmaDictionarySize = 1u << 16;
        o.zlibLevel = 6;
        o.zlibWindowBits = 15;
        o.zlibMemoryLevel = 9;
        return o;
    }
    // Runs one request to its end; the op's result.
    VOerrno run(VoChain& chain, const Bytes& input, Bytes& output, std::size_t capacity) {
        output.assign(capacity, 0);
        std::uint32_t produced = 0xDEAD;
        VoRefPointerShared<VoChainOp> op = chain.transform(input.data(), static_cast<std::uint32_t>(input.size()),
                                                           output.data(), static_cast<std::uint32_t>(capacity), &produced);
        if (!op) return VO_EBUSY;
        EXPECT_EQ(VO_EOK, op->wait());
        const VOerrno result = op->getError();
        output.resize(result == VO_EOK ? produced : 0);
        return result;
    }
};

using AesVector = testsupport::CipherVector;

// A NIST AES validation file, as shipped in python3-cryptography-vectors
// (the files the cryptography tests read).
std::vector<AesVector> readNist(const std::string& name) {
    return testsupport::ReadCipherVectors("/usr/lib/python3/dist-packages/cryptography_vectors/ciphers/AES/ECB/" +
                                          name);
}

}  // namespace

// ---------------------------------------------------------------- AES key

TEST(TransformAESKeyTest, NistVectorsOfEveryKeySize) {
    int checked = 0;
    for (const char* file : {"ECBGFSbox128.rsp", "ECBKeySbox192.rsp", "ECBVarKey256.rsp", "ECBVarTxt256.rsp",
                             "ECBMMT128.rsp", "ECBMMT256.rsp"}) {
        const std::vector<AesVector> vectors = readNist(file);
        ASSERT_FALSE(vectors.empty()) << file;
        for (const AesVector& v : vectors) {
            VoAESKey key;
            ASSERT_EQ(VO_EOK, key.makeKey(v.key.size() * 4, v.key.c_str())) << v.key;
            const Bytes plain = testsupport::FromHex(v.plain), cipher = testsupport::FromHex(v.cipher);
            Bytes out(plain.size());
            std::uint32_t outLength = static_cast<std::uint32_t>(out.size());
            ASSERT_EQ(VO_EOK, voAESEncode(key, out.data(), outLength, plain.data(), static_cast<std::uint32_t>(plain.size())));
            EXPECT_EQ(plain.size(), outLength);
            EXPECT_EQ(v.cipher, testsupport::Hex(out.data(), out.size())) << file << " " << v.key;
            std::uint32_t inLength = static_cast<std::uint32_t>(cipher.size());
            outLength = static_cast<std::uint32_t>(out.size());
            ASSERT_EQ(VO_EOK, voAESDecode(key, out.data(), outLength, cipher.data(), inLength));
            EXPECT_EQ(v.plain, testsupport::Hex(out.data(), out.size())) << file << " " << v.key;
            ++checked;
        }
    }
    EXPECT_GT(checked, 100);
}

TEST(TransformAESKeyTest, RefusedKeysLeaveTheKeyInvalid) {
    VoAESKey key;
    EXPECT_FALSE(key.isValid());
    EXPECT_EQ(VO_EFTYPE, key.makeKey(100, kKey));
    std::string withG(kKey);
    withG[10] = 'g';
    EXPECT_EQ(VO_EFTYPE, key.makeKey(256, withG.c_str()));
    EXPECT_FALSE(key.isValid());
    EXPECT_EQ(VO_EINVAL, key.makeKey(256, nullptr));
    ASSERT_EQ(VO_EOK, key.makeKey(256, kKey));
    EXPECT_TRUE(key.isValid());
    EXPECT_EQ(14, key.rounds);
    EXPECT_EQ(256u, key.keyBits);
    EXPECT_STREQ(kKey, key.keyText);
    ASSERT_EQ(VO_EOK, key.makeKey(128, kKey));  // the first 32 digits
    EXPECT_EQ(10, key.rounds);
    EXPECT_EQ(32u, std::strlen(key.keyText));

    // The constructor stops at the terminator: a short text is refused,
    // never read past its end.
    const std::unique_ptr<char[]> shortText(new char[5]{'a', 'b', 'c', 'd', 0});
    VoAESKey fromShort(shortText.get());
    EXPECT_FALSE(fromShort.isValid());
    EXPECT_EQ(VO_EFTYPE, fromShort.getError());
    VoAESKey fromLong((std::string(kKey) + "zz").c_str());  // digits past 64 are not looked at
    EXPECT_TRUE(fromLong.isValid());
}

TEST(TransformAESKeyTest, EncodeAndDecodeTakeWholeBlocksOfTheShorterLength) {
    const VoAESKey key(kKey);
    Bytes in(48, 0x5A), out(48, 0xEE);
    std::uint32_t outLength = 48;
    EXPECT_EQ(VO_EOK, voAESEncode(key, out.data(), outLength, in.data(), 15));
    EXPECT_EQ(0u, outLength);
    EXPECT_EQ(Bytes(48, 0xEE), out);  // nothing written

    outLength = 32;
    ASSERT_EQ(VO_EOK, voAESEncode(key, out.data(), outLength, in.data(), 40));
    EXPECT_EQ(32u, outLength);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 16, out.begin() + 16));  // equal blocks, equal ciphertext
    EXPECT_EQ(0xEE, out[32]);

    Bytes cipher(48);
    outLength = 48;
    ASSERT_EQ(VO_EOK, voAESEncode(key, cipher.data(), outLength, in.data(), 48));
    Bytes plain(48, 0);
    std::uint32_t inLength = 48;
    outLength = 40;
    ASSERT_EQ(VO_EOK, voAESDecode(key, plain.data(), outLength, cipher.data(), inLength));
    EXPECT_EQ(32u, outLength);
    EXPECT_EQ(32u, inLength);
    EXPECT_TRUE(std::equal(plain.begin(), plain.begin() + 32, in.begin()));

    outLength = 16;
    EXPECT_EQ(VO_EINVAL, voAESEncode(key, nullptr, outLength, in.data(), 16));
    EXPECT_EQ(VO_EINVAL, voAESEncode(key, out.data(), outLength, nullptr, 16));
    EXPECT_EQ(VO_EINVAL, voAESEncode(key, out.data(), outLength, in.data(), 0));
    std::uint32_t zero = 0;
    EXPECT_EQ(VO_EINVAL, voAESDecode(key, out.data(), zero, in.data(), inLength));
    const VoAESKey none;
    EXPECT_EQ(VO_EINVAL, voAESEncode(none, out.data(), outLength, in.data(), 16));
}

// ---------------------------------------------------------------- chain building

TEST_F(ChainFixture, BadDescriptionsKeysAndCountsFailTheChain) {
    const VoAESKey badKey("not a key");
    struct Case {
        const char* description;
        std::uint32_t jobs;
        const VoAESKey* key;
        VOerrno error;
    } cases[] = {
        {"\x05", 1, nullptr, VO_EINVAL},  // AES without a key
        {"\x04", 1, &badKey, VO_EINVAL},  // a refused key is no key
        {"", 1, &key, VO_EINVAL},
        {nullptr, 1, &key, VO_EINVAL},
        {"\x01\x0A", 1, &key, VO_EINVAL},
        {"\xFF", 1, &key, VO_EINVAL},
        {"\x01", 0, &key, VO_EINVAL},  // no slot could ever run
        {"\x05", 2, &key, VO_EOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description ? testsupport::Hex(c.description, std::strlen(c.description)) : "null");
        VoChainTransformOptions o = options();
        o.aesKey = c.key;
        VoChain chain(c.description, nullptr, c.jobs, pool, o);
        EXPECT_EQ(c.error, chain.getError());
        if (c.error != VO_EOK) {
            Bytes in(16, 1), out(16);
            std::uint32_t produced = 0;
            EXPECT_FALSE(chain.transform(in.data(), 16, out.data(), 16, &produced));
        }
    }
}

TEST_F(ChainFixture, EveryAllocationFailureGivesNoMemoryAndLeaksNothing) {
    test::FailingPool failing;
    const std::uint32_t sizes[9] = {0, 8192, 0, 0, 0, 0, 0, 0, 0};
    int allocations = 0;
    {
        VoChainTransformOptions o = options();
        o.pool = &failing;
        VoChain chain("\x02\x03", sizes, 3, failing, o);
        ASSERT_EQ(VO_EOK, chain.getError());
        allocations = failing.allocations();
    }
    ASSERT_GT(allocations, 5);
    for (int allowed = 0; allowed < allocations; ++allowed) {
        SCOPED_TRACE(allowed);
        failing.failAfter(allowed);
        VoChainTransformOptions o = options();
        o.pool = &failing;
        VoChain chain("\x02\x03", sizes, 3, failing, o);
        EXPECT_EQ(VO_ENOMEM, chain.getError());
    }
    failing.neverFail();
    EXPECT_EQ(0u, failing.getSizeUsed());
}

TEST_F(ChainFixture, RequestsAllocateNothing) {
    test::FailingPool counting;
    VoChainTransformOptions o = options();
    o.pool = &counting;
    const std::uint32_t sizes[9] = {0, 4096, 0, 4096, 0, 0, 0, 65536, 0};
    const Bytes data = transformtest::SampleData(20000, 6);
    // The LZMA encoder is the exception: each call is a stream of its own,
    // with an encoder made and freed inside it.
    for (const char* description : {"\x01", "\x02\x03", "\x04\x05", "\x08\x09", "\x07", "\x09"}) {
        SCOPED_TRACE(int(description[0]));
        VoChain chain(description, sizes, 2, counting, o);
        ASSERT_EQ(VO_EOK, chain.getError());
        const int before = counting.allocations();
        Bytes out;
        for (int i = 0; i < 3; ++i) run(chain, data, out, data.size() + 64);  // the decoders' results do not matter
        EXPECT_EQ(before, counting.allocations());
    }
}

TEST_F(ChainFixture, CodecWithoutContextFailsEachRequestButNotTheChain) {
    VoChainTransformOptions o = options();
    o.zlibWindowBits = 16;  // out of range: the step is left without a decoder
    o.lzmaDictionarySize = 3000;
    for (const char* description : {"\x09", "\x08", "\x07", "\x06"}) {
        VoErrnoCatch caught;
        VoChain chain(description, nullptr, 1, pool, o);
        EXPECT_EQ(VO_EOK, chain.getError());
        EXPECT_EQ(VO_EINVAL, caught.m_errno);
        Bytes in(64, 7), out;
        EXPECT_EQ(VO_EPERM, run(chain, in, out, 256)) << int(description[0]);
    }
}

// ---------------------------------------------------------------- requests

TEST_F(ChainFixture, CopyFillsExactlyTheCapacity) {
    VoChain chain("\x01", nullptr, 1, pool, options());
    const Bytes in = transformtest::SampleData(100);
    Bytes out;
    ASSERT_EQ(VO_EOK, run(chain, in, out, 64));
    EXPECT_EQ(Bytes(in.begin(), in.begin() + 64), out);
    ASSERT_EQ(VO_EOK, run(chain, in, out, 1000));
    EXPECT_EQ(in, out);
}

TEST_F(ChainFixture, EmptyOrNullBuffersCompleteWithInvalid) {
    VoChain chain("\x01", nullptr, 1, pool, options());
    Bytes in(8, 1), out(8);
    std::uint32_t produced = 77;
    for (int c = 0; c < 5; ++c) {
        VoRefPointerShared<VoChainOp> op =
            chain.transform(c == 0 ? nullptr : in.data(), c == 1 ? 0 : 8, c == 2 ? nullptr : out.data(), c == 3 ? 0 : 8,
                            c == 4 ? nullptr : &produced);
        ASSERT_TRUE(op);
        EXPECT_EQ(VO_EOK, op->poll());
        EXPECT_EQ(VO_EINVAL, op->getError());
    }
    EXPECT_EQ(77u, produced);
}

TEST_F(ChainFixture, OneSlotIsFreeAgainOnlyAfterTheLastReference) {
    VoChain chain("\x01", nullptr, 1, pool, options());
    Bytes in(8, 1), out(8);
    std::uint32_t produced = 0;
    VoRefPointerShared<VoChainOp> first = chain.transform(in.data(), 8, out.data(), 8, &produced);
    ASSERT_TRUE(first);
    VoRefPointerShared<VoChainOp> copy = first;
    EXPECT_FALSE(chain.transform(in.data(), 8, out.data(), 8, &produced));
    first = nullptr;
    EXPECT_FALSE(chain.transform(in.data(), 8, out.data(), 8, &produced));
    copy = nullptr;
    EXPECT_TRUE(chain.transform(in.data(), 8, out.data(), 8, &produced));
}

TEST_F(ChainFixture, TwoStepsNeedAnIntermediateBuffer) {
    const std::uint32_t none[9] = {};
    VoChain chain("\x04\x05", none, 2, pool, options());
    ASSERT_EQ(VO_EOK, chain.getError());
    Bytes in(64, 3), out;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(VO_EINVAL, run(chain, in, out, 64));
}

TEST_F(ChainFixture, PipelinesRoundTripThroughSmallIntermediateBuffers) {
    // Buffers far smaller than the data: the later step pulls many times.
    const std::uint32_t sizes[9] = {7, 100, 33, 48, 16, 0, 0, 65536, 0};  // a deflate flush must fit
    const Bytes data = transformtest::SampleData(50000, 3);
    struct Case {
        const char* description;
        std::size_t size;
    } cases[] = {
        {"\x02\x03", data.size()},          // LZSS there and back
        {"\x08\x09", data.size()},          // deflate there and back
        {"\x04\x05", data.size() / 16 * 16},  // AES there and back
        {"\x01\x02\x01\x03\x01", data.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testsupport::Hex(c.description, std::strlen(c.description)));
        VoChain chain(c.description, sizes, 2, pool, options());
        ASSERT_EQ(VO_EOK, chain.getError());
        const Bytes in(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(c.size));
        Bytes out;
        for (int again = 0; again < 2; ++again) {  // every request starts from a reset pipeline
            ASSERT_EQ(VO_EOK, run(chain, in, out, in.size() + 100));
            EXPECT_EQ(in, out);
        }
    }
}

TEST_F(ChainFixture, ANewRequestNeverSeesThePieceOfTheLastOne) {
    // An output exactly the size of the data ends the last step with its
    // piece still set: the next request must pull afresh, not replay it.
    const std::uint32_t sizes[9] = {4096, 0, 0, 0, 0, 0, 0, 0, 0};
    VoChain chain("\x01\x01", sizes, 1, pool, options());
    const Bytes a = transformtest::SampleData(1000, 1), b = transformtest::SampleData(1000, 2);
    Bytes out;
    ASSERT_EQ(VO_EOK, run(chain, a, out, a.size()));
    EXPECT_EQ(a, out);
    ASSERT_EQ(VO_EOK, run(chain, b, out, b.size()));
    EXPECT_EQ(b, out);
}

TEST_F(ChainFixture, AesStepsMatchOpenssl) {
    transformtest::ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    const Bytes plain = transformtest::SampleData(4096, 9);
    transformtest::WriteFile(dir.file("plain"), plain);
    bool ok = false;
    testsupport::RunCommand("openssl enc -aes-256-ecb -nopad -K " + std::string(kKey) + " -in '" + dir.file("plain") +
                                "' -out '" + dir.file("cipher") + "'",
                            &ok);
    ASSERT_TRUE(ok);
    const Bytes expected = transformtest::ReadFile(dir.file("cipher"));
    ASSERT_EQ(plain.size(), expected.size());

    VoChain encrypt("\x04", nullptr, 1, pool, options());
    VoChain decrypt("\x05", nullptr, 1, pool, options());
    Bytes out;
    ASSERT_EQ(VO_EOK, run(encrypt, plain, out, plain.size()));
    EXPECT_EQ(expected, out);
    ASSERT_EQ(VO_EOK, run(decrypt, expected, out, expected.size()));
    EXPECT_EQ(plain, out);
}

TEST_F(ChainFixture, QueuedRequestPollsTimedOutUntilAWorkerRunsIt) {
    VoWorkerSet set(pool, 4424);
    VoThread thread("chain");
    VoWorker worker(pool, "chain", nullptr);
    ASSERT_EQ(VO_EOK, set.addWorker(worker));
    VoChain chain("\x01", nullptr, 1, pool, options());
    chain.setWorkerSet(&set);
    Bytes in(32, 4), out(32);
    std::uint32_t produced = 0;
    VoRefPointerShared<VoChainOp> op = chain.transform(in.data(), 32, out.data(), 32, &produced);
    ASSERT_TRUE(op);
    EXPECT_EQ(VO_ETIMEDOUT, op->poll());
    EXPECT_EQ(VO_EINPROGRESS, op->getError());
    ASSERT_EQ(VO_EOK, worker.start(thread));
    EXPECT_EQ(VO_EOK, op->wait());
    EXPECT_EQ(VO_EOK, op->poll());
    EXPECT_EQ(VO_EOK, op->getError());
    EXPECT_EQ(32u, produced);
    EXPECT_EQ(in, out);
}

TEST_F(ChainFixture, RefusedPushCompletesTheRequestWithTheError) {
    VoWorkerSet set(pool, VoWorkerSet::kJobQueueSize);  // a queue with no room
    VoWorker worker(pool, "idle", nullptr);
    ASSERT_EQ(VO_EOK, set.addWorker(worker));
    VoChain chain("\x01", nullptr, 1, pool, options());
    chain.setWorkerSet(&set);
    Bytes in(8, 1), out(8);
    std::uint32_t produced = 0;
    for (int i = 0; i < 2; ++i) {  // the slot is usable again afterwards
        VoRefPointerShared<VoChainOp> op = chain.transform(in.data(), 8, out.data(), 8, &produced);
        ASSERT_TRUE(op);
        EXPECT_EQ(VO_EOK, op->wait());
        EXPECT_EQ(VO_ENOMEM, op->getError());
    }
}

TEST_F(ChainFixture, ManyThreadsShareTheSlotsOfAWorkerSet) {
    VoWorkerSet set(pool, 16384);
    struct Running {
        Running(VoIAllocPool& p) : thread("tw"), worker(p, "tw", nullptr) {}
        VoThread thread;
        VoWorker worker;
    };
    std::vector<std::unique_ptr<Running>> workers;
    for (int i = 0; i < 3; ++i) {
        workers.push_back(std::make_unique<Running>(pool));
        ASSERT_EQ(VO_EOK, set.addWorker(workers.back()->worker));
    }
    for (auto& w : workers) ASSERT_EQ(VO_EOK, w->worker.start(w->thread));
    const std::uint32_t sizes[9] = {0, 0, 0, 0, 0, 0, 0, 16384, 0};
    VoChain chain("\x08\x09", sizes, 4, pool, options());
    chain.setWorkerSet(&set);
    ASSERT_EQ(VO_EOK, chain.getError());
    std::atomic<int> done{0}, mismatches{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 6; ++t) {
        callers.emplace_back([&, t] {
            const Bytes in = transformtest::SampleData(3000 + 100 * t, t);
            Bytes out(in.size());
            for (int i = 0; i < 20;) {
                std::uint32_t produced = 0;
                VoRefPointerShared<VoChainOp> op =
                    chain.transform(in.data(), static_cast<std::uint32_t>(in.size()), out.data(),
                                    static_cast<std::uint32_t>(out.size()), &produced);
                if (!op) {
                    std::this_thread::yield();  // every slot busy
                    continue;
                }
                op->wait();
                if (op->getError() != VO_EOK || produced != in.size() || out != in) {
                    if (mismatches.fetch_add(1) == 0) ADD_FAILURE() << op->getError() << " " << produced << " " << in.size();
                }
                ++i;
                done.fetch_add(1);
            }
        });
    }
    for (std::thread& c : callers) c.join();
    EXPECT_EQ(120, done.load());
    EXPECT_EQ(0, mismatches.load());
}

TEST_F(ChainFixture, AnOpMayOutliveItsChain) {
    VoRefPointerShared<VoChainOp> kept;
    Bytes in(8, 1), out(8);
    std::uint32_t produced = 0;
    {
        VoChain chain("\x01", nullptr, 2, pool, options());
        kept = chain.transform(in.data(), 8, out.data(), 8, &produced);
        ASSERT_TRUE(kept);
    }
    EXPECT_EQ(VO_EOK, kept->wait());
    EXPECT_EQ(VO_EOK, kept->getError());
    kept = nullptr;  // frees itself; ASan tells if it did not or did twice
    EXPECT_EQ(0u, pool.getSizeUsed());
}
