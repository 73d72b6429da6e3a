#include "OskelStubs.h"

extern "C" {

void th_info_init(th_info*) {}
void th_comment_init(th_comment*) {}
th_enc_ctx* th_encode_alloc(const th_info*) { return nullptr; }
int th_encode_flushheader(th_enc_ctx*, th_comment*, ogg_packet*) { return 0; }
int th_encode_ycbcr_in(th_enc_ctx*, th_ycbcr_buffer) { return 0; }
int th_encode_packetout(th_enc_ctx*, int, ogg_packet*) { return 0; }
int th_packet_iskeyframe(ogg_packet*) { return -1; }
void th_encode_free(th_enc_ctx*) {}
void th_comment_clear(th_comment*) {}

}  // extern "C"

AK::IAkPluginParam* CreateAudioInputSourceParams(AK::IAkPluginMemAlloc*) { return nullptr; }
AK::IAkPluginSource* CreateAudioInputSource(AK::IAkPluginMemAlloc*) { return nullptr; }
void SetAudioInputCallbacks(AkAudioInputPluginExecuteCallbackFunc, AkAudioInputPluginGetFormatCallbackFunc,
                            AkAudioInputPluginGetGainCallbackFunc) {}
