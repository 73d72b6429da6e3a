#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TransformTestSupport.h"
#include "core/memory/VoMemorySystem.h"
#include "core/transform/VoTransforms.h"

using namespace vorn;
using namespace vorn::Transform;
using transformtest::Bytes;
using transformtest::RunSplit;
using transformtest::RunWhole;

namespace {

using Copy = VoCopy<VoTransformSource>;
using AESEncrypt = VoAESEncrypt<VoTransformSource>;
using AESDecrypt = VoAESDecrypt<VoTransformSource>;
using ZlibCompress = VoZlibCompress<VoTransformSource>;
using ZlibDecompress = VoZlibDecompress<VoTransformSource>;
using LZMACompress = VoLZMACompress<VoTransformSource>;
using LZMADecompress = VoLZMADecompress<VoTransformSource>;

struct TransformsFixture : ::testing::Test {
    VoMemorySystem pool{VoAllocInitialiser(0, "transforms_test", nullptr)};
    transformtest::ScratchDir dir;

    VoZlibDecodeContext* inflater(ZLibCompressionType format = ZLIB_COMPRESSION_RAW) {
        VoZlibDecodeContext* context = nullptr;
        EXPECT_EQ(VO_EOK, voZlibInitialiseDecoder(context, pool, 15, format));
        return context;
    }
    VoZlibEncodeContext* deflater(int level = 6) {
        VoZlibEncodeContext* context = nullptr;
        EXPECT_EQ(VO_EOK, voZlibInitialiseEncoder(context, pool, level, 15, 9, ZLIB_COMPRESSION_RAW));
        return context;
    }
    VoLZMADecodeContext* lzmaDecoder(std::uint32_t dictionary) {
        VoLZMADecodeContext* context = nullptr;
        EXPECT_EQ(VO_EOK, voLZMAInitialiseDecoder(context, pool, dictionary));
        return context;
    }
    VoLZMAEncodeContext* lzmaEncoder(std::uint32_t dictionary) {
        VoLZMAEncodeContext* context = nullptr;
        EXPECT_EQ(VO_EOK, voLZMAInitialiseEncoder(context, pool, dictionary));
        return context;
    }
    // `program` reads "in" and writes "out" in the scratch folder.
    Bytes python(const Bytes& input, const std::string& program) {
        transformtest::WriteFile(dir.file("in"), input);
        EXPECT_TRUE(transformtest::RunPython(dir, program)) << program;
        return transformtest::ReadFile(dir.file("out"));
    }
    Bytes shell(const Bytes& input, const std::string& command) {
        transformtest::WriteFile(dir.file("in"), input);
        bool ok = false;
        testsupport::RunCommand("cd '" + dir.file("") + "' && " + command, &ok);
        EXPECT_TRUE(ok) << command;
        return transformtest::ReadFile(dir.file("out"));
    }
};

const std::size_t kSplits[] = {1, 3, 16, 4096, 0};

}  // namespace

// ---------------------------------------------------------------- copy, AES

TEST(TransformStepTest, CopyTakesWhatFitsAndFlushesNothing) {
    Copy copy;
    const Bytes in = transformtest::SampleData(10);
    ASSERT_EQ(VO_EOK, copy.setSource(in.data(), 10));
    std::uint8_t out[4];
    std::uint32_t produced = 0;
    ASSERT_EQ(VO_EOK, copy.transformInput(out, 4, produced));
    EXPECT_EQ(4u, produced);
    EXPECT_EQ(6u, copy.getRemaining());
    EXPECT_EQ(0, std::memcmp(out, in.data(), 4));
    ASSERT_EQ(VO_EOK, copy.flushInput(out, 4, produced));
    EXPECT_EQ(0u, produced);
}

