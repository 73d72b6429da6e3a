#pragma once
// Entry points of two libraries the game links against that this platform
// lacks: the Theora video encoder and the sound engine kit's audio input
// source plug-in. The stubs make no encoder and no plug-in, so the capture
// path's Theora wrapper writes no video and the audio layer's input sources
// stay silent. Shapes follow the published interfaces.

#include <cstdint>

extern "C" {

typedef struct th_info th_info;
typedef struct th_comment th_comment;
typedef struct th_enc_ctx th_enc_ctx;
typedef struct ogg_packet ogg_packet;

typedef struct {
    int width;
    int height;
    int stride;
    unsigned char* data;
} th_img_plane;
typedef th_img_plane th_ycbcr_buffer[3];

void th_info_init(th_info* info);
void th_comment_init(th_comment* comment);
th_enc_ctx* th_encode_alloc(const th_info* info);
int th_encode_flushheader(th_enc_ctx* encoder, th_comment* comment, ogg_packet* packet);
int th_encode_ycbcr_in(th_enc_ctx* encoder, th_ycbcr_buffer buffer);
int th_encode_packetout(th_enc_ctx* encoder, int last, ogg_packet* packet);
int th_packet_iskeyframe(ogg_packet* packet);
void th_encode_free(th_enc_ctx* encoder);
void th_comment_clear(th_comment* comment);

}  // extern "C"

namespace AK {
class IAkPluginMemAlloc;
class IAkPluginParam;
class IAkPluginSource;
}  // namespace AK

typedef std::uint32_t AkPlayingID;
class AkAudioBuffer;
struct AkAudioFormat;

typedef void (*AkAudioInputPluginExecuteCallbackFunc)(AkPlayingID playingID, AkAudioBuffer* buffer);
typedef void (*AkAudioInputPluginGetFormatCallbackFunc)(AkPlayingID playingID, AkAudioFormat& format);
typedef float (*AkAudioInputPluginGetGainCallbackFunc)(AkPlayingID playingID);

AK::IAkPluginParam* CreateAudioInputSourceParams(AK::IAkPluginMemAlloc* allocator);
AK::IAkPluginSource* CreateAudioInputSource(AK::IAkPluginMemAlloc* allocator);
void SetAudioInputCallbacks(AkAudioInputPluginExecuteCallbackFunc execute,
                            AkAudioInputPluginGetFormatCallbackFunc getFormat,
                            AkAudioInputPluginGetGainCallbackFunc getGain);
