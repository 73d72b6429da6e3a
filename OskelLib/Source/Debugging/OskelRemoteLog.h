#pragma once
// Client of the remote log viewer: a program on this machine or the local
// network that listens on TCP and shows each message with its source place.
//
// The viewer's address is "host:port", taken from the environment variable
// OSKEL_LOG_VIEWER on first use or set with SetViewerAddress; with none the
// viewer counts as not running and messages are dropped. The viewer "runs"
// when a connection to it can be made.
//
// Each message is one frame, integers big-endian:
//   u32  byte count of the rest of the frame
//   str  source file      (str = u32 byte count, then that many UTF-8 bytes)
//   u32  line number
//   str  function
//   str  tag              ("Info", "Debug", "Warning", "Error", "Unimplemented")
//   i32  level
//   str  message
// A viewer that stops reading does not stall the caller for long: sends give
// up after a second, and a lost viewer is retried at most once a second.

#include <cstdint>
#include <string>

#include "Dizi/NMutex.h"
#include "Dizi/NString.h"

class COskelRemoteLogClient {
public:
    static COskelRemoteLogClient& Get();

    // "host:port" (host a name or a numeric address); empty: no viewer.
    // Drops a connection to the previous viewer.
    void SetViewerAddress(const NString& address);
    NString GetViewerAddress() const;

    // Connects when not connected; true when a viewer is connected.
    bool IsViewerRunning();

    void LogMessage(char const* file, unsigned int line, char const* function, char const* tag, std::int32_t level,
                    char const* message);

    void Disconnect();

    // The frame for one message (exposed for viewers and tests).
    static std::string EncodeFrame(char const* file, unsigned int line, char const* function, char const* tag,
                                   std::int32_t level, char const* message);

private:
    COskelRemoteLogClient();
    bool ConnectLocked(bool force);
    void CloseLocked();

    mutable NMutex mMutex;
    NString mAddress;
    int mSocket = -1;
    std::uint64_t mNextAttemptTicks = 0;
};
