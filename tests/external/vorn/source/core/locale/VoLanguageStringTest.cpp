#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "external/vorn/source/core/kernel/VoContainerTestPool.h"
#include "core/dataset/VoDataSetManager.h"
#include "core/kernel/VoStreamMemory.h"
#include "core/locale/VoLanguageString.h"

using namespace vorn;

namespace {

using Bytes = std::vector<unsigned char>;

// Files come from an independent writer of the format, run now.
Bytes writeFile(unsigned buckets, unsigned seed, unsigned multiplier, const std::vector<std::string>& pairs) {
    const std::string path = std::string(TZ_BUILD_DIR) + "/language-" + std::to_string(::getpid()) + ".bin";
    std::string command = "python3 " TZ_SOURCE_DIR "/tests/external/vorn/source/core/locale/write_language_file.py '" +
                          path + "' " + std::to_string(buckets) + " " + std::to_string(seed) + " " +
                          std::to_string(multiplier);
    for (const std::string& pair : pairs) command += " '" + pair + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(path, std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    return bytes;
}

std::uint32_t be32(const Bytes& bytes, size_t at) {
    return std::uint32_t(bytes[at]) << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3];
}
void putBe32(Bytes& bytes, size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = std::uint8_t(value >> (24 - 8 * i));
}

const std::vector<std::string> kPairs = {
    "lng_ss_error_title=Error", "lng_yes=Yes",   "lng_no=No",        "lng_cafe=Caf\xC3\xA9",
    "lng_\xC3\xA9t\xC3\xA9=summer",  "lng_empty=",     "a=first letter", "lng_ok=OK",
};

class LanguageFiles : public ::testing::Test {
protected:
    void TearDown() override { voLanguageStringOverrideSet(nullptr); }
    test::FailingPool pool;
};

}  // namespace

TEST(VoLanguageStringHash, SignedBytesAndTheBucketOfTheExample) {
    EXPECT_EQ(voLanguageStringHash("ab", 0, 31), 3105u);
    EXPECT_EQ(voLanguageStringHash("ab", 0, 31) % 64, 33u);
    EXPECT_EQ(voLanguageStringHash("\xC3", 0, 31), std::uint32_t(-61));
    EXPECT_EQ(voLanguageStringHash("", 77, 31), 77u);
}

TEST_F(LanguageFiles, EveryTextIsFoundInItsBucketAndNothingElse) {
    // Two buckets force runs of several identifiers; 64 leaves most empty.
    for (unsigned buckets : {1u, 2u, 64u}) {
        const Bytes file = writeFile(buckets, 5381, 33, kPairs);
        VoStreamMemoryRO stream(file.data(), file.size());
        VoLanguageStringFileHandler handler(pool);
        ASSERT_EQ(handler.readFile(stream), VO_EOK) << buckets;
        for (const std::string& pair : kPairs) {
            const size_t equals = pair.find('=');
            const char* text = handler.find(pair.substr(0, equals).c_str());
            ASSERT_NE(text, nullptr) << pair;
            EXPECT_STREQ(text, pair.substr(equals + 1).c_str());
        }
        EXPECT_EQ(handler.find("lng_missing"), nullptr);
        EXPECT_EQ(handler.find("LNG_YES"), nullptr);
        EXPECT_EQ(handler.find(nullptr), nullptr);
        // Reading again replaces what was there.
        const Bytes other = writeFile(buckets, 0, 31, {"lng_yes=Ja"});
        VoStreamMemoryRO second(other.data(), other.size());
        ASSERT_EQ(handler.readFile(second), VO_EOK);
        EXPECT_STREQ(handler.find("lng_yes"), "Ja");
        EXPECT_EQ(handler.find("lng_no"), nullptr);
    }
}

TEST_F(LanguageFiles, TheTextPointsIntoTheLoadedBlob) {
    const Bytes file = writeFile(8, 1, 31, kPairs);
    VoStreamMemoryRO stream(file.data(), file.size());
    VoLanguageStringHashMapFileReader reader(pool);
    ASSERT_EQ(reader.readFile(stream), VO_EOK);
    VoLanguageStringData* data = reader.getData();
    VoLanguageStringTable table(data);
    const char* text = table.find("lng_ok");
    EXPECT_GE(text, data->m_textBlob);
    EXPECT_LT(text, data->m_textBlob + data->m_textBlobLength);
    EXPECT_EQ(data->m_identifierCount, kPairs.size());
    pool.deallocate(data->m_identifierBlob);
    pool.deallocate(data->m_textBlob);
    data->~VoLanguageStringData();
    pool.deallocate(data);
}

