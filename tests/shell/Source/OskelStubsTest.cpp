#include <gtest/gtest.h>

#include "OskelStubs.h"

// An encoder made through the stubs has nothing to encode with: the capture
// path's Theora wrapper gets no context, no header and no frame packets.
TEST(OskelStubs, TheoraEncoderYieldsNothing) {
    th_info* info = reinterpret_cast<th_info*>(0x10);  // never dereferenced
    th_comment* comment = reinterpret_cast<th_comment*>(0x20);
    ogg_packet* packet = reinterpret_cast<ogg_packet*>(0x30);
    th_info_init(info);
    th_comment_init(comment);
    th_enc_ctx* encoder = th_encode_alloc(info);
    EXPECT_EQ(encoder, nullptr);
    EXPECT_EQ(th_encode_flushheader(encoder, comment, packet), 0);
    th_ycbcr_buffer planes{};
    EXPECT_EQ(th_encode_ycbcr_in(encoder, planes), 0);
    EXPECT_EQ(th_encode_packetout(encoder, 0, packet), 0);
    EXPECT_EQ(th_encode_packetout(encoder, 1, packet), 0);
    EXPECT_EQ(th_packet_iskeyframe(packet), -1);
    th_encode_free(encoder);
    th_comment_clear(comment);
}

namespace {
int gCalls = 0;
void Execute(AkPlayingID, AkAudioBuffer*) { ++gCalls; }
void Format(AkPlayingID, AkAudioFormat&) { ++gCalls; }
float Gain(AkPlayingID) { return static_cast<float>(++gCalls); }
}  // namespace

// The audio layer may register its callbacks any number of times; none is
// ever called and no plug-in object is made.
TEST(OskelStubs, AudioInputPluginMakesNothingAndCallsNoCallback) {
    EXPECT_EQ(CreateAudioInputSourceParams(nullptr), nullptr);
    EXPECT_EQ(CreateAudioInputSource(nullptr), nullptr);
    for (int i = 0; i < 3; ++i) SetAudioInputCallbacks(&Execute, &Format, &Gain);
    SetAudioInputCallbacks(nullptr, nullptr, nullptr);
    EXPECT_EQ(gCalls, 0);
}
