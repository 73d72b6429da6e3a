// The game's string look-up: run-time handlers before the loaded files.

#include "locale/LanguageDataManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/kernel/VoStreamMemory.h"
#include "external/vorn/source/core/kernel/VoContainerTestPool.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Files come from an independent writer of the format.
Bytes WriteFile(const std::vector<std::string>& pairs) {
    const std::string path = std::string(TZ_BUILD_DIR) + "/game-language-" + std::to_string(::getpid()) + ".bin";
    std::string command =
        "python3 " TZ_SOURCE_DIR "/tests/external/vorn/source/core/locale/write_language_file.py '" + path + "' 8 0 31";
    for (const std::string& pair : pairs) command += " '" + pair + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(path, std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    return bytes;
}

struct Handler : vorn::VoLanguageStringHandler {
    Handler(const char* key, const char* text) : key(key), text(text) {}
    const char* find(const char* identifier) const override { return std::string(identifier) == key ? text : nullptr; }
    std::string key;
    const char* text;
};

class GameLanguageData : public testing::Test {
protected:
    vorn::test::FailingPool pool;
};

TEST_F(GameLanguageData, HandlersFirstLatestFirstThenFiles) {
    game::LanguageDataManager manager(pool, 2);
    const Bytes file = WriteFile({"lng_title=From the file", "lng_only_file=File text"});
    vorn::VoStreamMemoryRO stream(file.data(), file.size());
    ASSERT_EQ(manager.addLanguageFile(stream, 0, false), vorn::VO_EOK);
    EXPECT_STREQ(manager.find("lng_title"), "From the file");

    Handler first("lng_title", "first handler"), second("lng_title", "second handler"), other("lng_other", "other");
    ASSERT_EQ(manager.registerStringHandler(&first), vorn::VO_EOK);
    EXPECT_STREQ(manager.find("lng_title"), "first handler");
    ASSERT_EQ(manager.registerStringHandler(&second), vorn::VO_EOK);
    EXPECT_STREQ(manager.find("lng_title"), "second handler");
    EXPECT_STREQ(manager.find("lng_only_file"), "File text");
    EXPECT_EQ(manager.find("lng_missing"), nullptr);

    // Full: refused, and the look-ups keep working with what is registered.
    EXPECT_EQ(manager.registerStringHandler(&other), vorn::VO_ENOMEM);
    EXPECT_EQ(manager.find("lng_other"), nullptr);
    EXPECT_STREQ(manager.find("lng_title"), "second handler");
    EXPECT_EQ(manager.getHandlerCount(), 2u);
}

TEST_F(GameLanguageData, RegistrationEdges) {
    Handler handler("a", "b");
    {
        game::LanguageDataManager none(pool, 0);
        EXPECT_EQ(none.registerStringHandler(&handler), vorn::VO_ENOMEM);
        EXPECT_EQ(none.find("a"), nullptr);
    }
    {
        game::LanguageDataManager one(pool, 1);
        EXPECT_EQ(one.registerStringHandler(nullptr), vorn::VO_EINVAL);
        EXPECT_EQ(one.getHandlerCount(), 0u);
        EXPECT_EQ(one.registerStringHandler(&handler), vorn::VO_EOK);
        EXPECT_STREQ(one.find("a"), "b");
    }
    // The handler array cannot be had: capacity 0, every registration refused.
    pool.failAfter(0);
    game::LanguageDataManager starved(pool, 4);
    pool.neverFail();
    EXPECT_EQ(starved.getHandlerCapacity(), 0u);
    EXPECT_EQ(starved.registerStringHandler(&handler), vorn::VO_ENOMEM);
}

// A handler about to end is taken out; the others keep their order and the
// freed place can be used again.
TEST_F(GameLanguageData, UnregisteredHandlerIsNotAskedAgain) {
    game::LanguageDataManager manager(pool, 2);
    Handler first("lng_title", "first"), second("lng_title", "second"), third("lng_title", "third");
    ASSERT_EQ(manager.registerStringHandler(&first), vorn::VO_EOK);
    ASSERT_EQ(manager.registerStringHandler(&second), vorn::VO_EOK);
    EXPECT_EQ(manager.unregisterStringHandler(&second), vorn::VO_EOK);
    EXPECT_STREQ(manager.find("lng_title"), "first");
    EXPECT_EQ(manager.unregisterStringHandler(&second), vorn::VO_ENOENT);
    EXPECT_EQ(manager.unregisterStringHandler(nullptr), vorn::VO_ENOENT);
    ASSERT_EQ(manager.registerStringHandler(&third), vorn::VO_EOK);
    EXPECT_STREQ(manager.find("lng_title"), "third");
    EXPECT_EQ(manager.unregisterStringHandler(&first), vorn::VO_EOK);
    EXPECT_STREQ(manager.find("lng_title"), "third");
    EXPECT_EQ(manager.getHandlerCount(), 1u);
}

}  // namespace