// Damaged files: each is refused with an error, never read out of bounds
// (the sanitizer build checks), and never added to the manager.
TEST_F(LanguageFiles, DamagedFilesAreRefused) {
    const Bytes good = writeFile(4, 7, 31, kPairs);
    const std::uint32_t buckets = be32(good, 16);
    const size_t sida = 36 + 8 * buckets;
    const std::uint32_t count = be32(good, sida + 8);
    const size_t sidb = sida + 12 + 8 * count;
    const std::uint32_t identifierLength = be32(good, sidb + 4);
    const size_t lngb = sidb + 8 + identifierLength;
    const std::uint32_t textLength = be32(good, lngb + 4);
    ASSERT_EQ(lngb + 8 + textLength, good.size());
    size_t usedBucket = 36;
    while (be32(good, usedBucket + 4) == 0) usedBucket += 8;

    struct Damage {
        const char* what;
        size_t at;
        std::uint32_t value;
        VOerrno expected;
    };
    const Damage damages[] = {
        {"file tag", 0, 0x4C4E4758, VO_EFTYPE},
        {"hash table tag", 28, 0, VO_EFTYPE},
        {"blob tag", lngb, 0x4C4E4743, VO_EFTYPE},
        {"bucket count past the file", 16, 0x20000000, VO_EOVERFLOW},
        {"identifier count past the file", sida + 8, 0xFFFFFFFF, VO_EOVERFLOW},
        {"identifier blob past the file", sidb + 4, 0x7FFFFFFF, VO_EOVERFLOW},
        {"text blob past the file", lngb + 4, textLength + 1, VO_EOVERFLOW},
        {"bucket run past the identifiers", usedBucket, count, VO_EFTYPE},
        {"bucket run that wraps", usedBucket, 0xFFFFFFFF, VO_EFTYPE},
        {"identifier offset past its blob", sida + 12, identifierLength, VO_EFTYPE},
        {"text offset past its blob", sida + 16, 0x80000000, VO_EFTYPE},
    };
    for (const Damage& damage : damages) {
        Bytes bad = good;
        putBe32(bad, damage.at, damage.value);
        VoStreamMemoryRO stream(bad.data(), bad.size());
        VoLanguageStringFileManager manager(pool);
        EXPECT_EQ(manager.addLanguageFile(stream, 1, false), damage.expected) << damage.what;
        EXPECT_TRUE(manager.getFiles().empty()) << damage.what;
        EXPECT_EQ(manager.find("lng_yes"), nullptr) << damage.what;
    }

    // Blobs whose last string runs off their end.
    for (size_t at : {sidb + 8 + identifierLength - 1, lngb + 8 + textLength - 1}) {
        Bytes bad = good;
        bad[at] = 'x';
        VoStreamMemoryRO stream(bad.data(), bad.size());
        VoLanguageStringFileHandler handler(pool);
        EXPECT_EQ(handler.readFile(stream), VO_EFTYPE);
        EXPECT_EQ(handler.find("lng_yes"), nullptr);
    }

    // Every truncation.
    for (size_t length = 0; length < good.size(); ++length) {
        VoStreamMemoryRO stream(good.data(), length);
        VoLanguageStringFileHandler handler(pool);
        EXPECT_NE(handler.readFile(stream), VO_EOK) << length;
        EXPECT_EQ(handler.find("lng_yes"), nullptr) << length;
    }
}

TEST_F(LanguageFiles, GreaterPriorityWinsAndEqualPrioritiesFollowTheSortRule) {
    std::vector<Bytes> files;
    for (int i = 0; i < 5; ++i) files.push_back(writeFile(4, 0, 31, {"lng_who=file" + std::to_string(i + 1)}));
    {
        for (bool lowFirst : {true, false}) {
            VoLanguageStringFileManager manager(pool);
            const Bytes high = writeFile(4, 0, 31, {"lng_who=high"});
            VoStreamMemoryRO first(lowFirst ? files[0].data() : high.data(), lowFirst ? files[0].size() : high.size());
            VoStreamMemoryRO second(lowFirst ? high.data() : files[0].data(), lowFirst ? high.size() : files[0].size());
            ASSERT_EQ(manager.addLanguageFile(first, lowFirst ? 1 : 5, false), VO_EOK);
            ASSERT_EQ(manager.addLanguageFile(second, lowFirst ? 5 : 1, false), VO_EOK);
            EXPECT_STREQ(manager.find("lng_who"), "high");
        }
    }
    VoLanguageStringFileManager manager(pool);
    auto order = [&] {
        std::string names;
        for (const auto& info : manager.getFiles()) names += info.handler->find("lng_who") + 4;
        return names;
    };
    for (int i = 0; i < 5; ++i) {
        VoStreamMemoryRO stream(files[i].data(), files[i].size());
        ASSERT_EQ(manager.addLanguageFile(stream, 3, i % 2 == 0), VO_EOK);
        if (i == 1) {
            EXPECT_EQ(order(), "12");
        }
        if (i == 3) {
            EXPECT_EQ(order(), "3124");
        }
    }
    EXPECT_EQ(order(), "42135");
    EXPECT_STREQ(manager.find("lng_who"), "file4");
}