TEST(TransformStepTest, AesStepsWorkOnWholeBlocks) {
    const VoAESKey key("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    AESDecrypt decrypt(&key);
    const Bytes in = transformtest::SampleData(48);
    std::uint8_t out[48];
    std::uint32_t produced = 0;
    ASSERT_EQ(VO_EOK, decrypt.setSource(in.data(), 40));
    EXPECT_EQ(VO_EINVAL, decrypt.transformInput(out, 48, produced));
    ASSERT_EQ(VO_EOK, decrypt.setSource(in.data(), 48));
    ASSERT_EQ(VO_EOK, decrypt.transformInput(out, 32, produced));
    EXPECT_EQ(32u, produced);
    EXPECT_EQ(16u, decrypt.getRemaining());
    // An output shorter than a block could never take one: refused, no spin.
    EXPECT_EQ(VO_ENOBUFS, decrypt.transformInput(out, 8, produced));
    EXPECT_EQ(VO_EINVAL, decrypt.transformInput(nullptr, 16, produced));

    // FIPS-197 appendix C.3, through encrypt and decrypt steps.
    AESEncrypt encrypt(&key);
    const Bytes plain = testsupport::FromHex("00112233445566778899aabbccddeeff");
    Bytes cipher;
    ASSERT_EQ(VO_EOK, RunWhole(encrypt, plain, 16, cipher));
    EXPECT_EQ("8ea2b7ca516745bfeafc49904b496089", testsupport::Hex(cipher.data(), cipher.size()));
    Bytes back;
    ASSERT_EQ(VO_EOK, RunWhole(decrypt, cipher, 16, back));
    EXPECT_EQ(plain, back);

    AESEncrypt keyless(nullptr);
    EXPECT_EQ(VO_EPERM, RunWhole(keyless, plain, 16, back));
}

// ---------------------------------------------------------------- zlib

TEST_F(TransformsFixture, ZlibContextArgumentsAreChecked) {
    VoZlibDecodeContext* decoder = nullptr;
    EXPECT_EQ(VO_EINVAL, voZlibInitialiseDecoder(decoder, pool, 16, ZLIB_COMPRESSION_RAW));
    EXPECT_EQ(VO_EINVAL, voZlibInitialiseDecoder(decoder, pool, 7, ZLIB_COMPRESSION_RAW));
    EXPECT_EQ(VO_EINVAL, voZlibInitialiseDecoder(decoder, pool, 15, static_cast<ZLibCompressionType>(4)));
    EXPECT_EQ(nullptr, decoder);
    VoZlibEncodeContext* encoder = nullptr;
    EXPECT_EQ(VO_EINVAL, voZlibInitialiseEncoder(encoder, pool, 10, 15, 9, ZLIB_COMPRESSION_RAW));
    EXPECT_EQ(VO_EINVAL, voZlibInitialiseEncoder(encoder, pool, -2, 15, 9, ZLIB_COMPRESSION_RAW));
    EXPECT_EQ(VO_EINVAL, voZlibInitialiseEncoder(encoder, pool, 6, 15, 0, ZLIB_COMPRESSION_RAW));
    EXPECT_EQ(VO_EINVAL, voZlibInitialiseEncoder(encoder, pool, 6, 15, 9, static_cast<ZLibCompressionType>(-1)));
    EXPECT_EQ(nullptr, encoder);
    EXPECT_EQ(0u, pool.getSizeUsed());
}

TEST_F(TransformsFixture, AutomaticFormatReadsZlibAndGzipFromPython) {
    const Bytes data = transformtest::SampleData(20000, 5);
    for (const char* wrap : {"zlib.compress(d)", "gzip.compress(d)"}) {
        const Bytes packed = python(data, std::string("import zlib, gzip\nd = open('in','rb').read()\nopen('out','wb').write(") +
                                              wrap + ")\n");
        VoZlibDecodeContext* context = nullptr;
        ASSERT_EQ(VO_EOK, voZlibInitialiseDecoder(context, pool, 15, ZLIB_COMPRESSION_AUTO));
        ZlibDecompress step(context);
        Bytes out;
        ASSERT_EQ(VO_EOK, RunWhole(step, packed, data.size() + 10, out)) << wrap;
        EXPECT_EQ(data, out) << wrap;
    }
}

TEST_F(TransformsFixture, EncodeWithoutInputReportsTooSmallAnOutput) {
    VoZlibEncodeContext* context = deflater();
    const Bytes data = transformtest::SampleData(5000, 2);
    Bytes out(8192);
    std::uint32_t outSize = 8192, inSize = static_cast<std::uint32_t>(data.size());
    ASSERT_EQ(VO_EOK, voZlibEncode(*context, out.data(), outSize, data.data(), inSize));
    EXPECT_EQ(data.size(), inSize);
    std::uint32_t none = 0;
    outSize = 10;
    EXPECT_EQ(VO_ENOBUFS, voZlibEncode(*context, out.data(), outSize, nullptr, none));
    EXPECT_EQ(10u, outSize);  // what it did write
    outSize = 8192;
    EXPECT_EQ(VO_EOK, voZlibEncode(*context, out.data(), outSize, nullptr, none));
    voZlibDeinitialiseEncoder(*context);
}

TEST_F(TransformsFixture, RawDeflateFromPythonAndGzipInflatesAtEverySplit) {
    const Bytes data = transformtest::SampleData(70000, 7);
    const Bytes fromPython = python(data,
                                    "import zlib\nc = zlib.compressobj(9, zlib.DEFLATED, -15)\n"
                                    "open('out','wb').write(c.compress(open('in','rb').read()) + c.flush())\n");
    // gzip's member: a 10-byte header (no name with -n), the raw stream, and an
    // 8-byte trailer.
    Bytes fromGzip = shell(data, "gzip -n -c in > out");
    ASSERT_GT(fromGzip.size(), 18u);
    ASSERT_EQ(0x1F, fromGzip[0]);
    ASSERT_EQ(0, fromGzip[3]);  // no optional fields
    fromGzip = Bytes(fromGzip.begin() + 10, fromGzip.end() - 8);
    for (const Bytes* packed : {&fromPython, static_cast<const Bytes*>(&fromGzip)}) {
        ZlibDecompress step(inflater());
        for (std::size_t inSplit : kSplits) {
            for (std::size_t outSplit : {std::size_t(1), std::size_t(1000), data.size() + 1}) {
                SCOPED_TRACE(testing::Message() << inSplit << " " << outSplit);
                Bytes out;
                ASSERT_EQ(VO_EOK, RunSplit(step, *packed, inSplit, outSplit, out));
                EXPECT_EQ(data, out);
                if (outSplit == 1 && inSplit != 1) break;  // byte-wise output is slow; once is enough
            }
        }
    }
}

// All input taken while more output is pending than the caller asks for:
// the rest comes out in the later, small requests.
TEST_F(TransformsFixture, OutputPendingAfterTheLastInputComesOutInSmallRequests) {
    const Bytes data(100000, 'S');
    const Bytes packed = python(data,
                                "import zlib\nc = zlib.compressobj(9, zlib.DEFLATED, -15)\n"
                                "open('out','wb').write(c.compress(open('in','rb').read()) + c.flush())\n");
    // Four bytes that inflate to 34 (a libFuzzer find).
    const Bytes tiny = {0x0b, 0x26, 0x08, 0x00};
    const Bytes tinyOut = python(tiny, "import zlib\nopen('out','wb').write(zlib.decompress(open('in','rb').read(), -15))\n");
    ASSERT_EQ(tinyOut.size(), 34u);
    ZlibDecompress step(inflater());
    for (std::size_t outSplit : {std::size_t(1), std::size_t(16), std::size_t(4096)}) {
        Bytes out;
        ASSERT_EQ(VO_EOK, RunSplit(step, packed, packed.size(), outSplit, out)) << outSplit;
        EXPECT_EQ(data, out) << outSplit;
        ASSERT_EQ(VO_EOK, RunSplit(step, tiny, tiny.size(), outSplit, out)) << outSplit;
        EXPECT_EQ(tinyOut, out) << outSplit;
    }
}

TEST_F(TransformsFixture, RawDeflateWeWriteInflatesInPython) {
    const Bytes data = transformtest::SampleData(60000, 8);
    ZlibCompress step(deflater(1));
    for (std::size_t inSplit : kSplits) {
        Bytes packed;
        ASSERT_EQ(VO_EOK, RunSplit(step, data, inSplit, 65536, packed)) << inSplit;
        const Bytes back = python(packed, "import zlib\nopen('out','wb').write(zlib.decompress(open('in','rb').read(), -15))\n");
        EXPECT_EQ(data, back) << inSplit;
    }
}

TEST_F(TransformsFixture, CorruptCutAndOverlongDeflateFail) {
    const Bytes data = transformtest::SampleData(30000, 4);
    const Bytes packed = python(data,
                                "import zlib\nc = zlib.compressobj(6, zlib.DEFLATED, -15)\n"
                                "open('out','wb').write(c.compress(open('in','rb').read()) + c.flush())\n");
    ZlibDecompress step(inflater());
    Bytes out;
    // Cut anywhere: the stream never ends, and the finishing call says so.
    for (std::size_t keep : {std::size_t(1), packed.size() / 2, packed.size() - 1}) {
        const Bytes cut(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(keep));
        EXPECT_EQ(VO_EINVAL, RunWhole(step, cut, data.size() * 2, out)) << keep;
    }
    Bytes reserved = packed;
    reserved[0] = 0x07;  // final block of the reserved type 3
    EXPECT_EQ(VO_EINVAL, RunWhole(step, reserved, data.size() * 2, out));
    Bytes longer = packed;
    longer.insert(longer.end(), {1, 2, 3});  // bytes after the end of the stream
    EXPECT_EQ(VO_EIO, RunWhole(step, longer, data.size() * 2, out));
    // Still usable after the failures.
    ASSERT_EQ(VO_EOK, RunWhole(step, packed, data.size(), out));
    EXPECT_EQ(data, out);

    ZlibDecompress contextless(nullptr);
    EXPECT_EQ(VO_EPERM, RunWhole(contextless, packed, 100, out));
}

// ---------------------------------------------------------------- LZMA

TEST_F(TransformsFixture, LzmaDictionaryMustBeAPowerOfTwo) {
    VoLZMADecodeContext* context = nullptr;
    EXPECT_EQ(VO_EINVAL, voLZMAInitialiseDecoder(context, pool, 0));
    EXPECT_EQ(VO_EINVAL, voLZMAInitialiseDecoder(context, pool, 3000));
    EXPECT_EQ(nullptr, context);
    ASSERT_EQ(VO_EOK, voLZMAInitialiseDecoder(context, pool, 65536));
    voLZMADeinitialiseDecoder(*context);
    VoLZMAEncodeContext* encoder = nullptr;
    EXPECT_EQ(VO_EINVAL, voLZMAInitialiseEncoder(encoder, pool, 12345));
    EXPECT_EQ(0u, pool.getSizeUsed());
}

TEST_F(TransformsFixture, RawLzmaFromPythonAndXzDecodesThroughASmallRing) {
    const Bytes data = transformtest::SampleData(60000, 11);
    const Bytes fromPython = python(data,
                                    "import lzma\nf = [{'id': lzma.FILTER_LZMA1, 'lc': 3, 'lp': 0, 'pb': 2, 'dict_size': 1 << 16}]\n"
                                    "open('out','wb').write(lzma.compress(open('in','rb').read(), format=lzma.FORMAT_RAW, filters=f))\n");
    const Bytes fromXz = shell(data, "xz --format=raw --lzma1=lc=3,lp=0,pb=2,dict=64KiB -c in > out");
    for (const Bytes* packed : {&fromPython, &fromXz}) {
        // The ring (64 KiB) is passed many times by a 4 KiB output.
        LZMADecompress step(lzmaDecoder(1u << 16));
        for (std::size_t inSplit : kSplits) {
            for (std::size_t outSplit : {std::size_t(4096), std::size_t(777), data.size() + 1}) {
                SCOPED_TRACE(testing::Message() << inSplit << " " << outSplit);
                Bytes out;
                ASSERT_EQ(VO_EOK, RunSplit(step, *packed, inSplit, outSplit, out));
                EXPECT_EQ(data, out);
            }
        }
    }
}

TEST_F(TransformsFixture, RawLzmaWeWriteDecodesInPythonAndXz) {
    const Bytes data = transformtest::SampleData(50000, 12);
    LZMACompress step(lzmaEncoder(1u << 16));
    Bytes packed;
    ASSERT_EQ(VO_EOK, RunWhole(step, data, data.size() + 1024, packed));
    const Bytes viaPython = python(packed,
                                   "import lzma\nf = [{'id': lzma.FILTER_LZMA1, 'lc': 3, 'lp': 0, 'pb': 2, 'dict_size': 1 << 16}]\n"
                                   "open('out','wb').write(lzma.decompress(open('in','rb').read(), format=lzma.FORMAT_RAW, filters=f))\n");
    EXPECT_EQ(data, viaPython);
    const Bytes viaXz = shell(packed, "xz --format=raw --lzma1=lc=3,lp=0,pb=2,dict=64KiB -d -c in > out");
    EXPECT_EQ(data, viaXz);
    // Each call is a stream of its own: the same bytes again.
    Bytes again;
    ASSERT_EQ(VO_EOK, RunWhole(step, data, data.size() + 1024, again));
    EXPECT_EQ(packed, again);
    // Too small an output: refused, nothing consumed.
    Bytes small(100);
    ASSERT_EQ(VO_EOK, step.setSource(data.data(), static_cast<std::uint32_t>(data.size())));
    std::uint32_t produced = 0;
    EXPECT_EQ(VO_EINVAL, step.transformInput(small.data(), 100, produced));
    EXPECT_EQ(data.size(), step.getRemaining());
}

TEST_F(TransformsFixture, CorruptCutAndOverlongLzmaFail) {
    const Bytes data = transformtest::SampleData(20000, 13);
    LZMACompress encoder(lzmaEncoder(1u << 16));
    Bytes packed;
    ASSERT_EQ(VO_EOK, RunWhole(encoder, data, data.size() + 1024, packed));
    LZMADecompress step(lzmaDecoder(1u << 16));
    Bytes out;
    for (std::size_t keep : {std::size_t(3), packed.size() / 2, packed.size() - 1}) {
        const Bytes cut(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(keep));
        EXPECT_EQ(VO_EINVAL, RunWhole(step, cut, data.size() * 2, out)) << keep;
    }
    Bytes bad = packed;
    bad[0] = 0x80;  // the range coder's first byte is always 0
    EXPECT_EQ(VO_EINVAL, RunWhole(step, bad, data.size() * 2, out));
    Bytes longer = packed;
    longer.push_back(0);
    EXPECT_EQ(VO_EIO, RunWhole(step, longer, data.size() * 2, out));
    ASSERT_EQ(VO_EOK, RunWhole(step, packed, data.size() * 2, out));
    EXPECT_EQ(data, out);
    // A full output holds back the rest, which the next call's flush gives.
    ASSERT_EQ(VO_EOK, step.setSource(packed.data(), static_cast<std::uint32_t>(packed.size())));
    Bytes first(data.size() - 5), rest(100);
    std::uint32_t produced = 0;
    ASSERT_EQ(VO_EOK, step.transform(first.data(), static_cast<std::uint32_t>(first.size()), produced));
    EXPECT_EQ(first.size(), produced);
    ASSERT_EQ(VO_EOK, step.transform(rest.data(), 100, produced));
    EXPECT_EQ(5u, produced);
    first.insert(first.end(), rest.begin(), rest.begin() + 5);
    EXPECT_EQ(data, first);
}
