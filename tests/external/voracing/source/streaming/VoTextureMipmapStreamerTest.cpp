#include "streaming/VoTextureMipmapStreamer.h"

#include <gtest/gtest.h>

#include <new>

#include "ZNDX/Core/PDatabase.h"
#include "ZNDX/Core/PRenderInterface.h"
#include "core/memory/VoMemorySystem.h"
#include "core/storage/VoStorageManager.h"
#include "external/vorn/source/core/storage/TestStorageDevice.h"
#include "global/VoGlobalStorageManager.h"

using namespace vorn;
using Streamer = Streaming::VoTextureMipmapStreamer;

namespace {

class StreamerTest : public testing::Test {
protected:
    StreamerTest() {
        database = ZNDX::PDatabase::create("streamer_test.ZNDX", nullptr, nullptr);
        ZNDX::PDatabase* db = ZNDX::PLinkResolver::checkIfLoaded(database);
        texture = static_cast<ZNDX::PTexture*>(db->createObject(ZNDX::PTexture::s_element, "track_grass", nullptr));
        db->postCreateObject(*texture);
        streamer.registerTexture("track_grass", "textures/grass.dds");
    }
    ~StreamerTest() override { ZNDX::unload(database); }

    VoStorageOpRef newOp() {
        VoIAllocPool& pool = *VoMemorySystem::getSingleton();
        return VoStorageOpRef(new (pool.allocate(sizeof(VoStorageOp), 8)) VoStorageOp(nullptr, &pool, ~0u));
    }

    unsigned database = 0;
    ZNDX::PTexture* texture = nullptr;
    Streamer streamer;
};

TEST_F(StreamerTest, UnknownTexturesAndSwitchedOffStreaming) {
    EXPECT_EQ(streamer.unloadBaseMipmap(*texture), VO_ENOENT);  // a file without a record
    EXPECT_FALSE(streamer.isBaseMipmapLoading(*texture));
    streamer.getFileRecord("textures/grass.dds").state = Streamer::kFileLoading;
    EXPECT_TRUE(streamer.isBaseMipmapLoading(*texture));
    streamer.setStreamingEnabled(false);
    EXPECT_EQ(streamer.unloadBaseMipmap(*texture), VO_ENOENT);
    EXPECT_FALSE(streamer.isBaseMipmapLoading(*texture));
    EXPECT_TRUE(streamer.getRequestQueue().empty());
    streamer.setIOEnable(false);
    EXPECT_FALSE(streamer.getIOEnable());
}

TEST_F(StreamerTest, UnloadingDropsTheRequestAndSettlesTheFile) {
    const struct {
        int state;
        bool fileOp;
        int pendingAfter;  // other textures of the file still waiting
        int expected;
    } cases[] = {
        {Streamer::kFileLoaded, false, 0, Streamer::kFileNotLoaded},
        {Streamer::kFileLoading, true, 0, Streamer::kFileCancelling},
        {Streamer::kFileLoading, false, 0, Streamer::kFileQueued},
        {Streamer::kFileLoading, true, 1, Streamer::kFileLoading},
        {Streamer::kFileNotLoaded, false, 0, Streamer::kFileNotLoaded},
    };
    for (const auto& c : cases) {
        Streamer::FileRecord& record = streamer.getFileRecord("textures/grass.dds");
        record.state = c.state;
        record.op = c.fileOp ? newOp() : VoStorageOpRef();
        record.pendingCount = 1 + c.pendingAfter;
        Streamer::TextureRequest& request = record.requests["track_grass"];
        request.op = newOp();
        request.state = 1;
        const std::size_t queued = streamer.getRequestQueue().size();

        ASSERT_EQ(streamer.unloadBaseMipmap(*texture), VO_EOK);
        EXPECT_FALSE(request.op);
        EXPECT_EQ(request.state, Streamer::kRequestUnload);
        EXPECT_EQ(record.pendingCount, c.pendingAfter);
        EXPECT_EQ(record.state, c.expected) << "from state " << c.state;
        ASSERT_EQ(streamer.getRequestQueue().size(), queued + 1);
        const Streamer::QueuedRequest& last = streamer.getRequestQueue().back();
        EXPECT_EQ(last.texture, texture);
        EXPECT_EQ(last.kind, Streamer::kKindUnloadBaseMipmap);
        EXPECT_EQ(last.state, Streamer::kRequestUnload);
        EXPECT_FALSE(last.op);
    }
}

TEST_F(StreamerTest, ALoadingFileIsCancelledThroughTheStorageManager) {
    VoGlobalStorageManager::initialise(*VoMemorySystem::getSingleton(), true);
    VoStorageManager& storage = *VoGlobalStorageManager::it();
    tztest::TestStorageParams params(VoMemorySystem::getSingleton());
    params.files = {{"grass.dds", "mips"}};
    const VoStorageManager::Mount* mount = nullptr;
    ASSERT_EQ(storage.mount("/textures/", params, false, false, mount, ~0u), VO_EOK);
    auto& device = *static_cast<tztest::TestStorageDevice*>(mount->device);

    Streamer::FileRecord& record = streamer.getFileRecord("textures/grass.dds");
    record.state = Streamer::kFileLoading;
    record.op = storage.exists("/textures/grass.dds", ~0u);  // a record of that device
    record.pendingCount = 1;
    record.requests["track_grass"].op = newOp();
    ASSERT_EQ(streamer.unloadBaseMipmap(*texture), VO_EOK);
    EXPECT_EQ(record.state, Streamer::kFileCancelling);
    EXPECT_EQ(device.cancels, 1);
    EXPECT_EQ(device.lastCancelValue, 0xFFFFFFFFu);
    record.op = nullptr;
    storage.unmount(mount, ~0u);
}

TEST_F(StreamerTest, LongTextureNamesMatchOnTheirFirst63Characters) {
    const std::string longName(80, 't');
    ZNDX::PDatabase* db = ZNDX::PLinkResolver::checkIfLoaded(database);
    auto* named = static_cast<ZNDX::PTexture*>(db->createObject(ZNDX::PTexture::s_element, longName.c_str(), nullptr));
    ASSERT_EQ(db->postCreateObject(*named), ZNDX::PRESULT_OK);  // the database owns what it holds
    streamer.registerTexture((longName.substr(0, 63) + "xyz").c_str(), "textures/long.dds");
    streamer.getFileRecord("textures/long.dds").state = Streamer::kFileLoading;
    EXPECT_TRUE(streamer.isBaseMipmapLoading(*named));
}

}  // namespace