TEST_F(LanguageFiles, ThePortingLayerOverrideComesFirst) {
    const Bytes file = writeFile(4, 0, 31, kPairs);
    VoStreamMemoryRO stream(file.data(), file.size());
    VoLanguageStringFileManager manager(pool);
    ASSERT_EQ(manager.addLanguageFile(stream, 0, false), VO_EOK);
    voLanguageStringOverrideSet([](const char* id) -> const char* {
        return std::strcmp(id, "lng_yes") == 0 ? "Overridden" : nullptr;
    });
    EXPECT_STREQ(manager.find("lng_yes"), "Overridden");
    EXPECT_STREQ(manager.find("lng_no"), "No");
}

TEST_F(LanguageFiles, OutOfMemoryLeavesNothingBehind) {
    const Bytes file = writeFile(4, 0, 31, kPairs);
    for (int allowed = 0; allowed < 8; ++allowed) {
        VoLanguageStringFileManager manager(pool);
        pool.failAfter(allowed);
        VoStreamMemoryRO stream(file.data(), file.size());
        const VOerrno result = manager.addLanguageFile(stream, 0, false);
        pool.neverFail();
        if (result == VO_EOK) {
            EXPECT_STREQ(manager.find("lng_yes"), "Yes");
        } else {
            EXPECT_EQ(result, VO_ENOMEM) << allowed;
            EXPECT_TRUE(manager.getFiles().empty());
        }
    }
    EXPECT_EQ(pool.getSizeUsed(), 0u);
}

TEST_F(LanguageFiles, PackageParametersGivePriorityAndFlag) {
    struct Case {
        const char* text;
        std::uint32_t priority;
        bool flag;
    } cases[] = {
        {"2,1", 2, true}, {"", 0, false},       {nullptr, 0, false}, {"7", 7, false},
        {"3,0", 3, false}, {"0x10,5", 16, true}, {",1", 1, false},   {"000000000000017,1", 15, false},
    };
    for (const Case& c : cases) {
        std::uint32_t priority = 99;
        bool flag = true;
        VoLanguageStringFileManager::parsePackageParameters(c.text, priority, flag);
        EXPECT_EQ(priority, c.priority) << (c.text ? c.text : "null");
        EXPECT_EQ(flag, c.flag) << (c.text ? c.text : "null");
    }
    const Bytes file = writeFile(4, 0, 31, kPairs);
    VoLanguageStringFileManager manager(pool);
    ASSERT_EQ(manager.addLanguagePackage(VoBufferRO{file.data(), file.size()}, "2,1"), VO_EOK);
    EXPECT_EQ(manager.getFiles().begin()->priority, 2u);
    EXPECT_TRUE(manager.getFiles().begin()->flag);
    EXPECT_STREQ(manager.find("lng_ok"), "OK");
}

namespace {

// The manager's pools, and a binary package over a copy of a file made in
// the package pool the way a binary element hands it over.
class LanguageDataSets : public LanguageFiles {
protected:
    void SetUp() override { VoGlobalDataSetManager::initialise(working, working, nullptr); }
    void TearDown() override {
        VoGlobalDataSetManager::shutdown();
        LanguageFiles::TearDown();
    }

    struct Delivery {
        Delivery(test::FailingPool& pool, const Bytes& file, const char* parameters) : userData(parameters) {
            buffer.data = static_cast<std::uint8_t*>(pool.allocate(file.size() + 1, 16));
            buffer.size = file.size() + 1;
            std::memcpy(buffer.data, file.data(), file.size());
            size = file.size();
        }
        VoStringStatic<260u> path{"language/english.bin"};
        VoStringStatic<256u> userData;
        VoBuffer buffer;
        std::uint64_t size = 0;
        std::uint32_t extraBytes = 1;
    };

    test::FailingPool working;
    test::FailingPool packages;
};

}  // namespace

