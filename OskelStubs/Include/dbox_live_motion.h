#pragma once
// The motion-seat interface. No seat exists on this platform: every call
// succeeds and events are dropped.

namespace dbox {

enum EEventMeaning : int {
    EM_CONFIG_UPDATE = 0,
    EM_FRAME_UPDATE = 1,
    EM_ACTION_UPDATE = 2,
};

struct StructInfo {
    const void* fields;
    unsigned long count;
};

class LiveMotion {
public:
    static int Initialize(const char* application, unsigned long version);
    static int RegisterEvent(unsigned long eventId, EEventMeaning meaning, const StructInfo& fields);
    static int Open(unsigned char mode);
    static int Start();
    static int PostEvent(unsigned long eventId, const void* data, unsigned long size);
    static int ResetState();
    static int Stop();
    static int Close();
    static int Terminate();
};

}  // namespace dbox