// The processor is found under its name through the process-wide manager
// and takes a binary package as one language file; the buffer goes back to
// the package's pool whether the file was good or not.
TEST_F(LanguageDataSets, BinaryPackagesAddFilesAndGiveTheirBuffersBack) {
    VoLanguageDataManager languages(pool);
    VoIDataSetDataProcessor* processor = VoGlobalDataSetManager::it()->findProcessor("LanguageDataManager");
    ASSERT_EQ(processor, static_cast<VoIDataSetDataProcessor*>(&languages));
    EXPECT_EQ(processor->isRequired(VoDataSetDataPackageError(nullptr, nullptr, nullptr)), VO_EOK);

    Delivery english(packages, writeFile(4, 0, 31, kPairs), "2,1");
    VoDataSetDataPackageBinary first(&english.path, &english.userData, nullptr, &english.buffer, &english.size,
                                     &english.extraBytes, &packages);
    ASSERT_EQ(processor->process(first), VO_EOK);
    EXPECT_EQ(english.buffer.data, nullptr);
    EXPECT_EQ(packages.getSizeUsed(), 0u);
    ASSERT_EQ(languages.getFiles().size(), 1u);
    EXPECT_EQ(languages.getFiles().begin()->priority, 2u);
    EXPECT_TRUE(languages.getFiles().begin()->flag);
    EXPECT_STREQ(languages.find("lng_cafe"), "Caf\xC3\xA9");

    // A later package of greater priority is asked first.
    Delivery patch(packages, writeFile(2, 0, 31, {"lng_yes=Ja"}), "0x10");
    VoDataSetDataPackageBinary second(&patch.path, &patch.userData, nullptr, &patch.buffer, &patch.size,
                                      &patch.extraBytes, &packages);
    ASSERT_EQ(processor->process(second), VO_EOK);
    EXPECT_STREQ(languages.find("lng_yes"), "Ja");
    EXPECT_STREQ(languages.find("lng_no"), "No");
    EXPECT_EQ(languages.getFiles().begin()->priority, 16u);

    Bytes damaged = writeFile(4, 0, 31, kPairs);
    damaged[0] = 'X';
    Delivery bad(packages, damaged, "9");
    VoDataSetDataPackageBinary third(&bad.path, &bad.userData, nullptr, &bad.buffer, &bad.size, &bad.extraBytes,
                                     &packages);
    EXPECT_EQ(processor->process(third), VO_EFTYPE);
    EXPECT_EQ(packages.getSizeUsed(), 0u);
    EXPECT_EQ(languages.getFiles().size(), 2u);
}

TEST_F(LanguageDataSets, ErrorPackagesGiveTheirCodeOtherKindsAreRefused) {
    VoLanguageDataManager languages(pool);
    VoDataSetDataPackageError failed(nullptr, nullptr, nullptr, VO_ENOENT);
    EXPECT_EQ(languages.process(failed), VO_ENOENT);
    VoDataSetDataPackageError declined(nullptr, nullptr, nullptr, VO_ECANCELED);
    EXPECT_EQ(languages.process(declined), VO_ECANCELED);

    struct XmlPackage : VoIDataSetDataPackage {
        XmlPackage() : VoIDataSetDataPackage(nullptr, nullptr, nullptr) {}
        const char* getTypeId() const override { return "xml"; }
    } other;
    EXPECT_EQ(languages.process(other), VO_EPERM);
    EXPECT_TRUE(languages.getFiles().empty());
}

// Destroying the manager through its processor base is the file manager's
// own clean-up, and takes the name out of the registry for a successor.
TEST_F(LanguageDataSets, DestroyedThroughTheProcessorBaseItLeavesTheRegistry) {
    void* memory = pool.allocate(sizeof(VoLanguageDataManager), alignof(VoLanguageDataManager));
    auto* languages = new (memory) VoLanguageDataManager(pool);
    Delivery english(packages, writeFile(4, 0, 31, kPairs), "1");
    VoDataSetDataPackageBinary package(&english.path, &english.userData, nullptr, &english.buffer, &english.size,
                                       &english.extraBytes, &packages);
    ASSERT_EQ(languages->process(package), VO_EOK);
    VoIDataSetDataProcessor* asProcessor = languages;
    asProcessor->~VoIDataSetDataProcessor();
    pool.deallocate(memory);
    EXPECT_EQ(pool.getSizeUsed(), 0u);
    EXPECT_EQ(VoGlobalDataSetManager::it()->findProcessor("LanguageDataManager"), nullptr);

    VoLanguageDataManager successor(pool);
    EXPECT_EQ(successor.getManager(), VoGlobalDataSetManager::it());
}

// Without a data-set manager the file manager still works; it is simply
// not registered.
TEST_F(LanguageFiles, LanguageDataManagerWithoutADataSetManager) {
    ASSERT_EQ(VoGlobalDataSetManager::it(), nullptr);
    VoLanguageDataManager languages(pool);
    EXPECT_EQ(languages.getManager(), nullptr);
    const Bytes file = writeFile(4, 0, 31, kPairs);
    EXPECT_EQ(languages.addLanguagePackage(VoBufferRO{file.data(), file.size()}, "1"), VO_EOK);
    EXPECT_STREQ(languages.find("lng_ok"), "OK");
}
